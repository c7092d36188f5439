// dl_campaign [--shapes a,b,...] [--seeds A-B] [--scale N] [--configs a,b]
//             [--z3 PATH] [--timeout S] [--write DIR] [--print SHAPE SEED]
//             [--quiet]
//
// Difference-logic problems with many atoms, negated equalities and
// disjunctions, one per shape and seed, through qsol_smt2 under its
// configurations (m1: the defaults, the graph solver; la: the simplex in
// its place; itp and itp-la, asked for with --configs: both under
// interpolation) and z3 when given:
//  - queens: n queens as n columns in a range of n values (over a reference
//    variable or over constants), columns pairwise distinct (negated
//    equalities or one distinct), diagonals as negated equalities of
//    differences, now and then the knight's moves ruled out too;
//  - jobshop: jobs of machine steps in order, the steps of one machine
//    apart (a disjunction of two differences), all done by a horizon near
//    the lower bound of the schedule's length (either answer);
//  - timetable: tasks in a few slots, conflicting pairs in different slots
//    (negated equalities), some tasks before others (graph colouring with
//    precedences);
//  - random: clauses of one to three atoms x - y <= c, x - y < c, x = c,
//    x - y = c and their negations over the integers;
//  - rdl: the same over the reals.
// Checks: definite answers agree (configurations with each other and with
// z3); every sat model (of each qsol_smt2 configuration) satisfies the
// problem, evaluated here; an error, a crash, or an unknown is a fault.
// Time-outs are printed, not faults. Prints a line per problem (unless
// --quiet: only faults and time-outs), then per shape the problems, the
// answers, each solver's total CPU time and the worst ratio of m1 to z3.
// --scale N draws larger problems (1 by default); --write DIR keeps each
// script as SHAPE-SEED.smt2. Exit status: 0 without faults, 1 with, 2 on a
// usage error.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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

// --- problems

// x - y op c (y < 0: x op c); op is '<' (<=), 's' (strict <) or '='.
struct Lit {
  int x, y;
  char op;
  long c;
  bool neg;
};

struct Problem {
  bool reals = false;
  int vars = 0;
  std::vector<std::vector<Lit>> clauses;
  std::vector<std::vector<int>> distinct;  // each: pairwise different
};

Lit le(int x, int y, long c) { return {x, y, '<', c, false}; }
Lit ne(int x, int y, long c) { return {x, y, '=', c, true}; }

Problem queens(Rng& r, int scale) {
  Problem p;
  const int n = 2 + r.below(6 * scale + 6);
  const bool reference = r.chance(50), knights = r.chance(40), use_distinct = r.chance(30);
  p.vars = n + (reference ? 1 : 0);
  for (int i = 0; i < n; ++i) {
    p.clauses.push_back({le(i, reference ? n : -1, n - 1)});
    p.clauses.push_back({reference ? le(n, i, 0) : le(-1, i, 0)});
  }
  if (use_distinct) {
    std::vector<int> all(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) all[static_cast<size_t>(i)] = i;
    p.distinct.push_back(all);
  }
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (!use_distinct) p.clauses.push_back({ne(i, j, 0)});
      p.clauses.push_back({ne(i, j, j - i)});
      p.clauses.push_back({ne(i, j, i - j)});
      if (knights && j - i <= 2) {
        p.clauses.push_back({ne(i, j, 3 - (j - i))});
        p.clauses.push_back({ne(i, j, (j - i) - 3)});
      }
    }
  }
  return p;
}

Problem jobshop(Rng& r, int scale) {
  Problem p;
  const int jobs = 2 + r.below(scale + 2), machines = 2 + r.below(scale + 1);
  // s[j][k]: the start of job j's step k; the last variable is the origin
  const int origin = jobs * machines;
  p.vars = origin + 1;
  std::vector<std::vector<int>> dur(static_cast<size_t>(jobs)), mach(static_cast<size_t>(jobs));
  std::vector<long> load(static_cast<size_t>(machines), 0);
  long longest = 0;
  for (int j = 0; j < jobs; ++j) {
    std::vector<int> order(static_cast<size_t>(machines));
    for (int m = 0; m < machines; ++m) order[static_cast<size_t>(m)] = m;
    std::shuffle(order.begin(), order.end(), r.g);
    long length = 0;
    for (int k = 0; k < machines; ++k) {
      const int d = 1 + r.below(9);
      dur[static_cast<size_t>(j)].push_back(d);
      mach[static_cast<size_t>(j)].push_back(order[static_cast<size_t>(k)]);
      load[static_cast<size_t>(order[static_cast<size_t>(k)])] += d;
      length += d;
    }
    longest = std::max(longest, length);
  }
  const long bound = std::max(longest, *std::max_element(load.begin(), load.end()));
  const long horizon = bound + r.below(static_cast<int>(bound / 2) + 2) - 1;
  auto var = [machines](int j, int k) { return j * machines + k; };
  for (int j = 0; j < jobs; ++j) {
    p.clauses.push_back({le(origin, var(j, 0), 0)});
    for (int k = 0; k + 1 < machines; ++k) {
      // s[j][k] + d <= s[j][k+1]
      p.clauses.push_back({le(var(j, k), var(j, k + 1), -dur[static_cast<size_t>(j)][static_cast<size_t>(k)])});
    }
    const int last = machines - 1;
    p.clauses.push_back({le(var(j, last), origin, horizon - dur[static_cast<size_t>(j)][static_cast<size_t>(last)])});
  }
  for (int a = 0; a < jobs; ++a) {
    for (int b = a + 1; b < jobs; ++b) {
      for (int ka = 0; ka < machines; ++ka) {
        for (int kb = 0; kb < machines; ++kb) {
          if (mach[static_cast<size_t>(a)][static_cast<size_t>(ka)] !=
              mach[static_cast<size_t>(b)][static_cast<size_t>(kb)]) {
            continue;
          }
          const long da = dur[static_cast<size_t>(a)][static_cast<size_t>(ka)];
          const long db = dur[static_cast<size_t>(b)][static_cast<size_t>(kb)];
          p.clauses.push_back({le(var(a, ka), var(b, kb), -da), le(var(b, kb), var(a, ka), -db)});
        }
      }
    }
  }
  return p;
}

Problem timetable(Rng& r, int scale) {
  Problem p;
  const int tasks = 4 + r.below(6 * scale + 4), slots = 2 + r.below(3);
  p.vars = tasks;
  for (int t = 0; t < tasks; ++t) {
    p.clauses.push_back({le(t, -1, slots - 1)});
    p.clauses.push_back({le(-1, t, 0)});
  }
  const int density = 15 + r.below(35);
  for (int a = 0; a < tasks; ++a) {
    for (int b = a + 1; b < tasks; ++b) {
      if (r.chance(density)) p.clauses.push_back({ne(a, b, 0)});
      if (r.chance(4)) p.clauses.push_back({le(a, b, -1)});
    }
  }
  return p;
}

Problem random_problem(Rng& r, int scale, bool reals) {
  Problem p;
  p.reals = reals;
  p.vars = 3 + r.below(3 * scale + 3);
  const int clauses = p.vars * (2 + r.below(4));
  for (int i = 0; i < clauses; ++i) {
    std::vector<Lit> clause;
    const int width = 1 + r.below(3);
    for (int k = 0; k < width; ++k) {
      Lit l{r.below(p.vars), -1, '<', r.below(11) - 5, r.chance(35)};
      if (r.chance(80)) {
        l.y = r.below(p.vars - 1);
        if (l.y >= l.x) ++l.y;
      }
      const int kind = r.below(10);
      l.op = kind < 5 ? '<' : (kind < 7 ? 's' : '=');
      clause.push_back(l);
    }
    p.clauses.push_back(clause);
  }
  return p;
}

const std::vector<std::string> kShapes = {"queens", "jobshop", "timetable", "random", "rdl"};

Problem draw(const std::string& shape, uint64_t seed, int scale) {
  Rng r(seed * 0x9e3779b97f4a7c15ULL + std::hash<std::string>{}(shape));
  if (shape == "queens") return queens(r, scale);
  if (shape == "jobshop") return jobshop(r, scale);
  if (shape == "timetable") return timetable(r, scale);
  return random_problem(r, scale, shape == "rdl");
}

// --- the script

std::string number(long c, bool reals) {
  std::string digits = std::to_string(c < 0 ? -c : c) + (reals ? ".0" : "");
  return c < 0 ? "(- " + digits + ")" : digits;
}

std::string var_name(int v) { return "x" + std::to_string(v); }

std::string lit_text(const Lit& l, bool reals) {
  const std::string side = l.y < 0 ? var_name(l.x) : "(- " + var_name(l.x) + " " + var_name(l.y) + ")";
  std::string atom;
  if (l.x < 0) {
    // 0 - y op c, written as y op' -c
    const char* op = l.op == '<' ? ">=" : (l.op == 's' ? ">" : "=");
    atom = std::string("(") + op + " " + var_name(l.y) + " " + number(-l.c, reals) + ")";
  } else {
    const char* op = l.op == '<' ? "<=" : (l.op == 's' ? "<" : "=");
    atom = std::string("(") + op + " " + side + " " + number(l.c, reals) + ")";
  }
  return l.neg ? "(not " + atom + ")" : atom;
}

std::string script(const Problem& p) {
  std::ostringstream s;
  s << "(set-logic " << (p.reals ? "QF_RDL" : "QF_IDL") << ")\n(set-option :produce-models true)\n";
  for (int v = 0; v < p.vars; ++v) s << "(declare-fun " << var_name(v) << " () " << (p.reals ? "Real" : "Int") << ")\n";
  for (const auto& c : p.clauses) {
    if (c.size() == 1) {
      s << "(assert " << lit_text(c[0], p.reals) << ")\n";
      continue;
    }
    s << "(assert (or";
    for (const Lit& l : c) s << " " << lit_text(l, p.reals);
    s << "))\n";
  }
  for (const auto& d : p.distinct) {
    s << "(assert (distinct";
    for (int v : d) s << " " << var_name(v);
    s << "))\n";
  }
  s << "(check-sat)\n(get-model)\n(exit)\n";
  return s.str();
}

// --- models: exact rationals of small numbers

struct Rational {
  __int128 num = 0, den = 1;
};

int compare(const Rational& a, const Rational& b) {
  const __int128 l = a.num * b.den, r = b.num * a.den;
  return (l > r) - (l < r);
}

Rational minus(const Rational& a, const Rational& b) { return {a.num * b.den - b.num * a.den, a.den * b.den}; }

// A value as the solvers print it: 5, (- 5), 2.5, (/ 1 3), (- (/ 1.0 3.0)).
bool parse_value(std::istringstream& in, Rational& out) {
  std::string tok;
  in >> tok;
  if (tok == "(-") {
    if (!parse_value(in, out)) return false;
    out.num = -out.num;
    in >> tok;  // ")"
    return true;
  }
  if (tok == "(/") {
    Rational a, b;
    if (!parse_value(in, a) || !parse_value(in, b) || b.num == 0) return false;
    out = {a.num * b.den, a.den * b.num};
    if (out.den < 0) out = {-out.num, -out.den};
    in >> tok;
    return true;
  }
  while (!tok.empty() && tok.back() == ')') tok.pop_back();
  const size_t dot = tok.find('.');
  std::string digits = tok;
  __int128 den = 1;
  if (dot != std::string::npos) {
    digits = tok.substr(0, dot) + tok.substr(dot + 1);
    for (size_t i = dot + 1; i < tok.size(); ++i) den *= 10;
  }
  if (digits.empty() || digits.size() > 30) return false;
  __int128 v = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  out = {v, den};
  return true;
}

// The values of x0 ... from the define-fun lines of a model.
bool read_model(const std::string& out, int vars, std::vector<Rational>& values) {
  values.assign(static_cast<size_t>(vars), Rational{});
  std::vector<bool> seen(static_cast<size_t>(vars), false);
  size_t pos = 0;
  while ((pos = out.find("(define-fun x", pos)) != std::string::npos) {
    std::istringstream in(out.substr(pos + 12));
    std::string name, args, sort;
    in >> name >> args >> sort;
    Rational v;
    const int index = std::atoi(name.c_str() + 1);
    if (index < 0 || index >= vars || !parse_value(in, v)) return false;
    values[static_cast<size_t>(index)] = v;
    seen[static_cast<size_t>(index)] = true;
    pos += 12;
  }
  return std::all_of(seen.begin(), seen.end(), [](bool b) { return b; });
}

bool holds(const Lit& l, const std::vector<Rational>& v) {
  const Rational zero;
  const Rational& x = l.x < 0 ? zero : v[static_cast<size_t>(l.x)];
  const Rational& y = l.y < 0 ? zero : v[static_cast<size_t>(l.y)];
  const int cmp = compare(minus(x, y), Rational{l.c, 1});
  const bool value = l.op == '<' ? cmp <= 0 : (l.op == 's' ? cmp < 0 : cmp == 0);
  return value != l.neg;
}

bool satisfies(const Problem& p, const std::vector<Rational>& v) {
  for (const auto& c : p.clauses) {
    if (std::none_of(c.begin(), c.end(), [&](const Lit& l) { return holds(l, v); })) return false;
  }
  for (const auto& d : p.distinct) {
    for (size_t i = 0; i < d.size(); ++i) {
      for (size_t j = i + 1; j < d.size(); ++j) {
        if (compare(v[static_cast<size_t>(d[i])], v[static_cast<size_t>(d[j])]) == 0) return false;
      }
    }
  }
  if (!p.reals) {
    for (const Rational& x : v) {
      if (x.num % x.den != 0) return false;
    }
  }
  return true;
}

// --- runs

using Config = ScriptConfig;

// m1 and la by default; itp and itp-la the same under interpolation
const std::vector<Config> kConfigs = {{"m1", {}},
                                      {"la", {"theory.la.difference_solver=false"}},
                                      {"itp", {"interpolation=true"}},
                                      {"itp-la", {"interpolation=true", "theory.la.difference_solver=false"}}};

struct Tally {
  int problems = 0, sat = 0, unsat = 0, timeouts = 0, faults = 0;
  std::map<std::string, double> cpu;
  double worst = 0;
  std::string worst_seed;
};

std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> shapes = kShapes, config_names = {"m1", "la"};
  uint64_t first = 1, last = 20;
  int scale = 1;
  double timeout_s = 10;
  std::string z3, write_dir;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--shapes") {
      shapes = split(option_value(argc, argv, i));
    } else if (a == "--configs") {
      config_names = split(option_value(argc, argv, i));
    } else if (a == "--seeds") {
      seed_range(option_value(argc, argv, i), first, last);
    } else if (a == "--scale") {
      scale = std::max(1, std::atoi(option_value(argc, argv, i).c_str()));
    } else if (a == "--timeout") {
      timeout_s = std::atof(option_value(argc, argv, i).c_str());
    } else if (a == "--z3") {
      z3 = option_value(argc, argv, i);
    } else if (a == "--write") {
      write_dir = option_value(argc, argv, i);
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--print" && i + 2 < argc) {
      std::fputs(script(draw(argv[i + 1], std::strtoull(argv[i + 2], nullptr, 10), scale)).c_str(), stdout);
      return 0;
    } else {
      std::fprintf(stderr,
                   "usage: dl_campaign [--shapes a,b] [--seeds A-B] [--scale N] [--configs a,b] [--z3 PATH] "
                   "[--timeout S] [--write DIR] [--print SHAPE SEED] [--quiet]\n");
      return 2;
    }
  }
  for (const std::string& s : shapes) {
    if (std::find(kShapes.begin(), kShapes.end(), s) == kShapes.end()) {
      std::fprintf(stderr, "dl_campaign: no shape %s\n", s.c_str());
      return 2;
    }
  }
  std::vector<Config> configs;
  if (!select_configs("dl_campaign", kConfigs, config_names, configs)) return 2;
  const std::string dir = make_run_dir("dl_campaign");
  if (dir.empty()) return 2;
  if (!write_dir.empty()) std::filesystem::create_directories(write_dir);

  std::map<std::string, Tally> tallies;
  int faults = 0;
  for (const std::string& shape : shapes) {
    Tally& t = tallies[shape];
    for (uint64_t seed = first; seed <= last; ++seed) {
      const Problem p = draw(shape, seed, scale);
      const std::string text = script(p);
      const std::string id = shape + " " + std::to_string(seed);
      if (!write_dir.empty()) std::ofstream(write_dir + "/" + shape + "-" + std::to_string(seed) + ".smt2") << text;
      ++t.problems;
      const NamedAnswers answers = solve_all("dl_campaign", dir, QSOL_SMT2_BINARY, configs, z3, text, timeout_s);
      std::string line = id;
      bool fault = false, timeout = false;
      auto report = [&](const std::string& what) {
        std::printf("FAULT %s: %s (reproduce: dl_campaign --print %s > f.smt2)\n", id.c_str(), what.c_str(),
                    id.c_str());
        fault = true;
      };
      const std::string definite =
          judge_answers(answers, line, t.cpu, timeout, report, [&](const std::string& name, const Answer& a) {
            if (name == "z3") return;
            std::vector<Rational> values;
            if (!read_model(a.out, p.vars, values)) {
              report(name + "'s model does not read");
            } else if (!satisfies(p, values)) {
              report(name + "'s model violates the problem");
            }
          });
      if (!z3.empty() && answers.back().second.answer != "timeout") {
        // m1 against z3, each at least 0.01 s
        const double ratio = std::max(answers.front().second.cpu_s, 0.01) / std::max(answers.back().second.cpu_s, 0.01);
        if (ratio > t.worst) {
          t.worst = ratio;
          t.worst_seed = std::to_string(seed);
        }
      }
      if (definite == "sat") ++t.sat;
      if (definite == "unsat") ++t.unsat;
      if (timeout) ++t.timeouts;
      if (fault) {
        ++t.faults;
        ++faults;
      }
      if (!quiet || fault || timeout) std::printf("%s\n", line.c_str());
    }
  }
  std::filesystem::remove_all(dir);
  std::printf("%-10s %8s %5s %5s %8s %6s", "shape", "problems", "sat", "unsat", "timeouts", "faults");
  for (const Config& c : configs) std::printf(" %8s", (c.name + "_s").c_str());
  if (!z3.empty()) std::printf(" %8s %9s", "z3_s", "worst");
  std::printf("\n");
  for (const std::string& shape : shapes) {
    Tally& t = tallies[shape];
    std::printf("%-10s %8d %5d %5d %8d %6d", shape.c_str(), t.problems, t.sat, t.unsat, t.timeouts, t.faults);
    for (const Config& c : configs) std::printf(" %8.2f", t.cpu[c.name]);
    if (!z3.empty()) std::printf(" %8.2f %5.1fx@%s", t.cpu["z3"], t.worst, t.worst_seed.c_str());
    std::printf("\n");
  }
  return faults == 0 ? 0 : 1;
}
