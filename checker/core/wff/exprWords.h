// Word-number helpers of the expression manager that work for any width
// (the word-number manager's 64-bit constructors stop at 64 bits).
#pragma once

#include <cstdint>

#include "checker/core/utils/WordNumber.h"

class ExprMgr;
struct Node;

namespace words {

// The two's complement of v in width bits.
WordNumber *of_int(ExprMgr *m, int64_t v, int width);
// All ones (unsigned) or all ones but the sign bit (signed).
WordNumber *max_value(ExprMgr *m, int width, bool is_signed);
// n is a word constant holding the largest value of its own type and width.
bool is_max_of_type(ExprMgr *m, const Node *n);

} // namespace words
