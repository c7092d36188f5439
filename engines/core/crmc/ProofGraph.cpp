// Proof graphs (see ProofGraph.h): construction from the reader against the
// property database, printing, and the structural checks by depth-first
// search with parent chains.
#include "engines/core/crmc/ProofGraph.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/crmc/ProofGraphParser.h"

namespace {

// Depth-first search from a start node over the arcs the filter admits,
// expanding nodes one at a time; a closing arc (to the node itself or to an
// ancestor) is reported to the caller.
class Search {
 public:
  Search(const ProofGraph* g, Node* start, bool zero_only) : g_(g), zero_only_(zero_only) {
    stack_.push_back(start);
    entry_[start] = Entry::None;
  }
  // The kind of arc through which a node was last pushed. None stays with the start node, which is
  // an ancestor of whatever is expanded and so is not pushed again.
  enum class Entry { None, Zero, Unit };

  // Expands the next node; false when the stack is empty. *closing is the
  // last arc target of the node that closes a loop (null when none).
  bool step(Node** expanded, Node** closing) {
    *closing = nullptr;
    if (stack_.empty()) return false;
    Node* x = stack_.back();
    stack_.pop_back();
    *expanded = x;
    expanded_.insert(x);
    // The result is used without a null test: start nodes come from the node list, and
    // ProofGraph_add_arc refuses targets that are not nodes.
    ProofNode* node = g_->find(x);
    for (const ProofArc& a : node->arcs) {
      if (zero_only_ && !a.zero_delay) continue;
      Node* y = a.target;
      // Not pushing an ancestor also keeps parent_ free of cycles, so the walks in
      // is_ancestor_or_self and loop come to an end.
      if (is_ancestor_or_self(y, x)) {
        *closing = y;
      } else if (expanded_.count(y) == 0) {
        // A node can be pushed again while it still waits on the stack. The later push overwrites
        // its parent and arc kind and is also popped first, so the chain matches the path being
        // followed.
        parent_[y] = x;
        entry_[y] = a.zero_delay ? Entry::Zero : Entry::Unit;
        stack_.push_back(y);
      }
    }
    return true;
  }

  // y; the chain strictly between y and x, nearest to y first; x; y.
  std::vector<Node*> loop(Node* y, Node* x) const {
    // The chain climbs from x towards y. For a -> b -> c -> a, with y = a and x = c, it holds c,
    // b, and the result is a, b, c, a. Index 0 is x itself, which is appended separately.
    std::vector<Node*> chain;
    for (Node* n = x; n != y;) {
      chain.push_back(n);
      auto p = parent_.find(n);
      if (p == parent_.end()) break;
      n = p->second;
    }
    std::vector<Node*> result{y};
    for (size_t i = chain.size(); i-- > 1;) result.push_back(chain[i]);
    result.push_back(x);
    result.push_back(y);
    return result;
  }

  // The nodes last pushed through a unit-delay arc, in node-list order.
  std::vector<Node*> unit_entries() const {
    // Walking the node list gives a stable order, which the unordered entry_ could not. Nodes
    // still waiting on the stack, or lying off the loop, are counted too.
    std::vector<Node*> r;
    for (ProofNode* n : g_->nodes) {
      auto e = entry_.find(n->name);
      if (e != entry_.end() && e->second == Entry::Unit) r.push_back(n->name);
    }
    return r;
  }

 private:
  bool is_ancestor_or_self(Node* y, Node* x) const {
    for (Node* n = x;;) {
      if (n == y) return true;
      auto p = parent_.find(n);
      if (p == parent_.end()) return false;
      n = p->second;
    }
  }

  const ProofGraph* g_;
  bool zero_only_;
  std::vector<Node*> stack_;
  std::unordered_set<Node*> expanded_;
  std::unordered_map<Node*, Node*> parent_;
  std::unordered_map<Node*, Entry> entry_;
};

void print_loop(PellumEnv* env, const std::vector<Node*>& loop) {
  for (size_t i = 0; i < loop.size(); ++i) {
    StreamMgr_nprint_error(streams_of(env), printer_of(env), i == 0 ? "%N" : " -> %N", loop[i]);
  }
  StreamMgr_print_error(streams_of(env), "\n");
}

// The graph is searched by node pointer, so names from assertions, assumptions and rules all pass
// through here before they are stored or looked up.
Node* flat_name(PellumEnv* env, Node* name) { return Compile_join_context(env, nullptr, name); }

// Whether the property is an invariant or has G at the top of its formula.
bool globally_shaped(Prop* p) {
  if (Prop_get_type(p) == Prop_Invar) return true;
  if (Prop_get_type(p) != Prop_Ltl) return false;
  Node* f = Prop_get_expr_core(p);
  // A CONTEXT node carries the formula as its right child. Just the top operator counts: G p
  // qualifies, while G p & G q does not.
  if (f != nullptr && node_get_type(f) == CONTEXT) f = cdr(f);
  return f != nullptr && node_get_type(f) == OP_GLOBAL;
}

}  // namespace

ProofGraph::~ProofGraph() {
  // The graph owns its nodes. Arcs refer to their targets by name and not by ProofNode pointer, so
  // the order of deletion does not matter.
  for (ProofNode* n : nodes) delete n;
}

ProofNode* ProofGraph::find(Node* name) const {
  auto it = by_name.find(name);
  return it == by_name.end() ? nullptr : it->second;
}

ProofGraph* ProofGraph_create() { return new ProofGraph(); }
void ProofGraph_destroy(ProofGraph* self) { delete self; }

bool ProofGraph_add_node(ProofGraph* self, Node* name) {
  if (self->find(name) != nullptr) return false;
  auto* n = new ProofNode{name, false, {}};
  // Inserting at the front reverses the order of the calls. Crmc_build_proof_graph walks its list
  // backwards to make up for it: for a, b, c it adds c, b, a, and the nodes stand as a, b, c.
  self->nodes.insert(self->nodes.begin(), n);
  self->by_name[name] = n;
  return true;
}

bool ProofGraph_set_assumption(ProofGraph* self, Node* name) {
  ProofNode* n = self->find(name);
  if (n == nullptr) return false;
  n->assumption = true;
  return true;
}

bool ProofGraph_add_arc(ProofGraph* self, Node* objective, Node* premise, bool zero_delay) {
  ProofNode* o = self->find(objective);
  // An arc runs from the objective to the premise it uses, and both have to be nodes already.
  if (o == nullptr || self->find(premise) == nullptr) return false;
  for (const ProofArc& a : o->arcs) {
    // An arc is a duplicate only if the delay agrees as well: an objective may use the same
    // premise once with zero and once with unit delay.
    if (a.target == premise && a.zero_delay == zero_delay) return false;
  }
  o->arcs.insert(o->arcs.begin(), ProofArc{premise, zero_delay});
  return true;
}

bool ProofGraph_add_zero_delay_arc(ProofGraph* self, Node* objective, Node* premise) {
  return ProofGraph_add_arc(self, objective, premise, true);
}
bool ProofGraph_add_unit_delay_arc(ProofGraph* self, Node* objective, Node* premise) {
  return ProofGraph_add_arc(self, objective, premise, false);
}
bool ProofGraph_has_node(const ProofGraph* self, Node* name) { return self->find(name) != nullptr; }
bool ProofGraph_is_assumption(const ProofGraph* self, Node* name) {
  ProofNode* n = self->find(name);
  // An unknown name gives false, just like a node that is no assumption; ProofGraph_has_node tells
  // the two apart.
  return n != nullptr && n->assumption;
}

void ProofGraph_print(const ProofGraph* self, MasterPrinter* printer, std::FILE* out) {
  auto name = [&](Node* n) {
    const CString text(MasterPrinter_node_to_string(printer, n));
    std::fputs(text != nullptr ? text.get() : "", out);
  };
  std::fputs("Proof GraphNodes: { ", out);
  for (ProofNode* n : self->nodes) {
    name(n->name);
    std::fputs(" ", out);
  }
  std::fputs("}\nArcs : {\n", out);
  for (ProofNode* n : self->nodes) {
    std::fputs("  ", out);
    name(n->name);
    std::fputs(" <- { ", out);
    for (const ProofArc& a : n->arcs) {
      // Parentheses mark a unit delay: "p <- { q (r) }" says that p uses q with zero delay and r
      // with unit delay.
      if (!a.zero_delay) std::fputs("(", out);
      name(a.target);
      if (!a.zero_delay) std::fputs(")", out);
      std::fputs(" ", out);
    }
    std::fputs("}\n", out);
  }
  std::fputs("}\nAssumptions: { ", out);
  for (ProofNode* n : self->nodes) {
    if (!n->assumption) continue;
    name(n->name);
    std::fputs(" ", out);
  }
  std::fputs("}\n", out);
}

bool ProofGraph_find_zero_delay_loop(const ProofGraph* self, std::vector<Node*>* loop) {
  loop->clear();
  // A loop need not be reachable from the first node, so a fresh search starts at each one until a
  // loop turns up.
  for (ProofNode* s : self->nodes) {
    Search search(self, s->name, true);
    Node* x = nullptr;
    Node* closing = nullptr;
    while (search.step(&x, &closing)) {
      if (closing != nullptr) {
        *loop = search.loop(closing, x);
        return true;
      }
    }
  }
  return false;
}

// Runs a search per start node over both kinds of arc and notes the nodes entered through
// unit-delay arcs. *loop can be filled even when the result is false, so callers have to go by the
// return value.
bool ProofGraph_check_unit_delay_arcs(const ProofGraph* self, std::vector<Node*>* loop, std::vector<Node*>* units) {
  loop->clear();
  std::vector<std::vector<Node*>> groups;
  bool failed = false;
  bool any_loop = false;
  for (ProofNode* s : self->nodes) {
    if (failed) break;
    Search search(self, s->name, false);
    Node* x = nullptr;
    Node* closing = nullptr;
    bool looped = false;
    while (!looped && search.step(&x, &closing)) {
      if (closing == nullptr) continue;
      looped = true;
      any_loop = true;
      groups.push_back(search.unit_entries());
      if (groups.back().size() >= 2) failed = true;
      *loop = search.loop(closing, x);
    }
    // While no search has met a loop, a single unit-delay entry is enough to fail. *loop is then
    // still empty, which Crmc_print_unit_delay_report uses to choose its message.
    if (!looped && !any_loop) {
      groups.push_back(search.unit_entries());
      if (!groups.back().empty()) failed = true;
    }
  }
  units->clear();
  // The groups are joined from last to first: {a} followed by {b} gives b, a. A name can appear
  // more than once, as several searches may enter the same node.
  for (size_t i = groups.size(); i-- > 0;) units->insert(units->end(), groups[i].begin(), groups[i].end());
  return failed;
}

bool ProofGraph_reaches(const ProofGraph* self, Node* from, Node* to) {
  std::vector<Node*> stack{from};
  std::unordered_set<Node*> expanded;
  while (!stack.empty()) {
    Node* x = stack.back();
    stack.pop_back();
    // The test comes before any arc is followed, so a node reaches itself; a zero-delay arc from a
    // node to itself therefore counts as circular when the sub-goal is generated.
    if (x == to) return true;
    expanded.insert(x);
    ProofNode* n = self->find(x);
    if (n == nullptr) continue;
    for (const ProofArc& a : n->arcs) {
      // Arcs of both kinds are followed and the graph may contain cycles; leaving out expanded
      // nodes is what ends the search.
      if (expanded.count(a.target) == 0) stack.push_back(a.target);
    }
  }
  return false;
}

// The order of the passes matters: assertions create the nodes that assumptions and rules then
// refer to. A failure reports its reason, destroys the partial graph and returns null; otherwise
// the caller owns the result.
ProofGraph* Crmc_build_proof_graph(PellumEnv* env, const ProofGraphParser* reader) {
  StreamMgr* s = streams_of(env);
  MasterPrinter* wff = printer_of(env);
  auto* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  ProofGraph* g = ProofGraph_create();
  auto fail = [&] {
    ProofGraph_destroy(g);
    return nullptr;
  };
  for (size_t i = reader->assertions.size(); i-- > 0;) {
    Node* n = flat_name(env, reader->assertions[i]);
    const int index = PropDb_get_prop_name_index(db, n);
    if (index < 0) {
      StreamMgr_nprint_error(s, wff, "No property named \"%N\" has been declared in the SMV input file\n", n);
      return fail();
    }
    Prop* p = PropDb_get_prop_at_index(db, index);
    // The sub-goal generator accepts just these two types, so others are turned away before they
    // become nodes.
    if (Prop_get_type(p) != Prop_Ltl && Prop_get_type(p) != Prop_Invar) {
      StreamMgr_nprint_error(s, wff, "Property named \"%N\" is of type %s\n", n, Prop_get_type_as_string(p));
      StreamMgr_print_error(s, "Expected only reference to %s or %s\n", PropType_to_string(Prop_Ltl),
                            PropType_to_string(Prop_Invar));
      return fail();
    }
    if (!ProofGraph_add_node(g, n)) {
      StreamMgr_print_error(s, "Failing to add assertion into the proof graph.\n");
      StreamMgr_nprint_error(s, wff, "The proof node \"%N\" is already in the proof graph\n", n);
      return fail();
    }
  }
  for (size_t i = reader->assumptions.size(); i-- > 0;) {
    Node* n = flat_name(env, reader->assumptions[i]);
    if (!ProofGraph_set_assumption(g, n)) {
      StreamMgr_nprint_error(s, wff, "Failing to set assumption flag to the proof node \"%N\"\n", n);
      StreamMgr_nprint_error(s, wff, "Proof node \"%N\" does not exist.\n", n);
      return fail();
    }
  }
  for (size_t i = reader->rules.size(); i-- > 0;) {
    Node* rule = reader->rules[i];
    // A rule holds its list of premises in car and its objective in cdr.
    Node* o = flat_name(env, cdr(rule));
    if (!ProofGraph_has_node(g, o)) {
      StreamMgr_nprint_error(s, wff, "The proof objective \"%N\" does not exists.\n", o);
      return fail();
    }
    for (Node* l = car(rule); l != nullptr; l = cdr(l)) {
      // A premise written as (p) arrives wrapped in NEXT; the wrapper is taken off before the name
      // is looked up and becomes the arc's unit delay.
      const bool unit = node_get_type(car(l)) == NEXT;
      Node* p = flat_name(env, unit ? car(car(l)) : car(l));
      if (!ProofGraph_has_node(g, p)) {
        StreamMgr_nprint_error(s, wff, "The assumption \"%N\" for proof objective \"%N\" does not exists.\n", p, o);
        return fail();
      }
      if (unit) {
        // Both names are nodes at this point, hence known to the database, so the indices are not
        // checked again.
        Prop* po = PropDb_get_prop_at_index(db, PropDb_get_prop_name_index(db, o));
        Prop* pp = PropDb_get_prop_at_index(db, PropDb_get_prop_name_index(db, p));
        if (!globally_shaped(po) || !globally_shaped(pp)) {
          StreamMgr_print_error(s, "The form \"using (p) prove q;\" can only be used if both p and q\n");
          StreamMgr_print_error(s, "are either invariants or the top level temporal operator is \"G\"\n");
          StreamMgr_nprint_error(s, wff, "p = %N\nq = %N\n", p, o);
          return fail();
        }
      }
      // Both ends were checked above, so a refusal here can only mean a repeated arc of the same
      // delay.
      if (!ProofGraph_add_arc(g, o, p, !unit)) {
        const char* kind = unit ? "unit" : "zero";
        StreamMgr_nprint_error(s, wff, "Failing to add %s delay proof arc from node \"%N\" to node \"%N\"\n", kind, o,
                               p);
        StreamMgr_print_error(s, "Arc has been already declated as a %s delay one.\n", kind);
        return fail();
      }
    }
  }
  return g;
}

void Crmc_print_zero_delay_report(PellumEnv* env, bool found, const std::vector<Node*>& loop, bool print_passed) {
  if (found) {
    StreamMgr_print_error(streams_of(env), "The proof graph contains the following zero delay loop\n");
    print_loop(env, loop);
  } else if (print_passed) {
    StreamMgr_print_error(streams_of(env), "The proof graph does not contain zero delay loops\n");
  }
}

void Crmc_print_unit_delay_report(PellumEnv* env, bool failed, const std::vector<Node*>& loop,
                                  const std::vector<Node*>& units, bool print_passed) {
  StreamMgr* s = streams_of(env);
  // The flag is tested before the loop because a passing graph may come with a loop filled in.
  if (!failed) {
    if (print_passed) StreamMgr_print_error(s, "The proof graph has no unit delay arcs outside of loops\n");
    return;
  }
  if (loop.empty()) {
    StreamMgr_print_error(s, "The proof graph contains at least one unit delay arc outside of a loop\n");
  } else {
    StreamMgr_print_error(s, "The proof graph contains more than one unit delay arcs within a loop\n");
    StreamMgr_print_error(s, "or at least one unit delay arc outside of a loop\n");
    print_loop(env, loop);
  }
  StreamMgr_print_error(s, "Unit delay nodes are:");
  for (Node* n : units) StreamMgr_nprint_error(s, printer_of(env), " %N", n);
  StreamMgr_print_error(s, "\n");
}
