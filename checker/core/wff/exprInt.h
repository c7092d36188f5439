// Helpers shared by the files of the expression manager: recognisers of
// constant leaves and the makers of NUMBER and word-constant nodes.
#pragma once

#include <cstdint>

#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/wff/ExprMgr.h"

namespace expr {

// A null pointer answers false in this and the other recognisers, so callers can test an operand
// they have not checked.
inline bool is_num(const Node *n) { return n != nullptr && node_get_type(n) == NUMBER; }
// Reads the node with no check of its own; call it only after is_num has said yes.
inline int num_value(const Node *n) { return node_get_int(n); }
inline bool is_uword(const Node *n) {
  return n != nullptr && node_get_type(n) == NUMBER_UNSIGNED_WORD;
}
inline bool is_sword(const Node *n) {
  return n != nullptr && node_get_type(n) == NUMBER_SIGNED_WORD;
}
inline bool is_word(const Node *n) { return is_uword(n) || is_sword(n); }
// Only the signedness of the two constants is compared. Their widths may differ, and a null or
// non-word operand gives false.
inline bool same_signed_words(const Node *a, const Node *b) {
  return (is_uword(a) && is_uword(b)) || (is_sword(a) && is_sword(b));
}
// The left child holds a WordNumber pointer only in word constants, so is_word must hold first;
// is_zero_word relies on && for that order.
inline WordNumber *wn(const Node *n) { return node_to_ptr<WordNumber>(node_get_left(n)); }
inline bool is_zero_word(const Node *n) { return is_word(n) && WordNumber_is_zero(wn(n)); }
inline bool is_unsigned_zero_word(const Node *n) {
  return is_uword(n) && WordNumber_is_zero(wn(n));
}
inline bool is_type(const Node *n, int type) { return n != nullptr && node_get_type(n) == type; }
// The operand is compared by address, so an equal formula held in another node does not match.
inline bool is_not_of(const Node *n, const Node *x) {
  return is_type(n, NOT) && node_get_left(n) == x;
}

inline Node *find(ExprMgr *m, int type, Node *l, Node *r) {
  return NodeMgr_find_node(m->nodes(), type, l, r);
}
// NUMBER with 32-bit two's-complement wrapping of the value.
inline Node *number(ExprMgr *m, int64_t v) {
  // Keeps the low 32 bits: 2147483648 becomes -2147483648 and 4294967297 becomes 1.
  const int32_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
  return find(m, NUMBER, node_from_int(wrapped), nullptr);
}
inline Node *word(ExprMgr *m, int type, WordNumber *w) {
  return find(m, type, node_from_ptr(w), nullptr);
}
inline Node *boolean(ExprMgr *m, bool v) { return v ? m->true_node() : m->false_node(); }

} // namespace expr
