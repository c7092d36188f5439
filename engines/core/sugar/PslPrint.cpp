// PSL text of node trees and the parse of PSL text (see PslPrint.h).
#include "engines/core/sugar/PslPrint.h"

#include <cstdlib>
#include <cstring>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/nodeInt.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"

namespace {

// Turns a node tree into PSL text by recursive descent, with every operand appended to one shared
// string. The printer picks the layout by node type, asks the operator tables below for token
// texts and hands identifiers, numbers and dotted or indexed names to the identifier printer,
// which comes back to the expression printer for an index that is an expression. Two public
// wrappers return the text as a string or as a malloc'd buffer, and the parse function goes the
// other way, from text to tree. A node type without a layout ends in an internal error, so no
// partial text is returned for it.
[[noreturn]] void unsupported(PellumEnv* env, const char* what, int type) {
  StreamMgr_print_error(streams_of(env), "%s: operator type not supported \"%d\"\n", what, type);
  ErrorMgr_internal_error(errors_of(env), "%s", what);
}

void print(PellumEnv* env, std::string& s, Node* n);

// Prints into a fresh string instead of the caller's, for places that must look at an operand's
// text before placing it. A null node gives the empty string.
std::string text(PellumEnv* env, Node* n) {
  std::string s;
  print(env, s, n);
  return s;
}

// A null operand adds nothing between the fixed parts, because print returns at once on null.
// Blanks and parentheses have to come from the three literal strings.
void around(PellumEnv* env, std::string& s, const char* open, Node* l, const char* mid, Node* r,
            const char* close) {
  s.append(open);
  print(env, s, l);
  s.append(mid);
  print(env, s, r);
  s.append(close);
}

void prefix(PellumEnv* env, std::string& s, const char* open, Node* l, const char* close) {
  s.append(open);
  print(env, s, l);
  s.append(close);
}

// "(" sign operand ")": the operand of a sign is a primary for the PSL
// parser, so a text that is not one (a cast) gets parentheses of its own.
void signed_operand(PellumEnv* env, std::string& s, const std::string& sign, Node* l) {
  // The operand goes to a string of its own first, since its first character decides whether
  // parentheses are added.
  const std::string operand = text(env, l);
  // For a minus sign, x gives "(-x)" and a cast of x to signed, whose text starts with a letter,
  // gives "(-(signed(x)))". A sum already starts with "(", so it becomes "(-((a + b)))" without a
  // further pair.
  const bool primary = operand.empty() || operand[0] == '(' || psl_node_is_id(l) || psl_node_is_leaf(l);
  s.append("(").append(sign).append(primary ? operand : "(" + operand + ")").append(")");
}

// The kind is the type of the marker node under the repetition, not of the repetition node itself.
// The mark goes right after "[", as in "{a[->2]}".
const char* repetition_mark(PellumEnv* env, int kind) {
  switch (kind) {
    case PSL_LBSPLAT: return "*";
    case PSL_LBEQ: return "=";
    case PSL_LBMINUSGT: return "->";
    case PSL_LBPLUSRB: return "+";
    default:
      StreamMgr_print_error(streams_of(env),
                            "psl_node_sprint_expr: operator type not supported in repeated sere\"%d\"\n", kind);
      ErrorMgr_exit(errors_of(env), 1);
  }
}

void print(PellumEnv* env, std::string& s, Node* n) {
  // Optional children can be passed down without a test at the call, because a null node prints as
  // nothing.
  if (n == nullptr) return;
  const int t = node_get_type(n);
  Node* l = node_get_left(n);
  Node* r = node_get_right(n);
  // The range test relies on the numeric order of the node codes from EQUAL to DIVIDE. A code
  // inside it that psl_sprint_op does not list ends in the unsupported error there, not in the
  // switch below.
  if ((t >= EQUAL && t <= DIVIDE) || t == PSL_CARET || t == PSL_EQEQ) {
    // PLUS or MINUS with no right child is a sign, not a binary operator. Binary a + b gives "((a
    // + b))", with the blanks supplied by the padded operator text.
    if (r != nullptr)
      around(env, s, "((", l, psl_sprint_op(env, t, true).c_str(), r, "))");
    else
      signed_operand(env, s, psl_sprint_op(env, t, false), l);
    return;
  }
  if ((t >= PSL_NEXT_EVENT_ABANG && t <= PSL_NEXT) || t == PSL_XBANG || t == PSL_X) {
    s.append(psl_sprint_next_op(env, t));
    // For the next_event family the right child is a pair: its right part is the event and its
    // left part an optional count or range. With event b, count 3 and operand p the text is
    // "next_event! (b) [3] (p)".
    if (r != nullptr && t >= PSL_NEXT_EVENT_ABANG && t <= PSL_NEXT_EVENT) {
      s.append("(");
      print(env, s, node_get_right(r));
      s.append(")");
      if (node_get_left(r) != nullptr) prefix(env, s, " [", node_get_left(r), "]");
      prefix(env, s, " (", l, ")");
      return;
    }
    // The plain next operators have no event, so the pair's left part alone is printed, before the
    // operand: a range from 1 to 3 on p gives "next_a! [1:3] (p)".
    if (r != nullptr && node_get_left(r) != nullptr) prefix(env, s, "[", node_get_left(r), "] ");
    prefix(env, s, "(", l, ")");
    return;
  }
  switch (t) {
    case CONTEXT:
      // The expression sits on the right and its context on the left, so the children are printed
      // in reverse: "expr IN ctx", or just "expr" without a context.
      print(env, s, r);
      if (l != nullptr) prefix(env, s, " IN ", l, "");
      return;
    case EU: around(env, s, "E [", l, " U ", r, "]"); return;
    case AU: around(env, s, "A [", l, " U ", r, "]"); return;
    case BOOLEAN: s.append("boolean"); return;
    case ARRAY: case ATOM: case NUMBER: case DOT: psl_node_sprint_id_recur(env, &s, n); return;
    case CONS:
      // The rest of the list is printed before the element at this node, so a chain holding c,
      // then b, then a comes out as "a, b, c".
      if (r != nullptr) {
        print(env, s, r);
        s.append(", ");
      }
      print(env, s, l);
      return;
    case FALSEEXP: s.append("FALSE"); return;
    case TRUEEXP: s.append("TRUE"); return;
    // (A case is written as the PSL parser reads it back, "c : e;" per
    // branch up to "esac", since automaton labels are parsed again from
    // this text.)
    case CASE: {
      s.append("(case ");
      Node* c = n;
      // CASE nodes are chained through the right child, and the left child of each pairs a
      // condition with its value. The loop stops at the first node of another type, which is the
      // default.
      for (; c != nullptr && node_get_type(c) == CASE; c = node_get_right(c)) {
        print(env, s, node_get_left(node_get_left(c)));
        s.append(" : ");
        print(env, s, node_get_right(node_get_left(c)));
        s.append("; ");
      }
      // A FAILURE tail marks a case without a default and is left out. Another tail d becomes a
      // last branch, as in "(case c : e; TRUE : d; esac)".
      if (c != nullptr && node_get_type(c) != FAILURE) {
        s.append("TRUE : ");
        print(env, s, c);
        s.append("; ");
      }
      s.append("esac)");
      return;
    }
    // Word operators and casts, in the syntax the PSL parser reads.
    case UMINUS: signed_operand(env, s, "-", l); return;
    case CAST_SIGNED: prefix(env, s, "signed(", l, ")"); return;
    case CAST_UNSIGNED: prefix(env, s, "unsigned(", l, ")"); return;
    case CAST_BOOL: prefix(env, s, "bool(", l, ")"); return;
    case CAST_WORD1: prefix(env, s, "word1(", l, ")"); return;
    case CAST_TOINT: prefix(env, s, "toint(", l, ")"); return;
    case WSIZEOF: prefix(env, s, "sizeof(", l, ")"); return;
    case EXTEND: around(env, s, "extend(", l, ", ", r, ")"); return;
    case WRESIZE: around(env, s, "resize(", l, ", ", r, ")"); return;
    case UWCONST: around(env, s, "uwconst(", l, ", ", r, ")"); return;
    case SWCONST: around(env, s, "swconst(", l, ", ", r, ")"); return;
    case LSHIFT: around(env, s, "((", l, " << ", r, "))"); return;
    case RSHIFT: around(env, s, "((", l, " >> ", r, "))"); return;
    case CONCATENATION: around(env, s, "((", l, " :: ", r, "))"); return;
    case BIT_SELECTION: case PSL_WSELECT:
      s.append("select(");
      print(env, s, l);
      // The right child is a pair holding the two bounds, so a word w with bounds 7 and 0 gives
      // "select(w, 7, 0)".
      around(env, s, ", ", node_get_left(r), ", ", node_get_right(r), ")");
      return;
    case PSL_ITE: case IFTHENELSE:
      s.append("((");
      // The left child pairs the condition with the then-value, while the else-value is the right
      // child itself.
      print(env, s, node_get_left(l));
      around(env, s, " ? ", node_get_right(l), " : ", r, "))");
      return;
    case XOR: around(env, s, "((", l, " xor ", r, "))"); return;
    case XNOR: around(env, s, "((", l, " xnor ", r, "))"); return;
    case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
      s.append(node_word_to_string(env, l, t == NUMBER_SIGNED_WORD));
      return;
    case IMPLIES: around(env, s, "(", l, " -> ", r, ")"); return;
    case IFF: around(env, s, "(", l, " <-> ", r, ")"); return;
    case OR: around(env, s, "(", l, " | ", r, ")"); return;
    case AND: around(env, s, "(", l, " & ", r, ")"); return;
    case NOT: prefix(env, s, "!(", l, ")"); return;
    case EX: prefix(env, s, "EX (", l, ")"); return;
    case AX: prefix(env, s, "AX (", l, ")"); return;
    case EF: prefix(env, s, "EF (", l, ")"); return;
    case AF: prefix(env, s, "AF (", l, ")"); return;
    case EG: prefix(env, s, "EG (", l, ")"); return;
    case AG: prefix(env, s, "AG (", l, ")"); return;
    case UNTIL: around(env, s, "[", l, " U ", r, "]"); return;
    case RELEASES: around(env, s, "[", l, " V ", r, "]"); return;
    case OP_GLOBAL: prefix(env, s, "G (", l, ")"); return;
    case OP_FUTURE: prefix(env, s, "F (", l, ")"); return;
    // The left child of a compound is its operator node, which brings its own parentheses, so a &&
    // b as a compound is written "{(a && b)}".
    case PSL_SERE: case PSL_SERECOMPOUND: prefix(env, s, "{", l, "}"); return;
    case PSL_SERECONCAT: around(env, s, "{", l, " ; ", r, "}"); return;
    case PSL_SEREFUSION: around(env, s, "{", l, " : ", r, "}"); return;
    case PSL_SEREREPEATED: {
      s.append("{");
      // The operand hangs under the marker node and may be missing: a star with count 3 on a gives
      // "{a[*3]}", and a bare star gives "{[*]}".
      if (node_get_left(l) != nullptr) print(env, s, node_get_left(l));
      s.append("[").append(repetition_mark(env, node_get_type(l)));
      if (r != nullptr) print(env, s, r);
      s.append("]}");
      return;
    }
    case PSL_REPLPROP: around(env, s, "( ", l, " : ", r, " )"); return;
    case PSL_FORALL: case PSL_FORANY: {
      s.append(t == PSL_FORALL ? "forall " : "forany ");
      psl_node_sprint_id_recur(env, &s, psl_node_get_replicator_id(n));
      if (Node* range = psl_node_get_replicator_range(n)) prefix(env, s, " [", range, " ]");
      s.append(" in ");
      Node* values = psl_node_get_replicator_value_set(n);
      // A boolean value set is the bare word "boolean", while listed values get braces.
      if (psl_node_is_boolean_type(values)) print(env, s, values);
      else prefix(env, s, " {", values, " }");
      return;
    }
    case PSL_PIPEMINUSGT: case PSL_PIPEEQGT:
      // Premise and consequence are both children of the left node. The right child serves as a
      // flag: non-null means the strong form, which closes with "!)" instead of ")".
      around(env, s, "(", node_get_left(l), t == PSL_PIPEMINUSGT ? "|->" : "|=>", node_get_right(l),
             r != nullptr ? "!)" : ")");
      return;
    case PSL_DIAMONDMINUSGT:
      around(env, s, "(", node_get_left(l), "<>->", node_get_right(l), r != nullptr ? "!)" : ")");
      return;
    case PSL_ALWAYS: prefix(env, s, "always (", l, ")"); return;
    case PSL_NEVER: prefix(env, s, "never (", l, ")"); return;
    case PSL_EVENTUALLYBANG: prefix(env, s, "eventually! (", l, ")"); return;
    case PSL_WITHINBANG: case PSL_WITHIN: case PSL_WITHINBANG_: case PSL_WITHIN_: {
      static const char* const kOps[] = {"within! (", "within (", "within!_ (", "within_ ("};
      // The table is indexed by the distance from PSL_WITHINBANG, so the four codes must stay
      // consecutive and in the order of the table. The whilenot table below depends on its codes
      // in the same way.
      around(env, s, kOps[t - PSL_WITHINBANG], node_get_left(l), " , ", node_get_right(l), ") ");
      print(env, s, r);
      return;
    }
    case PSL_WHILENOTBANG: case PSL_WHILENOT: case PSL_WHILENOTBANG_: case PSL_WHILENOT_: {
      static const char* const kOps[] = {"whilenot! (", "whilenot (", "whilenot!_ (", "whilenot_ ("};
      around(env, s, kOps[t - PSL_WHILENOTBANG], l, ") ", r, "");
      return;
    }
    case PSL_BEFOREBANG: around(env, s, "(", l, " before! ", r, ")"); return;
    case PSL_BEFORE: around(env, s, "(", l, " before ", r, ")"); return;
    case PSL_BEFOREBANG_: around(env, s, "(", l, " before!_ ", r, ")"); return;
    case PSL_BEFORE_: around(env, s, "(", l, " before_ ", r, ")"); return;
    case PSL_UNTILBANG: around(env, s, "(", l, " until! ", r, ")"); return;
    case PSL_UNTIL: around(env, s, "(", l, " until ", r, ")"); return;
    case PSL_UNTILBANG_: around(env, s, "(", l, " until!_ ", r, ")"); return;
    case PSL_UNTIL_: around(env, s, "(", l, " until_ ", r, ")"); return;
    case PSL_ABORT: around(env, s, "(", l, " abort ", r, ")"); return;
    case PSL_W: around(env, s, "[", l, " W ", r, "]"); return;
    case PSL_PIPEPIPE: around(env, s, "(", l, " || ", r, ")"); return;
    case PSL_AMPERSANDAMPERSAND: around(env, s, "(", l, " && ", r, ")"); return;
    case PSL_TILDE: prefix(env, s, "~(", l, ")"); return;
    case PSL_RANGE: around(env, s, "", l, ":", r, ""); return;
    default: unsupported(env, "psl_node_sprint_expr", t);
  }
}

}  // namespace

void psl_node_sprint_id_recur(PellumEnv* env, std::string* out, Node* n) {
  switch (node_get_type(n)) {
    case ARRAY: {
      psl_node_sprint_id_recur(env, out, node_get_left(n));
      out->append("[");
      // (An index that is an expression, such as x mod 3, is written as one.)
      Node* index = node_get_right(n);
      const int it = index == nullptr ? NUMBER : node_get_type(index);
      // Plain names and numbers stay in this function, and other indices go through the expression
      // printer with its parentheses, so x mod 3 as an index of a gives "a[((x mod 3))]".
      if (it == ARRAY || it == ATOM || it == NUMBER || it == DOT) psl_node_sprint_id_recur(env, out, index);
      else print(env, *out, index);
      out->append("]");
      return;
    }
    case ATOM: out->append(UString_get_text(node_to_ptr<UString>(node_get_left(n)))); return;
    case NUMBER: out->append(std::to_string(node_get_int(n))); return;
    case DOT:
      // A missing left part drops the dot as well: a DOT with no left side and a on the right
      // prints "a", and that node joined with b prints "a.b".
      if (node_get_left(n) != nullptr) {
        psl_node_sprint_id_recur(env, out, node_get_left(n));
        out->append(".");
      }
      if (node_get_right(n) != nullptr) psl_node_sprint_id_recur(env, out, node_get_right(n));
      return;
    default:
      StreamMgr_print_output(streams_of(env), "psl_node_print_id: operator type not supported \"%d\"\n",
                             node_get_type(n));
      ErrorMgr_internal_error(errors_of(env), "psl_node_print_id");
  }
}

// The results are string literals, so the caller has nothing to free. The default branch does not
// return, which is why no value follows the switch.
const char* psl_sprint_next_op(PellumEnv* env, int op) {
  switch (op) {
    case PSL_NEXT_EVENT_ABANG: return "next_event_a! ";
    case PSL_NEXT_EVENT_A: return "next_event_a ";
    case PSL_NEXT_EVENT_EBANG: return "next_event_e! ";
    case PSL_NEXT_EVENT_E: return "next_event_e ";
    case PSL_NEXT_EVENTBANG: return "next_event! ";
    case PSL_NEXT_EVENT: return "next_event ";
    case PSL_NEXT_ABANG: return "next_a! ";
    case PSL_NEXT_EBANG: return "next_e! ";
    case PSL_NEXT_A: return "next_a ";
    case PSL_NEXT_E: return "next_e ";
    case PSL_NEXTBANG: return "next! ";
    case PSL_NEXT: return "next ";
    case PSL_XBANG: return "X! ";
    case PSL_X: return "X ";
    default: unsupported(env, "psl_print_next_op", op);
  }
}

std::string psl_sprint_op(PellumEnv* env, int op, bool padded) {
  const char* t = nullptr;
  switch (op) {
    case EQUAL: t = "="; break;
    case NOTEQUAL: t = "!="; break;
    case LT: t = "<"; break;
    case GT: t = ">"; break;
    case LE: t = "<="; break;
    case GE: t = ">="; break;
    case UNION: t = "union"; break;
    case SETIN: t = "in"; break;
    // (Written as the PSL scanner reads it: label texts are parsed again.)
    case MOD: t = "mod"; break;
    case PLUS: t = "+"; break;
    case MINUS: t = "-"; break;
    case TIMES: t = "*"; break;
    case DIVIDE: t = "/"; break;
    // The caret is spelled as a word, the same one that print uses for XOR nodes.
    case PSL_CARET: t = "xor"; break;
    case PSL_EQEQ: t = "=="; break;
    default: unsupported(env, "psl_print_op", op);
  }
  // The pointer is set here for all listed operators, because the default branch above does not
  // return. The form without blanks serves signs, which must stand directly before their operand.
  return padded ? std::string(" ").append(t).append(" ") : std::string(t);
}

std::string psl_node_text(PellumEnv* env, Node* node) { return text(env, node); }

char* psl_node_sprint_expr(PellumEnv* env, Node* node) {
  // Null in gives null out, whereas psl_node_text gives an empty string for the same input.
  if (node == nullptr) return nullptr;
  const std::string s = text(env, node);
  char* c = static_cast<char*>(std::malloc(s.size() + 1));
  // The extra byte in both the allocation and the copy carries the terminating zero.
  std::memcpy(c, s.c_str(), s.size() + 1);
  return c;
}

Node* Sugar_parse_psl_string(PellumEnv* env, const char* source) {
  const char* argv[] = {source};
  Node* tree = nullptr;
  // The parser takes an array of strings, here with one entry. A nonzero result discards whatever
  // the tree pointer holds.
  if (Parser_read_psl_from_strings(env, 1, argv, &tree) != 0) return nullptr;
  return tree;
}

bool Sugar_print_node(PellumEnv* /*env*/, std::FILE* file, MasterPrinter* printer, Node* node) {
  const int printed = MasterPrinter_node_to_file(printer, file, node);
  // Flushing brings out write errors that buffering would otherwise hide until later. It is
  // skipped when printing has already failed.
  return printed != 0 && std::fflush(file) == 0;
}
