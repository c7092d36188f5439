# The model writers' round trip on random SMV models: every writer's copy,
# read back, keeps the BDD checker's verdicts on the model. A driver for
# long sweeps, and runs over a few fixed seeds in the test suite: seed 2
# holds an array, bounded operators and properties of a module instance,
# seed 3 LTL properties over inputs, seed 11 next() of a frozen variable,
# an array and COMPUTE properties. The AIGER circuits go on seeds of their
# own: some LTL circuits of other seeds take seconds each to decide.
add_executable(writers_roundtrip ${CMAKE_CURRENT_SOURCE_DIR}/writers_roundtrip.cpp
                                 ${CMAKE_CURRENT_SOURCE_DIR}/RandomSmvModel.cpp)
vantor_target_defaults(writers_roundtrip)
add_test(NAME roundtrip/fixed_seeds
  COMMAND writers_roundtrip --vantor $<TARGET_FILE:vantor> --ic3-vmt $<TARGET_FILE:ic3_vmt> --seeds 2,3,11 --timeout 10
          --writers flat,flat-anonymized,boolean,func,func-values,rel,rel-carried,range,range-counters,vmt)
set_tests_properties(roundtrip/fixed_seeds PROPERTIES TIMEOUT 120)
add_test(NAME roundtrip/circuits
  COMMAND writers_roundtrip --vantor $<TARGET_FILE:vantor> --seeds 3,16 --timeout 10 --writers aiger)
set_tests_properties(roundtrip/circuits PROPERTIES TIMEOUT 120)
