// The random word model generator (see RandomWordModel.h). Terms are drawn
// by type (a sign and a width, or boolean) with a depth budget; every
// operator is written in full parentheses. Only the next assignments and
// the TRANS constraint read next values or inputs, and the TRANS constraint
// reads only next values of assigned variables, so that every state has a
// successor for every input.
#include "RandomWordModel.h"

#include <string>
#include <vector>

namespace crosscheck {
namespace {

struct WType {
  bool sgn = false;
  int w = 0;  // 0: boolean
  // Exact match of sign and width. leaf() relies on it to offer a name only where its type fits
  // without a cast.
  bool operator==(const WType& o) const { return sgn == o.sgn && w == o.w; }
};

// Bounds the width of intermediate terms. Declared variables and defines have at most 4 bits, so a
// leaf of 5 or 6 bits is always a constant.
constexpr int kMaxWidth = 6;

uint64_t mask(int w) { return (1ULL << w) - 1; }

struct Var {
  std::string name;
  WType type;
  bool input = false;
};

std::string type_text(WType t) {
  if (t.w == 0) return "boolean";
  return std::string(t.sgn ? "signed" : "unsigned") + " word[" + std::to_string(t.w) + "]";
}

class WordGenerator {
 public:
  explicit WordGenerator(uint64_t seed) : rng_(seed ^ 0x77D377D377D377D3ULL) {}

  // Text and random draws advance together, so reordering statements changes the model a seed
  // gives. The seed argument is only recorded in the result; the constructor has already seeded
  // the generator. Meant for one call per object, since vars_ and defines_ are filled here and not
  // cleared.
  Model model(uint64_t seed) {
    for (const char* name : {"u1", "u2", "u3", "s2", "s3", "s4", "p"}) {
      const char kind = name[0];
      // The digit in the name is the width: "s3" becomes a signed word of 3 bits, while "p" gets
      // width 0 and so is boolean.
      const int w = kind == 'p' ? 0 : name[1] - '0';
      vars_.push_back({name, {kind == 's', w}});
    }
    // Must stay the eighth entry, after the seven names above, because it is fetched below as
    // vars_[7].
    vars_.push_back({"t3", {rng_.chance(50), 3}});  // the TRANS-constrained one
    if (rng_.chance(60)) vars_.push_back({"i2", {rng_.chance(50), 2}, true});
    if (rng_.chance(40)) vars_.push_back({"ib", {false, 0}, true});
    std::string text = "MODULE main\nVAR\n";
    for (const Var& v : vars_)
      if (!v.input) text += "  " + v.name + " : " + type_text(v.type) + ";\n";
    bool inputs = false;
    for (const Var& v : vars_) {
      if (!v.input) continue;
      // The section header is written just before the first input, so a model without inputs has
      // no empty IVAR section.
      if (!inputs) text += "IVAR\n";
      inputs = true;
      text += "  " + v.name + " : " + type_text(v.type) + ";\n";
    }
    text += "DEFINE\n";
    for (int i = 0; i < 3; ++i) {
      const WType t = rng_.chance(75) ? any_word(4) : WType{};
      const std::string name = "d" + std::to_string(i);
      // Drawn with neither inputs nor next values, which lets leaf() offer defines in every
      // context. The define is registered only after its body is drawn, so d1 may read d0 but no
      // define can read itself or a later one.
      text += "  " + name + " := " + term(t, 2, Reads{}) + ";\n";
      defines_.push_back({name, t});
    }
    text += "ASSIGN\n";
    Reads step;
    step.inputs = true;
    for (const Var& v : vars_) {
      if (v.input || v.name == "t3") continue;
      // In about one case of five no init is written, which leaves the initial value of that
      // variable free.
      if (rng_.chance(80)) text += "  init(" + v.name + ") := " + constant(v.type) + ";\n";
      text += "  next(" + v.name + ") := " + term(v.type, between(1, 3), step) + ";\n";
    }
    const Var& t3 = vars_[7];
    // Keeps the permission to read inputs and adds next values, which the plain assignments must
    // not read.
    Reads trans = step;
    trans.next = true;
    text += "INIT t3 = " + constant(t3.type) + ";\n";
    text += "TRANS next(t3) = " + term(t3.type, between(1, 3), trans) + ";\n";
    Model m;
    m.seed = seed;
    for (int i = 0; i < 4; ++i) {
      Reads property;
      property.inputs = rng_.chance(30);
      const std::string p = term(WType{}, between(1, 3), property);
      const std::string name = "w" + std::to_string(i);
      text += "INVARSPEC NAME " + name + " := " + p + ";\n";
      text += "LTLSPEC NAME g" + name + " := G (" + p + ");\n";
      m.props.push_back({PropKind::Invar, name, p, "", ""});
      m.props.push_back({PropKind::Ltl, "g" + name, "G (" + p + ")", "AG (" + p + ")", ""});
    }
    m.text = text;
    return m;
  }

 private:
  // What a term may read besides the state variables and defines.
  struct Reads {
    bool inputs = false;
    bool next = false;  // next values of the assigned variables
  };

  // Both ends are included: between(1, 3) is 1 + below(3).
  int between(int lo, int hi) { return lo + rng_.below(hi - lo + 1); }

  WType any_word(int max_width = kMaxWidth) { return {rng_.chance(50), between(1, max_width)}; }

  // Most significant bit first, padded to w digits: v = 5 with w = 4 gives "0101".
  std::string binary_digits(uint64_t v, int w) {
    std::string s;
    for (int i = w - 1; i >= 0; --i) s += ((v >> i) & 1) != 0 ? '1' : '0';
    return s;
  }

  std::string constant(WType t) {
    if (t.w == 0) return rng_.chance(50) ? "TRUE" : "FALSE";
    const uint64_t v = rng_.next() & mask(t.w);
    const std::string w = std::to_string(t.w);
    // Reads the w bits as two's complement by flipping the sign bit and subtracting its weight.
    // For w = 3, v = 5 gives (5 ^ 4) - 4 = -3, and v = 3 gives 7 - 4 = 3.
    const int64_t signed_value = static_cast<int64_t>((v ^ (1ULL << (t.w - 1))) - (1ULL << (t.w - 1)));
    switch (rng_.below(3)) {
      case 0: return std::string(t.sgn ? "0sb" : "0ub") + w + "_" + binary_digits(v, t.w);
      case 1:
        return t.sgn ? "swconst(" + std::to_string(signed_value) + ", " + w + ")"
                     : "uwconst(" + std::to_string(v) + ", " + w + ")";
      default:
        if (!t.sgn) return "0ud" + w + "_" + std::to_string(v);
        if (signed_value >= 0) return "0sd" + w + "_" + std::to_string(v);
        // (The least value has no positive twin to negate.)
        if (-signed_value < (int64_t{1} << (t.w - 1))) return "(-0sd" + w + "_" + std::to_string(-signed_value) + ")";
        // Reached only by the least value: for w = 3 and v = 4 the value is -4, and 4 does not fit
        // in 3 signed bits, so the bits are written out as 0sb3_100.
        return "0sb" + w + "_" + binary_digits(v, t.w);
    }
  }

  // Ends the recursion of boolean() and word(). Picks evenly among the readable names of exactly
  // type t, or writes a constant when there are none and otherwise one time in five.
  std::string leaf(WType t, const Reads& r) {
    std::vector<std::string> choices;
    for (const Var& v : vars_) {
      if (!(v.type == t) || (v.input && !r.inputs)) continue;
      choices.push_back(v.name);
      // next(t3) is never offered, so the TRANS constraint cannot have the value it defines on its
      // right-hand side too.
      if (r.next && !v.input && v.name != "t3") choices.push_back("next(" + v.name + ")");
    }
    for (const Var& d : defines_)
      if (d.type == t) choices.push_back(d.name);
    if (choices.empty() || rng_.chance(20)) return constant(t);
    return choices[static_cast<size_t>(rng_.below(static_cast<int>(choices.size())))];
  }

  std::string term(WType t, int depth, const Reads& r) { return t.w == 0 ? boolean(depth, r) : word(t, depth, r); }

  std::string boolean(int depth, const Reads& r) {
    if (depth <= 0 || rng_.chance(15)) return leaf(WType{}, r);
    switch (rng_.below(7)) {
      case 0:
      case 1: {
        static const char* ops[] = {"=", "!=", "<", "<=", ">", ">="};
        const WType t = any_word(4);
        const char* op = ops[rng_.below(6)];
        // The left operand is drawn in its own statement because C++ does not fix the order in
        // which the operands of + are evaluated.
        const std::string a = word(t, depth - 1, r);
        return "(" + a + " " + op + " " + word(t, depth - 1, r) + ")";
      }
      case 2: {
        static const char* ops[] = {"&", "|", "xor", "->", "<->"};
        const char* op = ops[rng_.below(5)];
        const std::string a = boolean(depth - 1, r);
        return "(" + a + " " + op + " " + boolean(depth - 1, r) + ")";
      }
      case 3: return "(!" + boolean(depth - 1, r) + ")";
      case 4: return "bool(" + word({false, 1}, depth - 1, r) + ")";
      case 5: {
        // A word read as an integer (through the BDD encoding).
        const WType t = any_word(3);
        // The bound stays within the range of the type: for 3 bits, -4 to 3 when signed and 0 to 7
        // when unsigned.
        const std::string n =
            std::to_string(between(t.sgn ? -(1 << (t.w - 1)) : 0, t.sgn ? (1 << (t.w - 1)) - 1 : (1 << t.w) - 1));
        return "(toint(" + word(t, depth - 1, r) + ") <= " + n + ")";
      }
      default: {
        const std::string a = boolean(depth - 1, r);
        const std::string b = boolean(depth - 1, r);
        return "(count(" + a + ", " + b + ", " + boolean(depth - 1, r) + ") = " + std::to_string(between(0, 3)) + ")";
      }
    }
  }

  // Returns a term of exactly type t. Operands are drawn at depth - 1; the cases that do not fit
  // the width draw again at the same depth.
  std::string word(WType t, int depth, const Reads& r) {
    if (depth <= 0 || rng_.chance(15)) return leaf(t, r);
    const int w = t.w;
    auto sub = [&](WType s) { return word(s, depth - 1, r); };
    // Concatenation, bit selection and word1 yield unsigned words, so a signed target needs a cast
    // around them.
    auto as_type = [&](const std::string& unsigned_term) {
      return t.sgn ? "signed(" + unsigned_term + ")" : unsigned_term;
    };
    switch (rng_.below(12)) {
      case 0: {
        const char* op = rng_.chance(50) ? "!" : "-";
        return "(" + std::string(op) + sub(t) + ")";
      }
      case 1:
      case 2: {
        static const char* ops[] = {"&", "|", "xor", "xnor", "->", "<->", "+", "-", "*", "/", "mod"};
        const std::string op = ops[rng_.below(11)];
        const std::string a = sub(t);
        std::string b = sub(t);
        // A divisor that cannot be zero.
        if (op == "/" || op == "mod") b = "(" + b + " | " + (t.sgn ? "0sd" : "0ud") + std::to_string(w) + "_1)";
        return "(" + a + " " + op + " " + b + ")";
      }
      case 3: {
        const char* op = rng_.chance(50) ? "<<" : ">>";
        const std::string a = sub(t);
        // By a constant up to the width, or by an unsigned word that cannot
        // exceed it.
        std::string amount;
        switch (rng_.below(3)) {
          // Two bits hold at most 3, so they are used only from width 3 on; narrower words get a
          // one-bit amount, at most 1.
          case 0: amount = sub({false, w >= 3 ? between(1, 2) : 1}); break;
          case 1: amount = "toint(" + sub({false, w >= 3 ? between(1, 2) : 1}) + ")"; break;
          default: amount = std::to_string(between(0, w)); break;
        }
        return "(" + a + " " + op + " " + amount + ")";
      }
      case 4: {
        if (w < 2) return word(t, depth, r);
        const int left = between(1, w - 1);
        const std::string a = sub({rng_.chance(50), left});
        return as_type("(" + a + " :: " + sub({rng_.chance(50), w - left}) + ")");
      }
      case 5: {
        const WType from{rng_.chance(50), between(w, kMaxWidth)};
        // Keeps the top selected bit inside the operand: for w = 2 out of 5 bits, low is 0 to 3,
        // and low = 3 selects [4:3].
        const int low = between(0, from.w - w);
        return as_type(sub(from) + "[" + std::to_string(low + w - 1) + ":" + std::to_string(low) + "]");
      }
      case 6: {
        if (w < 2) return word(t, depth, r);
        const int k = between(1, w - 1);
        // The operand is k bits short of the target and has the same sign, so extending it by k
        // gives type t again: w = 4 and k = 1 extend a 3-bit word.
        return "extend(" + sub({t.sgn, w - k}) + ", " + std::to_string(k) + ")";
      }
      case 7: return "resize(" + sub({t.sgn, between(1, kMaxWidth)}) + ", " + std::to_string(w) + ")";
      case 8: return std::string(t.sgn ? "signed(" : "unsigned(") + sub({!t.sgn, w}) + ")";
      case 9:
        if (w != 1) return word(t, depth, r);
        return as_type("word1(" + boolean(depth - 1, r) + ")");
      // Takes two of the twelve draws. Both branches have type t, and each written form covers c
      // true and c false, so the expression always has a value.
      default: {
        const std::string c = boolean(depth - 1, r);
        const std::string a = sub(t);
        const std::string b = sub(t);
        switch (rng_.below(3)) {
          case 0: return "(" + c + " ? " + a + " : " + b + ")";
          case 1: return "case " + c + " : " + a + "; !" + c + " : " + b + "; esac";
          default: return "case " + c + " : " + a + "; TRUE : " + b + "; esac";
        }
      }
    }
  }

  Rng rng_;
  std::vector<Var> vars_;
  std::vector<Var> defines_;
};

}  // namespace

Model random_word_model(uint64_t seed) { return WordGenerator(seed).model(seed); }

}  // namespace crosscheck
