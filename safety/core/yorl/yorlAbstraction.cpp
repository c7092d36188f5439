// The abstraction manager: predicate abstraction of an expression machine by
// all-SMT projection onto the mirrored variables, and the abstract
// environment that holds the resulting finite BDD machine.
//
// Each projection asserts the concrete formula in a private SMT encoding of
// the concrete environment, enumerates its models projected onto the
// boolean encoding of the variables to keep (the solver blocks each found
// cube and goes on), and turns the disjunction of the cubes back into an
// expression over the kept variables through the concrete BDD encoding.
// The abstract environment is a second environment with the base packages
// only: its model layer declares the mirrors with their types, its flat
// hierarchy holds the projected initial states, invariant and transition
// relation, and the usual encoding and machine construction make its BDD
// machine. Expressions cross between the environments by a structural copy
// that re-interns names and numbers in the target's managers.
#include "safety/core/yorl/yorlAbstraction.h"

#include <cstdlib>
#include <memory>

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileInstantiateModule.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/qe/Qe.h"
#include "engines/core/qe/qsol/QeQsol.h"
#include "engines/core/quorin/enc/QsolEnc.h"

namespace {

// The same literal appears in Yorl_Pkg_quit, which removes the value under this key and passes it
// to AbstractionMgr_destroy; the two must change together or the manager is never freed.
constexpr const char* kAbstractionMgr = "abstraction_mgr";
constexpr const char* kModelLayer = "model";
constexpr const char* kModelClass = "Model Class";

// An unregistered option and one with a null value both read as empty text, so callers cannot tell
// them apart.
std::string option_text(OptsHandler* opts, const char* name) {
  if (!OptsHandler_is_option_registered(opts, name)) return "";
  const CString value(OptsHandler_get_option_value(opts, name));
  return value != nullptr ? value.get() : "";
}

// A private SMT encoding of the concrete model layers, destroyed also when
// an error unwinds.
struct ProjectionEncoder {
  explicit ProjectionEncoder(PellumEnv* env, BddEnc* bdd)
      : enc(QsolEnc_create_default(bdd, true)) {
    Qe_commit_layers(env, enc);
  }
  ~ProjectionEncoder() { QsolEnc_destroy(enc); }
  // Copying is ruled out because the destructor destroys enc, and a copy would destroy it a second
  // time.
  ProjectionEncoder(const ProjectionEncoder&) = delete;
  ProjectionEncoder& operator=(const ProjectionEncoder&) = delete;
  QsolEnc* enc;
};

// Frozen variables count as state, so project keeps them in every projection, while input mirrors
// need with_inputs.
bool is_state_like(SymbTable* st, Node* v) {
  return SymbTable_is_symbol_state_var(st, v) || SymbTable_is_symbol_frozen_var(st, v);
}

// The projection of formula onto the variables (and next() of the state
// ones when with_next), as an expression over those scalar variables of
// the concrete environment.
Node* project(AbstractionMgr* m, Node* formula, bool with_inputs, bool with_next) {
  PellumEnv* env = m->env;
  SymbTable* st = symbols_of(env);
  auto* bdd = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  NodeMgr* nodes = nodes_of(env);
  Set_t keep = Set_make_empty();
  NodeSeq* scalars = NodeSeq_create();
  // With a state mirror s, a frozen f and an input i, both flags set give keep = {s, next(s), f,
  // i} and scalars = (s, f, i); with both clear they are {s, f} and (s, f).
  for (Node* v : m->mirrors) {
    const bool state = is_state_like(st, v);
    if (!state && !with_inputs) continue;
    keep = Set_add_member(keep, v);
    NodeSeq_append(scalars, v);
    // A frozen variable never changes its value, so it gets no next() entry.
    if (state && with_next && SymbTable_is_symbol_state_var(st, v)) {
      keep = Set_add_member(keep, NodeMgr_find_node(nodes, NEXT, v, nullptr));
    }
  }
  std::unique_ptr<Set, void (*)(Set*)> owned_keep(keep, Set_release);
  OwnedNodeSeq owned_scalars(scalars);
  Node* cubes = nullptr;
  {
    // The encoder lives only in this block and is gone before the BDD work below; cubes is still
    // needed after it.
    ProjectionEncoder p(env, bdd);
    QsolEnc_push_backtrack_point(p.enc);
    QsolEnc_assert_expr(p.enc, formula);
    cubes = Qe_Qsol_project_cubes(p.enc, keep);
    QsolEnc_pop_backtrack_point(p.enc);
  }
  DDMgr* dd = BddEnc_get_dd_manager(bdd);
  // Passing through a BDD merges the cubes: (a & b) | (a & !b) comes back as a. It needs the
  // concrete BDD encoding, which is why AbstractionMgr_make_from_fsm checks for the encoder before
  // it projects anything.
  const BddHandle b(dd, BddEnc_expr_to_bdd(bdd, cubes, nullptr));
  return BddEnc_bdd_to_wff(bdd, b.get(), scalars);
}

// A null part stands for a missing constraint and is skipped; if all parts are null the result is
// true.
Node* and_all(ExprMgr* em, std::initializer_list<Node*> parts) {
  Node* r = ExprMgr_true(em);
  for (Node* p : parts) {
    if (p != nullptr) r = ExprMgr_and(em, r, p);
  }
  return r;
}

// ---- the abstract environment ----

PellumEnv* abstract_env_create(PellumEnv* concrete) {
  // The history file accessors take no environment, so the file is shared by both; it is saved
  // here and put back once the second set of base packages has been initialised.
  std::FILE* history = Cmd_get_history_file();
  PellumEnv* a = PellumEnv_create();
  PellumCore_init_base_packages(a);
  Cmd_set_history_file(history);
  StreamMgr* from = streams_of(concrete);
  StreamMgr* to = streams_of(a);
  // Both environments now write to the very same streams, which abstract_env_destroy has to detach
  // again.
  StreamMgr_set_output_stream(to, StreamMgr_get_output_stream(from));
  StreamMgr_set_error_stream(to, StreamMgr_get_error_stream(from));
  return a;
}

void abstract_env_destroy(PellumEnv* a) {
  StreamMgr* s = streams_of(a);
  // The streams still serve the concrete environment, so they are detached before the packages
  // quit, and stdout and stderr take their place.
  StreamMgr_release_output_stream(s);
  StreamMgr_set_output_stream(s, stdout);
  StreamMgr_release_error_stream(s);
  StreamMgr_set_error_stream(s, stderr);
  OptsHandler_set_option_value(opt_handler(a), "verbose_level", "0");
  std::FILE* history = Cmd_get_history_file();
  // The quit must not find the history file that the concrete environment goes on using; it is
  // restored right after.
  Cmd_set_history_file(nullptr);
  PellumCore_quit_base_packages(a);
  Cmd_set_history_file(history);
  PellumEnv_destroy(a);
}

// The type of a mirror in the abstract environment (its values declared as
// constants there); null for a type the abstraction does not carry.
SymbType* port_type(PellumEnv* from, PellumEnv* to, SymbLayer* layer, SymbType* type) {
  if (SymbType_is_boolean(type)) return SymbType_create(to, SYMB_TYPE_BOOLEAN, nullptr);
  if (!SymbType_is_enum(type)) return nullptr;
  Node* values = nullptr;
  for (Node* l = SymbType_get_enum_type_values(type); l != nullptr; l = cdr(l)) {
    // Cons puts each value in front, so a, b, c is collected as (c b a); the reversal below
    // restores the declared order.
    values = NodeMgr_cons(nodes_of(to), e2e_port_expr(from, to, car(l)), values);
  }
  values = node_list_reverse(values);
  Compile_declare_constants(symbols_of(to), layer, values);
  return SymbType_create(to, SYMB_TYPE_ENUM, values);
}

}  // namespace

// ---- porting ----

Node* e2e_port_expr(PellumEnv* from, PellumEnv* to, Node* expr) {
  if (expr == nullptr) return nullptr;
  NodeMgr* nodes = nodes_of(to);
  auto* strings = PellumEnv_get<UStringMgr>(to, ENV_USTRING_MANAGER);
  // The left field of these leaves holds a string of the source's manager, not a node. Recursing
  // into it would misread it, and copying the pointer would tie the result to the source
  // environment.
  auto text_of = [](Node* payload) { return UString_get_text(reinterpret_cast<UString*>(payload)); };
  switch (node_get_type(expr)) {
    case ATOM:
    case NUMBER_REAL:
    case NUMBER_FRAC:
    case NUMBER_EXP:
      return NodeMgr_find_node(nodes, node_get_type(expr),
                               reinterpret_cast<Node*>(UStringMgr_find_string(strings, text_of(node_get_left(expr)))),
                               nullptr);
    // The left field is the integer itself, so it is copied without porting.
    case NUMBER: return NodeMgr_find_node(nodes, NUMBER, node_get_left(expr), nullptr);
    case BIT:
      return NodeMgr_find_node(nodes, BIT, e2e_port_expr(from, to, node_get_left(expr)), node_get_right(expr));
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(from, ENV_ERROR_MANAGER),
                              "e2e_port_expr: word constants cannot be ported");
    default:
      // Operators are rebuilt bottom up with the same node type: for mode = 3, the name is
      // interned again, 3 is copied, then the equality is looked up or made in the target. Porting
      // an expression twice therefore yields the same node.
      return NodeMgr_find_node(nodes, node_get_type(expr), e2e_port_expr(from, to, node_get_left(expr)),
                               e2e_port_expr(from, to, node_get_right(expr)));
  }
}

// ---- the manager ----

AbstractionMgr* AbstractionMgr_of_env(PellumEnv* env) {
  if (!PellumEnv_has_value(env, kAbstractionMgr)) {
    auto* m = new AbstractionMgr();
    m->env = env;
    PellumEnv_set_value(env, kAbstractionMgr, m);
  }
  return static_cast<AbstractionMgr*>(PellumEnv_get_value(env, kAbstractionMgr));
}

// Memo results are nodes of the abstract environment, so they must go when it does. The engine,
// the output flags and the concrete environment are kept.
void AbstractionMgr_reset(AbstractionMgr* self) {
  if (self->abstract_env != nullptr) abstract_env_destroy(self->abstract_env);
  self->abstract_env = nullptr;
  self->mirrors.clear();
  self->mirrored.clear();
  self->memo.clear();
  self->fsm = AbstractionSexpFsm{};
}

void AbstractionMgr_destroy(AbstractionMgr* self) {
  // Null is accepted because Yorl_Pkg_quit calls this without checking that a manager was ever
  // created.
  if (self == nullptr) return;
  AbstractionMgr_reset(self);
  delete self;
}

void AbstractionMgr_set_engine(AbstractionMgr* self, int engine) { self->engine = engine; }
void AbstractionMgr_set_outputs(AbstractionMgr* self, int flags) { self->outputs = flags; }
// The manager keeps ownership. A pointer obtained here dangles after the next reset or
// AbstractionMgr_make_from_fsm, as both destroy this environment.
PellumEnv* AbstractionMgr_get_abstract_env(AbstractionMgr* self) { return self->abstract_env; }
bool AbstractionMgr_is_mirrored(AbstractionMgr* self, Node* var) { return self->mirrored.count(var) != 0; }
void AbstractionMgr_add_mirror(AbstractionMgr* self, Node* var) {
  // The set rejects duplicates and the vector keeps the order in which the abstract variables are
  // declared. A mirror added after a build is declared only by the next
  // AbstractionMgr_make_from_fsm.
  if (self->mirrored.insert(var).second) self->mirrors.push_back(var);
}

AbstractionOptions Abstraction_get_opts_from_env(OptsHandler* opts) {
  AbstractionOptions o;
  o.engine = option_text(opts, "abstraction.engine");
  o.qe_engine = option_text(opts, "qe.qsol.engine");
  return o;
}

bool AbstractionMgr_make_from_fsm(AbstractionMgr* self, const AbstractionOptions& /*opts*/,
                                  const AbstractionSexpFsm& fsm, void* /*unused*/) {
  PellumEnv* env = self->env;
  StreamMgr* s = streams_of(env);
  // The previous abstraction is dropped first, together with the memo that points into it, so a
  // failed call does not leave the old machine in place.
  if (self->abstract_env != nullptr) {
    abstract_env_destroy(self->abstract_env);
    self->abstract_env = nullptr;
  }
  self->memo.clear();
  self->fsm = fsm;
  if (!PellumEnv_has_value(env, ENV_BDD_ENCODER)) {
    StreamMgr_print_error(s, "The variables must be encoded before. Use the \"encode_variables\" command.\n");
    return false;
  }
  ExprMgr* em = exprs_of(env);
  SymbTable* st = symbols_of(env);
  Node* init = nullptr;
  Node* invar = nullptr;
  Node* trans = nullptr;
  auto* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  const bool projected = ErrorMgr_catch(errors, [&] {
    Node* inv = fsm.invar != nullptr ? fsm.invar : ExprMgr_true(em);
    invar = project(self, inv, false, false);
    // The invariant must be conjoined before projecting, since it links mirrors to dropped
    // variables. With p tied to x > 0 and an initial x = 5, projecting the initial states alone
    // gives true; with the invariant it gives p.
    init = project(self, and_all(em, {fsm.init, inv}), false, false);
    // The invariant is needed on both sides of the step. With p tied to x > 0 and next(x) = x + 1,
    // p implies next(p); without next(inv), next(p) would be unconstrained.
    trans = project(self, and_all(em, {fsm.trans, inv, ExprMgr_next(em, inv, st), fsm.input}), true, true);
  });
  if (!projected) return false;

  PellumEnv* a = abstract_env_create(env);
  SymbTable* ast = symbols_of(a);
  // An unsupported type leaves the lambda by a plain return, which is no error to ErrorMgr_catch;
  // this flag tells that case from a finished build.
  bool built = false;
  const bool ok = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(a, ENV_ERROR_MANAGER), [&] {
    Compile_flattener_init(a);
    SymbLayer* layer = SymbTable_create_layer(ast, kModelLayer, SYMB_LAYER_POS_BOTTOM);
    SymbTable_add_layer_to_class(ast, kModelLayer, kModelClass);
    SymbTable_set_default_layers_class_name(ast, kModelClass);
    for (Node* v : self->mirrors) {
      SymbType* type = port_type(env, a, layer, SymbTable_get_var_type(st, v));
      if (type == nullptr) {
        StreamMgr_nprint_error(s, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                               "The abstraction cannot keep the variable %N: its type is not finite.\n", v);
        return;
      }
      Node* name = e2e_port_expr(env, a, v);
      if (SymbTable_is_symbol_state_var(st, v)) {
        SymbLayer_declare_state_var(layer, name, type);
      } else if (SymbTable_is_symbol_frozen_var(st, v)) {
        SymbLayer_declare_frozen_var(layer, name, type);
      } else {
        SymbLayer_declare_input_var(layer, name, type);
      }
    }
    // The input constraint is not passed separately because it is already part of the projected
    // transition relation.
    FlatHierarchy* fh = FlatHierarchy_create_from_members(ast, e2e_port_expr(env, a, init), e2e_port_expr(env, a, invar),
                                                          e2e_port_expr(env, a, trans), nullptr, nullptr, nullptr);
    for (Node* v : self->mirrors) FlatHierarchy_add_var(fh, e2e_port_expr(env, a, v));
    // The variables were declared above and the hierarchy is registered and marked flattened here,
    // before the encoding and the BDD machine are built from them.
    PellumEnv_set_value(a, ENV_FLAT_HIERARCHY, fh);
    CompileStatus_set_flatten_hierarchy(a);
    Compile_encode_variables(a, nullptr, false);
    Compile_create_bdd_fsm(a, COMPILE_KEEP_PARTITION_METHOD);
    built = true;
  });
  // The environment is stored even after a failure, so that the manager destroys it later. A
  // non-null abstract_env therefore does not prove success; only the return value does.
  self->abstract_env = a;
  if (!ok || !built) return false;
  // The level is copied last, so the build above does not run at the concrete environment's
  // verbosity.
  OptsHandler_set_option_value(opt_handler(a), "verbose_level",
                               option_text(opt_handler(env), "verbose_level").c_str());
  return true;
}

Node* AbstractionMgr_abstract_expr(AbstractionMgr* self, const AbstractionOptions& /*opts*/, Node* expr) {
  // The key is the node pointer, and entries hold only for the current abstract environment.
  auto it = self->memo.find(expr);
  if (it != self->memo.end()) return it->second;
  ExprMgr* em = exprs_of(self->env);
  // The result may cover more than expr: with p tied to x > 0, x > 3 becomes p, which also holds
  // at x = 1.
  Node* projected = project(self, and_all(em, {expr, self->fsm.invar}), false, false);
  // The target is the current abstract environment, so a successful AbstractionMgr_make_from_fsm
  // must come first.
  Node* result = e2e_port_expr(self->env, self->abstract_env, projected);
  self->memo.emplace(expr, result);
  return result;
}
