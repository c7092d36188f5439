// The boolean model and one property as an AIGER circuit (see Smv2Aig.h).
#include "engines/core/aig/Smv2Aig.h"

#include <cassert>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "aiger/Aiger.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbTablePkg.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/ltl/ltl2smv/ltl2smv.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/w2w/w2w.h"
#include "engines/core/aig/Aig2Smv.h"

namespace {

constexpr char kSource[] = "core/aig/Smv2Aig";
constexpr char kArtifactsClass[] = "Artifacts Class";

std::string printed(PellumEnv* env, Node* n) {
  const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n));
  return text != nullptr ? text.get() : "";
}

Node* top_name(PellumEnv* env, const std::string& text) {
  return NodeMgr_find_node(nodes_of(env), DOT, nullptr, Compile_make_atom(env, text.c_str()));
}

bool is_var_node(const Node* n) {
  const int t = node_get_type(n);
  return t == DOT || t == ATOM || t == BIT || t == ARRAY;
}

// The variables an expression mentions (now or under next).
void collect_support(Node* e, std::unordered_set<Node*>& out, std::unordered_set<Node*>& seen) {
  if (e == nullptr || !seen.insert(e).second) return;
  if (is_var_node(e)) {
    out.insert(e);
    return;
  }
  switch (node_get_type(e)) {
    case TRUEEXP: case FALSEEXP: case NUMBER: case FAILURE: return;
    default: break;
  }
  collect_support(car(e), out, seen);
  collect_support(cdr(e), out, seen);
}

Node* and_of(PellumEnv* env, Node* a, Node* b) { return ExprMgr_and_nil(exprs_of(env), a, b); }

// Rebuilds an expression with a leaf map: `leaf(var, under_next)` gives the
// replacement of a variable (null keeps it); with drop_next the next
// operators vanish and their operands are rebuilt as under next.
class Substitution {
 public:
  Substitution(PellumEnv* env, bool drop_next, std::function<Node*(Node*, bool)> leaf)
      : env_(env), drop_next_(drop_next), leaf_(std::move(leaf)) {}

  Node* run(Node* e, bool in_next = false) {
    if (e == nullptr) return nullptr;
    auto& memo = in_next ? memo_next_ : memo_;
    if (auto it = memo.find(e); it != memo.end()) return it->second;
    Node* r = rebuild(e, in_next);
    memo.emplace(e, r);
    return r;
  }

 private:
  Node* rebuild(Node* e, bool in_next) {
    if (is_var_node(e)) {
      Node* r = leaf_(e, in_next);
      if (r != nullptr) return r;
      return in_next && !drop_next_ ? NodeMgr_find_node(nodes_of(env_), NEXT, e, nullptr) : e;
    }
    const int t = node_get_type(e);
    switch (t) {
      case TRUEEXP: case FALSEEXP: case NUMBER: case FAILURE: return e;
      case NEXT:
        if (drop_next_ || in_next) return run(car(e), true);
        return NodeMgr_find_node(nodes_of(env_), NEXT, run(car(e), false), nullptr);
      default: break;
    }
    Node* l = run(car(e), in_next);
    Node* r = run(cdr(e), in_next);
    if (l == car(e) && r == cdr(e) && !(in_next && !drop_next_)) return e;
    return NodeMgr_find_node(nodes_of(env_), t, l, r);
  }

  PellumEnv* env_;
  bool drop_next_;
  std::function<Node*(Node*, bool)> leaf_;
  std::unordered_map<Node*, Node*> memo_, memo_next_;
};

// ---------------------------------------------------------------------------
// The new encoding: definitions next(x) := f found in the transition relation.

struct Definition {
  Node* var = nullptr;
  Node* init = nullptr;  // TRUE or FALSE
  Node* next = nullptr;  // f
  std::unordered_set<Node*> deps;  // variables under next in f
};

class DefinitionFinder {
 public:
  DefinitionFinder(Smv2Aig* c) : c_(c), env_(c->env) {}

  std::vector<Definition> run(Node** init, Node** trans) {
    walk_init(*init);
    *trans = walk_trans(*trans);
    order(init, trans);
    // Substitute the accepted definitions into the relation and the init.
    std::unordered_map<Node*, Node*> by_var;
    for (Definition& d : defs_) by_var[d.var] = d.next;
    Substitution into_trans(env_, false, [&](Node* v, bool in_next) -> Node* {
      if (!in_next) return nullptr;
      auto it = by_var.find(v);
      return it == by_var.end() ? nullptr : it->second;
    });
    *trans = into_trans.run(*trans);
    std::unordered_map<Node*, Node*> init_of;
    for (Definition& d : defs_) init_of[d.var] = d.init;
    Substitution into_init(env_, false, [&](Node* v, bool in_next) -> Node* {
      if (in_next) return nullptr;
      auto it = init_of.find(v);
      return it == init_of.end() ? nullptr : it->second;
    });
    *init = into_init.run(*init);
    return defs_;
  }

 private:
  bool declared_var(Node* v) { return is_var_node(v) && SymbTable_is_symbol_state_var(c_->st, v); }

  void walk_init(Node* e) {
    if (e == nullptr) return;
    const int t = node_get_type(e);
    if (t == AND || t == CONS) {
      walk_init(car(e));
      walk_init(cdr(e));
      return;
    }
    if (declared_var(e)) init_const_.emplace(e, ExprMgr_true(exprs_of(env_)));
    else if (t == NOT && declared_var(car(e))) init_const_.emplace(car(e), ExprMgr_false(exprs_of(env_)));
  }

  static bool is_next_of_var(Node* n) { return n != nullptr && node_get_type(n) == NEXT && is_var_node(car(n)); }

  bool complement(Node* a, Node* b) {
    if (node_get_type(a) == NOT && car(a) == b) return true;
    if (node_get_type(b) == NOT && car(b) == a) return true;
    const int ta = node_get_type(a), tb = node_get_type(b);
    if ((ta == AND && tb == OR) || (ta == OR && tb == AND)) {
      return (complement(car(a), car(b)) && complement(cdr(a), cdr(b))) ||
             (complement(car(a), cdr(b)) && complement(cdr(a), car(b)));
    }
    return false;
  }

  // The pair (N, a) of an operator node whose operands are N = next(x) and a.
  bool split_pair(Node* e, int type, Node** n, Node** a) {
    if (node_get_type(e) != type) return false;
    if (is_next_of_var(car(e))) { *n = car(e); *a = cdr(e); return true; }
    if (is_next_of_var(cdr(e))) { *n = cdr(e); *a = car(e); return true; }
    return false;
  }

  bool pair_complements(Node* e, Node* n, Node* a) {  // e is c1 op c2, complements of n and a
    return (complement(car(e), n) && complement(cdr(e), a)) || (complement(car(e), a) && complement(cdr(e), n));
  }

  bool pair_exact(Node* e, Node* n, Node* a) {
    return (car(e) == n && cdr(e) == a) || (car(e) == a && cdr(e) == n);
  }

  // A proposal next(x) := f for a conjunct, or false.
  bool propose(Node* e, Node** x, Node** f) {
    ExprMgr* em = exprs_of(env_);
    Node* n = nullptr;
    Node* a = nullptr;
    const int t = node_get_type(e);
    if (is_next_of_var(e)) { *x = car(e); *f = ExprMgr_true(em); return true; }
    if (t == NOT && is_next_of_var(car(e))) { *x = car(car(e)); *f = ExprMgr_false(em); return true; }
    if (split_pair(e, IFF, &n, &a)) { *x = car(n); *f = a; return true; }
    if (split_pair(e, XOR, &n, &a)) { *x = car(n); *f = ExprMgr_not(em, a); return true; }
    if (t == AND || t == OR) {
      const int inner = t == AND ? OR : AND;
      for (int side = 0; side < 2; ++side) {
        Node* first = side == 0 ? car(e) : cdr(e);
        Node* second = side == 0 ? cdr(e) : car(e);
        if (split_pair(first, inner, &n, &a) && node_get_type(second) == inner && pair_complements(second, n, a)) {
          *x = car(n);
          *f = t == AND ? ExprMgr_not(em, a) : a;
          return true;
        }
      }
    }
    if (t == NOT && node_get_type(car(e)) == AND) {
      Node* conj = car(e);
      for (int side = 0; side < 2; ++side) {
        Node* first = side == 0 ? car(conj) : cdr(conj);
        Node* second = side == 0 ? cdr(conj) : car(conj);
        if (split_pair(first, OR, &n, &a) && node_get_type(second) == NOT && node_get_type(car(second)) == AND &&
            pair_exact(car(second), n, a)) {
          *x = car(n);
          *f = a;
          return true;
        }
      }
    }
    return false;
  }

  bool plain_function(Node* f, Node* next_x, std::unordered_set<Node*>& deps) {
    if (f == nullptr) return true;
    if (f == next_x) return false;
    if (is_var_node(f)) return true;
    switch (node_get_type(f)) {
      case TRUEEXP: case FALSEEXP: return true;
      case NEXT:
        if (!is_var_node(car(f))) return false;
        deps.insert(car(f));
        return true;
      case NOT: return plain_function(car(f), next_x, deps);
      case AND: case OR: case IMPLIES: case IFF: case XOR: case XNOR: case CASE: case COLON: case IFTHENELSE:
        return plain_function(car(f), next_x, deps) && plain_function(cdr(f), next_x, deps);
      default: return false;
    }
  }

  bool accept(Node* x, Node* f) {
    if (!declared_var(x)) return false;
    auto c = init_const_.find(x);
    if (c == init_const_.end() || index_.count(x) != 0) return false;
    Definition d;
    if (!plain_function(f, NodeMgr_find_node(nodes_of(env_), NEXT, x, nullptr), d.deps)) return false;
    d.var = x;
    d.init = c->second;
    d.next = f;
    index_[x] = defs_.size();
    defs_.push_back(std::move(d));
    return true;
  }

  Node* walk_trans(Node* e) {
    if (e == nullptr) return nullptr;
    Node* x = nullptr;
    Node* f = nullptr;
    const int t = node_get_type(e);
    if (propose(e, &x, &f)) return accept(x, f) ? ExprMgr_true(exprs_of(env_)) : e;
    if (t == AND || t == CONS) {
      Node* l = walk_trans(car(e));
      Node* r = walk_trans(cdr(e));
      return and_of(env_, l, r);
    }
    return e;
  }

  // Breaks cycles (and shared paths) of the dependency graph by dropping the
  // definition with the smallest name among the variables met twice, then
  // orders the definitions and substitutes them into one another.
  void order(Node** init, Node** trans) {
    ExprMgr* em = exprs_of(env_);
    for (;;) {
      Node* drop = nullptr;
      for (Definition& d : defs_) {
        std::unordered_set<Node*> met;
        std::vector<Node*> twice;
        std::function<void(Node*)> visit = [&](Node* v) {
          if (!met.insert(v).second) {
            twice.push_back(v);
            return;
          }
          auto it = index_.find(v);
          if (it == index_.end()) return;
          for (Node* w : defs_[it->second].deps) visit(w);
        };
        for (Node* w : d.deps) visit(w);
        for (Node* v : twice) {
          if (index_.count(v) == 0) continue;
          if (drop == nullptr || printed(env_, v) < printed(env_, drop)) drop = v;
        }
        if (drop != nullptr) break;
      }
      if (drop == nullptr) break;
      const size_t at = index_[drop];
      Definition d = defs_[at];
      *init = and_of(env_, *init, ExprMgr_iff(em, d.var, d.init));
      *trans = and_of(env_, *trans, ExprMgr_iff(em, NodeMgr_find_node(nodes_of(env_), NEXT, d.var, nullptr), d.next));
      defs_.erase(defs_.begin() + static_cast<long>(at));
      index_.clear();
      for (size_t i = 0; i < defs_.size(); ++i) {
        defs_[i].deps.erase(drop);
        index_[defs_[i].var] = i;
      }
    }
    // Topological order, then each definition substituted into its users.
    std::vector<Definition> sorted;
    std::unordered_set<Node*> done;
    std::function<void(size_t)> place = [&](size_t i) {
      if (!done.insert(defs_[i].var).second) return;
      for (Node* w : defs_[i].deps) {
        auto it = index_.find(w);
        if (it != index_.end()) place(it->second);
      }
      sorted.push_back(defs_[i]);
    };
    for (size_t i = 0; i < defs_.size(); ++i) place(i);
    std::unordered_map<Node*, Node*> value;
    for (Definition& d : sorted) {
      Substitution s(env_, false, [&](Node* v, bool in_next) -> Node* {
        if (!in_next) return nullptr;
        auto it = value.find(v);
        return it == value.end() ? nullptr : it->second;
      });
      d.next = s.run(d.next);
      value[d.var] = d.next;
    }
    defs_ = std::move(sorted);
    index_.clear();
    for (size_t i = 0; i < defs_.size(); ++i) index_[defs_[i].var] = i;
  }

  Smv2Aig* c_;
  PellumEnv* env_;
  std::unordered_map<Node*, Node*> init_const_;
  std::unordered_map<Node*, size_t> index_;
  std::vector<Definition> defs_;
};

// ---------------------------------------------------------------------------
// Translation into gates.

unsigned fresh_lit(Smv2Aig* c) {
  const unsigned l = c->next_lit;
  c->next_lit += 2;
  return l;
}

unsigned expr_to_aig(Smv2Aig* c, Node* e, bool in_next);

// The literal of an expression translated so far, or of a signal of the
// copied circuit.
std::optional<unsigned> find_lit(const Smv2Aig* c, Node* e) {
  if (auto it = c->expr_to_lit.find(e); it != c->expr_to_lit.end()) return it->second;
  if (c->signals == nullptr) return std::nullopt;
  return c->signals->known_literal(e);
}

// The variable of an even literal, of the copied circuit or added (null
// when none).
Node* find_var(const Smv2Aig* c, unsigned lit) {
  if (auto it = c->lit_to_var.find(lit); it != c->lit_to_var.end()) return it->second;
  return c->signals != nullptr ? Aig2Smv_get_var_of_literal(c->signals, lit) : nullptr;
}

unsigned var_to_aig(Smv2Aig* c, Node* v, bool in_next) {
  if (std::optional<unsigned> found = find_lit(c, v)) {
    if (!in_next) return *found;
    Node* key = NodeMgr_find_node(nodes_of(c->env), NEXT, v, nullptr);
    if (auto jt = c->expr_to_lit.find(key); jt != c->expr_to_lit.end()) return jt->second;
    return *found;
  }
  const unsigned lit = fresh_lit(c);
  c->expr_to_lit[v] = lit;
  c->lit_to_var[lit] = v;
  const std::string name = printed(c->env, v);
  if (c->input_set.count(v) != 0) {
    aiger_add_input(c->circuit, lit, name.c_str());
    c->index_to_var[c->circuit->num_inputs] = v;
    return lit;
  }
  auto ns = c->next_state.find(v);
  if (ns == c->next_state.end()) {
    StreamMgr_print_output(streams_of(c->env), "%s\n", name.c_str());
    PELLUM_INVALID_CODE(kSource);
  }
  const unsigned next = expr_to_aig(c, ns->second, false);
  aiger_add_latch(c->circuit, lit, next, name.c_str());
  if (SymbTable_is_symbol_frozen_var(c->st, v)) aiger_add_reset(c->circuit, lit, lit);
  c->expr_to_lit[NodeMgr_find_node(nodes_of(c->env), NEXT, v, nullptr)] = next;
  c->index_to_var[c->circuit->num_latches + static_cast<unsigned>(c->input_set.size())] = v;
  return in_next ? next : lit;
}

unsigned and_gate(Smv2Aig* c, unsigned a, unsigned b) {
  const unsigned g = fresh_lit(c);
  aiger_add_and(c->circuit, g, a, b);
  return g;
}

unsigned translate(Smv2Aig* c, Node* e, bool in_next) {
  const int t = node_get_type(e);
  switch (t) {
    case FALSEEXP: case FAILURE: return 0;
    case TRUEEXP: return 1;
    case NUMBER: return node_get_int(e) != 0 ? 1 : 0;
    case DOT: case ATOM: case BIT: case ARRAY: return var_to_aig(c, e, in_next);
    case NOT: return expr_to_aig(c, car(e), in_next) ^ 1u;
    case AND: case CONS: {
      const unsigned g = fresh_lit(c);
      const unsigned a = expr_to_aig(c, car(e), in_next);
      const unsigned b = expr_to_aig(c, cdr(e), in_next);
      aiger_add_and(c->circuit, g, a, b);
      return g;
    }
    case OR: {
      const unsigned a = expr_to_aig(c, car(e), in_next);
      const unsigned b = expr_to_aig(c, cdr(e), in_next);
      return and_gate(c, a ^ 1u, b ^ 1u) ^ 1u;
    }
    case IMPLIES: {
      const unsigned a = expr_to_aig(c, car(e), in_next);
      const unsigned b = expr_to_aig(c, cdr(e), in_next);
      return and_gate(c, a, b ^ 1u) ^ 1u;
    }
    case XOR: case XNOR: case IFF: case EQUAL: case ASSIGN: {
      const unsigned a = expr_to_aig(c, car(e), in_next);
      const unsigned b = expr_to_aig(c, cdr(e), in_next);
      const unsigned g1 = fresh_lit(c);
      const unsigned g2 = fresh_lit(c);
      aiger_add_and(c->circuit, g1, a, b ^ 1u);
      aiger_add_and(c->circuit, g2, a ^ 1u, b);
      const unsigned g = and_gate(c, g1 ^ 1u, g2 ^ 1u);
      return t == XOR ? g ^ 1u : g;
    }
    case NEXT: return expr_to_aig(c, car(e), true);
    case CASE: case IFTHENELSE: {
      const unsigned b = expr_to_aig(c, car(car(e)), in_next);
      const unsigned then = expr_to_aig(c, cdr(car(e)), in_next);
      const unsigned rest = expr_to_aig(c, cdr(e), in_next);
      const unsigned a1 = fresh_lit(c);
      const unsigned a2 = fresh_lit(c);
      aiger_add_and(c->circuit, a1, b, then);
      aiger_add_and(c->circuit, a2, b ^ 1u, rest);
      return and_gate(c, a1 ^ 1u, a2 ^ 1u) ^ 1u;
    }
    default: break;
  }
  PELLUM_INVALID_CODE(kSource);
}

unsigned expr_to_aig(Smv2Aig* c, Node* e, bool in_next) {
  if (e == nullptr) return 1;
  if (is_var_node(e)) return var_to_aig(c, e, in_next);
  Node* key = in_next ? NodeMgr_find_node(nodes_of(c->env), NEXT, e, nullptr) : e;
  if (std::optional<unsigned> found = find_lit(c, key)) return *found;
  const unsigned lit = translate(c, e, in_next);
  c->expr_to_lit[key] = lit;
  return lit;
}

// ---------------------------------------------------------------------------
// Building.

Aig2Smv* reader_of(PellumEnv* env) { return PellumEnv_get<Aig2Smv>(env, AIG2SMV_ENV_KEY); }

void collect_layer_vars(Smv2Aig* c, SymbLayer* layer, std::vector<Node*>& out, std::unordered_set<Node*>& seen) {
  if (layer == nullptr) return;
  SymbLayerIter iter;
  SymbLayer_gen_iter(layer, &iter, STT_VAR);
  for (; !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
    Node* v = SymbLayer_iter_get_symbol(layer, &iter);
    if (!SymbType_is_boolean(SymbTable_get_var_type(c->st, v))) continue;
    if (seen.insert(v).second) out.push_back(v);
  }
}

std::vector<Node*> collect_boolean_vars(Smv2Aig* c) {
  std::vector<Node*> vars;
  std::unordered_set<Node*> seen;
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(c->enc);
  for (const char* cls : {static_cast<const char*>(nullptr), kArtifactsClass}) {
    if (cls != nullptr && !SymbTable_layer_class_exists(c->st, cls)) continue;
    SymbTableClassNames* names = SymbTable_get_class_layer_names(c->st, cls);
    if (names == nullptr) continue;
    for (char* name : *names) {
      collect_layer_vars(c, SymbTable_get_layer(c->st, name), vars, seen);
      const char* bool_name = BoolEnc_scalar_layer_to_bool_layer(bool_enc, name);
      if (bool_name != nullptr && BaseEnc_layer_occurs(bool_enc, bool_name))
        collect_layer_vars(c, SymbTable_get_layer(c->st, bool_name), vars, seen);
    }
  }
  collect_layer_vars(c, c->layer, vars, seen);
  return vars;
}

// The variable of the input or latch at an index (from 1) of the copied
// circuit, which lists the source's inputs, then its latches.
Node* direct_var_at(const Smv2Aig* c, unsigned index) {
  const aiger* src = Aig2Smv_get_aiger(c->signals);
  const size_t inputs = src->inputs.size();
  if (index == 0 || index > inputs + src->latches.size()) return nullptr;
  const aiger_symbol& s = index <= inputs ? src->inputs[index - 1] : src->latches[index - 1 - inputs];
  return Aig2Smv_get_var_of_literal(c->signals, s.lit);
}

void build_direct(Smv2Aig* c) {
  Aig2Smv* reader = reader_of(c->env);
  aiger* src = Aig2Smv_get_aiger(reader);
  if (opt_verbose_level_above(c->env, 0))
    Logger_log(PellumEnv_get<Logger>(c->env, ENV_LOGGER), "smv2aig: using fast conversion from the input aiger\n");
  for (const aiger_symbol& s : src->inputs) {
    aiger_add_input(c->circuit, s.lit, s.name.empty() ? nullptr : s.name.c_str());
    if (Node* v = Aig2Smv_get_var_of_literal(reader, s.lit)) c->input_set.insert(v);
  }
  for (const aiger_symbol& s : src->latches) {
    aiger_add_latch(c->circuit, s.lit, s.next, s.name.empty() ? nullptr : s.name.c_str());
    aiger_add_reset(c->circuit, s.lit, s.reset);
  }
  for (const aiger_symbol& s : src->constraints) aiger_add_constraint(c->circuit, s.lit, nullptr);
  for (const aiger_symbol& s : src->fairness) aiger_add_fairness(c->circuit, s.lit, nullptr);
  aiger_add_ands(c->circuit, src->ands);
  // The signals' names and literals are the reader's (the property reads
  // outputs by name too, so that the bad output is the source's own).
  c->signals = reader;
  c->next_lit = 2 * src->maxvar + 2;
}

// The copy of the boolean model whose sections a property other than a
// direct one (or the model alone) is built from.
void take_model(Smv2Aig* c) {
  if (c->fsm != nullptr) return;
  c->fsm.reset(BoolSexpFsm_copy(c->model));
  c->init = SexpFsm_get_init(c->fsm.get());
  c->trans = SexpFsm_get_trans(c->fsm.get());
  c->invar = SexpFsm_get_invar(c->fsm.get());
  c->justice = SexpFsm_get_justice(c->fsm.get());
}

void build_encoded(Smv2Aig* c) {
  take_model(c);
  PellumEnv* env = c->env;
  ExprMgr* em = exprs_of(env);
  Node* init = c->init;
  Node* trans = c->trans;
  if (c->invar != nullptr && !ExprMgr_is_true(em, c->invar)) {
    init = and_of(env, init, c->invar);
    trans = and_of(env, c->invar, and_of(env, trans, NodeMgr_find_node(nodes_of(env), NEXT, c->invar, nullptr)));
  }
  std::unordered_set<Node*> support = c->prop_support;
  {
    std::unordered_set<Node*> seen;
    collect_support(init, support, seen);
    collect_support(trans, support, seen);
    // The bad-state and justice expressions read variables too (a fairness
    // constraint over a variable nothing else mentions): such a variable
    // must keep its free next value, not be frozen at false.
    for (Node* p : c->properties) collect_support(p, support, seen);
  }
  std::vector<Definition> defs;
  if (OptsHandler_get_bool_option_value(opt_handler(env), "smv2aig_new_encoding")) {
    DefinitionFinder finder(c);
    defs = finder.run(&init, &trans);
  }
  std::unordered_map<Node*, const Definition*> def_of;
  for (const Definition& d : defs) def_of[d.var] = &d;
  c->next_state[c->initialized] = ExprMgr_true(em);
  c->next_state[c->model_valid] = ExprMgr_true(em);
  c->latch_order = {c->initialized, c->model_valid};
  Node* not_initialized = ExprMgr_not(em, c->initialized);
  for (Node* v : collect_boolean_vars(c)) {
    Node* judged = BoolEnc_is_var_bit(v) ? BoolEnc_get_scalar_var_from_bit(BoolEncClient_get_bool_enc(c->enc), v) : v;
    if (SymbTable_is_symbol_frozen_var(c->st, judged)) {
      c->next_state[v] = v;
      c->latch_order.push_back(v);
    } else if (SymbTable_is_symbol_input_var(c->st, judged)) {
      c->input_set.insert(v);
    } else if (SymbTable_is_symbol_state_var(c->st, judged)) {
      if (support.count(v) != 0 || support.count(judged) != 0) {
        if (auto d = def_of.find(v); d != def_of.end()) {
          c->next_state[v] = ExprMgr_ite(em, not_initialized, d->second->init, d->second->next, c->st);
        } else {
          Node* fresh = top_name(env, "__aig_next_" + printed(env, v));
          c->next_state[v] = fresh;
          c->fresh_input[v] = fresh;
          c->input_set.insert(fresh);
        }
      } else {
        c->next_state[v] = ExprMgr_false(em);
      }
      c->latch_order.push_back(v);
    }
  }
  // The initial condition is checked on the values the latches take after
  // the first step; the transition relation on the fresh inputs.
  Substitution on_init(env, false, [&](Node* v, bool in_next) -> Node* {
    if (in_next) return nullptr;
    auto it = c->fresh_input.find(v);
    return it == c->fresh_input.end() ? nullptr : it->second;
  });
  Substitution on_trans(env, true, [&](Node* v, bool in_next) -> Node* {
    if (!in_next) return nullptr;
    if (SymbTable_is_symbol_frozen_var(c->st, v)) return v;
    auto it = c->fresh_input.find(v);
    return it == c->fresh_input.end() ? nullptr : it->second;
  });
  Node* init2 = on_init.run(init);
  Node* trans2 = on_trans.run(trans);
  // Defined variables' next values may still mention next(y) of fresh-input
  // variables y: the definitions are translated in next context.
  for (const Definition& d : defs) {
    Node* f = on_trans.run(d.next);
    // (No symbol table for the simplification: the branches hold the
    // converter's own names, which the model's type checker does not know.)
    c->next_state[d.var] = ExprMgr_ite(em, not_initialized, d.init, f, nullptr);
  }
  // An initial condition over inputs (a tableau's, say) speaks of the
  // inputs of the model's first step, which the circuit reads one step
  // later than the initial state's fresh inputs: it is checked then, on the
  // latches and inputs of the circuit's first step, and the properties see
  // the model as valid only with it.
  std::unordered_set<Node*> init_support;
  {
    std::unordered_set<Node*> seen;
    collect_support(init, init_support, seen);
  }
  bool init_on_inputs = false;
  for (Node* v : init_support) init_on_inputs = init_on_inputs || c->input_set.count(v) != 0;
  if (!init_on_inputs) {
    c->next_state[c->model_valid] =
        ExprMgr_ite(em, not_initialized, init2 != nullptr ? init2 : ExprMgr_true(em),
                    and_of(env, c->model_valid, trans2), nullptr);
  } else {
    Node* first = top_name(env, "__aig_first_step__");
    c->next_state[first] = not_initialized;
    c->latch_order.insert(c->latch_order.begin() + 2, first);
    Node* valid_now = ExprMgr_and(em, c->model_valid, ExprMgr_implies(em, first, init));
    c->next_state[c->model_valid] =
        ExprMgr_ite(em, not_initialized, ExprMgr_true(em), and_of(env, valid_now, trans2), nullptr);
    Substitution valid(env, false, [&](Node* v, bool) -> Node* { return v == c->model_valid ? valid_now : nullptr; });
    for (Node*& p : c->properties) p = valid.run(p);
  }
  for (Node* v : c->latch_order) var_to_aig(c, v, false);
}

// Whether the circuit holds the copied source's inputs, latches and gates and
// nothing else (its properties are literals of the source's signals): the
// reader checked all of it when it read the source.
bool copied_as_read(Smv2Aig* c) {
  if (!c->direct) return false;
  const aiger* src = Aig2Smv_get_aiger(reader_of(c->env));
  const aiger* a = c->circuit;
  return a->maxvar == src->maxvar && a->inputs.size() == src->inputs.size() &&
         a->latches.size() == src->latches.size() && a->ands.size() == src->ands.size();
}

void build(Smv2Aig* c) {
  if (c->built) return;
  if (c->direct) build_direct(c);
  else build_encoded(c);
  if (c->properties.size() == 1) {
    aiger_add_bad(c->circuit, expr_to_aig(c, c->properties[0], false), nullptr);
  } else {
    std::vector<unsigned> lits;
    for (Node* p : c->properties) lits.push_back(expr_to_aig(c, p, false));
    aiger_add_justice(c->circuit, static_cast<unsigned>(lits.size()), lits.data(), nullptr);
  }
  if (copied_as_read(c)) {
    [[maybe_unused]] bool in_range = true;
    for (const aiger_symbol& b : c->circuit->bad) in_range = in_range && aiger_lit2var(b.lit) <= c->circuit->maxvar;
    for (const aiger_symbol& j : c->circuit->justice)
      for (unsigned l : j.lits) in_range = in_range && aiger_lit2var(l) <= c->circuit->maxvar;
    assert(in_range);
  } else if (const char* err = aiger_check(c->circuit)) {
    ErrorMgr_internal_error(errors_of(c->env), "Aiger reported an error: '%s'\n", err);
  }
  c->built = true;
}

// ---------------------------------------------------------------------------
// The direct case.

// Whether an expression, with the reader's defines expanded, is built from
// constants and the circuit's own signals through boolean connectives.
bool built_from_signals(Aig2Smv* reader, Node* e) {
  std::unordered_set<Node*> seen;
  std::vector<Node*> todo{Aig2Smv_expand(reader, e)};
  while (!todo.empty()) {
    Node* n = todo.back();
    todo.pop_back();
    if (n == nullptr) return false;
    if (!seen.insert(n).second) continue;
    switch (node_get_type(n)) {
      case TRUEEXP: case FALSEEXP: break;
      case NUMBER:
        if (node_get_int(n) != 0 && node_get_int(n) != 1) return false;
        break;
      case NOT: todo.push_back(car(n)); break;
      case AND: case OR: case IMPLIES: case IFF: case XOR: case XNOR: case COLON: case CASE: case IFTHENELSE:
        todo.push_back(car(n));
        todo.push_back(cdr(n));
        break;
      case DOT: case ATOM:
        if (!Aig2Smv_is_known_signal(reader, n)) return false;
        break;
      default: return false;
    }
  }
  return true;
}

// The x's of not (G F x1 & ... & G F xm), or false for any other shape.
bool gf_terms(Node* conj, std::vector<Node*>& out) {
  if (conj == nullptr) return false;
  if (node_get_type(conj) == AND) return gf_terms(car(conj), out) && gf_terms(cdr(conj), out);
  if (node_get_type(conj) == OP_GLOBAL && car(conj) != nullptr && node_get_type(car(conj)) == OP_FUTURE) {
    out.push_back(car(car(conj)));
    return true;
  }
  return false;
}

bool try_direct(Smv2Aig* c, Prop* prop, Node* expr) {
  Aig2Smv* reader = reader_of(c->env);
  if (reader == nullptr || reader->recognised) return false;
  ExprMgr* em = exprs_of(c->env);
  if (Prop_get_type(prop) == Prop_Invar) {
    // An invariant over inputs is the circuit's own bad output too (the
    // circuit reads its inputs beside its latches): its counterexample keeps
    // the inputs of its last step (see Smv2Aig_direct_reads_inputs).
    if (!built_from_signals(reader, expr)) return false;
    // (Where the circuit's constraints would hold at a step the model does
    // not ask them to, the model is encoded instead.)
    const bool reads_inputs = Prop_needs_rewriting(c->st, prop);
    if (!Aig2Smv_copy_checks_as_model(reader, expr, reads_inputs)) return false;
    c->properties = {ExprMgr_not(em, Aig2Smv_expand_to_signals(reader, expr))};
    c->direct_reads_inputs = reads_inputs;
  } else {
    if (node_get_type(expr) != NOT) return false;
    std::vector<Node*> xs;
    if (!gf_terms(car(expr), xs)) return false;
    for (Node* x : xs)
      if (!built_from_signals(reader, x)) return false;
    c->properties = {ExprMgr_true(em)};
    for (Node* x : xs) c->properties.push_back(Aig2Smv_expand_to_signals(reader, x));
  }
  c->direct = true;
  return true;
}

void commit_layer(Smv2Aig* c) {
  if (c->layer_committed) return;
  const char* name = SymbLayer_get_name(c->layer);
  BaseEnc_commit_layer(BoolEncClient_get_bool_enc(c->enc), name);
  BaseEnc_commit_layer(c->enc, name);
  c->layer_committed = true;
}

void add_ltl(Smv2Aig* c, Prop* prop) {
  PellumEnv* env = c->env;
  ExprMgr* em = exprs_of(env);
  // A formula over inputs or next() of state variables is rewritten as the
  // LTL checker does: monitor variables of the converter's layer stand for
  // those parts, their constraints join the tableau's (the tableau takes
  // neither).
  Node* core = Prop_get_expr_core(prop);
  FlatHierarchy* monitors = nullptr;
  if (Prop_needs_rewriting(c->st, prop)) {
    monitors = FlatHierarchy_create(c->st);
    Pair* rewritten = Wff_Rewrite_rewrite_formula(env, WFF_REWRITE_METHOD_STANDARD, WFF_REWRITER_REWRITE_INPUT_NEXT,
                                                  c->layer, monitors, core, LTLSPEC);
    core = static_cast<Node*>(Pair_get_first(rewritten));
    Pair_destroy(rewritten);
  }
  // What is left of next() reads frozen variables and constants only, where
  // next(e) is e (the tableau refuses the operator).
  Node* formula = Expr_map_next(nodes_of(env), Compile_flatten_expr_expanding_defines(c->st, core, nullptr),
                                [](Node* next) { return node_get_left(next); });
  Node* context = nullptr;
  if (formula != nullptr && node_get_type(formula) == CONTEXT) {
    context = car(formula);
    formula = cdr(formula);
  }
  // A compassion pair (p, q) keeps the runs on which p holds infinitely
  // often only when q does too: the circuit's justice cannot say that, so
  // the checked formula becomes (G F p -> G F q) -> f for every pair, and
  // the tableau of its negation admits only the runs that meet each pair.
  // (The pairs are taken unencoded, as the formula is, from the scalar
  // machine: the tableau translation reads no encoding bits.)
  NodeMgr* nodes = nodes_of(env);
  auto gf = [nodes](Node* e) {
    if (e != nullptr && node_get_type(e) == CONTEXT) e = cdr(e);
    return NodeMgr_find_node(nodes, OP_GLOBAL, NodeMgr_find_node(nodes, OP_FUTURE, e, nullptr), nullptr);
  };
  for (Node* l = SexpFsm_get_compassion(Prop_compute_scalar_sexp_fsm(env, prop)); l != nullptr; l = cdr(l))
    formula = ExprMgr_implies(em, ExprMgr_implies(em, gf(car(car(l))), gf(cdr(car(l)))), formula);
  FlatHierarchy* tableau = FlatHierarchy_create(c->st);
  Ltl_spec_to_hierarchy(env, ExprMgr_not(em, formula), context,
                        get_ltl2smv_single_justice(env) ? Ltl2smv_translate_single_justice : Ltl2smv_translate,
                        c->layer, tableau);
  if (monitors != nullptr) {
    FlatHierarchy_add_to_init(tableau, FlatHierarchy_get_init(monitors));
    FlatHierarchy_add_to_trans(tableau, FlatHierarchy_get_trans(monitors));
    FlatHierarchy_add_to_invar(tableau, FlatHierarchy_get_invar(monitors));
    Set* vars = FlatHierarchy_get_vars(monitors);
    for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it))
      FlatHierarchy_add_var(tableau, static_cast<Node*>(Set_get_member(vars, it)));
    FlatHierarchy_destroy(monitors);
  }
  commit_layer(c);
  BoolSexpFsm* tab = BoolSexpFsm_create(tableau, FlatHierarchy_get_vars(tableau), c->enc, c->layer);
  c->init = and_of(env, c->init, SexpFsm_get_init(tab));
  c->trans = and_of(env, c->trans, SexpFsm_get_trans(tab));
  c->invar = and_of(env, c->invar, SexpFsm_get_invar(tab));
  std::vector<Node*> justice;
  for (Node* l = SexpFsm_get_justice(tab); l != nullptr; l = cdr(l)) justice.push_back(car(l));
  for (Node* l = c->justice; l != nullptr; l = cdr(l)) justice.push_back(car(l));
  std::vector<Node*> list;  // built by prepending, as the specification of the order goes
  for (Node* j : justice) {
    Node* body = j != nullptr && node_get_type(j) == CONTEXT ? cdr(j) : j;
    list.insert(list.begin(), ExprMgr_and(em, body, c->model_valid));
  }
  list.insert(list.begin(), c->model_valid);
  list.insert(list.begin(), ExprMgr_true(em));
  c->properties = list;
  BoolSexpFsm_destroy(tab);
  FlatHierarchy_destroy(tableau);
}

}  // namespace

Smv2Aig* Smv2Aig_create(BddEnc* enc, BoolSexpFsm* fsm) {
  auto* c = new Smv2Aig();
  c->env = enc->environment();
  c->enc = enc;
  c->model = fsm;
  c->st = BaseEnc_get_symb_table(enc);
  c->circuit = aiger_init();
  c->layer = SymbTable_create_layer(c->st, nullptr, SYMB_LAYER_POS_BOTTOM);
  c->initialized = top_name(c->env, "__aig_initialized__");
  c->model_valid = top_name(c->env, "__aig_model_valid__");
  return c;
}

void Smv2Aig_destroy(Smv2Aig* self) {
  if (self == nullptr) return;
  aiger_reset(self->circuit);
  if (self->layer_committed) {
    const char* name = SymbLayer_get_name(self->layer);
    BaseEnc_remove_layer(self->enc, name);
    BaseEnc_remove_layer(BoolEncClient_get_bool_enc(self->enc), name);
  }
  SymbTable_remove_layer(self->st, self->layer);
  delete self;
}

void Smv2Aig_add_property(Smv2Aig* self, Prop* prop) {
  PellumEnv* env = self->env;
  ExprMgr* em = exprs_of(env);
  Node* expr = Prop_get_flattened_expr(prop, self->st);
  // A property that is the circuit's own bad output or justice set needs no
  // support: the circuit read is copied as it is. (The support of a
  // property over a long chain of gate definitions took most of a check's
  // time on circuits of a few thousand gates.)
  if (try_direct(self, prop, expr)) return;
  {
    Set_t vars = Compile_get_expr_vars(self->st, expr, nullptr);
    for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it))
      self->prop_support.insert(static_cast<Node*>(Set_get_member(vars, it)));
    Set_release(vars);
  }
  take_model(self);
  if (Prop_get_type(prop) == Prop_Ltl) {
    add_ltl(self, prop);
    return;
  }
  Node* checked = nullptr;
  if (Prop_needs_rewriting(self->st, prop)) {
    Node* monitor = SymbTable_get_fresh_symbol(self->st, "aig_invar_monitor_var");
    SymbLayer_declare_state_var(self->layer, monitor, SymbTable_get_boolean_type(env));
    Node* body = Compile_expr_to_bexpr_with_det_layer(self->enc, self->layer, expr);
    self->init = and_of(env, self->init, monitor);
    self->trans = and_of(env, self->trans,
                         ExprMgr_iff(em, NodeMgr_find_node(nodes_of(env), NEXT, monitor, nullptr), body));
    self->prop_support.insert(monitor);
    checked = monitor;
  } else {
    checked = Compile_expr_to_bexpr_with_det_layer(self->enc, self->layer, expr);
  }
  self->properties = {ExprMgr_not(em, ExprMgr_implies(em, self->model_valid, checked))};
}

aiger* Smv2Aig_get_aiger(Smv2Aig* self) {
  build(self);
  return self->circuit;
}

bool Smv2Aig_write_aiger(Smv2Aig* self, std::FILE* out, bool binary) {
  build(self);
  return aiger_write_to_file(self->circuit, binary ? aiger_binary_mode : aiger_ascii_mode, out);
}

Node* Smv2Aig_lookup_var_of_literal(Smv2Aig* self, unsigned literal, bool by_index) {
  build(self);
  if (by_index) {
    if (self->direct) return direct_var_at(self, literal / 2);
    auto it = self->index_to_var.find(literal / 2);
    return it == self->index_to_var.end() ? nullptr : it->second;
  }
  return find_var(self, literal & ~1u);
}

Node* Smv2Aig_get_var_of_literal(Smv2Aig* self, unsigned literal, bool by_index) {
  Node* v = Smv2Aig_lookup_var_of_literal(self, literal, by_index);
  if (v == nullptr) StreamMgr_print_output(streams_of(self->env), "Error: %u (%d)", literal, by_index ? 1 : 0);
  return v;
}

unsigned Smv2Aig_get_literal_of_expr(Smv2Aig* self, Node* expr) { return find_lit(self, expr).value_or(0); }

bool Smv2Aig_is_own_symbol(Smv2Aig* self, Node* symbol) {
  return SymbLayer_is_variable_in_layer(self->layer, symbol);
}

bool Smv2Aig_is_property_direct(Smv2Aig* self) { return self->direct; }
bool Smv2Aig_direct_reads_inputs(Smv2Aig* self) { return self->direct && self->direct_reads_inputs; }

std::vector<std::string> Smv2Aig_write_props_to_files(Smv2Aig* self, bool binary, const char* name,
                                                      const char* dir, const char* prefix,
                                                      const std::vector<Prop*>& props) {
  std::vector<std::string> written;
  const std::string ext = binary ? "aig" : "aag";
  const std::string folder = dir != nullptr ? dir : ".";
  auto write_one = [&](Smv2Aig* conv, const std::string& file) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
      ErrorMgr_warning_framed(errors_of(self->env), "File %s cannot be opened for writing\n", file.c_str());
      return false;
    }
    const bool ok = Smv2Aig_write_aiger(conv, out, binary);
    if (std::fclose(out) != 0 || !ok) {
      ErrorMgr_warning_framed(errors_of(self->env), "File %s cannot be opened for writing\n", file.c_str());
      return false;
    }
    written.push_back(file);
    return true;
  };
  if (name != nullptr) {
    write_one(self, folder + "/" + name + "." + ext);
    return written;
  }
  int counter = 0;
  for (Prop* p : props) {
    Smv2Aig* conv = Smv2Aig_create(self->enc, self->model);
    bool ok = false;
    const bool completed = ErrorMgr_catch(errors_of(self->env), [&] {
      Smv2Aig_add_property(conv, p);
      const std::string file = folder + "/" + (prefix != nullptr ? prefix : "") + "_" +
                               (Prop_get_type(p) == Prop_Invar ? "invar" : "ltl") + "_" + std::to_string(counter) +
                               "." + ext;
      ok = write_one(conv, file);
    });
    Smv2Aig_destroy(conv);
    if (!completed) ErrorMgr_exit(errors_of(self->env), 1);
    if (ok) ++counter;
  }
  return written;
}
