# The checked runs of the entry points, shared by the libFuzzer targets here
# and by the corpus replay of the test suite (tests/robustness):
#   zefcalc_check        harness library (input format, floating-point
#                        environment, the checked runs, seeds), on the test
#                        support's argument blocks and reference sweep
#   zefcalc_replay       replays inputs without libFuzzer
#   zefcalc_write_seeds  writes the seed corpus
#   zefcalc_seed_corpus  (target) the seed corpus in <build>/fuzz-corpus/
if(NOT TARGET zefcalc_check)
  include(${PROJECT_SOURCE_DIR}/tests/support/Support.cmake)
  set(_dir ${CMAKE_CURRENT_LIST_DIR})
  add_library(zefcalc_check STATIC
    ${_dir}/input_format.cpp
    ${_dir}/float_mode.cpp
    ${_dir}/fail.cpp
    ${_dir}/check_zefcalib.cpp
    ${_dir}/check_zefcalc.cpp
    ${_dir}/seeds.cpp)
  target_include_directories(zefcalc_check PUBLIC ${_dir})
  target_link_libraries(zefcalc_check PUBLIC zef_test_support zef_api zef_model)
  zefcalc_warnings(zefcalc_check)

  add_executable(zefcalc_replay ${_dir}/replay_main.cpp)
  target_link_libraries(zefcalc_replay PRIVATE zefcalc_check)
  zefcalc_warnings(zefcalc_replay)

  add_executable(zefcalc_write_seeds ${_dir}/write_seeds.cpp)
  target_link_libraries(zefcalc_write_seeds PRIVATE zefcalc_check)
  zefcalc_warnings(zefcalc_write_seeds)

  set(ZEFCALC_SEED_CORPUS ${CMAKE_BINARY_DIR}/fuzz-corpus)
  add_custom_command(
    OUTPUT ${ZEFCALC_SEED_CORPUS}/seeds.stamp
    COMMAND zefcalc_write_seeds ${ZEFCALC_SEED_CORPUS}
    COMMAND ${CMAKE_COMMAND} -E touch ${ZEFCALC_SEED_CORPUS}/seeds.stamp
    DEPENDS zefcalc_write_seeds
    COMMENT "Writing the seed corpus to ${ZEFCALC_SEED_CORPUS}")
  add_custom_target(zefcalc_seed_corpus ALL DEPENDS ${ZEFCALC_SEED_CORPUS}/seeds.stamp)
  unset(_dir)
endif()
