// The cut-set, prime-implicant, statistics and ordering listings.
//
// Cut sets are read off the BDD one minterm at a time (sa_foreach_minterm_ones),
// so a listing of many thousands of cut sets needs no more memory than the
// BDD itself.
#include "safety/core/sa/saPrint.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "checker/core/bmc/Bmc.h"
#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/bmc/bmcDump.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/qsolbmc/QsolBmcCheck.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "safety/core/sa/saNominal.h"
#include "safety/core/sa/utils/nodeUtils.h"

namespace {

constexpr const char* kSource = "core/sa/saPrint";

void count_order(PellumEnv* env, OStream* out, SaStatistics* stats, int order) {
  if (stats == nullptr) return;
  if (order > kSaMaxOrder) {
    OStream_printf(out, "\nWarning: prime implicants with order > %d\n\n", kSaMaxOrder);
    (void)env;
    return;
  }
  (*stats)[static_cast<std::size_t>(order)] += 1;
}

// Adds a property of the text, checks it with the BDD engine under a catch
// point and writes the new trace to the file of number k; 1 on a failure
// that ends the listing.
int example_trace(PellumEnv* env, Prop* prop, const std::string& text, PropType type, int k,
                  const char* prefix, const char* who) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  PropDb* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  TraceMgr* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  const int before = TraceMgr_get_size(traces);
  const int index = PropDb_prop_parse_and_add(db, PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE),
                                              text.c_str(), type, nullptr);
  if (index == -1) {
    StreamMgr_print_error(streams, "\nProperty adding error in function %s\n", who);
    return 1;
  }
  Prop* added = PropDb_get_prop_at_index(db, index);
  if (prop != nullptr) {
    Prop_set_scalar_sexp_fsm(added, Prop_get_scalar_sexp_fsm(prop));
    Prop_set_bdd_fsm(added, Prop_get_bdd_fsm(prop));
  }
  const bool ok = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                                 [&] { PropDb_verify_prop_at_index(db, index); });
  if (!ok) StreamMgr_print_error(streams, "\nProperty verification failure (prop. %d)!\n", index);
  if (TraceMgr_get_size(traces) == before) {
    StreamMgr_print_error(streams, "\nError: counterexample trace not found!\n");
    return 1;
  }
  sa_write_trace_file(env, TraceMgr_get_size(traces) - 1, generate_file_name(prefix, 0, k));
  return 0;
}

// Example trace of a prime implicant on the bounded engines: the LTL
// property `text` joins the database and is checked by SAT (or, with smt,
// SMT) bounded model checking on the environment's machines up to the BMC
// length; a counterexample is written to the trace file of number k, and no
// counterexample up to the length gives no file.
int bounded_ltl_example_trace(PellumEnv* env, const std::string& text, bool smt, int k, const char* prefix) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  PropDb* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  TraceMgr* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  const int before = TraceMgr_get_size(traces);
  const int index = PropDb_prop_parse_and_add(db, PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), text.c_str(),
                                              Prop_Ltl, nullptr);
  if (index == -1) {
    StreamMgr_print_error(streams, "\nProperty adding error in function print_prime_implicants\n");
    return 1;
  }
  Prop* added = PropDb_get_prop_at_index(db, index);
  Prop_set_environment_fsms(env, added);
  const int bound = Bmc_opt_get_length(opt_handler(env));
  const bool ok = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    if (smt) {
      QsolBmcEnc owned(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER));
      Qsol_Sbmc_zigzag_incr(env, owned.enc, added, bound, true, false);
    } else {
      Bmc_GenSolveLtl(env, added, bound, BMC_ALL_LOOPBACKS, true, true, BMC_DUMP_NONE, nullptr);
    }
  });
  if (!ok) StreamMgr_print_error(streams, "\nProperty verification failure (prop no. %d)!\n", index);
  if (TraceMgr_get_size(traces) == before) return 0;
  sa_write_trace_file(env, TraceMgr_get_size(traces) - 1, generate_file_name(prefix, 0, k));
  return 0;
}

// The literals of the failure bits in a cube diagram, one character each in
// the order of the bits ('0', '1'); false when the diagram is not a cube or
// leaves a failure bit out, or (outside_too false) has another literal.
// literals is room for the cube's literals.
bool failure_key(DDMgr* dd, bdd_ptr f, const std::vector<int>& position, std::size_t n_bits, bool outside_too,
                 std::vector<std::pair<unsigned, bool>>& literals, std::string* key) {
  literals.clear();
  if (!sa_cube_literals(dd, f, &literals)) return false;
  key->assign(n_bits, '?');
  std::size_t met = 0;
  for (const auto& [index, phase] : literals) {
    const int at = index < position.size() ? position[index] : -1;
    if (at < 0) {
      if (!outside_too) return false;
      continue;
    }
    (*key)[static_cast<std::size_t>(at)] = phase ? '1' : '0';
    ++met;
  }
  return met == n_bits;
}

// The states of the steps of the traces registered since a run began, each
// made once for all the cut sets of a listing (in the order of the traces,
// as far as a cut set's search has gone), to find the first trace with a
// state inside the event under a cut set's configuration. A state that is a
// cube lies inside a configuration that assigns every failure bit (and
// nothing else) only if it has the same literals of those bits: such states
// are found by them; the other states are tested whatever the cut set.
class SaStepStates {
 public:
  SaStepStates(PellumEnv* env, const std::vector<unsigned>& bits, int first, std::string event_text)
      : env_(env),
        enc_(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER)),
        dd_(BddEnc_get_dd_manager(enc_)),
        next_(first),
        event_text_(std::move(event_text)) {
    for (std::size_t j = 0; j < bits.size(); ++j) {
      if (position_.size() <= bits[j]) position_.resize(bits[j] + 1, -1);
      position_[bits[j]] = static_cast<int>(j);
    }
    n_bits_ = bits.size();
  }

  // The diagram of the event's text (parsed once for the listing, when a
  // cut set first asks for it), null when the text does not parse.
  const BddHandle& event() {
    if (!event_known_) {
      event_known_ = true;
      Node* parsed = sa_parse_text(env_, "(" + event_text_ + ")", "SIMPWFF ");
      SymbTable* st = PellumEnv_get<SymbTable>(env_, ENV_SYMB_TABLE);
      event_ = parsed == nullptr
                   ? BddHandle()
                   : BddHandle(dd_, BddEnc_expr_to_bdd(enc_, Compile_flatten_expr(st, car(parsed), nullptr), nullptr));
    }
    return event_;
  }
  // The event's text, as printed.
  const std::string& event_text() const { return event_text_; }

  // The first trace (its index) with a state inside the event and the cut
  // set's configuration (null: any), -1 when none: a state inside both is
  // one inside their conjunction.
  int first_inside(const BddHandle& event, const BddHandle& config) {
    std::string key;
    const bool keyed = !config.null() && failure_key(dd_, config.get(), position_, n_bits_, false, literals_, &key);
    int hit = -1;
    if (keyed) {
      static const std::vector<std::size_t> kNone;
      const auto it = by_key_.find(key);
      const std::vector<std::size_t>& same = it != by_key_.end() ? it->second : kNone;
      // Both lists go up with the states: the first state inside wins.
      std::size_t a = 0;
      std::size_t b = 0;
      while (hit < 0 && (a < same.size() || b < others_.size())) {
        const bool from_same = b == others_.size() || (a < same.size() && same[a] < others_[b]);
        const std::size_t at = from_same ? same[a++] : others_[b++];
        if (inside(at, event, config)) hit = states_[at].trace;
      }
    } else {
      for (std::size_t at = 0; at < states_.size() && hit < 0; ++at) {
        if (inside(at, event, config)) hit = states_[at].trace;
      }
    }
    TraceMgr* traces = PellumEnv_get<TraceMgr>(env_, ENV_TRACE_MGR);
    while (hit < 0 && next_ < TraceMgr_get_size(traces)) {
      const int i = next_++;
      const std::size_t from = states_.size();
      examine(i);
      for (std::size_t at = from; at < states_.size() && hit < 0; ++at) {
        if (inside(at, event, config)) hit = i;
      }
    }
    return hit;
  }

 private:
  void examine(int i) {
    Trace* t = TraceMgr_get_trace_at_index(PellumEnv_get<TraceMgr>(env_, ENV_TRACE_MGR), i);
    std::string key;
    for (TraceStep s = Trace_first_step(t); s != nullptr; s = Trace_step_next(t, s)) {
      BddHandle b(dd_, BddEnc_expr_to_bdd(enc_, Trace_step_to_formula(t, s, TRACE_MASK_STATE_FROZEN_VARS), nullptr));
      const std::size_t at = states_.size();
      if (failure_key(dd_, b.get(), position_, n_bits_, true, literals_, &key)) {
        by_key_[key].push_back(at);
      } else {
        others_.push_back(at);
      }
      states_.push_back(State{i, std::move(b)});
    }
  }
  bool inside(std::size_t at, const BddHandle& event, const BddHandle& config) const {
    const bdd_ptr b = states_[at].bdd.get();
    return bdd_entailed(dd_, b, event.get()) != 0 && (config.null() || bdd_entailed(dd_, b, config.get()) != 0);
  }

  struct State {
    int trace;
    BddHandle bdd;
  };
  PellumEnv* env_;
  BddEnc* enc_;
  DDMgr* dd_;
  std::vector<int> position_;  // of each failure bit (-1: another bit)
  std::size_t n_bits_ = 0;
  int next_;                                                          // the first trace not examined
  std::vector<State> states_;                                         // by trace, then step
  std::unordered_map<std::string, std::vector<std::size_t>> by_key_;  // the cubes by their failure literals
  std::vector<std::size_t> others_;                                   // the other states
  std::vector<std::pair<unsigned, bool>> literals_;                   // room for a cube's literals
  std::string event_text_;
  bool event_known_ = false;
  BddHandle event_;
};

// Example trace of a bounded engine: the first trace registered since the
// run began with a state inside the event under the configuration, printed
// and written to the file of number k; else the property "the event never
// holds under the configuration" checked by bounded model checking.
int bounded_example_trace(PellumEnv* env, Prop* prop, SaStepStates& states, const std::string& config, int k,
                          const char* prefix, const SaTraceSearch& search) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  TraceMgr* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  BddEnc* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  std::string target("(");
  target.append(states.event_text()).append(")");
  if (!config.empty()) target.append(" & ").append(config);
  // The target is the event's text and the configuration's: parsed apart,
  // the event once for the listing.
  const BddHandle& event_bdd = states.event();
  Node* parsed_config = config.empty() ? nullptr : sa_parse_text(env, config, "SIMPWFF ");
  if (event_bdd.null() || (!config.empty() && parsed_config == nullptr)) {
    StreamMgr_print_error(streams, "\nProperty adding error in function show_failure_states\n");
    return 1;
  }
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  const BddHandle config_bdd =
      parsed_config == nullptr
          ? BddHandle()
          : BddHandle(dd, BddEnc_expr_to_bdd(enc, Compile_flatten_expr(st, car(parsed_config), nullptr), nullptr));
  const int hit = states.first_inside(event_bdd, config_bdd);
  if (hit >= 0) {
    TraceMgr_execute_plugin(traces, nullptr, TraceMgr_get_default_plugin(traces), hit);
    sa_write_trace_file(env, hit, generate_file_name(prefix, 0, k));
    return 0;
  }
  const int before = TraceMgr_get_size(traces);
  Prop* check = Prop_create_from_string(env, std::string("G !(").append(target).append(")").c_str(), Prop_Ltl);
  if (check == nullptr) {
    StreamMgr_print_error(streams, "\nProperty adding error in function show_failure_states\n");
    return 1;
  }
  Prop_set_scalar_sexp_fsm(check, Prop_get_scalar_sexp_fsm(prop));
  Prop_set_bool_sexp_fsm(check, Prop_get_bool_sexp_fsm(prop));
  Prop_set_be_fsm(check, Prop_get_be_fsm(prop));
  const bool ok = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    Bmc_GenSolveLtl(env, check, search.bound, search.loop, true, true, BMC_DUMP_NONE, nullptr);
  });
  Prop_destroy(check);
  if (!ok) StreamMgr_print_error(streams, "\nBMC property verification failure!\n");
  if (TraceMgr_get_size(traces) == before) {
    StreamMgr_print_error(streams, "\nError: counterexample trace not found!\n");
    return 1;
  }
  sa_write_trace_file(env, TraceMgr_get_size(traces) - 1, generate_file_name(prefix, 0, k));
  return 0;
}

// The failure configurations at the last steps of the traces registered
// since a run began, each made once for all the cut sets of a listing (in
// the order of the traces, as far as a cut set's search has gone), to find
// the first trace whose configuration lies inside a cut set's. A cut set's
// configuration that is one assignment of every failure bit holds only the
// configurations equal to it (or empty): those are found by their diagram;
// the traces with any other configuration are tested one by one.
class SaLastConfigs {
 public:
  SaLastConfigs(PellumEnv* env, NodeSeq* vars, const std::vector<unsigned>& bits, int first)
      : env_(env),
        enc_(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER)),
        dd_(BddEnc_get_dd_manager(enc_)),
        vars_(vars),
        first_(first),
        next_(first) {
    for (unsigned b : bits) {
      if (in_bits_.size() <= b) in_bits_.resize(b + 1, false);
      in_bits_[b] = true;
    }
    n_bits_ = bits.size();
  }

  // The first trace (its index) whose last configuration entails u, -1
  // when none does.
  int first_inside(const BddHandle& u) {
    const bool point = is_point(u.get());
    int hit = -1;
    if (point) {
      const auto it = first_point_.find(u.get());
      if (it != first_point_.end()) hit = it->second;
      for (int i : wide_) {
        if (hit >= 0 && i > hit) break;
        if (entails(i, u)) {
          hit = i;
          break;
        }
      }
    } else {
      for (int i = first_; i < next_ && hit < 0; ++i) {
        if (entails(i, u)) hit = i;
      }
    }
    TraceMgr* traces = PellumEnv_get<TraceMgr>(env_, ENV_TRACE_MGR);
    while (hit < 0 && next_ < TraceMgr_get_size(traces)) {
      const int i = next_++;
      examine(i);
      if (entails(i, u)) hit = i;
    }
    return hit;
  }

 private:
  // The configuration at the last step of trace i, kept by kind.
  void examine(int i) {
    NodeMgr* nm = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
    Trace* t = TraceMgr_get_trace_at_index(PellumEnv_get<TraceMgr>(env_, ENV_TRACE_MGR), i);
    TraceStep last = Trace_last_step(t);
    configs_.emplace_back();
    if (last == nullptr) return;
    Node* last_config = sa_make_true(nm);
    for (NodeSeqIter it = NodeSeq_get_first_iter(vars_); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      Node* v = NodeSeq_get_elem_at(vars_, it);
      Node* value = Trace_step_get_value(t, last, v);
      if (value != nullptr) last_config = sa_make_and(nm, last_config, sa_make_equal(nm, v, value));
    }
    BddHandle& b = configs_.back();
    b = BddHandle(dd_, BddEnc_expr_to_bdd(enc_, last_config, nullptr));
    if (is_point(b.get())) {
      first_point_.emplace(b.get(), i);
    } else {
      wide_.push_back(i);
    }
  }
  bool entails(int i, const BddHandle& u) const {
    const BddHandle& b = configs_[static_cast<std::size_t>(i - first_)];
    return !b.null() && bdd_entailed(dd_, b.get(), u.get()) != 0;
  }
  // A cube of one literal of every failure bit.
  bool is_point(bdd_ptr f) {
    literals_.clear();
    if (!sa_cube_literals(dd_, f, &literals_)) return false;
    for (const auto& [index, phase] : literals_) {
      if (index >= in_bits_.size() || !in_bits_[index]) return false;
    }
    return literals_.size() == n_bits_;
  }

  PellumEnv* env_;
  BddEnc* enc_;
  DDMgr* dd_;
  NodeSeq* vars_;
  std::vector<bool> in_bits_;
  std::size_t n_bits_ = 0;
  int first_;
  int next_;                                         // the first trace not examined
  std::vector<BddHandle> configs_;                   // from trace first_ on (null: no last step)
  std::unordered_map<bdd_ptr, int> first_point_;     // a point's first trace
  std::vector<int> wide_;                            // the traces of the other configurations
  std::vector<std::pair<unsigned, bool>> literals_;  // room for a cube's literals
};

// Example trace of the SMT engine: the first trace registered since the run
// began whose last step's failure configuration is the cut set's.
int last_config_example_trace(PellumEnv* env, SaLastConfigs& configs, const std::string& config, int k,
                              const char* prefix) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  TraceMgr* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  BddEnc* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  Node* parsed = config.empty() ? nullptr : sa_parse_text(env, config, "SIMPWFF ");
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  const BddHandle u(dd, parsed == nullptr
                            ? bdd_true(dd)
                            : BddEnc_expr_to_bdd(enc, Compile_flatten_expr(st, car(parsed), nullptr), nullptr));
  const int hit = configs.first_inside(u);
  if (hit < 0) {
    StreamMgr_print_error(streams, "\nError: counterexample trace not found!\n");
    return 1;
  }
  TraceMgr_execute_plugin(traces, nullptr, TraceMgr_get_default_plugin(traces), hit);
  sa_write_trace_file(env, hit, generate_file_name(prefix, 0, k));
  return 0;
}

}  // namespace

SaListing::SaListing(PellumEnv* env, std::FILE* out) : env_(env) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  if (out != nullptr) owned_.reset(OStream_create(out));
  stream_ = out != nullptr ? owned_.get() : StreamMgr_get_output_ostream(streams);
}

SaListing::~SaListing() { OStream_flush(stream_); }

MasterPrinter* SaListing::printer() const { return PellumEnv_get<MasterPrinter>(env_, ENV_WFF_PRINTER); }

bool sa_cube_literals(DDMgr* dd, bdd_ptr f, std::vector<std::pair<unsigned, bool>>* bits) {
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  dd::Ref g = f;
  while (!dd::is_leaf(g)) {
    const dd::Ref t = dd::complement_if(dd::Manager::then_of(g), dd::is_complement(g));
    const dd::Ref e = dd::complement_if(dd::Manager::else_of(g), dd::is_complement(g));
    const auto index = static_cast<unsigned>(dd::node_index(g));
    if (t == m.logic_zero()) {
      bits->emplace_back(index, false);
      g = e;
    } else if (e == m.logic_zero()) {
      bits->emplace_back(index, true);
      g = t;
    } else {
      return false;
    }
  }
  return g == m.one();
}

std::vector<unsigned> sa_cube_indices(DDMgr* dd, bdd_ptr cube) {
  std::vector<std::pair<unsigned, bool>> literals;
  [[maybe_unused]] const bool is_cube = sa_cube_literals(dd, cube, &literals);
  assert(is_cube);
  std::vector<unsigned> indices;
  indices.reserve(literals.size());
  for (const auto& literal : literals) indices.push_back(literal.first);
  return indices;
}

SaMintermReader::SaMintermReader(BddEnc* enc, NodeSeq* vars, const std::vector<unsigned>& bits)
    : enc_(enc), bits_(bits) {
  SymbTable* st = BaseEnc_get_symb_table(enc);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(SymbTable_get_environment(st), ENV_NODE_MGR);
  true_ = sa_make_true(nm);
  false_ = sa_make_false(nm);
  // The position of each listed bit by its index (the last one when a bit
  // is listed twice): one look-up per variable instead of a scan of the
  // bits, which made the reader quadratic in the number of failure bits.
  std::unordered_map<unsigned, int> position_of_bit;
  position_of_bit.reserve(bits.size());
  for (std::size_t i = 0; i < bits.size(); ++i) position_of_bit[bits[i]] = static_cast<int>(i);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    vars_.push_back(v);
    int pos = -1;
    // A boolean variable is its own bit: its index is asked of the encoding
    // directly instead of evaluating "v = TRUE" into a diagram.
    if (SymbTable_is_var_bool(st, v)) {
      const auto found = position_of_bit.find(static_cast<unsigned>(BddEnc_get_var_index(enc, v)));
      if (found != position_of_bit.end()) pos = found->second;
    }
    fast_pos_.push_back(pos);
  }
  PellumEnv* env = SymbTable_get_environment(st);
  if (sa_any_nominal_true(env, vars)) {
    for (Node* v : vars_) nominal_true_.push_back(sa_nominal_true(env, v));
  }
  // The bits away from nominal (set, or clear for a nominal-TRUE variable)
  // are the variables away from nominal.
  var_of_bit_.assign(bits.size(), -1);
  for (std::size_t i = 0; i < fast_pos_.size(); ++i) {
    const int pos = fast_pos_[i];
    if (pos < 0 || var_of_bit_[static_cast<std::size_t>(pos)] >= 0) {
      var_of_bit_.clear();
      break;
    }
    var_of_bit_[static_cast<std::size_t>(pos)] = static_cast<int>(i);
  }
  if (!var_of_bit_.empty() && !nominal_true_.empty()) {
    home_.assign(bits.size(), 0);
    for (std::size_t k = 0; k < var_of_bit_.size(); ++k)
      if (var_of_bit_[k] >= 0 && nominal_true(static_cast<std::size_t>(var_of_bit_[k]))) home_[k] = 1;
  }
}

SaMintermReader::~SaMintermReader() = default;

bdd_ptr SaMintermReader::cube(const std::vector<int>& minterm) {
  DDMgr* dd = BddEnc_get_dd_manager(enc_);
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  bdd_ptr c = bdd_true(dd);
  for (std::size_t i = bits_.size(); i-- > 0;) {
    dd::Ref v = m.projection(bits_[i]);
    dd::Ref lit = minterm[i] != 0 ? v : dd::complement(v);
    bdd_and_accumulate(dd, &c, lit);
  }
  return c;
}

std::vector<Node*> SaMintermReader::values(const std::vector<int>& minterm) {
  std::vector<Node*> result;
  values(minterm, &result);
  return result;
}

void SaMintermReader::values(const std::vector<int>& minterm, std::vector<Node*>* out) {
  std::vector<Node*>& result = *out;
  result.assign(vars_.size(), nullptr);
  BddHandle c(BddEnc_get_dd_manager(enc_), nullptr);
  for (std::size_t i = 0; i < vars_.size(); ++i) {
    if (fast_pos_[i] >= 0) {
      result[i] = minterm[static_cast<std::size_t>(fast_pos_[i])] != 0 ? true_ : false_;
      continue;
    }
    if (c.null()) c.reset(cube(minterm));
    result[i] = sa_var_value_in(enc_, c.get(), vars_[i]);
  }
}

void SaMintermReader::away_from_nominal(const std::vector<int>& minterm, std::vector<Node*>* values,
                                        std::vector<std::size_t>* positions) {
  positions->clear();
  if (var_of_bit_.empty()) {
    this->values(minterm, values);
    for (std::size_t i = 0; i < values->size(); ++i)
      if (!is_nominal(i, (*values)[i])) positions->push_back(i);
    return;
  }
  values->assign(vars_.size(), false_);
  // Read through plain pointers: the pushes would otherwise make every
  // element of the minterm and of the map be loaded again.
  const int* bit = minterm.data();
  const int* var_of = var_of_bit_.data();
  Node** value = values->data();
  const std::size_t n = minterm.size();
  if (!home_.empty()) {
    for (std::size_t k = 0; k < n; ++k) {
      if (var_of[k] < 0) continue;
      const auto i = static_cast<std::size_t>(var_of[k]);
      value[i] = bit[k] != 0 ? true_ : false_;
      if (bit[k] != home_[k]) positions->push_back(i);
    }
  } else {
    auto take = [&](std::size_t k) {
      if (bit[k] == 0 || var_of[k] < 0) return;
      const auto i = static_cast<std::size_t>(var_of[k]);
      value[i] = true_;
      positions->push_back(i);
    };
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4)  // most bits are clear: four are tested at once
      if ((bit[k] | bit[k + 1] | bit[k + 2] | bit[k + 3]) != 0)
        for (std::size_t j = k; j < k + 4; ++j) take(j);
    for (; k < n; ++k) take(k);
  }
  if (!std::is_sorted(positions->begin(), positions->end())) std::sort(positions->begin(), positions->end());
}

void SaMintermReader::away_from_nominal(const std::vector<int>& minterm, std::span<const std::size_t> away,
                                        std::vector<Node*>* values, std::vector<std::size_t>* positions) {
  if (var_of_bit_.empty()) {
    away_from_nominal(minterm, values, positions);
    return;
  }
  positions->clear();
  // Every reader looks at the positions only: the other entries are not
  // reset from one cut set to the next.
  if (values->size() != vars_.size()) values->assign(vars_.size(), false_);
  Node** value = values->data();
  for (std::size_t k : away) {
    const int i = var_of_bit_[k];
    if (i < 0) continue;
    value[static_cast<std::size_t>(i)] = minterm[k] != 0 ? true_ : false_;
    positions->push_back(static_cast<std::size_t>(i));
  }
  if (!std::is_sorted(positions->begin(), positions->end())) std::sort(positions->begin(), positions->end());
}

std::string generate_file_name(const char* prefix, int kind, int n) {
  std::string name(prefix);
  if (kind == 0) {
    name += "fault_cfg";
  } else if (kind == 1) {
    name += "fmea_trace";
  } else {
    PELLUM_INVALID_CODE(kSource);
  }
  if (n >= 0) name.append("_").append(std::to_string(n));
  return name.append(".trc");
}

void sa_write_trace_file(PellumEnv* env, int trace_index, const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "w");
  if (f == nullptr) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "Unable to create file %s\n",
                          file.c_str());
    return;
  }
  TraceMgr* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  TraceOpt* opts = TraceOpt_create_from_env(env);
  TraceOpt_set_out_stream(opts, f);
  int plugin = get_default_trace_plugin(env);
  if (plugin == 0) plugin = 1;
  TraceMgr_execute_plugin(traces, opts, plugin, trace_index);
  TraceOpt_destroy(opts);
  std::fclose(f);
}

int show_failure_states(PellumEnv* env, const SaFailureStatesRequest& request) {
  assert(request.bits != nullptr);
  Prop* prop = request.prop;
  Node* prop_expr = request.prop_expr;
  bdd_ptr cutsets = request.cutsets;
  const std::vector<unsigned>& bits = *request.bits;
  NodeSeq* vars = request.vars;
  const char* title = request.title;
  std::FILE* out = request.out;
  const SaTraceKind trace = request.trace;
  const char* prefix = request.prefix;
  const bool collect = request.collect;
  SaLiteralTable* table = request.table;
  SaStatistics* stats = request.stats;
  const SaTraceSearch* search = request.search;
  BddEnc* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  SaListing listing(env, out);
  OStream* o = listing.get();
  const double n = request.count >= 0 ? request.count : bdd_count_minterm(dd, cutsets, static_cast<int>(bits.size()));
  if (n > 2147483647.0) {
    OStream_printf(o, "Integer overflow in function show_failure_states\n\n");
    return 1;
  }
  const bool has_vars = vars != nullptr && !NodeSeq_is_empty(vars);
  std::unordered_map<Node*, std::string> printed_values;
  auto value_text = [&](Node* value) -> const std::string& {
    auto it = printed_values.find(value);
    if (it == printed_values.end()) it = printed_values.emplace(value, sa_sprint(env, value)).first;
    return it->second;
  };
  if (has_vars) {
    OStream_printf(o, "\nComputing Array of Failure States (dim = %d) ... ", static_cast<int>(n));
    OStream_flush(o);
    OStream_printf(o, "done!\n");
  }
  if (std::strstr(title, "MINIMAL CUT SETS") != nullptr) {
    OStream_printf(o, "\n-- minimal cut sets for specification ");
    OStream_nprintf(o, listing.printer(), "%N\n", prop_expr);
  }
  OStream_printf(o, "%s", title);
  if (n < 1) {
    OStream_printf(o, "\n    [no cut set found]\n");
    OStream_printf(o, "\n");
    return 0;
  }
  int k = 0;
  int result = 0;
  std::unique_ptr<SaMintermReader> reader;
  std::vector<std::string> var_names;
  if (has_vars) {
    reader = std::make_unique<SaMintermReader>(enc, vars, bits);
    for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      var_names.push_back(sa_sprint(env, NodeSeq_get_elem_at(vars, it)));
    }
  }
  std::vector<Node*> values;
  std::vector<std::size_t> shown;  // positions of the values listed
  const SaTraceSearch fallback;
  const SaTraceSearch& where = search != nullptr ? *search : fallback;
  std::unique_ptr<SaLastConfigs> last_configs;
  if (trace == SaTraceKind::kEndsInConfig)
    last_configs = std::make_unique<SaLastConfigs>(env, vars, bits, where.first_trace);
  // The event's text, printed once for the example traces of the listing.
  const std::string event_text = trace != SaTraceKind::kNone ? sa_sprint(env, prop_expr) : std::string();
  std::unique_ptr<SaStepStates> step_states;
  if (trace == SaTraceKind::kThroughCutSet)
    step_states = std::make_unique<SaStepStates>(env, bits, where.first_trace, event_text);
  // Cut sets listed without indentation or traces go out in large pieces.
  std::string pending;
  auto flush_pending = [&] {
    if (pending.empty()) return;
    OStream_printf(o, "%s", pending.c_str());
    pending.clear();
  };
  std::string lines;  // one cut set's text, its room kept from one to the next
  std::vector<std::string> true_lines;  // per variable, once met at TRUE
  // The printed value of the last value met: nearly every value listed is
  // TRUE.
  Node* last_value = nullptr;
  const std::string* last_text = nullptr;
  auto one = [&](const std::vector<int>* minterm, const std::span<const std::size_t>* ones) {
    ++k;
    // Without indentation the lines of the cut set go out as one text.
    const bool batch = OStream_get_indent_size(o) == 0;
    char header[64] = "\n";
    char* end = std::to_chars(header + 1, header + 24, k).ptr;
    static constexpr char kRule[] = ") -------------------------\n";
    std::memcpy(end, kRule, sizeof kRule);
    lines.clear();
    if (batch) {
      lines.append(header, static_cast<std::size_t>(end - header) + sizeof kRule - 1);
    } else {
      OStream_printf(o, "%s", header);
    }
    SaLiteralList literals;
    // The conjunction of all values is needed only for the example trace,
    // the literals only for the ordering table.
    const bool with_trace = trace != SaTraceKind::kNone && result == 0;
    const bool keep = collect && table != nullptr && static_cast<std::size_t>(k - 1) < table->size();
    shown.clear();
    if (has_vars && with_trace) {
      reader->values(*minterm, &values);
      for (std::size_t i = 0; i < values.size(); ++i) shown.push_back(i);
    } else if (has_vars && ones != nullptr) {
      reader->away_from_nominal(*minterm, *ones, &values, &shown);
    } else if (has_vars) {
      reader->away_from_nominal(*minterm, &values, &shown);
    }
    std::string cut_text;
    int order = 0;
    for (std::size_t i : shown) {
      Node* value = values[i];
      if (value == nullptr || (!with_trace && reader->is_nominal(i, value))) continue;
      const std::string& vt = var_names[i];
      if (value != last_value) {
        last_text = &value_text(value);
        last_value = value;
      }
      const std::string& xt = *last_text;
      if (with_trace) {
        if (!cut_text.empty()) cut_text.append(" & ");
        cut_text.append(vt).append(" = ").append(xt);
      }
      if (sa_is_nominal_text(reader->nominal_true(i), xt.c_str())) continue;
      ++order;
      if (keep) literals.push_back({vt, xt});
      if (batch && value == reader->true_value()) {
        // The line of a variable at TRUE is the same in every cut set.
        if (true_lines.empty()) true_lines.resize(var_names.size());
        std::string& line = true_lines[i];
        if (line.empty()) line.append("    ").append(vt).append(" = ").append(xt).append("\n");
        lines.append(line);
      } else if (batch) {
        lines.append("    ").append(vt).append(" = ").append(xt).append("\n");
      } else {
        OStream_printf(o, "    %s = %s\n", vt.c_str(), xt.c_str());
      }
    }
    if (order == 0) {
      if (batch) {
        lines.append("    [cut set with no variables]\n");
      } else {
        OStream_printf(o, "    [cut set with no variables]\n");
      }
    }
    if (!lines.empty()) {
      pending.append(lines);
      if (with_trace || order > kSaMaxOrder || pending.size() >= (std::size_t{1} << 18)) flush_pending();
    }
    count_order(env, o, stats, order);
    if (with_trace) {
      OStream_printf(o, "\nPrinting example trace for minimal cut set %d:\n\n", k);
      OStream_flush(o);
      if (trace == SaTraceKind::kThroughCutSet) {
        if (bounded_example_trace(env, prop, *step_states, cut_text, k, prefix, where) != 0) result = 1;
      } else if (trace == SaTraceKind::kEndsInConfig) {
        if (last_config_example_trace(env, *last_configs, cut_text, k, prefix) != 0) result = 1;
      } else {
        std::string text("AG ! ((");
        text.append(event_text).append(")");
        if (!cut_text.empty()) text.append(" & ").append(cut_text);
        text.append(")");
        if (example_trace(env, prop, text, Prop_Ctl, k, prefix, "show_failure_states") != 0) result = 1;
      }
    }
    if (keep && literals.size() > 1)
      (*table)[static_cast<std::size_t>(k - 1)] = std::make_unique<SaLiteralList>(literals);
  };
  if (has_vars) {
    // The walk holds reordering off; the trace checks inside it may not run
    // under that hold, so the minterms are visited in a copy-free walk only
    // when no trace is asked for.
    if (trace == SaTraceKind::kNone) {
      sa_foreach_minterm_away(*DDMgr_get_dd_manager(dd), cutsets, bits, reader->home_bits(),
                              [&](const std::vector<int>& m, std::span<const std::size_t> away) { one(&m, &away); });
    } else {
      std::vector<std::vector<int>> all;
      sa_foreach_minterm_ones(*DDMgr_get_dd_manager(dd), cutsets, bits,
                              [&](const std::vector<int>& m, std::span<const std::size_t>) { all.push_back(m); });
      for (const auto& m : all) one(&m, nullptr);
    }
  } else {
    one(nullptr, nullptr);
  }
  flush_pending();
  OStream_printf(o, "\n");
  return result;
}

namespace {

void print_implicant_leaf(PellumEnv* env, OStream* o, Node* part, SaLiteralList* list) {
  switch (node_get_type(part)) {
    case AND:
      print_implicant_leaf(env, o, car(part), list);
      print_implicant_leaf(env, o, cdr(part), list);
      return;
    case TRUEEXP: return;
    case EQUAL: {
      const std::string v = sa_sprint(env, car(part));
      const std::string x = sa_sprint(env, cdr(part));
      OStream_printf(o, "    %s = %s\n", v.c_str(), x.c_str());
      if (!sa_is_nominal_text(sa_nominal_true(env, car(part)), x.c_str())) list->push_back({v, x});
      return;
    }
    default: PELLUM_INVALID_CODE(kSource);
  }
}

}  // namespace

int print_prime_implicants(PellumEnv* env, Node* prop_expr, const SaImplicantSet& set, NodeSeq* vars,
                           std::FILE* out, int trace_kind, const char* prefix,
                           std::vector<SaLiteralList>* literals, SaStatistics* stats) {
  SaListing listing(env, out);
  OStream* o = listing.get();
  if (stats != nullptr) stats->assign(kSaMaxOrder + 1, 0);
  OStream_printf(o, "\n-- prime implicants for specification ");
  OStream_nprintf(o, listing.printer(), "%N\n", prop_expr);
  OStream_printf(o, "\n***************  PRIME IMPLICANTS  *************\n");
  if (set.empty()) OStream_printf(o, "\n    [no implicant found]\n");
  int k = 0;
  for (Node* implicant : set) {
    ++k;
    OStream_printf(o, "\n%d) -------------------------\n", k);
    SaLiteralList list;
    if (node_get_type(implicant) == TRUEEXP) {
      OStream_printf(o, "    [implicant with no variables]\n");
    } else if (node_get_type(implicant) == AND) {
      print_implicant_leaf(env, o, implicant, &list);
    } else {
      PELLUM_INVALID_CODE(kSource);
    }
    count_order(env, o, stats, static_cast<int>(list.size()));
    if (literals != nullptr) literals->push_back(list);
    if (trace_kind != 0) {
      OStream_printf(o, "\nPrinting example trace for prime implicant %d:\n\n", k);
      OStream_flush(o);
      // Kind 1 checks a CTL property with the BDD engine; 2 and 3 an LTL
      // one by bounded model checking (SAT or SMT), up to the BMC length.
      std::string text(trace_kind == 1 ? "AG ! ((" : "G ! ((");
      text.append(sa_sprint(env, implicant)).append(")");
      if (vars != nullptr) {
        for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
          Node* v = NodeSeq_get_elem_at(vars, it);
          Node* value = nullptr;
          if (retrieve_var_value(v, implicant, &value) == 0) value = sa_nominal_value(env, v);
          text.append(" & ").append(sa_sprint(env, v)).append(" = ").append(sa_sprint(env, value));
        }
      }
      text += ")";
      (void)prop_expr;
      if (trace_kind == 1) {
        if (example_trace(env, nullptr, text, Prop_Ctl, k, prefix, "print_prime_implicants") != 0) return 1;
      } else if (bounded_ltl_example_trace(env, text, trace_kind == 3, k, prefix) != 0) {
        return 1;
      }
    }
  }
  OStream_printf(o, "\n");
  return 0;
}

void print_statistics(PellumEnv* env, std::FILE* out, const SaStatistics& stats) {
  SaListing listing(env, out);
  OStream* o = listing.get();
  int top = 0;
  for (int i = kSaMaxOrder; i >= 1; --i) {
    if (stats[static_cast<std::size_t>(i)] >= 1) {
      top = i;
      break;
    }
  }
  OStream_printf(o, "***************  STATISTICS  *************\n\n");
  OStream_printf(o, "%9s %15s %15s\n", "Order", "Number", "Cumul");
  int cumul = 0;
  for (int j = 0; j <= top; ++j) {
    cumul += stats[static_cast<std::size_t>(j)];
    OStream_printf(o, "%9d %15d %15d\n", j, stats[static_cast<std::size_t>(j)], cumul);
  }
  OStream_printf(o, "\n");
}

void print_ordering_analysis(PellumEnv* env, std::FILE* out, const std::vector<SaScenario>& scenarios) {
  SaListing listing(env, out);
  OStream* o = listing.get();
  OStream_printf(o, "\n************  ORDERING ANALYSIS OUTPUT  **********\n");
  int k = 0;
  for (const SaScenario& s : scenarios) {
    OStream_printf(o, "\n%d) -------------------------\n", ++k);
    if (s.empty()) OStream_printf(o, "\n    [No constraint on possible orderings]\n");
    for (const auto& rec : s) {
      std::string av, ax, bv, bx;
      ordering_record_lookup(env, rec.first.c_str(), &av, &ax, &bv, &bx);
      if (rec.second == "after") {
        OStream_printf(o, "    %s = %s  **%s**  %s = %s\n", bv.c_str(), bx.c_str(), "before", av.c_str(), ax.c_str());
      } else {
        OStream_printf(o, "    %s = %s  **%s**  %s = %s\n", av.c_str(), ax.c_str(), rec.second.c_str(),
                       bv.c_str(), bx.c_str());
      }
    }
  }
  OStream_printf(o, "\n");
}
