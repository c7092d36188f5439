// Parameter synthesis against enumeration: on small random circuits with
// frozen parameter latches, every parameter valuation is fixed in turn and
// decided by IC3; the regions each engine gives must cover exactly the
// violating valuations (or, for bounded and restricted runs, only violating
// ones). Monotonic modes run on circuits where a false parameter enables a
// fault, so false parameters only add behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "Ic3TestUtil.h"
#include "ic3lib/Model.h"
#include "ic3lib/Param.h"
#include "ic3lib/ParamSymmetry.h"

using namespace ic3test;
using namespace zorlic3;

namespace {

// A random circuit with P parameters. Variables: the inputs (in monotonic
// circuits also one fault input per parameter), then the parameters, then
// the state latches, then the gates.
struct ParamCircuit {
  unsigned P = 0;
  std::vector<unsigned> param_vars;
  std::string text(int valuation) const;  // -1: parameters uninitialised
  std::string header, inputs;
  std::vector<std::string> state_latches;
  std::string rest;
};

std::string ParamCircuit::text(int valuation) const {
  std::ostringstream o;
  o << header << inputs;
  for (unsigned j = 0; j < P; j++) {
    unsigned lit = 2 * param_vars[j];
    o << lit << " " << lit << " ";
    if (valuation < 0) {
      o << lit;
    } else {
      o << ((valuation >> j) & 1);
    }
    o << "\n";
  }
  for (const std::string& s : state_latches) o << s;
  o << rest;
  return o.str();
}

ParamCircuit random_param_circuit(std::mt19937& rng, unsigned P, bool monotone) {
  unsigned I = 1 + rng() % 2, L = 2 + rng() % 3, R = 4 + rng() % 12;
  unsigned NI = I + (monotone ? P : 0), NL = P + L;
  ParamCircuit c;
  c.P = P;
  for (unsigned j = 0; j < P; j++) c.param_vars.push_back(NI + 1 + j);
  std::vector<std::pair<unsigned, unsigned>> gates;
  unsigned next_var = NI + NL + 1;
  auto gate = [&](unsigned a, unsigned b) {
    gates.push_back({a, b});
    return 2 * next_var++;
  };
  // Operands of the random gates: inputs, state latches and gates, and the
  // parameters unless the circuit is monotone.
  std::vector<unsigned> pool;
  for (unsigned i = 1; i <= I; i++) pool.push_back(2 * i);
  for (unsigned k = 0; k < L; k++) pool.push_back(2 * (NI + P + 1 + k));
  if (!monotone)
    for (unsigned v : c.param_vars) pool.push_back(2 * v);
  auto pick = [&]() { return pool[rng() % pool.size()] ^ (rng() & 1u); };
  for (unsigned g = 0; g < R; g++) pool.push_back(gate(pick(), pick()));
  std::vector<unsigned> next(L);
  for (unsigned k = 0; k < L; k++) next[k] = pick();
  if (monotone)
    for (unsigned j = 0; j < P; j++) {
      // Latch j mod L flips when the fault of parameter j strikes.
      unsigned k = j % L, fault = gate(2 * c.param_vars[j] + 1, 2 * (I + 1 + j));
      unsigned a = gate(next[k], fault ^ 1u), b = gate(next[k] ^ 1u, fault);
      next[k] = gate(a ^ 1u, b ^ 1u) ^ 1u;
    }
  unsigned bad = pick();
  std::ostringstream h;
  h << "aag " << (next_var - 1) << " " << NI << " " << NL << " 0 " << gates.size() << " 1\n";
  c.header = h.str();
  std::ostringstream in;
  for (unsigned i = 1; i <= NI; i++) in << 2 * i << "\n";
  c.inputs = in.str();
  for (unsigned k = 0; k < L; k++) {
    unsigned lit = 2 * (NI + P + 1 + k), r = rng() % 3;
    std::ostringstream s;
    s << lit << " " << next[k] << " " << (r == 2 ? lit : r) << "\n";
    c.state_latches.push_back(s.str());
  }
  std::ostringstream rest;
  rest << bad << "\n";
  unsigned v = NI + NL + 1;
  for (auto [a, b] : gates) rest << 2 * v++ << " " << a << " " << b << "\n";
  c.rest = rest.str();
  return c;
}

// Whether every parameter is in the cone of the property (the model keeps
// only those latches).
bool params_in_cone(const ParamCircuit& c) {
  Circuit a(c.text(-1));
  Model m;
  m.from_aiger(a.a);
  for (unsigned v : c.param_vars) {
    bool found = false;
    for (AigEdge l : m.latches()) found = found || m.aig().label(l) == v;
    if (!found) return false;
  }
  return true;
}

// The violating valuations, each decided by IC3 with the parameters fixed.
std::vector<bool> bad_valuations(const ParamCircuit& c) {
  std::vector<bool> bad;
  for (int v = 0; v < (1 << c.P); v++) {
    Circuit a(c.text(v));
    EXPECT_EQ(a.err, "");
    Model m;
    m.from_aiger(a.a);
    IC3 ic3(Options(), &m, 0);
    int r = ic3.prove();
    EXPECT_NE(r, 2);
    bad.push_back(r == 0);
  }
  return bad;
}

struct Result {
  int verdict;
  std::vector<bool> covered;  // by valuation: inside some region
  CubeList regions;
  std::string error;
};

Result synthesise(const ParamCircuit& c, const std::string& alg, std::vector<std::pair<std::string, std::string>> opts) {
  Circuit a(c.text(-1));
  EXPECT_EQ(a.err, "");
  Model m;
  m.from_aiger(a.a);
  Options o;
  std::string list;
  for (unsigned v : c.param_vars) list += std::to_string(v) + " ";
  o.set("-paramic3-params-list", list);
  for (auto& [n, v] : opts) o.set(n, v);
  Result r{-1, {}, {}, ""};
  AigEdge constraint = m.get_constraint();
  try {
    std::unique_ptr<Prover> p(zorlic3_make_prover(alg, o, &m, 0));
    r.verdict = p->prove();
    if (r.verdict != 0) {
      EXPECT_TRUE(p->get_witness(r.regions));
    }
  } catch (const std::exception& e) {
    r.error = e.what();
  }
  EXPECT_EQ(m.get_constraint(), constraint) << alg << ": the constraint is put back";
  // A region holds the valuations that make every one of its literals false.
  for (int v = 0; v < (1 << c.P); v++) {
    bool in = false;
    for (const LitVec& reg : r.regions) {
      bool all_false = !reg.empty();
      for (AigEdge e : reg) {
        unsigned label = m.aig().label(e);
        unsigned j = 0;
        while (j < c.P && c.param_vars[j] != label) j++;
        EXPECT_LT(j, c.P) << "region literal over a non-parameter";
        bool value = ((v >> j) & 1) != 0;
        if (value != aig_is_neg(e)) all_false = false;
      }
      in = in || all_false;
    }
    r.covered.push_back(in);
  }
  return r;
}

std::string describe(const std::vector<bool>& b) {
  std::string s;
  for (bool x : b) s += x ? '1' : '0';
  return s;
}

unsigned false_params(int v, unsigned P) {
  unsigned n = 0;
  for (unsigned j = 0; j < P; j++) n += ((v >> j) & 1) == 0;
  return n;
}

TEST(ParamSynthesis, RegionsMatchEnumerationWithIC3) {
  struct Engine {
    const char* name;
    std::string alg;
    std::vector<std::pair<std::string, std::string>> opts;
    bool monotone;
    bool exact;       // the regions are exactly the violating valuations
    int atmost = 0;   // only valuations with at most this many false parameters are searched
  };
  const std::vector<Engine> engines = {
      {"paramic3", "paramic3", {}, false, true},
      {"paramic3 no unroll", "paramic3", {{"-u", "0"}}, false, true},
      {"parambmc bound 6", "parambmc", {{"-parambmc-maxdepth", "6"}}, false, false},
      {"parambmcic3", "parambmcic3", {{"-parambmc-maxdepth", "2"}}, false, true},
      {"paramic3 monotonic", "paramic3", {{"-paramic3-monotonic", "1"}}, true, true},
      {"paramic3 monotonic unroll 1", "paramic3", {{"-paramic3-monotonic", "1"}, {"-u", "1"}}, true, true},
      {"paramic3 at most 1", "paramic3", {{"-paramic3-monotonic", "1"}, {"-paramic3-monotonic-atmost", "1"}}, true,
       false, 1},
      {"paramic3 adder, no preference", "paramic3",
       {{"-paramic3-monotonic", "1"}, {"-paramic3-monotonic-atmost", "2"}, {"-paramic3-card-adder", "1"},
        {"-paramic3-params-monotonic-preferred", "0"}},
       true, false, 2},
      {"paramic3 full layers", "paramic3", {{"-paramic3-monotonic", "1"}, {"-paramic3-monotonic-layering", "1"}},
       true, true},
      {"paramic3 approximate layers", "paramic3",
       {{"-paramic3-monotonic", "1"}, {"-paramic3-monotonic-layering", "2"}}, true, true},
      {"paramic3 two layers", "paramic3",
       {{"-paramic3-monotonic", "1"}, {"-paramic3-monotonic-layering", "1"}, {"-paramic3-monotonic-atmost", "2"}},
       true, false, 2},
      {"parambmc monotonic at most 1", "parambmc",
       {{"-paramic3-monotonic", "1"}, {"-paramic3-monotonic-atmost", "1"}, {"-parambmc-maxdepth", "6"}}, true,
       false},
  };
  std::mt19937 rng(2718);
  std::map<std::string, int> mixed;  // circuits with both good and bad valuations
  for (int round = 0; round < 200; round++) {
    bool monotone = round % 2 == 1;
    unsigned P = 2 + rng() % 2;
    ParamCircuit c = random_param_circuit(rng, P, monotone);
    if (!params_in_cone(c)) continue;
    std::vector<bool> bad = bad_valuations(c);
    bool all_bad = std::find(bad.begin(), bad.end(), false) == bad.end();
    bool none_bad = std::find(bad.begin(), bad.end(), true) == bad.end();
    for (const Engine& e : engines) {
      if (e.monotone != monotone) continue;
      Result r = synthesise(c, e.alg, e.opts);
      std::string ctx = std::string(e.name) + " bad " + describe(bad) + " regions " + describe(r.covered) + "\n" +
                        c.text(-1);
      ASSERT_EQ(r.error, "") << ctx;
      if (r.verdict == 0) {
        // A counterexample no region excludes: every valuation left is bad.
        EXPECT_TRUE(all_bad) << ctx;
        continue;
      }
      if (e.exact) {
        ASSERT_EQ(r.verdict, 1) << ctx;
      }
      for (int v = 0; v < (1 << P); v++) {
        if (r.covered[v]) {
          EXPECT_TRUE(bad[v]) << "valuation " << v << ": " << ctx;
        }
        bool searched = e.atmost == 0 || false_params(v, P) <= static_cast<unsigned>(e.atmost);
        if (e.exact || (r.verdict == 1 && searched)) {
          EXPECT_EQ(r.covered[v], bad[v]) << "valuation " << v << ": " << ctx;
        }
      }
      if (!all_bad && !none_bad) mixed[e.name]++;
    }
  }
  for (const Engine& e : engines) EXPECT_GT(mixed[e.name], 3) << e.name;
}

}  // namespace

namespace {

// Parameters p, q, r (variables 2, 3, 4: latches that keep their free
// initial value), a latch s (5) that takes the input, and bad when s holds
// with p and q false and r true.
const char* kPqr =
    "aag 8 1 4 0 3 1\n"
    "2\n4 4 4\n6 6 6\n8 8 8\n10 2 0\n"
    "16\n"
    "12 10 5\n14 12 7\n16 14 8\n";

struct Outcome {
  int verdict = -1;
  std::string error, log;
  CubeList regions;
  Prover::Stats stats;
  std::vector<std::string> region_text;
};

Outcome run(const char* text, const std::string& alg, const std::vector<std::pair<std::string, std::string>>& opts) {
  Circuit c(text);
  EXPECT_EQ(c.err, "");
  Model m;
  m.from_aiger(c.a);
  Options o;
  for (auto& [n, v] : opts) o.set(n, v);
  Outcome r;
  testing::internal::CaptureStdout();
  try {
    std::unique_ptr<Prover> p(zorlic3_make_prover(alg, o, &m, 0));
    r.verdict = p->prove();
    if (!p->get_witness(r.regions)) r.regions.assign(1, LitVec{0});  // marks "no witness"
    r.stats = p->get_stats();
  } catch (const std::exception& e) {
    r.error = e.what();
  }
  r.log = testing::internal::GetCapturedStdout();
  for (const LitVec& reg : r.regions) r.region_text.push_back(zorlic3_lits_to_text(m.aig(), reg));
  return r;
}

// Monotone fault circuits: parameter j (false: fault j may strike) and an
// input give fault j = !p_j & in_j, seen at once, one step later through a
// latch, or for good from the next step on through a latch that keeps it;
// bad is a random formula of AND, OR and 2-of-3 gates over the faults seen
// (some faults twice). Every set of faults can strike at once, so the bad
// valuations are those whose false parameters satisfy the formula.
struct FaultFormula {
  enum Shape { kAtOnce, kDelayed, kKept };
  unsigned P = 0;
  Shape shape = kAtOnce;
  // Nodes: leaves 0..P-1 are the faults; each later node is an operation
  // (0 AND, 1 OR, 2 two of three, 3 at least k of its inputs, counted by a
  // chain that takes the inputs in their order) over earlier nodes.
  struct Node {
    int op;
    std::vector<unsigned> in;
    unsigned k = 0;
  };
  std::vector<Node> nodes;
  bool holds(unsigned faults) const;
  // It holds, and without any one of the faults it does not.
  bool holds_minimally(unsigned faults) const;
  std::string aag() const;
};

bool FaultFormula::holds_minimally(unsigned faults) const {
  if (!holds(faults)) return false;
  for (unsigned j = 0; j < P; j++)
    if (((faults >> j) & 1u) != 0 && holds(faults & ~(1u << j))) return false;
  return true;
}

bool FaultFormula::holds(unsigned faults) const {
  std::vector<bool> v;
  for (unsigned j = 0; j < P; j++) v.push_back(((faults >> j) & 1u) != 0);
  for (const Node& n : nodes) {
    unsigned t = 0;
    for (unsigned i : n.in) t += v[i] ? 1 : 0;
    v.push_back(n.op == 0 ? t == n.in.size() : n.op == 1 ? t > 0 : n.op == 2 ? t >= 2 : t >= n.k);
  }
  return v.back();
}

std::string FaultFormula::aag() const {
  // Variables: inputs 1..P, parameters P+1..2P, fault latches after them,
  // then the gates.
  const unsigned L = shape == kAtOnce ? 0 : P;
  unsigned next = 2 * P + L + 1;
  std::vector<std::array<unsigned, 3>> ands;
  auto AND = [&](unsigned a, unsigned b) {
    ands.push_back({2 * next, a, b});
    return 2 * next++;
  };
  auto OR = [&](unsigned a, unsigned b) { return AND(a ^ 1u, b ^ 1u) ^ 1u; };
  std::vector<unsigned> sig, fault;
  for (unsigned j = 0; j < P; j++) fault.push_back(AND(2 * (P + 1 + j) + 1, 2 * (j + 1)));
  std::ostringstream latches;
  for (unsigned j = 0; j < P; j++) {
    const unsigned p = 2 * (P + 1 + j);
    latches << p << " " << p << " " << p << "\n";
  }
  for (unsigned j = 0; j < P; j++) {
    if (shape == kAtOnce) {
      sig.push_back(fault[j]);
      continue;
    }
    const unsigned l = 2 * (2 * P + 1 + j);
    latches << l << " " << (shape == kDelayed ? fault[j] : OR(l, fault[j])) << " 0\n";
    sig.push_back(l);
  }
  for (const Node& n : nodes) {
    unsigned o;
    if (n.op == 2) {
      const unsigned a = sig[n.in[0]], b = sig[n.in[1]], c = sig[n.in[2]];
      o = OR(OR(AND(a, b), AND(a, c)), AND(b, c));
    } else if (n.op == 3) {
      // at[j]: at least j of the inputs so far (at[0] true)
      std::vector<unsigned> at(n.k + 1, 0);
      at[0] = 1;
      for (unsigned i : n.in)
        for (unsigned j = n.k; j >= 1; j--) at[j] = OR(at[j], AND(at[j - 1], sig[i]));
      o = at[n.k];
    } else {
      o = sig[n.in[0]];
      for (size_t i = 1; i < n.in.size(); i++) o = n.op == 0 ? AND(o, sig[n.in[i]]) : OR(o, sig[n.in[i]]);
    }
    sig.push_back(o);
  }
  std::ostringstream t;
  t << "aag " << next - 1 << " " << P << " " << P + L << " 0 " << ands.size() << " 1\n";
  for (unsigned j = 0; j < P; j++) t << 2 * (j + 1) << "\n";
  t << latches.str() << sig.back() << "\n";
  for (const auto& g : ands) t << g[0] << " " << g[1] << " " << g[2] << "\n";
  return t.str();
}

FaultFormula random_fault_formula(std::mt19937& rng, unsigned P, FaultFormula::Shape shape, bool counting = false) {
  FaultFormula f;
  f.P = P;
  f.shape = shape;
  std::vector<unsigned> open;
  for (unsigned j = 0; j < P; j++) open.push_back(j);
  open.push_back(static_cast<unsigned>(rng() % P));  // a fault under two gates
  while (open.size() > 1) {
    std::shuffle(open.begin(), open.end(), rng);
    const int op = open.size() >= 3 && rng() % 4 == 0 ? 2 : static_cast<int>(rng() % 2);
    const size_t k = op == 2 ? 3 : std::min<size_t>(open.size(), 2 + rng() % 2);
    FaultFormula::Node n{op, std::vector<unsigned>(open.end() - static_cast<std::ptrdiff_t>(k), open.end())};
    if (counting && n.in.size() >= 2 && rng() % 3 == 0) {
      n.op = 3;
      n.k = 1 + static_cast<unsigned>(rng() % n.in.size());
    }
    open.resize(open.size() - k);
    open.push_back(static_cast<unsigned>(P + f.nodes.size()));
    f.nodes.push_back(n);
  }
  return f;
}

// The formula's circuit as a model, and its parameters (variables P+1 ..
// 2P of the circuit) in the order of their nodes, as the engine keeps them.
bool load_formula(const FaultFormula& f, Model& m, LitVec& params) {
  Circuit circuit(f.aag());
  EXPECT_EQ(circuit.err, "");
  if (!circuit.err.empty() || !m.from_aiger(circuit.a)) return false;
  params.clear();
  for (AigEdge l : m.latches()) {
    const unsigned v = m.aig().label(l);
    if (v >= f.P + 1 && v <= 2 * f.P) params.push_back(l);
  }
  std::sort(params.begin(), params.end(), [](AigEdge a, AigEdge b) { return aig_id(a) < aig_id(b); });
  EXPECT_EQ(params.size(), f.P);
  return params.size() == f.P;
}

// In monotonic mode without a limit on the false parameters, every region
// recorded is a minimal set of false parameters, whether the initial check
// or IC3 meets its violations first: the regions are the minimal bad sets,
// one each, in every unrolling and with either branching preference. (A
// region read off a violation as it comes can hold faults that are not
// needed; each such region costs a query and leaves the minimal one to a
// later one.)
TEST(ParamSynthesis, MonotonicRegionsAreMinimalWhenRecorded) {
  std::mt19937 rng(1618);
  int mixed = 0;
  for (int round = 0; round < 60; round++) {
    const unsigned P = 4 + rng() % 4;
    const auto shape = static_cast<FaultFormula::Shape>(round % 3);
    const FaultFormula f = random_fault_formula(rng, P, shape);
    std::set<std::set<unsigned>> minimal;  // of parameter variables
    for (unsigned faults = 0; faults < (1u << P); faults++) {
      if (!f.holds_minimally(faults)) continue;
      std::set<unsigned> vars;
      for (unsigned j = 0; j < P; j++)
        if (((faults >> j) & 1u) != 0) vars.insert(P + 1 + j);
      minimal.insert(vars);
    }
    mixed += minimal.size() > 1;
    std::string list;
    for (unsigned j = 0; j < P; j++) list += std::to_string(P + 1 + j) + " ";
    for (const char* unroll : {"0", "1", "2"})
      for (const char* preferred : {"0", "1"}) {
        const std::string text = f.aag();
        Outcome r = run(text.c_str(), "paramic3",
                        {{"-paramic3-params-list", list},
                         {"-paramic3-monotonic", "1"},
                         {"-paramic3-params-monotonic-preferred", preferred},
                         {"-u", unroll}});
        const std::string ctx = std::string("-u ") + unroll + " preferred " + preferred + "\n" + text;
        ASSERT_EQ(r.error, "") << ctx;
        ASSERT_EQ(r.verdict, 1) << ctx;
        std::set<std::set<unsigned>> found;
        for (const std::string& reg : r.region_text) {  // "[ v3 v5 ]": the false parameters
          std::set<unsigned> vars;
          std::istringstream in(reg);
          for (std::string w; in >> w;)
            if (w[0] == 'v') vars.insert(static_cast<unsigned>(std::stoul(w.substr(1))));
          found.insert(vars);
        }
        EXPECT_EQ(found, minimal) << ctx;
        EXPECT_EQ(r.stats.back(),
                  (std::pair<std::string, std::string>{"num_bad_regions", std::to_string(minimal.size())}))
            << ctx;
      }
  }
  EXPECT_GT(mixed, 30);
}

// The minimal fault sets of a formula by set algebra over its gates (no
// enumeration of valuations): a gate's sets from its inputs' sets, only the
// minimal ones kept; empty when they pass `cap`.
std::set<std::set<unsigned>> minimal_fault_sets(const FaultFormula& f, size_t cap) {
  using Family = std::set<std::set<unsigned>>;
  auto minimal = [](const Family& in) {
    Family out;
    for (const auto& a : in) {
      bool covered = false;
      for (const auto& b : in)
        covered = covered || (b.size() < a.size() && std::includes(a.begin(), a.end(), b.begin(), b.end()));
      if (!covered) out.insert(a);
    }
    return out;
  };
  bool over = false;
  auto both = [&](const Family& x, const Family& y) {
    Family out;
    if (x.size() * y.size() > 4 * cap) {
      over = true;
      return out;
    }
    for (const auto& a : x)
      for (const auto& b : y) {
        std::set<unsigned> u = a;
        u.insert(b.begin(), b.end());
        out.insert(u);
      }
    return minimal(out);
  };
  auto either = [&](const Family& x, const Family& y) {
    Family out = x;
    out.insert(y.begin(), y.end());
    return minimal(out);
  };
  std::vector<Family> sets;
  for (unsigned j = 0; j < f.P; j++) sets.push_back({{j}});
  for (const FaultFormula::Node& n : f.nodes) {
    Family o;
    if (n.op == 2) {
      const Family &a = sets[n.in[0]], &b = sets[n.in[1]], &c = sets[n.in[2]];
      o = either(either(both(a, b), both(a, c)), both(b, c));
    } else {
      o = sets[n.in[0]];
      for (size_t i = 1; i < n.in.size(); i++) o = n.op == 0 ? both(o, sets[n.in[i]]) : either(o, sets[n.in[i]]);
    }
    if (over || o.size() > cap) return {};
    sets.push_back(o);
  }
  return sets.back();
}

// The same on formulas of 30 to 50 faults, seen at once or one step later,
// in the setting of the fault-tree commands (one step unrolled, the frame
// solvers free to branch): the bounded check's queries that run past the
// budget of conflicts with the parameters decided first (the last query of
// a step, which finds no violation, and the few regions that take many
// conflicts) are answered without the preference, a violation so found
// made minimal by the search confined to its own false parameters. With
// the default budget and with none, every region is a minimal fault set of
// set algebra, each recorded once; without a budget most regions come from
// the confined search (counted by the engine).
// A swap of two parameters (with the fault inputs and latches their
// structure holds) is taken as a symmetry of the model only where the
// formula is the same with the two faults exchanged, on every valuation: in
// all three shapes (at once, a step late, kept) and under AND, OR,
// two-of-three and counting gates, whose inputs are alike. A swap taken
// joins the two classes, so that later pairs within one class are
// symmetric by the classes alone: those must hold too; in every other
// round the swaps of neighbours are joined first. And the classes give
// each region's images: every image of a minimal fault set is one.
TEST(ParamSynthesis, SwapsOfParametersAreTakenOnlyWhereTheFormulaIsSymmetric) {
  std::mt19937 rng(1414);
  int symmetric = 0, refused = 0;
  for (int round = 0; round < 90; round++) {
    const unsigned P = 4 + rng() % 4;
    const auto shape = static_cast<FaultFormula::Shape>(round % 3);
    const FaultFormula f = random_fault_formula(rng, P, shape, /*counting=*/round >= 45);
    auto swapped = [](unsigned faults, unsigned i, unsigned j) {
      const unsigned bi = (faults >> i) & 1u, bj = (faults >> j) & 1u;
      return (faults & ~((1u << i) | (1u << j))) | (bi << j) | (bj << i);
    };
    auto brute_symmetric = [&](unsigned i, unsigned j) {
      for (unsigned faults = 0; faults < (1u << P); faults++)
        if (f.holds(faults) != f.holds(swapped(faults, i, j))) return false;
      return true;
    };
    Model m;
    LitVec params;
    ASSERT_TRUE(load_formula(f, m, params));
    // The fault of each parameter.
    std::vector<unsigned> fault_of;
    for (AigEdge p : params) fault_of.push_back(m.aig().label(p) - P - 1);
    ParamSymmetry symmetry(m, params, m.properties()[0].lit);
    const std::string ctx = "shape " + std::to_string(round % 3) + "\n" + f.aag();
    if (round % 2 == 1) symmetry.join_neighbours(1);
    for (unsigned i = 0; i < P; i++)
      for (unsigned j = i + 1; j < P; j++) {
        const bool taken = symmetry.join(i, j);
        EXPECT_TRUE(!taken || brute_symmetric(fault_of[i], fault_of[j])) << i << " " << j << "\n" << ctx;
        (taken ? symmetric : refused)++;
      }
    // The images of every minimal fault set are minimal fault sets.
    for (unsigned faults = 0; faults < (1u << P); faults++) {
      if (!f.holds_minimally(faults)) continue;
      std::vector<uint32_t> region;
      for (unsigned k = 0; k < P; k++)
        if (((faults >> fault_of[k]) & 1u) != 0) region.push_back(k);
      std::vector<std::vector<uint32_t>> images;
      symmetry.images(region, 1000, images);
      EXPECT_NE(std::find(images.begin(), images.end(), region), images.end()) << ctx;
      for (const std::vector<uint32_t>& image : images) {
        unsigned g = 0;
        for (uint32_t k : image) g |= 1u << fault_of[k];
        bool image_minimal = f.holds(g);
        for (unsigned j = 0; j < P && image_minimal; j++)
          if (((g >> j) & 1u) != 0 && f.holds(g & ~(1u << j))) image_minimal = false;
        EXPECT_TRUE(image_minimal) << ctx;
      }
    }
  }
  // Both answers are common: gates of alike inputs, and faults at
  // different places.
  EXPECT_GT(symmetric, 40);
  EXPECT_GT(refused, 100);
}

// Faults read by one gate alone are alike, whatever the gate's width (an
// AND or OR of many faults, a gate counting a few): the swaps of
// neighbours, checked before any region is found, make them one class, so
// that every choice of as many faults is an image of a minimal fault set.
TEST(ParamSynthesis, NeighbourSwapsMakeTheFaultsOfOneGateOneClass) {
  struct Case {
    int op;
    unsigned P, k;
  };
  for (const Case& c : {Case{0, 14, 0}, Case{1, 14, 0}, Case{3, 6, 3}, Case{3, 6, 2}, Case{3, 14, 1}})
    for (int shape = 0; shape < 3; shape++) {
      FaultFormula f;
      f.P = c.P;
      f.shape = static_cast<FaultFormula::Shape>(shape);
      FaultFormula::Node gate{c.op, {}, c.k};
      for (unsigned j = 0; j < c.P; j++) gate.in.push_back(j);
      f.nodes.push_back(gate);
      Model m;
      LitVec params;
      ASSERT_TRUE(load_formula(f, m, params));
      ParamSymmetry symmetry(m, params, m.properties()[0].lit);
      symmetry.join_neighbours(1);
      // A minimal fault set: k faults for a counting gate, all for AND, one for OR.
      const unsigned size = c.op == 3 ? c.k : c.op == 0 ? c.P : 1;
      std::vector<uint32_t> region;
      for (uint32_t j = 0; j < size; j++) region.push_back(j);
      std::vector<std::vector<uint32_t>> images;
      symmetry.images(region, 1000, images);
      size_t choices = 1;
      for (unsigned t = 0; t < size; t++) choices = choices * (c.P - t) / (t + 1);
      EXPECT_EQ(images.size(), choices) << "op " << c.op << " of " << c.P << " shape " << shape;
    }
}

// Swaps whose images the structure does not bring back to the graph
// (counting and two-of-three gates reading each other, a fault under a gate
// twice), where the swapped function meets the original only over nodes
// both read; in the second, one side reads a fault's own gate where the
// other reads its inputs. Each is a symmetry, and each is found.
TEST(ParamSynthesis, SwapsClosedOverACommonCutAreFound) {
  struct Case {
    FaultFormula::Shape shape;
    unsigned P;
    std::vector<FaultFormula::Node> nodes;
    std::vector<std::pair<unsigned, unsigned>> swaps;
  };
  const std::vector<Case> cases = {
      {FaultFormula::kKept,
       9,
       {{3, {4, 0, 5}, 3}, {3, {9, 3, 6}, 2}, {2, {7, 1, 10}}, {2, {11, 8, 8}}, {3, {12, 2}, 1}},
       {{3, 4}, {5, 6}, {6, 7}}},
      {FaultFormula::kAtOnce,
       8,
       {{1, {7, 4, 5}}, {1, {0, 1, 8}}, {3, {2, 1}, 1}, {2, {3, 9, 10}}, {1, {11, 6}}},
       {{2, 3}}},
  };
  for (const Case& c : cases) {
    FaultFormula f;
    f.P = c.P;
    f.shape = c.shape;
    f.nodes = c.nodes;
    Model m;
    LitVec params;
    ASSERT_TRUE(load_formula(f, m, params));
    ParamSymmetry symmetry(m, params, m.properties()[0].lit);
    for (const auto& [i, j] : c.swaps) {
      bool alike = true;
      for (unsigned faults = 0; faults < (1u << f.P); faults++) {
        const unsigned bi = (faults >> i) & 1u, bj = (faults >> j) & 1u;
        const unsigned swapped = (faults & ~((1u << i) | (1u << j))) | (bi << j) | (bj << i);
        alike = alike && f.holds(faults) == f.holds(swapped);
      }
      ASSERT_TRUE(alike) << i << " " << j;
      EXPECT_TRUE(symmetry.join(i, j)) << "shape " << c.shape << ": " << i << " " << j;
    }
  }
}

TEST(ParamSynthesis, MonotonicRegionsOfLargerFormulasAreTheirMinimalSets) {
  std::mt19937 rng(2718);
  int runs = 0;
  unsigned long confined_regions = 0;
  for (int round = 0; round < 24; round++) {
    const unsigned P = 30 + rng() % 21;
    const auto shape = static_cast<FaultFormula::Shape>(round % 2);
    const FaultFormula f = random_fault_formula(rng, P, shape);
    std::set<std::set<unsigned>> minimal;
    for (const auto& faults : minimal_fault_sets(f, 1500)) {
      std::set<unsigned> vars;
      for (unsigned j : faults) vars.insert(P + 1 + j);
      minimal.insert(vars);
    }
    if (minimal.empty()) continue;
    std::string list;
    for (unsigned j = 0; j < P; j++) list += std::to_string(P + 1 + j) + " ";
    const std::string text = f.aag();
    // The default budget, and none: every query with a conflict is then
    // answered without the preference.
    for (const char* conflicts : {"50", "0"}) {
      Outcome r = run(text.c_str(), "paramic3",
                      {{"-paramic3-params-list", list},
                       {"-paramic3-monotonic", "1"},
                       {"-paramic3-params-monotonic-preferred", "0"},
                       {"-paramic3-preferred-conflicts", conflicts},
                       {"-u", "1"}});
      const std::string ctx = std::string("conflicts ") + conflicts + "\n" + text;
      ASSERT_EQ(r.error, "") << ctx;
      ASSERT_EQ(r.verdict, 1) << ctx;
      std::set<std::set<unsigned>> found;
      for (const std::string& reg : r.region_text) {
        std::set<unsigned> vars;
        std::istringstream in(reg);
        for (std::string w; in >> w;)
          if (w[0] == 'v') vars.insert(static_cast<unsigned>(std::stoul(w.substr(1))));
        found.insert(vars);
      }
      EXPECT_EQ(found, minimal) << ctx;
      std::map<std::string, std::string> stats(r.stats.begin(), r.stats.end());
      EXPECT_EQ(stats["num_bad_regions"], std::to_string(minimal.size())) << ctx;
      const unsigned long confined = std::stoul(stats["num_confined_regions"]);
      EXPECT_LE(confined, minimal.size()) << ctx;
      if (conflicts[0] == '0') confined_regions += confined;
    }
    runs++;
  }
  EXPECT_GT(runs, 8);
  EXPECT_GT(confined_regions, runs * 20);
}

// The frames' course does not hang on the bounded check's: its regions of
// one step join the frame solvers in the order of their literals, and its
// last step is a unit of its solver, made again when IC3 asks a later
// step. Drawn fault formulas of 6 to 12 faults, seen at once, a step later
// or for good, with no step or one unrolled, and the bounded check steered
// three ways (its budget of conflicts with the parameters decided first:
// none, the default, no limit): the same regions, the same bounds told by
// the search and the same number of lemmas.
TEST(ParamSynthesis, FramesTakeOneCourseWhateverOrderTheBoundedCheckMeetsRegions) {
  struct Bounds : Prover::SearchBoundCallback {
    std::vector<int> told;
    void call(int bound) override { told.push_back(bound); }
  };
  struct Course {
    int verdict = -1;
    std::set<std::string> regions;
    std::vector<int> bounds;
    std::string lemmas;
  };
  auto course = [](const std::string& text, const std::string& list, const char* unroll, const char* conflicts) {
    Circuit c(text.c_str());
    EXPECT_EQ(c.err, "");
    Model m;
    m.from_aiger(c.a);
    Options o;
    o.set("-paramic3-params-list", list);
    o.set("-paramic3-monotonic", "1");
    o.set("-paramic3-params-monotonic-preferred", "0");
    o.set("-paramic3-preferred-conflicts", conflicts);
    o.set("-u", unroll);
    Course r;
    Bounds bounds;
    std::unique_ptr<Prover> p(zorlic3_make_prover("paramic3", o, &m, 0));
    p->set_search_bound_callback(&bounds);
    r.verdict = p->prove();
    CubeList regions;
    EXPECT_TRUE(p->get_witness(regions));
    for (const LitVec& reg : regions) r.regions.insert(zorlic3_lits_to_text(m.aig(), reg));
    r.bounds = bounds.told;
    std::map<std::string, std::string> stats;
    for (auto& [n, v] : p->get_stats()) stats[n] = v;
    r.lemmas = stats["num_added_cubes"] + " lemmas";
    return r;
  };
  std::mt19937 rng(4242);
  int searched = 0;
  for (int round = 0; round < 36; round++) {
    const unsigned P = 6 + rng() % 7;
    const FaultFormula f = random_fault_formula(rng, P, static_cast<FaultFormula::Shape>(round % 3));
    std::string list;
    for (unsigned j = 0; j < P; j++) list += std::to_string(P + 1 + j) + " ";
    const std::string text = f.aag();
    for (const char* unroll : {"0", "1"}) {
      const Course first = course(text, list, unroll, "0");
      ASSERT_EQ(first.verdict, 1) << text;
      searched += first.bounds.size() > 2 || first.lemmas != "0 lemmas";
      for (const char* conflicts : {"50", "100000"}) {
        const Course other = course(text, list, unroll, conflicts);
        const std::string ctx = std::string("-u ") + unroll + " conflicts " + conflicts + "\n" + text;
        EXPECT_EQ(other.verdict, first.verdict) << ctx;
        EXPECT_EQ(other.regions, first.regions) << ctx;
        EXPECT_EQ(other.bounds, first.bounds) << ctx;
        EXPECT_EQ(other.lemmas, first.lemmas) << ctx;
      }
    }
  }
  EXPECT_GT(searched, 10) << "the frames should have work to do";
}

// A fault seen at once and two seen a step later, together: with no step
// unrolled the bounded check meets the first at step 0 (its last step, a
// unit of its solver) and IC3 the pair at step 1, whose regions the
// bounded solver, made again, takes with the first region already in it;
// with one or two steps unrolled the check meets both. Either way each
// minimal region once.
TEST(ParamSynthesis, ARegionOfALaterStepIsTakenOnceByTheBoundedSolverMadeAgain) {
  // p1..p3 (4..6) disable faults !p_j & i_j; the second and third are
  // seen through latches a step later; bad: fault 1 or both delayed ones.
  const char* text =
      "aag 13 3 5 0 5 1\n2\n4\n6\n8 8 8\n10 10 10\n12 12 12\n14 20 0\n16 22 0\n27\n"
      "18 9 2\n20 11 4\n22 13 6\n24 14 16\n26 19 25\n";
  for (const char* unroll : {"0", "1", "2"}) {
    Outcome r = run(text, "paramic3",
                    {{"-paramic3-params-list", "4 5 6"},
                     {"-paramic3-monotonic", "1"},
                     {"-paramic3-params-monotonic-preferred", "0"},
                     {"-u", unroll}});
    ASSERT_EQ(r.error, "") << "-u " << unroll;
    EXPECT_EQ(r.verdict, 1) << "-u " << unroll;
    std::multiset<std::string> found(r.region_text.begin(), r.region_text.end());
    EXPECT_EQ(found, (std::multiset<std::string>{"[ v4 ]", "[ v5 v6 ]"})) << "-u " << unroll;
    std::map<std::string, std::string> stats(r.stats.begin(), r.stats.end());
    EXPECT_EQ(stats["num_bad_regions"], "2") << "-u " << unroll;
  }
}

// The models the fault-tree commands give the engine, over failures e_j,
// parameters d_j (true: failure j disabled) and the property "every failure
// seen is enabled -> no top event", the top event a formula over the
// failures:
//  - frozen: e_j free and kept, history latches h_j starting at e_j and
//    kept once true (the failures seen);
//  - relational: each e_j takes an input as its next value, starting false;
//    a latch `started` (false, then true) and a latch `valid` (false at
//    first, then whether the first state has every failure false, then
//    whether each step keeps the failures that were true) say whether the
//    path is one of the tree's, the failures seen are e_j, and a violation
//    needs `valid`: the first violations are at step 2;
//  - seen latches: as relational, the failures seen latches s_j of their
//    own, each taking an input as its next value, which `valid` ties to
//    e_j at first and to s_j | next e_j at each step.
// From any state of the top frame a step can only add failures seen, so
// the bounded check answers the top frame's queries: the step it rules out
// first (frozen), or the step after the first relational state (reached by
// a step of false inputs; a top frame state whose failures seen are set
// apart from its failures steps to a valid state only through the ties,
// which the image path then takes). With one or two steps unrolled the top solver is
// then asked no more (counted), no frame takes a lemma, and the run takes the course of the same
// model under the constraint !z for a latch z that stays false (a
// constraint, where the top solver is asked): the same regions, the
// minimal fault sets of set algebra, the same bounds told and lemmas.
TEST(ParamSynthesis, FaultTreeModelsLeaveTheTopFramesQueriesToTheBoundedCheck) {
  struct Bounds : Prover::SearchBoundCallback {
    std::vector<int> told;
    void call(int bound) override { told.push_back(bound); }
  };
  struct Course {
    int verdict = -1;
    std::set<std::set<unsigned>> regions;  // the false parameters' labels
    std::vector<int> bounds;
    std::map<std::string, std::string> stats;
    unsigned long graph_nodes = 0;  // the model's, before the run
  };
  enum Shape { kFrozen, kRelational, kSeenLatches };
  auto course = [](const FaultFormula& f, Shape shape, bool constrained, const char* unroll) {
    Model m;
    AigManager& aig = m.aig();
    const unsigned P = f.P;
    // Labels: e 1..P, d P+1..2P, h or the inputs 2P+1..3P, z, started,
    // valid, the latches s 3P+4..4P+3 and their inputs 4P+4..5P+3.
    m.next_label = 5 * P + 4;
    std::vector<AigEdge> e, d, h, seen, seen_next;
    for (unsigned j = 0; j < P; j++) e.push_back(aig.make_input(1 + j));
    for (unsigned j = 0; j < P; j++) d.push_back(aig.make_input(P + 1 + j));
    for (unsigned j = 0; j < P; j++) h.push_back(aig.make_input(2 * P + 1 + j));
    for (unsigned j = 0; j < P; j++) seen.push_back(aig.make_input(3 * P + 4 + j));
    for (unsigned j = 0; j < P; j++) seen_next.push_back(aig.make_input(4 * P + 4 + j));
    const AigEdge z = aig.make_input(3 * P + 1);
    auto same = [&](AigEdge a, AigEdge b) {
      return aig.make_and(aig_not(aig.make_and(a, aig_not(b))), aig_not(aig.make_and(aig_not(a), b)));
    };
    AigEdge valid = AigManager::true_lit;
    if (shape != kFrozen) {
      const AigEdge started = aig.make_input(3 * P + 2), v = aig.make_input(3 * P + 3);
      AigEdge first = AigManager::true_lit, kept = AigManager::true_lit;
      for (unsigned j = 0; j < P; j++) {
        m.add_input(h[j]);
        m.add_latch(e[j], AigManager::false_lit, h[j]);
        first = aig.make_and(first, aig_not(h[j]));
        kept = aig.make_and(kept, aig_not(aig.make_and(e[j], aig_not(h[j]))));
        if (shape == kSeenLatches) {
          m.add_input(seen_next[j]);
          m.add_latch(seen[j], AigManager::false_lit, seen_next[j]);
          first = aig.make_and(first, same(seen_next[j], h[j]));
          kept = aig.make_and(kept, same(seen_next[j], aig.make_or(seen[j], h[j])));
        }
      }
      m.add_latch(started, AigManager::false_lit, AigManager::true_lit);
      m.add_latch(v, AigManager::false_lit,
                  aig.make_or(aig.make_and(started, aig.make_and(v, kept)), aig.make_and(aig_not(started), first)));
      valid = v;
      h = shape == kSeenLatches ? seen : e;  // (the failures seen)
    } else {
      for (unsigned j = 0; j < P; j++) {
        m.add_latch(e[j], e[j], e[j]);
        m.add_latch(h[j], e[j], aig.make_or(h[j], e[j]));
      }
    }
    for (unsigned j = 0; j < P; j++) m.add_latch(d[j], d[j], d[j]);
    if (constrained) {
      m.add_latch(z, AigManager::false_lit, AigManager::false_lit);
      m.set_constraint(aig_not(z));
    }
    std::vector<AigEdge> sig = e;
    for (const FaultFormula::Node& n : f.nodes) {
      AigEdge o;
      if (n.op == 2) {
        const AigEdge a = sig[n.in[0]], b = sig[n.in[1]], c = sig[n.in[2]];
        o = aig.make_or(aig.make_or(aig.make_and(a, b), aig.make_and(a, c)), aig.make_and(b, c));
      } else {
        o = sig[n.in[0]];
        for (size_t i = 1; i < n.in.size(); i++)
          o = n.op == 0 ? aig.make_and(o, sig[n.in[i]]) : aig.make_or(o, sig[n.in[i]]);
      }
      sig.push_back(o);
    }
    AigEdge enabled = valid;
    for (unsigned j = 0; j < P; j++) enabled = aig.make_and(enabled, aig_not(aig.make_and(h[j], d[j])));
    m.add_property(aig_not(aig.make_and(enabled, sig.back())), 0);
    m.max_label = 5 * P + 3;
    Options o;
    std::string list;
    for (unsigned j = 0; j < P; j++) list += std::to_string(P + 1 + j) + " ";
    o.set("-paramic3-params-list", list);
    o.set("-paramic3-monotonic", "1");
    o.set("-paramic3-params-monotonic-preferred", "0");
    o.set("-u", unroll);
    Course r;
    r.graph_nodes = aig.num_nodes();
    Bounds bounds;
    std::unique_ptr<Prover> p(zorlic3_make_prover("paramic3", o, &m, 0));
    p->set_search_bound_callback(&bounds);
    r.verdict = p->prove();
    CubeList regions;
    EXPECT_TRUE(p->get_witness(regions));
    for (const LitVec& reg : regions) {
      std::set<unsigned> labels;
      for (AigEdge l : reg) labels.insert(aig_is_neg(l) ? 0 : aig.label(l));
      r.regions.insert(labels);
    }
    r.bounds = bounds.told;
    for (auto& [n, v] : p->get_stats()) r.stats[n] = v;
    return r;
  };
  std::mt19937 rng(5150);
  for (int round = 0; round < 24; round++) {
    const unsigned P = 6 + rng() % 12;
    const FaultFormula f = random_fault_formula(rng, P, FaultFormula::kAtOnce);
    std::set<std::set<unsigned>> minimal;
    for (const std::set<unsigned>& faults : minimal_fault_sets(f, 400)) {
      std::set<unsigned> labels;
      for (unsigned j : faults) labels.insert(P + 1 + j);
      minimal.insert(labels);
    }
    if (minimal.empty()) continue;
    // (with two steps unrolled the relational model's first violations are
    // in the initial check, at its last step, which no step of false
    // inputs reaches the top frame's states from; the step after it, which
    // the bounded solver rules out before the first top query, is reached
    // so)
    const struct {
      Shape shape;
      const char* unroll;
      bool answered;
    } cases[] = {{kFrozen, "1", true},     {kFrozen, "2", true},      {kRelational, "1", true},
                 {kRelational, "2", true}, {kSeenLatches, "1", true}, {kSeenLatches, "2", true}};
    for (const auto& [shape, unroll, answered] : cases) {
      const Course shortcut = course(f, shape, false, unroll), asked = course(f, shape, true, unroll);
      const char* names[] = {"frozen", "relational", "seen latches"};
      const std::string ctx = std::string(names[shape]) + " -u " + unroll + "\n" + f.aag();
      ASSERT_EQ(shortcut.verdict, 1) << ctx;
      EXPECT_EQ(shortcut.regions, minimal) << ctx;
      EXPECT_EQ(shortcut.stats.at("num_top_answered") != "0", answered) << ctx;
      if (answered) {
        EXPECT_EQ(shortcut.stats.at("num_added_cubes"), "0") << ctx;
        // (nor is the top solver made, on the relational shapes too, whose
        // first frame the image check does not answer)
        EXPECT_EQ(shortcut.stats.at("top_solver_made"), "0") << ctx;
      }
      // The image path checks (one to four here) share one solver, which
      // encodes the top query's violation once: its variables stay below
      // the model's own graph nodes, where a solver per check took one and
      // a half to three times as many.
      EXPECT_LE(std::stoul(shortcut.stats.at("num_image_vars")), shortcut.graph_nodes) << ctx;
      EXPECT_EQ(asked.stats.at("num_top_answered"), "0") << ctx;
      EXPECT_EQ(asked.verdict, shortcut.verdict) << ctx;
      EXPECT_EQ(asked.regions, shortcut.regions) << ctx;
      EXPECT_EQ(asked.bounds, shortcut.bounds) << ctx;
      EXPECT_EQ(asked.stats.at("num_added_cubes"), shortcut.stats.at("num_added_cubes")) << ctx;
    }
  }
}

TEST(ParamSynthesis, ParameterAndProbabilityListsAreChecked) {
  struct Case {
    std::string alg, params, probs, error;
  } cases[] = {
      {"paramic3", "1", "", "parameter is not a state var"},  // an input
      {"paramic3", "9", "", "parameter is not a state var"},  // no variable
      {"paramic3", "5", "", "parameter is not a frozen var"},
      {"paramic3", "2 2", "", "duplicate parameter"},
      {"parambmc", "2 2 3 4", "", ""},  // duplicates are ignored here
      {"parambmc", "5", "", "parameter is not a frozen var"},
      {"paramic3", "2 3 word 5", "", ""},  // the list ends at the word
      {"paramic3", "2 3 4", "0.5 0.25", "too few probabilities"},
      {"paramic3", "2 3 4", "0.5 0.25 0 1", "too many probabilities"},
      {"paramic3", "2 3 4", "0.5 0.25 0 1.5", "too many probabilities"},
      {"paramic3", "2 3 4", "0.5 1.5 0", "invalid probability value"},
      {"paramic3", "2 3 4", "-0.1 1 0", "invalid probability value"},
      {"paramic3", "2 3 4", "0.5 x 1", "too few probabilities"},
      {"paramic3", "2 3 4", "0 1 0.3", ""},
      {"paramic3", "", "0.5", ""},  // no parameters: the probabilities are not read
      {"parambmcic3", "5", "", "parameter is not a frozen var"},
  };
  for (const Case& k : cases) {
    Outcome r = run(kPqr, k.alg, {{"-paramic3-params-list", k.params}, {"-paramic3-params-prob", k.probs},
                                  {"-parambmc-maxdepth", "3"}});
    EXPECT_EQ(r.error, k.error) << k.alg << " [" << k.params << "] [" << k.probs << "]";
  }
}

TEST(ParamSynthesis, RegionsOfTheFixture) {
  const std::vector<std::pair<std::string, std::string>> pqr = {{"-paramic3-params-list", "2 3 4"},
                                                                {"-parambmc-maxdepth", "3"}};
  // Non-monotonic: exactly p false, q false, r true.
  Outcome r = run(kPqr, "paramic3", pqr);
  ASSERT_EQ(r.verdict, 1) << r.error;
  EXPECT_EQ(r.region_text, std::vector<std::string>{"[ v2 v3 ~v4 ]"});
  EXPECT_EQ(r.stats.back(), (std::pair<std::string, std::string>{"num_bad_regions", "1"}));
  // BMC finds the same region within its bound and answers "not decided".
  r = run(kPqr, "parambmc", pqr);
  EXPECT_EQ(r.verdict, 2);
  EXPECT_EQ(r.region_text, std::vector<std::string>{"[ v2 v3 ~v4 ]"});
  EXPECT_EQ(r.stats.back().first, "num_bad_regions");
  // Both: BMC's region first, then IC3 proves the rest.
  r = run(kPqr, "parambmcic3", pqr);
  EXPECT_EQ(r.verdict, 1);
  EXPECT_EQ(r.region_text, std::vector<std::string>{"[ v2 v3 ~v4 ]"});
  ASSERT_FALSE(r.stats.empty());
  EXPECT_EQ(r.stats.front().first, "bmc_reached_depth");
  EXPECT_EQ(r.stats.back(), (std::pair<std::string, std::string>{"ic3_num_bad_regions", "0"}));
  // Without parameters every counterexample is real.
  r = run(kPqr, "paramic3", {});
  EXPECT_EQ(r.verdict, 0);
  // Only p and q as parameters: the counterexample needs r true, which some
  // initial state gives, so the region is p false and q false.
  r = run(kPqr, "paramic3", {{"-paramic3-params-list", "2 3"}, {"-paramic3-monotonic", "1"}, {"-v", "1"}});
  EXPECT_EQ(r.verdict, 1);
  EXPECT_EQ(r.region_text, std::vector<std::string>{"[ v2 v3 ]"});
  EXPECT_NE(r.log.find("[1<2,2>]"), std::string::npos) << r.log;
}

TEST(ParamSynthesis, BmcDepthBounds) {
  // A property that holds: s with p, q false and r true and not r.
  const char* holds =
      "aag 8 1 4 0 3 1\n"
      "2\n4 4 4\n6 6 6\n8 8 8\n10 2 0\n"
      "16\n"
      "12 10 5\n14 12 7\n16 14 9\n";
  const int cases[][3] = {{0, 5, 5}, {3, 5, 3}, {8, 5, 5}, {5, 5, 5}};
  for (auto [maxdepth, pmax, bound] : cases) {
    Outcome r = run(holds, "parambmc",
                    {{"-paramic3-params-list", "2 3 4"},
                     {"-maxdepth", std::to_string(maxdepth)},
                     {"-parambmc-maxdepth", std::to_string(pmax)}});
    EXPECT_EQ(r.verdict, 2);
    EXPECT_EQ(r.stats.front(), (std::pair<std::string, std::string>{"reached_depth", std::to_string(bound + 1)}))
        << maxdepth << " " << pmax;
  }
}

TEST(ParamSynthesis, LayersAndProbabilityRequests) {
  const std::vector<std::pair<std::string, std::string>> base = {{"-paramic3-params-list", "2 3"},
                                                                 {"-paramic3-monotonic", "1"},
                                                                 {"-paramic3-monotonic-layering", "1"},
                                                                 {"-paramic3-params-prob", "0.5 0.5"}};
  // Layer 1 (one false parameter) finds nothing and is not complete: the
  // estimate asked for before layer 2 is not available.
  Outcome r = run(kPqr, "paramic3", base);
  EXPECT_EQ(r.error, "probability estimation requires CuDD support");
  // Decided in its only allowed layer: no estimate is asked for.
  auto one_layer = base;
  one_layer.push_back({"-paramic3-monotonic-atmost", "1"});
  r = run(kPqr, "paramic3", one_layer);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.verdict, 1);
  EXPECT_TRUE(r.regions.empty());
  // At verbosity 1 the final estimate is asked for as well.
  one_layer.push_back({"-v", "1"});
  r = run(kPqr, "paramic3", one_layer);
  EXPECT_EQ(r.error, "probability estimation requires CuDD support");
}

TEST(ParamSynthesis, LivenessToSafetyWrapper) {
  // On an invariant property the wrapper builds no inner engine.
  Outcome r = run(kPqr, "l2s-paramic3", {{"-paramic3-params-list", "2 3 4"}});
  EXPECT_EQ(r.verdict, 2);
  EXPECT_EQ(r.regions, CubeList(1, LitVec{0}));  // no witness
  // Justice: s infinitely often (s takes the input), bad only unless p is
  // true: the liveness property (s eventually never) fails exactly for p false.
  const char* live =
      "aag 4 1 2 0 1 0 0 1\n"
      "2\n4 4 4\n6 2 0\n"
      "1\n8\n"
      "8 6 5\n";
  r = run(live, "l2s-paramic3", {{"-paramic3-params-list", "2"}});
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.verdict, 1);
  EXPECT_EQ(r.region_text, std::vector<std::string>{"[ v2 ]"});
  // The IC3 engine itself takes liveness properties the same way.
  r = run(live, "paramic3", {{"-paramic3-params-list", "2"}});
  EXPECT_EQ(r.verdict, 1);
  EXPECT_EQ(r.region_text, std::vector<std::string>{"[ v2 ]"});
  r = run(live, "l2s-paramic3", {{"-paramic3-params-list", "3"}});
  EXPECT_EQ(r.error, "parameter is not a frozen var");
}

}  // namespace
