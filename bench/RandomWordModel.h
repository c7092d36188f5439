// Random models of word expressions, for holding the engines that
// bit-blast words (bounded model checking, IC3, k-liveness, the written
// boolean model) against the BDD checker.
//
// A model declares signed and unsigned words of 1 to 4 bits, booleans and
// now and then a word input; its defines, its next assignments, one TRANS
// constraint over next values and its invariants are drawn over every word
// operator (bitwise, arithmetic with unary minus, division and remainder by
// divisors that cannot be zero, shifts by constants and by words,
// concatenation, bit selection, extension, resizing, sign casts, word1,
// bool, comparisons of both signs, case and ?:, and words read as integers:
// toint in comparisons and as shift amounts, count) with operands of every
// shape: variables, inputs, next values, constants of every written form,
// defines, negations and the results of the other operators, nested. Each
// invariant comes twice: as an INVARSPEC and as the LTL property G of it.
#pragma once

#include <cstdint>

#include "RandomSmvModel.h"

namespace crosscheck {

// The word model of the given seed.
Model random_word_model(uint64_t seed);

}  // namespace crosscheck
