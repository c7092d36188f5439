// A started environment for the booleanization tests: reads and flattens a
// model, commits its layer to a boolean encoding, and evaluates boolean
// expressions over encoding bits and scalar expressions over constants.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/bool/boolInt.h"
#include "checker/core/compile/compileFlatten.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/tests/hrc/HrcTestEnv.h"

class BoolTestEnv : public HrcTestEnv {
protected:
  bool load(const std::string &model) {
    if (!read_smv(model))
      return false;
    if (flatten_read_model() != 0) {
      ADD_FAILURE() << "model not flattened: " << err_text();
      return false;
    }
    st_ = PellumEnv_get<SymbTable>(env_, ENV_SYMB_TABLE);
    Enc_init_bool_encoding(env_);
    bool_enc_ = static_cast<BoolEnc *>(PellumEnv_get<BaseEnc>(env_, ENV_BOOL_ENCODER));
    BaseEnc_commit_layer(bool_enc_, "model");
    em_ = PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER);
    words_ = PellumEnv_get<WordNumberMgr>(env_, ENV_WORD_NUMBER_MGR);
    return true;
  }

  Node *name(const char *text) { return dot(nullptr, atom(text)); }

  // Booleanization with the boolean encoding only (no scalar variables).
  Node *booleanize(Node *expr, SymbLayer *det = nullptr) {
    BoolCtx ctx = compile_bool_make_ctx(st_, bool_enc_, nullptr, det);
    return compile_bool_expr_to_bexpr(&ctx, expr);
  }
  // The same under a catch point: an error is a test failure (null result).
  Node *booleanize_ok(Node *expr) {
    Node *result = nullptr;
    if (!ErrorMgr_catch(errmgr_, [&] { result = booleanize(expr); }))
      ADD_FAILURE() << err_text();
    return result;
  }

  // --- evaluation of booleanized expressions: bits and boolean variables.
  using Values = std::map<Node *, bool>; // bit or boolean variable (or NEXT of one) -> value

  // Adds the bits of a word variable holding value.
  void set_word(Values &values, Node *var, uint64_t value, bool next = false) {
    Node *enc = BoolEnc_get_var_encoding(bool_enc_, var);
    const int width = node_get_int(node_get_right(enc));
    int i = width - 1;
    for (Node *l = node_get_left(enc); l != nullptr; l = cdr(l), --i) {
      Node *bit = next ? op(NEXT, car(l)) : car(l);
      values[bit] = ((value >> i) & 1) != 0;
    }
  }

  // Lazy evaluation: only the taken branch of an ite, short circuits.
  bool eval(Node *e, const Values &values) {
    EXPECT_NE(e, nullptr);
    if (e == nullptr)
      return false;
    switch (node_get_type(e)) {
    case TRUEEXP:
      return true;
    case FALSEEXP:
      return false;
    case NOT:
      return !eval(car(e), values);
    case AND:
      return eval(car(e), values) && eval(cdr(e), values);
    case OR:
      return eval(car(e), values) || eval(cdr(e), values);
    case IMPLIES:
      return !eval(car(e), values) || eval(cdr(e), values);
    case IFF:
    case XNOR:
      return eval(car(e), values) == eval(cdr(e), values);
    case XOR:
      return eval(car(e), values) != eval(cdr(e), values);
    case CASE:
    case IFTHENELSE:
      return eval(car(car(e)), values) ? eval(cdr(car(e)), values) : eval(cdr(e), values);
    case FAILURE:
      ADD_FAILURE() << "FAILURE leaf reached";
      return false;
    default: {
      auto it = values.find(e);
      if (it == values.end()) {
        ADD_FAILURE() << "no value for " << wff(e);
        return false;
      }
      return it->second;
    }
    }
  }

  // The bits of a booleanized word (or word constant), least significant first.
  uint64_t eval_word(Node *w, const Values &values) {
    if (node_get_type(w) == NUMBER_UNSIGNED_WORD || node_get_type(w) == NUMBER_SIGNED_WORD) {
      return WordNumber_get_unsigned_value(node_to_ptr<WordNumber>(car(w)));
    }
    uint64_t v = 0;
    for (Node *l = car(w); l != nullptr; l = cdr(l))
      v = (v << 1) | (eval(car(l), values) ? 1 : 0);
    return v;
  }

  Node *word_const(uint64_t value, int width, bool is_signed = false) {
    return op(is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD,
              node_from_ptr(WordNumberMgr_integer_to_word_number(words_, value, width)));
  }

  SymbTable *st_ = nullptr;
  BoolEnc *bool_enc_ = nullptr;
  ExprMgr *em_ = nullptr;
  WordNumberMgr *words_ = nullptr;
};
