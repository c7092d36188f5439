// The GR command group: compute_reachable_guided and check_invar_guided.
// Each handler reads the strategy (inline with -s or from a file with -i),
// checks it, collects its options and calls its core. A strategy that does
// not parse or check is an error of the command.
#include "engines/shell/gr/GrCmd.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/simp/gr/Gr.h"
#include "engines/shell/ic3/PropSelect.h"

namespace {

// Runs guided reachability and guided invariant checking through one function, with a flag that
// selects the option letters and the core call. The strategy text comes either from the command
// line or from a file reader that trims it, and it is then parsed and checked against the
// environment. Both model tests come before the strategy is read, so a missing model is reported
// first. For the invariant check the properties are gathered next, and the analysis itself runs
// last under the error manager.
int usage(PellumEnv* env, bool check) {
  StreamMgr* s = streams_of(env);
  if (check) {
    StreamMgr_print_error(s, "usage: check_invar_guided [-h] (-s \"strategy\" | -i file) [-t] [-l] [-c] [-d] [-u] [-f] [-x]\n"
                             "       [-n idx | -p \"formula\" | -P \"name\"]\n");
  } else {
    StreamMgr_print_error(s, "usage: compute_reachable_guided [-h] (-s \"strategy\" | -i file) [-t] [-l] [-c] [-d] [-u] [-p]\n");
  }
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -s \"strategy\"\tThe guiding strategy: one braced sequence of boolean expressions\n"
                           "        \tjoined by ';', with choices {a} | {b} and repetitions e[*], e[*N]\n"
                           "        \tor {...}[*] inside the braces, e.g. \"{ {x < 3}[*] ; TRUE[*] }\".\n");
  StreamMgr_print_error(s, "  -i file\tReads the strategy from the file.\n");
  StreamMgr_print_error(s, "  -t \t\tSimplifies the model before the analysis.\n");
  StreamMgr_print_error(s, "  -l \t\tSimplifies the machine of each strategy leaf.\n");
  StreamMgr_print_error(s, "  -c \t\tUses implicit frame conditions for the leaves' images.\n");
  StreamMgr_print_error(s, "  -d \t\tDoes not complete the analysis with plain reachability.\n");
  StreamMgr_print_error(s, "  -u \t\tThe sequence operator behaves like the union operator.\n");
  if (check) {
    StreamMgr_print_error(s, "  -f \t\tBuilds a BDD machine even without complete reachability.\n");
    StreamMgr_print_error(s, "  -x \t\tStops at the first invariant found false.\n");
    PropSelect_print_usage_lines(env, "INVAR");
  } else {
    StreamMgr_print_error(s, "  -p \t\tPrints the profiling lines.\n");
  }
  return 1;
}

// The strategy text of a file: an optional "grsequence" keyword and a final
// ";" are dropped. The file is read as it comes, never whole first: blanks
// are held only until a character follows them (trailing ones are dropped
// as before), and a byte no text holds (an endless device of zeros) or a
// text past a sane length is refused with a message.
bool read_strategy_file(PellumEnv* env, const char* name, std::string* text) {
  // 16 times 2 to the 20th, that is 16777216 bytes. The limit applies to the kept text and
  // separately to the held blanks, so neither buffer can grow past it.
  constexpr std::size_t kMaxStrategyBytes = std::size_t{16} << 20;
  // The deleter closes the file on each return below. A unique_ptr does not call its deleter for a
  // null pointer, so a failed open is harmless here.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(Utils_open_input_file(name, "r"), &std::fclose);
  if (!in) {
    StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\".\n", name);
    return false;
  }
  std::string t;
  std::string blanks;  // blanks read since the last other character
  // Set when the held blanks reach the limit. It becomes an error only if another character
  // follows, because trailing blanks are dropped whatever their number.
  bool too_long = false;
  for (int c; (c = std::getc(in.get())) != EOF;) {
    if (c == '\0') {
      StreamMgr_print_error(streams_of(env), "The strategy file \"%s\" is not a text.\n", name);
      return false;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (blanks.size() < kMaxStrategyBytes)
        blanks.push_back(static_cast<char>(c));
      else
        too_long = true;
      continue;
    }
    // The text, the held blanks and the new character must fit together. With equality refused,
    // the sum stays at or below the limit after the character is added.
    if (too_long || t.size() + blanks.size() >= kMaxStrategyBytes) {
      StreamMgr_print_error(streams_of(env), "The strategy file \"%s\" is longer than %zu bytes.\n", name,
                            kMaxStrategyBytes);
      return false;
    }
    // The blanks turned out to lie inside the text, so they are put back before the character that
    // follows them.
    t += blanks;
    blanks.clear();
    t.push_back(static_cast<char>(c));
  }
  // Leading blanks were kept by the loop, so the keyword is looked for at the first other
  // character. A text that is empty finds none and skips the comparison.
  const size_t first = t.find_first_not_of(" \t\r\n");
  // The keyword has 10 characters. The text "grsequence { a ; b } ;" becomes " { a ; b } ;" here
  // and " { a ; b } " after the next line.
  if (first != std::string::npos && t.compare(first, 10, "grsequence") == 0) t = t.substr(first + 10);
  // Trailing blanks never reached the text, so its last character is the last one that is not
  // blank. One semicolon is removed at most.
  if (!t.empty() && t.back() == ';') t.pop_back();
  *text = t;
  return true;
}

int run(PellumEnv* env, int argc, const char** argv, bool check) {
  GrOptions o;
  const char* inline_text = nullptr;
  const char* file = nullptr;
  PropSelection sel;
  UtilGetopt opt;
  // The letter p differs between the two commands: it takes a formula in the invariant check and
  // is a plain profiling switch in the reachability command.
  const char* optstring = check ? "hs:i:tlcdufxn:p:P:" : "hs:i:tlcdup";
  for (int c; (c = opt.next(argc, argv, optstring)) != -1;) {
    switch (c) {
      case 's': inline_text = opt.optarg; break;
      case 'i': file = opt.optarg; break;
      case 't': o.top_simplification = true; break;
      case 'l': o.leaf_simplification = true; break;
      case 'c': o.leaf_ifc = true; break;
      // Completion with plain reachability is the one setting here that an option turns off
      // instead of on.
      case 'd': o.complete_reachability = false; break;
      case 'u': o.seq_is_union = true; break;
      case 'f': o.force_bdd_fsm_building = true; break;
      case 'x': o.stop_on_first = true; break;
      case 'n': case 'P':
        if (!sel.take(c, opt.optarg)) return usage(env, check);
        break;
      case 'p':
        // The same letter serves both commands, so the flag decides whether it sets profiling or
        // selects a property.
        if (!check) {
          o.profile_mode = true;
          break;
        }
        if (!sel.take(c, opt.optarg)) return usage(env, check);
        break;
      default: return usage(env, check);
    }
  }
  // The two null tests are equal when both sources are given or both are missing, so this line
  // demands exactly one of -s and -i.
  if (opt.optind != argc || (inline_text == nullptr) == (file == nullptr)) return usage(env, check);
  if (Compile_check_flat_model_built(env, StreamMgr_get_error_stream(streams_of(env)), true) != 0) return 1;
  if (Compile_check_encoding_built(env, StreamMgr_get_error_stream(streams_of(env))) != 0) return 1;
  std::string text = inline_text != nullptr ? inline_text : "";
  if (file != nullptr && !read_strategy_file(env, file, &text)) return 1;
  Node* strategy = nullptr;
  if (gr_utils_parse_strategy_string(env, text.c_str(), &strategy) != 0) return 1;
  // The checked strategy replaces the parsed one and is what the analysis must use. Null means
  // that the check refused it.
  strategy = gr_utils_check_strategy(env, strategy);
  if (strategy == nullptr) return 1;
  std::vector<Prop*> props;
  if (check) {
    if (sel.any()) {
      Prop* p = PropSelect_resolve(env, sel, Prop_Invar, Prop_Invar);
      if (p == nullptr) return 1;
      props.push_back(p);
    } else {
      // Without a selection the check covers the INVAR properties of the database.
      props = PropSelect_all_of_types(env, {Prop_Invar});
    }
  }
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  const bool ok = ErrorMgr_catch(errors, [&] {
    if (check) Gr_check_invariants(env, strategy, o, props);
    else Gr_compute_reachable(env, strategy, o);
  });
  // The status says whether the analysis ran without a caught error. The block returns no verdict,
  // so a false invariant does not show in it.
  return ok ? 0 : 1;
}

int CommandComputeReachableGuided(PellumEnv* env, int argc, const char** argv) { return run(env, argc, argv, false); }
int CommandCheckInvarGuided(PellumEnv* env, int argc, const char** argv) { return run(env, argc, argv, true); }

}  // namespace

void Gr_Cmd_init(PellumEnv* env) {
  Cmd_add_command(env, "compute_reachable_guided", CommandComputeReachableGuided, 0, true);
  Cmd_add_command(env, "check_invar_guided", CommandCheckInvarGuided, 0, true);
}

void Gr_Cmd_quit(PellumEnv* env) {
  Cmd_remove_command(env, "compute_reachable_guided");
  Cmd_remove_command(env, "check_invar_guided");
}
