# cmake -DGENERATOR=<zef_windows_refgen> -DREFERENCE=<checked-in header>
#       -DOUTPUT=<scratch file> -P check_reference.cmake
# Fails unless the checked-in reference values are exactly what this build
# computes.
execute_process(COMMAND "${GENERATOR}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUTPUT}" "${REFERENCE}"
  RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR
    "${REFERENCE} no longer matches what the Linux build computes "
    "(now in ${OUTPUT}). If the change of results is intended, update it:\n"
    "  ${GENERATOR} > ${REFERENCE}\n"
    "and run the Windows tests (bash scripts/test.d/20-windows.sh).")
endif()
