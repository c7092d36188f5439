// The SERE test bench of the automata library: test SEREs over labels bound
// to PSL SEREs by a pattern file are built in two independent ways (by the
// library, and by the PSL translator's automaton operations, converted into
// a library automaton) and compared, one result line per test.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>

class AutomataOptions;
class Automaton;
struct Node;
struct SugarAutomaton;

enum AutomataTestType : int {
  AUTOMATA_TEST_AUT_EMPTY = 0,
  AUTOMATA_TEST_SUGAR_EMPTY = 1,
  AUTOMATA_TEST_CROSS_EMPTY = 2,
  AUTOMATA_TEST_CROSS_TEST = 3
};

// Reads the tests and the patterns, checks every test and writes its line to
// out. Returns 1 when no test was read or some test failed (the two
// constructions disagree), else 0. out is not closed here.
int automata_test_run_performs_test(std::FILE* test_file, std::FILE* pattern_file, std::FILE* out, bool rewrite,
                                    AutomataOptions* options, int test_type);
Node* automata_test_run_read_tests(PellumEnv* env, std::FILE* test_file, std::FILE* pattern_file, bool rewrite);
// The SERE of one line of PSL text.
Node* automata_test_run_parse_sere_line(PellumEnv* env, const char* text);
// A newly allocated line without newline characters (blank lines skipped),
// or null at the end; the caller frees it.
char* automata_test_run_read_line(std::FILE* stream);
// The number of failing tests of the tree (each test writes one line).
int automata_test_run_check_recursive(Node* tree, std::FILE* out, AutomataOptions* options, int test_type);
Automaton* automata_test_run_create_aut_from_sere(AutomataOptions* options, Node* sere);
SugarAutomaton* automata_sere_test_sugar_from_sere(PellumEnv* env, Node* sere, bool minimize);
int automata_sere_test_sugar_is_empty(const SugarAutomaton* sugar);
int automata_sere_test_sugar_num_states(const SugarAutomaton* sugar);
int automata_sere_test_sugar_num_transitions(const SugarAutomaton* sugar);
Automaton* automata_sere_test_sugar_to_automaton(AutomataOptions* options, const SugarAutomaton* sugar);
// The construction report of automata_print_automaton.
void automata_test_run_print_automaton(PellumEnv* env, const char* sere_text, bool minimize, std::FILE* stream);
