# The model and the entry points hold no mutable static state: their object
# files define no writable data (.data, .bss and their small forms).
#   cmake -DNM=<nm> -DARCHIVES="a.a;b.a" -P check_static_state.cmake
set(found "")
foreach(archive IN LISTS ARCHIVES)
  execute_process(COMMAND ${NM} --defined-only -C ${archive}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${archive}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]+ [bBdDgGsS] (.*)$")
      string(APPEND found "\n  ${archive}: ${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "writable static data in the library:${found}")
endif()
