// The master logic recognizer and the core recognizer.
//
// The core recognizer classifies by node type: leaves are propositional,
// CTL and LTL operators give their class without looking at their operands,
// NEXT gives LOGIC_NEXT, and every other covered operator takes the largest
// class of its operands (memoised in the master). A node type it has no rule
// for (T, V, ATTIME among them) is reported and unwinds.
#include "checker/core/wff/LogicRecognizer.h"

#include <algorithm>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"

// ---------------------------------------------------------------------------
// Master

MasterLogicRecognizer::MasterLogicRecognizer(PellumEnv *env)
    : MasterNodeWalker(env), memo_(new_assoc()) {}

MasterLogicRecognizer::~MasterLogicRecognizer() { assoc_free(memo_); }

// Deletes the object itself, so a master must come from new and nothing may touch it after this
// call.
void MasterLogicRecognizer::finalize(void *) { delete this; }

// Because the node manager shares nodes, the same (context, formula) pair gives the same CONTEXT
// pointer each time, which lets a pair serve as a single memo key. A formula classified without a
// context is its own key.
Node *MasterLogicRecognizer::memo_key(Node *formula, Node *context) {
  if (context == nullptr)
    return formula;
  auto *nodes = PellumEnv_get<NodeMgr>(environment(), ENV_NODE_MGR);
  return NodeMgr_find_node(nodes, CONTEXT, context, formula);
}

// A result of 0 means that nothing is stored. It cannot be mistaken for a class, since LogicType
// starts at 1.
int MasterLogicRecognizer::memo_lookup(Node *formula, Node *context) {
  return node_to_int(static_cast<Node *>(assoc_find(memo_, memo_key(formula, context))));
}

// The class is kept as an integer encoded in a node pointer, so logic must not be 0: lookup would
// read it as a miss.
void MasterLogicRecognizer::memo_store(Node *formula, Node *context, int logic) {
  assoc_insert(memo_, memo_key(formula, context), node_from_int(logic));
}

// Nothing is stored here. Storing is left to the recognizer, so a formula whose recognizer does
// not store its class is dispatched again on each call.
int MasterLogicRecognizer::recognize(Node *formula, Node *context) {
  if (const int known = memo_lookup(formula, context); known != 0)
    return known;
  return dispatch(formula, context);
}

// A walker that covers the node type but is not a logic recognizer fails the cast and counts as
// none found. The formula is then printed in both notations. As LOGIC_UNRECOGNIZED is the largest
// class, one such operand decides the class of the operators combined above it.
int MasterLogicRecognizer::dispatch(Node *formula, Node *context) {
  if (auto *walker = dynamic_cast<LogicRecognizerBase *>(find_walker_for(formula)))
    return walker->recognize(formula, context);
  PellumEnv *env = environment();
  auto *streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  StreamMgr_print_error(streams, "Warning: no compatible logic recognizer found for expression:\n");
  StreamMgr_nprint_error(streams, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), "%N",
                         formula);
  StreamMgr_print_error(streams, "\n");
  StreamMgr_nprint_error(streams, PellumEnv_get<MasterPrinter>(env, ENV_SEXP_PRINTER), "%N",
                         formula);
  return LOGIC_UNRECOGNIZED;
}

MasterLogicRecognizer *MasterLogicRecognizer_create(PellumEnv *env) {
  return new MasterLogicRecognizer(env);
}

MasterLogicRecognizer *MasterLogicRecognizer_create_with_core(PellumEnv *env) {
  MasterLogicRecognizer *master = MasterLogicRecognizer_create(env);
  MasterNodeWalker_register_walker(master, LogicRecognizerCore_create(env));
  return master;
}

void MasterLogicRecognizer_destroy(MasterLogicRecognizer *self) { Object_destroy(self, nullptr); }

int MasterLogicRecognizer_recognize(MasterLogicRecognizer *self, Node *formula, Node *context) {
  return self->recognize(formula, context);
}

// ---------------------------------------------------------------------------
// Base recognizer

LogicRecognizerBase::LogicRecognizerBase(PellumEnv *env, const char *name, int low, int count)
    : NodeWalker(env, name, low, count, false) {}

void LogicRecognizerBase::finalize(void *) { delete this; }

// Has no value to return, so it relies on the internal error not coming back.
int LogicRecognizerBase::recognize(Node *, Node *) {
  auto *errors = PellumEnv_get<ErrorMgr>(environment(), ENV_ERROR_MANAGER);
  ErrorMgr_internal_error(errors, "%s: Pure virtual method\n", "logic_recognizer_base_recognize");
}

// The cast is unchecked: a recognizer must be registered with a logic master, and no other kind of
// master, before it classifies operators.
MasterLogicRecognizer *LogicRecognizerBase::logic_master() const {
  return static_cast<MasterLogicRecognizer *>(master());
}

int LogicRecognizerBase::recognize_child(Node *child, Node *context) {
  if (can_handle(child))
    return recognize(child, context);
  return logic_master()->dispatch(child, context);
}

// ---------------------------------------------------------------------------
// Core recognizer

namespace {

class LogicRecognizerCore : public LogicRecognizerBase {
public:
  // The last type covered is 129 + 126 - 1 = 254; recognize_child hands a child outside this range
  // to the master.
  explicit LogicRecognizerCore(PellumEnv *env)
      : LogicRecognizerBase(env, "Core WFF Logic Recognizer", 129, 126) {}

  // Types whose class follows from the node alone are settled before the memo, so only combined
  // operators take up entries. For AND over an atom and a NEXT, the operands give 1 and 2, and 2
  // is stored under the AND.
  int recognize(Node *p, Node *c) override {
    const int type = node_get_type(p);
    if (is_leaf(type))
      return LOGIC_PROPOSITIONAL;
    // The node's own context, on its left, replaces c for the formula on its right.
    if (type == CONTEXT)
      return recognize_child(node_get_right(p), node_get_left(p));
    if (is_ctl(type))
      return LOGIC_CTL;
    if (is_ltl(type))
      return LOGIC_LTL;
    if (type == NEXT)
      return LOGIC_NEXT;

    if (const int known = logic_master()->memo_lookup(p, c); known != 0)
      return known;
    // Operands are classified, and stored where they are operators, before this node is. If
    // combine unwinds, nothing is stored for it.
    const int logic = combine(p, c, type);
    logic_master()->memo_store(p, c, logic);
    return logic;
  }

private:
  ~LogicRecognizerCore() override = default;

  // The operands of a leaf are not visited: a DOT or ARRAY is propositional whatever it contains,
  // and names are not looked up in the context.
  static bool is_leaf(int type) {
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
    case BIT:
    case UWCONST:
    case SWCONST:
    case COUNT:
      return true;
    default:
      return type >= NUMBER_UNSIGNED_WORD && type <= NUMBER_EXP;
    }
  }
  // These ranges, like those in the other type tests, depend on the numeric order of the node
  // types. A type added inside one silently joins its group.
  static bool is_ctl(int type) {
    return (type >= EU && type <= ABU) || (type >= EX && type <= AG) ||
           (type >= EBF && type <= ABG);
  }
  static bool is_ltl(int type) {
    return type == SINCE || type == UNTIL || (type >= OP_NEXT && type <= OP_ONCE);
  }
  static bool is_binary(int type) {
    return (type >= CASE && type <= IFTHENELSE) || (type >= IMPLIES && type <= AND) ||
           (type >= EQUAL && type <= DIVIDE) || (type >= LSHIFT && type <= CONCATENATION) ||
           type == EXTEND || type == WAREAD || type == WAWRITE || type == WRESIZE;
  }
  // For these types only the left operand counts; the right one is never visited.
  static bool is_unary(int type) {
    return type == NOT || type == UMINUS || (type >= CAST_BOOL && type <= CAST_UNSIGNED) ||
           type == WSIZEOF || type == CAST_TOINT || type == FLOOR;
  }

  int combine(Node *p, Node *c, int type) {
    // Each list cell is classified as a node of its own, so tails are memoised too. A list of an
    // atom and a NEXT gives max(1, 2) = 2.
    if (type == CONS) {
      const int head = recognize_child(node_get_left(p), c);
      // The last cell has a null right side, which must not be passed on as a child.
      if (node_get_right(p) == nullptr)
        return head;
      return std::max(head, recognize_child(node_get_right(p), c));
    }
    if (is_binary(type))
      return std::max(recognize_child(node_get_left(p), c), recognize_child(node_get_right(p), c));
    if (is_unary(type))
      return recognize_child(node_get_left(p), c);
    // The arguments are a list on the right; the left side is not classified. With no arguments
    // the result stays propositional.
    if (type == NFUNCTION) {
      int logic = LOGIC_PROPOSITIONAL;
      for (Node *arg = node_get_right(p); arg != nullptr; arg = node_get_right(arg))
        logic = std::max(logic, recognize_child(node_get_left(arg), c));
      return logic;
    }
    // Reached by a type inside the covered range that none of the tests above accept. No value
    // follows, so the exit must not return.
    PellumEnv *env = environment();
    auto *streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
    StreamMgr_nprint_error(streams, PellumEnv_get<MasterPrinter>(env, ENV_SEXP_PRINTER),
                           "Internal Error: unhandled operator in expr \n%N\n", p);
    ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
  }
};

} // namespace

// The result has no master yet; it has to be registered with one before use.
LogicRecognizerBase *LogicRecognizerCore_create(PellumEnv *env) {
  return new LogicRecognizerCore(env);
}
