// The random SMV model generator (see RandomSmvModel.h). Expressions are
// drawn by type with a depth budget; every value assigned to an integer
// state variable is wrapped into its range (0..7 by "mod 8" over
// expressions without subtraction; other ranges, some below zero, by an
// offset and "mod" of the width), so no model leaves a variable's range.
// Sets of values ("one of these") stand in initial and next assignments
// and in single branches of cases, over all three types, with the
// variable itself, its successor or an input among the values.
// Word variables (signed and unsigned, of 2 to 5 bits) come from a stream of
// their own too: they are declared beside the others, assigned through
// word arithmetic, bitwise operators, shifts, extraction and
// concatenation, and read by properties of their own.
#include "RandomSmvModel.h"

#include <algorithm>
#include <regex>
#include <sstream>

namespace crosscheck {
namespace {

enum class Ty { Bool, Enum, Int };

struct Var {
  std::string name;
  Ty ty;
  std::vector<std::string> values;  // enumerative domain
  int hi = 7;                       // integer range 0..hi
  bool input = false;
  bool frozen = false;              // FROZENVAR: keeps its initial value
  int lo = 0;                       // integer range lo..hi
  bool counter = false;             // counts up to hi under a guard
};

// A value of an integer variable's range.
std::string const_of(Rng& rng, const Var& v) { return std::to_string(v.lo + rng.below(v.hi - v.lo + 1)); }

// An integer expression brought into the variable's range (an expression
// over variables that go below zero is moved above it first).
std::string wrap(const Var& v, const std::string& e, bool negatives) {
  if (v.lo == 0 && v.hi == 7 && !negatives) return "(" + e + ") mod 8";
  return "(" + std::to_string(v.lo) + " + ((" + e + ") + 64) mod " + std::to_string(v.hi - v.lo + 1) + ")";
}

const std::vector<std::string> kEnumValues = {"s0", "s1", "s2", "s3"};

class Generator {
 public:
  // The sets of values come from a stream of their own, so that every
  // other draw (and so the rest of each seed's model) stays as it was.
  explicit Generator(uint64_t seed)
      : rng_(seed),
        sets_(seed ^ 0x5E75E75E75E75E75ULL),
        words_(seed ^ 0x3A7D3A7D3A7D3A7DULL),
        more_(seed ^ 0x40AE40AE40AE40AEULL),
        extra_(seed ^ 0x6A1B6A1B6A1B6A1BULL),
        ranges_(seed ^ 0x2C9F2C9F2C9F2C9FULL),
        wider_(seed ^ 0x11E211E211E211E2ULL),
        bounded_(seed ^ 0x7B0D7B0D7B0D7B0DULL) {}

  Model run();

 private:
  // Which symbols an expression may read.
  struct Scope {
    bool inputs = false;   // IVARs
    bool defines = true;   // DEFINEs
    bool next = false;     // next(state variable), in TRANS
    bool nonneg = false;   // no subtraction (values assigned to variables)
  };

  std::vector<const Var*> vars_of(Ty ty, const Scope& s) const {
    std::vector<const Var*> out;
    for (const Var& v : vars_)
      if (v.ty == ty && (!v.input || s.inputs)) out.push_back(&v);
    return out;
  }
  std::string ref(const Var& v, const Scope& s) {
    if (s.next && !v.input && rng_.chance(30)) return "next(" + v.name + ")";
    return v.name;
  }

  std::string int_expr(int depth, const Scope& s);
  std::string bool_expr(int depth, const Scope& s);
  std::string enum_value_expr(const Var& v, int depth, const Scope& s);
  std::string atom(const Scope& s);
  std::string assigned_value(const Var& v, const Scope& s);

  // LTL formulas; ctl/psl are filled when the formula has such a twin.
  struct Ltl {
    std::string ltl, ctl, psl;
    bool past = false;
  };
  Ltl ctl_like(int depth);
  Ltl general_ltl(int depth);
  std::string prop_atom() {
    if (has_inputs_ && rng_.chance(8)) {
      Scope s;
      s.inputs = true;
      s.defines = false;
      return bool_expr(1, s);
    }
    return rng_.chance(70) ? simple_atom() : bool_expr(1, Scope{});
  }
  std::string simple_atom();
  // A set of values holding the value (with another value of the
  // variable's type: a constant, the variable itself, its successor, an
  // input), sometimes only in one branch of a case; the value itself when
  // the set stream says no or the value is a set already.
  std::string with_set(const Var& v, const std::string& value, bool in_next, int percent);
  std::string other_value(const Var& v, bool in_next);

  // Words: a variable or input of a fixed width and signedness.
  struct Word {
    std::string name;
    int width;
    bool is_signed;
    bool input;
  };
  std::string word_const(int width, bool is_signed);
  std::string word_expr(int width, bool is_signed, int depth, bool inputs);
  std::string word_bool(int depth, bool inputs);
  void add_words(std::ostream& decls, std::ostream& assign, Model& m);
  // Now and then: a count of conditions and an array of expressions as
  // DEFINEs, and properties over them and over next() of a frozen
  // variable (all drawn from the stream more_).
  void add_more(std::ostream& out, Model& m);
  // Now and then (from the stream extra_): an array variable of a small
  // range, read at constant and variable indices; conversions between the
  // words and the integers and booleans (toint, word1, bool, extend);
  // membership in sets of values and their unions, in properties.
  void add_extra(std::ostream& out, Model& m);
  // From the stream ranges_: a range of an integer variable's values
  // (lo..hi inside its own range), which initial and next assignments
  // take now and then, alone or in one branch of a case; and properties
  // over membership in ranges, over words shifted by a variable amount and
  // over word division and remainder by constants.
  std::string sub_range(const Var& v);
  std::string with_range(const Var& v, const std::string& value, bool in_next);
  void add_ranges(std::ostream& out, Model& m);
  // From the stream wider_: an instance of a module with parameters (now
  // and then inside a second module), an enumerative variable sharing
  // values with the others and moved by a TRANS whose case conditions
  // read next(), an array of words, an input read through a DEFINE,
  // properties of CTL alone (existential, nested and bounded operators),
  // and LTL properties with PSL twins written as suffix implications of
  // sequences or as ranged next operators. The modules go to modules.
  void add_wider(std::ostream& out, std::ostream& modules, Model& m);
  // From the stream bounded_: LTL properties with bounded temporal
  // operators (G and F over a range of steps ahead, with their bounded CTL
  // and ranged PSL next twins, alone or under G; O and H over a range of
  // steps back, of LTL alone).
  void add_bounded(Model& m);

  Rng rng_;
  Rng sets_;
  Rng words_;
  Rng more_;
  Rng extra_;
  Rng ranges_;
  Rng wider_;
  Rng bounded_;
  std::vector<Word> words_vars_;
  std::vector<Var> vars_;
  std::vector<std::string> int_defines_, bool_defines_;
  size_t state_count_ = 0;
  bool negatives_ = false;  // some integer variable goes below zero
  bool has_inputs_ = false;
};

std::string Generator::int_expr(int depth, const Scope& s) {
  int r = depth <= 0 ? rng_.below(3) : rng_.below(12);
  auto ints = vars_of(Ty::Int, s);
  switch (r) {
    case 0:
    case 1:
    case 9:
    case 10:
      if (!ints.empty() && rng_.chance(85)) return ref(*rng_.pick(ints), s);
      [[fallthrough]];
    case 2:
      if (s.defines && !int_defines_.empty() && rng_.chance(40)) return rng_.pick(int_defines_);
      return std::to_string(rng_.below(8));
    case 3:
    case 4:
      return "(" + int_expr(depth - 1, s) + " + " + int_expr(depth - 1, s) + ")";
    case 5:
      return "(" + int_expr(depth - 1, s) + " * " + std::to_string(1 + rng_.below(3)) + ")";
    case 6:
      return "(" + int_expr(depth - 1, s) + " mod " + std::to_string(2 + rng_.below(3)) + ")";
    case 7:
      if (!s.nonneg) return "(" + int_expr(depth - 1, s) + " - " + int_expr(depth - 1, s) + ")";
      return "(" + int_expr(depth - 1, s) + " / " + std::to_string(1 + rng_.below(3)) + ")";
    default:
      return "case " + atom(s) + " : " + int_expr(depth - 1, s) + "; TRUE : " +
             int_expr(depth - 1, s) + "; esac";
  }
}

std::string Generator::enum_value_expr(const Var& v, int depth, const Scope& s) {
  int r = depth <= 0 ? 0 : rng_.below(4);
  if (r == 1) {
    for (const Var& w : vars_)
      if (w.ty == Ty::Enum && &w != &v && w.values == v.values && (!w.input || s.inputs)) return ref(w, s);
  }
  if (r == 2)
    return "case " + bool_expr(depth - 1, s) + " : " + enum_value_expr(v, depth - 1, s) + "; TRUE : " +
           enum_value_expr(v, depth - 1, s) + "; esac";
  return rng_.pick(v.values);
}

std::string Generator::atom(const Scope& s) {
  int r = rng_.below(10);
  auto bools = vars_of(Ty::Bool, s);
  auto enums = vars_of(Ty::Enum, s);
  if (r < 3 && !bools.empty()) return ref(*rng_.pick(bools), s);
  if (r == 3 && s.defines && !bool_defines_.empty()) return rng_.pick(bool_defines_);
  if (r < 6 && !enums.empty()) {
    const Var& e = *rng_.pick(enums);
    return ref(e, s) + (rng_.chance(70) ? " = " : " != ") + enum_value_expr(e, 1, s);
  }
  if (r == 9 && rng_.chance(20)) return rng_.chance(50) ? "TRUE" : "FALSE";
  static const char* cmp[] = {" < ", " <= ", " = ", " != ", " > ", " >= "};
  return int_expr(1, s) + cmp[rng_.below(6)] + int_expr(1, s);
}

// A state variable against a constant, or a boolean variable.
std::string Generator::simple_atom() {
  const Var& v = vars_[static_cast<size_t>(rng_.below(static_cast<int>(state_count_)))];
  static const char* cmp[] = {" < ", " <= ", " = ", " != ", " > ", " >= "};
  switch (v.ty) {
    case Ty::Bool:
      return rng_.chance(70) ? v.name : "!" + v.name;
    case Ty::Enum:
      return v.name + (rng_.chance(70) ? " = " : " != ") + rng_.pick(v.values);
    case Ty::Int:
      return v.name + cmp[rng_.below(6)] + std::to_string(v.lo + rng_.below(v.hi - v.lo + 2));
  }
  return "TRUE";
}

std::string Generator::bool_expr(int depth, const Scope& s) {
  if (depth <= 0) return atom(s);
  switch (rng_.below(9)) {
    case 0:
      return "!(" + bool_expr(depth - 1, s) + ")";
    case 1:
      return "(" + bool_expr(depth - 1, s) + " & " + bool_expr(depth - 1, s) + ")";
    case 2:
      return "(" + bool_expr(depth - 1, s) + " | " + bool_expr(depth - 1, s) + ")";
    case 3: {
      static const char* op[] = {" xor ", " -> ", " <-> "};
      return "(" + bool_expr(depth - 1, s) + op[rng_.below(3)] + bool_expr(depth - 1, s) + ")";
    }
    case 4:
      return "case " + bool_expr(depth - 1, s) + " : " + bool_expr(depth - 1, s) + "; TRUE : " +
             bool_expr(depth - 1, s) + "; esac";
    default:
      return atom(s);
  }
}

// The right-hand side of next(v) := ... or v := ... for a state variable.
std::string Generator::assigned_value(const Var& v, const Scope& s) {
  switch (v.ty) {
    case Ty::Bool:
      if (rng_.chance(10)) return "{TRUE, FALSE}";
      return bool_expr(2, s);
    case Ty::Enum:
      if (rng_.chance(15)) return "{" + v.values[0] + ", " + rng_.pick(v.values) + "}";
      return enum_value_expr(v, 2, s);
    case Ty::Int: {
      Scope ns = s;
      ns.nonneg = true;
      if (rng_.chance(10))
        return "{" + const_of(rng_, v) + ", " + const_of(rng_, v) + "}";
      int r = rng_.below(4);
      if (r == 0) return wrap(v, v.name + " + 1", negatives_);
      if (r == 1)
        return "case " + bool_expr(1, s) + " : " + wrap(v, int_expr(1, ns), negatives_) + "; TRUE : " + v.name + "; esac";
      return wrap(v, int_expr(2, ns), negatives_);
    }
  }
  return "";
}

std::string Generator::other_value(const Var& v, bool in_next) {
  switch (v.ty) {
    case Ty::Bool:
      if (in_next && sets_.chance(40)) return "!" + v.name;
      if (in_next && sets_.chance(30)) {
        for (const Var& w : vars_)
          if (w.input && w.ty == Ty::Bool) return w.name;
      }
      return sets_.chance(50) ? "TRUE" : "FALSE";
    case Ty::Enum:
      if (in_next && sets_.chance(30)) return v.name;
      return sets_.pick(v.values);
    case Ty::Int:
      if (in_next && sets_.chance(30)) return v.name;
      if (in_next && sets_.chance(30)) return wrap(v, v.name + " + 1", negatives_);
      if (in_next && sets_.chance(20)) {
        for (const Var& w : vars_)
          if (w.input && w.ty == Ty::Int) return wrap(v, w.name, negatives_);
      }
      return const_of(sets_, v);
  }
  return "TRUE";
}

std::string Generator::with_set(const Var& v, const std::string& value, bool in_next, int percent) {
  if (!sets_.chance(percent) || value.empty() || value[0] == '{') return value;
  std::string set = "{" + value + ", " + other_value(v, in_next) + "}";
  if (!in_next || sets_.chance(50)) return set;
  // Only one branch of a case chooses; a boolean variable or input guards it.
  std::string guard = "TRUE";
  for (const Var& w : vars_)
    if (w.ty == Ty::Bool && sets_.chance(50)) guard = w.name;
  return sets_.chance(50) ? "case " + guard + " : " + set + "; TRUE : " + value + "; esac"
                          : "case " + guard + " : " + value + "; TRUE : " + set + "; esac";
}

Generator::Ltl Generator::ctl_like(int depth) {
  if (depth <= 0 || rng_.chance(20)) {
    std::string p = prop_atom();
    return {p, p, p};
  }
  switch (rng_.below(7)) {
    case 0: {
      Ltl a = ctl_like(depth - 1);
      return {"G (" + a.ltl + ")", "AG (" + a.ctl + ")", "always (" + a.psl + ")"};
    }
    case 1: {
      Ltl a = ctl_like(depth - 1);
      return {"X (" + a.ltl + ")", "AX (" + a.ctl + ")", "next! (" + a.psl + ")"};
    }
    case 2: {
      std::string p = prop_atom();
      return {"F (" + p + ")", "AF (" + p + ")", "eventually! (" + p + ")"};
    }
    case 3: {
      std::string p = prop_atom(), q = prop_atom();
      return {"((" + p + ") U (" + q + "))", "A [ (" + p + ") U (" + q + ") ]", "((" + p + ") until! (" + q + "))"};
    }
    case 4: {
      Ltl a = ctl_like(depth - 1), b = ctl_like(depth - 1);
      return {"((" + a.ltl + ") & (" + b.ltl + "))", "((" + a.ctl + ") & (" + b.ctl + "))",
              "((" + a.psl + ") & (" + b.psl + "))"};
    }
    case 5: {
      std::string p = prop_atom();
      Ltl a = ctl_like(depth - 1);
      return {"((" + p + ") -> (" + a.ltl + "))", "((" + p + ") -> (" + a.ctl + "))",
              "((" + p + ") -> (" + a.psl + "))"};
    }
    default: {
      std::string p = prop_atom();
      return {"G (F (" + p + "))", "AG (AF (" + p + "))", "always (eventually! (" + p + "))"};
    }
  }
}

Generator::Ltl Generator::general_ltl(int depth) {
  if (depth <= 0 || rng_.chance(15)) return {prop_atom(), "", ""};
  static const char* unary[] = {"G", "F", "X", "!", "Y", "O", "H", "Z"};
  static const char* binary[] = {"U", "V", "&", "|", "->", "S", "T"};
  if (rng_.chance(50)) {
    int i = rng_.below(8);
    Ltl a = general_ltl(depth - 1);
    return {std::string(unary[i]) + " (" + a.ltl + ")", "", "", a.past || i >= 4};
  }
  int i = rng_.below(7);
  Ltl a = general_ltl(depth - 1), b = general_ltl(depth - 1);
  return {"((" + a.ltl + ") " + binary[i] + " (" + b.ltl + "))", "", "", a.past || b.past || i >= 5};
}

std::string Generator::word_const(int width, bool is_signed) {
  if (!is_signed) return "0ud" + std::to_string(width) + "_" + std::to_string(words_.below(1 << width));
  const int half = 1 << (width - 1);
  const int k = words_.below(half);
  return std::string(words_.chance(40) ? "-" : "") + "0sd" + std::to_string(width) + "_" + std::to_string(k);
}

// A word expression of the given width and signedness over the word
// variables (and inputs, when allowed) and the boolean state variables.
std::string Generator::word_expr(int width, bool is_signed, int depth, bool inputs) {
  std::vector<const Word*> same, unsigned_words;
  for (const Word& w : words_vars_) {
    if (w.input && !inputs) continue;
    if (w.width == width && w.is_signed == is_signed) same.push_back(&w);
    if (!w.is_signed) unsigned_words.push_back(&w);
  }
  const int r = depth <= 0 ? words_.below(2) : words_.below(11);
  switch (r) {
    case 0:
      if (!same.empty() && words_.chance(80)) return words_.pick(same)->name;
      return word_const(width, is_signed);
    case 1:
      return word_const(width, is_signed);
    case 2:
    case 3: {
      static const char* op[] = {" + ", " - ", " * ", " & ", " | ", " xor "};
      return "(" + word_expr(width, is_signed, depth - 1, inputs) + op[words_.below(6)] +
             word_expr(width, is_signed, depth - 1, inputs) + ")";
    }
    case 4:
      return "!(" + word_expr(width, is_signed, depth - 1, inputs) + ")";
    case 5:
      return "(" + word_expr(width, is_signed, depth - 1, inputs) + (words_.chance(50) ? " << " : " >> ") +
             std::to_string(words_.below(width)) + ")";
    case 6:
      return "case " + word_bool(depth - 1, inputs) + " : " + word_expr(width, is_signed, depth - 1, inputs) +
             "; TRUE : " + word_expr(width, is_signed, depth - 1, inputs) + "; esac";
    case 7:
    case 8: {
      // Another (unsigned) word brought to this width: its low bits, or
      // widened by zeros or by a concatenation.
      if (unsigned_words.empty()) return word_expr(width, is_signed, depth - 1, inputs);
      const Word& u = *words_.pick(unsigned_words);
      std::string e;
      if (u.width > width) {
        const int lo = words_.below(u.width - width + 1);
        e = u.name + "[" + std::to_string(lo + width - 1) + ":" + std::to_string(lo) + "]";
      } else if (u.width == width) {
        e = u.name;
      } else if (words_.chance(50)) {
        e = "extend(" + u.name + ", " + std::to_string(width - u.width) + ")";
      } else {
        e = "(" + word_const(width - u.width, false) + " :: " + u.name + ")";
      }
      return is_signed ? "signed(" + e + ")" : e;
    }
    default:
      if (is_signed && words_.chance(50)) return "-(" + word_expr(width, is_signed, depth - 1, inputs) + ")";
      return word_expr(width, is_signed, depth - 1, inputs);
  }
}

// A boolean over words: a comparison of two words of one type, a bit of a
// word, or a boolean state variable.
std::string Generator::word_bool(int depth, bool inputs) {
  std::vector<const Word*> pool;
  for (const Word& w : words_vars_)
    if (!w.input || inputs) pool.push_back(&w);
  const int r = words_.below(10);
  if (r < 6) {
    const Word& w = *words_.pick(pool);
    static const char* cmp[] = {" < ", " <= ", " = ", " != ", " > ", " >= "};
    return "(" + w.name + cmp[words_.below(6)] + word_expr(w.width, w.is_signed, depth, inputs) + ")";
  }
  if (r < 8) {
    const Word& w = *words_.pick(pool);
    const std::string bit = std::to_string(words_.below(w.width));
    return "(" + w.name + "[" + bit + ":" + bit + "] = 0ud1_" + std::to_string(words_.below(2)) + ")";
  }
  if (r == 8 && depth > 0)
    return "(" + word_bool(depth - 1, inputs) + (words_.chance(50) ? " & " : " | ") + word_bool(depth - 1, inputs) + ")";
  for (const Var& v : vars_)
    if (v.ty == Ty::Bool && !v.input && words_.chance(50)) return v.name;
  return "(" + pool.front()->name + " = " + pool.front()->name + ")";
}

// Now and then, word variables with their assignments and properties.
void Generator::add_words(std::ostream& decls, std::ostream& assign, Model& m) {
  if (!words_.chance(35)) return;
  const int n = 1 + words_.below(2);
  for (int i = 0; i < n; ++i)
    words_vars_.push_back({"w" + std::to_string(i), 2 + words_.below(4), words_.chance(35), false});
  if (words_.chance(40)) words_vars_.push_back({"iw", 2 + words_.below(4), false, true});
  decls << "VAR\n";
  for (const Word& w : words_vars_) {
    if (w.input) decls << "IVAR\n";
    decls << "  " << w.name << " : " << (w.is_signed ? "signed" : "unsigned") << " word[" << w.width << "];\n";
  }
  for (const Word& w : words_vars_) {
    if (w.input) continue;
    if (words_.chance(85)) assign << "  init(" << w.name << ") := " << word_const(w.width, w.is_signed) << ";\n";
    if (words_.chance(90))
      assign << "  next(" << w.name << ") := " << word_expr(w.width, w.is_signed, 2, true) << ";\n";
  }
  const int nprops = 1 + words_.below(2);
  for (int i = 0; i < nprops; ++i) {
    const std::string text = word_bool(1, false);
    const std::string name = "winv" + std::to_string(i);
    m.props.push_back({PropKind::Invar, name, text, "", ""});
    if (words_.chance(40))
      m.props.push_back({PropKind::Ltl, "gw" + std::to_string(i), "G (" + text + ")", "AG (" + text + ")",
                         "always (" + text + ")"});
  }
  if (words_.chance(40)) {
    const std::string p = word_bool(0, false);
    m.props.push_back({PropKind::Ltl, "fw", "G (F (" + p + "))", "AG (AF (" + p + "))",
                       "always (eventually! (" + p + "))"});
  }
}

void Generator::add_more(std::ostream& out, Model& m) {
  // The expressions below draw from more_ in place of the main stream.
  std::swap(rng_, more_);
  std::ostringstream defs;
  std::vector<Property> props;
  if (rng_.chance(25)) {
    const int n = 2 + rng_.below(3);
    std::string args;
    for (int i = 0; i < n; ++i) args += (i ? ", " : "") + (rng_.chance(50) ? simple_atom() : bool_expr(1, Scope{}));
    defs << "  k0 := count(" << args << ");\n";
    props.push_back({PropKind::Invar, "kinv", "k0 " + std::string(rng_.chance(50) ? "<= " : "!= ") +
                                                   std::to_string(rng_.below(n + 1)),
                     "", ""});
    const std::string p = "k0 >= " + std::to_string(1 + rng_.below(n));
    props.push_back({PropKind::Ltl, "kltl", "G (F (" + p + "))", "AG (AF (" + p + "))",
                     "always (eventually! (" + p + "))"});
  }
  if (rng_.chance(25)) {
    Scope s;
    s.nonneg = true;
    defs << "  da := [" << int_expr(1, s) << ", " << int_expr(1, s) << ", " << int_expr(0, s) << "];\n";
    // An element read at a constant index or, over a variable that does
    // not go below zero, at that variable modulo the size.
    std::string index = std::to_string(rng_.below(3));
    for (size_t i = 0; i < state_count_; ++i)
      if (vars_[i].ty == Ty::Int && vars_[i].lo >= 0 && rng_.chance(50)) index = "(" + vars_[i].name + " mod 3)";
    static const char* cmp[] = {" < ", " <= ", " = ", " != ", " > ", " >= "};
    const std::string a = "da[" + index + "]" + cmp[rng_.below(6)] + std::to_string(rng_.below(8));
    const std::string b = "da[" + std::to_string(rng_.below(3)) + "] != da[" + std::to_string(rng_.below(3)) + "]";
    props.push_back({PropKind::Invar, "dainv", "(" + a + " | " + b + ")", "", ""});
    props.push_back({PropKind::Ltl, "daltl", "G ((" + b + ") -> X (" + a + "))", "AG ((" + b + ") -> AX (" + a + "))",
                     "always ((" + b + ") -> next! (" + a + "))"});
  }
  for (size_t i = 0; i < state_count_; ++i) {
    const Var& f = vars_[i];
    if (!f.frozen || !rng_.chance(60)) continue;
    // next() of a frozen variable is its value; beside it a next() of a
    // state variable, read by the invariant and LTL engines.
    std::string other = f.name;
    for (size_t k = 0; k < state_count_; ++k)
      if (!vars_[k].frozen && vars_[k].ty == f.ty && (f.ty != Ty::Enum || vars_[k].values == f.values) && rng_.chance(50))
        other = vars_[k].name;
    props.push_back({PropKind::Invar, "fzinv", "(next(" + f.name + ") = " + f.name + " | next(" + other + ") = " + f.name + ")", "", ""});
    props.push_back({PropKind::Ltl, "fzltl", "G (next(" + f.name + ") = " + f.name + ")", "", ""});
    props.push_back({PropKind::Ltl, "fzltl2", "G ((" + simple_atom() + ") -> X (next(" + f.name + ") != " + other + "))", "", ""});
  }
  std::swap(rng_, more_);
  if (!defs.str().empty()) out << "DEFINE\n" << defs.str();
  m.props.insert(m.props.end(), props.begin(), props.end());
}

void Generator::add_extra(std::ostream& out, Model& m) {
  std::swap(rng_, extra_);
  std::ostringstream decls, assign;
  std::vector<Property> props;
  static const char* cmp[] = {" < ", " <= ", " = ", " != ", " > ", " >= "};
  std::vector<const Var*> ints, bools;
  for (size_t i = 0; i < state_count_; ++i) {
    if (vars_[i].ty == Ty::Int && vars_[i].lo >= 0) ints.push_back(&vars_[i]);
    if (vars_[i].ty == Ty::Bool) bools.push_back(&vars_[i]);
  }
  if (rng_.chance(20)) {
    // ar[0], ar[1] in 0..3: one counts under a guard, one copies the other
    // or takes a value of the rest of the model.
    decls << "VAR\n  ar : array 0..1 of 0..3;\n";
    assign << "  init(ar[0]) := " << rng_.below(4) << ";\n";
    if (rng_.chance(70)) assign << "  init(ar[1]) := " << rng_.below(4) << ";\n";
    assign << "  next(ar[0]) := case " << bool_expr(1, Scope{}) << " : (ar[0] + 1) mod 4; TRUE : ar[0]; esac;\n";
    if (rng_.chance(60) || ints.empty())
      assign << "  next(ar[1]) := ar[0];\n";
    else
      assign << "  next(ar[1]) := (" << rng_.pick(ints)->name << ") mod 4;\n";
    std::string index = std::to_string(rng_.below(2));
    if (!ints.empty() && rng_.chance(50)) index = "(" + rng_.pick(ints)->name + " mod 2)";
    const std::string a = "ar[" + index + "]" + cmp[rng_.below(6)] + std::to_string(rng_.below(4));
    props.push_back({PropKind::Invar, "arinv", "(" + a + " | ar[0] = ar[1])", "", ""});
    const std::string g = "ar[0] = " + std::to_string(rng_.below(4));
    props.push_back({PropKind::Ltl, "arltl", "G (F (" + g + "))", "AG (AF (" + g + "))",
                     "always (eventually! (" + g + "))"});
  }
  if (!words_vars_.empty() && rng_.chance(50)) {
    std::vector<const Word*> state_words;
    for (const Word& w : words_vars_)
      if (!w.input) state_words.push_back(&w);
    if (!state_words.empty()) {
      const Word& w = *rng_.pick(state_words);
      std::string conv = "toint(" + w.name + ")";
      // a boolean through a one-bit word, widened to the word's width
      if (!bools.empty() && !w.is_signed && rng_.chance(40))
        conv = "toint(" + w.name + " + extend(word1(" + rng_.pick(bools)->name + "), " +
               std::to_string(w.width - 1) + "))";
      const std::string other = ints.empty() ? std::to_string(rng_.below(8)) : rng_.pick(ints)->name;
      const std::string text = "(" + conv + cmp[rng_.below(6)] + other + " | bool(" + w.name + "[0:0]))";
      props.push_back({PropKind::Invar, "cvinv", text, "", ""});
      props.push_back({PropKind::Ltl, "cvltl", "G (" + text + ")", "AG (" + text + ")", "always (" + text + ")"});
      if (rng_.chance(50)) {
        // an integer that sums the word's low bits, and a resized copy
        const int hi = rng_.below(std::min(w.width, 3));
        decls << "VAR\n  xw : 0..7;\n";
        assign << "  init(xw) := " << rng_.below(8) << ";\n";
        assign << "  next(xw) := (xw + toint(" << w.name << "[" << hi << ":0])) mod 8;\n";
        const std::string r = "resize(" + w.name + ", " + std::to_string(1 + rng_.below(6)) + ")";
        // (a one-bit signed word holds 0 and -1 only)
        const int value = rng_.below(2);
        const std::string t = "(xw " + std::string(cmp[rng_.below(6)]) + std::to_string(rng_.below(8)) + " | " + r +
                              " = " + (w.is_signed ? "swconst(" + std::to_string(-value) : "uwconst(" +
                              std::to_string(value)) + ", " + r.substr(r.rfind(", ") + 2, 1) + ") | sizeof(" +
                              w.name + ") != " + std::to_string(w.width) + ")";
        props.push_back({PropKind::Invar, "xwinv", t, "", ""});
      }
    }
  }
  if (rng_.chance(30)) {
    // membership in a set of values, or in a union of two
    const Var& v = vars_[static_cast<size_t>(rng_.below(static_cast<int>(state_count_)))];
    auto value = [&]() -> std::string {
      switch (v.ty) {
        case Ty::Bool:
          return rng_.chance(50) ? "TRUE" : "FALSE";
        case Ty::Enum:
          return rng_.pick(v.values);
        case Ty::Int:
          return const_of(rng_, v);
      }
      return "TRUE";
    };
    std::string set = "{" + value() + ", " + value() + "}";
    if (rng_.chance(50)) set = "(" + set + " union {" + value() + "})";
    const std::string text = "(" + v.name + " in " + set + ")";
    props.push_back({PropKind::Invar, "ininv", "(" + text + " | " + simple_atom() + ")", "", ""});
    props.push_back({PropKind::Ltl, "inltl", "G (F " + text + ")", "AG (AF " + text + ")",
                     "always (eventually! " + text + ")"});
  }
  std::swap(rng_, extra_);
  out << decls.str();
  if (!assign.str().empty()) out << "ASSIGN\n" << assign.str();
  m.props.insert(m.props.end(), props.begin(), props.end());
}

std::string Generator::sub_range(const Var& v) {
  const int span = v.hi - v.lo;
  const int a = v.lo + ranges_.below(span);
  const int b = a + 1 + ranges_.below(v.hi - a);
  return std::to_string(a) + ".." + std::to_string(b);
}

std::string Generator::with_range(const Var& v, const std::string& value, bool in_next) {
  if (v.ty != Ty::Int || !ranges_.chance(in_next ? 14 : 10)) return value;
  const std::string range = sub_range(v);
  if (!in_next || ranges_.chance(30)) return range;
  // One branch of a case takes the range: under a boolean variable or
  // input, or a comparison of the variable itself.
  std::string guard = v.name + " < " + std::to_string(v.lo + 1 + ranges_.below(v.hi - v.lo));
  for (const Var& w : vars_)
    if (w.ty == Ty::Bool && ranges_.chance(40)) guard = w.name;
  return ranges_.chance(50) ? "case " + guard + " : " + range + "; TRUE : " + value + "; esac"
                            : "case " + guard + " : " + value + "; TRUE : " + range + "; esac";
}

void Generator::add_ranges(std::ostream& out, Model& m) {
  static const char* cmp[] = {" < ", " <= ", " = ", " != ", " > ", " >= "};
  std::vector<const Var*> ints;
  for (size_t i = 0; i < state_count_; ++i)
    if (vars_[i].ty == Ty::Int) ints.push_back(&vars_[i]);
  if (!ints.empty() && ranges_.chance(30)) {
    const Var& x = *ranges_.pick(ints);
    const Var& y = *ranges_.pick(ints);
    std::string in_x = "(" + x.name + " in " + sub_range(x) + ")";
    if (ranges_.chance(40)) in_x = "(" + x.name + " in (" + sub_range(x) + " union {" + const_of(ranges_, x) + "}))";
    const std::string in_y = "(" + y.name + " in " + sub_range(y) + ")";
    m.props.push_back({PropKind::Invar, "rginv", "(" + in_x + " | " + in_y + ")", "", ""});
    m.props.push_back({PropKind::Ltl, "rgltl", "G (" + in_x + " -> X " + in_y + ")", "AG (" + in_x + " -> AX " + in_y + ")",
                       "always (" + in_x + " -> next! " + in_y + ")"});
  }
  std::vector<const Word*> words;
  for (const Word& w : words_vars_)
    if (!w.input) words.push_back(&w);
  if (!words.empty() && ranges_.chance(50)) {
    const Word& w = *ranges_.pick(words);
    // A shift by a variable amount in 0..width: an integer variable
    // modulo width + 1, or a bit of a word.
    std::string amount = "0ud1_1";
    for (const Var* x : ints)
      if (x->lo >= 0 && ranges_.chance(60)) amount = "(" + x->name + " mod " + std::to_string(w.width + 1) + ")";
    for (const Word& u : words_vars_)
      if (!u.is_signed && ranges_.chance(30)) amount = u.name + "[0:0]";
    const std::string shifted = "(" + w.name + (ranges_.chance(50) ? " << " : " >> ") + amount + ")";
    // Division and remainder by a constant other than zero.
    const std::string divisor = w.is_signed ? (ranges_.chance(30) ? "-" : "") + std::string("0sd") + std::to_string(w.width) +
                                                  "_" + std::to_string(1 + ranges_.below((1 << (w.width - 1)) - 1))
                                            : "0ud" + std::to_string(w.width) + "_" +
                                                  std::to_string(1 + ranges_.below((1 << w.width) - 1));
    const std::string quotient = "(" + w.name + (ranges_.chance(50) ? " / " : " mod ") + divisor + ")";
    const std::string a = "(" + shifted + cmp[ranges_.below(6)] + w.name + ")";
    // (A constant of the word's type, drawn from this stream.)
    auto constant = [&]() {
      if (!w.is_signed) return "0ud" + std::to_string(w.width) + "_" + std::to_string(ranges_.below(1 << w.width));
      return std::string(ranges_.chance(40) ? "-" : "") + "0sd" + std::to_string(w.width) + "_" +
             std::to_string(ranges_.below(1 << (w.width - 1)));
    };
    const std::string b = "(" + quotient + cmp[ranges_.below(6)] + constant() + ")";
    out << "DEFINE\n  wq := " << quotient << ";\n";
    m.props.push_back({PropKind::Invar, "wsinv", "(" + a + " | " + b + ")", "", ""});
    m.props.push_back({PropKind::Ltl, "wsltl", "G (F (wq = " + constant() + " | " + a + "))", "",
                       ""});
    // A rotation by a constant (a concatenation of the word's two parts),
    // an equivalence written with xnor, and a conditional written with ? :.
    if (ranges_.chance(60)) {
      const int k = 1 + ranges_.below(w.width - 1);
      std::string rotated = "(" + w.name + "[" + std::to_string(w.width - 1 - k) + ":0] :: " + w.name + "[" +
                            std::to_string(w.width - 1) + ":" + std::to_string(w.width - k) + "])";
      if (w.is_signed) rotated = "signed" + rotated;
      std::string flag = "TRUE";
      for (size_t i = 0; i < state_count_; ++i)
        if (vars_[i].ty == Ty::Bool && ranges_.chance(60)) flag = vars_[i].name;
      const std::string text = "((" + rotated + cmp[ranges_.below(6)] + "(" + flag + " ? " + w.name + " : " + constant() +
                               ")) xnor (" + w.name + " = " + constant() + "))";
      m.props.push_back({PropKind::Invar, "wrinv", text, "", ""});
      // (No PSL twin: the rotation's bit selections have no PSL form here.)
      m.props.push_back({PropKind::Ltl, "wrltl", "G (" + text + ")", "AG (" + text + ")", ""});
    }
  }
}

void Generator::add_wider(std::ostream& out, std::ostream& modules, Model& m) {
  std::swap(rng_, wider_);
  static const char* cmp[] = {" < ", " <= ", " = ", " != ", " > ", " >= "};
  std::ostringstream decls, assign, constraints;  // (each declaration with its section)
  std::vector<Property> props;
  const Var* enum_var = nullptr;  // a state variable over s0, s1, ...
  const Var* bool_var = nullptr;
  const Var* int_var = nullptr;   // one that does not go below zero
  for (size_t i = 0; i < state_count_; ++i) {
    const Var& v = vars_[i];
    if (v.ty == Ty::Enum && (enum_var == nullptr || rng_.chance(50))) enum_var = &v;
    if (v.ty == Ty::Bool && (bool_var == nullptr || rng_.chance(50))) bool_var = &v;
    if (v.ty == Ty::Int && v.lo >= 0 && (int_var == nullptr || rng_.chance(50))) int_var = &v;
  }
  // Atoms over the instances and variables drawn here, read by the
  // properties below beside the model's own.
  std::vector<std::string> atoms;
  std::string context_min;  // a COMPUTE in the instance's context
  if (rng_.chance(35)) {
    // A module with a boolean and a number as parameters; sometimes two
    // of its instances inside a second module, the one read by the other.
    modules << "MODULE cell(go, lim)\nVAR\n  v : 0..3;\n  st : {s1, s3, t0};\nASSIGN\n  init(v) := 0;\n"
            << "  next(v) := case go & v < lim : v + 1; v = lim : 0; TRUE : v; esac;\n  init(st) := t0;\n"
            << "  next(st) := case v = lim : s1; go : {s3, t0}; TRUE : st; esac;\nDEFINE\n  full := v = lim;\n";
    Scope s;
    s.inputs = rng_.chance(30);
    s.defines = false;
    const std::string go = bool_expr(1, s);
    const std::string lim = std::to_string(1 + rng_.below(3));
    std::string cell = "u0";
    if (rng_.chance(40)) {
      modules << "MODULE pair(a, k)\nVAR\n  l : cell(a, k);\n  r : cell(l.full, 1);\nDEFINE\n"
              << "  both := l.full & r.full;\n  differ := l.st != r.st;\n";
      decls << "VAR\n  u0 : pair(" << go << ", " << lim << ");\n";
      cell = rng_.chance(50) ? "u0.l" : "u0.r";
      atoms.push_back("u0.both");
      atoms.push_back("u0.differ");
    } else {
      decls << "VAR\n  u0 : cell(" << go << ", " << lim << ");\n";
    }
    // Atoms of the instance, as read inside it (by a property "... IN
    // u0.l") and from main; its parameter among them.
    std::vector<std::pair<std::string, std::string>> local = {
        {"full", cell + ".full"},
        {"v" + std::string(cmp[rng_.below(6)]) + std::to_string(rng_.below(4)), ""},
        {"st = " + std::string(rng_.chance(50) ? "s1" : "t0"), ""}};
    if (!s.inputs) local.push_back({"go", ""});
    for (auto& [inside, outside] : local) {
      if (outside.empty()) outside = cell + "." + inside;
      if (inside != "go") atoms.push_back(outside);
    }
    // (Values shared with an enumerative variable of the model.)
    if (enum_var != nullptr) atoms.push_back(cell + ".st != " + enum_var->name);
    if (rng_.chance(60)) {
      // Properties in the instance's context, their twins written from main.
      const auto& a = rng_.pick(local);
      const auto& b = rng_.pick(local);
      props.push_back({PropKind::Invar, "cxinv", "(" + a.first + " | " + b.first + ") IN " + cell, "", ""});
      const auto& c = rng_.pick(local);
      props.push_back({PropKind::Ltl, "cxltl", "G (F (" + c.first + ")) IN " + cell, "AG (AF (" + c.second + "))",
                       "always (eventually! (" + c.second + "))"});
      props.push_back({PropKind::Ctl, "cxctl", "EF ((" + a.first + ") & (" + c.first + ")) IN " + cell,
                       "EF ((" + a.second + ") & (" + c.second + "))", ""});
      context_min = "MIN [ " + c.first + ", " + a.first + " ] IN " + cell;
    }
  }
  if (bool_var != nullptr && int_var != nullptr && rng_.chance(30)) {
    // Values shared with the model's s0, s1, ...; free but for a TRANS
    // whose case conditions read next() of other variables (every branch
    // leaves it a value, so it adds no deadlock).
    decls << "VAR\n  eh : {s2, s3, t1};\n";
    assign << "  init(eh) := " << (rng_.chance(50) ? "s2" : "{s3, t1}") << ";\n";
    constraints << "TRANS case next(" << bool_var->name << ") : next(eh) in {s2, t1}; next(" << int_var->name
                << ") > " << rng_.below(6) << " : next(eh) = " << (rng_.chance(50) ? "s3" : "eh")
                << "; TRUE : next(eh) = eh; esac\n";
    atoms.push_back("eh = t1");
    atoms.push_back(enum_var != nullptr ? "eh != " + enum_var->name : "eh = s2");
  }
  if (rng_.chance(20)) {
    // An array of words, read at constant and variable indices.
    const bool is_signed = rng_.chance(35);
    const int width = 2 + rng_.below(3);
    auto constant = [&]() {
      return std::string(is_signed ? "0sd" : "0ud") + std::to_string(width) + "_" +
             std::to_string(rng_.below(1 << (width - 1)));
    };
    decls << "VAR\n  wa : array 0..1 of " << (is_signed ? "signed" : "unsigned") << " word[" << width << "];\n";
    assign << "  init(wa[0]) := " << constant() << ";\n";
    assign << "  next(wa[0]) := case " << bool_expr(1, Scope{}) << " : wa[0] + " << constant() << "; TRUE : wa[1]; esac;\n";
    assign << "  next(wa[1]) := " << (rng_.chance(50) ? "wa[0]" : "wa[0] xor " + constant()) << ";\n";
    std::string index = std::to_string(rng_.below(2));
    if (int_var != nullptr && rng_.chance(50)) index = "(" + int_var->name + " mod 2)";
    atoms.push_back("wa[" + index + "]" + cmp[rng_.below(6)] + constant());
    atoms.push_back("wa[0] = wa[1]");
  }
  std::string input_define;
  if (bool_var != nullptr && rng_.chance(30)) {
    // An input read through a DEFINE: by a next assignment, a TRANS and an
    // invariant over the step.
    decls << "IVAR\n  ih : boolean;\nVAR\n  bh : boolean;\n";
    out << "DEFINE\n  dh := ih " << (rng_.chance(50) ? "& " : "xor ") << bool_var->name << ";\n";
    assign << "  next(bh) := dh | " << bool_expr(1, Scope{}) << ";\n";
    if (rng_.chance(40)) constraints << "TRANS dh -> next(" << bool_var->name << ") = " << bool_var->name << "\n";
    props.push_back({PropKind::Invar, "dhinv", "(bh | !dh | " + simple_atom() + ")", "", ""});
    props.push_back({PropKind::Ltl, "dhltl", "G (dh -> X (bh))", "", ""});
    atoms.push_back("bh");
  }
  auto atom = [&]() { return !atoms.empty() && rng_.chance(50) ? rng_.pick(atoms) : simple_atom(); };
  if (!atoms.empty()) {
    props.push_back({PropKind::Invar, "hinv", "(" + atom() + " | " + atom() + ")", "", ""});
    const std::string g = atom();
    props.push_back({PropKind::Ltl, "hltl", "G (F (" + g + "))", "AG (AF (" + g + "))", "always (eventually! (" + g + "))"});
  }
  // CTL alone: existential, nested and bounded operators.
  const int nctl = rng_.chance(45) ? 1 + rng_.below(2) : 0;
  for (int i = 0; i < nctl; ++i) {
    const std::string p = atom(), q = atom();
    const int a = rng_.below(3), b = a + rng_.below(3);
    const std::string range = " " + std::to_string(a) + ".." + std::to_string(b) + " ";
    std::string text;
    switch (rng_.below(12)) {
      case 0: text = "EF (" + p + ")"; break;
      case 1: text = "EG (" + p + ")"; break;
      case 2: text = "E [ (" + p + ") U (" + q + ") ]"; break;
      case 3: text = "AG (EF (" + p + "))"; break;
      case 4: text = "AG ((" + p + ") -> EX (" + q + "))"; break;
      case 5: text = "EF (AG (" + p + "))"; break;
      case 6: text = "EG (EF (" + p + ") & (" + q + "))"; break;
      case 7: text = "AG ((" + p + ") -> A [ (" + q + ") U (" + atom() + ") ])"; break;
      case 8: text = (rng_.chance(50) ? "ABF" : "EBF") + range + "(" + p + ")"; break;
      case 9: text = (rng_.chance(50) ? "ABG" : "EBG") + range + "(" + p + ")"; break;
      case 10: text = std::string(rng_.chance(50) ? "A" : "E") + " [ (" + p + ") BU" + range + "(" + q + ") ]"; break;
      default: text = "AG ((" + p + ") -> EBF" + range + "(" + q + "))"; break;
    }
    props.push_back({PropKind::Ctl, "ctl" + std::to_string(i), text, text, ""});
  }
  // Sequences and ranged next operators of PSL, beside their LTL and CTL
  // meanings.
  const int nseq = rng_.chance(40) ? 1 + rng_.below(2) : 0;
  for (int i = 0; i < nseq; ++i) {
    const std::string a = atom(), b = atom(), c = atom();
    const std::string pa = "(" + a + ")", pb = "(" + b + ")", pc = "(" + c + ")";
    Property p{PropKind::Ltl, "seq" + std::to_string(i), "", "", ""};
    switch (rng_.below(5)) {
      case 0:
        p.text = "G (" + pa + " -> X (" + pb + " -> X (" + pb + " -> " + pc + ")))";
        p.ctl = "AG (" + pa + " -> AX (" + pb + " -> AX (" + pb + " -> " + pc + ")))";
        p.psl = "always ({" + pa + "; " + pb + "[*2]} |-> {" + pc + "}!)";
        break;
      case 1:
        p.text = "G (" + pa + " -> X (" + pb + " -> X " + pc + "))";
        p.ctl = "AG (" + pa + " -> AX (" + pb + " -> AX " + pc + "))";
        p.psl = "always ({" + pa + "; " + pb + "} |=> {" + pc + "}!)";
        break;
      case 2:
        p.text = "G (" + pa + " -> (" + pb + " & X " + pc + "))";
        p.ctl = "AG (" + pa + " -> (" + pb + " & AX " + pc + "))";
        p.psl = "always ({" + pa + "} |-> {" + pb + "; " + pc + "}!)";
        break;
      case 3:
        p.text = "G (" + pa + " -> (X " + pb + " & X X " + pb + "))";
        p.ctl = "AG (" + pa + " -> (AX " + pb + " & AX AX " + pb + "))";
        p.psl = "always (" + pa + " -> next_a [1:2] " + pb + ")";
        p.psl_ranged_next = true;
        break;
      default:
        p.text = "G (" + pa + " -> (X " + pb + " | X X " + pb + "))";
        p.psl = "always (" + pa + " -> next_e [1:2] " + pb + ")";
        p.psl_ranged_next = true;
        break;
    }
    props.push_back(p);
  }
  // The shortest and the longest distance between two conditions (drawn
  // last, so the draws above stay as they were).
  if (rng_.chance(30)) {
    const std::string from = atom(), to = atom();
    props.push_back({PropKind::Compute, "cmp0", std::string(rng_.chance(60) ? "MIN" : "MAX") + " [ " + from + ", " + to + " ]",
                     "", ""});
  }
  if (!context_min.empty() && rng_.chance(50)) props.push_back({PropKind::Compute, "cxmin", context_min, "", ""});
  std::swap(rng_, wider_);
  out << decls.str();
  if (!assign.str().empty()) out << "ASSIGN\n" << assign.str();
  out << constraints.str();
  m.props.insert(m.props.end(), props.begin(), props.end());
}

void Generator::add_bounded(Model& m) {
  std::swap(rng_, bounded_);
  const int count = rng_.chance(45) ? 1 + rng_.below(3) : 0;
  for (int i = 0; i < count; ++i) {
    const std::string p = "(" + prop_atom() + ")", q = "(" + simple_atom() + ")";
    const int lo = rng_.below(3), hi = lo + rng_.below(3);
    const std::string range = " [" + std::to_string(lo) + "," + std::to_string(hi) + "] ";
    const std::string ctl_range = " " + std::to_string(lo) + ".." + std::to_string(hi) + " ";
    const std::string psl_range = " [" + std::to_string(lo) + ":" + std::to_string(hi) + "] ";
    Property b{PropKind::Ltl, "bltl" + std::to_string(i), "", "", ""};
    b.psl_ranged_next = true;
    switch (rng_.below(6)) {
      case 0:
        b.text = "G" + range + p;
        b.ctl = "ABG" + ctl_range + p;
        b.psl = "next_a" + psl_range + p;
        break;
      case 1:
        b.text = "F" + range + p;
        b.ctl = "ABF" + ctl_range + p;
        b.psl = "next_e" + psl_range + p;
        break;
      case 2:
        b.text = "G (" + q + " -> F" + range + p + ")";
        b.ctl = "AG (" + q + " -> ABF" + ctl_range + p + ")";
        b.psl = "always (" + q + " -> next_e" + psl_range + p + ")";
        break;
      case 3:
        b.text = "G (" + q + " -> G" + range + p + ")";
        b.ctl = "AG (" + q + " -> ABG" + ctl_range + p + ")";
        b.psl = "always (" + q + " -> next_a" + psl_range + p + ")";
        break;
      case 4:
        b.text = "G (" + q + " -> O" + range + p + ")";
        b.has_past = true;
        b.psl_ranged_next = false;
        break;
      default:
        b.text = "G (" + q + " -> H" + range + p + ")";
        b.has_past = true;
        b.psl_ranged_next = false;
        break;
    }
    m.props.push_back(b);
  }
  std::swap(rng_, bounded_);
}

Model Generator::run() {
  Model m;
  // Variables.
  int nb = 1 + rng_.below(3), ne = rng_.below(3), ni = 1 + rng_.below(2);
  for (int i = 0; i < nb; ++i) vars_.push_back({"b" + std::to_string(i), Ty::Bool, {}, 1, false});
  for (int i = 0; i < ne; ++i) {
    int n = 2 + rng_.below(3);
    vars_.push_back({"e" + std::to_string(i), Ty::Enum,
                     std::vector<std::string>(kEnumValues.begin(), kEnumValues.begin() + n), 1, false});
  }
  for (int i = 0; i < ni; ++i) {
    vars_.push_back({"x" + std::to_string(i), Ty::Int, {}, 7, false});
    if (rng_.chance(25)) {  // a range of another width, or below zero
      vars_.back().lo = rng_.below(6) - 3;
      vars_.back().hi = vars_.back().lo + 3 + rng_.below(7);
      negatives_ = negatives_ || vars_.back().lo < 0;
    }
  }
  // Sometimes a counter that runs longer than the others (its states lie
  // deeper than the bounded engines' reach).
  if (rng_.chance(20)) {
    vars_.push_back({"c0", Ty::Int, {}, 10 + rng_.below(21), false});
    vars_.back().counter = true;
  }
  size_t nstate = vars_.size();
  state_count_ = nstate;
  if (rng_.chance(20)) vars_[static_cast<size_t>(rng_.below(static_cast<int>(nstate)))].frozen = true;
  int nin = rng_.below(3);
  for (int i = 0; i < nin; ++i) {
    if (rng_.chance(60))
      vars_.push_back({"i" + std::to_string(i), Ty::Bool, {}, 1, true});
    else
      vars_.push_back({"i" + std::to_string(i), Ty::Int, {}, 3, true});
  }

  has_inputs_ = nin > 0;
  std::ostringstream out;
  out << "MODULE main\nVAR\n";
  for (size_t i = 0; i < nstate; ++i) {
    const Var& v = vars_[i];
    if (v.frozen) out << "FROZENVAR\n";
    out << "  " << v.name << " : ";
    if (v.ty == Ty::Bool) out << "boolean";
    if (v.ty == Ty::Int) out << v.lo << ".." << v.hi;
    if (v.ty == Ty::Enum) {
      out << "{";
      for (size_t k = 0; k < v.values.size(); ++k) out << (k ? ", " : "") << v.values[k];
      out << "}";
    }
    out << ";\n";
    if (v.frozen && i + 1 < nstate) out << "VAR\n";
  }
  if (nin > 0) {
    out << "IVAR\n";
    for (size_t i = nstate; i < vars_.size(); ++i)
      out << "  " << vars_[i].name << " : " << (vars_[i].ty == Ty::Bool ? "boolean" : "0..3") << ";\n";
  }
  std::ostringstream word_assign;
  Model word_props;
  add_words(out, word_assign, word_props);

  // DEFINEs over the state variables (each may use the ones before it).
  int nd = rng_.below(3);
  if (nd > 0) out << "DEFINE\n";
  for (int i = 0; i < nd; ++i) {
    Scope s;
    if (rng_.chance(50)) {
      std::string name = "d" + std::to_string(i);
      out << "  " << name << " := " << int_expr(2, s) << ";\n";
      int_defines_.push_back(name);
    } else {
      std::string name = "p" + std::to_string(i);
      out << "  " << name << " := " << bool_expr(2, s) << ";\n";
      bool_defines_.push_back(name);
    }
  }

  // Each state variable: assignments, constraints, or nothing.
  std::ostringstream assign, constraints;
  Scope state;
  Scope step;
  step.inputs = true;
  Scope trans = step;
  trans.next = true;
  for (size_t i = 0; i < nstate; ++i) {
    const Var& v = vars_[i];
    int mode = rng_.below(12);
    // (A frozen counter keeps its initial value: it takes no next assignment.)
    if (v.frozen) {
      // A frozen variable: an initial value, an initial constraint, or none.
      std::string value = v.ty == Ty::Int    ? const_of(rng_, v)
                          : v.ty == Ty::Bool ? (rng_.chance(50) ? "TRUE" : "FALSE")
                                             : rng_.pick(v.values);
      if (mode < 6) assign << "  init(" << v.name << ") := " << with_set(v, value, false, 20) << ";\n";
      else if (mode < 9) constraints << "INIT " << v.name << " != " << value << "\n";
      continue;
    }
    if (v.counter) {
      Scope guard;
      guard.inputs = true;
      guard.defines = false;
      assign << "  init(" << v.name << ") := 0;\n  next(" << v.name << ") := case " << v.name << " < " << v.hi
             << " & (" << (rng_.chance(60) ? "TRUE" : bool_expr(0, guard)) << ") : " << v.name << " + 1; " << v.name
             << " = " << v.hi << " : " << (rng_.chance(50) ? "0" : v.name) << "; TRUE : " << v.name << "; esac;\n";
      continue;
    }
    if (mode <= 5) {
      if (rng_.chance(80)) {
        Scope init;
        init.defines = false;
        std::string value = v.ty == Ty::Int ? const_of(rng_, v)
                            : v.ty == Ty::Bool ? (rng_.chance(50) ? "TRUE" : "FALSE")
                                               : rng_.pick(v.values);
        assign << "  init(" << v.name << ") := " << with_range(v, with_set(v, value, false, 20), false) << ";\n";
      }
      assign << "  next(" << v.name << ") := " << with_range(v, with_set(v, assigned_value(v, step), true, 25), true)
             << ";\n";
    } else if (mode <= 7) {
      std::string first = v.ty == Ty::Int    ? " <= " + std::to_string(rng_.below(8))
                           : v.ty == Ty::Bool ? std::string(" = FALSE")
                                              : " = " + rng_.pick(v.values);
      constraints << "INIT " << v.name << first << "\n";
      std::string value = assigned_value(v, step);
      constraints << "TRANS next(" << v.name << (value[0] == '{' ? ") in " : ") = (") << value
                  << (value[0] == '{' ? "" : ")") << "\n";
    } else if (mode <= 9) {
      constraints << "TRANS (" << bool_expr(1, trans) << ") -> next(" << v.name << ") = " << v.name << "\n";
    } else if (mode == 10 && i > 0) {
      // A combinational assignment reading only the variables declared
      // before it (so there is no cycle).
      Var copy = v;
      std::vector<Var> saved = vars_;
      vars_.resize(i);
      Scope s;
      s.defines = false;
      s.nonneg = true;
      std::string value;
      if (copy.ty == Ty::Bool) value = bool_expr(2, s);
      if (copy.ty == Ty::Enum) value = enum_value_expr(copy, 2, s);
      if (copy.ty == Ty::Int && !vars_of(Ty::Int, s).empty()) value = wrap(copy, int_expr(2, s), negatives_);
      vars_ = saved;
      if (!value.empty()) assign << "  " << copy.name << " := " << value << ";\n";
    }
    // mode 11 (and the rest): the variable is free.
  }
  assign << word_assign.str();
  if (!assign.str().empty()) out << "ASSIGN\n" << assign.str();
  out << constraints.str();
  if (rng_.chance(12)) out << "INVAR " << bool_expr(1, Scope{}) << " | " << bool_expr(0, Scope{}) << "\n";
  if (rng_.chance(8)) out << "TRANS " << bool_expr(1, trans) << " | " << bool_expr(1, trans) << "\n";
  if (rng_.chance(30)) {
    out << (rng_.chance(50) ? "FAIRNESS " : "JUSTICE ") << bool_expr(1, Scope{}) << "\n";
    m.has_fairness = true;
  }
  if (rng_.chance(6)) {
    out << "COMPASSION (" << bool_expr(1, Scope{}) << ", " << bool_expr(1, Scope{}) << ")\n";
    m.has_fairness = true;
    m.has_compassion = true;
  }

  // Properties.
  int ninv = 2 + rng_.below(3);
  for (int i = 0; i < ninv; ++i) {
    std::string text;
    auto ints = vars_of(Ty::Int, state);
    // Now and then an invariant over inputs or next values, which the
    // engines check through rewritten copies of the property.
    const bool over_step = nin > 0 && rng_.chance(15);
    Scope step_scope = trans;
    step_scope.defines = false;
    if (over_step) {
      text = "(" + simple_atom() + " | " + bool_expr(1, step_scope) + ")";
    } else if (rng_.chance(40) && !ints.empty()) {
      const Var& x = *rng_.pick(ints);
      text = x.name + (rng_.chance(50) ? " != " : " <= ") + std::to_string(x.lo + rng_.below(x.hi - x.lo + 2));
    } else {
      text = rng_.chance(50) ? bool_expr(2, state) : "(" + simple_atom() + " | " + simple_atom() + ")";
    }
    m.props.push_back({PropKind::Invar, "inv" + std::to_string(i), text, "", ""});
    // Its LTL form (the same verdict only where every state has a successor
    // and there is no fairness), with the CTL and PSL twins.
    if (rng_.chance(50)) {
      if (over_step || text.find("next(") != std::string::npos)
        m.props.push_back({PropKind::Ltl, "ginv" + std::to_string(i), "G (" + text + ")", "", ""});
      else
        m.props.push_back({PropKind::Ltl, "ginv" + std::to_string(i), "G (" + text + ")", "AG (" + text + ")",
                           "always (" + text + ")"});
    }
  }
  int nltl = 2 + rng_.below(4);
  for (int i = 0; i < nltl; ++i) {
    Ltl f = rng_.chance(55) ? ctl_like(3) : general_ltl(2 + rng_.below(2));
    Property p{PropKind::Ltl, "ltl" + std::to_string(i), f.ltl, f.ctl, f.psl, f.past};
    m.props.push_back(p);
  }
  m.props.insert(m.props.end(), word_props.props.begin(), word_props.props.end());
  add_more(out, m);
  add_extra(out, m);
  add_ranges(out, m);
  for (Property& p : m.props) {
    // (PSL writes a bit selection as select(w, h, l) and has no sets or
    // ranges of values: braces are its sequences. Such twins are dropped.)
    static const std::regex bit_selection("\\[[0-9]+:[0-9]+\\]");
    if (p.psl.find("..") != std::string::npos || p.psl.find('{') != std::string::npos ||
        std::regex_search(p.psl, bit_selection))
      p.psl.clear();
  }
  // (Its PSL twins are sequences in braces: drawn after the above.)
  std::ostringstream modules;
  add_wider(out, modules, m);
  add_bounded(m);
  for (const Property& p : m.props)
    out << (p.kind == PropKind::Invar  ? "INVARSPEC NAME "
            : p.kind == PropKind::Ctl  ? "CTLSPEC NAME "
            : p.kind == PropKind::Ltl  ? "LTLSPEC NAME "
                                       : "COMPUTE NAME ")
        << p.name << " := " << p.text << ";\n";
  out << modules.str();
  m.text = out.str();
  return m;
}

}  // namespace

Model random_smv_model(uint64_t seed) {
  Model m = Generator(seed).run();
  m.seed = seed;
  return m;
}

namespace {

// The infinite-state generator: a few integer and real variables, linear
// terms, comparisons.
class InfiniteGenerator {
 public:
  // The constructs added later (see add_extras) draw from a stream of
  // their own, so the rest of each seed's model stays as it was.
  explicit InfiniteGenerator(uint64_t seed)
      : rng_(seed ^ 0x1F1F1F1F1F1F1F1FULL),
        ext_(seed ^ 0x7E577E577E577E57ULL),
        mods_(seed ^ 0x30D530D530D530D5ULL),
        finite_(seed ^ 0x5EA15EA15EA15EA1ULL),
        wide_(seed ^ 0x71DE71DE71DE71DEULL) {}

  Model run() {
    Model m;
    const int nint = 1 + rng_.below(3), nbool = 1 + rng_.below(2);
    for (int i = 0; i < nint; ++i) ints_.push_back("x" + std::to_string(i));
    for (int i = 0; i < nbool; ++i) bools_.push_back("b" + std::to_string(i));
    if (rng_.chance(40)) reals_.push_back("r0");
    const bool free_var = rng_.chance(40);
    if (free_var) ints_.push_back("z");
    if (rng_.chance(60)) int_inputs_.push_back("ii");
    if (rng_.chance(50)) bool_inputs_.push_back("ib");
    std::ostringstream extras;
    add_extras(extras, m);
    std::ostringstream out;
    out << "MODULE main\nVAR\n";
    for (const auto& x : ints_) out << "  " << x << " : integer;\n";
    for (const auto& r : reals_) out << "  " << r << " : real;\n";
    for (const auto& b : bools_) out << "  " << b << " : boolean;\n";
    if (!int_inputs_.empty() || !bool_inputs_.empty()) {
      out << "IVAR\n";
      for (const auto& i : int_inputs_) out << "  " << i << " : integer;\n";
      for (const auto& i : bool_inputs_) out << "  " << i << " : boolean;\n";
    }
    out << "ASSIGN\n";
    for (size_t k = 0; k < ints_.size(); ++k) {
      const std::string& x = ints_[k];
      if (x == "z") continue;  // free, held by the INVAR below
      if (rng_.chance(85)) out << "  init(" << x << ") := " << (rng_.below(7) - 2) << ";\n";
      // (Sometimes the same update as a TRANS constraint.)
      const std::string value = int_term(2, true);
      if (ext().chance(15))
        extras << "TRANS next(" << x << ") = " << value << "\n";
      else
        out << "  next(" << x << ") := " << widen_value(value) << ";\n";
    }
    for (const auto& r : reals_) {
      out << "  init(" << r << ") := " << real_const() << ";\n";
      out << "  next(" << r << ") := " << real_term(2, true) << ";\n";
    }
    for (const auto& b : bools_) {
      if (rng_.chance(70)) out << "  init(" << b << ") := " << (rng_.chance(50) ? "TRUE" : "FALSE") << ";\n";
      out << "  next(" << b << ") := " << bool_term(1, true) << ";\n";
    }
    if (!int_inputs_.empty() && rng_.chance(70))
      out << "TRANS " << int_inputs_[0] << " >= " << (rng_.below(3) - 1) << " & " << int_inputs_[0]
          << " <= " << (2 + rng_.below(3)) << "\n";
    if (free_var) out << "INVAR z >= " << (rng_.below(5) - 2) << " & z <= " << (3 + rng_.below(4)) << "\n";
    if (rng_.chance(25)) out << "FAIRNESS " << bool_term(0, false) << "\n";
    // The free variable sometimes keeps its value under a guard (its
    // value stays in the INVAR's range, so every state has a successor),
    // and an INIT constraint sometimes narrows the initial states.
    if (free_var && ext().chance(30)) extras << "TRANS (" << from_ext([&] { return bool_term(0, true); }) << ") -> next(z) = z\n";
    if (ext().chance(20)) extras << "INIT " << from_ext([&] { return bool_term(1, false); }) << "\n";
    out << extras.str();

    const int ninv = 2 + rng_.below(3);
    for (int i = 0; i < ninv; ++i) {
      std::string text;
      switch (rng_.below(4)) {
        case 0:
          text = rng_.pick(ints_) + (rng_.chance(50) ? " <= " : " != ") + std::to_string(rng_.below(9) - 2);
          break;
        case 1:
          text = "(" + int_term(1, false) + " <= " + int_term(1, false) + ")";
          break;
        case 2:
          text = "(" + bool_term(1, false) + " | " + bool_term(0, false) + ")";
          break;
        default:
          text = bool_term(2, false);
      }
      m.props.push_back({PropKind::Invar, "inv" + std::to_string(i), text, "", ""});
    }
    const int nltl = 1 + rng_.below(3);
    for (int i = 0; i < nltl; ++i) {
      const std::string p = bool_term(1, false), q = bool_term(0, false);
      std::string text;
      switch (rng_.below(6)) {
        case 0: text = "G (" + p + ")"; break;
        case 1: text = "F (" + p + ")"; break;
        case 2: text = "G (F (" + p + "))"; break;
        case 3: text = "F (G (" + p + "))"; break;
        case 4: text = "((" + p + ") U (" + q + "))"; break;
        default: text = "G ((" + p + ") -> X (" + q + "))"; break;
      }
      m.props.push_back({PropKind::Ltl, "ltl" + std::to_string(i), text, "", ""});
    }
    add_wide(out, m);
    for (const Property& p : m.props)
      out << (p.kind == PropKind::Invar ? "INVARSPEC NAME " : "LTLSPEC NAME ") << p.name << " := " << p.text << ";\n";
    m.text = out.str();
    m.has_fairness = text_has_fairness(out.str());
    return m;
  }

 private:
  static bool text_has_fairness(const std::string& t) { return t.find("FAIRNESS") != std::string::npos; }

  // Runs f with the extension stream in place of the main one (the main
  // stream is not drawn from meanwhile).
  Rng& ext() { return in_ext_ ? rng_ : ext_; }

  template <class F>
  std::string from_ext(F f) {
    if (in_ext_) return f();
    std::swap(rng_, ext_);
    in_ext_ = true;
    std::string r = f();
    in_ext_ = false;
    std::swap(rng_, ext_);
    return r;
  }

  // Runs f with the stream wide_ in place of the main one (and of the
  // extension stream), for the constructs added last.
  template <class F>
  std::string from_wide(F f) {
    std::swap(rng_, wide_);
    const bool saved = in_ext_;
    in_ext_ = true;
    std::string r = f();
    in_ext_ = saved;
    std::swap(rng_, wide_);
    return r;
  }

  // An integer's next value, now and then (from wide_) a set of two
  // values, or a range in one branch of a case.
  std::string widen_value(const std::string& value) {
    return from_wide([&]() -> std::string {
      if (rng_.chance(8)) return "{" + value + ", " + int_term(1, true) + "}";
      if (rng_.chance(7)) {
        const int lo = rng_.below(5) - 2;
        const std::string range = std::to_string(lo) + ".." + std::to_string(lo + 1 + rng_.below(3));
        return "case " + bool_term(0, true) + " : " + range + "; TRUE : " + value + "; esac";
      }
      return value;
    });
  }

  // Drawn from wide_, after everything else: invariants and LTL properties
  // over next() of an integer and over inputs, and sometimes a word of 4 to
  // 6 bits updated through shifts, products by constants, a rotation
  // written as a concatenation and a case, read beside the integers.
  void add_wide(std::ostream& out, Model& m) {
    from_wide([&]() -> std::string {
      static const char* cmp[] = {" < ", " <= ", " = ", " != ", " > ", " >= "};
      if (rng_.chance(35)) {
        std::string x = rng_.pick(ints_);
        const std::string text = "(next(" + x + ")" + cmp[rng_.below(6)] + int_term(1, true) + " | " + bool_term(0, true) + ")";
        m.props.push_back({PropKind::Invar, "sinv", text, "", ""});
        if (rng_.chance(50)) m.props.push_back({PropKind::Ltl, "sltl", "G (" + text + ")", "", ""});
      }
      if (rng_.chance(15)) {
        const bool is_signed = rng_.chance(40);
        const int width = 4 + rng_.below(3);
        const std::string pre = std::string(is_signed ? "0sd" : "0ud") + std::to_string(width) + "_";
        auto constant = [&]() { return pre + std::to_string(rng_.below(1 << (width - 1))); };
        out << "VAR\n  w1 : " << (is_signed ? "signed" : "unsigned") << " word[" << width << "];\nASSIGN\n";
        out << "  init(w1) := " << constant() << ";\n";
        const std::string hi = std::to_string(width - 1), low = std::to_string(width - 2);
        std::string rotated = "(w1[" + low + ":0] :: w1[" + hi + ":" + hi + "])";
        if (is_signed) rotated = "signed" + rotated;
        std::string bit = "extend(word1(" + rng_.pick(bools_) + "), " + hi + ")";
        if (is_signed) bit = "signed(" + bit + ")";
        const std::vector<std::string> steps = {"(w1 << 1)", "(w1 >> " + std::to_string(1 + rng_.below(2)) + ")",
                                                "(w1 * " + constant() + ")", "(w1 + " + constant() + ")", rotated,
                                                "(w1 - " + bit + ")"};
        std::string step = rng_.pick(steps);
        if (rng_.chance(60)) step = "case " + bool_term(0, true) + " : " + step + "; TRUE : " + rng_.pick(steps) + "; esac";
        out << "  next(w1) := " << step << ";\n";
        m.props.push_back({PropKind::Invar, "w1inv", "(w1" + std::string(cmp[rng_.below(6)]) + constant() + " | " +
                                                         bool_term(0, false) + ")", "", ""});
        m.props.push_back({PropKind::Invar, "w1int", "(toint(w1)" + std::string(cmp[rng_.below(6)]) + int_term(1, false) + ")",
                           "", ""});
        m.props.push_back({PropKind::Ltl, "w1ltl", "G (F (w1" + std::string(cmp[rng_.below(6)]) + constant() + "))", "", ""});
      }
      if (!reals_.empty() && rng_.chance(40)) {
        // The floor of a real, beside the integers.
        static const char* scale[] = {"", "0.5 * ", "-1.5 * "};
        const std::string fl = "floor(" + std::string(scale[rng_.below(3)]) + reals_[0] + ")";
        m.props.push_back({PropKind::Invar, "flinv", "(" + fl + cmp[rng_.below(6)] + int_term(1, false) + " | " +
                                                         bool_term(0, false) + ")", "", ""});
        m.props.push_back({PropKind::Ltl, "flltl", "G (F (" + fl + cmp[rng_.below(6)] + rng_.pick(ints_) + "))", "", ""});
      }
      return "";
    });
  }

  // The extensions: an array of integers, a frozen integer, DEFINEs, sometimes a word beside
  // the numbers. Their declarations and assignments go to out; terms
  // read them through extra_ints_ and extra_bools_.
  void add_extras(std::ostream& out, Model& m) {
    std::swap(rng_, ext_);
    in_ext_ = true;
    if (rng_.chance(25)) {
      out << "VAR\n  a : array 0..1 of integer;\nASSIGN\n";
      for (int k = 0; k < 2; ++k) {
        const std::string e = "a[" + std::to_string(k) + "]";
        if (rng_.chance(80)) out << "  init(" << e << ") := " << (rng_.below(5) - 2) << ";\n";
        out << "  next(" << e << ") := " << int_term(1, true) << ";\n";
        extra_ints_.push_back(e);
      }
    }
    if (rng_.chance(12)) {
      const bool is_signed = rng_.chance(50);
      const int width = 3 + rng_.below(2);
      const std::string pre = std::string(is_signed ? "0sd" : "0ud") + std::to_string(width) + "_";
      out << "VAR\n  w0 : " << (is_signed ? "signed" : "unsigned") << " word[" << width << "];\nASSIGN\n";
      out << "  init(w0) := " << pre << rng_.below(3) << ";\n";
      static const char* ops[] = {" + ", " - ", " & ", " | ", " xor "};
      std::string step = "w0" + std::string(ops[rng_.below(5)]) + pre + std::to_string(1 + rng_.below(2));
      if (rng_.chance(40)) step = "case " + bool_term(0, true) + " : " + step + "; TRUE : w0 >> 1; esac";
      if (rng_.chance(30)) {
        // (A one-bit word is unsigned: a signed w0 adds it made signed.)
        std::string bit = "extend(word1(" + rng_.pick(bools_) + "), " + std::to_string(width - 1) + ")";
        step = "w0 + " + (is_signed ? "signed(" + bit + ")" : bit);
      }
      out << "  next(w0) := " << step << ";\n";
      extra_ints_.push_back("toint(w0)");
      extra_bools_.push_back("bool(w0[0:0])");
      extra_bools_.push_back("(w0 < " + pre + std::to_string(1 + rng_.below(3)) + ")");
      m.props.push_back({PropKind::Invar, "winv", "w0 != " + pre + std::to_string(rng_.below(4)), "", ""});
    }
    if (rng_.chance(20)) {
      // A frozen integer in a range, read by terms and by next() in the
      // properties.
      const int lo = rng_.below(5) - 2;
      out << "FROZENVAR\n  k0 : integer;\nINVAR k0 >= " << lo << " & k0 <= " << lo + 1 + rng_.below(4) << "\n";
      extra_ints_.push_back("k0");
      m.props.push_back({PropKind::Invar, "kinv", "next(k0) = k0 | " + bool_term(0, false), "", ""});
      m.props.push_back({PropKind::Ltl, "kltl", "G (next(k0) = k0)", "", ""});
    }
    add_finite_parts(out, m);
    if (rng_.chance(40)) {
      out << "DEFINE\n";
      const int nd = 1 + rng_.below(2);
      for (int i = 0; i < nd; ++i) {
        if (rng_.chance(60)) {
          const std::string body = int_term(1, false);
          out << "  d" << i << " := " << body << ";\n";
          extra_ints_.push_back("d" + std::to_string(i));
        } else {
          const std::string body = bool_term(1, false);
          out << "  p" << i << " := " << body << ";\n";
          extra_bools_.push_back("p" + std::to_string(i));
        }
      }
    }
    in_ext_ = false;
    std::swap(rng_, ext_);
  }

  // Finite variables beside the numbers (from a stream of their own, so
  // that the models drawn before them keep their text): an enumerative mode
  // stepping under conditions on the numbers, and an integer range counting
  // round. Terms read them through extra_ints_ and extra_bools_.
  void add_finite_parts(std::ostream& out, Model& m) {
    std::swap(rng_, finite_);
    if (rng_.chance(25)) {
      static const char* modes[] = {"idle", "busy", "done"};
      out << "VAR\n  md : {idle, busy, done};\nASSIGN\n";
      out << "  init(md) := " << modes[rng_.below(3)] << ";\n";
      const std::string other = modes[rng_.below(3)];
      out << "  next(md) := case md = idle & " << bool_term(0, true) << " : busy; md = busy & "
          << bool_term(0, true) << " : " << (rng_.chance(50) ? "done" : "{idle, done}") << "; md = done : "
          << (rng_.chance(50) ? "idle" : other) << "; TRUE : md; esac;\n";
      extra_bools_.push_back(std::string("(md = ") + modes[rng_.below(3)] + ")");
      extra_ints_.push_back("case md = busy : " + rng_.pick(ints_) + "; TRUE : " + std::to_string(rng_.below(3)) +
                            "; esac");
      m.props.push_back({PropKind::Invar, "minv", std::string("md != ") + modes[rng_.below(3)] + " | " +
                                                      bool_term(0, false), "", ""});
    }
    if (rng_.chance(25)) {
      const int hi = 2 + rng_.below(4);
      out << "VAR\n  c0 : 0.." << hi << ";\nASSIGN\n  init(c0) := " << rng_.below(hi + 1) << ";\n";
      if (rng_.chance(50))
        out << "  next(c0) := case c0 < " << hi << " & " << bool_term(0, true) << " : c0 + 1; c0 = " << hi
            << " : 0; TRUE : c0; esac;\n";
      else
        out << "  next(c0) := (c0 + 1) mod " << hi + 1 << ";\n";
      extra_ints_.push_back("c0");
      extra_bools_.push_back("(c0 = " + std::to_string(rng_.below(hi + 1)) + ")");
      m.props.push_back({PropKind::Ltl, "cltl", "G (F (c0 = " + std::to_string(rng_.below(hi + 1)) + "))", "", ""});
    }
    std::swap(rng_, finite_);
  }

  // A term of the main draws, now and then replaced (by the extension
  // stream) with a read of an extension, a conversion from a boolean, or a
  // division by a constant.
  std::string int_term(int depth, bool inputs) {
    std::string t = int_base(depth, inputs);
    if (!ext().chance(8)) return t;
    return from_ext([&]() -> std::string {
      const int r = rng_.below(4);
      if (r <= 1 && !extra_ints_.empty()) return rng_.pick(extra_ints_);
      if (r == 2) return "toint(" + bool_term(0, inputs) + ")";
      static const char* divisors[] = {"2", "3", "-2"};
      // (The remainder comes from a stream of its own, so that the models
      // drawn before it existed keep their other draws.)
      const char* op = mods_.chance(50) ? " mod " : " / ";
      return "(" + t + op + divisors[rng_.below(3)] + ")";
    });
  }

  std::string bool_term(int depth, bool inputs) {
    std::string t = bool_base(depth, inputs);
    if (!ext().chance(6)) return t;
    return from_ext([&]() -> std::string {
      if (!extra_bools_.empty() && rng_.chance(70)) return rng_.pick(extra_bools_);
      return "bool(" + rng_.pick(ints_) + ")";
    });
  }

  std::string int_base(int depth, bool inputs) {
    const int r = depth <= 0 ? rng_.below(3) : rng_.below(9);
    switch (r) {
      case 0:
      case 1:
        if (inputs && !int_inputs_.empty() && rng_.chance(25)) return int_inputs_[0];
        return rng_.pick(ints_);
      case 2:
        return std::to_string(rng_.below(7) - 2);
      case 3:
      case 4:
        return "(" + int_term(depth - 1, inputs) + " + " + int_term(depth - 1, inputs) + ")";
      case 5:
        return "(" + int_term(depth - 1, inputs) + " - " + int_term(depth - 1, inputs) + ")";
      case 6:
        return "(" + std::to_string(rng_.below(5) - 2) + " * " + int_term(depth - 1, inputs) + ")";
      default:
        return "case " + bool_term(0, inputs) + " : " + int_term(depth - 1, inputs) + "; TRUE : " +
               int_term(depth - 1, inputs) + "; esac";
    }
  }

  std::string real_const() {
    static const char* values[] = {"0.5", "1.5", "-0.5", "2.25", "0.0", "1.0", "-1.25"};
    return values[rng_.below(7)];
  }

  std::string real_term(int depth, bool inputs) {
    const int r = depth <= 0 ? rng_.below(2) : rng_.below(6);
    switch (r) {
      case 0:
        return rng_.pick(reals_);
      case 1:
        return real_const();
      case 2:
      case 3:
        return "(" + real_term(depth - 1, inputs) + (rng_.chance(50) ? " + " : " - ") + real_term(depth - 1, inputs) +
               ")";
      case 4:
        return "(" + real_const() + " * " + real_term(depth - 1, inputs) + ")";
      default:
        return "case " + bool_term(0, inputs) + " : " + real_term(depth - 1, inputs) + "; TRUE : " +
               real_term(depth - 1, inputs) + "; esac";
    }
  }

  std::string bool_base(int depth, bool inputs) {
    static const char* cmp[] = {" < ", " <= ", " = ", " != ", " > ", " >= "};
    const int r = depth <= 0 ? rng_.below(5) : rng_.below(8);
    switch (r) {
      case 0:
        if (inputs && !bool_inputs_.empty() && rng_.chance(30)) return bool_inputs_[0];
        return rng_.pick(bools_);
      case 1:
      case 2:
        return "(" + int_term(1, inputs) + cmp[rng_.below(6)] + int_term(1, inputs) + ")";
      case 3:
        return "(" + rng_.pick(ints_) + cmp[rng_.below(6)] + std::to_string(rng_.below(9) - 2) + ")";
      case 4:
        if (!reals_.empty()) return "(" + real_term(1, inputs) + cmp[rng_.below(6)] + real_const() + ")";
        return "!" + rng_.pick(bools_);
      case 5:
        return "!(" + bool_term(depth - 1, inputs) + ")";
      case 6:
        return "(" + bool_term(depth - 1, inputs) + " & " + bool_term(depth - 1, inputs) + ")";
      default:
        return "(" + bool_term(depth - 1, inputs) + " | " + bool_term(depth - 1, inputs) + ")";
    }
  }

  Rng rng_;
  Rng ext_;
  Rng mods_;
  Rng finite_;
  Rng wide_;
  bool in_ext_ = false;
  std::vector<std::string> ints_, reals_, bools_, int_inputs_, bool_inputs_;
  std::vector<std::string> extra_ints_, extra_bools_;
};

}  // namespace

Model random_infinite_model(uint64_t seed) {
  Model m = InfiniteGenerator(seed).run();
  m.seed = seed;
  return m;
}

}  // namespace crosscheck
