// The type checker, printer and normaliser walkers of the QE node types.
#include "engines/core/qe/utils/QeWalkers.h"

#include <cstdio>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "engines/core/qe/Qe.h"

namespace {

// These names are the keys for both registration and removal, so both sides must use the same
// constants or a walker would stay registered.
constexpr char kChecker[] = "APROB Checker";
constexpr char kPrinter[] = "APROB Printer";
constexpr char kNormalizer[] = "APROB Normalizer";

// Types the QE nodes and passes their operands back to the type checker, which picks the walker
// for each operand's own kind.
class CheckerAprob : public CheckerBase {
 public:
  CheckerAprob(PellumEnv* env, const char* name) : CheckerBase(env, name, QE_NODE_FIRST, QE_NODE_COUNT) {}

  // Looks for a remembered type first, otherwise computes one from the operand and remembers it.
  // An exists node is boolean when its body is; only the body on the right is checked, not the
  // variable list on the left.
  SymbType* check_expression(Node* expr, Node* context) override {
    PellumEnv* env = environment();
    TypeChecker* tc = type_checker();
    // The same expression can have different types in different contexts, so the context becomes
    // part of the memo key. Without a context the expression itself is the key.
    Node* key = context != nullptr ? NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), CONTEXT, context, expr)
                                   : expr;
    // A hit also means that a violation reported on the first check is not reported again for the
    // same key.
    if (SymbType* memo = TypeChecker_lookup_memoized_type(tc, key)) return memo;
    SymbType* result = nullptr;
    switch (node_get_type(expr)) {
      case QE_EXISTS: {
        SymbType* body = TypeChecker_check_with_walkers(tc, node_get_right(expr), context);
        // A body that failed its own check makes the quantifier an error too, without a second
        // message about the same cause.
        if (body == nullptr || SymbType_is_error(body)) {
          result = SymbTable_get_error_type(env);
        } else if (!SymbType_is_boolean(body)) {
          // The key rather than the bare expression is passed, so that the handler can recover the
          // context for its message. A mandatory violation always counts as an error there, which
          // makes the result the error type.
          result = viol_handler(TC_VIOLATION_TYPE_MANDATORY, key) ? SymbTable_get_error_type(env)
                                                                  : SymbTable_get_boolean_type(env);
        } else {
          result = SymbTable_get_boolean_type(env);
        }
        break;
      }
      // The mark is transparent: it takes the type of its left child.
      case QE_REWRITE_MARK: result = TypeChecker_check_with_walkers(tc, node_get_left(expr), context); break;
      default: ErrorMgr_internal_error(errors_of(env), "checker_aprob_check_expr: not supported type");
    }
    return TypeChecker_memoize_type(tc, key, result);
  }

  // Prints the violation and returns true when it counts as an error, false when it is only a
  // warning. The caller chooses the resulting type from this value.
  bool viol_handler(int kind, Node* expr) override {
    PellumEnv* env = environment();
    Node* context = nullptr;
    // Undoes the memo key: CONTEXT(c, e) splits into context c and expression e, while a bare
    // expression leaves the context null.
    if (node_get_type(expr) == CONTEXT) {
      context = node_get_left(expr);
      expr = node_get_right(expr);
    }
    // Warnings are never errors, and a backward-compatibility violation is one only while that
    // option is off. Every other kind is an error.
    const bool is_error = !(kind == TC_VIOLATION_TYPE_WARNING ||
                            (kind == TC_VIOLATION_TYPE_BACK_COMP && get_backward_compatibility(env)));
    // Disabling type warnings silences only the non-errors; an error goes on to be printed
    // whatever that option says.
    if (!is_error && !get_type_checking_warning_on(env)) return false;
    type_checker_print_error_location(type_checker(), expr, is_error);
    if (kind != TC_VIOLATION_TYPE_MANDATORY && kind != TC_VIOLATION_TYPE_BACK_COMP && kind != TC_VIOLATION_TYPE_WARNING) {
      ErrorMgr_internal_error(errors_of(env), "checker_aprob_viol_handler: unexpected violation kind %d\n", kind);
    }
    StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
    StreamMgr_print_error(streams, "%s", is_error ? "illegal " : "potentially incorrect ");
    // The message below prints the right child as the quantifier's body, which fits only an exists
    // node, so other kinds stop here.
    if (node_get_type(expr) != QE_EXISTS) {
      ErrorMgr_internal_error(errors_of(env), "checker_aprob_viol_handler: unexpected node type %d\n",
                              node_get_type(expr));
    }
    StreamMgr_print_error(streams, "operand types of: exists\" : ");
    check_base_print_type(this, StreamMgr_get_error_stream(streams), node_get_right(expr), context);
    StreamMgr_print_error(streams, "\n");
    return is_error;
  }
};

// Prints QE nodes as text, sending operands back through the master printer. Each step returns
// whether it succeeded, and the && chains stop at the first that fails.
class PrinterAprob : public PrinterBase {
 public:
  // The environment is taken from the DD manager, which is also kept because BDD leaves can be
  // examined only with it.
  PrinterAprob(DDMgr* dd, const char* name)
      : PrinterBase(EnvObject_get_environment(dd), name, QE_NODE_FIRST, QE_NODE_COUNT, false), dd_(dd) {}

  int print(Node* n, int priority) override {
    switch (node_get_type(n)) {
      case QE_EXISTS:
        // Both operands are printed at priority 0 because the surrounding text already delimits
        // them; the parentheses around the body keep the whole of it under the quantifier when
        // read back.
        return print_string("(exists ") && throw_print_node(node_get_left(n), 0) && print_string(" : (") &&
               throw_print_node(node_get_right(n), 0) && print_string("))");
      // The mark leaves no trace in the text. Passing the priority on unchanged lets the child
      // decide on parentheses as if it stood here itself.
      case QE_REWRITE_MARK: return throw_print_node(node_get_left(n), priority);
      case QE_BDD_LEAF: {
        // The left slot of this leaf holds a BDD pointer and not a node, so it must never be
        // passed to a node function or printed as a subexpression.
        auto* b = reinterpret_cast<bdd_ptr>(node_get_left(n));
        // The constants get their own labels, so a false BDD shows as _BDDZERO and a true one as
        // _BDDONE, each followed by its address and size.
        const char* format = bdd_is_false(dd_, b) ? "_BDDZERO(%p,%d)" : bdd_is_true(dd_, b) ? "_BDDONE(%p,%d)" : "_BDD(%p,%d)";
        char buf[40];
        const int written = std::snprintf(buf, sizeof(buf), format, static_cast<void*>(b), bdd_size(dd_, b));
        Utils_check_snprintf(written, sizeof(buf), "core/qe/utils/PrinterAprob", 170, "printer_aprob_print_node");
        return print_string(buf);
      }
      default:
        ErrorMgr_internal_error(errors_of(environment()), "printer_Aprob_print_node: not supported type = %d",
                                node_get_type(n));
    }
  }

 private:
  DDMgr* dd_;
};

// Rebuilds exists nodes from normalised operands. The other QE kinds are not accepted here and
// raise an internal error.
class NormalizerAprob : public NormalizerBase {
 public:
  NormalizerAprob(PellumEnv* env, const char* name) : NormalizerBase(env, name, QE_NODE_FIRST, QE_NODE_COUNT, true) {}

  Node* normalize(Node* n) override {
    // An absent operand is its own normal form; this test must come first because the type check
    // below reads the node.
    if (n == nullptr) return nullptr;
    if (node_get_type(n) != QE_EXISTS) {
      ErrorMgr_internal_error(errors_of(environment()), "normalizer_aprob_normalize_node: not supported type = %d",
                              node_get_type(n));
    }
    Node* body = throw_normalize_node(node_get_right(n));
    Node* vars = throw_normalize_node(node_get_left(n));
    return NodeMgr_find_node(PellumEnv_get<NodeMgr>(environment(), ENV_NODE_MGR), QE_EXISTS, vars, body);
  }
};

// The type checker is reached through the symbol table, whereas the printer and normaliser masters
// are stored in the environment directly.
MasterNodeWalker* checker_master(PellumEnv* env) {
  return SymbTable_get_type_checker(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE));
}

}  // namespace

CheckerBase* CheckerAprob_create(PellumEnv* env, const char* name) { return new CheckerAprob(env, name); }
PrinterBase* PrinterAprob_create(DDMgr* dd, const char* name) { return new PrinterAprob(dd, name); }
NormalizerBase* NormalizerAprob_create(PellumEnv* env, const char* name) { return new NormalizerAprob(env, name); }

// The symbol table, the printer, the normaliser and the DD manager must already be in the
// environment, since all four are fetched here.
void Qe_register_walkers(PellumEnv* env) {
  MasterNodeWalker_register_walker(checker_master(env), CheckerAprob_create(env, kChecker));
  MasterNodeWalker_register_walker(static_cast<MasterNodeWalker*>(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER)),
                                   PrinterAprob_create(PellumEnv_get<DDMgr>(env, ENV_DD_MGR), kPrinter));
  MasterNodeWalker_register_walker(static_cast<MasterNodeWalker*>(PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER)),
                                   NormalizerAprob_create(env, kNormalizer));
}

// Must run while the three masters still exist, because each walker is looked up in its master by
// name.
void Qe_unregister_walkers(PellumEnv* env) {
  const std::pair<MasterNodeWalker*, const char*> walkers[] = {
      {checker_master(env), kChecker},
      {static_cast<MasterNodeWalker*>(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER)), kPrinter},
      {static_cast<MasterNodeWalker*>(PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER)), kNormalizer}};
  for (const auto& [master, name] : walkers) {
    // Unregistering hands the walker back, and it is destroyed only once its master no longer
    // refers to it. A null result is skipped, so there is nothing to destroy for that name.
    if (NodeWalker* w = MasterNodeWalker_unregister_walker(master, name)) NodeWalker_destroy(w);
  }
}
