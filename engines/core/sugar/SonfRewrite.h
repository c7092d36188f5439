// Suffix-operator rewriting and the suffix-operator normal form (SONF).
//
// PSL_suffix_operators_rewrite_1 takes a property in negation normal form
// and replaces each suffix implication {r} |-> c and suffix conjunction
// {r} <>-> c, wherever the shape of the normalised SERE r allows, by LTL
// operators over the elements of r (implication, conjunction, X!, until!,
// V); suffix operators stay only over SEREs it cannot take apart.
//
// A SONF term is always (b -> {r} op c) (or G) with b and c propositional.
// PSL_sonf_rewrite_1 splits the SERE of such a term at fusions,
// concatenations, disjunctions and repetitions, with fresh boolean variables
// "__date07_P<n>" marking where the pieces meet; PSL_sonf_extract_sonf_ltl
// sorts the conjuncts of the result into SONF terms (observer automata) and
// LTL formulas (core form).
//
// Both rewriters are single passes with a change flag: repeat until the flag
// stays 0. The same term gets the same fresh variables for the life of the
// environment (memo "sonf_replace_var_normalize_memoizing_hash"); the
// counter is process-wide. {r} |=> c is reported as unexpected: callers turn
// it into {r ; TRUE} |-> c first (Sonf_expand_derived_operators).
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <vector>

struct Node;

Node* PSL_suffix_operators_rewrite_1(PellumEnv* env, Node* formula, char* changed);
Node* PSL_sonf_rewrite_1(PellumEnv* env, Node* formula, std::vector<Node*>* new_vars, char* changed);
void PSL_sonf_extract_sonf_ltl(PellumEnv* env, Node* formula, std::vector<Node*>* ltl, std::vector<Node*>* sonf);
// A fresh "__date07_P<n>" variable as a PSL identifier.
Node* PslNormalize_date_make_new_variable(PellumEnv* env);
bool psl_is_sonf_term(Node* formula);
// Whether the first (or last) element along the spine is a "[+]" repetition
// of a propositional operand.
bool psl_sere_starts_with_plus(Node* sere, bool first);
// Every {r} |=> c of the property written as {r ; TRUE} |-> c, and the
// SERE-free before, overlapping until and ranged or event next operators
// written with until, X! and always, which the normal form knows.
Node* Sonf_expand_derived_operators(PellumEnv* env, Node* formula);

Node* suffix_op_memo_lookup(PellumEnv* env, Node* key);
void suffix_op_memo_insert(PellumEnv* env, Node* key, Node* value);
void suffix_op_memo_init(PellumEnv* env);
void suffix_op_memo_quit(PellumEnv* env);
Node* sonf_var_memo_lookup(PellumEnv* env, Node* key);
void sonf_var_memo_insert(PellumEnv* env, Node* key, Node* value);
void sonf_var_memo_init(PellumEnv* env);
void sonf_var_memo_quit(PellumEnv* env);
