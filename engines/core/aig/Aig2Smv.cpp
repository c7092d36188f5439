// AIGER circuits as flat models (see Aig2Smv.h). The converter names every
// signal, builds the defines, assignments or relations and specifications,
// and hands the model to the model road as SMV text, so that the model is
// read, type-checked and flattened exactly as a model file is.
#include "engines/core/aig/Aig2Smv.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <unordered_set>

#include "aiger/Aiger.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/compileFlatten.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

constexpr char kSource[] = "core/aig/Aig2Smv";

NodeMgr* nodes_of(PellumEnv* env) { return PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR); }
ExprMgr* exprs_of(PellumEnv* env) { return PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER); }
StreamMgr* streams_of(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

std::string printed(PellumEnv* env, Node* n) {
  const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n));
  return text != nullptr ? text.get() : "";
}

// Symbols of the file are kept as names only when they read back as one
// identifier of the model language (and are not taken yet).
bool valid_identifier(const std::string& s) {
  static const std::unordered_set<std::string> kReserved = {
      "MODULE", "VAR", "IVAR", "FROZENVAR", "DEFINE", "ASSIGN", "INIT", "TRANS", "INVAR", "SPEC", "CTLSPEC",
      "LTLSPEC", "PSLSPEC", "INVARSPEC", "COMPUTE", "NAME", "JUSTICE", "FAIRNESS", "COMPASSION", "CONSTANTS",
      "ISA", "PROCESS", "CONSTRAINT", "SIMPWFF", "CTLWFF", "LTLWFF", "PSLWFF", "COMPWFF", "IN", "MIN", "MAX",
      "MIRROR", "PRED", "PREDICATES", "TRUE", "FALSE", "boolean", "integer", "real", "word", "array", "of",
      "case", "esac", "init", "next", "self", "running", "process", "union", "mod", "xor", "xnor", "in",
      "count", "signed", "unsigned", "extend", "resize", "toint", "bool", "abs", "floor", "max", "min",
      "swconst", "uwconst", "sizeof", "unsigned_word", "signed_word", "word1", "clock", "continuous",
      "EX", "AX", "EF", "AF", "EG", "AG", "E", "A", "U", "V", "BU", "EBF", "ABF", "EBG", "ABG", "X", "G", "F",
      "Y", "Z", "H", "O", "S", "T", "ASYNC", "typeof", "time", "itype", "fun", "function", "ite", "READ",
      "WRITE", "CONSTARRAY", "CONSTANT", "FORMAT", "OPEN", "CLOSE", "DIVERGE", "SEQ", "AIGER_LTL_SPEC"};
  if (s.empty() || s.size() > 200) return false;
  if (!(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char ch : s) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (!(std::isalnum(u) || ch == '_' || ch == '$' || ch == '#')) return false;
  }
  return kReserved.count(s) == 0;
}

// A name into a 400-byte buffer, as the generated names are formatted.
std::string format_name(const char* fmt, int a, int b = -1) {
  char buffer[400];
  const int n = b < 0 ? std::snprintf(buffer, sizeof buffer, fmt, a) : std::snprintf(buffer, sizeof buffer, fmt, a, b);
  PELLUM_CHECK_SNPRINTF(n, sizeof buffer, kSource);
  return buffer;
}

class Namer {
 public:
  explicit Namer(PellumEnv* env) : env_(env) {}
  Node* name(const std::string& symbol, const std::string& generated) {
    std::string text = valid_identifier(symbol) && used_.count(symbol) == 0 ? symbol : generated;
    while (used_.count(text) != 0) text += "_";
    used_.insert(text);
    return NodeMgr_find_node(nodes_of(env_), DOT, nullptr, Compile_make_atom(env_, text.c_str()));
  }

 private:
  PellumEnv* env_;
  std::unordered_set<std::string> used_;
};

Node* next_of(PellumEnv* env, Node* e) { return NodeMgr_find_node(nodes_of(env), NEXT, e, nullptr); }

void add_define(Aig2Smv* c, Node* name, Node* body) {
  if (c->defines.emplace(name, body).second) c->define_order.push_back(name);
}

void recognise_monitors(Aig2Smv* c);
Node* expand(Aig2Smv* c, Node* e);

// Whether the expression mentions one of the names.
bool mentions(Node* e, const std::unordered_set<Node*>& names) {
  std::unordered_set<Node*> seen;
  std::vector<Node*> todo{e};
  while (!todo.empty()) {
    Node* n = todo.back();
    todo.pop_back();
    if (n == nullptr || !seen.insert(n).second) continue;
    switch (node_get_type(n)) {
      case DOT: case ATOM:
        if (names.count(n) != 0) return true;
        break;
      case TRUEEXP: case FALSEEXP: case NUMBER: break;
      default:
        todo.push_back(car(n));
        todo.push_back(cdr(n));
    }
  }
  return false;
}

void process(Aig2Smv* c) {
  if (c->processed) return;
  PellumEnv* env = c->env;
  ExprMgr* em = exprs_of(env);
  aiger* a = c->circuit;
  Namer namer(env);
  c->var_names.assign(a->maxvar + 1, nullptr);
  for (unsigned i = 0; i < a->num_inputs; ++i)
    c->var_names[a->inputs[i].lit / 2] = namer.name(a->inputs[i].name, format_name("_aiger_i%d__", static_cast<int>(i)));
  for (unsigned i = 0; i < a->num_latches; ++i)
    c->var_names[a->latches[i].lit / 2] =
        namer.name(a->latches[i].name, format_name("_aiger_l%d__", static_cast<int>(i)));
  for (unsigned i = 0; i < a->num_ands; ++i)
    c->var_names[a->ands[i].lhs / 2] = namer.name("", format_name("___aiger_a%d__", static_cast<int>(i)));
  for (size_t v = 0; v < c->var_names.size(); ++v)
    if (c->var_names[v] != nullptr) c->known[c->var_names[v]] = static_cast<unsigned>(2 * v);
  // AND gates.
  for (const aiger_and& g : a->ands)
    add_define(c, c->var_names[g.lhs / 2],
               ExprMgr_and(em, Aig2Smv_lit_to_expr(c, g.rhs0), Aig2Smv_lit_to_expr(c, g.rhs1)));
  for (unsigned i = 0; i < a->num_fairness; ++i) {
    Node* n = namer.name(a->fairness[i].name, format_name("_aiger_f%d__", static_cast<int>(i)));
    add_define(c, n, Aig2Smv_lit_to_expr(c, a->fairness[i].lit));
    c->fairness.insert(c->fairness.begin(), n);
  }
  for (unsigned i = 0; i < a->num_justice; ++i) {
    std::vector<Node*> names;
    const aiger_symbol& j = a->justice[i];
    for (unsigned m = 0; m < j.lits.size(); ++m) {
      const std::string sym = j.name.empty() ? "" : j.name + "_" + std::to_string(m);
      Node* n = namer.name(sym, format_name("_aiger_j_%d_%d__", static_cast<int>(i), static_cast<int>(m)));
      add_define(c, n, Aig2Smv_lit_to_expr(c, j.lits[m]));
      names.insert(names.begin(), n);
    }
    c->justice.insert(c->justice.begin(), names);
  }
  for (unsigned i = 0; i < a->num_bad; ++i) {
    Node* n = namer.name(a->bad[i].name, format_name("_aiger_o%d__", static_cast<int>(i)));
    add_define(c, n, Aig2Smv_lit_to_expr(c, a->bad[i].lit));
    c->bads.insert(c->bads.begin(), n);
  }
  StreamMgr* s = streams_of(env);
  if (a->num_bad + a->num_justice + a->num_fairness > 0) {
    if (a->num_outputs > 0) {
      StreamMgr_print_output(s, "AIG input file cotains %d bads %d justice constraints, %d fairness constraints, and %d outputs.\n",
                             a->num_bad, a->num_justice, a->num_fairness, a->num_outputs);
      StreamMgr_print_output(s, "We ignore the outputs as properties, and we consider only bds, justice, and fairness as properties\n");
    }
  } else if (a->num_outputs > 0) {
    if (a->num_outputs == 1) {
      StreamMgr_print_output(s, "AIG input file cotains %d output\n", 1);
      StreamMgr_print_output(s, "We consider it as a bad property.\n");
    } else {
      StreamMgr_print_output(s, "AIG input file cotains %d outputs\n", a->num_outputs);
      StreamMgr_print_output(s, "We consider them as justice properties.\n");
      c->outputs_are_justice = true;
    }
    for (unsigned i = 0; i < a->num_outputs; ++i) {
      Node* n = namer.name(a->outputs[i].name, format_name("_aiger_o%d__", static_cast<int>(i)));
      add_define(c, n, Aig2Smv_lit_to_expr(c, a->outputs[i].lit));
      c->outputs.insert(c->outputs.begin(), n);
      c->output_signals.push_back(n);
      c->known.emplace(n, a->outputs[i].lit);
    }
  }
  c->init = ExprMgr_true(em);
  c->trans = ExprMgr_true(em);
  c->has_latches = a->num_latches > 0;
  for (const aiger_symbol& l : a->latches) {
    Node* v = c->var_names[l.lit / 2];
    Node* reset = Aig2Smv_lit_to_expr(c, l.reset);
    Node* next = Aig2Smv_lit_to_expr(c, l.next);
    if (c->functional) {
      if (l.reset != l.lit)
        c->assigns.push_back({NodeMgr_find_node(nodes_of(env), SMALLINIT, v, nullptr), reset});
      c->assigns.push_back({next_of(env, v), next});
    } else {
      if (l.reset != l.lit) c->init = ExprMgr_and(em, ExprMgr_iff(em, v, reset), c->init);
      c->trans = ExprMgr_and(em, ExprMgr_iff(em, next_of(env, v), next), c->trans);
    }
  }
  // A constraint over inputs cannot be an invariant of the model language:
  // it constrains every transition instead.
  std::unordered_set<Node*> input_names;
  for (const aiger_symbol& i : a->inputs) input_names.insert(c->var_names[i.lit / 2]);
  for (const aiger_symbol& k : a->constraints) {
    Node* e = Aig2Smv_lit_to_expr(c, k.lit);
    Node*& section = mentions(expand(c, e), input_names) ? c->input_constraints : c->invar;
    section = section == nullptr ? e : ExprMgr_and(em, section, e);
  }
  c->processed = true;
  if (c->monitor_recognition) recognise_monitors(c);
}

std::string mvr_text(Aig2Smv* c, Node* n) { return printed(c->env, n); }

// The size of an expression printed as a tree, up to `limit`.
size_t tree_size(Node* e, std::unordered_map<Node*, size_t>& memo, size_t limit) {
  if (e == nullptr) return 0;
  if (auto it = memo.find(e); it != memo.end()) return it->second;
  size_t n = 1;
  switch (node_get_type(e)) {
    case DOT: case ATOM: case TRUEEXP: case FALSEEXP: case NUMBER: break;
    default:
      n += tree_size(car(e), memo, limit);
      if (n < limit) n += tree_size(cdr(e), memo, limit);
  }
  if (n > limit) n = limit;
  memo[e] = n;
  return n;
}

// Substitution over the expanded circuit: names mapped by `leaf`, the
// boolean connectives rebuilt with the simplifying constructors.
Node* substitute(Aig2Smv* c, Node* e, const std::unordered_map<Node*, Node*>& leaf,
                 std::unordered_map<Node*, Node*>& memo) {
  if (e == nullptr) return nullptr;
  if (auto it = memo.find(e); it != memo.end()) return it->second;
  ExprMgr* em = exprs_of(c->env);
  Node* r = nullptr;
  switch (node_get_type(e)) {
    case DOT: case ATOM: {
      auto it = leaf.find(e);
      r = it != leaf.end() ? it->second : e;
      break;
    }
    case TRUEEXP: case FALSEEXP: case NUMBER: r = e; break;
    case NOT: r = ExprMgr_not(em, substitute(c, car(e), leaf, memo)); break;
    case AND: r = ExprMgr_and(em, substitute(c, car(e), leaf, memo), substitute(c, cdr(e), leaf, memo)); break;
    case IFF: r = ExprMgr_iff(em, substitute(c, car(e), leaf, memo), substitute(c, cdr(e), leaf, memo)); break;
    case NEXT: r = next_of(c->env, substitute(c, car(e), leaf, memo)); break;
    default: PELLUM_INVALID_CODE(kSource);
  }
  memo[e] = r;
  return r;
}

// Monitor-variable recognition: a circuit written by the export of the
// boolean model is turned back into the relation it encodes.
void recognise_monitors(Aig2Smv* c) {
  PellumEnv* env = c->env;
  ExprMgr* em = exprs_of(env);
  StreamMgr* s = streams_of(env);
  aiger* a = c->circuit;
  std::vector<Node*> init_candidates;
  std::vector<std::pair<Node*, Node*>> unrecognised;  // latch, next (null: none)
  std::unordered_map<Node*, Node*> choice;            // input -> its latch
  std::unordered_set<Node*> inputs;
  for (const aiger_symbol& i : a->inputs) inputs.insert(c->var_names[i.lit / 2]);
  for (const aiger_symbol& l : a->latches) {
    Node* v = c->var_names[l.lit / 2];
    Node* next = Aig2Smv_lit_to_expr(c, l.next);
    const std::string vt = mvr_text(c, v), nt = mvr_text(c, next);
    if (l.reset != 0) {
      StreamMgr_print_output(s, "[MVR] Pattern not recognized for variable '%s'\n", vt.c_str());
      StreamMgr_print_output(s, "-- Next value is '%s'\n", nt.c_str());
      unrecognised.emplace_back(v, nullptr);
    } else if (inputs.count(next) != 0) {
      StreamMgr_print_output(s, "[MVR] \"next(%s) := %s\" -> ", vt.c_str(), nt.c_str());
      StreamMgr_print_output(s, "Non determinism pattern recognized\n");
      choice[next] = v;
    } else if (l.next == 1) {
      StreamMgr_print_output(s, "[MVR] \"next(%s) := TRUE\" -> Aiger initialized pattern recognized\n", vt.c_str());
      init_candidates.push_back(v);
    } else {
      StreamMgr_print_output(s, "[MVR] Pattern not recognized for variable '%s'\n", vt.c_str());
      StreamMgr_print_output(s, "-- Next value is '%s'\n", nt.c_str());
      unrecognised.emplace_back(v, next);
    }
  }
  auto refuse = [&] { StreamMgr_print_output(s, "[MVR] Cannot apply Monitor Variables Recognition\n"); };
  if (a->num_constraints != 0 || init_candidates.size() != 1 || unrecognised.size() != 1 ||
      unrecognised[0].second == nullptr) {
    refuse();
    return;
  }
  Node* I = init_candidates[0];
  Node* V = unrecognised[0].first;
  Node* N = expand(c, unrecognised[0].second);
  // The model text holds the relations as trees: refuse what would not fit.
  std::unordered_map<Node*, size_t> sizes;
  constexpr size_t kLimit = 5000000;
  if (tree_size(N, sizes, kLimit) >= kLimit) {
    refuse();
    return;
  }
  StreamMgr_print_output(s, "[MVR] Using \"%s\" as initialization variable\n", mvr_text(c, I).c_str());
  StreamMgr_print_output(s, "[MVR] Using \"%s\" as model valid variable\n", mvr_text(c, V).c_str());
  StreamMgr_print_output(s, "[MVR] Init Substitution\n");
  std::unordered_map<Node*, Node*> leaf{{I, ExprMgr_false(em)}};
  for (const auto& [in, latch] : choice) leaf[in] = latch;
  std::unordered_map<Node*, Node*> memo;
  c->init = substitute(c, N, leaf, memo);
  StreamMgr_print_output(s, "[MVR] Trans Substitution\n");
  leaf = {{I, ExprMgr_true(em)}, {V, ExprMgr_true(em)}};
  for (const auto& [in, latch] : choice) leaf[in] = next_of(env, latch);
  memo.clear();
  c->trans = substitute(c, N, leaf, memo);
  StreamMgr_print_output(s, "[MVR] Outputs Substitution\n");
  std::unordered_map<Node*, Node*> current{{I, ExprMgr_true(em)}, {V, ExprMgr_true(em)}};
  memo.clear();
  // The outputs, and also the bad, justice and fairness signals, become
  // expressions over the remaining variables.
  for (Node* n : c->define_order)
    if (c->known.count(n) == 0 || std::find(c->output_signals.begin(), c->output_signals.end(), n) !=
                                      c->output_signals.end())
      c->signal_exprs[n] = substitute(c, expand(c, n), current, memo);
  StreamMgr_print_output(s, "[MVR] Cleanup: Removing monitor variables\n");
  c->removed[I] = I;
  c->removed[V] = V;
  StreamMgr_print_output(s, "[MVR] Cleanup: Removing unused input variables\n");
  for (const auto& [in, latch] : choice) c->removed[in] = in;
  c->recognised = true;
  c->functional = false;
}

// The model as text of the model language.
std::string model_text(Aig2Smv* c) {
  PellumEnv* env = c->env;
  ExprMgr* em = exprs_of(env);
  aiger* a = c->circuit;
  std::string t = "MODULE main\n";
  auto kept = [&](unsigned lit) { return c->removed.count(c->var_names[lit / 2]) == 0; };
  std::string ivars, vars;
  for (const aiger_symbol& s : a->inputs)
    if (kept(s.lit)) ivars += "  " + printed(env, c->var_names[s.lit / 2]) + " : boolean;\n";
  for (const aiger_symbol& s : a->latches)
    if (kept(s.lit)) vars += "  " + printed(env, c->var_names[s.lit / 2]) + " : boolean;\n";
  if (!ivars.empty()) t += "IVAR\n" + ivars;
  if (!vars.empty()) t += "VAR\n" + vars;
  // A signal of the properties: its name, or its expression once the
  // monitors are recognised (no define is declared then).
  auto signal = [&](Node* n) {
    auto it = c->signal_exprs.find(n);
    return it != c->signal_exprs.end() ? "(" + printed(env, it->second) + ")" : printed(env, n);
  };
  if (!c->recognised && !c->define_order.empty()) {
    t += "DEFINE\n";
    for (Node* n : c->define_order) t += "  " + printed(env, n) + " := " + printed(env, c->defines[n]) + ";\n";
  }
  if (c->functional) {
    if (!c->assigns.empty()) {
      t += "ASSIGN\n";
      for (auto it = c->assigns.begin(); it != c->assigns.end(); ++it) {
        Node* key = it->first;
        const std::string var = printed(env, car(key));
        t += std::string("  ") + (node_get_type(key) == NEXT ? "next(" : "init(") + var + ") := " +
             printed(env, it->second) + ";\n";
      }
    }
  } else {
    if (!ExprMgr_is_true(em, c->init)) t += "INIT\n  " + printed(env, c->init) + "\n";
    if (!ExprMgr_is_true(em, c->trans)) t += "TRANS\n  " + printed(env, c->trans) + "\n";
  }
  if (c->invar != nullptr) t += "INVAR\n  " + printed(env, c->invar) + "\n";
  if (c->input_constraints != nullptr) t += "TRANS\n  " + printed(env, c->input_constraints) + "\n";
  std::vector<Node*> justice_constraints;
  if (c->outputs_are_justice)
    for (auto it = c->outputs.rbegin(); it != c->outputs.rend(); ++it) justice_constraints.push_back(*it);
  for (auto it = c->fairness.rbegin(); it != c->fairness.rend(); ++it) justice_constraints.push_back(*it);
  for (Node* j : justice_constraints) t += "JUSTICE\n  " + signal(j) + ";\n";
  if (!c->outputs_are_justice && c->outputs.size() == 1)
    t += "INVARSPEC NAME AIGER_ALWAYS := !" + signal(c->outputs[0]) + ";\n";
  const int nb = static_cast<int>(c->bads.size());
  for (int i = 0; i < nb; ++i)  // bads are held last first
    t += "INVARSPEC NAME AIGER_ALWAYS_" + std::to_string(i) + " := !" +
         signal(c->bads[static_cast<size_t>(nb - 1 - i)]) + ";\n";
  if (c->outputs_are_justice) t += "LTLSPEC NAME AIGER_LTL_SPEC := !(F FALSE);\n";
  const int nj = static_cast<int>(c->justice.size());
  for (int i = 0; i < nj; ++i) {
    const std::vector<Node*>& names = c->justice[static_cast<size_t>(nj - 1 - i)];
    std::string conj;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
      conj += (conj.empty() ? "" : " & ") + std::string("(G F ") + signal(*it) + ")";
    if (conj.empty()) conj = "TRUE";
    t += "LTLSPEC NAME AIGER_JUSTICE_" + std::to_string(i) + " := !(" + conj + ");\n";
  }
  return t;
}

Node* expand(Aig2Smv* c, Node* e) {
  if (e == nullptr) return nullptr;
  if (auto it = c->memo.find(e); it != c->memo.end()) return it->second;
  Node* r = e;
  switch (node_get_type(e)) {
    case DOT: case ATOM: {
      auto d = c->defines.find(e);
      if (d != c->defines.end()) r = expand(c, d->second);
      break;
    }
    case TRUEEXP: case FALSEEXP: case NUMBER: break;
    default: {
      Node* l = expand(c, car(e));
      Node* rr = expand(c, cdr(e));
      if (l != car(e) || rr != cdr(e)) r = NodeMgr_find_node(nodes_of(c->env), node_get_type(e), l, rr);
      break;
    }
  }
  c->memo[e] = r;
  return r;
}

}  // namespace

Aig2Smv* Aig2Smv_create(PellumEnv* env, SymbTable* st, aiger* circuit) {
  auto* c = new Aig2Smv();
  c->env = env;
  c->st = st;
  c->circuit = circuit;
  return c;
}

void Aig2Smv_destroy(Aig2Smv* self) {
  if (self == nullptr) return;
  aiger_reset(self->circuit);
  delete self;
}

void Aig2Smv_set_relational(Aig2Smv* self, bool relational) { self->functional = !relational; }
void Aig2Smv_set_monitor_var_recognition(Aig2Smv* self, bool on) { self->monitor_recognition = on; }

aiger* Aig2Smv_get_aiger(Aig2Smv* self) { return self->circuit; }
SymbTable* Aig2Smv_get_symb_table(Aig2Smv* self) { return self->st; }

Node* Aig2Smv_lit_to_expr(Aig2Smv* self, unsigned literal) {
  ExprMgr* em = exprs_of(self->env);
  if (literal == 0) return ExprMgr_false(em);
  if (literal == 1) return ExprMgr_true(em);
  if (literal & 1u) return ExprMgr_not(em, Aig2Smv_lit_to_expr(self, literal - 1));
  Node* n = literal / 2 < self->var_names.size() ? self->var_names[literal / 2] : nullptr;
  if (n == nullptr) PELLUM_INVALID_CODE(kSource);
  return n;
}

Node* Aig2Smv_get_var_of_literal(Aig2Smv* self, unsigned literal) {
  process(self);
  const unsigned v = literal / 2;
  return v < self->var_names.size() ? self->var_names[v] : nullptr;
}

Node* Aig2Smv_expand(Aig2Smv* self, Node* expr) {
  process(self);
  return expand(self, expr);
}

bool Aig2Smv_is_define(Aig2Smv* self, Node* name) { return self->defines.count(name) != 0; }

bool Aig2Smv_is_known_signal(Aig2Smv* self, Node* name) {
  process(self);
  return self->known.count(name) != 0;
}

unsigned Aig2Smv_literal_of_name(Aig2Smv* self, Node* name) {
  process(self);
  auto it = self->known.find(name);
  return it == self->known.end() ? 0 : it->second;
}

int Aig_read_aiger_model(PellumEnv* env, std::FILE* in, const char* file_name, bool relational,
                         bool monitor_recognition) {
  StreamMgr* s = streams_of(env);
  aiger* circuit = aiger_init();
  if (const char* err = aiger_read_from_stream(circuit, in)) {
    StreamMgr_print_error(s, "ERROR: %s\n", err);
    aiger_reset(circuit);
    return 1;
  }
  // Check points between the phases of a large circuit (reading, converting,
  // parsing the model made of it).
  if (Cmd_interrupt_pending()) {
    aiger_reset(circuit);
    Cmd_check_interrupt(env);
  }
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  Aig2Smv* conv = Aig2Smv_create(env, st, circuit);
  Aig2Smv_set_relational(conv, relational);
  Aig2Smv_set_monitor_var_recognition(conv, monitor_recognition);
  process(conv);
  if (Cmd_interrupt_pending()) {
    Aig2Smv_destroy(conv);
    Cmd_check_interrupt(env);
  }
  char* made = nullptr;
  std::FILE* tmp = Utils_open_temp_file_in_dir(nullptr, "aig2smvXXXXXX", &made);
  const CString tmp_name(made);
  if (tmp == nullptr) {
    StreamMgr_print_error(s, "ERROR: cannot create a temporary file for the model\n");
    Aig2Smv_destroy(conv);
    return 1;
  }
  const std::string text = model_text(conv);
  const bool written = std::fwrite(text.data(), 1, text.size(), tmp) == text.size();
  std::fclose(tmp);
  int result = 1;
  if (written) {
    ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
    const bool read = ErrorMgr_catch(errors, [&] { Parser_read_model(env, tmp_name.get()); });
    if (read && CompileStatus_get_read_model(env) != 0) result = Compile_flatten_main_hierarchy(env, true, false);
  }
  std::remove(tmp_name.get());
  if (result != 0) {
    Aig2Smv_destroy(conv);
    return 1;
  }
  if (PellumEnv_has_value(env, AIG2SMV_ENV_KEY))
    Aig2Smv_destroy(static_cast<Aig2Smv*>(PellumEnv_remove_value(env, AIG2SMV_ENV_KEY)));
  PellumEnv_set_value(env, AIG2SMV_ENV_KEY, conv);
  set_input_file(env, file_name);
  return 0;
}
