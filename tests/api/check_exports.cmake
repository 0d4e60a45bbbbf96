# cmake -DLIB=<shared library> -P check_exports.cmake
# Fails unless the library's dynamic symbol table defines exactly the entry points.
execute_process(COMMAND nm -D --defined-only "${LIB}"
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
if(NOT names STREQUAL "ZefCalc;ZefCalib")
  message(FATAL_ERROR "exported symbols are '${names}', expected ZefCalc;ZefCalib")
endif()
