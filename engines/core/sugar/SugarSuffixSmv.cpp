// Observer automata of SONF terms (see SugarSuffixSmv.h). Both premise
// automaton kinds (the PSL translator's and the automata library's) are
// first read into one plain form, over which the two constructions run.
#include "engines/core/sugar/SugarSuffixSmv.h"

#include <algorithm>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/EnvCounters.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "engines/core/automata/Automaton.h"
#include "engines/core/sugar/PslNormalize.h"
#include "engines/core/sugar/SugarPkg.h"

namespace {

// Names of the environment values that hold the memo tables. Each table stores a different type of
// value, so each has its own release function in the quit functions at the end.
constexpr const char* kSosMemo = "sos_automata_memoizing_hash";
constexpr const char* kSugarMemo = "sugar_automata_memoizing_hash";
constexpr const char* kAddonMemo = "automata_addon_memoizing_hash";

// The environment's counter, never reset: the first suffix automaton is
// number 1001.
constexpr const char* kSuffixCounter = "sugar_suffix";
constexpr int kFirstSuffix = 1000;

Node* mk(PellumEnv* env, int type, Node* l, Node* r) { return NodeMgr_find_node(nodes_of(env), type, l, r); }
// Null means "no conjunct yet" on either side, which lets loops start from null and lets callers
// join parts that may be missing.
Node* mk_and(PellumEnv* env, Node* a, Node* b) { return a == nullptr ? b : b == nullptr ? a : mk(env, AND, a, b); }
// Unlike mk_and, this takes null only on the left: a null b would end up inside the OR node, so
// callers must pass a real disjunct.
Node* mk_or(PellumEnv* env, Node* a, Node* b) { return a == nullptr ? b : mk(env, OR, a, b); }
Node* mk_not(PellumEnv* env, Node* a) { return mk(env, NOT, a, nullptr); }
Node* mk_next(PellumEnv* env, Node* a) { return mk(env, NEXT, a, nullptr); }
Node* mk_true(PellumEnv* env) { return mk(env, TRUEEXP, nullptr, nullptr); }
// Closes a conjunction built from null: with no conjuncts at all it is TRUE.
Node* or_true(PellumEnv* env, Node* a) { return a == nullptr ? mk_true(env) : a; }

// The premise automaton in plain form: state ids, accepting flags, labels
// as expressions (null: TRUE) and the targets entered together.
struct PlainAut {
  struct Move {
    Node* label;
    std::vector<int> targets;
  };
  struct State {
    int id;
    bool accepting;
    std::vector<Move> out;
  };
  std::vector<State> states;
  std::vector<std::vector<int>> initial;  // disjunction of conjunctions

  // Linear search by id; an id that is not among the states counts as not accepting.
  bool accepting(int id) const {
    for (const State& s : states)
      if (s.id == id) return s.accepting;
    return false;
  }
  bool any_accepting() const {
    return std::any_of(states.begin(), states.end(), [](const State& s) { return s.accepting; });
  }
};

// Labels are translated to expressions and states reduced to ids, so the constructions never touch
// the automaton itself, which stays in its memo table.
PlainAut plain_of(PellumEnv* env, SugarAutomaton* a) {
  PlainAut p;
  for (SugarState* s : a->states) {
    PlainAut::State st{s->id, SugarAutomaton_is_accepting(a, s), {}};
    for (SugarTransition* t : s->outgoing) {
      PlainAut::Move m{sugar_label_to_expr(env, t->label), {}};
      for (SugarState* x : t->targets) m.targets.push_back(x->id);
      st.out.push_back(m);
    }
    p.states.push_back(st);
  }
  for (const SugarStates& k : a->initial) {
    std::vector<int> ids;
    for (SugarState* s : k) ids.push_back(s->id);
    p.initial.push_back(ids);
  }
  return p;
}

// Each transition has one destination here, so every move has a single target. An automaton
// without an initial location leaves `initial` empty, which the constructions turn into "b must
// not hold".
PlainAut plain_of(Automaton* a) {
  PlainAut p;
  AutomataLoc_for_each_in(Automaton_get_locations(a), [&](AutomataLoc* loc) {
    PlainAut::State st{AutomataLoc_get_id(loc), AutomataLoc_is_accepting(loc), {}};
    AutomataLoc_for_each_transition(loc, [&](AutomataTransition* t) {
      st.out.push_back({AutomataLabel_get_expr(AutomataTransition_get_label(t)),
                        {AutomataLoc_get_id(AutomataTransition_get_dest(t))}});
    });
    p.states.push_back(st);
  });
  if (AutomataLoc* init = Automaton_get_initial_location(a)) p.initial.push_back({AutomataLoc_get_id(init)});
  return p;
}

// For "q_SI" and 1001 this gives "q_SI_1001_", to which the state id is added.
std::string prefix_of(const char* name, unsigned n) {
  return std::string(name).append("_").append(std::to_string(n)).append("_");
}

// The parts of a SONF term always (b -> {r} op c), b and c in core form.
struct TermParts {
  Node* b;
  Node* r;
  Node* c;
};

// The term's left child is the implication, with b on its left and the suffix operator on its
// right. r is not converted, because it serves as the key and the input for building the premise
// automaton.
TermParts parts_of(PellumEnv* env, Node* term) {
  Node* imp = node_get_left(term);
  Node* s = node_get_right(imp);
  return {psl_node_convert_pslltl_to_ltl(env, node_get_left(imp), PSL2CORE), PslNormalize_get_suffix_premise(s),
          psl_node_convert_pslltl_to_ltl(env, PslNormalize_get_suffix_consequence(s), PSL2CORE)};
}

// The initial condition over the atoms of `atom`; null when there is none.
template <class F> Node* initial_of(PellumEnv* env, const PlainAut& a, F atom) {
  Node* init = nullptr;
  for (const std::vector<int>& k : a.initial) {
    Node* c = nullptr;
    for (int id : k) c = mk_and(env, c, atom(id));
    if (c != nullptr) init = mk_or(env, init, c);
  }
  return init;
}

// The lines start with "--", which opens a comment in SMV.
void warn_no_accepting(PellumEnv* env) {
  StreamMgr* s = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  const char* warning = "--WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!!\n";
  for (int i = 0; i < 4; ++i) StreamMgr_print_output(s, "%s", warning);
  for (int i = 0; i < 4; ++i) StreamMgr_print_output(s, "--The set of accepting states is empty!!!!!\n");
  for (int i = 0; i < 4; ++i) StreamMgr_print_output(s, "%s", warning);
}

// The L booleans follow the runs of all open obligations, the R booleans those still owed since
// the last time R was empty. All constraints go into the transition relation, since b can open an
// obligation at any cycle. Example: if state 1 moves on p to an accepting state 2 without moves,
// the relation holds L1 -> p & (next(L2) | c) together with !L2.
SugarAutomatonSMV* conjunction_of(PellumEnv* env, const PlainAut& a, const TermParts& t) {
  NodeMgr* nm = nodes_of(env);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  // Pre-increment, so the number is taken before any name is built; all names of one record share
  // it.
  const unsigned n = static_cast<unsigned>(++PellumEnv_counter(env, kSuffixCounter, kFirstSuffix));
  auto L = [&](int id) { return build_statevariable(env, id, prefix_of("q_SC_L", n)); };
  auto R = [&](int id) { return build_statevariable(env, id, prefix_of("q_SC_R", n)); };
  SugarAutomatonSMV* rec = Sugar_Automaton_SMVCreate(env);
  for (const PlainAut::State& s : a.states)
    for (const PlainAut::Move& m : s.out) sugar_add_expr_vars(st, m.label, rec->symbols);
  // The flag is a separate atom; its definition, that no R boolean holds, is handed over in
  // r_empty_def.
  Node* r_empty = Compile_make_atom(env, std::string("__Rempty__").append(std::to_string(n)).c_str());
  Node *d = nullptr, *k = nullptr, *q = nullptr;
  // Cons prepends, so the lists run against the state order: states 1 and 2 give L2, R2, L1, R1 in
  // lr_vars.
  for (const PlainAut::State& s : a.states) {
    rec->r_vars = NodeMgr_cons(nm, R(s.id), rec->r_vars);
    rec->lr_vars = NodeMgr_cons(nm, L(s.id), NodeMgr_cons(nm, R(s.id), rec->lr_vars));
    rec->l_vars = NodeMgr_cons(nm, L(s.id), rec->l_vars);
    d = mk_and(env, d, mk_not(env, R(s.id)));
    // Used only under r_empty: once all tracked obligations are discharged, R is loaded again with
    // whatever L holds in the next state. Without it R could stay empty while L still has open
    // runs.
    k = mk_and(env, k, mk_next(env, mk(env, IMPLIES, L(s.id), R(s.id))));
    // Keeps R a subset of L, so that R tracks only obligations that really exist.
    q = mk_and(env, q, mk(env, IMPLIES, R(s.id), L(s.id)));
  }
  Node* init = initial_of(env, a, L);
  // An entered accepting state may also end the match here, where c holds.
  auto targets = [&](const std::vector<int>& ids, auto atom) {
    Node* v = nullptr;
    for (int id : ids) {
      Node* x = mk_next(env, atom(id));
      if (a.accepting(id)) x = mk(env, OR, x, t.c);
      v = mk_and(env, v, x);
    }
    // Null for a move without targets; mk_and then leaves just the label.
    return v;
  };
  auto relation = [&](auto atom) {
    Node* rel = nullptr;
    for (const PlainAut::State& s : a.states) {
      // A state that cannot move cannot finish the match, so it must not be entered. An accepting
      // state of this kind is passed by the c alternative in `targets`, which needs no entry.
      if (s.out.empty()) {
        rel = mk_and(env, rel, mk_not(env, atom(s.id)));
        continue;
      }
      Node* x = nullptr;
      // A run needs just one of its moves, hence the disjunction; implication_of joins its moves
      // by AND instead.
      for (const PlainAut::Move& m : s.out) x = mk_or(env, x, mk_and(env, or_true(env, m.label), targets(m.targets, atom)));
      rel = mk_and(env, rel, mk(env, IMPLIES, atom(s.id), x));
    }
    return rel;
  };
  // Without an accepting state the c alternative never appears, so no obligation can be discharged
  // that way.
  if (!a.any_accepting()) warn_no_accepting(env);
  rec->init = mk_true(env);
  rec->r_empty_def = or_true(env, d);
  rec->r_empty = r_empty;
  // Without an initial condition there is no run to start, so b is forbidden by implying FALSE.
  Node* start = mk(env, IMPLIES, t.b, init == nullptr ? mk(env, FALSEEXP, nullptr, nullptr) : init);
  Node* rest = mk_and(env, relation(L), mk_and(env, mk(env, IMPLIES, r_empty, or_true(env, k)),
                                               mk_and(env, relation(R), q)));
  rec->trans = mk_and(env, start, rest);
  return rec;
}

// One boolean per state is enough, as nothing has to happen eventually: c is demanded at the
// moment a match completes. If state 1 moves on p to an accepting state 2, the relation holds Q1
// -> (p -> next(Q2) & c).
SugarAutomatonSMV* implication_of(PellumEnv* env, const PlainAut& a, const TermParts& t) {
  NodeMgr* nm = nodes_of(env);
  const unsigned n = static_cast<unsigned>(++PellumEnv_counter(env, kSuffixCounter, kFirstSuffix));
  auto Q = [&](int id) { return build_statevariable(env, id, prefix_of("q_SI", n)); };
  SugarAutomatonSMV* rec = Sugar_Automaton_SMVCreate(env);
  rec->init = mk_true(env);
  // A premise that never completes never demands c, so the relation is TRUE and the record has no
  // state variables. The number has been used up all the same.
  if (!a.any_accepting()) {
    rec->trans = mk_true(env);
    return rec;
  }
  for (const PlainAut::State& s : a.states) rec->lr_vars = NodeMgr_cons(nm, Q(s.id), rec->lr_vars);
  Node* init = initial_of(env, a, Q);
  // Every enabled transition is taken: its targets are entered, and an
  // accepting target needs c now.
  Node* rel = nullptr;
  for (const PlainAut::State& s : a.states) {
    Node* y = nullptr;
    for (const PlainAut::Move& m : s.out) {
      Node* v = nullptr;
      for (int id : m.targets) {
        Node* x = mk_next(env, Q(id));
        if (a.accepting(id)) x = mk(env, AND, x, t.c);
        v = mk_and(env, v, x);
      }
      // A move without targets has nothing to enter and becomes label -> TRUE.
      y = mk_and(env, y, mk(env, IMPLIES, or_true(env, m.label), or_true(env, v)));
    }
    // A state without moves gets no constraint: its run just ends, whereas conjunction_of forbids
    // such a state.
    if (y != nullptr) rel = mk_and(env, rel, mk(env, IMPLIES, Q(s.id), y));
  }
  Node* start = mk(env, IMPLIES, t.b, init == nullptr ? mk(env, FALSEEXP, nullptr, nullptr) : init);
  rec->trans = mk_and(env, start, rel);
  return rec;
}

assoc_retval destroy_sugar_automaton(void*, void* value, void*) {
  SugarAutomaton_destroy(static_cast<SugarAutomaton*>(value));
  return ASSOC_CONTINUE;
}
assoc_retval destroy_library_automaton(void*, void* value, void*) {
  if (value != nullptr) Automaton_destroy(static_cast<Automaton*>(value));
  return ASSOC_CONTINUE;
}
assoc_retval destroy_record(void*, void* value, void* env) {
  Sugar_Automaton_SMVDestroy(static_cast<PellumEnv*>(env), static_cast<SugarAutomatonSMV*>(value));
  return ASSOC_CONTINUE;
}

// The values are released while the table still exists, then the table is dropped. A table that
// was never created is skipped.
void quit_with(PellumEnv* env, const char* name, ASSOC_FOREACH_FN release) {
  if (auto* table = static_cast<hash_ptr>(PellumEnv_get_value(env, name))) assoc_foreach(table, release, env);
  Sugar_memo_hash_quit(env, name);
}

// assoc_find gives null both for an absent key and for a stored null, so this test works only
// because failures are stored as kNoAutomaton.
bool memo_has(PellumEnv* env, Node* key, const char* name) {
  auto* table = static_cast<hash_ptr>(PellumEnv_get_value(env, name));
  return table != nullptr && assoc_find(table, key) != nullptr;
}

// Names a stored null (no automaton) apart from an absent entry.
constexpr int kNoAutomaton = 1;

}  // namespace

// The table keeps the automaton, so callers must not destroy it. A failed build is not stored and
// is tried again on the next call.
SugarAutomaton* sugar_automata_memo_get(PellumEnv* env, Node* formula) {
  if (auto* a = static_cast<SugarAutomaton*>(Sugar_memo_hash_lookup(env, formula, kSugarMemo))) return a;
  SugarAutomaton* a = Sugar_PellumAutomatonGenerate(env, formula);
  if (a != nullptr) Sugar_memo_hash_insert(env, formula, a, kSugarMemo);
  return a;
}

// Same ownership as for the sugar automata: the result belongs to the table, and null is returned
// but not stored.
Automaton* automata_addon_memo_get(PellumEnv* env, Node* sere) {
  if (auto* a = static_cast<Automaton*>(Sugar_memo_hash_lookup(env, sere, kAddonMemo))) return a;
  // The library's labels live on the model's encodings.
  if (!PellumEnv_has_value(env, ENV_BOOL_ENCODER) || !PellumEnv_has_value(env, ENV_BDD_ENCODER)) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                          "The automata library needs the model's encoding: run encode_variables first.\n");
    ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
  }
  AutomataOptions* options = AutomataOptions_create(env);
  Automaton* a = Automaton_build_from_sere(options, sere);
  // The options serve the build alone and are released whether or not it succeeded.
  AutomataOptions_destroy(options);
  if (a != nullptr) Sugar_memo_hash_insert(env, sere, a, kAddonMemo);
  return a;
}

// Bypasses the record table: each call builds a new record with a new number, and the caller has
// to release it. Only the premise automaton is memoised.
SugarAutomatonSMV* SMV_AutSuffixConjunction(PellumEnv* env, Node* term) {
  const TermParts t = parts_of(env, term);
  SugarAutomaton* a = sugar_automata_memo_get(env, t.r);
  return a == nullptr ? nullptr : conjunction_of(env, plain_of(env, a), t);
}

SugarAutomatonSMV* SMV_AutSuffixImplication(PellumEnv* env, Node* term) {
  const TermParts t = parts_of(env, term);
  SugarAutomaton* a = sugar_automata_memo_get(env, t.r);
  return a == nullptr ? nullptr : implication_of(env, plain_of(env, a), t);
}

// Looks up each term first and builds on a miss. A term that occurs twice in the list yields the
// same record pointer twice, so callers must not free the entries.
std::vector<SugarAutomatonSMV*> SMV_AutSuffixConjunction_automata_addon(PellumEnv* env,
                                                                        const std::vector<Node*>& terms, int g,
                                                                        int addon) {
  NodeMgr* nm = nodes_of(env);
  std::vector<SugarAutomatonSMV*> out;
  for (Node* f : terms) {
    // Term and g are packed into one node, so the same term has separate records for g 0 and g 1.
    Node* key = NodeMgr_find_node(nm, GOTO, f, psl_new_number(nm, g));
    if (memo_has(env, key, kSosMemo)) {
      auto* rec = static_cast<SugarAutomatonSMV*>(Sugar_memo_hash_lookup(env, key, kSosMemo));
      // The marker is turned back into null and must never reach a caller, who would dereference
      // it.
      out.push_back(rec == reinterpret_cast<SugarAutomatonSMV*>(kNoAutomaton) ? nullptr : rec);
      continue;
    }
    SugarAutomatonSMV* rec = nullptr;
    const bool implication = psl_node_is_suffix_implication(node_get_right(node_get_left(f)));
    // g 1 is tested first, so addon has no influence then. This branch takes the automaton of the
    // whole term f, the others that of the premise r.
    if (g == 1) {
      rec = Sugar_AutomatonGetSMV(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), sugar_automata_memo_get(env, f), 1);
    } else if (addon == 1) {
      const TermParts t = parts_of(env, f);
      if (Automaton* a = automata_addon_memo_get(env, t.r))
        rec = implication ? implication_of(env, plain_of(a), t) : conjunction_of(env, plain_of(a), t);
    } else {
      rec = implication ? SMV_AutSuffixImplication(env, f) : SMV_AutSuffixConjunction(env, f);
    }
    // Failures are stored too, so a hopeless term is not built again when it is asked for a second
    // time.
    Sugar_memo_hash_insert(env, key, rec != nullptr ? rec : reinterpret_cast<SugarAutomatonSMV*>(kNoAutomaton),
                           kSosMemo);
    out.push_back(rec);
  }
  return out;
}

std::vector<SugarAutomatonSMV*> SMV_AutSuffixList(PellumEnv* env, const std::vector<Node*>& terms, int g) {
  return SMV_AutSuffixConjunction_automata_addon(env, terms, g, 0);
}

std::vector<SugarAutomatonSMV*> SMV_AutSuffixList_addon(PellumEnv* env, const std::vector<Node*>& terms, int g) {
  return SMV_AutSuffixConjunction_automata_addon(env, terms, g, 1);
}

void sos_automata_memo_quit(PellumEnv* env) {
  quit_with(env, kSosMemo, [](void*, void* value, void* e) {
    // The marker is no address and must not be given to the destructor.
    if (value != reinterpret_cast<void*>(kNoAutomaton)) destroy_record(nullptr, value, e);
    return ASSOC_CONTINUE;
  });
}
void sugar_automata_memo_quit(PellumEnv* env) { quit_with(env, kSugarMemo, destroy_sugar_automaton); }
void automata_addon_memo_quit(PellumEnv* env) { quit_with(env, kAddonMemo, destroy_library_automaton); }
