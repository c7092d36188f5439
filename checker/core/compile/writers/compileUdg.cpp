// The uDraw(Graph) writer. The flat model becomes a term list: a yellow
// node per variable, then per define, assignment and INVAR/TRANS conjunct a
// tree whose operator nodes have edges to their operands. Nodes drawn in
// identified form are entered in the printed-node table and referenced
// with r("id") when met again, so shared subexpressions are drawn once;
// frequent subexpressions are first cut out by the daggifier.
#include "checker/core/compile/writers/compileUdg.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_set>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/writers/compileDag.h"
#include "checker/core/compile/writers/writersInt.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/error_stops.h"

namespace {

const char *const kSource = "core/compile/writers/compileUdg";

// The printed-node table of the current write.
std::unique_ptr<std::unordered_set<Node *>> printed_nodes;

// Creates the table on first use, because compile_write_udg_print_node can draw a node when no
// graph writer has set the table up. Membership goes by node address, so two separate nodes with
// equal content count as different nodes.
std::unordered_set<Node *> &printed() {
  if (!printed_nodes)
    printed_nodes = std::make_unique<std::unordered_set<Node *>>();
  return *printed_nodes;
}

// The term fragments fit together as l("id",n("node",[attributes],[edges])). The attribute text
// ends with its own "]", so this one adds an empty edge list and closes n( and l(.
const char *const kCloseLeaf = ",[]))";
// Leaves the edge list open: whoever asks for a leaf with close set to false must add an edge,
// draw its target and finish with kNodeClose.
const char *const kOpenLeaf = ",[";
// Closes, in this order, the last edge, the edge list, n( and l(. It therefore fits only after an
// edge whose target has been drawn.
const char *const kNodeClose = ")]))";
// The leading ")" ends the previous edge, so this fragment can only follow a drawn operand. The
// first edge of a node uses kColouredEdge or kPlainEdge, which have no such bracket.
const char *const kFurtherEdge =
    "),e(\"anything\",[a(\"EDGEPATTERN\",\"single;solid;1;0\"),                     "
    "a(\"HEAD\",\"farrow\"),a(\"_DIR\",\"inverse\"),                     a(\"EDGECOLOR\",\"%s\")],";
const char *const kColouredEdge =
    "e(\"anything\",[a(\"EDGEPATTERN\",\"single;solid;1;0\"),                     "
    "a(\"HEAD\",\"farrow\"),a(\"_DIR\",\"inverse\"),                     a(\"EDGECOLOR\",\"%s\")],";
// Has no colour attribute and no %s, so it is written with put directly, while kColouredEdge and
// kFurtherEdge have to pass through fmt.
const char *const kPlainEdge =
    "e(\"anything\",[a(\"EDGEPATTERN\",\"single;solid;1;0\"),                   "
    "a(\"HEAD\",\"farrow\"),a(\"_DIR\",\"inverse\")],";
const char *const kImpliesSecondEdge =
    "),e(\"anything\",[a(\"EDGEPATTERN\",\"single;solid;1;0\"),                     "
    "a(\"HEAD\",\"farrow\"),a(\"_DIR\",\"inverse\"),                     "
    "a(\"EDGECOLOR\",\"#ff0000\")],";

// The fill tells what a leaf stands for: green rhombus for constants and atoms, yellow for DOT
// names and variables, cyan for NEXT, orange for SMALLINIT, and the default for everything else.
enum class Colour { Default, Yellow, Cyan, Orange, Green, GreenRhombus };

// Each text is a format with one %s for the label and ends with the "]" of the attribute list. The
// label is passed as an argument and never as part of the format, so a percent sign in it stays
// literal.
const char *colour_attributes(Colour c) {
  switch (c) {
  case Colour::Default:
    return "a(\"COLOR\",\"\"), a(\"OBJECT\",\"%s\")]";
  case Colour::Yellow:
    return "a(\"COLOR\",\"#ffff00\"), a(\"OBJECT\",\"%s\")]";
  case Colour::Cyan:
    return "a(\"COLOR\",\"#00ffff\"), a(\"OBJECT\",\"%s\")]";
  case Colour::Orange:
    return "a(\"COLOR\",\"#ff8000\"), a(\"OBJECT\",\"%s\")]";
  case Colour::Green:
    return "a(\"COLOR\",\"#00ff00\"), a(\"OBJECT\",\"%s\")]";
  case Colour::GreenRhombus:
    return "a(\"COLOR\",\"#00ff00\"), a(\"OBJECT\",\"%s\"), a(\"_GO\",\"rhombus\")]";
  }
  return "";
}

struct Drawer {
  PellumEnv *env;
  std::FILE *out;
  MasterPrinter *printer;
  // Cleared by put when a write fails and not set again, so one check after drawing covers every
  // put. It needs no value in the brace initialisers, which fill env, out and printer by position.
  bool ok = true;

  void put(const std::string &text) {
    if (std::fputs(text.c_str(), out) < 0)
      ok = false;
  }
  // Formats twice: the first call only measures, the second fills a string of that length. With
  // "a%sb" and "xy" the first returns 4, and the second gets a size of 5 to leave room for the
  // terminating null. The format may hold at most one %s, as only one argument is supplied.
  std::string fmt(const char *format, const std::string &a) {
    const int n = std::snprintf(nullptr, 0, format, a.c_str());
    std::string s(static_cast<size_t>(n), '\0');
    std::snprintf(s.data(), s.size() + 1, format, a.c_str());
    return s;
  }
  // The id is the node's address, so a definition l("id",...) and a later r("id") agree as long as
  // the node lives. Ids may differ from one run to the next.
  std::string id(Node *n) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", static_cast<void *>(n));
    return buffer;
  }
  std::string text(Node *n) {
    const CString t(MasterPrinter_node_to_string(printer, n));
    return t != nullptr ? t.get() : "";
  }

  // An identified leaf met before becomes a bare reference, and close is then ignored because a
  // reference has no edge list. A caller that wants to attach an edge must therefore make sure it
  // does not get a reference. Anonymous leaves have an empty id but are entered in the table too,
  // so that callers can test whether the node has been drawn.
  void leaf(Node *n, const std::string &label, Colour colour, bool identified, bool close) {
    if (identified) {
      if (printed().count(n) != 0) {
        put("r(\"" + id(n) + "\")");
        return;
      }
      printed().insert(n);
      put("l(\"" + id(n) + "\",n(\"node\",[");
    } else {
      printed().insert(n);
      put("l(\"\",n(\"node\",[");
    }
    put(fmt(colour_attributes(colour), label));
    put(close ? kCloseLeaf : kOpenLeaf);
  }

  // Writes everything up to the point where the first edge expects its target. The caller must
  // draw an operand next, then continue with kFurtherEdge or end with kNodeClose.
  void first_edge_node(Node *n, const std::string &label, const std::string &colour,
                       bool identified) {
    put(identified ? "l(\"" + id(n) + "\",n(\"node\",[" : std::string("l(\"\",n(\"node\",["));
    put(fmt("a(\"COLOR\",\"\"), a(\"OBJECT\",\"%s\")],[", label));
    put(fmt(kColouredEdge, colour));
  }

  // An operator node with edges to the given operands.
  void op(Node *n, const std::string &label, std::initializer_list<Node *> operands,
          bool identified, const std::string &colour) {
    if (printed().count(n) != 0 && identified) {
      put("r(\"" + id(n) + "\")");
      return;
    }
    // Only this node's edges fall back to black. The operands receive the colour as it was given,
    // so an empty colour stays empty on the way down and each nested operator applies the fallback
    // itself.
    const std::string edge_colour = colour.empty() ? "#000000" : colour;
    bool first = true;
    // The first operand brings the node's head with it, and later ones first close the edge before
    // them. For "&" over p and q the output is the head, an edge holding p, a further edge holding
    // q, and kNodeClose.
    for (Node *operand : operands) {
      if (first) {
        first_edge_node(n, label, edge_colour, identified);
      } else {
        put(fmt(kFurtherEdge, edge_colour));
      }
      first = false;
      draw(operand, true, identified, colour);
    }
    put(kNodeClose);
    printed().insert(n);
  }

  // Recurses through op for the operands, and writes nothing for a null node. Only leaves honour
  // close set to false; operator terms come out complete. The identified flag is handed down to
  // operands, except where a case fixes it.
  void draw(Node *x, bool close, bool identified, const std::string &colour);
};

// Returns null for types it does not know, and also for PLUS and MINUS without a right operand,
// which sends draw on to unary_label. A MINUS with only a left operand thus gets null here and "-"
// there.
const char *binary_label(int t, bool has_right) {
  switch (t) {
  case TWODOTS:
    return "..";
  case COLON:
    return ":";
  case ARRAY:
    return "[]";
  case OR:
    return "|";
  case XOR:
    return "xor";
  case XNOR:
    return "xnor";
  case AND:
    return "&";
  case SINCE:
    return "S";
  case UNTIL:
    return "U";
  case TRIGGERED:
    return "T";
  case RELEASES:
    return "V";
  case EBF:
    return "EBF";
  case EBG:
    return "EBG";
  case ABF:
    return "ABF";
  case ABG:
    return "ABG";
  case EQUAL:
    return "=";
  case NOTEQUAL:
    return "!=";
  case LT:
    return "<";
  case GT:
    return ">";
  case LE:
    return "<=";
  case GE:
    return ">=";
  case UNION:
    return "union";
  case SETIN:
    return "in";
  case MOD:
    return "mod";
  case PLUS:
    return has_right ? "+" : nullptr;
  case MINUS:
    return has_right ? "-" : nullptr;
  case TIMES:
    return "*";
  case DIVIDE:
    return "/";
  case LSHIFT:
    return "<<";
  case RSHIFT:
    return ">>";
  case LROTATE:
    return "<<<";
  case RROTATE:
    return ">>>";
  case CONCATENATION:
    return "::";
  default:
    return nullptr;
  }
}

// Must be asked after binary_label: it answers for PLUS and MINUS without looking at the right
// operand, so asked first it would turn a sum into a node with a single edge. Null means that draw
// has no way to show the type.
const char *unary_label(int t) {
  switch (t) {
  case NOT:
    return "not";
  case EX:
    return "EX";
  case AX:
    return "AX";
  case EF:
    return "EF";
  case AF:
    return "AF";
  case EG:
    return "EG";
  case AG:
    return "AG";
  case OP_NEXT:
    return "X";
  case OP_GLOBAL:
    return "G";
  case OP_FUTURE:
    return "F";
  case OP_PREC:
    return "Y";
  case OP_NOTPRECNOT:
    return "Z";
  case OP_HISTORICAL:
    return "H";
  case OP_ONCE:
    return "O";
  case PLUS:
    return "+";
  case MINUS:
    return "-";
  case UMINUS:
    return "-";
  case CAST_BOOL:
    return "bool";
  case CAST_WORD1:
    return "word1";
  case CAST_SIGNED:
    return "signed";
  case CAST_UNSIGNED:
    return "unsigned";
  case FLOOR:
    return "floor";
  default:
    return nullptr;
  }
}

// Node types drawn as one default-colour leaf labelled with their text.
bool is_text_leaf(int t) {
  // The whole subtree of such a node goes into one label, so the expressions below it get no nodes
  // of their own and are not entered in the printed-node table.
  switch (t) {
  case CONTEXT:
  case CONS:
  case BIT:
  case CONSTANTS:
  case UNSIGNED_WORD:
  case WAREAD:
  case WAWRITE:
  case UWCONST:
  case SWCONST:
  case WRESIZE:
  case WSIZEOF:
  case CAST_TOINT:
  case ARRAY_DEF:
  case NFUNCTION:
  case COUNT:
  case CONST_ARRAY:
  case TYPEOF:
  case CAST_TO_UNSIGNED_WORD:
    return true;
  default:
    return false;
  }
}

// The left field of a word constant holds the WordNumber itself, and the node type alone decides
// whether it is printed as signed. A null text becomes an empty label.
std::string word_label(PellumEnv *env, Node *x) {
  auto *wn = node_to_ptr<WordNumber>(node_get_left(x));
  // The text lives in a shared buffer: copy it.
  const char *s = WordNumber_to_based_string(wn, get_output_word_format(env),
                                             node_get_type(x) == NUMBER_SIGNED_WORD);
  return s != nullptr ? s : "";
}

// The cases are tried from special to general: the switch, assignment-like EQUAL, text leaves,
// binary labels, unary labels, and finally an internal error. EQUAL has to be tested before
// binary_label, which would otherwise draw every equality as a plain "=" node.
void Drawer::draw(Node *x, bool close, bool identified, const std::string &colour) {
  if (x == nullptr)
    return;
  // The marker is recognised by its address before the type switch, so its node type plays no part
  // in how it is drawn.
  if (x == node_no_value()) {
    leaf(x, "*no value*", Colour::Default, false, close);
    return;
  }
  const int t = node_get_type(x);
  switch (t) {
  // Boolean constants, integers and atoms are drawn anonymously whatever the caller asked. Each
  // occurrence becomes a leaf of its own and never a reference, so unrelated expressions are not
  // tied together through a common constant.
  case FALSEEXP:
    leaf(x, "F", Colour::GreenRhombus, false, close);
    return;
  case TRUEEXP:
    leaf(x, "T", Colour::GreenRhombus, false, close);
    return;
  case NUMBER:
    leaf(x, std::to_string(node_get_int(x)), Colour::GreenRhombus, false, close);
    return;
  // A non-null right field is a numeric suffix: text "v" with 3 on the right is labelled "v_3".
  case ATOM: {
    std::string label = UString_get_text(node_to_ptr<UString>(node_get_left(x)));
    if (node_get_right(x) != nullptr)
      label.append("_").append(std::to_string(node_get_int(node_get_right(x))));
    leaf(x, label, Colour::GreenRhombus, false, close);
    return;
  }
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
    leaf(x, word_label(env, x), Colour::GreenRhombus, identified, close);
    return;
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
    leaf(x, text(x), Colour::Default, identified, close);
    return;
  case DOT:
    leaf(x, text(x), Colour::Yellow, identified, close);
    return;
  case NEXT:
    leaf(x, text(x), Colour::Cyan, identified, close);
    return;
  case SMALLINIT:
    leaf(x, text(x), Colour::Orange, identified, close);
    return;
  case EU:
  case EBU:
    leaf(x, "E", Colour::Default, identified, close);
    return;
  case AU:
  case ABU:
    leaf(x, "A", Colour::Default, identified, close);
    return;
  case MINU:
    leaf(x, "MIN", Colour::Default, identified, close);
    return;
  case MAXU:
    leaf(x, "MAX", Colour::Default, identified, close);
    return;
  case BOOLEAN:
    leaf(x, "boolean", Colour::Default, identified, close);
    return;
  case SELF:
    leaf(x, "self", Colour::Default, identified, close);
    return;
  case VAR:
  case IVAR:
    return;
  // An implication carries its id even when the caller asked for an anonymous node, so a second
  // occurrence always becomes a reference. The red edge marks the conclusion, while the edge to
  // the premise has no colour; the caller's colour is not used.
  case IMPLIES:
    if (printed().count(x) != 0) {
      put("r(\"" + id(x) + "\")");
      return;
    }
    put("l(\"" + id(x) +
        "\",n(\"node\",[a(\"COLOR\",\"\"), "
        "a(\"OBJECT\",\"->\")],[e(\"anything\",[a(\"EDGEPATTERN\","
        "\"single;solid;1;0\"),                   "
        "a(\"HEAD\",\"farrow\"),a(\"_DIR\",\"inverse\")],");
    draw(node_get_left(x), true, true, "");
    put(kImpliesSecondEdge);
    draw(node_get_right(x), true, true, "");
    put(kNodeClose);
    printed().insert(x);
    return;
  // Drawn in identified form regardless of the caller's flag, which also makes both operands
  // identified.
  case IFF:
    op(x, "<->", {node_get_left(x), node_get_right(x)}, true, colour);
    return;
  case CASE:
  case IFTHENELSE: {
    Node *arm = node_get_left(x);
    Node *rest = node_get_right(x);
    // The last arm of a chain is replaced by its value, without its condition. This also keeps the
    // recursion from reaching the FAILURE node, which has no drawing. For c1 : v1, c2 : v2 and
    // then FAILURE, the result is one "case" node with edges to c1, v1 and v2.
    if (rest != nullptr && node_get_type(rest) == FAILURE) {
      draw(node_get_right(arm), true, identified, "");
      return;
    }
    if (printed().count(x) != 0 && identified) {
      put("r(\"" + id(x) + "\")");
      return;
    }
    // The edge colours tell the three parts apart: blue for the condition, red for the value when
    // it holds, black for the rest of the chain. Black is passed on to the operands, so it also
    // colours the edges of operators below.
    first_edge_node(x, t == CASE ? "case" : "ite", "#0000ff", identified);
    draw(node_get_left(arm), true, identified, "#000000");
    put(fmt(kFurtherEdge, "#ff0000"));
    draw(node_get_right(arm), true, identified, "#000000");
    put(fmt(kFurtherEdge, "#000000"));
    draw(rest, true, identified, "#000000");
    put(kNodeClose);
    printed().insert(x);
    return;
  }
  case EXTEND: {
    if (printed().count(x) != 0 && identified) {
      put("r(\"" + id(x) + "\")");
      return;
    }
    // The amount becomes part of the label and gets no edge: with 4 on the right the node reads
    // "extend_4" and points only to the extended operand.
    first_edge_node(x, "extend_" + text(node_get_right(x)), "#000000", identified);
    draw(node_get_left(x), true, identified, "");
    put(kNodeClose);
    printed().insert(x);
    return;
  }
  case BIT_SELECTION: {
    if (printed().count(x) != 0 && identified) {
      put("r(\"" + id(x) + "\")");
      return;
    }
    // The right side is a pair of bounds that goes into the label, for instance "[7:4]", so the
    // selected operand is the only one with an edge.
    Node *range = node_get_right(x);
    first_edge_node(x, std::string("[").append(text(node_get_left(range))).append(":").append(text(node_get_right(range))).append("]"),
                    "#000000", identified);
    draw(node_get_left(x), true, identified, "");
    put(kNodeClose);
    printed().insert(x);
    return;
  }
  case EQDEF: {
    Node *name = node_get_left(x);
    if (printed().count(name) != 0) {
      draw(name, true, false, colour);
      return;
    }
    // The name's leaf is left open so that the body hangs from it by one plain edge, and the
    // kNodeClose below ends the term of the name. The body is identified, so parts already drawn
    // elsewhere in the graph come out as references.
    draw(name, false, false, colour);
    put(kPlainEdge);
    draw(node_get_right(x), true, true, colour);
    put(kNodeClose);
    return;
  }
  case ARRAY_TYPE:
    draw(node_get_left(x), true, true, "");
    return;
  // A FAILURE that ends a case chain is consumed by the CASE branch above, so one that arrives
  // here stands where no expression may have it.
  case FAILURE:
  case ATTIME:
    Utils_stop_invalid_code(kSource, __LINE__, "compile_write_udg_print_node");
  default:
    break;
  }
  if (t == EQUAL) {
    Node *l = node_get_left(x);
    Node *r = node_get_right(x);
    Node *timed = nullptr;
    Node *other = nullptr;
    // An equality with NEXT or SMALLINIT on either side is treated as an assignment: that side
    // becomes the head and the other hangs from it. Thus a = next(v) is drawn as next(v) with an
    // edge to a. When both sides qualify, the left one is the head.
    if (l != nullptr && (node_get_type(l) == NEXT || node_get_type(l) == SMALLINIT)) {
      timed = l;
      other = r;
    } else if (r != nullptr && (node_get_type(r) == NEXT || node_get_type(r) == SMALLINIT)) {
      timed = r;
      other = l;
    }
    if (timed != nullptr) {
      if (printed().count(timed) != 0) {
        draw(timed, true, false, colour);
        return;
      }
      draw(timed, false, false, colour);
      put(fmt(kColouredEdge, colour));
      draw(other, true, true, colour);
      put(kNodeClose);
      return;
    }
  }
  if (is_text_leaf(t)) {
    leaf(x, text(x), Colour::Default, identified, close);
    return;
  }
  // Asked before unary_label because only this lookup takes the right operand into account. A
  // known label without a right operand still gives a node, with a single edge.
  if (const char *label = binary_label(t, node_get_right(x) != nullptr); label != nullptr) {
    if (node_get_right(x) != nullptr) {
      op(x, label, {node_get_left(x), node_get_right(x)}, identified, colour);
    } else {
      op(x, label, {node_get_left(x)}, identified, colour);
    }
    return;
  }
  if (const char *label = unary_label(t); label != nullptr) {
    op(x, label, {node_get_left(x)}, identified, colour);
    return;
  }
  // Reached when neither label table knows the type. A new node type needs an entry in one of the
  // tables, in is_text_leaf or in the switch above.
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                          "compile_write_udg_print_node: not supported type = %d", t);
}

// --- the graph of the flat model ---------------------------------------------

struct UdgWrite {
  PellumEnv *env;
  std::FILE *out;
  SymbTable *st;
  hash_ptr info;    // may be null (no daggification)
  hash_ptr defines; // may be null
  // Keeps its own environment and stream, which must be the same as the two above: some text goes
  // out through the printer on w.out in between puts of the drawer. The struct is filled by
  // position, so the field order matters to its users.
  Drawer drawer;
};

// Counts must already be in the info table, so udg_collect has to run first. With both tables null
// no names are introduced, which lets the plain writers share all the code below.
Node *udg_daggify(UdgWrite &w, Node *e) {
  return compile_dag_daggify_expr_quiet(w.env, w.st, e, w.info, w.defines);
}

// A constraint: nothing for NULL and TRUE; CONTEXT flattened first.
bool udg_expr(UdgWrite &w, Node *e, const char *colour, bool comma) {
  // The result tells the caller whether a term was written, so that separators follow only real
  // output. TRUE is tested before flattening, so a CONTEXT whose body flattens to TRUE is still
  // drawn.
  if (e == nullptr || node_get_type(e) == TRUEEXP)
    return false;
  // A CONTEXT node holds the context on the left and the expression on the right, the reverse of
  // the order of Compile_flatten_expr's arguments.
  if (node_get_type(e) == CONTEXT)
    e = Compile_flatten_expr(w.st, node_get_right(e), node_get_left(e));
  if (comma)
    w.drawer.put(",");
  w.drawer.draw(udg_daggify(w, e), true, true, colour);
  return true;
}

void udg_expr_list(UdgWrite &w, Node *e, const char *colour) {
  // Each conjunct becomes a separate term with its own leading comma. Null and TRUE conjuncts add
  // neither a term nor a comma.
  writer_for_each_conjunct(e, [&](Node *part) { udg_expr(w, part, colour, true); });
}

bool any_drawn = false; // variable terms already written in this graph

// Variables are written by hand and not through leaf, because their terms carry the type in an
// extra INFO attribute. They get a real id and are entered in the table.
void udg_vars(UdgWrite &w, SymbLayer *layer, unsigned mask) {
  bool first_in_call = true;
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(layer, &iter, mask); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    Node *v = SymbLayer_iter_get_symbol(layer, &iter);
    // Keeps a variable that is reached again, for instance through a layer named twice, from being
    // defined twice under one id.
    if (printed().count(v) != 0)
      continue;
    // The local flag covers variables within this call, and any_drawn covers earlier calls for
    // other layers or kinds. Without the second, the first variable of each later layer would
    // follow its predecessor with no comma.
    if (!first_in_call || any_drawn)
      w.drawer.put(",");
    first_in_call = false;
    any_drawn = true;
    const CString type(SymbType_sprint(SymbTable_get_var_type(w.st, v), w.drawer.printer));
    w.drawer.put("l(\"" + w.drawer.id(v) +
                 "\",n(\"node\",[a(\"COLOR\",\"#ffff00\"), a(\"INFO\",\"");
    w.drawer.put(type != nullptr ? type.get() : "");
    w.drawer.put("\"), a(\"OBJECT\",\"");
    w.drawer.put(w.drawer.text(v));
    w.drawer.put("\")],[]))");
    printed().insert(v);
  }
  if (!first_in_call)
    w.drawer.put("\n");
}

// Calls fn on every symbol of the kinds in mask of each named layer (layers
// not in the table are skipped); a newline closes each layer name's group.
template <typename Fn>
void udg_for_each_layer_symbol(UdgWrite &w, const SymbTableClassNames *names, unsigned mask,
                               Fn fn) {
  for (const char *name : *names) {
    if (SymbLayer *layer = SymbTable_get_layer(w.st, name); layer != nullptr) {
      SymbLayerIter iter;
      for (SymbLayer_gen_iter(layer, &iter, mask); !SymbLayer_iter_is_end(layer, &iter);
           SymbLayer_iter_next(layer, &iter)) {
        fn(SymbLayer_iter_get_symbol(layer, &iter));
      }
    }
    w.drawer.put("\n");
  }
}

// One definition term: the name, then its flattened body (daggified when
// asked); a body that did not flatten is reported and left out.
void udg_define_entry(UdgWrite &w, Node *def, Node *body, bool daggify) {
  Drawer &d = w.drawer;
  if (body == nullptr) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(w.env, ENV_STREAM_MANAGER),
                          "compile_write_udg_flat_define: Flattening failed\n");
    return;
  }
  // The comma is written only after the body is known to exist, so a failed definition leaves no
  // empty place in the term list.
  d.put(",");
  // A name already drawn (used by an earlier define) would come back as
  // a reference where the term's head is expected: draw it anonymously.
  d.draw(def, false, printed().count(def) == 0, "");
  d.put(kPlainEdge);
  d.draw(daggify ? udg_daggify(w, body) : body, true, true, "");
  d.put(kNodeClose);
}

void udg_flat_define(UdgWrite &w, const SymbTableClassNames *names, FlatHierarchy *fh) {
  Drawer &d = w.drawer;
  NodeMgr *nm = PellumEnv_get<NodeMgr>(w.env, ENV_NODE_MGR);
  d.put("[");
  // Must be reset for each graph, or a second one would begin with a comma directly after its
  // opening bracket.
  any_drawn = false;
  // The kind is the outer loop, so the input variables of all named layers come first, then the
  // state variables, then the frozen ones. Variables precede all other terms, which begin with a
  // comma of their own.
  for (unsigned mask : {STT_INPUT_VAR, STT_STATE_VAR, STT_FROZEN_VAR}) {
    for (const char *name : *names) {
      if (SymbLayer *layer = SymbTable_get_layer(w.st, name); layer != nullptr)
        udg_vars(w, layer, mask);
    }
  }
  udg_for_each_layer_symbol(w, names, STT_DEFINE, [&](Node *def) {
    Node *base = def;
    // Strips the indices to find the array's name: an element a[1][2] leads to a. If that is an
    // array define, the element is skipped here, since the next pass writes the array as a whole.
    while (node_get_type(base) == ARRAY)
      base = node_get_left(base);
    if (SymbTable_is_symbol_array_define(w.st, base))
      return;
    udg_define_entry(w, def,
                     Compile_flatten_expr(w.st, SymbTable_get_define_body(w.st, def),
                                          SymbTable_get_define_context(w.st, def)),
                     true);
  });
  udg_for_each_layer_symbol(w, names, STT_ARRAY_DEFINE, [&](Node *def) {
    // The counterpart of the test above: elements are passed over and only the array itself is
    // written. Its body is not daggified, and udg_collect does not count array defines either.
    if (node_get_type(def) == ARRAY)
      return;
    udg_define_entry(w, def,
                     Compile_flatten_expr(w.st, SymbTable_get_array_define_body(w.st, def),
                                          SymbTable_get_array_define_context(w.st, def)),
                     false);
  });
  if (!get_backward_compatibility(w.env))
    d.put("\n");
  udg_for_each_layer_symbol(w, names, STT_VAR, [&](Node *x) {
    if (fh == nullptr)
      return;
    // The hierarchy stores assignments under the left-hand side as key: x itself, NEXT of x and
    // SMALLINIT of x. The lookup needs the node built for that key.
    Node *next_x = NodeMgr_find_node(nm, NEXT, x, nullptr);
    Node *init = FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(nm, SMALLINIT, x, nullptr));
    Node *plain = FlatHierarchy_lookup_assign(fh, x);
    Node *next = FlatHierarchy_lookup_assign(fh, next_x);
    for (auto [lhs, rhs] :
         {std::pair<Node *, Node *>{x, plain}, std::pair<Node *, Node *>{next_x, next}}) {
      if (rhs == nullptr)
        continue;
      d.put(",");
      // Drawn anonymously because x already has its identified term from udg_vars. An identified
      // draw would give a reference, which has no open edge list to take the right-hand side.
      d.draw(lhs, false, false, "");
      d.put(kPlainEdge);
      d.draw(udg_daggify(w, rhs), true, true, "");
      d.put(kNodeClose);
    }
    if (init != nullptr || plain != nullptr || next != nullptr)
      d.put("\n");
  });
}

// INIT, INVAR, TRANS and the closing bracket, then the fairness lists.
void udg_constraints(UdgWrite &w, Node *init, Node *invar, Node *trans, Node *justice,
                     Node *compassion, bool boolean_model) {
  Drawer &d = w.drawer;
  if (init != nullptr)
    d.put("\n");
  udg_expr_list(w, invar, "#ff8000");
  if (invar != nullptr)
    d.put("\n");
  udg_expr_list(w, trans, "");
  if (trans != nullptr)
    d.put("\n");
  // Closes the bracket that udg_flat_define opened, so the two calls belong together. The boolean
  // writer does not go through udg_flat_define and therefore passes true.
  if (!boolean_model)
    d.put("]\n");
  for (Node *l = justice; l != nullptr; l = cdr(l)) {
    // Fairness terms stand outside the list and take no comma; a constraint that writes nothing
    // leaves no blank line either.
    if (udg_expr(w, car(l), "", false))
      d.put("\n");
  }
  for (Node *l = compassion; l != nullptr; l = cdr(l)) {
    Node *pair = car(l);
    MasterPrinter_node_to_file(d.printer, w.out, udg_daggify(w, node_get_left(pair)));
    d.put(", ");
    MasterPrinter_node_to_file(d.printer, w.out, udg_daggify(w, node_get_right(pair)));
    d.put(")\n\n");
  }
  if (compassion != nullptr)
    d.put(boolean_model ? "\n\n" : "\n");
}

void udg_introduced_symbols(UdgWrite &w) {
  bool first = true;
  // Meant to come after the last udg_daggify call, since only then are the definitions in use and
  // their counts final. Each record's left side is an EQDEF, which draw turns into the name with
  // an edge to its body.
  for (Node *record : compile_dag_used_definitions(w.defines)) {
    if (first)
      w.drawer.put("-- Symbols introduced by the dumper:\n");
    first = false;
    if (opt_verbose_level_above(w.env, 0)) {
      // The stored number leaves out the first occurrence: a record holding 2 is reported as 3.
      // The message goes to the logger and not into the graph.
      Logger_log(PellumEnv_get<Logger>(w.env, ENV_LOGGER), "-- occurrences: %d\n",
                 node_to_int(node_get_right(record)) + 1);
    }
    w.drawer.draw(node_get_left(record), true, true, "");
  }
}

// The graph writer's counting pass.
void udg_collect(UdgWrite &w, FlatHierarchy *fh, Node *init, Node *invar, Node *trans,
                 Node *justice, Node *compassion, BddEnc *enc, SymbLayer *det_layer) {
  NodeMgr *nm = PellumEnv_get<NodeMgr>(w.env, ENV_NODE_MGR);
  // Everything that will be daggified has to be counted before the first term is written. An
  // expression missed here would have its shared parts counted too low, and they might stay below
  // the thresholds.
  for (Node *e : {init, invar, trans, justice, compassion})
    Compile_dag_collect_info(w.env, e, w.info);
  Set_t vars = FlatHierarchy_get_vars(fh);
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node *v = Set_get_member(vars, it);
    for (Node *key : {v, NodeMgr_find_node(nm, SMALLINIT, v, nullptr),
                      NodeMgr_find_node(nm, NEXT, v, nullptr)}) {
      Compile_dag_collect_info(w.env, FlatHierarchy_lookup_assign(fh, key), w.info);
    }
  }
  SymbTableIter iter;
  // Walks the defines of the whole symbol table, not only those of the layers being written. The
  // bodies are flattened in the same way as in udg_flat_define, so the counts apply to the
  // expressions drawn there.
  for (SymbTable_gen_iter(w.st, &iter, STT_DEFINE); !SymbTable_iter_is_end(w.st, &iter);
       SymbTable_iter_next(w.st, &iter)) {
    Node *def = SymbTable_iter_get_symbol(w.st, &iter);
    Compile_dag_collect_info(w.env,
                             Compile_flatten_expr(w.st, SymbTable_get_define_body(w.st, def),
                                                  SymbTable_get_define_context(w.st, def)),
                             w.info);
  }
  writer_for_each_property(FlatHierarchy_get_invarspec(fh), [&](Node *prop) {
    // With an encoder the property is counted in its boolean form, using the determinization
    // layer; without one it is merely flattened.
    Node *formula = enc != nullptr
                        ? Compile_expr_to_bexpr_with_det_layer(enc, det_layer, node_get_left(prop))
                        : Compile_flatten_expr(w.st, node_get_left(prop), nullptr);
    Compile_dag_collect_info(w.env, formula, w.info);
  });
}

} // namespace

// Draws a single node with the same rules as the graphs. The printed-node table is not reset, so
// successive calls share it and an identified node drawn by one call is a reference in the next. A
// null colour counts as empty, and the result is false if a write failed.
bool compile_write_udg_print_node(PellumEnv *env, std::FILE *out, Node *node, bool close,
                                  bool identified, const char *edge_color) {
  Drawer d{env, out, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER)};
  d.draw(node, close, identified, edge_color != nullptr ? edge_color : "");
  return d.ok;
}

void Compile_write_flat_model_udg(PellumEnv *env, std::FILE *out, SymbTable *st,
                                  const SymbTableClassNames *layer_names, const char * /*fsm_name*/,
                                  FlatHierarchy *hierarchy) {
  // A fresh table is needed because entries of an earlier graph would turn into references to
  // terms that this output does not contain.
  printed_nodes = std::make_unique<std::unordered_set<Node *>>();
  Compile_dag_reset_hits();
  WriterContext ctx; // owns the daggifier tables and writes the PSL block
  writer_context_init(&ctx, env, st, out);
  ctx.dag_info = new_assoc();
  ctx.dag_defines = new_assoc();
  UdgWrite w{env, out, st, ctx.dag_info, ctx.dag_defines, Drawer{env, out, ctx.printer}};
  // Counting comes before any drawing. After it the order of the output is fixed: udg_flat_define
  // opens the list, udg_constraints closes it, the PSL block follows, and the introduced names
  // come last, when all their uses are known.
  udg_collect(w, hierarchy, FlatHierarchy_get_init(hierarchy), FlatHierarchy_get_invar(hierarchy),
              FlatHierarchy_get_trans(hierarchy), FlatHierarchy_get_justice(hierarchy),
              FlatHierarchy_get_compassion(hierarchy), nullptr, nullptr);
  udg_flat_define(w, layer_names, hierarchy);
  udg_constraints(w, FlatHierarchy_get_init(hierarchy), FlatHierarchy_get_invar(hierarchy),
                  FlatHierarchy_get_trans(hierarchy), FlatHierarchy_get_justice(hierarchy),
                  FlatHierarchy_get_compassion(hierarchy), false);
  writer_write_psl_block(&ctx, FlatHierarchy_get_pslspec(hierarchy), false);
  udg_introduced_symbols(w);
}

void Compile_write_flat_model_udg_plain(PellumEnv *env, std::FILE *out, SymbTable *st,
                                        const SymbTableClassNames *layer_names,
                                        const char * /*fsm_name*/, FlatHierarchy *hierarchy) {
  // Null tables switch the daggifier off, so this variant needs neither the counting pass nor a
  // section for introduced symbols. It writes no PSL block.
  UdgWrite w{env,     out,
             st,      nullptr,
             nullptr, Drawer{env, out, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER)}};
  udg_flat_define(w, layer_names, hierarchy);
  udg_constraints(w, FlatHierarchy_get_init(hierarchy), FlatHierarchy_get_invar(hierarchy),
                  FlatHierarchy_get_trans(hierarchy), FlatHierarchy_get_justice(hierarchy),
                  FlatHierarchy_get_compassion(hierarchy), false);
}

namespace {

void write_bool_udg(PellumEnv *env, std::FILE *out, BddEnc *enc, NodeSeq *layers,
                    const char *fsm_name, SexpFsm *bool_fsm, bool plain) {
  SymbTable *st = BaseEnc_get_symb_table(enc);
  WriterContext ctx;
  writer_context_init_bool(&ctx, env, st, out, enc, layers, fsm_name, bool_fsm);
  // The plain variant opens no determinization layer. For the other one this has to precede
  // udg_collect, which is given ctx.det_layer to turn the invariant properties into boolean form.
  const WriterTempLayer temp{st, plain ? nullptr : writer_open_det_layer(&ctx)};
  if (!plain) {
    ctx.dag_info = new_assoc();
    ctx.dag_defines = new_assoc();
  }
  if (printed_nodes == nullptr)
    printed_nodes = std::make_unique<std::unordered_set<Node *>>();
  FlatHierarchy *fh = SexpFsm_get_hierarchy(bool_fsm);
  UdgWrite w{env, out, st, ctx.dag_info, ctx.dag_defines, Drawer{env, out, ctx.printer}};
  if (!plain) {
    udg_collect(w, fh, SexpFsm_get_init(bool_fsm), SexpFsm_get_invar(bool_fsm),
                SexpFsm_get_trans(bool_fsm), SexpFsm_get_justice(bool_fsm),
                SexpFsm_get_compassion(bool_fsm), enc, ctx.det_layer);
  }
  // Handed to both the variable writer and the specification writer, so that the later sections
  // work with the set the first one used.
  std::unordered_set<Node *> written;
  writer_write_bool_header_and_vars(
      &ctx, BoolSexpFsm_get_bool_enc(static_cast<BoolSexpFsm *>(bool_fsm)), &written);
  if (!get_backward_compatibility(env))
    w.drawer.put("\n");
  udg_constraints(w, SexpFsm_get_init(bool_fsm), SexpFsm_get_invar(bool_fsm),
                  SexpFsm_get_trans(bool_fsm), SexpFsm_get_justice(bool_fsm),
                  SexpFsm_get_compassion(bool_fsm), true);
  // The plain variant ends after the constraints; specifications and introduced symbols belong
  // only to the daggified output.
  if (plain)
    return;
  writer_write_bool_spec_sections(&ctx, fh, BoolEncClient_get_bool_enc(enc), &written);
  udg_introduced_symbols(w);
}

} // namespace

void Compile_write_bool_model_udg(PellumEnv *env, std::FILE *out, BddEnc *enc, NodeSeq *layers,
                                  const char *fsm_name, SexpFsm *bool_fsm) {
  write_bool_udg(env, out, enc, layers, fsm_name, bool_fsm, false);
}

void Compile_write_bool_model_udg_plain(PellumEnv *env, std::FILE *out, BddEnc *enc,
                                        NodeSeq *layers, const char *fsm_name, SexpFsm *bool_fsm) {
  write_bool_udg(env, out, enc, layers, fsm_name, bool_fsm, true);
}
