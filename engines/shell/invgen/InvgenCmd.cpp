// The Invgen command group: invgen_go writes the analysis program of
// invariant generation for the outside abstract-interpretation engine
// ("my_tests/invgen_output.ml", the folder made when missing) and the flat
// model, with the declarations of the fresh variables for the box domain,
// to "invgen_append.smv".
#include "engines/shell/invgen/InvgenCmd.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/invgen/Invgen.h"

namespace {

// Prepares the model and writes the two files that invariant generation hands on. The command
// reads its options, runs the compile steps that are still missing, and dumps the flat model. It
// then sets up the analysis, which may add to that dump, and prints the analysis program to its
// own file. Errors raised during the analysis are caught, so the files are closed and the analysis
// structure is released before the status is returned.
constexpr const char* kAppendFile = "invgen_append.smv";
constexpr const char* kOutputDir = "my_tests";
// Repeats the folder name of kOutputDir, which is the one created; change both together.
constexpr const char* kOutputFile = "my_tests/invgen_output.ml";

int usage(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: invgen_go [-h] -m domain [-a analysis] [-b bdd] [-s start] [-d descend]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -m domain\tAbstract domain: box, oct, polka_l, polka_s, ppl_l, ppl_s.\n");
  StreamMgr_print_error(s, "  -a analysis\tAnalysis: std (default), guided, dyn.\n");
  StreamMgr_print_error(s, "  -b bdd\tDecision diagrams: mtbdd (default), bdd.\n");
  StreamMgr_print_error(s, "  -s start\tWidening start (default 1).\n");
  StreamMgr_print_error(s, "  -d descend\tWidening descend (default 2).\n");
  return 1;
}

// The index of the text in the names, or -1.
int index_of(const char* text, std::initializer_list<const char*> names) {
  int i = 0;
  for (const char* n : names) {
    if (std::strcmp(text, n) == 0) return i;
    ++i;
  }
  return -1;
}

int Invgen_CommandInvgenGo(PellumEnv* env, int argc, const char** argv) {
  // The -1 marks a domain not yet given and is refused after the options. The zeros are the
  // positions of "std" and "mtbdd", and 1 and 2 are the widening defaults that the usage text
  // announces.
  InvgenSetup setup{-1, 0, 0, 1, 2};
  UtilGetopt opt;
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  for (int ch; (ch = opt.next(argc, argv, "hm:a:b:s:d:")) != -1;) {
    switch (ch) {
      case 'm': {
        // Translates the position among the names into the domain number, because the two orders
        // differ for the last two pairs. "polka_l" is at position 2 and becomes 3, while "polka_s"
        // at position 3 becomes 2. The table needs one entry per name in the list below.
        static const int kKinds[] = {0, 1, 3, 2, 5, 4};
        const int i = index_of(opt.optarg, {"box", "oct", "polka_l", "polka_s", "ppl_l", "ppl_s"});
        if (i < 0) return usage(env);
        setup.domain_kind = kKinds[i];
        break;
      }
      case 'a':
        setup.analysis_kind = index_of(opt.optarg, {"std", "guided", "dyn"});
        if (setup.analysis_kind < 0) return usage(env);
        break;
      case 'b':
        setup.bdd_kind = index_of(opt.optarg, {"mtbdd", "bdd"});
        if (setup.bdd_kind < 0) return usage(env);
        break;
      case 's':
      case 'd': {
        int v = 0;
        // Zero is accepted for both widening parameters; only negative or unreadable numbers are
        // refused.
        if (Utils_parse_int(opt.optarg, &v) != 0 || v < 0) {
          ErrorMgr_error_invalid_integer_string(errmgr, opt.optarg);
          return 1;
        }
        (ch == 's' ? setup.widening_start : setup.widening_descend) = v;
        break;
      }
      default: return usage(env);
    }
  }
  if (opt.optind != argc || setup.domain_kind < 0) return usage(env);

  struct Step {
    int (*done)(PellumEnv*);
    const char* command;
  };
  // The steps run in this order, each building on the one before. A step already done is skipped:
  // on a flattened model the first two are passed over and work starts at build_flat_model.
  const Step steps[] = {{CompileStatus_get_read_model, "read_model"},
                        {CompileStatus_get_flatten_hierarchy, "flatten_hierarchy"},
                        {CompileStatus_get_build_flat_model, "build_flat_model"},
                        {CompileStatus_get_encode_variables, "encode_variables"}};
  for (const Step& s : steps) {
    if (s.done(env) == 0 && Cmd_execute_line(env, s.command) != 0) return 1;
  }
  // Has to precede the opening for append below, so that the added declarations follow the flat
  // model in the file.
  if (Cmd_execute_line(env, (std::string("write_flat_model -o ") + kAppendFile).c_str()) != 0) return 1;

  StreamMgr* streams = streams_of(env);
  std::FILE* append = nullptr;
  // The file is reopened only for a domain that is not relational. For a relational one append
  // stays null and is passed on as such.
  if (invgen_apron_manager_is_relational(env, setup.domain_kind) == 0) {
    append = std::fopen(kAppendFile, "a");
    if (append == nullptr) {
      StreamMgr_print_error(streams, "Unable to open file \"%s\"\n", kAppendFile);
      return 1;
    }
  }
  // Both are declared outside the lambda so that the cleanup can see how far the work got when an
  // error ended it early.
  InvgenFPStruct* s = nullptr;
  std::FILE* out = nullptr;
  bool ok = ErrorMgr_catch(errmgr, [&] {
    s = invgen_setup_analysis(env, kAppendFile, append, setup);
    // An existing entry of that name is accepted. If it is not a folder, opening the output file
    // fails next and reports the reason.
    if (mkdir(kOutputDir, 0755) != 0 && errno != EEXIST) {
      StreamMgr_print_error(streams, "Unable to open file \"%s\" (%s)\n", kOutputFile, std::strerror(errno));
      ErrorMgr_exit(errmgr, 1);
    }
    out = std::fopen(kOutputFile, "w");
    if (out == nullptr) {
      StreamMgr_print_error(streams, "Unable to open file \"%s\" (%s)\n", kOutputFile, std::strerror(errno));
      ErrorMgr_exit(errmgr, 1);
    }
    invgen_print_analysis_program(env, s, out);
  });
  // Buffered output may fail only when it is flushed at the close, so a failed close turns the
  // result into an error. Both files are closed even if the first close fails.
  if (out != nullptr && std::fclose(out) != 0) ok = false;
  if (append != nullptr && std::fclose(append) != 0) ok = false;
  InvgenFPStruct_destroy(s);
  return ok ? 0 : 1;
}

}  // namespace

void Invgen_Cmd_init(PellumEnv* env) { Cmd_add_command(env, "invgen_go", Invgen_CommandInvgenGo, 0, true); }

void Invgen_Cmd_quit(PellumEnv* env) { Cmd_remove_command(env, "invgen_go"); }
