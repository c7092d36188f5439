// The property database: storage, access by index, name and trace, adding
// (with type checking and the input-variable and next() checks), filling from
// the flattened model, and conversion of properties into invariants.
// Parsing from text is in PropDbParse.cpp, verification and cone ordering in
// PropDbVerify.cpp, list printing in PropDbPrint.cpp.
#include "checker/core/prop/PropDb.h"

#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/prop/propInt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/GenList.h"

namespace {

// Vets formulas and stores the resulting properties in one vector. A formula travels from
// PropDb_fill or PropDb_prop_create_and_add into the virtual prop_create_and_add, which wraps it
// in a Prop, runs the checks and hands it through add_logged to PropDb_add, the step that appends.
// Invariants made by conversion go straight to PropDb_add. Lookups treat an index as a position in
// the vector, so the index a property carries has to match its place.
constexpr const char* kSource = "core/prop/PropDb";

void check_self(const PropDb* self, const char* fn) {
  if (self == nullptr) {
    std::fprintf(stderr, "%s: null property database\n", fn);
    PELLUM_INVALID_CODE(kSource);
  }
}

// A PSL formula outside the LTL-convertible subset.
bool psl_is_not_ltl(PellumEnv* env, Node* expr) {
  // Replicators are expanded first, so convertibility is judged on the expanded formula.
  return !psl_node_is_ltl_convertible(env, psl_node_expand_replicators(env, expr));
}

bool has_input_vars(SymbTable* st, Prop* prop) {
  // Variables are gathered from the core formula, that is, after PSL conversion and rewriting. The
  // list is taken from the set, so the set is released only once the search is done.
  Set* vars = Compile_get_expr_vars(st, Prop_get_expr_core(prop), nullptr);
  const bool found = SymbTable_list_contains_input_var(st, Set_to_list(vars));
  Set_release(vars);
  return found;
}

void print_rejected(PellumEnv* env, Prop* prop) {
  StreamMgr* streams = prop_int::streams(env);
  StreamMgr_print_error(streams, "ERROR: Property \"");
  Prop_print(prop, StreamMgr_get_error_ostream(streams), get_prop_print_method(prop_int::opts(env)));
  StreamMgr_print_error(streams, "\b\" is not correct or not well typed.\n");
}

// Appends prop with the verbose log lines of an addition.
int add_logged(PropDb* self, Prop* prop) {
  PellumEnv* env = self->environment();
  const bool verbose = prop_int::verbose_above(env, 3);
  Logger* logger = prop_int::logger(env);
  // Both callers set the index beforehand, so the value returned on success is the new property's
  // position.
  const int index = Prop_get_index(prop);
  if (verbose) {
    Logger_log(logger, "Attempting to add %s property (index %d) to property list.\n",
               Prop_get_type_as_string(prop), index);
  }
  const int failed = PropDb_add(self, prop);
  if (verbose) {
    if (failed != 0) {
      Logger_log(logger, "Failing to add %s property (index %d) to property list.\n",
                 Prop_get_type_as_string(prop), index);
    } else {
      Logger_log(logger, "%s property (index %d) successfully added to property list.\n",
                 Prop_get_type_as_string(prop), index);
    }
  }
  return failed != 0 ? -1 : index;
}

}  // namespace

// ---------------------------------------------------------------------------
// Record

PropDb::PropDb(PellumEnv* env) : EnvObject(env) {}

PropDb::~PropDb() { clear(); }

// The destructor is protected, so the object must live on the heap and is deleted from inside the
// class.
void PropDb::finalize(void* /*arg*/) { delete this; }

void PropDb::clear() {
  std::vector<Prop*> old;
  // The swap empties the database before the first property is destroyed, so code reached during
  // destruction finds no dangling pointers in props.
  old.swap(props);
  for (Prop* p : old) Prop_destroy(p);
}

int PropDb::prop_create_and_add(SymbTable* st, Node* expr, PropType type) {
  PellumEnv* env = environment();
  // The current size is the slot push_back will fill: with 3 properties stored, the new one gets
  // index 3. Nothing may be appended between here and add_logged.
  const int index = static_cast<int>(props.size());
  bool treat_as_ctl = type == Prop_Ctl || type == Prop_Compute;

  // PSL that cannot become LTL goes one of two ways: an OBE formula continues under the same
  // input-variable rule as CTL, while any other is stored after a warning and bypasses the type
  // check and the later checks.
  if (type == Prop_Psl && psl_is_not_ltl(env, expr)) {
    if (psl_node_is_obe(expr)) {
      treat_as_ctl = true;
    } else {
      ErrorMgr_warning_psl_not_supported(prop_int::errmgr(env), expr, index);
      Prop* prop = Prop_create_with_type(env, expr, Prop_Psl);
      Prop_set_index(prop, index);
      return add_logged(this, prop);
    }
  }

  Prop* prop = Prop_create_with_type(env, expr, type);
  Prop_set_index(prop, index);

  // An ill-typed formula ends in a message and -1, not in a raised error. The message prints the
  // property, so it is destroyed afterwards.
  if (!TypeChecker_check_property(SymbTable_get_type_checker(st), prop)) {
    print_rejected(env, prop);
    Prop_destroy(prop);
    return -1;
  }

  bool input_free = true;
  if (treat_as_ctl) {
    if (prop_int::verbose_above(env, 5)) {
      Logger_log(prop_int::logger(env), "Checking %s property (index %d) for input variables. \n",
                 Prop_get_type_as_string(prop), index);
    }
    // The answer is only noted here. The error itself is raised inside the catch below, after the
    // next() checks, so that the property can still be destroyed.
    input_free = !has_input_vars(st, prop);
  }

  // The checks below raise user errors: the property must not leak then.
  ErrorMgr* errmgr = prop_int::errmgr(env);
  const bool checked = ErrorMgr_catch(errmgr, [&] {
    Node* core = Prop_get_expr_core(prop);
    // The checks take context and formula separately: a top CONTEXT node is split into its left
    // and right children, and without one the context is null.
    Node* context = node_get_type(core) == CONTEXT ? node_get_left(core) : nullptr;
    Node* formula = node_get_type(core) == CONTEXT ? node_get_right(core) : core;
    // PSL takes the other branch even when it is convertible to LTL.
    if (type == Prop_Ltl || type == Prop_Invar) {
      prop_compile_check_next_usage(st, formula, context, true);
      prop_compile_check_input_next(st, formula, context);
    } else {
      prop_compile_check_next_usage(st, formula, context, false);
    }
    if (!input_free) ErrorMgr_error_property_input_vars(errmgr, prop);
  });
  if (!checked) {
    // The property is not in the vector yet, so nobody else would release it. This comes before
    // ErrorMgr_exit, which passes the error on and does not return here.
    Prop_destroy(prop);
    ErrorMgr_exit(errmgr, 1);
  }
  return add_logged(this, prop);
}

void PropDb::verify_all() {
  PropDb_verify_all_type(this, Prop_Ctl);
  PropDb_verify_all_type(this, Prop_Compute);
  PropDb_verify_all_type(this, Prop_Ltl);
  PropDb_verify_all_type(this, Prop_Psl);
  PropDb_verify_all_type(this, Prop_Invar);
}

// ---------------------------------------------------------------------------
// Life cycle

PropDb* PropDb_create(PellumEnv* env) { return new PropDb(env); }

void PropDb_destroy(PropDb* self) {
  if (self == nullptr) return;
  Object_destroy(self, nullptr);
}

void PropDb_clean(PropDb* self) {
  check_self(self, "PropDb_clean");
  // The database object survives, so pointers to it stay valid, while pointers to its former
  // properties do not.
  self->clear();
  self->print_fmt = PROP_DB_FMT_TABULAR;
}

// ---------------------------------------------------------------------------
// Access

int PropDb_get_size(const PropDb* self) {
  return self == nullptr ? 0 : static_cast<int>(self->props.size());
}

Prop* PropDb_get_prop_at_index(const PropDb* self, int index) {
  check_self(self, "PropDb_get_prop_at_index");
  // A negative index is treated as a programming error, whereas one past the end is an ordinary
  // miss that yields null. Callers with unchecked numbers must test the sign first.
  if (index < 0) {
    std::fprintf(stderr, "PropDb_get_prop_at_index: negative index %d\n", index);
    PELLUM_INVALID_CODE(kSource);
  }
  if (index >= PropDb_get_size(self)) return nullptr;
  return self->props[static_cast<std::size_t>(index)];
}

Prop* PropDb_get_last(const PropDb* self) {
  check_self(self, "PropDb_get_last");
  if (self->props.empty()) {
    std::fprintf(stderr, "PropDb_get_last: the database is empty\n");
    PELLUM_INVALID_CODE(kSource);
  }
  return self->props.back();
}

int PropDb_get_print_fmt(const PropDb* self) { return self->print_fmt; }

int PropDb_set_print_fmt(PropDb* self, int format) {
  const int old = self->print_fmt;
  self->print_fmt = format;
  return old;
}

int PropDb_add(PropDb* self, Prop* prop) {
  check_self(self, "PropDb_add");
  // An index other than -1 is kept as given, so a caller that presets it must use the current
  // size, or lookups by position will disagree with it.
  if (Prop_get_index(prop) == -1) Prop_set_index(prop, PropDb_get_size(self));
  self->props.push_back(prop);
  return 0;
}

int PropDb_prop_create_and_add(PropDb* self, SymbTable* st, Node* expr, PropType type) {
  check_self(self, "PropDb_prop_create_and_add");
  return self->prop_create_and_add(st, expr, type);
}

void PropDb_verify_all(PropDb* self) {
  check_self(self, "PropDb_verify_all");
  self->verify_all();
}

bool PropDb_is_prop_registered(const PropDb* self, const Prop* prop) {
  const int index = Prop_get_index(prop);
  // The carried index picks the single slot to compare, so no scan is needed. A property still at
  // -1 is reported as not registered.
  return index >= 0 && index < PropDb_get_size(self) &&
         self->props[static_cast<std::size_t>(index)] == prop;
}

int PropDb_get_prop_name_index(const PropDb* self, Node* name) {
  const int n = PropDb_get_size(self);
  for (int i = 0; i < n; ++i) {
    // Names are compared by node address, not by text, and the first match wins. A null name finds
    // the first unnamed property.
    if (Prop_get_name(self->props[static_cast<std::size_t>(i)]) == name) return i;
  }
  return -1;
}

int PropDb_get_prop_index_by_trace(const PropDb* self, int trace) {
  const int n = PropDb_get_size(self);
  for (int i = 0; i < n; ++i) {
    // Properties hold trace numbers one higher than the argument: asking for trace 0 finds the
    // property whose field is 1. A field of 0, the initial value, is therefore not matched by any
    // argument from 0 up.
    if (Prop_get_trace(self->props[static_cast<std::size_t>(i)]) == trace + 1) return i;
  }
  return -1;
}

GenList* PropDb_get_props_of_type(const PropDb* self, PropType type) {
  GenList* result = GenList_create();
  for (Prop* p : self->props) {
    // The list borrows the pointers; the properties still belong to the database.
    if (Prop_get_type(p) == type) GenList_append(result, p, nullptr);
  }
  return result;
}

GenList* PropDb_get_ordered_props_of_type(PropDb* self, PropType type) {
  PellumEnv* env = self->environment();
  if (prop_int::option(env, OPT_USE_COI_SIZE_SORTING)) {
    return PropDb_get_coi_ordered_props_of_type(
        self, PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY), type);
  }
  return PropDb_get_props_of_type(self, type);
}

// ---------------------------------------------------------------------------
// Filling and converting

int PropDb_fill(PropDb* self, SymbTable* st, Node* ctl_specs, Node* compute_specs,
                Node* ltl_specs, Node* psl_specs, Node* invar_specs) {
  check_self(self, "PropDb_fill");
  const struct {
    Node* list;
    PropType type;
  } lists[] = {{ctl_specs, Prop_Ctl},
               {compute_specs, Prop_Compute},
               {ltl_specs, Prop_Ltl},
               {psl_specs, Prop_Psl},
               {invar_specs, Prop_Invar}};
  for (const auto& entry : lists) {
    // Each list element is a pair with the formula on the left and an optional name on the right.
    for (Node* it = entry.list; it != nullptr; it = cdr(it)) {
      Node* pair = car(it);
      if (pair == nullptr) continue;
      const int index = PropDb_prop_create_and_add(self, st, node_get_left(pair), entry.type);
      // Stops at the first rejected formula. Properties added before it stay in the database, and
      // the remaining lists are not read.
      if (index == -1) return 1;
      if (node_get_right(pair) != nullptr) {
        Prop_set_name(PropDb_get_prop_at_index(self, index), node_get_right(pair));
      }
    }
  }
  return 0;
}

GenList* PropDb_add_invars_from_props(PropDb* self, GenList* props) {
  check_self(self, "PropDb_add_invars_from_props");
  GenList* result = GenList_create();
  for (GenListItem* item = props != nullptr ? props->first : nullptr; item != nullptr;
       item = item->next) {
    Prop* invar = Prop_convert_to_invar(static_cast<Prop*>(item->data));
    // A property with no equivalent invariant is passed over, so the result can be shorter than
    // the input.
    if (invar == nullptr) continue;
    PropDb_add(self, invar);
    // The index travels inside the data pointer, so index 0 is stored as a null pointer and is
    // still a valid entry.
    GenList_append(result, reinterpret_cast<void*>(static_cast<std::intptr_t>(Prop_get_index(invar))),
                   nullptr);
  }
  return result;
}
