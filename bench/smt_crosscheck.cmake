# The SMT-LIB cross-check on random scripts: qsol_smt2 under its float
# modes, the lazy bit-vector solver and interpolation, against each other
# (and against outside solvers given on the command line); models, cores,
# unsat assumptions and interpolants checked by a second solver.
add_executable(smt_crosscheck ${CMAKE_CURRENT_SOURCE_DIR}/smt_crosscheck.cpp)
vantor_target_defaults(smt_crosscheck)
add_dependencies(smt_crosscheck qsol_smt2)
target_compile_definitions(smt_crosscheck PRIVATE QSOL_SMT2_BINARY="$<TARGET_FILE:qsol_smt2>")
# Scripts that campaigns found faults on, without outside solvers (the
# configurations against each other, models, cores and assumptions checked
# by qsol_smt2 itself), as SETS:SHAPES:SEEDS:CONFIGURATIONS: arrays of floats
# whose model lost the writes an array equality needs (or was refused as
# invalid); difference logics with interpolation, proofs or cores switched on
# from the command line, which stopped the driver before any answer; and a
# negated assumption printed as a let over a definition.
foreach(case "abvfp:plain,core:5,20,28:m1,m0" "idl,rdl:plain,assume:1:itp" "abvfp:assume:1:m1")
  string(REPLACE ":" ";" parts ${case})
  list(GET parts 0 sets)
  list(GET parts 1 shapes)
  list(GET parts 2 seeds)
  list(GET parts 3 configs)
  add_test(NAME smt_crosscheck/found/${sets}/${shapes}
    COMMAND smt_crosscheck --sets ${sets} --shapes ${shapes} --seeds ${seeds} --configs ${configs} --timeout 20)
  set_tests_properties(smt_crosscheck/found/${sets}/${shapes} PROPERTIES TIMEOUT 120)
endforeach()
