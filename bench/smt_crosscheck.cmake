# The SMT-LIB cross-check on random scripts: qsol_smt2 under its float
# modes, the lazy bit-vector solver and interpolation, against each other
# (and against outside solvers given on the command line); models, cores,
# unsat assumptions and interpolants checked by a second solver.
add_executable(smt_crosscheck ${CMAKE_CURRENT_SOURCE_DIR}/smt_crosscheck.cpp)
vantor_target_defaults(smt_crosscheck)
add_dependencies(smt_crosscheck qsol_smt2)
target_compile_definitions(smt_crosscheck PRIVATE QSOL_SMT2_BINARY="$<TARGET_FILE:qsol_smt2>")
