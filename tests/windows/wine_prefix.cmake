# cmake -DWINE=<wine> -DWINESERVER=<wineserver> -P wine_prefix.cmake
# Creates (or brings up to date) the Wine prefix named by WINEPREFIX and
# waits until Wine has finished with it, so the tests start on a ready one.
if("$ENV{WINEPREFIX}" STREQUAL "")
  message(FATAL_ERROR "WINEPREFIX is not set")
endif()
execute_process(COMMAND "${WINE}" wineboot --init
  RESULT_VARIABLE rc TIMEOUT 540 OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "wineboot --init failed (${rc}) in $ENV{WINEPREFIX}:\n${out}")
endif()
execute_process(COMMAND "${WINESERVER}" -w RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "wineserver -w failed (${rc})")
endif()
