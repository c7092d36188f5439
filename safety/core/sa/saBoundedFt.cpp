// The run of one top-level event shared by the bounded fault-tree engines:
// set-up, the target of the search, cut-set extraction from a path, and the
// result phase (see saBoundedFt.h).
#include "safety/core/sa/saBoundedFt.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <string>
#include <vector>

#include "checker/core/be/be.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/Prop_Rewriter.h"
#include "checker/core/sat/SatSolver.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePack.h"
#include "checker/core/trace/eval/BaseEvaluator.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NextDifference.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/exprSymb.h"
#include "safety/core/sa/SaPkg.h"
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/ft/FaultTree.h"
#include "safety/core/sa/saBddFt.h"
#include "safety/core/sa/saFailureVars.h"
#include "safety/core/sa/saFaultTree.h"
#include "safety/core/sa/saNominal.h"
#include "safety/core/sa/saPrimes.h"
#include "safety/core/sa/saPrint.h"
#include "safety/core/sa/utils/nodeUtils.h"

SaBoundedOptions sa_bounded_options(int k, int l, int max_cut_sets, bool build_tree, bool order, bool traces,
                                    bool dynamic, int failures, const char* prefix) {
  SaBoundedOptions o;
  o.bound = k;
  o.loop = l;
  o.max_cut_sets = max_cut_sets;
  o.build_tree = build_tree;
  o.order_tree = order;
  o.traces = traces;
  o.dynamic = dynamic;
  o.failures = failures;
  o.prefix = prefix != nullptr ? prefix : "";
  return o;
}

SaBoundedFt::SaBoundedFt(PellumEnv* env, Prop* prop, int fsm_kinds, const SaBoundedOptions& options, bool* ok)
    : env_(env), options_(options), original_(prop) {
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  enc_ = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  dd_ = BddEnc_get_dd_manager(enc_);
  first_trace_ = TraceMgr_get_size(PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR));
  tle_ = Prop_get_flattened_expr(prop, st);
  if (options.ltl_event) {
    *ok = true;
    if (node_get_type(tle_) == NOT) tle_ = car(tle_);
  } else {
    *ok = sa_check_boolean_event(env, tle_);
  }
  if (*ok && !options.ltl_event && expr_st::depends_on_inputs_or_next(st, tle_, nullptr)) {
    rewriter_ = Prop_Rewriter_create(env, prop, 1, 0, fsm_kinds, enc_);
    Prop_Rewriter_set_model_class(rewriter_);
    Prop_Rewriter_unset_first_flag(rewriter_);  // monitors start FALSE
    work_ = Prop_Rewriter_rewrite(rewriter_);
    tle_ = Prop_get_flattened_expr(work_, st);
  } else {
    copy_ = Prop_copy(prop);
    work_ = copy_;
  }
  bdd_ptr fcube = nullptr;
  bdd_ptr nfcube = nullptr;
  get_failure_variables(enc_, is_failure_var, &vars_, &fcube, &nfcube);
  fcube_ = BddHandle(dd_, fcube);
  nfcube_ = BddHandle(dd_, nfcube);
  union_ = BddHandle::zero(dd_);
  // The event's diagram is made when a step's value of the event is not
  // known without it (see in_target): on a large tree it is the costly
  // part of the analysis.
  event_ok_ = *ok;
  unblocked_ = BddHandle::one(dd_);
  // NOT (F tle), or NOT tle for an LTL event, with the machines of the event.
  Node* f = options.ltl_event ? tle_ : NodeMgr_find_node(nm, OP_FUTURE, tle_, nullptr);
  search_ = Prop_create_with_type(env, sa_make_not(nm, f), Prop_Ltl);
  auto take = [&](Prop* from) {
    if (from == nullptr) return;
    if (Prop_get_be_fsm(search_) == nullptr && Prop_get_be_fsm(from) != nullptr) {
      Prop_set_be_fsm(search_, Prop_get_be_fsm(from));
    }
    if (Prop_get_bool_sexp_fsm(search_) == nullptr && Prop_get_bool_sexp_fsm(from) != nullptr) {
      Prop_set_bool_sexp_fsm(search_, Prop_get_bool_sexp_fsm(from));
    }
    if (Prop_get_scalar_sexp_fsm(search_) == nullptr && Prop_get_scalar_sexp_fsm(from) != nullptr) {
      Prop_set_scalar_sexp_fsm(search_, Prop_get_scalar_sexp_fsm(from));
    }
    if (Prop_get_bdd_fsm(search_) == nullptr && Prop_get_bdd_fsm(from) != nullptr) {
      Prop_set_bdd_fsm(search_, Prop_get_bdd_fsm(from));
    }
  };
  take(work_);
  take(prop);
  if (Prop_get_be_fsm(search_) == nullptr) Prop_set_be_fsm(search_, PellumEnv_get<BeFsm>(env, ENV_BE_FSM));
  if (Prop_get_bool_sexp_fsm(search_) == nullptr) {
    Prop_set_bool_sexp_fsm(search_, PellumEnv_get<BoolSexpFsm>(env, ENV_BOOL_FSM));
  }
}

SaBoundedFt::~SaBoundedFt() {
  // Status and trace of the search go to the command's property.
  if (search_ != nullptr) {
    Prop_set_status(work_, Prop_get_status(search_));
    Prop_set_trace(work_, Prop_get_trace(search_));
    Prop_destroy(search_);
  }
  if (rewriter_ != nullptr) {
    Prop_Rewriter_update_original_property(rewriter_);
    Prop_Rewriter_destroy(rewriter_);
  } else if (copy_ != nullptr) {
    Prop_set_status(original_, Prop_get_status(copy_));
    Prop_set_trace(original_, Prop_get_trace(copy_));
    Prop_destroy(copy_);
  }
  if (vars_ != nullptr) NodeSeq_destroy(vars_);
}

Node* SaBoundedFt::target_expr() const {
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
  Node* target = tle_;
  for (Node* cs : blocks_) target = sa_make_and(nm, target, sa_make_not(nm, cs));
  return target;
}

Node* SaBoundedFt::target_condition() const { return Compile_expr_to_bexpr(enc_, target_expr()); }

Node* SaBoundedFt::event_condition() const { return Compile_expr_to_bexpr(enc_, tle_); }

Node* SaBoundedFt::unblocked_condition(std::size_t j) const {
  return Compile_expr_to_bexpr(enc_, sa_make_not(PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR), blocks_[j]));
}

bool SaBoundedFt::take_trace(Trace* trace) {
  // The first step inside the target; the search formula guarantees one,
  // the last step stands in should the trace lack it, so the last step is
  // never tested (nor is the single step of a trace of bound 0).
  TraceStep last = Trace_last_step(trace);
  if (last == nullptr) return false;
  TraceStep chosen = last;
  assert(options_.bdd_states && "SaBoundedFt::take_trace: the search keeps its target states as diagrams");
  for (TraceStep s = Trace_first_step(trace); s != nullptr && s != last; s = Trace_step_next(trace, s)) {
    if (in_target(trace, s)) {
      chosen = s;
      break;
    }
  }
  // The configuration of the step: its state with every variable but the
  // failure variables abstracted, read off the failure variables' values.
  const bool go_on = take_step(trace, chosen);
  packer_.pack(trace);
  return go_on;
}

// Whether every state the step's values allow is in the target. The event
// first, outside which no cut set matters: its value at the step, else its
// diagram evaluated on the step's values; then the cut sets' diagrams,
// evaluated alike. Where the diagrams' paths meet variables with values,
// they are evaluated on them (each variable read where a path meets it).
// Else the step's state is made a diagram and tested against the target's.
bool SaBoundedFt::in_target(Trace* trace, TraceStep step) {
  for (int index : touched_) point_[index] = -1;
  touched_.clear();
  point_read_ = false;
  int event = event_ok_ ? -1 : 0;
  if (event < 0) event = event_at(trace, step);
  if (event < 0) event = evaluate(event_diagram(), trace, step);
  if (event == 0) return false;
  fold_cut_sets();
  if (event == 1) {
    const int target = evaluate(unblocked_, trace, step);
    if (target >= 0) return target == 1;
  }
  Node* f = Trace_step_to_formula(trace, step, TRACE_MASK_STATE_VARS | TRACE_MASK_FROZEN_VARS);
  const BddHandle state(dd_, BddEnc_expr_to_bdd(enc_, f, nullptr));
  return bdd_entailed(dd_, state.get(), (event_diagram() & unblocked_).get()) != 0;
}

// The event's truth value at the step off the trace, -1 for none: an
// expression over the step's values, or an event that names a define of
// the trace's language (whose body may be no propositional combination, as
// a count of failures is), its value computed and kept in the step as the
// printing of the trace would. An expression that gave no value once is
// not evaluated as an expression again in the run (the test walks all of
// it).
int SaBoundedFt::event_at(Trace* trace, TraceStep step) {
  Node* value = event_as_define_ ? nullptr : Trace_step_evaluate(trace, step, tle_);
  if (value == nullptr && Trace_symbol_in_language(trace, tle_)) {
    value = Trace_step_get_value(trace, step, tle_);
    if (value == nullptr) {
      Node* event = tle_;
      Trace_step_evaluate_defines_if(trace, step, [event](Node* define) { return define == event; });
      value = Trace_step_get_value(trace, step, tle_);
    }
    event_as_define_ = value != nullptr;
  }
  if (value == nullptr) return -1;
  const int type = node_get_type(value);
  return type == TRUEEXP ? 1 : type == FALSEEXP ? 0 : -1;
}

const BddHandle& SaBoundedFt::event_diagram() {
  if (event_.null()) {
    event_ = BddHandle(
        dd_, BddEnc_expr_to_bdd(enc_, event_ok_ ? tle_ : sa_make_false(PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR)),
                                nullptr));
  }
  return event_;
}

void SaBoundedFt::fold_cut_sets() {
  for (; folded_ < blocks_.size(); ++folded_) {
    unblocked_ = unblocked_ & !BddHandle(dd_, BddEnc_expr_to_bdd(enc_, blocks_[folded_], nullptr));
  }
}

const SaBoundedFt::StepBits& SaBoundedFt::step_bits(Node* symbol, Node* value) {
  std::vector<StepBits>& known = step_bits_[symbol];
  for (const StepBits& b : known) {
    if (b.value == value) return b;
  }
  StepBits b{value, false, {}};
  // Truth values alone: any other value is left to the diagram of the step.
  const int type = node_get_type(value);
  if (type == TRUEEXP || type == FALSEEXP) {
    Node* equal = sa_make_equal(PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR), symbol, value);
    b.cube = sa_cube_literals(dd_, BddHandle(dd_, BddEnc_expr_to_bdd(enc_, equal, nullptr)).get(), &b.bits);
    if (b.cube) {
      for (const auto& [index, bit] : b.bits) {
        if (owners_.size() <= index) owners_.resize(index + 1, nullptr);
        owners_[index] = symbol;
      }
    }
  }
  known.push_back(std::move(b));
  return known.back();
}

void SaBoundedFt::put_bits(const StepBits& b) {
  for (const auto& [index, bit] : b.bits) {
    if (point_.size() <= index) point_.resize(index + 1, -1);
    point_[index] = bit ? 1 : 0;
    touched_.push_back(static_cast<int>(index));
  }
}

// Every state and frozen variable of the step.
void SaBoundedFt::read_point(Trace* trace, TraceStep step) {
  point_read_ = true;
  TraceStepIter it = Trace_step_iter(trace, step, TRACE_MASK_STATE_VARS | TRACE_MASK_FROZEN_VARS);
  Node* symbol = nullptr;
  Node* value = nullptr;
  while (TraceStepIter_next(&it, &symbol, &value)) {
    const StepBits& b = step_bits(symbol, value);
    if (b.cube) put_bits(b);
  }
}

// The value of a diagram variable at the step, -1 for none: read off the
// state or frozen variable it is a bit of (the whole step when that is not
// known yet).
int SaBoundedFt::bit_at(std::size_t index, Trace* trace, TraceStep step) {
  if (index < point_.size() && point_[index] >= 0) return point_[index];
  Node* owner = index < owners_.size() ? owners_[index] : nullptr;
  if (owner == nullptr || point_read_) {
    if (!point_read_) read_point(trace, step);
  } else if (Trace_symbol_in_language(trace, owner)) {
    Node* value = Trace_step_get_value(trace, step, owner);
    if (value != nullptr) {
      const StepBits& b = step_bits(owner, value);
      if (b.cube) put_bits(b);
    }
  }
  return index < point_.size() ? point_[index] : -1;
}

// 1 or 0, the diagram's value at the step; -1 when its path meets a
// variable without a value.
int SaBoundedFt::evaluate(const BddHandle& f, Trace* trace, TraceStep step) {
  dd::Ref g = f.get();
  bool parity = dd::is_complement(g);
  g = dd::regular(g);
  while (!dd::is_leaf(g)) {
    const int bit = bit_at(dd::node_index(g), trace, step);
    if (bit < 0) return -1;
    const dd::Ref child = bit != 0 ? dd::Manager::then_of(g) : dd::Manager::else_of(g);
    parity ^= dd::is_complement(child);
    g = dd::regular(child);
  }
  return parity ? 0 : 1;
}

bool SaBoundedFt::take_last_config(Trace* trace) {
  const bool go_on = take_step(trace, Trace_last_step(trace));
  packer_.pack(trace);
  return go_on;
}

// A failure variable's value joins a cut set: every value but its nominal
// one (all of them without minimisation), and the values away from nominal
// count in its order.
void SaBoundedFt::add_to_cut_set(Node* v, Node* value, Node** cs, int* order) const {
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
  const bool off = node_get_type(value) == (sa_nominal_true(env_, v) ? TRUEEXP : FALSEEXP);
  if (!off || !options_.minimise) *cs = sa_make_and(nm, *cs, sa_make_equal(nm, v, value));
  if (!off) ++*order;
}

bool SaBoundedFt::take_step(Trace* trace, TraceStep step) {
  std::vector<Node*>& values = step_values_;
  const std::vector<Node*>& vars = var_list();
  // The failure variables' places, found once for the language of the
  // run's traces, and the variable at each place of a section (-1: none).
  if (TraceLanguageRef lang = Trace_language(trace); lang != var_places_of_) {
    var_places_of_ = std::move(lang);
    var_places_.clear();
    for (Node* v : vars) var_places_.push_back(Trace_symbol_place(trace, v));
    for (std::vector<int>& at : var_at_) at.clear();
    places_in_arrays_ = true;
    for (std::size_t i = 0; i < var_places_.size(); ++i) {
      const TracePlace& place = var_places_[i];
      if (place.section == TRACE_SECTION_INVALID) continue;
      if (place.section < TRACE_SECTION_FROZEN_VAR || place.section > TRACE_SECTION_INPUT_VAR) {
        places_in_arrays_ = false;
        continue;
      }
      std::vector<int>& at = var_at_[place.section];
      const auto index = static_cast<std::size_t>(place.index);
      if (at.size() <= index) at.resize(index + 1, -1);
      assert(at[index] < 0 && "SaBoundedFt::take_step: a place per failure variable");
      at[index] = static_cast<int>(i);
    }
    seen_valid_ = false;
  }
  // Read off the step's arrays of the variables' sections (each asked for
  // once), where every place is in one of them.
  Node** arrays[TRACE_SECTION_INPUT_VAR + 1] = {nullptr, nullptr, nullptr, nullptr};
  bool by_arrays = step != nullptr && places_in_arrays_;
  for (int section = TRACE_SECTION_FROZEN_VAR; section <= TRACE_SECTION_INPUT_VAR && by_arrays; ++section) {
    if (var_at_[section].empty()) continue;
    arrays[section] = Trace_step_var_values(trace, step, section);
    by_arrays = arrays[section] != nullptr;
  }
  if (!by_arrays) {
    seen_valid_ = false;
    values.resize(var_places_.size());
    for (std::size_t i = 0; i < var_places_.size(); ++i) {
      const TracePlace& place = var_places_[i];
      values[i] = step == nullptr || place.section == TRACE_SECTION_INVALID
                      ? nullptr
                      : Trace_step_get_value_at(trace, step, place);
    }
    return take_failure_values(values);
  }
  // The arrays told apart from those read last (the paths of a run mostly
  // differ in a few failures): only the places that changed are read.
  if (!seen_valid_) {
    values.assign(var_places_.size(), nullptr);
    for (int section = TRACE_SECTION_FROZEN_VAR; section <= TRACE_SECTION_INPUT_VAR; ++section)
      seen_[section].assign(var_at_[section].size(), kUnread);
    seen_valid_ = true;
  }
  for (int section = TRACE_SECTION_FROZEN_VAR; section <= TRACE_SECTION_INPUT_VAR; ++section) {
    const std::vector<int>& at = var_at_[section];
    const std::size_t count = at.size();
    if (count == 0) continue;
    Node* const* now = arrays[section];
    Node** was = seen_[section].data();
    for (std::size_t j = next_difference(now, was, 0, count); j < count; j = next_difference(now, was, j + 1, count)) {
      was[j] = now[j];
      if (at[j] >= 0) values[static_cast<std::size_t>(at[j])] = now[j];
    }
  }
  return take_failure_values(values);
}

const SaBoundedFt::TruthBit& SaBoundedFt::truth_of(std::size_t i, Node* value) const {
  return truth_bits_[2 * i + (node_get_type(value) == TRUEEXP ? 1 : 0)];
}

// A path whose failure variables all hold truth values, each value's
// literal a single diagram bit met before (as on most paths): the point,
// its phases and its cut set read off the flat table of those bits. The
// places holding the value they held at the last point read keep its bit,
// phase and failure: only the places that changed (a few, from one path to
// the next) are looked up.
bool SaBoundedFt::take_truth_point(const std::vector<Node*>& values, bool* go_on) {
  const std::size_t n = values.size();
  if (truth_bits_.size() < 2 * n) return false;
  std::vector<Node*>& was = point_values_;
  std::vector<std::pair<unsigned, bool>>& bits = point_bits_;
  std::vector<bool>& on = point_on_;
  std::vector<std::size_t>& failed = point_failed_;
  std::vector<std::size_t>& ones = point_ones_;
  if (was.size() != n) {
    // No value is kUnread: every place is looked up.
    was.assign(n, kUnread);
    bits.assign(n, {0u, false});
    point_vars_.assign(n, 0u);
    on.assign(n, false);
    failed.clear();
    ones.clear();
  }
  // Keeps the sorted list of the places where the flag holds as the flag
  // of place i turns to `now`.
  auto toggle = [](std::vector<std::size_t>& places, std::size_t i, bool now) {
    const auto at = std::lower_bound(places.begin(), places.end(), i);
    if (now) {
      places.insert(at, i);
    } else {
      places.erase(at);
    }
  };
  // Each place of `was` holds a value that passed the tests below, read
  // with the bit and failure kept at the place (so a path that fails them
  // half-way leaves the places read before it right).
  for (std::size_t i = next_difference(values.data(), was.data(), 0, n); i < n;
       i = next_difference(values.data(), was.data(), i + 1, n)) {
    Node* value = values[i];
    if (value == nullptr) return false;
    const int type = node_get_type(value);
    if (type != TRUEEXP && type != FALSEEXP) return false;
    // A value not met yet: its literal is made (and kept) here.
    if (truth_of(i, value).value != value) literal(i, vars_list_[i], value);
    const TruthBit& t = truth_of(i, value);
    if (t.value != value) return false;
    const bool nominal_true = !nominal_true_.empty() && nominal_true_[i];
    const bool fails = type != (nominal_true ? TRUEEXP : FALSEEXP);
    was[i] = value;
    if (t.bit.second != bits[i].second) toggle(ones, i, t.bit.second);
    bits[i] = t.bit;
    point_vars_[i] = t.bit.first;
    if (fails != on[i]) {
      on[i] = fails;
      toggle(failed, i, fails);
    }
  }
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
  Node* cs = sa_make_true(nm);
  const int order = static_cast<int>(failed.size());
  if (options_.minimise) {
    // The conjunction of the failures in their order: the part the last
    // point's failures began with is the node made then (the paths of a
    // run share most of their failures).
    std::vector<std::size_t>& made = conjoined_failed_;
    std::vector<Node*>& prefixes = conjoined_;
    std::size_t same = 0;
    while (same < failed.size() && same < made.size() && failed[same] == made[same]) ++same;
    made.resize(same);
    prefixes.resize(same);
    if (same > 0) cs = prefixes.back();
    for (std::size_t j = same; j < failed.size(); ++j) {
      cs = sa_make_and(nm, cs, truth_of(failed[j], values[failed[j]]).equal);
      made.push_back(failed[j]);
      prefixes.push_back(cs);
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) cs = sa_make_and(nm, cs, truth_of(i, values[i]).equal);
  }
  if (options_.failures < 0 || order <= options_.failures) {
    points_.add_ones(point_vars_, ones);
    if (!point_sets_) point_sets_ = std::make_unique<SetFamily>(n);
    point_sets_->add_members(failed);
  }
  *go_on = keep_cut_set(cs, order);
  return true;
}

bool SaBoundedFt::take_failure_values(const std::vector<Node*>& values) {
  if (bool go_on = false; take_truth_point(values, &go_on)) return go_on;
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
  Node* cs = sa_make_true(nm);  // its cut set, should every value be a truth value
  int order = 0;
  bool point = true;
  // The diagram of the configuration: the cube of its equalities' literals
  // where each equality's diagram is a cube, else their conjunction (each
  // equality's diagram made once in the run and kept from one path to the
  // next).
  std::vector<const Literal*>& equalities = equalities_;
  equalities.clear();
  std::size_t bit_count = 0;
  bool cubes = true;
  const std::vector<Node*>& vars = var_list();
  assert(values.size() == vars.size() && "SaBoundedFt::take_failure_values: a value per failure variable");
  for (std::size_t i = 0; i < vars.size(); ++i) {
    Node* value = values[i];
    if (value == nullptr) {
      point = false;
      continue;
    }
    const Literal& l = literal(i, vars[i], value);
    equalities.push_back(&l);
    cubes = cubes && l.cube;
    bit_count += l.bits.size();
    const int type = node_get_type(value);
    if (type != TRUEEXP && type != FALSEEXP) point = false;
    // The value joins the cut set as add_to_cut_set has it, through the
    // equality made with the literal.
    const bool nominal_true = !nominal_true_.empty() && nominal_true_[i];
    const bool off = type == (nominal_true ? TRUEEXP : FALSEEXP);
    if (!off || !options_.minimise) cs = sa_make_and(nm, cs, l.equal);
    if (!off) ++order;
  }
  // One truth value for every failure variable: the configuration is a
  // single one, its own minimal configuration, and its cut set is read off
  // the values without the diagrams; its cube is kept as its literals.
  auto joined_bits = [&equalities, bit_count] {
    std::vector<std::pair<unsigned, bool>> bits;
    bits.reserve(bit_count);
    for (const Literal* l : equalities) bits.insert(bits.end(), l->bits.begin(), l->bits.end());
    return bits;
  };
  if (point && cubes) {
    if (options_.failures < 0 || order <= options_.failures) {
      std::vector<const std::vector<std::pair<unsigned, bool>>*>& runs = runs_;
      runs.clear();
      for (const Literal* l : equalities) runs.push_back(&l->bits);
      points_.add(runs);
      std::vector<bool>& on = on_;
      on.assign(values.size(), false);
      for (std::size_t j = 0; j < values.size(); ++j)
        on[j] = node_get_type(values[j]) == (!nominal_true_.empty() && nominal_true_[j] ? FALSEEXP : TRUEEXP);
      if (!point_sets_) point_sets_ = std::make_unique<SetFamily>(values.size());
      point_sets_->add(on);
    }
    return keep_cut_set(cs, order);
  }
  BddHandle config;
  if (cubes) {
    config = BddHandle(dd_, DDMgr_get_dd_manager(dd_)->bdd_cube_from_literals(joined_bits()));
  } else {
    config = BddHandle::one(dd_);
    for (const Literal* l : equalities) config = config & l->bdd;
  }
  if (point) return keep_config(std::move(config), cs, order);
  return take_config(std::move(config));
}

const SaBoundedFt::Literal& SaBoundedFt::literal(std::size_t i, Node* v, Node* value) {
  // A truth value's literal is found at its place of the flat list (the
  // values of the paths are mostly truth values).
  const int type = node_get_type(value);
  const bool truth = type == TRUEEXP || type == FALSEEXP;
  const std::size_t slot = 2 * i + (type == TRUEEXP ? 1 : 0);
  if (truth && slot < truth_literals_.size() && truth_literals_[slot] != nullptr &&
      truth_literals_[slot]->value == value) {
    return *truth_literals_[slot];
  }
  if (literals_.size() <= i) literals_.resize(i + 1);
  const Literal* found = nullptr;
  for (const Literal& l : literals_[i]) {
    if (l.value == value) {
      found = &l;
      break;
    }
  }
  if (found == nullptr) {
    Node* equal = sa_make_equal(PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR), v, value);
    Literal l{value, BddHandle(dd_, BddEnc_expr_to_bdd(enc_, equal, nullptr)), false, {}, equal};
    l.cube = sa_cube_literals(dd_, l.bdd.get(), &l.bits);
    // In a list: the literals kept stay where they are.
    literals_[i].push_back(std::move(l));
    found = &literals_[i].back();
  }
  if (truth) {
    if (truth_literals_.size() <= slot) truth_literals_.resize(std::max(2 * vars_list_.size(), slot + 1), nullptr);
    truth_literals_[slot] = found;
    if (truth_bits_.size() <= slot) truth_bits_.resize(std::max(2 * vars_list_.size(), slot + 1));
    if (found->cube && found->bits.size() == 1) truth_bits_[slot] = TruthBit{value, found->equal, found->bits[0]};
  }
  return *found;
}

const std::vector<Node*>& SaBoundedFt::var_list() {
  if (vars_list_.empty() && !NodeSeq_is_empty(vars_)) {
    for (NodeSeqIter it = NodeSeq_get_first_iter(vars_); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      vars_list_.push_back(NodeSeq_get_elem_at(vars_, it));
    }
    if (sa_any_nominal_true(env_, vars_))
      for (Node* v : vars_list_) nominal_true_.push_back(sa_nominal_true(env_, v));
  }
  return vars_list_;
}

// Takes a failure configuration: its cut set joins the union and the
// blocking list.
bool SaBoundedFt::take_config(BddHandle config) {
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
  BddHandle minimal;
  if (options_.minimise && !NodeSeq_is_empty(vars_)) {
    bdd_ptr found = nullptr;
    minimal_failure_configs(enc_, config.get(), vars_, fcube_.get(), &found);
    minimal = BddHandle(dd_, found);
  } else {
    minimal = config;
  }
  // The cut set: its failure variables away from their nominal values.
  Node* cs = sa_make_true(nm);
  int order = 0;
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars_); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars_, it);
    Node* value = sa_var_value_in(enc_, minimal.get(), v);
    if (value != nullptr) add_to_cut_set(v, value, &cs, &order);
  }
  return keep_config(std::move(config), cs, order);
}

// Takes a failure configuration whose cut set (of that order) is known.
bool SaBoundedFt::keep_config(const BddHandle& config, Node* cs, int order) {
  only_points_ = false;
  // -N: configurations with more active failures are blocked, not kept.
  if (options_.failures < 0 || order <= options_.failures) union_ = union_ | config;
  return keep_cut_set(cs, order);
}

// The cut set (of that order) of a configuration kept.
bool SaBoundedFt::keep_cut_set(Node* cs, int order) {
  StreamMgr* streams = streams_of(env_);
  if (order == 0 && options_.minimise) {
    // Every path is explained by the empty cut set: nothing is left to find.
    StreamMgr_print_error(streams, "\nImplicant with no variables found: exiting\n");
    ++found_;
    return false;
  }
  blocks_.push_back(cs);
  ++found_;
  if (options_.max_cut_sets > 0 && found_ >= options_.max_cut_sets) {
    StreamMgr_print_error(streams, "\nComputed %d cut sets: exiting\n", found_);
    return false;
  }
  return true;
}

void SaBoundedFt::print_exhausted() const {
  StreamMgr_print_output(streams_of(env_), found_ > 0 ? "-- no further mcs found\n" : "-- no mcs found\n");
}

int SaBoundedFt::finish(SaTraceKind trace, FaultTree** out_tree, bdd_ptr* out_bdd) {
  StreamMgr* streams = streams_of(env_);
  fold_points();
  union_ = union_ & BddHandle(dd_, vars_mask_bdd(enc_, vars_));
  const std::vector<unsigned> bits = sa_cube_indices(dd_, fcube_.get());
  const double n_configs = bdd_count_minterm(dd_, union_.get(), static_cast<int>(bits.size()));
  int result = 0;
  if (n_configs > 1000) {
    StreamMgr_print_output(streams, "\nSkipping intermediate print of minterms\n\n");
  } else {
    result = show_failure_states(env_, {.prop = work_,
                                        .prop_expr = tle_,
                                        .cutsets = union_.get(),
                                        .bits = &bits,
                                        .vars = vars_,
                                        .title = "\n***************  CUT SETS  *************\n",
                                        .prefix = options_.prefix});
  }
  if (result != 0) return result;
  BddHandle mcs;
  // Single configurations none of which lies in another (the failures on
  // in each, all others off) are their own minimal ones: the union is the
  // minimal union as it is.
  const bool own_minimal = only_points_ && (!point_sets_ || point_sets_->antichain());
  if (options_.minimise && !NodeSeq_is_empty(vars_) && !own_minimal) {
    bdd_ptr found = nullptr;
    minimal_failure_configs(enc_, union_.get(), vars_, fcube_.get(), &found);
    mcs = BddHandle(dd_, found);
  } else {
    mcs = union_;
  }
  SaStatistics stats(kSaMaxOrder + 3, 0);
  SaTraceSearch search{first_trace_, options_.bound, options_.loop};
  result = show_failure_states(env_, {.prop = work_,
                                      .prop_expr = tle_,
                                      .cutsets = mcs.get(),
                                      .bits = &bits,
                                      .vars = vars_,
                                      .title = "\n***************  MINIMAL CUT SETS  *************\n",
                                      .trace = options_.traces ? trace : SaTraceKind::kNone,
                                      .prefix = options_.prefix,
                                      .stats = &stats,
                                      .search = &search});
  if (result == 0) {
    print_statistics(env_, nullptr, stats);
    if (options_.build_tree) {
      FaultTree* tree = nullptr;
      ArrayOfStates2FaultTree(Sa_get_task(env_), enc_, mcs.get(), bits, vars_, &tree, tle_);
      OptsHandler* opts = opt_handler(env_);
      if (options_.order_tree && (Sa_opt_is_tressel_mode(opts) || !Sa_opt_get_ferlan(opts))) {
        const bool chatty = opt_verbose_level_above(env_, 1);
        if (chatty) Logger_log(PellumEnv_get<Logger>(env_, ENV_LOGGER), "\nOrdering fault tree ...");
        ft_order(tree);
        if (chatty) StreamMgr_print_output(streams, "done!\n");
      }
      if (out_tree != nullptr) *out_tree = tree;
    }
    if (out_bdd != nullptr) *out_bdd = mcs.dup();
  }
  return result;
}

void SaPreferredVars::StackFree::operator()(LinkedStack* s) const { LinkedStack_destroy(s); }

LinkedStack* SaPreferredVars::at(int k) {
  assert(k >= 0);
  if (times_.size() <= static_cast<std::size_t>(k)) times_.resize(k + 1);
  AtTime& t = times_[k];
  BeMgr* mgr = BeEnc_get_be_manager(enc_);
  if (!t.known) {
    t.known = true;
    PellumEnv* env = SymbTable_get_environment(BaseEnc_get_symb_table(enc_));
    std::vector<int> levels;
    for (NodeSeqIter it = NodeSeq_get_first_iter(vars_); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
      Node* v = NodeSeq_get_elem_at(vars_, it);
      if (BeEnc_name_to_index(enc_, v) < 0) continue;
      t.indices.push_back(BeEnc_var_to_index(enc_, BeEnc_name_to_timed(enc_, v, k)));
      // A variable is decided at its nominal value first.
      t.true_first.push_back(sa_nominal_true(env, v));
      levels.push_back(event_level(v));
    }
    t.by_event.resize(t.indices.size());
    for (std::size_t i = 0; i < t.by_event.size(); ++i) t.by_event[i] = i;
    std::stable_sort(t.by_event.begin(), t.by_event.end(),
                     [&levels](std::size_t a, std::size_t b) { return levels[a] < levels[b]; });
  }
  // A CNF variable once given stays: a list whose variables all have one
  // holds.
  if (t.list != nullptr && t.all_numbered) return t.list.get();
  bool same = t.list != nullptr;
  for (std::size_t i = 0; i < t.indices.size(); ++i) {
    // A variable decided TRUE first is numbered even where the problem does
    // not read it: left out of the problem, a path would show it at the
    // default FALSE, away from its nominal value.
    const int literal =
        t.true_first[i] ? Be_number_var_for_cnf(mgr, t.indices[i]) : Be_index_to_cnf_var(mgr, t.indices[i]);
    if (i < t.literals.size() && t.literals[i] == literal) continue;
    same = false;
    t.literals.resize(t.indices.size());
    t.literals[i] = literal;
  }
  t.all_numbered = std::all_of(t.literals.begin(), t.literals.end(), [](int l) { return l > 0; });
  if (!same) {
    t.list.reset(LinkedStack_create());
    for (std::size_t i = 0; i < t.literals.size(); ++i) {
      if (t.literals[i] > 0)
        LinkedStack_push(t.list.get(), node_from_int(t.true_first[i] ? -t.literals[i] : t.literals[i]));
    }
    t.listed.clear();
    for (const std::size_t i : t.by_event)
      if (t.literals[i] > 0) t.listed.push_back(t.literals[i]);
  }
  return t.list.get();
}

int SaPreferredVars::event_level(Node* v) const {
  if (bdd_ == nullptr || !SymbTable_is_var_bool(BaseEnc_get_symb_table(enc_), v)) return INT_MAX;
  const int index = BddEnc_get_var_index(bdd_, v);
  return index >= 0 ? dd_get_level_at_index(BddEnc_get_dd_manager(bdd_), index) : INT_MAX;
}

void SaPreferredVars::decide_in_order(SatSolver* solver, int k) {
  assert(static_cast<std::size_t>(k) < times_.size() && times_[k].list != nullptr);
  const std::vector<int>& listed = times_[k].listed;
  SatSolver_defer_preferred_variables(solver, listed.data(), listed.size());
}

void SaPreferredVars::nominal_in_model(SatSolver* solver, int k, std::vector<int>* literals) const {
  assert(static_cast<std::size_t>(k) < times_.size() && times_[k].list != nullptr);
  const AtTime& t = times_[k];
  std::vector<int> vars;
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < t.literals.size(); ++i) {
    if (t.literals[i] <= 0) continue;
    vars.push_back(t.literals[i]);
    at.push_back(i);
  }
  std::vector<signed char> values;
  SatSolver_get_model_values_of(solver, vars, &values);
  literals->clear();
  for (std::size_t j = 0; j < vars.size(); ++j) {
    const bool nominal_true = t.true_first[at[j]];
    if ((values[j] != 0) == nominal_true) literals->push_back(nominal_true ? vars[j] : -vars[j]);
  }
}
