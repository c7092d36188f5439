// The safety layer's small toolbox: expression constructors that simplify
// constants away, conversions between names, texts and expression nodes,
// and BDD shortcuts over the model's encoding and machine.
#pragma once

#include <string>
#include <unordered_map>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"

class BddEnc;
class BddFsm;
class NodeMgr;
class SymbTable;
class NodeSeq;
struct Node;

// ---- expression constructors (hash-consed) ----
Node* sa_make_not(NodeMgr* nm, Node* e);
Node* sa_make_equal(NodeMgr* nm, Node* a, Node* b);
Node* sa_make_true(NodeMgr* nm);
Node* sa_make_false(NodeMgr* nm);
// FALSE absorbs, TRUE is neutral.
Node* sa_make_and(NodeMgr* nm, Node* a, Node* b);
// TRUE absorbs, FALSE is neutral.
Node* sa_make_or(NodeMgr* nm, Node* a, Node* b);

// ---- names and texts ----
// Appends the printed node to the text in buf (n bytes, terminated text),
// cut so that the result with its terminator fits.
void node_to_buffer(PellumEnv* env, char* buf, std::size_t n, Node* node);
// The printed node, cut to 1023 characters.
std::string sa_sprint(PellumEnv* env, Node* node);
// The state or frozen variable of the default layer class whose printed
// name is the text; ends the process (status 1) when there is none.
Node* string2node(BddEnc* enc, const char* text);
// The symbols string2node finds, by printed name, from one scan: for the
// callers that look up many names. Null for a name string2node would not
// find (the caller then calls it, for its message).
class SaSymbolsByName {
 public:
  explicit SaSymbolsByName(BddEnc* enc);
  Node* find(const std::string& text) const;

 private:
  std::unordered_map<std::string, Node*> symbols_;
};
// "a.b" -> DOT(DOT(NULL, ATOM a), ATOM b).
Node* string2dot_node(PellumEnv* env, const char* text);
std::string str_dots_to_underscores(const char* text);
// The printed body of the define of that printed name; empty when none.
std::string get_define_body_string(SymbTable* st, const char* name);
// The value an implicant (TRUE or an AND tree of equalities) gives the
// variable: 1 with *value set, or 0.
int retrieve_var_value(Node* var, Node* implicant, Node** value);

// Parses the words (argv[0] is skipped) after the kind prefix, with the
// terminator ";\n"; the parse tree, or null after a syntax error (the
// parser's own message is printed, nothing unwinds).
Node* sa_parse_words(PellumEnv* env, int argc, const char** argv, const char* prefix);
// The same for one text.
Node* sa_parse_text(PellumEnv* env, const std::string& text, const char* prefix);

// ---- BDD shortcuts ----
bool sa_bdd_intersects(BddEnc* enc, bdd_ptr a, bdd_ptr b);
bool sa_add_intersects(BddEnc* enc, add_ptr a, add_ptr b);
// Conjunction of the valid-encoding masks of the variables.
bdd_ptr vars_mask_bdd(BddEnc* enc, NodeSeq* vars);
// States of the expression, restricted to the reachable states (when
// computed) and to the state constraints.
bdd_ptr fsm_expr_states(BddFsm* fsm, Node* expr);
// The same for the states satisfying a CTL formula.
bdd_ptr fsm_ctl_states(BddFsm* fsm, Node* formula);
// BDD of var = value (value a constant node).
bdd_ptr sa_var_equal_bdd(BddEnc* enc, Node* var, Node* value);
// The value the state (or cube) gives the variable: the first defined leaf
// of "if state then var"; null when undefined.
Node* sa_var_value_in(BddEnc* enc, bdd_ptr state, Node* var);
// The support of an ADD as a positive BDD cube.
bdd_ptr sa_add_support_bdd(DDMgr* dd, add_ptr a);
// The values of a variable's type (FALSE, TRUE for booleans), none for an
// undeclared one; an internal error for a variable whose type lists no
// values (a word, an integer, a real).
NodeSeq* sa_var_values(BddEnc* enc, Node* var);
