# The tests that start threads (the study's thread pool, study/support/parallel.h,
# or std::thread of their own) carry the CTest label "tsan": the sanitizer
# stage (scripts/test.d/40-sanitizers.sh) builds the programs they run under
# ThreadSanitizer, the target zefcalc_tsan_programs, and runs ctest -L tsan;
# AddressSanitizer runs every test. The test tsan_labels fails where a test
# runs a program that starts threads and lacks the label.
#
#   gtest_discover_tests(prog ... PROPERTIES LABELS ${ZEFCALC_TSAN_LABEL})
#   zefcalc_tsan_programs(prog ...)      the programs the labelled tests run
set(ZEFCALC_TSAN_LABEL tsan)

if(NOT TARGET zefcalc_tsan_programs)
  add_custom_target(zefcalc_tsan_programs)
endif()

function(zefcalc_tsan_programs)
  add_dependencies(zefcalc_tsan_programs ${ARGN})
endfunction()

if(ZEFCALC_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  add_test(NAME tsan_labels
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/ci/check-tsan-labels.py
            --ctest ${CMAKE_CTEST_COMMAND} --build ${PROJECT_BINARY_DIR}
            --label ${ZEFCALC_TSAN_LABEL})
endif()
