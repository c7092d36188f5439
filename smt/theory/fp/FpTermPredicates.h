#pragma once
// What the floating-point solvers share about terms: which atoms are
// theirs, which terms are alien to the theory or leaves of its reasoning,
// and the value of a floating-point term under values of its leaves.
#include "smt/terms/TermManager.h"
#include "smt/utils/IEEEFloat.h"

#include <functional>
#include <unordered_map>

namespace qsol::fp {

bool is_rounding_mode_constant(TermManager &tm, Term *t);
// An equality of floats or rounding modes, an IEEE comparison or a
// classification predicate.
bool is_fp_atom(TermManager &tm, Term *t);
bool is_fp_alien_term(TermManager &tm, Term *t);
bool is_fp_leaf_term(TermManager &tm, Term *t);
// Whether t is a + b or a - b (under a rounding mode) of two distinct
// operands; subtracted, when given, tells which.
bool sum_or_difference(TermManager &tm, Term *t, bool *subtracted = nullptr);
// y when t is x + y, y + x or x - y of distinct operands (subtracted set for
// the last), else null: t offsets x by y.
Term *offset_operand(TermManager &tm, Term *t, Term *x, bool &subtracted);
// The constant of t's sort (a float or a rounding mode) that an encoded
// word's value stands for; null for other sorts and unknown codes.
Term *constant_of_word(TermManager &tm, Term *t, const Number &word);
// t rebuilt with its leaves replaced by the given values, through the term
// manager's simplifying construction (normally a constant); null when a
// leaf has no value.
Term *evaluate_fp_term(TermManager &tm, const std::unordered_map<Term *, IEEEFloat> &values, Term *t);
// The same with the value of each sub-term asked first of `known` (a
// constant, or null when the sub-term has no value of its own).
Term *evaluate_fp_term(TermManager &tm, const std::function<Term *(Term *)> &known, Term *t);
// Whether v is t or a subterm of t; each shared subterm is walked once.
bool occurs(Term *v, Term *t);
// The value a model gives a float variable that no atom reads, +0, when t
// is one (an operand of a compound term whose value is asked); else null.
Term *unread_operand_value(TermManager &tm, Term *t);
// The model value of t for a solver that encodes floats as words: the
// constant its own word's value stands for (`word_value` gives a word
// constant, or null), or else, for a compound term of a float or rounding
// sort, the constant its operands' values give; null otherwise.
Term *model_value_of_words(TermManager &tm, TermManager &words, const std::function<Term *(Term *)> &word_value,
                           Term *t);

} // namespace qsol::fp
