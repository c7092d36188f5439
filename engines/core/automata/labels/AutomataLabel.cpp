// Transition labels: the abstract base, BDD labels and the combinator that
// splits a group of labelled destinations into disjoint cases (the letters
// read by some choice of the labels and by none of the others), which the
// subset construction uses to compute successors without enumerating letters.
#include "engines/core/automata/labels/AutomataLabel.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/automata/labels/AutomataHybridLabel.h"
#include "engines/core/automata/utils/AutomataLocContainers.h"

namespace {

// Represents the condition on a transition as a label and computes with such labels. The base
// class stops the process for operations a kind does not provide, and BDD labels implement them by
// keeping an expression and its BDD in step. The combinator works purely through the virtual label
// operations: it recurses over a set of labelled destinations and refines the cases of the later
// pairs by each earlier label. Its cells carry labels and location sets cast to node pointers, so
// their ownership has to be followed by hand.
constexpr const char* kUnit = "core/automata/labels/AutomataLabel";

// __LINE__ is this line for every caller, so the name passed in is what identifies the operation.
[[noreturn]] void abstract_op(const char* name) { Utils_stop_invalid_code(kUnit, __LINE__, name); }

[[noreturn]] void unknown_label_type(PellumEnv* env, int type) {
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s: %d ",
                          "Unknown type of label", type);
}

const AutomataBddLabel* as_bdd(const AutomataLabel* l) {
  // The type is tested before the downcast, so mixing a BDD label with another kind stops here
  // instead of reading a bdd member that does not exist.
  if (l->get_type() != AUTOMATA_LABEL_BDD) abstract_op("automata_bdd_label_other_type");
  return static_cast<const AutomataBddLabel*>(l);
}

// The support cube as an expression, collected into the set: the variables'
// names (a DOT name whole, so names inside module instances stay resolvable).
Set* collect_support(Node* e, Set* into) {
  if (e == nullptr) return into;
  switch (node_get_type(e)) {
    // The support of a constant is a constant, which contributes no variable.
    case TRUEEXP:
    case FALSEEXP: return into;
    // The set returned by the inner call is passed to the outer one, because adding a member may
    // yield a new set pointer. For AND(x, AND(y, z)) x is added first, then y and z.
    case AND: return collect_support(cdr(e), collect_support(car(e), into));
    default: return Set_add_member(into, e);
  }
}

}  // namespace

// ---- the base ----

void AutomataLabel::finalize(void*) { delete this; }
// Stores the pointer only; BDD labels override this to encode the expression too, and hybrid
// labels to refuse it.
void AutomataLabel::set_expr(Node* e) { expr = e; }
// This and the operations below need no return value because abstract_op is declared noreturn.
bool AutomataLabel::is_sat() const { abstract_op("automata_label_is_sat"); }
bool AutomataLabel::is_model(Node*) const { abstract_op("automata_label_is_model"); }
bool AutomataLabel::is_true() const { abstract_op("automata_label_is_true"); }
bool AutomataLabel::is_equivalent(const AutomataLabel*) const {
  abstract_op("automata_label_is_equivalent");
}
bool AutomataLabel::is_contained(const AutomataLabel*) const {
  abstract_op("automata_label_is_contained");
}
AutomataLabel* AutomataLabel::intersection(const AutomataLabel*) const {
  abstract_op("automata_label_intersection");
}
AutomataLabel* AutomataLabel::union_with(const AutomataLabel*) const {
  abstract_op("automata_label_union");
}
AutomataLabel* AutomataLabel::complement() const { abstract_op("automata_label_complement"); }
Set* AutomataLabel::get_support() const { abstract_op("automata_label_get_support"); }
AutomataLabel* AutomataLabel::copy_label() const { abstract_op("automata_label_copy"); }

// Prints the expr field as it stands. For a hybrid label that is the cached conjunction, which is
// null until AutomataHybridLabel_get_conjunction has built it.
void AutomataLabel::print(PellumEnv* env, std::FILE* stream) const {
  MasterPrinter_node_to_file(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), stream, expr);
}

void AutomataLabel_set_expr(AutomataLabel* self, Node* expr) { self->set_expr(expr); }
Node* AutomataLabel_get_expr(const AutomataLabel* self) { return self->get_expr(); }
int AutomataLabel_get_type(const AutomataLabel* self) { return self->get_type(); }
bool AutomataLabel_is_sat(const AutomataLabel* self) { return self->is_sat(); }
bool AutomataLabel_is_model(const AutomataLabel* self, Node* letter) { return self->is_model(letter); }
bool AutomataLabel_is_true(const AutomataLabel* self) { return self->is_true(); }
bool AutomataLabel_is_equivalent(const AutomataLabel* self, const AutomataLabel* other) {
  return self->is_equivalent(other);
}
bool AutomataLabel_is_contained(const AutomataLabel* self, const AutomataLabel* other) {
  return self->is_contained(other);
}
AutomataLabel* AutomataLabel_intersection(const AutomataLabel* self, const AutomataLabel* other) {
  return self->intersection(other);
}
AutomataLabel* AutomataLabel_union(const AutomataLabel* self, const AutomataLabel* other) {
  return self->union_with(other);
}
AutomataLabel* AutomataLabel_complement(const AutomataLabel* self) { return self->complement(); }
Set* AutomataLabel_get_support(const AutomataLabel* self) { return self->get_support(); }
AutomataLabel* AutomataLabel_copy(const AutomataLabel* self) { return self->copy_label(); }
void AutomataLabel_print(const AutomataLabel* self, PellumEnv* env, std::FILE* stream) {
  self->print(env, stream);
}
void AutomataLabel_destroy(AutomataLabel* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

// ---- BDD labels ----

DDMgr* AutomataBddLabel::dd() const { return BddEnc_get_dd_manager(bdd_enc); }

void AutomataBddLabel::finalize(void*) { delete this; }

// The expression and its BDD are replaced together; the tests below look only at the BDD, so
// changing expr alone would leave them answering for the old condition.
void AutomataBddLabel::set_expr(Node* e) {
  expr = e;
  bdd = BddHandle(dd(), BddEnc_expr_to_bdd(bdd_enc, e, nullptr));
}

bool AutomataBddLabel::is_sat() const { return bdd_isnot_false(dd(), bdd.get()) != 0; }

// Tests that letter and label overlap. A letter that leaves variables open is therefore accepted
// as soon as one completion of it satisfies the label: for the label x & y the letter x is a
// model.
bool AutomataBddLabel::is_model(Node* letter) const {
  const BddHandle l(dd(), BddEnc_expr_to_bdd(bdd_enc, letter, nullptr));
  return !BddHandle(dd(), bdd_and(dd(), bdd.get(), l.get())).is_false();
}

bool AutomataBddLabel::is_true() const { return bdd_is_true(dd(), bdd.get()) != 0; }

// BDDs of one manager are canonical, so comparing the handles decides equivalence: x & y equals y
// & x although the expressions differ. Both labels must come from the same encoder.
bool AutomataBddLabel::is_equivalent(const AutomataLabel* other) const {
  return bdd == as_bdd(other)->bdd;
}

bool AutomataBddLabel::is_contained(const AutomataLabel* other) const {
  return bdd_entailed(dd(), bdd.get(), as_bdd(other)->bdd.get()) != 0;
}

namespace {
// Fills both fields directly, because set_expr would encode the expression again. The caller must
// pass an expr and a bdd that mean the same; the handle takes over the bdd.
AutomataLabel* make_bdd_label(BddEnc* enc, Node* expr, bdd_ptr bdd) {
  auto* l = new AutomataBddLabel(enc);
  l->expr = expr;
  l->bdd = BddHandle(BddEnc_get_dd_manager(enc), bdd);
  return l;
}
ExprMgr* exprs_of(BddEnc* enc) { return PellumEnv_get<ExprMgr>(enc->environment(), ENV_EXPR_MANAGER); }
}  // namespace

AutomataLabel* AutomataBddLabel::intersection(const AutomataLabel* other) const {
  const AutomataBddLabel* o = as_bdd(other);
  return make_bdd_label(bdd_enc, ExprMgr_and(exprs_of(bdd_enc), expr, o->expr), bdd_and(dd(), bdd.get(), o->bdd.get()));
}

AutomataLabel* AutomataBddLabel::union_with(const AutomataLabel* other) const {
  const AutomataBddLabel* o = as_bdd(other);
  return make_bdd_label(bdd_enc, ExprMgr_or(exprs_of(bdd_enc), expr, o->expr), bdd_or(dd(), bdd.get(), o->bdd.get()));
}

AutomataLabel* AutomataBddLabel::complement() const {
  return make_bdd_label(bdd_enc, ExprMgr_not(exprs_of(bdd_enc), expr), bdd_not(dd(), bdd.get()));
}

Set* AutomataBddLabel::get_support() const {
  if (bdd.null()) return Set_make_empty();
  // The temporary handle keeps the support BDD alive until the end of this full expression, long
  // enough for the conversion that reads it.
  Node* e = BddEnc_bdd_to_expr(bdd_enc, BddHandle(dd(), bdd_support(dd(), bdd.get())).get());
  return collect_support(e, Set_make_empty());
}

// Shares the expression node and copies the handle, so nothing is encoded again and a label
// without an expression copies to another one without.
AutomataLabel* AutomataBddLabel::copy_label() const {
  auto* l = new AutomataBddLabel(bdd_enc);
  l->expr = expr;
  l->bdd = bdd;
  return l;
}

// ---- creation by label type ----

AutomataLabel* automata_create_label(int label_type, BddEnc* bdd_enc) {
  switch (label_type) {
    case AUTOMATA_LABEL_BDD: return new AutomataBddLabel(bdd_enc);
    case AUTOMATA_LABEL_HYBRID:
      // Without an encoder the hybrid label gets no node manager, which its refusing set_expr
      // allows for.
      return AutomataHybridLabel_create(
          bdd_enc != nullptr ? PellumEnv_get<NodeMgr>(bdd_enc->environment(), ENV_NODE_MGR) : nullptr);
    default: break;
  }
  // Reporting the unknown type needs the encoder's environment, so a null encoder has to be caught
  // first.
  if (bdd_enc == nullptr) abstract_op("automata_create_label");
  unknown_label_type(bdd_enc->environment(), label_type);
}

AutomataLabel* automata_create_label_from_expr(int label_type, BddEnc* bdd_enc, Node* expr) {
  AutomataLabel* l = automata_create_label(label_type, bdd_enc);
  l->set_expr(expr);
  return l;
}

// ---- combinators ----

void AutomataLabelCombinator::finalize(void*) { delete this; }

AutomataLabelCombinator* automata_create_combinator(int label_type, PellumEnv* env) {
  if (label_type == AUTOMATA_LABEL_BDD) return new AutomataLabelCombinator(env, AUTOMATA_LABEL_BDD);
  if (label_type == AUTOMATA_LABEL_HYBRID) {
    StreamMgr_print_output(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "Feature not available.\n");
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s",
                            "automata_create_combinator");
  }
  unknown_label_type(env, label_type);
}

namespace {

// The combination of the pairs from position `it` on.
Set* combine_from(NodeMgr* nodes, PellumEnv* env, Set* pairs, Set_Iterator_t it) {
  Set* out = Set_make_empty();
  // Reached only when the whole input is empty, since the last pair is handled below without a
  // further call. The result is then an empty set, not a single case for all letters.
  if (Set_is_end_iter(it)) return out;
  Node* pair = Set_get_member(pairs, it);
  // Undoes the casts with which the cell was built: the label is in car, the destination in cdr.
  auto* l = reinterpret_cast<AutomataLabel*>(car(pair));
  auto* d = reinterpret_cast<AutomataLoc*>(cdr(pair));
  Set_Iterator_t next = Set_next_iter(it);
  if (Set_is_end_iter(next)) {
    // The last pair starts the split with (l, {d}) and (!l, {}). Neither half is tested for being
    // satisfiable; with more pairs, the outer levels drop an empty one when they intersect it.
    AutomataLocSet* with = AutomataLocSet_create(env);
    AutomataLocSet_add(with, d);
    // The label is copied because the output cells own their labels while the input keeps its own.
    // The cells come from NodeMgr_new_node, so each can be freed on its own later.
    out = Set_add_member(out, NodeMgr_new_node(nodes, CONS, reinterpret_cast<Node*>(l->copy_label()),
                                               reinterpret_cast<Node*>(with)));
    out = Set_add_member(out, NodeMgr_new_node(nodes, CONS, reinterpret_cast<Node*>(l->complement()),
                                               reinterpret_cast<Node*>(AutomataLocSet_create(env))));
    return out;
  }
  // Recursion depth equals the number of pairs, and n pairs give at most 2^n cases; dropping
  // unsatisfiable ones at each level keeps the number down.
  Set* rest = combine_from(nodes, env, pairs, next);
  AutomataLabel* not_l = l->complement();
  for (Set_Iterator_t r = Set_first_iter(rest); !Set_is_end_iter(r); r = Set_next_iter(r)) {
    Node* cell = Set_get_member(rest, r);
    auto* a = reinterpret_cast<AutomataLabel*>(car(cell));
    auto* dests = reinterpret_cast<AutomataLocSet*>(cdr(cell));
    // Each case splits on l. Pairs (x, 1) and (y, 2) give (y & x, {1, 2}), (y & !x, {2}), (!y & x,
    // {1}) and (!y & !x, {}). If y is the same as !x, only {2} and {1} remain.
    AutomataLabel* c = a->intersection(l);
    if (c->is_sat()) {
      // A copy is extended, since the negative half below still needs dests without d.
      AutomataLocSet* with = AutomataLocSet_copy(dests);
      AutomataLocSet_add(with, d);
      out = Set_add_member(out, NodeMgr_new_node(nodes, CONS, reinterpret_cast<Node*>(c),
                                                 reinterpret_cast<Node*>(with)));
    } else {
      AutomataLabel_destroy(c);
    }
    AutomataLabel* e = a->intersection(not_l);
    if (e->is_sat()) {
      // The negative half takes over dests itself, so the set must not be destroyed on this path.
      out = Set_add_member(out, NodeMgr_new_node(nodes, CONS, reinterpret_cast<Node*>(e),
                                                 reinterpret_cast<Node*>(dests)));
    } else {
      AutomataLabel_destroy(e);
      // No output cell took dests, and the positive half holds only a copy, so it is released
      // here.
      AutomataLocSet_destroy(dests);
    }
    // Both intersections are new labels, so the intermediate label and its cell can go once they
    // are made.
    AutomataLabel_destroy(a);
    NodeMgr_free_node(nodes, cell);
  }
  AutomataLabel_destroy(not_l);
  // Releases only the set; its cells, labels and location sets have been freed or handed on in the
  // loop.
  Set_release(rest);
  return out;
}

}  // namespace

Set* AutomataLabelCombinator_combine(AutomataLabelCombinator* self, Set* pairs) {
  PellumEnv* env = self->environment();
  return combine_from(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), env, pairs, Set_first_iter(pairs));
}

void AutomataLabelCombinator_destroy(AutomataLabelCombinator* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}
