# The SMT-LIB cross-check on random scripts: qsol_smt2 under its float
# modes, the lazy bit-vector solver and interpolation, against each other
# (and against outside solvers given on the command line); models, cores,
# unsat assumptions and interpolants checked by a second solver.
add_executable(smt_crosscheck ${CMAKE_CURRENT_SOURCE_DIR}/smt_crosscheck.cpp)
vantor_target_defaults(smt_crosscheck)
add_dependencies(smt_crosscheck qsol_smt2)
target_compile_definitions(smt_crosscheck PRIVATE QSOL_SMT2_BINARY="$<TARGET_FILE:qsol_smt2>")
# Scripts that campaigns found faults on, kept in smt_found/ in the form
# --print writes (a comment names the configurations each runs under), run
# without outside solvers: the configurations against each other, models,
# cores, assumptions and interpolants checked by qsol_smt2 itself. Among
# them: arrays of floats whose model lost the writes an array equality
# needs (or was refused as invalid); difference logics with interpolation,
# proofs or cores switched on from the command line, which stopped the
# driver before any answer; a negated assumption printed as a let over a
# definition; and the reduced scripts of later campaigns, each with a
# comment saying what it caught.
file(GLOB smt_found_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/smt_found/*.smt2)
foreach(script ${smt_found_scripts})
  get_filename_component(stem ${script} NAME_WE)
  add_test(NAME smt_crosscheck/found/${stem} COMMAND smt_crosscheck --script ${script} --timeout 20)
  set_tests_properties(smt_crosscheck/found/${stem} PROPERTIES TIMEOUT 120)
endforeach()
# A stand-in solver that its time limit stops in the middle of a reply: the
# replies it had not written are part of the time-out, not faults.
add_test(NAME smt_crosscheck/cut_reply
         COMMAND smt_crosscheck --script ${CMAKE_CURRENT_SOURCE_DIR}/smt_crosscheck_cut/script.smt2
                 --solver ${CMAKE_CURRENT_SOURCE_DIR}/smt_crosscheck_cut/solver.sh --timeout 1)
set_tests_properties(smt_crosscheck/cut_reply PROPERTIES TIMEOUT 60)
# A small seeded campaign against our own second configuration: scopes that
# declare names (declared again after their pop, with another sort) and
# assumptions over defined variables, with interpolation on and off; a
# sat/unsat disagreement, an unknown where the defaults answer, a refuted
# model or a bad set of unsat assumptions fails it.
add_test(NAME smt_crosscheck/scopes_and_assumptions
         COMMAND smt_crosscheck --sets lia,lira,bv,abv --shapes incremental,assume --configs m1,itp
                 --seeds 1-12 --timeout 20 --jobs 2)
set_tests_properties(smt_crosscheck/scopes_and_assumptions PROPERTIES TIMEOUT 120)
# Integer division and remainder by large constants (primes past 2^13, 2^20
# and 2^40) beside small ones, over the integers and mixed with rationals,
# under the defaults and with interpolation, every shape that names, assumes
# or interpolates: answers, models, cores and interpolants checked as above.
add_test(NAME smt_crosscheck/large_divisors
         COMMAND smt_crosscheck --sets liadiv,liradiv --shapes plain,core,assume,itp --configs m1,itp
                 --seeds 1-8 --timeout 20 --jobs 2)
set_tests_properties(smt_crosscheck/large_divisors PROPERTIES TIMEOUT 180)
# Interpolation queries over arrays and words with many conjuncts (most of
# them define a fresh word or array, as an unrolled transition relation
# does), against our own second configuration.
add_test(NAME smt_crosscheck/itp_many_conjuncts
         COMMAND smt_crosscheck --sets abv,abvfp --shapes itp --configs itp,m1 --conjuncts 39 --depth 3
                 --seeds 1-8 --timeout 20 --jobs 2)
set_tests_properties(smt_crosscheck/itp_many_conjuncts PROPERTIES TIMEOUT 120)
