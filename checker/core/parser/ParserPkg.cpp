// Life cycle of the parser package.
#include "checker/core/parser/ParserPkg.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parserInt.h"
#include "checker/core/parser/psl/pslInt.h"

void Parser_Pkg_init(PellumEnv* env) {
  Parser_reset_syntax_errors(env);
  OptsHandler* opts = opt_handler(env);
  if (opts != nullptr && !OptsHandler_is_option_registered(opts, OPT_PARSER_IS_LAX)) {
    OptsHandler_register_bool_option(opts, OPT_PARSER_IS_LAX, false, true);
  }
}

void Parser_Pkg_quit(PellumEnv* env) {
  Parser_reset_syntax_errors(env);
  parser_forget_model_read(env);
  parsed_tree = nullptr;
  // The scanners keep buffers between parses; give them back with the
  // package (they are made again on the next parse).
  pellum_yylex_destroy();
  psl_yylex_destroy();
  psl_forget_token_texts();
}
