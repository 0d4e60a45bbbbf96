# Makes zef_test_support available to the including directory (the tests,
# the fuzz harness, the benchmarks), defining it once.
if(NOT TARGET zef_test_support)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${PROJECT_BINARY_DIR}/tests/support)
endif()
