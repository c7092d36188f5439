// The counter usage check, and the files of counter engines: variable
// files (variable-ordering syntax) and limit lists ("SIMPWFF c1 <= l1 &
// c2 <= l2"), read and written.
//
// A counter may be accelerated only when the model looks at it through
// comparisons with its limit: any other use (arithmetic, a comparison with
// another value, the bare value) is reported as a misuse, except in the
// counter's own init and next assignments.
#include <cstdio>
#include <string>
#include <unordered_map>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/parser/ord/OrderFileParser.h"
#include "checker/core/parser/parser.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/utils.h"
#include "engines/core/hrc/HrcCounter.h"
#include "engines/core/hrc/HrcCounterInt.h"
#include "engines/core/hrc/HrcNames.h"

namespace {

// State shared by one run of the usage check. CounterIdentifier_check_counters_usage fills it,
// then check_node passes it by reference down to equals_limit, and the walk only reads it.
struct UsageCheck {
  PellumEnv* env;
  SymbTable* st;
  // Keys are compared as pointers, so a counter is recognised when the flattened expression holds
  // the very node that Compile_join_context returned for it; an equal name in a different node
  // would not match.
  std::unordered_map<Node*, HrcCounter*> counters;  // full name -> counter
};

// Leaves that cannot mention a counter. The walk in misuses must stop at them, because the fields
// of a constant need not be nodes: equals_limit, for one, reads the left field of a word constant
// as a WordNumber pointer.
bool is_ignored_constant(Node* n) {
  switch (node_get_type(n)) {
    case FAILURE: case FALSEEXP: case TRUEEXP: case SELF: case NUMBER: case BIT:
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return true;
    default:
      return false;
  }
}

HrcCounter* counter_at(UsageCheck& u, Node* n) {
  if (n == nullptr || (node_get_type(n) != ATOM && node_get_type(n) != DOT)) return nullptr;
  auto found = u.counters.find(n);
  return found == u.counters.end() ? nullptr : found->second;
}

// Tells whether the other side of a comparison is the counter's limit. The side is evaluated, not
// matched by shape, so an expression built from constants passes when its value is right.
bool equals_limit(UsageCheck& u, Node* other, HrcCounter* c) {
  Node* value = nullptr;
  // Evaluation may raise an error through the error manager; catching it turns the failure into a
  // plain false, and misuses then counts the comparison as a misuse.
  if (!ErrorMgr_catch(PellumEnv_get<ErrorMgr>(u.env, ENV_ERROR_MANAGER),
                      [&] { value = Compile_eval_to_constant(u.st, other, nullptr); })) {
    return false;
  }
  if (value == nullptr) return false;
  const int t = node_get_type(value);
  if (t != NUMBER_UNSIGNED_WORD && t != NUMBER_SIGNED_WORD) return false;
  auto* w = node_to_ptr<WordNumber>(node_get_left(value));
  // Width and unsigned value must both agree: for a counter 8 bits wide with limit 5, an 8-bit 5
  // passes and a 4-bit 5 does not.
  return WordNumber_get_width(w) == c->width &&
         WordNumber_get_unsigned_value(w) ==
             WordNumber_get_unsigned_value(node_to_ptr<WordNumber>(node_get_left(HrcCounter_get_limit_word(c))));
}

// The counters the flattened expression misuses.
void misuses(UsageCheck& u, Node* e, std::vector<HrcCounter*>& out) {
  if (e == nullptr || is_ignored_constant(e)) return;
  if (HrcCounter* c = counter_at(u, e)) {
    // A counter met here was not matched as a direct operand of a comparison. In c + 1 <= limit
    // the sides are a sum and a constant, so the walk descends into the sum and reports c.
    out.push_back(c);
    return;
  }
  const int t = node_get_type(e);
  if (t == ATOM || t == DOT) return;
  if (t >= EQUAL && t <= GE) {
    Node* sides[2] = {node_get_left(e), node_get_right(e)};
    for (int i = 0; i < 2; ++i) {
      if (HrcCounter* c = counter_at(u, sides[i])) {
        // The counter may stand on either side: sides[1 - i] is the right operand for i = 0 and
        // the left one for i = 1. A valid comparison must return as well, since descending into it
        // would meet the counter again as a bare use.
        if (!equals_limit(u, sides[1 - i], c)) out.push_back(c);
        return;
      }
    }
  }
  misuses(u, node_get_left(e), out);
  misuses(u, node_get_right(e), out);
}

const char* section_keyword(int kind) {
  // The order must follow the numbering of the node types from TRANS to COMPUTE, because the kind
  // minus TRANS is the index. A kind outside that range gives null, which check_constraint prints
  // as an unknown type.
  static const char* const kKeywords[] = {"TRANS", "INIT", "INVAR", "ASSIGN", "FAIRNESS", "JUSTICE",
                                          "COMPASSION", "SPEC", "LTLSPEC", "PSLSPEC", "INVARSPEC", "COMPUTE"};
  return kind >= TRANS && kind <= COMPUTE ? kKeywords[kind - TRANS] : nullptr;
}

// Examines one constraint (kind, expression or assignment); true when it
// misuses a counter (reported).
bool check_constraint(UsageCheck& u, HrcNode* node, Node* context, int kind, Node* element) {
  Node* examined = kind == ASSIGN ? node_get_right(element) : element;
  // Defines are expanded so that a counter used through a DEFINE is seen; unexpanded, it would
  // look like an unrelated name.
  Node* flat = Compile_flatten_expr_expanding_defines(u.st, examined, context);
  std::vector<HrcCounter*> found;
  misuses(u, flat, found);
  bool reported = false;
  StreamMgr* s = streams_of(u.env);
  for (HrcCounter* c : found) {
    // The exemption compares node pointers, so element has to be the assignment node the counter
    // itself records. It covers that counter alone: another counter found in the same assignment
    // is still reported.
    if (kind == ASSIGN && (element == HrcCounter_get_init_assign(c) || element == HrcCounter_get_next_assign(c))) {
      continue;
    }
    reported = true;
    Node* full = Compile_join_context(u.env, HrcNode_get_context_dot_chain(c->instance), HrcCounter_get_name(c));
    StreamMgr_print_error(s, "Counter %s is improperly used.\n", hrc_node_text(u.env, full).c_str());
    StreamMgr_print_error(s, "Instance: %s\nConstraint: \n", hrc_node_text(u.env, context).c_str());
    if (kind == ASSIGN) {
      StreamMgr_print_error(s, "ASSIGN\n%s := %s", hrc_node_text(u.env, node_get_left(element)).c_str(),
                            hrc_node_text(u.env, node_get_right(element)).c_str());
    } else if (const char* keyword = section_keyword(kind)) {
      StreamMgr_print_error(s, "%s\n%s", keyword, hrc_node_text(u.env, examined).c_str());
    } else {
      StreamMgr_print_error(s, "%s: %d", "Unknown type", kind);
    }
    StreamMgr_print_error(s, "\n\n");
  }
  (void)node;
  return reported;
}

bool check_node(UsageCheck& u, HrcNode* node) {
  Node* context = HrcNode_get_context_dot_chain(node);
  struct List {
    OlistIter (*get)(HrcNode*);
    int kind;
    bool spec;
  };
  const List lists[] = {
      {HrcNode_get_init_assigns, ASSIGN, false}, {HrcNode_get_invar_assigns, ASSIGN, false},
      {HrcNode_get_next_assigns, ASSIGN, false}, {HrcNode_get_init_exprs, INIT, false},
      {HrcNode_get_invar_exprs, INVAR, false},   {HrcNode_get_trans_exprs, TRANS, false},
      {HrcNode_get_invar_specs, INVARSPEC, true},
  };
  bool any = false;
  for (const List& l : lists) {
    for (OlistIter it = l.get(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
      auto* e = static_cast<Node*>(OlistIter_element(it));
      if (check_constraint(u, node, context, l.kind, l.spec ? node_get_left(e) : e)) {
        any = true;
        // Ends this list at its first offending constraint; the other lists and the child
        // instances are still examined, so one run can report several places.
        break;
      }
    }
  }
  std::vector<HrcNode*> children;
  for (LinkedStackIter it = LinkedStack_first(HrcNode_get_children(node)); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    children.insert(children.begin(), static_cast<HrcNode*>(LinkedStackIter_element(it)));
  }
  // The recursive call must stay on the left of ||. With the operands swapped, the first misuse
  // would short-circuit it and later children would go unexamined.
  for (HrcNode* child : children) any = check_node(u, child) || any;
  return any;
}

}  // namespace

bool CounterIdentifier_check_counters_usage(CounterIdentifier* self) {
  UsageCheck u{self->env,
               HrcNode_get_symb_table(self->root) != nullptr ? HrcNode_get_symb_table(self->root)
                                                             : PellumEnv_get<SymbTable>(self->env, ENV_SYMB_TABLE),
               {}};
  for (HrcCounter* c : CounterIdentifier_get_all_counters(self)) {
    // The instance path is part of the key because instances of one module share local names:
    // counter c in instances a and b needs the two keys a.c and b.c.
    u.counters[Compile_join_context(self->env, HrcNode_get_context_dot_chain(c->instance), HrcCounter_get_name(c))] = c;
  }
  return check_node(u, self->root);
}

// ---------------------------------------------------------------------------
// Files

int Hrc_read_variable_list(PellumEnv* env, const char* file_name, Set** names) {
  std::FILE* in = file_name != nullptr ? Utils_open_input_file(file_name, "r") : nullptr;
  if (in == nullptr) {
    StreamMgr_print_error(streams_of(env), "Unable to open variable file \"%s\".\n", file_name != nullptr ? file_name : "");
    return 1;
  }
  OrderFileParser* parser = OrderFileParser_create(env);
  // Runs when the function returns, after the loop below. The variable list is obtained from the
  // parser, so the parser has to outlive that loop.
  const ScopeExit release([&] {
    OrderFileParser_destroy(parser);
    std::fclose(in);
  });
  OrderFileParser_parse(parser, in);
  NodeSeq* vars = OrderFileParser_get_vars_list(parser);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    *names = Set_add_member(*names, NodeSeq_get_elem_at(vars, it));
  }
  return 0;
}

namespace {

// Walks the conjunction of comparisons; false on another shape.
bool collect_limit_pairs(NodeMgr* nm, Node* e, Set** pairs) {
  if (e == nullptr) return false;
  switch (node_get_type(e)) {
    case AND: return collect_limit_pairs(nm, node_get_left(e), pairs) && collect_limit_pairs(nm, node_get_right(e), pairs);
    // A pair is a CONS of counter and limit, the layout Hrc_print_counter_limits reads. For c <= 5
    // & d < 3 the result is false, yet the pair for c is already in the set, so a caller must not
    // rely on the set after a failure.
    case LE: *pairs = Set_add_member(*pairs, NodeMgr_find_node(nm, CONS, node_get_left(e), node_get_right(e))); return true;
    default: return false;
  }
}

}  // namespace

int Hrc_read_counter_limit_list(PellumEnv* env, const char* file_name, Set** pairs) {
  StreamMgr* s = streams_of(env);
  // Opened just to report an unreadable file separately from a syntax error; the parser takes the
  // file name, so this handle is closed again at once.
  std::FILE* probe = file_name != nullptr ? Utils_open_input_file(file_name, "r") : nullptr;
  if (probe == nullptr) {
    StreamMgr_print_error(s, "Unable to open variable file \"%s\".\n", file_name != nullptr ? file_name : "");
    return 1;
  }
  std::fclose(probe);
  Node* tree = nullptr;
  // Preset to failure, so it still reads as one if parsing is cut short by an error before the
  // assignment.
  int failed = 1;
  const bool completed = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                                        [&] { failed = Parser_read_command_from_file(env, file_name, &tree); });
  // The wrappers come off from the outside in, SIMPWFF and then CONTEXT. collect_limit_pairs
  // accepts neither type and would reject the tree if one were left on.
  if (tree != nullptr && node_get_type(tree) == SIMPWFF) tree = node_get_left(tree);
  if (tree != nullptr && node_get_type(tree) == CONTEXT) tree = node_get_right(tree);
  if (!completed || failed != 0 || tree == nullptr) {
    StreamMgr_print_error(s, "Parsing error: expected a well formed expression.\n");
    return 1;
  }
  if (!collect_limit_pairs(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), tree, pairs)) {
    StreamMgr_print_error(s, "Error while parsing your list, please check your syntax!\n");
    return 1;
  }
  return 0;
}

int Hrc_print_counter_limits(PellumEnv* env, Set* pairs, std::FILE* out) {
  NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  Node* chain = nullptr;
  for (Set_Iterator_t it = Set_first_iter(pairs); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    auto* pair = static_cast<Node*>(Set_get_member(pairs, it));
    Node* le = NodeMgr_find_node(nm, LE, node_get_left(pair), node_get_right(pair));
    // New comparisons go in front, so pairs (c1, 5) and (c2, 3) in set order become c2 <= 3 & c1
    // <= 5. The order is harmless to the reader, which gathers the pairs in a set.
    chain = chain == nullptr ? le : NodeMgr_find_node(nm, AND, le, chain);
  }
  const std::string text = "SIMPWFF " + hrc_node_text(env, chain) + "\n";
  if (out != nullptr) {
    std::fputs(text.c_str(), out);
  } else {
    StreamMgr_print_output(streams_of(env), "%s", text.c_str());
  }
  return 0;
}
