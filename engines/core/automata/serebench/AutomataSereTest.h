// The SERE test file: test SEREs written over labels (names between tildes
// that a pattern file binds to PSL SEREs), separated by commas. The reader
// builds PSL SERE node trees: a label is braces around an atom of its text
// (tildes included), "{s}" braces around s, ";" concatenation (right
// associative), "{a}:{b}" fusion and "{a} op {b}" compounds ("&", "&&", "|")
// of braced operands only, "s[*count]" and "s[+]" repetitions (also without
// operand), "!s" braces around a negation extending as far right as it can.
// Counts are decimal numbers, "-" before a number, ranges "low:high" and the
// unbounded bound "inf". A list of tests is comma (rest, first).
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>

struct Node;

// The list of tests of the stream, or null after a syntax error (reported as
// "automata sere test: syntax error: <token>" on the error stream).
Node* automata_sere_test_parse_file(PellumEnv* env, std::FILE* stream);
Node* automata_sere_test_parse_string(PellumEnv* env, const char* text);
// 0 after a successful parse, having printed "Test: <list>" on the error
// stream; 1 when the text does not parse or the stream is null.
int automata_sere_test_parse_and_print(PellumEnv* env, std::FILE* stream);
// The PSL node type of a token code of the grammar (user error otherwise).
int automata_sere_test_token_to_psl(PellumEnv* env, int token);
