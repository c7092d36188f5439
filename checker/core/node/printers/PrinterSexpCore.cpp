// The s-expression printer: a debugging dump of core trees. Each node prints
// "(NAME " followed by its children and ")", then a line break; the line
// breaks and blanks before and after the forms follow the node kind, so that
// sections and declarations start on lines of their own.
#include <cstdio>
#include <string>

#include "checker/core/node/nodeInt.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/UStringMgr.h"

namespace {

// Dumps a core tree by recursion: print deals with null and the no-value marker, and print_form
// writes the form of other nodes, after which print adds a line break. Types with an unusual
// layout or with data in their links have their own case. The rest share a generic path, where
// small tables keyed by type choose the leading blanks, the children to visit and the ending.
// Precedence plays no part, since grouping shows in the parentheses. Wrapper and cast types are
// found by range, so the order of their constants matters.
bool is_wrapper(int t) { return (t >= SIMPWFF && t <= COMPWFF) || t == COMPID; }
bool is_cast(int t) { return t >= CAST_BOOL && t <= CAST_UNSIGNED; }

// For these types the right link is left out of the dump. A type with one operand that is not
// listed prints its empty right link as " Nil ".
bool prints_left_only(int t) {
  switch (t) {
  case TRANS: case INVAR: case ASSIGN: case FAIRNESS: case JUSTICE: case SPEC: case LTLSPEC:
  case INVARSPEC: case COMPUTE: case DEFINE: case ISA: case CONSTRAINT: case PROCESS:
  case CONSTANTS: case PREDS_LIST: case MIRROR: case SCALAR: case NOT:
  case EX: case AX: case EF: case AF: case EG: case AG:
  case OP_NEXT: case OP_GLOBAL: case OP_FUTURE: case OP_PREC: case OP_NOTPRECNOT:
  case OP_HISTORICAL: case OP_ONCE:
  case UMINUS: case SMALLINIT: case WSIZEOF: case CAST_TOINT: case COUNT: case FLOOR: case TYPEOF:
    return true;
  default:
    return is_wrapper(t) || is_cast(t);
  }
}

// The listed cases are tried before the range tests in the default branch, so a cast or wrapper
// named above would take the prefix given there.
const char* opening_prefix(int t) {
  switch (t) {
  case SCALAR: case ATOM: case DOT: case UNSIGNED_WORD: case SIGNED_WORD: case BIT_SELECTION:
  case CONCATENATION: case EXTEND:
    return "";
  case GOTO: case CONSTRAINT: case LAMBDA: case PRED: case ATTIME: case PREDS_LIST: case MIRROR:
  case SYNTAX_ERROR: case FROZENVAR: case IVAR: case IFTHENELSE: case COMMA: case RANGE:
  case ARRAY_TYPE: case ARRAY_DEF:
    return "\n ";
  default:
    if (is_cast(t)) return "";
    if (is_wrapper(t)) return "\n ";
    return "\n";
  }
}

// The line break print adds comes on top of this text, so a form ending in ")\n" is followed by an
// empty line.
const char* closing_text(int t) {
  switch (t) {
  case CONSTRAINT: case PRED: case ATTIME: case PREDS_LIST: case MIRROR: case SEMI:
  case IFTHENELSE: case COMMA: case RANGE: case ARRAY_TYPE: case ARRAY_DEF:
    return ")\n";
  case MODULE: case ARRAY:
    return ") ";
  default:
    return is_wrapper(t) ? ")\n" : ")";
  }
}

// Consulted after the switch in print_form, so a type with its own case there is printed even if
// this test would exclude it.
bool has_no_form(int t) {
  return t < TRANS || t == PROPERTY_PATTERN || t == 128 || t == 129 || t == ITYPE ||
         t == EXPANDED_ARRAY || t == CAST_TO_UNSIGNED_WORD || t == 255 || t == 256;
}

class PrinterSexpCore : public PrinterBase {
public:
  // Claims null nodes too, so that empty links show up in the dump.
  PrinterSexpCore(PellumEnv* env, const char* name)
      : PrinterBase(env, name, NODE_CORE_FIRST, NODE_CORE_COUNT, true) {}

  int print(Node* n, int) override {
    if (n == nullptr) return str(" Nil ");
    // The marker is recognised by its address, before its type is looked at. Like " Nil ", it gets
    // no line break after it.
    if (n == node_no_value()) return str("No value");
    return print_form(n) && str("\n");
  }

private:
  int str(const char* text) { return print_string(text); }
  int sub(Node* node) { return throw_print_node(node, 0); }
  int num(int value, const char* format) {
    // An int needs at most 11 characters, which leaves room for the short text in the formats used
    // here. A longer format would be cut at 31 characters.
    char buf[32];
    std::snprintf(buf, sizeof(buf), format, value);
    return str(buf);
  }
  static const char* text_of(const Node* ustring) {
    return ustring == nullptr ? "" : node_ustring_text(ustring);
  }

  // With no right child the left one is printed, even if it is null. With only a right child that
  // one is printed as "(CDR ...)". With both, the left child is not followed and a fixed text
  // stands in its place.
  int print_var_like(Node* n, const char* open) {
    if (!str(open)) return 0;
    if (n->right == nullptr) {
      if (!sub(n->left)) return 0;
    } else if (n->left == nullptr) {
      if (!str("(CDR ") || !sub(n->right) || !str(")")) return 0;
    } else {
      if (!str("(CAR (BDD TO BE PRINTED))(CDR ") || !sub(n->right) || !str(")")) return 0;
    }
    return str(")\n");
  }

  int print_form(Node* n) {
    const int t = n->type;
    // Larger types write nothing and count as success, so just the line break from print appears.
    if (t > 256) return 1;
    switch (t) {
    case FALSEEXP: return str("(FALSE)");
    case TRUEEXP: return str("(TRUE)");
    case SELF: return str("(SELF)");
    case BOOLEAN: return str("(BOOLEAN)");
    case INTEGER: return str("(INT)");
    case REAL: return str("(REAL)");
    case CONTINUOUS: return str("(CONTINUOUS)");
    case BDD: return str("(BDD TO BE PRINTED)");
    case PSLSPEC: return str("\n(PSL specification)");
    case ATOM: return str("(ATOM ") && str(text_of(n->left)) && str(")");
    // The number is stored in the link itself, so it is converted and must not be visited as a
    // child. The same holds for the right links of GOTO and BIT.
    case NUMBER: return str("\n(NUMBER ") && num(node_to_int(n->left), "%d") && str(")");
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: {
      const bool is_signed = t == NUMBER_SIGNED_WORD;
      return str(is_signed ? "\n(NUMBER_SIGNED_WORD " : "\n(NUMBER_UNSIGNED_WORD ") &&
             str(node_word_to_string(environment(), n->left, is_signed).c_str()) && str(")");
    }
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return str("\n(") && str(node_type_get_name(t)) && str(" ") && str(text_of(n->left)) &&
             str(")");
    // The right link is the line, and the left child should be a COLON pairing message and kind.
    // For any other shape the text falls back to "Unknown" and kind 3, as in (FAILURE line = 7,
    // message = "Unknown", kind = 3).
    case FAILURE: {
      const Node* info = n->left;
      const bool well_formed = info != nullptr && info->type == COLON;
      return str("(FAILURE line = ") && num(node_to_int(n->right), "%d") &&
             str(", message = \"") && str(well_formed ? text_of(info->left) : "Unknown") &&
             str("\", kind = ") && num(well_formed ? node_to_int(info->right) : 3, "%d") &&
             str(")");
    }
    case GOTO:
      return str("\n (GOTO ") && sub(n->left) && num(node_to_int(n->right), " %d") && str(")\n");
    case NEXT: return str("\n(NEXT (") && sub(n->left) && str(")) ");
    case BIT: return str("\n(BIT ") && sub(n->left) && num(node_to_int(n->right), " %d") && str(")");
    // The two bounds are paired under the right child, which must not be null; they are printed
    // flat after the operand.
    case BIT_SELECTION: {
      Node* bits = n->right;
      return str("(BIT_SELECTION ") && sub(n->left) && sub(bits->left) && sub(bits->right) &&
             str(")");
    }
    // The children may be nodes or BDDs and are not followed; only whether each is present is
    // shown.
    case LAMBDA:
      return str("\n (LAMBDA ") && str(n->left != nullptr ? "<can be node or bdd>, " : "Nil, ") &&
             str(n->right != nullptr ? "<can be node or bdd>" : "Nil") && str(")\n");
    // The left child pairs a ustring with a number, while the right child holds two plain C
    // strings, so they are read differently. Each part may be null and then prints as empty text
    // or 0.
    case SYNTAX_ERROR: {
      const Node* where = n->left;
      const Node* what = n->right;
      const char* token = what != nullptr ? node_to_ptr<const char>(what->left) : nullptr;
      const char* message = what != nullptr ? node_to_ptr<const char>(what->right) : nullptr;
      return str("\n (SYNTAX_ERROR (COLON ") &&
             str(where != nullptr ? text_of(where->left) : "") &&
             num(where != nullptr ? node_to_int(where->right) : 0, " %d") && str(") (COLON ") &&
             str(token != nullptr ? token : "") && str(message != nullptr ? message : "") &&
             str("))\n");
    }
    case NFUNCTION:
    case NFUNCTION_TYPE:
      return str(t == NFUNCTION ? "\n(NFUNCTION " : "\n(NFUNCTION_TYPE ") && sub(n->left) &&
             str("(") && sub(n->right) && str("))");
    case VAR: return print_var_like(n, "\n(VAR ");
    case FROZENVAR: return print_var_like(n, "\n (FROZENVAR ");
    case IVAR: return print_var_like(n, "\n (IVAR ");
    case FUN: return print_var_like(n, "\n(FUN ");
    case EQDEF: return str("\n\t(EQDEF ") && sub(n->left) && sub(n->right) && str(")");
    default:
      break;
    }
    // An unknown type is reported with its number and the dump goes on. The name test belongs here
    // because print_string accepts null, and a form without a name would otherwise go unnoticed.
    if (has_no_form(t) || node_type_get_name(t) == nullptr) {
      return str("\n\n ********* No Match \n") && str("********** Descriptor: ") &&
             num(t, "%d \n");
    }
    // Two atoms a and b under a default type give a line break, "(NAME (ATOM a)", a line break,
    // "(ATOM b)", a line break and ")". Each child's line break comes from its own print call.
    if (!str(opening_prefix(t)) || !str("(") || !str(node_type_get_name(t)) || !str(" ")) return 0;
    if (!sub(n->left)) return 0;
    if (!prints_left_only(t) && !sub(n->right)) return 0;
    return str(closing_text(t));
  }
};

} // namespace

PrinterBase* PrinterSexpCore_create(PellumEnv* env, const char* name) {
  return new PrinterSexpCore(env, name);
}
