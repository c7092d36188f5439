// The Hasdel command group: checks of timed models. check_ltlspec_kzeno
// checks LTL properties on the time-divergent runs of the model, with the
// time variable given by -t; hasdel_is_state_zeno asks whether a state is
// reachable only in Zeno runs; hasdel_check_clock_divergence whether a
// clock stays at or below a bound; the hasdel_check_pattern_* commands
// check bounded-time patterns (universality, absence, existence, response,
// precedence) on the time-divergent runs.
#include "engines/shell/hasdel/HasdelCmd.h"

#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/hasdel/Hasdel.h"
#include "engines/core/ic3/Ic3.h"
#include "engines/shell/ic3/PropSelect.h"

namespace {

// Reads the options of the timed-model commands, turns the texts into flattened expressions and
// calls the matching core check. Small helpers parse expressions, the time variable and bounds,
// and each reports its own error, so a handler only has to stop on null or false. Option texts are
// kept as plain strings until the model is known to be ready, because flattening needs its symbol
// table. The five pattern commands share one handler driven by a table, and a template supplies
// the separate function that each registration needs.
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

// The flattened expression of text; null after a message (a name that does
// not flatten is reported as undeclared when `undeclared` is given).
Node* parse_flat(PellumEnv* env, SymbTable* st, const char* text, const char* undeclared = nullptr) {
  Node* tree = nullptr;
  // A parser that reports success but delivers no tree is treated as a failure too, so the node is
  // never null below.
  if (Parser_read_simple_expr_from_string(env, text, &tree) != 0 || tree == nullptr) {
    StreamMgr_print_error(streams_of(env), "Parsing error: expected a simple expression: \"%s\"\n", text);
    return nullptr;
  }
  // The parser's result can carry a SIMPWFF node on top. It is removed so that flattening starts
  // at the expression itself.
  if (node_get_type(tree) == SIMPWFF) tree = node_get_left(tree);
  Node* flat = nullptr;
  // An error raised while flattening is caught here and becomes a null result, which lets the
  // handlers deal with it by a plain test.
  if (!ErrorMgr_catch(errors_of(env), [&] { flat = Compile_flatten_expr(st, tree, nullptr); })) {
    // The caller's text is used as the format string, so it must hold exactly one %s for the
    // expression.
    if (undeclared != nullptr) StreamMgr_print_error(streams_of(env), undeclared, text);
    return nullptr;
  }
  return flat;
}

// The flattened time variable named by text; null after a message.
Node* parse_time_var(PellumEnv* env, SymbTable* st, const char* text) {
  Node* var = parse_flat(env, st, text, "Error: time variable %s is not declared.\n");
  // A name can flatten well and still be unfit to hold the time. Both failures give null, so
  // callers need one test.
  return var != nullptr && Hasdel_check_time_var(env, st, var) ? var : nullptr;
}

// Reads a non-negative integer option value; false after a message.
bool parse_bound(PellumEnv* env, const char* text, int* value) {
  // Zero passes, and the usage texts give it the meaning "no bound". A refused negative number has
  // already been stored, so the caller must stop on false, as the handlers here do.
  if (Utils_parse_int(text, value) == 0 && *value >= 0) return true;
  ErrorMgr_error_invalid_integer_string(errors_of(env), text);
  return false;
}

// The model is flattened and its SMT encoding is built; 1 after a message.
int ready(PellumEnv* env) {
  // Flattening is tested first, and the SMT model is asked for only when that test passes.
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(streams_of(env))) != 0) return 1;
  return PropSelect_ensure_smt_model(env);
}

int Hasdel_CommandCheckLtlspecKzeno(PellumEnv* env, int argc, const char** argv) {
  HasdelOptions opts;
  // Fills in the defaults, so it must come before the option loop and the assignments below, which
  // would otherwise be overwritten.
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
        // A second -t is refused here, while the other commands of the group let the last one win.
        if (time_text != nullptr) return kzeno_usage(env);
        time_text = opt.optarg;
        break;
      case 'k':
        if (!parse_bound(env, opt.optarg, &opts.bound_l)) return 1;
        break;
      default: return kzeno_usage(env);
    }
  }
  if (opt.optind != argc) return kzeno_usage(env);
  if (time_text == nullptr) {
    StreamMgr_print_error(streams_of(env), "check_ltlspec_kzeno: the time variable (-t) is mandatory.\n");
    return kzeno_usage(env);
  }
  // The time variable is parsed only after this test, since its name is resolved through the
  // symbol table of the model.
  if (ready(env) != 0) return 1;
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  opts.time_var = parse_time_var(env, st, time_text);
  if (opts.time_var == nullptr) return 1;
  std::vector<Prop*> props;
  if (sel.any()) {
    Prop* p = PropSelect_resolve(env, sel, Prop_Ltl, Prop_Ltl);
    if (p == nullptr) return 1;
    props.push_back(p);
  } else {
    // Without a selection the command works through the LTL properties of the database.
    props = PropSelect_all_of_types(env, {Prop_Ltl});
  }
  int result = 0;
  for (Prop* p : props) {
    // Starts as failure and is changed only when the check returns. That is why the result of the
    // catch need not be tested: after a caught error this is still 1.
    int r = 1;
    ErrorMgr_catch(errors_of(env), [&] { r = Hasdel_check_ltlspec_kzeno(env, p, nullptr, &opts); });
    // A check that fails to run ends the command at once, and the remaining properties are not
    // tried.
    if (r != 0) return 1;
    // A non-zero answer from the printing step is remembered but does not stop the loop. If three
    // properties give 0, 1 and 0, all three are printed and the command returns 1.
    if (Ic3_print_verification_result(env, p) != 0) result = 1;
  }
  return result;
}

int zeno_usage(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: hasdel_is_state_zeno [-h] -e \"state\" -t time_var [-k bound] [-l bound]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -e state\tThe state (an expression over state variables).\n");
  StreamMgr_print_error(s, "  -t time_var\tThe state variable that holds the time.\n");
  StreamMgr_print_error(s, "  -k bound\tBounds the frames of the reachability check (0: no bound).\n");
  StreamMgr_print_error(s, "  -l bound\tBounds K of the Zeno check (0: no bound).\n");
  return 1;
}

int Hasdel_CommandIsStateZeno(PellumEnv* env, int argc, const char** argv) {
  HasdelOptions opts;
  HasdelOptions_init(&opts);
  const char* state_text = nullptr;
  const char* time_text = nullptr;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "he:t:k:l:")) != -1;) {
    switch (ch) {
      case 'e': state_text = opt.optarg; break;
      case 't': time_text = opt.optarg; break;
      case 'k':
        if (!parse_bound(env, opt.optarg, &opts.bound_k)) return 1;
        break;
      case 'l':
        if (!parse_bound(env, opt.optarg, &opts.bound_l)) return 1;
        break;
      default: return zeno_usage(env);
    }
  }
  // The state and the time variable are both mandatory. The two bounds may be left out and then
  // keep their defaults.
  if (opt.optind != argc || state_text == nullptr || time_text == nullptr) return zeno_usage(env);
  if (ready(env) != 0) return 1;
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  opts.time_var = parse_time_var(env, st, time_text);
  // The state is parsed only if the time variable was accepted, so the one null test that follows
  // covers both and the user gets only the first error.
  Node* state = opts.time_var == nullptr ? nullptr : parse_flat(env, st, state_text);
  if (state == nullptr) return 1;
  HasdelZenoResult r;
  // False means that the check itself failed. An answer that is merely incomplete arrives as a
  // kind of result and is printed below.
  if (!Hasdel_is_state_zeno(env, state, &opts, &r)) return 1;
  StreamMgr* s = streams_of(env);
  switch (r.kind) {
    case HasdelZenoResult::Unreachable: StreamMgr_print_output(s, "The state is unreachable.\n"); break;
    case HasdelZenoResult::Zeno:
      StreamMgr_print_output(s, "The state is reachable only in Zeno runs (reaching run: trace %d).\n", r.trace);
      break;
    case HasdelZenoResult::NonZeno:
      StreamMgr_print_output(s, "The state is reachable in a time-divergent run (trace %d).\n", r.trace);
      break;
    case HasdelZenoResult::IncompleteUpToTime:
      // The time bound is an expression node, so this message goes through the printing call that
      // takes a printer and understands %N.
      StreamMgr_nprint_output(s, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER),
                              "The Zeno check did not complete (runs checked up to time %N).\n", r.time_bound);
      break;
    default: StreamMgr_print_output(s, "The reachability check did not complete.\n"); break;
  }
  // The verdict appears only in the printed text. Status 0 covers all the kinds above, the
  // incomplete ones included.
  return 0;
}

int divergence_usage(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: hasdel_check_clock_divergence [-h] -c clock -b bound [-k bound] [-s]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -c clock\tThe clock (an expression).\n");
  StreamMgr_print_error(s, "  -b bound\tThe bound the clock must stay at or below.\n");
  StreamMgr_print_error(s, "  -k bound\tBounds the frames of the check (0: no bound).\n");
  StreamMgr_print_error(s, "  -s \t\tSynthesises a bound (not implemented).\n");
  return 1;
}

int Hasdel_CommandCheckClockDivergence(PellumEnv* env, int argc, const char** argv) {
  const char* clock_text = nullptr;
  const char* bound_text = nullptr;
  bool synthesis = false;
  // Stays at -1 when -k is missing. The bound parser lets only zero and more through, so the core
  // can tell a missing -k from -k 0.
  int bound_k = -1;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "hc:b:k:s")) != -1;) {
    switch (ch) {
      case 'c': clock_text = opt.optarg; break;
      case 'b': bound_text = opt.optarg; break;
      case 'k':
        if (!parse_bound(env, opt.optarg, &bound_k)) return 1;
        break;
      case 's': synthesis = true; break;
      default: return divergence_usage(env);
    }
  }
  // With -s the bound may be missing but the clock may not: "-c x -s" passes, while "-c x" alone
  // prints the usage.
  if (opt.optind != argc || clock_text == nullptr || (bound_text == nullptr && !synthesis))
    return divergence_usage(env);
  HasdelDivergenceResult r;
  // This path leaves before the model is tested and before any text is parsed. The core gets null
  // for both expressions, and only its success decides the status.
  if (synthesis) return Hasdel_check_clock_divergence(env, nullptr, nullptr, true, bound_k, 0, &r) ? 0 : 1;
  if (ready(env) != 0) return 1;
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  Node* clock = parse_flat(env, st, clock_text);
  // The bound is parsed only after the clock succeeded, so a null bound stands for a failure of
  // either one.
  Node* bound = clock == nullptr ? nullptr : parse_flat(env, st, bound_text);
  if (bound == nullptr) return 1;
  if (!Hasdel_check_clock_divergence(env, clock, bound, false, bound_k, 0, &r)) return 1;
  StreamMgr* s = streams_of(env);
  // Completeness is tested first, because the bounded flag is read as a verdict only for a check
  // that ran to its end.
  if (!r.complete) StreamMgr_print_output(s, "The clock divergence check did not complete.\n");
  else if (r.bounded) StreamMgr_print_output(s, "The clock %s is bounded by %s.\n", clock_text, bound_text);
  else
    StreamMgr_print_output(s, "The clock %s is not bounded by %s (trace %d).\n", clock_text, bound_text, r.trace);
  return 0;
}

// The five pattern commands: -p (and for the two-formula patterns -q), the
// time bound -b, the time variable -t and the bound of K -l.
struct PatternCommand {
  const char* name;
  // Continues the usage line "Checks on the time-divergent runs that", so it has to be a clause
  // without a full stop.
  const char* summary;  // what the pattern says, for the usage
  // Decides which of the two pointers below is called. The pointer for the other form is null in
  // the table, so this flag must agree with the one that is set.
  bool two_formulas;
  // Takes the formula p and then the time bound.
  bool (*one)(PellumEnv*, Node*, Node*, const HasdelOptions*, HasdelPatternResult*);
  // Takes p, q and then the time bound, so the bound moves one place to the right.
  bool (*two)(PellumEnv*, Node*, Node*, Node*, const HasdelOptions*, HasdelPatternResult*);
};

// The command table below refers to these rows by number, for the name and the handler alike.
// Reordering rows keeps each pair together, but a new row also needs its own line there.
constexpr PatternCommand kPatterns[] = {
    {"hasdel_check_pattern_universality", "p holds in the first B time units", false,
     Hasdel_check_pattern_universality, nullptr},
    {"hasdel_check_pattern_absence", "p does not hold in the first B time units", false,
     Hasdel_check_pattern_absence, nullptr},
    {"hasdel_check_pattern_existence", "p holds before B time units have passed", false,
     Hasdel_check_pattern_existence, nullptr},
    {"hasdel_check_pattern_response_global", "every p is followed by q within B time units", true, nullptr,
     Hasdel_check_pattern_response},
    {"hasdel_check_pattern_precedence", "every p is preceded by q within B time units", true, nullptr,
     Hasdel_check_pattern_precedence},
};

int pattern_usage(PellumEnv* env, const PatternCommand& c) {
  StreamMgr* s = streams_of(env);
  // The -q part is filled in only for patterns with two formulas, so the printed line matches the
  // letters that the handler accepts.
  StreamMgr_print_error(s, "usage: %s [-h] -p \"p\"%s -b bound -t time_var [-l bound]\n", c.name,
                        c.two_formulas ? " -q \"q\"" : "");
  StreamMgr_print_error(s, "  Checks on the time-divergent runs that %s.\n", c.summary);
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -p p\t\tThe formula p (an expression over the model's variables).\n");
  if (c.two_formulas) StreamMgr_print_error(s, "  -q q\t\tThe formula q.\n");
  StreamMgr_print_error(s, "  -b bound\tThe time bound B (a number).\n");
  StreamMgr_print_error(s, "  -t time_var\tThe state variable that holds the time.\n");
  StreamMgr_print_error(s, "  -l bound\tBounds K of the check (0: no bound).\n");
  return 1;
}

int pattern_command(PellumEnv* env, const PatternCommand& c, int argc, const char** argv) {
  HasdelOptions opts;
  HasdelOptions_init(&opts);
  const char* texts[4] = {nullptr, nullptr, nullptr, nullptr};  // p, q, bound, time
  UtilGetopt opt;
  // The letter q is offered only where the pattern has a second formula.
  for (int ch; (ch = opt.next(argc, argv, c.two_formulas ? "hp:q:b:t:l:" : "hp:b:t:l:")) != -1;) {
    switch (ch) {
      case 'p': texts[0] = opt.optarg; break;
      case 'q': texts[1] = opt.optarg; break;
      case 'b': texts[2] = opt.optarg; break;
      case 't': texts[3] = opt.optarg; break;
      case 'l':
        if (!parse_bound(env, opt.optarg, &opts.bound_l)) return 1;
        break;
      default: return pattern_usage(env, c);
    }
  }
  // A missing q counts as an error only for the patterns that use it. The bound -l is optional and
  // keeps its default.
  if (opt.optind != argc || texts[0] == nullptr || (c.two_formulas && texts[1] == nullptr) || texts[2] == nullptr ||
      texts[3] == nullptr)
    return pattern_usage(env, c);
  if (ready(env) != 0) return 1;
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  opts.time_var = parse_time_var(env, st, texts[3]);
  if (opts.time_var == nullptr) return 1;
  Node* p = parse_flat(env, st, texts[0]);
  // Null is the normal value for a pattern with one formula, so q alone cannot show a failure.
  Node* q = p == nullptr || !c.two_formulas ? nullptr : parse_flat(env, st, texts[1]);
  // Gathers the earlier failures into one null. For a response pattern whose q does not parse, q
  // is null and the bound is then not parsed. For universality q is null by design and the bound
  // is still read.
  Node* bound = p == nullptr || (c.two_formulas && q == nullptr) ? nullptr : parse_flat(env, st, texts[2]);
  if (bound == nullptr) return 1;
  HasdelPatternResult r;
  // The row's flag picks the pointer to call. False means that the check could not be carried out,
  // which differs from a pattern that does not hold.
  if (!(c.two_formulas ? c.two(env, p, q, bound, &opts, &r) : c.one(env, p, bound, &opts, &r))) return 1;
  StreamMgr* s = streams_of(env);
  // Any status other than true or false is reported as incomplete. All three outcomes return 0, so
  // a script has to read the text.
  if (r.status == Prop_True) StreamMgr_print_output(s, "The pattern holds.\n");
  else if (r.status == Prop_False) StreamMgr_print_output(s, "The pattern does not hold (trace %d).\n", r.trace);
  else StreamMgr_print_output(s, "The pattern check did not complete.\n");
  return 0;
}

// A registered handler is a plain function that receives no table row. Making the row number a
// template argument gives each pattern a function of its own with the required signature.
template <std::size_t I>
int pattern_handler(PellumEnv* env, int argc, const char** argv) {
  return pattern_command(env, kPatterns[I], argc, argv);
}

struct CommandEntry {
  const char* name;
  CommandHandler handler;
};

// Shared by init and quit, so the names removed are the names registered. The pattern lines use
// the same number for the name and the handler, and the two must stay equal.
constexpr CommandEntry kCommands[] = {
    {"check_ltlspec_kzeno", Hasdel_CommandCheckLtlspecKzeno},
    {"hasdel_is_state_zeno", Hasdel_CommandIsStateZeno},
    {"hasdel_check_clock_divergence", Hasdel_CommandCheckClockDivergence},
    {kPatterns[0].name, pattern_handler<0>},
    {kPatterns[1].name, pattern_handler<1>},
    {kPatterns[2].name, pattern_handler<2>},
    {kPatterns[3].name, pattern_handler<3>},
    {kPatterns[4].name, pattern_handler<4>},
};

}  // namespace

void Hasdel_Cmd_init(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_add_command(env, c.name, c.handler, 0, true);
}

void Hasdel_Cmd_quit(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_remove_command(env, c.name);
}
