// Static fault trees for the fault-tree benchmark and tests: AND, OR,
// k-out-of-n and NOT gates over basic events with probabilities, subtrees
// and events shared between gates. One tree is written three ways:
//  - in the Open-PSA model-exchange XML that fault-tree tools read;
//  - as an SMV model: one boolean failure variable per basic event, frozen
//    or with a permanent fault dynamics (FALSE at the start, it may turn
//    TRUE at any step and stays TRUE), one DEFINE per gate, the top event
//    as the INVARSPEC !top (with an order limit K, !top_within_order, the
//    top event with at most K failed events: its minimal cut sets are
//    those of the top of at most K events);
//  - as a task file with one fault mode per basic event (named after its
//    variable; no history variable, so the analysis adds its own, or, when
//    asked, the variable itself named as the mode's history variable).
// Variables are declared in the depth-first order of the tree from the top,
// the order in which related events sit together.
//
// Random trees are built bottom-up from a seed: gates take two to five
// nodes of a pool (mostly removing them, sometimes sharing them) until one
// node is left. An upper bound on the number of minimal cut sets of every
// node (sum for OR, product for AND, the elementary symmetric sum for
// k-out-of-n) keeps the trees near a requested size: a gate whose bound
// would pass it becomes an OR.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace ftcorpus {

enum class GateKind { And, Or, AtLeast, Not };  // Not: one input

// An input is a basic event (index >= 0) or a gate (-1 - gate index).
struct Gate {
  GateKind kind = GateKind::Or;
  int k = 0;  // for AtLeast
  std::vector<int> inputs;
};

struct Tree {
  std::string name;
  std::vector<std::string> probabilities;  // per basic event, as written
  std::vector<Gate> gates;                 // the last one is the top event
  int order_limit = 0;                     // > 0: only cut sets of at most this many events
  // Per basic event, when not empty: the event is an ok flag, a variable
  // whose nominal value is TRUE and that fails by turning FALSE; the gates
  // read its negation, so the tree has the cut sets of the plain one.
  std::vector<char> ok_flags;
  bool ok_flag(int e) const { return !ok_flags.empty() && ok_flags[static_cast<std::size_t>(e)] != 0; }
};

inline std::string event_name(int i) { return std::string("e").append(std::to_string(i + 1)); }
inline std::string gate_name(const Tree& t, int g) {
  return g + 1 == static_cast<int>(t.gates.size()) ? std::string("top")
                                                   : std::string("g").append(std::to_string(g + 1));
}
constexpr int gate_input(int g) { return -1 - g; }
inline bool is_gate_input(int in) { return in < 0; }
inline int gate_of(int in) { return -1 - in; }

// The basic events and gates reachable from the top, depth first (each once).
inline void depth_first(const Tree& t, std::vector<int>* events, std::vector<int>* gates) {
  std::vector<char> seen_e(t.probabilities.size(), 0), seen_g(t.gates.size(), 0);
  std::function<void(int)> visit = [&](int g) {
    if (seen_g[static_cast<std::size_t>(g)]) return;
    seen_g[static_cast<std::size_t>(g)] = 1;
    for (int in : t.gates[static_cast<std::size_t>(g)].inputs) {
      if (is_gate_input(in)) {
        visit(gate_of(in));
      } else if (!seen_e[static_cast<std::size_t>(in)]) {
        seen_e[static_cast<std::size_t>(in)] = 1;
        events->push_back(in);
      }
    }
    gates->push_back(g);  // children before parents
  };
  if (!t.gates.empty()) visit(static_cast<int>(t.gates.size()) - 1);
}

// The value of the top event when the events of `failed` have failed.
inline bool top_holds(const Tree& t, const std::vector<char>& failed) {
  std::vector<char> value(t.gates.size(), 0);
  std::vector<int> events, gates;
  depth_first(t, &events, &gates);
  for (int g : gates) {
    const Gate& gate = t.gates[static_cast<std::size_t>(g)];
    int on = 0;
    for (int in : gate.inputs) {
      on += is_gate_input(in) ? value[static_cast<std::size_t>(gate_of(in))] : failed[static_cast<std::size_t>(in)];
    }
    const int n = static_cast<int>(gate.inputs.size());
    value[static_cast<std::size_t>(g)] = gate.kind == GateKind::And   ? on == n
                                         : gate.kind == GateKind::Or  ? on > 0
                                         : gate.kind == GateKind::Not ? on == 0
                                                                      : on >= gate.k;
  }
  return !t.gates.empty() && value.back() != 0;
}

// The Open-PSA operator of a gate kind.
inline const char* open_psa_operator(GateKind kind) {
  switch (kind) {
    case GateKind::And: return "and";
    case GateKind::Or: return "or";
    case GateKind::AtLeast: return "atleast";
    case GateKind::Not: return "not";
  }
  return "or";
}

inline std::string open_psa(const Tree& t) {
  std::string x = "<?xml version=\"1.0\"?>\n<opsa-mef>\n  <define-fault-tree name=\"" + t.name + "\">\n";
  std::vector<int> events, gates;
  depth_first(t, &events, &gates);
  for (auto g = gates.rbegin(); g != gates.rend(); ++g) {
    const Gate& gate = t.gates[static_cast<std::size_t>(*g)];
    x += "    <define-gate name=\"" + gate_name(t, *g) + "\">\n";
    auto reference = [&](int in) {
      return is_gate_input(in) ? "<gate name=\"" + gate_name(t, gate_of(in)) + "\"/>\n"
                               : "<basic-event name=\"" + event_name(in) + "\"/>\n";
    };
    if (gate.inputs.size() == 1 && (gate.kind == GateKind::And || gate.kind == GateKind::Or)) {
      x += "      " + reference(gate.inputs[0]);  // AND and OR take two arguments or more
    } else {
      const std::string op = open_psa_operator(gate.kind);
      x += "      <" + op + (gate.kind == GateKind::AtLeast ? " min=\"" + std::to_string(gate.k) + "\"" : "") + ">\n";
      for (int in : gate.inputs) x += "        " + reference(in);
      x += "      </" + op + ">\n";
    }
    x += "    </define-gate>\n";
  }
  x += "  </define-fault-tree>\n  <model-data>\n";
  for (int e : events) {
    x += "    <define-basic-event name=\"" + event_name(e) + "\"><float value=\"" +
         t.probabilities[static_cast<std::size_t>(e)] + "\"/></define-basic-event>\n";
  }
  return x + "  </model-data>\n</opsa-mef>\n";
}

// The SMV model; `frozen` makes the failure variables frozen, else they
// have the permanent fault dynamics. `by_index` declares the variables in
// the order of their numbers (e1, e2, ...), unrelated to the tree's shape,
// instead of its depth-first order.
inline std::string smv_model(const Tree& t, bool frozen, bool by_index = false) {
  std::vector<int> events, gates;
  depth_first(t, &events, &gates);
  std::string m = "-- fault tree " + t.name + "\nMODULE main\n" + (frozen ? "FROZENVAR\n" : "VAR\n");
  std::vector<int> declared = events;
  if (by_index) std::sort(declared.begin(), declared.end());
  for (int e : declared) m += "  " + event_name(e) + " : boolean;\n";
  if (!frozen) {
    m += "ASSIGN\n";
    for (int e : events) {
      const std::string v = event_name(e);
      if (t.ok_flag(e))
        m += "  init(" + v + ") := TRUE;\n  next(" + v + ") := case !" + v + " : FALSE; TRUE : {TRUE, FALSE}; esac;\n";
      else
        m += "  init(" + v + ") := FALSE;\n  next(" + v + ") := case " + v + " : TRUE; TRUE : {TRUE, FALSE}; esac;\n";
    }
  }
  m += "DEFINE\n";
  for (int g : gates) {
    const Gate& gate = t.gates[static_cast<std::size_t>(g)];
    std::string body;
    for (int in : gate.inputs) {
      const std::string name =
          is_gate_input(in) ? gate_name(t, gate_of(in)) : (t.ok_flag(in) ? "!" : "") + event_name(in);
      if (!body.empty()) body += gate.kind == GateKind::And ? " & " : gate.kind == GateKind::Or ? " | " : ", ";
      body += name;
    }
    if (gate.kind == GateKind::AtLeast) body = "count(" + body + ") >= " + std::to_string(gate.k);
    if (gate.kind == GateKind::Not) body = "!" + body;
    m += "  " + gate_name(t, g) + " := " + body + ";\n";
  }
  if (t.order_limit <= 0) return m + "INVARSPEC !top\n";
  std::string all;
  for (int e : events) all += (all.empty() ? "" : ", ") + std::string(t.ok_flag(e) ? "!" : "") + event_name(e);
  m += "  top_within_order := top & count(" + all + ") <= " + std::to_string(t.order_limit) + ";\n";
  return m + "INVARSPEC !top_within_order\n";
}

inline std::string task_file(const Tree& t, bool history = false) {
  std::vector<int> events, gates;
  depth_first(t, &events, &gates);
  std::string x = "<tressel>\n<fmlist>\n";
  for (int e : events) {
    x += "<fm name=\"" + event_name(e) + "\" nominal_value=\"" + (t.ok_flag(e) ? "TRUE" : "FALSE") +
         "\" probability=\"" + t.probabilities[static_cast<std::size_t>(e)] + "\"" +
         (history ? " history=\"" + event_name(e) + "\"" : std::string()) + "/>\n";
  }
  return x + "</fmlist>\n</tressel>\n";
}

// A probability text of two significant digits in [1e-4, 1e-1).
inline std::string random_probability(std::mt19937& rng) {
  const int mantissa = 10 + static_cast<int>(rng() % 90);
  const int exponent = 2 + static_cast<int>(rng() % 3);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d.%de-%d", mantissa / 10, mantissa % 10, exponent);
  return buf;
}

// A random tree over `events` basic events whose number of minimal cut sets
// stays near `cut_set_budget` or below. Each input of a gate but its first
// two stays in the pool, to be read again by later gates, with chance one
// in `shared_one_in` (the lower, the more events and gates are shared).
inline Tree random_tree(unsigned seed, int events, double cut_set_budget, unsigned shared_one_in = 8) {
  std::mt19937 rng(seed);
  Tree t;
  t.name = "rnd" + std::to_string(events) + "_s" + std::to_string(seed);
  if (shared_one_in != 8) t.name += "_sh" + std::to_string(shared_one_in);
  for (int e = 0; e < events; ++e) t.probabilities.push_back(random_probability(rng));
  std::vector<int> pool;
  std::vector<double> bound;  // per pool entry: bound on its cut sets
  for (int e = 0; e < events; ++e) {
    pool.push_back(e);
    bound.push_back(1);
  }
  auto gate_bound = [](const std::vector<double>& b, GateKind kind, int k) {
    if (kind == GateKind::Or) {
      double s = 0;
      for (double v : b) s += v;
      return s;
    }
    if (kind == GateKind::And) {
      double p = 1;
      for (double v : b) p *= v;
      return p;
    }
    std::vector<double> e(static_cast<std::size_t>(k) + 1, 0);  // elementary symmetric sums
    e[0] = 1;
    for (double v : b)
      for (int j = k; j >= 1; --j) e[static_cast<std::size_t>(j)] += e[static_cast<std::size_t>(j) - 1] * v;
    return e[static_cast<std::size_t>(k)];
  };
  while (pool.size() > 1) {
    const int n = std::min<int>(static_cast<int>(pool.size()), 2 + static_cast<int>(rng() % 4));
    Gate g;
    std::vector<double> b;
    std::vector<std::size_t> taken;
    std::set<std::size_t> chosen;
    while (static_cast<int>(chosen.size()) < n) chosen.insert(rng() % pool.size());
    for (std::size_t i : chosen) {
      g.inputs.push_back(pool[i]);
      b.push_back(bound[i]);
      if (taken.size() < 2 || rng() % shared_one_in != 0) taken.push_back(i);  // else it stays, to be shared
    }
    const unsigned pick = rng() % 20;
    g.kind = pick < 9 ? GateKind::Or : pick < 16 ? GateKind::And : GateKind::AtLeast;
    if (g.kind == GateKind::AtLeast) {
      if (n < 3)
        g.kind = GateKind::And;
      else
        g.k = 2 + static_cast<int>(rng() % static_cast<unsigned>(n - 2));
    }
    if (gate_bound(b, g.kind, g.k) > cut_set_budget) g.kind = GateKind::Or;
    const double gb = gate_bound(b, g.kind, g.k);
    std::sort(taken.rbegin(), taken.rend());
    for (std::size_t i : taken) {
      pool.erase(pool.begin() + static_cast<long>(i));
      bound.erase(bound.begin() + static_cast<long>(i));
    }
    t.gates.push_back(g);
    pool.push_back(gate_input(static_cast<int>(t.gates.size()) - 1));
    bound.push_back(gb);
  }
  if (t.gates.empty() || pool.back() >= 0) {  // a single event: an OR over it
    Gate g;
    g.inputs.push_back(pool.back());
    t.gates.push_back(g);
  }
  return t;
}

// The tree with some inputs of its gates negated, from a seed: each input
// of a gate, with chance one in four, is read through a NOT gate over it
// (added before the top, which stays last). Threshold and AND gates over
// negated inputs make the top event not monotone in the events. With
// `nominal_safe` a negation is kept only while the top event stays false
// with no event failed (else most such trees happen with nothing failed).
inline Tree with_negations(const Tree& t, unsigned seed, bool nominal_safe = false) {
  std::mt19937 rng(seed);
  std::vector<Gate> gates = t.gates, nots;
  auto assemble = [&] {
    Tree out = t;
    out.name = t.name + (nominal_safe ? "_nots" : "_not");
    out.gates.assign(gates.begin(), gates.end() - 1);
    out.gates.insert(out.gates.end(), nots.begin(), nots.end());
    out.gates.push_back(gates.back());
    return out;
  };
  const std::vector<char> none(t.probabilities.size(), 0);
  for (Gate& g : gates) {
    for (int& in : g.inputs) {
      if (rng() % 4 != 0) continue;
      Gate n;
      n.kind = GateKind::Not;
      n.inputs.push_back(in);
      nots.push_back(n);
      const int was = in;
      in = gate_input(static_cast<int>(gates.size() + nots.size()) - 2);
      if (nominal_safe && top_holds(assemble(), none)) {
        in = was;
        nots.pop_back();
      }
    }
  }
  return assemble();
}

// The tree with about one event in `one_in` made an ok flag (drawn from
// the seed): the same cut sets, over variables that fail by turning FALSE.
inline Tree with_ok_flags(const Tree& t, unsigned seed, unsigned one_in = 3) {
  std::mt19937 rng(seed);
  Tree out = t;
  out.name = t.name + "_ok";
  out.ok_flags.assign(t.probabilities.size(), 0);
  for (char& f : out.ok_flags) f = rng() % one_in == 0 ? 1 : 0;
  return out;
}

// Hand-shaped trees: an AND over n events, a k-out-of-n gate, and an AND of
// `groups` ORs of `per` events each (per^groups cut sets).
inline Tree and_tree(int n, const std::string& probability) {
  Tree t;
  t.name = "and" + std::to_string(n);
  Gate g;
  g.kind = GateKind::And;
  for (int e = 0; e < n; ++e) {
    t.probabilities.push_back(probability);
    g.inputs.push_back(e);
  }
  t.gates.push_back(g);
  return t;
}

inline Tree at_least_tree(int k, int n, unsigned seed) {
  std::mt19937 rng(seed);
  Tree t;
  t.name = "atleast" + std::to_string(k) + "of" + std::to_string(n);
  Gate g;
  g.kind = GateKind::AtLeast;
  g.k = k;
  for (int e = 0; e < n; ++e) {
    t.probabilities.push_back(random_probability(rng));
    g.inputs.push_back(e);
  }
  t.gates.push_back(g);
  return t;
}

inline Tree product_tree(int groups, int per, unsigned seed) {
  std::mt19937 rng(seed);
  Tree t;
  t.name = "prod" + std::to_string(groups) + "x" + std::to_string(per);
  Gate top;
  top.kind = GateKind::And;
  for (int g = 0; g < groups; ++g) {
    Gate o;
    for (int i = 0; i < per; ++i) {
      o.inputs.push_back(static_cast<int>(t.probabilities.size()));
      t.probabilities.push_back(random_probability(rng));
    }
    t.gates.push_back(o);
    top.inputs.push_back(gate_input(g));
  }
  t.gates.push_back(top);
  return t;
}

// Reading a static tree back from Open-PSA XML (the tree and, in other
// texts, its basic events): gates of AND, OR, k-out-of-n and NOT formulas,
// nested or not, over gates and basic events (`gate`, `basic-event` or the
// untyped `event` references), basic events of a constant probability
// (`float`). The top is the one gate no other gate reads. Events are
// renamed e1, e2, ... in the order the tree first reaches them from the
// top (their names as read go to *event_names), gates g1, g2, ...: the tree
// is written back as any corpus tree.
// False, with the reason in *why, for anything else (house events, other
// operators, probability expressions, several tops, a NOT of other than
// one argument).
namespace opsa_detail {

struct Tag {
  std::string name;
  std::map<std::string, std::string> attrs;
  bool closing = false;
  bool empty = false;  // <x/>
};

inline std::vector<Tag> tags(const std::string& x) {
  std::vector<Tag> out;
  std::size_t i = 0;
  while ((i = x.find('<', i)) != std::string::npos) {
    if (x.compare(i, 4, "<!--") == 0) {
      const std::size_t end = x.find("-->", i);
      i = end == std::string::npos ? x.size() : end + 3;
      continue;
    }
    const std::size_t end = x.find('>', i);
    if (end == std::string::npos) break;
    if (x[i + 1] == '?' || x[i + 1] == '!') {
      i = end + 1;
      continue;
    }
    Tag t;
    std::size_t j = i + 1;
    if (x[j] == '/') t.closing = true, ++j;
    t.empty = x[end - 1] == '/';
    const std::size_t stop = t.empty ? end - 1 : end;
    while (j < stop && !std::isspace(static_cast<unsigned char>(x[j])) && x[j] != '/') t.name += x[j++];
    while (j < stop) {
      while (j < stop && std::isspace(static_cast<unsigned char>(x[j]))) ++j;
      std::string key;
      while (j < stop && x[j] != '=' && !std::isspace(static_cast<unsigned char>(x[j]))) key += x[j++];
      while (j < stop && x[j] != '"' && x[j] != '\'') ++j;
      if (j >= stop) break;
      const char quote = x[j++];
      std::string value;
      while (j < stop && x[j] != quote) value += x[j++];
      ++j;
      if (!key.empty()) t.attrs[key] = value;
    }
    out.push_back(std::move(t));
    i = end + 1;
  }
  return out;
}

struct Formula {
  std::string op;   // "and", "or", "atleast", "not", or "ref"
  int k = 0;        // atleast
  std::string ref;  // the name read, for "ref"
  std::vector<Formula> args;
};

}  // namespace opsa_detail

inline bool read_open_psa(const std::vector<std::string>& texts, const std::string& name, Tree* out, std::string* why,
                          std::vector<std::string>* event_names = nullptr) {
  using opsa_detail::Formula;
  std::map<std::string, Formula> gate_defs;
  std::vector<std::string> gate_order;
  std::map<std::string, std::string> event_p;
  for (const std::string& text : texts) {
    const std::vector<opsa_detail::Tag> ts = opsa_detail::tags(text);
    for (std::size_t i = 0; i < ts.size(); ++i) {
      const opsa_detail::Tag& t = ts[i];
      if (t.closing) continue;
      if (t.name == "define-gate") {
        // The formula: a stack of open operators; the first complete one.
        std::vector<Formula> stack;
        Formula result;
        bool done = false;
        for (++i; i < ts.size() && !(ts[i].closing && ts[i].name == "define-gate"); ++i) {
          const opsa_detail::Tag& f = ts[i];
          if (f.name == "label" || f.name == "attributes" || f.name == "attribute") continue;
          Formula node;
          if (f.name == "gate" || f.name == "basic-event" || f.name == "event") {
            if (f.closing) continue;
            node.op = "ref";
            node.ref = f.attrs.count("name") ? f.attrs.at("name") : "";
          } else if (f.name == "and" || f.name == "or" || f.name == "atleast" || f.name == "not") {
            if (!f.closing && !f.empty) {
              Formula open;
              open.op = f.name;
              if (f.name == "atleast") open.k = std::atoi(f.attrs.count("min") ? f.attrs.at("min").c_str() : "0");
              stack.push_back(open);
              continue;
            }
            if (stack.empty()) return *why = "unbalanced formula", false;
            node = stack.back();
            stack.pop_back();
            if (node.op == "not" && node.args.size() != 1) return *why = "<not> of other than one argument", false;
          } else {
            return *why = "formula <" + f.name + ">", false;
          }
          if (stack.empty()) {
            if (done) return *why = "gate of two formulas", false;
            result = node, done = true;
          } else {
            stack.back().args.push_back(node);
          }
        }
        if (!done) return *why = "gate without a formula", false;
        const std::string gname = t.attrs.count("name") ? t.attrs.at("name") : "";
        if (!gate_defs.count(gname)) gate_order.push_back(gname);
        gate_defs[gname] = result;
      } else if (t.name == "define-basic-event") {
        const std::string ename = t.attrs.count("name") ? t.attrs.at("name") : "";
        if (t.empty) continue;
        std::size_t j = i + 1;
        for (; j < ts.size() && !(ts[j].closing && ts[j].name == "define-basic-event"); ++j) {
          if (ts[j].closing || ts[j].name == "label" || ts[j].name == "attributes" || ts[j].name == "attribute")
            continue;
          if (ts[j].name != "float" || !ts[j].attrs.count("value"))
            return *why = "probability <" + ts[j].name + ">", false;
          event_p[ename] = ts[j].attrs.at("value");
        }
        i = j;
      } else if (t.name == "define-house-event" || t.name == "define-parameter" || t.name == "define-CCF-group" ||
                 t.name == "define-substitution") {
        return *why = "<" + t.name + ">", false;
      }
    }
  }
  // The top: the one gate no gate reads.
  std::set<std::string> read;
  std::function<void(const Formula&)> mark = [&](const Formula& f) {
    if (f.op == "ref") read.insert(f.ref);
    for (const Formula& a : f.args) mark(a);
  };
  for (const auto& [gname, f] : gate_defs) mark(f);
  std::vector<std::string> tops;
  for (const std::string& g : gate_order)
    if (!read.count(g)) tops.push_back(g);
  if (tops.size() != 1) return *why = std::to_string(tops.size()) + " top gates", false;
  Tree t;
  t.name = name;
  std::map<std::string, int> event_index, gate_input_of;
  std::function<bool(const Formula&, int*)> build = [&](const Formula& f, int* input) -> bool {
    if (f.op == "ref") {
      if (gate_defs.count(f.ref)) {
        if (auto at = gate_input_of.find(f.ref); at != gate_input_of.end()) return *input = at->second, true;
        if (!build(gate_defs.at(f.ref), input)) return false;
        if (!is_gate_input(*input)) {  // a gate that names one event: an OR over it
          Gate g;
          g.inputs.push_back(*input);
          t.gates.push_back(g);
          *input = gate_input(static_cast<int>(t.gates.size()) - 1);
        }
        gate_input_of[f.ref] = *input;
        return true;
      }
      if (!event_p.count(f.ref)) return *why = "event " + f.ref + " without a probability", false;
      auto [at, fresh] = event_index.emplace(f.ref, static_cast<int>(t.probabilities.size()));
      if (fresh) {
        t.probabilities.push_back(event_p.at(f.ref));
        if (event_names != nullptr) event_names->push_back(f.ref);
      }
      return *input = at->second, true;
    }
    Gate g;
    g.kind = f.op == "and"   ? GateKind::And
             : f.op == "or"  ? GateKind::Or
             : f.op == "not" ? GateKind::Not
                             : GateKind::AtLeast;
    g.k = f.k;
    for (const Formula& a : f.args) {
      int in = 0;
      if (!build(a, &in)) return false;
      g.inputs.push_back(in);
    }
    t.gates.push_back(g);
    *input = gate_input(static_cast<int>(t.gates.size()) - 1);
    return true;
  };
  Formula top;
  top.op = "ref";
  top.ref = tops[0];
  int in = 0;
  if (!build(top, &in)) return false;
  *out = std::move(t);
  return true;
}

}  // namespace ftcorpus
