// The package's built-in self-tests (_test_diag_unittests): the name
// utilities, the twin-plant helpers, the condition-file helpers, the
// minimisation and the symbol order of the twin-plant trace plug-in.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/diag/diagInt.h"

namespace {

// trim shortens its argument in place and returns a pointer into it, so a string literal has to be
// copied first. The result is turned into a new string before the local copy goes away.
std::string trimmed(const char* text) {
  std::string copy(text);
  return trim(copy.data());
}

// What the checks work with: the environment's managers and the shorthands
// that make names and print them.
struct Ctx {
  // These pointers are borrowed. Ctx creates and frees none of them, so it must not outlive the
  // environment it was filled from.
  PellumEnv* env;
  StreamMgr* s;
  NodeMgr* nodes;
  MasterPrinter* printer;

  Node* atom(const char* t) const { return Compile_make_atom(env, t); }
  // Relies on the node manager handing back the same node for the same type and children. That is
  // why the checks can compare whole names with ==.
  Node* dot(Node* l, Node* r) const { return NodeMgr_find_node(nodes, DOT, l, r); }
  Node* name(const char* t) const { return build_dot_name_from_string(env, t); }
  // Gives an empty string when the printer returns null, because a std::string must not be built
  // from a null pointer.
  std::string text(Node* n) const {
    const CString t(MasterPrinter_node_to_string(printer, n));
    return t != nullptr ? t.get() : "";
  }
  // Runs body with the invalid-name messages it provokes on purpose silenced.
  Node* quiet(const std::function<Node*()>& body) const {
    // If the sink cannot be opened, sink stays null, the streams are left alone and body still
    // runs, only with its messages visible.
    std::FILE* sink = std::fopen("/dev/null", "w");
    std::FILE* saved = sink != nullptr ? StreamMgr_release_error_stream(s) : nullptr;
    if (sink != nullptr) StreamMgr_set_error_stream(s, sink);
    Node* r = body();
    if (sink != nullptr) {
      // The sink is released from the stream manager before it is closed, so the manager is not
      // left with a closed file. The saved stream goes back last.
      StreamMgr_release_error_stream(s);
      std::fclose(sink);
      StreamMgr_set_error_stream(s, saved);
    }
    return r;
  }
  // The activation variable of the k-th of the four test observables.
  Node* avar(int k) const {
    // For k = 3 this is the name diaguse_obs_03, which belongs to the observable "obs_03 3" that
    // Diag_run_unit_tests installs. k has to be 1 to 4 to name one of those observables.
    return NodeMgr_find_node(nodes, DOT, nullptr, atom(("diaguse_obs_0" + std::to_string(k)).c_str()));
  }
};

// The leading dashes must survive: trim removes white space only, and cutting comments is left to
// diag_strip_comment.
bool check_trim_01(const Ctx& /*cx*/) { return trimmed(" -- a ") == "-- a"; }

// Nothing but white space: the first loop of trim runs to the terminator, and the second must then
// stop at once instead of stepping in front of the text.
bool check_trim_02(const Ctx& /*cx*/) { return trimmed("\t\n\v\f\r ").empty(); }

bool check_trim_03(const Ctx& /*cx*/) { return trimmed("abc") == "abc"; }

bool check_trim_04(const Ctx& /*cx*/) { return trimmed("  a b  ") == "a b"; }

// With empty input both loops of trim do nothing and the terminator is written over itself.
bool check_trim_05(const Ctx& /*cx*/) { return trimmed("").empty(); }

bool check_trim_06(const Ctx& /*cx*/) { return trimmed("\ta\n") == "a"; }

bool check_atom_name_is_valid(const Ctx& cx) {
  // The first four start with a character that is not allowed in first place, and "a!" has a bad
  // one later. The last two are three and four double quotes in a row, refused because a quote
  // stands between the outer pair.
  for (const char* bad : {"8", "-", "$", "#", "a!", "\"\"\"", "\"\"\"\""}) {
    if (atom_name_is_valid(cx.atom(bad))) return false;
  }
  // The characters - $ # are allowed after the first position, and a quoted text may be empty.
  for (const char* good : {"_-$#", "\"word\"", "\"\"", "a"}) {
    if (!atom_name_is_valid(cx.atom(good))) return false;
  }
  return true;
}

bool check_dot_name_is_valid(const Ctx& cx) {
  // Both chains have the same four components. They differ only in where twin_L stands: second in
  // bad, first in good.
  Node* bad = cx.dot(cx.dot(cx.dot(cx.dot(nullptr, cx.atom("a")), cx.atom("twin_L")), cx.atom("c")), cx.atom("d"));
  Node* good = cx.dot(cx.dot(cx.dot(cx.dot(nullptr, cx.atom("twin_L")), cx.atom("a")), cx.atom("c")), cx.atom("d"));
  // A bit selection on a dotted name counts as a name too, since the validator looks through one
  // BIT node. A bare atom or null does not, as the chain must begin with a DOT.
  Node* bit = NodeMgr_find_node(cx.nodes, BIT, cx.dot(nullptr, cx.atom("a")), node_from_int(0));
  return !dot_name_is_valid(bad) && dot_name_is_valid(good) && dot_name_is_valid(bit) &&
         !dot_name_is_valid(cx.atom("a")) && !dot_name_is_valid(nullptr);
}

bool check_build_dot_name_from_string(const Ctx& cx) {
  // "a..b" fails on its empty middle piece and "a.twin_R" on a tag that is not the first
  // component. Both print an error, hence the calls through quiet.
  return cx.name("twin_L.a.b") == cx.dot(cx.dot(cx.dot(nullptr, cx.atom("twin_L")), cx.atom("a")), cx.atom("b")) &&
         cx.name("a") == cx.dot(nullptr, cx.atom("a")) && cx.quiet([&] { return cx.name("a..b"); }) == nullptr &&
         cx.quiet([&] { return cx.name("a.twin_R"); }) == nullptr;
}

bool check_is_twin_tag(const Ctx& cx) {
  // The tag must match exactly: "twin" is only a prefix of one.
  return is_twin_tag(cx.atom("twin_L")) && is_twin_tag(cx.atom("twin_R")) && !is_twin_tag(cx.atom("twin"));
}

bool check_get_twin_tag(const Ctx& cx) {
  // The tag is compared by address, so get_twin_tag has to return the shared atom itself.
  return get_twin_tag(cx.name("foo")) == nullptr && get_twin_tag(cx.name("twin_L.foo")) == cx.atom("twin_L") &&
         get_twin_tag(cx.name("twin_L.foo.bar")) == cx.atom("twin_L");
}

bool check_names_are_twins(const Ctx& cx) {
  // The strict calls need two tags, and different ones: the same tag twice, one tag missing or a
  // null name all fail. The loose calls compare only what is left without the tags, so twin_R.a.b
  // matches a.b, while twin_L.a.b does not match a.b.b.
  return names_are_twins(cx.env, cx.name("twin_L.a.b"), cx.name("twin_R.a.b"), false) &&
         !names_are_twins(cx.env, cx.name("twin_L.a.b"), cx.name("twin_L.a.b"), false) &&
         !names_are_twins(cx.env, cx.name("twin_R.a.b"), cx.name("a.b"), false) &&
         !names_are_twins(cx.env, cx.name("a.b"), cx.name("twin_R.a.b"), false) &&
         !names_are_twins(cx.env, nullptr, cx.name("a.b"), false) &&
         names_are_twins(cx.env, cx.name("twin_R.a.b"), cx.name("a.b"), true) &&
         !names_are_twins(cx.env, cx.name("twin_L.a.b"), cx.name("a.b.b"), true);
}

bool check_strip_twin_tag(const Ctx& cx) {
  // The last case leaves a single component, which must still come back as a DOT with a null left
  // side, not as a bare atom.
  return strip_twin_tag(cx.nodes, cx.name("twin_L.a.b.c")) == cx.name("a.b.c") &&
         strip_twin_tag(cx.nodes, cx.name("twin_R.a.b.c")) == cx.name("a.b.c") &&
         strip_twin_tag(cx.nodes, cx.name("twin_R.a")) == cx.name("a");
}

bool check_attach_twin_tag(const Ctx& cx) {
  // A null name yields the bare tag atom, not the tag wrapped in a DOT.
  return attach_twin_tag(cx.nodes, cx.name("a.b"), cx.atom("twin_L")) == cx.name("twin_L.a.b") &&
         attach_twin_tag(cx.nodes, nullptr, cx.atom("twin_R")) == cx.atom("twin_R");
}

bool check_find_module_name_existing(const Ctx& cx) {
  // A minimal module: the name sits on the left of the MODTYPE node, which is itself the left
  // child of MODULE. The other parts can be null because only the name is looked up.
  Node* m = NodeMgr_new_node(cx.nodes, MODULE, NodeMgr_new_node(cx.nodes, MODTYPE, cx.atom("main"), nullptr), nullptr);
  Node* list = NodeMgr_cons(cx.nodes, m, nullptr);
  // The verdict is stored first so that the list is freed whatever the outcome.
  const bool ok = find_module_name("main", list) == cx.atom("main");
  NodeMgr_free_list(cx.nodes, list);
  return ok;
}

bool check_find_module_name_non_existing(const Ctx& /*cx*/) { return find_module_name("main", nullptr) == nullptr; }

bool check_find_module_name_twin_mockup(const Ctx& cx) {
  Node* m =
      NodeMgr_new_node(cx.nodes, MODULE, NodeMgr_new_node(cx.nodes, MODTYPE, cx.atom("twin_L"), nullptr), nullptr);
  Node* list = NodeMgr_cons(cx.nodes, m, nullptr);
  // With only twin_L in the list, twin_R must not be found: the whole name has to match, not the
  // common prefix.
  const bool ok = find_module_name("twin_L", list) != nullptr && find_module_name("twin_R", list) == nullptr;
  NodeMgr_free_list(cx.nodes, list);
  return ok;
}

bool check_symb_is_observable(const Ctx& cx) {
  LinkedStack* list = LinkedStack_create();
  Diag_Observable* o = Diag_Observable_create(cx.env, "sys.sensor 3");
  if (o == nullptr) return false;
  LinkedStack_push(list, o);
  // The text "sys.sensor 3" splits into a name and a cost of 3, and the dot becomes an underscore
  // in the activation variable. Symbols are looked up with their twin tag on. Costs of 0, -1 and
  // 1.5 are refused, so a cost is a positive whole number. The cast on the last line only fits the
  // type that quiet returns; the result is compared with null and never used as a node.
  const bool ok =
      o->cost == 3 && cx.text(o->activation_var) == "diaguse_sys_sensor" &&
      symb_is_observable(cx.env, list, cx.name("twin_L.sys.sensor")) &&
      !symb_is_observable(cx.env, list, cx.name("twin_L.sys.other")) &&
      Diag_Observable_create(cx.env, "a 0") == nullptr && Diag_Observable_create(cx.env, "a -1") == nullptr &&
      Diag_Observable_create(cx.env, "a 1.5") == nullptr &&
      cx.quiet([&] { return reinterpret_cast<Node*>(Diag_Observable_create(cx.env, "twin_L.a")); }) == nullptr;
  Diag_Observable_destroy(o);
  LinkedStack_destroy(list);
  return ok;
}

bool check_identify_condition_line(const Ctx& /*cx*/) {
  // A tag counts only in upper case, at the very start of the line and followed by a space and
  // some text. "CONDITION_L " has no text, "CONDITION_Lx" has no space, and a line starting with
  // "--" does not start with the tag.
  return identify_condition_line("x = 1") == DIAG_TAG_NONE &&
         identify_condition_line("condition_l x") == DIAG_TAG_NONE &&
         identify_condition_line("CONDITION_L ") == DIAG_TAG_NONE &&
         identify_condition_line("-- CONDITION_L x") == DIAG_TAG_NONE &&
         identify_condition_line("CONDITION_Lx") == DIAG_TAG_NONE &&
         identify_condition_line("CONDITION_L x") == DIAG_TAG_COND_L &&
         identify_condition_line("CONDITION_R x") == DIAG_TAG_COND_R &&
         identify_condition_line("RESTRICTION x") == DIAG_TAG_RESTRICTION;
}

bool check_strip_ldc_line_tag(const Ctx& /*cx*/) {
  // The text after the tag must come back unchanged, inner spaces included, and the tags differ in
  // length, so the cut cannot be at a fixed column.
  return std::strcmp(strip_ldc_linetag("CONDITION_L a & b"), "a & b") == 0 &&
         std::strcmp(strip_ldc_linetag("CONTEXT_R c"), "c") == 0 &&
         std::strcmp(strip_ldc_linetag("RESTRICTION r"), "r") == 0;
}

bool check_get_monitor_name(const Ctx& cx) {
  // The two numbers and the side letter are joined in the order of the arguments, and 0 is printed
  // like any other number.
  return cx.text(get_monitor_name(cx.env, 10, 20, 'R')) == "have_monitor_10_20_R" &&
         cx.text(get_monitor_name(cx.env, 0, 1, 'L')) == "have_monitor_0_1_L";
}

bool check_prune_non_minimum_configurations(const Ctx& cx) {
  // case a1 : a2; TRUE : a3 & a4 -- the first branch costs 3, the
  // second 7.
  Node* expr = NodeMgr_find_node(cx.nodes, CASE, NodeMgr_find_node(cx.nodes, COLON, cx.avar(1), cx.avar(2)),
                                 NodeMgr_find_node(cx.nodes, AND, cx.avar(3), cx.avar(4)));
  int cost = -1;
  // The bound starts at the cost of switching on all four observables, 1 + 2 + 3 + 4 = 10, which
  // no branch can exceed. It must end at 3, the cost of the cheaper branch.
  int bound = get_total_observables_cost(cx.env);
  prune_rec(cx.env, expr, 0, &cost, &bound, true);
  return cost == 3 && bound == 3;
}

bool check_prune_non_minimum_configurations_no_case(const Ctx& cx) {
  // a1 & a2 (cost 3) | a3 (cost 3) | a1 & !a4 (cost 1)
  Node* a1 = cx.avar(1);
  Node* a2 = cx.avar(2);
  Node* a3 = cx.avar(3);
  Node* not_a4 = NodeMgr_find_node(cx.nodes, NOT, cx.avar(4), nullptr);
  // A negated activation variable costs nothing, so this term costs 1 for a1 alone, although a4 is
  // the dearest observable.
  Node* cheap = NodeMgr_find_node(cx.nodes, AND, a1, not_a4);
  Node* expr = NodeMgr_find_node(cx.nodes, OR,
                                 NodeMgr_find_node(cx.nodes, OR, NodeMgr_find_node(cx.nodes, AND, a1, a2), a3), cheap);
  int cost = -1;
  int bound = get_total_observables_cost(cx.env);
  Node* result = prune_rec_nocase(cx.env, expr, 0, &cost, &bound, true);
  // The result must be the node cheap itself, not just something of equal cost. Both expressions
  // are printed on a mismatch, as the verdict alone would not show which term was chosen.
  if (result != cheap || cost != 1) {
    StreamMgr_nprint_error(cx.s, cx.printer, "expected: %N\n", cheap);
    StreamMgr_nprint_error(cx.s, cx.printer, "result:   %N\n", result);
    return false;
  }
  return true;
}

bool check_expand_ite(const Ctx& cx) {
  Node* a = cx.name("a");
  Node* b = cx.name("b");
  Node* c = cx.name("c");
  // "If a then b else c" has to become (a & b) | (!a & c). The negated guard in the second part
  // keeps c from holding while a is true.
  Node* ite = NodeMgr_find_node(cx.nodes, CASE, NodeMgr_find_node(cx.nodes, COLON, a, b), c);
  Node* expected = NodeMgr_find_node(cx.nodes, OR, NodeMgr_find_node(cx.nodes, AND, a, b),
                                     NodeMgr_find_node(cx.nodes, AND, NodeMgr_find_node(cx.nodes, NOT, a, nullptr), c));
  Node* conj = NodeMgr_find_node(cx.nodes, AND, a, NodeMgr_find_node(cx.nodes, NOT, b, nullptr));
  // Null stays null, and an expression without a CASE comes back as the very same node.
  return expand_ite_expressions(cx.nodes, nullptr) == nullptr && expand_ite_expressions(cx.nodes, conj) == conj &&
         expand_ite_expressions(cx.nodes, ite) == expected;
}

bool check_trace_leq(const Ctx& cx) {
  // Equal names are ordered by tag, twin_L before twin_R; otherwise the names decide.
  return diag_trace_leq(cx.env, cx.name("twin_L.a.b"), cx.name("twin_R.a.b")) &&
         diag_trace_leq(cx.env, cx.name("a.b"), cx.name("b.a")) &&
         !diag_trace_leq(cx.env, cx.name("b.a"), cx.name("a.b")) &&
         diag_trace_leq(cx.env, cx.name("twin_L.a"), cx.name("twin_R.b"));
}

bool check_trace_sort(const Ctx& cx) {
  // twin_R.a.b comes before twin_L.i3, so the name weighs more than the tag and twins end up side
  // by side. An untagged a.b precedes its tagged forms, and i3 precedes i30.
  const std::vector<const char*> expected = {"a.a.b",      "a.b",       "b.a",       "twin_L.a.b",
                                             "twin_R.a.b", "twin_L.i3", "twin_R.i3", "twin_L.i30"};
  // Both sequences are held by owners, so they are released however the function ends.
  const OwnedNodeSeq owned_seq(NodeSeq_create());
  NodeSeq* seq = owned_seq.get();
  for (const char* n : {"twin_L.i30", "twin_R.i3", "b.a", "twin_R.a.b", "twin_L.i3", "a.b", "twin_L.a.b", "a.a.b"}) {
    NodeSeq_append(seq, cx.name(n));
  }
  const OwnedNodeSeq owned_sorted(diag_trace_sort(cx.env, seq));
  NodeSeq* sorted = owned_sorted.get();
  bool ok = true;
  std::size_t i = 0;
  for (NodeSeqIter it = NodeSeq_get_first_iter(sorted); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it), ++i) {
    // The size test comes first so that a result with too many entries is reported instead of
    // reading past the end of expected. One with too few is caught by the comparison of i at the
    // end.
    if (i >= expected.size() || NodeSeq_get_elem_at(sorted, it) != cx.name(expected[i])) ok = false;
  }
  if (!ok) {
    StreamMgr_print_output(cx.s, "\n\nUnexpected ordering result:\n");
    for (NodeSeqIter it = NodeSeq_get_first_iter(sorted); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      StreamMgr_print_output(cx.s, "%s\n", cx.text(NodeSeq_get_elem_at(sorted, it)).c_str());
    }
  }
  return ok && i == expected.size();
}

struct Case {
  const char* name;
  // A plain function pointer is enough because the checks keep no state; what they need comes in
  // through Ctx.
  bool (*run)(const Ctx&);
};

struct Group {
  const char* name;
  std::vector<Case> cases;
};

// Runs the checks of every group, printing each name and verdict; the number
// of failures decides the command's result.
int run_groups(const Ctx& cx) {
  // The checks by group, run in this order.
  const Group groups[] = {
      {"helper functions",
       {
           {"trim 01", check_trim_01},
           {"trim 02", check_trim_02},
           {"trim 03", check_trim_03},
           {"trim 04", check_trim_04},
           {"trim 05", check_trim_05},
           {"trim 06", check_trim_06},
           {"atom_name_is_valid", check_atom_name_is_valid},
           {"dot_name_is_valid", check_dot_name_is_valid},
           {"build_dot_name_from_string", check_build_dot_name_from_string},
           {"is_twin_tag", check_is_twin_tag},
           {"get_twin_tag", check_get_twin_tag},
           {"names_are_twins", check_names_are_twins},
           {"strip_twin_tag", check_strip_twin_tag},
           {"attach_twin_tag", check_attach_twin_tag},
       }},
      {"build_twin_plant",
       {
           {"find_module_name (existing)", check_find_module_name_existing},
           {"find_module_name (non-existing)", check_find_module_name_non_existing},
           {"find_module_name (twin mockup)", check_find_module_name_twin_mockup},
           {"symb_is_observable", check_symb_is_observable},
       }},
      {"load_diag_conditions",
       {
           {"identify condition line", check_identify_condition_line},
           {"strip ldc line tag", check_strip_ldc_line_tag},
           {"get monitor name", check_get_monitor_name},
       }},
      {"minimization",
       {
           {"prune non-minimum configurations", check_prune_non_minimum_configurations},
           {"prune non-minimum configurations (no case)", check_prune_non_minimum_configurations_no_case},
           {"expand_ite", check_expand_ite},
       }},
      {"trace plugin",
       {
           {"trace leq", check_trace_leq},
           {"trace sort", check_trace_sort},
       }},
  };
  int failures = 0;
  for (const Group& g : groups) {
    StreamMgr_print_output(cx.s, "Running tests for %s...\n", g.name);
    for (const Case& c : g.cases) {
      StreamMgr_print_output(cx.s, ".. %s\t", c.name);
      // Flushed before the check runs, so the name is already visible if the check stops the
      // program.
      StreamMgr_flush_streams(cx.s);
      const bool ok = c.run(cx);
      StreamMgr_print_output(cx.s, ok ? "\n   [OK]\n" : "\n   [FAIL]\n");
      // A failed check does not end the run; the remaining ones still get their turn.
      if (!ok) ++failures;
    }
  }
  return failures;
}

}  // namespace

int Diag_run_unit_tests(PellumEnv* env) {
  const Ctx cx{env, PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR),
               PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER)};
  // The cost cases run on four observables of costs 1 to 4 in place of the
  // package's own list, which is put back afterwards.
  DiagTwinPlantParams* params = Diag_get_tp_params(env);
  // From here until the list is put back there must be no early return, or the package would be
  // left with the test observables.
  LinkedStack* saved = params->observables;
  params->observables = LinkedStack_create();
  // obs_0k costs k, which makes the total 10. The cost checks and Ctx::avar depend on exactly
  // these names and costs.
  for (const char* text : {"obs_01 1", "obs_02 2", "obs_03 3", "obs_04 4"}) {
    LinkedStack_push(params->observables, Diag_Observable_create(env, text));
  }
  const int failures = run_groups(cx);
  // The test list is handed to a throwaway parameter object, so the usual clean-up frees it
  // without being run on the package's own parameters.
  DiagTwinPlantParams scratch;
  scratch.observables = params->observables;
  DiagTwinPlantParams_deinit(&scratch);
  params->observables = saved;
  return failures == 0 ? 0 : 1;
}
