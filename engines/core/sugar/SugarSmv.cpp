// Automaton to SMV: the (L,R) breakpoint encoding, its variant without R
// variables for lone self-looping states, the selector encoding, and the
// writers of the SMV text.
#include <algorithm>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/EnvCounters.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/sugar/PslPrint.h"
#include "engines/core/sugar/SugarPellum.h"

// Turns an automaton into SMV formulas and prints them. The translations fill a record with
// variable lists, an initial condition and a transition relation, and the printers only read that
// record, so a record must go to a printer that fits its encoding. In the (L,R) form, L atoms say
// which states are active and R atoms which of them still owe a visit to an accepting state;
// whenever R runs empty it is loaded again from L, and a run is accepted if that happens
// infinitely often. The selector form keeps only L atoms and adds a variable that picks one
// transition per state.
Node* build_statevariable(PellumEnv* env, int id, const std::string& prefix) {
  return Compile_make_atom(env, std::string(prefix).append(std::to_string(id)).c_str());
}

// Collects the variables an expression reads, without duplicates and in order of first appearance.
// Duplicates are found by comparing node pointers, so symbols can be shared across calls for many
// labels, as get_smv does.
void sugar_add_expr_vars(SymbTable* st, Node* expr, std::vector<Node*>& symbols) {
  if (expr == nullptr) return;
  const int t = node_get_type(expr);
  // Connectives are split here, so that an undeclared name deep inside is still handled by itself
  // below. NOT has no right operand; the null check above ends that branch.
  if (t == AND || t == OR || t == NOT) {
    sugar_add_expr_vars(st, node_get_left(expr), symbols);
    sugar_add_expr_vars(st, node_get_right(expr), symbols);
    return;
  }
  // A name the model does not declare (a variable the translation adds,
  // such as a suffix operator's) is a symbol of its own.
  if (t == ATOM || t == DOT) {
    SymbLookup look;
    SymbLookup_resolve(&look, st, expr, nullptr);
    if (SymbLookup_is_undefined(&look)) {
      if (std::find(symbols.begin(), symbols.end(), expr) == symbols.end()) symbols.push_back(expr);
      return;
    }
  }
  // Declared names and other operators are resolved through the symbol table, so what is added are
  // the variables the expression depends on, not the expression itself.
  Set_t vars = Compile_get_expr_vars(st, expr, nullptr);
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* v = static_cast<Node*>(Set_get_member(vars, it));
    if (std::find(symbols.begin(), symbols.end(), v) == symbols.end()) symbols.push_back(v);
  }
  Set_release(vars);
}

namespace {

// The environment's counters, never reset, so two translations never share
// names.
constexpr const char* kTranslationCounter = "sugar_translation";
constexpr const char* kSelectorCounter = "sugar_selector";

Node* mk(PellumEnv* env, int type, Node* l, Node* r) { return NodeMgr_find_node(nodes_of(env), type, l, r); }
// A null first operand stands for an empty conjunction, so a fold can start from null and gets no
// extra TRUE. Only the first operand is tested; the second must be a node. mk_or works alike for
// disjunctions.
Node* mk_and(PellumEnv* env, Node* a, Node* b) { return a == nullptr ? b : mk(env, AND, a, b); }
Node* mk_or(PellumEnv* env, Node* a, Node* b) { return a == nullptr ? b : mk(env, OR, a, b); }
Node* mk_not(PellumEnv* env, Node* a) { return mk(env, NOT, a, nullptr); }
Node* mk_next(PellumEnv* env, Node* a) { return mk(env, NEXT, a, nullptr); }
Node* mk_true(PellumEnv* env) { return mk(env, TRUEEXP, nullptr, nullptr); }

// The underscore after the number keeps names apart: translation 1 with state 23 gives qL_1_23 and
// translation 12 with state 3 gives qL_12_3, which would both read qL_123 without it.
std::string prefix_of(const char* name, unsigned n) {
  return std::string(name).append("_").append(std::to_string(n)).append("_");
}

Node* L(PellumEnv* env, const SugarState* s, unsigned n) { return build_statevariable(env, s->id, prefix_of("qL", n)); }
Node* R(PellumEnv* env, const SugarState* s, unsigned n) { return build_statevariable(env, s->id, prefix_of("qR", n)); }

// AND of the L atoms of the states, left-nested; null when empty.
Node* listofstates_makeAND(PellumEnv* env, const SugarStates& states, unsigned n) {
  Node* r = nullptr;
  for (const SugarState* s : states) r = mk_and(env, r, L(env, s, n));
  return r;
}

// The next-step duty of R for one transition. An accepting target has discharged its duty, so its
// L atom is enough, while the others pass it on through R. With targets x accepting and y not, the
// result is next(L(x)) & next(R(y)). No targets gives TRUE.
Node* listofstates_makeAND_R(PellumEnv* env, const SugarStates& states, const SugarAutomaton* a, unsigned n) {
  Node* r = mk_true(env);
  for (const SugarState* x : states) {
    Node* next = mk_next(env, SugarAutomaton_is_accepting(a, x) ? L(env, x, n) : R(env, x, n));
    // The starting TRUE is replaced by the first conjunct instead of being kept beside it.
    r = node_get_type(r) == TRUEEXP ? next : mk(env, AND, r, next);
  }
  return r;
}

// A transition without targets enters nothing: its conjunction is TRUE.
Node* targets_of(PellumEnv* env, const SugarTransition* t, unsigned n) {
  Node* c = listofstates_makeAND(env, t->targets, n);
  return c == nullptr ? mk_true(env) : c;
}

// The lines start with "--", the SMV comment sign, so they do no harm when the output is read as
// SMV text.
void warn_no_accepting(StreamMgr* streams) {
  for (int i = 0; i < 4; ++i)
    StreamMgr_print_output(streams, "-- WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!!\n");
  for (int i = 0; i < 4; ++i) StreamMgr_print_output(streams, "-- The set of accepting states is empty!!!!!\n");
  for (int i = 0; i < 4; ++i)
    StreamMgr_print_output(streams, "-- WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!!\n");
}

// Builds a disjunction of conjunctions: {s1, s2} and {s3} give (s1 & s2) | s3. The result is null
// if no set holds a state. With selector set, the atoms are plain qL plus the id, and n is not
// used.
Node* initial_condition(PellumEnv* env, const SugarAutomaton* a, unsigned n, bool selector) {
  Node* init = nullptr;
  for (const SugarStates& k : a->initial) {
    if (k.empty()) continue;
    Node* c = nullptr;
    for (const SugarState* s : k) c = mk_and(env, c, selector ? build_statevariable(env, s->id, "qL") : L(env, s, n));
    init = mk_or(env, init, c);
  }
  return init;
}

// The shared body of the (L,R) translations; counter states keep no R atom.
SugarAutomatonSMV* get_smv(SymbTable* st, SugarAutomaton* a, int mode, bool with_counters) {
  if (a == nullptr) return nullptr;
  PellumEnv* env = SymbTable_get_environment(st);
  NodeMgr* nm = nodes_of(env);
  StreamMgr* streams = streams_of(env);
  // The number is raised before use and then goes into the L, R, __Rempty__ and __counter__ names
  // of this translation.
  const unsigned n = static_cast<unsigned>(++PellumEnv_counter(env, kTranslationCounter));
  SugarStates counters;
  // Without counters the list stays empty, so is_counter is false throughout and each
  // non-accepting state gets an R variable.
  if (with_counters) counters = SugarAutomaton_classify_sccs(a).weak_nonaccepting;
  auto is_counter = [&counters](const SugarState* s) {
    return std::find(counters.begin(), counters.end(), s) != counters.end();
  };
  SugarAutomatonSMV* rec = Sugar_Automaton_SMVCreate(env);
  for (SugarState* s : a->states)
    for (SugarTransition* t : s->outgoing) sugar_add_expr_vars(st, sugar_label_to_expr(env, t->label), rec->symbols);
  Node* accepting = nullptr;
  // Here accepting is a cons list, unlike in the selector encoding; Sugar_Automaton_SMVPrintNBW
  // walks it as such.
  for (SugarState* s : a->accepting) accepting = NodeMgr_cons(nm, L(env, s, n), accepting);
  Node* r_empty = Compile_make_atom(env, std::string("__Rempty__").append(std::to_string(n)).c_str());
  Node* d = nullptr;
  Node* counter_list = nullptr;
  bool any_outside = false;
  for (SugarState* s : a->states) {
    const bool outside = !SugarAutomaton_is_accepting(a, s);
    any_outside = any_outside || outside;
    // Only non-accepting states can owe a visit, so accepting ones get no R variable. The
    // conjunction d of the negated atoms says that R is empty.
    if (outside && !is_counter(s)) {
      rec->r_vars = NodeMgr_cons(nm, R(env, s, n), rec->r_vars);
      rec->lr_vars = NodeMgr_cons(nm, R(env, s, n), rec->lr_vars);
      d = mk_and(env, d, mk_not(env, R(env, s, n)));
    }
    if (is_counter(s)) {
      const std::string name = std::string("c_").append(std::to_string(s->id)).append("_");
      counter_list = NodeMgr_cons(nm, Compile_make_atom(env, name.c_str()), counter_list);
    }
    rec->l_vars = NodeMgr_cons(nm, L(env, s, n), rec->l_vars);
    rec->lr_vars = NodeMgr_cons(nm, L(env, s, n), rec->lr_vars);
  }
  // The list serves this message alone and is freed right after it.
  if (counter_list != nullptr) {
    StreamMgr_print_error(streams, "\nCOUNTER RANGE: ");
    StreamMgr_nprint_error(streams, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), "%N", counter_list);
    StreamMgr_print_error(streams, "\n");
    NodeMgr_free_list(nm, counter_list);
  }
  // With no R variable declared, R is empty at every step, so its definition is TRUE.
  if (d == nullptr) {
    StreamMgr_print_output(streams, "-- Set R is empty!!!!\n");
    d = mk_true(env);
  }
  Node* init = initial_condition(env, a, n, false);
  Node* trans_l = nullptr;
  // An active state must take one of its transitions: with moves p to {s2, s3} and q to {s4} the
  // clause is L1 -> (p & next(L2 & L3)) | (q & next(L4)). A state without transitions may never be
  // active, hence the bare negation.
  for (SugarState* s : a->states) {
    if (s->outgoing.empty()) {
      trans_l = mk_and(env, trans_l, mk_not(env, L(env, s, n)));
      continue;
    }
    Node* x = nullptr;
    for (SugarTransition* t : s->outgoing)
      x = mk_or(env, x, mk(env, AND, sugar_label_to_expr(env, t->label), mk_next(env, targets_of(env, t, n))));
    trans_l = mk_and(env, trans_l, mk(env, IMPLIES, L(env, s, n), x));
  }
  Node* q = nullptr;
  Node* p = nullptr;
  // Two relations grow side by side. q says that active non-accepting states are in R, and is used
  // for the next step when R is reloaded. p moves R along the transitions and, through next(R ->
  // L), keeps R inside the active states.
  for (SugarState* s : a->states) {
    if (SugarAutomaton_is_accepting(a, s)) continue;
    q = mk_and(env, q, mk(env, IMPLIES, L(env, s, n), R(env, s, n)));
    Node* with_p = nullptr;
    if (s->outgoing.empty()) {
      with_p = mk_and(env, p, mk_not(env, R(env, s, n)));
    } else {
      Node* y = nullptr;
      for (SugarTransition* t : s->outgoing)
        y = mk_or(env, y, mk(env, AND, sugar_label_to_expr(env, t->label),
                             listofstates_makeAND_R(env, t->targets, a, n)));
      // The R counterpart of the L clause above. It picks a transition for itself, and next(R ->
      // L) ties the R states reached to states that L reaches too.
      Node* c = mk(env, IMPLIES, R(env, s, n), y);
      // Mode 1 puts the "R not empty" guard on each move of R, so next(R -> L) holds at reload
      // steps as well. In other modes the guard goes around the whole of p further down, and a
      // reload step is bound by q alone.
      if (mode == 1) c = mk(env, IMPLIES, mk_not(env, r_empty), c);
      with_p = mk_and(env, p, c);
    }
    p = mk(env, AND, with_p, mk_next(env, mk(env, IMPLIES, R(env, s, n), L(env, s, n))));
  }
  // When all states are accepting, q and p are still null and must not end up inside a formula;
  // TRUE takes their place.
  Node* k = any_outside ? mk_next(env, q) : mk_true(env);
  if (!any_outside) p = mk_true(env);
  if (accepting == nullptr) warn_no_accepting(streams);
  rec->init = init;
  rec->accepting = accepting;
  rec->r_empty_def = d;
  rec->r_empty = r_empty;
  rec->trans_l = trans_l;
  if (with_counters)
    rec->counter = Compile_make_atom(env, std::string("__counter__").append(std::to_string(n)).c_str());
  // The breakpoint: if R is empty now, the active non-accepting states enter R in the next step.
  // Each of them must then reach an accepting state before R can be empty again.
  Node* reset = mk(env, IMPLIES, r_empty, k);
  Node* r_part = mode == 1 ? mk(env, AND, reset, p) : mk(env, AND, reset, mk(env, IMPLIES, mk_not(env, r_empty), p));
  rec->trans = mk(env, AND, trans_l, r_part);
  return rec;
}

void print_node(std::FILE* f, MasterPrinter* printer, Node* n) { MasterPrinter_node_to_file(printer, f, n); }

}  // namespace

// Joins the literals with AND: a and a negated b give a & !b. An unnamed literal is the constant
// TRUE, or FALSE if negated. An empty label gives null, which callers would put into their
// formulas as it is.
Node* sugar_label_to_expr(PellumEnv* env, const SugarLabel& label) {
  Node* r = nullptr;
  for (const SugarLiteral& l : label) {
    Node* piece = nullptr;
    if (l.name == nullptr) {
      piece = mk(env, l.negated != 0 ? FALSEEXP : TRUEEXP, nullptr, nullptr);
    } else {
      Node* parsed = Sugar_parse_psl_string(env, l.name);
      // A label that does not read as an expression (an ABW file's label
      // text) is an error: leaving its conjunct out would enable the move
      // under every letter.
      if (parsed == nullptr) {
        StreamMgr_print_error(streams_of(env), "Error: the label \"%s\" is not a boolean expression\n", l.name);
        ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
      }
      piece = psl_node_convert_pslltl_to_ltl(env, parsed, PSL2CORE);
      if (l.negated != 0) piece = mk_not(env, piece);
    }
    r = mk_and(env, r, piece);
  }
  return r;
}

// The translations cons onto the variable lists straight away, so these must start out as null,
// which ends a list.
SugarAutomatonSMV* Sugar_Automaton_SMVCreate(PellumEnv* /*env*/) { return new SugarAutomatonSMV(); }

void Sugar_Automaton_SMVDestroy(PellumEnv* env, SugarAutomatonSMV* rec) {
  if (rec == nullptr) return;
  NodeMgr* nm = nodes_of(env);
  // Only the list cells are released; the atoms and formulas they point to are left to the node
  // manager.
  for (Node* list : {rec->l_vars, rec->r_vars, rec->lr_vars}) NodeMgr_free_list(nm, list);
  // accepting is a cons list in (L,R) records but an atom or an AND in selector records, and only
  // the former is a list to free.
  if (rec->accepting != nullptr && node_get_type(rec->accepting) == CONS) NodeMgr_free_list(nm, rec->accepting);
  delete rec;
}

SugarAutomatonSMV* Sugar_AutomatonGetSMV(SymbTable* st, SugarAutomaton* a, int mode) {
  return get_smv(st, a, mode, false);
}

SugarAutomatonSMV* Sugar_AutomatonGetSMV_opt(SymbTable* st, SugarAutomaton* a, int mode) {
  return get_smv(st, a, mode, true);
}

// Encodes the choice between transitions in a selector variable instead of R atoms. State atoms
// carry no translation number, just the id, as in qL5. The fields symbols, lr_vars and r_empty are
// not filled, so Sugar_Automaton_SMVPrintLR declares no variables for such a record and ends after
// the INIT part.
SugarAutomatonSMV* Sugar_AutomatonGetSMV_det(PellumEnv* env, SugarAutomaton* a) {
  if (a == nullptr) return nullptr;
  NodeMgr* nm = nodes_of(env);
  auto lv = [env](const SugarState* s) { return build_statevariable(env, s->id, "qL"); };
  SugarAutomatonSMV* rec = Sugar_Automaton_SMVCreate(env);
  for (SugarState* s : a->states) rec->l_vars = NodeMgr_cons(nm, lv(s), rec->l_vars);
  Node* accepting = nullptr;
  for (SugarState* f : a->accepting) accepting = accepting == nullptr ? lv(f) : mk(env, AND, lv(f), accepting);
  Node* r_empty_def = nullptr;
  // The reverse of the (L,R) case: here the negated atoms are those of the accepting states. The
  // result is null if there are none.
  for (SugarState* s : a->states)
    if (SugarAutomaton_is_accepting(a, s)) r_empty_def = mk_and(env, r_empty_def, mk_not(env, lv(s)));
  Node* trans = nullptr;
  Node* trans_l = nullptr;
  for (SugarState* s : a->states) {
    // Groups of transitions with equal labels (same literals, same signs),
    // in the order their label first occurs.
    std::vector<std::vector<SugarTransition*>> groups;
    for (SugarTransition* t : s->outgoing) {
      bool placed = false;
      for (auto& g : groups) {
        const SugarLabel& gl = g.front()->label;
        if (gl.size() != t->label.size()) continue;
        // Literals are compared position by position, so two labels with the same literals in a
        // different order land in separate groups.
        bool equal = true;
        for (size_t i = 0; i < gl.size() && equal; ++i) equal = SugarLiteral_same(gl[i], t->label[i]);
        if (equal) {
          // Inserting in front reverses the order within a group, which decides the selector
          // numbers given out below.
          g.insert(g.begin(), t);
          placed = true;
          break;
        }
      }
      if (!placed) groups.push_back({t});
    }
    const int m = static_cast<int>(s->outgoing.size());
    // Starts from FALSE, so a state without transitions gets qL -> FALSE and can never be active.
    Node* x = mk(env, FALSEEXP, nullptr, nullptr);
    Node* selector = nullptr;
    // One transition leaves nothing to choose. From two on, a new variable takes its number from
    // the environment's counter, which is then raised so that no name comes up twice.
    if (m >= 2) {
      selector = Compile_make_atom(
          env, std::string("_psldet_psl_").append(std::to_string(PellumEnv_counter(env, kSelectorCounter)++)).c_str());
      // In this record r_vars holds VAR nodes, each a selector with its number of choices, not R
      // atoms.
      rec->r_vars = NodeMgr_cons(nm, NodeMgr_new_node(nm, VAR, selector, node_from_int(m)), rec->r_vars);
    }
    // Numbers run from m down to 1, one per transition. If t1 and t2 share a label and t3 has
    // another, the groups are {t2, t1} and {t3}, so t2 gets 3, t1 gets 2 and t3 gets 1.
    int k = m;
    for (const auto& g : groups) {
      Node* lab = sugar_label_to_expr(env, g.front()->label);
      for (SugarTransition* t : g) {
        Node* targets = nullptr;
        for (SugarState* y : t->targets) targets = mk_and(env, targets, lv(y));
        if (targets == nullptr) targets = mk_true(env);
        Node* guard = lab;
        if (selector != nullptr)
          guard = mk(env, AND, lab, mk(env, EQUAL, selector, mk(env, NUMBER, node_from_int(k--), nullptr)));
        x = mk(env, OR, x, mk(env, AND, guard, mk_next(env, targets)));
      }
    }
    Node* c = mk(env, IMPLIES, lv(s), x);
    trans = mk_and(env, trans, c);
    // trans covers all states, while trans_l repeats just the clauses of the accepting ones.
    if (SugarAutomaton_is_accepting(a, s)) trans_l = mk_and(env, trans_l, c);
  }
  rec->init = initial_condition(env, a, 0, true);
  rec->accepting = accepting;
  rec->r_empty_def = r_empty_def;
  rec->trans_l = trans_l;
  rec->trans = trans;
  return rec;
}

// Writes the (L,R) record as SMV. With header other than 1 the MODULE line and the symbol
// variables are left out, so the text can follow a module that already declares them.
void Sugar_Automaton_SMVPrintLR(std::FILE* f, MasterPrinter* printer, const SugarAutomatonSMV* rec, int ltl,
                                int header) {
  if (rec == nullptr) return;
  if (header == 1) {
    std::fprintf(f, "MODULE main \n\n--variables for symbols: \n");
    for (Node* s : rec->symbols) {
      std::fprintf(f, "VAR ");
      print_node(f, printer, s);
      std::fprintf(f, " : boolean;\n");
    }
  }
  std::fprintf(f, "\n--variables for L and R: \n");
  // The lists are cons cells: left is the entry, right the rest, and null ends them.
  for (Node* l = rec->lr_vars; l != nullptr; l = node_get_right(l)) {
    std::fprintf(f, "VAR ");
    print_node(f, printer, node_get_left(l));
    std::fprintf(f, " : boolean;\n");
  }
  std::fprintf(f, "\n\n");
  // r_empty is a DEFINE and not a variable, so TRANS can use its name without adding to the state
  // space.
  if (rec->r_empty != nullptr) {
    std::fprintf(f, "DEFINE ");
    print_node(f, printer, rec->r_empty);
    std::fprintf(f, ":= (");
    print_node(f, printer, rec->r_empty_def);
    std::fprintf(f, ");\n\n");
  }
  std::fprintf(f, "TRANS ");
  print_node(f, printer, rec->trans);
  std::fprintf(f, "\n\nINIT ");
  print_node(f, printer, rec->init);
  std::fprintf(f, "\n\n");
  if (rec->r_empty == nullptr) return;
  // SMV conjoins several INIT parts. R starts empty, so the first step already loads it from L.
  std::fprintf(f, "INIT ");
  print_node(f, printer, rec->r_empty);
  std::fprintf(f, "\n\n");
  // Both forms look for a run on which R is empty infinitely often. The LTL form denies that such
  // a run exists; the other makes it a fairness condition and checks F FALSE, which fails on any
  // fair run. In both, a counterexample is an accepted word.
  if (ltl == 1) {
    std::fprintf(f, "LTLSPEC ! G F (");
    print_node(f, printer, rec->r_empty);
    std::fprintf(f, ") \n\n");
  } else {
    std::fprintf(f, "FAIRNESS ");
    print_node(f, printer, rec->r_empty);
    std::fprintf(f, " \n\nLTLSPEC F FALSE  \n\n");
  }
}

// Writes the automaton with one enumerated variable q instead of a boolean per state, so exactly
// one state is active at a time. This suits transitions with a single target: next(L2 & L3) could
// never hold for two different states. Only the L part of the relation is used, with the accepting
// states as the condition to meet infinitely often.
void Sugar_Automaton_SMVPrintNBW(std::FILE* f, MasterPrinter* printer, const SugarAutomatonSMV* rec, int ltl) {
  if (rec == nullptr) return;
  std::fprintf(f, "MODULE main \n\n--variables for symbols: \n");
  for (Node* s : rec->symbols) {
    std::fprintf(f, "VAR ");
    print_node(f, printer, s);
    std::fprintf(f, " : boolean;\n");
  }
  std::fprintf(f, "--variable for states: \nVAR q : { ");
  for (Node* l = rec->l_vars; l != nullptr; l = node_get_right(l)) {
    std::fprintf(f, "_");
    print_node(f, printer, node_get_left(l));
    if (node_get_right(l) != nullptr) std::fprintf(f, ", ");
  }
  std::fprintf(f, " };\n\n--defines for state variables: \n");
  // Each L atom becomes a test on q, such as qL_3_5 := (q = _qL_3_5), which lets the formulas be
  // printed unchanged. The leading underscore keeps the value and the defined name apart.
  for (Node* l = rec->l_vars; l != nullptr; l = node_get_right(l)) {
    std::fprintf(f, "DEFINE ");
    print_node(f, printer, node_get_left(l));
    std::fprintf(f, " := (q = _");
    print_node(f, printer, node_get_left(l));
    std::fprintf(f, ");\n");
  }
  std::fprintf(f, "\n\nTRANS ");
  print_node(f, printer, rec->trans_l);
  std::fprintf(f, "\n\nINIT ");
  print_node(f, printer, rec->init);
  std::fprintf(f, "\n\n%s( ", ltl == 1 ? "LTLSPEC ! G F " : "FAIRNESS ");
  // With no accepting state the condition is FALSE, so no run can satisfy it.
  if (rec->accepting == nullptr) std::fprintf(f, "FALSE");
  // Expects the cons list built for (L,R) records; the AND that the selector encoding stores has a
  // different shape.
  for (Node* l = rec->accepting; l != nullptr; l = node_get_right(l)) {
    print_node(f, printer, node_get_left(l));
    if (node_get_right(l) != nullptr) std::fprintf(f, " | ");
  }
  std::fprintf(f, " )\n\n");
}

// Prints the fields under plain headings for reading by eye; the text is not valid SMV.
void Sugar_Automaton_SMVPrintDebug(std::FILE* f, MasterPrinter* printer, const SugarAutomatonSMV* rec) {
  if (rec == nullptr) return;
  std::fprintf(f, "variables for symbols: \n");
  for (Node* s : rec->symbols) {
    print_node(f, printer, s);
    std::fprintf(f, " ");
  }
  const std::pair<const char*, Node*> parts[] = {{"variables for L: \n", rec->l_vars},
                                                 {"variables for R: \n", rec->r_vars},
                                                 {"condition for initial states: \n", rec->init},
                                                 {"condition for empty R: \n", rec->r_empty_def},
                                                 {"(L,R) construction formula: \n", rec->trans}};
  for (const auto& [heading, node] : parts) {
    std::fprintf(f, "\n\n%s", heading);
    print_node(f, printer, node);
  }
  std::fprintf(f, "\n\n");
}
