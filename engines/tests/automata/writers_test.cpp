// The XMI export of automata of named locations, and hybrid automata.
#include <gtest/gtest.h>

#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/utils/ErrorMgr.h"
#include "engines/core/automata/HybridAutomaton.h"
#include "engines/core/automata/labels/AutomataHybridLabel.h"
#include "engines/tests/automata/AutomataTestEnv.h"

namespace {

using WritersTest = AutomataTest;

// Builds two locations and two transitions, then checks identifiers in the exported text.
// Numbering depends on the order of creation, so reordering the calls below changes the expected
// strings. The guarded transition becomes _t1 and the self-loop _t2, yet Initial lists _t2 first
// among its outgoing ones.
TEST_F(WritersTest, XmiStateMachineOfNamedLocations) {
  Automaton* a = keep(Automaton_create());
  AutomataNamedLoc* init = Automaton_add_named_location(opts, a, false, "Initial");
  AutomataNamedLoc* on = Automaton_add_named_location(opts, a, true, "On");
  a->add_initial_location(init);
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(m.env(), ENV_ERROR_MANAGER);
  AutomataLoc_add_transition(init, on, automata_create_label_from_expr(0, opts->bdd_enc, e("a")), errmgr);
  AutomataLoc_add_transition(init, init, automata_create_label_from_expr(0, opts->bdd_enc, e("TRUE")), errmgr);
  // Both flavours share the state machine; only flavour 1 adds the package and its element
  // entries.
  for (int flavour : {0, 1}) {
    m.mark();
    Automaton_print_xmi(a, m.env(), m.out_file(), flavour);
    // The writer prints through a stdio stream, so buffered text must be flushed before m.out() is
    // read.
    std::fflush(m.out_file());
    const std::string x = m.out();
    // Locations go newest first: On's incoming transition is numbered first.
    EXPECT_NE(std::string::npos, x.find("<subvertex xmi:type=\"uml:State\" xmi:id=\"_s2\" name=\"On\" outgoing=\"\" "
                                        "incoming=\"_t1\" />"))
        << x;
    EXPECT_NE(std::string::npos, x.find("<subvertex xmi:type=\"uml:Pseudolocation\" xmi:id=\"_s1\" name=\"Initial\" "
                                        "kind=\"initial\" outgoing=\"_t2&#032;_t1\" incoming=\"_t2\" />"))
        << x;
    EXPECT_NE(std::string::npos, x.find("<transition xmi:type=\"uml:Transition\" xmi:id=\"_t2\" kind=\"local\" "
                                        "target=\"_s1\" source=\"_s1\" />"))
        << x;
    EXPECT_NE(std::string::npos, x.find("<trigger xmi:type=\"uml:Trigger\" xmi:id=\"_T1\" name=\"a\" />")) << x;
    EXPECT_EQ(flavour == 1, x.find("<uml:Package") != std::string::npos) << x;
    EXPECT_EQ(flavour == 1, x.find("<element subject=\"_s2\" />") != std::string::npos) << x;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(0u, x.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xmi:XMI", 0)) << x;
    // The closing text is 12 characters long, counting both newlines.
    EXPECT_EQ("\n</xmi:XMI>\n", x.substr(x.size() - 12));
  }
}

// The only transition is a loop guarded by a, so completion must add one to the sink guarded by
// !a.
TEST_F(WritersTest, HybridCompletionGuardsTheSinkByTheMissingCases) {
  HybridAutomaton* h = HybridAutomaton_create(m.env());
  AutomataHybridLoc* l = AutomataHybridLoc_create(AUTOMATA_LABEL_HYBRID);
  h->add_location(l);
  HybridAutomaton_add_initial_location(h, l);
  AutomataHybridLabel* g = AutomataHybridLabel_create(PellumEnv_get<NodeMgr>(m.env(), ENV_NODE_MGR));
  AutomataHybridLabel_append_first(g, e("a"));
  AutomataLoc_add_transition(l, l, g, PellumEnv_get<ErrorMgr>(m.env(), ENV_ERROR_MANAGER));
  AutomataLoc* sink = HybridAutomaton_complete(h, m.env());
  EXPECT_EQ(sink, HybridAutomaton_get_sink(h));
  EXPECT_EQ(2, AutomataLoc_get_num_transitions(l));
  // The newest transition is on top of the stack, which makes it the one completion added.
  auto* t = static_cast<AutomataTransition*>(LinkedStack_top(AutomataLoc_get_transitions(l)));
  EXPECT_EQ(sink, t->dest);
  Node* guard = static_cast<Node*>(OlistIter_element(Olist_first(
      AutomataHybridLabel_get_first(static_cast<AutomataHybridLabel*>(t->label)))));
  // Guards are compared as BDDs because equal functions share one pointer in a manager, however
  // the expression is written.
  bdd_ptr got = BddEnc_expr_to_bdd(opts->bdd_enc, guard, nullptr);
  bdd_ptr want = BddEnc_expr_to_bdd(opts->bdd_enc, e("!a"), nullptr);
  EXPECT_EQ(want, got);
  // Each conversion returns a reference that must be released here.
  bdd_free(BddEnc_get_dd_manager(opts->bdd_enc), got);
  bdd_free(BddEnc_get_dd_manager(opts->bdd_enc), want);
  // The death test runs the call in a child process, so h is still intact for the destroy that
  // follows.
  EXPECT_EXIT(h->add_initial_location(l), ::testing::ExitedWithCode(4), "hybrid_automaton_add_initial_location");
  HybridAutomaton_destroy(h);
}

}  // namespace
