// lra_campaign [--seeds A-B] [--small] [--vars N] [--configs a,b] [--z3 PATH]
//              [--timeout S] [--write DIR] [--print SEED] [--quiet]
//
// Random dense linear real arithmetic under a deep Boolean structure, one
// script per seed, through qsol_smt2 under its configurations (m1: the
// defaults; nd: no theory deduction; sr: disequalities split into two
// strict inequalities; itp and itp-nd, asked for with --configs: the
// defaults and no deduction under interpolation) and z3 when given. A
// script is one let-chain:
//  - a few integer constants, most of them of 30 to 37 bits;
//  - linear terms over n real variables: sums, differences, negations,
//    products by a constant (or its negation) and quotients of constants,
//    so that the left sides of the atoms are dense and their coefficients
//    products of large constants;
//  - atoms comparing two terms (<, <=, >, >=, =, distinct);
//  - real if-then-else terms choosing between terms (and other choices) on
//    an atom, and many more atoms over those;
//  - a Boolean structure over every atom (and, or, xor, =>, not, =, ite)
//    folded into the one asserted formula.
// --small draws scripts of 2 to 5 variables and a few dozen atoms (the size
// of the test); the default draws 10 to 26 variables and over a thousand
// atoms, the size of the random scripts of the public suites; --vars N fixes
// the number of variables (and scales the rest with it).
// Checks: definite answers agree (configurations with each other and with
// z3); every sat model (of each solver) satisfies the script, evaluated
// here in exact rationals; an error, a crash or an unknown is a fault.
// Time-outs are printed, not faults. Prints a line per script (unless
// --quiet: only faults and time-outs), then the scripts, the answers, each
// solver's total CPU time, the ratio of m1's total to z3's and the worst
// ratio of one script (both at least 0.01 s). --write DIR keeps each script
// as lra-SEED.smt2. Exit status: 0 without faults, 1 with, 2 on a usage
// error.
#include <gmp.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DrawRng.h"
#include "ScriptAnswer.h"

#ifndef QSOL_SMT2_BINARY
#define QSOL_SMT2_BINARY "qsol_smt2"
#endif

namespace {

// --- exact rationals for the evaluation of models

class Rational {
 public:
  Rational() { mpq_init(q_); }
  explicit Rational(long n, unsigned long d = 1) {
    mpq_init(q_);
    mpq_set_si(q_, n, d);
    mpq_canonicalize(q_);
  }
  Rational(const Rational &o) {
    mpq_init(q_);
    mpq_set(q_, o.q_);
  }
  Rational &operator=(const Rational &o) {
    mpq_set(q_, o.q_);
    return *this;
  }
  ~Rational() { mpq_clear(q_); }
  mpq_ptr get() { return q_; }
  mpq_srcptr get() const { return q_; }
  bool from_text(const std::string &digits) {
    // an integer or a decimal
    const std::size_t dot = digits.find('.');
    std::string num = digits, den = "1";
    if (dot != std::string::npos) {
      num = digits.substr(0, dot) + digits.substr(dot + 1);
      den = "1" + std::string(digits.size() - dot - 1, '0');
    }
    if (num.empty() || num.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    const std::string text = num + "/" + den;
    if (mpq_set_str(q_, text.c_str(), 10) != 0) {
      return false;
    }
    mpq_canonicalize(q_);
    return true;
  }

 private:
  mpq_t q_;
};

Rational add(const Rational &a, const Rational &b) {
  Rational r;
  mpq_add(r.get(), a.get(), b.get());
  return r;
}

Rational sub(const Rational &a, const Rational &b) {
  Rational r;
  mpq_sub(r.get(), a.get(), b.get());
  return r;
}

Rational mul(const Rational &a, const Rational &b) {
  Rational r;
  mpq_mul(r.get(), a.get(), b.get());
  return r;
}

Rational quotient(const Rational &a, const Rational &b) {
  Rational r;
  mpq_div(r.get(), a.get(), b.get());
  return r;
}

int compare(const Rational &a, const Rational &b) { return mpq_cmp(a.get(), b.get()); }

// --- scripts

enum class Op {
  VAR,
  CONST,
  ADD,
  SUB,
  NEG,
  MUL,
  DIV,
  ITE,
  LT,
  LE,
  GT,
  GE,
  EQ,
  NE,
  AND,
  OR,
  XOR,
  IMPLIES,
  NOT,
  IFF,
  BITE
};

struct Node {
  Op op;
  int a = -1, b = -1, c = -1;  // operands (earlier nodes)
  long value = 0;              // of a constant
  bool real = true;            // a real term (else a formula)
  bool constant = false;       // a real term of a known value
};

struct Script {
  int vars = 0;
  std::vector<Node> nodes;  // the variables first, the asserted formula last
};

struct Sizes {
  int vars, terms, atoms, ites, more_atoms;
};

Sizes sizes_for(Rng &r, bool small, int vars) {
  Sizes s{};
  s.vars = vars > 0 ? vars : (small ? 2 + r.below(4) : 10 + r.below(17));
  // the proportions of the suite's scripts: 24 variables, 60 terms, 206
  // atoms, 284 choices and 957 atoms over them
  s.terms = s.vars * 5 / 2;
  s.atoms = small ? s.vars * 2 : s.vars * 26 / 3;
  s.ites = small ? s.vars * 3 : s.vars * 12;
  s.more_atoms = small ? s.vars * 5 : s.vars * 40;
  return s;
}

Script draw(uint64_t seed, bool small, int vars) {
  Rng r(seed * 0x9e3779b97f4a7c15ULL + 0x4c5241ULL);
  const Sizes sz = sizes_for(r, small, vars);
  Script s;
  s.vars = sz.vars;
  for (int v = 0; v < sz.vars; ++v) {
    s.nodes.push_back(Node{Op::VAR});
  }
  std::vector<int> consts, terms;
  for (int v = 0; v < sz.vars; ++v) {
    terms.push_back(v);
  }
  const int num_consts = 1 + r.below(3);
  for (int k = 0; k < num_consts; ++k) {
    Node n{Op::CONST};
    n.value = r.chance(75) ? (1L << 30) + static_cast<long>(r.g() % ((1ULL << 37) - (1ULL << 30))) : 1 + r.below(20);
    n.constant = true;
    consts.push_back(static_cast<int>(s.nodes.size()));
    s.nodes.push_back(n);
  }
  auto add_node = [&](const Node &n) {
    s.nodes.push_back(n);
    return static_cast<int>(s.nodes.size()) - 1;
  };
  // a constant term: a constant or its negation (as its own node)
  auto some_constant = [&]() {
    const int c = r.pick(consts);
    if (r.chance(50)) {
      return c;
    }
    Node n{Op::NEG, c};
    n.constant = true;
    return add_node(n);
  };
  std::vector<int> ratios;  // quotients of constants
  for (int k = 0; k < sz.terms; ++k) {
    Node n{Op::ADD};
    const int kind = r.below(74);
    if (kind < 12) {
      n = Node{Op::ADD, r.pick(terms), r.pick(terms)};
    } else if (kind < 40) {
      n = Node{Op::SUB, r.pick(terms), r.pick(terms)};
    } else if (kind < 54) {
      n = Node{Op::NEG, r.pick(terms)};
    } else if (kind < 64) {
      const int t = r.pick(terms), c = some_constant();
      n = r.chance(50) ? Node{Op::MUL, t, c} : Node{Op::MUL, c, t};
    } else {
      n = Node{Op::DIV, r.pick(consts), some_constant()};
      n.constant = true;
    }
    if (n.op == Op::ADD || n.op == Op::SUB) {
      // now and then a quotient of constants as an offset
      if (!ratios.empty() && r.chance(15)) {
        n.b = r.pick(ratios);
      }
    }
    const int id = add_node(n);
    (n.constant ? ratios : terms).push_back(id);
  }
  std::vector<int> atoms;
  const Op relations[] = {Op::LT, Op::LE, Op::GT, Op::GE, Op::EQ, Op::NE};
  const int weights[] = {19, 17, 20, 18, 38, 21};  // as in the suite's scripts
  auto relation = [&]() {
    int w = r.below(133);
    for (int k = 0; k < 6; ++k) {
      if (w < weights[k]) {
        return relations[k];
      }
      w -= weights[k];
    }
    return Op::LT;
  };
  auto draw_atoms = [&](int count) {
    for (int k = 0; k < count; ++k) {
      Node n{relation(), r.pick(terms), r.pick(terms)};
      if (n.a == n.b) {
        n.b = r.pick(terms);
      }
      n.real = false;
      atoms.push_back(add_node(n));
    }
  };
  draw_atoms(sz.atoms);
  for (int k = 0; k < sz.ites; ++k) {
    Node n{Op::ITE, r.pick(atoms), r.pick(terms), r.pick(terms)};
    terms.push_back(add_node(n));
  }
  draw_atoms(sz.more_atoms);
  // Fold every atom into one formula: pairs of the pool are joined (a
  // result may join the pool again), with negations and choices between.
  std::vector<int> pool = atoms;
  std::shuffle(pool.begin(), pool.end(), r.g);
  auto take = [&]() {
    const std::size_t i = static_cast<std::size_t>(r.below(static_cast<int>(pool.size())));
    const int id = pool[i];
    pool[i] = pool.back();
    pool.pop_back();
    return id;
  };
  std::vector<int> formulas = atoms;
  // The share of the joins that are conjunctions: with many of them most
  // atoms are forced, and the script is often unsatisfiable.
  const int conjunctions = r.chance(40) ? 0 : 60 + r.below(40);
  while (pool.size() > 1) {
    const int kind = r.below(100);
    Node n{Op::AND};
    n.real = false;
    if (kind < 12) {
      n.op = Op::NOT;
      n.a = take();
    } else if (kind < 26) {
      n.op = Op::BITE;
      n.a = take();
      n.b = take();
      n.c = pool.empty() || r.chance(30) ? r.pick(formulas) : take();
    } else {
      const Op binary[] = {Op::AND, Op::OR, Op::XOR, Op::IMPLIES, Op::IFF};
      n.op = r.below(100) < conjunctions ? Op::AND : binary[r.below(5)];
      n.a = take();
      n.b = r.chance(10) ? r.pick(formulas) : take();
    }
    const int id = add_node(n);
    formulas.push_back(id);
    pool.push_back(id);
  }
  if (s.nodes.back().real) {
    // no atom at all: one comparison of two variables
    Node n{Op::LE, 0, sz.vars - 1};
    n.real = false;
    add_node(n);
  } else if (pool.back() != static_cast<int>(s.nodes.size()) - 1) {
    Node n{Op::AND, pool.back(), pool.back()};
    n.real = false;
    add_node(n);
  }
  return s;
}

std::string node_name(const Script &s, int id) {
  return id < s.vars ? "v" + std::to_string(id) : "e" + std::to_string(id);
}

std::string script_text(const Script &s) {
  std::ostringstream out;
  out << "(set-logic QF_LRA)\n(set-option :produce-models true)\n";
  for (int v = 0; v < s.vars; ++v) {
    out << "(declare-fun v" << v << " () Real)\n";
  }
  out << "(assert\n";
  auto name = [&](int id) { return node_name(s, id); };
  const int n = static_cast<int>(s.nodes.size());
  int lets = 0;
  for (int id = s.vars; id < n; ++id) {
    const Node &x = s.nodes[static_cast<std::size_t>(id)];
    std::string body;
    switch (x.op) {
      case Op::VAR: continue;
      case Op::CONST: body = std::to_string(x.value); break;
      case Op::NEG: body = "(- " + name(x.a) + ")"; break;
      case Op::NOT: body = "(not " + name(x.a) + ")"; break;
      case Op::ITE:
      case Op::BITE: body = "(ite " + name(x.a) + " " + name(x.b) + " " + name(x.c) + ")"; break;
      default: {
        static const std::map<Op, const char *> symbols = {
            {Op::ADD, "+"},   {Op::SUB, "-"}, {Op::MUL, "*"},   {Op::DIV, "/"},      {Op::LT, "<"},
            {Op::LE, "<="},   {Op::GT, ">"},  {Op::GE, ">="},   {Op::EQ, "="},       {Op::NE, "distinct"},
            {Op::AND, "and"}, {Op::OR, "or"}, {Op::XOR, "xor"}, {Op::IMPLIES, "=>"}, {Op::IFF, "="}};
        body = std::string("(") + symbols.at(x.op) + " " + name(x.a) + " " + name(x.b) + ")";
      }
    }
    if (id == n - 1) {
      out << body << "\n";
    } else {
      out << "(let ((" << name(id) << " " << body << "))\n";
      ++lets;
    }
  }
  out << std::string(static_cast<std::size_t>(lets), ')') << ")\n(check-sat)\n(get-model)\n(exit)\n";
  return out.str();
}

// --- models

// A value as the solvers print it: 5, 2.5, (- 5.0), (/ 1 3), (- (/ 1.0 3.0)).
bool parse_value(std::istringstream &in, Rational &out) {
  std::string tok;
  in >> tok;
  if (tok == "(-") {
    Rational v;
    if (!parse_value(in, v)) {
      return false;
    }
    mpq_neg(out.get(), v.get());
    in >> tok;  // ")"
    return true;
  }
  if (tok == "(/") {
    Rational a, b;
    if (!parse_value(in, a) || !parse_value(in, b) || mpq_sgn(b.get()) == 0) {
      return false;
    }
    out = quotient(a, b);
    in >> tok;
    return true;
  }
  while (!tok.empty() && tok.back() == ')') {
    tok.pop_back();
  }
  return out.from_text(tok);
}

// The values of v0 ... from the define-fun lines of a model (a variable
// the model leaves out is 0).
bool read_model(const std::string &out, int vars, std::vector<Rational> &values) {
  values.assign(static_cast<std::size_t>(vars), Rational());
  std::size_t pos = 0;
  while ((pos = out.find("(define-fun v", pos)) != std::string::npos) {
    std::istringstream in(out.substr(pos + 12));
    std::string name, args, sort;
    in >> name >> args >> sort;
    const int index = std::atoi(name.c_str() + 1);
    Rational v;
    if (index < 0 || index >= vars || args != "()" || sort != "Real" || !parse_value(in, v)) {
      return false;
    }
    values[static_cast<std::size_t>(index)] = v;
    pos += 12;
  }
  return true;
}

bool satisfies(const Script &s, const std::vector<Rational> &values) {
  const std::size_t n = s.nodes.size();
  std::vector<Rational> real(n);
  std::vector<char> truth(n, 0);
  for (std::size_t id = 0; id < n; ++id) {
    const Node &x = s.nodes[id];
    auto R = [&](int k) -> const Rational & { return real[static_cast<std::size_t>(k)]; };
    auto T = [&](int k) { return truth[static_cast<std::size_t>(k)] != 0; };
    switch (x.op) {
      case Op::VAR: real[id] = values[id]; break;
      case Op::CONST: real[id] = Rational(x.value); break;
      case Op::ADD: real[id] = add(R(x.a), R(x.b)); break;
      case Op::SUB: real[id] = sub(R(x.a), R(x.b)); break;
      case Op::NEG: real[id] = sub(Rational(), R(x.a)); break;
      case Op::MUL: real[id] = mul(R(x.a), R(x.b)); break;
      case Op::DIV: real[id] = quotient(R(x.a), R(x.b)); break;
      case Op::ITE: real[id] = T(x.a) ? R(x.b) : R(x.c); break;
      case Op::LT: truth[id] = compare(R(x.a), R(x.b)) < 0; break;
      case Op::LE: truth[id] = compare(R(x.a), R(x.b)) <= 0; break;
      case Op::GT: truth[id] = compare(R(x.a), R(x.b)) > 0; break;
      case Op::GE: truth[id] = compare(R(x.a), R(x.b)) >= 0; break;
      case Op::EQ: truth[id] = compare(R(x.a), R(x.b)) == 0; break;
      case Op::NE: truth[id] = compare(R(x.a), R(x.b)) != 0; break;
      case Op::AND: truth[id] = T(x.a) && T(x.b); break;
      case Op::OR: truth[id] = T(x.a) || T(x.b); break;
      case Op::XOR: truth[id] = T(x.a) != T(x.b); break;
      case Op::IMPLIES: truth[id] = !T(x.a) || T(x.b); break;
      case Op::NOT: truth[id] = !T(x.a); break;
      case Op::IFF: truth[id] = T(x.a) == T(x.b); break;
      case Op::BITE: truth[id] = T(x.a) ? T(x.b) : T(x.c); break;
    }
  }
  return truth[n - 1] != 0;
}

// --- runs

using Config = ScriptConfig;

const std::vector<Config> kConfigs = {{"m1", {}},
                                      {"nd", {"theory.la.deduction_enabled=false"}},
                                      {"sr", {"theory.la.split_rat_eq=true"}},
                                      {"itp", {"interpolation=true"}},
                                      {"itp-nd", {"interpolation=true", "theory.la.deduction_enabled=false"}}};

std::vector<std::string> split(const std::string &s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (!item.empty()) {
      out.push_back(item);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> config_names = {"m1", "nd"};
  uint64_t first = 1, last = 20;
  bool small = false, quiet = false;
  int vars = 0;
  double timeout_s = 20;
  std::string z3, write_dir;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--configs") {
      config_names = split(option_value(argc, argv, i));
    } else if (a == "--seeds") {
      seed_range(option_value(argc, argv, i), first, last);
    } else if (a == "--small") {
      small = true;
    } else if (a == "--vars") {
      vars = std::max(1, std::atoi(option_value(argc, argv, i).c_str()));
    } else if (a == "--timeout") {
      timeout_s = std::atof(option_value(argc, argv, i).c_str());
    } else if (a == "--z3") {
      z3 = option_value(argc, argv, i);
    } else if (a == "--write") {
      write_dir = option_value(argc, argv, i);
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--print" && i + 1 < argc) {
      std::fputs(script_text(draw(std::strtoull(argv[i + 1], nullptr, 10), small, vars)).c_str(), stdout);
      return 0;
    } else {
      std::fprintf(stderr,
                   "usage: lra_campaign [--seeds A-B] [--small] [--vars N] [--configs a,b] [--z3 PATH] "
                   "[--timeout S] [--write DIR] [--print SEED] [--quiet]\n");
      return 2;
    }
  }
  std::vector<Config> configs;
  if (!select_configs("lra_campaign", kConfigs, config_names, configs)) return 2;
  const std::string dir = make_run_dir("lra_campaign");
  if (dir.empty()) return 2;
  if (!write_dir.empty()) {
    std::filesystem::create_directories(write_dir);
  }
  int scripts = 0, sat = 0, unsat = 0, timeouts = 0, faults = 0;
  std::map<std::string, double> cpu;
  double both_ours = 0, both_z3 = 0, worst = 0;
  uint64_t worst_seed = 0;
  const std::string flags = std::string(small ? " --small" : "") + (vars > 0 ? " --vars " + std::to_string(vars) : "");
  for (uint64_t seed = first; seed <= last; ++seed) {
    const Script s = draw(seed, small, vars);
    const std::string text = script_text(s);
    if (!write_dir.empty()) {
      std::ofstream(write_dir + "/lra-" + std::to_string(seed) + ".smt2") << text;
    }
    ++scripts;
    const NamedAnswers answers = solve_all("lra_campaign", dir, QSOL_SMT2_BINARY, configs, z3, text, timeout_s);
    std::string line = "lra " + std::to_string(seed);
    bool fault = false, timeout = false;
    auto report = [&](const std::string &what) {
      std::printf("FAULT lra %llu: %s (reproduce: lra_campaign%s --print %llu > f.smt2)\n",
                  static_cast<unsigned long long>(seed), what.c_str(), flags.c_str(),
                  static_cast<unsigned long long>(seed));
      fault = true;
    };
    const std::string definite =
        judge_answers(answers, line, cpu, timeout, report, [&](const std::string &name, const Answer &a) {
          std::vector<Rational> values;
          if (!read_model(a.out, s.vars, values)) {
            report(name + "'s model does not read");
          } else if (!satisfies(s, values)) {
            report(name + "'s model violates the script");
          }
        });
    if (!z3.empty()) {
      const Answer &ours = answers.front().second, &theirs = answers.back().second;
      if (ours.answer != "timeout" && theirs.answer != "timeout") {
        both_ours += ours.cpu_s;
        both_z3 += theirs.cpu_s;
        const double ratio = std::max(ours.cpu_s, 0.01) / std::max(theirs.cpu_s, 0.01);
        if (ratio > worst) {
          worst = ratio;
          worst_seed = seed;
        }
      }
    }
    sat += definite == "sat";
    unsat += definite == "unsat";
    timeouts += timeout;
    faults += fault;
    if (!quiet || fault || timeout) {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
  }
  std::filesystem::remove_all(dir);
  std::printf("%8s %5s %5s %8s %6s", "scripts", "sat", "unsat", "timeouts", "faults");
  for (const Config &c : configs) {
    std::printf(" %8s", (c.name + "_s").c_str());
  }
  if (!z3.empty()) {
    std::printf(" %8s %7s %9s", "z3_s", "ratio", "worst");
  }
  std::printf("\n%8d %5d %5d %8d %6d", scripts, sat, unsat, timeouts, faults);
  for (const Config &c : configs) {
    std::printf(" %8.2f", cpu[c.name]);
  }
  if (!z3.empty()) {
    std::printf(" %8.2f %6.2fx %5.1fx@%llu", cpu["z3"], both_z3 > 0 ? both_ours / both_z3 : 0.0, worst,
                static_cast<unsigned long long>(worst_seed));
  }
  std::printf("\n");
  return faults == 0 ? 0 : 1;
}
