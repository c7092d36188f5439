// AIGER circuits as flat models (see Aig2Smv.h). The converter names every
// signal, builds the defines, assignments or relations and specifications,
// and declares and flattens them itself, as the model road would for the
// model file that holds them, in time linear in the circuit.
#include "engines/core/aig/Aig2Smv.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "aiger/Aiger.h"
#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileFlatten.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileLineScope.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbTablePkg.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

constexpr char kSource[] = "core/aig/Aig2Smv";
constexpr char kModelLayer[] = "model";
constexpr char kModelClass[] = "Model Class";
// The generated names' prefixes of inputs, latches and gates (the names are
// read back by generated_signal).
constexpr std::string_view kInputPrefix = "_aiger_i";
constexpr std::string_view kLatchPrefix = "_aiger_l";
constexpr std::string_view kGatePrefix = "___aiger_a";

struct FlatHierarchyDestroy {
  void operator()(FlatHierarchy* fh) const { FlatHierarchy_destroy(fh); }
};
using FlatHierarchyOwner = std::unique_ptr<FlatHierarchy, FlatHierarchyDestroy>;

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

// A generated name: a prefix, one or two indices (joined by "_") and "__",
// written with to_chars (a formatted print per signal was a tenth of the
// reading of a large circuit). The name of the next index of a one-index
// name is made by counting its digits up in place.
class GeneratedName {
 public:
  GeneratedName(std::string_view prefix, unsigned a, int b = -1) : prefix_(prefix.size()), one_index_(b < 0) {
    char* end = buffer_ + sizeof buffer_;
    char* p = std::copy(prefix.begin(), prefix.end(), buffer_);
    p = std::to_chars(p, end, a).ptr;
    if (b >= 0) {
      *p++ = '_';
      p = std::to_chars(p, end, b).ptr;
    }
    digits_end_ = static_cast<std::size_t>(p - buffer_);
    *p++ = '_';
    *p++ = '_';
    *p = '\0';
    assert(p < end);
  }
  const char* text() const { return buffer_; }
  // The name of the next index.
  void advance() {
    assert(one_index_ && "advance: a name of one index");
    std::size_t i = digits_end_;
    while (i > prefix_ && buffer_[i - 1] == '9') buffer_[--i] = '0';
    if (i > prefix_) {
      ++buffer_[i - 1];
      return;
    }
    // Every digit was a 9: one digit more, "__" and the end moved along.
    std::memmove(buffer_ + prefix_ + 1, buffer_ + prefix_, digits_end_ - prefix_ + 3);
    buffer_[prefix_] = '1';
    ++digits_end_;
    assert(digits_end_ + 3 <= sizeof buffer_);
  }

 private:
  char buffer_[64];
  std::size_t prefix_;
  std::size_t digits_end_ = 0;
  bool one_index_;
};

// A name's atom under a DOT, made as Compile_make_atom_from_ustring makes
// it, with the managers taken once (calling that function costs 1% of the
// reading of a large circuit).
Node* make_name(NodeMgr* nodes, UStringMgr* strings, const char* text) {
  Node* atom = NodeMgr_find_node(nodes, ATOM, node_from_ptr(UStringMgr_find_string(strings, text)), nullptr);
  return NodeMgr_find_node(nodes, DOT, nullptr, atom);
}

}  // namespace

struct AigSignalNames {
  struct CircuitReset {
    void operator()(aiger* a) const { aiger_reset(a); }
  };
  std::unique_ptr<aiger, CircuitReset> circuit;
  std::vector<Node*> var_names;  // by AIGER variable index (null: none, or a deferred gate's not made yet)
  NodeMgr* nodes = nullptr;
  ExprMgr* exprs = nullptr;
  UStringMgr* strings = nullptr;
  // With the gates deferred: they are numbered from this variable on in order.
  unsigned first_gate_var = 0;
  bool deferred = false;

  Node* name(unsigned v) {
    if (v >= var_names.size()) return nullptr;
    Node*& n = var_names[v];
    if (n == nullptr && deferred && v >= first_gate_var && v - first_gate_var < circuit->num_ands)
      n = make_name(nodes, strings, GeneratedName(kGatePrefix, v - first_gate_var).text());
    return n;
  }
  // A literal's expression: a constant, the variable's name or its negation
  // (a name is no constant, negation or word: its negation is the node the
  // simplifying constructor would find).
  Node* literal(unsigned lit) {
    if (lit < 2) return lit == 0 ? ExprMgr_false(exprs) : ExprMgr_true(exprs);
    Node* n = name(lit / 2);
    return (lit & 1u) == 0 ? n : NodeMgr_find_node(nodes, NOT, n, nullptr);
  }
  // The body of the define of the gate at `position`, as the conversion
  // makes it: a conjunction of two different signals (or negations) is the
  // one that the simplifying constructor would find.
  Node* gate_body(unsigned position) {
    const aiger_and& g = circuit->ands[position];
    Node* left = literal(g.rhs0);
    Node* right = literal(g.rhs1);
    return g.rhs0 > 1 && g.rhs1 > 1 && g.rhs0 != g.rhs1 ? NodeMgr_find_node(nodes, AND, left, right)
                                                        : ExprMgr_and(exprs, left, right);
  }
  // The position of the gate whose generated name `name` is, or the number
  // of gates when it is none (digits as the name has them: no leading zero).
  unsigned gate_position(const Node* name) const {
    const unsigned none = circuit->num_ands;
    if (name == nullptr || node_get_type(name) != DOT || car(name) != nullptr || cdr(name) == nullptr ||
        node_get_type(cdr(name)) != ATOM)
      return none;
    const char* text = UString_get_text(node_to_ptr<const UString>(car(cdr(name))));
    if (std::strncmp(text, kGatePrefix.data(), kGatePrefix.size()) != 0) return none;
    const char* p = text + kGatePrefix.size();
    if (*p == '0' && p[1] != '_') return none;
    unsigned long position = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 10; ++p, ++digits) position = 10 * position + (*p - '0');
    if (digits == 0 || std::strcmp(p, "__") != 0 || position >= none) return none;
    return static_cast<unsigned>(position);
  }
};

namespace {

// The gates' defines as the symbol table's deferred run: position i is the
// gate at position i of the circuit.
class DeferredGateDefines final : public SymbDeferredDefines {
 public:
  explicit DeferredGateDefines(std::shared_ptr<AigSignalNames> signals) : signals_(std::move(signals)) {}
  unsigned size() const override { return signals_->circuit->num_ands; }
  unsigned position_of(const Node* name) const override { return signals_->gate_position(name); }
  Node* name_at(unsigned position) override { return signals_->name(signals_->first_gate_var + position); }
  Node* body_at(unsigned position) override { return signals_->gate_body(position); }
  // (three nodes a gate, as the reading reserves them: its name's two and
  // its conjunction, and its name's text)
  void before_making(unsigned count) override {
    NodeMgr_reserve(signals_->nodes, 3UL * count);
    UStringMgr_reserve(signals_->strings, count);
  }

 private:
  std::shared_ptr<AigSignalNames> signals_;
};

// Whether a symbol could meet a generated name: every generated name, and
// every one with "_" appended, starts with "_aiger_" or "___aiger_".
bool looks_generated(const std::string& s) { return s.rfind("_aiger_", 0) == 0 || s.rfind("___aiger_", 0) == 0; }

bool some_symbol_looks_generated(const aiger* a) {
  auto looks = [](const std::vector<aiger_symbol>& symbols) {
    return std::any_of(symbols.begin(), symbols.end(),
                       [](const aiger_symbol& s) { return !s.name.empty() && looks_generated(s.name); });
  };
  return looks(a->inputs) || looks(a->latches) || looks(a->outputs) || looks(a->bad) || looks(a->fairness) ||
         looks(a->justice);
}

// Whether the gates' names and defines can wait for their first use: every
// generated name is then a gate's own (no symbol looks like one), the gates
// are numbered after the inputs and latches (a binary file's numbering),
// and nothing turns the circuit back into another model.
bool gates_can_wait(const aiger* a, bool monitor_recognition) {
  if (a->num_ands == 0 || monitor_recognition || some_symbol_looks_generated(a)) return false;
  const unsigned first = a->num_inputs + a->num_latches + 1;
  for (unsigned i = 0; i < a->num_ands; ++i)
    if (a->ands[i].lhs != 2 * (first + i)) return false;
  return true;
}

// Names are unique: a symbol that is no identifier or is taken already gets
// the generated name, and a taken name gets "_" appended until it is free.
// Generated names differ from each other; when no symbol of the file looks
// like one, they differ from every symbol too, and only the names made of
// symbols are kept for the uniqueness test.
class Namer {
 public:
  Namer(PellumEnv* env, const aiger* a)
      : nodes_(nodes_of(env)),
        strings_(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER)),
        keep_all_(some_symbol_looks_generated(a)) {}
  // The name of a signal with the given symbol (empty: none). `plain` tells
  // whether it is the generated name as it is.
  Node* name(const std::string& symbol, const GeneratedName& generated, bool& plain) {
    if (valid_identifier(symbol) && used_.count(symbol) == 0) {
      used_.insert(symbol);
      plain = false;
      return make(symbol.c_str());
    }
    return unnamed(generated, plain);
  }
  // The name of a signal without a symbol (every gate).
  Node* unnamed(const GeneratedName& generated, bool& plain) {
    plain = true;
    if (!keep_all_) return make(generated.text());
    std::string text = generated.text();
    while (used_.count(text) != 0) {
      text += "_";
      plain = false;
    }
    used_.insert(text);
    return make(text.c_str());
  }
  Node* name(const std::string& symbol, const GeneratedName& generated) {
    bool plain;
    return name(symbol, generated, plain);
  }

  // The names of `count` signals without a symbol, each the generated name
  // of one index of `prefix` from 0 up, handed in order to take(index,
  // name, plain). Where the generated names are kept as they are, each
  // look-up's bucket is asked for ahead: a name's text kAhead places on is
  // interned, and the bucket of its atom asked for, twice that the bucket
  // of its text (the nodes are made in the same order as one by one).
  template <class F>
  void unnamed_run(std::string_view prefix, unsigned count, F&& take) {
    GeneratedName made(prefix, 0);
    if (keep_all_) {
      for (unsigned i = 0; i < count; ++i, made.advance()) {
        bool plain = true;
        Node* n = unnamed(made, plain);
        take(i, n, plain);
      }
      return;
    }
    constexpr unsigned kAhead = 8;
    UString* texts[kAhead] = {};
    GeneratedName interned(prefix, 0), hashed(prefix, 0);
    auto intern = [&](unsigned i) {
      UString* text = UStringMgr_find_string(strings_, interned.text());
      interned.advance();
      texts[i % kAhead] = text;
      NodeMgr_prefetch_node(nodes_, ATOM, node_from_ptr(text), nullptr);
    };
    for (unsigned i = 0; i < std::min(kAhead, count); ++i) intern(i);
    for (unsigned i = 0; i < 2 * kAhead && i < count; ++i) hashed.advance();
    for (unsigned i = 0; i < count; ++i) {
      if (i + 2 * kAhead < count) {
        UStringMgr_prefetch(strings_, hashed.text());
        hashed.advance();
      }
      Node* atom = NodeMgr_find_node(nodes_, ATOM, node_from_ptr(texts[i % kAhead]), nullptr);
      // (the name's bucket loads while a text ahead is interned)
      NodeMgr_prefetch_node(nodes_, DOT, nullptr, atom);
      if (i + kAhead < count) intern(i + kAhead);
      take(i, NodeMgr_find_node(nodes_, DOT, nullptr, atom), true);
    }
  }

 private:
  Node* make(const char* text) { return make_name(nodes_, strings_, text); }

  NodeMgr* nodes_;
  UStringMgr* strings_;
  bool keep_all_;
  std::unordered_set<std::string> used_;
};

Node* next_of(PellumEnv* env, Node* e) { return NodeMgr_find_node(nodes_of(env), NEXT, e, nullptr); }

// The generated name's signal: its kind's prefix, its position in the
// circuit's list of that kind, then "__".
enum class SignalKind { none, input, latch, gate };
struct GeneratedSignal {
  SignalKind kind = SignalKind::none;
  unsigned position = 0;
  unsigned literal = 0;
};

// The input, latch or gate whose name `name` is, when the name's text is the
// signal's generated name: the position read from the text must lead to a
// signal that has exactly this name, so that a symbol that only looks
// generated never passes for another signal.
GeneratedSignal generated_signal(const Aig2Smv* c, const Node* name) {
  if (name == nullptr || node_get_type(name) != DOT || car(name) != nullptr || cdr(name) == nullptr ||
      node_get_type(cdr(name)) != ATOM)
    return {};
  const char* text = UString_get_text(node_to_ptr<const UString>(car(cdr(name))));
  static constexpr std::pair<std::string_view, SignalKind> kPrefixes[] = {
      {kGatePrefix, SignalKind::gate}, {kInputPrefix, SignalKind::input}, {kLatchPrefix, SignalKind::latch}};
  const aiger* a = c->circuit;
  for (const auto& [prefix, kind] : kPrefixes) {
    if (std::strncmp(text, prefix.data(), prefix.size()) != 0) continue;
    const char* p = text + prefix.size();
    unsigned long position = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 10; ++p, ++digits) position = 10 * position + (*p - '0');
    if (digits == 0 || std::strcmp(p, "__") != 0) return {};
    const size_t count = kind == SignalKind::gate    ? a->ands.size()
                         : kind == SignalKind::input ? a->inputs.size()
                                                     : a->latches.size();
    if (position >= count) return {};
    const unsigned literal = kind == SignalKind::gate    ? a->ands[position].lhs
                             : kind == SignalKind::input ? a->inputs[position].lit
                                                         : a->latches[position].lit;
    if (c->var_name(literal / 2) != name) return {};
    return {kind, static_cast<unsigned>(position), literal};
  }
  return {};
}

// A define of an output or property signal.
void add_define(Aig2Smv* c, Node* name, Node* body) {
  assert(body != nullptr && "add_define: a define has a body");
  Node*& slot = c->named[name].body;
  if (slot != nullptr) return;  // the first body stays
  slot = body;
  c->define_order.push_back(name);
  c->define_bodies.push_back(body);
}

void recognise_monitors(Aig2Smv* c);

void mark_known(Aig2Smv* c, Node* name, unsigned literal) {
  Aig2Smv::Signal& s = c->named[name];
  s.literal = literal;
  s.known = true;
}
Node* expand(Aig2Smv* c, Node* e);

// Whether the cones of the literals, through the circuit's AND gates, read
// one of its inputs.
bool cones_read_inputs(const aiger* a, const std::vector<unsigned>& literals) {
  if (literals.empty()) return false;
  std::vector<int> gate(size_t{a->maxvar} + 1, -1);  // by variable: its AND gate, or -1
  for (size_t g = 0; g < a->ands.size(); ++g) gate[a->ands[g].lhs / 2] = static_cast<int>(g);
  std::vector<unsigned char> input(gate.size(), 0), seen(gate.size(), 0);
  for (const aiger_symbol& i : a->inputs) input[i.lit / 2] = 1;
  std::vector<unsigned> todo;
  for (unsigned l : literals) todo.push_back(l / 2);
  while (!todo.empty()) {
    const unsigned v = todo.back();
    todo.pop_back();
    if (v >= gate.size() || seen[v] != 0) continue;
    seen[v] = 1;
    if (input[v] != 0) return true;
    if (gate[v] < 0) continue;
    todo.push_back(a->ands[gate[v]].rhs0 / 2);
    todo.push_back(a->ands[gate[v]].rhs1 / 2);
  }
  return false;
}

// The expression of a literal: a constant, the variable's name, or its
// negation, which is looked up in the node table once per signal (many gates
// read a signal negated). A name is no constant, negation or word, so its
// negation is the node the simplifying constructor would find.
Node* literal_expr(Aig2Smv* c, unsigned literal) {
  if (literal < 2) return literal == 0 ? ExprMgr_false(c->exprs) : ExprMgr_true(c->exprs);
  const unsigned v = literal / 2;
  Node* n = c->var_name(v);
  if (n == nullptr) PELLUM_INVALID_CODE(kSource);
  if ((literal & 1u) == 0) return n;
  if (v >= c->negated.size()) return ExprMgr_not(c->exprs, n);
  Node*& negation = c->negated[v];
  if (negation == nullptr) negation = NodeMgr_find_node(c->nodes, NOT, n, nullptr);
  return negation;
}

// The gates' names in gate order: the variable table's run of them where
// the gates are numbered after the inputs and latches in order (a binary
// file's numbering), else a list of its own, made once.
std::span<Node* const> gate_names(Aig2Smv* c) {
  const aiger* a = c->circuit;
  const size_t first = size_t{a->num_inputs} + a->num_latches + 1;
  const std::vector<Node*>& var_names = c->signals->var_names;
  bool in_order = first + a->num_ands <= var_names.size();
  for (unsigned i = 0; in_order && i < a->num_ands; ++i) in_order = a->ands[i].lhs == 2 * (first + i);
  if (in_order) return std::span<Node* const>(var_names).subspan(first, a->num_ands);
  if (c->gate_names.size() != a->num_ands) {
    c->gate_names.clear();
    c->gate_names.reserve(a->num_ands);
    for (const aiger_and& g : a->ands) c->gate_names.push_back(var_names[g.lhs / 2]);
  }
  return c->gate_names;
}

void convert_gates(Aig2Smv* c, Namer& namer);
void convert_signals(Aig2Smv* c, Namer& namer);

void process(Aig2Smv* c) {
  if (c->processed) return;
  aiger* a = c->circuit;
  Namer namer(c->env, a);
  std::vector<Node*>& var_names = c->signals->var_names;
  var_names.assign(a->maxvar + 1, nullptr);
  c->negated.assign(a->maxvar + 1, nullptr);
  // Every input, latch and gate has a name and a literal, and a gate a
  // define; a name other than the generated one gets an entry of its own.
  auto name_var = [&](unsigned literal, auto make_name) {
    bool plain = true;
    Node* n = make_name(plain);
    var_names[literal / 2] = n;
    if (!plain) mark_known(c, n, literal);
  };
  for (unsigned i = 0; i < a->num_inputs; ++i)
    name_var(a->inputs[i].lit,
             [&](bool& plain) { return namer.name(a->inputs[i].name, GeneratedName(kInputPrefix, i), plain); });
  for (unsigned i = 0; i < a->num_latches; ++i)
    name_var(a->latches[i].lit,
             [&](bool& plain) { return namer.name(a->latches[i].name, GeneratedName(kLatchPrefix, i), plain); });
  c->define_order.reserve(size_t{a->num_outputs} + a->num_bad + a->num_fairness);
  c->define_bodies.reserve(c->define_order.capacity());
  c->signals->deferred = gates_can_wait(a, c->monitor_recognition);
  c->signals->first_gate_var = a->num_inputs + a->num_latches + 1;
  if (!c->signals->deferred) convert_gates(c, namer);
  convert_signals(c, namer);
}

// Every gate's name and define made at once, before the other signals'.
void convert_gates(Aig2Smv* c, Namer& namer) {
  aiger* a = c->circuit;
  ExprMgr* em = c->exprs;
  std::vector<Node*>& var_names = c->signals->var_names;
  namer.unnamed_run(kGatePrefix, a->num_ands, [&](unsigned i, Node* n, bool plain) {
    var_names[a->ands[i].lhs / 2] = n;
    if (!plain) mark_known(c, n, a->ands[i].lhs);
  });
  // AND gates. A conjunction of two different signals (or negations) is
  // one that the simplifying constructor would find as it is.
  NodeMgr* nodes = c->nodes;
  constexpr std::size_t kRun = Aig2Smv::kGateBodyRun;
  c->gate_body_runs.resize((std::size_t{a->num_ands} + kRun - 1) / kRun);
  // Each look-up of a new node waits for its bucket of the table: the
  // buckets of the gate kAhead places on are asked for in advance (its
  // conjunction when both operands are made, else the negations it makes).
  constexpr unsigned kAhead = 12;
  auto ask_ahead = [&](const aiger_and& g) {
    const Node* operand[2] = {};
    for (int k = 0; k < 2; ++k) {
      const unsigned lit = k == 0 ? g.rhs0 : g.rhs1;
      if (lit < 2) return;
      Node* name = var_names[lit / 2];
      if ((lit & 1u) == 0) {
        operand[k] = name;
      } else if (c->negated[lit / 2] != nullptr) {
        operand[k] = c->negated[lit / 2];
      } else {
        NodeMgr_prefetch_node(nodes, NOT, name, nullptr);
      }
    }
    if (operand[0] != nullptr && operand[1] != nullptr) NodeMgr_prefetch_node(nodes, AND, operand[0], operand[1]);
  };
  for (unsigned i = 0; i < a->num_ands; ++i) {
    const aiger_and& g = a->ands[i];
    Node* left = literal_expr(c, g.rhs0);
    Node* right = literal_expr(c, g.rhs1);
    // (the conjunction's bucket loads while the gate ahead is asked for)
    NodeMgr_prefetch_node(nodes, AND, left, right);
    if (i + kAhead < a->num_ands) ask_ahead(a->ands[i + kAhead]);
    Node* body = g.rhs0 > 1 && g.rhs1 > 1 && g.rhs0 != g.rhs1 ? NodeMgr_find_node(nodes, AND, left, right)
                                                              : ExprMgr_and(em, left, right);
    std::unique_ptr<Node*[]>& run = c->gate_body_runs[i / kRun];
    if (run == nullptr) run = std::make_unique_for_overwrite<Node*[]>(std::min<std::size_t>(kRun, a->num_ands - i));
    run[i % kRun] = body;
  }
}

void convert_signals(Aig2Smv* c, Namer& namer) {
  PellumEnv* env = c->env;
  ExprMgr* em = c->exprs;
  aiger* a = c->circuit;
  for (unsigned i = 0; i < a->num_fairness; ++i) {
    Node* n = namer.name(a->fairness[i].name, GeneratedName("_aiger_f", i));
    add_define(c, n, Aig2Smv_lit_to_expr(c, a->fairness[i].lit));
    c->fairness.insert(c->fairness.begin(), n);
  }
  for (unsigned i = 0; i < a->num_justice; ++i) {
    std::vector<Node*> names;
    const aiger_symbol& j = a->justice[i];
    for (unsigned m = 0; m < j.lits.size(); ++m) {
      const std::string sym = j.name.empty() ? "" : j.name + "_" + std::to_string(m);
      Node* n = namer.name(sym, GeneratedName("_aiger_j_", i, static_cast<int>(m)));
      add_define(c, n, Aig2Smv_lit_to_expr(c, j.lits[m]));
      names.insert(names.begin(), n);
    }
    c->justice.insert(c->justice.begin(), names);
  }
  for (unsigned i = 0; i < a->num_bad; ++i) {
    Node* n = namer.name(a->bad[i].name, GeneratedName("_aiger_o", i));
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
      Node* n = namer.name(a->outputs[i].name, GeneratedName("_aiger_o", i));
      add_define(c, n, Aig2Smv_lit_to_expr(c, a->outputs[i].lit));
      c->outputs.insert(c->outputs.begin(), n);
      c->output_signals.push_back(n);
      if (!c->signal_of(n).known) mark_known(c, n, a->outputs[i].lit);
    }
  }
  c->init = ExprMgr_true(em);
  c->trans = ExprMgr_true(em);
  c->has_latches = a->num_latches > 0;
  for (const aiger_symbol& l : a->latches) {
    Node* v = c->var_name(l.lit / 2);
    Node* reset = Aig2Smv_lit_to_expr(c, l.reset);
    Node* next = Aig2Smv_lit_to_expr(c, l.next);
    if (c->functional) {
      // The targets are made here, in this order, as the assignments read
      // them (see for_each_assign).
      if (l.reset != l.lit) c->assigns.emplace_back(NodeMgr_find_node(nodes_of(env), SMALLINIT, v, nullptr), reset);
      c->assigns.emplace_back(next_of(env, v), next);
    } else {
      if (l.reset != l.lit) c->init = ExprMgr_and(em, ExprMgr_iff(em, v, reset), c->init);
      c->trans = ExprMgr_and(em, ExprMgr_iff(em, next_of(env, v), next), c->trans);
    }
  }
  // The circuit's constraints hold at every step of a trace, the last one
  // included, where the bad signal is read with that step's inputs. A
  // constraint over inputs cannot be an invariant of the model language: it
  // constrains every transition instead, and a state is then reached by a
  // path whose last step need not meet it; a bad signal over inputs is read
  // on the transition out of its state, whose successor must meet every
  // invariant of the model, which the circuit does not ask. So, unless the
  // constraints are over latches only and so are the bad signals (then they
  // are the model's invariant, exactly), every constraint constrains the
  // transitions and the specifications of the bad signals read each one
  // together with the constraints.
  Node* all = nullptr;
  std::vector<unsigned> read;
  for (const aiger_symbol& k : a->constraints) {
    Node* e = Aig2Smv_lit_to_expr(c, k.lit);
    read.push_back(k.lit);
    all = all == nullptr ? e : ExprMgr_and(em, all, e);
  }
  bool over_inputs = cones_read_inputs(a, read);
  if (all != nullptr && !over_inputs) {
    read.clear();
    // (Outputs are read only where the single one is the bad signal; they
    // are no properties beside bad, justice or fairness signals.)
    if (a->num_bad != 0)
      for (const aiger_symbol& b : a->bad) read.push_back(b.lit);
    else if (!c->outputs_are_justice && !c->outputs.empty())
      for (const aiger_symbol& o : a->outputs) read.push_back(o.lit);
    over_inputs = cones_read_inputs(a, read);
  }
  if (over_inputs) {
    c->input_constraints = all;
    c->bad_constraint = all;
  } else {
    c->invar = all;
  }
  c->processed = true;
  if (c->monitor_recognition) recognise_monitors(c);
  // The negations served the conversion (a later one is looked up anew).
  std::vector<Node*>().swap(c->negated);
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
  for (const aiger_symbol& i : a->inputs) inputs.insert(c->var_name(i.lit / 2));
  for (const aiger_symbol& l : a->latches) {
    Node* v = c->var_name(l.lit / 2);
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
    if (!c->signal_of(n).known ||
        std::find(c->output_signals.begin(), c->output_signals.end(), n) != c->output_signals.end())
      c->signal_exprs[n] = substitute(c, expand(c, n), current, memo);
  StreamMgr_print_output(s, "[MVR] Cleanup: Removing monitor variables\n");
  c->removed[I] = I;
  c->removed[V] = V;
  StreamMgr_print_output(s, "[MVR] Cleanup: Removing unused input variables\n");
  for (const auto& [in, latch] : choice) c->removed[in] = in;
  c->recognised = true;
  c->functional = false;
  c->assigns.clear();
}

// The functional assignments, (init(v) or next(v), value) in latch order:
// init(v) := reset unless the latch is uninitialised, then next(v) := next.
// Read off the circuit where they are used, instead of kept beside it (two
// pairs a latch).
template <class F>
void for_each_assign(Aig2Smv* c, F&& fn) {
  // (the pairs made at conversion, while the installation runs: a look-up
  // of each target and negated value less, a latch)
  if (!c->assigns.empty()) {
    for (const auto& [key, value] : c->assigns) fn(key, value);
    return;
  }
  NodeMgr* nodes = c->nodes;
  for (const aiger_symbol& l : c->circuit->latches) {
    Node* v = c->var_name(l.lit / 2);
    if (l.reset != l.lit) fn(NodeMgr_find_node(nodes, SMALLINIT, v, nullptr), literal_expr(c, l.reset));
    fn(NodeMgr_find_node(nodes, NEXT, v, nullptr), literal_expr(c, l.next));
  }
}

// The flat model, built as the model road builds it from a module "main"
// holding, in this order: the inputs (IVAR), the latches (VAR), the defines,
// the assignments (or INIT and TRANS), the invariant constraints (INVAR),
// the constraints over inputs (a TRANS), the justice constraints and the
// specifications. The sections are declared as instantiation declares
// them (defines last first, as a parsed DEFINE section holds them) and
// flattened by the flattener; the checks of a written model are skipped,
// since a circuit is boolean and well-formed by construction.
class FlatModelBuilder {
 public:
  FlatModelBuilder(Aig2Smv* c, FlatHierarchy* fh, HrcNode* hrc)
      : c_(c), env_(c->env), nodes_(nodes_of(c->env)), fh_(fh), hrc_(hrc) {}

  void run() {
    aiger* a = c_->circuit;
    auto kept = [&](unsigned lit) { return c_->removed.count(c_->var_name(lit / 2)) == 0; };
    const bool deferred = c_->gates_deferred();
    const std::span<Node* const> gates = deferred ? std::span<Node* const>() : gate_names(c_);
    size_t declared = c_->recognised ? 0 : gates.size() + c_->define_order.size();
    for (const aiger_symbol& s : a->inputs) declared += kept(s.lit) ? 1 : 0;
    for (const aiger_symbol& s : a->latches) declared += kept(s.lit) ? 1 : 0;
    SymbLayer_reserve(c_->layer, static_cast<unsigned>(declared));
    if (!c_->recognised) {
      // (the bodies are the ones the table holds, read in order; the
      // gates' defines come first, each kind declared last first)
      SymbLayer_declare_defines(c_->layer, nullptr, c_->define_order, c_->define_bodies, true);
      // (run by run, last first, each given back once declared: the table
      // holds the bodies from then on)
      // (deferred: the table makes each gate's define on first use)
      if (deferred)
        SymbLayer_declare_deferred_defines(c_->layer, nullptr, std::make_unique<DeferredGateDefines>(c_->signals),
                                           true);
      constexpr std::size_t kRun = Aig2Smv::kGateBodyRun;
      for (std::size_t run = c_->gate_body_runs.size(); run-- > 0;) {
        const std::size_t first = run * kRun, count = std::min(kRun, gates.size() - first);
        SymbLayer_declare_defines(c_->layer, nullptr, gates.subspan(first, count),
                                  std::span<Node* const>(c_->gate_body_runs[run].get(), count), true);
        c_->gate_body_runs[run].reset();
      }
      // Gates and signals are boolean: a property on a deep gate is typed
      // without a walk through its cone and without a table entry per gate.
      SymbLayer_set_boolean_defines(c_->layer);
      if (hrc_ != nullptr) defer_hrc_defines(std::size_t{a->num_ands} + c_->define_order.size());
    }
    for (const aiger_symbol& s : a->inputs)
      if (kept(s.lit)) declare_var(c_->var_name(s.lit / 2), true);
    for (const aiger_symbol& s : a->latches)
      if (kept(s.lit)) declare_var(c_->var_name(s.lit / 2), false);
    if (hrc_ != nullptr) defer_hrc_variables();
    Node* assign = nullptr;
    ExprMgr* em = exprs_of(env_);
    if (c_->functional) {
      Node* body = nullptr;
      for_each_assign(c_,
                      [&](Node* key, Node* value) { body = NodeMgr_find_node(nodes_, AND, body, eqdef(key, value)); });
      if (body != nullptr) {
        if (hrc_ != nullptr) hrc_assigns();
        assign = NodeMgr_find_node(nodes_, AND, assign, in_main(body));
      }
    } else {
      if (!ExprMgr_is_true(em, c_->init)) add_section(FlatHierarchy_get_init, FlatHierarchy_set_init, c_->init, INIT);
      if (!ExprMgr_is_true(em, c_->trans))
        add_section(FlatHierarchy_get_trans, FlatHierarchy_set_trans, c_->trans, TRANS);
    }
    if (c_->invar != nullptr) add_section(FlatHierarchy_get_invar, FlatHierarchy_set_invar, c_->invar, INVAR);
    if (c_->input_constraints != nullptr)
      add_section(FlatHierarchy_get_trans, FlatHierarchy_set_trans, c_->input_constraints, TRANS);
    std::vector<Node*> justice_constraints;
    if (c_->outputs_are_justice)
      for (auto it = c_->outputs.rbegin(); it != c_->outputs.rend(); ++it) justice_constraints.push_back(*it);
    for (auto it = c_->fairness.rbegin(); it != c_->fairness.rend(); ++it) justice_constraints.push_back(*it);
    for (Node* j : justice_constraints) {
      Node* e = signal(j);
      if (hrc_ != nullptr) HrcNode_add_justice(hrc_, e);
      FlatHierarchy_set_justice(fh_, NodeMgr_cons(nodes_, in_main(e), FlatHierarchy_get_justice(fh_)));
    }
    // The formulas of the specifications are trees of their own, as parsed.
    if (!c_->outputs_are_justice && c_->outputs.size() == 1)
      add_spec(INVARSPEC, "AIGER_ALWAYS", written(NOT, bad_signal(c_->outputs[0]), nullptr));
    const size_t nb = c_->bads.size();
    for (size_t i = 0; i < nb; ++i)  // bads are held last first
      add_spec(INVARSPEC, "AIGER_ALWAYS_" + std::to_string(i), written(NOT, bad_signal(c_->bads[nb - 1 - i]), nullptr));
    if (c_->outputs_are_justice)
      add_spec(LTLSPEC, "AIGER_LTL_SPEC",
               written(NOT, written(OP_FUTURE, written(FALSEEXP, nullptr, nullptr), nullptr), nullptr));
    const size_t nj = c_->justice.size();
    for (size_t i = 0; i < nj; ++i) {
      const std::vector<Node*>& names = c_->justice[nj - 1 - i];
      Node* conj = nullptr;
      for (auto it = names.rbegin(); it != names.rend(); ++it) {
        Node* gf = written(OP_GLOBAL, written(OP_FUTURE, signal(*it), nullptr), nullptr);
        conj = conj == nullptr ? gf : written(AND, conj, gf);
      }
      add_spec(LTLSPEC, "AIGER_JUSTICE_" + std::to_string(i),
               written(NOT, conj == nullptr ? written(TRUEEXP, nullptr, nullptr) : conj, nullptr));
    }
    flatten(assign);
  }

 private:
  // The sections flattened: every name is a flat name of the layer already,
  // so flattening copies the expressions as the flattener rebuilds them
  // (defines kept as names, their bodies flattened on first use).
  void flatten(Node* assign) {
    FlatHierarchy_set_init(fh_, flat(FlatHierarchy_get_init(fh_)));
    FlatHierarchy_set_trans(fh_, flat(FlatHierarchy_get_trans(fh_)));
    FlatHierarchy_set_invar(fh_, flat(FlatHierarchy_get_invar(fh_)));
    Node* justice = nullptr;  // held last first
    for (Node* l = FlatHierarchy_get_justice(fh_); l != nullptr; l = cdr(l))
      justice = NodeMgr_cons(nodes_, flat(car(l)), justice);
    NodeMgr_free_list(nodes_, FlatHierarchy_get_justice(fh_));
    FlatHierarchy_set_justice(fh_, justice);
    FlatHierarchy_set_ltlspec(fh_, node_list_reverse(FlatHierarchy_get_ltlspec(fh_)));
    FlatHierarchy_set_invarspec(fh_, node_list_reverse(FlatHierarchy_get_invarspec(fh_)));
    Node* body = flat_assigns(assign);
    FlatHierarchy_set_assign(fh_, NodeMgr_cons(nodes_, NodeMgr_cons(nodes_, nullptr, body), nullptr));
    file_assigns(body);
    FlatHierarchy_calculate_vars_constrains(fh_);
  }
  // The assignments into the hierarchy's per-variable table, filed as the
  // flattener's processing files them, in the same order. Every target is
  // init() or next() of a latch's name as the converter made it (one shared
  // DOT node under no context), which name resolution gives back unchanged:
  // resolution, a tenth of reading a large circuit, is skipped. Nor is a
  // target looked up first: the converter assigns each latch's init() and
  // next() once, and the latches were declared under distinct names above.
  // Anything else (another shape, a process selector set) goes through the
  // flattener's processing, which reports what it must.
  void file_assigns(Node* body) {
    if (Compile_has_process_selector(env_)) {
      compileFlattenProcessRecur(env_, c_->st, body, nullptr, nullptr, fh_);
      return;
    }
    std::vector<Node*> pending{body};
    while (!pending.empty()) {
      Node* e = pending.back();
      pending.pop_back();
      if (e == nullptr) continue;
      const int type = node_get_type(e);
      if (type == AND || type == CONS) {
        pending.push_back(cdr(e));
        pending.push_back(car(e));
        continue;
      }
      Node* target = type == EQDEF ? car(e) : nullptr;
      const int kind = target != nullptr ? node_get_type(target) : 0;
      Node* var = kind == NEXT || kind == SMALLINIT ? car(target) : nullptr;
      Node* key = nullptr;
      CompileLineScope line(e);  // (the line the cells and keys made now get)
      // (a target is the shared init() or next() node the converter made
      // for the assignment: it is its own key)
      if (var != nullptr && node_get_type(var) == DOT && car(var) == nullptr && cdr(target) == nullptr) key = target;
      if (key == nullptr)
        compileFlattenProcessRecur(env_, c_->st, e, nullptr, nullptr, fh_);
      else
        FlatHierarchy_insert_assign(fh_, key, cdr(e));
    }
  }
  // A new tree of e over its leaves (names and numbers stay shared).
  // Flattened, for the model's own sections: contexts are dropped and truth
  // values are the shared constants; else, for the properties' signals,
  // every inner node is new. (The sections are new trees as the flattener
  // makes them: the boolean model's writer names the subexpressions it
  // meets twice, by node.)
  Node* rebuilt(Node* e, bool flattened) {
    if (e == nullptr) return nullptr;
    const int type = node_get_type(e);
    switch (type) {
      case DOT:
      case ATOM:
      case NUMBER: return e;
      case TRUEEXP:
      case FALSEEXP:
        return flattened ? NodeMgr_find_node(nodes_, type, nullptr, nullptr) : written(type, nullptr, nullptr);
      case CONTEXT:
        if (flattened) return rebuilt(cdr(e), true);
        break;
      default: break;
    }
    return written(type, rebuilt(car(e), flattened), rebuilt(cdr(e), flattened));
  }
  Node* flat(Node* e) { return rebuilt(e, true); }
  // The assignments flattened: their context dropped, the rest the shared
  // nodes they are made of (a new tree was six nodes a latch, and the
  // assignments are only read: filed by target and walked).
  Node* flat_assigns(Node* e) {
    if (e == nullptr || node_get_type(e) != AND) return e;
    Node* right = cdr(e) != nullptr && node_get_type(cdr(e)) == CONTEXT ? cdr(cdr(e)) : cdr(e);
    return NodeMgr_find_node(nodes_, AND, car(e), right);
  }

  Node* in_main(Node* e) { return NodeMgr_find_node(nodes_, CONTEXT, nullptr, e); }
  Node* eqdef(Node* key, Node* value) { return NodeMgr_find_node(nodes_, EQDEF, key, value); }

  Node* written(int type, Node* left, Node* right) { return NodeMgr_new_node(nodes_, type, left, right); }

  // A signal of the properties: its name, or its expression once the
  // monitors are recognised (no define is declared then), as a tree.
  Node* signal(Node* n) {
    auto it = c_->signal_exprs.find(n);
    return it != c_->signal_exprs.end() ? tree_of(it->second) : n;
  }
  Node* tree_of(Node* e) { return rebuilt(e, false); }
  // A bad signal as its specification reads it: with the constraints of
  // its step when they constrain the transitions (see process).
  Node* bad_signal(Node* n) {
    Node* e = signal(n);
    return c_->bad_constraint == nullptr ? e : written(AND, e, tree_of(c_->bad_constraint));
  }

  void declare_var(Node* name, bool input) {
    SymbType* type = SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr);
    if (input)
      SymbLayer_declare_input_var(c_->layer, name, type);
    else
      SymbLayer_declare_state_var(c_->layer, name, type);
    FlatHierarchy_add_var(fh_, name);
    if (hrc_ != nullptr) NodeMgr_find_node(nodes_, BOOLEAN, nullptr, nullptr);  // the pairs' type (see below)
  }

  // The hierarchy's variables, one pair (name, boolean) per input and per
  // latch, are made when a command first reads them: the layer's inputs and
  // state variables in the order of the layer, which declared them in the
  // circuit's order.
  void defer_hrc_variables() {
    SymbTable* st = c_->st;
    NodeMgr* nodes = nodes_;
    const int line = pellum_yylineno;
    const std::pair<HrcListId, SymbCategory> lists[] = {{HRC_LIST_INPUT_VARS, STT_INPUT_VAR},
                                                        {HRC_LIST_STATE_VARS, STT_STATE_VAR}};
    for (const auto& entry : lists) {
      const SymbCategory kind = entry.second;
      HrcNode_defer_list(hrc_, entry.first, [st, nodes, line, kind](std::vector<void*>& made) {
        const SymbLayer* layer = SymbTable_get_layer(st, kModelLayer);
        if (layer == nullptr) return;
        Node* boolean = NodeMgr_find_node(nodes, BOOLEAN, nullptr, nullptr);
        SymbLayerIter it;
        for (SymbLayer_gen_iter(layer, &it, kind); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it))
          made.push_back(
              NodeMgr_new_lined_node(nodes, CONS, cdr(SymbLayer_iter_get_symbol(layer, &it)), boolean, line));
      });
    }
  }

  // The hierarchy's defines, one pair per gate and signal, are made when a
  // command first reads them: in the order of the layer, which declared
  // them last first as the hierarchy lists them, with the layer's bodies.
  void defer_hrc_defines(size_t count) {
    SymbTable* st = c_->st;
    NodeMgr* nodes = nodes_;
    HrcNode_defer_list(hrc_, HRC_LIST_DEFINES, [st, nodes, count](std::vector<void*>& made) {
      const SymbLayer* layer = SymbTable_get_layer(st, kModelLayer);
      if (layer == nullptr) return;
      made.reserve(count);
      SymbLayerIter it;
      for (SymbLayer_gen_iter(layer, &it, STT_DEFINE); !SymbLayer_iter_is_end(layer, &it) && made.size() < count;
           SymbLayer_iter_next(layer, &it)) {
        Node* name = SymbLayer_iter_get_symbol(layer, &it);
        made.push_back(NodeMgr_new_node(nodes, CONS, cdr(name), SymbTable_get_define_body(st, name)));
      }
    });
  }

  // The hierarchy's init() and next() assignments, made when a command first
  // reads them (or asks whether a symbol may be assigned): from the pairs
  // (name, value) taken now, a third of the nodes and table entries they
  // become.
  void hrc_assigns() {
    auto init = std::make_shared<std::vector<std::pair<Node*, Node*>>>();
    auto next = std::make_shared<std::vector<std::pair<Node*, Node*>>>();
    for_each_assign(c_, [&](Node* key, Node* value) {
      (node_get_type(key) == NEXT ? next : init)->emplace_back(cdr(car(key)), value);
    });
    NodeMgr* nodes = nodes_;
    const int line = pellum_yylineno;
    using Pairs = std::shared_ptr<std::vector<std::pair<Node*, Node*>>>;
    const std::pair<HrcListId, Pairs> lists[] = {{HRC_LIST_INIT_ASSIGNS, init}, {HRC_LIST_NEXT_ASSIGNS, next}};
    for (const auto& entry : lists) {
      const Pairs& pairs = entry.second;
      if (pairs->empty()) continue;
      pairs->shrink_to_fit();
      HrcNode_defer_list(hrc_, entry.first, [nodes, line, pairs](std::vector<void*>& made) {
        made.reserve(pairs->size());
        for (const auto& [name, value] : *pairs)
          made.push_back(NodeMgr_new_lined_node(nodes, ASSIGN, name, value, line));
      });
    }
  }

  void add_section(Node* (*get)(const FlatHierarchy*), void (*set)(FlatHierarchy*, Node*), Node* expr, int kind) {
    if (hrc_ != nullptr) {
      if (kind == INIT)
        HrcNode_add_init_expr(hrc_, expr);
      else if (kind == TRANS)
        HrcNode_add_trans_expr(hrc_, expr);
      else
        HrcNode_add_invar_expr(hrc_, expr);
    }
    set(fh_, NodeMgr_find_node(nodes_, AND, get(fh_), in_main(expr)));
  }

  void add_spec(int kind, const std::string& name_text, Node* formula) {
    Node* atom = Compile_make_atom(env_, name_text.c_str());
    Node* name = Compile_join_context(env_, nullptr, atom);
    const bool fresh = FlatHierarchy_add_property_name(fh_, name);
    assert(fresh);
    (void)fresh;
    Node* spec = NodeMgr_find_node(nodes_, kind, in_main(formula), name);
    if (kind == INVARSPEC) {
      if (hrc_ != nullptr) HrcNode_add_invar_spec(hrc_, NodeMgr_find_node(nodes_, INVARSPEC, formula, atom));
      FlatHierarchy_set_invarspec(fh_, NodeMgr_cons(nodes_, spec, FlatHierarchy_get_invarspec(fh_)));
    } else {
      if (hrc_ != nullptr) HrcNode_add_ltl_spec(hrc_, NodeMgr_find_node(nodes_, LTLSPEC, formula, atom));
      FlatHierarchy_set_ltlspec(fh_, NodeMgr_cons(nodes_, spec, FlatHierarchy_get_ltlspec(fh_)));
    }
  }

  Aig2Smv* c_;
  PellumEnv* env_;
  NodeMgr* nodes_;
  FlatHierarchy* fh_;
  HrcNode* hrc_;
};

Node* expand(Aig2Smv* c, Node* e) {
  if (e == nullptr) return nullptr;
  if (auto it = c->memo.find(e); it != c->memo.end()) return it->second;
  Node* r = e;
  switch (node_get_type(e)) {
    case DOT: case ATOM: {
      if (Node* body = c->define_body(e); body != nullptr) r = expand(c, body);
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

Aig2Smv::Signal Aig2Smv::signal_of(const Node* name) const {
  if (const GeneratedSignal g = generated_signal(this, name); g.kind != SignalKind::none)
    return {g.kind == SignalKind::gate ? gate_body(g.position) : nullptr, g.literal, true};
  const Signal* s = named.find(name);
  return s != nullptr ? *s : Signal{};
}

Node* Aig2Smv::gate_body(std::size_t position) const {
  const std::size_t run = position / kGateBodyRun;
  if (run < gate_body_runs.size() && gate_body_runs[run] != nullptr)
    return gate_body_runs[run][position % kGateBodyRun];
  if (position >= circuit->ands.size()) return nullptr;
  Node* name = var_name(circuit->ands[position].lhs / 2);
  return SymbTable_is_symbol_define(st, name) ? SymbTable_get_define_body(st, name) : nullptr;
}

Node* Aig2Smv::var_name(unsigned v) const { return signals->name(v); }

bool Aig2Smv::gates_deferred() const { return signals->deferred; }

Aig2Smv* Aig2Smv_create(PellumEnv* env, SymbTable* st, aiger* circuit) {
  auto* c = new Aig2Smv();
  c->env = env;
  c->exprs = exprs_of(env);
  c->nodes = nodes_of(env);
  c->st = st;
  c->circuit = circuit;
  c->signals = std::make_shared<AigSignalNames>();
  c->signals->circuit.reset(circuit);
  c->signals->nodes = c->nodes;
  c->signals->exprs = c->exprs;
  c->signals->strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
  return c;
}

void Aig2Smv_destroy(Aig2Smv* self) { delete self; }

void Aig2Smv_set_relational(Aig2Smv* self, bool relational) { self->functional = !relational; }
void Aig2Smv_set_monitor_var_recognition(Aig2Smv* self, bool on) { self->monitor_recognition = on; }

aiger* Aig2Smv_get_aiger(Aig2Smv* self) { return self->circuit; }
SymbTable* Aig2Smv_get_symb_table(Aig2Smv* self) { return self->st; }

Node* Aig2Smv_lit_to_expr(Aig2Smv* self, unsigned literal) { return literal_expr(self, literal); }

Node* Aig2Smv_get_var_of_literal(Aig2Smv* self, unsigned literal) {
  process(self);
  const unsigned v = literal / 2;
  return self->var_name(v);
}

Node* Aig2Smv_expand(Aig2Smv* self, Node* expr) {
  process(self);
  return expand(self, expr);
}

Node* Aig2Smv_expand_to_signals(Aig2Smv* self, Node* expr) {
  process(self);
  std::unordered_map<Node*, Node*> memo;
  std::function<Node*(Node*)> walk = [&](Node* e) -> Node* {
    if (e == nullptr) return nullptr;
    if (auto it = memo.find(e); it != memo.end()) return it->second;
    Node* r = e;
    switch (node_get_type(e)) {
      case DOT:
      case ATOM:
        if (!self->signal_of(e).known)
          if (Node* body = self->define_body(e); body != nullptr) r = walk(body);
        break;
      case TRUEEXP:
      case FALSEEXP:
      case NUMBER: break;
      default: {
        Node* l = walk(car(e));
        Node* rr = walk(cdr(e));
        if (l != car(e) || rr != cdr(e)) r = NodeMgr_find_node(nodes_of(self->env), node_get_type(e), l, rr);
        break;
      }
    }
    memo[e] = r;
    return r;
  };
  return walk(expr);
}

bool Aig2Smv_is_define(Aig2Smv* self, Node* name) { return self->define_body(name) != nullptr; }

namespace {

// Whether two expressions are the same tree (names and numbers are shared
// nodes; inner nodes may be copies).
bool same_tree(Node* a, Node* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || node_get_type(a) != node_get_type(b)) return false;
  switch (node_get_type(a)) {
    case DOT:
    case ATOM:
    case NUMBER: return false;
    case TRUEEXP:
    case FALSEEXP: return true;
    default: return same_tree(car(a), car(b)) && same_tree(cdr(a), cdr(b));
  }
}

}  // namespace

bool Aig2Smv_copy_checks_as_model(Aig2Smv* self, Node* property, bool reads_inputs) {
  process(self);
  if (self->circuit->num_constraints == 0) return true;
  // Constraints over latches only, the model's invariant: a property over
  // inputs is read on a transition, whose successor must meet them.
  if (self->bad_constraint == nullptr) return !reads_inputs;
  // Constraints on the transitions: a property over inputs is read on a
  // transition, which meets them, as the copy's last step does; one over
  // latches only fails in a state from which no step need meet them, unless
  // it reads the constraints itself, as the bad signals' specifications do.
  if (reads_inputs) return true;
  Node* e = property;
  while (e != nullptr && node_get_type(e) == CONTEXT) e = cdr(e);
  if (e == nullptr || node_get_type(e) != NOT || car(e) == nullptr || node_get_type(car(e)) != AND) return false;
  return same_tree(cdr(car(e)), self->bad_constraint);
}

bool Aig2Smv_is_known_signal(Aig2Smv* self, Node* name) {
  process(self);
  return self->signal_of(name).known;
}

unsigned Aig2Smv_literal_of_name(Aig2Smv* self, Node* name) {
  process(self);
  const Aig2Smv::Signal s = self->signal_of(name);
  return s.known ? s.literal : 0;
}

FlatHierarchy* Aig2Smv_build_flat_hierarchy(Aig2Smv* self) {
  PellumEnv* env = self->env;
  process(self);
  SymbTable* st = self->st;
  if (self->layer == nullptr) {
    self->layer = SymbTable_create_layer(st, kModelLayer, SYMB_LAYER_POS_BOTTOM);
    SymbTable_add_layer_to_class(st, kModelLayer, kModelClass);
    SymbTable_set_default_layers_class_name(st, kModelClass);
  }
  auto* hrc = static_cast<HrcNode*>(PellumEnv_get_value(env, ENV_HRC_HIERARCHY));
  if (hrc != nullptr) {
    HrcNode_set_symb_table(hrc, st);
    HrcNode_set_lineno(hrc, 1);
    HrcNode_set_name(hrc, Compile_make_atom(env, "main"));
    HrcNode_set_instance_name(hrc, nullptr);
  }
  FlatHierarchyOwner fh(FlatHierarchy_create(st));
  FlatModelBuilder(self, fh.get(), hrc).run();
  if (get_disable_syntactic_checks(env))
    StreamMgr_print_output(streams_of(env), "WARNING *** Input model well-formance check skipped ***\n");
  return fh.release();
}

namespace {

// The specifications into the property database, as the database fills
// itself from a model's lists (LTL, then invariants), type-checked; the
// checks of next() and of inputs under next() are left out: a circuit's
// signals are current-state expressions by construction, and the checks
// walk a property's whole cone each time. 0 on success.
int fill_properties(PellumEnv* env, SymbTable* st, FlatHierarchy* fh, std::span<Node* const> signals) {
  auto* db = static_cast<PropDb*>(PellumEnv_get_value(env, ENV_PROP_DB));
  if (db == nullptr) return 0;
  // Every signal and gate is boolean: its type is known without walking its
  // cone, which a check of a property would do gate by gate (691k gates
  // 14,405 deep took 2 s of a 2.9 s reading). The properties name signals,
  // whose bodies read one gate each: those types are noted, and no check
  // goes deeper (a table entry per gate was a tenth of the reading's memory).
  TypeChecker* checker = SymbTable_get_type_checker(st);
  SymbType* boolean = SymbTable_get_boolean_type(env);
  auto note_boolean = [&](Node* name) {
    if (name == nullptr || !SymbTable_is_symbol_define(st, name)) return;
    TypeChecker_memoize_type(checker, TypeChecker_make_key(checker, name, nullptr), boolean);
  };
  for (Node* name : signals) {
    if (!SymbTable_is_symbol_define(st, name)) continue;
    note_boolean(name);
    Node* body = SymbTable_get_define_body(st, name);
    note_boolean(body != nullptr && node_get_type(body) == NOT ? car(body) : body);
  }
  Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  const bool verbose = opt_verbose_level_above(env, 3);
  const std::pair<Node*, PropType> lists[] = {{FlatHierarchy_get_ltlspec(fh), Prop_Ltl},
                                              {FlatHierarchy_get_invarspec(fh), Prop_Invar}};
  for (const auto& [list, type] : lists) {
    for (Node* l = list; l != nullptr; l = cdr(l)) {
      const int index = PropDb_get_size(db);
      Prop* prop = Prop_create_with_type(env, car(car(l)), type);
      Prop_set_index(prop, index);
      if (!TypeChecker_check_property(checker, prop)) {
        Prop_destroy(prop);
        return 1;
      }
      const char* kind = Prop_get_type_as_string(prop);
      if (verbose) Logger_log(logger, "Attempting to add %s property (index %d) to property list.\n", kind, index);
      if (PropDb_add(db, prop) != 0) {
        if (verbose) Logger_log(logger, "Failing to add %s property (index %d) to property list.\n", kind, index);
        return 1;
      }
      if (verbose) Logger_log(logger, "%s property (index %d) successfully added to property list.\n", kind, index);
      Prop_set_name(PropDb_get_prop_at_index(db, index), cdr(car(l)));
    }
  }
  return 0;
}

// Installs the converter's model as the environment's flat model, as the
// flattening road does for a model file: 0 on success, 1 on failure (the
// core reset, or the flattening undone when the property database refuses
// the specifications).
int install_flat_model(Aig2Smv* conv) {
  PellumEnv* env = conv->env;
  auto* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  auto* prop_db = static_cast<PropDb*>(PellumEnv_get_value(env, ENV_PROP_DB));
  auto* traces = static_cast<TraceMgr*>(PellumEnv_get_value(env, ENV_TRACE_MGR));
  SymbTable* st = conv->st;
  Compile_flattener_init(env);
  CompileStatus_set_read_model(env);
  FlatHierarchyOwner fh;
  if (!ErrorMgr_catch(errors, [&] { fh.reset(Aig2Smv_build_flat_hierarchy(conv)); })) {
    conv->layer = nullptr;
    PellumCore_reset(env);
    return 1;
  }
  int filled = 1;
  const bool completed =
      ErrorMgr_catch(errors, [&] { filled = fill_properties(env, st, fh.get(), conv->define_order); });
  if (!completed || filled != 0) {
    fh.reset();
    SymbTable_remove_layer(st, conv->layer);
    conv->layer = nullptr;
    if (prop_db != nullptr) PropDb_clean(prop_db);
    Compile_flattener_quit(env);
    CompileStatus_reset_read_model(env);
    return 1;
  }
  // A circuit read as it is (not turned back into a model it encodes) is
  // boolean signals only.
  FlatHierarchy_set_circuit(fh.get(), !conv->recognised);
  PellumEnv_set_value(env, ENV_FLAT_HIERARCHY, fh.release());
  if (traces != nullptr) TraceMgr_register_layer(traces, kModelLayer);
  CompileStatus_set_hrc_built(env);
  CompileStatus_set_flatten_hierarchy(env);
  if (opt_verbose_level_above(env, 0)) Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "...done\n");
  return 0;
}

}  // namespace

namespace {

// A circuit's variables come in the file's order (the inputs, then the
// latches), which says nothing of which signals go together: the diagrams
// of its gates in that order may not fit in memory (a circuit of 47 latches
// and 304 gates, whose source model is checked at once, did not build in
// 60 s), where a model written by hand declares related variables side by
// side. Unless an order file fixes the order or reordering is on already,
// the diagram manager reorders the variables as the diagrams grow, for this
// model: a reset gives the manager back the option's setting.
void reorder_circuit_variables(PellumEnv* env) {
  auto* opts = PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER);
  if (OptsHandler_get_bool_option_value(opts, OPT_DYNAMIC_REORDER)) return;
  const char* order_file = OptsHandler_get_string_option_value(opts, OPT_INPUT_ORDER_FILE);
  if (order_file != nullptr && *order_file != '\0') return;
  DDMgr* dd = PellumEnv_has_value(env, ENV_DD_MGR) ? PellumEnv_get<DDMgr>(env, ENV_DD_MGR) : nullptr;
  if (dd != nullptr) dd_autodyn_enable(dd, OptsHandler_get_enum_option_value(opts, OPT_REORDER_METHOD));
}

}  // namespace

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
  // The model's shared nodes: three per gate (its name's two, its
  // conjunction), one per signal that a gate reads negated, five per latch
  // (its name's, its initial and next-state assignments), two per input.
  // (A table sized for four per gate was twice as large, 50 MB, on a
  // circuit of 691k gates whose nodes fit the next smaller size.) When the
  // gates wait for their first use, only the names of the gates that the
  // latches and properties read are made, with their negations, and four
  // nodes more per latch join its assignments into the model's.
  const bool gates_wait = gates_can_wait(circuit, monitor_recognition);
  std::vector<bool> named(size_t{circuit->maxvar} + 1, false), read_negated(named.size(), false);
  unsigned long gates = 0, negated = 0;
  auto note = [&](unsigned lit) {
    if (lit < 2) return;
    if (gates_wait && !named[lit / 2]) {
      named[lit / 2] = true;
      ++gates;
    }
    if ((lit & 1u) == 0 || read_negated[lit / 2]) return;
    read_negated[lit / 2] = true;
    ++negated;
  };
  if (gates_wait) {
    for (const aiger_symbol& l : circuit->latches) {
      note(l.next);
      note(l.reset);
    }
    for (const auto* list : {&circuit->outputs, &circuit->bad, &circuit->constraints, &circuit->fairness}) {
      for (const aiger_symbol& o : *list) note(o.lit);
    }
    for (const aiger_symbol& j : circuit->justice) {
      for (unsigned lit : j.lits) note(lit);
    }
  } else {
    for (const aiger_and& g : circuit->ands) {
      note(g.rhs0);
      note(g.rhs1);
    }
    gates = circuit->num_ands;
  }
  std::vector<bool>().swap(named);
  std::vector<bool>().swap(read_negated);
  const unsigned long per_gate = gates_wait ? 2 : 3, per_latch = gates_wait ? 9 : 5;
  NodeMgr_reserve(nodes_of(env),
                  per_gate * gates + negated + per_latch * circuit->num_latches + 2UL * circuit->num_inputs);
  // A name per signal (and per property), made once each.
  UStringMgr_reserve(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER),
                     gates + circuit->num_latches + circuit->num_inputs + circuit->num_outputs + circuit->num_bad);
  process(conv);
  if (Cmd_interrupt_pending()) {
    Aig2Smv_destroy(conv);
    Cmd_check_interrupt(env);
  }
  if (install_flat_model(conv) != 0) {
    Aig2Smv_destroy(conv);
    return 1;
  }
  // The defines' order and bodies served the installation only (the table
  // keeps every body for the expansions).
  std::vector<Node*>().swap(conv->define_order);
  std::vector<Node*>().swap(conv->define_bodies);
  std::vector<Node*>().swap(conv->gate_names);
  std::vector<std::pair<Node*, Node*>>().swap(conv->assigns);
  if (PellumEnv_has_value(env, AIG2SMV_ENV_KEY))
    Aig2Smv_destroy(static_cast<Aig2Smv*>(PellumEnv_remove_value(env, AIG2SMV_ENV_KEY)));
  PellumEnv_set_value(env, AIG2SMV_ENV_KEY, conv);
  set_input_file(env, file_name);
  reorder_circuit_variables(env);
  return 0;
}
