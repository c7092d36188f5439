// smt_crosscheck [--solver PATH] [--z3 PATH] [--cvc5 PATH] [--sets a,b,...]
//                [--shapes a,b,...] [--configs a,b,...] [--seeds A-B,C,...]
//                [--depth N] [--conjuncts N] [--timeout S] [--jobs N] [--keep DIR]
//                [--script FILE,...] [--print SET SHAPE SEED]
//
// Cross-checks qsol_smt2 on random SMT-LIB scripts. Every seed of a set
// (bvfp, fp, ufbvfp, abvfp, bv, abv, ufbv, lia, lra, idl, rdl, lira: the logics
// QF_BVFP, ..., QF_LIRA; liadiv and liradiv: QF_LIA and QF_LIRA with
// integer division and remainder by large constants too; Float16 and
// Float32, 8- and 16-bit words,
// conversions both ways, rounding-mode variables, functions, arrays, ite
// and let, nested to the given depth) and of a shape (plain; core: named
// assertions and get-unsat-core; assume: check-sat-assuming and
// get-unsat-assumptions, mostly with variables that top-level assertions
// define and assumed atoms over them; incremental: push and pop between several
// check-sats, names declared inside scopes and declared again after their
// pop, with a sort drawn anew; proof: get-proof; itp: two interpolation groups and
// get-interpolant) draws one script. With --conjuncts N the plain and itp
// shapes draw N assertions (itp: split between the two groups at random)
// instead of a handful. It runs under every configuration
// that touches the set (float modes 0, 1, 2; the lazy bit-vector solver;
// interpolation on) and under the references given (cvc5 with --fp-exp,
// z3), each a child process under a CPU limit. Checks:
//  - answers agree: a definite answer against the references' (when both
//    references are definite and differ, the script is left out and
//    counted), and configurations with each other;
//  - every sat model satisfies the active assertions: the model's
//    definitions with the assertions go to a checking solver (cvc5, else
//    z3, else qsol_smt2 itself), which must not refute them;
//  - an unsat core, or the unsat assumptions with the assertions, is unsat;
//  - an interpolant I of A against B: A and not I is unsat, I and B is
//    unsat, and I names only symbols of both A and B.
//  - no configuration answers unknown where the default one (m1) answers.
// A check that the first checking solver fails is asked of the second one
// too (when given) and counted as a fault only when that agrees. A crash
// (a signal), an exit status other than 0, or an error answer where the
// command applies is a fault too.
//
// Prints one line per fault or time-out (set, shape, seed, configuration,
// what, and the command that reproduces it), then a table per set and
// configuration. With --keep, every failing script is written into DIR as
// SET-SHAPE-SEED.smt2. With --script, the scripts of the files (in the form
// --print writes; a comment "; configurations: a b" chooses the
// configurations) take the place of the drawn ones: found cases kept as
// files. Exit status: 0 without faults, 1 with, 2 on a usage error or a
// script it cannot read. Time-outs are not faults.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "DrawRng.h"

#ifndef QSOL_SMT2_BINARY
#define QSOL_SMT2_BINARY "qsol_smt2"
#endif

namespace {

// --- sets, shapes and configurations

enum class Sort { Bool, Bv8, Bv16, F16, F32, Rm, Int, Real, ArrBv, ArrBv16, ArrFp };

struct SetInfo {
  const char* name;
  const char* logic;
  bool bv, fp, uf, arr, ints, reals, diff;  // diff: difference atoms only
  bool big_divisors;                        // div and mod by large constants too
};

const std::vector<SetInfo> kSets = {
    {"bvfp", "QF_BVFP", true, true, false, false, false, false, false, false},
    {"fp", "QF_FP", false, true, false, false, false, false, false, false},
    {"ufbvfp", "QF_UFBVFP", true, true, true, false, false, false, false, false},
    {"abvfp", "QF_ABVFP", true, true, false, true, false, false, false, false},
    {"bv", "QF_BV", true, false, false, false, false, false, false, false},
    {"abv", "QF_ABV", true, false, false, true, false, false, false, false},
    {"ufbv", "QF_UFBV", true, false, true, false, false, false, false, false},
    {"lia", "QF_LIA", false, false, false, false, true, false, false, false},
    {"lra", "QF_LRA", false, false, false, false, false, true, false, false},
    {"idl", "QF_IDL", false, false, false, false, true, false, true, false},
    {"rdl", "QF_RDL", false, false, false, false, false, true, true, false},
    {"lira", "QF_LIRA", false, false, false, false, true, true, false, false},
    {"liadiv", "QF_LIA", false, false, false, false, true, false, false, true},
    {"liradiv", "QF_LIRA", false, false, false, false, true, true, false, true},
};

const std::vector<std::string> kShapes = {"plain", "core", "assume", "incremental", "proof", "itp"};

struct Config {
  const char* name;
  std::vector<std::string> options;  // -o NAME=VALUE
  bool floats_only;                  // only where the set has floats
  bool words_only;                   // only where the set has words or floats
};

const std::vector<Config> kConfigs = {
    {"m1", {}, false, false},
    {"m0", {"theory.fp.mode=0"}, true, false},
    {"m2", {"theory.fp.mode=2"}, true, false},
    {"lazy", {"theory.bv.eager=false"}, false, true},
    {"itp", {"interpolation=true"}, false, false},
    {"itp-m0", {"interpolation=true", "theory.fp.mode=0"}, true, false},
    {"itp-m2", {"interpolation=true", "theory.fp.mode=2"}, true, false},
    {"lazy-itp", {"theory.bv.eager=false", "interpolation=true"}, false, true},
};

bool applies(const Config& c, const SetInfo& s) {
  if (c.floats_only && !s.fp) return false;
  if (c.words_only && !s.bv && !s.fp) return false;
  return true;
}

// --- the generator

const char* sort_text(Sort s) {
  switch (s) {
    case Sort::Bool:
      return "Bool";
    case Sort::Bv8:
      return "(_ BitVec 8)";
    case Sort::Bv16:
      return "(_ BitVec 16)";
    case Sort::F16:
      return "(_ FloatingPoint 5 11)";
    case Sort::F32:
      return "(_ FloatingPoint 8 24)";
    case Sort::Rm:
      return "RoundingMode";
    case Sort::Int:
      return "Int";
    case Sort::Real:
      return "Real";
    case Sort::ArrBv:
      return "(Array (_ BitVec 8) (_ BitVec 8))";
    case Sort::ArrBv16:
      return "(Array (_ BitVec 8) (_ BitVec 16))";
    case Sort::ArrFp:
      return "(Array (_ BitVec 8) (_ FloatingPoint 5 11))";
  }
  return "?";
}

// One assertion of a script: its formula, its name (for cores) and its
// interpolation group (1 or 2, 0 for none).
struct Assertion {
  std::string formula, name;
  int group = 0;
};

// A command of the drawn script, in order: an assertion, push, pop, a
// check (check-sat, or check-sat-assuming with the literals), with the
// queries the shape asks after it.
struct Command {
  enum Kind { Assert, Push, Pop, Check, Declare } kind;
  Assertion assertion;                // Assert
  std::vector<std::string> assuming;  // Check: the assumption literals
  std::string declaration;            // Declare: a declare-fun line inside a scope
  std::vector<std::string> values;    // Check: terms for get-value after a sat answer
};

struct Script {
  std::string set, shape;
  uint64_t seed = 0;
  std::string logic;
  std::vector<std::string> decls;            // every declare-fun line (those of scopes too)
  std::set<std::string> symbols;             // the declared names
  std::set<std::string> scoped;              // the names declared by a Declare command
  std::vector<Command> commands;
  std::string file;                          // the file it was read from, if any
  std::vector<std::string> configs;          // the configurations it names, if any
};

class Generator {
 public:
  Generator(const SetInfo& set, uint64_t seed, int depth, int conjuncts = 0)
      : set_(set), rng_(seed), depth_(depth), conjuncts_(conjuncts) {
    const_element_ = word_constant(8);
  }

  Script draw(const std::string& shape) {
    Script s;
    s.set = set_.name;
    s.shape = shape;
    s.logic = set_.logic;
    declare(s);
    const bool assume = shape == "assume";
    if (assume) {
      for (int i = 0; i < 3; ++i) declare_one(s, "p" + std::to_string(i), Sort::Bool);
    }
    int named = 0;
    // Mostly, assumption scripts also define variables at top level (which
    // top-level propagation then eliminates) and assume atoms over them.
    std::vector<std::pair<Sort, std::string>> defined;
    if (assume && !set_.diff && rng_.chance(60)) {
      std::vector<Sort> sorts;
      for (Sort sort : scalar_sorts())
        if (sort != Sort::Bool && !leaves_[sort].empty()) sorts.push_back(sort);
      const int k = sorts.empty() ? 0 : 1 + rng_.below(2);
      for (int i = 0; i < k; ++i) {
        const Sort sort = rng_.pick(sorts);
        std::vector<std::string>& vars = leaves_[sort];
        const std::string v = rng_.pick(vars);
        if (std::find_if(defined.begin(), defined.end(), [&](const auto& d) { return d.second == v; }) != defined.end())
          continue;
        // the definition reads the other variables only
        vars.erase(std::find(vars.begin(), vars.end(), v));
        const std::string t = term_of(sort, depth_);
        vars.push_back(v);
        Command c{Command::Assert, {}, {}, {}, {}};
        c.assertion = {"(= " + v + " " + t + ")", "a" + std::to_string(++named), 0};
        s.commands.push_back(c);
        defined.emplace_back(sort, v);
      }
    }
    // With many conjuncts most of them define a fresh word or array by a
    // term over the symbols so far (as an unrolled transition relation
    // does), so that the script mostly stays satisfiable; the fresh symbol
    // is a leaf of the later conjuncts (made a leaf of the given side too).
    int fresh = 0;
    auto definition = [&](std::map<Sort, std::vector<std::string>>* side) -> std::string {
      std::vector<Sort> sorts;
      for (Sort sort : {Sort::Bv8, Sort::Bv16, Sort::ArrBv, Sort::ArrBv16})
        if (!leaves_[sort].empty()) sorts.push_back(sort);
      if (conjuncts_ == 0 || sorts.empty() || !rng_.chance(70)) return "";
      const Sort sort = rng_.pick(sorts);
      const bool arr = sort == Sort::ArrBv || sort == Sort::ArrBv16;
      const std::string t = arr ? array(sort, depth_) : term_of(sort, depth_), name = "d" + std::to_string(fresh++);
      declare_one(s, name, sort);
      if (side) (*side)[sort].push_back(name);
      return "(= " + name + " " + t + ")";
    };
    auto assertion = [&](int group, std::map<Sort, std::vector<std::string>>* side = nullptr) {
      Command c{Command::Assert, {}, {}, {}, {}};
      std::string f = definition(side);
      if (f.empty()) f = formula(depth_);
      if (assume && rng_.chance(60)) f = "(=> p" + std::to_string(rng_.below(3)) + " " + f + ")";
      c.assertion = {f, "a" + std::to_string(++named), group};
      // a core may leave some assertions unnamed: they are always in it
      if (shape == "core" && rng_.chance(25)) c.assertion.name.clear();
      s.commands.push_back(c);
    };
    auto check = [&]() {
      Command c{Command::Check, {}, {}, {}, {}};
      if (shape == "plain" || shape == "incremental") c.values = value_terms();
      if (assume) {
        for (int i = 0; i < 3; ++i) {
          if (rng_.chance(70)) {
            const std::string p = "p" + std::to_string(i);
            c.assuming.push_back(rng_.chance(75) ? p : "(not " + p + ")");
          }
        }
        for (const auto& [sort, v] : defined) {
          if (rng_.chance(80)) {
            const std::string a = atom_over(sort, v);
            c.assuming.push_back(rng_.chance(30) ? "(not " + a + ")" : a);
          }
        }
        if (c.assuming.empty()) c.assuming.push_back("p0");
      }
      s.commands.push_back(c);
    };
    const int count = conjuncts_ > 0 ? conjuncts_ : 3 + rng_.below(4);
    if (shape == "incremental") {
      // Symbols declared inside a scope live until its pop; a popped name
      // is mostly declared again later (inside a scope or at the top
      // level), with a sort drawn anew.
      std::vector<std::vector<std::pair<Sort, std::string>>> scopes;
      std::vector<std::string> popped;
      int fresh = 0;
      auto declare_scoped = [&](bool top) {
        const Sort sort = rng_.pick(scalar_sorts());
        std::string name;
        if (!popped.empty() && rng_.chance(60)) {
          const size_t i = static_cast<size_t>(rng_.below(static_cast<int>(popped.size())));
          name = popped[i];
          popped.erase(popped.begin() + static_cast<long>(i));
        } else {
          name = "s" + std::to_string(fresh++);
        }
        declare_one(s, name, sort);
        s.scoped.insert(name);
        s.commands.push_back({Command::Declare, {}, {}, s.decls.back(), {}});
        if (!top) scopes.back().emplace_back(sort, name);
      };
      auto push = [&]() {
        s.commands.push_back({Command::Push, {}, {}, {}, {}});
        scopes.emplace_back();
        if (rng_.chance(50)) declare_scoped(false);
      };
      auto pop = [&]() {
        s.commands.push_back({Command::Pop, {}, {}, {}, {}});
        for (const auto& [sort, name] : scopes.back()) {
          std::vector<std::string>& v = leaves_[sort];
          v.erase(std::find(v.begin(), v.end(), name));
          popped.push_back(name);
        }
        scopes.pop_back();
      };
      for (int round = 0; round < 4; ++round) {
        const int n = 1 + rng_.below(3);
        for (int i = 0; i < n; ++i) assertion(0);
        check();
        if (!scopes.empty() && rng_.chance(40)) {
          pop();
          check();
        }
        push();
      }
      check();
      while (!scopes.empty()) pop();
      check();
      // a popped name declared again at the top level, and read
      if (!popped.empty()) {
        declare_scoped(true);
        assertion(0);
        check();
      }
    } else if (shape == "itp") {
      // Each group reads two shared symbols of a sort and local symbols of
      // its own (drawn twice as often), so that the interpolant must speak
      // of the shared ones: with every symbol shared, one side alone is
      // mostly unsatisfiable and the interpolant a constant.
      const std::map<Sort, std::vector<std::string>> all = leaves_;
      std::map<Sort, std::vector<std::string>> side[2];
      static const std::vector<std::pair<Sort, const char*>> locals = {
          {Sort::Bool, "b"}, {Sort::Bv8, "x"}, {Sort::Bv16, "y"}, {Sort::F16, "f"},
          {Sort::F32, "g"}, {Sort::Int, "i"}, {Sort::Real, "q"}};
      for (int g = 0; g < 2; ++g) {
        for (const auto& [sort, vars] : all) {
          std::vector<std::string>& v = side[g][sort];
          v.assign(vars.begin(), vars.begin() + std::min<size_t>(2, vars.size()));
        }
        for (const auto& [sort, stem] : locals) {
          if (!all.count(sort)) continue;
          const std::string name = std::string(stem) + (g == 0 ? "a" : "b");
          declare_one(s, name, sort);
          side[g][sort].push_back(name);
          side[g][sort].push_back(name);
        }
      }
      const int a = conjuncts_ > 1 ? 1 + rng_.below(conjuncts_ - 1) : 1 + rng_.below(3);
      const int b = conjuncts_ > 1 ? conjuncts_ - a : 1 + rng_.below(3);
      for (int i = 0; i < a + b; ++i) {
        leaves_ = side[i < a ? 0 : 1];
        // a fresh symbol of A is mostly read by B too (shared), one of B
        // stays its own
        const bool share = conjuncts_ > 0 && i < a && rng_.chance(50);
        const size_t before = s.decls.size();
        assertion(i < a ? 1 : 2, &side[i < a ? 0 : 1]);
        if (share && s.decls.size() > before) {
          for (auto& [sort, vars] : side[0])
            if (!vars.empty() && vars.back() == "d" + std::to_string(fresh - 1)) side[1][sort].push_back(vars.back());
        }
      }
      // Mostly also a formula over the shared symbols alone that A holds and
      // B denies, each side's copy under a conjunction with a formula of its
      // own: unsatisfiable, with an interpolant that is no constant when
      // each side is satisfiable.
      if (rng_.chance(conjuncts_ > 0 ? 30 : 70)) {
        std::map<Sort, std::vector<std::string>> shared;
        for (const auto& [sort, vars] : all)
          shared[sort].assign(vars.begin(), vars.begin() + std::min<size_t>(2, vars.size()));
        leaves_ = shared;
        const std::string phi = formula(depth_);
        leaves_ = side[0];
        s.commands.push_back({Command::Assert, {"(or " + phi + " (and " + formula(1) + " false))", "a" + std::to_string(++named), 1}, {}, {}, {}});
        leaves_ = side[1];
        s.commands.push_back({Command::Assert, {"(and (not " + phi + ") " + (rng_.chance(50) ? formula(1) : "true") + ")", "a" + std::to_string(++named), 2}, {}, {}, {}});
      }
      leaves_ = all;
      // the groups interleaved
      std::shuffle(s.commands.begin(), s.commands.end(), rng_.g);
      check();
    } else {
      for (int i = 0; i < count; ++i) assertion(0);
      check();
      if (assume) check();  // other assumptions over the same assertions
    }
    return s;
  }

 private:
  void declare_one(Script& s, const std::string& name, Sort sort) {
    s.decls.push_back("(declare-fun " + name + " () " + sort_text(sort) + ")");
    s.symbols.insert(name);
    leaves_[sort].push_back(name);
  }

  void declare(Script& s) {
    declare_one(s, "b0", Sort::Bool);
    declare_one(s, "b1", Sort::Bool);
    if (set_.bv) {
      for (int i = 0; i < 3; ++i) declare_one(s, "x" + std::to_string(i), Sort::Bv8);
      for (int i = 0; i < 2; ++i) declare_one(s, "y" + std::to_string(i), Sort::Bv16);
    }
    if (set_.fp) {
      for (int i = 0; i < 3; ++i) declare_one(s, "f" + std::to_string(i), Sort::F16);
      for (int i = 0; i < 2; ++i) declare_one(s, "g" + std::to_string(i), Sort::F32);
      declare_one(s, "r0", Sort::Rm);
    }
    if (set_.ints)
      for (int i = 0; i < 4; ++i) declare_one(s, "i" + std::to_string(i), Sort::Int);
    if (set_.reals)
      for (int i = 0; i < 4; ++i) declare_one(s, "q" + std::to_string(i), Sort::Real);
    if (set_.arr) {
      declare_one(s, "m0", Sort::ArrBv);
      declare_one(s, "m1", Sort::ArrBv);
      if (set_.fp)
        declare_one(s, "n0", Sort::ArrFp);
      else
        declare_one(s, "w0", Sort::ArrBv16);
    }
    if (set_.uf) {
      auto fun = [&](const std::string& name, const std::string& args, const std::string& result) {
        s.decls.push_back("(declare-fun " + name + " (" + args + ") " + result + ")");
        s.symbols.insert(name);
      };
      fun("h", "(_ BitVec 8)", "(_ BitVec 8)");
      fun("h2", "(_ BitVec 8) (_ BitVec 16)", "(_ BitVec 16)");
      if (set_.fp) {
        fun("k", "(_ FloatingPoint 5 11)", "(_ FloatingPoint 5 11)");
        fun("pk", "(_ BitVec 8) (_ FloatingPoint 5 11)", "Bool");
      } else {
        fun("pk", "(_ BitVec 8)", "Bool");
      }
    }
  }

  // The sorts of the set's variables other than arrays.
  std::vector<Sort> scalar_sorts() const {
    std::vector<Sort> sorts = {Sort::Bool};
    if (set_.bv) sorts.insert(sorts.end(), {Sort::Bv8, Sort::Bv16});
    if (set_.fp) sorts.insert(sorts.end(), {Sort::F16, Sort::F32});
    if (set_.ints) sorts.push_back(Sort::Int);
    if (set_.reals) sorts.push_back(Sort::Real);
    return sorts;
  }

  // Terms for get-value: compound ones mostly, of the set's sorts.
  std::vector<std::string> value_terms() {
    std::vector<std::string> res;
    const int n = rng_.below(4);
    for (int i = 0; i < n; ++i) {
      const Sort sort = rng_.pick(scalar_sorts());
      switch (sort) {
        case Sort::Bool:
          res.push_back(formula(1));
          break;
        case Sort::Bv8:
        case Sort::Bv16:
          res.push_back(word(sort == Sort::Bv8 ? 8 : 16, 2));
          break;
        case Sort::F16:
        case Sort::F32:
          res.push_back(flt(sort, 1));
          break;
        default:
          res.push_back(set_.diff ? leaf(sort) : number(sort, 2));
      }
    }
    return res;
  }

  std::string bits(int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b += rng_.chance(50) ? '1' : '0';
    return b;
  }

  std::string word_constant(int width) {
    // small values, the extremes and random bits
    const int pick = rng_.below(4);
    uint64_t v = pick == 0 ? static_cast<uint64_t>(rng_.below(4))
                 : pick == 1 ? (width == 8 ? 0xffu : 0xffffu) - static_cast<uint64_t>(rng_.below(2))
                 : pick == 2 ? (uint64_t{1} << (width - 1)) - static_cast<uint64_t>(rng_.below(2))
                             : rng_.g() & ((uint64_t{1} << width) - 1);
    char buf[16];
    std::snprintf(buf, sizeof buf, width == 8 ? "#x%02llx" : "#x%04llx", static_cast<unsigned long long>(v));
    return buf;
  }

  std::string float_constant(Sort s) {
    const bool half = s == Sort::F16;
    const std::string ws = half ? "5 11" : "8 24";
    switch (rng_.below(8)) {
      case 0:
        return std::string("(_ ") + (rng_.chance(50) ? "+zero " : "-zero ") + ws + ")";
      case 1:
        return std::string("(_ ") + (rng_.chance(50) ? "+oo " : "-oo ") + ws + ")";
      case 2:
        return "(_ NaN " + ws + ")";
      case 3: {  // one, two, a half and their negations
        const std::string sign = rng_.chance(50) ? "#b0" : "#b1";
        const int bias = half ? 15 : 127;
        const int e = bias - 1 + rng_.below(3);
        std::string exp;
        for (int i = (half ? 4 : 7); i >= 0; --i) exp += (e >> i) & 1 ? '1' : '0';
        return "(fp " + sign + " #b" + exp + " #b" + std::string(half ? 10 : 23, '0') + ")";
      }
      case 4:  // a subnormal
        return "(fp #b" + bits(1) + " #b" + std::string(half ? 5 : 8, '0') + " #b" + bits(half ? 10 : 23) + ")";
      default: {
        std::string exp = bits(half ? 5 : 8);
        if (exp.find('0') == std::string::npos) exp[0] = '0';  // not NaN or infinite
        return "(fp #b" + bits(1) + " #b" + exp + " #b" + bits(half ? 10 : 23) + ")";
      }
    }
  }

  std::string leaf(Sort s) {
    auto it = leaves_.find(s);
    const bool have = it != leaves_.end() && !it->second.empty();
    if (have && rng_.chance(70)) return rng_.pick(it->second);
    switch (s) {
      case Sort::Bool:
        return rng_.chance(50) ? "true" : "false";
      case Sort::Bv8:
        return word_constant(8);
      case Sort::Bv16:
        return word_constant(16);
      case Sort::F16:
      case Sort::F32:
        return float_constant(s);
      case Sort::Rm: {
        static const std::vector<std::string> modes = {"RNE", "RNA", "RTP", "RTN", "RTZ"};
        return rng_.pick(modes);
      }
      case Sort::Int:
      case Sort::Real: {
        const int v = rng_.below(11) - 5;
        const std::string num = std::to_string(v < 0 ? -v : v) + (s == Sort::Real ? (rng_.chance(30) ? ".5" : ".0") : "");
        return v < 0 ? "(- " + num + ")" : num;
      }
      // (one constant array per sort and script: a reference refuses
      // chains of writes between two different ones, and constant arrays
      // of floats)
      case Sort::ArrBv:
        return "((as const " + std::string(sort_text(s)) + ") " + const_element_ + ")";
      case Sort::ArrBv16:
        return "((as const " + std::string(sort_text(s)) + ") #x" + const_element_.substr(2) + const_element_.substr(2) + ")";
      case Sort::ArrFp:
        return rng_.pick(it->second);
    }
    return "?";
  }

  // A term of a sort of words, floats or numbers.
  std::string term_of(Sort sort, int d) {
    switch (sort) {
      case Sort::Bv8: return word(8, d);
      case Sort::Bv16: return word(16, d);
      case Sort::F16:
      case Sort::F32: return flt(sort, d);
      default: return number(sort, d);
    }
  }

  // A comparison of the variable with a small term of its sort.
  std::string atom_over(Sort sort, const std::string& v) {
    static const std::vector<std::string> words = {"=", "bvult", "bvule", "bvslt", "bvsle", "bvugt"};
    static const std::vector<std::string> floats = {"fp.eq", "fp.lt", "fp.leq", "=", "fp.geq"};
    static const std::vector<std::string> numbers = {"=", "<=", "<", ">=", "distinct"};
    const std::vector<std::string>& ops = sort == Sort::Bv8 || sort == Sort::Bv16  ? words
                                          : sort == Sort::F16 || sort == Sort::F32 ? floats
                                                                                   : numbers;
    // (the other side reads other variables: an atom over v alone may fold
    // to a constant, which is no literal to assume)
    std::vector<std::string>& vars = leaves_[sort];
    const auto at = std::find(vars.begin(), vars.end(), v);
    if (at != vars.end()) vars.erase(at);
    const std::string other = term_of(sort, 1);
    vars.push_back(v);
    return "(" + rng_.pick(ops) + " " + v + " " + other + ")";
  }

  std::string rm(int d) {
    if (d > 0 && rng_.chance(10)) return "(ite " + formula(d - 1) + " " + leaf(Sort::Rm) + " " + leaf(Sort::Rm) + ")";
    return leaf(Sort::Rm);
  }

  std::string word(int width, int d) {
    const Sort s = width == 8 ? Sort::Bv8 : Sort::Bv16;
    if (d <= 0 || rng_.chance(25)) return leaf(s);
    const int n = d - 1;
    const int choice = rng_.below(12);
    if (choice < 4) {
      static const std::vector<std::string> ops = {"bvadd", "bvsub", "bvmul", "bvand", "bvor", "bvxor",
                                                   "bvshl", "bvlshr", "bvashr", "bvudiv", "bvurem", "bvsdiv",
                                                   "bvsrem", "bvsmod", "bvnand", "bvnor", "bvxnor"};
      return "(" + rng_.pick(ops) + " " + word(width, n) + " " + word(width, n) + ")";
    }
    if (choice == 4) return std::string(rng_.chance(50) ? "(bvnot " : "(bvneg ") + word(width, n) + ")";
    if (choice == 5) return "(ite " + formula(n) + " " + word(width, n) + " " + word(width, n) + ")";
    if (choice == 6) {
      if (width == 8) return std::string(rng_.chance(50) ? "((_ extract 7 0) " : "((_ extract 11 4) ") + word(16, n) + ")";
      const int c = rng_.below(3);
      if (c == 0) return "(concat " + word(8, n) + " " + word(8, n) + ")";
      return std::string(c == 1 ? "((_ zero_extend 8) " : "((_ sign_extend 8) ") + word(8, n) + ")";
    }
    if (choice == 7)
      return std::string(rng_.chance(50) ? "((_ rotate_left " : "((_ rotate_right ") + std::to_string(1 + rng_.below(width - 1)) +
             ") " + word(width, n) + ")";
    if (choice == 8 && set_.fp) {
      // a float to a word, signed or unsigned
      return std::string(rng_.chance(50) ? "((_ fp.to_ubv " : "((_ fp.to_sbv ") + std::to_string(width) + ") " + rm(n) +
             " " + flt(rng_.chance(70) ? Sort::F16 : Sort::F32, n) + ")";
    }
    if (choice == 9 && set_.uf) {
      if (width == 8) return "(h " + word(8, n) + ")";
      return "(h2 " + word(8, n) + " " + word(16, n) + ")";
    }
    if (choice == 10 && set_.arr) {
      if (width == 8) return "(select " + array(Sort::ArrBv, n) + " " + word(8, n) + ")";
      if (!set_.fp) return "(select " + array(Sort::ArrBv16, n) + " " + word(8, n) + ")";
    }
    if (choice == 11) {
      // a one-bit comparison, repeated or beside other bits; a byte twice
      const int w = rng_.chance(70) ? 8 : 16;
      const std::string comp = "(bvcomp " + word(w, n) + " " + word(w, n) + ")";
      if (width == 8)
        return rng_.chance(50) ? "((_ repeat 8) " + comp + ")" : "(concat " + comp + " ((_ extract 6 0) " + word(8, n) + "))";
      return rng_.chance(50) ? "((_ repeat 2) " + word(8, n) + ")" : "(concat ((_ repeat 8) " + comp + ") " + word(8, n) + ")";
    }
    return leaf(s);
  }

  std::string flt(Sort s, int d) {
    if (d <= 0 || rng_.chance(25)) return leaf(s);
    const int n = d - 1;
    const bool half = s == Sort::F16;
    const std::string to = half ? "((_ to_fp 5 11) " : "((_ to_fp 8 24) ";
    const int choice = rng_.below(11);
    if (choice < 4) {
      static const std::vector<std::string> ops = {"fp.add", "fp.sub", "fp.mul", "fp.div"};
      return "(" + rng_.pick(ops) + " " + rm(n) + " " + flt(s, n) + " " + flt(s, n) + ")";
    }
    if (choice == 4) return std::string(rng_.chance(50) ? "(fp.neg " : "(fp.abs ") + flt(s, n) + ")";
    if (choice == 5) return std::string(rng_.chance(50) ? "(fp.min " : "(fp.max ") + flt(s, n) + " " + flt(s, n) + ")";
    if (choice == 6) return "(ite " + formula(n) + " " + flt(s, n) + " " + flt(s, n) + ")";
    if (choice == 7) return to + rm(n) + " " + flt(half ? Sort::F32 : Sort::F16, n) + ")";
    if (choice == 8 && set_.bv) {
      const int c = rng_.below(3);
      if (c == 0) return to + (half ? word(16, n) : "(concat " + word(16, n) + " " + word(16, n) + ")") + ")";
      const std::string from = rng_.chance(50) ? word(8, n) : word(16, n);
      return (c == 1 ? to : (half ? "((_ to_fp_unsigned 5 11) " : "((_ to_fp_unsigned 8 24) ")) + rm(n) + " " + from + ")";
    }
    if (choice == 9 && set_.uf && half) return "(k " + flt(s, n) + ")";
    if (choice == 10 && set_.arr && half) return "(select " + array(Sort::ArrFp, n) + " " + word(8, n) + ")";
    return leaf(s);
  }

  std::string array(Sort s, int d) {
    if (d <= 0 || rng_.chance(40)) return leaf(s);
    const int n = d - 1;
    if (rng_.chance(25)) return "(ite " + formula(n) + " " + array(s, n) + " " + array(s, n) + ")";
    const std::string value = s == Sort::ArrFp ? flt(Sort::F16, n) : word(s == Sort::ArrBv ? 8 : 16, n);
    return "(store " + array(s, n) + " " + word(8, n) + " " + value + ")";
  }

  std::string number(Sort s, int d) {
    if (d <= 0 || rng_.chance(30)) return leaf(s);
    const int n = d - 1;
    const int choice = rng_.below(s == Sort::Int ? 8 : 7);
    if (choice == 5) {
      // by a constant: integer division, remainder, abs; real division
      // large divisors (primes past 2^13, 2^20 and 2^40) stand for a
      // class of their own
      static const std::vector<long> large = {10007, 1000003, 1000000000039};
      const long k = set_.big_divisors && rng_.chance(60) ? rng_.pick(large) : 1 + rng_.below(5);
      const std::string c = rng_.chance(30) ? "(- " + std::to_string(k) + ")" : std::to_string(k);
      if (s == Sort::Real) {
        const std::string r = std::to_string(k) + ".0";
        return "(/ " + number(s, n) + " " + (c[0] == '(' ? "(- " + r + ")" : r) + ")";
      }
      return std::string(rng_.chance(50) ? "(div " : "(mod ") + number(s, n) + " " + c + ")";
    }
    if (choice == 6 && set_.ints && set_.reals)
      return s == Sort::Int ? "(to_int " + number(Sort::Real, n) + ")" : "(to_real " + number(Sort::Int, n) + ")";
    if (choice == 7) return "(abs " + number(s, n) + ")";
    if (choice == 0) return "(+ " + number(s, n) + " " + number(s, n) + ")";
    if (choice == 1) return "(- " + number(s, n) + " " + number(s, n) + ")";
    if (choice == 2) {
      const int c = rng_.below(7) - 3;
      const std::string num = std::to_string(c < 0 ? -c : c) + (s == Sort::Real ? ".0" : "");
      return "(* " + (c < 0 ? "(- " + num + ")" : num) + " " + number(s, n) + ")";
    }
    if (choice == 3) return "(ite " + formula(n) + " " + number(s, n) + " " + number(s, n) + ")";
    return "(- " + number(s, n) + ")";
  }

  // A difference atom: x - y op c, or x op c.
  std::string difference_atom(Sort s) {
    static const std::vector<std::string> ops = {"<=", "<", ">=", ">", "="};
    const std::vector<std::string>& vars = leaves_[s];
    const int c = rng_.below(9) - 4;
    const std::string num = std::to_string(c < 0 ? -c : c) + (s == Sort::Real ? ".0" : "");
    const std::string k = c < 0 ? "(- " + num + ")" : num;
    const std::string x = rng_.pick(vars), y = rng_.pick(vars);
    if (x == y || rng_.chance(20)) return "(" + rng_.pick(ops) + " " + x + " " + k + ")";
    return "(" + rng_.pick(ops) + " (- " + x + " " + y + ") " + k + ")";
  }

  std::string atom(int d) {
    std::vector<int> kinds = {0};
    if (set_.bv) kinds.insert(kinds.end(), {1, 1, 2});
    if (set_.fp) kinds.insert(kinds.end(), {3, 3, 4});
    if (set_.ints || set_.reals) kinds.insert(kinds.end(), {5, 5, 5});
    if (set_.arr) kinds.push_back(6);
    if (set_.uf) kinds.push_back(7);
    const int n = d;
    switch (rng_.pick(kinds)) {
      case 1: {
        static const std::vector<std::string> ops = {"=", "distinct", "bvult", "bvule", "bvslt", "bvsle", "bvugt", "bvsge"};
        const int w = rng_.chance(65) ? 8 : 16;
        if (rng_.chance(12)) return many("distinct", [&] { return word(w, n); });
        return "(" + rng_.pick(ops) + " " + word(w, n) + " " + word(w, n) + ")";
      }
      case 2: {  // bits of two words
        const int lo = rng_.below(8), hi = lo + rng_.below(8 - lo);
        const std::string ex = "((_ extract " + std::to_string(hi) + " " + std::to_string(lo) + ") ";
        return "(= " + ex + word(8, n) + ") " + ex + word(8, n) + "))";
      }
      case 3: {
        static const std::vector<std::string> ops = {"fp.eq", "fp.lt", "fp.leq", "fp.gt", "fp.geq", "="};
        const Sort s = rng_.chance(70) ? Sort::F16 : Sort::F32;
        if (rng_.chance(10)) return many(rng_.chance(50) ? "distinct" : "=", [&] { return flt(s, n); });
        return "(" + rng_.pick(ops) + " " + flt(s, n) + " " + flt(s, n) + ")";
      }
      case 4: {
        static const std::vector<std::string> ops = {"fp.isNaN", "fp.isZero", "fp.isInfinite", "fp.isNormal",
                                                     "fp.isSubnormal", "fp.isNegative", "fp.isPositive"};
        if (rng_.chance(15)) return "(= " + rm(n) + " " + leaf(Sort::Rm) + ")";
        return "(" + rng_.pick(ops) + " " + flt(rng_.chance(70) ? Sort::F16 : Sort::F32, n) + ")";
      }
      case 5: {
        const Sort s = set_.ints && (!set_.reals || rng_.chance(50)) ? Sort::Int : Sort::Real;
        if (set_.diff) return difference_atom(s);
        if (s == Sort::Real && set_.ints && rng_.chance(15)) return "(is_int " + number(s, n) + ")";
        if (rng_.chance(10)) return many(rng_.chance(50) ? "distinct" : "<", [&] { return number(s, n); });
        static const std::vector<std::string> ops = {"<=", "<", ">=", ">", "=", "distinct"};
        return "(" + rng_.pick(ops) + " " + number(s, n) + " " + number(s, n) + ")";
      }
      case 6: {
        const Sort s = rng_.chance(60) ? Sort::ArrBv : set_.fp ? Sort::ArrFp : Sort::ArrBv16;
        return "(= " + array(s, n) + " " + array(s, n) + ")";
      }
      case 7:
        if (set_.fp) return "(pk " + word(8, n) + " " + flt(Sort::F16, n) + ")";
        return "(pk " + word(8, n) + ")";
      default:
        return leaf(Sort::Bool);
    }
  }

  // An operator over three to five arguments (a chain or a pairwise one).
  template <class Draw>
  std::string many(const std::string& op, Draw draw) {
    std::string res = "(" + op;
    const int k = 3 + rng_.below(3);
    for (int i = 0; i < k; ++i) res += " " + draw();
    return res + ")";
  }

  std::string formula(int d) {
    if (d <= 0 || rng_.chance(30)) return atom(d <= 0 ? 0 : d - 1);
    const int n = d - 1;
    const int choice = rng_.below(9);
    if (choice == 0) return "(not " + formula(n) + ")";
    if (choice == 1 || choice == 2) return "(and " + formula(n) + " " + formula(n) + ")";
    if (choice == 3 || choice == 4) return "(or " + formula(n) + " " + formula(n) + ")";
    if (choice == 5) {
      static const std::vector<std::string> ops = {"=>", "xor", "="};
      return "(" + rng_.pick(ops) + " " + formula(n) + " " + formula(n) + ")";
    }
    if (choice == 6) return "(ite " + formula(n) + " " + formula(n) + " " + formula(n) + ")";
    if (choice == 7) {
      // a let over one or two terms of sorts of the set, the terms read in
      // the outer scope (bindings are parallel); a name may shadow a name
      // an outer let bound, of the same sort or another
      std::vector<Sort> sorts = {Sort::Bool};
      if (set_.bv) sorts.insert(sorts.end(), {Sort::Bv8, Sort::Bv16});
      if (set_.fp) sorts.insert(sorts.end(), {Sort::F16, Sort::F32});
      if (set_.ints && !set_.diff) sorts.push_back(Sort::Int);
      if (set_.reals && !set_.diff) sorts.push_back(Sort::Real);
      struct Binding {
        Sort sort;
        std::string name, term;
      };
      std::vector<Binding> bindings;
      const int count = rng_.chance(30) ? 2 : 1;
      for (int i = 0; i < count; ++i) {
        const Sort s = rng_.pick(sorts);
        std::string bound = s == Sort::Bool   ? formula(n)
                            : s == Sort::Bv8  ? word(8, n)
                            : s == Sort::Bv16 ? word(16, n)
                            : s == Sort::F16 || s == Sort::F32 ? flt(s, n)
                                                               : number(s, n);
        std::string name = "?v" + std::to_string(++lets_);
        if (!bound_.empty() && rng_.chance(35)) {
          const std::string& outer = bound_[static_cast<size_t>(rng_.below(static_cast<int>(bound_.size())))].second;
          if (bindings.empty() || bindings[0].name != outer) name = outer;
        }
        bindings.push_back({s, name, bound});
      }
      // the body's scope: a shadowed name leaves its outer sort
      std::vector<std::pair<Sort, std::string>> hidden;
      for (const Binding& b : bindings) {
        for (const auto& [sort, name] : bound_) {
          if (name != b.name) continue;
          std::vector<std::string>& v = leaves_[sort];
          const auto at = std::find(v.begin(), v.end(), name);
          if (at != v.end()) {
            v.erase(at);
            hidden.emplace_back(sort, name);
          }
        }
      }
      for (const Binding& b : bindings) {
        leaves_[b.sort].push_back(b.name);
        bound_.emplace_back(b.sort, b.name);
      }
      const std::string body = formula(n);
      for (const Binding& b : bindings) {
        std::vector<std::string>& v = leaves_[b.sort];
        v.erase(std::find(v.begin(), v.end(), b.name));
        bound_.pop_back();
      }
      for (const auto& [sort, name] : hidden) leaves_[sort].push_back(name);
      std::string text = "(let (";
      for (size_t i = 0; i < bindings.size(); ++i)
        text += std::string(i ? " " : "") + "(" + bindings[i].name + " " + bindings[i].term + ")";
      return text + ") " + body + ")";
    }
    return atom(n);
  }

  const SetInfo& set_;
  Rng rng_;
  int depth_;
  int conjuncts_;  // assertions of the plain and itp shapes; 0: a handful
  int lets_ = 0;
  std::vector<std::pair<Sort, std::string>> bound_;  // the names of the enclosing lets
  std::string const_element_;
  std::map<Sort, std::vector<std::string>> leaves_;
};

uint64_t script_seed(const std::string& set, const std::string& shape, uint64_t seed) {
  uint64_t h = 1469598103934665603ull;
  for (char c : set + "/" + shape) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h ^ (seed * 0x9e3779b97f4a7c15ull);
}

const SetInfo* find_set(const std::string& name) {
  for (const SetInfo& s : kSets)
    if (name == s.name) return &s;
  return nullptr;
}

Script draw_script(const SetInfo& set, const std::string& shape, uint64_t seed, int depth, int conjuncts) {
  Generator g(set, script_seed(set.name, shape, seed), depth, conjuncts);
  Script s = g.draw(shape);
  s.seed = seed;
  return s;
}

// --- script texts

std::string assertion_text(const Assertion& a, bool ours, const std::string& shape) {
  if (!ours) return "(assert " + a.formula + ")";
  if (shape == "core" && !a.name.empty()) return "(assert (! " + a.formula + " :named " + a.name + "))";
  if (shape == "itp") return "(assert (! " + a.formula + " :interpolation-group g" + std::to_string(a.group) + "))";
  return "(assert " + a.formula + ")";
}

// The name a "(declare-fun NAME ..." line declares.
std::string declared_name(const std::string& decl) {
  const size_t from = 13, to = decl.find(' ', from);
  return decl.substr(from, to - from);
}

// The script for our solver (with the shape's queries after each check) or
// for a reference (the answers only).
std::string script_text(const Script& s, bool ours) {
  std::ostringstream out;
  if (ours && s.shape == "core") out << "(set-option :produce-unsat-cores true)\n";
  out << "(set-logic " << (ours ? s.logic : "ALL") << ")\n";
  for (const std::string& d : s.decls)
    if (!s.scoped.count(declared_name(d))) out << d << "\n";
  for (const Command& c : s.commands) {
    switch (c.kind) {
      case Command::Declare:
        out << c.declaration << "\n";
        break;
      case Command::Assert:
        out << assertion_text(c.assertion, ours, s.shape) << "\n";
        break;
      case Command::Push:
        out << "(push 1)\n";
        break;
      case Command::Pop:
        out << "(pop 1)\n";
        break;
      case Command::Check:
        if (c.assuming.empty()) {
          out << "(check-sat)\n";
        } else {
          out << "(check-sat-assuming (";
          for (size_t i = 0; i < c.assuming.size(); ++i) out << (i ? " " : "") << c.assuming[i];
          out << "))\n";
        }
        if (ours) {
          out << "(get-model)\n";
          if (s.shape == "core") out << "(get-unsat-core)\n";
          if (s.shape == "assume") out << "(get-unsat-assumptions)\n";
          if (s.shape == "proof") out << "(get-proof)\n";
          if (s.shape == "itp") out << "(get-interpolant (g1))\n";
          if (!c.values.empty()) {
            out << "(get-value (";
            for (size_t i = 0; i < c.values.size(); ++i) out << (i ? " " : "") << c.values[i];
            out << "))\n";
          }
        }
        break;
    }
  }
  return out.str();
}

// The assertions active at each check, in order.
std::vector<std::vector<const Assertion*>> active_at_checks(const Script& s) {
  std::vector<std::vector<const Assertion*>> res;
  std::vector<size_t> marks;
  std::vector<const Assertion*> active;
  for (const Command& c : s.commands) {
    if (c.kind == Command::Assert) active.push_back(&c.assertion);
    if (c.kind == Command::Push) marks.push_back(active.size());
    if (c.kind == Command::Pop) {
      active.resize(marks.back());
      marks.pop_back();
    }
    if (c.kind == Command::Check) res.push_back(active);
  }
  return res;
}

// The declarations of Declare commands in force at each check, in order.
std::vector<std::vector<std::string>> scoped_at_checks(const Script& s) {
  std::vector<std::vector<std::string>> res;
  std::vector<size_t> marks;
  std::vector<std::string> in_force;
  for (const Command& c : s.commands) {
    if (c.kind == Command::Declare) in_force.push_back(c.declaration);
    if (c.kind == Command::Push) marks.push_back(in_force.size());
    if (c.kind == Command::Pop) {
      in_force.resize(marks.back());
      marks.pop_back();
    }
    if (c.kind == Command::Check) res.push_back(in_force);
  }
  return res;
}

std::vector<const Command*> checks_of(const Script& s) {
  std::vector<const Command*> res;
  for (const Command& c : s.commands)
    if (c.kind == Command::Check) res.push_back(&c);
  return res;
}

// --- reading answers

// The top-level s-expressions of a solver's output, as texts.
std::vector<std::string> sexprs(const std::string& text) {
  std::vector<std::string> res;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) break;
    const size_t from = i;
    int depth = 0;
    do {
      const char c = text[i];
      if (c == '"') {
        for (++i; i < text.size() && !(text[i] == '"' && (i + 1 >= text.size() || text[i + 1] != '"')); ++i)
          if (text[i] == '"') ++i;
        ++i;
      } else if (c == '|') {
        i = text.find('|', i + 1);
        i = i == std::string::npos ? text.size() : i + 1;
      } else if (c == ';') {
        while (i < text.size() && text[i] != '\n') ++i;
      } else if (c == '(') {
        ++depth;
        ++i;
      } else if (c == ')') {
        --depth;
        ++i;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
      } else {
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '(' &&
               text[i] != ')')
          ++i;
      }
    } while (depth > 0 && i < text.size());
    res.push_back(text.substr(from, i - from));
  }
  return res;
}

// The symbols of a term's text (words that are not keywords, numerals or
// literals).
std::set<std::string> words_of(const std::string& text) {
  std::set<std::string> res;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')') {
      ++i;
      continue;
    }
    if (c == '|') {
      const size_t end = text.find('|', i + 1);
      res.insert(text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
      i = end == std::string::npos ? text.size() : end + 1;
      continue;
    }
    size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])) && text[j] != '(' && text[j] != ')') ++j;
    res.insert(text.substr(i, j - i));
    i = j;
  }
  return res;
}

bool is_error(const std::string& sexpr) { return sexpr.rfind("(error", 0) == 0; }

// The parts of a list's text: "(a (b c) d)" gives a, (b c), d.
std::vector<std::string> list_items(const std::string& list) {
  if (list.size() < 2 || list.front() != '(') return {};
  return sexprs(list.substr(1, list.size() - 2));
}

// A script in the form --print writes (a found case kept as a file): its
// set from the logic, its shape from the queries after the checks, and the
// configurations a comment "; configurations: a b" names. Returns false
// with a message on a command it does not take.
bool read_script(const std::string& path, Script& s, std::string& message) {
  std::ifstream in(path);
  if (!in) {
    message = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  s = Script{};
  s.file = path;
  s.shape = "plain";
  int named = 0;
  bool scopes = false;
  for (const std::string& x : sexprs(text.str())) {
    if (x[0] == ';') {
      const std::string key = "configurations:";
      const size_t at = x.find(key);
      if (at != std::string::npos) {
        std::stringstream names(x.substr(at + key.size()));
        for (std::string c; names >> c;) s.configs.push_back(c);
      }
      continue;
    }
    const std::vector<std::string> items = list_items(x);
    const std::string head = items.empty() ? "" : items[0];
    if (head == "set-option" || head == "get-model") continue;
    if (head == "set-logic" && items.size() == 2) {
      s.logic = items[1];
      for (const SetInfo& info : kSets)
        if (s.logic == info.logic) s.set = info.name;
    } else if (head == "declare-fun" && items.size() == 4) {
      s.decls.push_back(x);
      s.symbols.insert(items[1]);
      if (scopes) {
        s.scoped.insert(items[1]);
        s.commands.push_back({Command::Declare, {}, {}, x, {}});
      }
    } else if (head == "assert" && items.size() == 2) {
      Assertion a{items[1], "", 0};
      const std::vector<std::string> bang = list_items(items[1]);
      if (bang.size() == 4 && bang[0] == "!") {
        a.formula = bang[1];
        if (bang[2] == ":named") a.name = bang[3];
        ++named;
        if (bang[2] == ":interpolation-group") a.group = bang[3] == "g1" ? 1 : 2;
      }
      s.commands.push_back({Command::Assert, a, {}, {}, {}});
    } else if ((head == "push" || head == "pop") && items.size() == 2 && items[1] == "1") {
      scopes = true;
      s.commands.push_back({head == "push" ? Command::Push : Command::Pop, {}, {}, {}, {}});
      if (s.shape == "plain") s.shape = "incremental";
    } else if (head == "check-sat" && items.size() == 1) {
      s.commands.push_back({Command::Check, {}, {}, {}, {}});
    } else if (head == "check-sat-assuming" && items.size() == 2) {
      s.commands.push_back({Command::Check, {}, list_items(items[1]), {}, {}});
    } else if (head == "get-value" && items.size() == 2 && !s.commands.empty() &&
               s.commands.back().kind == Command::Check) {
      s.commands.back().values = list_items(items[1]);
    } else if (head == "get-unsat-core") {
      s.shape = "core";
    } else if (head == "get-unsat-assumptions") {
      s.shape = "assume";
    } else if (head == "get-proof") {
      s.shape = "proof";
    } else if (head == "get-interpolant") {
      s.shape = "itp";
    } else {
      message = path + ": a command this reader does not take: " + x.substr(0, 80);
      return false;
    }
  }
  if (s.set.empty()) {
    message = path + ": no logic of the sets (" + s.logic + ")";
    return false;
  }
  return true;
}

struct SolverRun {
  std::vector<std::string> answers;  // per check: sat, unsat, unknown, timeout, error
  std::vector<std::string> replies;  // every response, in order
  bool timed_out = false;
  int signal = 0, exit_status = 0;
  double cpu_s = 0;
  std::string err;
};

struct Options {
  std::string solver = QSOL_SMT2_BINARY, z3, cvc5, keep;
  std::vector<std::string> sets, shapes, configs, scripts;
  std::vector<std::pair<uint64_t, uint64_t>> seeds{{1, 20}};
  int depth = 3, jobs = 1, conjuncts = 0;
  double timeout = 20;
};

SolverRun run_solver(const std::vector<std::string>& argv_head, const std::string& text, double timeout) {
  const std::string in = child_temp_file("smt_crosscheck", text);
  const std::string out = child_temp_file("smt_crosscheck_out", "");
  const std::string err = child_temp_file("smt_crosscheck_err", "");
  int out_fd = open(out.c_str(), O_WRONLY | O_TRUNC);
  int err_fd = open(err.c_str(), O_WRONLY | O_TRUNC);
  std::vector<std::string> argv = argv_head;
  argv.push_back(in);
  ChildSetup setup;
  setup.wall_factor = 3;
  setup.wall_margin_s = 10;
  ChildRun child = run_child(argv, out_fd, err_fd, timeout, setup);
  close(out_fd);
  close(err_fd);
  SolverRun r;
  r.cpu_s = child.cpu_s;
  r.timed_out = child.timed_out;
  if (WIFSIGNALED(child.status) && !r.timed_out) r.signal = WTERMSIG(child.status);
  if (WIFEXITED(child.status)) r.exit_status = WEXITSTATUS(child.status);
  r.replies = sexprs(read_file(out));
  r.err = read_file(err);
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

// The answers of a reference run (one reply per check; it may print
// warnings or errors in between, which are skipped).
void reference_answers(SolverRun& r, size_t checks) {
  for (const std::string& x : r.replies)
    if (x == "sat" || x == "unsat" || x == "unknown") r.answers.push_back(x);
  while (r.answers.size() < checks) r.answers.push_back(r.timed_out ? "timeout" : "error");
}

std::vector<std::string> reference_argv(const Options& opt, const std::string& which) {
  if (which == "cvc5") return {opt.cvc5, "--lang=smt2", "--fp-exp", "--incremental"};
  if (which == "z3") return {opt.z3, "-smt2"};
  return {opt.solver};
}

// --- checks of models, cores and interpolants

// The checking solvers, first to last: cvc5, z3, else our own.
std::vector<std::string> checkers(const Options& opt) {
  std::vector<std::string> res;
  if (!opt.cvc5.empty()) res.push_back("cvc5");
  if (!opt.z3.empty()) res.push_back("z3");
  if (res.empty()) res.push_back("qsol");
  return res;
}

// The answer of one checking script: the first checker's, then, when it is
// not the expected one, the second's (a fault only when both say so).
// Returns "" when the expectation holds (or no checker could decide),
// otherwise the checkers' answers.
std::string confirm(const Options& opt, const std::string& text, const std::string& expected) {
  std::string said;
  bool decided = false;
  for (const std::string& c : checkers(opt)) {
    SolverRun r = run_solver(reference_argv(opt, c), text, opt.timeout);
    reference_answers(r, 1);
    const std::string a = r.answers[0];
    if (a == expected) return "";
    said += (said.empty() ? "" : ", ") + c + " " + a;
    if (a == "sat" || a == "unsat") decided = true;
    else if (!decided) continue;  // the next checker decides
  }
  return decided ? said : "";
}

// The declarations of a checking script: those of the top level and the
// scoped ones in force (when given; else every one, for scripts that
// declare no name twice), less the names the model defines.
std::string declarations_text(const Script& s, const std::set<std::string>& defined,
                              const std::vector<std::string>* scoped = nullptr) {
  std::ostringstream out;
  out << "(set-logic ALL)\n";
  for (size_t i = 0; i < s.decls.size(); ++i) {
    const std::string& d = s.decls[i];
    if (scoped && s.scoped.count(declared_name(d))) continue;
    if (!defined.count(declared_name(d))) out << d << "\n";
  }
  if (scoped)
    for (const std::string& d : *scoped)
      if (!defined.count(declared_name(d))) out << d << "\n";
  return out.str();
}

// The model's definitions with the active assertions: a model that
// satisfies them leaves the script satisfiable.
std::string model_check_text(const Script& s, const std::string& model, const std::vector<const Assertion*>& active,
                             const std::vector<std::string>& scoped, const std::vector<std::string>& assumed,
                             const std::vector<std::string>& equalities = {}) {
  std::vector<std::string> defs = sexprs(model.size() > 2 ? model.substr(1, model.size() - 2) : "");
  std::set<std::string> defined;
  for (const std::string& d : defs) {
    std::vector<std::string> parts = sexprs(d.substr(1, d.size() - 2));
    if (parts.size() > 1 && parts[0] == "define-fun") defined.insert(parts[1]);
  }
  std::ostringstream out;
  out << declarations_text(s, defined, &scoped);
  for (const std::string& d : defs) out << d << "\n";
  for (const Assertion* a : active) out << "(assert " << a->formula << ")\n";
  for (const std::string& l : assumed) out << "(assert " << l << ")\n";
  for (const std::string& e : equalities) out << "(assert " << e << ")\n";
  out << "(check-sat)\n";
  return out.str();
}

std::string formulas_check_text(const Script& s, const std::vector<std::string>& formulas) {
  std::ostringstream out;
  out << declarations_text(s, {});
  for (const std::string& f : formulas) out << "(assert " << f << ")\n";
  out << "(check-sat)\n";
  return out.str();
}

// --- one script through every configuration

struct Fault {
  std::string config, what;
  bool timeout = false;  // a time-out or a refusal: listed, not a fault
  std::string check;     // the checking script that failed, if any
};

// An error answer that says the solver does not take the query (a theory
// without interpolation, say): listed, not a fault.
bool refusal(const std::string& reply) {
  return is_error(reply) && reply.find("not supported") != std::string::npos;
}

struct Tally {
  long scripts = 0, sat = 0, unsat = 0, unknown = 0, wrong = 0, bad_model = 0, bad_core = 0, bad_itp = 0, crash = 0,
       timeouts = 0, refused = 0;
  long lost = 0;  // unknown where the default configuration answers
};

struct Outcome {
  std::vector<Fault> faults;
  std::map<std::string, Tally> tally;  // by configuration (and "refs")
  long refs_disagree = 0;
};

std::string shell_quote(const std::string& s) { return s.find_first_of(" ;()") == std::string::npos ? s : "'" + s + "'"; }

// Holds one configuration's replies against the script's commands: the
// answers of the checks and the reply of each query after them.
struct Replies {
  std::vector<std::string> answers;
  std::vector<std::string> raw, model, extra, values;  // per check: its reply, get-model's, the shape's query's, get-value's
  // per check: whether every reply of its commands is there (a run stopped
  // at its time limit loses what it had not flushed, mid-reply too)
  std::vector<bool> complete;
  std::string first_error;
  bool misaligned = false;
};

Replies align(const Script& s, const SolverRun& r) {
  Replies res;
  const bool query = s.shape != "plain" && s.shape != "incremental";
  const auto check_commands = checks_of(s);
  const size_t checks = check_commands.size();
  size_t expected = 0;
  for (const Command* c : check_commands) expected += 2 + query + !c->values.empty();
  // An error reply to a command that prints nothing moves every later
  // reply: then only the errors are reported.
  res.misaligned = r.replies.size() > expected;
  size_t k = 0;
  for (size_t c = 0; c < checks; ++c) {
    const size_t per_check = 2 + query + !check_commands[c]->values.empty();
    std::string a = k < r.replies.size() ? r.replies[k] : (r.timed_out ? "timeout" : "error");
    res.raw.push_back(a);
    if (res.misaligned) a = "error";
    if (a != "sat" && a != "unsat" && a != "unknown" && a != "timeout") a = "error";
    res.answers.push_back(a);
    res.model.push_back(k + 1 < r.replies.size() ? r.replies[k + 1] : "");
    res.extra.push_back(query && k + 2 < r.replies.size() ? r.replies[k + 2] : "");
    const size_t v = k + 2 + query;
    res.values.push_back(!check_commands[c]->values.empty() && v < r.replies.size() ? r.replies[v] : "");
    res.complete.push_back(k + per_check <= r.replies.size());
    k += per_check;
  }
  for (const std::string& x : r.replies)
    if (res.first_error.empty() && is_error(x)) res.first_error = x;
  return res;
}

Outcome process(const Options& opt, const Script& s) {
  Outcome o;
  const SetInfo& set = *find_set(s.set);
  const auto checks = checks_of(s);
  const auto active = active_at_checks(s);
  const auto scoped = scoped_at_checks(s);
  const std::string ours_text = script_text(s, true), ref_text = script_text(s, false);

  // The references' answers, and their agreed answer per check.
  std::vector<std::string> agreed(checks.size(), "");
  std::vector<bool> undefined(checks.size(), false);
  for (const std::string which : {"cvc5", "z3"}) {
    if ((which == std::string("cvc5") ? opt.cvc5 : opt.z3).empty()) continue;
    SolverRun r = run_solver(reference_argv(opt, which), ref_text, opt.timeout);
    reference_answers(r, checks.size());
    Tally& t = o.tally[which];
    t.scripts++;
    for (size_t c = 0; c < checks.size(); ++c) {
      const std::string& a = r.answers[c];
      if (a == "timeout") t.timeouts++;
      if (a == "sat") t.sat++;
      if (a == "unsat") t.unsat++;
      if (a != "sat" && a != "unsat") continue;
      if (agreed[c].empty()) {
        agreed[c] = a;
      } else if (agreed[c] != a) {
        undefined[c] = true;
      }
    }
  }
  for (size_t c = 0; c < checks.size(); ++c)
    if (undefined[c]) {
      o.refs_disagree++;
      agreed[c] = "";
    }

  std::vector<std::pair<std::string, Replies>> all;
  for (const Config& config : kConfigs) {
    if (!applies(config, set)) continue;
    const std::vector<std::string>& only = opt.configs.empty() ? s.configs : opt.configs;
    if (!only.empty() && std::find(only.begin(), only.end(), config.name) == only.end()) continue;
    std::vector<std::string> argv = {opt.solver};
    for (const std::string& x : config.options) {
      argv.push_back("-o");
      argv.push_back(x);
    }
    SolverRun r = run_solver(argv, ours_text, opt.timeout);
    Tally& t = o.tally[config.name];
    t.scripts++;
    std::string last_check;  // the checking script of the latest confirm
    auto checked = [&](const std::string& text, const std::string& expected) {
      last_check = text;
      return confirm(opt, text, expected);
    };
    auto fault = [&](const std::string& what, long Tally::*counter) {
      (t.*counter)++;
      o.faults.push_back({config.name, what, counter == &Tally::timeouts || counter == &Tally::refused, last_check});
      last_check.clear();
    };
    if (r.signal != 0) fault("crashed with signal " + std::to_string(r.signal), &Tally::crash);
    if (r.exit_status != 0)
      fault("exited with status " + std::to_string(r.exit_status) + ": " + r.err.substr(0, 300), &Tally::crash);
    Replies rep = align(s, r);
    if (rep.misaligned) fault("a command answered an error: " + rep.first_error.substr(0, 300), &Tally::crash);
    if (r.timed_out) fault("time-out", &Tally::timeouts);
    for (size_t c = 0; c < checks.size(); ++c) {
      const std::string& a = rep.answers[c];
      const std::string at = checks.size() > 1 ? " at check " + std::to_string(c + 1) : "";
      if (a == "sat") t.sat++;
      if (a == "unsat") t.unsat++;
      if (a == "unknown") t.unknown++;
      if (a == "error") {
        if (!r.timed_out && r.signal == 0 && r.exit_status == 0 && !rep.misaligned)
          fault("check answered " + rep.raw[c].substr(0, 300) + at, &Tally::crash);
        continue;
      }
      if ((a == "sat" || a == "unsat") && !agreed[c].empty() && a != agreed[c]) {
        fault("answers " + a + at + ", the references " + agreed[c], &Tally::wrong);
        continue;
      }
      // the model, values and queries of a check cut short by the time
      // limit say nothing
      if (r.timed_out && !rep.complete[c]) continue;
      if (a == "sat") {
        if (is_error(rep.model[c])) {
          fault("get-model answered an error" + at + ": " + rep.model[c].substr(0, 200), &Tally::bad_model);
          continue;
        }
        const std::string said =
            checked(model_check_text(s, rep.model[c], active[c], scoped[c], checks[c]->assuming), "sat");
        if (!said.empty()) fault("the model does not satisfy the assertions" + at + " (" + said + ")", &Tally::bad_model);
        if (!checks[c]->values.empty()) {
          // each term equal to its value, under the model's definitions
          const std::vector<std::string> pairs = list_items(rep.values[c]);
          std::vector<std::string> equalities;
          for (size_t i = 0; i < pairs.size() && i < checks[c]->values.size(); ++i) {
            const std::vector<std::string> tv = list_items(pairs[i]);
            if (tv.size() == 2) equalities.push_back("(= " + checks[c]->values[i] + " " + tv[1] + ")");
          }
          if (equalities.size() != checks[c]->values.size()) {
            fault("get-value answered " + rep.values[c].substr(0, 200) + at, &Tally::bad_model);
          } else {
            const std::string v =
                checked(model_check_text(s, rep.model[c], active[c], scoped[c], {}, equalities), "sat");
            if (!v.empty())
              fault("get-value " + rep.values[c].substr(0, 200) + " disagrees with the model" + at + " (" + v + ")",
                    &Tally::bad_model);
          }
        }
      }
      if (a != "unsat") continue;
      const std::string& extra = rep.extra[c];
      if (refusal(extra)) {
        fault("refused: " + extra.substr(0, 200) + at, &Tally::refused);
        continue;
      }
      if (s.shape != "plain" && s.shape != "incremental" && (extra.empty() || is_error(extra))) {
        fault("the query after unsat answered an error" + at + ": " + extra.substr(0, 200),
              s.shape == "itp" ? &Tally::bad_itp : &Tally::bad_core);
        continue;
      }
      if (s.shape == "core") {
        std::vector<std::string> formulas;
        std::set<std::string> names = words_of(extra);
        for (const Assertion* x : active[c])
          if (x->name.empty() || names.count(x->name)) formulas.push_back(x->formula);
        const std::string said = checked(formulas_check_text(s, formulas), "unsat");
        if (!said.empty()) fault("the unsat core " + extra + " is satisfiable" + at + " (" + said + ")", &Tally::bad_core);
      } else if (s.shape == "assume") {
        std::vector<std::string> formulas;
        for (const Assertion* x : active[c]) formulas.push_back(x->formula);
        std::vector<std::string> lits = sexprs(extra.size() > 2 ? extra.substr(1, extra.size() - 2) : "");
        bool foreign = false;
        for (const std::string& l : lits) {
          formulas.push_back(l);
          foreign = foreign || std::find(checks[c]->assuming.begin(), checks[c]->assuming.end(), l) ==
                                   checks[c]->assuming.end();
        }
        if (foreign) {
          fault("unsat assumptions " + extra + " not among the assumed literals" + at, &Tally::bad_core);
          continue;
        }
        const std::string said = checked(formulas_check_text(s, formulas), "unsat");
        if (!said.empty())
          fault("the unsat assumptions " + extra + " are satisfiable with the assertions" + at + " (" + said + ")",
                &Tally::bad_core);
      } else if (s.shape == "proof") {
        if (extra.rfind("(proof", 0) != 0) fault("get-proof answered " + extra.substr(0, 200), &Tally::bad_core);
      } else if (s.shape == "itp") {
        std::vector<std::string> a_side, b_side;
        std::set<std::string> a_syms, b_syms;
        for (const Assertion* x : active[c]) {
          (x->group == 1 ? a_side : b_side).push_back(x->formula);
          for (const std::string& w : words_of(x->formula))
            if (s.symbols.count(w)) (x->group == 1 ? a_syms : b_syms).insert(w);
        }
        std::string outside;
        for (const std::string& w : words_of(extra))
          if (s.symbols.count(w) && !(a_syms.count(w) && b_syms.count(w))) outside += " " + w;
        if (!outside.empty()) fault("the interpolant " + extra.substr(0, 300) + " names" + outside, &Tally::bad_itp);
        std::vector<std::string> a_not_i = a_side;
        a_not_i.push_back("(not " + extra + ")");
        std::string said = checked(formulas_check_text(s, a_not_i), "unsat");
        if (!said.empty())
          fault("A does not imply the interpolant " + extra.substr(0, 300) + " (" + said + ")", &Tally::bad_itp);
        std::vector<std::string> i_and_b = b_side;
        i_and_b.push_back(extra);
        said = checked(formulas_check_text(s, i_and_b), "unsat");
        if (!said.empty())
          fault("the interpolant " + extra.substr(0, 300) + " is consistent with B (" + said + ")", &Tally::bad_itp);
      }
    }
    all.emplace_back(config.name, rep);
  }
  // No configuration gives up where the default one answers.
  const auto m1 = std::find_if(all.begin(), all.end(), [](const auto& x) { return x.first == "m1"; });
  for (size_t c = 0; m1 != all.end() && c < checks.size(); ++c) {
    const std::string& answer = m1->second.answers[c];
    if (answer != "sat" && answer != "unsat") continue;
    for (const auto& [name, rep] : all) {
      if (rep.answers[c] != "unknown") continue;
      o.tally[name].lost++;
      o.faults.push_back(
          {"", name + " answers unknown at check " + std::to_string(c + 1) + ", m1 " + answer, false, ""});
    }
  }
  // Configurations against each other (where no reference decided).
  for (size_t c = 0; c < checks.size(); ++c) {
    if (!agreed[c].empty()) continue;
    std::string sat_by, unsat_by;
    for (const auto& [name, rep] : all) {
      if (rep.answers[c] == "sat") sat_by += " " + name;
      if (rep.answers[c] == "unsat") unsat_by += " " + name;
    }
    if (!sat_by.empty() && !unsat_by.empty()) {
      o.tally[all.front().first].wrong++;
      o.faults.push_back({"", "sat by" + sat_by + ", unsat by" + unsat_by + " at check " + std::to_string(c + 1), false, ""});
    }
  }
  return o;
}

// --- the driver

std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> res;
  std::stringstream ss(text);
  for (std::string x; std::getline(ss, x, ',');)
    if (!x.empty()) res.push_back(x);
  return res;
}

[[noreturn]] void usage() {
  std::fprintf(
      stderr,
      "usage: smt_crosscheck [--solver PATH] [--z3 PATH] [--cvc5 PATH] [--sets a,b] [--shapes a,b]\n"
      "                      [--configs a,b] [--seeds A-B,C] [--depth N] [--conjuncts N]\n"
      "                      [--timeout S] [--jobs N]\n"
      "                      [--keep DIR] [--script FILE,...] | --print SET SHAPE SEED [--depth N] [--conjuncts N]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&] { return option_value(argc, argv, i); };
    if (a == "--solver") {
      opt.solver = value();
    } else if (a == "--z3") {
      opt.z3 = value();
    } else if (a == "--cvc5") {
      opt.cvc5 = value();
    } else if (a == "--sets") {
      opt.sets = split_list(value());
    } else if (a == "--shapes") {
      opt.shapes = split_list(value());
    } else if (a == "--configs") {
      opt.configs = split_list(value());
    } else if (a == "--seeds") {
      opt.seeds.clear();
      for (const std::string& r : split_list(value())) {
        const size_t dash = r.find('-');
        const uint64_t first = std::stoull(r.substr(0, dash));
        opt.seeds.emplace_back(first, dash == std::string::npos ? first : std::stoull(r.substr(dash + 1)));
      }
    } else if (a == "--depth") {
      opt.depth = std::atoi(value().c_str());
    } else if (a == "--conjuncts") {
      opt.conjuncts = std::max(0, std::atoi(value().c_str()));
    } else if (a == "--timeout") {
      opt.timeout = std::atof(value().c_str());
    } else if (a == "--jobs") {
      opt.jobs = std::max(1, std::atoi(value().c_str()));
    } else if (a == "--script") {
      for (const std::string& f : split_list(value())) opt.scripts.push_back(f);
    } else if (a == "--keep") {
      opt.keep = value();
    } else if (a == "--print") {
      const std::string set = value(), shape = value();
      const uint64_t seed = std::stoull(value());
      for (int j = i + 1; j + 1 < argc; ++j)
        if (std::string(argv[j]) == "--depth") opt.depth = std::atoi(argv[j + 1]);
        else if (std::string(argv[j]) == "--conjuncts")
          opt.conjuncts = std::max(0, std::atoi(argv[j + 1]));
      const SetInfo* info = find_set(set);
      if (!info || std::find(kShapes.begin(), kShapes.end(), shape) == kShapes.end()) usage();
      std::fputs(script_text(draw_script(*info, shape, seed, opt.depth, opt.conjuncts), true).c_str(), stdout);
      return 0;
    } else {
      usage();
    }
  }
  if (opt.sets.empty())
    for (const SetInfo& s : kSets) opt.sets.push_back(s.name);
  if (opt.shapes.empty()) opt.shapes = kShapes;
  for (const std::string& s : opt.sets)
    if (!find_set(s)) usage();
  for (const std::string& s : opt.shapes)
    if (std::find(kShapes.begin(), kShapes.end(), s) == kShapes.end()) usage();
  for (const std::string& c : opt.configs)
    if (std::none_of(kConfigs.begin(), kConfigs.end(), [&](const Config& k) { return c == k.name; })) usage();

  struct Job {
    std::string set, shape;
    uint64_t seed;
    const Script* script;  // a script read from a file, else drawn
  };
  std::vector<Job> jobs;
  std::vector<Script> read(opt.scripts.size());
  for (size_t i = 0; i < opt.scripts.size(); ++i) {
    std::string message;
    if (!read_script(opt.scripts[i], read[i], message)) {
      std::fprintf(stderr, "smt_crosscheck: %s\n", message.c_str());
      return 2;
    }
    jobs.push_back({read[i].set, read[i].shape, 0, &read[i]});
  }
  if (opt.scripts.empty())
    for (const std::string& set : opt.sets)
      for (const std::string& shape : opt.shapes)
        for (const auto& [first, last] : opt.seeds)
          for (uint64_t seed = first; seed <= last; ++seed) jobs.push_back({set, shape, seed, nullptr});

  std::mutex lock;
  std::map<std::string, std::map<std::string, Tally>> table;  // set -> configuration -> counts
  std::map<std::string, long> disagreements;                  // set -> scripts the references disagree on
  long faults = 0;
  std::atomic<size_t> next{0};
  auto worker = [&]() {
    for (size_t j = next++; j < jobs.size(); j = next++) {
      const Job& job = jobs[j];
      const Script s =
          job.script ? *job.script : draw_script(*find_set(job.set), job.shape, job.seed, opt.depth, opt.conjuncts);
      Outcome o = process(opt, s);
      std::lock_guard<std::mutex> hold(lock);
      for (auto& [config, t] : o.tally) {
        Tally& sum = table[job.set][config];
        sum.scripts += t.scripts;
        sum.sat += t.sat;
        sum.unsat += t.unsat;
        sum.unknown += t.unknown;
        sum.wrong += t.wrong;
        sum.bad_model += t.bad_model;
        sum.bad_core += t.bad_core;
        sum.bad_itp += t.bad_itp;
        sum.crash += t.crash;
        sum.timeouts += t.timeouts;
        sum.refused += t.refused;
        sum.lost += t.lost;
      }
      disagreements[job.set] += o.refs_disagree;
      for (const Fault& f : o.faults) {
        faults += !f.timeout;
        std::string repro = job.script
                                ? argv[0] + std::string(" --script ") + job.script->file
                                : argv[0] + std::string(" --sets ") + job.set + " --shapes " + job.shape + " --seeds " +
                                      std::to_string(job.seed) + " --depth " + std::to_string(opt.depth) +
                                      (opt.conjuncts > 0 ? " --conjuncts " + std::to_string(opt.conjuncts) : "");
        if (!f.config.empty()) repro += " --configs " + f.config;
        if (!opt.z3.empty()) repro += " --z3 " + shell_quote(opt.z3);
        if (!opt.cvc5.empty()) repro += " --cvc5 " + shell_quote(opt.cvc5);
        const std::string which = job.script ? job.script->file : "seed " + std::to_string(job.seed);
        std::printf("%s %s %s %s: %s\n  reproduce: %s\n", job.set.c_str(), job.shape.c_str(), which.c_str(),
                    f.config.empty() ? "configurations" : f.config.c_str(), f.what.c_str(), repro.c_str());
      }
      if (!o.faults.empty() && !opt.keep.empty()) {
        std::filesystem::create_directories(opt.keep);
        const std::string stem =
            opt.keep + "/" +
            (job.script ? std::filesystem::path(job.script->file).stem().string()
                        : job.set + "-" + job.shape + "-" + std::to_string(job.seed));
        std::ofstream(stem + ".smt2") << script_text(s, true);
        // and the first failing checking script of each configuration
        std::set<std::string> written;
        for (const Fault& f : o.faults)
          if (!f.check.empty() && written.insert(f.config).second)
            std::ofstream(stem + "." + f.config + ".check.smt2") << f.check;
      }
      std::fflush(stdout);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < opt.jobs; ++t) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();

  std::printf("\n%-8s %-9s %7s %6s %6s %7s %6s %6s %6s %6s %6s %6s %8s %7s\n", "set", "config", "scripts", "sat",
              "unsat", "unknown", "lost", "wrong", "model", "core", "itp", "crash", "timeouts", "refused");
  for (const auto& [set, configs] : table) {
    for (const auto& [config, t] : configs) {
      std::printf("%-8s %-9s %7ld %6ld %6ld %7ld %6ld %6ld %6ld %6ld %6ld %6ld %8ld %7ld\n", set.c_str(),
                  config.c_str(), t.scripts, t.sat, t.unsat, t.unknown, t.lost, t.wrong, t.bad_model, t.bad_core,
                  t.bad_itp, t.crash, t.timeouts, t.refused);
    }
    if (disagreements[set] > 0) std::printf("%-8s checks the references disagree on: %ld\n", set.c_str(), disagreements[set]);
  }
  std::printf("faults: %ld\n", faults);
  return faults == 0 ? 0 : 1;
}
