// The SONF printers (see SonfPrint.h): the fmcad flavour (suffix operators
// replaced by variables, one observer per suffix operator) and the date07
// flavour (suffix operators first rewritten into LTL where their SERE
// allows, the remaining terms split at their SERE's joints by __date07_P
// variables, the LTL part split into INIT, INVAR and TRANS constraints).
#include "engines/core/sugar/SonfPrint.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/EnvCounters.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/ltl/ltl2smv/ltl2smv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/sugar/LtlRewrite.h"
#include "engines/core/sugar/PslNormalize.h"
#include "engines/core/sugar/PslSere.h"
#include "engines/core/sugar/SonfRewrite.h"
#include "engines/core/sugar/SugarSuffixSmv.h"

namespace {

// The environment's counters, never reset.
constexpr const char* kModuleCounter = "sonf_module";
// Read before it is raised, while the module counter is raised first: from counters at 0 the first
// tableau is numbered 0 and the first observer module 1.
constexpr const char* kTableauCounter = "sonf_tableau";

bool has_type(Node* n, int t) { return n != nullptr && node_get_type(n) == t; }
// The body goes into the left child, where psl_SONF_print_module reads it back; the right child
// stays empty.
Node* section(NodeMgr* nm, int kind, Node* body) { return NodeMgr_find_node(nm, kind, body, nullptr); }

// A list of cells in the given order.
Node* list_of(NodeMgr* nm, const std::vector<Node*>& items) {
  // Built from the back, because cons puts its element in front: {a, b} first gives (b), then (a
  // b). An empty vector gives the null list, which the VAR printing skips.
  Node* l = nullptr;
  for (auto it = items.rbegin(); it != items.rend(); ++it) l = NodeMgr_cons(nm, *it, l);
  return l;
}

// The surrounding texts go through "%s", so that a percent sign in them is not read as a format;
// "%N" is the node conversion and needs the printer as its extra argument.
void print_expr(PellumEnv* env, const char* before, Node* e, const char* after) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_output(s, "%s", before);
  StreamMgr_nprint_output(s, printer_of(env), "%N", e);
  StreamMgr_print_output(s, "%s", after);
}

// Each element once, in first-seen order.
std::vector<Node*> distinct(const std::vector<Node*>& v) {
  // Compares pointers, which is enough for hash-consed nodes. The search is linear for each
  // element, so the cost is quadratic in the number of variables.
  std::vector<Node*> out;
  for (Node* x : v)
    if (std::find(out.begin(), out.end(), x) == out.end()) out.push_back(x);
  return out;
}

// The declarations of the property's symbols for a complete module: a model
// variable with its own type (an integer range, an enumeration, a word),
// nothing for a constant of the model, boolean for the rest.
void print_model_symbols(PellumEnv* env, Node* property) {
  StreamMgr* s = streams_of(env);
  SymbTable* st = symbols_of(env);
  StreamMgr_print_output(s, "\nMODULE main\n\n");
  StreamMgr_print_output(s, "--variables for model symbols: \n");
  // The symbols come back in core form, the form used both for the look-up and for the printed
  // name.
  for (Node* v : psl_sonf_get_symbols(env, property)) {
    SymbType* type = nullptr;
    if (st != nullptr) {
      SymbLookup look;
      Node* name = SymbLookup_resolve(&look, st, v, nullptr);
      // A name that is unknown, undefined or ambiguous is not an error here: its type stays null
      // and it is declared boolean, as it is when the environment has no symbol table.
      const bool known = !SymbLookup_is_error(&look) && !SymbLookup_is_undefined(&look) &&
                         !SymbLookup_is_ambiguous(&look);
      if (known && SymbLookup_is_constant(&look)) continue;
      // The resolved name is preferred, since the table knows the variable by it; the written name
      // is the fallback when the look-up gives none.
      if (known && SymbLookup_is_var(&look)) type = SymbTable_get_var_type(st, name != nullptr ? name : v);
    }
    const CString text(type != nullptr ? SymbType_sprint(type, printer_of(env)) : nullptr);
    print_expr(env, "VAR ", v, " : ");
    StreamMgr_print_output(s, "%s;\n", text != nullptr ? text.get() : "boolean");
  }
}

void print_normalization_symbols(PellumEnv* env, const std::vector<Node*>& vars) {
  StreamMgr_print_output(streams_of(env), "--variables for normalization symbols: \n");
  // The list can hold a variable twice, because a variable found again in the memo is appended
  // again; a second VAR declaration of the same name would be rejected when the text is read.
  for (Node* v : distinct(vars)) print_expr(env, "VAR ", v, ": boolean;\n");
}

// The observer modules and, with mh, the text that combines their
// fairness into one JUSTICE. False when an observer could not be built.
bool print_observers(PellumEnv* env, const std::vector<SugarAutomatonSMV*>& records, int mh, const char* comment,
                     const char* heading) {
  StreamMgr* s = streams_of(env);
  // Checked before the first module is written, so that a failure never leaves a partial set of
  // observers. What the caller printed earlier, such as the LTLSPEC, is already in the output by
  // then.
  if (std::find(records.begin(), records.end(), nullptr) != records.end()) {
    StreamMgr_print_error(s, "The automaton of a suffix operator could not be built: no observer is written.\n");
    return false;
  }
  std::FILE* out = StreamMgr_get_output_stream(s);
  for (const SugarAutomatonSMV* rec : records) {
    StreamMgr_print_output(s, "%s", comment);
    // The comment goes through the stream manager but the module is written straight to the FILE,
    // so buffered text is pushed out before the writer changes.
    std::fflush(out);
    // Header 0 leaves out the MODULE line: the sections are added to the module that is open at
    // this point of the output, and the name of the module node does not appear.
    psl_SONF_print_module(env, out, Sugar_Automaton_SMVGetLTLModule(env, rec, mh), 0);
  }
  // With mh 0 each module has already brought its own JUSTICE section, so there is nothing to
  // combine.
  if (mh != 1 || records.empty()) return true;
  StreamMgr_print_output(s, "%s\n", heading);
  std::vector<std::string> flags;
  for (const SugarAutomatonSMV* rec : records) {
    if (rec->r_empty == nullptr) continue;
    const CString x(MasterPrinter_node_to_string(printer_of(env), rec->r_empty));
    // The printed text of r_empty serves twice, as the tail of an instance name and as the actual
    // parameter, so it has to print as a plain identifier. One that prints as e gives "VAR MRe :
    // MR__Rempty__(e, RFAll);".
    flags.emplace_back(x != nullptr ? x.get() : "");
    StreamMgr_print_output(s, "\nVAR MR%s : MR__Rempty__(%s, RFAll);\n", flags.back().c_str(), flags.back().c_str());
  }
  // The leading TRUE keeps the definition well formed for any number of flags: none gives just
  // TRUE, and e1 and e2 give TRUE & MRe1.RF & MRe2.RF.
  StreamMgr_print_output(s, "\nDEFINE RFAll := TRUE ");
  for (const std::string& x : flags) StreamMgr_print_output(s, " & MR%s.RF", x.c_str());
  StreamMgr_print_output(s, ";\n");
  // Without flags RFAll is the constant TRUE and no instance of MR__Rempty__ was declared, so
  // neither the constraint nor the module is needed.
  if (flags.empty()) return true;
  StreamMgr_print_output(s, "\nJUSTICE RFAll\n");
  // Has to come last, since a MODULE line ends the module to which the sections above belong.
  StreamMgr_print_output(s, "\nMODULE MR__Rempty__(__Rempty__i, RFAll)\n");
  StreamMgr_print_output(s, "    VAR\n      RF : boolean;\n    ASSIGN\n      init(RF) := __Rempty__i;\n");
  // RF remembers that its signal was seen since the last reset, and RFAll clears all flags
  // together once all are set. The RFAll case comes first, so the reset wins over a signal in the
  // same cycle. Hence RFAll holds infinitely often exactly when each signal does, and one JUSTICE
  // replaces one per observer.
  StreamMgr_print_output(s, "    next(RF) := case\n      RFAll     : FALSE;\n    __Rempty__i : TRUE;\n");
  StreamMgr_print_output(s, "    TRUE        : RF;\n    esac;\n");
  return true;
}

bool refuse_obe(PellumEnv* env, Node* f, const char* who) {
  // The propositional test comes first, so a formula without temporal operators is accepted
  // whatever psl_node_is_obe answers for it.
  if (psl_node_is_propositional(f) || !psl_node_is_obe(f)) return false;
  StreamMgr_print_error(streams_of(env), "%s: formula cannot be OBE\n", who);
  return true;
}

// The property, or its negation, under its context.
Node* negated(NodeMgr* nm, Node* f, bool simplify) {
  // The NOT is put below the context rather than around it, so that the context stays at the root,
  // where expression_of and the later steps look for it.
  Node* ctx = has_type(f, CONTEXT) ? node_get_left(f) : nullptr;
  Node* e = has_type(f, CONTEXT) ? node_get_right(f) : f;
  Node* n = simplify ? psl_make_not(nm, e) : psl_new_node(nm, NOT, e, nullptr);
  return psl_new_context(nm, ctx, n);
}

Node* expression_of(Node* f) { return has_type(f, CONTEXT) ? node_get_right(f) : f; }

int print_fmcad(PellumEnv* env, Node* f, int negate, int complete, int mh, int g, int sonf, int ltl2smv, int addon) {
  NodeMgr* nm = nodes_of(env);
  SymbTable* st = symbols_of(env);
  StreamMgr* s = streams_of(env);
  // Refused before anything is written, so the output stream is untouched when this returns 1.
  if (refuse_obe(env, f, "PSL_CommandPrintSONFSMV_fmcad")) return 1;
  f = Sonf_expand_derived_operators(env, psl_node_expand_replicators(env, f));
  PslNormalizeResult* R = nullptr;
  // Stays null when the property is left to the observer or the LTL part is printed as tableaux;
  // the specification is then F FALSE.
  Node* lp = nullptr;
  if (sonf == 0) {
    // The whole property is the observer's; the automaton construction takes
    // any property only in its general form.
    if (negate == 1) f = negated(nm, f, false);
    // A negated property has NOT at its top and is therefore no SONF term, so negate together with
    // sonf 0 needs g 1.
    if (g != 1 && !psl_is_sonf_term(expression_of(f))) {
      StreamMgr_print_error(s, "PSL_CommandPrintSONFSMV_fmcad: the property is not a SONF term (use -g).\n");
      return 1;
    }
    R = PslNormalizeResult_create();
    R->psl_constraints.push_back(expression_of(f));
  } else {
    if (negate == 1) f = negated(nm, f, false);
    // The negation was added beforehand, so that the normal form can push it inwards along with
    // the others.
    f = PslNNF(nm, LTL_and_equal_simplify(st, f));
    // Splits the property in three: the formula with variables in place of its suffix operators,
    // the LTL constraints, and the suffix-operator constraints that become observers.
    R = PslNormalize_fmcad_replace_vars(env, f);
    R->formula = LTL_rewrite(st, ltl_merge_globally(nm, R->formula));
    if (ltl2smv == 0) {
      lp = expression_of(R->formula);
      // The formula and its constraints become one conjunction, because the specification has to
      // deny them together: F with c1 and c2 gives (F & c1) & c2.
      for (Node* e : R->ltl_constraints) lp = lp == nullptr ? e : NodeMgr_find_node(nm, AND, lp, e);
      lp = LTL_rewrite(st, lp);
    }
  }
  // Takes the symbols of f, not of R->formula, so the variables made by the normalisation are not
  // declared here; the next line declares them.
  if (complete == 1) print_model_symbols(env, f);
  print_normalization_symbols(env, R->new_vars);
  std::FILE* out = StreamMgr_get_output_stream(s);
  if (ltl2smv == 1 && sonf != 0) {
    StreamMgr_print_output(s, "\n-- MODULE for LTL structure\n");
    std::fflush(out);
    psl_SONF_print_module(env, out, psl_SONF_get_ltl_module(env, R->formula), 0);
    // Constraints are merged where possible, and each one that remains gets a tableau of its own,
    // which puts its sections into the same open module.
    for (Node* e : ltl_merge_globally_list(nm, R->ltl_constraints)) {
      StreamMgr_print_output(s, "\n-- MODULE for LTL property\n");
      std::fflush(out);
      psl_SONF_print_module(env, out, psl_SONF_get_ltl_module(env, LTL_rewrite(st, e)), 0);
    }
  }
  const std::vector<SugarAutomatonSMV*> records = addon == 1 ? SMV_AutSuffixList_addon(env, R->psl_constraints, g)
                                                              : SMV_AutSuffixList(env, R->psl_constraints, g);
  // F FALSE is false on every path, so this specification holds only if the model, restricted by
  // the tableaux and observers, has no fair path at all.
  if (ltl2smv == 1 || lp == nullptr) StreamMgr_print_output(s, ltl2smv == 1 ? "\nLTLSPEC F FALSE\n" : "LTLSPEC \n\tF FALSE;\n");
  else print_expr(env, "\nLTLSPEC \n\t!(", lp, ");\n");
  PslNormalizeResult_destroy(R);
  return print_observers(env, records, mh, "\n-- MODULE for PSL property\n", "\n\n-- OBSERVERS FOR PSL FAIRNESSES") ? 0
                                                                                                                  : 1;
}

int print_date07(PellumEnv* env, Node* f, int negate, int complete, int mh, int g, int addon) {
  NodeMgr* nm = nodes_of(env);
  SymbTable* st = symbols_of(env);
  StreamMgr* s = streams_of(env);
  if (refuse_obe(env, f, "psl_print_SONF_DATE_internal")) return 1;
  f = Sonf_expand_derived_operators(env, psl_node_expand_replicators(env, f));
  // Unlike the fmcad flavour this uses the simplifying constructor, since the result is rewritten
  // further and need not keep its literal NOT.
  if (negate == 1) f = negated(nm, f, true);
  f = PslNNF(nm, LTL_and_equal_simplify(st, f));
  Node* p = f;
  // A pass stores its one-step result in the memo, so this loop follows a chain p0, p1, p2 and so
  // on until a pass reports no change.
  for (int pass = 0; pass < 1000; ++pass) {  // bounded, in case two rules undo each other
    char changed = 0;
    p = PSL_suffix_operators_rewrite_1(env, p, &changed);
    if (changed == 0) break;
  }
  // Stores the end of the chain under the formula it began with; the passes themselves store
  // single steps.
  suffix_op_memo_insert(env, f, p);
  PslNormalizeResult* R = PslNormalize_fmcad_replace_vars(env, p);
  if (complete == 1) print_model_symbols(env, p);
  std::vector<Node*> terms;
  // t is a copy of the list's pointer, and finished terms are gathered in a separate vector, so
  // the list being walked is not altered. Splitting may add to new_vars and ltl_constraints
  // meanwhile.
  for (Node* t : R->psl_constraints) {
    for (int pass = 0; pass < 1000; ++pass) {
      char changed = 0;
      t = PSL_sonf_rewrite_1(env, t, &R->new_vars, &changed);
      if (changed == 0) break;
    }
    PSL_sonf_extract_sonf_ltl(env, t, &R->ltl_constraints, &terms);
  }
  R->psl_constraints = terms;
  // Printed after the splitting loop, because PSL_sonf_rewrite_1 can still add variables there.
  print_normalization_symbols(env, R->new_vars);
  Node* L = ltl_merge_globally(nm, R->formula);
  // A missing formula counts as TRUE, the neutral start for the conjunction built in the next
  // loop.
  Node* lm = L == nullptr || expression_of(L) == nullptr ? NodeMgr_find_node(nm, TRUEEXP, nullptr, nullptr)
                                                         : expression_of(L);
  for (Node* e : ltl_merge_globally_list(nm, R->ltl_constraints)) lm = NodeMgr_find_node(nm, AND, e, lm);
  lm = LTL_rewrite(st, lm);
  Node *rest = nullptr, *init = nullptr, *invar = nullptr, *trans = nullptr;
  // Parts that can be stated as constraints are taken out of the formula. An output without any
  // part stays null and its section is not written.
  LTL_extract_init_invar_trans(nm, lm, &rest, &init, &invar, &trans);
  if (init != nullptr) print_expr(env, "-- Init component\nINIT\n\t", init, "\n\n");
  if (invar != nullptr) print_expr(env, "-- Invariant component\nINVAR\n\t", invar, "\n\n");
  if (trans != nullptr) print_expr(env, "-- transition relation component\nTRANS\n\t", trans, "\n\n");
  // With everything moved into constraints no formula is left to deny; the specification then asks
  // whether the constrained model has a fair path at all.
  if (rest == nullptr) StreamMgr_print_output(s, "LTLSPEC \n\tF FALSE;\n");
  else print_expr(env, "LTLSPEC \n\t!(", rest, ");\n\n");
  const std::vector<SugarAutomatonSMV*> records =
      addon == 1 ? SMV_AutSuffixList_addon(env, R->psl_constraints, g) : SMV_AutSuffixList(env, R->psl_constraints, g);
  PslNormalizeResult_destroy(R);
  return print_observers(env, records, mh, "\n-- MODULE for SOS property\n", "\n\n-- OBSERVERS FOR SOS FAIRNESSES") ? 0
                                                                                                                  : 1;
}

void collect_symbols(PellumEnv* env, Node* p, std::vector<Node*>& out) {
  if (p == nullptr) return;
  const int t = node_get_type(p);
  // An array reference is taken as one symbol and not entered, so the index of a[i] is not
  // collected from it.
  if (t == ATOM || t == ARRAY) {
    Node* v = PslNode_convert_id(env, p, PSL2CORE);
    if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    return;
  }
  // Stops before the children are read, since the children of a leaf need not be nodes.
  if (t == NUMBER || psl_node_is_leaf(p)) return;
  collect_symbols(env, node_get_left(p), out);
  collect_symbols(env, node_get_right(p), out);
}

}  // namespace

std::vector<Node*> psl_sonf_get_symbols(PellumEnv* env, Node* formula) {
  std::vector<Node*> out;
  collect_symbols(env, formula, out);
  return out;
}

Node* Sugar_Automaton_SMVGetLTLModule(PellumEnv* env, const SugarAutomatonSMV* rec, int mh) {
  if (rec == nullptr) return nullptr;
  NodeMgr* nm = nodes_of(env);
  const unsigned n = static_cast<unsigned>(++PellumEnv_counter(env, kModuleCounter));
  std::vector<Node*> decls;
  // Pairs each variable with the boolean type under a COLON, the form in which the VAR printing
  // looks for the name on the left.
  for (Node* l = rec->lr_vars; l != nullptr; l = cdr(l))
    decls.push_back(NodeMgr_find_node(nm, COLON, car(l), NodeMgr_boolean_type(nm)));
  std::vector<Node*> sections{section(nm, VAR, list_of(nm, decls))};
  if (rec->r_empty != nullptr)
    sections.push_back(
        section(nm, DEFINE, NodeMgr_cons(nm, NodeMgr_find_node(nm, EQDEF, rec->r_empty, rec->r_empty_def), nullptr)));
  sections.push_back(section(nm, TRANS, rec->trans));
  // An observer with an accepting part must also start with r_empty true. This INIT and the next
  // one hold together, as SMV conjoins repeated sections.
  if (rec->accepting != nullptr && rec->r_empty != nullptr) sections.push_back(section(nm, INIT, rec->r_empty));
  sections.push_back(section(nm, INIT, rec->init));
  // With mh 1 the fairness is left out here, because print_observers writes one JUSTICE for all
  // records together.
  if (mh == 0 && rec->r_empty != nullptr) sections.push_back(section(nm, JUSTICE, rec->r_empty));
  Node* name = Compile_make_atom(env, std::string("norm_psl_spec_").append(std::to_string(n)).c_str());
  // The name sits under MODTYPE in the left child and the sections in the right one;
  // psl_SONF_print_module relies on both places.
  return NodeMgr_find_node(nm, MODULE, NodeMgr_find_node(nm, MODTYPE, name, nullptr), list_of(nm, sections));
}

Node* psl_SONF_get_ltl_module(PellumEnv* env, Node* formula) {
  const unsigned k = static_cast<unsigned>(PellumEnv_counter(env, kTableauCounter)++);
  return Ltl2smv_translate(env, k, expression_of(formula));
}

void psl_SONF_print_module(PellumEnv* env, std::FILE* file, Node* module, int header) {
  // A null record gives a null module, and that prints nothing.
  if (module == nullptr) return;
  MasterPrinter* printer = printer_of(env);
  if (header == 1) {
    std::fprintf(file, "MODULE ");
    MasterPrinter_node_to_file(printer, file, node_get_left(node_get_left(module)));
    std::fprintf(file, "\n");
  }
  auto expr = [&](const char* head, Node* e) {
    std::fprintf(file, "%s", head);
    MasterPrinter_node_to_file(printer, file, e);
    std::fprintf(file, "\n");
  };
  for (Node* l = node_get_right(module); l != nullptr; l = cdr(l)) {
    Node* sec = car(l);
    Node* body = node_get_left(sec);
    switch (node_get_type(sec)) {
      case TRANS: expr("TRANS\n   ", body); break;
      case INIT: expr("INIT\n   ", body); break;
      case JUSTICE: expr("JUSTICE\n   ", body); break;
      case DEFINE:
        // An empty section is left out together with its keyword.
        if (body == nullptr) break;
        std::fprintf(file, "DEFINE\n");
        for (Node* d = body; d != nullptr; d = cdr(d)) {
          std::fprintf(file, "   ");
          MasterPrinter_node_to_file(printer, file, car(d));
          std::fprintf(file, ";\n");
        }
        break;
      case VAR:
        if (body == nullptr) break;
        std::fprintf(file, "VAR\n");
        for (Node* d = body; d != nullptr; d = cdr(d)) {
          std::fprintf(file, "   ");
          // Takes the name from the left of the pair and does not read the type: whatever the pair
          // says, boolean is written.
          MasterPrinter_node_to_file(printer, file, node_get_left(car(d)));
          std::fprintf(file, " : boolean;\n");
        }
        break;
      default:
        ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                                "psl_SONF_print_module: unexpected section %d", node_get_type(sec));
    }
  }
  // Pushes the module out before the stream manager writes again, so the two ways of writing do
  // not get out of order.
  std::fflush(file);
}

// The plain and addon entries share one implementation; the last argument merely selects which
// automaton construction builds the observers.
int PSL_PrintSONFSMV_fmcad(PellumEnv* env, Node* f, int negate, int complete, int mh, int g, int sonf, int ltl2smv) {
  return print_fmcad(env, f, negate, complete, mh, g, sonf, ltl2smv, 0);
}
int PSL_PrintSONFSMV_fmcad_addon(PellumEnv* env, Node* f, int negate, int complete, int mh, int g, int sonf,
                                 int ltl2smv) {
  return print_fmcad(env, f, negate, complete, mh, g, sonf, ltl2smv, 1);
}
int PSL_PrintSONFSMV_date07(PellumEnv* env, Node* f, int negate, int complete, int mh, int g) {
  return print_date07(env, f, negate, complete, mh, g, 0);
}
int PSL_PrintSONFSMV_date07_addon(PellumEnv* env, Node* f, int negate, int complete, int mh, int g) {
  return print_date07(env, f, negate, complete, mh, g, 1);
}
