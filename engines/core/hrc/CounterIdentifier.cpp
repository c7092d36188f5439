// Counter identification over the module hierarchy.
//
// Each instance is visited depth first. Its candidates (by name prefix, by
// a variable file, or from the pairs of a limit list) must have an init
// assignment to the zero word of their width, and, outside list mode, a
// next assignment of the saturating shape
//   case c : 0; v < L : v + 1; TRUE : L; esac
// read on the right-hand side flattened with defines expanded, where L is a
// word constant; the counter then counts while !c. In list mode the limit
// comes from the list and the shape is not examined.
#include "engines/core/hrc/HrcCounter.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/hrc/HrcCounterInt.h"
#include "engines/core/hrc/HrcNames.h"

// ---------------------------------------------------------------------------
// HrcCounter

HrcCounter* HrcCounter_create(PellumEnv* env) {
  // Just the environment is set here. The identification fills in the rest step by step, so most
  // getters are meaningful only for a counter that passed both the init and the next check.
  auto* self = new HrcCounter();
  self->env = env;
  return self;
}

void HrcCounter_destroy(HrcCounter* self) { delete self; }
HrcNode* HrcCounter_get_instance(const HrcCounter* self) { return self->instance; }
Node* HrcCounter_get_var(const HrcCounter* self) { return self->var; }
// A declaration node has the variable's name on its left and its type on its right; the name is
// local to the instance.
Node* HrcCounter_get_name(const HrcCounter* self) { return node_get_left(self->var); }
int HrcCounter_get_limit_value(const HrcCounter* self) { return self->limit_value; }
int HrcCounter_get_width(const HrcCounter* self) { return self->width; }
Node* HrcCounter_get_limit_expr(const HrcCounter* self) { return self->limit_expr; }
Node* HrcCounter_get_enabled(const HrcCounter* self) { return self->enabled; }
Node* HrcCounter_get_enabled_name(const HrcCounter* self) { return self->enabled_name; }
void HrcCounter_set_enabled_name(HrcCounter* self, Node* name) { self->enabled_name = name; }
Node* HrcCounter_get_expired(const HrcCounter* self) { return self->expired; }
// The constraint is a pair of the assignment and its kind, so the left part is the assignment
// itself. The pointer must have been set by the init check.
Node* HrcCounter_get_init_assign(const HrcCounter* self) { return node_get_left(self->init_constraint); }
Node* HrcCounter_get_next_assign(const HrcCounter* self) { return node_get_left(self->next_constraint); }

Node* hrc_word(PellumEnv* env, uint64_t value, int width) {
  // The node keeps a pointer to the word number in its left child; word_of reads it back the same
  // way. Looking the node up through the manager gives equal constants the same node.
  WordNumber* w = WordNumberMgr_integer_to_word_number(PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR), value, width);
  return NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), NUMBER_UNSIGNED_WORD, node_from_ptr(w), nullptr);
}

Node* HrcCounter_get_zero(const HrcCounter* self) { return hrc_word(self->env, 0, self->width); }
Node* HrcCounter_get_one(const HrcCounter* self) { return hrc_word(self->env, 1, self->width); }
Node* HrcCounter_get_limit_word(const HrcCounter* self) {
  // Widening through a signed 64-bit type keeps the sign of a negative limit, which list mode can
  // produce from a signed word.
  return hrc_word(self->env, static_cast<uint64_t>(static_cast<int64_t>(self->limit_value)), self->width);
}

// Rebuilds the saturating case expression from the inside out: the TRUE branch first, then the
// counting branch, then the reset. With a limit of 5, an enabled counter goes from 4 to 5 and then
// stays at 5; when not enabled it returns to 0.
Node* HrcCounter_get_saturated_next(const HrcCounter* self) {
  ExprMgr* em = PellumEnv_get<ExprMgr>(self->env, ENV_EXPR_MANAGER);
  NodeMgr* nm = PellumEnv_get<NodeMgr>(self->env, ENV_NODE_MGR);
  Node* k = HrcCounter_get_name(self);
  Node* limit = self->limit_expr;
  // The chain of branches ends in a failure node, the marker for a case that no condition covers.
  // The TRUE branch in front of it means that it is not reached.
  Node* last = NodeMgr_find_node(nm, CASE, NodeMgr_find_node(nm, COLON, ExprMgr_true(em), limit),
                                 ErrorMgr_make_failure(PellumEnv_get<ErrorMgr>(self->env, ENV_ERROR_MANAGER),
                                                       "case conditions are not exhaustive", 1, 1));
  Node* counting = NodeMgr_find_node(
      nm, CASE, NodeMgr_find_node(nm, COLON, ExprMgr_lt(em, k, limit), ExprMgr_plus(em, k, HrcCounter_get_one(self))),
      last);
  return NodeMgr_find_node(
      nm, CASE, NodeMgr_find_node(nm, COLON, ExprMgr_not(em, self->enabled), HrcCounter_get_zero(self)), counting);
}

void HrcCounter_print(const HrcCounter* self, std::FILE* out) {
  PellumEnv* env = self->env;
  auto text = [&](Node* n) { return hrc_node_text(env, n); };
  std::fprintf(out, "Instance name: %s", text(HrcNode_get_instance_name(self->instance)).c_str());
  std::fprintf(out, "\nCounter: %s", text(HrcCounter_get_name(self)).c_str());
  std::fprintf(out, "\nLimit value: %d - Limit width: %d\n", self->limit_value, self->width);
  std::fprintf(out, "Limit expression: %s", text(self->limit_expr).c_str());
  std::fprintf(out, "\nEnabled expression: %s", text(self->enabled).c_str());
  std::fprintf(out, "\nExpired expression: %s", text(self->expired).c_str());
  // Both constraints are dereferenced below, so printing is for counters that were fully
  // identified.
  Node* init = HrcCounter_get_init_assign(self);
  std::fprintf(out, "\nInit constraint: %s := %s", text(node_get_left(init)).c_str(), text(node_get_right(init)).c_str());
  Node* next = HrcCounter_get_next_assign(self);
  std::fprintf(out, "\nNext constraint: %s := %s\n", text(node_get_left(next)).c_str(),
               text(node_get_right(next)).c_str());
}

// ---------------------------------------------------------------------------
// CounterIdentifier

namespace {

// The settings of one identification pass, handed down the recursion. A null names set selects
// candidates by prefix; otherwise list_mode tells whether its elements are plain names or pairs of
// a name and a limit. The output stream is null unless verbose is set.
struct Run {
  CounterIdentifier* id;
  PellumEnv* env;
  SymbTable* st;
  NodeMgr* nm;
  ExprMgr* em;
  Set* names;
  bool list_mode;
  bool verbose;
  std::FILE* out;
};

// Names are compared by pointer throughout, so both sides have to be normalized first; otherwise
// equal names held in different nodes would not match.
Node* normalize(PellumEnv* env, Node* n) {
  return MasterNormalizer_normalize_node(PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER), n);
}

WordNumber* word_of(Node* constant) {
  if (constant == nullptr) return nullptr;
  const int t = node_get_type(constant);
  // Anything but a word constant gives null, which the callers treat as "not a word".
  if (t != NUMBER_UNSIGNED_WORD && t != NUMBER_SIGNED_WORD) return nullptr;
  return node_to_ptr<WordNumber>(node_get_left(constant));
}

WordNumber* eval_word(Run& r, Node* expr, Node* context) {
  if (expr == nullptr) return nullptr;
  Node* value = nullptr;
  // Evaluation can raise an error, for instance on an expression that is not constant. Catching it
  // here turns that into a plain mismatch, so one odd assignment does not stop the whole search.
  if (!ErrorMgr_catch(PellumEnv_get<ErrorMgr>(r.env, ENV_ERROR_MANAGER),
                      [&] { value = Compile_eval_to_constant(r.st, expr, context); })) {
    return nullptr;
  }
  return word_of(value);
}

bool is_word_value(WordNumber* w, uint64_t value, int width) {
  // The width has to agree as well as the value: a 4-bit zero is not accepted as the initial value
  // of an 8-bit variable.
  return w != nullptr && WordNumber_get_width(w) == width && WordNumber_get_unsigned_value(w) == value;
}

// The flattened name stripped of the node's context, or null when it is not
// a name of the node.
Node* local_name(Run& r, Node* expr, Node* context) {
  Node* flat = Compile_flatten_expr_expanding_defines(r.st, expr, context);
  // In the context a.b the name x flattens to the pair (a.b, x) and gives x. An assignment to
  // sub.x flattens to a left part a.b.sub, which is another context, so it yields null and belongs
  // to no candidate here.
  if (flat == nullptr || node_get_type(flat) != DOT || node_get_left(flat) != context) return nullptr;
  return normalize(r.env, node_get_right(flat));
}

Node* find_state_var(HrcNode* node, Node* name, PellumEnv* env) {
  for (OlistIter it = HrcNode_get_state_variables(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    auto* var = static_cast<Node*>(OlistIter_element(it));
    // Returns the declaration and not the name, since declarations are what the identifier later
    // uses as keys. The name passed in must already be normalized.
    if (normalize(env, node_get_left(var)) == name) return var;
  }
  return nullptr;
}

// The (condition, value) branches of a case expression.
std::vector<std::pair<Node*, Node*>> branches_of(Node* f) {
  std::vector<std::pair<Node*, Node*>> out;
  // Walks down the right-hand chain. The usual failure node at the end is no case node and stops
  // the loop, so "case c : 0; v < L : v + 1; TRUE : L; esac" gives three pairs in their written
  // order.
  while (f != nullptr && (node_get_type(f) == CASE || node_get_type(f) == IFTHENELSE)) {
    Node* colon = node_get_left(f);
    if (colon == nullptr || node_get_type(colon) != COLON) break;
    out.emplace_back(node_get_left(colon), node_get_right(colon));
    f = node_get_right(f);
  }
  return out;
}

// Tracks one variable through the two checks. The counter object belongs to the identifier, not to
// this struct, so candidates can be copied and dropped freely.
struct Candidate {
  HrcCounter* counter;
  Node* limit = nullptr;  // list mode
  bool init_ok = false;
  bool next_ok = false;
};

std::string names_text(Run& r, const std::vector<Node*>& names) {
  std::string text;
  for (Node* n : names) text += (text.empty() ? "" : ", ") + hrc_node_text(r.env, n);
  return text;
}

void print_list(Run& r, const std::vector<Node*>& names) {
  if (names.empty()) return;
  std::fprintf(r.out, "%s\n", names_text(r, names).c_str());
}

std::vector<Candidate> candidates_of(Run& r, HrcNode* node, Node* context) {
  std::vector<Candidate> out;
  auto add = [&](Node* var, Node* limit) {
    Candidate c;
    c.counter = HrcCounter_create(r.env);
    // Every counter is recorded with its owner at creation, including those that later fail a
    // check, so all are released together with the identifier.
    r.id->owned.push_back(c.counter);
    c.counter->var = var;
    c.counter->instance = node;
    c.limit = limit;
    out.push_back(c);
  };
  if (r.names == nullptr) {
    for (OlistIter it = HrcNode_get_state_variables(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
      auto* var = static_cast<Node*>(OlistIter_element(it));
      const std::string name = hrc_node_text(r.env, node_get_left(var));
      // Declarations without a type on the right are passed over. A name shorter than the prefix
      // simply does not match.
      if (node_get_right(var) != nullptr && name.compare(0, r.id->prefix.size(), r.id->prefix) == 0) add(var, nullptr);
    }
    return out;
  }
  for (Set_Iterator_t it = Set_first_iter(r.names); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    auto* element = static_cast<Node*>(Set_get_member(r.names, it));
    if (!r.list_mode) {
      Node* name = Compile_join_context(r.env, nullptr, element);
      // The set holds the names for the whole hierarchy, so a name from another instance is
      // skipped without a message; it gets its turn when that instance is visited.
      if (node_get_type(name) != DOT || node_get_left(name) != context) continue;
      Node* var = find_state_var(node, normalize(r.env, node_get_right(name)), r.env);
      if (var != nullptr) {
        add(var, nullptr);
      } else if (r.verbose) {
        // The context matches but the instance has no such state variable. This is reported in
        // verbose runs only, unlike the list mode case below, which is reported in both.
        StreamMgr_print_error(streams_of(r.env), "Variable %s not found in %s\n", hrc_node_text(r.env, name).c_str(),
                              hrc_node_text(r.env, context).c_str());
      }
      continue;
    }
    // An element of the limit list is a pair with the counter's full name on the left and its
    // limit on the right. The limit is stored unchecked and tested later by the next check.
    Node* name = Compile_flatten_expr_expanding_defines(r.st, node_get_left(element), nullptr);
    if (name == nullptr || node_get_type(name) != DOT || node_get_left(name) != context) continue;
    Node* var = find_state_var(node, normalize(r.env, node_get_right(name)), r.env);
    if (var != nullptr) {
      add(var, node_get_right(element));
    } else {
      StreamMgr_print_error(streams_of(r.env), "Candidate counter %s not found in %s\n",
                            hrc_node_text(r.env, name).c_str(), hrc_node_text(r.env, context).c_str());
    }
  }
  return out;
}

Candidate* candidate_named(std::vector<Candidate>& cands, Node* name, PellumEnv* env) {
  // The null test lets callers pass the result of local_name directly, including for assignments
  // to names outside this instance.
  if (name == nullptr) return nullptr;
  for (Candidate& c : cands) {
    if (normalize(env, HrcCounter_get_name(c.counter)) == name) return &c;
  }
  return nullptr;
}

// counter_identifier_check_init.
void counter_identifier_check_init(Run& r, HrcNode* node, Node* context, std::vector<Candidate>& cands) {
  NodeMgr* nm = r.nm;
  for (OlistIter it = HrcNode_get_init_assigns(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    auto* assign = static_cast<Node*>(OlistIter_element(it));
    Candidate* c = candidate_named(cands, local_name(r, node_get_left(assign), context), r.env);
    if (c == nullptr) continue;
    // The symbol table knows variables by their full names, so the local name is joined with the
    // instance's context before the type is asked for.
    SymbType* type = SymbTable_get_var_type(r.st, Compile_join_context(r.env, context, HrcCounter_get_name(c->counter)));
    if (type == nullptr || !SymbType_is_word(type)) continue;
    const int width = SymbType_get_word_width(type);
    // The right-hand side may be any expression that evaluates to zero, such as a define, as long
    // as it has the width of the variable.
    if (!is_word_value(eval_word(r, node_get_right(assign), context), 0, width)) continue;
    c->counter->width = width;
    // The assignment is paired with its kind; the getters and the printing code take the left part
    // of this pair.
    c->counter->init_constraint = NodeMgr_new_node(nm, CONS, assign, node_from_int(ASSIGN));
    c->init_ok = true;
  }
}

// The first condition of a right-hand side as written (through a define).
Node* first_condition(Run& r, Node* rhs, Node* context) {
  // Works on the text as the user wrote it, so that the enabling condition keeps its own names and
  // defines. Just one define is opened, when the whole right-hand side is its name.
  const int t = node_get_type(rhs);
  if (t == ATOM || t == DOT) {
    Node* full = Compile_join_context(r.env, context, rhs);
    if (SymbTable_is_symbol_define(r.st, full)) rhs = SymbTable_get_define_body(r.st, full);
  }
  std::vector<std::pair<Node*, Node*>> b = branches_of(rhs);
  // If the written form shows no case, for example because a define leads to another define, the
  // fully expanded form is used and the condition comes out in flattened names.
  if (b.empty()) b = branches_of(Compile_flatten_expr_expanding_defines(r.st, rhs, context));
  return b.empty() ? nullptr : b[0].first;
}

// Whether the flattened right-hand side has the saturating shape; the limit
// constant when it has.
Node* saturating_limit(Run& r, Node* f, Node* context, Node* name, int width) {
  // For a 4-bit v with the limit 9, the accepted shape is "case c : 0; v < 9 : v + 1; TRUE : 9;
  // esac", and the result is the constant 9. The match is by form: "9 > v" and "1 + v" are refused
  // although they mean the same.
  std::vector<std::pair<Node*, Node*>> b = branches_of(f);
  if (b.size() < 3) return nullptr;
  // The first branch is the reset and must give zero in the counter's width. Its condition is not
  // examined; it becomes the negated enabling condition.
  if (!is_word_value(eval_word(r, b[0].second, nullptr), 0, width)) return nullptr;
  Node* cond = b[1].first;
  if (cond == nullptr || node_get_type(cond) != LT) return nullptr;
  Node* left = node_get_left(cond);
  // The compared variable must be this counter in this instance, in flattened form. A test on some
  // other variable is not a saturating counter.
  if (left == nullptr || node_get_type(left) != DOT || node_get_left(left) != context ||
      normalize(r.env, node_get_right(left)) != name) {
    return nullptr;
  }
  Node* limit = node_get_right(cond);
  WordNumber* lw = eval_word(r, limit, nullptr);
  if (lw == nullptr) return nullptr;
  Node* inc = b[1].second;
  // Comparing pointers is enough here, because both occurrences of the variable come from the same
  // flattened expression and identical nodes are shared.
  if (inc == nullptr || node_get_type(inc) != PLUS || node_get_left(inc) != left) return nullptr;
  if (!is_word_value(eval_word(r, node_get_right(inc), nullptr), 1, width)) return nullptr;
  if (b[2].first == nullptr || node_get_type(b[2].first) != TRUEEXP) return nullptr;
  WordNumber* last = eval_word(r, b[2].second, nullptr);
  // The limit in the last branch must equal the one in the comparison by value, so the two may be
  // written differently, one as a define and one as a literal.
  if (last == nullptr || WordNumber_get_unsigned_value(last) != WordNumber_get_unsigned_value(lw)) return nullptr;
  // The same expression was already evaluated successfully above, so this call, which is outside
  // any catch, yields the constant again.
  return Compile_eval_to_constant(r.st, limit, nullptr);
}

[[noreturn]] void invalid_limit(Run& r) {
  // Ends the run with an exit through the error manager, so callers need no path for an unusable
  // limit.
  StreamMgr_print_error(streams_of(r.env), "You specified a counter with an invalid limit type\n");
  ErrorMgr_exit(PellumEnv_get<ErrorMgr>(r.env, ENV_ERROR_MANAGER), 1);
}

// counter_identifier_check_next.
void counter_identifier_check_next(Run& r, HrcNode* node, Node* context, std::vector<Candidate>& cands) {
  for (OlistIter it = HrcNode_get_next_assigns(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    auto* assign = static_cast<Node*>(OlistIter_element(it));
    Candidate* c = candidate_named(cands, local_name(r, node_get_left(assign), context), r.env);
    // A candidate without a valid init assignment has no width yet, so it cannot be examined and
    // will be reported as missing its init constraint.
    if (c == nullptr || !c->init_ok) continue;
    HrcCounter* k = c->counter;
    Node* name = normalize(r.env, HrcCounter_get_name(k));
    Node* rhs = node_get_right(assign);
    if (r.list_mode) {
      WordNumber* w = word_of(c->limit);
      // The limit was written by the user in the list, so one that is not a word constant stops
      // the run instead of silently dropping the counter.
      if (w == nullptr) invalid_limit(r);
      k->limit_value = static_cast<int>(node_get_type(c->limit) == NUMBER_SIGNED_WORD ? WordNumber_get_signed_value(w)
                                                                                       : WordNumber_get_unsigned_value(w));
      // With the shape unexamined there is no reset condition to read off, so the counter is taken
      // as enabled whenever its next value is not zero.
      k->enabled = ExprMgr_notequal(r.em, rhs, HrcCounter_get_zero(k), nullptr);
      k->limit_expr = c->limit;
      // Uses >= because nothing shows that a counter from the list stops at its limit. The
      // recognized shape below starts at 0 and saturates, so there equality is enough.
      k->expired = ExprMgr_ge(r.em, HrcCounter_get_name(k), c->limit, nullptr);
    } else {
      // The shape is matched on the expanded form, while the condition below is taken from the
      // unexpanded right-hand side. Both are needed: one to see through defines, the other to keep
      // the names readable.
      Node* flat = Compile_flatten_expr_expanding_defines(r.st, rhs, context);
      Node* limit = saturating_limit(r, flat, context, name, k->width);
      // Leaves next_ok false, which puts the variable in the "misses next constraint" list.
      if (limit == nullptr) continue;
      Node* condition = first_condition(r, rhs, context);
      if (condition == nullptr) continue;
      k->limit_expr = limit;
      // The first branch resets the counter when its condition holds, so the counter is enabled
      // exactly while that condition is false.
      k->enabled = ExprMgr_not(r.em, condition);
      k->limit_value = static_cast<int>(WordNumber_get_unsigned_value(word_of(limit)));
      k->expired = NodeMgr_find_node(r.nm, EQUAL, HrcCounter_get_name(k), limit);
    }
    // Set last, once every other field is known, and together with next_ok it marks the counter as
    // complete.
    k->next_constraint = NodeMgr_new_node(r.nm, CONS, assign, node_from_int(ASSIGN));
    c->next_ok = true;
  }
}

// Handles one instance and then its children. The init check must come before the next check, and
// just candidates that passed both are kept.
void identify_node(Run& r, HrcNode* node) {
  Node* context = HrcNode_get_context_dot_chain(node);
  std::vector<Candidate> cands = candidates_of(r, node, context);
  counter_identifier_check_init(r, node, context, cands);
  counter_identifier_check_next(r, node, context, cands);
  std::vector<HrcCounter*> found;
  std::vector<Node*> not_named, no_init, no_next, counters;
  for (Candidate& c : cands) {
    if (c.init_ok && c.next_ok) {
      found.push_back(c.counter);
      counters.push_back(HrcCounter_get_name(c.counter));
    } else {
      (c.init_ok ? no_next : no_init).push_back(HrcCounter_get_name(c.counter));
    }
  }
  // An entry is added even when nothing was found, and before the children are visited, so the
  // results list parents ahead of their submodules.
  r.id->by_instance.emplace_back(node, found);
  if (r.verbose) {
    for (OlistIter it = HrcNode_get_state_variables(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
      auto* var = static_cast<Node*>(OlistIter_element(it));
      bool candidate = false;
      // The variables left out are those that never became candidates; the ones that failed a
      // check appear in the lists that follow.
      for (Candidate& c : cands) candidate = candidate || c.counter->var == var;
      if (!candidate) not_named.push_back(node_get_left(var));
    }
    if (context == nullptr) {
      std::fprintf(r.out, "Module: Main ");
    } else {
      std::fprintf(r.out, "Module: %s", hrc_node_text(r.env, context).c_str());
    }
    std::fprintf(r.out, "\nNot counter because of name:\n%s\n", names_text(r, not_named).c_str());
    std::fprintf(r.out, "Misses init constraint:\n");
    print_list(r, no_init);
    std::fprintf(r.out, "Misses next constraint:\n");
    print_list(r, no_next);
    std::fprintf(r.out, "Found counters:\n");
    print_list(r, counters);
    std::fprintf(r.out, "\n");
  }
  std::vector<HrcNode*> children;
  for (LinkedStackIter it = LinkedStack_first(HrcNode_get_children(node)); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    // Inserting at the front reverses the order in which the stack yields the children, and the
    // recursion then follows that reversed order.
    children.insert(children.begin(), static_cast<HrcNode*>(LinkedStackIter_element(it)));
  }
  for (HrcNode* child : children) identify_node(r, child);
}

void identify(CounterIdentifier* self, Set* names, bool list_mode, bool verbose, std::FILE* out) {
  // Earlier results are dropped but the earlier counter objects stay in the owned list, so
  // pointers from a previous pass remain valid until the identifier is destroyed.
  self->by_instance.clear();
  self->counter_vars.clear();
  Run r{self,
        self->env,
        HrcNode_get_symb_table(self->root) != nullptr ? HrcNode_get_symb_table(self->root)
                                                      : PellumEnv_get<SymbTable>(self->env, ENV_SYMB_TABLE),
        PellumEnv_get<NodeMgr>(self->env, ENV_NODE_MGR),
        PellumEnv_get<ExprMgr>(self->env, ENV_EXPR_MANAGER),
        names,
        list_mode,
        verbose,
        out};
  identify_node(r, self->root);
  for (auto& [node, counters] : self->by_instance) {
    // The set is keyed by declaration node, which is what CounterIdentifier_is_counter looks up.
    for (HrcCounter* c : counters) self->counter_vars.insert(c->var);
  }
}

}  // namespace

CounterIdentifier* CounterIdentifier_create(HrcNode* root, const char* prefix) {
  // The root also supplies the environment, so a null root is treated as a programming error.
  if (root == nullptr) PELLUM_INVALID_CODE("CounterIdentifier_create");
  auto* self = new CounterIdentifier();
  self->root = root;
  self->env = root->environment();
  // Without a prefix, names such as counter_a are the candidates when no set of names is given.
  self->prefix = prefix != nullptr ? prefix : "counter_";
  return self;
}

void CounterIdentifier_destroy(CounterIdentifier* self) {
  if (self == nullptr) return;
  // All counters handed out by the query functions are freed here and must not be used afterwards.
  for (HrcCounter* c : self->owned) HrcCounter_destroy(c);
  delete self;
}

void CounterIdentifier_identify(CounterIdentifier* self, Set* names, bool list_mode) {
  // The quiet form passes no stream, which is fine because the pass writes to it in verbose mode
  // only.
  identify(self, names, list_mode, false, nullptr);
}

void CounterIdentifier_identify_verbose(CounterIdentifier* self, Set* names, std::FILE* out, bool list_mode) {
  identify(self, names, list_mode, true, out);
}

void CounterIdentifier_print(CounterIdentifier* self, std::FILE* out) {
  std::fprintf(out, "Found counters: \n");
  for (auto& [node, counters] : self->by_instance) {
    // The root has no instance name to print, so it is shown as main.
    std::fprintf(out, "counters for instance: %s\n",
                 HrcNode_is_root(node) ? "main" : hrc_node_text(self->env, HrcNode_get_instance_name(node)).c_str());
    for (size_t i = 0; i < counters.size(); ++i) {
      if (i > 0) std::fprintf(out, "\n ");
      HrcCounter_print(counters[i], out);
    }
    std::fprintf(out, "\n");
  }
}

bool CounterIdentifier_has_no_counters(const CounterIdentifier* self) { return self->counter_vars.empty(); }

bool CounterIdentifier_is_counter(const CounterIdentifier* self, Node* declaration) {
  // Expects the declaration node from the instance's variable list, not the variable's name, and
  // compares by pointer.
  return self->counter_vars.count(declaration) != 0;
}

const std::vector<HrcCounter*>& CounterIdentifier_get_counters_of(const CounterIdentifier* self, HrcNode* node) {
  // The static empty list gives the function something to refer to for an instance that was not
  // visited. A reference to a real entry lasts until the next identification clears the results.
  static const std::vector<HrcCounter*> kNone;
  for (const auto& [n, counters] : self->by_instance) {
    if (n == node) return counters;
  }
  return kNone;
}

std::vector<HrcCounter*> CounterIdentifier_get_all_counters(const CounterIdentifier* self) {
  std::vector<HrcCounter*> all;
  // The order is that of the visit: an instance's counters come before those of its children.
  for (const auto& [node, counters] : self->by_instance) all.insert(all.end(), counters.begin(), counters.end());
  return all;
}

void CounterIdentifier_compute_max_limit(CounterIdentifier* self) {
  for (HrcCounter* c : CounterIdentifier_get_all_counters(self)) {
    // The comparison is strict, so among equal limits the width of the first counter is kept. With
    // a limit of 5 in 3 bits and one of 12 in 4 bits, the result is 12 and 4. The search starts
    // from the stored maximum, so counters at or below it change nothing.
    if (c->limit_value > self->max_limit) {
      self->max_limit = c->limit_value;
      self->max_limit_width = c->width;
    }
  }
}

// This and the width below reflect the last call of CounterIdentifier_compute_max_limit, which has
// to come after the identification.
int CounterIdentifier_get_max_limit(const CounterIdentifier* self) { return self->max_limit; }
int CounterIdentifier_get_max_limit_width(const CounterIdentifier* self) { return self->max_limit_width; }
