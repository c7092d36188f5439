// An alternating automaton as SMV text in the symbolic breakpoint encoding:
#include "checker/core/utils/Owned.h"
// an L variable per state (active), an R variable per strong non-accepting
#include "checker/core/utils/Owned.h"
// state (owing a visit to an accepting state), TRANS constraints tying the
#include "checker/core/utils/Owned.h"
// next values to the automaton's transitions, an R-empty define required
#include "checker/core/utils/Owned.h"
// infinitely often, and counters in place of R variables for lone
#include "checker/core/utils/Owned.h"
// self-looping non-accepting states (their loop must be left infinitely
#include "checker/core/utils/Owned.h"
// often).
#include "checker/core/utils/Owned.h"
#include "engines/core/sugar/SugarAbwSmv.h"

#include <algorithm>
#include <cctype>
#include <string>
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
namespace {
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
using States = std::vector<SugarState*>;
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
// Strict order on ids alone. It sorts the state classes and the initial sets, and std::includes
// later relies on the same order, so those steps must all use this comparator. Null pointers are
// not accepted.
bool by_id(const SugarState* a, const SugarState* b) { return a->id < b->id; }
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
// Compares pointers, not ids, so x must be a state object of the same automaton as s. The search
// is linear, which also means that s need not be sorted.
bool contains(const States& s, const SugarState* x) { return std::find(s.begin(), s.end(), x) != s.end(); }
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
// A literal's text is a whole boolean expression of a label (an ABW label
#include "checker/core/utils/Owned.h"
// such as "a | b"): in parentheses unless it is a plain name, so that the
#include "checker/core/utils/Owned.h"
// conjunction with the next states keeps its meaning.
#include "checker/core/utils/Owned.h"
// The name must not be null, because it goes straight into a std::string; label_text handles null
// names before calling this. Dots and brackets count as part of a plain name, so "bus.req[3]"
// stays as it is, while "a | b" becomes "(a | b)".
std::string literal_text(const char* name) {
#include "checker/core/utils/Owned.h"
  const std::string t = name;
#include "checker/core/utils/Owned.h"
  const bool plain = std::all_of(t.begin(), t.end(), [](char ch) {
#include "checker/core/utils/Owned.h"
    // The cast matters: std::isalnum is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    return std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '_' || ch == '.' || ch == '$' || ch == '#' ||
#include "checker/core/utils/Owned.h"
           ch == '[' || ch == ']';
#include "checker/core/utils/Owned.h"
  });
#include "checker/core/utils/Owned.h"
  return plain ? t : std::string("(").append(t).append(")");
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
// Joins the literals into one conjunction in label order. For the two literals a and negated "b |
// c" the result is "a & !(b | c)"; the parentheses from literal_text make the negation cover the
// whole expression.
std::string label_text(const SugarLabel& label) {
#include "checker/core/utils/Owned.h"
  std::string t;
#include "checker/core/utils/Owned.h"
  for (size_t i = 0; i < label.size(); ++i) {
#include "checker/core/utils/Owned.h"
    if (i > 0) t += " & ";
#include "checker/core/utils/Owned.h"
    const SugarLiteral& l = label[i];
#include "checker/core/utils/Owned.h"
    // A literal without a name is a constant: TRUE as it stands, FALSE when negated.
    if (l.name == nullptr) t += l.negated != 0 ? "FALSE" : "TRUE";
#include "checker/core/utils/Owned.h"
    else t.append(l.negated != 0 ? "!" : "").append(literal_text(l.name));
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
  return t;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
// The partition that decides which variables a state gets. States in sn have an L and an R
// variable, those in wn have an L variable and a counter, and those in wa and sa have an L
// variable only. The printer also uses the addresses of these lists to tell the classes apart.
struct Classes {
#include "checker/core/utils/Owned.h"
  States wn, wa, sn, sa;
#include "checker/core/utils/Owned.h"
};
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
// Chooses the encoding for each state from the mode. Mode 2 splits all states by acceptance alone,
// and mode 4 moves the weak classes into the strong ones. Modes 1 and 3 keep the weak classes
// apart, and mode 5 picks between the last two ways by size. Whenever the weak classes are merged,
// wn stays empty and no counters are printed.
Classes classes_of(SugarAutomaton* a, int mode) {
#include "checker/core/utils/Owned.h"
  Classes c;
#include "checker/core/utils/Owned.h"
  const SugarSccClasses k = SugarAutomaton_classify_sccs(a);
#include "checker/core/utils/Owned.h"
  // Sends each state to sa or sn by its acceptance. The conditional expression yields a reference
  // to the chosen list, so push_back changes c itself.
  auto strong_split = [&](const States& states) {
#include "checker/core/utils/Owned.h"
    for (SugarState* s : states) (SugarAutomaton_is_accepting(a, s) ? c.sa : c.sn).push_back(s);
#include "checker/core/utils/Owned.h"
  };
#include "checker/core/utils/Owned.h"
  // Mode 5 depends on the number of weak non-accepting states: with 13 of them they are merged
  // into sn and get R variables, with 14 they stay in wn and get counters.
  const bool all_strong = mode == 2 || mode == 4 || (mode == 5 && k.weak_nonaccepting.size() <= 13);
#include "checker/core/utils/Owned.h"
  if (mode == 2) {
#include "checker/core/utils/Owned.h"
    strong_split(States(a->states.begin(), a->states.end()));
#include "checker/core/utils/Owned.h"
  } else if (all_strong) {
#include "checker/core/utils/Owned.h"
    strong_split(k.strong);
#include "checker/core/utils/Owned.h"
    // The weak lists are already separated by acceptance, so they are appended whole, without
    // asking about each state again.
    c.sn.insert(c.sn.end(), k.weak_nonaccepting.begin(), k.weak_nonaccepting.end());
#include "checker/core/utils/Owned.h"
    c.sa.insert(c.sa.end(), k.weak_accepting.begin(), k.weak_accepting.end());
#include "checker/core/utils/Owned.h"
  } else {
#include "checker/core/utils/Owned.h"
    c.wn = k.weak_nonaccepting;
#include "checker/core/utils/Owned.h"
    c.wa = k.weak_accepting;
#include "checker/core/utils/Owned.h"
    strong_split(k.strong);
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
  // Ordering by id makes the printed text independent of the order in which the classification
  // delivers the states. The merged case needs it too, since its lists were joined end to end.
  for (States* s : {&c.wn, &c.wa, &c.sn, &c.sa}) std::sort(s->begin(), s->end(), by_id);
#include "checker/core/utils/Owned.h"
  return c;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
}  // namespace
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
// Builds the SMV name from the automaton number n and the state id, so that automata printed with
// different n do not share state variables. With n = 2 and id 5, kind 1 gives "qL_2_5", or
// "next(qL_2_5)" when next is set. Any kind other than 1 gives an R name.
std::string abw_state_var_name(const SugarState* state, int n, int kind, bool next) {
#include "checker/core/utils/Owned.h"
  std::string name = std::string("q").append(kind == 1 ? "L" : "R").append("_").append(std::to_string(n));
#include "checker/core/utils/Owned.h"
  name.append("_").append(std::to_string(state->id));
#include "checker/core/utils/Owned.h"
  return next ? std::string("next(").append(name).append(")") : name;
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
// Three-way comparison that cannot overflow, as a subtraction of ids could. A null on either side
// compares equal to everything, so the result is a consistent order only among non-null states.
int abw_state_compare_id(const SugarState* a, const SugarState* b) {
#include "checker/core/utils/Owned.h"
  if (a == nullptr || b == nullptr) return 0;
#include "checker/core/utils/Owned.h"
  return a->id < b->id ? -1 : (a->id > b->id ? 1 : 0);
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"

#include "checker/core/utils/Owned.h"
// Prints declarations first, then the transition constraints, the initial condition and the
// fairness conditions, all from one classification of the states. Both aut and out must be
// non-null. The automaton is not left as it was: its initial sets are sorted and reduced on the
// way. Without header, the text has no MODULE line and no symbol declarations, so it has to go
// into a module that supplies them.
void ABW_PrintSmvNew(SugarAutomaton* aut, int n, int mode, int init_kind, bool ltlspec, bool header, std::FILE* out) {
#include "checker/core/utils/Owned.h"
  if (mode < 1 || mode > 5) mode = 3;  // the documented default for other values
#include "checker/core/utils/Owned.h"
  auto L = [n](const SugarState* s, bool next = false) { return abw_state_var_name(s, n, 1, next); };
#include "checker/core/utils/Owned.h"
  auto R = [n](const SugarState* s, bool next = false) { return abw_state_var_name(s, n, 2, next); };
#include "checker/core/utils/Owned.h"
  if (header) {
#include "checker/core/utils/Owned.h"
    // The banner depends on the automaton having a name. The mode it shows is the one in use: a
    // call with mode 9 prints 3.
    if (!aut->name.empty())
#include "checker/core/utils/Owned.h"
      std::fprintf(out,
                   "-- Symbolic representation generated by VIS for PSL formula\n-- %s\n-- using mode number %i\n\n",
#include "checker/core/utils/Owned.h"
                   aut->name.c_str(), mode);
#include "checker/core/utils/Owned.h"
    std::fprintf(out, "MODULE main\n\n--variables for symbols:\n");
#include "checker/core/utils/Owned.h"
    for (const CString& sym : aut->symbols) std::fprintf(out, "VAR %s : boolean;\n", sym.get());
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
  const Classes c = classes_of(aut, mode);
#include "checker/core/utils/Owned.h"
  // Mode 1 has a single enumerated counter for all of wn; the other modes that leave states in wn
  // use one boolean for each of them. Every place that mentions a counter below must make the same
  // choice.
  const bool one_counter = mode == 1;
#include "checker/core/utils/Owned.h"
  std::fprintf(out, "\n--state encoding statistics\n--Total:%i\n--Q_WN:%i\n--Q_WA:%i\n--Q_SN:%i\n--Q_SA:%i\n\n",
#include "checker/core/utils/Owned.h"
               static_cast<int>(aut->states.size()), static_cast<int>(c.wn.size()), static_cast<int>(c.wa.size()),
#include "checker/core/utils/Owned.h"
               static_cast<int>(c.sn.size()), static_cast<int>(c.sa.size()));
#include "checker/core/utils/Owned.h"
  std::fprintf(out, "\n--variables for states in L and R:\n\n--variables of states only in L\n");
#include "checker/core/utils/Owned.h"
  for (const States* s : {&c.wn, &c.wa, &c.sa})
#include "checker/core/utils/Owned.h"
    for (SugarState* q : *s) std::fprintf(out, "VAR %s : boolean;\n", L(q).c_str());
#include "checker/core/utils/Owned.h"
  std::fprintf(out, "\n--variables of states in L and R\n");
#include "checker/core/utils/Owned.h"
  // Only these states can owe a visit, so only they get an R variable. Later text must not print R
  // for a state of another class, as that name would be undeclared.
  for (SugarState* q : c.sn) {
#include "checker/core/utils/Owned.h"
    std::fprintf(out, "VAR %s : boolean;\n", L(q).c_str());
#include "checker/core/utils/Owned.h"
    std::fprintf(out, "VAR %s : boolean;\n", R(q).c_str());
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
  if (!c.wn.empty()) {
#include "checker/core/utils/Owned.h"
    if (one_counter) {
#include "checker/core/utils/Owned.h"
      // For weak states 3 and 7 and n = 0 the type is { z , 3 , 7 }. The value z selects no state
      // and serves as the starting value. No constraint ties the next value of the counter to the
      // present one, so it may move freely between steps.
      std::fprintf(out, "\n--Counter Variable\nVAR counter_%i : { z ", n);
#include "checker/core/utils/Owned.h"
      for (SugarState* q : c.wn) std::fprintf(out, ", %i ", q->id);
#include "checker/core/utils/Owned.h"
      std::fprintf(out, "};\n");
#include "checker/core/utils/Owned.h"
    } else {
#include "checker/core/utils/Owned.h"
      std::fprintf(out, "\n--Splitted Counter Variables\n");
#include "checker/core/utils/Owned.h"
      for (SugarState* q : c.wn) std::fprintf(out, "VAR counter_%i_%i : boolean;\n", n, q->id);
#include "checker/core/utils/Owned.h"
    }
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
  // The define is written even when there are no R variables, because the fairness part refers to
  // it in every case. With nothing to owe it is constantly TRUE.
  if (c.sn.empty()) {
#include "checker/core/utils/Owned.h"
    std::fprintf(out, "\nDEFINE __Rempty__%i := TRUE;\n\n", n);
#include "checker/core/utils/Owned.h"
  } else {
#include "checker/core/utils/Owned.h"
    std::fprintf(out, "\nDEFINE __Rempty__%i := (", n);
#include "checker/core/utils/Owned.h"
    // Opens one parenthesis for each conjunct after the first, and the loop below closes them one
    // at a time. Three states give (((!R0) & !R1) & !R2), writing R0 to R2 for their R variables.
    for (size_t i = 1; i < c.sn.size(); ++i) std::fprintf(out, "(");
#include "checker/core/utils/Owned.h"
    std::fprintf(out, "!%s", R(c.sn[0]).c_str());
#include "checker/core/utils/Owned.h"
    for (size_t i = 1; i < c.sn.size(); ++i) std::fprintf(out, ") & !%s", R(c.sn[i]).c_str());
#include "checker/core/utils/Owned.h"
    std::fprintf(out, ");\n\n");
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
  // The disjunction of q's moves; target(p) prints one target.
#include "checker/core/utils/Owned.h"
  // Each transition becomes one parenthesised conjunction of its label and its targets. The target
  // callback must print its own leading " & ", since nothing is written between the label and the
  // targets. A transition without targets prints its label alone and asks nothing of the next
  // step.
  auto moves = [&](const SugarState* q, auto target) {
#include "checker/core/utils/Owned.h"
    // A state without moves gets FALSE, so the implication around it forbids any run in which that
    // state is active.
    if (q->outgoing.empty()) {
#include "checker/core/utils/Owned.h"
      std::fprintf(out, "FALSE");
#include "checker/core/utils/Owned.h"
      return;
#include "checker/core/utils/Owned.h"
    }
#include "checker/core/utils/Owned.h"
    bool first = true;
#include "checker/core/utils/Owned.h"
    for (const SugarTransition* t : q->outgoing) {
#include "checker/core/utils/Owned.h"
      std::fprintf(out, first ? "(" : " | (");
#include "checker/core/utils/Owned.h"
      first = false;
#include "checker/core/utils/Owned.h"
      std::fprintf(out, "%s", label_text(t->label).c_str());
#include "checker/core/utils/Owned.h"
      for (const SugarState* p : t->targets) target(p);
#include "checker/core/utils/Owned.h"
      std::fprintf(out, ")");
#include "checker/core/utils/Owned.h"
    }
#include "checker/core/utils/Owned.h"
  };
#include "checker/core/utils/Owned.h"
  // The order of the printed sections, shared by the transition constraints and the preimage
  // constraints. The entries point into c, which must therefore outlive this table.
  const std::pair<const char*, const States*> order[] = {
#include "checker/core/utils/Owned.h"
      {"Q_WN", &c.wn}, {"Q_WA", &c.wa}, {"Q_SA", &c.sa}, {"Q_SN", &c.sn}};
#include "checker/core/utils/Owned.h"
  for (const auto& entry : order) {
#include "checker/core/utils/Owned.h"
    // Named copies: lambdas may not capture structured bindings on every compiler.
#include "checker/core/utils/Owned.h"
    const char* name = entry.first;
#include "checker/core/utils/Owned.h"
    const States* states = entry.second;
#include "checker/core/utils/Owned.h"
    std::fprintf(out, "\n--T_LC for %s\n", name);
#include "checker/core/utils/Owned.h"
    for (SugarState* q : *states) {
#include "checker/core/utils/Owned.h"
      // An active state must have at least one move whose label holds now and whose targets are
      // all active next. This is an implication only: it does not stop further states from
      // becoming active.
      std::fprintf(out, "TRANS(%s -> (", L(q).c_str());
#include "checker/core/utils/Owned.h"
      moves(q, [&](const SugarState* p) {
#include "checker/core/utils/Owned.h"
        // Guards a weak state's own loop. The loop may not be taken while the counter selects the
        // state, and fairness makes that happen infinitely often, so at those moments another move
        // must be used. For state 3 with a loop on a and an exit on b, the text is TRANS(qL_0_3 ->
        // ((a & (!counter_0_3) & next(qL_0_3)) | (b))).
        if (states == &c.wn && p == q) {
#include "checker/core/utils/Owned.h"
          if (one_counter) std::fprintf(out, " & (counter_%i != %i)", n, q->id);
#include "checker/core/utils/Owned.h"
          else std::fprintf(out, " & (!counter_%i_%i)", n, q->id);
#include "checker/core/utils/Owned.h"
        }
#include "checker/core/utils/Owned.h"
        // Printed for the guarded loop as well: the guard comes in addition to the demand that the
        // target be active.
        std::fprintf(out, " & %s", L(p, true).c_str());
#include "checker/core/utils/Owned.h"
      });
#include "checker/core/utils/Owned.h"
      std::fprintf(out, "))\n");
#include "checker/core/utils/Owned.h"
    }
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
  std::fprintf(out, "\n--T_I\n");
#include "checker/core/utils/Owned.h"
  // Keeps R within L after every step, so a state can owe a visit only while it is active.
  for (SugarState* q : c.sn) std::fprintf(out, "TRANS((%s) -> (%s))\n", R(q, true).c_str(), L(q, true).c_str());
#include "checker/core/utils/Owned.h"
  std::fprintf(out, "\n--T_F\n");
#include "checker/core/utils/Owned.h"
  // When R is empty, a new round begins: every strong non-accepting state active in the next step
  // is put into R. Without this refill R could stay empty and the fairness condition would say
  // nothing.
  for (SugarState* q : c.sn)
#include "checker/core/utils/Owned.h"
    std::fprintf(out, "TRANS(__Rempty__%i -> ((%s) -> (%s)))\n", n, L(q, true).c_str(), R(q, true).c_str());
#include "checker/core/utils/Owned.h"
  std::fprintf(out, "\n--T_N\n");
#include "checker/core/utils/Owned.h"
  // While R is not empty, the debt follows the moves of the states that owe it.
  for (SugarState* q : c.sn) {
#include "checker/core/utils/Owned.h"
    std::fprintf(out, "TRANS(!__Rempty__%i -> (%s -> (", n, R(q).c_str());
#include "checker/core/utils/Owned.h"
    moves(q, [&](const SugarState* p) {
#include "checker/core/utils/Owned.h"
      // Targets in sn inherit the debt through R. Targets in other classes are only required to be
      // active, and the debt ends on that branch. Once all branches have ended this way, R can
      // become empty.
      std::fprintf(out, " & %s", contains(c.sn, p) ? R(p, true).c_str() : L(p, true).c_str());
#include "checker/core/utils/Owned.h"
    });
#include "checker/core/utils/Owned.h"
    std::fprintf(out, ")))\n");
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
  // The constraints so far demand active states but do not limit them. Here a state may be active
  // next only if the source of one of its incoming transitions is active now. For sources 1 and 2
  // of state 4 this reads TRANS(next(qL_0_4) -> (qL_0_1 | qL_0_2)). Labels are not looked at.
  if (init_kind == 1) {
#include "checker/core/utils/Owned.h"
    std::fprintf(out, "\n--Encode preimage function as we are strict\n\n");
#include "checker/core/utils/Owned.h"
    for (const auto& [name, states] : order) {
#include "checker/core/utils/Owned.h"
      std::fprintf(out, "\n--%s\n", name);
#include "checker/core/utils/Owned.h"
      for (SugarState* q : *states) {
#include "checker/core/utils/Owned.h"
        if (q->incoming.empty()) continue;
#include "checker/core/utils/Owned.h"
        std::fprintf(out, "TRANS(%s -> (", L(q, true).c_str());
#include "checker/core/utils/Owned.h"
        bool first = true;
#include "checker/core/utils/Owned.h"
        for (const SugarTransition* t : q->incoming) {
#include "checker/core/utils/Owned.h"
          // A source appears once for each of its transitions, so the same name may be repeated in
          // the disjunction without changing its meaning.
          std::fprintf(out, first ? "%s" : " | %s", L(t->source).c_str());
#include "checker/core/utils/Owned.h"
          first = false;
#include "checker/core/utils/Owned.h"
        }
#include "checker/core/utils/Owned.h"
        std::fprintf(out, "))\n");
#include "checker/core/utils/Owned.h"
      }
#include "checker/core/utils/Owned.h"
    }
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
  // The initial sets sorted, without repeated states, without sets that
#include "checker/core/utils/Owned.h"
  // contain another remaining set.
#include "checker/core/utils/Owned.h"
  // This changes the automaton itself. Sorting has to come first, because std::unique removes only
  // neighbouring repeats and std::includes expects sorted ranges.
  for (SugarStates& k : aut->initial) {
#include "checker/core/utils/Owned.h"
    std::sort(k.begin(), k.end(), by_id);
#include "checker/core/utils/Owned.h"
    k.erase(std::unique(k.begin(), k.end()), k.end());
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
  // Sets are marked here and removed afterwards, so the indices stay valid during the pairwise
  // comparison.
  std::vector<bool> dropped(aut->initial.size(), false);
#include "checker/core/utils/Owned.h"
  for (size_t i = 0; i < aut->initial.size(); ++i)
#include "checker/core/utils/Owned.h"
    for (size_t j = 0; j < aut->initial.size() && !dropped[i]; ++j) {
#include "checker/core/utils/Owned.h"
      // A dropped set need not be compared again: the set that caused its removal is contained in
      // it, and so in everything that contains it.
      if (i == j || dropped[j]) continue;
#include "checker/core/utils/Owned.h"
      const SugarStates& small = aut->initial[j];
#include "checker/core/utils/Owned.h"
      const SugarStates& big = aut->initial[i];
#include "checker/core/utils/Owned.h"
      const bool within = std::includes(big.begin(), big.end(), small.begin(), small.end(), by_id);
#include "checker/core/utils/Owned.h"
      // Of equal sets the first one stays. For {1,2}, {1}, {1} the first set goes because it is
      // larger than the second, the second stays, and the third goes because an equal set comes
      // before it.
      if (within && (small.size() < big.size() || j < i)) dropped[i] = true;
#include "checker/core/utils/Owned.h"
    }
#include "checker/core/utils/Owned.h"
  std::vector<SugarStates> kept;
#include "checker/core/utils/Owned.h"
  for (size_t i = 0; i < aut->initial.size(); ++i)
#include "checker/core/utils/Owned.h"
    if (!dropped[i]) kept.push_back(aut->initial[i]);
#include "checker/core/utils/Owned.h"
  // Callers that use the automaton afterwards see the reduced sets, and references into the old
  // list are no longer valid.
  aut->initial = kept;
#include "checker/core/utils/Owned.h"
  std::fprintf(out, "\n--Initial values:\n\n");
#include "checker/core/utils/Owned.h"
  // Kind 1 fixes the starting values completely, and kind 2 states only which states must be
  // active. For any other kind no INIT line is written.
  if (init_kind == 1) {
#include "checker/core/utils/Owned.h"
    // Starting with R empty means that the refill constraint loads R in the very first step.
    if (!c.sn.empty()) std::fprintf(out, "INIT __Rempty__%i;\n", n);
#include "checker/core/utils/Owned.h"
    // At the start no weak state is selected, so no loop is blocked in the first step.
    if (!c.wn.empty()) {
#include "checker/core/utils/Owned.h"
      if (one_counter) std::fprintf(out, "INIT counter_%i = z;\n", n);
#include "checker/core/utils/Owned.h"
      else
#include "checker/core/utils/Owned.h"
        for (SugarState* q : c.wn) std::fprintf(out, "INIT !counter_%i_%i;\n", n, q->id);
#include "checker/core/utils/Owned.h"
    }
#include "checker/core/utils/Owned.h"
    std::fprintf(out, "INIT (");
#include "checker/core/utils/Owned.h"
    bool first = true;
#include "checker/core/utils/Owned.h"
    for (const SugarStates& k : aut->initial) {
#include "checker/core/utils/Owned.h"
      std::fprintf(out, first ? "(" : " | (");
#include "checker/core/utils/Owned.h"
      first = false;
#include "checker/core/utils/Owned.h"
      bool first_state = true;
#include "checker/core/utils/Owned.h"
      // Runs over all states of the automaton, not just those of the set, because the others must
      // be stated as inactive. With states 1, 2 and 3 and the set {1,3} the text is (qL_0_1 &
      // (!qL_0_2) & qL_0_3).
      for (SugarState* s : aut->states) {
#include "checker/core/utils/Owned.h"
        if (!first_state) std::fprintf(out, " & ");
#include "checker/core/utils/Owned.h"
        first_state = false;
#include "checker/core/utils/Owned.h"
        if (contains(k, s)) std::fprintf(out, "%s", L(s).c_str());
#include "checker/core/utils/Owned.h"
        else std::fprintf(out, "(!%s)", L(s).c_str());
#include "checker/core/utils/Owned.h"
      }
#include "checker/core/utils/Owned.h"
      std::fprintf(out, ")");
#include "checker/core/utils/Owned.h"
    }
#include "checker/core/utils/Owned.h"
    std::fprintf(out, ");\n");
#include "checker/core/utils/Owned.h"
  } else if (init_kind == 2) {
#include "checker/core/utils/Owned.h"
    std::fprintf(out, "INIT (");
#include "checker/core/utils/Owned.h"
    bool first = true;
#include "checker/core/utils/Owned.h"
    for (const SugarStates& k : aut->initial) {
#include "checker/core/utils/Owned.h"
      std::fprintf(out, first ? "(" : " | (");
#include "checker/core/utils/Owned.h"
      first = false;
#include "checker/core/utils/Owned.h"
      // States outside the set are not mentioned, so they may start active or inactive.
      for (size_t i = 0; i < k.size(); ++i) std::fprintf(out, i == 0 ? "%s" : " & %s", L(k[i]).c_str());
#include "checker/core/utils/Owned.h"
      std::fprintf(out, ")");
#include "checker/core/utils/Owned.h"
    }
#include "checker/core/utils/Owned.h"
    std::fprintf(out, ");\n");
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
  std::fprintf(out, "\n--Fairness constraints:\n\n");
#include "checker/core/utils/Owned.h"
  // Both forms carry the same conditions, R empty infinitely often and each weak state selected
  // infinitely often; they differ only in how the model checker receives them.
  if (!ltlspec) {
#include "checker/core/utils/Owned.h"
    std::fprintf(out, "FAIRNESS __Rempty__%i;\n", n);
#include "checker/core/utils/Owned.h"
    for (SugarState* q : c.wn) {
#include "checker/core/utils/Owned.h"
      // With the single counter there is one condition for each id, so the counter has to keep
      // returning to every weak state in turn or in some other order.
      if (one_counter) std::fprintf(out, "FAIRNESS counter_%i=%i;\n", n, q->id);
#include "checker/core/utils/Owned.h"
      else std::fprintf(out, "FAIRNESS (counter_%i_%i);\n", n, q->id);
#include "checker/core/utils/Owned.h"
    }
#include "checker/core/utils/Owned.h"
  } else {
#include "checker/core/utils/Owned.h"
    // The conjunction is negated: the specification fails exactly when some path meets all the
    // conditions, and the counterexample then shows such a path.
    std::fprintf(out, "LTLSPEC\n  !(\n   (G F __Rempty__%i)", n);
#include "checker/core/utils/Owned.h"
    for (SugarState* q : c.wn) {
#include "checker/core/utils/Owned.h"
      if (one_counter) std::fprintf(out, " &\n   (G F (counter_%i=%i))", n, q->id);
#include "checker/core/utils/Owned.h"
      else std::fprintf(out, " &\n   (G F (counter_%i_%i))", n, q->id);
#include "checker/core/utils/Owned.h"
    }
#include "checker/core/utils/Owned.h"
    std::fprintf(out, "\n   );\n");
#include "checker/core/utils/Owned.h"
  }
#include "checker/core/utils/Owned.h"
}
#include "checker/core/utils/Owned.h"
