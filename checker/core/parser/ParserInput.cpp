// Reading models and commands with the model grammar: opening the input
// directly, from the standard input or through the chain of input
// preprocessors, running the grammar under a catch point, and giving
// everything back afterwards.
//
// The preprocessor chain runs every preprocessor but the last into a fresh
// temporary file next to the input (made and opened at once), and reads the
// last one's output through a pipe. The user's own file is never deleted.
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cinit/Preprocessors.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parserInt.h"
#include "checker/core/parser/psl/pslInt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char kModelReadFlag[] = "parser_model_read";

// The input of the current parse.
struct ParseInput {
  std::FILE* stream = nullptr;
  bool is_pipe = false;
  yy_buffer_state* buffer = nullptr;
  std::string temp_file;  // last temporary file of the preprocessor chain
};

void start_scanner_on(ParseInput& in) {
  pellum_yyin = in.stream;
  psl_yyin = in.stream;
  in.buffer = pellum_yy_create_buffer(in.stream, PARSER_BUFFER_SIZE);
  pellum_yy_switch_to_buffer(in.buffer);
  pellum_yyrestart(in.stream);
}

void open_direct(PellumEnv* env, const char* file_name, ParseInput& in) {
  if (file_name != nullptr) {
    in.stream = Utils_open_input_file(file_name, "r");
    if (in.stream == nullptr) {
      parser_report_cannot_open(errors_of(env), file_name, errno);
    }
    pellum_yylineno = 1;
  } else {
    in.stream = stdin;
    pellum_yylineno = 0;
  }
  start_scanner_on(in);
}

}  // namespace

void parser_report_cannot_open(ErrorMgr* errmgr, const char* file_name, int error_number) {
  pellum_yylineno = 0;
  ErrorMgr_report_error(errmgr, "cannot open input file %s (%s)", file_name, std::strerror(error_number));
}

namespace {

bool can_read(const std::string& path) {
  std::FILE* f = Utils_open_input_file(path.c_str(), "r");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

bool is_plain_shell_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("_./+:@%,=-", c) != nullptr;
}

// A file name as one word of a system-shell command line that stands for
// exactly that file: names of plain characters as they are, any other in
// single quotes (an apostrophe inside closes, escapes and reopens them); a
// name beginning with "-" gets "./" before it, so that no preprocessor
// takes it for an option.
std::string file_name_word(const char* name) {
  std::string word = name[0] == '-' ? "./" : "";
  word += name;
  bool plain = !word.empty();
  for (char c : word) plain = plain && is_plain_shell_char(c);
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// The command line of one preprocessor on the current file (none: stdin).
// The command is the preprocessor's, as configured; the file name is never
// read by the shell as anything but a file name.
std::string preprocessor_line(PellumEnv* env, const std::string& name, const char* current) {
  const char* command = PellumCore_get_preprocessor_command(env, name.c_str());
  if (command == nullptr) ErrorMgr_error_unknown_preprocessor(errors_of(env), name.c_str());
  std::string line = command;
  if (current != nullptr) {
    line += " ";
    line += file_name_word(current);
  } else {
    line += " -";
  }
  return line;
}

std::FILE* start_command(PellumEnv* env, const std::string& name, const std::string& line) {
  OptsHandler* opts = opt_handler(env);
  if (opt_verbose_level_above(opts, 1)) Logger_log(logger_of(env), "Calling %s preprocessor\n", name.c_str());
  pellum_yylineno = 1;
  if (opt_verbose_level_above(opts, 2)) {
    Logger_log(logger_of(env), "\nInvoking the command: '%s'...\n", line.c_str());
  }
  std::fflush(nullptr);
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) {
    ErrorMgr_report_error(errors_of(env), "error executing command \"%s\"", line.c_str());
  }
  return pipe;
}

void open_preprocessed(PellumEnv* env, const char* file_name, const char* pp_list, ParseInput& in) {
  ErrorMgr* errmgr = errors_of(env);
  std::vector<std::string> names;
  std::istringstream words(pp_list);
  for (std::string w; words >> w;) names.push_back(w);

  std::string dir;
  if (file_name != nullptr) {
    const char* slash = std::strrchr(file_name, '/');
    if (slash != nullptr) dir.assign(file_name, static_cast<size_t>(slash - file_name + 1));
  }
  std::string current = file_name != nullptr ? file_name : "";
  bool has_current = file_name != nullptr;
  const std::string user_file = current;

  for (size_t i = 0; i + 1 < names.size(); ++i) {
    if (has_current && !can_read(current)) {
      parser_report_cannot_open(errmgr, current.c_str(), errno);
    }
    const std::string line = preprocessor_line(env, names[i], has_current ? current.c_str() : nullptr);
    std::FILE* pipe = start_command(env, names[i], line);
    char* temp_text = nullptr;
    std::FILE* out = Utils_open_temp_file_in_dir(dir.empty() ? "." : dir.c_str(), "PellumXXXXXX", &temp_text);
    const CString temp_name(temp_text);
    if (out == nullptr) {
      pclose(pipe);
      ErrorMgr_report_error(errmgr,
                            "Unable to generate unique temporary file. (Previously generated temporary file: %s)\n",
                            has_current ? current.c_str() : "(null)");
    }
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) std::fwrite(chunk, 1, n, out);
    pclose(pipe);
    std::fclose(out);
    if (has_current && current != user_file && can_read(current)) {
      if (std::remove(current.c_str()) != 0) {
        ErrorMgr_report_error(errmgr, "error deleting temporary file \"%s\"", current.c_str());
      }
    }
    current = temp_name.get();
    has_current = true;
    in.temp_file = current;
  }

  const std::string& last = names.back();
  if (has_current && !can_read(current)) {
    parser_report_cannot_open(errmgr, current.c_str(), errno);
  }
  const std::string line = preprocessor_line(env, last, has_current ? current.c_str() : nullptr);
  in.stream = start_command(env, last, line);
  in.is_pipe = true;
  start_scanner_on(in);
}

void close_input(PellumEnv* env, ParseInput& in) {
  if (in.buffer != nullptr) pellum_yy_delete_buffer(in.buffer);
  in.buffer = nullptr;
  // No scanner may go on reading a stream that is about to be closed.
  if (pellum_yyin == in.stream) pellum_yyin = nullptr;
  if (psl_yyin == in.stream) psl_yyin = nullptr;
  if (in.stream == nullptr) return;
  if (in.is_pipe) {
    pclose(in.stream);
    in.stream = nullptr;
    if (!in.temp_file.empty() && can_read(in.temp_file)) {
      const std::string name = in.temp_file;
      in.temp_file.clear();
      if (std::remove(name.c_str()) != 0) {
        ErrorMgr_report_error(errors_of(env), "error deleting file \"%s\"", name.c_str());
      }
    }
    return;
  }
  if (in.stream != stdin) std::fclose(in.stream);
  in.stream = nullptr;
}

void prepare_parse(PellumEnv* env, int mode) {
  parser_env = env;
  psl_parser_env = env;
  parsed_tree = nullptr;
  Parser_reset_syntax_errors(env);
  parser_parse_mode = mode;
}

}  // namespace

// The compilation status is the record of the model road; without a compile
// package (bare parser environments) the parser's own flag answers.
bool Parser_is_model_read(PellumEnv* env) {
  if (CompileStatus_get(env) != nullptr) return CompileStatus_get_read_model(env) != 0;
  return PellumEnv_get_flag(env, kModelReadFlag);
}

void parser_forget_model_read(PellumEnv* env) { PellumEnv_set_flag(env, kModelReadFlag, false); }

int Parser_parse_model_file(PellumEnv* env, const char* file_name) {
  ErrorMgr* errmgr = errors_of(env);
  const char* pp_list = get_pp_list(opt_handler(env));
  ParseInput in;
  const bool preprocess = pp_list != nullptr && pp_list[0] != '\0';
  parser_env = env;
  if (preprocess) {
    open_preprocessed(env, file_name, pp_list, in);
  } else {
    open_direct(env, file_name, in);
  }
  prepare_parse(env, PARSER_MODE_MODEL);
  int result = 1;
  const bool completed = ErrorMgr_catch(errmgr, [&] {
    result = pellum_yyparse() != 0 ? 1 : 0;
    if (result == 0) pellum_yylineno = 0;
  });
  close_input(env, in);
  if (!completed) ErrorMgr_report_error(errmgr, "Parser error");
  return result;
}

ParserInputFileOverride::ParserInputFileOverride(PellumEnv* env, const char* name) : opts_(opt_handler(env)) {
  const char* saved = get_input_file(opts_);
  if (saved != nullptr) saved_ = saved;
  had_value_ = saved != nullptr;
  set_input_file(opts_, name);
}

ParserInputFileOverride::~ParserInputFileOverride() {
  if (had_value_) {
    set_input_file(opts_, saved_.c_str());
  } else {
    reset_input_file(opts_);
  }
}

int Parser_read_model(PellumEnv* env, const char* file_name) {
  OptsHandler* opts = opt_handler(env);
  ErrorMgr* errmgr = errors_of(env);
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  if (file_name != nullptr) set_input_file(opts, file_name);
  const char* input = get_input_file(opts);
  if (opt_verbose_level_above(opts, 0)) {
    Logger_log(logger_of(env), "Parsing file \"%s\" ..... ", input != nullptr ? input : "(null)");
  }
  if (Parser_parse_model_file(env, input) != 0) ErrorMgr_exit(errmgr, 1);
  Node* errors = Parser_get_syntax_errors_list(env);
  if (errors != nullptr) {
    StreamMgr_print_error(streams, "\n");
    StreamMgr_flush_streams(streams);
    for (Node* e = errors; e != nullptr; e = node_get_right(e)) {
      Parser_print_syntax_error(node_get_left(e), StreamMgr_get_error_stream(streams));
    }
  }
  if (opt_verbose_level_above(opts, 0)) {
    Logger_log(logger_of(env), "done.\n");
    std::fflush(StreamMgr_get_error_stream(streams));
  }
  PellumEnv_set_flag(env, kModelReadFlag, true);
  CompileStatus_set_read_model(env);
  return 0;
}

int Parser_read_prefixed_args(PellumEnv* env, int argc, const char** argv, const char* prefix,
                              const char* terminator, Node** tree) {
  ErrorMgr* errmgr = errors_of(env);
  std::string text = prefix;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    text += argv[i];
    text += " ";
  }
  text += terminator;
  if (opt_verbose_level_above(opt_handler(env), 3)) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "%s\n", text.c_str());
  }
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  buffer.push_back('\0');

  int result = 1;
  bool completed = false;
  {
    // The text's lines are counted from 1 (not on from the last file read),
    // and the count is put back afterwards.
    ParserInputFileOverride input(env, "<command-line>");
    const int saved_line = pellum_yylineno;
    pellum_yylineno = 1;
    const ScopeExit restore_line([&] { pellum_yylineno = saved_line; });
    prepare_parse(env, PARSER_MODE_COMMAND);
    yy_buffer_state* scan = pellum_yy_scan_buffer(buffer.data(), buffer.size());
    completed = ErrorMgr_catch(errmgr, [&] { result = pellum_yyparse() != 0 ? 1 : 0; });
    pellum_yy_delete_buffer(scan);
  }
  if (!completed) ErrorMgr_exit(errmgr, 1);
  if (tree != nullptr) *tree = parsed_tree;
  return result;
}

namespace {

int read_from_string(PellumEnv* env, const char* prefix, const char* text, Node** tree) {
  if (tree != nullptr) *tree = nullptr;
  const char* argv[2] = {"", text};
  return Parser_read_prefixed_args(env, 2, argv, prefix, ";\n", tree);
}

int read_small_file(PellumEnv* env, const char* file_name, int mode, Node** tree) {
  ErrorMgr* errmgr = errors_of(env);
  prepare_parse(env, mode);
  int result = 1;
  bool completed = false;
  {
    // A copy: the name may be the input file's own text, which the override replaces.
    const std::optional<std::string> name = file_name ? std::optional<std::string>(file_name) : std::nullopt;
    ParserInputFileOverride input(env, name ? name->c_str() : "<stdin>");
    ParseInput in;
    open_direct(env, name ? name->c_str() : nullptr, in);
    completed = ErrorMgr_catch(errmgr, [&] { result = pellum_yyparse(); });
    close_input(env, in);
  }
  if (!completed) ErrorMgr_exit(errmgr, 1);
  if (tree != nullptr) *tree = parsed_tree;
  return result;
}

}  // namespace

int Parser_read_compid_from_string(PellumEnv* env, const char* text, Node** tree) {
  return read_from_string(env, "COMPID ", text, tree);
}

int Parser_read_type_from_string(PellumEnv* env, const char* text, Node** tree) {
  return read_from_string(env, "ITYPE ", text, tree);
}

int Parser_read_next_expr_from_string(PellumEnv* env, const char* text, Node** tree) {
  return read_from_string(env, "NEXTWFF ", text, tree);
}

int Parser_read_simple_expr_from_string(PellumEnv* env, const char* text, Node** tree) {
  return read_from_string(env, "SIMPWFF ", text, tree);
}

int Parser_read_command_from_file(PellumEnv* env, const char* file_name, Node** tree) {
  return read_small_file(env, file_name, PARSER_MODE_COMMAND, tree);
}

int Parser_read_expr_from_file(PellumEnv* env, const char* file_name) {
  return read_small_file(env, file_name, PARSER_MODE_EXPR, nullptr);
}
