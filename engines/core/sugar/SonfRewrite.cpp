// Suffix-operator rewriting and the suffix-operator normal form (see
// SonfRewrite.h). Below S(r, c) is the suffix operator under rewriting over
// the premise r and the consequence c, with the strong mark; "join" is the
// implication for |-> and the conjunction for <>->.
#include "engines/core/sugar/SonfRewrite.h"

#include <cstdlib>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/EnvCounters.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/sugar/PslNormalize.h"
#include "engines/core/sugar/PslSere.h"
#include "engines/core/sugar/SugarPkg.h"

namespace {

// Maps a formula to its rewritten form; a formula stored under itself is finished.
constexpr const char* kSuffixMemo = "suffix_operator_memoizing_hash";
// Maps a SONF term, or a term paired with a number, to the variable made for it.
constexpr const char* kVarMemo = "sonf_replace_var_normalize_memoizing_hash";

// The environment's counter, never reset: the first variable of a run is
// __date07_P1.
constexpr const char* kDateCounter = "sonf_date07";

bool has_type(Node* n, int t) { return n != nullptr && node_get_type(n) == t; }
Node* unbrace(Node* n) {
  while (has_type(n, PSL_SERE)) n = node_get_left(n);
  return n;
}
// Includes |=>, although no rule handles it, so that the passes notice it and stop with an error
// instead of rebuilding it like an ordinary operator.
bool is_suffix(Node* n) {
  return has_type(n, PSL_PIPEMINUSGT) || has_type(n, PSL_DIAMONDMINUSGT) || has_type(n, PSL_PIPEEQGT);
}
// A suffix operator keeps premise and consequence in a COLON pair on its left; the right child is
// the strength mark.
Node* premise_of(Node* s) { return node_get_left(node_get_left(s)); }
Node* consequence_of(Node* s) { return node_get_right(node_get_left(s)); }

// The NOT without an operand is the strong mark, not a negation. Code that walks formulas has to
// leave it as it is.
Node* S(NodeMgr* nm, int op, Node* r, Node* c) {
  return psl_new_node(nm, op, psl_new_node(nm, COLON, r, c), psl_new_node(nm, NOT, nullptr, nullptr));
}
Node* braces(NodeMgr* nm, Node* x) { return psl_new_node(nm, PSL_SERE, x, nullptr); }
Node* A(NodeMgr* nm, Node* x) { return psl_new_node(nm, PSL_ALWAYS, x, nullptr); }
Node* Xs(NodeMgr* nm, Node* x) { return psl_new_node(nm, PSL_XBANG, x, nullptr); }
Node* join(NodeMgr* nm, int op, Node* a, Node* b) {
  return psl_make_and_or_implies(nm, op == PSL_DIAMONDMINUSGT ? AND : IMPLIES, a, b);
}

// Sonf_expand_derived_operators turns |=> into |->, so that step has to run before the rewriting
// passes; otherwise the run ends here.
[[noreturn]] void unexpected_nonoverlapping(PellumEnv* env, const char* who) {
  StreamMgr_print_error(streams_of(env), "%s: Unexpected suffix operator |=> \n", who);
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s", who);
}

// A propositional star x[*] without count.
bool is_uncounted_star(Node* n) {
  // The count of a repetition is its right child, so x[*] has none there while x[*3] does.
  n = unbrace(n);
  return psl_node_is_repeated_sere_star(n) && node_get_right(n) == nullptr;
}
// The propositional operand of a repetition, braces removed.
Node* repeated_operand(Node* rep) { return unbrace(psl_node_sere_repeated_get_expr(unbrace(rep))); }

// The leftmost (or rightmost) node along the spine that is neither braces
// nor a concatenation or fusion.
Node* spine_end(Node* r, bool first) {
  // For {{a;b[+]};d} the first end is a and the last is d. Braces are looked through on the way,
  // so the result is not itself a braced node.
  while (r != nullptr) {
    if (has_type(r, PSL_SERE)) r = node_get_left(r);
    else if (has_type(r, PSL_SERECONCAT) || has_type(r, PSL_SEREFUSION)) r = first ? node_get_left(r) : node_get_right(r);
    else return r;
  }
  return nullptr;
}

// The two operands of the "|" compound reached through braces and compounds.
void or_operands(Node* r, Node** r1, Node** r2) {
  // Requires psl_sere_is_or(r). The loop follows the left side of compounds whose operator is not
  // "|", and without an OR below it would run into a null node.
  Node* c = unbrace(r);
  while (has_type(c, PSL_SERECOMPOUND) && !has_type(node_get_left(c), OR)) c = unbrace(node_get_left(c));
  Node* op = node_get_left(c);
  *r1 = node_get_left(op);
  *r2 = node_get_right(op);
}

Node* suffix_pass(PellumEnv* env, Node* p, char* flag);

// Drops the inner flag: the calling rule has applied anyway, so suffix_pass reports a change for
// the whole formula.
Node* pass_over(PellumEnv* env, Node* p) {
  char ignored = 0;
  return suffix_pass(env, p, &ignored);
}

// The suffix rules; null when none applies (rule 10 is the caller's).
Node* suffix_rules(PellumEnv* env, Node* p, int op, Node* r, Node* c, bool* memo) {
  // r is the premise after SERE normalisation and u the same without braces. The order of the
  // rules matters: cheap and exact cases come first, and the general splits at the end take what
  // is left. Clearing memo tells the caller not to store the result.
  NodeMgr* nm = nodes_of(env);
  const bool conj = op == PSL_DIAMONDMINUSGT;
  Node* u = unbrace(r);
  *memo = true;
  if (psl_node_is_repeated_sere_star_zero(u)) {
    *memo = false;
    // The premise matches just the empty word, so no cycle exists at which c could be due: |->
    // holds trivially and <>-> cannot hold.
    return conj ? psl_new_false(nm) : psl_new_true(nm);
  }
  if (psl_node_is_propositional_sere(r) || (u != nullptr && !psl_node_is_sere(u) && psl_node_is_propositional(u))) {
    *memo = false;
    // A one-letter match ends in the cycle where it starts, so c is due at once: {a} |-> c becomes
    // a -> c, and {a} <>-> c becomes a & c.
    return join(nm, op, u, c);
  }
  if (psl_sere_has_element(r, true)) {
    Node* e = psl_sere_first_element(r);
    Node* rest = psl_sere_remove_element(nm, r, e, true);
    // If the rest could be empty, e alone would be a match and c would be due in its cycle too,
    // which the formula below would miss.
    if (rest != nullptr && !psl_sere_accepts_empty(rest)) {
      Node* f = pass_over(env, S(nm, op, rest, c));
      // After a concatenation the rest starts one cycle later, after a fusion in the same cycle:
      // {a;b} |-> c gives a -> X!(b -> c), while {a:b} |-> c gives a -> (b -> c).
      if (psl_sere_element_join(r, e, true) == PSL_SERECONCAT) f = Xs(nm, f);
      return join(nm, op, unbrace(e), f);
    }
  }
  if (psl_sere_is_or(r)) {
    Node *r1, *r2;
    or_operands(r, &r1, &r2);
    Node* l = pass_over(env, S(nm, op, r1, c));
    Node* o = pass_over(env, S(nm, op, r2, c));
    // Under |-> the matches of both alternatives oblige c, hence the conjunction; under <>-> one
    // match of either is enough.
    return conj ? psl_make_or(nm, l, o) : psl_make_and(nm, l, o);
  }
  if (psl_sere_starts_with_plus(r, true)) {
    Node* e = spine_end(r, true);
    Node* g = psl_sere_remove_element(nm, r, e, true);
    // A g that accepts the empty word would make c due at the end of the x run itself, so such
    // premises are left to other rules.
    if (psl_sere_element_join(r, e, true) == PSL_SERECONCAT && g != nullptr && !psl_sere_accepts_empty(g)) {
      Node* x = repeated_operand(e);
      Node* m = pass_over(env, S(nm, op, g, c));
      // For {x[+];g} |-> c let m be g |-> c. After the first x, m must hold in the next cycle and
      // go on holding one cycle beyond each further x, which is !x RELEASES m. With x at cycles 0
      // and 1 but not at 2, m is due at 1 and 2. Under <>-> one such cycle has to exist, hence
      // until!.
      Node* result =
          conj ? psl_make_and(nm, x, Xs(nm, psl_new_node(nm, PSL_UNTILBANG, x, m)))
               : psl_make_implies(nm, x, Xs(nm, psl_new_node(nm, RELEASES, psl_make_not(nm, x), m)));
      // Stored here already, so memo is cleared to spare the caller a second insertion.
      suffix_op_memo_insert(env, p, result);
      *memo = false;
      return result;
    }
  }
  if (psl_sere_has_star_element(r, true) && !psl_sere_accepts_empty(r)) {
    Node* s = psl_sere_first_star_element(r);
    // A premise that is nothing but the star has no remainder to continue with, and a fused star
    // shares its last cycle with what follows; neither fits the form below.
    if (s != r && psl_sere_element_join(r, s, true) == PSL_SERECONCAT) {
      Node* e = psl_sere_remove_element(nm, r, s, true);
      Node* x = repeated_operand(s);
      Node* l = pass_over(env, S(nm, op, e, c));
      // Zero iterations are allowed, so the remainder may start in the current cycle. Unlike the
      // rule for x[+] there is no leading x and no X!: {x[*];g} |-> c becomes !x RELEASES (g |->
      // c).
      return conj ? psl_new_node(nm, PSL_UNTILBANG, x, l) : psl_new_node(nm, RELEASES, psl_make_not(nm, x), l);
    }
  }
  if (has_type(u, PSL_SERECONCAT)) {
    Node* r1 = node_get_left(u);
    Node* r2 = node_get_right(u);
    // Both sides need at least one cycle, as the X! below counts from the last cycle of r1 to the
    // first of r2.
    if (!psl_sere_accepts_empty(r1) && !psl_sere_accepts_empty(r2)) {
      Node* t = pass_over(env, S(nm, op, r2, c));
      // The right part is rewritten first and becomes the consequence of the left: {r1;r2} |-> c
      // turns into r1 |-> X!(r2 |-> c).
      return pass_over(env, S(nm, op, r1, Xs(nm, t)));
    }
    if (psl_node_is_propositional_star(r2) && is_uncounted_star(r2) && !psl_sere_accepts_empty(r)) {
      Node* x = repeated_operand(r2);
      // With r1;x[*] a match ends where r1 ends and again after each following x. Under |-> c must
      // hold from there until the next cycle has no x, so (X! !x) RELEASES c. If x holds for two
      // cycles after r1, c is due three times. Under <>-> one of these cycles suffices.
      Node* g = conj ? psl_new_node(nm, PSL_UNTILBANG, Xs(nm, x), c)
                     : psl_new_node(nm, RELEASES, Xs(nm, psl_make_not(nm, x)), c);
      return pass_over(env, S(nm, op, r1, g));
    }
  }
  if (has_type(u, PSL_SEREFUSION)) {
    // The two sides of a fusion share a cycle, so the right part becomes the consequence of the
    // left without X!.
    Node* g = pass_over(env, S(nm, op, node_get_right(u), c));
    return pass_over(env, S(nm, op, node_get_left(u), g));
  }
  return nullptr;
}

Node* suffix_pass(PellumEnv* env, Node* p, char* flag) {
  *flag = 0;
  // Identifiers can be compound nodes; they are returned whole so that their parts are not
  // rewritten as formulas.
  if (p == nullptr || psl_node_is_leaf(p) || psl_node_is_id(p)) return p;
  if (Node* m = suffix_op_memo_lookup(env, p)) {
    // A stored pass result that still differs from p asks for another pass.
    *flag = m != p ? 1 : 0;
    return m;
  }
  NodeMgr* nm = nodes_of(env);
  const int t = node_get_type(p);
  if (!is_suffix(p)) {
    char fl = 0, fr = 0;
    // Children first, then the node itself through the simplifying constructors, so that constants
    // produced by the rules can fold on the way up.
    Node* l = suffix_pass(env, node_get_left(p), &fl);
    Node* r = suffix_pass(env, node_get_right(p), &fr);
    *flag = fl || fr ? 1 : 0;
    Node* result = nullptr;
    switch (t) {
      case IMPLIES: result = psl_make_implies(nm, l, r); break;
      case OR: result = psl_make_or(nm, l, r); break;
      case AND: result = psl_make_and(nm, l, r); break;
      // A NOT without operand is the strong mark and is passed through unchanged.
      case NOT: result = l == nullptr ? p : psl_make_not(nm, l); break;
      default: result = psl_new_node(nm, t, l, r); break;
    }
    suffix_op_memo_insert(env, p, result);
    return result;
  }
  if (t == PSL_PIPEEQGT) unexpected_nonoverlapping(env, "PSL_suffix_operators_rewrite_1");
  Node* c = consequence_of(p);
  // Normalised before the rules are tried, since they look for single elements along the spine,
  // and counted repetitions or conjunctions would hide these.
  Node* r = PSL_sere_rewrite(env, premise_of(p));
  bool memo = true;
  Node* result = suffix_rules(env, p, t, r, c, &memo);
  if (result != nullptr) {
    *flag = 1;
    // The rules carry c over without rewriting it; the raised flag makes the caller run another
    // pass, which can then reach it.
    if (memo) suffix_op_memo_insert(env, p, result);
    return result;
  }
  char fc = 0;
  // No rule fits this premise, so the operator stays and just its consequence is rewritten. A
  // change is reported for a normalised premise as well, which gives the new formula its own entry
  // in the next pass.
  Node* c2 = suffix_pass(env, c, &fc);
  result = S(nm, t, r, c2);
  *flag = fc != 0 || r != premise_of(p) ? 1 : 0;
  suffix_op_memo_insert(env, p, result);
  return result;
}

// fresh(key): the variable the environment keeps for the key, or a new one;
// appended to the caller's list in core form either way.
Node* fresh(PellumEnv* env, Node* key, std::vector<Node*>* vars) {
  // The same key yields the same variable on later runs, so repeated rewriting of a term gives the
  // same formula.
  Node* v = sonf_var_memo_lookup(env, key);
  if (v == nullptr) {
    v = PslNormalize_date_make_new_variable(env);
    sonf_var_memo_insert(env, key, v);
  }
  // Appended on a memo hit too, because each run has to declare the variables it uses, including
  // those made by earlier ones.
  vars->push_back(PslNode_convert_id(env, v, PSL2CORE));
  return v;
}

Node* key_pair(NodeMgr* nm, Node* term, int i) {
  // The GOTO node is merely a key and never part of a formula. The number keeps the two variables
  // of one term apart, and the pair differs from the bare term that the fusion rule uses as key.
  return NodeMgr_find_node(nm, GOTO, term, psl_new_number(nm, i));
}

Node* sonf_pass(PellumEnv* env, Node* p, std::vector<Node*>* vars, char* flag);

Node* sonf_rules(PellumEnv* env, Node* p, std::vector<Node*>* vars, char* flag) {
  NodeMgr* nm = nodes_of(env);
  // Relies on the shape always(b -> S(r, c)) with b and c propositional, which sonf_pass checks
  // before calling.
  Node* imp = node_get_left(p);
  Node* b = node_get_left(imp);
  Node* s = node_get_right(imp);
  const int op = node_get_type(s);
  if (op == PSL_PIPEEQGT) unexpected_nonoverlapping(env, "PSL_sonf_rewrite_1");
  const bool conj = op == PSL_DIAMONDMINUSGT;
  Node* r = premise_of(s);
  Node* c = consequence_of(s);
  Node* u = unbrace(r);
  auto pass = [&](Node* f) { return sonf_pass(env, f, vars, flag); };
  // Built without simplification, so that it stays a SONF term.
  auto term = [&](Node* lhs, int kind, Node* sere, Node* rhs) {
    return A(nm, psl_new_node(nm, IMPLIES, lhs, S(nm, kind, sere, rhs)));
  };
  *flag = 1;
  if (psl_node_is_propositional_sere(r) || (u != nullptr && !psl_node_is_sere(u) && psl_node_is_propositional(u)))
    return A(nm, psl_make_implies(nm, b, join(nm, op, u, c)));
  if (has_type(u, PSL_SEREFUSION)) {
    // v marks the cycle that both sides share: a match of the left side started by b ends in v,
    // and v starts the right side in that same cycle. One variable is enough because no cycle lies
    // between them.
    Node* v = fresh(env, p, vars);
    return psl_make_and(nm, pass(term(b, op, node_get_left(u), v)), pass(term(v, op, node_get_right(u), c)));
  }
  if (has_type(u, PSL_SERECONCAT) && !psl_sere_accepts_empty(node_get_left(u)) &&
      !psl_sere_accepts_empty(node_get_right(u))) {
    Node* p1 = fresh(env, key_pair(nm, p, 1), vars);
    Node* p2 = fresh(env, key_pair(nm, p, 2), vars);
    // p1 marks the last cycle of the left side and p2 the first of the right, so the link moves on
    // by one cycle. For b at cycle 0 and a left side two cycles long, p1 holds at 1 and p2 at 2.
    Node* link = A(nm, psl_make_implies(nm, p1, Xs(nm, p2)));
    return psl_make_and(nm, link,
                        psl_make_and(nm, pass(term(b, op, node_get_left(u), p1)), pass(term(p2, op, node_get_right(u), c))));
  }
  if (psl_sere_is_or(r)) {
    Node *r1, *r2;
    or_operands(r, &r1, &r2);
    Node* p1 = fresh(env, key_pair(nm, p, 1), vars);
    Node* p2 = fresh(env, key_pair(nm, p, 2), vars);
    // Under <>-> one alternative is enough, but which one may differ from cycle to cycle; p1 and
    // p2 record the choice and start their own terms. Under |-> both alternatives are started by b
    // directly.
    if (conj)
      return psl_make_and(nm, A(nm, psl_make_implies(nm, b, psl_make_or(nm, p1, p2))),
                          psl_make_and(nm, pass(term(p1, op, r1, c)), pass(term(p2, op, r2, c))));
    return psl_make_and(nm, pass(term(b, op, r1, c)), pass(term(b, op, r2, c)));
  }
  // A repetition under an implication: Q marks where an iteration of x
  // starts, P where one ends (c must hold there, and the next iteration
  // starts one cycle later). The empty match of x[*] asks for nothing.
  const bool star = is_uncounted_star(u) && !psl_sere_accepts_empty(psl_node_sere_repeated_get_expr(u));
  if (!conj && (star || psl_node_is_repeated_sere_plus(u))) {
    Node* x = psl_node_sere_repeated_get_expr(u);
    // A repetition written without an operand repeats any letter, so TRUE stands in for it.
    x = x == nullptr ? braces(nm, psl_new_true(nm)) : braces(nm, x);
    Node* end = fresh(env, key_pair(nm, p, 1), vars);
    Node* start = fresh(env, key_pair(nm, p, 2), vars);
    // Take x as {a;d} and b at cycle 0: start holds at 0, and if a holds at 0 and d at 1, end
    // holds at 1. Then c is due at 1 and the next iteration starts at 2.
    Node* links = psl_make_and(nm, A(nm, psl_make_implies(nm, b, start)),
                               psl_make_and(nm, A(nm, psl_make_implies(nm, end, c)),
                                            A(nm, psl_make_implies(nm, end, Xs(nm, start)))));
    return psl_make_and(nm, links, pass(term(start, PSL_PIPEMINUSGT, x, end)));
  }
  // Other repetitions (and every repetition under <>->, whose iterations
  // must end) stay for the observer automata.
  if (psl_node_is_repeated_sere_star_zero(u)) return conj ? A(nm, psl_make_not(nm, b)) : psl_new_true(nm);
  *flag = 0;
  return p;
}

Node* sonf_pass(PellumEnv* env, Node* p, std::vector<Node*>* vars, char* flag) {
  *flag = 0;
  if (p == nullptr || psl_node_is_leaf(p) || psl_node_is_id(p)) return p;
  if (opt_verbose_level_above(env, 2)) {
    const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), p));
    Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "--- %s: rewriting formula %s\n", "PSL_sonf_rewrite_1",
               text != nullptr ? text.get() : "");
  }
  // Rewriting a term yields a conjunction of terms and links, so descending through AND is enough
  // to find what later passes can still split. Anything else that is no SONF term is returned
  // unchanged.
  if (node_get_type(p) == AND) {
    char fl = 0, fr = 0;
    Node* l = sonf_pass(env, node_get_left(p), vars, &fl);
    Node* r = sonf_pass(env, node_get_right(p), vars, &fr);
    *flag = fl || fr ? 1 : 0;
    return psl_make_and(nodes_of(env), l, r);
  }
  if (!psl_is_sonf_term(p)) return p;
  return sonf_rules(env, p, vars, flag);
}

// The derived operators the negation normal form does not know: before in
// its four forms, until with overlap, and the ranged and event next forms.
bool is_derived(int t) {
  // The ranges depend on the numeric order of the node types: a type added between the two ends of
  // a range would count as derived.
  return (t >= PSL_NEXT_EVENT_ABANG && t <= PSL_NEXT_E) || (t >= PSL_BEFOREBANG && t <= PSL_BEFORE_) ||
         t == PSL_UNTILBANG_ || t == PSL_UNTIL_;
}

Node* expand_derived(PellumEnv* env, Node* p) {
  if (p == nullptr || psl_node_is_leaf(p) || psl_node_is_id(p)) return p;
  NodeMgr* nm = nodes_of(env);
  // Written with until, X! and always (their operands have no SERE).
  if (is_derived(node_get_type(p)) && psl_node_is_sere_free_ltl(p))
    return psl_node_convert_pslltl_to_ltl(env, p, PSL2PSL);
  if (has_type(p, PSL_PIPEEQGT)) {
    // r |=> c starts c one cycle after the match, so a final TRUE letter lengthens the premise by
    // that cycle: {a;b} |=> c becomes {{a;b};{TRUE}} |-> c.
    Node* premise = psl_new_node(nm, PSL_SERECONCAT, premise_of(p), braces(nm, psl_new_true(nm)));
    Node* pair = psl_new_node(nm, COLON, braces(nm, premise), expand_derived(env, consequence_of(p)));
    // The mark on the right child is carried over, so the operator keeps its strength.
    return psl_new_node(nm, PSL_PIPEMINUSGT, pair, node_get_right(p));
  }
  // A SERE is returned whole; the temporal operators handled here are looked for outside it.
  if (psl_node_is_sere(p)) return p;
  return psl_new_node(nm, node_get_type(p), expand_derived(env, node_get_left(p)),
                      expand_derived(env, node_get_right(p)));
}

}  // namespace

// Both tables are reached by name through the same functions, so the names must stay different. A
// null answer is taken as "not stored" by the passes.
Node* suffix_op_memo_lookup(PellumEnv* env, Node* key) {
  return static_cast<Node*>(Sugar_memo_hash_lookup(env, key, kSuffixMemo));
}
void suffix_op_memo_insert(PellumEnv* env, Node* key, Node* value) {
  Sugar_memo_hash_insert(env, key, value, kSuffixMemo);
}
void suffix_op_memo_init(PellumEnv* env) { Sugar_memo_hash_init(env, kSuffixMemo); }
void suffix_op_memo_quit(PellumEnv* env) { Sugar_memo_hash_quit(env, kSuffixMemo); }
Node* sonf_var_memo_lookup(PellumEnv* env, Node* key) {
  return static_cast<Node*>(Sugar_memo_hash_lookup(env, key, kVarMemo));
}
void sonf_var_memo_insert(PellumEnv* env, Node* key, Node* value) { Sugar_memo_hash_insert(env, key, value, kVarMemo); }
void sonf_var_memo_init(PellumEnv* env) { Sugar_memo_hash_init(env, kVarMemo); }
void sonf_var_memo_quit(PellumEnv* env) { Sugar_memo_hash_quit(env, kVarMemo); }

// Performs one pass; callers repeat it until *changed is 0, as a result may contain formulas that
// a rule has not yet seen.
Node* PSL_suffix_operators_rewrite_1(PellumEnv* env, Node* formula, char* changed) {
  return suffix_pass(env, formula, changed);
}

Node* PSL_sonf_rewrite_1(PellumEnv* env, Node* formula, std::vector<Node*>* new_vars, char* changed) {
  return sonf_pass(env, formula, new_vars, changed);
}

// Returned in PSL form, ready to be used inside formulas; fresh converts it to core form for the
// declaration list.
Node* PslNormalize_date_make_new_variable(PellumEnv* env) {
  const std::string name = std::string("__date07_P").append(std::to_string(++PellumEnv_counter(env, kDateCounter)));
  return PslNode_convert_id(env, Compile_make_atom(env, name.c_str()), PSL2PSL);
}

// always(b -> {a;d} |-> c) qualifies, always({a} |-> c) does not, as it lacks the implication. The
// consequence must be propositional, so nested suffix operators are refused. A null formula gives
// false.
bool psl_is_sonf_term(Node* f) {
  if (!has_type(f, OP_GLOBAL) && !has_type(f, PSL_ALWAYS)) return false;
  Node* imp = node_get_left(f);
  if (!has_type(imp, IMPLIES) || !psl_node_is_propositional(node_get_left(imp))) return false;
  Node* s = node_get_right(imp);
  return is_suffix(s) && psl_node_is_propositional(consequence_of(s));
}

bool psl_sere_starts_with_plus(Node* sere, bool first) {
  Node* e = spine_end(sere, first);
  if (!psl_node_is_repeated_sere_plus(e)) return false;
  Node* x = psl_node_sere_repeated_get_expr(e);
  // The operand must be propositional because the rule for x[+] tests x cycle by cycle; {a;b}[+]
  // is therefore refused, and so is a repetition without an operand.
  return x != nullptr && psl_node_is_propositional(unbrace(x));
}

Node* Sonf_expand_derived_operators(PellumEnv* env, Node* formula) { return expand_derived(env, formula); }

void PSL_sonf_extract_sonf_ltl(PellumEnv* env, Node* p, std::vector<Node*>* ltl, std::vector<Node*>* sonf) {
  if (p == nullptr || has_type(p, TRUEEXP)) return;  // a TRUE conjunct states nothing
  // Tested before the general case below, since a SONF term is itself an always formula and would
  // otherwise be taken for LTL.
  if (psl_is_sonf_term(p)) {
    sonf->push_back(p);
  } else if (has_type(p, AND)) {
    PSL_sonf_extract_sonf_ltl(env, node_get_left(p), ltl, sonf);
    PSL_sonf_extract_sonf_ltl(env, node_get_right(p), ltl, sonf);
  } else if (has_type(p, OP_GLOBAL) || has_type(p, PSL_ALWAYS)) {
    // Converted to core form here, since these constraints are later joined with core formulas and
    // printed.
    ltl->push_back(psl_node_convert_pslltl_to_ltl(env, p, PSL2CORE));
  } else {
    StreamMgr_print_error(streams_of(env), "--- %s: unexpected PSL operator %d \n", "PSL_sonf_extract_sonf_ltl",
                          node_get_type(p));
    // The passes produce conjunctions of always formulas, so another operator at the top means
    // that an earlier step was left out or gave an unexpected result.
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "PSL_sonf_extract_sonf_ltl");
  }
}
