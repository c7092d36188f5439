// PSL satisfiability by Boolean abstraction (see BaPsl.h): the abstraction
// with its layer of atom variables, implicants as pairs of atoms and values
// and as concrete formulas, the decisions of concrete formulas, and the
// search over prime implicants.
#include "engines/core/bapsl/BaPsl.h"

#include <sys/resource.h>
#include <sys/time.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checker/core/bmc/sbmc/sbmc.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/ltl/ltl.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "engines/core/bapsl/BaPslCpuLimits.h"

namespace {

constexpr char kLayer[] = "__BAPSL_BA_BA_LAYER";
constexpr char kAtomPrefix[] = "__BAPSL_BA__";

StreamMgr* streams(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

std::string printed(PellumEnv* env, Node* e) {
  char* s = MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), e);
  std::string out = s == nullptr ? "" : s;
  std::free(s);
  return out;
}

// Prints the message when verbose_level is at least the level (with the
// local time first from level 3 on).
void BaPsl_Log(PellumEnv* env, int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void BaPsl_Log(PellumEnv* env, int level, const char* fmt, ...) {
  if (get_verbose_level(env) < level) return;
  // The log goes to the error stream (as the logger's does), where the
  // shell's redirections reach it.
  StreamMgr* s = streams(env);
  if (get_verbose_level(env) >= 3) {
    char stamp[21];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", std::localtime(&now));
    StreamMgr_print_error(s, "%s", stamp);
  }
  char text[1002];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  StreamMgr_print_error(s, "%s", text);
}

double user_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) * 1e-6;
}

void set_soft_cpu_limit(rlim_t seconds) {
  rlimit l{};
  if (getrlimit(RLIMIT_CPU, &l) != 0) return;
  l.rlim_cur = seconds == RLIM_INFINITY || (l.rlim_max != RLIM_INFINITY && seconds > l.rlim_max) ? l.rlim_max : seconds;
  setrlimit(RLIMIT_CPU, &l);
}

bool is_primitive_sat(int t) {
  switch (t) {
    case FALSEEXP:
    case TRUEEXP:
    case ARRAY:
    case ATOM:
    case DOT:
    case BIT:
    case EQUAL:
    case NOTEQUAL:
    case PSL_EQEQ:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN: return true;
    default: return false;
  }
}

bool is_primitive_theory(int t) {
  switch (t) {
    case OP_NEXT:
    case OP_GLOBAL:
    case OP_FUTURE:
    case UNTIL:
    case PSL_PIPEMINUSGT:
    case PSL_PIPEEQGT:
    case PSL_SERE: return true;
    default: return t >= PSL_ALWAYS && t <= PSL_W;
  }
}

bool is_compound(int t) {
  switch (t) {
    case PSL_TILDE:
    case NOT:
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case AND:
    case PSL_OR:
    case PSL_CARET: return true;
    default: return false;
  }
}

bool is_constant(Node* e) {
  if (e == nullptr) return false;
  switch (node_get_type(e)) {
    case FALSEEXP:
    case TRUEEXP:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD: return true;
    case EQUAL:
    case NOTEQUAL:
    case PSL_EQEQ:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
    case MOD:
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE: return is_constant(car(e)) && is_constant(cdr(e));
    default: return false;  // names, and anything else below a comparison
  }
}

// One property through the check.
class Ba {
 public:
  Ba(PellumEnv* env, Prop* prop) : env_(env), prop_(prop) {
    nm_ = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
    st_ = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    bdd_enc_ = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
    dd_ = BddEnc_get_dd_manager(bdd_enc_);
    Node* e = Prop_get_expr(prop);
    if (node_get_type(e) == CONTEXT) {
      context_ = car(e);
      body_ = cdr(e);
    } else {
      body_ = e;
    }
    set_path_quantifier(1);
  }

  ~Ba() { remove_layer(); }

  void set_path_quantifier(int q) {
    if (q == quantifier_) return;
    if (q == 1) formula_ = NodeMgr_find_node(nm_, NOT, body_, nullptr);
    else formula_ = body_;
    quantifier_ = q;
  }

  void set_limits(int construction, int search) {
    if (construction != 0) construction_limit_ = BaPsl_stretch_cpu_limit(static_cast<std::uint32_t>(construction));
    if (search != 0) search_limit_ = BaPsl_stretch_cpu_limit(static_cast<std::uint32_t>(search));
  }

  void generate_ba() {
    abstract_ = abstract(formula_);
    layer_ = SymbTable_create_layer(st_, kLayer, SYMB_LAYER_POS_BOTTOM);
    for (const auto* list : {&sat_atoms_, &theory_atoms_})
      for (Node* a : *list) SymbLayer_declare_state_var(layer_, var_of(a), SymbType_create(env_, SYMB_TYPE_BOOLEAN, nullptr));
    BoolEnc* bool_enc = BoolEncClient_get_bool_enc(bdd_enc_);
    BaseEnc_commit_layer(bool_enc, kLayer);
    BaseEnc_commit_layer(bdd_enc_, kLayer);
    if (BeEnc* be = be_enc()) BaseEnc_commit_layer(be, kLayer);
    if (get_verbose_level(env_) >= 1) {
      BaPsl_Log(env_, 1, "\n\nThe formula:\n\n%s\n\nhas been abstracted to:\n\n%s\n\n\n", printed(env_, formula_).c_str(),
                printed(env_, abstract_).c_str());
      BaPsl_Log(env_, 1, "The correspondence between ba variables and subformulas is as follows:\n\n");
      for (const auto* list : {&sat_atoms_, &theory_atoms_})
        for (Node* a : *list)
          BaPsl_Log(env_, 1, "%s := %s\n\n", printed(env_, a).c_str(), printed(env_, atom_expr_[a]).c_str());
      BaPsl_Log(env_, 1, "There are %d ba SAT variables.\n\n", static_cast<int>(sat_atoms_.size()));
      BaPsl_Log(env_, 1, "There are %d ba theory variables.\n\n", static_cast<int>(theory_atoms_.size()));
      BaPsl_Log(env_, 1, "\n");
    }
  }

  // ---- decisions of concrete formulas ----

  struct Decision {
    int code = 0;             // 0 decided, 1 no verdict within the bound, 2 engine failure
    bdd_ptr out = nullptr;    // referenced when decided
  };

  // Whether some fair path of the model satisfies the formula (a PSL body
  // under the property's context), by BDD fair states of the tableau
  // product; out: the initial fair states, over the model's variables.
  Decision decide_bdds(Node* body) {
    Decision d;
    const double start = mark();
    apply_construction_limit();
    Prop* p = Prop_create_with_type(env_, NodeMgr_find_node(nm_, CONTEXT, context_, body), Prop_Psl);
    Ltl_StructCheckLtlSpec* check = nullptr;
    const bool ok = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER), [&] {
      Prop_set_environment_fsms(env_, p);
      check = Ltl_StructCheckLtlSpec_create(env_, p);
      Ltl_StructCheckLtlSpec_set_negate_formula(check, false);
      Ltl_StructCheckLtlSpec_build(check);
      BaPsl_Log(env_, 1, "Automaton construction completed in %.2f secs.\n\n\n", user_cpu_seconds() - start);
      const double search = mark();
      apply_search_limit();
      Ltl_StructCheckLtlSpec_check(check);
      d.out = Ltl_StructCheckLtlSpec_get_s0_for_prop(check);
      BaPsl_Log(env_, 1, "Search completed in %.2f secs.\n\n\n", user_cpu_seconds() - search);
    });
    if (check != nullptr) Ltl_StructCheckLtlSpec_destroy(check);
    Prop_destroy(p);
    release_limit();
    if (!ok || d.out == nullptr) d.code = 2;
    return d;
  }

  // The same by incremental SAT-based bounded model checking up to bound k
  // with the completeness check: the negation of the formula holds exactly
  // when no fair path satisfies it. With feedback, the pairs are assumed
  // and the conflict of a refutation is returned negated.
  Decision decide_sat(Node* body, const std::vector<std::pair<Node*, bool>>* pairs, bool feedback, int k) {
    Decision d;
    const double start = mark();
    apply_construction_limit();
    Node* negated = NodeMgr_find_node(nm_, NOT, body, nullptr);
    Prop* p = Prop_create_with_type(env_, NodeMgr_find_node(nm_, CONTEXT, context_, negated), Prop_Psl);
    BaPsl_Log(env_, 1, "Automaton construction completed in %.2f secs.\n\n\n", user_cpu_seconds() - start);
    const double search = mark();
    apply_search_limit();
    LinkedStack* conflict = nullptr;
    LinkedStack* assumptions = nullptr;
    int rc = 0;
    // A path found for an implicant is no counterexample of the property.
    const bool traces = get_counter_examples(env_);
    if (traces) unset_counter_examples(env_);
    const bool ok = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER), [&] {
      Prop_set_environment_fsms(env_, p);
      if (feedback && pairs != nullptr) {
        assumptions = LinkedStack_create();
        for (const auto& [atom, value] : *pairs) {
          Node* v = var_of(atom);
          LinkedStack_push(assumptions, value ? v : NodeMgr_find_node(nm_, NOT, v, nullptr));
        }
        rc = Sbmc_zigzag_incr_assume(env_, p, k, false, true, assumptions, &conflict);
      } else {
        rc = Sbmc_zigzag_incr(env_, p, k, false, true);
      }
    });
    if (traces) set_counter_examples(env_);
    BaPsl_Log(env_, 1, "Search completed in %.2f secs.\n\n\n", user_cpu_seconds() - search);
    release_limit();
    const int status = Prop_get_status(p);
    Prop_destroy(p);
    if (!ok || rc != 0) {
      d.code = 2;
    } else if (status == Prop_True) {
      d.out = bdd_false(dd_);
      if (conflict != nullptr) {
        // Not (and of the conflict's literals).
        bdd_ptr c = bdd_true(dd_);
        int size = 0;
        for (LinkedStackIter it = LinkedStack_first(conflict); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it)) {
          bdd_ptr l = BddEnc_expr_to_bdd(bdd_enc_, static_cast<Node*>(LinkedStackIter_element(it)), nullptr);
          bdd_and_accumulate(dd_, &c, l);
          bdd_free(dd_, l);
          ++size;
        }
        bdd_free(dd_, d.out);
        d.out = bdd_not(dd_, c);
        bdd_free(dd_, c);
        BaPsl_Log(env_, 1, "\nThe conflict contains %d out of %d atoms.\n\n", size,
                  static_cast<int>(pairs != nullptr ? pairs->size() : 0));
      }
    } else if (status == Prop_False) {
      d.out = bdd_true(dd_);
    } else {
      d.code = 1;
    }
    if (conflict != nullptr) LinkedStack_destroy(conflict);
    if (assumptions != nullptr) LinkedStack_destroy(assumptions);
    return d;
  }

  Decision decide(Node* body, bool use_bdds, const std::vector<std::pair<Node*, bool>>* pairs, bool feedback, int k) {
    return use_bdds ? decide_bdds(body) : decide_sat(body, pairs, feedback, k);
  }

  // ---- the searches ----

  // 1 satisfiable, 0 unsatisfiable, -1 undecided.
  int check_noba(bool use_bdds) {
    Decision d = decide(formula_, use_bdds, nullptr, false, INT_MAX);
    int verdict = -1;
    if (d.code == 0) verdict = bdd_is_false(dd_, d.out) ? 0 : 1;
    if (d.out != nullptr) bdd_free(dd_, d.out);
    report(verdict, -1, -1);
    return verdict;
  }

  int check(bool use_bdds, bool feedback) {
    bdd_ptr t = BddEnc_expr_to_bdd(bdd_enc_, abstract_, context_);
    const int nvars = static_cast<int>(sat_atoms_.size() + theory_atoms_.size());
    const double total = bdd_count_minterm(dd_, t, nvars);
    int looked_at = -1;
    int verdict = -1;
    if (get_verbose_level(env_) >= 1) BaPsl_Log(env_, 1, "The Boolean abstraction is covered by %f minterm(s).\n\n", total);
    double remaining = total;
    if (bdd_is_true(dd_, t)) {
      BaPsl_Log(env_, 1, "The formula is equivalent to TRUE.\n\n\n");
      looked_at = 0;
      verdict = 1;
    } else if (bdd_is_false(dd_, t)) {
      BaPsl_Log(env_, 1, "The formula is equivalent to FALSE.\n\n\n");
      looked_at = 0;
      verdict = 0;
    }
    Node* essentials = nullptr;
    if (verdict < 0) {
      bdd_ptr s = bdd_compute_essentials(dd_, t);
      if (!bdd_is_true(dd_, s)) {
        const auto pairs = pairs_of(s);
        Node* body = concrete(pairs, false);
        Decision d = decide(body, use_bdds, &pairs, false, INT_MAX);
        const bool unsat = d.code == 0 && bdd_is_false(dd_, d.out);
        if (d.out != nullptr) bdd_free(dd_, d.out);
        if (d.code != 0) {
          verdict = -1;
          looked_at = 0;
          BaPsl_Log(env_, 0, "The check of the essentials gave no verdict.\n\n\n");
          bdd_free(dd_, s);
          bdd_free(dd_, t);
          report(verdict, looked_at, -1);
          return verdict;
        }
        if (unsat) {
          BaPsl_Log(env_, 2, "The essentials are unsatisfiable.\n\n\n");
          looked_at = 0;
          verdict = 0;
        } else {
          BaPsl_Log(env_, 2, "The essentials are satisfiable.\n\n\n");
          bdd_ptr rest = bdd_forsome(dd_, t, s_support(s));
          bdd_free(dd_, t);
          t = rest;
          essentials = body;
        }
      }
      bdd_free(dd_, s);
    }
    if (verdict < 0) verdict = rounds(t, essentials, use_bdds, feedback, nvars, &looked_at, &remaining);
    bdd_free(dd_, t);
    if (get_verbose_level(env_) >= 1 && total > 0) {
      BaPsl_Log(env_, 1, "The search stopped with %f remaining minterm(s).\n", remaining);
      BaPsl_Log(env_, 1, "The search covered %f minterm(s).\n", total - remaining);
      BaPsl_Log(env_, 1, "The search covered %f %% of all minterm(s).\n\n", (total - remaining) * 100 / total);
    }
    report(verdict, looked_at, -1);
    return verdict;
  }

 private:
  BeEnc* be_enc() const {
    return PellumEnv_has_value(env_, ENV_BE_ENCODER) ? PellumEnv_get<BeEnc>(env_, ENV_BE_ENCODER) : nullptr;
  }

  Node* var_of(Node* atom) { return NodeMgr_find_node(nm_, DOT, context_, atom); }

  Node* fresh_atom(const char* kind) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%s%05u", kAtomPrefix, kind, counter_++);
    UStringMgr* strings = PellumEnv_get<UStringMgr>(env_, ENV_USTRING_MANAGER);
    return NodeMgr_find_node(nm_, ATOM, node_from_ptr(UStringMgr_find_string(strings, name)), nullptr);
  }

  Node* atom_for(Node* e, const char* kind, std::vector<Node*>* list) {
    auto found = expr_atom_.find(e);
    if (found != expr_atom_.end()) return found->second;
    Node* a = fresh_atom(kind);
    list->push_back(a);
    expr_atom_[e] = a;
    atom_expr_[a] = e;
    return a;
  }

  Node* abstract(Node* e) {
    const int t = node_get_type(e);
    if (is_primitive_sat(t)) return is_constant(e) ? e : atom_for(e, "SAT", &sat_atoms_);
    if (is_constant(e)) return e;
    if (is_primitive_theory(t)) return atom_for(e, "THEORY", &theory_atoms_);
    if (t == NOT || t == PSL_TILDE) return NodeMgr_find_node(nm_, t, abstract(car(e)), cdr(e));
    if (is_compound(t)) return NodeMgr_find_node(nm_, t, abstract(car(e)), abstract(cdr(e)));
    StreamMgr_print_error(streams(env_), "bapsl_generate_ba_recur: encountered unexpected expr\n%s\n",
                          printed(env_, e).c_str());
    ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER), 1);
  }

  // The atoms an implicant (a cube over the atom variables) fixes, with
  // their values, in reverse declaration order.
  std::vector<std::pair<Node*, bool>> pairs_of(bdd_ptr cube) {
    std::vector<std::pair<Node*, bool>> out;
    for (const auto* list : {&sat_atoms_, &theory_atoms_}) {
      for (Node* a : *list) {
        bdd_ptr v = BddEnc_expr_to_bdd(bdd_enc_, var_of(a), nullptr);
        bdd_ptr nv = bdd_not(dd_, v);
        if (bdd_entailed(dd_, cube, v)) out.insert(out.begin(), {a, true});
        else if (bdd_entailed(dd_, cube, nv)) out.insert(out.begin(), {a, false});
        bdd_free(dd_, v);
        bdd_free(dd_, nv);
      }
    }
    return out;
  }

  // The cube of the variables a cube of literals mentions.
  bdd_ptr s_support(bdd_ptr cube) {
    if (support_ != nullptr) bdd_free(dd_, support_);
    support_ = bdd_support(dd_, cube);
    return support_;
  }

  // The conjunction of the pairs' subformulas (negated for false values;
  // guarded by their atoms when asked), built from the front.
  Node* concrete(const std::vector<std::pair<Node*, bool>>& pairs, bool guarded) {
    Node* conj = nullptr;
    for (const auto& [atom, value] : pairs) {
      Node* e = atom_expr_[atom];
      Node* lit = value ? e : NodeMgr_find_node(nm_, NOT, e, nullptr);
      if (guarded) {
        Node* a = value ? atom : NodeMgr_find_node(nm_, NOT, atom, nullptr);
        lit = NodeMgr_find_node(nm_, IMPLIES, a, lit);
      }
      conj = conj == nullptr ? lit : NodeMgr_find_node(nm_, AND, lit, conj);
    }
    return conj == nullptr ? NodeMgr_find_node(nm_, TRUEEXP, nullptr, nullptr) : conj;
  }

  double minterms(bdd_ptr f, int n) { return bdd_count_minterm(dd_, f, n); }

  int rounds(bdd_ptr t, Node* essentials, bool use_bdds, bool feedback, int nvars, int* looked_at, double* remaining) {
    bdd_ptr E = bdd_dup(t);
    int k = 5;
    int round = 0;
    int verdict = -1;
    bdd_ptr model_cube = model_vars_cube();
    for (;;) {
      if (bdd_is_false(dd_, E)) {
        verdict = 0;
        break;
      }
      if (k == INT_MAX) break;  // the largest bound was used: undecided
      ++round;
      k = k > (INT_MAX - 1) / 2 ? INT_MAX : 2 * k + 1;
      BaPsl_Log(env_, 2, "\n\nEntering round %d with maximum k=%d.\n\n", round, k);
      bdd_ptr F = bdd_dup(E);
      int j = 0;
      bool satisfiable = false;
      while (!bdd_is_false(dd_, F)) {
        ++j;
        bdd_ptr w = bdd_prime_of_largest_cube(dd_, t, F);
        const auto pairs = pairs_of(w);
        Node* body = concrete(pairs, feedback);
        if (essentials != nullptr) body = NodeMgr_find_node(nm_, AND, essentials, body);
        int bound = k;
        if (!use_bdds) {
          bdd_ptr nw = bdd_not(dd_, w);
          bdd_ptr rest = bdd_and(dd_, E, nw);
          if (bdd_is_false(dd_, rest)) {
            bound = INT_MAX;
            BaPsl_Log(env_, 2, "\n\nOnly one prime implicant left. Setting maximum k=%d.\n\n", bound);
          }
          bdd_free(dd_, rest);
          bdd_free(dd_, nw);
        }
        if (get_verbose_level(env_) >= 2) {
          BaPsl_Log(env_, 2, "Computing the set of fair states for abstract prime implicant %d in round %d with maximum k=%d:\n\n",
                    j, round, bound);
          for (const auto& [atom, value] : pairs)
            StreamMgr_print_error(streams(env_), "%s%s, ", value ? "" : "-", printed(env_, atom).c_str());
          BaPsl_Log(env_, 2, "\n\ncorresponding to concrete prime implicant:\n\n%s\n\n", printed(env_, body).c_str());
        }
        Decision d = decide(body, use_bdds, &pairs, feedback, bound);
        StreamMgr_flush_streams(streams(env_));
        bdd_ptr nw = bdd_not(dd_, w);
        if (d.code != 0) {
          BaPsl_Log(env_, 2, "The prime implicant %d is undecided in round %d with maximum k=%d.\n\n\n", j, round, bound);
          bdd_and_accumulate(dd_, &F, nw);
        } else {
          bdd_ptr r = nullptr;
          if (feedback) {
            bdd_ptr projected = bdd_forsome(dd_, d.out, model_cube);
            r = bdd_and(dd_, projected, w);
            bdd_free(dd_, projected);
          } else {
            r = bdd_dup(d.out);
          }
          const bool sat = !bdd_is_false(dd_, r);
          bdd_free(dd_, r);
          if (sat) {
            BaPsl_Log(env_, 2, "The prime implicant %d is satisfiable in round %d with maximum k=%d.\n\n\n", j, round, bound);
            satisfiable = true;
          } else {
            BaPsl_Log(env_, 2, "The prime implicant %d is unsatisfiable in round %d with maximum k=%d.\n\n\n", j, round, bound);
            bdd_and_accumulate(dd_, &F, nw);
            bdd_and_accumulate(dd_, &E, nw);
            if (feedback && !bdd_is_false(dd_, E)) {
              bdd_ptr keep = bdd_forsome(dd_, d.out, model_cube);
              bdd_and_accumulate(dd_, &F, keep);
              bdd_and_accumulate(dd_, &E, keep);
              bdd_free(dd_, keep);
            }
            const double left = minterms(E, nvars);
            if (left < *remaining) *remaining = left;
          }
        }
        if (d.out != nullptr) bdd_free(dd_, d.out);
        bdd_free(dd_, nw);
        bdd_free(dd_, w);
        if (satisfiable) break;
      }
      bdd_free(dd_, F);
      if (*looked_at < 0) *looked_at = j;
      BaPsl_Log(env_, 2, "\n\nExiting round %d after looking at %d prime implicants.\n\n", round, j);
      if (satisfiable) {
        verdict = 1;
        break;
      }
    }
    bdd_free(dd_, model_cube);
    bdd_free(dd_, E);
    return verdict;
  }

  // The variables of the layer "model" as a cube.
  bdd_ptr model_vars_cube() {
    SymbLayer* model = SymbTable_get_layer(st_, "model");
    if (model == nullptr) return bdd_true(dd_);
    return BddEnc_get_layer_vars_cube(bdd_enc_, model, 15);
  }

  void report(int verdict, int looked_at, int /*all*/) {
    if (verdict < 0) {
      BaPsl_Log(env_, 0, "The formula could not be decided.\n\n\n");
    } else if (get_verbose_level(env_) >= 1 && looked_at >= 0) {
      BaPsl_Log(env_, 1, verdict == 1 ? "The formula is satisfiable after looking at %d prime implicants.\n\n\n"
                                      : "The formula is unsatisfiable after looking at %d prime implicants.\n\n\n",
                looked_at);
    } else {
      BaPsl_Log(env_, 0, "%s", verdict == 1 ? "The formula is satisfiable.\n\n\n" : "The formula is unsatisfiable.\n\n\n");
    }
    StreamMgr_flush_streams(streams(env_));
  }

  double mark() {
    phase_start_ = user_cpu_seconds();
    return phase_start_;
  }

  void apply_construction_limit() {
    if (construction_limit_ == 0) return;
    const auto used = static_cast<rlim_t>(user_cpu_seconds());
    phase_start_ = static_cast<double>(used);
    set_soft_cpu_limit(used + construction_limit_);
  }

  void apply_search_limit() {
    if (search_limit_ == 0) return;
    set_soft_cpu_limit(static_cast<rlim_t>(user_cpu_seconds()) + search_limit_);
  }

  void release_limit() {
    if (construction_limit_ != 0 || search_limit_ != 0) set_soft_cpu_limit(RLIM_INFINITY);
  }

  void remove_layer() {
    if (support_ != nullptr) {
      bdd_free(dd_, support_);
      support_ = nullptr;
    }
    if (layer_ == nullptr) return;
    if (BeEnc* be = be_enc(); be != nullptr && BaseEnc_layer_occurs(be, kLayer)) BaseEnc_remove_layer(be, kLayer);
    if (BaseEnc_layer_occurs(bdd_enc_, kLayer)) BaseEnc_remove_layer(bdd_enc_, kLayer);
    BoolEnc* bool_enc = BoolEncClient_get_bool_enc(bdd_enc_);
    if (BaseEnc_layer_occurs(bool_enc, kLayer)) BaseEnc_remove_layer(bool_enc, kLayer);
    SymbTable_remove_layer(st_, layer_);
    layer_ = nullptr;
  }

  PellumEnv* env_;
  Prop* prop_;
  NodeMgr* nm_;
  SymbTable* st_;
  BddEnc* bdd_enc_;
  DDMgr* dd_;
  Node* context_ = nullptr;
  Node* body_ = nullptr;
  Node* formula_ = nullptr;
  Node* abstract_ = nullptr;
  int quantifier_ = -1;
  std::vector<Node*> sat_atoms_;
  std::vector<Node*> theory_atoms_;
  std::unordered_map<Node*, Node*> atom_expr_;
  std::unordered_map<Node*, Node*> expr_atom_;
  SymbLayer* layer_ = nullptr;
  unsigned counter_ = 0;
  std::uint32_t construction_limit_ = 0;
  std::uint32_t search_limit_ = 0;
  double phase_start_ = 0;
  bdd_ptr support_ = nullptr;
};

}  // namespace

void BaPsl_CheckOptions_init(BaPsl_CheckOptions* options) { *options = BaPsl_CheckOptions{}; }

int BaPsl_check_pslspec(PellumEnv* env, Prop* prop, const BaPsl_CheckOptions* o) {
  // The decisions go through the LTL tableau: properties outside the PSL
  // fragment it handles are refused, as the BDD checker refuses them.
  if (!Prop_is_psl_ltl(prop)) {
    StreamMgr_print_error(streams(env), "The PSL property requires features that are not available: it is not checked.\n");
    return 1;
  }
  Ba ba(env, prop);
  ba.set_limits(o->construction_time_limit, o->search_time_limit);
  if (!o->negate) ba.set_path_quantifier(0);
  if (o->no_abstraction) {
    ba.check_noba(o->use_bdds);
  } else {
    ba.generate_ba();
    ba.check(o->use_bdds, o->feedback);
  }
  return 0;
}
