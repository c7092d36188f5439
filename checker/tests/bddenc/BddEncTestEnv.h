// The shared encoder environment (a hand-declared "model" layer, boolean
// and BDD encoders) with the extra builders and inspections of the BDD
// encoder tests: words, frozen variables, defines, bits, DD levels.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "checker/core/enc/bdd/BddEncInt.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/tests/support/EncModelEnv.h"

class BddEncTestEnv : public EncModelEnv {
 protected:
  void SetUp() override {
    EncModelEnv::SetUp();
    words = PellumEnv_get<WordNumberMgr>(env_, ENV_WORD_NUMBER_MGR);
  }

  Node* bit(Node* v, int i) { return op(BIT, v, reinterpret_cast<Node*>(static_cast<intptr_t>(i))); }
  SymbType* uword(int w) { return SymbType_create(env_, SYMB_TYPE_UNSIGNED_WORD, num(w)); }
  SymbType* sword(int w) { return SymbType_create(env_, SYMB_TYPE_SIGNED_WORD, num(w)); }
  Node* frozen(SymbLayer* l, const char* n, SymbType* t) {
    Node* v = name(n);
    SymbLayer_declare_frozen_var(l, v, t);
    return v;
  }
  Node* define(SymbLayer* l, const char* n, Node* body) {
    Node* d = name(n);
    SymbLayer_declare_define(l, d, nullptr, body);
    return d;
  }
  void remove(const char* layer_name) {
    BaseEnc_remove_layer(enc, layer_name);
    BaseEnc_remove_layer(bool_enc(), layer_name);
  }

  // --- inspection ---
  // The bits at DD levels 1.. in level order (NEXT forms included).
  std::vector<std::string> levels() {
    std::vector<std::string> out;
    for (int level = 1; level < dd_get_size(dd); ++level) {
      Node* n = BddEnc_get_var_name_from_dd_index(enc, dd_get_index_at_level(dd, level));
      out.push_back(n == nullptr ? "-" : wff(n));
    }
    return out;
  }
  std::vector<std::string> texts(NodeSeq* seq, bool destroy = true) {
    std::vector<std::string> out;
    for (NodeSeqIter it = NodeSeq_get_first_iter(seq); !NodeSeqIter_is_end(it);
         it = NodeSeqIter_get_next(it)) {
      out.push_back(wff(NodeSeq_get_elem_at(seq, it)));
    }
    if (destroy) NodeSeq_destroy(seq);
    return out;
  }
  // Number of states (current and frozen bits) of an expression.
  double states(Node* e) {
    bdd_ptr b = bdd(e);
    const double n = BddEnc_count_states_of_bdd(enc, b);
    bdd_free(dd, b);
    return n;
  }
  // Whether two expressions have the same BDD.
  bool same(Node* a, Node* b) {
    bdd_ptr x = bdd(a);
    bdd_ptr y = bdd(b);
    const bool eq = x == y;
    bdd_free(dd, x);
    bdd_free(dd, y);
    return eq;
  }

  // --- word constants ---
  Node* uwconst(uint64_t value, int width) {
    return op(NUMBER_UNSIGNED_WORD,
              reinterpret_cast<Node*>(WordNumberMgr_integer_to_word_number(words, value, width)));
  }
  Node* swconst(int64_t value, int width) {
    return op(NUMBER_SIGNED_WORD, reinterpret_cast<Node*>(
                                      WordNumberMgr_signed_integer_to_word_number(words, value, width)));
  }
  WordNumberMgr* words = nullptr;
};
