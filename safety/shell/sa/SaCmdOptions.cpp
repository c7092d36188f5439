// The shared option parser of the fault-tree commands.
//
// One table describes every letter (its bit, whether it takes an argument,
// the field it sets and how); a command allows a subset by a mask. After
// the options, commands that take a top-level event parse the remaining
// words as one expression.
#include "safety/shell/sa/SaCmdOptions.h"

#include <cstring>

#include "checker/core/bmc/Bmc.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/prop/Prop_Rewriter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/GenList.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/ft/FaultTree.h"
#include "safety/core/sa/ft/FaultTreeWriters.h"
#include "safety/core/sa/saProb.h"
#include "safety/core/sa/utils/nodeUtils.h"

namespace {

// Turns the command line of the fault-tree commands into an SaCmdOptions, then into the list of
// top-level events to analyse, and holds the steps around a run: output redirection, file
// prefixes, probability and writing of the tree. A command starts from sa_cmd_options_init,
// parses, and passes the resulting options and mask of given letters to sa_cmd_get_tle_list. That
// mask ties the stages together, since it tells later code which fields the user really set. The
// events own their properties and rewriters and are released through sa_cmd_free_tle.
enum Kind { kBool = 0, kInt = 1, kNonNeg = 2, kText = 3 };
using Callback = bool (*)(PellumEnv* env, SaCmdOptions* o, const char* arg);

// One row of the option table. Exactly one of the three accessors is non-null and it matches kind,
// because the parser calls the accessor for that kind without testing it.
struct Spec {
  // Position in the allowed and given masks. It has to agree with the SA_OPT_ constants, which are
  // tested against the same masks.
  int bit;
  const char* letters;
  Kind kind;
  bool* (*flag)(SaCmdOptions*);
  int* (*number)(SaCmdOptions*);
  std::string* (*text)(SaCmdOptions*);
  // Stored when a letter without argument is seen; for letters with an argument it is not read.
  int value;
  // Replaces the standard conversion when set, and has to store the result itself. Returning false
  // makes the parser print its message and stop.
  Callback callback;
};

bool parse_loopback(PellumEnv*, SaCmdOptions* o, const char* arg) {
  int outcome = BMC_OUTCOME_FAILURE;
  o->loopback = Bmc_Utils_ConvertLoopFromString(arg, &outcome);
  return outcome == BMC_OUTCOME_SUCCESS;
}
// The lookup answers -1 for a text that names no property; the index is then left as it was.
bool parse_index(PellumEnv* env, SaCmdOptions* o, const char* arg) {
  const int index = PropDb_get_prop_index_from_string(PellumEnv_get<PropDb>(env, ENV_PROP_DB), arg);
  if (index == -1) return false;
  o->property_index = index;
  return true;
}
// Stores the index as well as the name, so later code can select by index alone, whether -n or -P
// was used. On an unknown name two messages appear: this one and the parser's general one.
bool parse_name(PellumEnv* env, SaCmdOptions* o, const char* arg) {
  const int index = PropDb_prop_parse_name(PellumEnv_get<PropDb>(env, ENV_PROP_DB), arg);
  if (index == -1) {
    StreamMgr_print_error(streams_of(env), "No property named \"%s\"\n", arg);
    return false;
  }
  o->property_index = index;
  o->property_name = arg;
  return true;
}
bool parse_engine(PellumEnv*, SaCmdOptions* o, const char* arg) {
  // The order carries meaning, since the engine number is the position plus one: "BMC" is at
  // position 1 and gives 2. Inserting a name in the middle would renumber those after it. The
  // comparison is case-sensitive.
  static const char* const kNames[] = {"BMC-BDD", "BMC", "BMC-IC3", "BDD"};
  for (int i = 0; i < 4; ++i) {
    if (std::strcmp(arg, kNames[i]) == 0) {
      o->engine = i + 1;
      return true;
    }
  }
  return false;
}

// Each macro fills the three accessor slots in the order of Spec: flag, number, text. The lambdas
// capture nothing, which is what lets them convert to plain function pointers.
#define SA_FLAG(f) [](SaCmdOptions* o) { return &o->f; }, nullptr, nullptr
#define SA_NUM(f) nullptr, [](SaCmdOptions* o) { return &o->f; }, nullptr
#define SA_TEXT(f) nullptr, nullptr, [](SaCmdOptions* o) { return &o->f; }

// Rows are found by position and masks by bit, and the two differ at the end, where bit 22 stands
// before bit 21. Code that holds a row number must therefore go through the bit field to test a
// mask.
const Spec kTable[] = {
    {0, "k:", kNonNeg, SA_NUM(bound), 0, nullptr},
    {1, "l:", kInt, SA_NUM(loopback), 0, parse_loopback},
    {2, "T:", kNonNeg, SA_NUM(max_cut_sets), 0, nullptr},
    {3, "N:", kNonNeg, SA_NUM(failures), 0, nullptr},
    {4, "t", kBool, SA_FLAG(generate_tree), 1, nullptr},
    {5, "e", kBool, SA_FLAG(traces), 1, nullptr},
    {6, "m", kBool, SA_FLAG(pager), 1, nullptr},
    {7, "p", kBool, SA_FLAG(probability), 1, nullptr},
    {8, "Q", kBool, SA_FLAG(no_ordering), 1, nullptr},
    {9, "S", kBool, SA_FLAG(symbolic), 1, nullptr},
    {10, "o:", kText, SA_TEXT(output_file), 0, nullptr},
    {11, "x:", kText, SA_TEXT(prefix), 0, nullptr},
    {12, "n:", kInt, SA_NUM(property_index), 0, parse_index},
    {13, "P:", kText, SA_TEXT(property_name), 0, parse_name},
    {14, "M", kBool, SA_FLAG(monotonic), 0, nullptr},
    {15, "i", kBool, SA_FLAG(force_smt), 1, nullptr},
    {16, "d", kBool, SA_FLAG(dynamic), 1, nullptr},
    {17, "v", kBool, SA_FLAG(verbose), 1, nullptr},
    {18, "V", kBool, SA_FLAG(virtual_unrolling), 0, nullptr},
    {19, "B", kBool, SA_FLAG(blocking_all_steps), 1, nullptr},
    {20, "c", kBool, SA_FLAG(completeness), 1, nullptr},
    {22, "L", kBool, SA_FLAG(no_layering), 1, nullptr},
    {21, "a:", kInt, SA_NUM(engine), 0, parse_engine},
};
constexpr int kTableSize = static_cast<int>(sizeof kTable / sizeof kTable[0]);

// The fallback covers sessions in which the option was never registered, where no value is asked
// for.
int int_option(PellumEnv* env, const char* name, int fallback) {
  OptsHandler* opts = opt_handler(env);
  if (!OptsHandler_is_option_registered(opts, name)) return fallback;
  return OptsHandler_get_int_option_value(opts, name);
}

}  // namespace

void sa_cmd_options_init(PellumEnv* env, SaCmdOptions* opts) {
  *opts = SaCmdOptions();
  // The bound is 10 when bmc_length is not registered. The whole struct has been reset just
  // before, so nothing from an earlier command survives.
  opts->bound = int_option(env, "bmc_length", 10);
  OptsHandler* handler = opt_handler(env);
  if (OptsHandler_is_option_registered(handler, "bmc_loopback")) {
    const char* text = OptsHandler_get_string_option_value(handler, "bmc_loopback");
    if (text != nullptr) opts->loopback = Bmc_Utils_ConvertLoopFromString(text, nullptr);
  }
}

// entries holds row numbers of kTable, and allowed narrows them further by bit. Bits are only
// added to *given, so the caller has to pass it in cleared.
int sa_cmd_otions_handling_aux(PellumEnv* env, int argc, const char** argv, unsigned allowed,
                               const std::vector<int>& entries, int* counter, SaCmdOptions* opts,
                               unsigned* given) {
  StreamMgr* streams = streams_of(env);
  std::string letters = "h";
  // Builds the getopt string from the permitted rows: with only -k and -t allowed it becomes
  // "hk:t".
  for (int e : entries) {
    if ((allowed & (1u << kTable[e].bit)) != 0) letters += kTable[e].letters;
  }
  UtilGetopt getopt;
  for (int c; (c = getopt.next(argc, argv, letters.c_str())) != -1;) {
    // Leaves at once, so options after -h are neither read nor checked.
    if (c == 'h') return SA_PARSE_USAGE;
    bool handled = false;
    for (int e : entries) {
      const Spec& s = kTable[e];
      if (s.letters[0] != c || (allowed & (1u << s.bit)) == 0) continue;
      handled = true;
      *given |= 1u << s.bit;
      const bool with_arg = s.letters[1] == ':';
      *counter += with_arg ? 2 : 1;
      const std::string letter(1, static_cast<char>(c));
      if (!with_arg) {
        switch (s.kind) {
          // Most flags store true, but the rows for -M and -V hold 0, so giving the letter clears
          // a field.
          case kBool: *s.flag(opts) = s.value != 0; break;
          case kInt: case kNonNeg: *s.number(opts) = s.value; break;
          case kText: *s.text(opts) = std::to_string(s.value); break;
        }
        continue;
      }
      const char* arg = getopt.optarg;
      bool ok = true;
      if (s.callback != nullptr) {
        ok = s.callback(env, opts, arg);
      } else if (s.kind == kNonNeg || s.kind == kInt) {
        int value = 0;
        ok = Utils_parse_int(arg, &value) == 0;
        // Zero passes. For "-k -1" this message is printed first and the general one below
        // follows, because ok turns false.
        if (ok && s.kind == kNonNeg && value < 0) {
          StreamMgr_print_error(streams, "Option -%s: positive value expected\n", letter.c_str());
          ok = false;
        }
        if (ok) *s.number(opts) = value;
      } else {
        *s.text(opts) = arg;
        // Records that -o was given, apart from the text itself.
        if (s.bit == 10) opts->has_output_file = true;
      }
      if (!ok) {
        StreamMgr_print_error(streams, "Option -%s: invalid value: %s\n", letter.c_str(), arg);
        return SA_PARSE_FAILED;
      }
    }
    // Catches what getopt returns for anything that matches no permitted row.
    if (!handled) {
      StreamMgr_print_error(streams, "Option -%c: not handled\n", c);
      return SA_PARSE_FAILED;
    }
  }
  *counter = getopt.optind - 1;
  // Cleared even when no expression is allowed, so a reused struct cannot carry an old node.
  opts->expression = nullptr;
  if ((allowed & (SA_OPT_NEXT_EXPR | SA_OPT_LTL_EXPR)) == 0) return SA_PARSE_OK;
  // *counter is now the index of the word before the first non-option word. With argc 4 and optind
  // 2 it is 1, and three words starting at argv[1] go to the parser; with optind 4 nothing is
  // left, which is no error here.
  if (*counter + 1 >= argc) return SA_PARSE_OK;
  // If a command allows both forms, the words are parsed as a next-expression.
  const bool next = (allowed & SA_OPT_NEXT_EXPR) != 0;
  const char* kind_name = next ? "next-expr" : "ltl-expr";
  // An event comes either from the property database or from the typed words, never both.
  if ((*given & (SA_OPT_n | SA_OPT_PN)) != 0) {
    StreamMgr_print_error(streams, "Options -n, -P and \"%s\" are mutually exclusive\n", kind_name);
    return SA_PARSE_FAILED;
  }
  Node* tree = sa_parse_words(env, argc - *counter, argv + *counter, next ? "NEXTWFF " : "LTLWFF ");
  if (tree == nullptr) {
    StreamMgr_print_error(streams, "Parsing error: \"%s\" was expected\n", kind_name);
    return SA_PARSE_FAILED;
  }
  opts->expression = car(tree);
  *given |= next ? SA_OPT_NEXT_EXPR : SA_OPT_LTL_EXPR;
  return SA_PARSE_OK;
}

// Runs the parser over the full table and adds the rules that involve two letters. They are tested
// on the mask, so the order of the letters does not matter, and only the first broken rule is
// reported.
int sa_cmd_options_handling(PellumEnv* env, int argc, const char** argv, unsigned allowed, int* counter,
                            SaCmdOptions* opts, unsigned* given) {
  std::vector<int> all;
  for (int i = 0; i < kTableSize; ++i) all.push_back(i);
  int result = sa_cmd_otions_handling_aux(env, argc, argv, allowed, all, counter, opts, given);
  if (result == SA_PARSE_OK) {
    StreamMgr* streams = streams_of(env);
    if ((*given & SA_OPT_S) != 0 && (*given & SA_OPT_P) == 0) {
      StreamMgr_print_error(streams, "Option -S requires option -p\n");
      result = SA_PARSE_FAILED;
    } else if ((*given & SA_OPT_Q) != 0 && (*given & SA_OPT_t) == 0) {
      StreamMgr_print_error(streams, "Option -Q requires option -t\n");
      result = SA_PARSE_FAILED;
    }
  }
  // Derived on failure and usage too, so the two fields agree whatever the result.
  opts->ordered = !opts->no_ordering;
  return result;
}

namespace {

// Builds a fresh invariant property from prop, negated on request. An empty result, with a null
// prop, means that no invariant could be obtained. Otherwise the caller owns both the property and
// any rewriter in the result.
SaTle tle_from_property(PellumEnv* env, Prop* prop, bool negate) {
  ExprMgr* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  SaTle tle;
  Node* expr = nullptr;
  PropType type = Prop_Invar;
  if (Prop_get_type(prop) == Prop_Invar) {
    expr = Prop_get_expr(prop);
  } else {
    auto* enc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
    // A property that is not an invariant is rewritten into one. The rewriter is kept in the
    // result because the new property is built on what it produced.
    tle.rewriter = Prop_Rewriter_create(env, prop, 1, 1, 1 | 2 | 4, enc);
    Prop_Rewriter_set_model_class(tle.rewriter);
    Prop_Rewriter_unset_first_flag(tle.rewriter);  // monitors start FALSE
    Prop* rewritten = Prop_Rewriter_rewrite(tle.rewriter);
    if (Prop_get_type(rewritten) != Prop_Invar) {
      // Nothing is returned in this case, so the rewriter is finished and destroyed here.
      Prop_Rewriter_update_original_property(tle.rewriter);
      Prop_Rewriter_destroy(tle.rewriter);
      return SaTle();
    }
    expr = Prop_get_expr(rewritten);
    // From here on prop is the rewritten property, so the state machines copied below are the ones
    // that belong to the new expression.
    prop = rewritten;
  }
  if (negate) {
    // The negation goes inside the context: CONTEXT(m, e) becomes CONTEXT(m, !e), which keeps the
    // context node at the root.
    if (node_get_type(expr) == CONTEXT) {
      NodeMgr* nm = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
      expr = NodeMgr_find_node(nm, CONTEXT, car(expr), ExprMgr_not(exprs, cdr(expr)));
    } else {
      expr = ExprMgr_not(exprs, expr);
    }
  }
  tle.prop = Prop_create_with_type(env, expr, type);
  Prop_set_scalar_sexp_fsm(tle.prop, Prop_get_scalar_sexp_fsm(prop));
  Prop_set_bool_sexp_fsm(tle.prop, Prop_get_bool_sexp_fsm(prop));
  Prop_set_be_fsm(tle.prop, Prop_get_be_fsm(prop));
  Prop_set_bdd_fsm(tle.prop, Prop_get_bdd_fsm(prop));
  return tle;
}

void cannot_convert(PellumEnv* env, Prop* prop) {
  StreamMgr* streams = streams_of(env);
  StreamMgr_print_error(streams, "The property \"");
  Prop_print(prop, StreamMgr_get_error_ostream(streams), 0);
  StreamMgr_print_error(streams, "\" cannot be converted into INVARSPEC. Skipping it.\n");
}

}  // namespace

// Appends to list without clearing it. A typed expression is taken as the failure itself, while
// properties state good behaviour and are negated.
bool sa_cmd_get_tle_list(PellumEnv* env, const SaCmdOptions& opts, unsigned given, std::vector<SaTle>* list) {
  PropDb* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  const bool next_expr = (given & SA_OPT_NEXT_EXPR) != 0 && opts.expression != nullptr;
  if (next_expr || ((given & SA_OPT_LTL_EXPR) != 0 && opts.expression != nullptr)) {
    SaTle t;
    t.prop = Prop_create_with_type(env, opts.expression, next_expr ? Prop_Invar : Prop_Ltl);
    Prop_set_environment_fsms(env, t.prop);
    // An event that names what the model does not declare is refused here
    // with the flattener's own message, before any engine runs (an error
    // inside an engine is reported as an internal error of the command).
    SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    if (!ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                        [&] { (void)Prop_get_flattened_expr(t.prop, st); })) {
      // The property has not reached the list yet, so no one else would free it.
      Prop_destroy(t.prop);
      return false;
    }
    list->push_back(t);
    return true;
  }
  // A property that cannot be converted is reported and passed over without failing the call, so
  // the result can be true with an empty list.
  auto convert = [&](Prop* p) {
    Prop_set_environment_fsms(env, p);
    SaTle t = tle_from_property(env, p, true);
    if (t.prop == nullptr) {
      cannot_convert(env, p);
    } else {
      list->push_back(t);
    }
  };
  // No property was selected, so the INVAR properties are taken first and the LTL ones after them.
  if (opts.property_index == -1) {
    for (PropType type : {Prop_Invar, Prop_Ltl}) {
      GenList* props = PropDb_get_props_of_type(db, type);
      // The members are copied out and the list destroyed before the first conversion, so no list
      // is being walked while properties are created.
      std::vector<Prop*> members;
      GenList_foreach(props, [](void* data, void* arg) {
        static_cast<std::vector<Prop*>*>(arg)->push_back(static_cast<Prop*>(data));
        return 0;
      }, &members);
      GenList_destroy(props, nullptr);
      for (Prop* p : members) convert(p);
    }
    return true;
  }
  Prop* p = PropDb_get_prop_at_index(db, opts.property_index);
  if (Prop_get_type(p) != Prop_Invar && Prop_get_type(p) != Prop_Ltl) {
    StreamMgr_print_error(streams_of(env), "Error: only INVARSPEC or LTLSPEC are handled\n");
    return false;
  }
  convert(p);
  return true;
}

// Accepts an empty event, and leaves the event empty, so a second call on the same one does
// nothing.
void sa_cmd_free_tle(SaTle* tle) {
  if (tle->prop != nullptr) Prop_destroy(tle->prop);
  if (tle->rewriter != nullptr) Prop_Rewriter_destroy(tle->rewriter);
  *tle = SaTle();
}

void sa_cmd_compute_probability_and_write(PellumEnv* env, FaultTree* tree, SaTask* /*task*/,
                                          const char* prefix, bool probability, bool no_ordering,
                                          bool symbolic) {
  StreamMgr* streams = streams_of(env);
  BddHandle prob;
  if (probability) {
    StreamMgr_print_output(streams, "\nComputing probability ... ");
    // Shows the message before a computation that may take long.
    StreamMgr_flush_streams(streams);
    bdd_ptr prob_bdd = nullptr;
    const double p = compute_ft_probability(env, Sa_get_task(env), tree, no_ordering, symbolic, &prob_bdd);
    // The handle is declared outside this block so that the BDD is still held when the tree is
    // written below.
    if (prob_bdd != nullptr)
      prob = BddHandle(BddEnc_get_dd_manager(PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER)), prob_bdd);
    StreamMgr_print_output(streams, "done!\n");
    print_probability(env, p);
  }
  sa_write_fault_tree(env, Sa_get_task(env), tree, symbolic ? prob.get() : nullptr, prefix, probability);
}

// Returns true with a null *prev when neither pager nor file is wanted. For the pager a null file
// name is passed on.
bool sa_open_output(PellumEnv* env, bool pager, const std::string* file, std::FILE** prev) {
  *prev = nullptr;
  if (!pager && file == nullptr) return true;
  if (Cmd_redirect_output(env, file == nullptr ? nullptr : file->c_str(), prev) != 0) {
    StreamMgr_print_error(streams_of(env), "Error while setting output stream\n");
    return false;
  }
  return true;
}

// Needs the same pager and file values as the opening call, since they decide whether there is
// anything to undo, and the prev that call returned.
void sa_close_output(PellumEnv* env, bool pager, const std::string* file, std::FILE* prev) {
  if (!pager && file == nullptr) return;
  Cmd_close_output(env, file == nullptr ? nullptr : file->c_str(), prev);
}

// Numbers the file prefix only when there are at least two runs: ("ft", 3, 2) gives "ft_002",
// while a count of 1 leaves "ft".
std::string sa_run_prefix(const std::string& prefix, std::size_t count, std::size_t k) {
  if (count < 2) return prefix;
  char buf[1024];
  const int n = std::snprintf(buf, sizeof buf, "%s_%03d", prefix.c_str(), static_cast<int>(k));
  // A prefix too long for the buffer is joined without zero padding rather than cut, so the run
  // number is never lost.
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof buf) return prefix + "_" + std::to_string(k);
  return buf;
}
