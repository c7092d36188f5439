// Property patterns (see Patterns.h): their translation into LTL, their
// printed forms, the pattern database and the compilation of a model's
// patterns.
//
// Translation: AllBetween(f, n, m) is f & X(f & ... ) over the steps n..m
// (built as m - n conjunctions f & X(a), then n X's), AnyBetween the same
// with |; the _AFTER forms take Q as a premise; the ALWAYS forms put an
// implication from Q under G, with a window of steps between numbers, a
// window opened by one event and closed by another, or by two delayed
// events.
#include "engines/core/patterns/Patterns.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/patterns/CheckerPatterns.h"

namespace {

// A null pattern and one without a CONTEXT node come back unchanged, so callers need not test for
// the wrapper first.
Node* strip_context(Node* p) { return p != nullptr && node_get_type(p) == CONTEXT ? cdr(p) : p; }
Node* context_of(Node* p) { return p != nullptr && node_get_type(p) == CONTEXT ? car(p) : nullptr; }

// Hash-consed LTL nodes.
struct Ltl {
  NodeMgr* nm;
  Node* mk(int t, Node* a, Node* b = nullptr) const { return NodeMgr_find_node(nm, t, a, b); }
  Node* x(Node* a) const { return mk(OP_NEXT, a); }
  Node* g(Node* a) const { return mk(OP_GLOBAL, a); }
  Node* u(Node* a, Node* b) const { return mk(UNTIL, a, b); }
  Node* and_(Node* a, Node* b) const { return mk(AND, a, b); }
  Node* or_(Node* a, Node* b) const { return mk(OR, a, b); }
  Node* not_(Node* a) const { return mk(NOT, a); }
  Node* implies(Node* a, Node* b) const { return mk(IMPLIES, a, b); }

  // The formula grows from the inside out, the last step first. For n = 1, m = 3 and all set, the
  // first loop makes f & X(f & X f), and the second puts one X in front, which asks for f at steps
  // 1, 2 and 3. When n equals m the first loop does not run and only step n is tested.
  Node* between(Node* f, int n, int m, bool all) const {
    Node* a = f;
    for (int i = 0; i < m - n; ++i) a = mk(all ? AND : OR, f, x(a));
    for (int i = 0; i < n; ++i) a = x(a);
    return a;
  }
  // (!b1 U (b1 & inner)) | G !b1: whenever b1 first happens, inner holds.
  Node* after_event(Node* b1, Node* inner) const {
    // The until is strong and fails on a run where b1 never happens; the G !b1 part accepts such
    // runs. The inner formula is evaluated at the step of the first b1, not at the step after it.
    return or_(u(not_(b1), and_(b1, inner)), g(not_(b1)));
  }
};

int number(Node* n) { return node_get_int(n); }
bool is_number(Node* n) { return n != nullptr && node_get_type(n) == NUMBER; }
bool is_delay(Node* n) { return n != nullptr && node_get_type(n) == DELAY_EVENT; }

// The error report unwinds instead of returning, which is why the default cases that call this
// need no return value or break after it.
[[noreturn]] void unknown_pattern(PellumEnv* env, int type) {
  ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "\nUnknown property pattern type: %d\n",
                        type);
}

// The window R that ALWAYS_HOLDS_AFTER / ALWAYS_OCCURS_AFTER put after Q.
Node* always_window(PellumEnv* env, const Ltl& l, Node* p, Node* b1, Node* b2, bool holds) {
  // The caller puts this window under G(Q -> ...), so steps are counted from the one where Q
  // holds, that step being 0. Holding P from 1 to 2 gives X(P & X P).
  if (is_number(b1) && is_number(b2)) return l.between(p, number(b1), number(b2), holds);
  if (is_delay(b1) && is_delay(b2)) {
    // Only the HOLDS form has a translation for delayed events; the report unwinds, so the code
    // below can take P as something that must hold throughout.
    if (!holds) {
      ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                            "\nALWAYS_OCCURS_AFTER pattern with delayed events DC(E,t) are not yet supported\n");
    }
    // A DELAY_EVENT node keeps its event on the left and its delay, a number, on the right.
    Node* e1 = car(b1);
    Node* e2 = car(b2);
    const int t1 = number(cdr(b1));
    const int t2 = number(cdr(b2));
    Node* h = p;
    for (int i = 0; i < t2 - t1 + 1; ++i) h = l.and_(p, l.x(h));
    // The G p alternative accepts a run in which e2 never comes, provided that P then holds for
    // ever; the strong until alone would reject it.
    Node* o = l.and_(p, l.or_(l.u(p, l.and_(e2, h)), l.g(p)));
    // Shifts the whole window, the search for e2 included, to t1 steps after e1: for t1 = 2 the
    // result is X X o, and an e2 seen before that step does not count.
    for (int i = 0; i < t1; ++i) o = l.x(o);
    return l.after_event(e1, o);
  }
  if (holds) {
    // P is asked from the step of b1 up to the step before b2, and is free at the step of b2. The
    // separate p in front still asks for it when both events fall on the same step, where the
    // until is true at once. G s covers a window that never closes.
    Node* s = l.and_(p, l.not_(b2));
    return l.after_event(b1, l.and_(p, l.or_(l.u(s, b2), l.g(s))));
  }
  Node* s = l.and_(l.not_(p), l.not_(b2));
  return l.after_event(b1, l.or_(p, l.or_(l.u(s, b2), l.g(s))));
}

// "%N, %N)" or the two delayed events of an ALWAYS pattern.
void print_events(OStream* out, MasterPrinter* wff, Node* b1, Node* b2) {
  // The same test as in always_window, so the delayed form is printed just where the delayed
  // translation is used. Both branches also write the pattern's closing parenthesis, which the
  // callers leave open.
  if (is_delay(b1) && is_delay(b2)) {
    OStream_nprintf(out, wff, "DELAY_EVENT(%N, %N), ", car(b1), cdr(b1));
    OStream_nprintf(out, wff, "DELAY_EVENT(%N, %N))", car(b2), cdr(b2));
  } else {
    OStream_nprintf(out, wff, "%N, %N)", b1, b2);
  }
}

// DELAY_EVENT has no short form because it is only an operand of other patterns; print_formula
// turns the null into an error.
const char* short_name(int type) {
  switch (type) {
    case INITIALLY_HOLDS: return "INITIALLY_HOLDS( [...] )";
    case INITIALLY_HOLDS_AFTER: return "INITIALLY_HOLDS_AFTER( [...] )";
    case INITIALLY_OCCURS: return "INITIALLY_OCCURS( [...] )";
    case INITIALLY_OCCURS_AFTER: return "INITIALLY_OCCURS_AFTER( [...] )";
    case ALWAYS_HOLDS_AFTER: return "ALWAYS_HOLDS_AFTER( [...] )";
    case ALWAYS_OCCURS_AFTER: return "ALWAYS_OCCURS_AFTER( [...] )";
    default: return nullptr;
  }
}

void print_context(OStream* out, MasterPrinter* wff, Node* pattern) {
  if (context_of(pattern) != nullptr) OStream_nprintf(out, wff, " IN %N", context_of(pattern));
}

}  // namespace

// ---------------------------------------------------------------------------
// Pattern properties

PatternProp* PatternProp_create_with_pattern(PellumEnv* env, Node* pattern) {
  auto* self = new PatternProp(env);
  self->pattern = pattern;
  // The property has no formula until PatternProp_to_ltl fills it in, and index -1 means that it
  // is in no database. The caller owns the result and gives it back through Prop_destroy or hands
  // it to a database.
  self->status = Prop_Unchecked;
  self->index = -1;
  return self;
}

int PatternProp_get_pattern_type(const PatternProp* self) {
  // -1 stands for a property that holds no pattern; otherwise the type is that of the pattern
  // inside the context, never CONTEXT itself.
  return self->pattern == nullptr ? -1 : node_get_type(strip_context(self->pattern));
}

Node* Patterns_pattern_to_ltl(PellumEnv* env, Node* pattern) {
  const Ltl l{nodes_of(env)};
  // The pattern must come without its CONTEXT node, or the switch ends in the unknown pattern
  // error; PatternProp_to_ltl strips it first. The children are laid out as in the type checker:
  // P, or the pair (P, Q), on the left and the two ends on the right.
  Node* a = car(pattern);
  Node* b = cdr(pattern);
  switch (node_get_type(pattern)) {
    case INITIALLY_HOLDS: return l.between(a, number(car(b)), number(cdr(b)), true);
    // INITIALLY_OCCURS with P, 0 and 2 becomes P | X(P | X P).
    case INITIALLY_OCCURS: return l.between(a, number(car(b)), number(cdr(b)), false);
    // No G stands in front, so Q is tested at the first step of the run only, and the counts start
    // there as well.
    case INITIALLY_HOLDS_AFTER: return l.implies(cdr(a), l.between(car(a), number(car(b)), number(cdr(b)), true));
    case INITIALLY_OCCURS_AFTER:
      return l.implies(cdr(a), l.between(car(a), number(car(b)), number(cdr(b)), false));
    case ALWAYS_HOLDS_AFTER:
    case ALWAYS_OCCURS_AFTER: {
      const bool holds = node_get_type(pattern) == ALWAYS_HOLDS_AFTER;
      // The G opens a new window at each step where Q holds, so windows of different Q steps may
      // overlap and each must be satisfied.
      return l.g(l.implies(cdr(a), always_window(env, l, car(a), car(b), cdr(b), holds)));
    }
    default: unknown_pattern(env, node_get_type(pattern));
  }
}

void PatternProp_to_ltl(PatternProp* self) {
  // The pattern stays in place beside the formula, so the property can still be printed as the
  // user wrote it. The index goes back to -1 below, so this has to run before the property is
  // numbered for a database.
  self->prop = Patterns_pattern_to_ltl(self->environment(), strip_context(self->pattern));
  self->type = Prop_Ltl;
  self->status = Prop_Unchecked;
  self->index = -1;
}

void PatternProp::print(OStream* out) const {
  // A property that carries no pattern is printed like any other one.
  if (pattern == nullptr) {
    Prop::print(out);
    return;
  }
  MasterPrinter* wff = printer_of(environment());
  Node* p = strip_context(pattern);
  Node* a = car(p);
  Node* b = cdr(p);
  switch (node_get_type(p)) {
    case INITIALLY_HOLDS: OStream_nprintf(out, wff, "INITIALLY_HOLDS(%N, %N, %N)", a, car(b), cdr(b)); break;
    case INITIALLY_OCCURS: OStream_nprintf(out, wff, "INITIALLY_OCCURS(%N, %N, %N)", a, car(b), cdr(b)); break;
    case INITIALLY_HOLDS_AFTER:
      OStream_nprintf(out, wff, "INITIALLY_HOLDS_AFTER(%N, %N, %N, %N)", car(a), cdr(a), car(b), cdr(b));
      break;
    case INITIALLY_OCCURS_AFTER:
      OStream_nprintf(out, wff, "INITIALLY_OCCURS_AFTER(%N, %N, %N, %N)", car(a), cdr(a), car(b), cdr(b));
      break;
    case ALWAYS_HOLDS_AFTER:
      // The text stops after Q because the window has two printed forms; print_events finishes it.
      OStream_nprintf(out, wff, "ALWAYS_HOLDS_AFTER(%N, %N, ", car(a), cdr(a));
      print_events(out, wff, car(b), cdr(b));
      break;
    case ALWAYS_OCCURS_AFTER:
      OStream_nprintf(out, wff, "ALWAYS_OCCURS_AFTER(%N, %N, ", car(a), cdr(a));
      print_events(out, wff, car(b), cdr(b));
      break;
    default: unknown_pattern(environment(), node_get_type(p));
  }
  print_context(out, wff, pattern);
}

void PatternProp::print_formula(OStream* out) const {
  if (pattern == nullptr) {
    Prop::print_formula(out);
    return;
  }
  const char* text = short_name(node_get_type(strip_context(pattern)));
  // Tested before anything is written, so an unknown type leaves no partial text on the stream.
  if (text == nullptr) unknown_pattern(environment(), node_get_type(strip_context(pattern)));
  OStream_printf(out, "%s", text);
  print_context(out, printer_of(environment()), pattern);
}

void PatternProp::print_db_tabular(OStream* out) const {
  // The precision pads with zeros: index 7 is printed as "007 :".
  OStream_printf(out, "%.3d :", index);
  print(out);
  OStream_printf(out, "\n");
  if (pattern != nullptr) {
    OStream_printf(out, "    :");
    // The qualified call bypasses the override, so this second line shows the property in its
    // general form under the pattern printed above.
    Prop::print(out);
    OStream_printf(out, "\n");
  }
  OStream_printf(out, "  [%-15s", Prop_get_type_as_string(this));
  // A computed property has a number as its result, shown in the column where the others have
  // their status; both are padded to 15 characters to keep the columns aligned.
  if (type == Prop_Compute) {
    const CString text(Prop_get_number_as_string(this));
    OStream_printf(out, "%-15s", text.get());
  } else {
    OStream_printf(out, "%-15s", Prop_get_status_as_string(this));
  }
  // Trace number 0 means that there is no trace. The four spaces after N/A fill the same 7
  // characters as the "%-7d" of the other branch.
  if (trace == 0) {
    OStream_printf(out, "N/A    ");
  } else {
    OStream_printf(out, "%-7d", trace);
  }
  if (name == nullptr) {
    OStream_printf(out, "N/A");
  } else {
    OStream_nprintf(out, printer_of(environment()), "%N", name);
  }
  OStream_printf(out, "]\n");
}

void PatternProp::print_db_xml(OStream* /*out*/) const {
  ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(environment(), ENV_ERROR_MANAGER),
                        "\nDump in XML not yet implemented\n");
}

// ---------------------------------------------------------------------------
// The pattern database

PatternPropDb* PatternPropDb_create(PellumEnv* env) { return new PatternPropDb(env); }

void PatternPropDb_reset(PatternPropDb* self) {
  self->clear();
  // The two must be emptied together: an index left here would make PatternPropDb_is_pattern
  // answer true for an unrelated property added later at that place.
  self->pattern_indices.clear();
}

int PatternPropDb_add(PatternPropDb* self, Prop* prop) {
  const int r = PropDb_add(self, prop);
  // Only a successful add (result 0) is recorded, under the index that the property carries;
  // Patterns_compile sets that index before the call.
  if (r == 0) self->pattern_indices.push_back(Prop_get_index(prop));
  return r;
}

bool PatternPropDb_is_pattern(const PatternPropDb* self, int index) {
  // An index of -1, which a property outside any database has, is never a pattern.
  if (index < 0) return false;
  return std::find(self->pattern_indices.begin(), self->pattern_indices.end(), index) != self->pattern_indices.end();
}

// ---------------------------------------------------------------------------
// Compilation

void Patterns_register_checker(PellumEnv* env) {
  if (!PellumEnv_has_value(env, ENV_SYMB_TABLE)) return;
  TypeChecker* tc = SymbTable_get_type_checker(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE));
  // Looking the walker up by name makes repeated calls harmless, since only the first one
  // registers it. The string must be the same as the one in the constructor of CheckerPatterns, or
  // a second checker for the same node types would be registered.
  if (tc == nullptr || MasterNodeWalker_get_walker(tc, "PATTERNS CHECKER") != nullptr) return;
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  if (!ErrorMgr_catch(errors, [&] { MasterNodeWalker_register_walker(tc, CheckerPatterns_create(env)); })) {
    ErrorMgr_exit(errors, 1);
  }
}

int Patterns_compile(PellumEnv* env) {
  // Has to come before the patterns are typed below, since the type checker handles their node
  // types through this walker.
  Patterns_register_checker(env);
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  TypeChecker* tc = SymbTable_get_type_checker(st);
  Node* patterns = FlatHierarchy_get_property_patterns(fh);
  // The loop goes on after a bad pattern, so that one run reports all ill-typed patterns before
  // the compilation gives up.
  bool ill_typed = false;
  for (Node* l = patterns; l != nullptr; l = cdr(l)) {
    // A declaration pairs the pattern (left) with its name (right).
    Node* decl = car(l);
    SymbType* type = TypeChecker_get_expression_type(tc, car(decl), nullptr);
    if (type != nullptr && SymbType_is_boolean(type)) continue;
    // A throwaway property, made only to print the pattern in the message and destroyed right
    // after it.
    PatternProp* bad = PatternProp_create_with_pattern(env, car(decl));
    bad->name = cdr(decl);
    OStream* err = StreamMgr_get_error_ostream(streams);
    OStream_printf(err, "Pattern \"");
    Prop_print(bad, err, PROP_PRINT_FMT_FORMULA);
    OStream_printf(err, "\" is not well typed.\n");
    OStream_flush(err);
    Prop_destroy(bad);
    ill_typed = true;
  }
  if (ill_typed) {
    StreamMgr_print_error(streams, "Failing to compile the property patterns.\n");
    StreamMgr_flush_streams(streams);
    return 0;
  }
  // The translations first: a pattern that cannot be translated unwinds
  // with nothing changed (the guard destroys what was made).
  std::vector<std::unique_ptr<PatternProp, void (*)(Prop*)>> made;
  for (Node* l = patterns; l != nullptr; l = cdr(l)) {
    Node* decl = car(l);
    // The guard owns the property before the translation starts, so an error raised by
    // PatternProp_to_ltl still destroys it along with those made earlier.
    made.emplace_back(PatternProp_create_with_pattern(env, car(decl)), Prop_destroy);
    made.back()->name = cdr(decl);
    PatternProp_to_ltl(made.back().get());
  }
  PatternPropDb* db = PatternPropDb_create(env);
  auto* old = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  // The new database gets copies because the old one is destroyed at the end. They go in first and
  // in the same order, ahead of the patterns.
  for (int i = 0; i < PropDb_get_size(old); ++i) PropDb_add(db, Prop_copy(PropDb_get_prop_at_index(old, i)));
  for (auto& p : made) {
    // The patterns are numbered on from the existing properties: with 3 of them, the first pattern
    // gets index 3 and the next 4. The number must be set before the add, which records it as a
    // pattern index.
    Prop_set_index(p.get(), PropDb_get_size(db));
    // The release hands the property to the database, so the guard no longer destroys it.
    PatternPropDb_add(db, p.release());
  }
  // The environment gets the new database before the old one is destroyed, so it never refers to a
  // destroyed one.
  PellumEnv_replace_value(env, ENV_PROP_DB, db);
  PropDb_destroy(old);
  return 0;
}
