#pragma once
// The small services shared by the generated rewrite rules: widths of
// bit-vector terms, numeral value tests, exact integer arithmetic on widths,
// parameters and values, and the construction of numerals of a width.
#include "smt/preprocess/BvNumbers.h"
#include "smt/preprocess/GeneratedRules.h"
#include "smt/preprocess/TermSimplifiers.h"

#include <string>

namespace qsol {

// The width of t's bit-vector sort, or 0 when the sort is not a bit-vector.
unsigned rule_width(TermManager &tm, const Term *t);
// t is a numeral of value k; k = -1 stands for all ones of t's own width.
bool rule_has_value(TermManager &tm, const Term *t, long k);
// t is a numeral whose value is a power of two 2^n (n out).
bool rule_pow2(TermManager &tm, const Term *t, unsigned &n);
// A numeral of value 2^w - 2^n (the negation of 2^n in its width w), n >= 1.
bool rule_negpow2(TermManager &tm, const Term *t, unsigned &n);
// v < 2^w.
bool rule_fits(const Number &w, const Number &v);
// A non-negative integer that fits 32 bits, as unsigned.
bool rule_to_unsigned(const Number &v, unsigned &out);
int rule_compare(const Number &a, const Number &b);
Number rule_add(const Number &a, const Number &b);
Number rule_sub(const Number &a, const Number &b);
// The remainder of a non-negative integer by a positive one.
Number rule_mod(const Number &a, const Number &b);
// The numeral of value k (brought into 0 .. 2^w-1) of width w.
Term *rule_numeral(TermManager &tm, const Number &k, unsigned w);

void register_generated_rules_arith(TermNormalizer &norm);
void register_generated_rules_bitwise(TermNormalizer &norm);
void register_generated_rules_equalitysums(TermNormalizer &norm);
void register_generated_rules_equalityother(TermNormalizer &norm);
void register_generated_rules_extract(TermNormalizer &norm);

} // namespace qsol
