// Allocation optimisation over architecture variants.
//
// A symbol's category (and so how its value prints and counts) is decided
// by its printed name: functional requirements ("comp" and "fr"), component
// costs ("comp" and "cost"), cut-set probabilities ("cutset"),
// unreliabilities ("prob_sr_word", "prob_br_word") and allocation costs
// ("cost_a"). Enumerated values are constants such as p_5 whose number
// after the first "_" is what counts.
#include "safety/core/sa/saOptAlloc.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/cinit/CoreInit.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "safety/core/sa/SaPkg.h"
#include "safety/core/sa/utils/AtomicFile.h"
#include "safety/core/sa/utils/nodeUtils.h"

namespace {

// Reads each model file as one architecture, takes the initial states that meet its constraints as
// allocations, and writes them to a report, with the best ones when an objective is given.
// CommandGenerateAllocations parses the options and runs get_opt_str under the error catch. For
// each file that function runs go, gathers the named symbols into a Context, splits the solutions
// into minterms, prints and evaluates them, then resets the core. The Context and the BDD handles
// belong to one model and must not be used after its reset; only names and best values carry over
// to the closing list.
constexpr const char* kSource = "core/sa/saOptAlloc";

// The order is shared with kBlocks, which is indexed by category, and is the order the blocks are
// printed in. kNone has to stay last: it ends the printing loop and has no heading.
enum Category { kFr = 0, kCompCost, kCutset, kUnrelSr, kUnrelBr, kAllocCost, kNone };
const char* const kBlocks[] = {"Components Functional Requirements\n", "Components Costs\n", "Cut Sets Probability\n",
                               "Unreliability (Safety Requirement)\n", "Unreliability (Basic)\n", "Allocation Cost\n"};

bool has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The tests are on substrings and the first that holds wins, so their order matters: comp1_cost_a
// is a component cost, although it also contains "cost_a". An excluded word only fails its own
// test and the later ones still run: max_prob_sr_word is refused as an unreliability, matches
// nothing after that and ends as kNone.
Category category_of(const std::string& n) {
  if (has(n, "comp") && has(n, "fr") && !has(n, "type") && !has(n, "word")) return kFr;
  if (has(n, "comp") && has(n, "cost") && !has(n, "type")) return kCompCost;
  if (has(n, "cutset") && !has(n, "word")) return kCutset;
  if (has(n, "prob_sr_word") && !has(n, "max")) return kUnrelSr;
  if (has(n, "prob_br_word") && !has(n, "max")) return kUnrelBr;
  if (has(n, "cost_a") && !has(n, "word")) return kAllocCost;
  return kNone;
}

// Cuts at the first underscore only: p_5 gives 5, p_1_2 gives 1_2, and a value without an
// underscore comes back whole.
std::string after_underscore(const std::string& v) {
  const std::size_t u = v.find('_');
  return u == std::string::npos ? v : v.substr(u + 1);
}

// The decimal exponent by which the unreliability values are scaled down. With no such define the
// result is 0, and the scale is then 10^0 = 1.
double mult_factor(SymbTable* st) {
  const std::string body = get_define_body_string(st, "MULT_FACTOR");
  return body.empty() ? 0.0 : std::strtod(body.c_str(), nullptr);
}

// Printed and numeric value of a symbol's value by its category.
std::string printed_value(Category c, const std::string& v, SymbTable* st) {
  char buf[64];
  switch (c) {
    // The value is itself the negated exponent: 7 prints as 1e-7, and numeric_value gives 10^-7
    // for it.
    case kFr: case kCutset: return "1e-" + v;
    case kCompCost: case kAllocCost: return after_underscore(v);
    case kUnrelSr: case kUnrelBr:
      // With MULT_FACTOR 6 the value p_5 is 5 * 10^-6 and prints as 5.000000e-06.
      std::snprintf(buf, sizeof buf, "%e", std::pow(10.0, -mult_factor(st)) * std::strtod(after_underscore(v).c_str(), nullptr));
      return buf;
    case kNone: break;
  }
  // Not reached from the symbol list, since collect_symbols leaves kNone symbols out.
  PELLUM_INVALID_CODE(kSource);
}

// Must follow the same reading as printed_value case by case, or the objective would be computed
// from other numbers than the report shows.
double numeric_value(Category c, const std::string& v, SymbTable* st) {
  switch (c) {
    case kFr: case kCutset: return std::pow(10.0, -std::trunc(std::strtod(v.c_str(), nullptr)));
    case kCompCost: case kAllocCost: return std::strtod(after_underscore(v).c_str(), nullptr);
    case kUnrelSr: case kUnrelBr:
      return std::pow(10.0, -mult_factor(st)) * std::strtod(after_underscore(v).c_str(), nullptr);
    case kNone: break;
  }
  PELLUM_INVALID_CODE(kSource);
}

// What the helpers need of the model that is loaded now. The pointers are borrowed from the
// environment, and the symbols are nodes of this model, so a Context is made anew after each go.
struct Context {
  PellumEnv* env;
  BddEnc* enc;
  SymbTable* st;
  std::vector<std::pair<Node*, Category>> symbols;
};

void collect_symbols(Context* ctx) {
  NodeSeq* syms = SymbTable_get_class_state_frozen_symbols(ctx->st, SymbTable_get_class_layer_names(ctx->st, nullptr));
  for (NodeSeqIter it = NodeSeq_get_first_iter(syms); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* s = NodeSeq_get_elem_at(syms, it);
    // The bits that encode a variable are skipped, so that a quantity is listed once, under the
    // variable itself.
    if (BoolEnc_is_var_bit(s)) continue;
    const Category c = category_of(sa_sprint(ctx->env, s));
    if (c != kNone) ctx->symbols.emplace_back(s, c);
  }
  // Only the list is given up here; its nodes stay in use through ctx->symbols.
  NodeSeq_destroy(syms);
}

// The symbol's value in one solution as text, empty when the solution gives it none;
// print_solutions leaves such a symbol out.
std::string value_in(Context* ctx, Node* symbol, bdd_ptr solution) {
  Node* v = sa_var_value_in(ctx->enc, solution, symbol);
  return v == nullptr ? std::string() : sa_sprint(ctx->env, v);
}

// Walks the objective recursively and reads its names in one solution. On failure it prints a
// message, sets *error and returns 0, so the result means something only while *error is false. It
// never clears the flag: the caller starts it at false.
double evaluate(Context* ctx, Node* e, bdd_ptr solution, bool* error) {
  switch (node_get_type(e)) {
    case ATOM: case DOT: {
      std::string name = sa_sprint(ctx->env, e);
      // The short names accepted by -p also work inside a user expression, where unrel_sr * cost
      // is read as prob_sr_word * cost_a.
      if (name == "unrel_sr") name = "prob_sr_word";
      if (name == "unrel_br") name = "prob_br_word";
      if (name == "cost") name = "cost_a";
      for (const auto& s : ctx->symbols) {
        // The whole printed name has to match here, unlike in category_of, and only symbols that
        // were given a category can be found.
        if (sa_sprint(ctx->env, s.first) == name) return numeric_value(s.second, value_in(ctx, s.first, solution), ctx->st);
      }
      StreamMgr_print_error(streams_of(ctx->env), "\nError: unresolved symbol while evaluating expression: %s\n",
                            name.c_str());
      *error = true;
      return 0;
    }
    case NUMBER: return std::strtod(sa_sprint(ctx->env, e).c_str(), nullptr);
    case PLUS: case MINUS: case TIMES: case DIVIDE: {
      const double a = evaluate(ctx, car(e), solution, error);
      // Both sides are evaluated even when the left one failed, so one expression can report
      // several errors.
      const double b = evaluate(ctx, cdr(e), solution, error);
      switch (node_get_type(e)) {
        case PLUS: return a + b;
        case MINUS: return a - b;
        case TIMES: return a * b;
        default:
          // Only an exact zero is refused; a tiny divisor goes through and gives a large value.
          if (b == 0) {
            StreamMgr_print_error(streams_of(ctx->env), "\nError: division by zero while evaluating expression\n");
            *error = true;
            return 0;
          }
          return a / b;
      }
    }
    default:
      StreamMgr_print_error(streams_of(ctx->env), "\nError: unsupported operator while evaluating expression\n");
      *error = true;
      return 0;
  }
}

// The states of the solutions, one minterm each.
std::vector<BddHandle> minterms(Context* ctx, bdd_ptr solutions) {
  // The count sizes the array that the pick fills, so both must be taken from the same set. With
  // no solutions the pick is not called and the result is empty.
  const double n = BddEnc_count_states_of_bdd(ctx->enc, solutions);
  std::vector<bdd_ptr> picked(static_cast<std::size_t>(n));
  if (!picked.empty())
    BddEnc_pick_all_terms_states(ctx->enc, solutions, picked.data(), static_cast<int>(picked.size()));
  DDMgr* dd = BddEnc_get_dd_manager(ctx->enc);
  std::vector<BddHandle> terms;
  terms.reserve(picked.size());
  // Each picked term passes to a handle, which releases it when the vector goes.
  for (bdd_ptr t : picked) terms.emplace_back(dd, t);
  return terms;
}

// Prints the solutions with their quantities by category, and returns 1 as soon as the objective
// cannot be evaluated. The value is worked out before the heading, so a failing solution leaves
// nothing of itself in the report, while those before it stay.
int print_solutions(Context* ctx, const std::vector<BddHandle>& terms, int first, int type, Node* objective,
                    OStream* out) {
  for (std::size_t i = 0; i < terms.size(); ++i) {
    double value = 0;
    if (type != SA_ALLOC_NONE) {
      bool error = false;
      value = evaluate(ctx, objective, terms[i].get(), &error);
      if (error) return 1;
    }
    // `first` is the zero-based number of terms[0]: a list printed with first = 4 starts at
    // Solution 5.
    OStream_printf(out, "\n------- Solution %d ------\n", first + static_cast<int>(i) + 1);
    for (int c = kFr; c < kNone; ++c) {
      // The heading is printed even when no symbol falls under it, so each solution shows the same
      // blocks.
      OStream_printf(out, "%s", kBlocks[c]);
      for (const auto& s : ctx->symbols) {
        if (s.second != c) continue;
        const std::string v = value_in(ctx, s.first, terms[i].get());
        if (v.empty()) continue;
        OStream_printf(out, "  %s = %s\n", sa_sprint(ctx->env, s.first).c_str(),
                       printed_value(s.second, v, ctx->st).c_str());
      }
    }
    if (type != SA_ALLOC_NONE) {
      OStream_printf(out, "Optimization Function\n");
      OStream_printf(out, "  opt_fun = %e\n", value);
    }
    OStream_printf(out, "-------------------------\n");
  }
  return 0;
}

}  // namespace

// Text other than the three names is taken as a user expression. A misspelt name is thus not
// refused here; it shows up as an unresolved symbol once a solution is evaluated.
int SaGenAllocType_from_string(const char* text) {
  if (std::strcmp(text, "unrel_sr") == 0) return SA_ALLOC_UNREL_SR;
  if (std::strcmp(text, "unrel_br") == 0) return SA_ALLOC_UNREL_BR;
  if (std::strcmp(text, "cost") == 0) return SA_ALLOC_COST;
  return SA_ALLOC_USER;
}

// Gives the symbol that evaluate looks for. Only the three named objectives have one, so the
// caller must keep SA_ALLOC_NONE and SA_ALLOC_USER away.
const char* SaGenAllocType_to_string(int type) {
  switch (type) {
    case SA_ALLOC_UNREL_SR: return "prob_sr_word";
    case SA_ALLOC_UNREL_BR: return "prob_br_word";
    case SA_ALLOC_COST: return "cost_a";
    default: PELLUM_INVALID_CODE(kSource);
  }
}

// Runs all the files and writes the report; returns 0, or 1 from the first file that fails, after
// which no further file is read. `text` is read for SA_ALLOC_USER only and may be null otherwise.
int get_opt_str(PellumEnv* env, int n_files, const char** files, const char* prefix, int type, const char* text) {
  OptsHandler* opts = opt_handler(env);
  const char* input = get_input_file(env);
  const bool had_input = input != nullptr;
  // Copied, because the option it comes from is overwritten for each file and put back at the end.
  const std::string saved = had_input ? input : "";
  const std::string name = std::string(prefix) + "allocations.txt";
  AtomicFile file(name);
  if (file.file() == nullptr) {
    StreamMgr_print_error(streams_of(env), "Error: output file \"%s\" can not be opened for writing\n", name.c_str());
    return 1;
  }
  std::unique_ptr<OStream, void (*)(OStream*)> out(OStream_create(file.file()), OStream_destroy_keep_stream);
  // Indexed by SaGenAllocType, so the order must follow that enum.
  static const char* const kTypeNames[] = {"", "unrel_sr", "unrel_br", "cost", "user_defined"};
  PellumCore_reset(env);
  int result = 0;
  double overall = 0;
  bool have_overall = false;
  // The file that last lowered the overall minimum; the closing list starts from it.
  int last_improving = -1;
  std::vector<std::string> names(static_cast<std::size_t>(n_files));
  std::vector<bool> optimal(static_cast<std::size_t>(n_files), false);
  bool any_solutions = false;
  for (int f = 0; f < n_files && result == 0; ++f) {
    OptsHandler_set_option_value(opts, OPT_INPUT_FILE, files[f]);
    const bool built = Cmd_execute_line(env, "go") == 0;
    if (!built) {
      StreamMgr_print_error(streams_of(env), "\nFile %s: model compilation error\n", files[f]);
      result = 1;
      break;
    }
    BddFsm* fsm = PellumEnv_get<BddFsm>(env, ENV_BDD_FSM);
    Context ctx{env, BddFsm_get_bdd_encoding(fsm), PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), {}};
    DDMgr* dd = BddEnc_get_dd_manager(ctx.enc);
    collect_symbols(&ctx);
    // The diagrams of one architecture go before the reset below, which
    // brings the manager down.
    {
      // A solution is an initial state that also meets the state constraints, within the mask over
      // state and frozen variables. The handle keeps the set alive for the raw pointer taken next.
      const BddHandle held_solutions(
          dd,
          BddEnc_apply_state_frozen_vars_mask(
              ctx.enc, (BddHandle(dd, BddFsm_get_init(fsm)) & BddHandle(dd, BddFsm_get_state_constraints(fsm))).get()));
      bdd_ptr solutions = held_solutions.get();
      Node* objective = nullptr;
      if (type == SA_ALLOC_USER) {
        // The leading keyword makes the parser return the expression under a SIMPWFF node, whose
        // left child is the objective; a CONTEXT wrapper, if there is one, is taken off as well,
        // since evaluate does not know it.
        Node* tree = sa_parse_text(env, text, "SIMPWFF ");
        if (tree == nullptr || node_get_type(tree) != SIMPWFF) {
          StreamMgr_print_error(streams_of(env), "\nInternal Parsing Error\n");
          result = 1;
          break;
        }
        objective = car(tree);
        if (node_get_type(objective) == CONTEXT) objective = cdr(objective);
      } else if (type != SA_ALLOC_NONE) {
        objective = string2dot_node(env, SaGenAllocType_to_string(type));
      }
      // Kept as a string because the closing list needs it after this model has been reset.
      names[static_cast<std::size_t>(f)] = get_define_body_string(ctx.st, "arch_name");
      OStream* o = out.get();
      if (f > 0) OStream_printf(o, "\n");
      OStream_printf(o, "==================================================\n");
      OStream_printf(o, "              ARCHITECTURE %s\n", names[static_cast<std::size_t>(f)].c_str());
      OStream_printf(o, "==================================================\n");
      OStream_printf(o, "\n=================\n");
      OStream_printf(o, "LIST OF SOLUTIONS\n");
      OStream_printf(o, "=================\n");
      if (bdd_is_false(dd, solutions) != 0) OStream_printf(o, "NO SOLUTIONS FOUND\n");
      const std::vector<BddHandle> terms = minterms(&ctx, solutions);
      if (print_solutions(&ctx, terms, 0, type, objective, o) != 0) result = 1;
      // A file without solutions takes no part in the comparison and can never be listed as
      // optimal.
      if (result == 0 && type != SA_ALLOC_NONE && !terms.empty()) {
        any_solutions = true;
        std::vector<double> values;
        for (const BddHandle& t : terms) {
          bool error = false;
          values.push_back(evaluate(&ctx, objective, t.get(), &error));
          if (error) result = 1;
        }
        if (result == 0) {
          double file_min = values[0];
          for (double v : values) file_min = std::min(file_min, v);
          // The overall minimum is lowered first and compared after, so a file is marked when one
          // of its values equals or beats the best so far. Marks of earlier files are not taken
          // back when a later one does better.
          for (double v : values) {
            if (!have_overall || v < overall) {
              overall = v;
              have_overall = true;
              last_improving = f;
            }
            if (v <= overall) optimal[static_cast<std::size_t>(f)] = true;
          }
          std::vector<BddHandle> best;
          std::vector<int> numbers;
          for (std::size_t i = 0; i < terms.size(); ++i) {
            // Exact equality is enough, as file_min is a copy of one of these values. Ties are all
            // kept.
            if (values[i] == file_min) {
              best.push_back(terms[i]);
              numbers.push_back(static_cast<int>(i));
            }
          }
          OStream_printf(o, "\n=================\n");
          OStream_printf(o, "OPTIMAL SOLUTIONS\n");
          OStream_printf(o, "=================\n\n");
          OStream_printf(o, "NR SOLUTIONS = %d (opt_type = %s", static_cast<int>(best.size()), kTypeNames[type]);
          if (type == SA_ALLOC_USER) OStream_printf(o, ", opt_expr = %s", text);
          OStream_printf(o, ")\n");
          for (std::size_t k = 0; k < best.size() && result == 0; ++k) {
            // Printed one at a time with its index in the full list, so an optimal solution keeps
            // the number it had there.
            result = print_solutions(&ctx, {best[k]}, numbers[k], type, objective, o);
          }
        }
      }
    }
    PellumCore_reset(env);
  }
  if (result == 0 && type != SA_ALLOC_NONE && any_solutions) {
    OStream* o = out.get();
    OStream_printf(o, "\n");
    OStream_printf(o, "============================================================\n");
    OStream_printf(o, "                 OPTIMAL ARCHITECTURE(S)\n");
    OStream_printf(o, "============================================================\n\n");
    // Starting at the last improving file drops the stale marks. With file minima 5, 3, 3 all
    // three are marked, the last improvement is at index 1, and only the second and third names
    // are printed.
    for (int f = last_improving; f >= 0 && f < n_files; ++f) {
      if (optimal[static_cast<std::size_t>(f)]) OStream_printf(o, "%s\n", names[static_cast<std::size_t>(f)].c_str());
    }
  }
  OStream_flush(out.get());
  // Without an earlier input file the option is reset rather than set to an empty name.
  if (had_input) {
    OptsHandler_set_option_value(opts, OPT_INPUT_FILE, saved.c_str());
  } else {
    OptsHandler_reset_option_value(opts, OPT_INPUT_FILE);
  }
  // The stream wrapper goes before the file under it is committed.
  out.reset();
  // The report is kept as far as it was written, also after an error.
  file.commit();
  return result;
}

// Returns 0 when the report was made and 1 otherwise, which includes -h and unknown options, since
// both end in usage().
int CommandGenerateAllocations(PellumEnv* env, int argc, const char** argv) {
  if (Sa_check_mode_options(env) != 0) return 1;
  auto usage = [&] {
    StreamMgr* s = streams_of(env);
    StreamMgr_print_error(s, "usage: generate_allocations [-h] [-p opt_type] [-x \"prefix_string\"] in_file_1 ... in_file_n\n");
    StreamMgr_print_error(s, "   -h \t\tPrints the command usage\n");
    StreamMgr_print_error(s, "   -p opt_type \tComputes optimal allocation (possible values are \"unrel_sr\", \"unrel_br\", \"cost\", \"<user_defined_expression>\")\n");
    StreamMgr_print_error(s, "   -x prefix \tPrefixes generated file names with \"prefix\"\n");
    return 1;
  };
  int type = SA_ALLOC_NONE;
  std::string text, prefix;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hp:x:")) != -1;) {
    switch (c) {
      case 'p':
        // Type and text are set together, so with several -p options the last one counts for both.
        type = SaGenAllocType_from_string(opt.optarg);
        text = opt.optarg;
        break;
      case 'x': prefix = opt.optarg; break;
      default: return usage();
    }
  }
  // What follows the options are the model files, and at least one is needed.
  if (opt.optind >= argc) return usage();
  // Starts as a failure and is replaced only when get_opt_str returns. An error that unwinds out
  // of it leaves `completed` false and is reported below.
  int result = 1;
  const bool completed = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    result = get_opt_str(env, argc - opt.optind, argv + opt.optind, prefix.c_str(), type,
                         type == SA_ALLOC_USER ? text.c_str() : nullptr);
  });
  if (completed) return result;
  sa_report_unwind(env, "Internal error in GenerateOptimizeAllocations\n");
  return 1;
}
