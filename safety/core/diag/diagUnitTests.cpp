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

struct Case {
  const char* name;
  std::function<bool()> run;
};

struct Group {
  const char* name;
  std::vector<Case> cases;
};

std::string trimmed(const char* text) {
  std::string copy(text);
  return trim(copy.data());
}

}  // namespace

int Diag_run_unit_tests(PellumEnv* env) {
  StreamMgr* s = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  MasterPrinter* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  auto atom = [&](const char* t) { return Compile_make_atom(env, t); };
  auto dot = [&](Node* l, Node* r) { return NodeMgr_find_node(nodes, DOT, l, r); };
  auto name = [&](const char* t) { return build_dot_name_from_string(env, t); };
  auto text = [&](Node* n) -> std::string {
    const CString t(MasterPrinter_node_to_string(printer, n));
    return t != nullptr ? t.get() : "";
  };
  // Silences the invalid-name messages the name cases provoke on purpose.
  auto quiet = [&](const std::function<Node*()>& body) {
    std::FILE* sink = std::fopen("/dev/null", "w");
    std::FILE* saved = sink != nullptr ? StreamMgr_release_error_stream(s) : nullptr;
    if (sink != nullptr) StreamMgr_set_error_stream(s, sink);
    Node* r = body();
    if (sink != nullptr) {
      StreamMgr_release_error_stream(s);
      std::fclose(sink);
      StreamMgr_set_error_stream(s, saved);
    }
    return r;
  };

  // The activation variable of the k-th of the four test observables.
  auto avar = [&](int k) {
    return NodeMgr_find_node(nodes, DOT, nullptr, atom(("diaguse_obs_0" + std::to_string(k)).c_str()));
  };

  std::vector<Group> groups = {
      {"helper functions",
       {
           {"trim 01", [&] { return trimmed(" -- a ") == "-- a"; }},
           {"trim 02", [&] { return trimmed("\t\n\v\f\r ").empty(); }},
           {"trim 03", [&] { return trimmed("abc") == "abc"; }},
           {"trim 04", [&] { return trimmed("  a b  ") == "a b"; }},
           {"trim 05", [&] { return trimmed("").empty(); }},
           {"trim 06", [&] { return trimmed("\ta\n") == "a"; }},
           {"atom_name_is_valid",
            [&] {
              for (const char* bad : {"8", "-", "$", "#", "a!", "\"\"\"", "\"\"\"\""}) {
                if (atom_name_is_valid(atom(bad))) return false;
              }
              for (const char* good : {"_-$#", "\"word\"", "\"\"", "a"}) {
                if (!atom_name_is_valid(atom(good))) return false;
              }
              return true;
            }},
           {"dot_name_is_valid",
            [&] {
              Node* bad = dot(dot(dot(dot(nullptr, atom("a")), atom("twin_L")), atom("c")), atom("d"));
              Node* good = dot(dot(dot(dot(nullptr, atom("twin_L")), atom("a")), atom("c")), atom("d"));
              Node* bit = NodeMgr_find_node(nodes, BIT, dot(nullptr, atom("a")), node_from_int(0));
              return !dot_name_is_valid(bad) && dot_name_is_valid(good) && dot_name_is_valid(bit) &&
                     !dot_name_is_valid(atom("a")) && !dot_name_is_valid(nullptr);
            }},
           {"build_dot_name_from_string",
            [&] {
              return name("twin_L.a.b") == dot(dot(dot(nullptr, atom("twin_L")), atom("a")), atom("b")) &&
                     name("a") == dot(nullptr, atom("a")) && quiet([&] { return name("a..b"); }) == nullptr &&
                     quiet([&] { return name("a.twin_R"); }) == nullptr;
            }},
           {"is_twin_tag",
            [&] { return is_twin_tag(atom("twin_L")) && is_twin_tag(atom("twin_R")) && !is_twin_tag(atom("twin")); }},
           {"get_twin_tag",
            [&] {
              return get_twin_tag(name("foo")) == nullptr && get_twin_tag(name("twin_L.foo")) == atom("twin_L") &&
                     get_twin_tag(name("twin_L.foo.bar")) == atom("twin_L");
            }},
           {"names_are_twins",
            [&] {
              return names_are_twins(env, name("twin_L.a.b"), name("twin_R.a.b"), false) &&
                     !names_are_twins(env, name("twin_L.a.b"), name("twin_L.a.b"), false) &&
                     !names_are_twins(env, name("twin_R.a.b"), name("a.b"), false) &&
                     !names_are_twins(env, name("a.b"), name("twin_R.a.b"), false) &&
                     !names_are_twins(env, nullptr, name("a.b"), false) &&
                     names_are_twins(env, name("twin_R.a.b"), name("a.b"), true) &&
                     !names_are_twins(env, name("twin_L.a.b"), name("a.b.b"), true);
            }},
           {"strip_twin_tag",
            [&] {
              return strip_twin_tag(nodes, name("twin_L.a.b.c")) == name("a.b.c") &&
                     strip_twin_tag(nodes, name("twin_R.a.b.c")) == name("a.b.c") &&
                     strip_twin_tag(nodes, name("twin_R.a")) == name("a");
            }},
           {"attach_twin_tag",
            [&] {
              return attach_twin_tag(nodes, name("a.b"), atom("twin_L")) == name("twin_L.a.b") &&
                     attach_twin_tag(nodes, nullptr, atom("twin_R")) == atom("twin_R");
            }},
       }},
      {"build_twin_plant",
       {
           {"find_module_name (existing)",
            [&] {
              Node* m = NodeMgr_new_node(nodes, MODULE, NodeMgr_new_node(nodes, MODTYPE, atom("main"), nullptr), nullptr);
              Node* list = NodeMgr_cons(nodes, m, nullptr);
              const bool ok = find_module_name("main", list) == atom("main");
              NodeMgr_free_list(nodes, list);
              return ok;
            }},
           {"find_module_name (non-existing)", [&] { return find_module_name("main", nullptr) == nullptr; }},
           {"find_module_name (twin mockup)",
            [&] {
              Node* m = NodeMgr_new_node(nodes, MODULE, NodeMgr_new_node(nodes, MODTYPE, atom("twin_L"), nullptr), nullptr);
              Node* list = NodeMgr_cons(nodes, m, nullptr);
              const bool ok = find_module_name("twin_L", list) != nullptr && find_module_name("twin_R", list) == nullptr;
              NodeMgr_free_list(nodes, list);
              return ok;
            }},
           {"symb_is_observable",
            [&] {
              LinkedStack* list = LinkedStack_create();
              Diag_Observable* o = Diag_Observable_create(env, "sys.sensor 3");
              if (o == nullptr) return false;
              LinkedStack_push(list, o);
              const bool ok = o->cost == 3 && text(o->activation_var) == "diaguse_sys_sensor" &&
                              symb_is_observable(env, list, name("twin_L.sys.sensor")) &&
                              !symb_is_observable(env, list, name("twin_L.sys.other")) &&
                              Diag_Observable_create(env, "a 0") == nullptr &&
                              Diag_Observable_create(env, "a -1") == nullptr &&
                              Diag_Observable_create(env, "a 1.5") == nullptr &&
                              quiet([&] { return reinterpret_cast<Node*>(Diag_Observable_create(env, "twin_L.a")); }) ==
                                  nullptr;
              Diag_Observable_destroy(o);
              LinkedStack_destroy(list);
              return ok;
            }},
       }},
      {"load_diag_conditions",
       {
           {"identify condition line",
            [&] {
              return identify_condition_line("x = 1") == DIAG_TAG_NONE &&
                     identify_condition_line("condition_l x") == DIAG_TAG_NONE &&
                     identify_condition_line("CONDITION_L ") == DIAG_TAG_NONE &&
                     identify_condition_line("-- CONDITION_L x") == DIAG_TAG_NONE &&
                     identify_condition_line("CONDITION_Lx") == DIAG_TAG_NONE &&
                     identify_condition_line("CONDITION_L x") == DIAG_TAG_COND_L &&
                     identify_condition_line("CONDITION_R x") == DIAG_TAG_COND_R &&
                     identify_condition_line("RESTRICTION x") == DIAG_TAG_RESTRICTION;
            }},
           {"strip ldc line tag",
            [&] {
              return std::strcmp(strip_ldc_linetag("CONDITION_L a & b"), "a & b") == 0 &&
                     std::strcmp(strip_ldc_linetag("CONTEXT_R c"), "c") == 0 &&
                     std::strcmp(strip_ldc_linetag("RESTRICTION r"), "r") == 0;
            }},
           {"get monitor name",
            [&] {
              return text(get_monitor_name(env, 10, 20, 'R')) == "have_monitor_10_20_R" &&
                     text(get_monitor_name(env, 0, 1, 'L')) == "have_monitor_0_1_L";
            }},
       }},
      {"minimization",
       {
           {"prune non-minimum configurations",
            [&] {
              // case a1 : a2; TRUE : a3 & a4 -- the first branch costs 3, the
              // second 7.
              Node* expr = NodeMgr_find_node(nodes, CASE, NodeMgr_find_node(nodes, COLON, avar(1), avar(2)),
                                             NodeMgr_find_node(nodes, AND, avar(3), avar(4)));
              int cost = -1;
              int bound = get_total_observables_cost(env);
              prune_rec(env, expr, 0, &cost, &bound, true);
              return cost == 3 && bound == 3;
            }},
           {"prune non-minimum configurations (no case)",
            [&] {
              // a1 & a2 (cost 3) | a3 (cost 3) | a1 & !a4 (cost 1)
              Node* a1 = avar(1);
              Node* a2 = avar(2);
              Node* a3 = avar(3);
              Node* not_a4 = NodeMgr_find_node(nodes, NOT, avar(4), nullptr);
              Node* cheap = NodeMgr_find_node(nodes, AND, a1, not_a4);
              Node* expr = NodeMgr_find_node(
                  nodes, OR, NodeMgr_find_node(nodes, OR, NodeMgr_find_node(nodes, AND, a1, a2), a3), cheap);
              int cost = -1;
              int bound = get_total_observables_cost(env);
              Node* result = prune_rec_nocase(env, expr, 0, &cost, &bound, true);
              if (result != cheap || cost != 1) {
                StreamMgr_nprint_error(s, printer, "expected: %N\n", cheap);
                StreamMgr_nprint_error(s, printer, "result:   %N\n", result);
                return false;
              }
              return true;
            }},
           {"expand_ite",
            [&] {
              Node* a = name("a");
              Node* b = name("b");
              Node* c = name("c");
              Node* ite = NodeMgr_find_node(nodes, CASE, NodeMgr_find_node(nodes, COLON, a, b), c);
              Node* expected = NodeMgr_find_node(
                  nodes, OR, NodeMgr_find_node(nodes, AND, a, b),
                  NodeMgr_find_node(nodes, AND, NodeMgr_find_node(nodes, NOT, a, nullptr), c));
              Node* conj = NodeMgr_find_node(nodes, AND, a, NodeMgr_find_node(nodes, NOT, b, nullptr));
              return expand_ite_expressions(nodes, nullptr) == nullptr && expand_ite_expressions(nodes, conj) == conj &&
                     expand_ite_expressions(nodes, ite) == expected;
            }},
       }},
      {"trace plugin",
       {
           {"trace leq",
            [&] {
              return diag_trace_leq(env, name("twin_L.a.b"), name("twin_R.a.b")) &&
                     diag_trace_leq(env, name("a.b"), name("b.a")) && !diag_trace_leq(env, name("b.a"), name("a.b")) &&
                     diag_trace_leq(env, name("twin_L.a"), name("twin_R.b"));
            }},
           {"trace sort",
            [&] {
              const std::vector<const char*> expected = {"a.a.b",       "a.b",       "b.a",        "twin_L.a.b",
                                                         "twin_R.a.b",  "twin_L.i3", "twin_R.i3",  "twin_L.i30"};
              NodeSeq* seq = NodeSeq_create();
              for (const char* n : {"twin_L.i30", "twin_R.i3", "b.a", "twin_R.a.b", "twin_L.i3", "a.b", "twin_L.a.b",
                                    "a.a.b"}) {
                NodeSeq_append(seq, name(n));
              }
              NodeSeq* sorted = diag_trace_sort(env, seq);
              bool ok = true;
              std::size_t i = 0;
              for (NodeSeqIter it = NodeSeq_get_first_iter(sorted); !NodeSeqIter_is_end(it);
                   it = NodeSeqIter_get_next(it), ++i) {
                if (i >= expected.size() || NodeSeq_get_elem_at(sorted, it) != name(expected[i])) ok = false;
              }
              if (!ok) {
                StreamMgr_print_output(s, "\n\nUnexpected ordering result:\n");
                for (NodeSeqIter it = NodeSeq_get_first_iter(sorted); !NodeSeqIter_is_end(it);
                     it = NodeSeqIter_get_next(it)) {
                  StreamMgr_print_output(s, "%s\n", text(NodeSeq_get_elem_at(sorted, it)).c_str());
                }
              }
              NodeSeq_destroy(sorted);
              NodeSeq_destroy(seq);
              return ok && i == expected.size();
            }},
       }},
  };

  // The cost cases run on four observables of costs 1 to 4 in place of the
  // package's own list, which is put back afterwards.
  DiagTwinPlantParams* params = Diag_get_tp_params(env);
  LinkedStack* saved = params->observables;
  params->observables = LinkedStack_create();
  for (const char* text : {"obs_01 1", "obs_02 2", "obs_03 3", "obs_04 4"}) {
    LinkedStack_push(params->observables, Diag_Observable_create(env, text));
  }
  int failures = 0;
  for (const Group& g : groups) {
    StreamMgr_print_output(s, "Running tests for %s...\n", g.name);
    for (const Case& c : g.cases) {
      StreamMgr_print_output(s, ".. %s\t", c.name);
      StreamMgr_flush_streams(s);
      const bool ok = c.run();
      StreamMgr_print_output(s, ok ? "\n   [OK]\n" : "\n   [FAIL]\n");
      if (!ok) ++failures;
    }
  }
  DiagTwinPlantParams scratch;
  scratch.observables = params->observables;
  DiagTwinPlantParams_deinit(&scratch);
  params->observables = saved;
  return failures == 0 ? 0 : 1;
}
