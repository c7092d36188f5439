// Reading PSL properties: embedded in a model after "PSLSPEC" (on the model
// scanner's stream, handed to the PSL scanner and back), from a file, or
// from strings; and the reporters of the PSL grammar.
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/parserInt.h"
#include "checker/core/parser/psl/pslInt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

PellumEnv* psl_parser_env = nullptr;
Node* psl_property_result = nullptr;
Node* psl_property_name = nullptr;

namespace {

// Set while a property embedded in a model is being read: only then is the
// model scanner restarted on its stream when the property ends.
bool embedded_psl_active = false;

void prepare_psl(PellumEnv* env) {
  psl_forget_token_texts();
  parser_env = env;
  psl_parser_env = env;
  psl_property_result = nullptr;
  Parser_reset_syntax_errors(env);
  psl_property_name = nullptr;
}

}  // namespace

int psl_error_line() { return pellum_yylineno + psl_yylineno - 1; }

void psl_yyerror(const char* fmt, ...) {
  StreamMgr* streams = streams_of(psl_parser_env);
  std::FILE* err = StreamMgr_get_error_stream(streams);
  StreamMgr_print_error(streams, "PSL parse error line %d: ", psl_error_line());
  va_list args;
  va_start(args, fmt);
  std::vfprintf(err, fmt, args);
  va_end(args);
  StreamMgr_print_error(streams, "\n");
}

int psl_report_error_line() {
  StreamMgr_print_error(streams_of(psl_parser_env), "PSL parse error line %d: \n", psl_error_line());
  return 1;
}

void Parser_switch_to_psl() { psl_yy_switch_to_file(pellum_yyin); }

void Parser_switch_to_smv() {
  if (embedded_psl_active) pellum_yyrestart(pellum_yyin);
}

int parser_parse_embedded_psl(Node** property, Node** name) {
  psl_forget_token_texts();
  psl_parser_env = parser_env;
  psl_property_result = nullptr;
  psl_property_name = nullptr;
  // Lines are counted from the keyword's line: whatever the model scanner
  // read past the keyword, and what the PSL scanner reads, is added back.
  const int skipped = pellum_yy_pending_newlines();
  psl_yylineno = 1 + skipped;
  embedded_psl_active = true;
  int result = 1;
  const bool completed = ErrorMgr_catch(errors_of(parser_env), [&] { result = psl_yyparse(); });
  embedded_psl_active = false;
  if (!completed) ErrorMgr_exit(errors_of(parser_env), 1);
  const int consumed = psl_yylineno - 1 + psl_yy_pending_newlines();
  psl_yy_release_file_buffer();
  if (result != 0) {
    pellum_yylineno += psl_yylineno - 1;
    return result;
  }
  pellum_yylineno += consumed;
  *property = psl_property_result;
  *name = psl_property_name;
  psl_property_name = nullptr;
  return 0;
}

int Parser_read_psl_from_file(PellumEnv* env, const char* file_name, Node** tree) {
  ErrorMgr* errmgr = errors_of(env);
  prepare_psl(env);
  std::FILE* in = Utils_open_input_file(file_name, "r");
  if (in == nullptr) parser_report_cannot_open(errmgr, file_name, errno);
  psl_yyin = in;
  pellum_yylineno = 1;
  psl_yylineno = 1;
  OptsHandler* opts = opt_handler(env);
  const char* saved_text = get_input_file(opts);
  const bool had_input = saved_text != nullptr;
  const std::string saved = had_input ? saved_text : "";
  set_input_file(opts, file_name);
  yy_buffer_state* buffer = psl_yy_create_buffer(in, PARSER_BUFFER_SIZE);
  psl_yy_switch_to_buffer(buffer);
  psl_yyrestart(in);

  int result = 1;
  const bool completed = ErrorMgr_catch(errmgr, [&] {
    result = psl_yyparse();
    if (result != 0) return;
    char rest[50];
    int n = 0;
    for (int c; n < 49 && (c = std::fgetc(in)) != EOF;) {
      if (n == 0 && (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f')) continue;
      rest[n++] = static_cast<char>(c);
    }
    rest[n] = '\0';
    if (n > 0) {
      pellum_yylineno = psl_yylineno;
      ErrorMgr_report_error(errmgr, "unexpected text left after parsing done : \"%s\".", rest);
    }
  });
  psl_yy_delete_buffer(buffer);
  std::fclose(in);
  psl_yyin = nullptr;
  if (had_input) {
    set_input_file(opts, saved.c_str());
  } else {
    reset_input_file(opts);
  }
  if (!completed) return 1;
  if (result == 0 && tree != nullptr) *tree = psl_property_result;
  return result;
}

int Parser_read_psl_from_strings(PellumEnv* env, int argc, const char** argv, Node** tree) {
  if (tree != nullptr) *tree = nullptr;
  std::string text;
  for (int i = 0; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    text += argv[i];
    text += " ";
  }
  text += ";";
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  buffer.push_back('\0');
  prepare_psl(env);
  yy_buffer_state* scan = psl_yy_scan_buffer(buffer.data(), buffer.size());
  // The scanner must let go of the text before an error unwinds past it.
  int result = 1;
  ErrorMgr* errmgr = errors_of(env);
  bool completed = false;
  {
    // The text is located as typed, its lines counted from 1.
    const ParserInputFileOverride input(env, "<command-line>");
    const int saved_line = pellum_yylineno;
    pellum_yylineno = 1;
    const ScopeExit restore_line([&] { pellum_yylineno = saved_line; });
    completed = ErrorMgr_catch(errmgr, [&] { result = psl_yyparse(); });
  }
  psl_yy_delete_buffer(scan);
  if (!completed) ErrorMgr_exit(errmgr, 1);
  if (tree != nullptr) *tree = psl_property_result;
  return result != 0 ? 1 : 0;
}
