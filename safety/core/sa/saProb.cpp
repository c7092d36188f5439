// Fault-tree probabilities on BDDs and their parametric form.
#include "safety/core/sa/saProb.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/ft/FaultTree.h"
#include "safety/core/sa/utils/nodeUtils.h"

namespace {

constexpr const char* kSource = "core/sa/saProb";
using dd::Ref;

BddEnc* enc_of(PellumEnv* env) { return PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER); }

// The probability source of a BDD variable: the fault mode of the model
// variable it encodes.
class VarProbabilities {
 public:
  VarProbabilities(PellumEnv* env, SaTask* task) : env_(env), task_(task), enc_(enc_of(env)) {}

  // The model variable's printed name of a DD index.
  const std::string& name(unsigned index) {
    auto it = names_.find(index);
    if (it != names_.end()) return it->second;
    Node* var = BddEnc_get_var_name_from_dd_index(enc_, static_cast<int>(index));
    return names_.emplace(index, var == nullptr ? std::string() : sa_sprint(env_, var)).first->second;
  }

  // Probability of the variable's fault mode; 0 (logged) without one.
  double of(unsigned index) {
    if (auto known = found_.find(index); known != found_.end()) return known->second;
    const std::string& n = name(index);
    if (task_ != nullptr && task_->var_fm_name(n.c_str()) != nullptr) {
      return found_.emplace(index, task_->var_probability(n.c_str())).first->second;
    }
    Logger* logger = PellumEnv_get<Logger>(env_, ENV_LOGGER);
    if (opt_verbose_level_at_least(env_, 1)) Logger_log(logger, "No probability found for monitor var: %s", n.c_str());
    return 0.0;
  }

  const char* fm(unsigned index) {
    const std::string& n = name(index);
    return task_ == nullptr ? nullptr : task_->var_fm_name(n.c_str());
  }

 private:
  PellumEnv* env_;
  SaTask* task_;
  BddEnc* enc_;
  std::unordered_map<unsigned, std::string> names_;
  std::unordered_map<unsigned, double> found_;  // probabilities of variables with a fault mode
};

Ref cof1(Ref f) { return dd::complement_if(dd::Manager::then_of(f), dd::is_complement(f)); }
Ref cof0(Ref f) { return dd::complement_if(dd::Manager::else_of(f), dd::is_complement(f)); }

// P(f) with memo on regular nodes; P(!f) = 1 - P(f).
class BddProbability {
 public:
  BddProbability(dd::Manager& m, VarProbabilities& probs) : m_(m), probs_(probs) {}
  ~BddProbability() {
    for (auto& e : memo_) m_.deref(e.first);
  }
  BddProbability(const BddProbability&) = delete;
  BddProbability& operator=(const BddProbability&) = delete;
  // P of the conjunction of the variables at the given indices, each once,
  // listed from the bottom level up: what operator() gives on their cube,
  // whose nodes all have the false else child (the same arithmetic, without
  // making the nodes).
  double of_positive_cube(std::span<const unsigned> bottom_up) {
    double v = 1.0;
    for (unsigned index : bottom_up) {
      const long double p = probs_.of(index);
      v = static_cast<double>((1.0L - p) * 0.0 + p * v);
    }
    return v;
  }
  double operator()(Ref f) {
    // A small function (the cube of a cut set) is evaluated with a scratch
    // memo of its own: the same arithmetic, without filling the shared memo
    // with nodes no other function has.
    Scratch scratch;
    if (fits(f, scratch)) return eval(f, scratch);
    return eval_shared(f);
  }

 private:
  struct Scratch {
    static constexpr int kSize = 32;
    struct Entry {
      Ref node;
      double value;
      bool known;
    };
    Entry entries[kSize];
    int used = 0;
    Entry* find(Ref r) {
      for (int i = 0; i < used; ++i)
        if (entries[i].node == r) return &entries[i];
      return nullptr;
    }
  };

  // Enters the nodes of f in the scratch memo; false when they do not fit.
  bool fits(Ref f, Scratch& memo) {
    if (f == m_.one() || f == m_.logic_zero()) return true;
    Ref r = dd::regular(f);
    if (memo.find(r) != nullptr) return true;
    if (memo.used == Scratch::kSize) return false;
    memo.entries[memo.used++] = {r, 0.0, false};
    return fits(cof0(r), memo) && fits(cof1(r), memo);
  }

  double eval(Ref f, Scratch& memo) {
    if (f == m_.one()) return 1.0;
    if (f == m_.logic_zero()) return 0.0;
    Ref r = dd::regular(f);
    Scratch::Entry* e = memo.find(r);
    if (!e->known) {
      const long double p = probs_.of(dd::node_index(r));
      e->value = static_cast<double>((1.0L - p) * eval(cof0(r), memo) + p * eval(cof1(r), memo));
      e->known = true;
    }
    return dd::is_complement(f) ? 1.0 - e->value : e->value;
  }

  double eval_shared(Ref f) {
    if (f == m_.one()) return 1.0;
    if (f == m_.logic_zero()) return 0.0;
    Ref r = dd::regular(f);
    double pr;
    auto it = memo_.find(r);
    if (it != memo_.end()) {
      pr = it->second;
    } else {
      const long double p = probs_.of(dd::node_index(r));
      const long double v = (1.0L - p) * eval_shared(cof0(r)) + p * eval_shared(cof1(r));
      pr = static_cast<double>(v);
      memo_.emplace(m_.ref_copy(r), pr);
    }
    return dd::is_complement(f) ? 1.0 - pr : pr;
  }

  dd::Manager& m_;
  VarProbabilities& probs_;
  std::unordered_map<Ref, double> memo_;
};

struct ProbCtx {
  PellumEnv* env;
  BddEnc* enc;
  DDMgr* dd;
  bool top_only;
  BddProbability& prob;
  // BDDs of the basic events met, by variable and value text.
  std::unordered_map<std::string, bdd_ptr> events;
  std::unique_ptr<SaSymbolsByName> symbols;  // made at the first event
  std::unordered_map<const FaultTree*, bdd_ptr> basics;  // the BDD of every basic event node met
  ~ProbCtx() {
    for (auto& e : events) bdd_free(dd, e.second);
    for (auto& e : basics) bdd_free(dd, e.second);
  }
};

// The disjunction of positive cubes, each the ascending levels of its
// variables, sorted. A range of them shares its first `depth` levels; its
// first cube's next level x is the topmost among the range's next levels,
// and the cubes that have it come first. So the disjunction of the range is
// x ? (A | B) : B, with A that of the cubes with x (past x) and B that of
// the others, neither depending on x: one node and one disjunction per node
// of the prefix tree of the cubes, where combining the cubes pairwise made a
// disjunction per cube and per round of pairs over the same shared prefixes.
class CubeUnion {
 public:
  CubeUnion(dd::Manager& m, const std::vector<std::span<const int>>& cubes) : m_(m), cubes_(cubes) {}

  // [lo, hi) at depth; referenced.
  Ref of(std::size_t lo, std::size_t hi, std::size_t depth) {
    if (lo == hi) return m_.ref_copy(m_.logic_zero());
    if (cubes_[lo].size() == depth) return m_.ref_copy(m_.one());  // a prefix of every other cube
    const int x = cubes_[lo][depth];
    std::size_t mid = lo + 1;
    while (mid < hi && cubes_[mid][depth] == x) ++mid;
    Ref a = of(lo, mid, depth + 1);
    Ref b = of(mid, hi, depth);
    Ref t = m_.bdd_or(a, b);
    m_.ref(t);
    m_.deref(a);
    Ref f = m_.bdd_ite(m_.projection(static_cast<unsigned>(m_.invperm(x))), t, b);
    m_.ref(f);
    m_.deref(t);
    m_.deref(b);
    return f;
  }

 private:
  dd::Manager& m_;
  const std::vector<std::span<const int>>& cubes_;
};

// The index of the variable of a positive literal (its BDD is the variable
// itself), or -1.
int positive_literal(dd::Manager& m, Ref f) {
  if (dd::is_leaf(f) || dd::is_complement(f) || dd::Manager::then_of(f) != m.one() ||
      dd::Manager::else_of(f) != m.logic_zero())
    return -1;
  return static_cast<int>(dd::node_index(f));
}

bdd_ptr compute_ft_probability_aux(ProbCtx* ctx, FaultTree* node);

// An OR gate over AND and NULL gates of events that are failure variables
// being TRUE (the tree of the cut sets of boolean failure variables): each
// gate's probability is that of its cube, and the OR's BDD the union of the
// cubes, without making a BDD per gate. Null (and nothing set on the gates)
// when the gate is not of that shape; its events are then evaluated already.
bdd_ptr or_of_event_conjunctions(ProbCtx* ctx, FaultTree* node) {
  FtList* kids = ft_get_children(node);
  if (kids == nullptr || kids->items.size() < 3) return nullptr;
  for (FaultTree* gate : kids->items) {
    const unsigned type = ft_get_type(gate);
    FtList* events = ft_get_children(gate);
    if ((type != FT_AND && type != FT_NULL) || events == nullptr || events->items.empty()) return nullptr;
    for (FaultTree* e : events->items)
      if (ft_get_type(e) != FT_BASIC) return nullptr;
  }
  DDMgr* dd = ctx->dd;
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  // The events' literals (each event evaluated once, as the plain walk does).
  std::unordered_map<const FaultTree*, int> literal;
  for (FaultTree* gate : kids->items)
    for (FaultTree* e : ft_get_children(gate)->items) {
      if (literal.count(e) != 0) continue;
      bdd_ptr b = compute_ft_probability_aux(ctx, e);
      const int index = positive_literal(m, b);
      bdd_free(dd, b);
      if (index < 0) return nullptr;
      literal.emplace(e, index);
    }
  dd::Manager::NoReorder hold(m);
  std::vector<int> levels;  // every gate's, one after the other
  std::vector<std::pair<std::size_t, std::size_t>> extent;
  std::vector<unsigned> bottom_up;
  for (FaultTree* gate : kids->items) {
    const std::size_t first = levels.size();
    for (FaultTree* e : ft_get_children(gate)->items) levels.push_back(m.perm(static_cast<unsigned>(literal[e])));
    std::sort(levels.begin() + static_cast<std::ptrdiff_t>(first), levels.end());
    levels.erase(std::unique(levels.begin() + static_cast<std::ptrdiff_t>(first), levels.end()), levels.end());
    extent.emplace_back(first, levels.size() - first);
    if (!ctx->top_only) {
      bottom_up.clear();
      for (std::size_t k = levels.size(); k-- > first;) bottom_up.push_back(static_cast<unsigned>(m.invperm(levels[k])));
      ft_set_probability(gate, ctx->prob.of_positive_cube(bottom_up));
    }
  }
  std::vector<std::span<const int>> cubes;
  cubes.reserve(extent.size());
  for (auto [first, size] : extent) cubes.emplace_back(levels.data() + first, size);
  std::sort(cubes.begin(), cubes.end(), [](std::span<const int> a, std::span<const int> b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  });
  return CubeUnion(m, cubes).of(0, cubes.size(), 0);
}

bdd_ptr compute_ft_probability_aux(ProbCtx* ctx, FaultTree* node) {
  DDMgr* dd = ctx->dd;
  const unsigned type = ft_get_type(node);
  if (type < FT_BASIC || type > FT_NULL) PELLUM_INVALID_CODE(kSource);
  bdd_ptr b;
  if (type == FT_BASIC) {
    // An event shared by many cut sets is evaluated (and given its
    // probability) once.
    if (auto seen = ctx->basics.find(node); seen != ctx->basics.end()) return bdd_dup(dd, seen->second);
    if (ft_is_true_event(node)) {
      b = bdd_true(dd);
    } else if (ft_is_false_event(node)) {
      b = bdd_false(dd);
    } else {
      const bool is_false = std::strcmp(ft_get_value(node), "FALSE") == 0;
      std::string key(ft_get_variable(node));
      key.append(is_false ? "\n0" : "\n1");
      auto it = ctx->events.find(key);
      if (it == ctx->events.end()) {
        NodeMgr* nm = PellumEnv_get<NodeMgr>(ctx->env, ENV_NODE_MGR);
        if (ctx->symbols == nullptr) ctx->symbols = std::make_unique<SaSymbolsByName>(ctx->enc);
        Node* var = ctx->symbols->find(ft_get_variable(node));
        if (var == nullptr) var = string2node(ctx->enc, ft_get_variable(node));
        Node* value = is_false ? sa_make_false(nm) : sa_make_true(nm);
        it = ctx->events.emplace(key, sa_var_equal_bdd(ctx->enc, var, value)).first;
      }
      b = bdd_dup(dd, it->second);
    }
  } else if (bdd_ptr u = type == FT_OR ? or_of_event_conjunctions(ctx, node) : nullptr; u != nullptr) {
    b = u;
  } else {
    // The children's BDDs are combined pairwise, level by level: a gate over
    // thousands of cut sets then costs about log2(n) passes over the
    // growing result instead of n.
    const bool is_or = type == FT_OR;
    FtList* kids = ft_get_children(node);
    const int n = kids == nullptr ? 0 : ft_list_length(kids);
    std::vector<bdd_ptr> parts;
    parts.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) parts.push_back(compute_ft_probability_aux(ctx, ft_list_get(kids, i)));
    if (parts.empty()) parts.push_back(is_or ? bdd_false(dd) : bdd_true(dd));
    // A conjunction of single positive variables (a cut set of boolean
    // failure variables) is their cube, made in one step.
    dd::Manager& m = *DDMgr_get_dd_manager(dd);
    std::vector<unsigned> literals;
    for (bdd_ptr part : parts) {
      if (is_or || dd::is_leaf(part) || dd::is_complement(part) || dd::Manager::then_of(part) != m.one() ||
          dd::Manager::else_of(part) != m.logic_zero())
        break;
      literals.push_back(dd::node_index(part));
    }
    if (parts.size() > 1 && literals.size() == parts.size()) {
      for (bdd_ptr part : parts) bdd_free(dd, part);
      parts.assign(1, m.bdd_cube_from_indices(literals));
    }
    while (parts.size() > 1) {
      std::size_t kept = 0;
      for (std::size_t i = 0; i < parts.size(); i += 2) {
        if (i + 1 < parts.size()) {
          if (is_or) {
            bdd_or_accumulate(dd, &parts[i], parts[i + 1]);
          } else {
            bdd_and_accumulate(dd, &parts[i], parts[i + 1]);
          }
          bdd_free(dd, parts[i + 1]);
        }
        parts[kept++] = parts[i];
      }
      parts.resize(kept);
    }
    b = parts.front();
  }
  if (!ctx->top_only) {
    dd::Manager::NoReorder hold(*DDMgr_get_dd_manager(dd));
    ft_set_probability(node, ctx->prob(b));
  }
  if (type == FT_BASIC) ctx->basics.emplace(node, bdd_dup(dd, b));
  return b;
}

}  // namespace

double compute_ft_probability(PellumEnv* env, SaTask* task, FaultTree* tree, bool top_only,
                              bool /*parametric*/, bdd_ptr* out) {
  BddEnc* enc = enc_of(env);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  VarProbabilities probs(env, task);
  BddProbability prob(*DDMgr_get_dd_manager(dd), probs);
  ProbCtx ctx{env, enc, dd, top_only, prob, {}, nullptr, {}};
  bdd_ptr b = compute_ft_probability_aux(&ctx, tree);
  if (top_only) {
    dd::Manager::NoReorder hold(*DDMgr_get_dd_manager(dd));
    ft_set_probability(tree, ctx.prob(b));
  }
  if (out != nullptr) {
    *out = b;
  } else {
    bdd_free(dd, b);
  }
  return ft_get_probability(tree);
}

double bdd_probability_fresh(PellumEnv* env, bdd_ptr f, SaTask* task) {
  DDMgr* dd = BddEnc_get_dd_manager(enc_of(env));
  VarProbabilities probs(env, task);
  dd::Manager::NoReorder hold(*DDMgr_get_dd_manager(dd));
  BddProbability prob(*DDMgr_get_dd_manager(dd), probs);
  return prob(f);
}

double get_event_probability(SymbTable* st, SaTask* task, const char* variable, const char* value) {
  if (std::strcmp(variable, "true") == 0 && std::strcmp(value, "true") == 0) return 1.0;
  if (std::strcmp(variable, "false") == 0 && std::strcmp(value, "false") == 0) return 0.0;
  char key[1174];
  PELLUM_CHECK_SNPRINTF(std::snprintf(key, sizeof key, "%s_%s_%s", variable, value, "PROBABILITY"),
                        sizeof key, kSource);
  const std::string body = get_define_body_string(st, key);
  if (!body.empty()) return std::strtod(body.c_str(), nullptr);
  if (task != nullptr && task->var_fm_name(variable) != nullptr) return task->var_probability(variable);
  const bool is_false = std::strcmp(value, "FALSE") == 0;
  PellumEnv* env = SymbTable_get_environment(st);
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  StreamMgr_print_error(streams, "\nWarning: probability of basic event \"%s = %s\" undefined\n", variable, value);
  StreamMgr_print_error(streams, "Assuming \"%.1f\" as default probability.\n", is_false ? 1.0 : 0.0);
  return is_false ? 1.0 : 0.0;
}

int print_probability(PellumEnv* env, double p) {
  StreamMgr_print_output(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "\nProbability = %.2e\n", p);
  return 0;
}

namespace {

// A fresh file beside file_name (same folder, so that the rename that puts it
// in place replaces file_name itself and never crosses file systems), made
// and opened in one step: nothing planted under a guessable name, a symbolic
// link included, is ever followed. It gets the mode a plain new file would.
std::FILE* open_sibling_temp(const std::string& file_name, std::string* tmp) {
  const std::size_t slash = file_name.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : file_name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? file_name : file_name.substr(slash + 1);
  std::string name = dir + "." + base + ".XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) return nullptr;
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);  // on failure the file only stays private to its owner
  std::FILE* out = fdopen(fd, "w");
  if (out == nullptr) {
    close(fd);
    std::remove(name.c_str());
    return nullptr;
  }
  *tmp = name;
  return out;
}

}  // namespace

int dump_ft_probability_function(PellumEnv* env, bdd_ptr f, SaTask* task, const char* path) {
  DDMgr* dd = BddEnc_get_dd_manager(enc_of(env));
  dd::Manager& m = *DDMgr_get_dd_manager(dd);
  dd::Manager::NoReorder hold(m);
  VarProbabilities probs(env, task);

  // Parents per regular node: nodes reached twice become definitions.
  std::unordered_map<Ref, int> uses;
  std::function<void(Ref)> count = [&](Ref g) {
    if (dd::is_leaf(g)) return;
    Ref r = dd::regular(g);
    if (uses[r]++ > 0) return;
    count(cof0(r));
    count(cof1(r));
  };
  count(f);

  std::vector<std::string> params;
  std::map<std::string, double> defaults;
  std::vector<std::pair<std::string, std::string>> defs;  // name, body (deeper first)
  std::unordered_map<Ref, std::string> named;
  std::function<std::string(Ref)> expr = [&](Ref g) -> std::string {
    if (g == m.one()) return "1";
    if (g == m.logic_zero()) return "0";
    Ref r = dd::regular(g);
    std::string text;
    if (auto it = named.find(r); it != named.end()) {
      text = it->second;
    } else {
      const unsigned index = dd::node_index(r);
      std::string p;
      if (const char* fm = probs.fm(index); fm != nullptr) {
        p = "PROB_" + str_dots_to_underscores(fm);
        if (defaults.emplace(p, task->var_probability(probs.name(index).c_str())).second) params.push_back(p);
      } else {
        p = "0";
      }
      const std::string e0 = expr(cof0(r)), e1 = expr(cof1(r));
      // (1 - p) * E(else) + p * E(then), constants folded.
      std::string m, t;
      if (e0 == "1") m.append("(1 - ").append(p).append(")");
      else if (e0 != "0") m.append("(1 - ").append(p).append(") * ").append(e0);
      if (e1 == "1") t = p;
      else if (e1 != "0") t.append(p).append(" * ").append(e1);
      text = m.empty() ? (t.empty() ? std::string("0") : t) : (t.empty() ? m : m.append(" + ").append(t));
      if (uses[r] > 1) {
        char name[32];
        std::snprintf(name, sizeof name, "EXPR_%04d", static_cast<int>(defs.size()));
        defs.emplace_back(name, text);
        named.emplace(r, name);
        text = name;
      } else {
        text = "(" + text + ")";
      }
    }
    return dd::is_complement(g) ? "(1 - " + text + ")" : text;
  };
  const std::string top = expr(f);

  for (int lang = 0; lang < 2; ++lang) {
    const std::string file_name = std::string(path) + (lang == 0 ? ".m" : ".py");
    std::string tmp;
    std::FILE* out = open_sibling_temp(file_name, &tmp);
    if (out == nullptr) continue;
    const char* end = lang == 0 ? ";" : "";
    std::fprintf(out, lang == 0 ? "function prob = %s(" : "def %s(", "fault_probability");
    for (std::size_t i = 0; i < params.size(); ++i) {
      std::fprintf(out, "%s%s", i == 0 ? "" : ", ", params[i].c_str());
      if (lang == 1) std::fprintf(out, "=%e", defaults[params[i]]);
    }
    std::fprintf(out, lang == 0 ? ")\n" : "):\n");
    for (const auto& d : defs) std::fprintf(out, "    %s = %s%s\n", d.first.c_str(), d.second.c_str(), end);
    std::fprintf(out, "    prob = %s%s\n", top.c_str(), end);
    if (lang == 1) {
      std::fprintf(out, "    return prob\n");
      std::fprintf(out, "\nif \"__main__\" == __name__:\n    p = %s()\n    print(\"Default probability of TLE is: %%e\\n\" %% p)\n",
                   "fault_probability");
    }
    const bool ok = std::fclose(out) == 0;
    if (!ok || std::rename(tmp.c_str(), file_name.c_str()) != 0) std::remove(tmp.c_str());
  }
  return 0;
}
