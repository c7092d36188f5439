// Encoding model expressions as solver terms.
//
// A memoised recursive descent over the flattened expression, keyed by the
// hash-consed (expression @ time, value-context flag). Variables become the
// timed constants of the encoder; predicates over finite domains (enumerated
// variables and symbolic constants) are first booleanized over the variables'
// bits through the BDD encoder, with fresh determinisation variables in a
// layer committed at the end of the top-level call.
//
// A case whose conditions are not exhaustive ends in a FAILURE node. The BDD
// engine refuses such an expression exactly when some assignment of the
// variables reaches the FAILURE; the encoder does the same: it builds the
// condition under which evaluation reaches a FAILURE (conditions along the
// way included; not where an operand decides a connective around it, as
// FALSE a conjunction) and, when that condition is satisfiable on its own,
// reports the failure's message as the BDD engine does. Otherwise the last
// value of the case stands for the unreachable rest.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/PredicateNormaliser.h"
#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/RangeCheck.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "engines/core/quorin/enc/QsolEncInt.h"
#include "engines/core/quorin/enc/qsol_compat.h"

using namespace qsol_enc;

namespace {

// A predicate normaliser destroyed on every way out, also when an error in
// the normalisation unwinds.
struct NormaliserDestroy {
  // unique_ptr calls its deleter only for a non-null pointer, so an empty owner destroys nothing.
  void operator()(PredicateNormaliser* pn) const { PredicateNormaliser_destroy(pn); }
};
using OwnedNormaliser = std::unique_ptr<PredicateNormaliser, NormaliserDestroy>;

// Environment entry that carries the numbering of determinisation layers from one layer to the
// next. It lives in the environment, not in the encoder, so a second encoder over the same
// environment goes on counting; determinize() reads and updates it.
constexpr char kDetLayerNumKey[] = "env_qsol_enc_det_layer_num";

// One Encoder serves one top-level call. Finished terms go to the caches of enc_ and outlive it;
// the reach cache, the finite-domain answer and the stack of arm conditions are its own and start
// empty with each instance.
class Encoder {
 public:
  explicit Encoder(QsolEnc* enc)
      : enc_(enc),
        env_(penv(enc)),
        st_(enc->symb_table()),
        tc_(SymbTable_get_type_checker(st_)),
        q_(enc->env) {}

  // flag says that the term is wanted as a value and not as a truth value. It decides what a null
  // expression becomes (1 or true) and is part of the cache key, so the same node may be encoded
  // once for each setting.
  qsol_term recur(Node* e, int t, bool flag);
  // The condition under which evaluating e at time t reaches the FAILURE
  // node target (any FAILURE when target is null).
  qsol_term failure_reach(Node* e, int t, Node* target);
  // A cheap syntactic test that makes no solver terms. A true answer means only that a FAILURE
  // occurs somewhere below e, defines expanded; whether evaluation gets there is the question
  // failure_reach() answers.
  bool has_failure(Node* e);

 private:
  [[noreturn]] void internal(const char* fmt, int value = 0) {
    ErrorMgr_internal_error(errors(env_), fmt, "qsol_enc_expr_to_term_recur", value);
  }
  // The last stop when the solver hands back an error term: prints the expression and the solver's
  // own message, then leaves with status 1. recur() calls it at the innermost node that failed, so
  // the expression printed is the smallest one at fault.
  [[noreturn]] void constructor_failure(Node* e) {
    StreamMgr_nprint_error(streams(env_), printer(env_),
                           "\nQsolEnc: expr_to_term failure.\nMay be related to the linked quorin version\n"
                           "Expression was:\n%N\n",
                           e);
    Qsol_print_error(err_file(env_), q_);
    ErrorMgr_exit(errors(env_), 1);
  }
  // The type may be null, which the predicates below turn into false. Code that calls the SymbType
  // functions directly on this result relies on the expression having a type.
  SymbType* type_of(Node* e) { return TypeChecker_get_expression_type(tc_, e, nullptr); }
  bool is_word(Node* e) {
    SymbType* t = type_of(e);
    return t != nullptr && SymbType_is_word(t);
  }
  bool is_signed(Node* e) {
    SymbType* t = type_of(e);
    return t != nullptr && SymbType_is_signed_word(t);
  }
  bool is_bool(Node* e) {
    SymbType* t = type_of(e);
    return t != nullptr && SymbType_is_boolean(t);
  }
  // Words reach the solver only when it decides bit-vectors.
  void need_words(Node* e) {
    // Called before a word term is built, so that a solver without bit-vectors gives a refusal
    // naming the expression instead of an error from inside the solver.
    if (!Qsol_solver_decides_words()) QsolEnc_refuse(enc_, "Word expressions", e);
  }
  // An explicit time replaces the time of the context, except under a NEXT on the symbolic current
  // time, where it moves on by one: x@2 is read at frame 2 when t is TIME_CURRENT or a frame
  // number, and at frame 3 when t is TIME_NEXT.
  int shifted_time(int t, Node* time_node) {
    const int n = node_get_int(time_node);
    return t == TIME_NEXT ? n + 1 : n;
  }
  // The symbolic current time steps to TIME_NEXT and a frame number k to k + 1. TIME_NEXT has no
  // successor, so one NEXT inside another is an error unless a frame number has been fixed around
  // them.
  int next_time(int t) {
    if (t == TIME_CURRENT) return TIME_NEXT;
    if (t == TIME_NEXT) ErrorMgr_internal_error(errors(env_), "Shifting twice next");
    return t + 1;
  }
  // Turns the two symbolic times into the frames 0 and 1 under which variables are declared; a
  // frame number stays as it is. Needed wherever a time is used to declare or look up a timed
  // constant.
  static int frame_of(int t) { return t == TIME_CURRENT ? 0 : (t == TIME_NEXT ? 1 : t); }

  // The operands of a binary node (see recur for the flags).
  std::pair<qsol_term, qsol_term> operands(Node* e, int t, bool left_flag, bool right_flag);
  [[noreturn]] void unexpected(Node* e);
  // A predicate rewritten before it is encoded (a member of a set chosen, a
  // predicate over finite domains booleanized): *out its rewriting's term.
  bool rewritten_predicate(Node* e, int t, bool flag, qsol_term* out);
  // The node by its operator, one family each.
  qsol_term operation(Node* e, int t, bool flag);
  qsol_term timed(Node* e, int t, bool flag);
  qsol_term connective(Node* e, int t, bool flag);
  qsol_term equality(Node* e, int t, bool flag);
  qsol_term order(Node* e, int t);
  qsol_term arithmetic(Node* e, int t, bool flag);
  qsol_term word_operation(Node* e, int t, bool flag);
  qsol_term conversion(Node* e, int t, bool flag);
  qsol_term array_access(Node* e, int t, bool flag);
  [[noreturn]] void unsupported(Node* e);
  qsol_term number(Node* n, bool flag);
  qsol_term symbol(Node* e, int t, bool flag);
  qsol_term conditional(Node* e, int t, bool flag);
  qsol_term division(Node* e, int t, bool flag);
  qsol_term shift(Node* e, int t, bool flag);
  qsol_term resize(Node* e, int t, bool flag);
  qsol_term function(Node* e, int t);
  qsol_term const_array(Node* e, int t, bool flag);
  Node* booleanize_gate(Node* e, int t);
  Node* set_choice(Node* e, int t);
  Node* same_variable_equality(Node* e, int t);
  Node* determinize(Node* e, int t);
  int const_int(Node* e);

  QsolEnc* enc_;
  PellumEnv* env_;
  SymbTable* st_;
  TypeChecker* tc_;
  qsol_env q_;
  // Results of failure_reach() by expression and time. The target is not in the key, so the
  // entries hold for reach_target_ alone and are dropped when another target is asked for.
  std::unordered_map<std::pair<Node*, int>, qsol_term, QsolEnc::PairHash> reach_cache_;
  Node* reach_target_ = nullptr;
  int finite_domains_ = -1;  // enumerative variables or constants (-1: not asked yet)
  // The conditions of the conditional arms being encoded, each with the
  // time frame it is read in: an expression booleanized at a frame is read
  // only where those of its frame hold (its range checks consider only that).
  std::vector<std::pair<int, Node*>> arm_conditions_;
};

// The width may be written as an expression, so it is evaluated before it is read. The callers
// cast the result to size_t without a check of its sign, hence it has to be a positive constant by
// the time it gets here.
int width_of(PellumEnv* env, SymbTable* st, Node* w) {
  Node* c = Compile_eval_to_constant(st, w, nullptr);
  if (c == nullptr || node_get_type(c) != NUMBER) {
    ErrorMgr_internal_error(errors(env), "QsolEnc %s: the width of a type is not a constant", "qsol_enc_type_node_to_type");
  }
  return node_get_int(c);
}

}  // namespace

// Builds the solver type from a type node, calling itself for the element type of an array, so
// arrays of arrays work. Signed and unsigned words share one bit-vector type: the sign is lost
// here and each operation must take it from the model's type again.
qsol_type qsol_enc::qsol_enc_type_node_to_type(QsolEnc* self, Node* type) {
  PellumEnv* env = penv(self);
  SymbTable* st = self->symb_table();
  qsol_env q = self->env;
  // A null type is switched on as 0 and not dereferenced.
  switch (type == nullptr ? 0 : node_get_type(type)) {
    case BOOLEAN: return qsol_get_bool_type(q);
    case INTEGER: return qsol_get_integer_type(q);
    case REAL: return qsol_get_rational_type(q);
    case UNSIGNED_WORD: case SIGNED_WORD:
      return qsol_get_bv_type(q, static_cast<size_t>(width_of(env, st, node_get_left(type))));
    case WORDARRAY_TYPE:
      // A word array keeps its index width on the left and its element type on the right; an
      // integer array has no width to store and keeps the element type on the left.
      return qsol_get_array_type(q, qsol_get_bv_type(q, static_cast<size_t>(width_of(env, st, node_get_left(type)))),
                                 qsol_enc_type_node_to_type(self, node_get_right(type)));
    case INTARRAY_TYPE:
      return qsol_get_array_type(q, qsol_get_integer_type(q), qsol_enc_type_node_to_type(self, node_get_left(type)));
    default: break;
  }
  ErrorMgr_internal_error(errors(env), "QsolEnc %s: Unexpected type node", "qsol_enc_type_node_to_type");
}

namespace {

// The same six node kinds that operation() sends to symbol(). Keep the two lists together: the
// walks for FAILURE nodes look through a define only when its name is recognised here.
bool is_name(int type) {
  return type == ARRAY || type == ATOM || type == DOT || type == BIT || type == WORDARRAY || type == INTARRAY;
}

// Kinds at which the walks over an expression must stop. The left field of several of them holds
// an integer, a WordNumber or a UString instead of a node, so following it as a child would read
// something that is not a node.
bool is_constant_type(int type) {
  switch (type) {
    case FALSEEXP: case TRUEEXP: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case UWCONST: case SWCONST:
      return true;
    default: return false;
  }
}

// Makes the solver constant for a literal. A null node is the neutral element: true where a truth
// value is wanted, so the null end of a list leaves its conjunction unchanged, and 1 where a value
// is wanted.
qsol_term Encoder::number(Node* n, bool flag) {
  if (n == nullptr) return flag ? qsol_make_number(q_, "1") : qsol_make_true(q_);
  switch (node_get_type(n)) {
    case FALSEEXP: return qsol_make_false(q_);
    case TRUEEXP: return qsol_make_true(q_);
    case NUMBER: return qsol_make_number(q_, std::to_string(node_get_int(n)).c_str());
    case NUMBER_REAL: {
      const std::string text = to_string(env_, n);
      return qsol_make_number(q_, text.c_str());
    }
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: {
      need_words(n);
      WordNumber* w = node_to_ptr<WordNumber>(node_get_left(n));
      // the text lives in the word numbers' shared buffer: copied, never freed
      const std::string text = WordNumber_to_based_string(w, 10, false);
      // Only the part after the first underscore holds the decimal digits; the width is passed
      // separately. A text with no underscore is taken whole.
      const std::size_t digits = text.find('_');
      return qsol_make_bv_number(q_, digits == std::string::npos ? text.c_str() : text.c_str() + digits + 1,
                                 static_cast<size_t>(WordNumber_get_width(w)), 10);
    }
    case NUMBER_FRAC: {
      const char* text = UString_get_text(node_to_ptr<UString>(node_get_left(n)));
      // Drops the two leading characters, which are not part of the number the solver parses. A
      // text of two characters or fewer is passed whole, since dropping them would leave nothing.
      return qsol_make_number(q_, std::strlen(text) > 2 ? text + 2 : text);
    }
    case NUMBER_EXP: return qsol_compat_number_exp_to_term(q_, env_, n);
    case UWCONST:
    // Flattening turns the word constant into a literal, which the second call then encodes. This
    // ends only because flattening returns a node of another kind.
    case SWCONST: return number(Compile_flatten_expr(st_, n, nullptr), flag);
    default: break;
  }
  ErrorMgr_internal_error(errors(env_), "QsolEnc %s: Unexpected node type [%d]\n", "qsol_enc_number_to_term",
                          node_get_type(n));
}

// Resolves a name and encodes what it stands for. A define is replaced by its expanded body at the
// same time and with the same flag, so it never gets a solver constant of its own; a variable
// becomes the constant of its frame.
qsol_term Encoder::symbol(Node* e, int t, bool flag) {
  SymbLookup* lookup = SymbTable_resolve_symbol(st_, e, nullptr);
  if (SymbLookup_is_error(lookup)) SymbLookup_throw_error(lookup, env_);
  Node* name = SymbLookup_get_resolved_name(lookup);
  if (SymbTable_is_symbol_define(st_, name)) {
    return recur(SymbTable_get_define_expanded_body(st_, name), t, flag);
  }
  if (SymbTable_is_symbol_var(st_, name)) {
    SymbType* type = SymbTable_get_var_type(st_, name);
    // An integer enumeration with Boolean bits is encoded through its expression over those bits.
    // Predicates that booleanization turned into formulas over the same bits then speak of the
    // same solver constants; a separate integer constant would have no link to them.
    if (SymbType_is_pure_int_enum(type) && BoolEnc_var_has_bits(enc_->bool_enc(), name)) {
      return recur(BoolEnc_get_var_encoding(enc_->bool_enc(), name), t, flag);
    }
    const int time = frame_of(t);
    // Must come before the lookup: the timed constants are made on demand, and a frame not yet
    // declared would give an error term. An error term after this call therefore means that the
    // encoder does not know the variable at all.
    QsolEnc_declare_vars_up_to_time(enc_, time);
    qsol_term term = QsolEnc_find_var_term_at_time(enc_, name, time);
    if (QSOL_ERROR_TERM(term)) {
      StreamMgr_nprint_error(streams(env_), printer(env_), "%s:%d:%s unexpected symbol (%N).\n", kSource, __LINE__,
                             "qsol_enc_symbol_to_term", name);
      ErrorMgr_internal_error(errors(env_), "Aborting.");
    }
    return term;
  }
  StreamMgr_nprint_error(streams(env_), printer(env_), "Error: '%N", name);
  ErrorMgr_internal_error(errors(env_), "' Unknown leaf");
}

// Encodes one arm of a case, with the rest reached by recursion, so a case of n arms becomes n
// nested if-then-else terms at most. A last arm followed by FAILURE loses its condition: "c1 : a;
// c2 : b;" with no default becomes ite(c1, a, b).
qsol_term Encoder::conditional(Node* e, int t, bool flag) {
  Node* pair = node_get_left(e);
  Node* cond = node_get_left(pair);
  Node* value = node_get_left(pair) == nullptr ? nullptr : node_get_right(pair);
  Node* rest = node_get_right(e);
  // A FAILURE rest is unreachable here: the top-level call refuses the
  // expression when evaluation can reach it (see failure_reach). A case
  // without a default is still reported (once per case).
  if (rest != nullptr && node_get_type(rest) == FAILURE) {
    if (!ExprMgr_is_true(exprs(env_), cond) && enc_->warned_no_default.insert(rest).second) {
      StreamMgr_print_error(streams(env_), "at line %d CASE has no explicit default condition\n", node_get_lineno(rest));
    }
    return recur(value, t, flag);
  }
  // Encoded before its own condition is pushed, because the condition itself is evaluated whether
  // or not it holds.
  qsol_term k = recur(cond, t, false);
  arm_conditions_.emplace_back(t, cond);
  qsol_term v = recur(value, t, flag);
  // Swaps the entry for its negation instead of pushing a second one: the rest is read only where
  // cond is false. The single pop below then restores the stack as this call found it.
  arm_conditions_.back().second = ExprMgr_not(exprs(env_), cond);
  qsol_term w = recur(rest, t, flag);
  arm_conditions_.pop_back();
  return qsol_compat_make_ite(q_, k, v, w);
}

// Evaluates a width, a bit position or a count that has to be known while encoding. A non-constant
// is treated as an error in the model: it is printed and the program exits, unlike in width_of().
int Encoder::const_int(Node* e) {
  Node* c = Compile_eval_to_constant(st_, e, nullptr);
  if (c == nullptr || node_get_type(c) != NUMBER) {
    StreamMgr_nprint_error(streams(env_), printer(env_), "Expected a constant: %N\n", e);
    ErrorMgr_exit(errors(env_), 1);
  }
  return node_get_int(c);
}

// Words map straight to the solver's signed or unsigned operators, picked by the type of the left
// operand. Numbers need a constant divisor other than zero; integer division and remainder are
// then put together from the exact rational quotient and floor.
qsol_term Encoder::division(Node* e, int t, bool flag) {
  Node* l = node_get_left(e);
  Node* r = node_get_right(e);
  if (is_word(l)) {
    need_words(e);
    // Right operand first, the same order as in operands().
    qsol_term b = recur(r, t, flag);
    qsol_term a = recur(l, t, flag);
    if (node_get_type(e) == DIVIDE) return is_signed(l) ? qsol_make_bv_sdiv(q_, a, b) : qsol_make_bv_udiv(q_, a, b);
    return is_signed(l) ? qsol_make_bv_srem(q_, a, b) : qsol_make_bv_urem(q_, a, b);
  }
  const bool is_mod = node_get_type(e) == MOD;
  SymbType* lt = type_of(l);
  SymbType* rt = type_of(r);
  // A missing type does not count as an integer, so a MOD with an operand of unknown type is
  // reported below as unsupported.
  auto is_integer = [](SymbType* type) {
    return type != nullptr && !SymbType_is_real(type) && !SymbType_is_continuous(type);
  };
  const bool integers = is_integer(lt) && is_integer(rt);
  // A remainder is taken of integers only.
  if (is_mod && !integers) {
    StreamMgr_print_error(streams(env_), "The \"mod\" operator is only supported among words within the SMT engine\n");
    ErrorMgr_error_division_by_non_word(errors(env_), e);
  }
  // The test is on the variables that occur, not on the value: a divisor such as x - x + 2 is
  // refused although it is constant.
  Set_t vars = Compile_get_expr_vars(st_, r, nullptr);
  const bool depends = !Set_is_empty(vars);
  Set_release(vars);
  if (depends) ErrorMgr_error_division_by_non_constant(errors(env_), e);
  qsol_term d = recur(r, t, true);
  qsol_term zero = qsol_make_number(q_, "0");
  // The divisor has no variables here, so the check relies on the solver folding the equality of
  // two constants to true. It must come before the division term is made.
  if (qsol_term_is_true(q_, qsol_make_equal(q_, d, zero))) ErrorMgr_error_division_by_zero(errors(env_), e);
  qsol_term a = recur(l, t, true);
  qsol_term q = qsol_compat_make_divide_by_number(q_, a, d);
  // Passed up unchanged: recur() sees the error term and reports it with the expression. Going on
  // would feed it to the constructors below.
  if (QSOL_ERROR_TERM(q)) return q;
  // With a real operand the exact quotient is already the answer; rounding is for integers.
  if (!integers) return q;
  // Truncation toward zero, as the integer division of the model; the
  // remainder a - d * quotient then has the sign of a.
  qsol_term positive = qsol_make_leq(q_, zero, q);
  // Both roundings are built and the sign of q picks one. For 7 / 2, q is 3.5 and down gives 3;
  // for -7 / 2, q is -3.5 and up is -floor(3.5) = -3, where floor alone would give -4.
  qsol_term down = qsol_make_floor(q_, q);
  qsol_term up = qsol_compat_make_negate(q_, qsol_make_floor(q_, qsol_compat_make_negate(q_, q)));
  qsol_term quotient = qsol_compat_make_ite(q_, positive, down, up);
  if (get_use_ansi_c_div_op(env_) && !is_mod) return quotient;
  // For -7 and 2 this is -7 - 2 * (-3) = -1. It is needed for a MOD and also for a DIVIDE under
  // the older semantics, which corrects the quotient by the sign of the remainder.
  qsol_term remainder = qsol_compat_make_minus(q_, a, qsol_make_times(q_, d, quotient));
  if (get_use_ansi_c_div_op(env_)) return remainder;
  // The older semantics: a negative truncated remainder moves up by the
  // divisor and the quotient down by one.
  qsol_term negative = qsol_compat_make_lt(q_, remainder, zero);
  // Continuing with -7 and 2: the remainder -1 is negative, so MOD gives -1 + 2 = 1 and DIVIDE
  // gives -3 - 1 = -4. The two must be changed together, so that divisor * quotient + remainder
  // stays the dividend: 2 * (-4) + 1 = -7.
  if (is_mod) return qsol_compat_make_ite(q_, negative, qsol_make_plus(q_, remainder, d), remainder);
  return qsol_compat_make_ite(q_, negative, qsol_compat_make_minus(q_, quotient, qsol_make_number(q_, "1")), quotient);
}

// The solver's shifts take both operands at one width, so most of the work is to bring the amount
// to the width of the value. An amount that is not a word is converted from an integer instead.
qsol_term Encoder::shift(Node* e, int t, bool flag) {
  need_words(e);
  Node* value = node_get_left(e);
  Node* amount = node_get_right(e);
  SymbType* vt = type_of(value);
  const int wl = SymbType_get_word_width(vt);
  qsol_term a{nullptr};
  SymbType* at = type_of(amount);
  if (at != nullptr && SymbType_is_word(at)) {
    a = recur(amount, t, flag);
    const int wr = SymbType_get_word_width(at);
    // Zero extension whatever the type of the amount: its bits are read as an unsigned count.
    if (wr < wl) a = qsol_make_bv_zext(q_, static_cast<size_t>(wl - wr), a);
    if (wr > wl) {
      // A wider amount: anything at or above the width shifts every bit out,
      // so the amount saturates at the width before it is narrowed.
      qsol_term width = qsol_make_bv_number(q_, std::to_string(wl).c_str(), static_cast<size_t>(wr), 10);
      // Without the cap, narrowing could turn a large shift into a small one. With an 8-bit value
      // and a 16-bit amount of 256, the low eight bits are 0 and nothing would move; capped at 8,
      // all the bits are shifted out.
      qsol_term capped = qsol_make_term_ite(q_, qsol_make_bv_ult(q_, a, width), a, width);
      // The cut loses nothing: the capped amount is at most wl, and wl always fits in wl bits
      // because n < 2^n.
      a = qsol_make_bv_extract(q_, static_cast<size_t>(wl - 1), 0, capped);
    }
  } else {
    a = qsol_make_int_to_bv(q_, static_cast<size_t>(wl), recur(amount, t, true));
  }
  qsol_term v = recur(value, t, flag);
  if (node_get_type(e) == LSHIFT) return qsol_make_bv_lshl(q_, v, a);
  // A right shift copies the sign bit for a signed value and brings in zeros for an unsigned one.
  // The solver's term does not carry the sign, so the model's type decides.
  return SymbType_is_signed_word(vt) ? qsol_make_bv_ashr(q_, v, a) : qsol_make_bv_lshr(q_, v, a);
}

// Changes a word to m bits. Widening repeats the sign bit or adds zeros by the operand's type;
// narrowing an unsigned word keeps the low m bits.
qsol_term Encoder::resize(Node* e, int t, bool flag) {
  need_words(e);
  Node* operand = node_get_left(e);
  const int m = const_int(node_get_right(e));
  SymbType* type = type_of(operand);
  const int w = SymbType_get_word_width(type);
  qsol_term x = recur(operand, t, flag);
  if (w == m) return x;
  const bool sign = SymbType_is_signed_word(type);
  if (w < m) {
    return sign ? qsol_make_bv_sext(q_, static_cast<size_t>(m - w), x) : qsol_make_bv_zext(q_, static_cast<size_t>(m - w), x);
  }
  if (!sign) return qsol_make_bv_extract(q_, static_cast<size_t>(m - 1), 0, x);
  // Narrowing a signed word keeps its sign bit and the low m - 1 bits. From 8 to 4 bits, 11111101
  // (-3) gives 1 and 101, that is 1101, still -3; 00011100 (28) gives 0100, that is 4, where a
  // plain cut would give 1100, a negative number.
  qsol_term top = qsol_make_bv_extract(q_, static_cast<size_t>(w - 1), static_cast<size_t>(w - 1), x);
  // Must come before the concatenation: with m = 1 the upper index m - 2 would be -1, a huge
  // number once cast to size_t.
  if (m == 1) return top;  // only the sign bit remains
  return qsol_make_bv_concat(q_, top, qsol_make_bv_extract(q_, static_cast<size_t>(m - 2), 0, x));
}

// Encodes the application of an uninterpreted function. Its solver declaration must already be in
// enc_->functions, as none is made here, and if-then-else has normally been lifted out of the
// arguments by then.
qsol_term Encoder::function(Node* e, int t) {
  Node* name = node_get_left(e);
  FunctionType* sig = SymbTable_get_function_signature(st_, name);
  if (sig == nullptr || !FunctionType_is_uninterpreted(sig)) {
    ErrorMgr_report_error(errors(env_), "Interpreted functions not supported yet\n");
  }
  auto found = enc_->functions.find(name);
  if (found == enc_->functions.end() || QSOL_ERROR_DECL(found->second)) {
    StreamMgr_nprint_error(streams(env_), printer(env_), "The function %N is not declared in the SMT encoding\n", name);
    ErrorMgr_exit(errors(env_), 1);
  }
  SymbType* rep = FunctionType_get_representative_type(sig);
  // Chooses how a Boolean argument is written as a value: as a word constant when the function's
  // representative type is a word, as the plain number 1 or 0 otherwise.
  const bool wordish = rep != nullptr && SymbType_is_word(rep);
  ExprMgr* em = exprs(env_);
  std::vector<qsol_term> args;
  for (Node* list = node_get_right(e); list != nullptr; list = node_get_right(list)) {
    Node* arg = node_get_left(list);
    if (is_bool(arg)) {
      Node* one = wordish ? ExprMgr_word_constant(em, st_, NUMBER_UNSIGNED_WORD, ExprMgr_number(em, 1), ExprMgr_number(em, 2))
                          : ExprMgr_number(em, 1);
      Node* zero = wordish ? ExprMgr_word_constant(em, st_, NUMBER_UNSIGNED_WORD, ExprMgr_number(em, 0), ExprMgr_number(em, 2))
                           : ExprMgr_number(em, 0);
      // A Boolean argument b becomes "if b then one else zero", since the arguments are passed as
      // values and not as formulas.
      arg = ExprMgr_ite(em, arg, one, zero, st_);
    }
    args.push_back(recur(arg, t, true));
  }
  // The solver gets the arguments without their count, so args must hold exactly as many terms as
  // the declaration has parameters, in the order of the list.
  return qsol_make_function(q_, found->second, args.data());
}

// Rewrites an equality or inequality between one variable and itself at two frames into a formula
// over its bits, with no need of determinisation variables. At t = 3, x = next(x) becomes the
// conjunction of b@3 <-> b@4 over the bits b of x. Returns e itself when it does not apply, which
// the caller tests by pointer.
Node* Encoder::same_variable_equality(Node* e, int t) {
  auto strip = [&](Node* side, int* time) -> Node* {
    *time = t;
    // Yields the variable below one time operator and the frame it is read in. init(x) keeps the
    // current time; a NEXT on a negative time gives -1, which makes the test below decline the
    // rewriting.
    switch (node_get_type(side)) {
      case SMALLINIT: return node_get_left(side);
      case NEXT: *time = t < 0 ? -1 : t + 1; return node_get_left(side);
      case ATTIME: *time = node_get_int(node_get_right(side)); return node_get_left(side);
      default: return side;
    }
  };
  int tl = 0, tr = 0;
  Node* l = strip(node_get_left(e), &tl);
  Node* r = strip(node_get_right(e), &tr);
  // Comparing pointers is enough to tell whether both sides are the same variable, since nodes are
  // shared. Both frames must be real ones because the result writes them out as explicit times.
  if (l != r || tl < 0 || tr < 0 || !SymbTable_is_symbol_var(st_, l)) return e;
  ExprMgr* em = exprs(env_);
  const bool equal = node_get_type(e) != NOTEQUAL;
  // The neutral element for the loop: true for a conjunction of equal bits, false for a
  // disjunction of differing bits.
  Node* result = equal ? ExprMgr_true(em) : ExprMgr_false(em);
  // A variable without bits stands as its own single bit, so the loop below works for Boolean
  // variables too.
  const OwnedNodeSeq bits(BoolEnc_var_has_bits(enc_->bool_enc(), l) ? BoolEnc_get_var_bits(enc_->bool_enc(), l)
                                                                    : NodeSeq_create_from_element(l));
  for (NodeSeqIter it = NodeSeq_get_first_iter(bits.get()); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* bit = NodeSeq_get_elem_at(bits.get(), it);
    Node* a = ExprMgr_attime(em, bit, tl, st_);
    Node* b = ExprMgr_attime(em, bit, tr, st_);
    result = equal ? ExprMgr_and(em, result, ExprMgr_iff(em, a, b)) : ExprMgr_or(em, result, ExprMgr_xor(em, a, b));
  }
  if (verbose_at_least(env_, 5)) {
    Logger_nlog(logger(env_), printer(env_), "rewriting @%d{%N} --> ", t, e);
    Logger_nlog(logger(env_), printer(env_), "%N\n", result);
  }
  return result;
}

// Turns a predicate over finite domains into a Boolean formula by way of the BDD encoder. Choices
// among several values are expressed by fresh variables in enc_->det_layer; these are declared to
// the solver here, while the layer itself is committed at the end of the top-level call.
Node* Encoder::determinize(Node* e, int t) {
  auto* bdd_enc = dynamic_cast<BddEnc*>(enc_->base_enc);
  if (bdd_enc == nullptr) QsolEnc_refuse(enc_, "Finite-domain predicates over a non-BDD encoding", e);
  // The layer is opened on first need and shared by all the predicates of the call, so an
  // expression without such predicates opens none.
  if (enc_->det_layer == nullptr) {
    // The entry holds one more than the next number to try, hence the - 1. On the first use n is
    // 1, the name ends in 001, n becomes 2 and 3 is stored; the next layer then starts at 3 - 1 =
    // 2. Names already taken are skipped by the loop.
    int n = PellumEnv_has_value(env_, kDetLayerNumKey) ? node_to_int(static_cast<Node*>(PellumEnv_get_value(env_, kDetLayerNumKey))) - 1 : 1;
    char name[32];
    do {
      std::snprintf(name, sizeof(name), "QSOL_%s_%03d", "determ", n);
      ++n;
    } while (SymbTable_has_layer(st_, name));
    enc_->det_layer = SymbTable_create_layer(st_, name, 3);
    if (PellumEnv_has_value(env_, kDetLayerNumKey)) PellumEnv_remove_value(env_, kDetLayerNumKey);
    PellumEnv_set_value(env_, kDetLayerNumKey, node_from_int(n + 1));
  }
  SymbLayer* layer = enc_->det_layer;
  // Comparing the count before and after shows whether booleanization added variables, which is
  // the only case in which something has to be declared.
  const int before = SymbLayer_get_vars_num(layer);
  Node* guard = nullptr;
  for (const auto& [frame, condition] : arm_conditions_) {
    // Only conditions the BDD encoding can evaluate (no infinite-domain
    // variables) restrict the check; leaving one out only checks more.
    if (frame != t || !Compile_is_expr_booleanizable(st_, condition, enc_->native_words, nullptr)) continue;
    // Nested arms add up: inside the second arm of a case within a first arm, the guard is the
    // outer condition and the negation of the inner one. It stays null outside any case.
    guard = guard == nullptr ? condition : ExprMgr_and(exprs(env_), guard, condition);
  }
  Node* result = Compile_expr_to_bexpr_with_det_layer_guarded(bdd_enc, layer, e, guard);
  if (SymbLayer_get_vars_num(layer) != before) {
    SymbLayerIter iter;
    // Visits the whole layer, variables of earlier predicates included. The frames up to max_time
    // may already have been declared before these variables existed, so each is declared in all of
    // them here.
    for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
      Node* v = SymbLayer_iter_get_symbol(layer, &iter);
      for (int time = 0; time <= enc_->max_time; ++time) QsolEnc_declare_var_at_time(enc_, v, time);
      // The membership test keeps a variable from being listed twice, as later calls walk over the
      // same layer again.
      if (!NodeSeq_belongs_to(enc_->state_vars, v)) NodeSeq_append(enc_->state_vars, v);
    }
  }
  return result;
}

// A constant array: its type from the type node, or from the declared type
// of the variable that typeof names; its element the right child.
qsol_term Encoder::const_array(Node* e, int t, bool flag) {
  Node* type_node = node_get_left(e);
  qsol_type type{nullptr};
  if (type_node != nullptr && node_get_type(type_node) == TYPEOF) {
    SymbLookup* lookup = SymbTable_resolve_symbol(st_, node_get_left(type_node), nullptr);
    if (SymbLookup_is_error(lookup)) SymbLookup_throw_error(lookup, env_);
    Node* name = SymbLookup_get_resolved_name(lookup);
    type = QsolEnc_type_to_solver_type(enc_, SymbTable_get_var_type(st_, name));
  } else {
    type = qsol_enc_type_node_to_type(enc_, type_node);
  }
  return qsol_make_array_const(q_, type, recur(node_get_right(e), t, flag));
}

// A set of values on the right of an assignment, an equality or a
// membership: "one of these values". Over Booleans and finite domains the
// predicate is booleanized through the BDD encoder; otherwise it becomes the
// disjunction of equalities it stands for. e itself when it has no set.
Node* Encoder::set_choice(Node* e, int t) {
  Node* l = node_get_left(e);
  Node* r = node_get_right(e);
  NodeMgr* nm = nodes(env_);
  // A membership is always rewritten, even with a single value on the right; the other predicates
  // only when the right side contains a set.
  if (node_get_type(e) != SETIN && !QsolEnc_value_has_set(enc_, nm, r)) return e;
  // init(x) is read as x at the current time. The stripped form is used for both rewritings below.
  Node* x = node_get_type(l) == SMALLINIT ? node_get_left(l) : l;
  // Tested before determinize(), which refuses an encoder that has no BDD encoding; here such an
  // encoder simply takes the disjunction of equalities.
  if (dynamic_cast<BddEnc*>(enc_->base_enc) != nullptr) {
    Node* plain = x == l ? e : NodeMgr_find_node(nm, node_get_type(e), x, r);
    if (Compile_is_expr_booleanizable(st_, plain, enc_->native_words, nullptr)) return determinize(plain, t);
  }
  return QsolEnc_set_membership(nm, st_, x, r);
}

// The expression to dispatch for a predicate: its booleanized form when it
// has one, the expression itself (or its predicate normalisation) otherwise.
Node* Encoder::booleanize_gate(Node* e, int t) {
  // The question walks the whole symbol table: it is asked once per
  // expression (the encoding adds boolean determinisation variables only).
  if (finite_domains_ < 0)
    finite_domains_ = SymbTable_contains_enum_vars(st_) || SymbTable_get_constants_num(st_) != 0 ? 1 : 0;
  // With neither enumerated variables nor symbolic constants there is no finite domain to
  // booleanize, so predicates go to the solver as they are.
  if (finite_domains_ == 0) return e;
  if (Compile_is_expr_booleanizable(st_, e, enc_->native_words, nullptr)) {
    const int type = node_get_type(e);
    if (type == EQDEF || type == EQUAL || type == NOTEQUAL) {
      // Tried first for the equalities because it gives a plain formula over the bits and leaves
      // the determinisation layer alone.
      Node* rewritten = same_variable_equality(e, t);
      if (rewritten != e) return rewritten;
    }
    return determinize(e, t);
  }
  // Types that the solver can compare directly. A word belongs to them only when words are kept
  // native.
  auto plain = [&](Node* x) {
    SymbType* ty = type_of(x);
    if (ty == nullptr) return false;
    return SymbType_is_infinite_precision(ty) || SymbType_is_intarray(ty) || SymbType_is_wordarray(ty) ||
           SymbType_is_boolean(ty) || (SymbType_is_word(ty) && enc_->native_words);
  };
  Node* l = node_get_left(e);
  Node* r = node_get_right(e);
  // CAST_BOOL has one operand, so only the left side is asked about. One side of another type is
  // enough to send the predicate to the normaliser.
  if (node_get_type(e) == CAST_BOOL ? plain(l) : (plain(l) && plain(r))) return e;
  const OwnedNormaliser pn(PredicateNormaliser_create(st_));
  // Returning e itself, if nothing changed, tells the caller to encode the predicate directly;
  // another node is sent back through recur(), where its parts pass through this gate again.
  return PredicateNormaliser_normalise_expr(pn.get(), e);
}

// ---- the operator families of the descent ----

std::pair<qsol_term, qsol_term> Encoder::operands(Node* e, int t, bool left_flag, bool right_flag) {
  // The right operand first: the order fixes the numbering of the terms.
  const qsol_term b = recur(node_get_right(e), t, right_flag);
  const qsol_term a = recur(node_get_left(e), t, left_flag);
  return {a, b};
}

void Encoder::unexpected(Node* e) {
  ErrorMgr_internal_error(errors(env_), "QsolEnc %s: Unexpected node type [%d]\n", "qsol_enc_expr_to_term_recur",
                          node_get_type(e));
}

bool Encoder::rewritten_predicate(Node* e, int t, bool flag, qsol_term* out) {
  const int type = node_get_type(e);
  if (type == EQDEF || type == EQUAL || type == SETIN) {
    // Sets come first, because equality() would encode both sides as single values and a set has
    // none. The rewriting is a truth value whatever the context, hence the false flag in its
    // encoding.
    Node* chosen = set_choice(e, t);
    if (chosen != e) {
      *out = recur(chosen, t, false);
      return true;
    }
  }
  switch (type) {
    case EQDEF: case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE: case SETIN: case CAST_BOOL: {
      Node* gated = booleanize_gate(e, t);
      if (gated == e) return false;
      *out = recur(gated, t, flag);
      return true;
    }
    default: return false;
  }
}

// Moves to the time an ATTIME or NEXT asks for and encodes the operand there. The frames up to
// that time are declared first; for a NEXT the time may be symbolic, so frame_of() gives the
// number to declare.
qsol_term Encoder::timed(Node* e, int t, bool flag) {
  if (node_get_type(e) == ATTIME) {
    const int t2 = shifted_time(t, node_get_right(e));
    QsolEnc_declare_vars_up_to_time(enc_, t2);
    return recur(node_get_left(e), t2, flag);
  }
  const int t2 = next_time(t);
  QsolEnc_declare_vars_up_to_time(enc_, frame_of(t2));
  return recur(node_get_left(e), t2, flag);
}

// One operator has two meanings, picked by the type of the left operand: bitwise on words, logical
// otherwise. Logical operands are encoded with a false flag, which also makes the null end of a
// CONS list true, the neutral element of its conjunction.
qsol_term Encoder::connective(Node* e, int t, bool flag) {
  Node* l = node_get_left(e);
  const int type = node_get_type(e);
  if (type == NOT) {
    if (!is_word(l)) return qsol_make_not(q_, recur(l, t, false));
    need_words(e);
    return qsol_make_bv_not(q_, recur(l, t, flag));
  }
  if (is_word(l)) {
    need_words(e);
    const auto [a, b] = operands(e, t, flag, flag);
    switch (type) {
      case AND:
      case CONS: return qsol_make_bv_and(q_, a, b);
      case OR: return qsol_make_bv_or(q_, a, b);
      case XOR: return qsol_make_bv_xor(q_, a, b);
      case IFF:
      // Bitwise equivalence: 1100 and 1010 give 0110 by xor and 1001 after the negation, a 1
      // wherever the bits agree.
      case XNOR: return qsol_make_bv_not(q_, qsol_make_bv_xor(q_, a, b));
      // Implication bit by bit as "not a, or b": 1100 and 1010 give 0011 | 1010 = 1011.
      case IMPLIES: return qsol_make_bv_or(q_, qsol_make_bv_not(q_, a), b);
      default: unexpected(e);
    }
  }
  const auto [a, b] = operands(e, t, false, false);
  switch (type) {
    case AND:
    case CONS: return qsol_make_and(q_, a, b);
    case OR: return qsol_make_or(q_, a, b);
    case XOR: return qsol_compat_make_xor(q_, a, b);
    case IFF:
    case XNOR: return qsol_make_iff(q_, a, b);
    case IMPLIES: return qsol_compat_make_implies(q_, a, b);
    default: unexpected(e);
  }
}

qsol_term Encoder::equality(Node* e, int t, bool flag) {
  Node* l = node_get_left(e);
  Node* r = node_get_right(e);
  if (node_get_type(e) == EQDEF && l != nullptr && node_get_type(l) == SMALLINIT)
    return recur(NodeMgr_find_node(nodes(env_), EQDEF, node_get_left(l), r), t, flag);
  qsol_term result{nullptr};
  // Two Booleans are compared as formulas by an equivalence; anything else is compared as values,
  // with both operands encoded under a true flag.
  if (is_bool(l) && is_bool(r)) {
    const auto [a, b] = operands(e, t, false, false);
    result = qsol_make_iff(q_, a, b);
  } else {
    if (is_word(l)) need_words(e);
    const auto [a, b] = operands(e, t, true, true);
    result = qsol_make_equal(q_, a, b);
  }
  // An inequality is built as the negation of the equality, so both share the same operand terms.
  return node_get_type(e) == NOTEQUAL ? qsol_make_not(q_, result) : result;
}

qsol_term Encoder::order(Node* e, int t) {
  Node* l = node_get_left(e);
  const int type = node_get_type(e);
  if (is_word(l)) {
    need_words(e);
    const auto [a, b] = operands(e, t, false, false);
    // The left operand's type chooses between signed and unsigned comparison: 1111 is below 0001
    // as a signed word and above it as an unsigned one.
    const bool s = is_signed(l);
    switch (type) {
      case LT: return s ? qsol_make_bv_slt(q_, a, b) : qsol_make_bv_ult(q_, a, b);
      // The word comparisons are built from "less" and "less or equal" alone, so a > b is written
      // as b < a, and a >= b below as b <= a.
      case GT: return s ? qsol_make_bv_slt(q_, b, a) : qsol_make_bv_ult(q_, b, a);
      case LE: return s ? qsol_make_bv_sleq(q_, a, b) : qsol_make_bv_uleq(q_, a, b);
      case GE: return s ? qsol_make_bv_sleq(q_, b, a) : qsol_make_bv_uleq(q_, b, a);
      default: unexpected(e);
    }
  }
  const auto [a, b] = operands(e, t, true, true);
  switch (type) {
    case LT: return qsol_compat_make_lt(q_, a, b);
    case GT: return qsol_compat_make_gt(q_, a, b);
    case LE: return qsol_make_leq(q_, a, b);
    case GE: return qsol_compat_make_geq(q_, a, b);
    default: unexpected(e);
  }
}

// Words use the bit-vector operators, which wrap around at their width; numbers use the exact
// ones. The left operand's type decides, and the operands of the exact operators are encoded as
// values.
qsol_term Encoder::arithmetic(Node* e, int t, bool flag) {
  Node* l = node_get_left(e);
  const int type = node_get_type(e);
  if (type == FLOOR) return qsol_make_floor(q_, recur(l, t, flag));
  if (type == UMINUS) {
    if (!is_word(l)) return qsol_compat_make_negate(q_, recur(l, t, true));
    need_words(e);
    return qsol_make_bv_neg(q_, recur(l, t, flag));
  }
  if (is_word(l)) {
    need_words(e);
    const auto [a, b] = operands(e, t, flag, flag);
    switch (type) {
      case PLUS: return qsol_make_bv_add(q_, a, b);
      case MINUS: return qsol_make_bv_sub(q_, a, b);
      case TIMES: return qsol_make_bv_mul(q_, a, b);
      default: unexpected(e);
    }
  }
  const auto [a, b] = operands(e, t, true, true);
  switch (type) {
    case PLUS: return qsol_make_plus(q_, a, b);
    case MINUS: return qsol_compat_make_minus(q_, a, b);
    case TIMES: return qsol_make_times(q_, a, b);
    default: unexpected(e);
  }
}

// The first switch takes the operators that either check for a word solver themselves or make no
// word term; the second runs after one common check.
qsol_term Encoder::word_operation(Node* e, int t, bool flag) {
  Node* l = node_get_left(e);
  Node* r = node_get_right(e);
  switch (node_get_type(e)) {
    case LSHIFT:
    case RSHIFT: return shift(e, t, flag);
    case WRESIZE: return resize(e, t, flag);
    case LROTATE: case RROTATE:
      ErrorMgr_internal_error(errors(env_), "Rotation word operations not yet supported by quorin");
    // The size of a word is a constant of the model: flattening folds it to a number, which needs
    // no bit-vectors.
    case WSIZEOF: return number(Compile_flatten_expr(st_, e, nullptr), flag);
    default: break;
  }
  need_words(e);
  switch (node_get_type(e)) {
    case BIT_SELECTION: {
      const int hi = const_int(node_get_left(r));
      const int lo = const_int(node_get_right(r));
      // Both positions are included: bits 5 down to 2 give a word of 3 + 1 = 4 bits.
      return qsol_make_bv_extract(q_, static_cast<size_t>(hi), static_cast<size_t>(lo), recur(l, t, flag));
    }
    case CONCATENATION: {
      const auto [a, b] = operands(e, t, false, false);
      // The left operand supplies the high bits: 10 and 01 give 1001.
      return qsol_make_bv_concat(q_, a, b);
    }
    case CAST_WORD1:
      // A Boolean is not a one-bit word for the solver, so the cast is an if-then-else between the
      // words 1 and 0 of width one.
      return qsol_make_term_ite(q_, recur(l, t, flag), qsol_make_bv_number(q_, "1", 1, 10),
                                qsol_make_bv_number(q_, "0", 1, 10));
    case CAST_SIGNED:
    // Changing the sign changes no bit, so the operand's term is used as it is. What differs is
    // the type of this node, which the operators around it read to choose their signed or unsigned
    // form.
    case CAST_UNSIGNED: return recur(l, t, flag);
    case EXTEND: {
      // The number of bits added, not the resulting width: an 8-bit word extended by 4 has 12
      // bits. In resize() the right operand is the resulting width.
      const int d = const_int(r);
      qsol_term x = recur(l, t, flag);
      return is_signed(l) ? qsol_make_bv_sext(q_, static_cast<size_t>(d), x)
                          : qsol_make_bv_zext(q_, static_cast<size_t>(d), x);
    }
    case CAST_TO_UNSIGNED_WORD: return qsol_make_int_to_bv(q_, static_cast<size_t>(const_int(r)), recur(l, t, flag));
    default: unexpected(e);
  }
}

// Relies on flattening to replace the conversion by operators that are handled elsewhere. If
// flattening leaves the node as it is, encoding it again would recurse without end, so it is
// refused.
qsol_term Encoder::conversion(Node* e, int t, bool flag) {
  Node* flat = Compile_flatten_expr(st_, e, nullptr);
  if (flat == e) {
    if (is_word(node_get_left(e))) need_words(e);
    QsolEnc_refuse(enc_, "Conversions of words", e);
  }
  return recur(flat, t, flag);
}

qsol_term Encoder::array_access(Node* e, int t, bool flag) {
  if (node_get_type(e) == WAREAD) {
    const auto [a, b] = operands(e, t, true, true);
    return qsol_make_array_read(q_, a, b);
  }
  Node* r = node_get_right(e);
  // A write keeps the array on the left and a pair of index and new value on the right.
  qsol_term a = recur(node_get_left(e), t, flag);
  return qsol_make_array_write(q_, a, recur(node_get_left(r), t, flag), recur(node_get_right(r), t, flag));
}

void Encoder::unsupported(Node* e) {
  switch (node_get_type(e)) {
    // conditional() steps over a FAILURE that ends a case, so one that arrives here stands
    // elsewhere and has no other value to take its place.
    case FAILURE: ErrorMgr_internal_error(errors(env_), "%s", ErrorMgr_failure_get_message(errors(env_), e));
    // equality() and set_choice() strip an init() on the left side of what they handle; in any
    // other place it has no meaning here.
    case SMALLINIT: ErrorMgr_internal_error(errors(env_), "Unexpect init()");
    case EU: case AU: case EBU: case ABU:
    case EX: case AX: case EF: case AF: case EG: case AG: case SINCE: case UNTIL: case TRIGGERED: case RELEASES:
    case EBF: case EBG: case ABF: case ABG: case OP_NEXT: case OP_GLOBAL: case OP_FUTURE: case OP_PREC:
    case OP_NOTPRECNOT: case OP_HISTORICAL: case OP_ONCE:
      ErrorMgr_internal_error(errors(env_), "Temporal ops not supported by quorin");
    case MINU:
    case MAXU: ErrorMgr_internal_error(errors(env_), "Min/Max operation not supported by quorin");
    case UNION: case TWODOTS:
      QsolEnc_refuse(enc_, "Sets of values outside assignments, equalities and memberships", e);
    default: unexpected(e);
  }
}

// Chooses the family by the kind of the node. Predicates get here only after rewritten_predicate()
// has declined them, so the comparisons below need not deal with sets or finite domains.
qsol_term Encoder::operation(Node* e, int t, bool flag) {
  switch (node_get_type(e)) {
    case ATTIME:
    case NEXT: return timed(e, t, flag);
    case ARRAY:
    case ATOM:
    case DOT:
    case BIT:
    case WORDARRAY:
    case INTARRAY: return symbol(e, t, flag);
    case FALSEEXP:
    case TRUEEXP:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case UWCONST:
    case SWCONST: return number(e, flag);
    // Only the expression on the right is encoded; the context on the left is not consulted.
    case CONTEXT: return recur(node_get_right(e), t, flag);
    case CASE:
    case IFTHENELSE: return conditional(e, t, flag);
    case AND:
    case CONS:
    case OR:
    case XOR:
    case IFF:
    case XNOR:
    case IMPLIES:
    case NOT: return connective(e, t, flag);
    case EQDEF:
    case EQUAL:
    case NOTEQUAL: return equality(e, t, flag);
    case LT:
    case GT:
    case LE:
    case GE: return order(e, t);
    case PLUS:
    case MINUS:
    case TIMES:
    case UMINUS:
    case FLOOR: return arithmetic(e, t, flag);
    case DIVIDE:
    case MOD: return division(e, t, flag);
    case LSHIFT:
    case RSHIFT:
    case LROTATE:
    case RROTATE:
    case BIT_SELECTION:
    case CONCATENATION:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case WSIZEOF:
    case EXTEND:
    case WRESIZE:
    case CAST_TO_UNSIGNED_WORD: return word_operation(e, t, flag);
    case CAST_BOOL:
    case CAST_TOINT: return conversion(e, t, flag);
    case WAREAD:
    case WAWRITE: return array_access(e, t, flag);
    case CONST_ARRAY: return const_array(e, t, flag);
    case NFUNCTION: return function(e, t);
    default: unsupported(e);
  }
}

// The single entry of the descent: the operator families call it for their operands, so caching,
// rewriting and the check for solver errors happen at each node.
qsol_term Encoder::recur(Node* e, int t, bool flag) {
  // Handled before the key is made, since a null expression has nothing to cache.
  if (e == nullptr) return number(nullptr, flag);
  // Serves as a cache key only and is not encoded. As nodes are shared, equal pairs of expression
  // and time give the same pointer, and the map can compare pointers.
  Node* key_expr =
      NodeMgr_find_node(nodes(env_), ATTIME, e, NodeMgr_find_node(nodes(env_), NUMBER, node_from_int(t), nullptr));
  const std::pair<Node*, int> key(key_expr, flag ? 1 : 0);
  auto cached = enc_->term_cache.find(key);
  // The cache belongs to the encoder and not to this call, so an expression met in an earlier call
  // gives its old term. The determinisation variables in it then stay the ones first chosen.
  if (cached != enc_->term_cache.end()) return cached->second;
  qsol_term result{nullptr};
  if (!rewritten_predicate(e, t, flag, &result)) {
    result = operation(e, t, flag);
    // Needed on this path only: a rewritten predicate got its term from an inner recur(), which
    // has already made the check.
    if (QSOL_ERROR_TERM(result)) constructor_failure(e);
  }
  enc_->term_cache[key] = result;
  return result;
}

// Memoised in the encoder, as the answer depends neither on the time nor on the target. Defines
// are looked through, so a FAILURE inside the body of a define counts for each expression that
// names it.
bool Encoder::has_failure(Node* e) {
  if (e == nullptr) return false;
  const int type = node_get_type(e);
  if (type == FAILURE) return true;
  if (is_constant_type(type)) return false;
  auto found = enc_->has_failure_memo.find(e);
  if (found != enc_->has_failure_memo.end()) return found->second;
  bool result = false;
  if (is_name(type)) {
    SymbLookup* lookup = SymbTable_resolve_symbol(st_, e, nullptr);
    // A name that cannot be resolved counts as free of failures; reporting it is left to symbol().
    if (!SymbLookup_is_error(lookup)) {
      Node* name = SymbLookup_get_resolved_name(lookup);
      if (SymbTable_is_symbol_define(st_, name)) result = has_failure(SymbTable_get_define_expanded_body(st_, name));
    }
  } else if (type == CONTEXT) {
    result = has_failure(node_get_right(e));
  } else if (type == ATTIME || type == NFUNCTION) {
    result = has_failure(node_get_left(e)) || (type == NFUNCTION && has_failure(node_get_right(e)));
  } else {
    result = has_failure(node_get_left(e)) || has_failure(node_get_right(e));
  }
  enc_->has_failure_memo[e] = result;
  return result;
}

// The condition under which evaluating e at time t reaches a FAILURE node.
qsol_term Encoder::failure_reach(Node* e, int t, Node* target) {
  // Cuts the walk at parts without a FAILURE. It also vouches for the steps below: a name that
  // passes this test is a define that resolves, so its body can be taken without a further check.
  if (!has_failure(e)) return qsol_make_false(q_);
  if (target != reach_target_) {
    // Starts afresh when the target changes. Asking about the targets one after another therefore
    // costs one walk each, while repeated questions about the same target share their results.
    reach_cache_.clear();
    reach_target_ = target;
  }
  const std::pair<Node*, int> key(e, t);
  auto cached = reach_cache_.find(key);
  if (cached != reach_cache_.end()) return cached->second;
  qsol_term result{nullptr};
  const int type = node_get_type(e);
  if (type == FAILURE) {
    result = target == nullptr || target == e ? qsol_make_true(q_) : qsol_make_false(q_);
  } else if (is_name(type)) {
    Node* name = SymbLookup_get_resolved_name(SymbTable_resolve_symbol(st_, e, nullptr));
    result = failure_reach(SymbTable_get_define_expanded_body(st_, name), t, target);
  } else if (type == CONTEXT) {
    result = failure_reach(node_get_right(e), t, target);
  } else if (type == ATTIME) {
    result = failure_reach(node_get_left(e), shifted_time(t, node_get_right(e)), target);
  } else if (type == NEXT) {
    result = failure_reach(node_get_left(e), next_time(t), target);
  } else if (type == CASE || type == IFTHENELSE) {
    Node* pair = node_get_left(e);
    qsol_term k = recur(node_get_left(pair), t, false);
    // A FAILURE inside the condition is met whichever arm is taken, so it is not restricted by k.
    qsol_term in_cond = failure_reach(node_get_left(pair), t, target);
    qsol_term in_then = qsol_make_and(q_, k, failure_reach(node_get_right(pair), t, target));
    // The rest is reached only where the condition is false. For "c1 : a; c2 : b;" with no
    // default, the two levels give !c1 & !c2, just the assignments that the case leaves out.
    qsol_term in_else = qsol_make_and(q_, qsol_make_not(q_, k), failure_reach(node_get_right(e), t, target));
    result = qsol_make_or(q_, in_cond, qsol_make_or(q_, in_then, in_else));
  } else if ((type == AND || type == OR || type == IMPLIES) && is_bool(e)) {
    // As the decision diagrams combine their leaves: an operand whose value
    // decides the connective (FALSE in a conjunction, TRUE in a disjunction)
    // masks a FAILURE of the other one, on either side.
    Node* l = node_get_left(e);
    Node* r = node_get_right(e);
    // With l false and free of failures in l & r, l_open is false and a FAILURE in r is masked.
    // With l true, l_open holds and the result is what r alone gives.
    qsol_term fl = failure_reach(l, t, target);
    qsol_term fr = failure_reach(r, t, target);
    qsol_term vl = recur(l, t, false);
    qsol_term vr = recur(r, t, false);
    // Turns each value into "does not decide". A right operand decides an OR or an IMPLIES by
    // being true, so it is negated for both; a left operand decides an IMPLIES by being false, as
    // in an AND, so it is negated for OR alone.
    if (type != AND) vr = qsol_make_not(q_, vr);
    if (type == OR) vl = qsol_make_not(q_, vl);
    qsol_term l_open = qsol_make_or(q_, fl, vl);  // l fails or does not decide
    qsol_term r_open = qsol_make_or(q_, fr, vr);
    result = qsol_make_and(q_, qsol_make_or(q_, fl, fr), qsol_make_and(q_, l_open, r_open));
  } else {
    // Any other operator needs both operands, so a FAILURE in either one is reached. A null child
    // contributes false.
    result = qsol_make_or(q_, failure_reach(node_get_left(e), t, target), failure_reach(node_get_right(e), t, target));
  }
  reach_cache_[key] = result;
  return result;
}

// The FAILURE nodes of e, defines expanded, in order of appearance.
void collect_failures(SymbTable* st, Node* e, std::vector<Node*>* out, std::unordered_set<Node*>* seen) {
  // Shared parts are visited once, which keeps the walk linear in the number of distinct nodes and
  // lists each FAILURE once.
  if (e == nullptr || !seen->insert(e).second) return;
  const int type = node_get_type(e);
  if (type == FAILURE) {
    out->push_back(e);
    return;
  }
  if (is_constant_type(type)) return;
  if (is_name(type)) {
    SymbLookup* lookup = SymbTable_resolve_symbol(st, e, nullptr);
    if (SymbLookup_is_error(lookup)) return;
    Node* name = SymbLookup_get_resolved_name(lookup);
    if (SymbTable_is_symbol_define(st, name)) collect_failures(st, SymbTable_get_define_expanded_body(st, name), out, seen);
    return;
  }
  collect_failures(st, node_get_left(e), out, seen);
  collect_failures(st, node_get_right(e), out, seen);
}

// Whether the formula (a term of env) is satisfiable on its own, decided in
// a scratch environment so that the encoder's assertions play no part.
bool satisfiable_alone(qsol_env env, qsol_term formula) {
  // A term belongs to the environment that made it, so the formula is copied into the scratch one
  // before it is asserted there.
  qsol_config cfg = qsol_create_config();
  qsol_env scratch = qsol_create_env(cfg);
  qsol_destroy_config(cfg);
  qsol_term copy = qsol_make_copy_from(scratch, formula, env);
  bool sat = true;  // when in doubt, refuse
  // sat is cleared only by a definite QSOL_UNSAT. A failed copy, a failed assertion or an
  // undecided answer leaves it true, and the expression is then treated as one that can reach its
  // FAILURE.
  if (!QSOL_ERROR_TERM(copy) && qsol_assert_formula(scratch, copy) == 0) sat = qsol_solve(scratch) != QSOL_UNSAT;
  qsol_destroy_env(scratch);
  return sat;
}

}  // namespace

namespace {

// The lifting of if-then-else out of function arguments (see
// QsolEnc_normalize_function_args).
class FunctionArgs {
 public:
  // Keeps no state of its own beyond the pointers: the results are memoised in the encoder, so
  // they serve later calls as well.
  explicit FunctionArgs(QsolEnc* enc)
      : enc_(enc), st_(enc->symb_table()), em_(exprs(penv(enc))), nm_(nodes(penv(enc))) {}

  // in_app tells whether e lies inside a function argument, where an if-then-else has to rise to
  // the top. Only results from outside are memoised: the same node can take another shape inside
  // an argument, and one memo for both would mix them.
  Node* norm(Node* e, bool in_app) {
    if (e == nullptr) return e;
    if (!in_app) {
      auto found = enc_->fn_norm_memo.find(e);
      if (found != enc_->fn_norm_memo.end()) return found->second;
    }
    Node* result = rebuild(e, in_app);
    if (!in_app) enc_->fn_norm_memo[e] = result;
    return result;
  }

 private:
  // Checks for the COLON pair too, since the accessors below read through it without further
  // tests.
  static bool is_ite(Node* e) {
    return e != nullptr && (node_get_type(e) == CASE || node_get_type(e) == IFTHENELSE) && node_get_left(e) != nullptr &&
           node_get_type(node_get_left(e)) == COLON;
  }
  static Node* cond_of(Node* ite) { return node_get_left(node_get_left(ite)); }
  static Node* then_of(Node* ite) { return node_get_right(node_get_left(ite)); }
  static Node* else_of(Node* ite) { return node_get_right(ite); }

  // if c then a else b, kept as a raw case when b is a missing default.
  Node* make_ite(Node* ite, Node* a, Node* b) {
    if (b != nullptr && node_get_type(b) == FAILURE) {
      return NodeMgr_find_node(nm_, node_get_type(ite), NodeMgr_find_node(nm_, COLON, cond_of(ite), a), b);
    }
    return ExprMgr_ite(em_, cond_of(ite), a, b, st_);
  }

  static bool is_leaf(int t) {
    switch (t) {
      case FAILURE: case FALSEEXP: case TRUEEXP: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case ATOM: case DOT: case BIT:
        return true;
      default: return false;
    }
  }

  // The application f(args) with its arguments normalised inside it; an
  // if-then-else among them is lifted above the application.
  Node* application(Node* e) {
    // Defines are expanded in the name so that it matches the one under which the function is
    // declared.
    Node* name = Compile_flatten_expr_expanding_defines(st_, node_get_left(e), nullptr);
    std::vector<Node*> args;
    for (Node* l = node_get_right(e); l != nullptr; l = node_get_right(l)) args.push_back(norm(node_get_left(l), true));
    return lift_application(name, args);
  }

  // f(if c then a else b, y) becomes if c then f(a, y) else f(b, y). One if-then-else is lifted
  // per call and the recursion takes the next, also when it is nested in a branch. Two independent
  // ones give four applications, so the result can grow exponentially with their number.
  Node* lift_application(Node* name, std::vector<Node*> args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (!is_ite(args[i])) continue;
      Node* ite = args[i];
      // Copied before args[i] is overwritten: one list goes on with the "then" value and the other
      // with the "else" value.
      std::vector<Node*> with_then = args;
      with_then[i] = then_of(ite);
      args[i] = else_of(ite);
      return make_ite(ite, lift_application(name, with_then), lift_application(name, args));
    }
    Node* list = nullptr;
    // Built from the last argument back, because each cons puts its element in front; the original
    // order comes out.
    for (auto it = args.rbegin(); it != args.rend(); ++it) list = NodeMgr_cons(nm_, *it, list);
    return NodeMgr_find_node(nm_, NFUNCTION, name, list);
  }

  Node* rebuild(Node* e, bool in_app) {
    const int t = node_get_type(e);
    if (is_leaf(t) || t == ARRAY) return e;
    switch (t) {
      case NFUNCTION: return application(e);
      case ATTIME:
        return ExprMgr_attime(em_, norm(node_get_left(e), false), node_get_int(node_get_right(e)), st_);
      case NEXT: return ExprMgr_next(em_, norm(node_get_left(e), false), st_);
      case CASE: case IFTHENELSE:
        if (is_ite(e)) {
          // The condition is treated as lying outside the application, because that is where it
          // stands once the if-then-else has been lifted. An if-then-else inside the condition may
          // therefore stay where it is.
          Node* c = norm(cond_of(e), false);
          Node* a = norm(then_of(e), in_app);
          Node* b = norm(else_of(e), in_app);
          return NodeMgr_find_node(nm_, t, NodeMgr_find_node(nm_, COLON, c, a), b);
        }
        break;
      default: break;
    }
    Node* l = norm(node_get_left(e), in_app);
    Node* r = norm(node_get_right(e), in_app);
    // Inside f(...), (if c then a else b) + 1 becomes if c then a + 1 else b + 1. Each new branch
    // is normalised again, which lifts an if-then-else still present in the other operand or
    // deeper in the branch.
    if (in_app && (is_ite(l) || is_ite(r))) {
      // Lifted above this operator, on the way up to the application.
      if (is_ite(l)) return make_ite(l, norm(op(t, then_of(l), r), true), norm(op(t, else_of(l), r), true));
      return make_ite(r, norm(op(t, l, then_of(r)), true), norm(op(t, l, else_of(r)), true));
    }
    return op(t, l, r);
  }

  Node* op(int t, Node* l, Node* r) {
    const bool failure = (l != nullptr && node_get_type(l) == FAILURE) || (r != nullptr && node_get_type(r) == FAILURE);
    // Lists, pairs and nodes over a FAILURE are built raw; the others go through the expression
    // manager.
    if (failure || t == CONS || t == COLON) return NodeMgr_find_node(nm_, t, l, r);
    return ExprMgr_apply_op(em_, st_, t, l, r);
  }

  QsolEnc* enc_;
  SymbTable* st_;
  ExprMgr* em_;
  NodeMgr* nm_;
};

}  // namespace

Node* QsolEnc_normalize_function_args(QsolEnc* self, Node* expr) {
  FunctionArgs f(self);
  return f.norm(expr, false);
}

// Normalises and type-checks the expression, encodes it, then asks whether a FAILURE can be
// reached, and commits the determinisation layer last. An expression that can fail is thus found
// out after its term has been made but before the term is returned.
qsol_term QsolEnc_expr_to_term(QsolEnc* self, Node* expr) {
  PellumEnv* env = penv(self);
  SymbTable* st = self->symb_table();
  Node* e = nullptr;
  {
    const OwnedNormaliser pn(PredicateNormaliser_create(st));
    e = PredicateNormaliser_normalise_expr(pn.get(), expr);
  }
  // Skipped when the model has no functions, as the rewriting concerns their arguments alone.
  if (SymbTable_get_functions_num(st) > 0) e = QsolEnc_normalize_function_args(self, e);
  if (verbose_at_least(env, 7)) {
    Logger_nlog(logger(env), printer(env), "%s:%d:%s: Normalized expression:\n%N\n\n", kSource, __LINE__,
                "QsolEnc_expr_to_term", e);
  }
  SymbType* type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, nullptr);
  if (type == nullptr || SymbType_is_error(type)) {
    StreamMgr_print_error(streams(env), "Attempting to encode a not well typed expression.\n");
    StreamMgr_nprint_error(streams(env), printer(env), "%N\n", e);
    ErrorMgr_internal_error(errors(env), "%s", "");
  }
  Encoder encoder(self);
  // The type of the whole expression sets the context: a Boolean one is encoded as a formula, any
  // other as a value.
  qsol_term term = encoder.recur(e, TIME_CURRENT, !SymbType_is_boolean(type));
  if (encoder.has_failure(e)) {
    // Asks about all the FAILURE nodes at once, so an exhaustive case costs one solver call at
    // most; the single nodes are examined only when the answer is bad.
    qsol_term reach = encoder.failure_reach(e, TIME_CURRENT, nullptr);
    if (!qsol_term_is_false(self->env, reach) && satisfiable_alone(self->env, reach)) {
      // Reports the first FAILURE that evaluation can reach, as the BDD
      // engine reports the first FAILURE leaf it meets.
      std::vector<Node*> failures;
      std::unordered_set<Node*> seen;
      collect_failures(st, e, &failures, &seen);
      for (Node* failure : failures) {
        qsol_term one = encoder.failure_reach(e, TIME_CURRENT, failure);
        // A constant false is recognised without a solver call, for instance when a FAILURE lies
        // behind a condition that folds to true.
        if (!qsol_term_is_false(self->env, one) && satisfiable_alone(self->env, one)) {
          Utils_raise_if_failure_node(env, failure);
        }
      }
      // Reached when no single FAILURE was reported although their combined condition was not
      // ruled out; the expression is then refused with a general message.
      ErrorMgr_report_error(errors(env), "case conditions are not exhaustive\n");
    }
  }
  // Has to wait until here: failure_reach() encodes conditions through recur() as well, and these
  // may still add variables to the layer.
  SymbLayer* det = self->det_layer;
  if (det != nullptr && SymbLayer_get_vars_num(det) > 0) {
    const char* name = SymbLayer_get_name(det);
    // The Boolean encoding gets the layer before this encoder does.
    BaseEnc_commit_layer(self->bool_enc(), name);
    BaseEnc_commit_layer(self, name);
    self->det_layers.push_back(det);
    // The next predicate that needs such variables opens a new layer, as this one is now
    // committed. A layer that is still empty is kept and used by a later call.
    self->det_layer = nullptr;
  }
  return term;
}
