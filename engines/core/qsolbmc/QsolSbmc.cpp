// Incremental SBMC over the SMT encoding (see QsolSbmc.h). The tables of
// constraints are those of the Boolean incremental encoding without past
// operators (one unrolling of the loop is enough for future formulas):
// per step the value of each temporal subformula is tied to its operands
// and to its value at the next step; at E (the last state's copy) the
// successor is L (the loop state), and the auxiliary chains <<F f>> and
// <<G f>> say whether f holds somewhere (everywhere) inside the loop, so
// that an eventuality that the loop promises is met in the loop.
#include "engines/core/qsolbmc/QsolSbmc.h"

#include <cstdlib>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/qsolbmc/QsolBmc.h"
#include "engines/core/qsolbmc/QsolBmcCheck.h"
#include "engines/core/quorin/enc/QsolEnc.h"
#include "engines/core/quorin/exec/SMTTraceExecutor.h"

namespace {

// The translation variables of the last run, kept between runs.
std::vector<Node*>* g_var_table = nullptr;

bool is_future(int t) { return t == OP_NEXT || t == OP_GLOBAL || t == OP_FUTURE || t == UNTIL || t == RELEASES; }
bool is_past(int t) {
  return t == OP_PREC || t == OP_NOTPRECNOT || t == OP_HISTORICAL || t == OP_ONCE || t == SINCE || t == TRIGGERED;
}
bool is_connective(int t) {
  return t == AND || t == OR || t == NOT || t == IMPLIES || t == IFF || t == XOR || t == XNOR;
}

// The search goes down through the boolean connectives alone: any other operator, such as a
// comparison, ends it with false. nnf, allocate and expr_val rely on this answer, since a node
// without temporal operators becomes one leaf, however large it is. A null operand, as a unary
// node has on its right, counts as non-temporal.
bool has_temporal(Node* e) {
  if (e == nullptr) return false;
  const int t = node_get_type(e);
  if (is_future(t) || is_past(t)) return true;
  if (is_connective(t)) return has_temporal(car(e)) || has_temporal(cdr(e));
  return false;
}

}  // namespace

// Frees the vector, not the nodes it lists. Clearing the pointer makes a second call harmless,
// because deleting null does nothing.
void QsolSbmc_free_var_table() {
  delete g_var_table;
  g_var_table = nullptr;
}

QsolSbmcIncr::QsolSbmcIncr(PellumEnv* env, QsolEnc* enc, SexpFsm* fsm, Node* property)
    : env_(env), enc_(enc), fsm_(fsm) {
  ExprMgr* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  // The property is negated here, so a satisfying path is a counterexample. The fairness terms are
  // conjoined afterwards and do not go through nnf; they are built directly from G, F, AND and OR,
  // which allocate and the unrolling handle. With empty fairness lists the formula is just the
  // negated property.
  Node* f = nnf(property, true);
  // The fairness constraints, met inside the loop: G F j for each justice
  // condition, F G !p | G F q for each compassion pair.
  auto gf = [&](Node* p) {
    return NodeMgr_find_node(nm, OP_GLOBAL, NodeMgr_find_node(nm, OP_FUTURE, p, nullptr), nullptr);
  };
  for (Node* j = SexpFsm_get_justice(fsm); j != nullptr; j = cdr(j)) {
    f = NodeMgr_find_node(nm, AND, f, gf(QsolBmc_without_set_values(nm, car(j))));
  }
  for (Node* c = SexpFsm_get_compassion(fsm); c != nullptr; c = cdr(c)) {
    Node* p = QsolBmc_without_set_values(nm, car(car(c)));
    Node* q = QsolBmc_without_set_values(nm, cdr(car(c)));
    Node* fg = NodeMgr_find_node(nm, OP_FUTURE, NodeMgr_find_node(nm, OP_GLOBAL, ExprMgr_not(em, p), nullptr), nullptr);
    f = NodeMgr_find_node(nm, AND, f, NodeMgr_find_node(nm, OR, fg, gf(q)));
  }
  formula_ = f;
  frame_ = QsolBmc_without_set_values(nm, Qsol_fsm_transition_frame(env, fsm));
}

// Pushes a pending negation (neg) down to the leaves, swapping each operator for its dual: G with
// F, U with R, AND with OR. X is its own dual. After this a negation can stand only inside a leaf,
// which is why expr_val needs cases for OR and AND alone.
Node* QsolSbmcIncr::nnf(Node* f, bool neg) {
  ExprMgr* em = PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
  if (!has_temporal(f)) return neg ? ExprMgr_not(em, f) : f;
  auto mk = [&](int t, Node* a, Node* b) { return NodeMgr_find_node(nm, t, a, b); };
  Node* a = car(f);
  Node* b = cdr(f);
  const int t = node_get_type(f);
  switch (t) {
    case NOT: return nnf(a, !neg);
    case AND: return mk(neg ? OR : AND, nnf(a, neg), nnf(b, neg));
    case OR: return mk(neg ? AND : OR, nnf(a, neg), nnf(b, neg));
    case IMPLIES: return neg ? mk(AND, nnf(a, false), nnf(b, true)) : mk(OR, nnf(a, true), nnf(b, false));
    case IFF: case XNOR: case XOR: {
      // Tells whether the result should say that both sides agree. For a plain IFF it is true and
      // gives (a & b) | (!a & !b); for a plain XOR it is false and gives (a & !b) | (!a & b). A
      // pending negation flips each into the other.
      const bool equal = (t == XOR) == neg;
      return mk(OR, mk(AND, nnf(a, false), nnf(b, !equal)), mk(AND, nnf(a, true), nnf(b, equal)));
    }
    case OP_NEXT: return mk(OP_NEXT, nnf(a, neg), nullptr);
    case OP_GLOBAL: return mk(neg ? OP_FUTURE : OP_GLOBAL, nnf(a, neg), nullptr);
    case OP_FUTURE: return mk(neg ? OP_GLOBAL : OP_FUTURE, nnf(a, neg), nullptr);
    case UNTIL: return mk(neg ? RELEASES : UNTIL, nnf(a, neg), nnf(b, neg));
    case RELEASES: return mk(neg ? UNTIL : RELEASES, nnf(a, neg), nnf(b, neg));
    default: break;
  }
  // The node is returned unconverted, so the formula is then not one that the rest of the class
  // can unroll; usable() has to be consulted before going on to declare_layer.
  usable_ = false;  // a past-time operator
  return f;
}

// Needs layer_ to be set. Each variable is also recorded in declared_, from which declare_layer
// fills the program-wide table.
Node* QsolSbmcIncr::fresh(const std::string& name) {
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
  Node* var = NodeMgr_find_node(nm, DOT, nullptr, Compile_make_atom(env_, name.c_str()));
  if (!SymbLayer_can_declare_var(layer_, var)) {
    ErrorMgr_error_multiple_declaration(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER), var);
  }
  SymbLayer_declare_state_var(layer_, var, SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));
  declared_.push_back(var);
  return var;
}

// Visits operands first, so order_ lists them before their parents. The early return on a known
// node means that a shared subformula gets one entry and one set of variables.
void QsolSbmcIncr::allocate(Node* f) {
  if (info_.count(f) != 0) return;
  const int t = node_get_type(f);
  Info i;
  if (!has_temporal(f)) {
    i.leaf = true;
    SymbTable* st = SexpFsm_get_symb_table(fsm_);
    // Inputs read by a leaf join system_vars_, so equal_states compares them too: two steps with
    // equal state but different inputs may give the leaf different values. The search before the
    // push keeps an input read by several leaves from being listed twice.
    Set_t inputs = Compile_get_expr_dependencies(st, f, nullptr, VFT_INPUT, false);
    for (Set_Iterator_t it = Set_first_iter(inputs); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      Node* v = static_cast<Node*>(Set_get_member(inputs, it));
      i.reads_input = true;
      bool known = false;
      for (Node* s : system_vars_) known = known || s == v;
      if (!known) system_vars_.push_back(v);
    }
    Set_release(inputs);
    info_[f] = i;
    order_.push_back(f);
    return;
  }
  allocate(car(f));
  if (t != OP_NEXT && t != OP_GLOBAL && t != OP_FUTURE) allocate(cdr(f));
  info_[f] = i;
  order_.push_back(f);
  auto give_var = [&](Node* g) {
    Info& gi = info_[g];
    if (gi.var == nullptr) trans_vars_.push_back(gi.var = fresh("#LTL_t" + std::to_string(counter_++)));
  };
  // Each temporal node needs a variable because its value at one step refers to its own value at
  // the next.
  if (is_future(t)) give_var(f);
  // The operand of X is read at the next step, and that value must also exist at L and at k + 1.
  // The constraints that tie those times together are written for subformulas with a variable, so
  // even a leaf or an AND gets one here.
  if (t == OP_NEXT) give_var(car(f));
  if (t == OP_GLOBAL || t == RELEASES) {
    // The loop chain hangs on the operand whose occurrence matters: the sole one for G, the right
    // one for R. Two parents over the same operand share one chain. F and U do the same below with
    // aux_f.
    Info& oi = info_[t == OP_GLOBAL ? car(f) : cdr(f)];
    if (oi.aux_g == nullptr) aux_vars_.push_back(oi.aux_g = fresh("#LTL_t" + std::to_string(counter_++)));
  }
  if (t == OP_FUTURE || t == UNTIL) {
    Info& oi = info_[t == OP_FUTURE ? car(f) : cdr(f)];
    if (oi.aux_f == nullptr) aux_vars_.push_back(oi.aux_f = fresh("#LTL_t" + std::to_string(counter_++)));
  }
}

void QsolSbmcIncr::declare_layer() {
  SymbTable* st = SexpFsm_get_symb_table(fsm_);
  layer_ = SymbTable_create_layer(st, kLayer, SYMB_LAYER_POS_BOTTOM);
  loop_var_ = fresh("#LTL_l");
  loop_exists_var_ = fresh("#LTL_LoopExists");
  ass_simple_path_var_ = fresh("#LTL_ass_SimplePath");
  last_state_var_ = fresh("#LTL_LastState");
  // Must come before allocate, which appends the inputs of the leaves to this list; assigned
  // later, it would overwrite them.
  system_vars_ = QsolBmc_state_vars(fsm_);
  allocate(formula_);
  QsolSbmc_free_var_table();
  // A copy is stored, taken once allocate has declared the last variable, so the table does not
  // depend on the lifetime of this object.
  g_var_table = new std::vector<Node*>(declared_);
  // The layer is registered and committed after all declarations, so that both encoders see the
  // complete set of variables.
  SymbTable_add_layer_to_class(st, kLayer, "Artifacts Class");
  BaseEnc_commit_layer(enc_->bool_enc(), kLayer);
  QsolEnc_commit_layer(enc_, kLayer);
}

// The counts are filled in by declare_layer; before that call they are all zero.
void QsolSbmcIncr::print(std::FILE* out) const {
  auto* printer = PellumEnv_get<MasterPrinter>(env_, ENV_WFF_PRINTER);
  const CString text(MasterPrinter_node_to_string(printer, formula_));
  std::fprintf(out, "Incremental SBMC state: formula %s\n", text.get());
  std::fprintf(out, "  %zu subformulas, %zu translation variables, %zu loop-chain variables, %zu state variables\n",
               order_.size(), trans_vars_.size(), aux_vars_.size(), system_vars_.size());
}

// Takes an encoder time, whereas at() takes a real step: real step 3 is time 5, and times 0 and 1
// are L and E.
Node* QsolSbmcIncr::var_at(Node* v, int time) const {
  return QsolBmc_expr_at_time(PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER), v, time);
}

Node* QsolSbmcIncr::at(Node* expr, int t) const { return var_at(expr, time_of(t)); }

// The range masks are added here, the one place where this class hands an expression to the
// solver, so callers pass expressions without them.
void QsolSbmcIncr::assert_expr(Node* timed) { QsolEnc_assert_expr(enc_, QsolEnc_add_var_masks(enc_, timed)); }

// Gives the variable when the subformula has one and otherwise builds its value from the operands.
// With a variable t for F q, the value of p & F q at time 4 is p at 4 and t at 4. Temporal nodes
// always have a variable, so expr_val meets leaves, AND and OR only.
Node* QsolSbmcIncr::val(Node* f, int time) const {
  const Info& i = info_.at(f);
  if (i.var != nullptr) return var_at(i.var, time);
  return expr_val(f, time);
}

Node* QsolSbmcIncr::expr_val(Node* f, int time) const {
  ExprMgr* em = PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER);
  const Info& i = info_.at(f);
  if (i.leaf) {
    Node* v = var_at(f, time);
    // An input read at the last state of a path without loop has no value
    // there: the leaf is taken false.
    if (!i.reads_input) return v;
    return ExprMgr_and(em, v, ExprMgr_or(em, ExprMgr_not(em, var_at(last_state_var_, time)),
                                         var_at(loop_exists_var_, 0)));
  }
  Node* a = val(car(f), time);
  Node* b = val(cdr(f), time);
  return node_get_type(f) == OR ? ExprMgr_or(em, a, b) : ExprMgr_and(em, a, b);
}

// System variables may have any type, hence the typed equality; the translation variables are
// boolean, and equal_names joins them with iff.
Node* QsolSbmcIncr::equal_states(int a, int b) const {
  ExprMgr* em = PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER);
  SymbTable* st = SexpFsm_get_symb_table(fsm_);
  Node* r = ExprMgr_true(em);
  for (Node* v : system_vars_) r = ExprMgr_and(em, r, ExprMgr_equal(em, var_at(v, a), var_at(v, b), st));
  return r;
}

Node* QsolSbmcIncr::equal_names(const std::vector<Node*>& vars, int a, int b) const {
  ExprMgr* em = PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER);
  Node* r = ExprMgr_true(em);
  for (Node* v : vars) r = ExprMgr_and(em, r, ExprMgr_iff(em, var_at(v, a), var_at(v, b)));
  return r;
}

// True when some l_j with 1 <= j <= i holds, that is, when step i lies in the loop. inloop_ caches
// the prefixes, each built on the one before: inloop(3) is l_1 | l_2 | l_3 and reuses inloop(2).
Node* QsolSbmcIncr::inloop(int i) {
  ExprMgr* em = PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER);
  if (i <= 0) return ExprMgr_false(em);
  while (static_cast<int>(inloop_.size()) <= i) {
    const int j = static_cast<int>(inloop_.size());
    inloop_.push_back(j == 0 ? ExprMgr_false(em) : ExprMgr_or(em, inloop_.back(), l(j)));
  }
  return inloop_[static_cast<size_t>(i)];
}

void QsolSbmcIncr::add(Node* timed, const std::string& label) {
  if (!label.empty() && opt_verbose_level_above(env_, 5)) {
    auto* printer = PellumEnv_get<MasterPrinter>(env_, ENV_WFF_PRINTER);
    const CString text(MasterPrinter_node_to_string(printer, timed));
    Logger_log(PellumEnv_get<Logger>(env_, ENV_LOGGER), "%s%s\n", label.c_str(), text.get());
  }
  assert_expr(timed);
}

void QsolSbmcIncr::assert_base() {
  ExprMgr* em = PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
  add(QsolBmc_without_set_values(nm, QsolBmc_init_at_time(enc_, fsm_, time_of(0))), "Forced initial condition: ");
  Node* le = var_at(loop_exists_var_, 0);
  auto iff = [&](Node* a, Node* b) { assert_expr(ExprMgr_iff(em, a, b)); };
  auto imp = [&](Node* a, Node* b) { assert_expr(ExprMgr_implies(em, a, b)); };
  for (Node* f : order_) {
    const Info& fi = info_.at(f);
    const int t = node_get_type(f);
    // A leaf that reads inputs is left out here; assert_k_dependent gives its variable at E the
    // value it has at step k.
    if (fi.var != nullptr && (fi.leaf || t == AND || t == OR) && !fi.reads_input) iff(val(f, kE), expr_val(f, kE));
    // Without a loop nothing holds at the loop state.
    if (fi.var != nullptr) imp(ExprMgr_not(em, le), ExprMgr_not(em, val(f, kL)));
    if (fi.leaf) continue;
    Node* a = car(f);
    Node* b = cdr(f);
    switch (t) {
      case OP_NEXT: iff(val(f, kE), val(a, kL)); break;
      case OP_FUTURE:
        // With a loop, F f may hold at E only if the operand was met inside the loop. The next
        // line alone would let F f be true all the way round the loop, each step justified by its
        // successor, while the operand never holds. U needs the same guard.
        imp(le, ExprMgr_implies(em, val(f, kE), var_at(info_.at(a).aux_f, kE)));
        iff(val(f, kE), ExprMgr_or(em, val(a, kE), val(f, kL)));
        imp(var_at(info_.at(a).aux_f, kE), val(f, kE));
        break;
      case OP_GLOBAL:
        // The mirror case: when the operand holds throughout the loop, G f must hold at E, which
        // rules out a value that is false all round with no step to blame. R is guarded likewise.
        imp(le, ExprMgr_implies(em, var_at(info_.at(a).aux_g, kE), val(f, kE)));
        iff(val(f, kE), ExprMgr_and(em, val(a, kE), val(f, kL)));
        imp(val(f, kE), var_at(info_.at(a).aux_g, kE));
        break;
      case UNTIL:
        imp(le, ExprMgr_implies(em, val(f, kE), var_at(info_.at(b).aux_f, kE)));
        iff(val(f, kE), ExprMgr_or(em, val(b, kE), ExprMgr_and(em, val(a, kE), val(f, kL))));
        break;
      case RELEASES:
        imp(le, ExprMgr_implies(em, var_at(info_.at(b).aux_g, kE), val(f, kE)));
        iff(val(f, kE), ExprMgr_and(em, val(b, kE), ExprMgr_or(em, val(a, kE), val(f, kL))));
        break;
      default: break;
    }
  }
}

// Ties the values at step i to those at step i + 1. The latter stay open until the next bound
// unrolls them or assert_k_dependent equates them with L, which is what lets these constraints
// stay for good.
void QsolSbmcIncr::unroll_invariant_f(int i) {
  ExprMgr* em = PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER);
  const int I = time_of(i);
  const int N = time_of(i + 1);
  auto iff = [&](Node* a, Node* b) { assert_expr(ExprMgr_iff(em, a, b)); };
  auto imp = [&](Node* a, Node* b) { assert_expr(ExprMgr_implies(em, a, b)); };
  for (Node* f : order_) {
    const Info& fi = info_.at(f);
    const int t = node_get_type(f);
    if (fi.var != nullptr && (fi.leaf || t == AND || t == OR)) iff(val(f, I), expr_val(f, I));
    if (!fi.leaf) {
      Node* a = car(f);
      Node* b = cdr(f);
      switch (t) {
        case OP_NEXT: iff(val(f, I), val(a, N)); break;
        case OP_FUTURE:
          iff(val(f, I), ExprMgr_or(em, val(a, I), val(f, N)));
          imp(var_at(info_.at(a).aux_f, I), val(f, I));
          break;
        case OP_GLOBAL:
          iff(val(f, I), ExprMgr_and(em, val(a, I), val(f, N)));
          imp(val(f, I), var_at(info_.at(a).aux_g, I));
          break;
        case UNTIL: iff(val(f, I), ExprMgr_or(em, val(b, I), ExprMgr_and(em, val(a, I), val(f, N)))); break;
        case RELEASES: iff(val(f, I), ExprMgr_and(em, val(b, I), ExprMgr_or(em, val(a, I), val(f, N)))); break;
        default: break;
      }
    }
    // The loop chains: f somewhere (everywhere) in the loop up to step i.
    if (fi.aux_f != nullptr) {
      Node* x = var_at(fi.aux_f, I);
      // Example: the loop starts at 2, the end is 3 and f holds at step 1 only. inloop(1) is
      // false, so step 1 does not count, and steps 2 and 3 add nothing; the chain ends false and F
      // f cannot hold at E.
      iff(x, i == 0 ? ExprMgr_false(em)
                    : ExprMgr_or(em, var_at(fi.aux_f, I - 1), ExprMgr_and(em, inloop(i), val(f, I))));
      // Once true the chain stays true, so this holds whichever later step becomes the end. It can
      // therefore be asserted for good although E is not yet tied to a step. The chain for G is
      // the reverse: it can only fall from true to false.
      imp(x, var_at(fi.aux_f, kE));
    }
    if (fi.aux_g != nullptr) {
      Node* x = var_at(fi.aux_g, I);
      iff(x, i == 0 ? ExprMgr_true(em)
                    : ExprMgr_and(em, var_at(fi.aux_g, I - 1),
                                  ExprMgr_or(em, ExprMgr_not(em, inloop(i)), val(f, I))));
      imp(var_at(fi.aux_g, kE), x);
    }
    // The chosen loop start gives L its formula values.
    if (fi.var != nullptr) imp(l(i), ExprMgr_iff(em, val(f, kL), val(f, I)));
  }
}

// Before this runs for k, the constraints of assert_k_dependent(k - 1) must have been popped: they
// force LastState at k - 1 to true and l_k to false, while this method asserts the former false
// for good.
void QsolSbmcIncr::assert_bound(int k) {
  ExprMgr* em = PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER);
  Logger* logger = PellumEnv_get<Logger>(env_, ENV_LOGGER);
  const std::string kk = std::to_string(k);
  // One step beyond k, because unroll_invariant_f(k) reads the values at k + 1.
  QsolEnc_declare_vars_up_to_time(enc_, time_of(k + 1));
  // frames_ counts the transitions already asserted, so none is added twice; bound 0 adds none and
  // bound k normally adds T(k-1,k).
  for (; frames_ < k; ++frames_) {
    if (opt_verbose_level_above(env_, 1)) Logger_log(logger, "Forced T(%d,%d)\n", frames_, frames_ + 1);
    assert_expr(at(frame_, frames_));
  }
  if (k == 0) {
    // A loop starting at j needs a step j - 1 equal to the last state, and step 0 has none before
    // it.
    add(ExprMgr_iff(em, l(0), ExprMgr_false(em)), "Created (l_0 <=> false): ");
  } else {
    const std::string prev = std::to_string(k - 1);
    add(ExprMgr_implies(em, l(k), equal_states(time_of(k - 1), kE)), "Created (l_" + kk + " => (s_" + prev + " = s_E)): ");
    add(ExprMgr_iff(em, last_state(k - 1), ExprMgr_false(em)), "Created (LastState_" + prev + " <=> false): ");
    // at most one loop start
    assert_expr(ExprMgr_implies(em, inloop(k - 1), ExprMgr_not(em, l(k))));
  }
  add(ExprMgr_implies(em, l(k), var_at(loop_exists_var_, 0)), "Created (l_" + kk + " => LoopExists): ");
  unroll_invariant_f(k);
  if (k == 0) add(val(formula_, time_of(0)), "Forced [[f]]_0^0 to true: ");
}

// Requires step j to differ from every earlier step, so each call adds j constraints and j = 0
// adds none. Steps may repeat the same state if they differ in loop membership or in the value of
// a subformula. Comes after assert_bound(j), which declares the variables of step j.
void QsolSbmcIncr::assert_simple_path(int j) {
  ExprMgr* em = PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER);
  for (int i = 0; i < j; ++i) {
    const int I = time_of(i), J = time_of(j);
    Node* differ = ExprMgr_or(em, ExprMgr_not(em, equal_states(I, J)),
                              ExprMgr_not(em, ExprMgr_iff(em, inloop(i), inloop(j))));
    differ = ExprMgr_or(em, differ, ExprMgr_not(em, equal_names(trans_vars_, I, J)));
    // The chains are compared only between two steps inside the loop; before it they still hold
    // their starting values, false for F and true for G.
    Node* both = ExprMgr_and(em, inloop(i), inloop(j));
    differ = ExprMgr_or(em, differ, ExprMgr_and(em, both, ExprMgr_not(em, equal_names(aux_vars_, I, J))));
    assert_expr(differ);
  }
}

// All of this holds for one k only and would contradict a longer path, so it has to be retracted
// before the next bound.
void QsolSbmcIncr::assert_k_dependent(int k) {
  ExprMgr* em = PellumEnv_get<ExprMgr>(env_, ENV_EXPR_MANAGER);
  add(ExprMgr_iff(em, last_state(k), ExprMgr_true(em)), "Created (LastState_" + std::to_string(k) + " <=> true): ");
  assert_expr(ExprMgr_iff(em, l(k + 1), ExprMgr_false(em)));
  assert_expr(equal_states(kE, time_of(k)));
  // Makes the flag exact: assert_bound gives only that some l_j implies it, which would let it be
  // true with no loop.
  assert_expr(ExprMgr_iff(em, var_at(loop_exists_var_, 0), inloop(k)));
  for (Node* f : order_) {
    const Info& fi = info_.at(f);
    if (fi.var != nullptr) {
      assert_expr(ExprMgr_iff(em, val(f, kE), val(f, time_of(k))));
      // Closes the recursion: the successor of step k is L. Without a loop assert_base makes the
      // values at L false, so at step k X f is false and F f holds only if f holds there.
      assert_expr(ExprMgr_iff(em, val(f, time_of(k + 1)), val(f, kL)));
    }
    if (fi.aux_f != nullptr) assert_expr(ExprMgr_iff(em, var_at(fi.aux_f, kE), var_at(fi.aux_f, time_of(k))));
    if (fi.aux_g != nullptr) assert_expr(ExprMgr_iff(em, var_at(fi.aux_g, kE), var_at(fi.aux_g, time_of(k))));
  }
}
