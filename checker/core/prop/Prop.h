// A property: one specification of the model (its formula, kind, checking
// status, counterexample trace, name, index in the property database, cone of
// influence) together with the finite-state machines on which the engines
// decide it.
//
// `Prop` is an environment object with nine overridable operations (virtual
// functions): the expression getter, the type text, four printers, `verify`
// (the single entry point that checks a property with the engine of its kind),
// the conversion into an invariant, and the adoption of the environment's
// FSMs. A derived property class overrides what it needs (usually printing).
//
// Ownership: the expression and the name are never released by the property;
// the cone (given to `Prop_set_cone`, which releases the previous one) and the
// four FSMs are owned and destroyed with it; a copy copies them. A property stored
// in the property database belongs to the database.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/object.h"

class OStream;
class SymbTable;
class FlatHierarchy;
class SexpFsm;
class BoolSexpFsm;
class BddFsm;
class BeFsm;
struct Node;
struct Set;

// The kind of a property (plain integer codes).
typedef int PropType;
inline constexpr PropType Prop_NoType = 101;
inline constexpr PropType Prop_Ctl = 102;
inline constexpr PropType Prop_Ltl = 103;
inline constexpr PropType Prop_Psl = 104;
inline constexpr PropType Prop_Invar = 105;
inline constexpr PropType Prop_Compute = 106;
inline constexpr PropType Prop_CompId = 107;

// The checking status of a property (plain integer codes).
typedef int PropStatus;
inline constexpr PropStatus Prop_NoStatus = 0;
inline constexpr PropStatus Prop_Unchecked = 1;
inline constexpr PropStatus Prop_True = 2;
inline constexpr PropStatus Prop_False = 3;
inline constexpr PropStatus Prop_Number = 4;

// Values of the number field of a quantitative property.
inline constexpr int PROP_NUMBER_UNCHECKED = -2;
inline constexpr int PROP_NUMBER_INFINITE = -1;
inline constexpr int PROP_NUMBER_UNDEFINED = -3;

// Print methods of Prop_print (values of the option prop_print_method).
inline constexpr int PROP_PRINT_FMT_FORMULA = 0;
inline constexpr int PROP_PRINT_FMT_FORMULA_TRUNC = 1;
inline constexpr int PROP_PRINT_FMT_INDEX = 2;
inline constexpr int PROP_PRINT_FMT_NAME = 3;

// Print formats of property lists.
inline constexpr int PROP_DB_FMT_TABULAR = 0;
inline constexpr int PROP_DB_FMT_XML = 1;

// Bits of the FSM kinds a property must carry (the property rewriter).
inline constexpr int FSM_TYPE_SEXP = 1;
inline constexpr int FSM_TYPE_BOOL_SEXP = 2;
inline constexpr int FSM_TYPE_BDD = 4;
inline constexpr int FSM_TYPE_BE = 8;

class Prop : public EnvObject {
 public:
  explicit Prop(PellumEnv* env);
  Prop(const Prop& other);  // duplicates the FSMs
  Prop& operator=(const Prop&) = delete;

  void finalize(void* arg) override;
  Object* copy() const override;

  // The overridable operations; the defaults are the prop_ functions.
  virtual Node* get_expr() const;
  virtual const char* get_type_as_string() const;
  virtual void print(OStream* out) const;
  virtual void print_formula(OStream* out) const;
  virtual void print_db_tabular(OStream* out) const;
  virtual void print_db_xml(OStream* out) const;
  virtual void verify();
  virtual Prop* convert_to_invar() const;
  virtual void set_environment_fsms(PellumEnv* env);

  int index = 0;
  Node* prop = nullptr;  // the expression
  Node* name = nullptr;
  Set* cone = nullptr;
  PropType type = Prop_NoType;
  PropStatus status = Prop_NoStatus;
  int number = PROP_NUMBER_UNCHECKED;
  int trace = 0;
  SexpFsm* scalar_fsm = nullptr;
  BoolSexpFsm* bool_fsm = nullptr;
  BddFsm* bdd_fsm = nullptr;
  BeFsm* be_fsm = nullptr;

 protected:
  ~Prop() override;
};

// ---------------------------------------------------------------------------
// Creation, copy, destruction
Prop* Prop_create(PellumEnv* env);
// Index -1, status Unchecked, the type and expression given.
Prop* Prop_create_with_type(PellumEnv* env, Node* expr, PropType type);
// Parses text as a formula of the kind; NULL (after a message on the error
// stream) when it does not parse.
Prop* Prop_create_from_string(PellumEnv* env, const char* text, PropType type);
// One property per element of the list of formulas, in list order.
Set* Prop_create_set_from_list(PellumEnv* env, Node* list, PropType type);
Prop* Prop_copy(const Prop* self);
void Prop_destroy(Prop* self);

// ---------------------------------------------------------------------------
// Accessors
int Prop_get_index(const Prop* self);
void Prop_set_index(Prop* self, int index);
Node* Prop_get_name(const Prop* self);
void Prop_set_name(Prop* self, Node* name);
Set* Prop_get_cone(const Prop* self);
void Prop_set_cone(Prop* self, Set* cone);
PropType Prop_get_type(const Prop* self);
PropStatus Prop_get_status(const Prop* self);
void Prop_set_status(Prop* self, PropStatus status);
int Prop_get_number(const Prop* self);
void Prop_set_number(Prop* self, int number);
void Prop_set_number_infinite(Prop* self);
void Prop_set_number_undefined(Prop* self);
int Prop_get_trace(const Prop* self);
void Prop_set_trace(Prop* self, int trace);

// The property's own FSMs (not copied).
SexpFsm* Prop_get_scalar_sexp_fsm(const Prop* self);
BoolSexpFsm* Prop_get_bool_sexp_fsm(const Prop* self);
BddFsm* Prop_get_bdd_fsm(const Prop* self);
BeFsm* Prop_get_be_fsm(const Prop* self);
// Destroy the FSM held in that place and store a copy of the given one (or
// NULL); the caller keeps its own FSM.
void Prop_set_scalar_sexp_fsm(Prop* self, SexpFsm* fsm);
void Prop_set_bool_sexp_fsm(Prop* self, BoolSexpFsm* fsm);
void Prop_set_bdd_fsm(Prop* self, BddFsm* fsm);
void Prop_set_be_fsm(Prop* self, BeFsm* fsm);

// ---------------------------------------------------------------------------
// Operation callers
Node* Prop_get_expr(const Prop* self);
const char* Prop_get_type_as_string(const Prop* self);
void Prop_verify(Prop* self);
// A new invariant property equivalent to self, or NULL.
Prop* Prop_convert_to_invar(Prop* self);
void Prop_set_environment_fsms(PellumEnv* env, Prop* self);

// ---------------------------------------------------------------------------
// Expressions
// The formula in core syntax (PSL converted, bounded operators rewritten,
// temporal operators simplified); keeps the CONTEXT node.
Node* Prop_get_expr_core(const Prop* self);
// The core formula flattened in its context.
Node* Prop_get_flattened_expr(const Prop* self, SymbTable* st);
// The formula whose variables make the cone of influence.
Node* Prop_get_simplified_expr(const Prop* self);
// New texts (the caller frees them with free).
char* Prop_get_text(const Prop* self);
char* Prop_get_name_as_string(const Prop* self);
char* Prop_get_context_text(const Prop* self);
char* Prop_get_number_as_string(const Prop* self);

// ---------------------------------------------------------------------------
// Kinds and conversions
const char* PropType_to_string(PropType type);
const char* PropType_to_parsing_string(PropType type);
int PropType_to_node_type(PropType type);
const char* Prop_get_status_as_string(const Prop* self);
// The XML text of a status ("UNKNOWN", "UNCHECKED", "TRUE", ...).
const char* PropStatus_to_xml_string(PropStatus status);
// 0 when the property has the type, else 1 after a message.
int Prop_check_type(const Prop* self, PropType type);
bool Prop_is_psl_ltl(const Prop* self);
bool Prop_is_psl_obe(const Prop* self);
bool Prop_needs_rewriting(SymbTable* st, const Prop* self);

// ---------------------------------------------------------------------------
// Printing
// Print methods 0..3 (see PROP_PRINT_FMT_*).
void Prop_print(const Prop* self, OStream* out, int method);
// Format 0 tabular entry, 1 XML entry.
void Prop_print_db(const Prop* self, OStream* out, int format);
// Format 0 the print operation, 1 the formula printer.
void Prop_print_in_format(Prop* self, OStream* out, int format);

// ---------------------------------------------------------------------------
// Cone of influence and the property's FSMs
Set* Prop_compute_cone(Prop* self, FlatHierarchy* hierarchy, SymbTable* st);
SexpFsm* Prop_compute_scalar_sexp_fsm(PellumEnv* env, Prop* self);
BddFsm* Prop_compute_bdd_fsm(PellumEnv* env, Prop* self);
BeFsm* Prop_compute_be_fsm(PellumEnv* env, Prop* self);
void Prop_apply_coi_for_bmc(PellumEnv* env, Prop* self);
void Prop_destroy_coi_for_bmc(Prop* self);
SymbTable* Prop_get_symb_table(const Prop* self);
