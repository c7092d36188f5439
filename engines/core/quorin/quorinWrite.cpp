// The model dump in the solver library's input form (see quorinWrite.h).
//
// The formulas are rendered first (booleanisation may declare determinisation
// variables), then the declarations, then the rendered formulas, so that
// every name a formula uses is declared above it.
#include "engines/core/quorin/quorinWrite.h"

#include <initializer_list>
#include <cstdlib>
#include <string>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/PredicateNormaliser.h"
#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/error_stops.h"
#include "engines/core/quorin/enc/QsolEncInt.h"

using namespace qsol_enc;

namespace {

// Ends the process with status 1. Qsol_write_problem renders all its formulas before it writes any
// declaration, so a refusal there comes before the dump's first line.
[[noreturn]] void refuse(QsolEnc* enc, const char* what, Node* e) {
  PellumEnv* env = penv(enc);
  StreamMgr_nprint_error(streams(env), printer(env), "The SMT model dump cannot express %s: %N\n", what, e);
  ErrorMgr_exit(errors(env), 1);
}

// Concatenation through append (the "text" + std::string form trips a
// false -Wrestrict warning of GCC 12 in optimised builds).
std::string cat(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) out.append(p);
  return out;
}

// Reached from a signed constant in a formula and from a signed variable in a declaration section.
// It does not return, so the callers need no code after it.
[[noreturn]] void signed_words(QsolEnc* enc) {
  ErrorMgr_internal_error(errors(penv(enc)), "Signed words are not supported by quorin\n");
}

// The constructs the library's input form has no operator for: the message
// on the standard output, then the process stops (status 4).
[[noreturn]] void not_allowed(const char* what) {
  std::fputs(what, stdout);
  std::fflush(stdout);
  Utils_stop_invalid_code("core/quorin/quorinWrite", __LINE__, "print_sexp_quorin_custom");
}

// Turns an expression into text by recursion. The time step travels down as an argument and the
// fields are not changed after construction, so one printer can serve many formulas and steps. The
// text is returned and not written: the stream gets nothing but the report on an unknown node
// kind.
class Printer {
 public:
  // `stream` (may be null) receives the report of a node kind the printer
  // does not know.
  Printer(QsolEnc* enc, std::FILE* stream = nullptr)
      : enc_(enc), env_(penv(enc)), st_(enc->symb_table()), tc_(SymbTable_get_type_checker(st_)), stream_(stream) {}

  std::string print(Node* e, int step) {
    if (e == nullptr) return " Nil ";
    Node* l = node_get_left(e);
    Node* r = node_get_right(e);
    switch (node_get_type(e)) {
      case TRUEEXP: return "TRUE";
      case FALSEEXP: return "FALSE";
      case ATOM: case DOT: case ARRAY: case BIT: {
        // A frozen variable is named at step 0 whatever step is asked for, so that all frames
        // refer to one solver constant. The declaration in write_var_line makes the same choice,
        // and the two must agree.
        const bool frozen = SymbTable_is_symbol_frozen_var(st_, e);
        // Only variables need a step here. Other symbols, such as constants, may pass with
        // TIME_CURRENT, which Qsol_write_timed_name then maps to TIME_DONT_CARE.
        if (SymbTable_is_symbol_var(st_, e) && step == TIME_CURRENT) refuse(enc_, "an untimed variable", e);
        return Qsol_write_timed_name(env_, e, frozen ? 0 : step);
      }
      case NUMBER: case NUMBER_REAL: case NUMBER_EXP: case NUMBER_UNSIGNED_WORD: case NUMBER_FRAC:
        return to_string(env_, e);
      case NUMBER_SIGNED_WORD: signed_words(enc_);
      case FAILURE: return "_SOME_DEFAULT_VALUE_";
      // The step moves by one for the whole operand: next(x) printed at step 2 names x at step 3.
      case NEXT: return print(l, step + 1);
      case SMALLINIT: return print(l, 0);
      case ATTIME: {
        // The node's own time replaces the step handed down, except that TIME_NEXT adds one to it.
        // With t = 4 the operand is printed at 4 when the step is 7, and at 5 when the step is
        // TIME_NEXT.
        const int t = node_get_int(r);
        return print(l, step == TIME_NEXT ? t + 1 : t);
      }
      // Only the expression on the right is printed; the context on the left leaves no trace in
      // the text.
      case CONTEXT: return print(r, step);
      case AND: case CONS: return cat({"(", print(l, step), " & ", print(r, step), ")"});
      case OR: return cat({"(", print(l, step), " | ", print(r, step), ")"});
      case XOR: return cat({"(", print(l, step), " xor ", print(r, step), ")"});
      case IMPLIES: return cat({"(", print(l, step), " implies ", print(r, step), ")"});
      case IFF: return cat({"(", print(l, step), " iff ", print(r, step), ")"});
      case NOT: return cat({"!(", print(l, step), ")"});
      // The operand types choose the operator. Two Booleans are joined by <-> or xor. When one
      // side is Boolean and the other an unsigned word of width 1, the word is wrapped in bool(),
      // so w = b becomes (bool(w) <-> b). All other pairs, two one-bit words included, are
      // compared with = or !=.
      case EQUAL: case EQDEF: case NOTEQUAL: {
        const char* op = node_get_type(e) != NOTEQUAL ? " <-> " : " xor ";
        const bool lb = is_bool(l), rb = is_bool(r);
        if (lb && rb) return cat({"(", print(l, step), op, print(r, step), ")"});
        if (is_bit_word(l) && rb) return cat({"(bool(", print(l, step), ")", op, print(r, step), ")"});
        if (lb && is_bit_word(r)) return cat({"(", print(l, step), op, "bool(", print(r, step), "))"});
        return cat({"(", print(l, step), (node_get_type(e) != NOTEQUAL ? " = " : " != "), print(r, step), ")"});
      }
      case LT: return cat({print(l, step), " < ", print(r, step)});
      case GT: return cat({print(l, step), " > ", print(r, step)});
      case LE: return cat({print(l, step), " <= ", print(r, step)});
      case GE: return cat({print(l, step), " >= ", print(r, step)});
      case PLUS: return cat({"(", print(l, step), " + ", print(r, step), ")"});
      case MINUS: return cat({"(", print(l, step), " - ", print(r, step), ")"});
      case TIMES: return cat({print(l, step), " * ", print(r, step)});
      case UMINUS: return cat({"( -", print(l, step), ")"});
      case CASE:
        // An ite needs an else part, so the last branch before a FAILURE loses its condition and
        // serves as the else of the branch above it. The branches c1: a and c2: b followed by
        // FAILURE give ite(c1, a, b), and a lone branch gives just its value.
        if (r != nullptr && node_get_type(r) == FAILURE) return print(node_get_right(l), step);
        return cat({"\nite(", print(node_get_left(l), step), ", ", print(node_get_right(l), step), ", ", print(r, step), ")"});
      // The condition and the then part (a COLON pair), then the else part.
      case IFTHENELSE: return cat({"\n (IFTHENELSE ", print(l, step), print(r, step), ")\n"});
      // The closing comma separates the then part from the else part that IFTHENELSE puts straight
      // after this text. CASE takes its pair apart itself and does not depend on this form.
      case COLON: return cat({print(l, step), ", ", print(r, step), ", "});
      case LSHIFT: return cat({"(", print(l, step), " << ", print(r, step), ")"});
      case RSHIFT: return cat({"(", print(l, step), " >> ", print(r, step), ")"});
      // The right child is a pair holding the two bounds, printed in the order they are stored.
      case BIT_SELECTION:
        return cat({print(l, step), "[", print(node_get_left(r), step), ":", print(node_get_right(r), step), "]"});
      case CONCATENATION: return cat({"(", print(l, step), " :: ", print(r, step), ")"});
      // The two casts mirror each other through the one-bit constants: a word is true when it
      // equals 0b1_1, and a Boolean becomes 0b1_1 or 0b1_0.
      case CAST_BOOL: return cat({"(", print(l, step), " = 0b1_1)"});
      case CAST_WORD1: return cat({"ite(", print(l, step), ", 0b1_1, 0b1_0)"});
      // These cases have no break because not_allowed does not return; a case that could return
      // would fall into the next one.
      case DIVIDE: case MOD: not_allowed("DIVIDE AND MOD NOT ALLOWED");
      case FLOOR: not_allowed("FLOOR NOT ALLOWED");
      case LROTATE: case RROTATE: not_allowed("ROTATIONAL SHIFT NOT ALLOWED");
      case SETIN: case UNION: return "";
      default: break;
    }
    // The numeric kind goes to the dump stream when there is one, while the expression itself goes
    // to the error stream, before the internal error ends the run.
    if (stream_ != nullptr) {
      std::fprintf(stream_, "\n\n ********* No Match \n");
      std::fprintf(stream_, "********** Descriptor: %d \n", node_get_type(e));
    }
    StreamMgr_nprint_error(streams(env_), printer(env_), "%N", e);
    ErrorMgr_internal_error(errors(env_), "Unknown symbol");
  }

 private:
  // An expression without a type counts as not Boolean, and in is_bit_word as not a one-bit word,
  // so an equality over it is printed with = or !=.
  bool is_bool(Node* e) {
    SymbType* t = TypeChecker_get_expression_type(tc_, e, nullptr);
    return t != nullptr && SymbType_is_boolean(t);
  }
  bool is_bit_word(Node* e) {
    SymbType* t = TypeChecker_get_expression_type(tc_, e, nullptr);
    return t != nullptr && SymbType_is_unsigned_word(t) && SymbType_get_word_width(t) == 1;
  }
  QsolEnc* enc_;
  PellumEnv* env_;
  SymbTable* st_;
  TypeChecker* tc_;
  std::FILE* stream_;
};

// The node kinds that quorin_booleanize_enum_preds tries to turn into a Boolean expression as a
// whole before it looks at their operands.
bool is_predicate(int type) {
  return type == EQDEF || type == EQUAL || type == NOTEQUAL || type == LT || type == GT || type == LE || type == GE ||
         type == SETIN;
}

// Tells whether all the variables below the predicate have types that can be replaced by encoding
// bits. One variable of infinite precision, of a word or intarray type, or without a known type is
// enough for false, and the loop stops there. A predicate without variables counts as finite.
bool finite_predicate(QsolEnc* enc, Node* e) {
  SymbTable* st = enc->symb_table();
  Set_t vars = Compile_get_expr_vars(st, e, nullptr);
  bool finite = true;
  for (Set_Iterator_t it = Set_first_iter(vars); finite && !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node* v = Set_get_member(vars, it);
    // The set may hold next(v), while the type is looked up under v itself.
    if (node_get_type(v) == NEXT) v = node_get_left(v);
    SymbType* t = SymbTable_get_var_type(st, v);
    if (t == nullptr || SymbType_is_infinite_precision(t) || SymbType_is_word(t) || SymbType_is_intarray(t)) finite = false;
  }
  Set_release(vars);
  return finite;
}

// Gives each conjunct a FORMULA line of its own, treating CONS lists like AND. For a & (b & TRUE)
// two lines come out, one for a and one for b. A formula that is null or just TRUE adds no text.
void split_lines(std::string* out, Printer& p, ExprMgr* em, Node* e, int step) {
  if (e == nullptr) return;
  if (node_get_type(e) == AND || node_get_type(e) == CONS) {
    split_lines(out, p, em, node_get_left(e), step);
    split_lines(out, p, em, node_get_right(e), step);
    return;
  }
  if (ExprMgr_is_true(em, e)) return;
  *out += "FORMULA " + p.print(e, step) + "\n";
}

// The steps build on each other: set values are removed first, the predicates are normalised next,
// and only then are the finite ones booleanised and the result printed. Besides returning the
// text, a call may add variables to det_layer, so callers collect that layer's symbols afterwards.
// The stream is only handed to the printer for its report.
std::string formula_text(QsolEnc* enc, SymbLayer* det_layer, Node* expr, int step, std::FILE* stream) {
  if (expr == nullptr) return {};
  PredicateNormaliser* pn = PredicateNormaliser_create(enc->symb_table());
  Node* n = PredicateNormaliser_normalise_expr(
      pn, QsolEnc_without_set_values(nodes(penv(enc)), enc->symb_table(), expr));
  PredicateNormaliser_destroy(pn);
  Node* b = quorin_booleanize_enum_preds(enc, det_layer, n);
  Printer p(enc, stream);
  std::string out;
  split_lines(&out, p, exprs(penv(enc)), b, step);
  return out;
}

void write_var_line(std::FILE* out, PellumEnv* env, SymbTable* st, Node* v, int step) {
  std::string name = Qsol_write_timed_name(env, v, SymbTable_is_symbol_frozen_var(st, v) ? 0 : step);
  std::fprintf(out, "VAR %s : ", name.c_str());
  SymbType_print(SymbTable_get_var_type(st, v), printer(env), out);
  std::fprintf(out, "\n");
}

void write_var_section(std::FILE* out, QsolEnc* enc, const std::vector<Node*>& vars, int step) {
  // An empty list returns before the heading is written, so no section appears without variables.
  if (out == nullptr || vars.empty()) return;
  PellumEnv* env = penv(enc);
  SymbTable* st = enc->symb_table();
  std::fprintf(out, "# VARs at step %d\n", step);
  for (Node* v : vars) {
    SymbType* t = SymbTable_get_var_type(st, v);
    if (SymbType_is_boolean(t) || SymbType_is_integer(t) || SymbType_is_real(t) || SymbType_is_continuous(t)) {
      write_var_line(out, env, st, v, step);
    } else if (SymbType_is_signed_word(t)) {
      signed_words(enc);
    } else if (SymbType_is_unsigned_word(t)) {
      write_var_line(out, env, st, v, step);
    } else {
      // A variable of any other type, such as an enumeration, is declared through the bits of its
      // Boolean encoding, since the booleanised formulas speak of those bits. The recursion relies
      // on the bits being of a type handled above. It also writes the step heading again in front
      // of them.
      NodeSeq* bits = BoolEnc_get_var_bits(enc->bool_enc(), v);
      std::vector<Node*> list;
      for (NodeSeqIter it = NodeSeq_get_first_iter(bits); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
        list.push_back(NodeSeq_get_elem_at(bits, it));
      }
      // The bits are copied into the vector first, so the sequence can be released before the
      // recursion.
      NodeSeq_destroy(bits);
      write_var_section(out, enc, list, step);
    }
  }
}

// Collects the symbols of the kinds in the mask, layer by layer in the order of the names. A name
// without a layer is skipped silently, and a layer named twice contributes its symbols twice.
std::vector<Node*> layer_symbols(SymbTable* st, const std::vector<const char*>& names, unsigned mask) {
  std::vector<Node*> result;
  for (const char* name : names) {
    SymbLayer* layer = SymbTable_get_layer(st, name);
    if (layer == nullptr) continue;
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, mask); !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
      result.push_back(SymbLayer_iter_get_symbol(layer, &iter));
    }
  }
  return result;
}

std::string define_section(QsolEnc* enc, SymbLayer* det_layer, const std::vector<Node*>& defines, int step,
                           std::FILE* stream) {
  PellumEnv* env = penv(enc);
  SymbTable* st = enc->symb_table();
  std::string out;
  if (!defines.empty()) out += "# DEFINEs at step " + std::to_string(step) + "\n";
  Printer p(enc, stream);
  for (Node* d : defines) {
    // The body is flattened in the define's own context, because the names in it are relative to
    // the place where it was written.
    Node* body = Compile_flatten_expr(st, SymbTable_get_define_body(st, d), SymbTable_get_define_context(st, d));
    if (body == nullptr) {
      StreamMgr_print_error(streams(env), "write_defines_at_time: Flattening failed\n");
      // A define that cannot be flattened is reported and left out while the others go on; a
      // typing failure below ends the run instead.
      continue;
    }
    // The type comes from the flattened body before booleanisation, so the DEFINE line shows the
    // type of the define as modelled.
    SymbType* type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), body, nullptr);
    if (type == nullptr || SymbType_is_error(type)) {
      ErrorMgr_internal_error(errors(env), "Expression violates the type system(in write-quorin)\n");
    }
    char* printed = nullptr;
    size_t size = 0;
    std::FILE* mem = open_memstream(&printed, &size);
    SymbType_print(type, printer(env), mem);
    // The memory stream delivers its final buffer address and contents on closing, so the pointer
    // must not be read before this line.
    std::fclose(mem);
    const CString type_text(printed);
    PredicateNormaliser* pn = PredicateNormaliser_create(st);
    Node* n = quorin_booleanize_enum_preds(enc, det_layer, PredicateNormaliser_normalise_expr(pn, body));
    PredicateNormaliser_destroy(pn);
    out +=
        "DEFINE " + Qsol_write_timed_name(env, d, step) + " : " + type_text.get() + " := (" + p.print(n, step) + ")\n";
  }
  out += "\n";
  return out;
}

}  // namespace

std::string Qsol_write_timed_name(PellumEnv* env, Node* symbol, int step) {
  // The names of the solver constants of the SMT encoding, so that a dump
  // read back finds the encoder's declarations.
  return qsol_enc_timed_name(env, symbol, step == TIME_CURRENT ? TIME_DONT_CARE : step);
}

// Replaces predicates over finite variables by Boolean expressions over their encoding bits and
// keeps the arithmetic and word parts. In state = ready & w < 5, with state an enumeration and w a
// word, the equality is booleanised while the comparison is rebuilt from its visited operands. A
// null expression stays null, which lets the rebuilding cases below visit both children even of a
// unary operator.
Node* quorin_booleanize_enum_preds(QsolEnc* enc, SymbLayer* det_layer, Node* e) {
  if (e == nullptr) return nullptr;
  PellumEnv* env = penv(enc);
  NodeMgr* nm = nodes(env);
  const int type = node_get_type(e);
  switch (type) {
    case ATTIME:
      return NodeMgr_find_node(nm, ATTIME, quorin_booleanize_enum_preds(enc, det_layer, node_get_left(e)), node_get_right(e));
    case SMALLINIT:
      return quorin_booleanize_enum_preds(enc, det_layer, node_get_left(e));
    // These come back untouched and nothing beneath them is visited, not even below NEXT or COLON.
    // That is why CASE and IFTHENELSE take their pair apart themselves.
    case FAILURE: case ARRAY: case FALSEEXP: case TRUEEXP: case COLON: case ATOM: case NUMBER: case NEXT: case DOT:
    case BIT: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return e;
    default: break;
  }
  if (is_predicate(type)) {
    // Booleanising needs a BDD encoding as the base. With another base encoding, or with a
    // variable that is not finite, the predicate keeps its kind and only its operands are visited.
    auto* bdd_enc = dynamic_cast<BddEnc*>(QsolEnc_get_base_enc(enc));
    if (bdd_enc != nullptr && finite_predicate(enc, e)) return Compile_expr_to_bexpr_with_det_layer(bdd_enc, det_layer, e);
    return NodeMgr_find_node(nm, type, quorin_booleanize_enum_preds(enc, det_layer, node_get_left(e)),
                             quorin_booleanize_enum_preds(enc, det_layer, node_get_right(e)));
  }
  switch (type) {
    case CASE: case IFTHENELSE: {
      // The left child pairs the condition with the value. Both are visited separately and joined
      // again under a COLON node, the shape the printer expects.
      Node* pair = node_get_left(e);
      Node* c = quorin_booleanize_enum_preds(enc, det_layer, node_get_left(pair));
      Node* v = quorin_booleanize_enum_preds(enc, det_layer, node_get_right(pair));
      Node* rest = quorin_booleanize_enum_preds(enc, det_layer, node_get_right(e));
      return NodeMgr_find_node(nm, type, NodeMgr_find_node(nm, COLON, c, v), rest);
    }
    case NOT: case IMPLIES: case IFF: case OR: case XOR: case AND: case CONS: case MOD: case PLUS: case MINUS:
    case TIMES: case DIVIDE: case UMINUS: case LSHIFT: case RSHIFT: case BIT_SELECTION: case CONCATENATION:
    case CAST_BOOL: case CAST_WORD1: case FLOOR: case CONTEXT: {
      Node* r = quorin_booleanize_enum_preds(enc, det_layer, node_get_right(e));
      Node* l = quorin_booleanize_enum_preds(enc, det_layer, node_get_left(e));
      return NodeMgr_find_node(nm, type, l, r);
    }
    default: break;
  }
  StreamMgr_print_error(streams(env), "%s:%d:%s: Unknown expression\n", "core/quorin/quorinWrite", __LINE__,
                        "quorin_booleanize_enum_preds");
  StreamMgr_nprint_error(streams(env), printer(env), "%N\n", e);
  Utils_stop_invalid_code("core/quorin/quorinWrite", __LINE__, "quorin_booleanize_enum_preds");
}

// Writes one section per kind, with inputs before frozen and state variables. The heading carries
// the requested step even for frozen variables, whose names are still made at step 0.
void Qsol_write_vars_at_step(std::FILE* stream, QsolEnc* enc, const std::vector<const char*>& layer_names, int step) {
  if (stream == nullptr) return;
  SymbTable* st = enc->symb_table();
  for (unsigned kind : {STT_INPUT_VAR, STT_FROZEN_VAR, STT_STATE_VAR})
    write_var_section(stream, enc, layer_symbols(st, layer_names, kind), step);
}

// Builds a new expression in which the variables' atoms are replaced by atoms whose text is the
// timed name, so the time becomes part of the name and no NEXT or ATTIME node remains. Symbols are
// looked up in the environment's symbol table, not in one belonging to an encoder.
Node* Qsol_write_instantiate_at_time(PellumEnv* env, Node* e, int step) {
  if (e == nullptr) return nullptr;
  NodeMgr* nm = nodes(env);
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  const int type = node_get_type(e);
  // A frozen variable's name (the symbol, before its atoms) lives at step 0.
  if ((type == DOT || type == ARRAY || type == BIT || type == ATOM) && step != 0 &&
      SymbTable_is_symbol_frozen_var(st, e))
    return Qsol_write_instantiate_at_time(env, e, 0);
  switch (type) {
    case ATOM: {
      // A constant has the same value at each step, so its name gets no time.
      if (SymbTable_is_symbol_constant(st, e)) return NodeMgr_find_node(nm, ATOM, node_get_left(e), nullptr);
      const std::string name = Qsol_write_timed_name(env, e, step);
      UString* text = UStringMgr_find_string(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER), name.c_str());
      return NodeMgr_find_node(nm, ATOM, node_from_ptr(text), nullptr);
    }
    case FAILURE:
    case TRUEEXP:
    case FALSEEXP:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP: return e;
    case NEXT: return Qsol_write_instantiate_at_time(env, node_get_left(e), step + 1);
    case ATTIME: {
      const int t = node_get_int(node_get_right(e));
      // Unlike the printer, this function accepts a timed subexpression under a concrete step only
      // if the times agree: with t = 3, step 3 passes and step 5 ends the run. Negative steps pass
      // the test and leave the choice to the node's own time.
      if (step >= 0 && t != step) {
        ErrorMgr_internal_error(
            errors(env), "Nested ATTIME node, or an attempt to instantiate timed expression to a different time value");
      }
      return Qsol_write_instantiate_at_time(env, node_get_left(e), step == TIME_NEXT ? t + 1 : t);
    }
    default:
      return NodeMgr_find_node(nm, node_get_type(e), Qsol_write_instantiate_at_time(env, node_get_left(e), step),
                               Qsol_write_instantiate_at_time(env, node_get_right(e), step));
  }
}

void Qsol_write_formula(std::FILE* stream, QsolEnc* enc, SymbLayer* det_layer, Node* expr, int step) {
  // The text is made even when there is no stream to write to, because rendering may declare
  // determinisation variables in det_layer that the caller counts on.
  const std::string text = formula_text(enc, det_layer, expr, step, stream);
  if (stream != nullptr) std::fputs(text.c_str(), stream);
}

// Writes the steps first_step to first_step + frames - 1. With first_step 0 and frames 3 there are
// invariants at 0, 1 and 2, transitions 0-1 and 1-2, and inputs at 0 and 1. With one frame there
// are neither transitions nor inputs.
int Qsol_write_problem(std::FILE* init_stream, std::FILE* main_stream, QsolEnc* enc, SymbLayer* det_layer,
                       const std::vector<const char*>& layer_names, const std::vector<const char*>* second_names,
                       NodeSeq* predicates, FlatHierarchy* hierarchy, int first_step, int frames) {
  SymbTable* st = enc->symb_table();
  const std::vector<Node*> state = layer_symbols(st, layer_names, STT_STATE_VAR);
  const std::vector<Node*> inputs = layer_symbols(st, layer_names, STT_INPUT_VAR);
  const std::vector<Node*> frozen = layer_symbols(st, layer_names, STT_FROZEN_VAR);
  std::vector<Node*> second;
  std::vector<Node*> defines = layer_symbols(st, layer_names, STT_DEFINE);
  if (second_names != nullptr) {
    second = layer_symbols(st, *second_names, STT_STATE_VAR);
    // The defines of the second layers join the first list and are printed with it; their state
    // variables are kept apart and get sections of their own.
    for (Node* d : layer_symbols(st, *second_names, STT_DEFINE)) defines.push_back(d);
  }
  // The whole dump goes to a single stream: init_stream is used only when main_stream is null.
  std::FILE* out = main_stream != nullptr ? main_stream : init_stream;
  if (out == nullptr) {
    for (int s = first_step; s < first_step + frames; ++s) {
      // The returned text is dropped; the call is made for the variables it may declare in
      // det_layer.
      formula_text(enc, det_layer, FlatHierarchy_get_invar(hierarchy), s, nullptr);
    }
    return 0;
  }
  // Everything that booleanises first: it may declare determinisation variables.
  std::string define_text;
  // Since out is not null here, the printer can report an unknown node kind to it.
  for (int s = first_step; s < first_step + frames; ++s) define_text += define_section(enc, det_layer, defines, s, out);
  std::string body = "\n# INITIAL CONDITION\n" + formula_text(enc, det_layer, FlatHierarchy_get_init(hierarchy), first_step, out) + "\n";
  for (int s = first_step; s < first_step + frames; ++s) {
    body += "\n# INVARIANT at step " + std::to_string(s) + "\n" + formula_text(enc, det_layer, FlatHierarchy_get_invar(hierarchy), s, out);
  }
  for (int s = first_step; s < first_step + frames - 1; ++s) {
    body += "\n# TRANS at step " + std::to_string(s) + "-" + std::to_string(s + 1) + "\n" +
            formula_text(enc, det_layer, FlatHierarchy_get_trans(hierarchy), s, out);
  }
  if (predicates != nullptr) {
    for (int s = first_step; s < first_step + frames; ++s) {
      body += "\n# PREDICATES and MIRRORS BEHAVIOUR at step " + std::to_string(s) + "\n";
      for (NodeSeqIter it = NodeSeq_get_first_iter(predicates); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
        body += formula_text(enc, det_layer, NodeSeq_get_elem_at(predicates, it), s, out);
      }
    }
  }
  // This list must be gathered after all the rendering above, or variables declared by
  // booleanisation would be used in the formulas without a declaration.
  std::vector<Node*> det_vars;
  if (det_layer != nullptr) {
    const std::vector<const char*> det_name{SymbLayer_get_name(det_layer)};
    det_vars = layer_symbols(st, det_name, STT_VAR);
  }
  for (int s = first_step; s < first_step + frames; ++s) write_var_section(out, enc, state, s);
  std::fprintf(out, "\n");
  // The last step has no outgoing transition, so inputs are declared for one step fewer than state
  // variables.
  for (int s = first_step; s < first_step + frames - 1; ++s) write_var_section(out, enc, inputs, s);
  std::fprintf(out, "\n");
  if (!frozen.empty()) {
    std::fprintf(out, "# FROZEN VARs\n");
    // One section is enough, as a frozen variable bears its step 0 name in every frame.
    write_var_section(out, enc, frozen, 0);
  }
  if (!det_vars.empty()) {
    std::fprintf(out, "# DETERMINISATION VARs\n");
    // The formulas are rendered once per step, so their determinisation variables need a timed
    // declaration at each step too.
    for (int s = first_step; s < first_step + frames; ++s) write_var_section(out, enc, det_vars, s);
  }
  if (!second.empty()) {
    for (int s = first_step; s < first_step + frames; ++s) write_var_section(out, enc, second, s);
    std::fprintf(out, "\n");
  }
  // The defines follow the variables they read and precede the formulas that may name them.
  std::fputs(define_text.c_str(), out);
  std::fputs(body.c_str(), out);
  return 0;
}
