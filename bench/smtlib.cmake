# SMT-LIB 2 driver: runs a script file (or standard input) and prints the
# answers as SMT-LIB solvers do.
add_executable(qsol_smt2 ${CMAKE_CURRENT_SOURCE_DIR}/smtlib_driver.cpp)
vantor_target_defaults(qsol_smt2)
target_link_libraries(qsol_smt2 PRIVATE qsol)
# The C++ runtime is linked in: loading and relocating the shared one takes
# about half of the instructions of a run on a small script (3.6M of them
# against 1.8M). Not with the sanitizers, whose runtimes want the shared one.
if(NOT VANTOR_SANITIZE)
  target_link_options(qsol_smt2 PRIVATE -static-libstdc++ -static-libgcc)
endif()
# The corpus driver: qsol_smt2 on the problems of ../shared/smtlib (QF_UF by
# default), answers against expected.tsv, times against its z3 column.
add_executable(smtlib_corpus ${CMAKE_CURRENT_SOURCE_DIR}/smtlib_corpus.cpp)
vantor_target_defaults(smtlib_corpus)
add_dependencies(smtlib_corpus qsol_smt2)
target_compile_definitions(smtlib_corpus PRIVATE
  QSOL_SMT2_BINARY="$<TARGET_FILE:qsol_smt2>"
  SMTLIB_DIR="${PROJECT_SOURCE_DIR}/../shared/smtlib")
# qsol_smt2's library options: every configuration answers a small script;
# an unknown option or a bad value is refused with exit status 2.
set(QSOL_SMT2_FIXTURE ${CMAKE_CURRENT_SOURCE_DIR}/qsol_smt2_rotate.smt2)
foreach(eager true false)
  foreach(mode 0 1 2)
    add_test(NAME qsol_smt2/bv_eager_${eager}_mode_${mode}
      COMMAND qsol_smt2 -o theory.bv.eager=${eager} -o theory.bv.bit_blast_mode=${mode} ${QSOL_SMT2_FIXTURE})
    set_tests_properties(qsol_smt2/bv_eager_${eager}_mode_${mode} PROPERTIES PASS_REGULAR_EXPRESSION "^unsat\n$")
  endforeach()
endforeach()
# Zero is a seed too.
foreach(seed 0)
  add_test(NAME qsol_smt2/random_seed_${seed} COMMAND qsol_smt2 -o random_seed=${seed} ${QSOL_SMT2_FIXTURE})
  set_tests_properties(qsol_smt2/random_seed_${seed} PROPERTIES PASS_REGULAR_EXPRESSION "^unsat\n$")
endforeach()
foreach(bad "no.such.option=1" "theory.bv.bit_blast_mode=7" "theory.bv.eager=maybe" "no_value")
  add_test(NAME "qsol_smt2/refused_${bad}" COMMAND qsol_smt2 -o ${bad} ${QSOL_SMT2_FIXTURE})
  set_tests_properties("qsol_smt2/refused_${bad}" PROPERTIES WILL_FAIL TRUE)
endforeach()
# Interpolants and unsat cores from a script that asks for them.
add_test(NAME qsol_smt2/interpolants_and_core COMMAND qsol_smt2 ${CMAKE_CURRENT_SOURCE_DIR}/qsol_smt2_itp.smt2)
set_tests_properties(qsol_smt2/interpolants_and_core PROPERTIES
  PASS_REGULAR_EXPRESSION "^unsat\n\\(= c \\(f b\\)\\)\n\\(not \\(= c \\(f b\\)\\)\\)\n\\(a1 a2 b1\\)\n$")
# Word-level problems that bit-blasting alone cannot answer in reasonable
# time (bench/bvwords, measured with smtlib_corpus --dir): the rewrites and
# the free-input replacement answer them before any clause exists. A wrong
# answer or a lost rewrite shows as a failure or a time-out.
foreach(case "QF_BV/mul_neg_pow2_shift:unsat" "QF_BV/mul_flatten:unsat" "QF_BV/extract_concat_1024:unsat"
             "QF_BV/eq_diamond16:unsat" "QF_BV/eq_diamond17:unsat"
             "QF_AUFBV/udiv_chain_free_read:sat")
  string(REPLACE ":" ";" parts ${case})
  list(GET parts 0 problem)
  list(GET parts 1 answer)
  add_test(NAME qsol_smt2/bvwords/${problem} COMMAND qsol_smt2 ${CMAKE_CURRENT_SOURCE_DIR}/bvwords/${problem}.smt2)
  set_tests_properties(qsol_smt2/bvwords/${problem} PROPERTIES PASS_REGULAR_EXPRESSION "^${answer}\n$" TIMEOUT 30)
endforeach()
# Proofs from a script that asks for one: the root chain is the last node.
add_test(NAME qsol_smt2/proof_and_formula_commands COMMAND qsol_smt2 ${CMAKE_CURRENT_SOURCE_DIR}/qsol_smt2_proof.smt2)
set_tests_properties(qsol_smt2/proof_and_formula_commands PROPERTIES
  PASS_REGULAR_EXPRESSION "^unsat\n\\(proof\n( \\(@p[0-9]+ \\((clause-hyp|res-chain)[^\n]*\\)\\)\n)+ \\(@p([0-9]+) \\(res-chain [^\n]*\\)\\)\n @p[0-9]+\\)\np\n$")
# Unsat cores where the driver or the theories change the search: a
# difference logic (no clause-level preprocessing then, and an explicit one is
# refused with a message), word-level arrays under the bit-level theory.
add_test(NAME qsol_smt2/difference_logic_core COMMAND qsol_smt2 ${CMAKE_CURRENT_SOURCE_DIR}/qsol_smt2_idl_core.smt2)
set_tests_properties(qsol_smt2/difference_logic_core PROPERTIES
  PASS_REGULAR_EXPRESSION "^unsat\n\\(a[1-4] a[1-4] a[1-4] a[1-4]\\)\n$")
# Interpolants of a difference logic: the graph solver stays on (its search
# statistics say so).
add_test(NAME qsol_smt2/difference_logic_interpolants
  COMMAND qsol_smt2 -s ${CMAKE_CURRENT_SOURCE_DIR}/qsol_smt2_idl_itp.smt2)
set_tests_properties(qsol_smt2/difference_logic_interpolants PROPERTIES
  PASS_REGULAR_EXPRESSION ":la-difference-solver on\n")
add_test(NAME qsol_smt2/core_with_preprocessing_refused
  COMMAND qsol_smt2 -o dpll.preprocessor.mode=1 ${CMAKE_CURRENT_SOURCE_DIR}/qsol_smt2_idl_core.smt2)
set_tests_properties(qsol_smt2/core_with_preprocessing_refused PROPERTIES
  PASS_REGULAR_EXPRESSION "^qsol_smt2: proof generation is not compatible with SAT-level preprocessing\n$")
add_test(NAME qsol_smt2/array_bv_core COMMAND qsol_smt2 ${CMAKE_CURRENT_SOURCE_DIR}/qsol_smt2_abv_core.smt2)
set_tests_properties(qsol_smt2/array_bv_core PROPERTIES PASS_REGULAR_EXPRESSION "^sat\n$")
add_test(NAME qsol_smt2/eager_interface_pairs_pop
  COMMAND qsol_smt2 -o theory.interface_eq_policy=1 ${CMAKE_CURRENT_SOURCE_DIR}/qsol_smt2_eager_pairs_pop.smt2)
set_tests_properties(qsol_smt2/eager_interface_pairs_pop PROPERTIES PASS_REGULAR_EXPRESSION "^sat\nsat\nsat\n$")
add_test(NAME qsol_smt2/free_read_then_substituted
  COMMAND qsol_smt2 ${CMAKE_CURRENT_SOURCE_DIR}/qsol_smt2_free_read_again.smt2)
set_tests_properties(qsol_smt2/free_read_then_substituted PROPERTIES
  PASS_REGULAR_EXPRESSION "^unsat\nsat\n\\(\\(b0 true\\)\n \\(\\(= \\(select a1 u1\\) u4\\) true\\)\n \\(\\(distinct \\(select a1 u2\\) \\(select a0 u1\\)\\) true\\)\\)\n$")
# A scheduling script of the real difference logic, which the driver solves
# with the phase of the ordering atoms taken from their polarity: the start
# of task c is one of its feasible starts, and the shorter horizon is refuted.
add_test(NAME qsol_smt2/real_difference_shop COMMAND qsol_smt2 ${CMAKE_CURRENT_SOURCE_DIR}/qsol_smt2_rdl_shop.smt2)
set_tests_properties(qsol_smt2/real_difference_shop PROPERTIES
  PASS_REGULAR_EXPRESSION "^sat\n\\(\\(\\(- c z\\) (0|2|3|5)\\.0\\)\\)\nunsat\n$")
# The same script with interpolation, proofs or cores switched on from the
# command line: the difference-logic preprocessing, which keeps no proof,
# is then left off (it stopped the driver before any answer).
foreach(option interpolation=true proof_generation=true unsat_core_generation=1)
  add_test(NAME qsol_smt2/real_difference_shop_${option}
    COMMAND qsol_smt2 -o ${option} ${CMAKE_CURRENT_SOURCE_DIR}/qsol_smt2_rdl_shop.smt2)
  set_tests_properties(qsol_smt2/real_difference_shop_${option} PROPERTIES
    PASS_REGULAR_EXPRESSION "^sat\n\\(\\(\\(- c z\\) (0|2|3|5)\\.0\\)\\)\nunsat\n$")
endforeach()
# A path that names no readable script gets a message and status 1, as a
# missing file does: a directory, a file of null bytes.
foreach(case "directory:${CMAKE_CURRENT_SOURCE_DIR}:Is a directory" "zeros:/dev/zero:not a text file")
  string(REPLACE ":" ";" parts "${case}")
  list(GET parts 0 label)
  list(GET parts 1 target)
  list(GET parts 2 reason)
  add_test(NAME qsol_smt2/unreadable_${label}
    COMMAND sh -c "\"$0\" \"$1\" 2>&1; echo status $?" $<TARGET_FILE:qsol_smt2> ${target})
  set_tests_properties(qsol_smt2/unreadable_${label} PROPERTIES
    PASS_REGULAR_EXPRESSION "^qsol_smt2: cannot read [^\n]*: ${reason}\nstatus 1\n$")
endforeach()
# A stream of blanks is refused once its run passes what any script holds,
# before the reader has kept more than that (1 GB of blanks took 4 GB).
add_test(NAME qsol_smt2/unreadable_blanks
  COMMAND sh -c "ulimit -v 1000000; yes '' | head -c 40000000 | \"$0\" 2>&1; echo status $?"
  $<TARGET_FILE:qsol_smt2>)
set_tests_properties(qsol_smt2/unreadable_blanks PROPERTIES
  PASS_REGULAR_EXPRESSION "^qsol_smt2: cannot read the standard input: more than 16777216 blanks in a row\nstatus 1\n$")
# The log line of a cardinality lemma stays out of the answers.
add_test(NAME qsol_smt2/cardinality_lemma_quiet
  COMMAND qsol_smt2 ${CMAKE_CURRENT_SOURCE_DIR}/qsol_smt2_cardinality_log.smt2)
set_tests_properties(qsol_smt2/cardinality_lemma_quiet PROPERTIES PASS_REGULAR_EXPRESSION "^sat\nsat\n$")
# Random problems over integer arrays and user functions beside z3.
add_executable(array_uf_random ${CMAKE_CURRENT_SOURCE_DIR}/array_uf_random.cpp)
vantor_target_defaults(array_uf_random)
add_dependencies(array_uf_random qsol_smt2)
target_compile_definitions(array_uf_random PRIVATE QSOL_SMT2_BINARY="$<TARGET_FILE:qsol_smt2>")
# Random self-referring chains of float operations under the float modes
# (and z3 when given).
add_executable(fp_chains ${CMAKE_CURRENT_SOURCE_DIR}/fp_chains.cpp)
vantor_target_defaults(fp_chains)
add_dependencies(fp_chains qsol_smt2)
target_compile_definitions(fp_chains PRIVATE QSOL_SMT2_BINARY="$<TARGET_FILE:qsol_smt2>")
# Random rationals tied to the integers through chains of equalities,
# with proofs and interpolation (and z3 when given).
add_executable(tie_chains ${CMAKE_CURRENT_SOURCE_DIR}/tie_chains.cpp)
vantor_target_defaults(tie_chains)
target_link_libraries(tie_chains PRIVATE qsol)
add_dependencies(tie_chains qsol_smt2)
target_compile_definitions(tie_chains PRIVATE QSOL_SMT2_BINARY="$<TARGET_FILE:qsol_smt2>")
# Random polynomial identities over words and their false twins beside z3.
add_executable(word_identities ${CMAKE_CURRENT_SOURCE_DIR}/word_identities.cpp)
vantor_target_defaults(word_identities)
add_dependencies(word_identities qsol_smt2)
target_compile_definitions(word_identities PRIVATE QSOL_SMT2_BINARY="$<TARGET_FILE:qsol_smt2>")
# Random dense linear real arithmetic under a deep Boolean structure: the
# configurations against each other (and z3 when given), sat models
# evaluated in exact rationals. The test runs small scripts of fixed seeds.
add_executable(lra_campaign ${CMAKE_CURRENT_SOURCE_DIR}/lra_campaign.cpp)
vantor_target_defaults(lra_campaign)
target_link_libraries(lra_campaign PRIVATE ${GMP_LIBRARY})
add_dependencies(lra_campaign qsol_smt2)
target_compile_definitions(lra_campaign PRIVATE QSOL_SMT2_BINARY="$<TARGET_FILE:qsol_smt2>")
add_test(NAME lra_campaign/fixed_seeds COMMAND lra_campaign --small --seeds 1-150 --configs m1,nd,sr --timeout 20 --quiet)
set_tests_properties(lra_campaign/fixed_seeds PROPERTIES TIMEOUT 300)
# Three scripts of the suite's size (long rows, whose updates pivots put
# off), models checked in both configurations.
add_test(NAME lra_campaign/dense_seeds COMMAND lra_campaign --seeds 13-15 --configs m1,nd --timeout 30 --quiet)
set_tests_properties(lra_campaign/dense_seeds PROPERTIES TIMEOUT 300)
# Random interpolation queries over difference logic and UF with linear
# integer arithmetic in two or three groups, every interpolant checked by z3.
add_executable(itp_random ${CMAKE_CURRENT_SOURCE_DIR}/itp_random.cpp)
vantor_target_defaults(itp_random)
add_dependencies(itp_random qsol_smt2)
target_compile_definitions(itp_random PRIVATE QSOL_SMT2_BINARY="$<TARGET_FILE:qsol_smt2>")
