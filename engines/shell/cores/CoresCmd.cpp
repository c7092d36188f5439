// The Cores command group: extract_core_ltlspec shrinks LTL properties to
// their cores (see engines/core/cores/CoreExtractor.h).
#include "engines/shell/cores/CoresCmd.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/cores/CoreExtractor.h"

namespace {

// Fills one options record from the command line and hands it, with at most one LTL property, to
// the core extractor. Word options become numbers, switches become bits in a shared flags field,
// and the rest keeps the values of the record's init function, which therefore has to run before
// the option loop. The property is looked up or parsed only after the model is known to be built.
// The extraction runs under the error manager, so an error inside it ends as status 1.
int usage(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s,
                        "usage: extract_core_ltlspec [-h] [-n number | -p \"ltl-expr\"] [-P policy] [-t type] "
                        "[-r rewrite] [-i n] [-l] [-c] [-s] [-a] [-A] [-d] [-e] [-m]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -n number\tWorks on the LTLSPEC with the given index number.\n");
  StreamMgr_print_error(s, "   -p \"ltl-expr\"\tWorks on the given LTL formula.\n");
  StreamMgr_print_error(s, "   -P policy\tThe order of the subformulas to try: LAST, FIRST (default), SMALL or BIG.\n");
  StreamMgr_print_error(s, "   -t type\tWEAK (default) weakens, STR strengthens (the default with -m).\n");
  StreamMgr_print_error(s, "   -r rewrite\tRewrites implications and equivalences: NONE (default), IMPL, IFF or BOTH.\n");
  StreamMgr_print_error(s, "   -i n\t\tIndents the whole formula by n per level.\n");
  StreamMgr_print_error(s, "   -l \t\tReplaces pure literals first.\n");
  StreamMgr_print_error(s, "   -c \t\tTries only the subformulas that can change the verdict.\n");
  StreamMgr_print_error(s, "   -s \t\tFolds constants (with -l).\n");
  StreamMgr_print_error(s, "   -a \t\tAll three optimisations (-l -c -s).\n");
  StreamMgr_print_error(s, "   -A \t\tChooses weakening or strengthening from the formula's verdict.\n");
  StreamMgr_print_error(s, "   -d \t\tNo check of the whole formula first.\n");
  StreamMgr_print_error(s, "   -e \t\tChecks at the end whether input and output entail each other.\n");
  StreamMgr_print_error(s, "   -m \t\tModel checking on the model instead of satisfiability.\n");
  return 1;
}

// The index of a word in the list, from 1; 0 when absent.
int word_index(const char* text, std::initializer_list<const char*> words) {
  // Counting starts at 1 so that 0 can mean "not found". With LAST, FIRST, SMALL, BIG the text
  // "SMALL" gives 3, while "small" gives 0 because the comparison respects case.
  int i = 1;
  for (const char* w : words) {
    if (std::strcmp(text, w) == 0) return i;
    ++i;
  }
  return 0;
}

int CommandExtractCoreLtlspec(PellumEnv* env, int argc, const char** argv) {
  Cores_ExtractOptions o;
  Cores_ExtractOptions_init(&o);
  const char* index_text = nullptr;
  const char* formula = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hn:p:P:t:r:i:lcsaAdem")) != -1;) {
    switch (c) {
      case 'n':
        // The command works on one property at most, so a second -n or -p is refused, whether it
        // repeats the same letter or mixes the two.
        if (index_text != nullptr || formula != nullptr) return usage(env);
        index_text = opt.optarg;
        break;
      case 'p':
        if (index_text != nullptr || formula != nullptr) return usage(env);
        formula = opt.optarg;
        break;
      case 'P':
        // The position in this list is the stored value, 1 for LAST up to 4 for BIG. Reordering
        // the words would change what the extractor receives.
        o.picking_policy = word_index(opt.optarg, {"LAST", "FIRST", "SMALL", "BIG"});
        if (o.picking_policy == 0) return usage(env);
        break;
      case 't': {
        const int t = word_index(opt.optarg, {"WEAK", "STR"});
        if (t == 0) return usage(env);
        // Only an explicit -t sets the algorithm. Without it the value from the init function
        // stays, with or without -m.
        o.algorithm = t == 1 ? CORES_WEAK : CORES_STR;
        break;
      }
      case 'r':
        // Encoded by position like the policy: NONE is 1 and BOTH is 4.
        o.rewrite = word_index(opt.optarg, {"NONE", "IMPL", "IFF", "BOTH"});
        if (o.rewrite == 0) return usage(env);
        break;
      case 'i':
        // The number is parsed straight into the options record, and zero or less is refused along
        // with text that is no number.
        if (Utils_parse_int(opt.optarg, &o.indent_increment) != 0 || o.indent_increment <= 0) return usage(env);
        break;
      // The switches are or-ed together, so their order and repetition do not matter.
      case 'l': o.flags |= CORES_PURE_LITERALS; break;
      case 'c': o.flags |= CORES_MINIMISE_CHECKS; break;
      case 's': o.flags |= CORES_SIMPLIFY; break;
      case 'a': o.flags |= CORES_ALL_OPTIMISATIONS; break;
      case 'A': o.flags |= CORES_AUTO_ALGORITHM; break;
      case 'd': o.flags |= CORES_NO_PRECHECK; break;
      case 'e': o.flags |= CORES_ENTAILMENT; break;
      case 'm': o.flags |= CORES_MODEL_CHECK; break;
      default: return usage(env);
    }
  }
  if (opt.optind != argc) return usage(env);
  if (Compile_check_model_built(env, StreamMgr_get_error_stream(streams_of(env)), false) != 0) return 1;
  auto* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  Prop* prop = nullptr;
  if (index_text != nullptr) {
    const int index = PropDb_get_prop_index_from_string(db, index_text);
    if (index == -1) return 1;
    prop = PropDb_get_prop_at_index(db, index);
    // An index can name a property of another kind, so the type is checked before the extractor
    // gets it.
    if (Prop_check_type(prop, Prop_Ltl) != 0) return 1;
  } else if (formula != nullptr) {
    const int index =
        PropDb_prop_parse_and_add(db, PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE), formula, Prop_Ltl, nullptr);
    if (index == -1) return 1;
    prop = PropDb_get_prop_at_index(db, index);
  }
  // Starts as failure and is overwritten only when the extractor returns. With neither -n nor -p
  // the property passed on is null.
  int rc = 1;
  const bool done = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                                   [&] { rc = Cores_extract_core(env, prop, &o); });
  return done ? rc : 1;
}

}  // namespace

void Cores_Cmd_init(PellumEnv* env) { Cmd_add_command(env, "extract_core_ltlspec", CommandExtractCoreLtlspec, 0, true); }

void Cores_Cmd_quit(PellumEnv* env) { Cmd_remove_command(env, "extract_core_ltlspec"); }
