// Symbolic-to-explicit extraction (see Sym2ex.h): option, value ranges,
// abstraction lists, explicit-state enumeration and the BDD engine.
#include "engines/core/sym2ex/Sym2ex.h"

#include "engines/core/sym2ex/Sym2exInt.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/automata/AutomataLoc.h"
#include "engines/core/automata/AutomataOptions.h"
#include "engines/core/automata/Automaton.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/quorin/models/models.h"

namespace {

constexpr char kMaxWordWidth[] = "write_xmi_max_word_width";
constexpr char kInitialized[] = "__sym2ex_options_initialized__";

StreamMgr* streams(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

std::string printed(PellumEnv* env, Node* e) {
  const CString s(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), e));
  return s != nullptr ? s.get() : "";
}

// One state component and its values.
struct Component {
  Node* item;
  std::vector<Node*> values;
};

using ExplicitState = Sym2exState;

// The components of the model or of the abstraction list; false after a
// message.
bool compute_ranges(PellumEnv* env, SymbTable* st, const Sym2exExplist* explist, std::vector<Component>* out) {
  StreamMgr* s = streams(env);
  if (explist == nullptr) {
    SymbLayer* layer = SymbTable_get_layer(st, "model");
    if (layer != nullptr) {
      SymbLayerIter it;
      for (SymbLayer_gen_iter(layer, &it, STT_STATE_VAR | STT_FROZEN_VAR); !SymbLayer_iter_is_end(layer, &it);
           SymbLayer_iter_next(layer, &it)) {
        Node* v = SymbLayer_iter_get_symbol(layer, &it);
        Sym2exRange r = Sym2ex_compute_val_range(st, v);
        if (!r.ok) {
          StreamMgr_print_error(s, "error while computing variable ranges.\n");
          return false;
        }
        if (!r.skip) out->push_back(Component{v, std::move(r.values)});
      }
    }
  } else {
    TypeChecker* tc = SymbTable_get_type_checker(st);
    for (const std::string& text : *explist) {
      Node* tree = nullptr;
      // Read with next allowed, so that a next expression gets its own
      // message below.
      if (Parser_read_next_expr_from_string(env, text.c_str(), &tree) != 0 || tree == nullptr) {
        StreamMgr_print_error(s, "Parsing error: expected an expression.\n");
        return false;
      }
      if (node_get_type(tree) == NEXTWFF || node_get_type(tree) == SIMPWFF) tree = node_get_left(tree);
      SymbType* type = TypeChecker_get_expression_type(tc, tree, nullptr);
      if (type == nullptr || SymbType_is_error(type)) return false;
      Node* item = Compile_flatten_expr(st, tree, nullptr);
      if (SymbTable_is_symbol_var(st, item)) {
        if (SymbTable_is_symbol_input_var(st, item)) {
          StreamMgr_print_error(s, "error: input variables cannot be specified in explist.\n");
          return false;
        }
        Sym2exRange r = Sym2ex_compute_val_range(st, item);
        if (!r.ok) {
          StreamMgr_print_error(s, "error: while processing explist\n");
          return false;
        }
        if (r.skip) {
          StreamMgr_print_error(s, "error: Infinite precision variables specified in explist had been ignored.\n");
          return false;
        }
        out->push_back(Component{item, std::move(r.values)});
        continue;
      }
      if (!SymbType_is_boolean(type)) {
        StreamMgr_print_error(s, SymbTable_is_symbol_define(st, item)
                                     ? "error: only boolean defines can be specified in explist.\n"
                                     : "error: argument expression type must be boolean.\n");
        return false;
      }
      Set_t deps = Compile_get_expr_dependencies(st, item, nullptr, VFT_INPUT | VFT_NEXT, true);
      const bool bad = !Set_is_empty(deps);
      Set_release(deps);
      if (bad) {
        StreamMgr_print_error(s, "error: input variables and next expressions cannot be specified in explist.\n");
        return false;
      }
      Sym2exRange r = Sym2ex_compute_val_range(st, nullptr);
      out->push_back(Component{item, std::move(r.values)});
    }
  }
  if (out->empty()) {
    StreamMgr_print_error(s, "error: the set of variables is empty. Either the model does not contain finite "
                             "variables or the abstraction list produced an empty set.\n");
    return false;
  }
  return true;
}

}  // namespace

Sym2exState Sym2ex_extend_state(PellumEnv* env, const Sym2exState& s, Node* item, Node* value) {
  NodeMgr* nm = nodes_of(env);
  Node* eq = NodeMgr_find_node(nm, EQUAL, item, value);
  const std::string text = printed(env, eq);
  return ExplicitState{s.expr == nullptr ? eq : NodeMgr_find_node(nm, AND, s.expr, eq),
                       s.label.empty() ? text : s.label + "\n" + text};
}

namespace {

ExplicitState extend_state(PellumEnv* env, const ExplicitState& s, Node* item, Node* value) {
  return Sym2ex_extend_state(env, s, item, value);
}

// Every valuation of the components, depth first in range order, as a stack
// read from its top: the valuation with every component at its last value
// comes first.
std::vector<ExplicitState> enumerate_states(PellumEnv* env, const std::vector<Component>& comps) {
  std::vector<ExplicitState> stack;
  auto walk = [&](auto&& self, std::size_t depth, const ExplicitState& s) -> void {
    if (depth == comps.size()) {
      stack.push_back(s);
      return;
    }
    for (Node* value : comps[depth].values) self(self, depth + 1, extend_state(env, s, comps[depth].item, value));
  };
  walk(walk, 0, ExplicitState{nullptr, ""});
  return std::vector<ExplicitState>(stack.rbegin(), stack.rend());
}

Automaton* new_extraction_automaton(AutomataOptions* manager, AutomataNamedLoc** initial) {
  return Sym2ex_new_extraction_automaton(manager, initial);
}

Node* or_true(ExprMgr* em, Node* e) { return e == nullptr ? ExprMgr_true(em) : e; }

}  // namespace

Automaton* Sym2ex_new_extraction_automaton(AutomataOptions* manager, AutomataNamedLoc** initial) {
  Automaton* a = Automaton_create();
  *initial = Automaton_add_named_location(manager, a, true, "Initial");
  a->add_initial_location(*initial);
  return a;
}

void Sym2ex_init_opt(PellumEnv* env) {
  OptsHandler* o = opts_of(env);
  if (OptsHandler_is_option_registered(o, kInitialized) && OptsHandler_get_bool_option_value(o, kInitialized)) return;
  OptsHandler_register_int_option(o, kMaxWordWidth, 6, true);
  OptsHandler_register_bool_option(o, kInitialized, true, false);
}

int Sym2ex_get_max_word_width(PellumEnv* env) { return OptsHandler_get_int_option_value(opts_of(env), kMaxWordWidth); }

Sym2exRange Sym2ex_compute_val_range(SymbTable* st, Node* var) {
  PellumEnv* env = SymbTable_get_environment(st);
  NodeMgr* nm = nodes_of(env);
  Sym2exRange r;
  SymbType* type = var == nullptr ? nullptr : SymbTable_get_var_type(st, var);
  if (var == nullptr || SymbType_is_boolean(type)) {
    r.values = {NodeMgr_find_node(nm, FALSEEXP, nullptr, nullptr), NodeMgr_find_node(nm, TRUEEXP, nullptr, nullptr)};
    r.ok = true;
    return r;
  }
  if (SymbType_is_infinite_precision(type)) {
    r.ok = r.skip = true;
    return r;
  }
  if (SymbType_is_enum(type)) {
    for (Node* l = SymbType_get_enum_type_values(type); l != nullptr; l = cdr(l)) r.values.push_back(car(l));
    r.ok = true;
    return r;
  }
  if (SymbType_is_word(type)) {
    const int width = SymbType_get_word_width(type);
    const int limit = Sym2ex_get_max_word_width(env);
    if (width > limit) {
      StreamMgr_print_error(streams(env),
                            "Error: the model contains a word of width %d, that is greater than the value\nthe "
                            "environmental variable write_xmi_max_word_width, that is %d.\n",
                            width, limit);
      return r;
    }
    auto* words = PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
    const bool is_signed = SymbType_is_signed_word(type);
    const int64_t count = int64_t{1} << width;
    for (int64_t i = 0; i < count; ++i) {
      WordNumber* w = is_signed ? WordNumberMgr_signed_integer_to_word_number(words, i - count / 2, width)
                                : WordNumberMgr_integer_to_word_number(words, static_cast<uint64_t>(i), width);
      r.values.push_back(
          NodeMgr_find_node(nm, is_signed ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, node_from_ptr(w), nullptr));
    }
    r.ok = true;
    return r;
  }
  PELLUM_INVALID_CODE("Sym2ex_compute_val_range");
}

Automaton* Sym2ex_bdd_build_automaton(AutomataOptions* manager, BddFsm* fsm, const Sym2exExplist* explist) {
  PellumEnv* env = manager->environment();
  BddEnc* enc = BddFsm_get_bdd_encoding(fsm);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  SymbTable* st = BaseEnc_get_symb_table(enc);
  std::vector<Component> comps;
  if (!compute_ranges(env, st, explist, &comps)) return nullptr;
  const std::vector<ExplicitState> states = enumerate_states(env, comps);
  AutomataNamedLoc* initial = nullptr;
  Automaton* a = new_extraction_automaton(manager, &initial);
  Node* truth = NodeMgr_find_node(nodes_of(env), TRUEEXP, nullptr, nullptr);
  std::vector<std::pair<BddHandle, int>> located;  // each state with a location: its BDD and number
  {
    const BddHandle init(dd, BddFsm_get_init(fsm));
    const BddHandle invar(dd, BddFsm_get_state_constraints(fsm));
    for (const ExplicitState& s : states) {
      BddHandle b(dd, BddEnc_expr_to_bdd(enc, s.expr, nullptr));
      const BddHandle constrained = b & invar;
      if (constrained.is_false()) continue;
      const int id = Automaton_add_named_location(manager, a, true, s.label.c_str())->id;
      if (!(constrained & init).is_false()) Automaton_add_transition_by_ids(manager, a, initial->id, id, truth);
      located.emplace_back(std::move(b), id);
    }
  }
  // Labels over the input variables of the layer "model".
  const OwnedNodeSeq owned_inputs(NodeSeq_create());
  NodeSeq* inputs = owned_inputs.get();
  if (SymbLayer* layer = SymbTable_get_layer(st, "model")) {
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, STT_INPUT_VAR); !SymbLayer_iter_is_end(layer, &it);
         SymbLayer_iter_next(layer, &it))
      NodeSeq_append(inputs, SymbLayer_iter_get_symbol(layer, &it));
  }
  for (const auto& [from, from_id] : located) {
    const BddHandle image(dd, BddFsm_get_forward_image(fsm, from.get()));
    for (const auto& [to, to_id] : located) {
      if (!bdd_intersected(dd, image.get(), to.get())) continue;
      const BddHandle enabling(dd, BddFsm_states_to_states_get_inputs(fsm, from.get(), to.get()));
      Node* label = BddEnc_bdd_to_expr_over(enc, enabling.get(), inputs);
      Automaton_add_transition_by_ids(manager, a, from_id, to_id, label);
    }
  }
  return a;
}

Automaton* Sym2ex_sexp_build_automaton(AutomataOptions* manager, SexpFsm* fsm, const Sym2exExplist* explist,
                                       QsolEnc* enc) {
  PellumEnv* env = manager->environment();
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  std::vector<Component> comps;
  if (!compute_ranges(env, st, explist, &comps)) return nullptr;
  const std::vector<ExplicitState> states = enumerate_states(env, comps);
  // The finite inputs' valuations (TRUE alone without finite inputs).
  std::vector<Component> input_comps;
  NodeSeq* vars = SexpFsm_get_vars_list(fsm);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    if (!SymbTable_is_symbol_input_var(st, v)) continue;
    Sym2exRange r = Sym2ex_compute_val_range(st, v);
    if (!r.ok) {
      StreamMgr_print_error(streams(env), "error while computing input variable ranges.\n");
      return nullptr;
    }
    if (!r.skip) input_comps.push_back(Component{v, std::move(r.values)});
  }
  std::vector<Node*> inputs;
  if (input_comps.empty()) inputs.push_back(ExprMgr_true(em));
  else
    for (const ExplicitState& s : enumerate_states(env, input_comps)) inputs.push_back(s.expr);
  auto at = [&](Node* e, int t) { return QsolBmc_expr_at_time(em, e, t); };
  auto sat = [&] { return QsolEnc_solve(enc) == QSOL_SAT; };
  AutomataNamedLoc* initial = nullptr;
  Automaton* a = new_extraction_automaton(manager, &initial);
  Node* invar = or_true(em, SexpFsm_get_invar(fsm));
  Node* init = or_true(em, SexpFsm_get_init(fsm));
  QsolEnc_assert_expr(enc, at(invar, 0));
  std::vector<Node*> state_of(2, nullptr);  // location number -> state
  for (const ExplicitState& s : states) {
    QsolEnc_push_backtrack_point(enc);
    QsolEnc_assert_expr(enc, at(s.expr, 0));
    if (sat()) {
      QsolEnc_assert_expr(enc, at(init, 0));
      const bool initial_state = sat();
      const int id = Automaton_add_named_location(manager, a, true, s.label.c_str())->id;
      if (initial_state) Automaton_add_transition_by_ids(manager, a, initial->id, id, ExprMgr_true(em));
      state_of.resize(id + 1, nullptr);
      state_of[id] = s.expr;
    }
    QsolEnc_pop_backtrack_point(enc);
  }
  Node* trans = SexpFsm_get_trans(fsm);
  if (trans != nullptr) QsolEnc_assert_expr(enc, at(trans, 0));
  QsolEnc_assert_expr(enc, at(ExprMgr_next(em, invar, st), 0));
  const int count = a->get_num_locations();
  for (int from = 2; from <= count; ++from) {
    QsolEnc_push_backtrack_point(enc);
    QsolEnc_assert_expr(enc, at(state_of[from], 0));
    for (int to = 2; to <= count; ++to) {
      QsolEnc_push_backtrack_point(enc);
      QsolEnc_assert_expr(enc, at(ExprMgr_next(em, state_of[to], st), 0));
      Node* label = nullptr;
      for (Node* i : inputs) {
        QsolEnc_push_backtrack_point(enc);
        QsolEnc_assert_expr(enc, at(i, 0));
        if (sat()) label = label == nullptr ? i : NodeMgr_find_node(nodes_of(env), OR, label, i);
        QsolEnc_pop_backtrack_point(enc);
      }
      QsolEnc_pop_backtrack_point(enc);
      if (label != nullptr) Automaton_add_transition_by_ids(manager, a, from, to, label);
    }
    QsolEnc_pop_backtrack_point(enc);
  }
  return a;
}

namespace {

// The value of a component (a variable, or a boolean expression of an
// abstraction list) in the solver's model at a step.
Node* model_value(QsolEnc* enc, PellumEnv* env, SymbTable* st, Node* item, int time) {
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  if (SymbTable_is_symbol_var(st, item)) return qsol_model_var_value_at_time(enc, item, time);
  qsol_term v = QsolEnc_get_model_value(enc, QsolBmc_expr_at_time(em, item, time));
  return qsol_term_is_true(QsolEnc_get_qsol_env(enc), v) ? ExprMgr_true(em) : ExprMgr_false(em);
}

// The state (conjunction of component = value, in component order) of the
// model at a step, with its label text.
ExplicitState model_state(QsolEnc* enc, PellumEnv* env, SymbTable* st, const std::vector<Node*>& items, int time) {
  ExplicitState s{nullptr, ""};
  for (Node* item : items) {
    const bool frozen = SymbTable_is_symbol_var(st, item) && SymbTable_is_symbol_frozen_var(st, item);
    s = extend_state(env, s, item, model_value(enc, env, st, item, frozen ? 0 : time));
  }
  return s;
}

}  // namespace

bool Sym2ex_state_items(PellumEnv* env, SymbTable* st, SexpFsm* fsm, const Sym2exExplist* explist,
                        std::vector<Node*>* items, std::vector<Node*>* inputs) {
  NodeSeq* vars = SexpFsm_get_vars_list(fsm);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(vars, it);
    if (SymbType_is_infinite_precision(SymbTable_get_var_type(st, v))) continue;
    if (SymbTable_is_symbol_input_var(st, v)) inputs->push_back(v);
    else if (explist == nullptr) items->push_back(v);
  }
  if (explist != nullptr) {
    std::vector<Component> comps;
    if (!compute_ranges(env, st, explist, &comps)) return false;
    for (const Component& c : comps) items->push_back(c.item);
  }
  if (items->empty()) {
    StreamMgr_print_error(streams(env), "error: the set of variables is empty. The abstraction list produced an empty set.\n");
    return false;
  }
  return true;
}

Automaton* Sym2ex_sexp_allsat_build_automaton(AutomataOptions* manager, SexpFsm* fsm, const Sym2exExplist* explist,
                                              QsolEnc* enc) {
  PellumEnv* env = manager->environment();
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  std::vector<Node*> items;
  std::vector<Node*> inputs;
  if (!Sym2ex_state_items(env, st, fsm, explist, &items, &inputs)) return nullptr;
  auto at = [&](Node* e, int t) { return QsolBmc_expr_at_time(em, e, t); };
  auto sat = [&] { return QsolEnc_solve(enc) == QSOL_SAT; };
  AutomataNamedLoc* initial = nullptr;
  Automaton* a = new_extraction_automaton(manager, &initial);
  std::unordered_map<Node*, int> location;  // state expression -> location number
  Node* invar = or_true(em, SexpFsm_get_invar(fsm));
  Node* init = or_true(em, SexpFsm_get_init(fsm));
  QsolEnc_assert_expr(enc, at(invar, 0));
  std::vector<Node*> initial_states;
  for (const bool initial_pass : {true, false}) {
    QsolEnc_push_backtrack_point(enc);
    if (initial_pass) QsolEnc_assert_expr(enc, at(init, 0));
    else
      for (Node* s : initial_states) QsolEnc_assert_expr(enc, at(ExprMgr_not(em, s), 0));
    while (sat()) {
      const ExplicitState s = model_state(enc, env, st, items, 0);
      const int id = Automaton_add_named_location(manager, a, true, s.label.c_str())->id;
      location[s.expr] = id;
      if (initial_pass) {
        Automaton_add_transition_by_ids(manager, a, initial->id, id, ExprMgr_true(em));
        initial_states.push_back(s.expr);
      }
      QsolEnc_assert_expr(enc, at(ExprMgr_not(em, s.expr), 0));
    }
    QsolEnc_pop_backtrack_point(enc);
  }
  Node* trans = SexpFsm_get_trans(fsm);
  if (trans != nullptr) QsolEnc_assert_expr(enc, at(trans, 0));
  QsolEnc_assert_expr(enc, at(ExprMgr_next(em, invar, st), 0));
  NodeMgr* nm = nodes_of(env);
  while (sat()) {
    const ExplicitState s = model_state(enc, env, st, items, 0);
    const ExplicitState d = model_state(enc, env, st, items, 1);
    Node* step = NodeMgr_find_node(nm, AND, s.expr, ExprMgr_next(em, d.expr, st));
    Node* label = nullptr;
    if (!inputs.empty()) {
      QsolEnc_push_backtrack_point(enc);
      QsolEnc_assert_expr(enc, at(step, 0));
      while (sat()) {
        const ExplicitState i = model_state(enc, env, st, inputs, 0);
        label = label == nullptr ? i.expr : NodeMgr_find_node(nm, OR, label, i.expr);
        QsolEnc_assert_expr(enc, at(ExprMgr_not(em, i.expr), 0));
      }
      QsolEnc_pop_backtrack_point(enc);
    }
    if (label == nullptr) label = ExprMgr_true(em);
    QsolEnc_assert_expr(enc, at(ExprMgr_not(em, NodeMgr_find_node(nm, AND, s.expr,
                                                                  NodeMgr_find_node(nm, AND, label, ExprMgr_next(em, d.expr, st)))),
                                0));
    auto from = location.find(s.expr);
    auto to = location.find(d.expr);
    if (from == location.end() || to == location.end())
      PELLUM_INVALID_CODE("Sym2ex_sexp_allsat_build_automaton");  // every state was found above
    Automaton_add_transition_by_ids(manager, a, from->second, to->second, label);
  }
  return a;
}

// The automaton of the expression machine by all-solutions search with
// blocking clauses (only states and transitions that exist are visited).
Automaton* Sym2ex_sexp_allsat_build_automaton(AutomataOptions* manager, SexpFsm* fsm, const Sym2exExplist* explist,
                                              QsolEnc* enc);
