// Compositional problems (see CrmcData.h).
//
// Sub-goal of a node with formula G P: NOT(past UNTIL (current AND NOT P)),
// where "current" conjoins the zero-delay premises that depend on the node
// again (circular) and "past" conjoins those and the unit-delay premises:
// P must hold at every step before which the past premises have always held
// and at which the current ones hold. The other zero-delay premises are
// global assumptions: split into an initial condition, an invariant, a
// transition relation and justice constraints where their shape allows,
// and a residual LTL formula whose tableau joins the assumptions' machine.
#include "engines/core/crmc/CrmcData.h"

#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/compileCone.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/writers/compileWrite.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/ltl/ltl2smv/ltl2smv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/LogicRecognizer.h"
#include "checker/core/wff/Wff.h"
#include "engines/core/crmc/ProofGraph.h"

namespace {

constexpr const char* kSource = "core/crmc/CrmcData";
// The same names identify the layers in the symbol table and in the encodings, so commit_layer and
// remove_layer can ask each encoding by name whether it holds the layer.
constexpr char kGammaLayer[] = "___CRMC_GAMMA_LAYER___";
constexpr char kDetLayer[] = "___CRMC_DET_LAYER___";
constexpr char kArtifacts[] = "Artifacts Class";
constexpr char kSeparator[] = "===========================================================================\n";

SymbTable* st_of(const CrmcData* d) { return SexpFsm_get_symb_table(d->model_fsm); }

// A syntactic test: it recognises the constant TRUE, not formulas that merely happen to be valid.
// Null counts as not true, so build_gamma tests for null separately.
bool is_true(Node* e) { return e != nullptr && node_get_type(e) == TRUEEXP; }

bool propositional(PellumEnv* env, Node* f) {
  auto* logic = PellumEnv_get<MasterLogicRecognizer>(env, ENV_MASTER_LOGIC_RECOGNIZER);
  return logic->recognize(f, nullptr) == LOGIC_PROPOSITIONAL;
}

// The property's formula, flattened; invariants as G p.
Node* formula_of(CrmcData* d, Prop* p) {
  Node* f = Prop_get_flattened_expr(p, st_of(d));
  // Wrapping an invariant p as G p gives both property types one shape, so generate can later take
  // car of the formula as P without asking for the type again.
  if (Prop_get_type(p) == Prop_Invar) f = NodeMgr_find_node(nodes_of(d->env), OP_GLOBAL, f, nullptr);
  return f;
}

// The kinds that convert_x_to_next hands back unchanged instead of descending into car and cdr and
// rebuilding the node.
bool is_leaf(int t) {
  switch (t) {
    case ATOM: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC:
    case NUMBER_REAL: case NUMBER_EXP: case TRUEEXP: case FALSEEXP: case FAILURE: case UWCONST: case SWCONST:
      return true;
    default: return false;
  }
}

// Decides whether the body of a G can become a TRANS constraint. p -> X q passes; X X p fails,
// because a transition relation relates just the current state and the next one.
bool is_transition_formula(PellumEnv* env, Node* f) {
  // NOT has no right child, so the recursion on cdr arrives here with null, which has to count as
  // acceptable.
  if (f == nullptr) return true;
  switch (node_get_type(f)) {
    case TRUEEXP: case FALSEEXP: case ATOM: case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: case UWCONST: case SWCONST: case DOT: case ARRAY:
    case BIT: case FAILURE: case BIT_SELECTION:
    case EQUAL: case NOTEQUAL: case LT: case GT: case LE: case GE:
      return true;
    case IMPLIES: case IFF: case OR: case XOR: case XNOR: case AND: case NOT:
      return is_transition_formula(env, car(f)) && is_transition_formula(env, cdr(f));
    case OP_NEXT: case NEXT:
      return propositional(env, car(f));
    default: return false;
  }
}

// Turns the X of LTL into the next operator of a transition relation: p -> X q becomes p ->
// next(q). Inner nodes are rebuilt from their converted children.
Node* convert_x_to_next(CrmcData* d, Node* f) {
  if (f == nullptr) return nullptr;
  const int t = node_get_type(f);
  if (t == OP_NEXT) return ExprMgr_next(exprs_of(d->env), convert_x_to_next(d, car(f)), st_of(d));
  switch (t) {
    // decompose_gamma calls this after is_transition_formula has accepted the body, so meeting one
    // of these operators means that the two functions no longer agree on what they admit.
    case SINCE: case UNTIL: case OP_GLOBAL: case OP_FUTURE: case OP_PREC: case OP_NOTPRECNOT:
    case OP_HISTORICAL: case OP_ONCE:
      Utils_stop_invalid_code(kSource, __LINE__, "_convert_X_to_next");
    default: break;
  }
  if (is_leaf(t)) return f;
  Node* r = convert_x_to_next(d, cdr(f));
  Node* l = convert_x_to_next(d, car(f));
  return NodeMgr_find_node(nodes_of(d->env), t, l, r);
}

// The first three parts are conjunctions and start as TRUE; justice is a cons list of conditions
// and starts empty.
struct Gamma {
  Node* init;
  Node* invar;
  Node* trans;
  Node* justice = nullptr;
};

// Splits f into the parts of g; the residual.
Node* decompose_gamma(CrmcData* d, Gamma& g, Node* f) {
  if (f == nullptr) return nullptr;
  ExprMgr* em = exprs_of(d->env);
  // A formula without temporal operators speaks about the first state alone, hence INIT. The TRUE
  // returned here and below tells the caller that nothing is left for the tableau.
  if (propositional(d->env, f)) {
    g.init = ExprMgr_and(em, g.init, f);
    return ExprMgr_true(em);
  }
  const int t = node_get_type(f);
  // Conjuncts are sorted independently. For p & (G q & F r), p goes to init, q goes to invar, and
  // F r comes back as the residual.
  if (t == AND) {
    Node* r = decompose_gamma(d, g, cdr(f));
    Node* l = decompose_gamma(d, g, car(f));
    return ExprMgr_and(em, l, r);
  }
  if (t != OP_GLOBAL) return f;
  Node* body = car(f);
  // This test has to precede the transition test, which would accept a propositional body too and
  // file it under TRANS instead of INVAR.
  if (propositional(d->env, body)) {
    g.invar = ExprMgr_and(em, g.invar, body);
    return ExprMgr_true(em);
  }
  if (is_transition_formula(d->env, body)) {
    g.trans = ExprMgr_and(em, g.trans, convert_x_to_next(d, body));
    return ExprMgr_true(em);
  }
  // G F p says that p holds infinitely often, which is what a justice constraint states, so it
  // needs no tableau.
  if (node_get_type(body) == OP_FUTURE && propositional(d->env, car(body))) {
    g.justice = NodeMgr_cons(nodes_of(d->env), car(body), g.justice);
    return ExprMgr_true(em);
  }
  // G G f equals G f, so the outer operator is dropped and the inner formula tried again. Other
  // bodies stay whole: G (p & F q) is not split and goes to the residual.
  if (node_get_type(body) == OP_GLOBAL) return decompose_gamma(d, g, body);
  return f;
}

// The boolean encoding comes first because the BE and BDD encodings build on its bits. The occurs
// tests allow a repeated call for a layer that is already partly committed. Without a BDD encoding
// nothing is committed, not even to be_enc, since the boolean encoding is reached through the BDD
// one.
void commit_layer(BddEnc* bdd_enc, BeEnc* be_enc, const char* name) {
  if (bdd_enc == nullptr) return;
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(bdd_enc);
  if (!BaseEnc_layer_occurs(bool_enc, name)) BaseEnc_commit_layer(bool_enc, name);
  if (be_enc != nullptr && !BaseEnc_layer_occurs(be_enc, name)) BaseEnc_commit_layer(be_enc, name);
  if (!BaseEnc_layer_occurs(bdd_enc, name)) BaseEnc_commit_layer(bdd_enc, name);
}

// Undoes commit_layer from the other end: the client encodings first, then the boolean one, and
// the symbol table last, when no encoding holds the layer any more. A null layer was never
// created, so nothing is to be undone.
void remove_layer(CrmcData* d, SymbLayer* layer, const char* name) {
  if (layer == nullptr) return;
  if (d->be_enc != nullptr && BaseEnc_layer_occurs(d->be_enc, name)) BaseEnc_remove_layer(d->be_enc, name);
  if (d->bdd_enc != nullptr) {
    if (BaseEnc_layer_occurs(d->bdd_enc, name)) BaseEnc_remove_layer(d->bdd_enc, name);
    BoolEnc* bool_enc = BoolEncClient_get_bool_enc(d->bdd_enc);
    if (BaseEnc_layer_occurs(bool_enc, name)) BaseEnc_remove_layer(bool_enc, name);
  }
  // build_be puts the determinisation layer into this class while build_gamma does not do so with
  // its own, so membership is asked before removal.
  if (SymbTable_class_contains_layer(st_of(d), name, kArtifacts)) {
    SymbTable_remove_layer_from_class(st_of(d), name, kArtifacts);
  }
  SymbTable_remove_layer(st_of(d), layer);
}

// Works from d->global alone and does not read the cone, so the machine stays usable when the
// depth grows and need not be rebuilt.
void build_gamma(CrmcData* d) {
  ExprMgr* em = exprs_of(d->env);
  SymbTable* st = st_of(d);
  // Variables are taken from the whole conjunction before it is split, so those of the absorbed
  // parts and those of the residual are declared alike.
  Set_t vars = Compile_get_expr_vars(st, d->global, nullptr);
  Gamma g{ExprMgr_true(em), ExprMgr_true(em), ExprMgr_true(em)};
  Node* residual = decompose_gamma(d, g, d->global);
  FlatHierarchy* fh = FlatHierarchy_create_from_members(st, g.init, g.invar, g.trans, ExprMgr_true(em), g.justice,
                                                        nullptr);
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    FlatHierarchy_add_var(fh, Set_get_member(vars, it));
  }
  Set_release(vars);
  // Without a residual there is no tableau, and gamma_layer stays null; remove_layer and build_be
  // read that null as "no layer".
  if (residual != nullptr && !is_true(residual)) {
    d->gamma_layer = SymbTable_create_layer(st, kGammaLayer, SYMB_LAYER_POS_BOTTOM);
    Ltl_spec_to_hierarchy(d->env, residual, nullptr, Ltl2smv_translate, d->gamma_layer, fh);
    // The tableau's variables live in this layer, so the encodings need it before they can
    // represent the machine. The call does nothing while bdd_enc is null.
    commit_layer(d->bdd_enc, d->be_enc, kGammaLayer);
  }
  d->gamma_fsm = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  FlatHierarchy_destroy(fh);
}

void build_problem_fsm(CrmcData* d) {
  // A problem without a sub-goal gets no machine and an existing machine is kept, so the getters
  // can call this each time. After a depth increase the pointer is null again and the machine is
  // rebuilt.
  if (d->status != CRMC_GENERATED || d->problem_fsm != nullptr) return;
  auto* fh = SexpFsm_get_hierarchy(d->model_fsm);
  SymbTable* st = st_of(d);
  // The cone starts from the property's own formula, not from the sub-goal or the premises.
  // coi_fixpoint is written here and read by CrmcData_increase_coi_depth to stop deepening.
  Set_t cone = Compile_get_expr_cone(st, fh, d->formula, d->coi_depth, &d->coi_fixpoint);
  d->coi = Set_union(d->coi, cone);
  Set_release(cone);
  if (opt_verbose_level_above(d->env, 1)) {
    Logger* log = PellumEnv_get<Logger>(d->env, ENV_LOGGER);
    Logger_log(log, "The COI(%d) is : ", d->coi_depth);
    Set_print(PellumEnv_get<MasterPrinter>(d->env, ENV_WFF_PRINTER), Logger_get_stream(log), d->coi, nullptr, nullptr);
    Logger_log(log, "\n");
  }
  d->problem_fsm = FsmBuilder_create_scalar_sexp_fsm(builder_of(d->env), fh, d->coi);
  if (is_true(d->global)) return;
  if (d->gamma_fsm == nullptr) build_gamma(d);
  // The product is how the global assumptions reach the problem: it adds their constraints and
  // variables, including variables outside the cone.
  SexpFsm_apply_synchronous_product(d->problem_fsm, d->gamma_fsm);
}

void log_obligation(CrmcData* d) {
  if (!PellumEnv_has_value(d->env, ENV_TRACE_MGR)) return;
  Logger* log = PellumEnv_get<Logger>(d->env, ENV_LOGGER);
  MasterPrinter* wff = PellumEnv_get<MasterPrinter>(d->env, ENV_WFF_PRINTER);
  // The log shows the assumptions as the left side of an implication, whereas the machines carry
  // them as constraints; d->subgoal is left without the implication.
  Node* obligation = is_true(d->global) ? d->subgoal
                                        : NodeMgr_find_node(nodes_of(d->env), IMPLIES, d->global, d->subgoal);
  Logger_log(log, "%s", kSeparator);
  Logger_log(log, "The proof sub goal generated is the following\n");
  Logger_nlog(log, wff, "%N", obligation);
  Logger_log(log, "\n%s", kSeparator);
}

// The first check that fails sets the status and leaves the sub-goal at its initial TRUE, so the
// status has to be read before the sub-goal is used.
void generate(CrmcData* d) {
  const PropType type = Prop_get_type(d->prop);
  if (type != Prop_Ltl && type != Prop_Invar) {
    d->status = CRMC_NOT_LTL_OR_INVAR;
    return;
  }
  if (Prop_get_status(d->prop) == Prop_True || Prop_get_status(d->prop) == Prop_False) {
    d->status = CRMC_ALREADY_DECIDED;
    return;
  }
  Node* name = Prop_get_name(d->prop);
  if (name == nullptr) {
    d->status = CRMC_UNNAMED;
    return;
  }
  ProofNode* node = d->graph->find(name);
  if (node == nullptr) {
    d->status = CRMC_NOT_A_NODE;
    return;
  }
  if (node->assumption) {
    d->status = CRMC_ASSUMPTION;
    return;
  }
  ExprMgr* em = exprs_of(d->env);
  auto* db = PellumEnv_get<PropDb>(d->env, ENV_PROP_DB);
  d->formula = formula_of(d, d->prop);
  for (const ProofArc& a : node->arcs) {
    // The lookup is not checked, because Crmc_build_proof_graph admits as nodes just names that
    // the property database knows.
    Node* premise = formula_of(d, PropDb_get_prop_at_index(db, PropDb_get_prop_name_index(db, a.target)));
    if (!a.zero_delay) {
      // A premise that leads back to this node, over arcs of either kind, cannot be assumed
      // outright without arguing in a circle. If p uses q and q uses (p), then q is such a premise
      // of p.
      d->past = ExprMgr_and(em, d->past, premise);
    } else if (ProofGraph_reaches(d->graph, a.target, name)) {
      d->current = ExprMgr_and(em, d->current, premise);
      d->past = ExprMgr_and(em, d->past, premise);
    } else {
      d->global = ExprMgr_and(em, d->global, premise);
    }
  }
  // With neither circular nor unit-delay premises the property is checked as it stands, whatever
  // its LTL shape; the demand for G P applies to the other branch alone.
  if (is_true(d->current) && is_true(d->past)) {
    d->subgoal = d->formula;
  } else {
    // Circular reasoning needs the node's formula to be G P.
    if (node_get_type(d->formula) != OP_GLOBAL) {
      StreamMgr_nprint_error(PellumEnv_get<StreamMgr>(d->env, ENV_STREAM_MANAGER),
                             PellumEnv_get<MasterPrinter>(d->env, ENV_WFF_PRINTER),
                             "The property \"%N\" is not of the form G P: its circular sub-goal cannot be built.\n",
                             name);
      d->status = CRMC_NOT_GLOBALLY;
      return;
    }
    NodeMgr* nm = nodes_of(d->env);
    Node* not_p = NodeMgr_find_node(nm, NOT, car(d->formula), nullptr);
    // A TRUE conjunct is left out. With one unit-delay premise A, the sub-goal of G p is NOT(A
    // UNTIL NOT p); with one circular zero-delay premise B it is NOT(B UNTIL (B AND NOT p)).
    Node* target = is_true(d->current) ? not_p : NodeMgr_find_node(nm, AND, d->current, not_p);
    d->subgoal = NodeMgr_find_node(nm, NOT, NodeMgr_find_node(nm, UNTIL, d->past, target), nullptr);
  }
  log_obligation(d);
  d->status = CRMC_GENERATED;
}

// INIT, INVAR or TRANS without its assignment conjuncts.
Node* strip_assignments(CrmcData* d, Node* e) {
  ExprMgr* em = exprs_of(d->env);
  // EQDEF marks an assignment; it becomes TRUE, the neutral element of the conjunction.
  // CrmcData_print enters the assignments separately, so keeping them here would state them twice.
  if (e == nullptr || node_get_type(e) == EQDEF) return ExprMgr_true(em);
  if (node_get_type(e) == AND) return ExprMgr_and(em, strip_assignments(d, car(e)), strip_assignments(d, cdr(e)));
  return e;
}

// Frees what depends on the cone's depth and keeps gamma_fsm and both layers for the next one. The
// pointers are reset because the build functions take null as the sign to build.
void destroy_machines(CrmcData* d) {
  if (d->problem_fsm != nullptr) SexpFsm_destroy(d->problem_fsm);
  if (d->bdd_fsm != nullptr) BddFsm_destroy(d->bdd_fsm);
  if (d->be_fsm != nullptr) BeFsm_destroy(d->be_fsm);
  if (d->bool_fsm != nullptr) BoolSexpFsm_destroy(d->bool_fsm);
  d->problem_fsm = nullptr;
  d->bdd_fsm = nullptr;
  d->be_fsm = nullptr;
  d->bool_fsm = nullptr;
}

}  // namespace

CrmcData* CrmcData_create(PellumEnv* env, Prop* prop, ProofGraph* graph) {
  // The environment, property, model machine and graph are borrowed: CrmcData_destroy does not
  // free them. The model machine has to outlive the problem, since the symbol table is reached
  // through it.
  auto* d = new CrmcData{env, prop, PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM), graph};
  ExprMgr* em = exprs_of(env);
  d->global = d->past = d->current = d->subgoal = ExprMgr_true(em);
  d->coi = Set_make_empty();
  d->bound = OptsHandler_get_int_option_value(PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER), "bmc_length");
  // Runs last because it reads the fields set above. A failure still yields an object, and its
  // status tells why there is no sub-goal.
  generate(d);
  return d;
}

void CrmcData_destroy(CrmcData* self) {
  if (self == nullptr) return;
  // The machines go before the layers whose variables they mention; the determinisation layer,
  // created after the tableau layer, is removed before it.
  destroy_machines(self);
  remove_layer(self, self->det_layer, kDetLayer);
  remove_layer(self, self->gamma_layer, kGammaLayer);
  if (self->gamma_fsm != nullptr) SexpFsm_destroy(self->gamma_fsm);
  Set_release(self->coi);
  delete self;
}

bool CrmcData_is_assumption(const CrmcData* self) { return self->status == CRMC_ASSUMPTION; }

SexpFsm* CrmcData_get_sexp_fsm(CrmcData* self) {
  build_problem_fsm(self);
  return self->problem_fsm;
}

BddFsm* CrmcData_get_bdd_fsm(CrmcData* self) {
  if (self->status != CRMC_GENERATED) return nullptr;
  build_problem_fsm(self);
  // CrmcData_create leaves bdd_enc null, so it has to be set on the struct before this getter is
  // called.
  if (self->bdd_fsm == nullptr) {
    self->bdd_fsm = FsmBuilder_create_bdd_fsm(builder_of(self->env), self->bdd_enc, self->problem_fsm,
                                              get_partition_method(self->env));
  }
  return self->bdd_fsm;
}

static void build_be(CrmcData* self) {
  if (self->status != CRMC_GENERATED || self->be_fsm != nullptr) return;
  build_problem_fsm(self);
  SymbTable* st = st_of(self);
  // At a deeper cone the layer already exists. It is withdrawn from the encodings, clients before
  // the boolean one, so that the commit below takes in its new contents.
  if (self->det_layer != nullptr) {
    if (BaseEnc_layer_occurs(self->bdd_enc, kDetLayer)) BaseEnc_remove_layer(self->bdd_enc, kDetLayer);
    if (BaseEnc_layer_occurs(self->be_enc, kDetLayer)) BaseEnc_remove_layer(self->be_enc, kDetLayer);
    BoolEnc* bool_enc = BoolEncClient_get_bool_enc(self->bdd_enc);
    if (BaseEnc_layer_occurs(bool_enc, kDetLayer)) BaseEnc_remove_layer(bool_enc, kDetLayer);
  } else {
    self->det_layer = SymbTable_create_layer(st, kDetLayer, SYMB_LAYER_POS_BOTTOM);
    SymbTable_add_layer_to_class(st, kDetLayer, kArtifacts);
  }
  // Booleanising may add variables to det_layer, so the layer is committed after this call and
  // before the BE machine is made from the result.
  self->bool_fsm = FsmBuilder_create_bool_sexp_fsm(builder_of(self->env), SexpFsm_get_hierarchy(self->problem_fsm),
                                                   SexpFsm_get_vars(self->problem_fsm), self->bdd_enc, self->det_layer);
  if (self->gamma_layer != nullptr) commit_layer(self->bdd_enc, self->be_enc, kGammaLayer);
  commit_layer(self->bdd_enc, self->be_enc, kDetLayer);
  self->be_fsm = BeFsm_create_from_sexp_fsm(self->be_enc, self->bool_fsm);
}

BoolSexpFsm* CrmcData_get_bool_sexp_fsm(CrmcData* self) {
  build_be(self);
  return self->bool_fsm;
}

BeFsm* CrmcData_get_be_fsm(CrmcData* self) {
  build_be(self);
  return self->be_fsm;
}

void CrmcData_increase_coi_depth(CrmcData* self) {
  // At the fixpoint a greater depth would give the same cone, so the machines are kept. The flag
  // is false until a first build: two increases right after creation lead straight to depth 2.
  if (self->coi_fixpoint) return;
  ++self->coi_depth;
  destroy_machines(self);
}

void CrmcData_print(CrmcData* self, std::FILE* out) {
  PellumEnv* env = self->env;
  MasterPrinter* wff = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  // The format has to contain exactly one %s. The text is released when the call ends, and a null
  // text prints as nothing.
  auto nprint = [&](const char* fmt, Node* n) {
    const CString text(MasterPrinter_node_to_string(wff, n));
    std::fprintf(out, fmt, text != nullptr ? text.get() : "");
  };
  if (self->status != CRMC_GENERATED) {
    std::fputs("-- The given problem has not been generated.\n", out);
    // An assumption is not proved but still yields a complete model, whose specification is a
    // constant defined as TRUE. The other failures end after the one line above.
    if (self->status != CRMC_ASSUMPTION) return;
    std::fputs("-- The property \n-- ", out);
    OStream* os = OStream_create(out);
    Prop_print(self->prop, os, get_prop_print_method(env));
    OStream_flush(os);
    OStream_destroy_keep_stream(os);
    std::fputs("\n-- is marked as assumption\n", out);
    std::fputs("MODULE main\n", out);
    std::fputs("DEFINE ____IS___ASSUMPTION____ := TRUE;\n", out);
    nprint("CTLSPEC NAME %s := ____IS___ASSUMPTION____;\n", Prop_get_name(self->prop));
    return;
  }
  build_problem_fsm(self);
  SymbTable* st = st_of(self);
  FlatHierarchy* h = SexpFsm_get_hierarchy(self->problem_fsm);
  // The hierarchy h belongs to the product machine, so the global assumptions print as constraints
  // of the module and not inside the LTLSPEC.
  FlatHierarchy* h2 = FlatHierarchy_create_from_members(
      st, strip_assignments(self, FlatHierarchy_get_init(h)), strip_assignments(self, FlatHierarchy_get_invar(h)),
      strip_assignments(self, FlatHierarchy_get_trans(h)), FlatHierarchy_get_input(h), FlatHierarchy_get_justice(h),
      FlatHierarchy_get_compassion(h));
  NodeMgr* nm = nodes_of(env);
  // Gathers variables used by the printed constraints, assignments and sub-goal, because some may
  // lie outside the cone and would otherwise be used without a declaration.
  Set_t collected = Compile_get_expr_vars(st, FlatHierarchy_get_init(h2), nullptr);
  auto collect = [&](Node* e) {
    Set_t v = Compile_get_expr_vars(st, e, nullptr);
    collected = Set_union(collected, v);
    Set_release(v);
  };
  collect(FlatHierarchy_get_invar(h2));
  collect(FlatHierarchy_get_trans(h2));
  for (Set_Iterator_t it = Set_first_iter(self->coi); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* v = Set_get_member(self->coi, it);
    FlatHierarchy_add_var(h2, v);
    // A direct assignment x := e fixes x at every step and excludes init and next assignments, so
    // the search for x ends here.
    Node* plain = FlatHierarchy_lookup_assign(h, v);
    if (plain != nullptr) {
      FlatHierarchy_insert_assign(h2, v, plain);
      collect(plain);
      continue;
    }
    for (Node* key : {NodeMgr_find_node(nm, SMALLINIT, v, nullptr), NodeMgr_find_node(nm, NEXT, v, nullptr)}) {
      Node* a = FlatHierarchy_lookup_assign(h, key);
      if (a == nullptr) continue;
      FlatHierarchy_insert_assign(h2, key, a);
      collect(a);
    }
  }
  // Premises in the sub-goal do not take part in the cone's computation, so their variables may
  // first turn up here.
  collect(self->subgoal);
  for (Set_Iterator_t it = Set_first_iter(collected); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    FlatHierarchy_add_var(h2, Set_get_member(collected, it));
  }
  Set_release(collected);
  SymbTableClassNames* layers = SymbTable_get_class_layer_names(st, nullptr);
  Compile_write_restricted_flat_model(env, out, st, layers, "MODULE main", h2, true);
  std::fputs("-- The Porperty Resulting from Compositional Reasoning Rule\n", out);
  nprint("LTLSPEC NAME %s :=\n", Prop_get_name(self->prop));
  nprint("\t%s\n", self->subgoal);
  FlatHierarchy_destroy(h2);
}
