// PSL satisfiability by Boolean abstraction (see BaPsl.h): the record of one
// check, the abstraction with its layer of atom variables, implicants as
// list pairs and as concrete formulas, node weights, the prime-implicant
// statistics, the CPU-time limits and the package's logging. The searches
// are in BaPslSearch.cpp.
#include "engines/core/bapsl/BaPsl.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/error_stops.h"
#include "engines/core/bapsl/BaPslInt.h"

namespace {

// Replaces the names, comparisons and temporal subformulas of a PSL formula by Boolean atoms, and
// turns implicants over these atoms back into formulas over the original expressions. A record
// serves one property: the formula is set first, then the quantifier and the limits, and only then
// is the abstraction built, because it reads the formula. The abstraction fills the maps between
// atoms and expressions and declares the atoms in a layer committed to the encoders. The searches
// leave implicants in the record, from which the statistics are computed. Destroying the record
// takes the layer away again.
constexpr char kAtomPrefix[] = "__BAPSL_BA__";

// Expressions abstracted as a whole by a SAT atom: a comparison such as x = 1 gets one atom, and
// its operands are not visited.
bool is_primitive_sat(int t) {
  switch (t) {
    case FALSEEXP: case TRUEEXP: case ARRAY: case ATOM: case DOT: case BIT: case EQUAL: case NOTEQUAL:
    case PSL_EQEQ: case LT: case GT: case LE: case GE: case SETIN:
      return true;
    default: return false;
  }
}

bool is_primitive_theory(int t) {
  switch (t) {
    case OP_NEXT: case OP_GLOBAL: case OP_FUTURE: case UNTIL: case PSL_PIPEMINUSGT: case PSL_PIPEEQGT: case PSL_SERE:
      return true;
    // Relies on the numbering of the PSL node types: whatever lies between PSL_ALWAYS and PSL_W
    // counts as temporal.
    default: return t >= PSL_ALWAYS && t <= PSL_W;
  }
}

bool is_compound(int t) {
  switch (t) {
    case PSL_TILDE: case NOT: case IMPLIES: case IFF: case OR: case XOR: case AND: case PSL_OR: case PSL_CARET:
      return true;
    default: return false;
  }
}

// Lets the abstraction keep an expression without names as it is: 2 < 3 is constant, x < 3 is not.
// Null is not constant, so an operator with a missing operand is not either.
bool is_constant(Node* e) {
  if (e == nullptr) return false;
  switch (node_get_type(e)) {
    case FALSEEXP: case TRUEEXP: case NUMBER: case NUMBER_REAL: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD:
      return true;
    case EQUAL: case NOTEQUAL: case PSL_EQEQ: case LT: case GT: case LE: case GE: case SETIN: case MOD: case PLUS:
    case MINUS: case TIMES: case DIVIDE:
      return is_constant(car(e)) && is_constant(cdr(e));
    default: return false;  // names, and anything else below a comparison
  }
}

Node* fresh_atom(BaPsl_Ba* self, const char* kind) {
  char name[64];
  // SAT and theory atoms share one counter, so a number is not used twice: counter 7 gives
  // "__BAPSL_BA__SAT00007", and a theory atom created next ends in 00008.
  PELLUM_CHECK_SNPRINTF(std::snprintf(name, sizeof name, "%s%s%05u", kAtomPrefix, kind, self->atom_counter),
                        sizeof name, "core/bapsl/bapslBa");
  ++self->atom_counter;
  UStringMgr* strings = PellumEnv_get<UStringMgr>(self->environment(), ENV_USTRING_MANAGER);
  return NodeMgr_find_node(nodes_of(self->environment()), ATOM, node_from_ptr(UStringMgr_find_string(strings, name)),
                           nullptr);
}

Node* atom_for(BaPsl_Ba* self, Node* e, bool theory) {
  // Nodes are shared, so a repeated subexpression is found by its pointer and receives the same
  // atom. This keeps its occurrences equal in the abstraction.
  auto found = self->expr_to_atom.find(e);
  if (found != self->expr_to_atom.end()) return found->second;
  Node* a = fresh_atom(self, theory ? "THEORY" : "SAT");
  (theory ? self->theory_atoms : self->sat_atoms).push_back(a);
  self->expr_to_atom[e] = a;
  self->atom_to_expr[a] = e;
  return a;
}

// Rebuilds the Boolean structure and puts atoms at its leaves. With the counter at 0, "G p & (x =
// 1 -> 2 < 3)" becomes "THEORY00000 & (SAT00001 -> 2 < 3)".
Node* abstract(BaPsl_Ba* self, Node* e) {
  BaPslTrace trace(self->environment(), "bapsl_ba_generate_ba_recur", true);
  NodeMgr* nm = nodes_of(self->environment());
  const int t = node_get_type(e);
  // Names and comparisons are caught before the operators are examined. A constant one keeps its
  // value, since a free atom could take the wrong one.
  if (is_primitive_sat(t)) return is_constant(e) ? e : atom_for(self, e, false);
  if (is_constant(e)) return e;
  if (is_primitive_theory(t)) return atom_for(self, e, true);
  // Negation has one operand, so it is handled before the binary case, which would descend into
  // the empty right side.
  if (t == NOT || t == PSL_TILDE) return NodeMgr_find_node(nm, t, abstract(self, car(e)), cdr(e));
  if (is_compound(t)) {
    // Left before right: atoms are numbered in the formula's order.
    Node* left = abstract(self, car(e));
    Node* right = abstract(self, cdr(e));
    return NodeMgr_find_node(nm, t, left, right);
  }
  // Reached by expressions that are neither Boolean structure nor an atom, such as a sum
  // containing a name. The exit call does not return.
  PellumEnv* env = self->environment();
  StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                        "bapsl_generate_ba_recur: encountered unexpected expr\n%s\n", BaPsl_printed(env, e).c_str());
  ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
}

void remove_ba_layer(BaPsl_Ba* self) {
  // Covers a record whose abstraction was never built, and a second call.
  if (self->ba_layer == nullptr) return;
  BaPslTrace trace(self->environment(), "bapsl_ba_remove_ba_layer", true);
  // Each encoder is asked first, because the layer may not have been committed to it, and the BE
  // encoder may be absent. The order is the reverse of the commits.
  if (self->be_enc != nullptr && BaseEnc_layer_occurs(self->be_enc, kBaPslLayer)) {
    BaseEnc_remove_layer(self->be_enc, kBaPslLayer);
  }
  if (BaseEnc_layer_occurs(self->bdd_enc, kBaPslLayer)) BaseEnc_remove_layer(self->bdd_enc, kBaPslLayer);
  if (BaseEnc_layer_occurs(self->bool_enc, kBaPslLayer)) BaseEnc_remove_layer(self->bool_enc, kBaPslLayer);
  // The symbol table comes last, since the encoders need the layer's variables while they drop it.
  SymbTable_remove_layer(self->symb_table, self->ba_layer);
  self->ba_layer = nullptr;
}

// Counts nodes, with the mode deciding what a repeated node adds: nothing in 0, one in 1, its full
// weight in 2. For an AND whose two sides are the same NOT over an atom, the results are 3, 4 and
// 5.
int count_rec(Node* n, int mode, std::unordered_map<Node*, int>* memo) {
  if (n == nullptr) return 0;
  auto seen = memo->find(n);
  if (seen != memo->end()) {
    switch (mode) {
      case 0: return 0;
      case 1: return 1;
      default: return seen->second;
    }
  }
  const int t = node_get_type(n);
  // The left field of an ATOM or NUMBER holds a string or an integer instead of a node, so these
  // must not be descended into.
  const int w = (t == ATOM || t == NUMBER) ? 1 : 1 + count_rec(car(n), mode, memo) + count_rec(cdr(n), mode, memo);
  memo->emplace(n, w);
  return w;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared with the searches

std::string BaPsl_printed(PellumEnv* env, Node* e) {
  const CString s(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), e));
  // A null text becomes an empty string, because a std::string cannot be built from null.
  return s != nullptr ? s.get() : "";
}

BaPslTrace::BaPslTrace(PellumEnv* env, const char* function, bool is_private)
    : env_(env), function_(function), private_(is_private) {
  // The destructor logs the exit, so an object at the top of a function covers all of its returns.
  BaPsl_Log_entryexit(env_, function_, false, private_);
}

BaPslTrace::~BaPslTrace() { BaPsl_Log_entryexit(env_, function_, true, private_); }

Node* BaPsl_atom_var(BaPsl_Ba* self, Node* atom) {
  // The atom is qualified with the formula's context, so the formula must have been set before.
  return NodeMgr_find_node(nodes_of(self->environment()), DOT, car(self->formula), atom);
}

double BaPsl_user_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) * 1e-6;
}

namespace {

void set_soft_cpu_limit(rlim_t seconds) {
  rlimit l{};
  if (getrlimit(RLIMIT_CPU, &l) != 0) return;
  // A soft limit above the hard one would be refused, so it is lowered to it: with a hard limit of
  // 100, a request for 150 sets 100. Infinity asks for the hard limit itself, and the hard limit
  // is not changed.
  l.rlim_cur = seconds == RLIM_INFINITY || (l.rlim_max != RLIM_INFINITY && seconds > l.rlim_max) ? l.rlim_max : seconds;
  setrlimit(RLIMIT_CPU, &l);
}

}  // namespace

void BaPsl_mark(BaPsl_Ba* self) { self->phase_start = BaPsl_user_cpu_seconds(); }

double BaPsl_elapsed(const BaPsl_Ba* self) { return BaPsl_user_cpu_seconds() - self->phase_start; }

void BaPsl_apply_construction_limit(BaPsl_Ba* self) {
  // Zero stands for no limit.
  if (self->first_cpu_limit == 0) return;
  const auto used = static_cast<rlim_t>(BaPsl_user_cpu_seconds());
  self->phase_start = static_cast<double>(used);
  // The system limit counts from the start of the process, so the time already used is added: 12.7
  // seconds used and a limit of 31 give 43.
  set_soft_cpu_limit(used + self->first_cpu_limit);
}

void BaPsl_apply_search_limit(BaPsl_Ba* self) {
  if (self->second_cpu_limit == 0) return;
  // Counted from now, so the search gets its own allowance whatever the construction used. It
  // replaces the construction's soft limit.
  set_soft_cpu_limit(static_cast<rlim_t>(BaPsl_user_cpu_seconds()) + self->second_cpu_limit);
}

void BaPsl_release_limit(BaPsl_Ba* self) {
  // Without limits of its own the record leaves the process limit alone.
  if (self->first_cpu_limit != 0 || self->second_cpu_limit != 0) set_soft_cpu_limit(RLIM_INFINITY);
}

// ---------------------------------------------------------------------------
// Logging

void BaPsl_Log(PellumEnv* env, int level, const char* fmt, ...) {
  const int verbose = get_verbose_level(env);
  if (verbose < level) return;
  // The log goes to the error stream (the file the logger writes to), where
  // the shell's redirections of the error stream reach it.
  StreamMgr* s = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  if (verbose >= 3) {
    // The format yields 20 characters, and one more is needed for the terminator.
    char stamp[21];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", std::localtime(&now));
    StreamMgr_print_error(s, "%s", stamp);
  }
  char text[1002];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);  // longer messages are cut
  va_end(args);
  // The text goes through "%s" so that a percent sign in a printed formula is not taken as a
  // format.
  StreamMgr_print_error(s, "%s", text);
}

void BaPsl_Log_entryexit(PellumEnv* env, const char* function, bool exiting, bool is_private) {
  // Tested before formatting, since tracing runs on each recursive step of the abstraction.
  if (get_verbose_level(env) < 3) return;
  char text[1023];
  const int n = std::snprintf(text, sizeof text, "%s %s function %s\n", exiting ? "exiting" : "entering",
                              is_private ? "private" : "public", function);
  Utils_check_snprintf(n, sizeof text, "bapslPkg", __LINE__, "BaPsl_Log_entryexit");
  BaPsl_Log(env, 3, "%s", text);
}

// ---------------------------------------------------------------------------
// The record

BaPsl_Ba::BaPsl_Ba(PellumEnv* env)
    : EnvObject(env),
      symb_table(PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE)),
      bool_enc(PellumEnv_get<BoolEnc>(env, ENV_BOOL_ENCODER)),
      bdd_enc(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER)),
      be_enc(PellumEnv_has_value(env, ENV_BE_ENCODER) ? PellumEnv_get<BeEnc>(env, ENV_BE_ENCODER) : nullptr),
      dd(BddEnc_get_dd_manager(bdd_enc)) {
  // Done in the body, once the members are set, because the statistics keep a pointer back to this
  // record.
  stat = BaPsl_Ba_Stat_create(this);
}

void BaPsl_Ba::finalize(void* /*arg*/) {
  BaPslTrace trace(environment(), "bapsl_ba_finalize", true);
  BaPsl_Ba_Stat_destroy(stat);
  stat = nullptr;
  // Must precede the deletion, as it uses the encoders and the symbol table kept in the record.
  // The trace object has its own copy of the environment pointer, so its exit line can still be
  // written afterwards.
  remove_ba_layer(this);
  delete this;
}

BaPsl_Ba* BaPsl_Ba_create(PellumEnv* env) {
  BaPslTrace trace(env, "BaPsl_Ba_create", false);
  return new BaPsl_Ba(env);
}

void BaPsl_Ba_destroy(BaPsl_Ba* self) {
  // Read now because the record no longer exists when the trace logs the exit.
  PellumEnv* env = self->environment();
  BaPslTrace trace(env, "BaPsl_Ba_destroy", false);
  Object_destroy(self, nullptr);
}

void BaPsl_Ba_set_psl_prop(BaPsl_Ba* self, Prop* prop) {
  BaPslTrace trace(self->environment(), "BaPsl_Ba_set_psl_prop", false);
  NodeMgr* nm = nodes_of(self->environment());
  self->prop = prop;
  // The value 1 goes with the negated formula built below, and the two must change together.
  self->path_quantifier = 1;
  Node* e = Prop_get_expr(prop);
  Node* context = nullptr;
  Node* body = e;
  if (e != nullptr && node_get_type(e) == CONTEXT) {
    context = car(e);
    body = cdr(e);
  }
  // The result has a CONTEXT on top even when the property has none, so other code can take its
  // two sides without a test. A plain p becomes a CONTEXT with a null left side and NOT p on the
  // right.
  self->formula = NodeMgr_find_node(nm, CONTEXT, context, NodeMgr_find_node(nm, NOT, body, nullptr));
}

void BaPsl_Ba_set_path_quantifier(BaPsl_Ba* self, int quantifier) {
  BaPslTrace trace(self->environment(), "BaPsl_Ba_set_path_quantifier", false);
  // Without this test a repeated call would strip or add a second negation. Before a property is
  // set there is nothing to change.
  if (quantifier == self->path_quantifier || self->formula == nullptr) return;
  NodeMgr* nm = nodes_of(self->environment());
  Node* body = cdr(self->formula);
  if (quantifier == 0) body = car(body);  // the negation is stripped
  else body = NodeMgr_find_node(nm, NOT, body, nullptr);
  self->formula = NodeMgr_find_node(nm, CONTEXT, car(self->formula), body);
  self->path_quantifier = quantifier;
}

std::uint32_t BaPsl_stretch_cpu_limit(std::uint32_t n) {
  // Adds one percent and rounds up: 30 gives 3129 / 100 = 31 and 100 gives 101. Zero gives 99 /
  // 100 = 0 and so still means no limit. The product is taken in 64 bits because it can exceed 32,
  // and the result is capped.
  const std::uint64_t raised = (static_cast<std::uint64_t>(n) * 101 + 99) / 100;
  const std::uint64_t top = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(raised > top ? top : raised);
}

BaPsl_Ba* BaPsl_Ba_set_first_cpu_limit(BaPsl_Ba* self, std::uint32_t n) {
  self->first_cpu_limit = BaPsl_stretch_cpu_limit(n);
  return self;
}

void BaPsl_Ba_set_second_cpu_limit(BaPsl_Ba* self, std::uint32_t n) { self->second_cpu_limit = BaPsl_stretch_cpu_limit(n); }

// The setters that forward pass the value unchanged, so it is stretched exactly once, in the first
// or second limit setter.
void BaPsl_Ba_set_cpu_limits(BaPsl_Ba* self, std::uint32_t first, std::uint32_t second) {
  BaPsl_Ba_set_first_cpu_limit(self, first);
  BaPsl_Ba_set_second_cpu_limit(self, second);
}

void BaPsl_Ba_set_construction_time_limit(BaPsl_Ba* self, std::uint32_t seconds) {
  BaPsl_Ba_set_first_cpu_limit(self, seconds);
}

void BaPsl_Ba_set_search_time_limit(BaPsl_Ba* self, std::uint32_t seconds) {
  BaPsl_Ba_set_second_cpu_limit(self, seconds);
}

void BaPsl_Ba_set_time_limits(BaPsl_Ba* self, std::uint32_t construction, std::uint32_t search) {
  BaPsl_Ba_set_cpu_limits(self, construction, search);
}

Node* BaPsl_Ba_get_ba_formula(const BaPsl_Ba* self) { return self->ba_formula; }
// The lists and maps are returned by address and belong to the record, so they must not be used
// after it is destroyed.
const std::vector<Node*>* BaPsl_Ba_get_ba_sat_atoms(const BaPsl_Ba* self) { return &self->sat_atoms; }
const std::vector<Node*>* BaPsl_Ba_get_ba_theory_atoms(const BaPsl_Ba* self) { return &self->theory_atoms; }
const std::unordered_map<Node*, Node*>* BaPsl_Ba_get_ba_map_atom_expr(const BaPsl_Ba* self) {
  return &self->atom_to_expr;
}
const std::unordered_map<Node*, Node*>* BaPsl_Ba_get_ba_map_expr_atom(const BaPsl_Ba* self) {
  return &self->expr_to_atom;
}
const std::vector<Node*>* BaPsl_Ba_get_ba_prime_implicants(const BaPsl_Ba* self) { return &self->ba_prime_implicants; }
const std::vector<Node*>* BaPsl_Ba_get_psl_prime_implicants(const BaPsl_Ba* self) {
  return &self->psl_prime_implicants;
}

// ---------------------------------------------------------------------------
// Abstraction

void BaPsl_Ba_generate_ba(BaPsl_Ba* self) {
  PellumEnv* env = self->environment();
  BaPslTrace trace(env, "BaPsl_Ba_generate_ba", false);
  NodeMgr* nm = nodes_of(env);
  Node* context = car(self->formula);
  // Runs before the layer is created because it discovers the atoms to declare. The atoms in the
  // result are bare names, which the CONTEXT on top qualifies.
  self->ba_formula = NodeMgr_find_node(nm, CONTEXT, context, abstract(self, cdr(self->formula)));
  {
    BaPslTrace declare(env, "bapsl_ba_create_ba_layer_declare_vars", true);
    self->ba_layer = SymbTable_create_layer(self->symb_table, kBaPslLayer, SYMB_LAYER_POS_BOTTOM);
    for (const auto* list : {&self->sat_atoms, &self->theory_atoms}) {
      for (Node* a : *list) {
        // Declared under the qualified name, to match the atoms as they are read inside the
        // formula's context.
        SymbLayer_declare_state_var(self->ba_layer, BaPsl_atom_var(self, a),
                                    SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
      }
    }
    // The Boolean encoder goes first, since the other two build on its encoding of the variables.
    BaseEnc_commit_layer(self->bool_enc, kBaPslLayer);
    BaseEnc_commit_layer(self->bdd_enc, kBaPslLayer);
    if (self->be_enc != nullptr) BaseEnc_commit_layer(self->be_enc, kBaPslLayer);
  }
  // Spares the printing of whole formulas when nothing would be logged.
  if (get_verbose_level(env) >= 1) {
    BaPsl_Log(env, 1, "\n\nThe formula:\n\n%s\n\nhas been abstracted to:\n\n%s\n\n\n",
              BaPsl_printed(env, self->formula).c_str(), BaPsl_printed(env, self->ba_formula).c_str());
    BaPsl_Log(env, 1, "The correspondence between ba variables and subformulas is as follows:\n\n");
    for (const auto* list : {&self->sat_atoms, &self->theory_atoms}) {
      for (Node* a : *list) {
        BaPsl_Log(env, 1, "%s := %s\n\n", BaPsl_printed(env, a).c_str(),
                  BaPsl_printed(env, self->atom_to_expr[a]).c_str());
      }
    }
    BaPsl_Log(env, 1, "There are %d ba SAT variables.\n\n", static_cast<int>(self->sat_atoms.size()));
    BaPsl_Log(env, 1, "There are %d ba theory variables.\n\n", static_cast<int>(self->theory_atoms.size()));
    BaPsl_Log(env, 1, "\n");
  }
}

// Lists the atoms an implicant fixes, each with its value. For a & !c over the symbols a, b, c,
// the result is c:FALSE, a:TRUE. Symbol b is skipped, and the order is reversed because pairs are
// put in front. A constant implicant gives null.
Node* bapsl_ba_convert_pi_to_listpairs(BaPsl_Ba* self, const std::vector<const char*>& layers, bdd_ptr pi) {
  PellumEnv* env = self->environment();
  BaPslTrace trace(env, "bapsl_ba_convert_pi_to_listpairs", true);
  NodeMgr* nm = nodes_of(env);
  DDMgr* dd = self->dd;
  // The layers' symbols: variables, then state and frozen ones, then inputs
  // (the abstraction layers hold state variables only).
  std::vector<Node*> symbols;
  for (const char* name : layers) {
    SymbLayer* layer = SymbTable_get_layer(self->symb_table, name);
    if (layer == nullptr) continue;
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, STT_VAR); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
      symbols.push_back(SymbLayer_iter_get_symbol(layer, &it));
    }
  }
  const BddHandle support(dd, bdd_support(dd, pi));
  Node* pairs = nullptr;
  for (Node* var : symbols) {
    const BddHandle v(dd, BddEnc_expr_to_bdd(self->bdd_enc, var, nullptr));
    const BddHandle vs(dd, bdd_support(dd, v.get()));
    // The common part of the two variable sets is the true cube when they share nothing, which
    // means that the implicant leaves this symbol open.
    const bool depends = !BddHandle(dd, bdd_cube_intersection(dd, vs.get(), support.get())).is_true();
    if (depends) {
      SymbType* type = SymbTable_get_var_type(self->symb_table, var);
      // A pair holds just true or false, which cannot express the value of a word.
      if (type != nullptr && SymbType_is_word(type)) {
        ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                              "bapsl_ba_convert_pi_to_listpairs: words not yet handled\n");
      }
      // The implicant is a conjunction of literals, so a symbol it mentions but does not entail
      // occurs negated.
      Node* value = bdd_entailed(dd, pi, v.get()) ? NodeMgr_find_node(nm, TRUEEXP, nullptr, nullptr)
                                                  : NodeMgr_find_node(nm, FALSEEXP, nullptr, nullptr);
      // The right side of the qualified name is the bare atom, the form used as key of
      // atom_to_expr.
      pairs = NodeMgr_cons(nm, NodeMgr_find_node(nm, COLON, cdr(var), value), pairs);
    }
  }
  return pairs;
}

// Turns the pairs back into a formula over the original expressions. The pairs x:TRUE and y:FALSE,
// with x standing for p and y for q, give p and NOT q joined by AND.
Node* bapsl_ba_convert_pi_listpairs_to_pslnode(BaPsl_Ba* self, Node* pairs, bool guarded) {
  PellumEnv* env = self->environment();
  BaPslTrace trace(env, "bapsl_ba_convert_pi_listpairs_to_pslnode", true);
  NodeMgr* nm = nodes_of(env);
  Node* conj = nullptr;
  for (Node* l = pairs; l != nullptr; l = cdr(l)) {
    Node* atom = car(car(l));
    const bool value = node_get_type(cdr(car(l))) == TRUEEXP;
    // Throws for an atom the abstraction did not create, so the pairs must come from the same
    // record.
    Node* e = self->atom_to_expr.at(atom);
    Node* lit = value ? e : NodeMgr_find_node(nm, NOT, e, nullptr);
    // The guarded form keeps the atom as a condition: "x -> p" for a true atom, "!x -> !q" for a
    // false one. A literal then binds only while its atom has that value.
    if (guarded) {
      Node* a = value ? atom : NodeMgr_find_node(nm, NOT, atom, nullptr);
      lit = NodeMgr_find_node(nm, IMPLIES, a, lit);
    }
    // Putting literals in front undoes the reversal of the pair list, so the conjunction follows
    // the order of the symbols.
    conj = conj == nullptr ? lit : NodeMgr_find_node(nm, AND, lit, conj);
  }
  // No pairs means no constraint, hence the true constant.
  if (conj == nullptr) conj = NodeMgr_find_node(nm, TRUEEXP, nullptr, nullptr);
  return NodeMgr_find_node(nm, CONTEXT, car(self->formula), conj);
}

namespace {

void vars_of(BaPsl_Ba* self, Node* e, Node* context, Set_t* out) {
  if (e == nullptr) return;
  const int t = node_get_type(e);
  // A NUMBER holds an integer where other nodes hold a child.
  if (t == NUMBER) return;
  if (t == CONTEXT) {
    // An inner CONTEXT replaces the current one for the names below it.
    vars_of(self, cdr(e), car(e), out);
    return;
  }
  // A compound name is resolved as a whole and its parts are not visited. Names that resolve to
  // something other than a variable are left out.
  if (t == ATOM || t == DOT || t == ARRAY || t == BIT) {
    SymbLookup* lookup = SymbTable_resolve_symbol(self->symb_table, e, context);
    if (SymbLookup_is_var(lookup)) *out = Set_add_member(*out, SymbLookup_get_resolved_name(lookup));
    return;
  }
  vars_of(self, car(e), context, out);
  vars_of(self, cdr(e), context, out);
}

}  // namespace

Set_t bapsl_ba_get_vars_pi(BaPsl_Ba* self, Node* formula) {
  BaPslTrace trace(self->environment(), "bapsl_ba_get_vars_pi", true);
  Set_t out = Set_make_empty();
  vars_of(self, formula, nullptr, &out);
  return out;
}

int bapsl_node_count(PellumEnv* env, Node* node, int mode) {
  BaPslTrace trace(env, "bapsl_node_count", true);
  // count_rec would treat an unknown mode as 2, so it is rejected here.
  if (mode < 0 || mode > 2) PELLUM_INVALID_CODE("core/bapsl/bapslBa");
  // Created anew for each call, so nodes shared between two formulas count fully in both.
  std::unordered_map<Node*, int> memo;
  return count_rec(node, mode, &memo);
}

// ---------------------------------------------------------------------------
// Statistics

BaPsl_Ba_Stat* BaPsl_Ba_Stat_create(BaPsl_Ba* owner) {
  auto* s = new BaPsl_Ba_Stat();
  s->owner = owner;
  return s;
}

void BaPsl_Ba_Stat_destroy(BaPsl_Ba_Stat* self) { delete self; }

void BaPsl_Ba_Stat_compute(BaPsl_Ba_Stat* self) {
  // The value -1 marks statistics not yet computed. The computation happens once, so it has to
  // wait until the search has delivered its implicants.
  if (self->num_pis != -1) return;
  BaPsl_Ba* ba = self->owner;
  self->num_pis = static_cast<long>(ba->ba_prime_implicants.size());
  for (Node* pairs : ba->ba_prime_implicants) {
    int n = 0;
    for (Node* l = pairs; l != nullptr; l = cdr(l)) ++n;
    if (n < self->min_literals) self->min_literals = n;
    if (n > self->max_literals) self->max_literals = n;
    // Holds the sum until the division at the end: implicants of 2 and 4 literals give 6, then 3.
    self->avg_literals += static_cast<float>(n);
  }
  for (Node* f : ba->psl_prime_implicants) {
    // Mode 1 counts a repeated subformula as a single node, so sharing lowers the weight.
    const int w = bapsl_node_count(ba->environment(), f, 1);
    if (w < self->min_weight) self->min_weight = w;
    if (w > self->max_weight) self->max_weight = w;
    self->avg_weight += static_cast<float>(w);
  }
  // With no implicants there is nothing to divide by.
  if (self->num_pis > 0) {
    self->avg_literals /= static_cast<float>(self->num_pis);
    self->avg_weight /= static_cast<float>(self->num_pis);
  }
}

void BaPsl_Ba_Stat_print(const BaPsl_Ba_Stat* self) {
  StreamMgr* s = PellumEnv_get<StreamMgr>(self->owner->environment(), ENV_STREAM_MANAGER);
  // Formatted here: the stream's own formatter knows no length modifiers.
  char text[512];
  const int n = std::snprintf(
      text, sizeof text,
      "Number of prime implicants:\t\t\t\t%ld\n"
      "Minimal number of literals in a prime implicant:\t%d\n"
      "Average number of literals in a prime implicant:\t%lf\n"
      "Maximal number of literals in a prime implicant:\t%d\n"
      "Minimal weight (nodes) in a prime implicant:\t\t%d\n"
      "Average weight (nodes) in a prime implicant:\t\t%lf\n"
      "Maximal weight (nodes) in a prime implicant:\t\t%d\n",
      self->num_pis, self->min_literals, static_cast<double>(self->avg_literals), self->max_literals, self->min_weight,
      static_cast<double>(self->avg_weight), self->max_weight);
  Utils_check_snprintf(n, sizeof text, "core/bapsl/bapslBa", __LINE__, "BaPsl_Ba_Stat_print");
  StreamMgr_print_error(s, "%s", text);
}

void BaPsl_Ba_print_stat(BaPsl_Ba* self) {
  BaPslTrace trace(self->environment(), "BaPsl_Ba_print_stat", false);
  // Computing first is required, as printing just reads the stored fields. A repeated call reuses
  // them.
  BaPsl_Ba_Stat_compute(self->stat);
  BaPsl_Ba_Stat_print(self->stat);
}

// ---------------------------------------------------------------------------
// The entry point

void BaPsl_CheckOptions_init(BaPsl_CheckOptions* options) { *options = BaPsl_CheckOptions{}; }

// Returns 1 when the property is refused and 0 once a check has run. The value does not tell the
// verdict.
int BaPsl_check_pslspec(PellumEnv* env, Prop* prop, const BaPsl_CheckOptions* o) {
  BaPslTrace trace(env, "BaPsl_check_pslspec", false);
  // The decisions go through tableaux of the LTL fragment: properties
  // outside it are refused, as the BDD checker refuses them.
  if (!Prop_is_psl_ltl(prop)) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                          "The PSL property requires features that are not available: it is not checked.\n");
    return 1;
  }
  // Destroys the record on leaving the function, which also removes the atom layer, so a later
  // check can create it again.
  const std::unique_ptr<BaPsl_Ba, void (*)(BaPsl_Ba*)> owner(BaPsl_Ba_create(env), BaPsl_Ba_destroy);
  BaPsl_Ba* ba = owner.get();
  BaPsl_Ba_set_psl_prop(ba, prop);
  if (o->construction_time_limit != 0) {
    // Set before the abstraction or the search starts, since the limits are applied from the
    // record.
    BaPsl_Ba_set_construction_time_limit(ba, static_cast<std::uint32_t>(o->construction_time_limit));
  }
  if (o->search_time_limit != 0) BaPsl_Ba_set_search_time_limit(ba, static_cast<std::uint32_t>(o->search_time_limit));
  // Setting the property negated it, so a check of the property as written takes the negation off
  // again. This must precede the abstraction.
  if (!o->negate) BaPsl_Ba_set_path_quantifier(ba, 0);
  if (o->no_abstraction) {
    // Works on the formula itself, so no atoms or layer are created on this path.
    BaPsl_Ba_check_noba(ba, o->use_bdds, o->tacas07, !o->monolithic, o->ltl2smv4psl, o->automata_library);
  } else {
    BaPsl_Ba_generate_ba(ba);
    BaPsl_Ba_check(ba, o->use_bdds, o->feedback, o->tacas07, !o->monolithic, o->ltl2smv4psl, o->automata_library);
  }
  return 0;
}
