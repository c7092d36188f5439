// Twin-plant traces: the plug-in that prints both copies side by side and
// the writer that splits a twin-plant trace into a left and a right trace
// of the model.
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/trace/eval/BaseEvaluator.h"
#include "checker/core/trace/plugins/TracePlugin.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/diag/diagInt.h"

namespace {

constexpr const char* kSource = "core/diag/testing/traceChecker";
// A position in the trace manager's plug-in list, used by diag_dump_trace_xml. It has to match the
// place where the XML plug-in is registered.
constexpr int kXmlPlugin = 4;

// Prints a twin-plant trace as one listing in which the two copies of a name stand next to each
// other. That order comes from diag_trace_sort, applied to every list that collect builds.
class DiagTracePlugin : public TracePlugin {
 public:
  DiagTracePlugin() : TracePlugin("DIAG TRACE - prints twin plant traces") {}
  void finalize(void*) override { delete this; }
  int action() override;

 private:
  // With a private destructor the object can live only on the heap and be released only through
  // finalize, which deletes it.
  ~DiagTracePlugin() override = default;
  NodeSeq* collect(unsigned mask);
};

// Gathers the visible symbols of the trace sections named by the mask and returns them as a new
// sorted sequence that the caller owns. A mask of 0 skips the walk and yields an empty sequence
// rather than null, so action can treat all three lists alike.
NodeSeq* DiagTracePlugin::collect(unsigned mask) {
  const OwnedNodeSeq owned_seq(NodeSeq_create());
  NodeSeq* seq = owned_seq.get();
  if (mask != 0) {
    TraceSectionIter it = Trace_section_iter(trace, mask);
    Node* symbol = nullptr;
    while (TraceSectionIter_next(&it, &symbol)) {
      if (TracePlugin_is_visible(this, symbol)) NodeSeq_append(seq, symbol);
    }
  }
  NodeSeq* sorted = diag_trace_sort(Trace_get_environment(trace), seq);
  return sorted;
}

int DiagTracePlugin::action() {
  OStream* out = trace_plugin_stream(this);
  const bool defines = TraceOpt_show_defines(opts);
  const OwnedNodeSeq owned_define_list(collect(defines ? TRACE_MASK_STATE_INPUT_DEFINES : 0));
  NodeSeq* define_list = owned_define_list.get();
  const OwnedNodeSeq owned_input_list(collect(TRACE_MASK_INPUT_VARS | (defines ? TRACE_MASK_INPUT_DEFINES : 0)));
  NodeSeq* input_list = owned_input_list.get();
  const OwnedNodeSeq owned_state_list(
      collect(TRACE_MASK_FROZEN_VARS | TRACE_MASK_STATE_VARS | (defines ? TRACE_MASK_STATE_DEFINES : 0)));
  NodeSeq* state_list = owned_state_list.get();
  const int from = TraceOpt_from_here(opts);
  const int to = TraceOpt_to_here(opts);
  // Step numbers in the options count from 1, and a value of 0 or less means no limit on that
  // side. The stop step is exclusive, so it is moved one past the last wanted step: from 2 to 3
  // prints steps 2 and 3 and stops at 4. If the last wanted step ends the trace, stop becomes null
  // and the loop runs to the end.
  TraceStep step = from > 0 ? Trace_ith_step(trace, from) : Trace_first_step(trace);
  int n = from > 0 ? from : 1;
  TraceStep stop = to > 0 ? Trace_ith_step(trace, to) : nullptr;
  if (stop != nullptr) stop = Trace_step_next(trace, stop);
  auto print_list = [&](NodeSeq* list, TraceStep s) {
    for (NodeSeqIter it = NodeSeq_get_first_iter(list); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      Node* symbol = NodeSeq_get_elem_at(list, it);
      // The first step has no inputs: unassigned symbols are not printed.
      Node* value = Trace_step_get_value(trace, s, symbol);
      if (value != nullptr) print_assignment(symbol, value);
    }
  };
  OStream_inc_indent_size(out);
  for (; step != nullptr && step != stop; step = Trace_step_next(trace, step), ++n) {
    // Defines are evaluated for this step before any list is printed, because print_list leaves
    // out symbols that have no value.
    if (defines) Trace_step_evaluate_defines(trace, step);
    print_list(define_list, step);
    OStream_printf(out, "--On input:\n");
    if (NodeSeq_is_empty(input_list)) {
      OStream_printf(out, "<Unchanged>\n");
    } else {
      print_list(input_list, step);
    }
    if (Trace_step_is_loopback(trace, step)) OStream_printf(out, "-- Loop starts here\n");
    // n counts steps from 1 while the printed states count from 0, so step 1 appears as state 0.
    if (from == n) {
      OStream_printf(out, "--State %d:\n", n - 1);
    } else {
      OStream_printf(out, "''Goes to state %d:\n", n - 1);
    }
    print_list(state_list, step);
  }
  OStream_dec_indent_size(out);
  return 0;
}

// The printed text is copied into a std::string before its owner goes out of scope. A null result
// becomes an empty string, so callers can compare and print without a test.
std::string node_text(PellumEnv* env, Node* n) {
  const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n));
  return text != nullptr ? text.get() : "";
}

// The body is a plain function pointer, so a lambda passed here cannot capture anything and must
// take its data from the environment or from arg. If the file cannot be opened, the body is not
// run and only a message is printed.
void write_file(PellumEnv* env, const char* name, void (*body)(PellumEnv*, std::FILE*, void*), void* arg) {
  std::FILE* f = std::fopen(name, "w");
  if (f == nullptr) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "Error: cannot write file '%s'.\n",
                          name);
    return;
  }
  body(env, f, arg);
  std::fclose(f);
}

// Writes the observables' names, one per line, not their activation variables.
void save_obs_list(PellumEnv* env, const char* prefix) {
  char name[DIAG_BUFFER_SIZE];
  diag_format_or_die(name, kSource, __LINE__, "save_obs_list", "%s_obs.txt", prefix);
  write_file(
      env, name,
      [](PellumEnv* e, std::FILE* f, void*) {
        DiagTwinPlantParams* params = Diag_get_tp_params(e);
        for (LinkedStackIter it = LinkedStack_first(params->observables); !LinkedStackIter_is_end(it);
             it = LinkedStackIter_next(it)) {
          auto* o = static_cast<Diag_Observable*>(LinkedStackIter_element(it));
          std::fprintf(f, "%s\n", node_text(e, o->name).c_str());
        }
      },
      nullptr);
}

// Writes one side under the model's own names. The XML plug-in prints the tagged names into a
// temporary file, which is then copied line by line with the tag cut out. If either file cannot be
// opened the copy is skipped.
void save_simple_trace(PellumEnv* env, TraceMgr* traces, Trace* side, char letter, const char* prefix) {
  char tmp[DIAG_BUFFER_SIZE];
  char name[DIAG_BUFFER_SIZE];
  diag_format_or_die(tmp, kSource, __LINE__, "save_simple_trace", "%s.tmp", prefix);
  diag_format_or_die(name, kSource, __LINE__, "save_simple_trace", "%s_%c.xml", prefix, letter);
  diag_dump_trace_xml(env, traces, side, tmp);
  std::FILE* in = std::fopen(tmp, "r");
  std::FILE* out = std::fopen(name, "w");
  if (in != nullptr && out != nullptr) {
    std::vector<char> chunk(DIAG_BUFFER_SIZE);
    while (std::fgets(chunk.data(), DIAG_BUFFER_SIZE, in) != nullptr) {
      std::string line(chunk.data());
      const std::size_t at = line.find("twin_");
      // Seven characters cover the tag and its separator, so twin_L.x becomes x. The count is
      // capped by what is left of the line.
      if (at != std::string::npos) line.erase(at, std::min<std::size_t>(7, line.size() - at));
      std::fputs(line.c_str(), out);
    }
  }
  // Either open may have failed on its own, so each file is closed separately. The temporary file
  // is removed after its reader is closed, whether or not it was copied.
  if (in != nullptr) std::fclose(in);
  if (out != nullptr) std::fclose(out);
  if (std::remove(tmp) != 0) std::fprintf(stderr, "Couldn't delete temporary trace file.: %s\n", std::strerror(errno));
}

}  // namespace

int Diag_register_trace_plugin(PellumEnv* env) {
  // Nothing here deletes the new plug-in; it lives until its finalize is called.
  return TraceMgr_register_plugin(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR), new DiagTracePlugin());
}

// Two copies of the same name count as equal, so the answer is true in both directions. Tags are
// removed only when both names have one: twin_R.a comes before twin_L.b because a is compared with
// b. If just one name is tagged, the full texts are compared.
bool diag_trace_leq(PellumEnv* env, Node* p, Node* q) {
  if (p == q || names_are_twins(env, p, q, false)) return true;
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  if (get_twin_tag(p) != nullptr && get_twin_tag(q) != nullptr) {
    p = strip_twin_tag(nodes, p);
    q = strip_twin_tag(nodes, q);
  }
  return node_text(env, p) <= node_text(env, q);
}

// Returns a new sequence that the caller owns and leaves the input as it was.
NodeSeq* diag_trace_sort(PellumEnv* env, NodeSeq* symbols) {
  std::vector<Node*> items;
  for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    items.push_back(NodeSeq_get_elem_at(symbols, it));
  }
  // Sort keys are computed once: the untagged text for tagged names, the
  // full text otherwise; a twin_L copy goes before its twin_R copy.
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  struct Keyed {
    std::string key;
    int side;  // 0 untagged or twin_L, 1 twin_R
    Node* symbol;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(items.size());
  for (Node* n : items) {
    Node* tag = get_twin_tag(n);
    int side = 0;
    // Any tag other than DIAG_TWIN_R counts as the left side.
    if (tag != nullptr) side = node_text(env, tag) == DIAG_TWIN_R ? 1 : 0;
    // Tagged names sort among themselves by their untagged text, and where
    // "twin_" sorts among the untagged names.
    std::string key = tag != nullptr ? std::string("twin_\x01") + node_text(env, strip_twin_tag(nodes, n))
                                     : node_text(env, n);
    keyed.push_back({key, side, n});
  }
  // The side decides only between equal keys, so twin_R.a, twin_L.b, twin_L.a become twin_L.a,
  // twin_R.a, twin_L.b. Symbols equal in both key and side keep their input order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return a.key < b.key;
    return a.side < b.side;
  });
  NodeSeq* result = NodeSeq_create();
  for (const Keyed& k : keyed) NodeSeq_append(result, k.symbol);
  return result;
}

// The trace need not be registered with the manager, which only supplies the plug-in. If the file
// cannot be opened the function returns without a message, so callers that need the file must
// check for it.
void diag_dump_trace_xml(PellumEnv* env, TraceMgr* traces, Trace* trace, const char* file_name) {
  std::FILE* f = std::fopen(file_name, "w");
  if (f == nullptr) return;
  TraceOpt* opts = TraceOpt_create(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER));
  TraceOpt_set_out_stream(opts, f);
  TracePlugin_action(TraceMgr_get_plugin_at_index(traces, kXmlPlugin), trace, opts);
  // The options refer to the output stream, so they are destroyed before it is closed.
  TraceOpt_destroy(opts);
  std::fclose(f);
}

// Writes four files with a common prefix: the observables, the left trace, the right trace and the
// whole twin-plant trace. The input trace is only read.
void split_and_write_tp_trace(TraceMgr* traces, Trace* trace) {
  PellumEnv* env = TraceMgr_get_environment(traces);
  const char* input = get_input_file(env);
  std::string base = input != nullptr ? input : "";
  // The directory goes first, then everything from the first dot on: models/pump.v2.smv gives
  // pump. Cutting at the dot first could hit one in a directory name.
  const std::size_t slash = base.rfind('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  const std::size_t dot = base.find('.');
  if (dot != std::string::npos) base = base.substr(0, dot);
  // The process number and the time to the microsecond keep the files of separate runs apart.
  struct timeval now;
  gettimeofday(&now, nullptr);
  char prefix[DIAG_BUFFER_SIZE];
  diag_format_or_die(prefix, kSource, __LINE__, "split_and_write_tp_trace", "diag_trace_%s_%d_%d_%d", base.c_str(),
                     static_cast<int>(getpid()), static_cast<int>(now.tv_sec), static_cast<int>(now.tv_usec));

  DiagTwinPlantParams* params = Diag_get_tp_params(env);
  const OwnedNodeSeq owned_symbols(NodeSeq_create());
  NodeSeq* symbols = owned_symbols.get();
  NodeSeq* all = Trace_get_symbols(trace);
  for (NodeSeqIter it = NodeSeq_get_first_iter(all); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* symbol = NodeSeq_get_elem_at(all, it);
    bool is_avar = false;
    for (LinkedStackIter o = LinkedStack_first(params->observables); !LinkedStackIter_is_end(o);
         o = LinkedStackIter_next(o)) {
      // Activation variables are recognised by pointer, not by text. They belong to the twin plant
      // rather than to either copy, so they are left out of both sides.
      if (static_cast<Diag_Observable*>(LinkedStackIter_element(o))->activation_var == symbol) is_avar = true;
    }
    if (!is_avar) NodeSeq_append(symbols, symbol);
  }
  SymbTable* st = Trace_get_symb_table(trace);
  Trace* left = Trace_create(st, "left", TRACE_TYPE_CNTEXAMPLE, symbols, true);
  Trace* right = Trace_create(st, "right", TRACE_TYPE_CNTEXAMPLE, symbols, true);
  bool first = true;
  TraceStep ls = Trace_first_step(left);
  TraceStep rs = Trace_first_step(right);
  for (TraceStep step = Trace_first_step(trace); step != nullptr; step = Trace_step_next(trace, step)) {
    // Both new traces already have a first step, so steps are appended only from the second one
    // on. A trace of three steps leads to two appends on each side.
    if (!first) {
      ls = Trace_append_step(left);
      rs = Trace_append_step(right);
    }
    for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      Node* symbol = NodeSeq_get_elem_at(symbols, it);
      Node* tag = get_twin_tag(symbol);
      // An untagged symbol belongs to neither copy and is dropped, and a symbol without a value in
      // this step stays unassigned.
      if (tag == nullptr) continue;
      Node* value = Trace_step_get_value(trace, step, symbol);
      if (value == nullptr) continue;
      if (node_text(env, tag) == DIAG_TWIN_L) {
        // Values are stored under the tagged symbol; the tag disappears only in the text that
        // save_simple_trace writes.
        Trace_step_put_value(left, ls, symbol, value);
      } else {
        Trace_step_put_value(right, rs, symbol, value);
      }
    }
    first = false;
  }
  save_obs_list(env, prefix);
  save_simple_trace(env, traces, left, 'L', prefix);
  save_simple_trace(env, traces, right, 'R', prefix);
  char tp_name[DIAG_BUFFER_SIZE];
  diag_format_or_die(tp_name, kSource, __LINE__, "save_tp_trace", "%s_TP.xml", prefix);
  // This dump uses the input trace itself, so it keeps the tags, the untagged symbols and the
  // activation variables.
  diag_dump_trace_xml(env, traces, trace, tp_name);
  // Neither side was registered with the trace manager, so both must be destroyed here, after
  // their files are written.
  Trace_destroy(left);
  Trace_destroy(right);
}
