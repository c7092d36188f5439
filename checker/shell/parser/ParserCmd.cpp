// read_model: reads the model file named by "-i" or by the option
// input_file, once per model (reset forgets it).
#include "checker/shell/parser/ParserCmd.h"

#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Implements read_model: the handler settles the command line first, then refuses if a model is
// loaded or no file is known, and only then calls Parser_read_model. The result of that call
// becomes the result of the command.
int usage_read_model(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: read_model [-h] [-i <file>]\n");
  StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "   -i <file> \tReads the model from the specified <file>.\n");
  return CMD_FAILURE;
}

int CommandReadModel(PellumEnv* env, int argc, const char** argv) {
  std::string file;
  bool has_file = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hi:")) != -1;) {
    // -h, an unknown option and a second -i all end in the usage.
    if (c != 'i' || has_file) return usage_read_model(env);
    file = opt.optarg;
    has_file = true;
  }
  if (opt.optind != argc) return usage_read_model(env);
  OptsHandler* opts = opt_handler(env);
  StreamMgr* s = streams_of(env);
  if (Parser_is_model_read(env)) {
    const char* input = get_input_file(opts);
    // A null pointer for "%s" is undefined, so an unset option is printed as "(null)" explicitly.
    StreamMgr_print_error(s, "A model appears to be already read from file: %s.\n",
                          input != nullptr ? input : "(null)");
    return CMD_FAILURE;
  }
  // Batch mode is let through without a file name; the null name then goes on to
  // Parser_read_model.
  if (!has_file && get_input_file(opts) == nullptr && !get_batch(opts)) {
    StreamMgr_print_error(s, "Input file is (null). You must set the input file before.\n");
    return CMD_FAILURE;
  }
  // Null tells the parser that no -i was given.
  return Parser_read_model(env, has_file ? file.c_str() : nullptr);
}

}  // namespace

void Parser_init_cmd(PellumEnv* env) {
  // An existing read_model is kept, so calling this twice is harmless.
  if (!Cmd_command_defined(env, "read_model")) {
    Cmd_add_command(env, "read_model", CommandReadModel, 0, true);
  }
}
