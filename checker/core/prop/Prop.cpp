// The property record: creation, copy, accessors, kind and status tables,
// the expression views (core, flattened, simplified) and parsing from text.
// Printing lives in PropPrint.cpp, verification in PropVerify.cpp and the
// cone of influence with the property's FSMs in PropFsm.cpp.
#include "checker/core/prop/Prop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/prop/propInt.h"
#include "checker/core/set/set.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/Wff.h"

namespace {

// Implements the property record and the functions around it. A property is created from a node or
// from text, and its expression, often a CONTEXT pair of context and formula, is then offered in
// several views: as stored, simplified, converted to core, or flattened. The views are computed on
// each call and leave the stored expression unchanged. The record owns its cone and its four FSMs,
// while expression and name are nodes it merely points to. Kind decides much of the behaviour,
// with PSL needing conversion before the steps that expect core nodes.
constexpr const char* kSource = "core/prop/Prop";

PellumEnv* env_of(const Prop* self) { return self->environment(); }

bool is_context(const Node* n) { return n != nullptr && node_get_type(n) == CONTEXT; }

// The formula without its CONTEXT wrapper.
Node* formula_of(Node* expr) { return is_context(expr) ? node_get_right(expr) : expr; }

// Prints the name of the calling function before stopping, which tells the entry points apart. The
// plain field accessors do not call it and need a non-null property.
void check_self(const Prop* self, const char* fn) {
  if (self == nullptr) {
    std::fprintf(stderr, "%s: null property\n", fn);
    PELLUM_INVALID_CODE(kSource);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Record

Prop::Prop(PellumEnv* env) : EnvObject(env), cone(Set_make_empty()) {}

// Expression and name are shared as pointers, but the cone and the FSMs are copied because each
// property releases its own. Index, status, number and trace carry over too, so a copy keeps the
// verdict of its source.
Prop::Prop(const Prop& other)
    : EnvObject(other),
      index(other.index),
      prop(other.prop),
      name(other.name),
      cone(Set_copy(other.cone)),
      type(other.type),
      status(other.status),
      number(other.number),
      trace(other.trace) {
  // The destructor destroys all four FSMs, so taking over the bare pointers would destroy each of
  // them twice.
  scalar_fsm = prop_fsm_copy_sexp(other.scalar_fsm);
  bool_fsm = prop_fsm_copy_bool(other.bool_fsm);
  bdd_fsm = prop_fsm_copy_bdd(other.bdd_fsm);
  be_fsm = prop_fsm_copy_be(other.be_fsm);
}

Prop::~Prop() {
  prop_fsm_destroy_be(be_fsm);
  prop_fsm_destroy_bdd(bdd_fsm);
  prop_fsm_destroy_bool(bool_fsm);
  prop_fsm_destroy_sexp(scalar_fsm);
  Set_release(cone);
}

// Requires an object made with new, as Prop_create and copy do; the object is gone when this
// returns.
void Prop::finalize(void* /*arg*/) { delete this; }

Object* Prop::copy() const { return new Prop(*this); }

Node* Prop::get_expr() const { return prop; }

const char* Prop::get_type_as_string() const { return PropType_to_string(type); }

// ---------------------------------------------------------------------------
// Creation, copy, destruction

Prop* Prop_create(PellumEnv* env) { return new Prop(env); }

Prop* Prop_create_with_type(PellumEnv* env, Node* expr, PropType type) {
  Prop* self = Prop_create(env);
  // -1 stands until Prop_set_index assigns a position.
  self->index = -1;
  self->status = Prop_Unchecked;
  self->type = type;
  self->prop = expr;
  return self;
}

// Failures come in two sorts. Prop_NoType and Prop_CompId are errors of the caller and stop the
// program, while a value outside the enumeration or a text that does not parse gives null, which
// callers have to test for.
Prop* Prop_create_from_string(PellumEnv* env, const char* text, PropType type) {
  StreamMgr* streams = prop_int::streams(env);
  switch (type) {
    case Prop_NoType:
      StreamMgr_print_error(streams, "Required to parse a property of unknonw type.\n");
      PELLUM_INVALID_CODE(kSource);
    case Prop_CompId:
      StreamMgr_print_error(streams, "Required to parse a property of Prop_CompId. Use "
                                     "PropDb_prop_parse_name instead\n");
      PELLUM_INVALID_CODE(kSource);
    case Prop_Ctl:
    case Prop_Ltl:
    case Prop_Psl:
    case Prop_Invar:
    case Prop_Compute:
      break;
    default:
      StreamMgr_print_error(streams, "Required to parse a property of unsupported type.\n");
      return nullptr;
  }
  Node* formula = prop_parse_formula(env, text, type);
  if (formula == nullptr) return nullptr;
  // Only kind and formula are set here; the other fields keep the values the constructor gave
  // them.
  Prop* self = Prop_create(env);
  self->type = type;
  self->prop = formula;
  return self;
}

Set* Prop_create_set_from_list(PellumEnv* env, Node* list, PropType type) {
  Set* result = Set_make_empty();
  for (Node* it = list; it != nullptr; it = cdr(it)) {
    // The set stores nodes, so each property pointer is cast to Node* and a reader must cast it
    // back before use. The handle that Set_add_member returns replaces the old one. An empty list
    // gives an empty set.
    result = Set_add_member(result, reinterpret_cast<Node*>(Prop_create_with_type(env, car(it), type)));
  }
  return result;
}

Prop* Prop_copy(const Prop* self) {
  check_self(self, "Prop_copy");
  return static_cast<Prop*>(Object_copy(self));
}

void Prop_destroy(Prop* self) {
  if (self == nullptr) return;
  Object_destroy(self, nullptr);
}

// ---------------------------------------------------------------------------
// Accessors

int Prop_get_index(const Prop* self) { return self->index; }
void Prop_set_index(Prop* self, int index) { self->index = index; }
Node* Prop_get_name(const Prop* self) { return self->name; }
void Prop_set_name(Prop* self, Node* name) { self->name = name; }
Set* Prop_get_cone(const Prop* self) { return self->cone; }
// Takes over the caller's set without copying it, and the property releases it later. Setting the
// set already held returns early, because releasing it first would leave the property with a
// released set.
void Prop_set_cone(Prop* self, Set* cone) {
  if (cone == self->cone) return;
  Set_release(self->cone);
  self->cone = cone;
}
// Accepts null and reports Prop_NoType, unlike the accessors around it.
PropType Prop_get_type(const Prop* self) { return self == nullptr ? Prop_NoType : self->type; }
PropStatus Prop_get_status(const Prop* self) { return self->status; }
void Prop_set_status(Prop* self, PropStatus status) { self->status = status; }
int Prop_get_number(const Prop* self) { return self->number; }
void Prop_set_number(Prop* self, int number) { self->number = number; }
// The infinite and undefined results share the field with ordinary counts as reserved values, so
// test for them before using the number in arithmetic.
void Prop_set_number_infinite(Prop* self) { self->number = PROP_NUMBER_INFINITE; }
void Prop_set_number_undefined(Prop* self) { self->number = PROP_NUMBER_UNDEFINED; }
int Prop_get_trace(const Prop* self) { return self->trace; }
void Prop_set_trace(Prop* self, int trace) { self->trace = trace; }

// These getters return the property's own FSM, which is valid until the matching setter is called
// or the property is destroyed.
SexpFsm* Prop_get_scalar_sexp_fsm(const Prop* self) { return self->scalar_fsm; }
BoolSexpFsm* Prop_get_bool_sexp_fsm(const Prop* self) { return self->bool_fsm; }
BddFsm* Prop_get_bdd_fsm(const Prop* self) { return self->bdd_fsm; }
BeFsm* Prop_get_be_fsm(const Prop* self) { return self->be_fsm; }

// The property keeps a copy obtained from the FSM copy helper, so the caller still has to dispose
// of its own. The other three setters follow the same pattern.
void Prop_set_scalar_sexp_fsm(Prop* self, SexpFsm* fsm) {
  prop_fsm_destroy_sexp(self->scalar_fsm);
  self->scalar_fsm = prop_fsm_copy_sexp(fsm);
}
void Prop_set_bool_sexp_fsm(Prop* self, BoolSexpFsm* fsm) {
  prop_fsm_destroy_bool(self->bool_fsm);
  self->bool_fsm = prop_fsm_copy_bool(fsm);
}
void Prop_set_bdd_fsm(Prop* self, BddFsm* fsm) {
  prop_fsm_destroy_bdd(self->bdd_fsm);
  self->bdd_fsm = prop_fsm_copy_bdd(fsm);
}
void Prop_set_be_fsm(Prop* self, BeFsm* fsm) {
  prop_fsm_destroy_be(self->be_fsm);
  self->be_fsm = prop_fsm_copy_be(fsm);
}

// ---------------------------------------------------------------------------
// Operation callers

Node* Prop_get_expr(const Prop* self) {
  check_self(self, "Prop_get_expr");
  return self->get_expr();
}

const char* Prop_get_type_as_string(const Prop* self) {
  check_self(self, "Prop_get_type_as_string");
  return self->get_type_as_string();
}

void Prop_verify(Prop* self) {
  check_self(self, "Prop_verify");
  self->verify();
}

Prop* Prop_convert_to_invar(Prop* self) {
  check_self(self, "Prop_convert_to_invar");
  return self->convert_to_invar();
}

void Prop_set_environment_fsms(PellumEnv* env, Prop* self) {
  check_self(self, "Prop_set_environment_fsms");
  self->set_environment_fsms(env);
}

// ---------------------------------------------------------------------------
// Expressions

Node* Prop_get_expr_core(const Prop* self) {
  check_self(self, "Prop_get_expr_core");
  PellumEnv* env = env_of(self);
  Node* expr = Prop_get_expr(self);
  // PSL is converted first so that the two passes below receive core nodes. Simplification runs
  // last and thus also covers what the rewriting of bounded operators produced.
  if (self->type == Prop_Psl) expr = PslNode_convert_psl_to_core(env, expr);
  expr = prop_compile_rewrite_bounded_ops(env, expr);
  return prop_compile_simplify_temporal_ops(env, expr);
}

Node* Prop_get_flattened_expr(const Prop* self, SymbTable* st) {
  Node* expr = Prop_get_expr_core(self);
  // Flattening needs the context to resolve names. An expression without the CONTEXT wrapper is
  // returned in core form, not flattened.
  if (!is_context(expr)) return expr;
  return Compile_flatten_expr(st, node_get_right(expr), node_get_left(expr));
}

// For PSL only the replicators are expanded and the result stays PSL; unlike Prop_get_expr_core,
// bounded operators are not rewritten.
Node* Prop_get_simplified_expr(const Prop* self) {
  check_self(self, "Prop_get_simplified_expr");
  PellumEnv* env = env_of(self);
  Node* expr = self->type == Prop_Psl ? psl_node_expand_replicators(env, Prop_get_expr(self))
                                      : Prop_get_expr(self);
  return prop_compile_simplify_temporal_ops(env, expr);
}

// Prints the formula alone, without its context. A null from the printer becomes an empty heap
// string, so the caller can treat the result uniformly.
char* Prop_get_text(const Prop* self) {
  Node* expr = formula_of(Prop_get_expr(self));
  char* text = MasterPrinter_node_to_string(prop_int::wff_printer(env_of(self)), expr);
  return text != nullptr ? text : strdup("");
}

char* Prop_get_name_as_string(const Prop* self) {
  char* text = MasterPrinter_node_to_string(prop_int::wff_printer(env_of(self)), self->name);
  return text != nullptr ? text : strdup("");
}

char* Prop_get_context_text(const Prop* self) {
  Node* expr = Prop_get_expr(self);
  // A missing wrapper and a wrapper with a null context both mean the top level, which is printed
  // as Main.
  if (!is_context(expr) || node_get_left(expr) == nullptr) return strdup("Main");
  char* text =
      MasterPrinter_node_to_string(prop_int::wff_printer(env_of(self)), node_get_left(expr));
  return text != nullptr ? text : strdup("");
}

char* Prop_get_number_as_string(const Prop* self) {
  // The reserved values are handled first, since they are plain integers and would otherwise be
  // printed as if they were results. The words are duplicated so that every branch returns heap
  // memory.
  switch (self->number) {
    case PROP_NUMBER_UNCHECKED:
      return strdup("Unchecked");
    case PROP_NUMBER_INFINITE:
      return strdup("Infinite");
    case PROP_NUMBER_UNDEFINED:
      return strdup("Undefined");
    default:
      break;
  }
  // The longest 32-bit value, -2147483648, takes 11 characters and a terminator, so 16 bytes
  // suffice.
  char buf[16];
  const int written = std::snprintf(buf, sizeof(buf), "%d", self->number);
  PELLUM_CHECK_SNPRINTF(written, sizeof(buf), kSource);
  return strdup(buf);
}

// ---------------------------------------------------------------------------
// Kinds and conversions

const char* PropType_to_string(PropType type) {
  switch (type) {
    case Prop_NoType:
      return "NoType";
    case Prop_Ctl:
      return "CTL";
    case Prop_Ltl:
      return "LTL";
    case Prop_Psl:
      return "PSL";
    case Prop_Invar:
      return "Invar";
    case Prop_Compute:
      return "Quantitative";
    case Prop_CompId:
      std::fputs("COMPID unhandled!", stdout);
      PELLUM_INVALID_CODE(kSource);
    default:
      PELLUM_INVALID_CODE(kSource);
  }
}

// The trailing blank separates the keyword from the formula text placed after it. All seven kinds
// have an entry here, including Prop_NoType and Prop_CompId, which PropType_to_node_type refuses.
const char* PropType_to_parsing_string(PropType type) {
  switch (type) {
    case Prop_NoType:
      return "SIMPWFF ";
    case Prop_Ctl:
      return "CTLWFF ";
    case Prop_Ltl:
      return "LTLWFF ";
    case Prop_Psl:
      return "PSLWFF ";
    case Prop_Invar:
      return "NEXTWFF ";
    case Prop_Compute:
      return "COMPWFF ";
    case Prop_CompId:
      return "COMPID ";
    default:
      PELLUM_INVALID_CODE(kSource);
  }
}

// Prop_NoType has no case of its own and ends in the default branch, which stops the program.
int PropType_to_node_type(PropType type) {
  switch (type) {
    case Prop_Ctl:
      return SPEC;
    case Prop_Ltl:
      return LTLSPEC;
    case Prop_Psl:
      return PSLSPEC;
    case Prop_Invar:
      return INVARSPEC;
    case Prop_Compute:
      return COMPUTE;
    case Prop_CompId:
      std::fputs("COMPID unhandled!", stdout);
      PELLUM_INVALID_CODE(kSource);
    default:
      PELLUM_INVALID_CODE(kSource);
  }
}

const char* Prop_get_status_as_string(const Prop* self) {
  switch (self->status) {
    case Prop_NoStatus:
      return "NoStatus";
    case Prop_Unchecked:
      return "Unchecked";
    case Prop_True:
      return "True";
    case Prop_False:
      return "False";
    case Prop_Number:
      return "Number";
    default:
      PELLUM_INVALID_CODE(kSource);
  }
}

// The words differ from Prop_get_status_as_string in more than case: Prop_NoStatus is UNKNOWN here
// and NoStatus there. Code that reads one form cannot simply be given the other.
const char* PropStatus_to_xml_string(PropStatus status) {
  switch (status) {
    case Prop_NoStatus:
      return "UNKNOWN";
    case Prop_Unchecked:
      return "UNCHECKED";
    case Prop_True:
      return "TRUE";
    case Prop_False:
      return "FALSE";
    case Prop_Number:
      return "NUMBER";
    default:
      PELLUM_INVALID_CODE(kSource);
  }
}

// Returns 0 when the kind matches and 1 after printing an error, so a nonzero result means
// failure.
int Prop_check_type(const Prop* self, PropType type) {
  if (self->type == type) return 0;
  StreamMgr* streams = prop_int::streams(env_of(self));
  // PropType_to_string stops the program on a value outside the enumeration, so such a value is
  // printed as a number instead.
  if (type >= Prop_NoType && type <= Prop_CompId) {
    StreamMgr_print_error(streams,
                          "Error: specified property type is %s, but type %s was expected.\n",
                          Prop_get_type_as_string(self), PropType_to_string(type));
  } else {
    StreamMgr_print_error(
        streams, "Error: specified property type is %s, but a different type (%d) was expected.\n",
        Prop_get_type_as_string(self), type);
  }
  return 1;
}

bool Prop_is_psl_ltl(const Prop* self) {
  if (self == nullptr || self->type != Prop_Psl) return false;
  PellumEnv* env = env_of(self);
  // The convertibility test is made on the expanded tree; the property itself keeps its
  // replicators.
  return psl_node_is_ltl_convertible(env, psl_node_expand_replicators(env, Prop_get_expr(self)));
}

// Null and non-PSL properties answer false, so no check is needed before the call. The test reads
// the expression as stored, without expansion.
bool Prop_is_psl_obe(const Prop* self) {
  if (self == nullptr || self->type != Prop_Psl) return false;
  return psl_node_is_obe(Prop_get_expr(self));
}

// PSL properties answer false without being examined. For the other kinds the formula is passed
// without its wrapper and the context separately, null when there is none, so that its names can
// be resolved.
bool Prop_needs_rewriting(SymbTable* st, const Prop* self) {
  if (self->type == Prop_Psl) return false;
  Node* expr = Prop_get_expr(self);
  Node* context = is_context(expr) ? node_get_left(expr) : nullptr;
  ExprMgr* exprs = PellumEnv_get<ExprMgr>(env_of(self), ENV_EXPR_MANAGER);
  return Expr_depends_on_inputs_or_next(exprs, st, formula_of(expr), context);
}

// ---------------------------------------------------------------------------
// Conversion to an invariant

Prop* Prop::convert_to_invar() const {
  PellumEnv* env = env_of(this);
  // Null means that the property cannot be turned into an invariant and is a normal answer for
  // PSL, INVAR and COMPUTE. Prop_NoType and Prop_CompId reach the default branch and stop the
  // program.
  switch (type) {
    case Prop_Ctl:
    case Prop_Ltl:
      break;
    case Prop_Psl:
    case Prop_Invar:
    case Prop_Compute:
      return nullptr;
    default:
      PELLUM_INVALID_CODE(kSource);
  }
  Node* expr = get_expr();
  // The context is needed to check the body and to build the result, so an unwrapped expression is
  // not converted.
  if (!is_context(expr)) return nullptr;
  Node* context = node_get_left(expr);
  Node* formula = node_get_right(expr);
  // Both operators say that the body holds in every reachable state, but each kind has its own
  // node type for it.
  const int top = type == Prop_Ctl ? AG : OP_GLOBAL;
  // G [l, h] p carries its range as the right child: only the unbounded
  // operator states an invariant.
  if (formula == nullptr || node_get_type(formula) != top || node_get_right(formula) != nullptr) return nullptr;
  Node* body = node_get_left(formula);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  // The body must be free of temporal operators: AG (p & q) converts, while AG (AF p) gives null.
  if (!Wff_is_propositional(st, body, context, true)) return nullptr;
  // The wrapper is rebuilt around the bare body, so CONTEXT(m, AG p) becomes CONTEXT(m, p) and p
  // keeps its meaning in m.
  Node* invar = NodeMgr_find_node(prop_int::nodes(env), CONTEXT, context, body);
  // The caller receives a separate, unchecked property with index -1; name, cone and FSMs are not
  // carried over, and the original stays as it was.
  return Prop_create_with_type(env, invar, Prop_Invar);
}
