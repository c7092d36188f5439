// Decoding solver terms into model expressions: a memoised recursive walk
// that classifies each term by the function interface's kind tests and
// rebuilds it with the expression manager's simplifying constructors. Timed
// variable constants become var@time nodes, or, untimed, the variable (step
// 0) and its next (step 1).
#include <gmp.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "engines/core/quorin/enc/QsolEncInt.h"
#include "engines/core/quorin/enc/qsol_compat.h"
#include "engines/core/quorin/quorinOpt.h"

using namespace qsol_enc;

namespace {

// Copies the library's text before releasing it with qsol_free. A null text becomes an empty
// string, since building a std::string from a null pointer is undefined.
std::string repr(qsol_term t) {
  char* text = qsol_term_repr(t);
  std::string result(text == nullptr ? "" : text);
  qsol_free(text);
  return result;
}

// The number travels as decimal text and not as a double, so a value of any length keeps its
// digits. integer_expr relies on this for values beyond 32 bits.
Node* real_constant(PellumEnv* env, const std::string& text) {
  UString* s = UStringMgr_find_string(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER), text.c_str());
  return NodeMgr_find_node(nodes(env), NUMBER_REAL, node_from_ptr(s), nullptr);
}

// The text must already carry the f' prefix and a denominator, as in f'3/4; numeral builds both
// before calling.
Node* frac_constant(PellumEnv* env, const std::string& text) {
  UString* s = UStringMgr_find_string(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER), text.c_str());
  return NodeMgr_find_node(nodes(env), NUMBER_FRAC, node_from_ptr(s), nullptr);
}

// The integer expression of an exact value: a NUMBER when it fits the
// model's 32-bit numbers (both bounds included), otherwise the floor of the
// real constant of the value, which stays exact and of integer type (the
// expression manager folds integer arithmetic on 32 bits, so a sum or
// product of NUMBERs would wrap).
Node* integer_expr(PellumEnv* env, const mpz_t value) {
  // For example 2147483647 gives a NUMBER, while 2147483648 gives FLOOR over the real constant
  // 2147483648.0.
  NodeMgr* nm = nodes(env);
  if (mpz_fits_sint_p(value)) return NodeMgr_find_node(nm, NUMBER, node_from_int(static_cast<int>(mpz_get_si(value))), nullptr);
  const CString digits(mpz_get_str(nullptr, 10, value));
  Node* real = real_constant(env, std::string(digits.get()).append(".0"));
  return NodeMgr_find_node(nm, FLOOR, real, nullptr);
}

// Lives for one decode call and owns nothing: the encoder holds the memo, so results carry over to
// later calls. The sign flag handed down the recursion says whether word constants are built as
// signed or unsigned, because a solver bit-vector has no sign of its own.
class Decoder {
 public:
  Decoder(QsolEnc* enc, bool untime)
      : enc_(enc), env_(penv(enc)), st_(enc->symb_table()), q_(enc->env), untime_(untime),
        cache_(untime ? enc->expr_cache_untimed : enc->expr_cache_timed) {}

  Node* recur(qsol_term t, bool sign);

 private:
  SymbType* type_of(Node* e) { return TypeChecker_get_expression_type(SymbTable_get_type_checker(st_), e, nullptr); }
  // Callers apply this in both directions, (a, b) and (b, a), so a mixed pair ends up signed on
  // both sides: with a unsigned and b signed, a is wrapped in signed and b stays as it is. Pairs
  // of equal signedness, and operands that are not words or have no type, pass through unchanged.
  Node* harmonise_left(Node* a, Node* b) {
    SymbType* ta = type_of(a);
    SymbType* tb = type_of(b);
    if (ta != nullptr && tb != nullptr && SymbType_is_unsigned_word(ta) && SymbType_is_signed_word(tb)) {
      return ExprMgr_signed(exprs(env_), a);
    }
    return a;
  }
  // Unlike harmonise_left, this forces the signedness that the operator demands, whatever the
  // other operand is. It leaves alone operands that already match or are not words.
  Node* cast(Node* a, bool sign) {
    SymbType* ta = type_of(a);
    if (ta == nullptr) return a;
    if (sign && SymbType_is_unsigned_word(ta)) return ExprMgr_signed(exprs(env_), a);
    if (!sign && SymbType_is_signed_word(ta)) return ExprMgr_unsigned(exprs(env_), a);
    return a;
  }
  Node* arg(qsol_term t, size_t i, bool sign) { return recur(qsol_term_get_arg(t, i), sign); }
  Node* numeral(qsol_term t, bool sign);
  // The type node of a solver type (arrays, integers, reals, words).
  Node* type_node(qsol_type type);
  Node* variable(qsol_term t);

  QsolEnc* enc_;
  PellumEnv* env_;
  SymbTable* st_;
  qsol_env q_;
  bool untime_;
  std::unordered_map<std::pair<int, int>, Node*, QsolEnc::PairHash>& cache_;
};

Node* Decoder::numeral(qsol_term t, bool sign) {
  qsol_type type = qsol_term_get_type(t);
  if (qsol_is_integer_type(q_, type)) {
    mpq_t v;
    mpq_init(v);
    qsol_term_to_number(q_, t, v);
    // mpq_numref points into v, so the expression has to be built before v is cleared. The
    // numerator alone is enough, since an integer has denominator 1.
    Node* result = integer_expr(env_, mpq_numref(v));
    mpq_clear(v);
    return result;
  }
  if (qsol_is_rational_type(q_, type)) {
    mpq_t v;
    mpq_init(v);
    qsol_term_to_number(q_, t, v);
    // The sign is taken off first and put back as a unary minus, so the constant's text never
    // holds one: -3/4 becomes the minus of f'3/4.
    const bool negative = mpq_sgn(v) < 0;
    mpq_abs(v, v);
    Node* magnitude = nullptr;
    if (get_qsol_dump_frac_as_float(env_)) {
      char buf[64];
      // Values beyond what fits the buffer keep their exact fraction form.
      const int n = std::snprintf(buf, sizeof(buf), "%.10f", mpq_get_d(v));
      // snprintf returns the length it needed, so n >= 64 means the text was cut. The point and
      // ten decimals take 11 characters, which leaves room for 52 integer digits; longer values
      // fall through to the fraction. This form is rounded: 1/3 reads 0.3333333333.
      if (n > 0 && n < static_cast<int>(sizeof(buf))) magnitude = real_constant(env_, buf);
    }
    if (magnitude == nullptr) {
      const CString text(mpq_get_str(nullptr, 10, v));
      std::string s = std::string("f'") + text.get();
      // GMP leaves out a denominator of 1, so 3 prints as "3" and becomes f'3/1 here.
      if (s.find('/') == std::string::npos) s += "/1";
      magnitude = frac_constant(env_, s);
    }
    mpq_clear(v);
    return negative ? ExprMgr_unary_minus(exprs(env_), magnitude) : magnitude;
  }
  // recur tests for true and false before it tests for numbers, so a Boolean is not expected to
  // get this far.
  if (qsol_is_bool_type(q_, type)) ErrorMgr_internal_error(errors(env_), "unexpected boolean constant");
  size_t width = 0;
  if (qsol_is_bv_type(q_, type, &width)) {
    WordNumber* w = qsol_term_repr_bv(env_, repr(t).c_str());
    if (w == nullptr) ErrorMgr_internal_error(errors(env_), "failed conversion from term: %s", repr(t).c_str());
    // The bits are the same either way; sign picks only the node kind, which in turn fixes the
    // type that harmonise_left and cast will see.
    Node* n = NodeMgr_find_node(nodes(env_), sign ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, node_from_ptr(w), nullptr);
    return MasterNormalizer_normalize_node(PellumEnv_get<MasterNormalizer>(env_, ENV_NORMALIZER), n);
  }
  ErrorMgr_internal_error(errors(env_), "%s:%d:%s unsupported term (%s)\nThe TAG for the term is: %d\n", kSource,
                          __LINE__, "qsol_enc_term_to_expr_recur", repr(t).c_str(),
                          qsol_decl_get_tag(q_, qsol_term_get_decl(t)));
}

Node* Decoder::variable(qsol_term t) {
  Node* var = nullptr;
  int time = -1;
  // For a term that is not a declared timed variable this leaves var null and time -1, which both
  // branches below treat as an error.
  QsolEnc_term_to_var_time(enc_, t, &var, &time);
  ExprMgr* em = exprs(env_);
  // Untimed expressions can name only the current and the next state. Step 0 gives x and step 1
  // gives next(x), but x at step 3 is an error here and needs the timed decoding.
  if (untime_) {
    if (var != nullptr && time == 0) return var;
    if (var != nullptr && time == 1) return ExprMgr_next(em, var, st_);
    ErrorMgr_internal_error(errors(env_), "%s:%d:%s: Invalid time variable (%s)\nFound %d, expected 0 or 1", kSource,
                            __LINE__, "qsol_enc_term_to_expr_recur",
                            var == nullptr ? repr(t).c_str() : to_string(env_, var).c_str(), time);
  }
  if (var == nullptr) {
    ErrorMgr_internal_error(errors(env_), "%s:%d:%s unsupported term (%s)\nThe TAG for the term is: %d\n", kSource,
                            __LINE__, "qsol_enc_term_to_expr_recur", repr(t).c_str(),
                            qsol_decl_get_tag(q_, qsol_term_get_decl(t)));
  }
  return ExprMgr_attime(em, var, time, st_);
}

// Recurses through nested arrays: an array from 4-bit words to integers gives WORDARRAY_TYPE with
// 4 and INTEGER. An array whose index is not a bit-vector is taken as integer-indexed. Word types
// come out unsigned, as the solver type carries no sign.
Node* Decoder::type_node(qsol_type type) {
  NodeMgr* nm = nodes(env_);
  auto number = [&](size_t n) { return NodeMgr_find_node(nm, NUMBER, node_from_int(static_cast<int>(n)), nullptr); };
  qsol_type index{nullptr}, element{nullptr};
  size_t width = 0;
  if (qsol_is_array_type(q_, type, &index, &element)) {
    if (qsol_is_bv_type(q_, index, &width)) return NodeMgr_find_node(nm, WORDARRAY_TYPE, number(width), type_node(element));
    return NodeMgr_find_node(nm, INTARRAY_TYPE, type_node(element), nullptr);
  }
  if (qsol_is_integer_type(q_, type)) return NodeMgr_find_node(nm, INTEGER, nullptr, nullptr);
  if (qsol_is_rational_type(q_, type)) return NodeMgr_find_node(nm, REAL, nullptr, nullptr);
  if (qsol_is_bv_type(q_, type, &width)) return NodeMgr_find_node(nm, UNSIGNED_WORD, number(width), nullptr);
  // a Boolean element has no type node (arrays of Booleans are warned of)
  return nullptr;
}

Node* Decoder::recur(qsol_term t, bool sign) {
  // The sign is part of the key because the same word constant yields a signed or an unsigned node
  // depending on the operator above it.
  const std::pair<int, int> key(qsol_term_id(t), sign ? 1 : 0);
  auto found = cache_.find(key);
  if (found != cache_.end()) return found->second;
  ExprMgr* em = exprs(env_);
  NodeMgr* nm = nodes(env_);
  Node* r = nullptr;
  if (qsol_term_is_true(q_, t)) {
    r = ExprMgr_true(em);
  } else if (qsol_term_is_false(q_, t)) {
    r = ExprMgr_false(em);
  } else if (qsol_term_is_number(q_, t)) {
    r = numeral(t, sign);
  } else if (qsol_term_is_array_write(q_, t)) {
    // A write has three operands but a node has two children, so index and value are paired in an
    // inner WAWRITE: WAWRITE(array, WAWRITE(index, value)).
    Node* index_value = NodeMgr_find_node(nm, WAWRITE, arg(t, 1, sign), arg(t, 2, sign));
    r = NodeMgr_find_node(nm, WAWRITE, arg(t, 0, sign), index_value);
  } else if (qsol_term_is_array_read(q_, t)) {
    r = NodeMgr_find_node(nm, WAREAD, arg(t, 0, sign), arg(t, 1, sign));
  } else if (qsol_term_is_array_const(q_, t)) {
    Node* value = arg(t, 0, sign);
    while (node_get_type(value) == CONST_ARRAY) value = node_get_right(value);
    r = NodeMgr_find_node(nm, CONST_ARRAY, type_node(qsol_term_get_type(t)), value);
  } else if (qsol_term_is_and(q_, t)) {
    r = ExprMgr_and(em, arg(t, 0, sign), arg(t, 1, sign));
  } else if (qsol_term_is_bv_and(q_, t)) {
    Node* a = arg(t, 0, sign); Node* b = arg(t, 1, sign);
    r = ExprMgr_and(em, harmonise_left(a, b), harmonise_left(b, a));
  } else if (qsol_term_is_or(q_, t)) {
    r = ExprMgr_or(em, arg(t, 0, sign), arg(t, 1, sign));
  } else if (qsol_term_is_bv_or(q_, t)) {
    Node* a = arg(t, 0, sign); Node* b = arg(t, 1, sign);
    r = ExprMgr_or(em, harmonise_left(a, b), harmonise_left(b, a));
  } else if (qsol_term_is_not(q_, t) || qsol_term_is_bv_not(q_, t)) {
    // One constructor serves both the logical and the bitwise negation; the operand's type tells
    // them apart.
    r = ExprMgr_not(em, arg(t, 0, sign));
  } else if (qsol_term_is_iff(q_, t)) {
    r = ExprMgr_iff(em, arg(t, 0, sign), arg(t, 1, sign));
  } else if (qsol_term_is_bv_xor(q_, t)) {
    Node* a = arg(t, 0, sign); Node* b = arg(t, 1, sign);
    r = ExprMgr_xor(em, harmonise_left(a, b), harmonise_left(b, a));
  } else if (qsol_term_is_term_ite(q_, t)) {
    Node* a = arg(t, 1, sign); Node* b = arg(t, 2, sign);
    // Only the two branches are harmonised, so that both have one word type; the condition is
    // Boolean.
    r = ExprMgr_ite(em, arg(t, 0, sign), harmonise_left(a, b), harmonise_left(b, a), st_);
  } else if (qsol_term_is_constant(q_, t)) {
    r = variable(t);
  } else if (qsol_term_is_uf(q_, t)) {
    qsol_decl decl = qsol_term_get_decl(t);
    Node* name = nullptr;
    // The map runs from name to declaration, so the way back is a scan comparing declaration
    // handles.
    for (auto& [fname, fdecl] : enc_->functions) {
      if (fdecl.repr == decl.repr) name = fname;
    }
    if (name == nullptr) ErrorMgr_report_error(errors(env_), "Unknown uninterpreted function found.");
    Node* list = nullptr;
    // Consing from the last argument to the first leaves the list in call order: for f(a, b), b
    // goes in first and a ends up at the head.
    for (int i = qsol_term_arity(t) - 1; i >= 0; --i) list = NodeMgr_cons(nm, arg(t, static_cast<size_t>(i), sign), list);
    r = NodeMgr_find_node(nm, NFUNCTION, name, list);
  } else if (qsol_term_is_equal(q_, t)) {
    Node* a = arg(t, 0, sign); Node* b = arg(t, 1, sign);
    r = ExprMgr_equal(em, harmonise_left(a, b), harmonise_left(b, a), st_);
  } else if (qsol_term_is_bv_ult(q_, t) || qsol_term_is_bv_slt(q_, t)) {
    // The operator decides the signedness here and overrides the inherited flag. Under a signed
    // less-than, constants are decoded as signed and an unsigned variable x is wrapped as
    // signed(x); without that the model expression would compare unsigned values.
    const bool s = qsol_term_is_bv_slt(q_, t);
    r = ExprMgr_lt(em, cast(arg(t, 0, s), s), cast(arg(t, 1, s), s));
  } else if (qsol_term_is_leq(q_, t)) {
    r = ExprMgr_le(em, arg(t, 0, sign), arg(t, 1, sign), st_);
  } else if (qsol_term_is_bv_uleq(q_, t) || qsol_term_is_bv_sleq(q_, t)) {
    const bool s = qsol_term_is_bv_sleq(q_, t);
    r = ExprMgr_le(em, cast(arg(t, 0, s), s), cast(arg(t, 1, s), s), st_);
  } else if (qsol_term_is_plus(q_, t)) {
    r = ExprMgr_plus(em, arg(t, 0, sign), arg(t, 1, sign));
  } else if (qsol_term_is_bv_add(q_, t)) {
    Node* a = arg(t, 0, sign); Node* b = arg(t, 1, sign);
    r = ExprMgr_plus(em, harmonise_left(a, b), harmonise_left(b, a));
  } else if (qsol_term_is_bv_sub(q_, t)) {
    Node* a = arg(t, 0, sign); Node* b = arg(t, 1, sign);
    r = ExprMgr_minus(em, harmonise_left(a, b), harmonise_left(b, a));
  } else if (qsol_term_is_times(q_, t)) {
    r = ExprMgr_times(em, arg(t, 0, sign), arg(t, 1, sign));
  } else if (qsol_term_is_bv_mul(q_, t)) {
    Node* a = arg(t, 0, sign); Node* b = arg(t, 1, sign);
    r = ExprMgr_times(em, harmonise_left(a, b), harmonise_left(b, a));
  } else if (qsol_term_is_floor(q_, t)) {
    r = ExprMgr_floor(em, st_, arg(t, 0, sign));
  } else {
    ErrorMgr_internal_error(errors(env_), "%s:%d:%s unsupported term (%s)\nThe TAG for the term is: %d\n", kSource,
                            __LINE__, "qsol_enc_term_to_expr_recur", repr(t).c_str(),
                            qsol_decl_get_tag(q_, qsol_term_get_decl(t)));
  }
  // Stored only once the arguments are decoded. Their recursion inserts into the same map and may
  // rehash it, so the entry is looked up afresh instead of through the earlier iterator.
  cache_[key] = r;
  return r;
}

Node* decode(QsolEnc* self, qsol_term term, bool untime) {
  Decoder d(self, untime);
  // Starts unsigned, so word constants are unsigned unless a signed comparison lies above them.
  Node* result = d.recur(term, false);
  PellumEnv* env = penv(self);
  if (verbose_at_least(env, 6)) Logger_nlog(logger(env), printer(env), "\nFormula from term \n%N\n", result);
  return result;
}

}  // namespace

Node* QsolEnc_term_to_timed_expr(QsolEnc* self, qsol_term term) { return decode(self, term, false); }

Node* QsolEnc_term_to_untimed_expr(QsolEnc* self, qsol_term term) { return decode(self, term, true); }

Node* QsolEnc_term_to_expr(QsolEnc* self, qsol_term term) {
  // Going through the timed form accepts variables at any step, whereas direct untimed decoding
  // stops at steps other than 0 and 1.
  return QsolEnc_untime_expr(self, decode(self, term, false));
}

// Encodes the expression and decodes the term again, so whatever the term constructors simplified
// shows in the result. It neither solves nor reads a model.
Node* QsolEnc_eval_expr(QsolEnc* self, Node* expr) {
  PellumEnv* env = penv(self);
  SymbType* type = TypeChecker_get_expression_type(SymbTable_get_type_checker(self->symb_table()), expr, nullptr);
  qsol_term term = QsolEnc_expr_to_term(self, expr);
  // An expression that already holds timed variables must keep its steps; any other is read back
  // over the current and next state.
  const bool timed = ExprMgr_is_timed(exprs(env), expr, nullptr);
  Node* result = timed ? QsolEnc_term_to_timed_expr(self, term) : QsolEnc_term_to_untimed_expr(self, term);
  // Keeps a real expression real: if it came back as an integer NUMBER, say 3, it is rebuilt as
  // 3.0. Other results keep their form.
  if (type != nullptr && SymbType_is_real(type)) {
    SymbType* rt = TypeChecker_get_expression_type(SymbTable_get_type_checker(self->symb_table()), result, nullptr);
    if (rt != nullptr && SymbType_is_integer(rt) && node_get_type(result) == NUMBER) {
      result = real_constant(env, repr(term) + ".0");
    }
  }
  return result;
}

// Returns null when there are no clauses. Consing at the front puts the last clause at the head of
// the list, and the clauses keep their time steps.
Node* QsolEnc_get_dpll_clauses_as_exprs(QsolEnc* self) {
  qsol_term* clauses = nullptr;
  const int n = qsol_compat_get_dpll_clauses(self->env, &clauses);
  if (n <= 0) {
    // An array may come back even with a count of zero or less, so it is released on this path
    // too.
    if (clauses != nullptr) qsol_free(clauses);
    return nullptr;
  }
  Node* list = nullptr;
  for (int i = 0; i < n; ++i) list = NodeMgr_cons(nodes(penv(self)), QsolEnc_term_to_timed_expr(self, clauses[i]), list);
  qsol_free(clauses);
  return list;
}

// The stream is left open for the caller. A constant in the script that matches no declared timed
// variable does not give null: decoding reports it as an internal error.
Node* QsolEnc_parse_smtlib_file(QsolEnc* self, std::FILE* in, bool smtlib2) {
  qsol_term term = smtlib2 ? qsol_from_smtlib2_file(self->env, in) : qsol_from_smtlib1_file(self->env, in);
  if (QSOL_ERROR_TERM(term)) {
    Qsol_print_error(err_file(penv(self)), self->env);
    return nullptr;
  }
  return QsolEnc_term_to_expr(self, term);
}
