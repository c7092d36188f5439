# Difference-logic problems with many atoms (queens, job-shop schedules,
# timetables, random clauses over integers and reals): the graph solver
# against the simplex configuration (and z3 when given), sat models checked
# on the problem. The test runs small problems of fixed seeds.
add_executable(dl_campaign ${CMAKE_CURRENT_SOURCE_DIR}/dl_campaign.cpp)
vantor_target_defaults(dl_campaign)
add_dependencies(dl_campaign qsol_smt2)
target_compile_definitions(dl_campaign PRIVATE QSOL_SMT2_BINARY="$<TARGET_FILE:qsol_smt2>")
add_test(NAME dl_campaign/fixed_seeds COMMAND dl_campaign --seeds 1-30 --timeout 20 --quiet)
set_tests_properties(dl_campaign/fixed_seeds PROPERTIES TIMEOUT 300)
