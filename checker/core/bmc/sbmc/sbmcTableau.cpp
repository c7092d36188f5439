// The non-incremental SBMC tableau: [[f]]_i^d, the value of subformula f at
// time i (0..k) in the d-th unrolling of the loop, and <<f>>_i^d, the chain
// of an eventuality or invariant from i to the last state. The loop
// variable L_t says that the last state equals state t and the path goes on
// at t + 1.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/bmc/sbmc/sbmc.h"
#include "checker/core/bmc/sbmc/sbmcInt.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

namespace {

constexpr char kSource[] = "core/bmc/sbmc/sbmcTableauLTLformula";

// Keys compare f by address, not by structure, so two equal subformulas share a cached value only
// when they are the same node.
struct Key {
  Node* f;
  int i;
  int d;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  size_t operator()(const Key& k) const {
    return std::hash<void*>()(k.f) ^ (static_cast<size_t>(k.i) * 1000003u) ^ (static_cast<size_t>(k.d) * 7919u);
  }
};

bool is_var_type(int t) { return t == DOT || t == BIT || t == ARRAY; }

// Consulted only on failure paths, to choose the message for an operator that the tableau has no
// rule for.
bool is_ctl(int t) {
  switch (t) {
    case ATOM: case EX: case AX: case EF: case AF: case EG: case AG: case EU: case AU: case EBU: case ABU:
    case EBF: case EBG: case ABF: case ABG:
      return true;
    default:
      return false;
  }
}

// Built for one k and one l. The recursion over (f, i, d) ends because a future operator moves
// forward in i, then up in d as far as its past depth, where g_at takes over and stops at k_. A
// past operator moves back until i and d are both 0.
class Tableau {
 public:
  Tableau(BeEnc* enc, int k, int l)
      : enc_(enc), mgr_(BeEnc_get_be_manager(enc)), env_(enc->environment()), st_(BaseEnc_get_symb_table(enc)),
        errors_(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER)), k_(k), l_(l),
        loop_var_(sbmc_get_loop_var(env_)) {
    OptsHandler* opts = opt_handler(env_);
    il_opt_ = Bmc_opt_get_sbmc_il_opt(opts);
    gf_fg_opt_ = Bmc_opt_get_sbmc_gf_fg_opt(opts);
  }

  // Memoized entry to compute_zy. Each value is requested from several places, such as the next
  // state, the loop successor and the parent operators, so without the cache the same subterms
  // would be rebuilt over and over.
  be_ptr zy(Node* f, int i, int d) {
    const Key key{f, i, d};
    if (auto it = zy_.find(key); it != zy_.end()) return it->second;
    be_ptr r = compute_zy(f, i, d);
    const int type = node_get_type(f);
    // Constants and literals are cheap to rebuild and stay out of the cache. The store looks the
    // key up afresh because the recursion may have inserted other entries meanwhile.
    if (type != TRUEEXP && type != FALSEEXP && !is_var_type(type) && type != NOT) zy_[key] = r;
    return r;
  }

  be_ptr loop_var_at(int t) { return BeEnc_name_to_timed(enc_, loop_var_, t); }

  // Says that the loop starts at or before state i, as the disjunction of L_0 to L_(i-1). For i =
  // 2 it is L_0 | L_1, so at k_ it says that some loop exists. State 0 is never inside the loop,
  // and a null entry in in_loop_ means not built yet.
  be_ptr in_loop_at(int i) {
    if (i <= 0) return Be_false(mgr_);
    if (static_cast<int>(in_loop_.size()) > i && in_loop_[i] != nullptr) return in_loop_[i];
    be_ptr r = Be_or(mgr_, in_loop_at(i - 1), loop_var_at(i - 1));
    if (static_cast<int>(in_loop_.size()) <= i) in_loop_.resize(i + 1, nullptr);
    in_loop_[i] = r;
    return r;
  }

  be_ptr equal_states_at(int i, int j) {
    be_ptr r = Be_true(mgr_);
    // Walks the current-state variables only, so input variables take no part in the comparison.
    for (int v = BeEnc_get_first_untimed_var_index(enc_, BE_VAR_TYPE_CURR); BeEnc_is_var_index_valid(enc_, v);
         v = BeEnc_get_next_var_index(enc_, v, BE_VAR_TYPE_CURR)) {
      r = Be_and(mgr_, r, Be_iff(mgr_, BeEnc_index_to_timed(enc_, v, j), BeEnc_index_to_timed(enc_, v, i)));
    }
    return r;
  }

 private:
  [[noreturn]] void invalid() { Utils_stop_invalid_code(kSource, __LINE__, __func__); }

  // Nesting depth of past operators, which bounds how many unrollings of the loop are told apart.
  // A once over (p since q) gives 2, while next, globally and future add nothing. NOT counts as 0
  // because it may stand only before a variable.
  int past_depth(Node* f) {
    if (auto it = depth_.find(f); it != depth_.end()) return it->second;
    int r = 0;
    switch (node_get_type(f)) {
      case ARRAY: case DOT: case BIT: case TRUEEXP: case FALSEEXP: case NOT: r = 0; break;
      case IFF: case OR: case AND: case UNTIL: case RELEASES: r = std::max(past_depth(car(f)), past_depth(cdr(f))); break;
      case SINCE: case TRIGGERED: r = 1 + std::max(past_depth(car(f)), past_depth(cdr(f))); break;
      case OP_NEXT: case OP_GLOBAL: case OP_FUTURE: r = past_depth(car(f)); break;
      case OP_PREC: case OP_NOTPRECNOT: case OP_HISTORICAL: case OP_ONCE: r = past_depth(car(f)) + 1; break;
      default: invalid();
    }
    depth_[f] = r;
    return r;
  }

  // Value of a variable or its negation at time i. An array node must denote a declared boolean
  // variable, since a scalar one has no single boolean to stand for it.
  be_ptr literal(Node* var, int i, bool negated) {
    if (node_get_type(var) == ARRAY || negated) {
      if (!SymbTable_is_symbol_declared(st_, var)) {
        ErrorMgr_report_error(errors_, node_get_type(var) == ARRAY ? "Unexpected array node\n"
                                                                    : "Unexpected scalar or undefined node\n");
      }
    }
    if (node_get_type(var) == ARRAY) {
      SymbType* type = SymbTable_is_symbol_var(st_, var) ? SymbTable_get_var_type(st_, var) : nullptr;
      if (type == nullptr || !SymbType_is_boolean(type)) {
        StreamMgr_nprint_error(PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER),
                               PellumEnv_get<MasterPrinter>(env_, ENV_WFF_PRINTER), "Detected scalar array variable '%N'", var);
        ErrorMgr_report_error(errors_,
                              "Scalar array variable has been found where a boolean variable had to be used "
                              "instead.\nThis might be due to a bug on your model.");
      }
    }
    // Inputs belong to the step leaving a state, and the last state has no such step. The literal
    // is false there in both polarities, so at k_ neither v nor its negation holds.
    if (i == k_ && SymbTable_is_symbol_input_var(st_, var)) return Be_false(mgr_);
    be_ptr v = BeEnc_name_to_timed(enc_, var, i);
    if (v == nullptr) ErrorMgr_report_error(errors_, "Unexpected scalar or undefined node\n");
    return negated ? Be_not(mgr_, v) : v;
  }

  // Value of f at the state that follows k_, or false if there is no loop. With aux it reads the
  // chain g_at, which does not wrap around again; otherwise it reads zy in unrolling d.
  be_ptr loop_successor(Node* f, int d, bool aux) {
    auto value = [&](int t) { return aux ? g_at(f, t, d) : zy(f, t, d); };
    if (Bmc_Utils_IsAllLoopbacks(l_)) {
      be_ptr r = Be_false(mgr_);
      // L_(t-1) selects t as the successor. For k_ = 2 this gives (value(2) & L_1) | (value(1) &
      // L_0), which is false when no loop variable holds.
      for (int t = k_; t >= 1; --t) r = Be_or(mgr_, r, Be_and(mgr_, value(t), loop_var_at(t - 1)));
      return r;
    }
    if (Bmc_Utils_IsNoLoopback(l_)) return Be_false(mgr_);
    return value(l_);
  }

  bool is_gf_fg(Node* f) {
    const int t = node_get_type(f);
    return gf_fg_opt_ && ((t == OP_GLOBAL && node_get_type(car(f)) == OP_FUTURE) ||
                          (t == OP_FUTURE && node_get_type(car(f)) == OP_GLOBAL));
  }

  // Value of a globally or future formula after k_, in its deepest unrolling. With il_opt_ it is
  // stated directly over the states in the loop: the operand holds at all of them (G-type) or at
  // one of them (F-type), with no chain through g_at.
  be_ptr gf_fg_last(Node* f) {
    const int type = node_get_type(f);
    if (type != OP_GLOBAL && type != OP_FUTURE) invalid();
    const int pd = past_depth(f);
    if (!il_opt_) return loop_successor(f, pd, true);
    if (k_ == 0) {
      // The flag is off while the operands are built, so nested globally and future formulas take
      // the chain as well. It must be restored before returning, as later calls read it.
      il_opt_ = false;
      be_ptr r = loop_successor(f, pd, true);
      il_opt_ = true;
      return r;
    }
    Node* g = car(f);
    const int inner = node_get_type(g);
    bool g_type = false;
    Node* h = g;
    // Inside a loop, F G h means that h holds at every loop state and G F h that it holds at some
    // loop state. With the option on, the inner operator therefore decides the type and h is taken
    // from below it.
    if (type == OP_GLOBAL && !(gf_fg_opt_ && inner == OP_FUTURE)) {
      g_type = true;
    } else if (type == OP_FUTURE && gf_fg_opt_ && inner == OP_GLOBAL) {
      g_type = true;
      h = car(g);
    } else if (type == OP_GLOBAL) {  // G F h under the option: F-type
      h = car(g);
    }
    if (Bmc_Utils_IsNoLoopback(l_)) return Be_false(mgr_);
    if (g_type) {
      if (Bmc_Utils_IsAllLoopbacks(l_)) {
        be_ptr r = Be_true(mgr_);
        for (int t = 1; t <= k_; ++t) r = Be_and(mgr_, r, Be_or(mgr_, Be_not(mgr_, in_loop_at(t)), zy(h, t, pd)));
        // Without a loop every implication above is vacuously true, so the existence of a loop has
        // to be demanded separately. The F-type disjunction needs no such term, since each
        // disjunct already contains in_loop_at.
        return Be_and(mgr_, r, in_loop_at(k_));
      }
      be_ptr r = Be_true(mgr_);
      for (int t = l_; t <= k_; ++t) r = Be_and(mgr_, r, zy(h, t, pd));
      return r;
    }
    be_ptr r = Be_false(mgr_);
    if (Bmc_Utils_IsAllLoopbacks(l_)) {
      for (int t = 1; t <= k_; ++t) r = Be_or(mgr_, r, Be_and(mgr_, in_loop_at(t), zy(h, t, pd)));
      return r;
    }
    for (int t = l_; t <= k_; ++t) r = Be_or(mgr_, r, zy(h, t, pd));
    return r;
  }

  // Works through operands only and never asks zy for f itself, which is what breaks the cycle
  // around the loop. For an until with k_ = 2, the value at 1 is h1 | (g1 & h2): the eventuality
  // must be met by the last state.
  be_ptr g_at(Node* f, int i, int d) {
    const Key key{f, i, d};
    if (auto it = g_.find(key); it != g_.end()) return it->second;
    const int type = node_get_type(f);
    be_ptr r = nullptr;
    switch (type) {
      case UNTIL: case RELEASES: {
        be_ptr h = zy(cdr(f), i, d);
        if (i == k_) {
          r = h;
        } else {
          be_ptr g = zy(car(f), i, d);
          be_ptr next = g_at(f, i + 1, d);
          r = type == UNTIL ? Be_or(mgr_, h, Be_and(mgr_, g, next)) : Be_and(mgr_, h, Be_or(mgr_, g, next));
        }
        break;
      }
      case OP_GLOBAL: case OP_FUTURE: {
        be_ptr g = zy(car(f), i, d);
        if (i == k_) {
          r = g;
        } else {
          be_ptr next = g_at(f, i + 1, d);
          r = type == OP_GLOBAL ? Be_and(mgr_, g, next) : Be_or(mgr_, g, next);
        }
        break;
      }
      case IMPLIES: ErrorMgr_report_error(errors_, "'Implies' should had been nnf-ed away!\n");
      default:
        if (is_ctl(type)) {
          ErrorMgr_report_error(errors_, "g: Unexpected CTL operator, node type %d\n", type);
        }
        invalid();
    }
    g_[key] = r;
    return r;
  }

  // The operand at the state before i in the d-th unrolling.
  be_ptr previous(Node* g, int i, int d) {
    if (d == 0) return zy(g, i - 1, 0);
    // State 1 can be entered in a later unrolling only from the end of the previous one, so no
    // loop variable is tested. For a larger i, L_(i-1) decides between that wrap and the ordinary
    // predecessor i - 1.
    if (i <= 1) return zy(g, k_, d - 1);
    return Be_ite(mgr_, loop_var_at(i - 1), zy(g, k_, d - 1), zy(g, i - 1, d));
  }

  be_ptr compute_zy(Node* f, int i, int d) {
    const int type = node_get_type(f);
    const int k = k_;
    switch (type) {
      case ARRAY: case DOT: case BIT: return literal(f, i, false);
      case TRUEEXP: return Be_true(mgr_);
      case FALSEEXP: return Be_false(mgr_);
      case NOT: return literal(car(f), i, true);
      case IFF: return Be_iff(mgr_, zy(car(f), i, d), zy(cdr(f), i, d));
      case OR: return Be_or(mgr_, zy(car(f), i, d), zy(cdr(f), i, d));
      case AND: return Be_and(mgr_, zy(car(f), i, d), zy(cdr(f), i, d));
      case OP_NEXT:
        if (i < k) return zy(car(f), i + 1, d);
        // The unrolling number stops growing at the past depth: a next over a pure future operand
        // stays at d = 0, and over one with past depth 1 it moves from 0 to 1 and remains there.
        return loop_successor(car(f), std::min(d + 1, past_depth(f)), false);
      case UNTIL: case RELEASES: {
        const int pd = past_depth(f);
        int e = d;
        be_ptr z = nullptr;
        if (i < k) {
          z = zy(f, i + 1, d);
        } else if (d < pd) {
          z = loop_successor(f, d + 1, false);
        } else {
          z = loop_successor(f, pd, true);
          // d can exceed pd when f sits below a past operator. In p since (q until r) the until
          // has depth 0 but is also evaluated at d = 1. The operands are then read in the same
          // unrolling as the chain.
          e = pd;
        }
        be_ptr g = zy(car(f), i, e);
        be_ptr h = zy(cdr(f), i, e);
        return type == UNTIL ? Be_or(mgr_, h, Be_and(mgr_, g, z)) : Be_and(mgr_, h, Be_or(mgr_, g, z));
      }
      case OP_GLOBAL: case OP_FUTURE: {
        // The truth of G F h or F G h does not depend on the time, so earlier states all refer to
        // the single value at k.
        if (is_gf_fg(f)) return i < k ? zy(f, k, d) : gf_fg_last(f);
        const int pd = past_depth(f);
        be_ptr z = nullptr;
        if (i < k) {
          z = zy(f, i + 1, d);
        } else if (d < pd) {
          z = loop_successor(f, d + 1, false);
        } else {
          z = gf_fg_last(f);
        }
        be_ptr g = zy(car(f), i, d);
        return type == OP_GLOBAL ? Be_and(mgr_, g, z) : Be_or(mgr_, g, z);
      }
      case OP_PREC: case OP_NOTPRECNOT:
        // Only time 0 of unrolling 0 has no predecessor. There the strict previous is false and
        // its weak dual true.
        if (d == 0 && i == 0) return type == OP_PREC ? Be_false(mgr_) : Be_true(mgr_);
        return previous(car(f), i, d);
      case SINCE: case TRIGGERED: {
        be_ptr g = zy(car(f), i, d);
        be_ptr h = zy(cdr(f), i, d);
        // At the start of the path both since and triggered reduce to their right operand, which
        // also ends the backward recursion.
        if (d == 0 && i == 0) return h;
        be_ptr y = previous(f, i, d);
        return type == SINCE ? Be_or(mgr_, h, Be_and(mgr_, g, y)) : Be_and(mgr_, h, Be_or(mgr_, g, y));
      }
      case OP_ONCE: case OP_HISTORICAL: {
        be_ptr g = zy(car(f), i, d);
        if (d == 0 && i == 0) return g;
        be_ptr y = previous(f, i, d);
        return type == OP_ONCE ? Be_or(mgr_, g, y) : Be_and(mgr_, g, y);
      }
      case IMPLIES: ErrorMgr_report_error(errors_, "'Implies' should had been nnf-ed away!\n");
      default:
        if (is_ctl(type)) {
          ErrorMgr_report_error(errors_, "f: Unexpected CTL operator, node type %d\n", type);
        }
        ErrorMgr_report_error(errors_, "f: Unexpected operator, node type %d\n", type);
    }
  }

  BeEnc* enc_;
  BeMgr* mgr_;
  // Must stay declared before st_, errors_ and loop_var_: members are initialized in declaration
  // order, and errors_ and loop_var_ are computed from env_.
  PellumEnv* env_;
  SymbTable* st_;
  ErrorMgr* errors_;
  int k_;
  int l_;
  Node* loop_var_;
  bool il_opt_;
  bool gf_fg_opt_;
  // Cached values depend on k_, l_ and the options, so a Tableau must not be reused for another
  // bound or loop.
  std::unordered_map<Key, be_ptr, KeyHash> zy_;
  std::unordered_map<Key, be_ptr, KeyHash> g_;
  std::unordered_map<Node*, int> depth_;
  std::vector<be_ptr> in_loop_;
};

}  // namespace

// For a fixed l or no loop the bare translation is returned. When all loopbacks are covered at
// once, the loop variables are free and need the constraints added below.
be_ptr Sbmc_formulaMap(BeEnc* enc, Node* formula, int k, int l) {
  Tableau t(enc, k, l);
  BeMgr* mgr = BeEnc_get_be_manager(enc);
  be_ptr result = t.zy(formula, 0, 0);
  if (!Bmc_Utils_IsAllLoopbacks(l)) return result;
  be_ptr constraint = Be_true(mgr);
  // Allows at most one loop variable to hold: once the loop has started, no later L_i may be true.
  // With k = 3, L_0 rules out L_1 and L_2. All of them false is still allowed and stands for a
  // path without a loop.
  for (int i = 1; i <= k - 1; ++i) {
    constraint = Be_and(mgr, constraint, Be_implies(mgr, t.in_loop_at(i), Be_not(mgr, t.loop_var_at(i))));
  }
  // Gives each chosen L_j its meaning by forcing state k to equal state j. For k = 0 both loops
  // are empty and add nothing.
  for (int j = k - 1; j >= 0; --j) {
    constraint = Be_and(mgr, constraint, Be_implies(mgr, t.loop_var_at(j), t.equal_states_at(k, j)));
  }
  return Be_and(mgr, result, constraint);
}

be_ptr sbmc_equal_states_at(BeEnc* enc, int i, int j) {
  // The bound 0 and the missing loop are only there to construct the object; equal_states_at reads
  // neither.
  Tableau t(enc, 0, BMC_NO_LOOPBACK);
  return t.equal_states_at(i, j);
}
