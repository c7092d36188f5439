// The cross check of the extraction engines (see Sym2ex.h): the complete
// check compares the BDD, SAT and two SMT engines, the light one the two
// SMT engines.
#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/automata/AutomataLoc.h"
#include "engines/core/automata/AutomataOptions.h"
#include "engines/core/automata/Automaton.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/sym2ex/Sym2ex.h"

namespace {

StreamMgr* streams(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

// Copies the stack's element pointers into a vector in stack order. The automaton still owns the
// locations, so the result must not be used after the automaton is destroyed.
std::vector<AutomataLoc*> locations_of(const Automaton* a) {
  std::vector<AutomataLoc*> out;
  for (LinkedStackIter it = LinkedStack_first(a->locations); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it))
    out.push_back(static_cast<AutomataLoc*>(LinkedStackIter_element(it)));
  return out;
}

// The downcast is unchecked: each location passed in must really be an AutomataNamedLoc. That
// holds for automata whose locations come from Automaton_add_named_location. A location without a
// name reads as the empty string, so callers can build a std::string from the result without a
// null test.
const char* name_of(const AutomataLoc* l) {
  const char* n = AutomataNamedLoc_get_name(static_cast<const AutomataNamedLoc*>(l));
  return n == nullptr ? "" : n;
}

// Gathers the outgoing transitions only, as borrowed pointers. Having them in a vector gives
// same_locations a size to compare and lets it scan one list inside a loop over the other.
std::vector<AutomataTransition*> transitions_of(const AutomataLoc* l) {
  std::vector<AutomataTransition*> out;
  for (LinkedStackIter it = LinkedStack_first(AutomataLoc_get_transitions(l)); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it))
    out.push_back(static_cast<AutomataTransition*>(LinkedStackIter_element(it)));
  return out;
}

// Names are the only link between automata built by different engines, since location numbers
// depend on the order in which an engine finds its states. The search is linear, returns the first
// location with that name, and gives null when there is none.
AutomataLoc* find_named(const Automaton* a, const char* name) {
  for (AutomataLoc* l : locations_of(a))
    if (std::string(name_of(l)) == name) return l;
  return nullptr;
}

// Renders a label to text by letting the stream printer write into a growing memory buffer.
std::string label_text(PellumEnv* env, const AutomataLabel* label) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* mem = open_memstream(&buffer, &size);
  AutomataLabel_print(label, env, mem);
  // The buffer pointer is only dependable after a flush or close, so the stream is closed before
  // the buffer is read. The buffer is heap memory that the caller of open_memstream must free; the
  // owner below does that once the returned string has been copied from it.
  std::fclose(mem);
  const CString owned(buffer);
  return owned != nullptr ? owned.get() : "";
}

// The location-by-location comparison of the sexp automaton with another
// engine's; false after the message of the first difference.
bool same_locations(PellumEnv* env, const Automaton* sexp, const Automaton* other, const char* engine) {
  // The walk goes one way, from the sexp automaton to the other. The caller compares the location
  // counts first, so with distinct names on both sides a match for each sexp location leaves none
  // over in the other automaton.
  StreamMgr* s = streams(env);
  for (AutomataLoc* l : locations_of(sexp)) {
    AutomataLoc* m = find_named(other, name_of(l));
    if (m == nullptr) {
      if (std::string(engine) == "allsat")
        StreamMgr_print_error(s, "The state \"%s\" belonging to the sexp automaton has no equivalent in the allsat automaton.\n",
                              name_of(l));
      else
        StreamMgr_print_error(s, "The state \n\"%s\"\n belonging to the sexp automaton has no equivalent in the %s automaton.\n",
                              name_of(l), engine);
      return false;
    }
    const std::vector<AutomataTransition*> mine = transitions_of(l), theirs = transitions_of(m);
    // The same reasoning applies to transitions: equal counts let the one-way search below stand
    // for both directions. With 3 transitions here and 2 there, the function stops at this point
    // without looking at destinations.
    if (mine.size() != theirs.size()) {
      StreamMgr_print_error(s, "The sexp state %s has %d outgoing transitions, while its equivalent %s state %s has %d outgoing transitions\n",
                            name_of(l), static_cast<int>(mine.size()), engine, name_of(m), static_cast<int>(theirs.size()));
      return false;
    }
    for (AutomataTransition* t : mine) {
      AutomataTransition* match = nullptr;
      // Transitions are paired by destination name. The pairing relies on there being at most one
      // transition between two locations, with alternative inputs joined into one label; with
      // several to the same destination, the last one found is taken.
      for (AutomataTransition* u : theirs)
        if (std::string(name_of(u->dest)) == name_of(t->dest)) match = u;
      if (match == nullptr) {
        StreamMgr_print_error(s, "In the %s automaton there is not a transition between states \n%s\n and \n%s\n, while in the sexp automaton there is one. The label is %s.\n",
                              engine, name_of(l), name_of(t->dest), label_text(env, t->label).c_str());
        return false;
      }
      // Labels are tested for equivalence, not for equal text, because engines may find the same
      // input valuations in a different order: "a or b" and "b or a" have to match.
      if (!AutomataLabel_is_equivalent(t->label, match->label)) {
        StreamMgr_print_error(s, "The transition %s between sexp states \n%s\n and \n%s\n is not equivalent to the transition %s between the equivalent %s states\n",
                              label_text(env, t->label).c_str(), name_of(l), name_of(t->dest),
                              label_text(env, match->label).c_str(), engine);
        return false;
      }
    }
  }
  return true;
}

// Gives the empty string when no initial location is set, so two automata that both lack one
// compare as equal here.
const char* initial_name(const Automaton* a) {
  AutomataLoc* l = Automaton_get_initial_location(a);
  return l == nullptr ? "" : name_of(l);
}

}  // namespace

int Sym2ex_test_crosscheck(PellumEnv* env, bool complete, const Sym2exExplist* explist) {
  StreamMgr* s = streams(env);
  AutomataOptions* manager = AutomataOptions_create(env);
  auto* fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  QsolEnc* enc = QsolBmc_create_enc(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER));
  Automaton* sexp = nullptr;
  Automaton* allsat = nullptr;
  Automaton* bdd = nullptr;
  Automaton* be = nullptr;
  // Captures by reference, so it sees whichever automata have been built by the time the function
  // returns, on success or on an early failure. Those not built are still null and are skipped.
  // The automata go first, then the encoder, and the manager they were built with goes last.
  const ScopeExit release([&] {
    for (Automaton* a : {sexp, allsat, bdd, be})
      if (a != nullptr) Automaton_destroy(a);
    QsolEnc_destroy(enc);
    AutomataOptions_destroy(manager);
  });
  return [&]() -> int {
    sexp = Sym2ex_sexp_build_automaton(manager, fsm, explist, enc);
    if (sexp == nullptr) return 1;
    // Both SMT engines use this one encoder, so it is reset before the second run.
    QsolEnc_reset(enc);
    allsat = Sym2ex_sexp_allsat_build_automaton(manager, fsm, explist, enc);
    if (allsat == nullptr) return 1;
    // The BDD and boolean machines are fetched from the environment only for the complete check.
    // In the light check bdd and be stay null, which is why each later use of them sits behind a
    // test of complete.
    if (complete) {
      bdd = Sym2ex_bdd_build_automaton(manager, PellumEnv_get<BddFsm>(env, ENV_BDD_FSM), explist);
      if (bdd == nullptr) return 1;
      auto* be_fsm = PellumEnv_get<BeFsm>(env, ENV_BE_FSM);
      // This encoder belongs to the boolean machine, unlike the SMT one created above, so the
      // cleanup does not destroy it.
      be = Sym2ex_be_build_automaton(manager, be_fsm, explist, BeFsm_get_be_encoding(be_fsm));
      if (be == nullptr) return 1;
    }
    // Printing comes before the comparisons, so the automata are on file even when the check then
    // fails. Append mode keeps the output of earlier runs, and a file that cannot be opened gives
    // a message but does not change the result.
    if (std::FILE* f = std::fopen("automata_print_tmp.txt", "a")) {
      if (complete) {
        Automaton_print(bdd, env, f);
        std::fprintf(f, "END OF BDD\n");
        Automaton_print_dot(bdd, env, f);
        std::fprintf(f, "END OF DOT BDD\n");
        Automaton_print(be, env, f);
        std::fprintf(f, "END OF BE\n");
        Automaton_print_dot(be, env, f);
        std::fprintf(f, "END OF DOT BE\n");
      }
      Automaton_print(sexp, env, f);
      std::fprintf(f, "END OF SEXP\n");
      Automaton_print(allsat, env, f);
      std::fprintf(f, "END OF ALLSAT\n");
      Automaton_print_dot(sexp, env, f);
      std::fprintf(f, "END OF DOT SEXP\n");
      Automaton_print_dot(allsat, env, f);
      std::fprintf(f, "END OF DOT ALLSAT\n");
      std::fclose(f);
    } else {
      StreamMgr_print_error(s, "Unable to open file \"automata_print_tmp.txt\" for appending.\n");
    }
    const char* differ = "The following automata does not recognize the same language:";
    if (complete && !Automaton_is_equivalent(manager, sexp, bdd)) {
      StreamMgr_print_error(s, "%s sexp, bdd\n", differ);
      return 1;
    }
    if (complete && !Automaton_is_equivalent(manager, sexp, be)) {
      StreamMgr_print_error(s, "%s be, sexp\n", differ);
      return 1;
    }
    if (!Automaton_is_equivalent(manager, sexp, allsat)) {
      StreamMgr_print_error(s, "%s sexp, allsat\n", differ);
      return 1;
    }
    // Equal languages do not imply equal structure: an automaton that splits one state into two
    // equivalent ones accepts the same words with one more location. Hence the counts are compared
    // as well.
    const int ns = sexp->get_num_locations(), na = allsat->get_num_locations();
    if (ns != na || (complete && (ns != bdd->get_num_locations() || ns != be->get_num_locations()))) {
      if (complete)
        StreamMgr_print_error(
            s,
            "The sexp automaton has %d states, the bdd automaton has %d states,\nand the be automaton has %d states\n",
            ns, bdd->get_num_locations(), be->get_num_locations());
      else
        StreamMgr_print_error(s, "The sexp automaton has %d states, while the allsat automaton has %d states\n", ns,
                              na);
      return 1;
    }
    const int ts = sexp->get_num_transitions(), ta = allsat->get_num_transitions();
    if (ts != ta || (complete && (ts != bdd->get_num_transitions() || ts != be->get_num_transitions()))) {
      if (complete)
        StreamMgr_print_error(s,
                              "The sexp automaton has %d transitions, the bdd automaton has %d transitions,\nwhile the "
                              "be automaton has %d transitions.\n",
                              ts, bdd->get_num_transitions(), be->get_num_transitions());
      else
        StreamMgr_print_error(
            s, "The sexp automaton has %d transitions, while the allsat automaton has %d transitions\n", ts, ta);
      return 1;
    }
    // One side is wrapped in std::string so that the characters are compared, not the pointers.
    if (std::string(initial_name(sexp)) != initial_name(allsat) ||
        (complete && (std::string(initial_name(sexp)) != initial_name(bdd) ||
                      std::string(initial_name(sexp)) != initial_name(be)))) {
      if (complete)
        StreamMgr_print_error(s,
                              "Sexp automaton initial state:\n%s\n\nBdd automaton initial state:\n%s\n\nBe automaton "
                              "initial state:\n%s\n",
                              initial_name(sexp), initial_name(bdd), initial_name(be));
      else
        StreamMgr_print_error(
            s, "Sexp automaton initial state:\n%s\n\nis different to allsat automaton initial state:\n%s\n.",
            initial_name(sexp), initial_name(allsat));
      return 1;
    }
    // Runs last because it depends on the equal location counts established above. It prints its
    // own message, so a failure only needs the return code.
    if (!same_locations(env, sexp, allsat, "allsat")) return 1;
    if (complete && !same_locations(env, sexp, bdd, "bdd")) return 1;
    if (complete && !same_locations(env, sexp, be, "be")) return 1;
    StreamMgr_print_output(s, "Sym2ex cross check passed\n");
    return 0;
  }();
}
