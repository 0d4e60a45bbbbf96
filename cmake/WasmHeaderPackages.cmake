# The header-only packages the study layer uses (toml++, nlohmann-json), for
# the WebAssembly build: emscripten's toolchain looks for packages in its own
# sysroot only, where Debian's are not. The build machine's headers are
# reached through a directory of their own holding just their folders: all
# of /usr/include on the include path would put the build machine's C
# library before emscripten's. The targets have the names the packages'
# own configuration files give them, so that the study links them the same
# way natively and for the browser.
foreach(dep tomlplusplus:toml++/toml.h nlohmann_json:nlohmann/json.hpp)
  string(REPLACE ":" ";" dep "${dep}")
  list(GET dep 0 name)
  list(GET dep 1 header)
  find_path(ZEFCALC_WASM_${name}_INCLUDE ${header}
    PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT ZEFCALC_WASM_${name}_INCLUDE)
    message(FATAL_ERROR "${header} not found: run 'bash scripts/install-deps.sh'")
  endif()
  get_filename_component(top ${header} DIRECTORY)
  set(shim ${CMAKE_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${shim})
  file(CREATE_LINK ${ZEFCALC_WASM_${name}_INCLUDE}/${top} ${shim}/${top} SYMBOLIC)
  if(NOT TARGET ${name}::${name})
    add_library(${name}::${name} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${name}::${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${shim})
  endif()
endforeach()
