// The scalar expression FSM. Creation copies the flat hierarchy, builds for
// every variable its init/invar/trans parts from the hierarchy's per-variable
// assignments and constraints, and re-assembles the FSM's INIT, INVAR and
// TRANS from the variable-free conjuncts and the parts. Every conjunct is
// kept once per section: a pointer-keyed table records in which section each
// conjunct was last kept, and a conjunct met again in the same section
// becomes TRUE (pruning). With sexp_inlining on, the three sections are then
// simplified by the equality inliner.
#include "checker/core/fsm/sexp/SexpFsm.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/PredicateNormaliser.h"
#include "checker/core/compile/compileLineScope.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/fsm/sexp/sexpFsmInt.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sexp/SexpInliner.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeAddressTable.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// The table of seen conjuncts: expression -> section in which it was last
// kept (0: never); a model files hundreds of thousands of conjuncts.
using SeenTable = NodeAddressTable<int>;

// Returns expr with the conjuncts already kept in this section replaced by TRUE, walking down
// through the AND nodes. For a AND (b AND a) in a fresh section, a and b are kept and the second a
// becomes TRUE. The section as a whole keeps its meaning only if all the pruned pieces are
// conjoined again, as sexp_fsm_init_owning does.
Node* prune(ExprMgr* em, SeenTable& seen, Node* expr, int section) {
  if (expr == nullptr) return ExprMgr_true(em);
  // The table is searched by this key, not by expr itself, so two conjuncts with the same key
  // count as the same one.
  Node* key = FlatHierarchy_conjunct_key(ExprMgr_get_node_manager(em), expr);
  const std::size_t slot = seen.slot(key);
  int& seen_in = seen.at_slot(slot);
  // This also cuts off a whole AND tree met a second time, without walking its conjuncts again.
  if (seen_in == section) return ExprMgr_true(em);
  // A leaf conjunct is recorded before it is returned, so its next occurrence in the section is
  // dropped. Only the last section is stored: a conjunct kept for INIT is still kept when it is
  // met under INVAR.
  if (node_get_type(expr) != AND) {
    seen_in = section;
    return expr;
  }
  // The recursion inserts into the same table, so seen_in must not be used from here on. The left
  // side goes first, so of two equal conjuncts the left one survives.
  Node* left = prune(em, seen, car(expr), section);
  Node* right = prune(em, seen, cdr(expr), section);
  *seen.find_at(slot, key) = section;  // (the table may have grown)
  return ExprMgr_and(em, left, right);
}

// The part of one section for a variable: TRUE AND constraints AND the
// assignment equality (when assigned).
Node* make_part(ExprMgr* em, NodeMgr* nodes, FlatHierarchy* fh, Node* key, Node* constraints, bool shared_eq) {
  // Starting from TRUE gives a variable with neither constraints nor an assignment a TRUE part
  // instead of null.
  Node* part = ExprMgr_true(em);
  if (constraints != nullptr) part = ExprMgr_and(em, part, constraints);
  Node* rhs = FlatHierarchy_lookup_assign(fh, key);
  if (rhs != nullptr) {
    // Nodes built next take the line of the assignment, not the line left by earlier work. The
    // caller's CompileLineScope puts the global back.
    pellum_yylineno = node_get_lineno(rhs);
    // The shared form looks up the one node for this key and right-hand side; the other makes a
    // fresh node on each call. The caller asks for sharing for the init part only.
    Node* eq = shared_eq ? NodeMgr_find_node(nodes, EQDEF, key, rhs)
                         : NodeMgr_new_node(nodes, EQDEF, key, rhs);
    part = ExprMgr_and(em, part, eq);
  }
  return part;
}

}  // namespace

// ---------------------------------------------------------------------------
// Triples

Node* sexp_fsm_make_triple(NodeMgr* nodes, Node* init, Node* invar, Node* trans) {
  // A triple is two cells, (init . (invar . trans)). The accessors and sexp_fsm_free_triple rely
  // on this shape, so they must change together.
  return NodeMgr_cons(nodes, init, NodeMgr_cons(nodes, invar, trans));
}

// Frees the two cells and leaves the three expressions alone, as other triples and the sections
// may point to them. A triple must therefore have one owner. Null is accepted, which lets deinit
// run on a record whose constant triple was never made.
void sexp_fsm_free_triple(NodeMgr* nodes, Node* triple) {
  if (triple == nullptr) return;
  // The inner cell is reached through the outer one, so it has to go first.
  NodeMgr_free_node(nodes, cdr(triple));
  NodeMgr_free_node(nodes, triple);
}

Node* sexp_fsm_triple_init(const Node* triple) { return car(triple); }
Node* sexp_fsm_triple_invar(const Node* triple) { return car(cdr(triple)); }
Node* sexp_fsm_triple_trans(const Node* triple) { return cdr(cdr(triple)); }

// The environment, and through it the expression and node managers, is reached by way of the
// symbol table. That is why a record waiting for its build must already have symb_table set.
PellumEnv* sexp_fsm_env(const SexpFsm* self) { return SymbTable_get_environment(self->symb_table); }

ExprMgr* sexp_fsm_expr_mgr(const SexpFsm* self) {
  return PellumEnv_get<ExprMgr>(sexp_fsm_env(self), ENV_EXPR_MANAGER);
}

NodeMgr* sexp_fsm_node_mgr(const SexpFsm* self) {
  return PellumEnv_get<NodeMgr>(sexp_fsm_env(self), ENV_NODE_MGR);
}

// ---------------------------------------------------------------------------
// Creation

namespace {

// Simplifies INVAR, INIT and TRANS of the FSM's hierarchy by the equalities the inliner finds. All
// three results are computed from the old sections before any is stored. The per-variable and
// constant triples are not touched, so with inlining on they still hold the conjuncts as pruned.
void inline_sections(SexpFsm* self) {
  SexpInliner* inliner = SexpInliner_create(self->symb_table, 0);
  FlatHierarchy* fh = self->hierarchy;
  SexpInlinerResult* invar = SexpInliner_inline(inliner, FlatHierarchy_get_invar(fh), nullptr);
  SexpInlinerResult* init = SexpInliner_inline(inliner, FlatHierarchy_get_init(fh), nullptr);
  // What was learnt from INIT holds in the initial states only, so it must not simplify TRANS. The
  // inliner is emptied and then given just the facts found in INVAR, which hold in every state.
  SexpInliner_clear_equivalences(inliner);
  SexpInliner_clear_invariants(inliner);
  SexpInliner_force_equivalences(inliner, SexpInlinerResult_get_equivalences(invar));
  SexpInliner_force_invariants(inliner, SexpInlinerResult_get_invariants(invar));
  SexpInlinerResult* trans = SexpInliner_inline(inliner, FlatHierarchy_get_trans(fh), nullptr);
  FlatHierarchy_set_invar(fh, SexpInlinerResult_get_result(invar));
  FlatHierarchy_set_init(fh, SexpInlinerResult_get_result(init));
  FlatHierarchy_set_trans(fh, SexpInlinerResult_get_result(trans));
  // The results are destroyed only after their equivalences, invariants and expressions have been
  // read.
  SexpInlinerResult_destroy(invar);
  SexpInlinerResult_destroy(init);
  SexpInlinerResult_destroy(trans);
  SexpInliner_destroy(inliner);
}

}  // namespace

// The caller keeps its hierarchy: the sections are rewritten in a copy.
void sexp_fsm_init(SexpFsm* self, FlatHierarchy* hierarchy, Set_t vars) {
  sexp_fsm_init_owning(self, FlatHierarchy_copy(hierarchy), vars);
}

// Takes over the hierarchy and rewrites its sections in place, so the caller must neither use it
// as the original nor destroy it. The order matters, since all pruning shares one table: the
// variables' parts come first, then the variable-free conjuncts, then the hierarchy's own
// sections. A conjunct stays where it is met first, and the final conjunction gathers everything
// again.
void sexp_fsm_init_owning(SexpFsm* self, FlatHierarchy* owned, Set_t vars) {
  SymbTable* st = FlatHierarchy_get_symb_table(owned);
  PellumEnv* env = SymbTable_get_environment(st);
  auto* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);

  self->symb_table = st;
  self->hierarchy = owned;
  // Read before the sections are replaced and written back at the very end.
  const bool circuit = FlatHierarchy_is_circuit(owned);
  // Frozen: copies of the FSM share it.
  self->vars = Set_freeze(Set_copy(vars));
  self->symbols = nullptr;
  // Taken from the option in force now. A build on first use sets the option back to its recorded
  // value around this call.
  self->inlining = get_sexp_inlining(env);
  // The boolean FSM's build sets this to true after this function returns, so the order of the two
  // must stay.
  self->is_boolean = false;
  self->triples = std::make_shared<SexpFsmTriples>(nodes);
  self->triples->reserve(static_cast<std::size_t>(Set_get_size(self->vars)));

  FlatHierarchy* fh = self->hierarchy;
  SeenTable seen;
  // About three parts a variable and the conjuncts each holds.
  seen.reserve(4 * static_cast<std::size_t>(Set_get_size(self->vars)));
  // Each conjunct is kept under the first variable whose constraints hold
  // it (the later ones are pruned as seen): where the hierarchy can, it
  // gives each variable only the conjuncts it is the first variable of,
  // without filing every conjunct under every variable of its cone.
  FlatHierarchyFirstVarParts first_parts;
  // When this returns false, first_parts is not used and the loop looks the constraints up key by
  // key.
  const bool at_first_vars = FlatHierarchy_constraints_at_first_vars(fh, self->vars, first_parts);
  for (Set_Iterator_t it = Set_first_iter(self->vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* var = Set_get_member(self->vars, it);
    // Initial, current and next value of a variable are filed under three keys: SMALLINIT(var),
    // var and next(var). Index 0, 1 and 2 mean INIT, INVAR and TRANS in keys, constraints and
    // first_parts alike.
    Node* init_var = NodeMgr_find_node(nodes, SMALLINIT, var, nullptr);
    Node* next_var = ExprMgr_next(em, var, st);
    Node* keys[3] = {init_var, var, next_var};
    Node* constraints[3] = {};
    Node* init_part;
    Node* invar_part;
    Node* trans_part;
    {
      CompileLineScope line(nullptr);  // (restores the line the nodes built here set)
      if (at_first_vars) {
        const std::array<Node*, 3>& mine = first_parts[var];
        for (int i = 0; i < 3; ++i) constraints[i] = mine[i];
      } else {
        for (int i = 0; i < 3; ++i) constraints[i] = FlatHierarchy_lookup_constraints(fh, keys[i]);
      }
      init_part = make_part(em, nodes, fh, init_var, constraints[0], true);
      invar_part = make_part(em, nodes, fh, var, constraints[1], false);
      trans_part = make_part(em, nodes, fh, next_var, constraints[2], false);
    }
    // Because of the pruning, a triple need not hold every conjunct that mentions its variable. If
    // c constrains both x and y in INVAR and x comes first, c may be TRUE in y's part.
    init_part = prune(em, seen, init_part, INIT);
    invar_part = prune(em, seen, invar_part, INVAR);
    trans_part = prune(em, seen, trans_part, TRANS);
    self->triples->add(var, sexp_fsm_make_triple(nodes, init_part, invar_part, trans_part));
  }

  // Variable-free conjuncts.
  Node* c_invar = FlatHierarchy_get_constant_constraints(fh, INVAR);
  Node* c_init = FlatHierarchy_get_constant_constraints(fh, INIT);
  Node* c_trans = FlatHierarchy_get_constant_constraints(fh, TRANS);
  // The constant conjuncts are pruned after the variables' parts, so one already held by a part is
  // reduced to TRUE here.
  c_invar = prune(em, seen, c_invar != nullptr ? c_invar : ExprMgr_true(em), INVAR);
  c_init = prune(em, seen, c_init != nullptr ? c_init : ExprMgr_true(em), INIT);
  c_trans = prune(em, seen, c_trans != nullptr ? c_trans : ExprMgr_true(em), TRANS);
  self->const_triple = sexp_fsm_make_triple(nodes, c_init, c_invar, c_trans);

  // The hierarchy's own sections, pruned against the same table.
  Node* init = prune(em, seen, FlatHierarchy_get_init(fh), INIT);
  // Conjuncts already held by a triple drop out here and come back through the conjunctions below.
  // With INVAR p AND q and q kept in x's part, this leaves p, and adding x's triple restores q.
  Node* invar = prune(em, seen, FlatHierarchy_get_invar(fh), INVAR);
  Node* trans = prune(em, seen, FlatHierarchy_get_trans(fh), TRANS);

  init = ExprMgr_and_nil(em, init, c_init);
  invar = ExprMgr_and_nil(em, invar, c_invar);
  trans = ExprMgr_and_nil(em, trans, c_trans);
  // Adds the parts in the order of the variable set, the same order in which they were pruned.
  for (Set_Iterator_t it = Set_first_iter(self->vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* triple = self->triples->find(Set_get_member(self->vars, it));
    if (triple == nullptr) continue;
    init = ExprMgr_and_nil(em, init, sexp_fsm_triple_init(triple));
    invar = ExprMgr_and_nil(em, invar, sexp_fsm_triple_invar(triple));
    trans = ExprMgr_and_nil(em, trans, sexp_fsm_triple_trans(triple));
  }
  FlatHierarchy_set_init(fh, init);
  FlatHierarchy_set_invar(fh, invar);
  FlatHierarchy_set_trans(fh, trans);

  // Runs last because the inliner reads the reassembled sections from the hierarchy.
  if (self->inlining) inline_sections(self);
  // The sections regrouped and inlined are a circuit's still: the machine of
  // a circuit keeps the mark (a product with another machine takes it away).
  FlatHierarchy_set_circuit(fh, circuit);
}

// The hierarchy stays the caller's; the new FSM works on a copy of it.
SexpFsm* SexpFsm_create(FlatHierarchy* hierarchy, Set_t vars) {
  assert(hierarchy != nullptr && "SexpFsm_create: a hierarchy is required");
  auto* self = new SexpFsm();
  sexp_fsm_init(self, hierarchy, vars);
  return self;
}

// The FSM takes over the hierarchy and destroys it in deinit, which saves the copy made by
// SexpFsm_create.
SexpFsm* SexpFsm_create_owning(FlatHierarchy* hierarchy, Set_t vars) {
  assert(hierarchy != nullptr && "SexpFsm_create_owning: a hierarchy is required");
  auto* self = new SexpFsm();
  sexp_fsm_init_owning(self, hierarchy, vars);
  return self;
}

// ---------------------------------------------------------------------------
// Copy and destruction

SexpFsmTriples::~SexpFsmTriples() {
  // Frees the cells through the node manager kept at construction, so that manager has to outlive
  // the last FSM sharing this table.
  by_var_.for_each([this](const Node* /*var*/, Node* triple) { sexp_fsm_free_triple(nodes_, triple); });
}

void SexpFsmTriples::add(const Node* var, Node* triple) {
  // Indexing creates an empty slot for a new variable. A filled slot means the variable was added
  // twice, and overwriting it would lose the cells of the first triple.
  Node*& slot = by_var_[var];
  assert(slot == nullptr && "SexpFsmTriples: a variable has one triple");
  slot = triple;
}

// Copies a machine that is already built; copy() handles one still waiting. The hierarchy is
// duplicated because its sections may be replaced in either FSM, while the table of triples is
// shared and must not be changed in place. The list of symbols is left out and made again on
// demand.
SexpFsm::SexpFsm(const SexpFsm& other)
    : Object(other),
      symb_table(other.symb_table),
      hierarchy(FlatHierarchy_copy(other.hierarchy)),
      vars(Set_copy(Set_freeze(other.vars))),  // shared by both until one changes it
      symbols(nullptr),
      triples(other.triples),
      const_triple(nullptr),
      inlining(other.inlining),
      is_boolean(other.is_boolean) {
  // Each FSM frees its constant triple in deinit, so the copy needs cells of its own around the
  // same expressions.
  const_triple =
      sexp_fsm_make_triple(sexp_fsm_node_mgr(&other), sexp_fsm_triple_init(other.const_triple),
                           sexp_fsm_triple_invar(other.const_triple), sexp_fsm_triple_trans(other.const_triple));
}

Object* SexpFsm::copy() const {
  // A copy of a record not built yet waits for the same build.
  if (pending_build) {
    auto* c = new SexpFsm();
    copy_unbuilt_into(c);
    return c;
  }
  return new SexpFsm(*this);
}

// Hands over only what can be answered before the build. A derived record adds its own fields, as
// the boolean one does with its encoding and layer.
void SexpFsm::copy_unbuilt_into(SexpFsm* c) const {
  assert(pending_build);
  c->symb_table = symb_table;
  c->vars = Set_copy(Set_freeze(vars));
  c->inlining = inlining;
  c->is_boolean = is_boolean;
  // The copied function holds the same shared build data, so whichever record is used first builds
  // the machine and the others take copies of it.
  c->pending_build = pending_build;
}

// Releases what the FSM owns and nulls the pointers. The symbol table is not owned, and is needed
// at the start to reach the node manager.
void SexpFsm::deinit() {
  NodeMgr* nodes = sexp_fsm_node_mgr(this);
  sexp_fsm_free_triple(nodes, const_triple);
  const_triple = nullptr;
  // Drops this FSM's hold only; the cells are freed when the last FSM sharing the table lets go.
  triples.reset();
  FlatHierarchy_destroy(hierarchy);
  hierarchy = nullptr;
  Set_release(vars);
  vars = nullptr;
  if (symbols != nullptr) NodeSeq_destroy(symbols);
  symbols = nullptr;
  for (NodeSeq* list : retired_symbols) NodeSeq_destroy(list);
  retired_symbols.clear();
}

void SexpFsm::finalize(void* /*arg*/) {
  deinit();
  delete this;
}

// The copy is made by the object's own copy(), so a boolean FSM passed here yields a boolean FSM.
SexpFsm* SexpFsm_copy(const SexpFsm* self) {
  assert(self != nullptr && "SexpFsm_copy: null FSM");
  return static_cast<SexpFsm*>(Object_copy(self));
}

void SexpFsm_destroy(SexpFsm* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

// Normalises the predicates in the sections, input constraints and fairness lists of a copy,
// leaving self unchanged. The triples of the copy are those of self, not normalised. The caller
// owns the result.
SexpFsm* SexpFsm_create_predicate_normalised_copy(const SexpFsm* self,
                                                  PredicateNormaliser* normaliser) {
  SexpFsm* copy = SexpFsm_copy(self);
  copy->complete();  // (a copy of a machine built on first use)
  FlatHierarchy* fh = copy->hierarchy;
  FlatHierarchy_set_init(fh, PredicateNormaliser_normalise_expr(normaliser, FlatHierarchy_get_init(fh)));
  FlatHierarchy_set_invar(fh, PredicateNormaliser_normalise_expr(normaliser, FlatHierarchy_get_invar(fh)));
  FlatHierarchy_set_trans(fh, PredicateNormaliser_normalise_expr(normaliser, FlatHierarchy_get_trans(fh)));
  FlatHierarchy_set_input(fh, PredicateNormaliser_normalise_expr(normaliser, FlatHierarchy_get_input(fh)));
  FlatHierarchy_set_justice(fh,
                            PredicateNormaliser_normalise_expr(normaliser, FlatHierarchy_get_justice(fh)));
  FlatHierarchy_set_compassion(
      fh, PredicateNormaliser_normalise_expr(normaliser, FlatHierarchy_get_compassion(fh)));
  return copy;
}

// ---------------------------------------------------------------------------
// Getters

SymbTable* SexpFsm_get_symb_table(const SexpFsm* self) { return self->symb_table; }
// Needs no build: the variables are set when the record is created. The set remains the FSM's.
Set_t SexpFsm_get_vars(const SexpFsm* self) { return self->vars; }

namespace {

// Every getter of a section goes through here, since a record made for first use has no hierarchy
// until complete() has run. The first such call may therefore be costly, and it can raise the
// errors of the build.
FlatHierarchy* built_hierarchy(const SexpFsm* self) {
  self->complete();
  return self->hierarchy;
}

}  // namespace

FlatHierarchy* SexpFsm_get_hierarchy(const SexpFsm* self) { return built_hierarchy(self); }
Node* SexpFsm_get_init(const SexpFsm* self) { return FlatHierarchy_get_init(built_hierarchy(self)); }
Node* SexpFsm_get_invar(const SexpFsm* self) { return FlatHierarchy_get_invar(built_hierarchy(self)); }
Node* SexpFsm_get_trans(const SexpFsm* self) { return FlatHierarchy_get_trans(built_hierarchy(self)); }
Node* SexpFsm_get_input(const SexpFsm* self) { return FlatHierarchy_get_input(built_hierarchy(self)); }
Node* SexpFsm_get_justice(const SexpFsm* self) { return FlatHierarchy_get_justice(built_hierarchy(self)); }
Node* SexpFsm_get_compassion(const SexpFsm* self) { return FlatHierarchy_get_compassion(built_hierarchy(self)); }

namespace {

// The variable must belong to the FSM; SexpFsm_has_var_triple tests that beforehand.
Node* var_triple(const SexpFsm* self, Node* var) {
  self->complete();
  Node* triple = self->triples->find(var);
  assert(triple != nullptr && "SexpFsm: the variable does not belong to the FSM");
  return triple;
}

}  // namespace

Node* SexpFsm_get_var_init(const SexpFsm* self, Node* var) {
  return sexp_fsm_triple_init(var_triple(self, var));
}
Node* SexpFsm_get_var_invar(const SexpFsm* self, Node* var) {
  return sexp_fsm_triple_invar(var_triple(self, var));
}
Node* SexpFsm_get_var_trans(const SexpFsm* self, Node* var) {
  return sexp_fsm_triple_trans(var_triple(self, var));
}
// Triples have no input part, so the answer is TRUE for any variable and no build is needed. Input
// constraints are found only through SexpFsm_get_input.
Node* SexpFsm_get_var_input(const SexpFsm* self, Node* /*var*/) {
  return ExprMgr_true(sexp_fsm_expr_mgr(self));
}

NodeSeq* SexpFsm_get_vars_list(const SexpFsm* self) { return Set_to_list(self->vars); }

// Whether every symbol of the list is still declared: a define of a layer
// that was there when the list was built (a checking command's temporary
// layer) may be gone, and a trace over it would be refused.
static bool all_symbols_declared(const SymbTable* st, NodeSeq* list) {
  for (NodeSeqIter it = NodeSeq_get_first_iter(list); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    if (!SymbTable_is_symbol_declared(st, NodeSeq_get_elem_at(list, it))) return false;
  }
  return true;
}

// Returns the variables followed by the defines of the symbol table, built once and then reused.
// The list belongs to the FSM, so the caller must not destroy it.
NodeSeq* SexpFsm_get_symbols_list(SexpFsm* self) {
  if (self->symbols != nullptr) {
    if (all_symbols_declared(self->symb_table, self->symbols)) return self->symbols;
    // An earlier caller may still hold the old list, so it is set aside until deinit instead of
    // being destroyed. If d is removed after [x, d] was returned, the next call builds [x] and the
    // old list stays readable.
    self->retired_symbols.push_back(self->symbols);
    self->symbols = nullptr;
  }
  // The defines are appended to a copy, which keeps them out of the list obtained from the
  // variable set.
  self->symbols = NodeSeq_copy(Set_to_list(self->vars));
  SymbTableIter iter;
  SymbTable_gen_iter(self->symb_table, &iter, STT_DEFINE);
  for (; !SymbTable_iter_is_end(self->symb_table, &iter); SymbTable_iter_next(self->symb_table, &iter)) {
    NodeSeq_append(self->symbols, SymbTable_iter_get_symbol(self->symb_table, &iter));
  }
  return self->symbols;
}

bool SexpFsm_is_boolean(const SexpFsm* self) { return self->is_boolean; }

// (Only a circuit's machines wait for their first use.)
bool SexpFsm_is_circuit(const SexpFsm* self) {
  return self->pending_build ? true : FlatHierarchy_is_circuit(self->hierarchy);
}

bool SexpFsm_has_var_triple(const SexpFsm* self, Node* var) {
  self->complete();
  return self->triples->find(var) != nullptr;
}

// Tests the form only: the four formulae must be absent or literally TRUE and both fairness lists
// null. A formula that is valid but written otherwise gives false. Reading the sections completes
// a waiting build.
bool SexpFsm_is_syntactically_universal(const SexpFsm* self) {
  ExprMgr* em = sexp_fsm_expr_mgr(self);
  auto absent_or_true = [em](Node* e) { return e == nullptr || ExprMgr_is_true(em, e); };
  return absent_or_true(SexpFsm_get_init(self)) && absent_or_true(SexpFsm_get_invar(self)) &&
         absent_or_true(SexpFsm_get_trans(self)) && absent_or_true(SexpFsm_get_input(self)) &&
         SexpFsm_get_justice(self) == nullptr && SexpFsm_get_compassion(self) == nullptr;
}

// ---------------------------------------------------------------------------
// Synchronous product and self-check

namespace {

// Conjoins two triples part by part, or copies the only one present. The result always has new
// cells, so both arguments stay with their owners and can be freed independently.
Node* triple_product(ExprMgr* em, NodeMgr* nodes, Node* a, Node* b) {
  if (a != nullptr && b != nullptr) {
    return sexp_fsm_make_triple(
        nodes, ExprMgr_and_nil(em, sexp_fsm_triple_init(a), sexp_fsm_triple_init(b)),
        ExprMgr_and_nil(em, sexp_fsm_triple_invar(a), sexp_fsm_triple_invar(b)),
        ExprMgr_and_nil(em, sexp_fsm_triple_trans(a), sexp_fsm_triple_trans(b)));
  }
  Node* one = a != nullptr ? a : b;
  if (one != nullptr) {
    return sexp_fsm_make_triple(nodes, sexp_fsm_triple_init(one), sexp_fsm_triple_invar(one),
                                sexp_fsm_triple_trans(one));
  }
  return sexp_fsm_make_triple(nodes, ExprMgr_true(em), ExprMgr_true(em), ExprMgr_true(em));
}

}  // namespace

// Turns self into the product and leaves the contents of other as they were. Both must be built
// first, as their triples and hierarchies are read directly.
void SexpFsm_apply_synchronous_product(SexpFsm* self, const SexpFsm* other) {
  self->complete();
  other->complete();
  ExprMgr* em = sexp_fsm_expr_mgr(self);
  NodeMgr* nodes = sexp_fsm_node_mgr(self);

  // The loop below runs over this union. For {x, y} and {y, z}, x takes self's triple, z takes
  // other's, and y gets the conjunction of both.
  self->vars = Set_freeze(Set_union(self->vars, other->vars));
  if (self->symbols != nullptr) {
    // A list returned earlier by SexpFsm_get_symbols_list is no longer valid after the product.
    NodeSeq_destroy(self->symbols);
    self->symbols = nullptr;
  }

  // The old constant triple is an input of the product, so it is freed only after the new one
  // exists.
  Node* old_const = self->const_triple;
  self->const_triple = triple_product(em, nodes, old_const, other->const_triple);
  sexp_fsm_free_triple(nodes, old_const);

  // New triples of its own: the old ones go with their last holder.
  auto product = std::make_shared<SexpFsmTriples>(nodes);
  product->reserve(static_cast<std::size_t>(Set_get_size(self->vars)));
  for (Set_Iterator_t it = Set_first_iter(self->vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* var = Set_get_member(self->vars, it);
    product->add(var, triple_product(em, nodes, self->triples->find(var), other->triples->find(var)));
  }
  // Replacing the pointer instead of editing the table leaves copies of self with the triples they
  // had.
  self->triples = std::move(product);

  // The sections are combined by the merge and not reassembled from the new triples.
  FlatHierarchy_merge(self->hierarchy, other->hierarchy);
}

// Checks the hierarchy, then that its variables are all among the FSM's. The FSM may have further
// variables that the hierarchy does not list.
void SexpFsm_self_check(const SexpFsm* self) {
  self->complete();
  FlatHierarchy_self_check(self->hierarchy);
  Set_t hier_vars = FlatHierarchy_get_vars(self->hierarchy);
  if (!Set_contains(self->vars, hier_vars)) {
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(sexp_fsm_env(self), ENV_ERROR_MANAGER),
                            "SexpFsm failed self-check.");
  }
}
