// The Hasdel command group: checks of timed models. check_ltlspec_kzeno
// checks LTL properties on the time-divergent runs of the model, with the
// time variable given by -t.
#include "engines/shell/hasdel/HasdelCmd.h"

#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/hasdel/Hasdel.h"
#include "engines/core/ic3/Ic3.h"
#include "engines/shell/ic3/PropSelect.h"

namespace {

StreamMgr* streams_of(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }
ErrorMgr* errors_of(PellumEnv* env) { return PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER); }

int kzeno_usage(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: check_ltlspec_kzeno [-h] [-n idx | -p \"formula\" | -P \"name\"] -t time_var "
                           "[-k bound]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  PropSelect_print_usage_lines(env, "LTL");
  StreamMgr_print_error(s, "  -t time_var\tThe state variable that holds the time (mandatory).\n");
  StreamMgr_print_error(s, "  -k bound\tBounds K, the number of counted violations (0: no bound).\n");
  return 1;
}

// The flattened variable named by text; null after a message.
Node* parse_time_var(PellumEnv* env, SymbTable* st, const char* text) {
  Node* tree = nullptr;
  if (Parser_read_simple_expr_from_string(env, text, &tree) != 0 || tree == nullptr) {
    StreamMgr_print_error(streams_of(env), "Parsing error: expected a variable name: \"%s\"\n", text);
    return nullptr;
  }
  if (node_get_type(tree) == SIMPWFF) tree = node_get_left(tree);
  Node* var = nullptr;
  if (!ErrorMgr_catch(errors_of(env), [&] { var = Compile_flatten_expr(st, tree, nullptr); })) {
    StreamMgr_print_error(streams_of(env), "Error: time variable %s is not declared.\n", text);
    return nullptr;
  }
  return Hasdel_check_time_var(env, st, var) ? var : nullptr;
}

int Hasdel_CommandCheckLtlspecKzeno(PellumEnv* env, int argc, const char** argv) {
  HasdelOptions opts;
  HasdelOptions_init(&opts);
  Ic3SmtRunOptions defaults;
  opts.build_cex = Ic3_smt_options_init_live(&defaults, env);
  // As check_ltlspec_klive does, a lasso search looks for counterexamples.
  opts.klive_bmc = true;
  PropSelection sel;
  const char* time_text = nullptr;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "hn:p:P:t:k:")) != -1;) {
    switch (ch) {
      case 'n': case 'p': case 'P':
        if (!sel.take(ch, opt.optarg)) return kzeno_usage(env);
        break;
      case 't':
        if (time_text != nullptr) return kzeno_usage(env);
        time_text = opt.optarg;
        break;
      case 'k':
        if (Utils_parse_int(opt.optarg, &opts.bound_l) != 0 || opts.bound_l < 0) {
          ErrorMgr_error_invalid_integer_string(errors_of(env), opt.optarg);
          return 1;
        }
        break;
      default: return kzeno_usage(env);
    }
  }
  if (opt.optind != argc) return kzeno_usage(env);
  if (time_text == nullptr) {
    StreamMgr_print_error(streams_of(env), "check_ltlspec_kzeno: the time variable (-t) is mandatory.\n");
    return kzeno_usage(env);
  }
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(streams_of(env))) != 0) return 1;
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  opts.time_var = parse_time_var(env, st, time_text);
  if (opts.time_var == nullptr) return 1;
  if (PropSelect_ensure_smt_model(env) != 0) return 1;
  std::vector<Prop*> props;
  if (sel.any()) {
    Prop* p = PropSelect_resolve(env, sel, Prop_Ltl, Prop_Ltl);
    if (p == nullptr) return 1;
    props.push_back(p);
  } else {
    props = PropSelect_all_of_types(env, {Prop_Ltl});
  }
  int result = 0;
  for (Prop* p : props) {
    int r = 1;
    ErrorMgr_catch(errors_of(env), [&] { r = Hasdel_check_ltlspec_kzeno(env, p, nullptr, &opts); });
    if (r != 0) return 1;
    if (Ic3_print_verification_result(env, p) != 0) result = 1;
  }
  return result;
}

struct CommandEntry {
  const char* name;
  CommandHandler handler;
};

constexpr CommandEntry kCommands[] = {
    {"check_ltlspec_kzeno", Hasdel_CommandCheckLtlspecKzeno},
};

}  // namespace

void Hasdel_Cmd_init(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_add_command(env, c.name, c.handler, 0, true);
}

void Hasdel_Cmd_quit(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_remove_command(env, c.name);
}
