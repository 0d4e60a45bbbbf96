# The header-only packages the study layer uses (toml++, nlohmann-json,
# Boost, Eigen), for
# the WebAssembly build: emscripten's toolchain looks for packages in its own
# sysroot only, where Debian's are not. The build machine's headers are
# reached through a directory of their own holding just their folders: all
# of /usr/include on the include path would put the build machine's C
# library before emscripten's. The targets have the names the packages'
# own configuration files give them, so that the study links them the same
# way natively and for the browser.
foreach(dep tomlplusplus:toml++/toml.h nlohmann_json:nlohmann/json.hpp Boost:boost/config.hpp
            Eigen3:Eigen/Core Eigen3:unsupported/Eigen/LevenbergMarquardt)
  string(REPLACE ":" ";" dep "${dep}")
  list(GET dep 0 name)
  list(GET dep 1 header)
  string(MAKE_C_IDENTIFIER ${header} id)
  find_path(ZEFCALC_WASM_${id}_INCLUDE ${header}
    PATHS /usr/include /usr/local/include /usr/include/eigen3
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ZEFCALC_WASM_${id}_INCLUDE)
    message(FATAL_ERROR "${header} not found: run 'bash scripts/install-deps.sh'")
  endif()
  # The header's first folder (toml++, nlohmann, boost, Eigen, unsupported).
  string(REGEX REPLACE "/.*" "" top ${header})
  set(shim ${CMAKE_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${shim})
  if(NOT EXISTS ${shim}/${top})
    file(CREATE_LINK ${ZEFCALC_WASM_${id}_INCLUDE}/${top} ${shim}/${top} SYMBOLIC)
  endif()
  # Boost's and Eigen's configuration files name their targets so.
  set(target ${name}::${name})
  if(name STREQUAL "Boost")
    set(target Boost::headers)
  elseif(name STREQUAL "Eigen3")
    set(target Eigen3::Eigen)
  endif()
  if(NOT TARGET ${target})
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${shim})
  endif()
endforeach()
