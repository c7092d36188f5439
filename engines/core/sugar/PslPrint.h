// PSL text of node trees, fully parenthesised (every operator brings its own
// parentheses or brackets, so the text never depends on precedence), the
// parse of PSL text into node trees, and a printer of core nodes to a file.
// The automaton generators name label symbols after the PSL text of the
// propositional expression they stand for, and read the names back.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>
#include <string>

class MasterPrinter;
struct Node;

// The PSL text of the node; null for a null node (free with free()).
char* psl_node_sprint_expr(PellumEnv* env, Node* node);
// The same as a string ("" for null).
std::string psl_node_text(PellumEnv* env, Node* node);
// Appends the text of an identifier or number.
void psl_node_sprint_id_recur(PellumEnv* env, std::string* out, Node* node);
// The text of a next operator (ends with a blank).
const char* psl_sprint_next_op(PellumEnv* env, int op);
// The text of a comparison or arithmetic operator, padded with blanks.
std::string psl_sprint_op(PellumEnv* env, int op, bool padded);
// The property of the PSL text (a ";" is added); null after a syntax error.
Node* Sugar_parse_psl_string(PellumEnv* env, const char* text);
// Prints a node with the printer on the file; true when all went well.
bool Sugar_print_node(PellumEnv* env, std::FILE* file, MasterPrinter* printer, Node* node);
