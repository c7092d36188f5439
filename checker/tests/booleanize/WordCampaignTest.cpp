// A campaign of random word expressions through the boolean conversion.
//
// Each model declares words of both signs and widths 1 to 4, two booleans
// and a few defines over them, and holds drawn expressions over every word
// operator (bitwise, arithmetic with unary minus, division and remainder,
// shifts by constants and by words, concatenation, bit selection, extension
// and resizing, sign casts, word1 and bool, comparisons of both signs, case
// and ?:) whose operands take every shape the type checker admits:
// variables, their next values, constants, defines, negations and the
// results of the other operators, nested in one another, with the same
// operand read more than once. Every expression is booleanized, first all of
// a model's with one walk record, then each with a fresh one over the filled
// memo, and its bits are evaluated on random values of the variables (current
// and next) against a direct evaluation of the drawn tree on the same values.
//
// The models come from fixed seeds. For a longer run set
// VANTOR_WORD_CAMPAIGN_MODELS (the number of models, 100 by default) and
// VANTOR_WORD_CAMPAIGN_SEED (the first seed).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tests/support/SplitMix.h"

#include "checker/tests/booleanize/BoolTestEnv.h"

namespace {

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
  uint64_t next() { return test_support::splitmix_next(state_); }
  int below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  uint64_t state_;
};

// The type of a drawn term: a word of a sign and a width, or (width 0) a
// boolean.
struct WType {
  bool sgn = false;
  int w = 0;
  bool operator==(const WType &o) const { return sgn == o.sgn && w == o.w; }
};

constexpr int kMaxWidth = 6;

uint64_t mask(int w) { return w >= 64 ? ~0ULL : (1ULL << w) - 1; }
int64_t sext(uint64_t v, int w) {
  const uint64_t sign = 1ULL << (w - 1);
  return static_cast<int64_t>((v ^ sign) - sign);
}

enum class Kind {
  Var,       // name, maybe under next
  Const,     // value (text: decimal, binary or a constant function)
  Define,    // name of a define of the model
  Unary,     // op "!" or "-"
  Binary,    // op of words: bitwise, arithmetic; result of the left's type
  Shift,     // op "<<" or ">>"; amount a (constant) or kids[1] (a word)
  Concat,    // kids[0] :: kids[1], unsigned
  Select,    // kids[0][a:b], unsigned
  Extend,    // extend(kids[0], a)
  Resize,    // resize(kids[0], a)
  Cast,      // signed() or unsigned()
  Word1,     // word1(boolean kid)
  Case,      // case kids[0] : kids[1]; TRUE : kids[2]; esac, or ?:
  Compare,   // op of two words of one type; boolean
  Logic,     // op of two booleans
  Negation,  // ! of a boolean
  ToBool,    // bool(unsigned word[1])
  Next,      // next(kid), a term with no next of its own
};

struct Term;
using TermPtr = std::shared_ptr<const Term>;

struct Term {
  Kind kind = Kind::Const;
  WType type;
  std::string op;  // operator text, or the variable's or define's name
  std::vector<TermPtr> kids;
  int a = 0, b = 0;  // parameters (see Kind)
  uint64_t value = 0;
  bool next = false;  // a variable's next value
  int style = 0;      // a constant's or conditional's written form
  TermPtr body;       // a define's body
};

Term term(Kind kind, WType type, std::string op, std::vector<TermPtr> kids) {
  Term t;
  t.kind = kind;
  t.type = type;
  t.op = std::move(op);
  t.kids = std::move(kids);
  return t;
}

struct Variable {
  std::string name;
  WType type;
};

const std::vector<Variable> kVariables = {
    {"u1", {false, 1}}, {"u2", {false, 2}}, {"u3", {false, 3}}, {"u4", {false, 4}}, {"s1", {true, 1}},
    {"s2", {true, 2}},  {"s3", {true, 3}},  {"s4", {true, 4}},  {"p", {false, 0}},  {"q", {false, 0}},
};

// The values of the variables at the current and the next state.
struct Assignment {
  std::vector<uint64_t> now, next;
};

uint64_t value_of(const Assignment &v, const std::string &name, bool next) {
  for (size_t i = 0; i < kVariables.size(); ++i)
    if (kVariables[i].name == name) return next ? v.next[i] : v.now[i];
  ADD_FAILURE() << "no variable " << name;
  return 0;
}

// --- the direct evaluation ------------------------------------------------

uint64_t evaluate(const Term &t, const Assignment &v, bool in_next);

uint64_t binary(const std::string &op, uint64_t x, uint64_t y, WType type) {
  const int w = type.w;
  const uint64_t m = mask(w);
  if (op == "&") return x & y;
  if (op == "|") return x | y;
  if (op == "xor") return x ^ y;
  if (op == "xnor" || op == "<->") return ~(x ^ y) & m;
  if (op == "->") return (~x | y) & m;
  if (op == "+") return (x + y) & m;
  if (op == "-") return (x - y) & m;
  if (op == "*") return (x * y) & m;
  // Division and remainder truncate toward zero; the divisor is never 0.
  if (!type.sgn) return op == "/" ? x / y : x % y;
  const int64_t sx = sext(x, w);
  const int64_t sy = sext(y, w);
  return static_cast<uint64_t>(op == "/" ? sx / sy : sx % sy) & m;
}

bool compare(const std::string &op, uint64_t x, uint64_t y, WType type) {
  const int64_t sx = type.sgn ? sext(x, type.w) : static_cast<int64_t>(x);
  const int64_t sy = type.sgn ? sext(y, type.w) : static_cast<int64_t>(y);
  if (op == "=") return sx == sy;
  if (op == "!=") return sx != sy;
  if (op == "<") return sx < sy;
  if (op == "<=") return sx <= sy;
  if (op == ">") return sx > sy;
  return sx >= sy;
}

uint64_t evaluate(const Term &t, const Assignment &v, bool in_next) {
  const int w = t.type.w;
  auto kid = [&](size_t i) { return evaluate(*t.kids[i], v, in_next); };
  switch (t.kind) {
    case Kind::Var: return value_of(v, t.op, t.next || in_next);
    case Kind::Const: return t.value;
    case Kind::Define: return evaluate(*t.body, v, in_next);
    case Kind::Next: return evaluate(*t.kids[0], v, true);
    case Kind::Unary: return t.op == "!" ? ~kid(0) & mask(w) : (0 - kid(0)) & mask(w);
    case Kind::Binary: return binary(t.op, kid(0), kid(1), t.type);
    case Kind::Shift: {
      const uint64_t x = kid(0);
      const uint64_t k = t.kids.size() > 1 ? kid(1) : static_cast<uint64_t>(t.a);
      if (t.op == "<<") return k >= 64 ? 0 : (x << k) & mask(w);
      if (!t.type.sgn) return x >> k;
      return static_cast<uint64_t>(sext(x, w) >> k) & mask(w);
    }
    case Kind::Concat: return (kid(0) << t.kids[1]->type.w) | kid(1);
    case Kind::Select: return (kid(0) >> t.b) & mask(t.a - t.b + 1);
    case Kind::Extend:
    case Kind::Resize: {
      const WType from = t.kids[0]->type;
      const uint64_t x = kid(0);
      if (w >= from.w) return from.sgn ? static_cast<uint64_t>(sext(x, from.w)) & mask(w) : x;
      if (!from.sgn) return x & mask(w);
      // A signed word resized down keeps its sign bit above its low bits.
      const uint64_t sign = (x >> (from.w - 1)) & 1;
      return (sign << (w - 1)) | (x & mask(w - 1));
    }
    case Kind::Cast:
    case Kind::Word1:
    case Kind::ToBool: return kid(0);
    case Kind::Case: return kid(0) != 0 ? kid(1) : kid(2);
    case Kind::Compare: return compare(t.op, kid(0), kid(1), t.kids[0]->type) ? 1 : 0;
    case Kind::Logic: {
      const bool x = kid(0) != 0;
      const bool y = kid(1) != 0;
      if (t.op == "&") return x && y;
      if (t.op == "|") return x || y;
      if (t.op == "xor") return x != y;
      if (t.op == "->") return !x || y;
      return x == y;
    }
    case Kind::Negation: return kid(0) == 0 ? 1 : 0;
  }
  return 0;
}

// --- the text of a term ---------------------------------------------------

std::string binary_digits(uint64_t v, int w) {
  std::string s;
  for (int i = w - 1; i >= 0; --i) s += ((v >> i) & 1) != 0 ? '1' : '0';
  return s;
}

std::string text(const Term &t) {
  auto kid = [&](size_t i) { return text(*t.kids[i]); };
  const std::string w = std::to_string(t.type.w);
  switch (t.kind) {
    case Kind::Var: return t.next ? "next(" + t.op + ")" : t.op;
    case Kind::Const:
      if (t.type.w == 0) return t.value != 0 ? "TRUE" : "FALSE";
      if (t.style == 1) return std::string(t.type.sgn ? "0sb" : "0ub") + w + "_" + binary_digits(t.value, t.type.w);
      if (t.style == 2)
        return t.type.sgn ? "swconst(" + std::to_string(sext(t.value, t.type.w)) + ", " + w + ")"
                          : "uwconst(" + std::to_string(t.value) + ", " + w + ")";
      if (!t.type.sgn) return "0ud" + w + "_" + std::to_string(t.value);
      if (sext(t.value, t.type.w) >= 0) return "0sd" + w + "_" + std::to_string(t.value);
      return "0sb" + w + "_" + binary_digits(t.value, t.type.w);
    case Kind::Define: return t.op;
    case Kind::Unary:
    case Kind::Negation: return "(" + (t.kind == Kind::Negation ? std::string("!") : t.op) + kid(0) + ")";
    case Kind::Binary:
    case Kind::Compare:
    case Kind::Logic: return "(" + kid(0) + " " + t.op + " " + kid(1) + ")";
    case Kind::Shift: return "(" + kid(0) + " " + t.op + " " + (t.kids.size() > 1 ? kid(1) : std::to_string(t.a)) + ")";
    case Kind::Concat: return "(" + kid(0) + " :: " + kid(1) + ")";
    case Kind::Select: return kid(0) + "[" + std::to_string(t.a) + ":" + std::to_string(t.b) + "]";
    case Kind::Extend: return "extend(" + kid(0) + ", " + std::to_string(t.a) + ")";
    case Kind::Resize: return "resize(" + kid(0) + ", " + std::to_string(t.a) + ")";
    case Kind::Cast: return std::string(t.type.sgn ? "signed(" : "unsigned(") + kid(0) + ")";
    case Kind::Word1: return "word1(" + kid(0) + ")";
    case Kind::ToBool: return "bool(" + kid(0) + ")";
    case Kind::Next: return "next(" + kid(0) + ")";
    case Kind::Case:
      if (t.style == 1) return "(" + kid(0) + " ? " + kid(1) + " : " + kid(2) + ")";
      // Conditions that cover every value without a TRUE default.
      if (t.style == 2) return "case " + kid(0) + " : " + kid(1) + "; !" + kid(0) + " : " + kid(2) + "; esac";
      return "case " + kid(0) + " : " + kid(1) + "; TRUE : " + kid(2) + "; esac";
  }
  return "";
}

// --- the generator --------------------------------------------------------

class Generator {
 public:
  explicit Generator(uint64_t seed) : rng_(seed) {}

  TermPtr make(Term t) { return std::make_shared<const Term>(std::move(t)); }

  WType any_word(int max_width = kMaxWidth) { return {rng_.chance(50), rng_.between(1, max_width)}; }

  TermPtr constant(WType type) {
    Term t = term(Kind::Const, type, "", {});
    t.value = rng_.next() & mask(type.w == 0 ? 1 : type.w);
    t.style = type.w == 0 ? 0 : rng_.below(3);
    return make(t);
  }

  // A leaf of the type: a variable (maybe its next value), a define or a
  // constant; for a type no variable has, a constant.
  TermPtr leaf(WType type, bool allow_next) {
    std::vector<TermPtr> choices;
    for (const Variable &var : kVariables) {
      if (!(var.type == type)) continue;
      choices.push_back(make(term(Kind::Var, type, var.name, {})));
      if (allow_next) {
        Term n = term(Kind::Var, type, var.name, {});
        n.next = true;
        choices.push_back(make(n));
      }
    }
    for (const TermPtr &d : defines_)
      if (d->type == type) choices.push_back(d);
    if (choices.empty() || rng_.chance(20)) return constant(type);
    return choices[static_cast<size_t>(rng_.below(static_cast<int>(choices.size())))];
  }

  TermPtr boolean(int depth, bool allow_next) {
    const WType b{false, 0};
    if (depth <= 0 || rng_.chance(15)) return leaf(b, allow_next);
    switch (rng_.below(6)) {
      case 5:
        if (allow_next) return make(term(Kind::Next, b, "", {boolean(depth - 1, false)}));
        return boolean(depth, allow_next);
      case 0:
      case 1: {
        static const char *ops[] = {"=", "!=", "<", "<=", ">", ">="};
        const WType type = any_word(4);
        const char *op = ops[rng_.below(6)];
        return make(term(Kind::Compare, b, op, {word(type, depth - 1, allow_next), word(type, depth - 1, allow_next)}));
      }
      case 2: {
        static const char *ops[] = {"&", "|", "xor", "->", "<->"};
        const char *op = ops[rng_.below(5)];
        return make(term(Kind::Logic, b, op, {boolean(depth - 1, allow_next), boolean(depth - 1, allow_next)}));
      }
      case 3: return make(term(Kind::Negation, b, "", {boolean(depth - 1, allow_next)}));
      default: return make(term(Kind::ToBool, b, "", {word({false, 1}, depth - 1, allow_next)}));
    }
  }

  // A word term of exactly the given type.
  TermPtr word(WType type, int depth, bool allow_next) {
    if (depth <= 0 || rng_.chance(15)) return leaf(type, allow_next);
    const int w = type.w;
    auto sub = [&](WType t) { return word(t, depth - 1, allow_next); };
    // As an unsigned result, wrapped into signed() when the type is signed.
    auto as_type = [&](TermPtr unsigned_term) {
      if (!type.sgn) return unsigned_term;
      return make(term(Kind::Cast, type, "", {std::move(unsigned_term)}));
    };
    switch (rng_.below(13)) {
      case 0: {
        const char *op = rng_.chance(50) ? "!" : "-";
        return make(term(Kind::Unary, type, op, {sub(type)}));
      }
      case 1:
      case 2: {
        static const char *ops[] = {"&", "|", "xor", "xnor", "->", "<->", "+", "-", "*", "/", "mod"};
        const std::string op = ops[rng_.below(11)];
        TermPtr right = sub(type);
        if (op == "/" || op == "mod") {
          // A divisor that is never zero.
          Term one = term(Kind::Const, type, "", {});
          one.value = 1;
          right = make(term(Kind::Binary, type, "|", {right, make(one)}));
        }
        return make(term(Kind::Binary, type, op, {sub(type), right}));
      }
      case 3: {
        const char *op = rng_.chance(50) ? "<<" : ">>";
        Term t = term(Kind::Shift, type, op, {sub(type)});
        // By a constant up to the width, or by an unsigned word that cannot
        // exceed it.
        const int amount_width = w >= 3 ? rng_.between(1, 2) : 1;
        if (rng_.chance(50))
          t.kids.push_back(sub({false, amount_width}));
        else
          t.a = rng_.between(0, w);
        return make(t);
      }
      case 4: {
        if (w < 2) return word(type, depth, allow_next);
        const int left = rng_.between(1, w - 1);
        return as_type(
            make(term(Kind::Concat, {false, w}, "", {sub({rng_.chance(50), left}), sub({rng_.chance(50), w - left})})));
      }
      case 5: {
        const WType from{rng_.chance(50), rng_.between(w, kMaxWidth)};
        Term t = term(Kind::Select, {false, w}, "", {sub(from)});
        t.b = rng_.between(0, from.w - w);
        t.a = t.b + w - 1;
        return as_type(make(t));
      }
      case 6: {
        if (w < 2) return word(type, depth, allow_next);
        const int k = rng_.between(1, w - 1);
        Term t = term(Kind::Extend, type, "", {sub({type.sgn, w - k})});
        t.a = k;
        return make(t);
      }
      case 7: {
        Term t = term(Kind::Resize, type, "", {sub({type.sgn, rng_.between(1, kMaxWidth)})});
        t.a = w;
        return make(t);
      }
      case 8: return make(term(Kind::Cast, type, "", {sub({!type.sgn, w})}));
      case 10:
        // The next value of a whole term (or of a define).
        if (!allow_next) return word(type, depth, allow_next);
        return make(term(Kind::Next, type, "", {word(type, depth - 1, false)}));
      case 9:
        if (w != 1) return word(type, depth, allow_next);
        return as_type(make(term(Kind::Word1, {false, 1}, "", {boolean(depth - 1, allow_next)})));
      default: {
        Term t = term(Kind::Case, type, "", {boolean(depth - 1, allow_next), sub(type), sub(type)});
        t.style = rng_.below(3);
        return make(t);
      }
    }
  }

  // A define of a drawn type and body (over variables and earlier defines).
  TermPtr define(const std::string &name) {
    const bool is_word = rng_.chance(75);
    TermPtr body = is_word ? word(any_word(4), 2, false) : boolean(2, false);
    Term d = term(Kind::Define, body->type, name, {});
    d.body = body;
    TermPtr made = make(d);
    defines_.push_back(made);
    return made;
  }

  // An expression to booleanize: a word of any type, or a boolean.
  TermPtr expression() {
    const int depth = rng_.between(1, 4);
    return rng_.chance(60) ? word(any_word(), depth, true) : boolean(depth, true);
  }

  Assignment values() {
    Assignment v;
    for (const Variable &var : kVariables) {
      const int bits = var.type.w == 0 ? 1 : var.type.w;
      v.now.push_back(rng_.next() & mask(bits));
      v.next.push_back(rng_.next() & mask(bits));
    }
    return v;
  }

  const std::vector<TermPtr> &defines() const { return defines_; }

 private:
  Rng rng_;
  std::vector<TermPtr> defines_;
};

long env_number(const char *name, long fallback) {
  const char *value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::strtol(value, nullptr, 10) : fallback;
}

class WordCampaignTest : public BoolTestEnv, public ::testing::WithParamInterface<long> {
 protected:
  void set_values(Values &values, const Assignment &v) {
    for (size_t i = 0; i < kVariables.size(); ++i) {
      const Variable &var = kVariables[i];
      Node *n = name(var.name.c_str());
      if (var.type.w == 0) {
        values[n] = v.now[i] != 0;
        values[op(NEXT, n)] = v.next[i] != 0;
      } else {
        set_word(values, n, v.now[i]);
        set_word(values, n, v.next[i], true);
      }
    }
  }

  // The value of a boolean circuit, each shared gate computed once (the
  // circuits of nested words share their gates: a walk of the tree would
  // take exponential time). Only the taken arm of a conditional is read.
  bool circuit(Node *e, const Values &values, std::unordered_map<Node *, bool> &known) {
    if (const auto it = known.find(e); it != known.end()) return it->second;
    bool v = false;
    switch (node_get_type(e)) {
      case NOT: v = !circuit(car(e), values, known); break;
      case AND: v = circuit(car(e), values, known) && circuit(cdr(e), values, known); break;
      case OR: v = circuit(car(e), values, known) || circuit(cdr(e), values, known); break;
      case IMPLIES: v = !circuit(car(e), values, known) || circuit(cdr(e), values, known); break;
      case IFF:
      case XNOR: v = circuit(car(e), values, known) == circuit(cdr(e), values, known); break;
      case XOR: v = circuit(car(e), values, known) != circuit(cdr(e), values, known); break;
      case CASE:
      case IFTHENELSE:
        v = circuit(car(car(e)), values, known) ? circuit(cdr(car(e)), values, known) : circuit(cdr(e), values, known);
        break;
      default: v = eval(e, values); break;  // a leaf
    }
    known.emplace(e, v);
    return v;
  }

  // The value of a booleanized expression of the given type.
  uint64_t value(Node *bexpr, WType type, const Values &values) {
    std::unordered_map<Node *, bool> known;
    if (type.w == 0) return circuit(bexpr, values, known) ? 1 : 0;
    if (node_get_type(bexpr) == NUMBER_UNSIGNED_WORD || node_get_type(bexpr) == NUMBER_SIGNED_WORD)
      return eval_word(bexpr, values);
    uint64_t v = 0;
    for (Node *l = car(bexpr); l != nullptr; l = cdr(l)) v = (v << 1) | (circuit(car(l), values, known) ? 1 : 0);
    return v;
  }

  // Whether a booleanized result has the shape of its type: a word of the
  // width (bits or a constant), or a boolean expression.
  static bool has_shape(Node *bexpr, WType type) {
    if (bexpr == nullptr) return false;
    const int t = node_get_type(bexpr);
    const bool constant = t == NUMBER_UNSIGNED_WORD || t == NUMBER_SIGNED_WORD;
    const bool bits = t == UNSIGNED_WORD || t == SIGNED_WORD;
    if (type.w == 0) return !constant && !bits;
    if (constant) return WordNumber_get_width(node_to_ptr<WordNumber>(car(bexpr))) == type.w;
    return bits && node_get_int(cdr(bexpr)) == type.w;
  }
};

TEST_P(WordCampaignTest, BitsAgreeWithDirectEvaluation) {
  constexpr int kExpressions = 12;
  constexpr int kSamples = 48;
  {
    const long seed = GetParam();
    Generator gen(static_cast<uint64_t>(seed));
    std::string model = "MODULE main\nVAR\n";
    for (const Variable &var : kVariables) {
      model += "  " + var.name + " : " +
               (var.type.w == 0
                    ? std::string("boolean")
                    : std::string(var.type.sgn ? "signed" : "unsigned") + " word[" + std::to_string(var.type.w) + "]") +
               ";\n";
    }
    model += "DEFINE\n";
    for (int i = 0; i < 4; ++i) {
      TermPtr d = gen.define("d" + std::to_string(i));
      model += "  " + d->op + " := " + text(*d->body) + ";\n";
    }
    std::vector<TermPtr> exprs;
    for (int i = 0; i < kExpressions; ++i) {
      exprs.push_back(gen.expression());
      model += "  e" + std::to_string(i) + " := " + text(*exprs.back()) + ";\n";
    }
    SCOPED_TRACE("model:\n" + model);
    ASSERT_TRUE(load(model)) << err_text();
    // All of the model's expressions with one walk record, then each with
    // a fresh record over the memo the first pass filled.
    std::vector<Node *> shared(exprs.size(), nullptr);
    BoolCtx ctx = compile_bool_make_ctx(st_, bool_enc_, nullptr, nullptr);
    const bool completed = ErrorMgr_catch(errmgr_, [&] {
      for (size_t i = 0; i < exprs.size(); ++i)
        shared[i] = compile_bool_expr_to_bexpr(&ctx, name(("e" + std::to_string(i)).c_str()));
    });
    ASSERT_TRUE(completed) << err_text();
    for (size_t i = 0; i < exprs.size(); ++i) {
      const Term &t = *exprs[i];
      SCOPED_TRACE("e" + std::to_string(i) + " := " + text(t));
      Node *fresh = booleanize_ok(name(("e" + std::to_string(i)).c_str()));
      ASSERT_TRUE(has_shape(shared[i], t.type));
      ASSERT_TRUE(has_shape(fresh, t.type));
      for (int s = 0; s < kSamples; ++s) {
        const Assignment v = gen.values();
        Values values;
        set_values(values, v);
        const uint64_t expected = evaluate(t, v, false);
        ASSERT_EQ(value(shared[i], t.type, values), expected) << "sample " << s;
        ASSERT_EQ(value(fresh, t.type, values), expected) << "sample " << s;
      }
    }
  }
}

// One model a seed.
INSTANTIATE_TEST_SUITE_P(Seeds, WordCampaignTest,
                         ::testing::Range(env_number("VANTOR_WORD_CAMPAIGN_SEED", 1),
                                          env_number("VANTOR_WORD_CAMPAIGN_SEED", 1) +
                                              env_number("VANTOR_WORD_CAMPAIGN_MODELS", 100)));

}  // namespace
