// Life cycle of the parser package.
#include "checker/core/parser/ParserPkg.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parserInt.h"
#include "checker/shell/parser/ParserCmd.h"


void Parser_Pkg_init(PellumEnv* env) {
  Parser_reset_syntax_errors(env);
  OptsHandler* opts = opt_handler(env);
  if (opts != nullptr && !OptsHandler_is_option_registered(opts, OPT_PARSER_IS_LAX)) {
    OptsHandler_register_bool_option(opts, OPT_PARSER_IS_LAX, false, true);
  }
  // The command table exists by now; registering here keeps read_model
  // available also where the shell's own initialisation has not called the
  // registrar (already registered commands are left alone).
  Parser_init_cmd(env);
}

void Parser_Pkg_quit(PellumEnv* env) {
  Parser_reset_syntax_errors(env);
  parser_forget_model_read(env);
  parsed_tree = nullptr;
}
