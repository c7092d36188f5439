// Timed expressions: ATTIME pins an expression to an absolute step, NEXT
// moves it to the next state. These walks compute the step an expression
// lives at and the interval of steps it spans, rewrite a timed expression
// into an untimed one relative to a current step, push NEXT down onto the
// state variables and test whether an expression is timed; plus a purely
// syntactic class test of expressions.
//
// Each walk memoises in a table of its own call (times are stored plus 10,
// so that no stored value reads as "absent"). Identifiers are classified
// through the symbol table.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/exprInt.h"
#include "checker/core/wff/exprSymb.h"

using namespace expr;

namespace {

constexpr const char *kSource = "core/wff/ExprMgr";
// Step 3 is stored as 13 and read back as 3. Writers and readers of a table must use the same
// shift.
constexpr int kMemoShift = 10;

// Nodes at which the time walks stop. The operands of UWCONST, SWCONST, BIT and ARRAY are thus not
// examined. The closing range test relies on the number codes from NUMBER_UNSIGNED_WORD to
// NUMBER_EXP being adjacent.
bool is_timed_leaf(int type) {
  switch (type) {
  case FAILURE:
  case ARRAY:
  case FALSEEXP:
  case TRUEEXP:
  case ATOM:
  case NUMBER:
  case DOT:
  case BIT:
  case WORDARRAY:
  case UWCONST:
  case SWCONST:
    return true;
  default:
    return type >= NUMBER_UNSIGNED_WORD && type <= NUMBER_EXP;
  }
}

// Only ATOM and DOT are looked up in the table. Other leaves, numbers included, are not frozen by
// this test and so count as living at the current time.
bool is_frozen_identifier(SymbTable *st, Node *e) {
  const int type = node_get_type(e);
  return (type == ATOM || type == DOT) && expr_st::is_frozen_var(st, e);
}

// Text for error messages. It is empty when the environment has no printer or the printer gives no
// string. The CString holds the printer's string while it is copied into the result.
std::string print_wff(ExprMgr *m, Node *e) {
  auto *printer = PellumEnv_get<MasterPrinter>(m->environment(), ENV_WFF_PRINTER);
  const CString text(printer != nullptr ? MasterPrinter_node_to_string(printer, e) : nullptr);
  return text != nullptr ? text.get() : "";
}

// A per-call memo table.
class Memo {
public:
  Memo() : table_(new_assoc()) {}
  ~Memo() { assoc_free(table_); }
  // Each object frees its own table, so copying is ruled out.
  Memo(const Memo &) = delete;
  Memo &operator=(const Memo &) = delete;
  hash_ptr get() const { return table_; }

private:
  hash_ptr table_;
};

// --- current time ----------------------------------------------------------

int combine_times(int a, int b) {
  // An operand without a time gives way to the other one, and a current one gives way to a
  // definite step; two steps give the smaller. So don't-care with 4 gives 4, current with 4 gives
  // 4, and 7 with 4 gives 4.
  if (a == TIME_DONT_CARE)
    return b;
  if (b == TIME_DONT_CARE)
    return a;
  if (a == TIME_CURRENT)
    return b;
  if (b == TIME_CURRENT)
    return a;
  return std::min(a, b);
}

// Computes one time for e, bottom-up. NEXT has no case of its own and takes the time of its
// operand, unlike in interval(), where it yields TIME_NEXT. Leaves are answered before the memo is
// consulted.
int curr_time(ExprMgr *m, SymbTable *st, Node *e, hash_ptr memo) {
  if (e == nullptr)
    return TIME_DONT_CARE;
  const int type = node_get_type(e);
  if (is_timed_leaf(type))
    return is_frozen_identifier(st, e) ? TIME_DONT_CARE : TIME_CURRENT;
  if (Node *hit = static_cast<Node *>(assoc_find(memo, e)))
    return node_to_int(hit) - kMemoShift;
  int result = 0;
  if (type == ATTIME) {
    // The operand of ATTIME has to be relative. An operand that already carries an absolute step
    // or a next time is an internal error, as steps are not added up.
    const int inner = curr_time(m, st, node_get_left(e), memo);
    if (inner == TIME_NEXT)
      ErrorMgr_internal_error(m->errors(), "%s:%d:%s: Unexpected NEXT", kSource, __LINE__,
                              "expr_get_curr_time");
    if (inner != TIME_CURRENT && inner != TIME_DONT_CARE)
      ErrorMgr_internal_error(m->errors(), "%s:%d:%s: Invalid nested ATTIME", kSource, __LINE__,
                              "expr_get_curr_time");
    // An operand made of frozen variables alone stays don't-care, so the step written on it has no
    // effect on the time of the whole.
    result = inner == TIME_CURRENT ? num_value(node_get_right(e)) : TIME_DONT_CARE;
  } else {
    result = combine_times(curr_time(m, st, node_get_left(e), memo),
                           curr_time(m, st, node_get_right(e), memo));
  }
  assoc_insert(memo, e, node_from_int(result + kMemoShift));
  return result;
}

// --- time interval ---------------------------------------------------------

ExprTimeInterval combine_intervals(ExprTimeInterval a, ExprTimeInterval b) {
  // Testing earliest is enough for the empty interval, which has don't-care at both ends.
  if (a.earliest == TIME_DONT_CARE)
    return b;
  if (b.earliest == TIME_DONT_CARE)
    return a;
  // A non-negative latest marks an absolute interval. When one side is absolute and the other
  // relative, the relative one is dropped; otherwise the result spans both, so {2,2} with {5,5}
  // gives {2,5}.
  const bool a_abs = a.latest >= 0;
  const bool b_abs = b.latest >= 0;
  if (a_abs != b_abs)
    return a_abs ? a : b;
  return {std::min(a.earliest, b.earliest), std::max(a.latest, b.latest)};
}

// Like curr_time(), but keeps both ends and gives NEXT a time of its own. The memo holds a pair
// per node, so reading a hit takes the CONS apart and undoes the shift on each half.
ExprTimeInterval interval(ExprMgr *m, SymbTable *st, Node *e, hash_ptr memo) {
  constexpr ExprTimeInterval none{TIME_DONT_CARE, TIME_DONT_CARE};
  if (e == nullptr)
    return none;
  const int type = node_get_type(e);
  if (is_timed_leaf(type))
    return is_frozen_identifier(st, e) ? none : ExprTimeInterval{TIME_CURRENT, TIME_CURRENT};
  if (Node *hit = static_cast<Node *>(assoc_find(memo, e)))
    return {node_to_int(node_get_left(hit)) - kMemoShift,
            node_to_int(node_get_right(hit)) - kMemoShift};
  ExprTimeInterval result = none;
  if (type == ATTIME || type == NEXT) {
    const int inner = interval(m, st, node_get_left(e), memo).earliest;
    if (inner == TIME_NEXT)
      ErrorMgr_internal_error(m->errors(), "%s:%d:%s: Unexpected NEXT", kSource, __LINE__,
                              "expr_get_curr_time_interval");
    if (inner != TIME_CURRENT && inner != TIME_DONT_CARE)
      ErrorMgr_internal_error(m->errors(),
                              type == ATTIME ? "%s:%d:%s: Invalid nested ATTIME"
                                             : "%s:%d:%s: Invalid nexted ATTIME",
                              kSource, __LINE__, "expr_get_curr_time_interval");
    // A don't-care operand leaves the result empty. A current one is moved as a whole: ATTIME with
    // step 3 gives {3,3}, and NEXT gives TIME_NEXT at both ends.
    if (inner == TIME_CURRENT) {
      const int step = type == ATTIME ? num_value(node_get_right(e)) : TIME_NEXT;
      result = {step, step};
    }
  } else {
    result = combine_intervals(interval(m, st, node_get_left(e), memo),
                               interval(m, st, node_get_right(e), memo));
  }
  // The table maps a node to one pointer, so the two ends are packed in a CONS node: {2,5} is
  // stored as 12 and 15.
  Node *stored = NodeMgr_find_node(m->nodes(), CONS, node_from_int(result.earliest + kMemoShift),
                                   node_from_int(result.latest + kMemoShift));
  assoc_insert(memo, e, stored);
  return result;
}

// --- untiming --------------------------------------------------------------

class Untimer {
public:
  // time is the step that becomes the current one in the untimed result.
  Untimer(ExprMgr *m, SymbTable *st, int time) : m_(m), st_(st), time_(time) {}

  // Strips ATTIME from q. in_next says that the walk is already below a NEXT, where a further one
  // is not accepted. Leaves come back unchanged.
  Node *run(Node *q, bool in_next) {
    if (q == nullptr)
      return nullptr;
    const int type = node_get_type(q);
    if (is_timed_leaf(type))
      return q;
    Node *key = in_next ? find(m_, NEXT, q, nullptr) : q;
    if (Node *hit = static_cast<Node *>(assoc_find(memo_.get(), key)))
      return hit;
    Node *result = nullptr;
    if (type == ATTIME) {
      Node *x = node_get_left(q);
      int k = num_value(node_get_right(q));
      // A frozen variable has the same value at each step, so its own step is replaced by the
      // current one. The wrapper then drops off instead of ending in the error branch below.
      if (x != nullptr && is_frozen_identifier(st_, x))
        k = time_;
      // Two steps can be expressed without ATTIME. With time_ 4, step 4 gives the bare operand,
      // step 5 gives NEXT of it, and step 6 is an internal error.
      if (k == TIME_CURRENT || k == time_) {
        result = run(x, in_next);
      } else if (k == TIME_NEXT || k == time_ + 1) {
        result = make_next(q, x, in_next);
      } else {
        ErrorMgr_internal_error(m_->errors(), "%s:%d:%s: Invalid ATTIME node (%s)", kSource,
                                __LINE__, "expr_timed_to_untimed", print_wff(m_, q).c_str());
      }
    } else if (type == NEXT) {
      result = make_next(q, node_get_left(q), in_next);
    } else {
      // Other operators keep their type over the untimed operands; find is used, so nothing is
      // folded here.
      result = find(m_, type, run(node_get_left(q), in_next), run(node_get_right(q), in_next));
    }
    assoc_insert(memo_.get(), key, result);
    return result;
  }

private:
  Node *make_next(Node *q, Node *x, bool in_next) {
    // q serves the message alone; x is what gets wrapped. The operand is walked with in_next set,
    // so that a second NEXT further down ends up in this test.
    if (in_next)
      ErrorMgr_internal_error(m_->errors(), "%s:%d:%s: Invalid nested NEXT (%s)", kSource, __LINE__,
                              "expr_timed_to_untimed", print_wff(m_, q).c_str());
    return find(m_, NEXT, run(x, true), nullptr);
  }

  ExprMgr *m_;
  SymbTable *st_;
  int time_;
  Memo memo_;
};

// --- NEXT to the leaves ----------------------------------------------------

class NextMover {
public:
  NextMover(ExprMgr *m, SymbTable *st) : m_(m), st_(st) {}

  // Removes NEXT nodes on the way down and remembers them in in_next, which puts them back at the
  // variables: NEXT(a & b) becomes NEXT(a) & NEXT(b) for state variables a and b.
  Node *run(Node *e, bool in_next) {
    if (e == nullptr)
      return nullptr;
    const int type = node_get_type(e);
    switch (type) {
    case FAILURE:
    case FALSEEXP:
    case TRUEEXP:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return e;
    case NEXT:
      return run(node_get_left(e), true);
    default:
      break;
    }
    // The same node has different results inside and outside a NEXT, hence one table for each
    // case. For a state variable x, one holds NEXT(x) and the other x.
    hash_ptr memo = in_next ? memo_next_.get() : memo_curr_.get();
    if (Node *hit = static_cast<Node *>(assoc_find(memo, e)))
      return hit;
    Node *result = nullptr;
    if (type == ARRAY || type == ATOM || type == DOT) {
      result = identifier(e, e, in_next);
    } else if (type == BIT) {
      // A bit lives where its variable lives.
      result = identifier(e, node_get_left(e), in_next);
    } else {
      // Operators go through the dispatcher, so the constructors may fold the rebuilt operands.
      result = ExprMgr_apply_op(m_, st_, type, run(node_get_left(e), in_next),
                                run(node_get_right(e), in_next));
    }
    assoc_insert(memo, e, result);
    return result;
  }

private:
  Node *identifier(Node *e, Node *name, bool in_next) {
    // name is what gets classified, while e is what is returned: for a BIT node e is the bit and
    // name its variable. Constants and frozen variables do not change between states and need no
    // NEXT. The error branches return no value, so the code relies on ErrorMgr_internal_error not
    // coming back.
    switch (expr_st::symbol_category(st_, name)) {
    case 1: // constant
    case 2: // frozen variable
      return e;
    case 3: // state variable
      return in_next ? ExprMgr_next(m_, e, st_) : e;
    case 4: // input variable
      if (!in_next)
        return e;
      ErrorMgr_internal_error(m_->errors(), "%s:%d:%s: Invalid next arounf an input", kSource,
                              __LINE__, "move_next_to_leaves_recur");
    default:
      ErrorMgr_internal_error(m_->errors(),
                              "%s:%d:%s: Expression not flattened and/or define not inlined.\n "
                              "\"%s\"\n",
                              kSource, __LINE__, "move_next_to_leaves_recur",
                              print_wff(m_, e).c_str());
    }
  }

  ExprMgr *m_;
  SymbTable *st_;
  Memo memo_curr_;
  Memo memo_next_;
};

// Looks for an ATTIME that is not below a NEXT; the search stops at NEXT without entering it.
bool is_timed(Node *e, hash_ptr memo) {
  if (e == nullptr || is_timed_leaf(node_get_type(e)) || node_get_type(e) == NEXT)
    return false;
  if (node_get_type(e) == ATTIME)
    return true;
  // The table holds 1 for untimed and 2 for timed, so that neither value can be taken for a
  // missing entry.
  if (void *hit = assoc_find(memo, e))
    return node_to_int(static_cast<Node *>(hit)) == 2;
  const bool timed = is_timed(node_get_left(e), memo) || is_timed(node_get_right(e), memo);
  assoc_insert(memo, e, node_from_int(timed ? 2 : 1));
  return timed;
}

} // namespace

Expr_ptr ExprMgr_attime_get_untimed(ExprMgr *, Expr_ptr e) { return node_get_left(e); }
// e must be an ATTIME node: the step is the number in its right child, the expression its left
// child.
int ExprMgr_attime_get_time(ExprMgr *, Expr_ptr e) { return num_value(node_get_right(e)); }
bool ExprMgr_time_is_dont_care(ExprMgr *, int t) { return t == TIME_DONT_CARE; }
bool ExprMgr_time_is_current(ExprMgr *, int t) { return t == TIME_CURRENT; }
bool ExprMgr_time_is_next(ExprMgr *, int t) { return t == TIME_NEXT; }

Expr_ptr ExprMgr_move_next_to_leaves(ExprMgr *self, SymbTable *st, Expr_ptr e) {
  NextMover walk(self, st);
  return walk.run(e, false);
}

int ExprMgr_get_curr_time(ExprMgr *self, SymbTable *st, Expr_ptr e) {
  Memo memo;
  return curr_time(self, st, e, memo.get());
}

// The interval is allocated with new and handed out as a raw pointer, so releasing it falls to the
// caller.
ExprTimeInterval *ExprMgr_get_time_interval(ExprMgr *self, SymbTable *st, Expr_ptr e) {
  Memo memo;
  return new ExprTimeInterval(interval(self, st, e, memo.get()));
}

Expr_ptr ExprMgr_timed_to_untimed(ExprMgr *self, SymbTable *st, Expr_ptr e, int time) {
  Untimer walk(self, st, time);
  return walk.run(e, false);
}

// Takes the earliest step of e as the current one. With ATTIME(x, 3) & ATTIME(y, 4) that is 3, and
// the result is x & NEXT(y). Steps further apart than one end in the internal error of Untimer.
Expr_ptr ExprMgr_untime(ExprMgr *self, SymbTable *st, Expr_ptr e) {
  return ExprMgr_timed_to_untimed(self, st, e, ExprMgr_get_curr_time(self, st, e));
}

// A caller may pass its own table to reuse answers over several calls. It must hold nothing but
// entries of is_timed(), because 1 and 2 would mean something else in the tables of the other
// walks.
bool ExprMgr_is_timed(ExprMgr *, Expr_ptr e, hash_ptr memo) {
  if (memo != nullptr)
    return is_timed(e, memo);
  Memo own;
  return is_timed(e, own.get());
}

// ---------------------------------------------------------------------------
// Syntactic classes

namespace {

// Leaves that belong to every kind. The set is not that of is_timed_leaf(): TWODOTS, SELF and
// COUNT are in it, so their operands are not checked.
bool kind_leaf(int type) {
  switch (type) {
  case FAILURE:
  case ARRAY:
  case TWODOTS:
  case FALSEEXP:
  case TRUEEXP:
  case SELF:
  case ATOM:
  case NUMBER:
  case DOT:
  case UWCONST:
  case SWCONST:
  case COUNT:
    return true;
  default:
    return type >= NUMBER_UNSIGNED_WORD && type <= NUMBER_EXP;
  }
}

// Operators with two checked operands. The ranges depend on the order of the type codes, so moving
// or inserting a code changes which operators pass.
bool kind_operands_binary(int type) {
  return (type >= CASE && type <= IFTHENELSE) || (type >= EQUAL && type <= DIVIDE) ||
         (type >= LSHIFT && type <= CONCATENATION) || type == EXTEND || type == WAREAD ||
         type == WAWRITE || type == WRESIZE || type == CONST_ARRAY || type == CAST_TO_UNSIGNED_WORD;
}

bool kind_operands_unary(int type) {
  return (type >= CAST_BOOL && type <= CAST_UNSIGNED) || type == WSIZEOF || type == CAST_TOINT ||
         type == TYPEOF;
}

// The kind the operands of a non-temporal operator must have.
int operand_kind(int kind) {
  // Kinds 3 and 2 allow temporal operators, which may not appear below, say, a comparison; their
  // operands are held to kind 0 and kind 1.
  if (kind == 3)
    return 0;
  if (kind == 2)
    return 1;
  return kind;
}

// Kind 3 admits EX to AG, EU, AU and the bounded forms; kind 2 admits SINCE, UNTIL, OP_NEXT to
// OP_ONCE and also NEXT; kind 1 admits NEXT alone of these; kind 0 admits none. A null operand
// fits any kind, which lets unary nodes pass.
bool of_kind(Node *e, int kind) {
  if (e == nullptr)
    return true;
  const int type = node_get_type(e);
  Node *l = node_get_left(e);
  Node *r = node_get_right(e);
  if (kind_leaf(type))
    return true;
  // The connectives pass the kind on unchanged, so temporal formulas can be combined by them. For
  // kind 3, AG p & AG q passes but AG p = q does not, since EQUAL asks for operands of kind 0.
  if (type >= IMPLIES && type <= AND)
    return of_kind(l, kind) && of_kind(r, kind);
  if (type == EU || type == AU)
    return kind == 3 && of_kind(l, 3) && of_kind(r, 3);
  // Only the left operand is checked; the right one of a bounded operator is not looked at.
  if (type == EBU || type == ABU || (type >= EX && type <= AG) || (type >= EBF && type <= ABG))
    return kind == 3 && of_kind(l, 3);
  if (type == SINCE || type == UNTIL)
    return kind == 2 && of_kind(l, 2) && of_kind(r, 2);
  if (type >= OP_NEXT && type <= OP_ONCE)
    return kind == 2 && of_kind(l, 2);
  // The operand is held to kind 0, which contains no NEXT, so a NEXT inside a NEXT is refused.
  if (type == NEXT)
    return (kind == 1 || kind == 2) && of_kind(l, 0);
  if (kind_operands_binary(type))
    return of_kind(l, operand_kind(kind)) && of_kind(r, operand_kind(kind));
  if (kind_operands_unary(type))
    return of_kind(l, operand_kind(kind));
  if (type == NOT || type == UMINUS)
    return of_kind(l, kind);
  // A code that none of the tests matched is refused for every kind, so a new operator has to be
  // entered in one of them to be accepted.
  return false;
}

} // namespace

bool ExprMgr_is_of_kind(Expr_ptr e, int kind) { return of_kind(e, kind); }
