// The LTL tableau translator.
//
// A translation runs in three steps. Normalisation rewrites the formula into
// OR, NOT, X, Y, U and S over propositional leaves (G, F, H, O, Z and the
// other boolean connectives are expressed through them; the propositional
// parts are rebuilt through the expression manager so equal subexpressions
// become one node). Transformation walks the normalised formula with a
// polarity (flipped under NOT), names every temporal subformula with a fresh
// boolean symbol and records the tableau's VAR, DEFINE, INIT, TRANS and
// JUSTICE entries. Assembly turns the recorded entries into the sections of
// a MODULE tree. The working data of one translation lives in the
// environment under the "l2s..." keys while the translation runs.
#include "checker/core/ltl/ltl2smv/ltl2smv.h"

#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

constexpr const char *kSource = "core/ltl/ltl2smv/ltl2smv";

constexpr const char *kDefKey = "l2sDefDecl";
constexpr const char *kTraKey = "l2sTraDecl";
constexpr const char *kIniKey = "l2sIniDecl";
constexpr const char *kJusKey = "l2sJusDecl";
constexpr const char *kVarKey = "l2sVarDecl";
constexpr const char *kNameKey = "l2sE2N";
constexpr const char *kNextNumberKey = "l2sUPN";
constexpr const char *kSpecNumberKey = "l2sSN";

constexpr const char *kDefaultPrefix = "LTL_";
constexpr const char *kDefaultSuffix = "_SPECF_";
constexpr const char *kDefaultModulePrefix = "ltl_spec_";

constexpr std::size_t kNameBufferSize = 100;

using NameTable = std::unordered_map<Node *, Node *>;

bool is_word_operator(int t) {
  return (t >= LSHIFT && t <= EXTEND) || (t >= UWCONST && t <= CAST_TOINT) || t == NFUNCTION;
}

bool is_relational_or_arithmetic(int t) { return t >= EQUAL && t <= DIVIDE; }

// G, F, H or O carrying a range [l, h] as its right child.
bool is_ranged_temporal(const Node *f) {
  switch (node_get_type(f)) {
  case OP_GLOBAL:
  case OP_FUTURE:
  case OP_HISTORICAL:
  case OP_ONCE:
    return node_get_right(f) != nullptr;
  default:
    return false;
  }
}

bool is_constant_leaf(int t) { return t >= NUMBER_UNSIGNED_WORD && t <= NUMBER_EXP; }

// The leaves and propositional operators that the transformation keeps as
// they are (and that name themselves unless naming is forced).
bool is_propositional_type(int t) {
  switch (t) {
  case FAILURE:
  case ARRAY:
  case TWODOTS:
  case FALSEEXP:
  case TRUEEXP:
  case SELF:
  case CASE:
  case IFTHENELSE:
  case ATOM:
  case NUMBER:
  case DOT:
    return true;
  default:
    return is_relational_or_arithmetic(t) || is_constant_leaf(t) || is_word_operator(t);
  }
}

// One translation: the managers and the environment entries it works on.
class Translator {
public:
  Translator(PellumEnv *env, const char *prefix, const char *suffix)
      : env_(env), nodes_(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR)),
        exprs_(PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER)),
        strings_(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER)),
        errors_(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER)),
        symbols_(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE)), prefix_(prefix), suffix_(suffix) {}

  // ---- environment data --------------------------------------------------
  void open(unsigned spec_number) {
    for (const char *key : {kDefKey, kTraKey, kIniKey, kJusKey, kVarKey})
      PellumEnv_set_value(env_, key, NodeSeq_create());
    PellumEnv_set_value(env_, kNameKey, new NameTable());
    set_number(kNextNumberKey, 0);
    set_number(kSpecNumberKey, spec_number);
  }

  void close() {
    for (const char *key : {kDefKey, kTraKey, kIniKey, kJusKey, kVarKey})
      NodeSeq_destroy(static_cast<NodeSeq *>(PellumEnv_remove_value(env_, key)));
    delete static_cast<NameTable *>(PellumEnv_remove_value(env_, kNameKey));
  }

  NodeSeq *seq(const char *key) { return PellumEnv_get<NodeSeq>(env_, key); }
  NameTable &names() { return *PellumEnv_get<NameTable>(env_, kNameKey); }

  unsigned long number(const char *key) {
    return static_cast<unsigned long>(
        reinterpret_cast<std::uintptr_t>(PellumEnv_get_value(env_, key)));
  }
  void set_number(const char *key, unsigned long value) {
    PellumEnv_set_value(env_, key, reinterpret_cast<void *>(static_cast<std::uintptr_t>(value)));
  }

  // Appends elem unless that very node is already listed.
  void add(const char *key, Node *elem) {
    NodeSeq *s = seq(key);
    if (!NodeSeq_belongs_to(s, elem))
      NodeSeq_append(s, elem);
  }

  // ---- node helpers ------------------------------------------------------
  Node *find(int type, Node *l = nullptr, Node *r = nullptr) {
    return NodeMgr_find_node(nodes_, type, l, r);
  }
  Node *atom(const char *text) {
    return find(ATOM, node_from_ptr(UStringMgr_find_string(strings_, text)));
  }
  Node *t_or(Node *a, Node *b) { return ExprMgr_or(exprs_, a, b); }
  Node *t_and(Node *a, Node *b) { return ExprMgr_and(exprs_, a, b); }
  Node *t_not(Node *a) { return ExprMgr_not(exprs_, a); }
  // Equalities always involve a tableau name, which is not declared yet:
  // asking the symbol table for its type would report it as undefined (and
  // remember that verdict), so no symbol table is given.
  Node *t_eq(Node *a, Node *b) { return ExprMgr_equal(exprs_, a, b, nullptr); }
  Node *t_next(Node *a) { return ExprMgr_next(exprs_, a, symbols_); }

  // ---- propositional normaliser ------------------------------------------
  Node *share(Node *e) {
    if (e == nullptr)
      return nullptr;
    const int t = node_get_type(e);
    switch (t) {
    case FAILURE:
    case FALSEEXP:
    case TRUEEXP:
    case SELF:
    case ATOM:
    case NUMBER:
    case UWCONST:
    case SWCONST:
      return NodeMgr_share_node(nodes_, e);
    case NOT:
    case UMINUS: {
      Node *child = node_get_left(e);
      if (child != nullptr && node_get_type(child) == t)
        return share(node_get_left(child));
      return apply(t, share(child), nullptr);
    }
    case DOT:
      if (node_get_left(e) == nullptr)
        return find(DOT, nullptr, share(node_get_right(e)));
      return apply(t, share(node_get_left(e)), share(node_get_right(e)));
    case CAST_BOOL:
    case CAST_WORD1:
    case CAST_SIGNED:
    case CAST_UNSIGNED:
    case COUNT:
    case FLOOR:
      return apply(t, share(node_get_left(e)), node_get_right(e));
    default:
      break;
    }
    if (is_constant_leaf(t))
      return NodeMgr_share_node(nodes_, e);
    const bool two_children = t == ARRAY || t == CONS || t == TWODOTS || t == CASE || t == COLON ||
                              t == IFTHENELSE || (t >= IMPLIES && t <= AND) ||
                              is_relational_or_arithmetic(t) ||
                              (t >= LSHIFT && t <= CONCATENATION) || t == EXTEND ||
                              (t >= WRESIZE && t <= CAST_TOINT) || t == NFUNCTION;
    if (two_children)
      return apply(t, share(node_get_left(e)), share(node_get_right(e)));
    StreamMgr_nprint_error(PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER),
                           PellumEnv_get<MasterPrinter>(env_, ENV_WFF_PRINTER),
                           "Unexpected expression found during %s:%N\n", "perform_memory_sharing",
                           e);
    ErrorMgr_exit(errors_, 1);
  }

  Node *apply(int type, Node *l, Node *r) { return ExprMgr_apply_op(exprs_, symbols_, type, l, r); }

  // ---- normalisation -----------------------------------------------------
  // Normalisation is a function of the node: remembering its results keeps
  // a formula whose subformulas are shared (an expanded bounded operator
  // reaches its operand once per step) linear in its size.
  Node *normalise(Node *f) {
    if (f == nullptr)
      return nullptr;
    auto found = normalised_.find(f);
    if (found != normalised_.end())
      return found->second;
    Node *result = normalise_node(f);
    normalised_.emplace(f, result);
    return result;
  }

  Node *normalise_node(Node *f) {
    const int t = node_get_type(f);
    if (is_ranged_temporal(f)) {
      // Read as its chain of steps, never as the operator without bounds.
      Node *steps = Compile_expand_bounded_temporal_operators(env_, f);
      if (steps == f)
        PELLUM_INVALID_CODE(kSource);
      return normalise(steps);
    }
    Node *l = node_get_left(f);
    Node *r = node_get_right(f);
    switch (t) {
    case IMPLIES:
      return t_or(t_not(normalise(l)), normalise(r));
    case IFF:
    case XNOR: {
      Node *a = normalise(l);
      Node *b = normalise(r);
      return t_or(t_not(t_or(t_not(a), t_not(b))), t_not(t_or(a, b)));
    }
    case XOR: {
      Node *a = normalise(l);
      Node *b = normalise(r);
      return t_or(t_not(t_or(t_not(a), b)), t_not(t_or(a, t_not(b))));
    }
    case AND:
      return t_not(t_or(t_not(normalise(l)), t_not(normalise(r))));
    case OR:
      return t_or(normalise(l), normalise(r));
    case NOT:
      return t_not(normalise(l));
    case UNTIL:
    case SINCE:
      return find(t, normalise(l), normalise(r));
    case OP_NEXT:
    case OP_PREC:
      return find(t, normalise(l));
    case OP_GLOBAL:
      return t_not(find(UNTIL, ExprMgr_true(exprs_), t_not(normalise(l))));
    case OP_FUTURE:
      return find(UNTIL, ExprMgr_true(exprs_), normalise(l));
    case OP_NOTPRECNOT:
      return t_not(find(OP_PREC, t_not(normalise(l))));
    case OP_HISTORICAL:
      return t_not(find(SINCE, ExprMgr_true(exprs_), t_not(normalise(l))));
    case OP_ONCE:
      return find(SINCE, ExprMgr_true(exprs_), normalise(l));
    // a V b holds iff not (not a U not b); a T b is its past dual.
    case RELEASES:
      return t_not(find(UNTIL, t_not(normalise(l)), t_not(normalise(r))));
    case TRIGGERED:
      return t_not(find(SINCE, t_not(normalise(l)), t_not(normalise(r))));
    default:
      break;
    }
    if (is_atom_or_reference(t))
      return share(f);
    if (is_propositional_operator(t)) {
      Node *current = f;
      for (;;) {
        Node *next = share(current);
        if (next == current)
          break;
        current = next;
      }
      // The sharing simplifies: a case may come back as a conjunction or
      // a disjunction, which the translation reads only in normal form.
      return is_connective(node_get_type(current)) ? normalise(current) : current;
    }
    PELLUM_INVALID_CODE(kSource);
  }

  static bool is_connective(int t) {
    return t >= IMPLIES && t <= NOT;
  }

  static bool is_atom_or_reference(int t) {
    return t == FAILURE || t == ARRAY || t == FALSEEXP || t == TRUEEXP || t == ATOM ||
           t == NUMBER || t == DOT || is_constant_leaf(t);
  }

  static bool is_propositional_operator(int t) {
    return t == TWODOTS || t == SELF || t == CASE || t == IFTHENELSE ||
           (t >= EQUAL && t <= UMINUS) || (t >= LSHIFT && t <= EXTEND) ||
           (t >= UWCONST && t <= CAST_TOINT) || t == NFUNCTION || t == COUNT || t == FLOOR;
  }

  // ---- naming ------------------------------------------------------------
  bool is_declared(Node *name) {
    if (symbols_ == nullptr)
      return false;
    return SymbLookup_is_defined(SymbTable_resolve_symbol(symbols_, name, nullptr));
  }

  Node *fresh_name() {
    const unsigned spec = static_cast<unsigned>(number(kSpecNumberKey));
    long k = static_cast<long>(number(kNextNumberKey));
    for (;; ++k) {
      char buf[kNameBufferSize];
      std::snprintf(buf, sizeof buf, "%s%u%s%d", prefix_, spec, suffix_, static_cast<int>(k));
      Node *name = atom(buf);
      // The ATOM is hash-consed and may be in use elsewhere: never freed here.
      if (!is_declared(name)) {
        set_number(kNextNumberKey, static_cast<unsigned long>(k + 1));
        return name;
      }
    }
  }

  Node *name_of(Node *e, bool forced) {
    NameTable &table = names();
    auto it = table.find(e);
    if (it != table.end())
      return it->second;
    const int t = node_get_type(e);
    Node *name = nullptr;
    if (is_propositional_type(t)) {
      name = forced ? fresh_name() : e;
    } else if (t == OR || t == NOT || t == SINCE || t == UNTIL || t == OP_NEXT || t == OP_PREC) {
      name = fresh_name();
    } else {
      PELLUM_INVALID_CODE(kSource);
    }
    table.emplace(e, name);
    return name;
  }

  // ---- transformation ----------------------------------------------------
  Node *transform(Node *f, bool positive) {
    const int t = node_get_type(f);
    if (is_propositional_type(t) || t == COUNT)
      return f;
    switch (t) {
    case OR: {
      Node *a = transform(node_get_left(f), positive);
      Node *b = transform(node_get_right(f), positive);
      return t_or(a, b);
    }
    case NOT:
      return t_not(transform(node_get_left(f), !positive));
    case OP_NEXT: {
      Node *n = name_of(f, false);
      add(kVarKey, n);
      add(kTraKey, t_eq(t_next(transform(node_get_left(f), positive)), n));
      return n;
    }
    case OP_PREC: {
      Node *n = name_of(f, false);
      add(kVarKey, n);
      add(kTraKey, t_eq(transform(node_get_left(f), positive), t_next(n)));
      add(kIniKey, t_eq(n, ExprMgr_false(exprs_)));
      return n;
    }
    case SINCE: {
      Node *n = name_of(f, false);
      Node *p = name_of(find(OP_PREC, f), false);
      add(kVarKey, p);
      Node *a = transform(node_get_left(f), positive);
      Node *b = transform(node_get_right(f), positive);
      add(kDefKey, find(EQDEF, n, t_or(b, t_and(a, p))));
      add(kTraKey, t_eq(n, t_next(p)));
      add(kIniKey, t_eq(p, ExprMgr_false(exprs_)));
      return n;
    }
    case UNTIL: {
      Node *n = name_of(f, false);
      Node *q = name_of(find(OP_NEXT, f), false);
      add(kVarKey, q);
      Node *a = transform(node_get_left(f), positive);
      Node *b = transform(node_get_right(f), positive);
      add(kDefKey, find(EQDEF, n, t_or(b, t_and(a, q))));
      add(kTraKey, t_eq(t_next(n), q));
      if (positive)
        add(kJusKey, t_or(t_not(n), b));
      return n;
    }
    default:
      PELLUM_INVALID_CODE(kSource);
    }
  }

  // ---- assembly ----------------------------------------------------------
  // One section per element of the sequence, in reverse sequence order.
  void sections_from(std::vector<Node *> &out, const char *key, int section_type) {
    std::vector<Node *> elems = elements(key);
    for (auto it = elems.rbegin(); it != elems.rend(); ++it)
      out.push_back(find(section_type, *it));
  }

  std::vector<Node *> elements(const char *key) {
    std::vector<Node *> out;
    NodeSeq *s = seq(key);
    for (NodeSeqIter it = NodeSeq_get_first_iter(s); !NodeSeqIter_is_end(it);
         it = NodeSeqIter_get_next(it))
      out.push_back(NodeSeq_get_elem_at(s, it));
    return out;
  }

  // A CONS list of the elements in reverse sequence order, mapped by fn.
  template <class F> Node *reversed_list(const char *key, F fn) {
    Node *list = nullptr;
    for (Node *e : elements(key))
      list = NodeMgr_cons(nodes_, fn(e), list);
    return list;
  }

  // All justice constraints merged into one fairness name D: each constraint
  // F gets a latch G that records that F held since D last held.
  void merged_justice(std::vector<Node *> &out) {
    char buf[kNameBufferSize];
    std::snprintf(buf, sizeof buf, "%s%u%s_one_fairness", prefix_,
                  static_cast<unsigned>(number(kSpecNumberKey)), suffix_);
    Node *d = atom(buf);
    Node *all = ExprMgr_true(exprs_);
    std::vector<Node *> per_constraint;
    for (Node *f : elements(kJusKey)) {
      Node *g = name_of(f, true);
      Node *next_g = t_next(g);
      per_constraint.push_back(
          find(TRANS, ExprMgr_implies(exprs_, t_not(d), ExprMgr_iff(exprs_, t_or(g, f), next_g))));
      per_constraint.push_back(
          find(TRANS, ExprMgr_implies(exprs_, d, ExprMgr_iff(exprs_, f, next_g))));
      per_constraint.push_back(find(INIT, t_not(g)));
      per_constraint.push_back(
          find(VAR, NodeMgr_cons(nodes_, find(COLON, g, NodeMgr_boolean_type(nodes_)), nullptr)));
      all = t_and(all, g);
    }
    out.push_back(find(JUSTICE, d));
    out.push_back(find(DEFINE, NodeMgr_cons(nodes_, find(EQDEF, d, all), nullptr)));
    out.insert(out.end(), per_constraint.begin(), per_constraint.end());
  }

  Node *assemble(Node *top, bool single_justice, Node *module_name) {
    std::vector<Node *> sections;
    Node *boolean = NodeMgr_boolean_type(nodes_);
    sections.push_back(
        find(VAR, reversed_list(kVarKey, [&](Node *v) { return find(COLON, v, boolean); })));
    sections.push_back(find(DEFINE, reversed_list(kDefKey, [](Node *d) { return d; })));
    if (single_justice)
      merged_justice(sections);
    sections.push_back(find(INIT, top));
    if (!single_justice)
      sections_from(sections, kJusKey, JUSTICE);
    sections_from(sections, kIniKey, INIT);
    sections_from(sections, kTraKey, TRANS);
    Node *body = nullptr;
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
      body = NodeMgr_cons(nodes_, *it, body);
    return NodeMgr_new_node(nodes_, MODULE, NodeMgr_new_node(nodes_, MODTYPE, module_name, nullptr),
                            body);
  }

  PellumEnv *env_;
  std::unordered_map<Node *, Node *> normalised_;
  NodeMgr *nodes_;
  ExprMgr *exprs_;
  UStringMgr *strings_;
  ErrorMgr *errors_;
  SymbTable *symbols_;
  const char *prefix_;
  const char *suffix_;
};

} // namespace

Node *ltl2smv_build_module(PellumEnv *env, unsigned int spec_number, Node *formula,
                           bool single_justice, const char *prefix, const char *suffix,
                           const char *module_prefix) {
  if (env == nullptr || formula == nullptr)
    PELLUM_INVALID_CODE(kSource);
  Translator tr(env, prefix != nullptr ? prefix : kDefaultPrefix,
                suffix != nullptr ? suffix : kDefaultSuffix);
  pellum_yylineno = node_get_lineno(formula);
  Node *normalised = tr.normalise(formula);

  char buf[kNameBufferSize];
  std::snprintf(buf, sizeof buf, "%s%u",
                module_prefix != nullptr ? module_prefix : kDefaultModulePrefix, spec_number);
  Node *module_name = tr.atom(buf);

  tr.open(spec_number);
  // The translation's working data goes however the translation ends.
  const ScopeExit close([&tr] { tr.close(); });
  Node *top = tr.transform(normalised, true);
  return tr.assemble(top, single_justice, module_name);
}

Node *Ltl2smv_translate(PellumEnv *env, unsigned int spec_number, Node *formula) {
  return ltl2smv_build_module(env, spec_number, formula, false, nullptr, nullptr, nullptr);
}

Node *Ltl2smv_translate_single_justice(PellumEnv *env, unsigned int spec_number, Node *formula) {
  return ltl2smv_build_module(env, spec_number, formula, true, nullptr, nullptr, nullptr);
}
