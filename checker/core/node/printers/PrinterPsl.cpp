// The PSL printer: concrete PSL syntax of the PSL-only node types. Core
// subtrees inside PSL properties are thrown back to the master (the core wff
// printer); the context precedence is passed unchanged to every child.
#include "checker/core/node/nodeInt.h"
#include "checker/core/node/printers/MasterPrinter.h"

namespace {

// Turns one PSL node into text by its type: plain binary operators are looked up first, and other
// types have a layout of their own in the switch. Text goes out through str and children through
// sub, which comes back here for PSL nodes and goes to the master for others. The && chains stop
// at the first failure, so a 0 travels up with the later pieces unwritten. Brackets follow from
// the node type and not from the context precedence. The range test for sequences, which bring
// their own braces, relies on the order of the type constants.
bool is_sere(const Node* n) {
  return n != nullptr && n->type >= PSL_SERE && n->type <= PSL_SEREREPEATED;
}

// Null means that the type is not a plain binary operator, and print then goes on to its switch. A
// type added here no longer reaches a case of its own there.
const char* binary_operator(int t) {
  switch (t) {
  case PSL_BEFOREBANG: return "before!";
  case PSL_BEFORE: return "before";
  case PSL_BEFOREBANG_: return "before!_";
  case PSL_BEFORE_: return "before_";
  case PSL_UNTILBANG: return "until!";
  case PSL_UNTIL: return "until";
  case PSL_UNTILBANG_: return "until!_";
  case PSL_UNTIL_: return "until_";
  case PSL_ABORT: return "abort";
  case PSL_W: return "W";
  case PSL_PIPEPIPE: return "||";
  case PSL_AMPERSANDAMPERSAND: return "&&";
  case PSL_OR: return "or";
  case PSL_CARET: return "^";
  case PSL_TILDE: return "~";
  case PSL_EQEQ: return "==";
  default: return nullptr;
  }
}

class PrinterPsl : public PrinterBase {
public:
  // Null nodes are not claimed by this printer, which is what the last argument says; print itself
  // still accepts null and writes nothing.
  PrinterPsl(PellumEnv* env, const char* name)
      : PrinterBase(env, name, NODE_PSL_FIRST, NODE_PSL_COUNT, false) {}

  int print(Node* n, int q) override {
    if (n == nullptr) return 1;
    const int t = n->type;
    Node* l = n->left;
    Node* r = n->right;
    if (const char* op = binary_operator(t)) {
      // Parentheses are written at each level, so nested operators keep their grouping: an until
      // over p and (r or s) gives "(p until (r or s))".
      return str("(") && sub(l, q) && str(" ") && str(op) && str(" ") && sub(r, q) && str(")");
    }
    switch (t) {
    case PSL_SERE:
      // An inner sequence writes its own braces, so a wrapper around a concatenation of a and b
      // gives "{a; b}" and not "{{a; b}}".
      if (is_sere(l)) return sub(l, q);
      return str("{") && sub(l, q) && str("}");
    case PSL_SERECONCAT: return str("{") && sub(l, q) && str("; ") && sub(r, q) && str("}");
    case PSL_SEREFUSION: return str("{") && sub(l, q) && str(" : ") && sub(r, q) && str("}");
    // The left child is the operator node, and its two operands are printed directly. Passing it
    // to sub would add the parentheses of a binary operator; this way the result is "{a && b}".
    case PSL_SERECOMPOUND: {
      const char* op = nullptr;
      if (l != nullptr && l->type == AND) op = " & ";
      else if (l != nullptr && l->type == PSL_AMPERSANDAMPERSAND) op = " && ";
      else if (l != nullptr && l->type == OR) op = " | ";
      if (op == nullptr) {
        node_internal_error(environment(),
                            "printer_psl_print_node: Unsupported sere compound operator");
      }
      return str("{") && sub(l->left, q) && str(op) && sub(l->right, q) && str("}");
    }
    // The left child gives the kind of repetition and holds the repeated operand, and the right
    // child is the count. Both operand and count may be absent: p with count 3 gives "{p[*3]}",
    // and neither gives "{[*]}". A null left child ends in the error branch, so l can be followed
    // below.
    case PSL_SEREREPEATED: {
      const char* op = nullptr;
      switch (l != nullptr ? l->type : 0) {
      case PSL_LBSPLAT: op = "*"; break;
      case PSL_LBEQ: op = "="; break;
      case PSL_LBMINUSGT: op = "->"; break;
      case PSL_LBPLUSRB: op = "+"; break;
      default:
        node_internal_error(environment(),
                            "printer_psl_print_node: Unsupported sere repeated operator");
      }
      if (!str("{")) return 0;
      if (l->left != nullptr && !sub(l->left, q)) return 0;
      if (!str("[") || !str(op)) return 0;
      if (r != nullptr && !sub(r, q)) return 0;
      return str("]}");
    }
    case PSL_CONCATENATION: return str("{") && sub(l, q) && str("}");
    case PSL_REPLPROP: return str("( ") && sub(l, q) && str(" : ") && sub(r, q) && str(" )");
    case PSL_INF: return str("inf");
    // The right child pairs an optional range with the values. A set of values is put in braces,
    // while BOOLEAN is printed bare: "forall i [range] in {values}".
    case PSL_FORALL:
    case PSL_FORANY: {
      if (!str(t == PSL_FORALL ? "forall " : "forany ") || !sub(l, q)) return 0;
      Node* range = r != nullptr ? r->left : nullptr;
      Node* values = r != nullptr ? r->right : nullptr;
      if (range != nullptr && (!str(" [") || !sub(range, q) || !str("]"))) return 0;
      if (!str(" in ")) return 0;
      if (values != nullptr && values->type == BOOLEAN) return sub(values, q);
      return str("{") && sub(values, q) && str("}");
    }
    // Both operands hang under the left child, which must not be null. The right child is only a
    // flag: when present, "!" goes before the closing parenthesis, as in "({a} |-> p!)".
    case PSL_PIPEMINUSGT:
    case PSL_DIAMONDMINUSGT:
    case PSL_PIPEEQGT: {
      const char* impl = t == PSL_PIPEMINUSGT ? " |-> " : t == PSL_DIAMONDMINUSGT ? " <>-> " : " |=> ";
      if (!str("(") || !sub(l->left, q) || !str(impl) || !sub(l->right, q)) return 0;
      if (r != nullptr && !str("!")) return 0;
      return str(")");
    }
    case PSL_ALWAYS:
    case PSL_NEVER:
    case PSL_EVENTUALLYBANG: {
      const char* name = t == PSL_ALWAYS ? "always " : t == PSL_NEVER ? "never " : "eventually! ";
      if (!str(name)) return 0;
      // A sequence already has braces, so it gets no parentheses: "always {a; b}" but "always
      // (p)".
      if (is_sere(l)) return sub(l, q);
      return str("(") && sub(l, q) && str(")");
    }
    case PSL_WITHINBANG:
    case PSL_WITHIN:
    case PSL_WITHINBANG_:
    case PSL_WITHIN_: {
      // Indexed by distance from the first type, so the four constants must be consecutive and in
      // this order. The tables in the cases below depend on their constants in the same way.
      static const char* const names[] = {"within!", "within", "within!_", "within_"};
      return str(names[t - PSL_WITHINBANG]) && str(" (") && sub(l->left, q) && str(", ") &&
             sub(l->right, q) && str(") ") && sub(r, q);
    }
    case PSL_WHILENOTBANG:
    case PSL_WHILENOT:
    case PSL_WHILENOTBANG_:
    case PSL_WHILENOT_: {
      static const char* const names[] = {"whilenot!", "whilenot", "whilenot!_", "whilenot_"};
      return str(names[t - PSL_WHILENOTBANG]) && str(" (") && sub(l, q) && str(") ") && sub(r, q);
    }
    case PSL_NEXT_EVENT_ABANG:
    case PSL_NEXT_EVENT_A:
    case PSL_NEXT_EVENT_EBANG:
    case PSL_NEXT_EVENT_E: {
      static const char* const names[] = {"next_event_a!", "next_event_a", "next_event_e!",
                                          "next_event_e"};
      // The text order differs from the tree order: r->right comes first, then the range in
      // r->left, then the left child, as in "next_event_a! (b) [range] (p)". Here the range is
      // required; the plain next_event forms may omit it.
      return str(names[t - PSL_NEXT_EVENT_ABANG]) && str(" (") && sub(r->right, q) && str(")") &&
             str(" [") && sub(r->left, q) && str("]") && str(" (") && sub(l, q) && str(")");
    }
    case PSL_NEXT_EVENTBANG:
    case PSL_NEXT_EVENT: {
      if (!str(t == PSL_NEXT_EVENTBANG ? "next_event!" : "next_event") || !str(" (") ||
          !sub(r->right, q) || !str(")")) {
        return 0;
      }
      if (r->left != nullptr && (!str(" [") || !sub(r->left, q) || !str("]"))) return 0;
      return str(" (") && sub(l, q) && str(")");
    }
    case PSL_NEXT_ABANG:
    case PSL_NEXT_EBANG:
    case PSL_NEXT_A:
    case PSL_NEXT_E:
    case PSL_NEXTBANG:
    case PSL_NEXT: {
      // The two "!" forms come before the two weak ones, unlike the alternating tables above, so
      // offset 2 is "next_a".
      static const char* const names[] = {"next_a!", "next_e!", "next_a", "next_e", "next!", "next"};
      if (!str(names[t - PSL_NEXT_ABANG])) return 0;
      // The count is left out if either r or its left child is null: "next (p)" against "next [3]
      // (p)".
      Node* count = r != nullptr ? r->left : nullptr;
      if (count != nullptr && (!str(" [") || !sub(count, q) || !str("]"))) return 0;
      return str(" (") && sub(l, q) && str(")");
    }
    case PSL_XBANG:
    case PSL_X:
      if (!str(t == PSL_XBANG ? "X!" : "X")) return 0;
      // A non-null r is taken to hold a count, so its left child is printed without a test of its
      // own: "X [2] (p)", or "X(p)" without r.
      if (r != nullptr && (!str(" [") || !sub(r->left, q) || !str("] "))) return 0;
      return str("(") && sub(l, q) && str(")");
    case PSL_RANGE: return sub(l, q) && str(":") && sub(r, q);
    case PSL_ITE:
      // The condition and the first branch are paired under the left child; the right child is the
      // other branch.
      return sub(l->left, q) && str(" ? ") && sub(l->right, q) && str(" : ") && sub(r, q);
    case PSL_WSELECT:
      return str("select(") && sub(l, q) && str(", ") && sub(r->left, q) && str(", ") &&
             sub(r->right, q) && str(")");
    default:
      node_internal_error(environment(), "printer_psl_print_node: not supported type");
    }
  }

private:
  int str(const char* text) { return print_string(text); }
  int sub(Node* node, int q) { return throw_print_node(node, q); }
};

} // namespace

// The new printer has no master yet, and str raises an argument error until it is registered with
// one.
PrinterBase* PrinterPsl_create(PellumEnv* env, const char* name) {
  return new PrinterPsl(env, name);
}
