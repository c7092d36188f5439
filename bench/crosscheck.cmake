# The engine cross-check on random SMV models: a driver for long local
# sweeps, and a fixed-seed run of its quick engine set in the test suite
# (seeds 101-120 hold seed 107, whose fairness constraint over an otherwise
# unread variable once made k-liveness prove false properties, and seed 106,
# whose justice constraint is a case that simplifies to a conjunction: the
# tableau translation stopped the shell on it). In the quick set the
# k-liveness and IC3 engines on the SAT and the SMT solver share each
# model's properties: every property still meets each technique once.
add_executable(smv_crosscheck ${CMAKE_CURRENT_SOURCE_DIR}/smv_crosscheck.cpp ${CMAKE_CURRENT_SOURCE_DIR}/RandomSmvModel.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/RandomWordModel.cpp)
vantor_target_defaults(smv_crosscheck)
add_test(NAME crosscheck/fixed_seeds
  COMMAND smv_crosscheck --vantor $<TARGET_FILE:vantor> --seeds 101-120 --quick --timeout 10)
set_tests_properties(crosscheck/fixed_seeds PROPERTIES TIMEOUT 300)
# Seeds found by longer sweeps of finite models, with the engines that
# failed on them: 20024 (an LTL property of the boolean model written and
# read back reads a define of next() of a frozen variable: the tableau
# construction stopped the shell); 7005 (an array variable: its written
# boolean model, which defines each element by name, did not read back);
# 7332 (a CTL property naming a module's parameter from outside, checked
# within the cone of influence: a wrong verdict, and a stop building the
# counterexample); 7502 (an array read at a variable index by a property:
# the range-reduced model, which turns the elements into defines, did not
# declare the array); 7911 (an LTL property over an input: its PSL twin,
# which is checked without the rewriting of the input's parts, means
# another thing, and the driver leaves it to the LTL engines); 8025 (a
# lasso of the cone of influence whose every state equal to the last one is
# marked as a loop start: replayed from the last mark, the loop missed the
# justice state and the driver took the counterexample for one that does not
# violate its property); 8069 (K-liveness on the SAT solver: its lasso,
# closed only on the property's cone, lost the step where an X operator
# over a variable outside that cone failed); 8111 (a model without fair
# states: the Boolean abstraction takes a negation whose abstraction is
# valid for satisfiable without a look at the model, as specified, and the
# driver no longer holds it against the BDD checker there); 2764 (a
# COMPASSION pair: K-liveness's fair loop is the shortest of the trace's
# marked loops, and the driver replays every marked loop, not the longest
# alone, which visits the pair's first state without its second); 86 (an
# eventuality under a justice constraint, next values given by a TRANS:
# K-liveness's lasso ended one step short of its loop and showed a path
# that violates nothing).
add_test(NAME crosscheck/finite_found
  COMMAND smv_crosscheck --vantor $<TARGET_FILE:vantor> --timeout 10
          --seeds 20024:rt-bool-ltl,7005:rt-bool,7332:ctl-coi,7502:rt-range/rt-range-ltl,7911:psl/psl_ba-bdd,8025:ltl-coi,8069:klive,8111:psl_ba-bdd,2764:klive,86:klive)
set_tests_properties(crosscheck/finite_found PROPERTIES TIMEOUT 120)
# Infinite-state models through the SMT engines, verdicts held against each
# other and traces re-executed.
add_test(NAME crosscheck/infinite_seeds
  COMMAND smv_crosscheck --vantor $<TARGET_FILE:vantor> --infinite --seeds 1-8 --timeout 10)
set_tests_properties(crosscheck/infinite_seeds PROPERTIES TIMEOUT 180)
# Seeds 15 and 16 draw a word beside the integers (the SMT IC3 engines once
# refused that mix); seed 6 of the run above draws integer remainders.
add_test(NAME crosscheck/infinite_words
  COMMAND smv_crosscheck --vantor $<TARGET_FILE:vantor> --infinite --seeds 15-16 --timeout 10)
set_tests_properties(crosscheck/infinite_words PROPERTIES TIMEOUT 120)
# Seeds found by longer sweeps: 736 (a counterexample whose first state was
# not initial: the simplex committed a stale value after a pop); 5459 and
# 5783 (the floor of a real: refused by the logic classification of the
# property-as-invariant engine, and an integer part read back as a value of
# the branch and bound's own slack, which stopped the bounded checks); 5408
# (a word beside the numbers: K-liveness's abstraction refinement failed,
# its refiner not knowing the word bits the search tracked); 9401 (a signed
# word plus a widened one-bit word, which is unsigned: the model did not
# read, and every check was undecided). Each seed goes through the engines
# its fault was in, the bounded ones to depth 6 (deeper than each of these
# faults): with every engine in one process a slow check (K-liveness on
# 5783, the bounded invariant check of 5459 at depth 12) met the shell's
# time limit under load and took the later engines' checks with it.
add_test(NAME crosscheck/infinite_found
  COMMAND smv_crosscheck --vantor $<TARGET_FILE:vantor> --infinite --bound 6 --timeout 10
          --seeds 736:inf-inc_coi/inf-ltl_inc_coi,5459:inf-prop_as_invar/inf-inc_coi/inf-ltl_inc_coi,5783:inf-prop_as_invar/inf-inc_coi/inf-ltl_inc_coi,5408:inf-klive/inf-klive-b,9401:inf-ic3)
set_tests_properties(crosscheck/infinite_found PROPERTIES TIMEOUT 120)
# The PSL engines through automata and by Boolean abstraction, on seeds
# whose properties hold word constants and casts, negated ordered
# comparisons and array elements at an expression index (these stopped
# with internal errors or went undecided).
add_test(NAME crosscheck/psl_automata
  COMMAND smv_crosscheck --vantor $<TARGET_FILE:vantor> --seeds 10,12,21,22,27
          --engines psl_ba-bdd,psl_ba-whole-bdd,sugar_psl_bmc,sugar_psl_zigzag --timeout 10)
set_tests_properties(crosscheck/psl_automata PROPERTIES TIMEOUT 120)
# Models with a module instance (seeds 1 and 11, inside a second module on
# 60), properties of CTL alone (existential, nested and bounded operators)
# checked on the written models read back, and PSL twins written as
# suffix implications of sequences or ranged next operators (which the
# automaton translation refuses by design: the driver leaves those to the
# other PSL engines).
add_test(NAME crosscheck/wider_language
  COMMAND smv_crosscheck --vantor $<TARGET_FILE:vantor> --seeds 1,6,11,60
          --engines ctl,ctl-iwls,rt-flat-ctl,rt-bool-ctl,rt-range-ctl,psl,sugar_psl_bmc,psl_ba-bdd --timeout 10)
set_tests_properties(crosscheck/wider_language PROPERTIES TIMEOUT 120)
# Word models (RandomWordModel.h) through the roads that bit-blast words:
# bounded model checking, IC3, k-liveness, interpolation, the written
# boolean model and the AIGER circuits read back, each verdict against the
# BDD checker's (on seed 4 every road of the shell crashed when the boolean
# conversion took a word operand of a boolean connective for one bit; the
# written boolean model also read its signed words back as unsigned ones).
add_test(NAME crosscheck/word_seeds
  COMMAND smv_crosscheck --vantor $<TARGET_FILE:vantor> --words --seeds 1-4 --timeout 10)
set_tests_properties(crosscheck/word_seeds PROPERTIES TIMEOUT 180)
# Bounded falsification on the simplified circuit unrolled frame by frame,
# one bound at a time and in windows of three, verdicts against the BDD
# checker's and every counterexample re-executed; on word models the same
# road also runs on each invariant written as an AIGER circuit and read back
# (with "aiger-bmc", whose counterexamples must execute on the circuit).
add_test(NAME crosscheck/falsification_seeds
  COMMAND smv_crosscheck --vantor $<TARGET_FILE:vantor> --seeds 200-215 --engines invar_bmc_inc-fals,invar_bmc_inc-fals-w
          --timeout 10)
set_tests_properties(crosscheck/falsification_seeds PROPERTIES TIMEOUT 180)
add_test(NAME crosscheck/falsification_circuits
  COMMAND smv_crosscheck --vantor $<TARGET_FILE:vantor> --words --seeds 40-47 --timeout 10)
set_tests_properties(crosscheck/falsification_circuits PROPERTIES TIMEOUT 180)
# The LTL roads after each way of preparing the model (a bare encoding, go,
# go_bmc, the boolean model), with the cone of influence off and on, on a
# model with a justice constraint (seed 4) and one with a COMPASSION pair
# (seed 8): with the cone of influence on, K-liveness and the property-as-
# invariant road stopped with an internal error before any BMC set-up; SBMC
# stopped with an internal error on COMPASSION (now a refusal, which is no
# verdict); and G p checked as the invariant p said false where only unfair
# runs violate p (such properties are now skipped under fairness).
add_test(NAME crosscheck/ltl_roads
  COMMAND smv_crosscheck --vantor $<TARGET_FILE:vantor> --roads --seeds 4,8
          --engines klive,prop_as_invar_ic3,sbmc,sbmc_inc-c --timeout 10)
set_tests_properties(crosscheck/ltl_roads PROPERTIES TIMEOUT 120)
