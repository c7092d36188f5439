// The LTL and PLTL bounded tableaux.
#include "checker/core/bmc/bmcTableau.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>

#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/Wff.h"

namespace {

// Translates a formula into a BE that describes its bounded witnesses: paths up to time k, with or
// without a loop back to time l. Two recursive translations do the work: ltl_at for formulas with
// future operators alone, and pltl_at, which also handles past operators by unrolling the loop.
// Bmc_Tableau_GetLtl picks one of them, then joins the no-loop case with the loops and adds loop
// conditions and fairness. Both translations share a memo obtained through the symbol table, and
// both expect negations to stand directly in front of variables.
constexpr char kSource[] = "core/bmc/bmcTableau";
constexpr char kMemoName[] = "btlh";
// One below the largest 32-bit int, so that for t >= 0 the sum e - t + 1 in interval() does not
// overflow.
constexpr int kInfinity = 0x7ffffffe;

// What a translation needs, collected from the encoder. Members are initialised in declaration
// order, so env must stay before nodes and errors, and st before memo.
struct TableauCtx {
  BeEnc* enc;
  BeMgr* mgr;
  PellumEnv* env;
  NodeMgr* nodes;
  SymbTable* st;
  ErrorMgr* errors;
  hash_ptr memo;

  explicit TableauCtx(BeEnc* e)
      : enc(e), mgr(BeEnc_get_be_manager(e)), env(e->environment()),
        nodes(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR)), st(BaseEnc_get_symb_table(e)),
        errors(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER)),
        memo(Bmc_Tableau_get_handled_hash(st, kMemoName)) {
    // A new encoder over the same symbol table starts from an empty memo.
    if (assoc_find(memo, e) != e) {
      // The encoder is stored under itself to mark whose entries these are. Without the clearing,
      // BEs made by another encoder would be returned for the same formula and times.
      assoc_clear(memo);
      assoc_insert(memo, e, e);
    }
  }

  Node* number(int v) { return NodeMgr_find_node(nodes, NUMBER, node_from_int(v), nullptr); }
  // Keys are built with find_node, so that asking again for the same formula and times finds the
  // same node. COLON and CONS keep the two translations apart, since they can give different BEs
  // for one formula.
  Node* key(Node* f, int t, int k, int l, bool past) {
    return NodeMgr_find_node(
        nodes, past ? COLON : CONS, f,
        NodeMgr_find_node(nodes, CONS, number(t), NodeMgr_find_node(nodes, CONS, number(k), number(l))));
  }
  be_ptr lookup(Node* key) { return static_cast<be_ptr>(assoc_find(memo, key)); }
  void store(Node* key, be_ptr be) { assoc_insert(memo, key, be); }
};

bool is_var_node(int type) { return type == DOT || type == BIT || type == ARRAY; }

// Accepts a variable or its direct negation. NOT over something else is no literal and ends as an
// error in both translations, so formulas must arrive in negation normal form.
bool is_literal(Node* f) {
  const int type = node_get_type(f);
  if (is_var_node(type)) return true;
  return type == NOT && car(f) != nullptr && is_var_node(node_get_type(car(f)));
}

[[noreturn]] void unexpected_ctl(TableauCtx& c, int type) {
  ErrorMgr_report_error(c.errors, "Unexpected CTL operator, node type %d\n", type);
}

bool is_ctl(int type) {
  switch (type) {
    case EX: case AX: case EF: case AF: case EG: case AG: case EU: case AU: case EBF: case EBG:
    case ABF: case ABG: case EBU: case ABU: case ATOM:
      return true;
    default:
      return false;
  }
}

// A literal at time t (the input rule applied by the caller).
be_ptr literal_at(TableauCtx& c, Node* f, int t, bool check_symbols) {
  const bool negated = node_get_type(f) == NOT;
  Node* var = negated ? car(f) : f;
  if (check_symbols) {
    if (negated && !SymbTable_is_symbol_declared(c.st, var)) {
      ErrorMgr_report_error(c.errors, "Unexpected scalar or undefined node\n");
    }
    if (node_get_type(var) == ARRAY) {
      if (!SymbTable_is_symbol_declared(c.st, var)) ErrorMgr_report_error(c.errors, "Unexpected array node\n");
      // The type is asked for when the symbol is a variable; another kind of declared array keeps
      // a null type and falls into the error below.
      SymbType* type = SymbTable_is_symbol_var(c.st, var) ? SymbTable_get_var_type(c.st, var) : nullptr;
      if (type == nullptr || !SymbType_is_boolean(type)) {
        StreamMgr* streams = PellumEnv_get<StreamMgr>(c.env, ENV_STREAM_MANAGER);
        StreamMgr_nprint_error(streams, PellumEnv_get<MasterPrinter>(c.env, ENV_WFF_PRINTER), "Detected scalar array variable '%N'", var);
        ErrorMgr_report_error(c.errors,
                              "Scalar array variable has been found where a boolean variable had to be "
                              "used instead.\nThis might be due to a bug on your model.");
      }
    }
  }
  be_ptr v = BeEnc_name_to_timed(c.enc, var, t);
  if (v == nullptr) ErrorMgr_internal_error(c.errors, "Unexpected scalar or undefined node\n");
  return negated ? Be_not(c.mgr, v) : v;
}

bool is_input_literal(TableauCtx& c, Node* f) {
  Node* var = node_get_type(f) == NOT ? car(f) : f;
  return SymbTable_is_symbol_input_var(c.st, var);
}

// ---------------------------------------------------------------------------
// Future-only translation

be_ptr ltl_at(TableauCtx& c, Node* f, int t, int k, int l);

// Unfolds a U b over n times: b now, or a now and the rest from the next time. The last time must
// give b itself, so n = 3 from t = 0 yields b0 | (a0 & (b1 | (a1 & b2))).
be_ptr ltl_until(TableauCtx& c, Node* a, Node* b, int t, int k, int l, int n) {
  if (n < 2) return ltl_at(c, b, t, k, l);
  const int succ = Bmc_Utils_GetSuccTime(t, k, l);
  be_ptr rest = ltl_until(c, a, b, succ, k, l, n - 1);
  return Be_or(c.mgr, ltl_at(c, b, t, k, l), Be_and(c.mgr, ltl_at(c, a, t, k, l), rest));
}

be_ptr ltl_release(TableauCtx& c, Node* a, Node* b, int t, int k, int l, int n) {
  if (n <= 1) {
    // Without a loop, b holding to the end says nothing about later times, so a must release it by
    // the last one. With a loop the n times cover the whole future, and b alone is enough.
    if (Bmc_Utils_IsNoLoopback(l)) return Be_and(c.mgr, ltl_at(c, a, t, k, l), ltl_at(c, b, t, k, l));
    return ltl_at(c, b, t, k, l);
  }
  const int succ = Bmc_Utils_GetSuccTime(t, k, l);
  be_ptr rest = ltl_release(c, a, b, succ, k, l, n - 1);
  return Be_and(c.mgr, ltl_at(c, b, t, k, l), Be_or(c.mgr, ltl_at(c, a, t, k, l), rest));
}

be_ptr ltl_global(TableauCtx& c, Node* a, int t, int k, int l) {
  // A finite prefix cannot show that something holds forever.
  if (Bmc_Utils_IsNoLoopback(l)) return Be_false(c.mgr);
  be_ptr result = Be_true(c.mgr);
  // From t the path runs to k - 1 and then again from l, so the lower end is min(t, l): t = 4, l =
  // 2 and k = 5 need times 2, 3 and 4.
  for (int i = k - 1; i >= std::min(t, l); --i) {
    be_ptr ai = ltl_at(c, a, i, k, l);
    if (Be_is_false(c.mgr, ai)) return Be_false(c.mgr);
    result = Be_and(c.mgr, ai, result);
  }
  return result;
}

be_ptr ltl_at(TableauCtx& c, Node* f, int t, int k, int l) {
  const int type = node_get_type(f);
  if (type == TRUEEXP) return Be_true(c.mgr);
  if (type == FALSEEXP) return Be_false(c.mgr);
  const bool literal = is_literal(f);
  if (literal && node_get_type(f) != NOT) {
    // Inputs belong to transitions, and on a loop-free path none leaves time k. An input literal
    // is therefore FALSE there in both polarities; the negated case below does the same instead of
    // negating this result.
    if (t == k && is_input_literal(c, f)) return Be_false(c.mgr);
    return literal_at(c, f, t, true);
  }
  Node* key = c.key(f, t, k, l, false);
  if (be_ptr found = c.lookup(key); found != nullptr) return found;
  be_ptr result = nullptr;
  const bool noloop = Bmc_Utils_IsNoLoopback(l);
  if (literal) {
    result = t == k && is_input_literal(c, f) ? Be_false(c.mgr) : literal_at(c, f, t, true);
  } else {
    switch (type) {
      case AND: result = Be_and(c.mgr, ltl_at(c, car(f), t, k, l), ltl_at(c, cdr(f), t, k, l)); break;
      case OR: result = Be_or(c.mgr, ltl_at(c, car(f), t, k, l), ltl_at(c, cdr(f), t, k, l)); break;
      case IFF: result = Be_iff(c.mgr, ltl_at(c, car(f), t, k, l), ltl_at(c, cdr(f), t, k, l)); break;
      // No break is needed, because the report does not return.
      case IMPLIES: ErrorMgr_report_error(c.errors, "'Implies' should had been nnf-ed away!\n");
      case OP_NEXT: {
        const int succ = Bmc_Utils_GetSuccTime(t, k, l);
        // The end of a loop-free path has no next time, so the operator is FALSE there whatever
        // its operand.
        result = Bmc_Utils_IsNoLoopback(succ) ? Be_false(c.mgr) : ltl_at(c, car(f), succ, k, l);
        break;
      }
      case OP_GLOBAL: result = ltl_global(c, car(f), t, k, l); break;
      case OP_FUTURE: {
        result = Be_false(c.mgr);
        // Without a loop the bound k is itself a time to look at; with one, time k is time l again
        // and the range stops at k - 1.
        const int low = noloop ? t : std::min(t, l);
        for (int i = noloop ? k : k - 1; i >= low; --i) {
          be_ptr ai = ltl_at(c, car(f), i, k, l);
          if (Be_is_true(c.mgr, ai)) {
            result = Be_true(c.mgr);
            break;
          }
          result = Be_or(c.mgr, ai, result);
        }
        break;
      }
      case UNTIL:
      case RELEASES: {
        // The number of distinct times to unfold: t = 2, k = 5 gives 4 without a loop, while t =
        // 4, k = 5, l = 3 gives 2, the loop times 4 and 3.
        const int n = noloop ? k - t + 1 : k - std::min(t, l);
        result = type == UNTIL ? ltl_until(c, car(f), cdr(f), t, k, l, n)
                               : ltl_release(c, car(f), cdr(f), t, k, l, n);
        break;
      }
      default:
        if (is_ctl(type)) unexpected_ctl(c, type);
        ErrorMgr_internal_error(c.errors, "%s: unexpected node type %d in the LTL tableau", kSource, type);
    }
  }
  c.store(key, result);
  return result;
}

// ---------------------------------------------------------------------------
// Translation with past operators

int past_depth(Node* f) {
  // Computes the deepest nesting of past operators, which interval() uses as the number of extra
  // passes through the loop. For once(p & historically q) it is 1 + max(0, 1) = 2; future
  // operators add nothing.
  if (f == nullptr) return 0;
  const int type = node_get_type(f);
  switch (type) {
    case TRUEEXP: case FALSEEXP: case DOT: case BIT: case ARRAY: case NUMBER: case ATOM:
      return 0;
    case AND: case OR: case IFF: case UNTIL: case RELEASES:
      return std::max(past_depth(car(f)), past_depth(cdr(f)));
    case SINCE: case TRIGGERED:
      return 1 + std::max(past_depth(car(f)), past_depth(cdr(f)));
    case OP_PREC: case OP_NOTPRECNOT: case OP_HISTORICAL: case OP_ONCE:
      return 1 + past_depth(car(f));
    default:
      return past_depth(car(f));
  }
}

// A walk over count times beginning at start. After last it jumps to wrap, so it can go round a
// loop, and count is what ends it.
struct Interval {
  int start = 0;
  int count = 0;
  int last = BMC_NO_LOOPBACK;
  int wrap = BMC_NO_LOOPBACK;
  int next(int u) const { return u == last ? wrap : u + 1; }
};

// The times a future operator at t ranges over up to e (inclusive or not):
// up to the bound without a loop; with a loop, through the loop unrolled
// once per level of past nesting, where the path's past repeats.
Interval interval(Node* g, int t, int e, int k, int l, bool inclusive) {
  Interval I;
  I.start = t;
  const int incl = inclusive ? 1 : 0;
  if (Bmc_Utils_IsNoLoopback(l)) {
    I.count = (e == kInfinity ? k - t : std::abs(e - t)) + incl;
    return I;
  }
  // P is used as a divisor below, so l must be less than k. With k = 5, l = 3 and one level of
  // past, k1 = 7 and l1 = 5: the times are 0 to 6, and 6 is followed by 5.
  const int P = k - l;
  const int D = past_depth(g);
  const int k1 = k + D * P;
  const int l1 = l + D * P;
  // An end before t was reached by going round the loop, so whole passes are added: t = 6, e = 5
  // and P = 2 give e = 7.
  if (e != kInfinity) {
    while (e < t) e += P;
  }
  // A time beyond the unrolled part is folded into its last pass: t = 8 with k1 = 7 and l1 = 5
  // becomes 6.
  I.start = t < k1 ? t : l1 + (t - l1) % P;
  I.last = k1 - 1;
  I.wrap = l1;
  if (inclusive) {
    // From before the last pass the walk may run to the end of that pass; from within it, one turn
    // of P times already visits the whole loop.
    I.count = t < l1 ? std::min(e, k1 - 1) - t + 1 : std::min(e - t + 1, P);
  } else {
    I.count = t < l1 ? std::min(e, k1) - t : std::min(e - t, P);
  }
  return I;
}

be_ptr pltl_at(TableauCtx& c, Node* f, int t, int k, int l);

// a V b on a path without a loop. The path is only a prefix of the runs it
// stands for, so b up to the bound does not make the release hold: it must
// be discharged within the prefix, b holding up to and at a time where a
// holds (b U (a & b)), as G is false there.
be_ptr pltl_release_no_loop(TableauCtx& c, Node* a, Node* b, int t, int k) {
  be_ptr R = Be_false(c.mgr);
  be_ptr b_so_far = Be_true(c.mgr);
  // From t = 1 to k = 2 this gives (b1 & a1) | (b1 & b2 & a2). With t > k no time is left and the
  // result is FALSE.
  for (int u = t; u <= k; ++u) {
    be_ptr bu = pltl_at(c, b, u, k, BMC_NO_LOOPBACK);
    b_so_far = Be_and(c.mgr, b_so_far, bu);
    R = Be_or(c.mgr, R, Be_and(c.mgr, b_so_far, pltl_at(c, a, u, k, BMC_NO_LOOPBACK)));
  }
  return R;
}

// Folds one or two operands over the times t to e. With and_acc it conjoins, over the times u,
// b[u] or some earlier a[v], as release needs; without it, it disjoins b[u] with all earlier a[v],
// as until needs. With b null, a alone is folded, and e = t evaluates it at a single time.
be_ptr pltl_eval(TableauCtx& c, Node* a, Node* b, int t, int e, int k, int l, bool and_acc) {
  if (b != nullptr && and_acc && Bmc_Utils_IsNoLoopback(l)) return pltl_release_no_loop(c, a, b, t, k);
  Node* main = b != nullptr ? b : a;
  const Interval I = interval(main, t, e, k, l, true);
  be_ptr R = and_acc ? Be_true(c.mgr) : Be_false(c.mgr);
  int u = I.start;
  for (int i = 0; i < I.count; ++i, u = I.next(u)) {
    if (b == nullptr) {
      be_ptr au = pltl_at(c, a, u, k, l);
      R = and_acc ? Be_and(c.mgr, R, au) : Be_or(c.mgr, R, au);
      continue;
    }
    be_ptr h = pltl_at(c, b, u, k, l);
    // The end is exclusive: a is asked for at the times before u, so at u = t the inner loop is
    // empty and b alone decides.
    const Interval J = interval(a, t, u, k, l, false);
    int v = J.start;
    for (int j = 0; j < J.count; ++j, v = J.next(v)) {
      be_ptr av = pltl_at(c, a, v, k, l);
      h = and_acc ? Be_or(c.mgr, h, av) : Be_and(c.mgr, h, av);
    }
    R = and_acc ? Be_and(c.mgr, R, h) : Be_or(c.mgr, R, h);
  }
  return R;
}

be_ptr pltl_at(TableauCtx& c, Node* f, int t, int k, int l) {
  const bool noloop = Bmc_Utils_IsNoLoopback(l);
  const int type = node_get_type(f);
  // There is no time before 0. This makes OP_PREC false at time 0 and ends the recurrences of
  // OP_ONCE and SINCE.
  if (t < 0) return Be_false(c.mgr);
  if (noloop && (t > k || type == OP_GLOBAL)) return Be_false(c.mgr);
  if (type == TRUEEXP) return Be_true(c.mgr);
  if (type == FALSEEXP) return Be_false(c.mgr);
  if (is_literal(f)) {
    // Literals repeat with the loop, so the time folds back into l to k - 1: k = 5, l = 3 and t =
    // 8 give 4. Past operators keep their unrolled time, since their value can differ from one
    // pass to the next.
    if (!noloop && t >= k) t = l + (t - l) % (k - l);
    if (noloop && t == k && is_input_literal(c, f)) return Be_false(c.mgr);
    return literal_at(c, f, t, false);
  }
  Node* key = c.key(f, t, k, l, true);
  if (be_ptr found = c.lookup(key); found != nullptr) return found;
  be_ptr result = nullptr;
  switch (type) {
    case AND: result = Be_and(c.mgr, pltl_at(c, car(f), t, k, l), pltl_at(c, cdr(f), t, k, l)); break;
    case OR: result = Be_or(c.mgr, pltl_at(c, car(f), t, k, l), pltl_at(c, cdr(f), t, k, l)); break;
    case IFF: result = Be_iff(c.mgr, pltl_at(c, car(f), t, k, l), pltl_at(c, cdr(f), t, k, l)); break;
    // Evaluates the operand at the single time t + 1. With a loop interval() folds that time when
    // needed; without one, t + 1 > k comes back as FALSE.
    case OP_NEXT: result = pltl_eval(c, car(f), nullptr, t + 1, t + 1, k, l, true); break;
    case OP_PREC: result = pltl_eval(c, car(f), nullptr, t - 1, t - 1, k, l, true); break;
    case OP_NOTPRECNOT:
      // The two previous-time operators differ at time 0 alone: TRUE here, FALSE for OP_PREC.
      result = t == 0 ? Be_true(c.mgr) : pltl_eval(c, car(f), nullptr, t - 1, t - 1, k, l, true);
      break;
    case OP_GLOBAL: result = pltl_eval(c, car(f), nullptr, t, kInfinity, k, l, true); break;
    case OP_FUTURE: result = pltl_eval(c, car(f), nullptr, t, kInfinity, k, l, false); break;
    // The past operators by their one-step recurrences over the path's
    // times (the unrolled times of a loop included), so that each time
    // reuses the operator's value one time earlier: unrolling every
    // earlier time again grew with the bound times the nesting.
    case OP_HISTORICAL:
      // Nothing precedes time 0, so the earlier part is vacuously TRUE; it needs its own case
      // because pltl_at gives FALSE for time -1.
      result = Be_and(c.mgr, pltl_at(c, car(f), t, k, l), t == 0 ? Be_true(c.mgr) : pltl_at(c, f, t - 1, k, l));
      break;
    case OP_ONCE: result = Be_or(c.mgr, pltl_at(c, car(f), t, k, l), pltl_at(c, f, t - 1, k, l)); break;
    case UNTIL: result = pltl_eval(c, car(f), cdr(f), t, kInfinity, k, l, false); break;
    case RELEASES: result = pltl_eval(c, car(f), cdr(f), t, kInfinity, k, l, true); break;
    // a S b: b now, or a now and a S b before; a T b: b now, and a now or
    // a T b before (true before the first time).
    case SINCE:
      result = Be_or(c.mgr, pltl_at(c, cdr(f), t, k, l),
                     Be_and(c.mgr, pltl_at(c, car(f), t, k, l), pltl_at(c, f, t - 1, k, l)));
      break;
    case TRIGGERED:
      result = Be_and(c.mgr, pltl_at(c, cdr(f), t, k, l),
                      Be_or(c.mgr, pltl_at(c, car(f), t, k, l), t == 0 ? Be_true(c.mgr) : pltl_at(c, f, t - 1, k, l)));
      break;
    case IMPLIES: ErrorMgr_report_error(c.errors, "'Implies' should had been nnf-ed away!\n");
    default:
      if (is_ctl(type)) unexpected_ctl(c, type);
      ErrorMgr_report_error(c.errors, "Unexpected operator, node type %d", type);
  }
  c.store(key, result);
  return result;
}

// ---------------------------------------------------------------------------
// Top level

bool use_past_form(PellumEnv* env, Node* f) {
  // The option can force the past translation on formulas that do not need it.
  return !Bmc_Tableau_IsPureFuture(f) || Bmc_opt_get_force_pltl_tableau(opt_handler(env));
}

be_ptr fairness(const BeFsm* fsm, int k, int l) { return Bmc_Model_GetFairness(fsm, k, l); }

be_ptr single_loop(TableauCtx& c, const BeFsm* fsm, Node* f, int k, int l, bool past) {
  be_ptr loop = Bmc_Tableau_GetLoopCondition(c.enc, k, l);
  if (past) return Be_and(c.mgr, loop, Be_and(c.mgr, fairness(fsm, k, l), pltl_at(c, f, 0, k, l)));
  return Be_and(c.mgr, loop, Be_and(c.mgr, ltl_at(c, f, 0, k, l), fairness(fsm, k, l)));
}

be_ptr no_loop(TableauCtx& c, const BeFsm* fsm, Node* f, int k, bool past) {
  be_ptr fair = fairness(fsm, k, BMC_NO_LOOPBACK);
  // Without a loop fairness is plainly TRUE or FALSE, so once FALSE is ruled out the past branch
  // can leave it out.
  if (Be_is_false(c.mgr, fair)) return Be_false(c.mgr);
  if (past) return pltl_at(c, f, 0, k, BMC_NO_LOOPBACK);
  return Be_and(c.mgr, fair, ltl_at(c, f, 0, k, BMC_NO_LOOPBACK));
}

be_ptr all_loops(TableauCtx& c, const BeFsm* fsm, Node* f, int k, int l0, bool past) {
  be_ptr R = Be_false(c.mgr);
  for (int l = l0; l < k; ++l) {
    if (past) {
      be_ptr S = Be_and(c.mgr, Bmc_Tableau_GetLoopCondition(c.enc, k, l),
                        Be_and(c.mgr, fairness(fsm, k, l), pltl_at(c, f, 0, k, l)));
      if (!Be_is_false(c.mgr, S)) R = Be_or(c.mgr, R, S);
    } else {
      R = Be_or(c.mgr, R, Be_and(c.mgr, Be_and(c.mgr, ltl_at(c, f, 0, k, l), fairness(fsm, k, l)),
                                 Bmc_Tableau_GetLoopCondition(c.enc, k, l)));
      // A disjunction that is already TRUE cannot change, so the remaining loops are skipped.
      if (Be_is_true(c.mgr, R)) break;
    }
  }
  return R;
}

be_ptr some_loop(TableauCtx& c, int k) {
  be_ptr R = Be_false(c.mgr);
  // With k = 0 there is no l to try, and the result is FALSE.
  for (int l = 0; l < k; ++l) R = Be_or(c.mgr, R, Bmc_Tableau_GetLoopCondition(c.enc, k, l));
  return R;
}

be_ptr depth_one(TableauCtx& c, const BeFsm* fsm, Node* f, int k, bool past) {
  // Seen from time 0, the lower end min(0, l) is 0 for each l, so the operand's times do not
  // depend on the loop taken. One translation with l = 0, joined with some_loop, therefore stands
  // for all loops.
  const int type = node_get_type(f);
  if (past) {
    switch (type) {
      case RELEASES: return Be_and(c.mgr, some_loop(c, k), pltl_eval(c, cdr(f), nullptr, 0, kInfinity, k, 0, true));
      // k = 1 leaves l = 0 as the one possible loop, so single_loop covers the case.
      case OP_NEXT: return k == 1 ? single_loop(c, fsm, f, k, 0, true) : Be_false(c.mgr);
      // A witness for these lies within the path itself, so the no-loop disjunct of
      // Bmc_Tableau_GetLtl already covers it.
      case UNTIL: case OP_FUTURE: return Be_false(c.mgr);
      default: return Be_and(c.mgr, some_loop(c, k), pltl_at(c, f, 0, k, 0));
    }
  }
  switch (type) {
    // A release discharged by its left operand needs no loop and is covered by the no-loop part;
    // what a loop adds is the right operand holding at all times.
    case RELEASES: return Be_and(c.mgr, some_loop(c, k), ltl_global(c, cdr(f), 0, k, 0));
    case OP_NEXT: case UNTIL: case OP_FUTURE: return Be_false(c.mgr);
    case TRUEEXP: case FALSEEXP: case NOT: case DOT: case BIT: case ARRAY:
      ErrorMgr_report_error(c.errors, "Unexpected formula with depth zero had been found.\n");
    default: return Be_and(c.mgr, some_loop(c, k), ltl_at(c, f, 0, k, 0));
  }
}

}  // namespace

hash_ptr Bmc_Tableau_get_handled_hash(SymbTable* st, const char* name) {
  // The memo is the one hash known here, so a different name is treated as a programming error.
  if (std::strcmp(name, kMemoName) != 0) PELLUM_INVALID_CODE(kSource);
  return SymbTable_get_handled_hash(st, name, nullptr, nullptr, nullptr, nullptr, SymbTable_clear_handled_hash,
                                    nullptr);
}

bool Bmc_Tableau_IsPureFuture(Node* f) {
  if (f == nullptr) return true;
  switch (node_get_type(f)) {
    case TRUEEXP: case FALSEEXP: case DOT: case BIT:
      return true;
    case AND: case OR: case IFF: case UNTIL: case RELEASES:
      return Bmc_Tableau_IsPureFuture(car(f)) && Bmc_Tableau_IsPureFuture(cdr(f));
    case SINCE: case TRIGGERED: case OP_PREC: case OP_NOTPRECNOT: case OP_HISTORICAL: case OP_ONCE:
      return false;
    default:
      return Bmc_Tableau_IsPureFuture(car(f));
  }
}

// Demands that states k and l agree on each current-state variable. This lets time k stand for
// time l, which the translations rely on when their loop ranges stop at k - 1.
be_ptr Bmc_Tableau_GetLoopCondition(BeEnc* enc, int k, int l) {
  BeMgr* mgr = BeEnc_get_be_manager(enc);
  be_ptr result = Be_true(mgr);
  for (int i = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR); BeEnc_is_var_index_valid(enc, i);
       i = BeEnc_get_next_var_index(enc, i, BE_VAR_TYPE_CURR)) {
    result = Be_and(mgr, result, Be_iff(mgr, BeEnc_index_to_timed(enc, i, k), BeEnc_index_to_timed(enc, i, l)));
  }
  return result;
}

// Uses the future translation without inspecting the formula, so a past operator ends in its
// internal error.
be_ptr BmcInt_Tableau_GetAtTime(BeEnc* enc, Node* formula, int t, int k, int l) {
  TableauCtx c(enc);
  return ltl_at(c, formula, t, k, l);
}

// Uses the past translation even for pure future formulas, whereas Bmc_Tableau_for_test chooses by
// formula and option.
be_ptr Bmc_Tableau_GetPltlAtTime0(BeEnc* enc, Node* formula, int k, int l) {
  TableauCtx c(enc);
  return pltl_at(c, formula, 0, k, l);
}

be_ptr Bmc_Tableau_for_test(BeEnc* enc, Node* formula, int k, int l) {
  TableauCtx c(enc);
  if (use_past_form(c.env, formula)) return pltl_at(c, formula, 0, k, l);
  return ltl_at(c, formula, 0, k, l);
}

be_ptr Bmc_Tableau_GetLtl(const BeFsm* fsm, Node* f, int k, int l) {
  TableauCtx c(BeFsm_get_be_encoding(fsm));
  const bool past = use_past_form(c.env, f);
  if (Bmc_Utils_IsSingleLoopback(l)) return single_loop(c, fsm, f, k, l, past);
  if (Bmc_Utils_IsNoLoopback(l)) return no_loop(c, fsm, f, k, past);
  // Here l names neither a single loop nor the absence of one, so the answer joins the no-loop
  // case with the possible loops.
  be_ptr N = no_loop(c, fsm, f, k, past);
  be_ptr L = Be_false(c.mgr);
  // A loop needs l < k, so k = 0 leaves the no-loop part alone.
  if (k > 0) {
    const bool fair = BeFsm_get_fairness_list(fsm) != nullptr;
    // The shortcuts share one translation among the loops. Fairness ranges over l to k - 1 and so
    // differs from loop to loop, which rules them out.
    if (Bmc_opt_get_optimized_tableau(opt_handler(c.env)) && !fair) {
      const int depth = Wff_get_depth(c.env, f);
      if (depth == 0) {
        // A formula of depth 0 is decided at time 0, so a loop adds nothing to the no-loop part.
        L = Be_false(c.mgr);
      } else if (depth == 1) {
        L = depth_one(c, fsm, f, k, past);
      } else {
        L = all_loops(c, fsm, f, k, 0, past);
      }
    } else {
      L = all_loops(c, fsm, f, k, 0, past);
    }
  }
  return Be_or(c.mgr, N, L);
}
