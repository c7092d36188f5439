// The list of syntax errors every parse collects, and the two reporters of
// the model grammar.
//
// Records are SYNTAX_ERROR(COLON(file, line), COLON(token, message)) nodes;
// the list is kept newest first in the environment under "parsUtilParsErr"
// and turned around once, in place, the first time it is asked for.
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parserInt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/utils.h"

#include <cstdlib>

namespace {

constexpr char kErrorListKey[] = "parsUtilParsErr";
// Set once the stored list is oldest first, so that a second request does not turn it back;
// cleared together with the list.
constexpr char kReversedFlag[] = "parsUtilErrRev";

// Frees the token and message, which are private copies made by Parser_add_syntax_error, and then
// the three nodes. The file name is left alone because it came from the string manager. The
// children are fetched before any node is freed.
void free_record(NodeMgr* nodes, Node* record) {
  Node* where = node_get_left(record);
  Node* what = node_get_right(record);
  std::free(node_to_ptr<char>(node_get_left(what)));
  std::free(node_to_ptr<char>(node_get_right(what)));
  NodeMgr_free_node(nodes, where);
  NodeMgr_free_node(nodes, what);
  NodeMgr_free_node(nodes, record);
}

// Records the error first and prints it second, so the list is filled even when nothing is shown.
// File, line and token come from the input_file option and the scanner's globals, which must still
// describe the place of the error.
void report(const char* message, bool with_token) {
  PellumEnv* env = parser_env;
  OptsHandler* opts = opt_handler(env);
  Parser_add_syntax_error(env, get_input_file(opts), pellum_yylineno, pellum_yytext, message);
  // A lax parser stays silent and goes on: the error is only in the list, and the batch mode step
  // below is skipped too.
  if (OptsHandler_get_bool_option_value(opts, OPT_PARSER_IS_LAX)) return;
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  ErrorMgr_print_location(errmgr);
  if (with_token) {
    StreamMgr_print_error(streams, "at token \"%s\": %s\n", pellum_yytext, message);
  } else {
    StreamMgr_print_error(streams, ": %s\n", message);
  }
  if (get_batch(opts)) ErrorMgr_finish_error(errmgr);
}

}  // namespace

// Takes the list out of the environment before freeing it, so no freed node stays reachable there.
// An empty list only clears the flag. Texts obtained earlier from parser_error_get_fields are
// invalid after this.
void Parser_reset_syntax_errors(PellumEnv* env) {
  auto* list = static_cast<Node*>(PellumEnv_remove_value(env, kErrorListKey));
  NodeMgr* nodes = nodes_of(env);
  while (list != nullptr) {
    // The next cell has to be read before this one is freed.
    Node* rest = node_get_right(list);
    free_record(nodes, node_get_left(list));
    NodeMgr_free_node(nodes, list);
    list = rest;
  }
  // If the flag stayed set, the next parse's errors would be handed out newest first.
  PellumEnv_set_flag(env, kReversedFlag, false);
}

void Parser_add_syntax_error(PellumEnv* env, const char* file, int line, const char* token,
                             const char* message) {
  NodeMgr* nodes = nodes_of(env);
  Node* file_node = nullptr;
  // Without a file name the node stays null, which Parser_print_syntax_error shows as "stdin".
  if (file != nullptr) {
    auto* strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
    file_node = node_from_ptr(UStringMgr_find_string(strings, file));
  }
  Node* where = NodeMgr_new_node(nodes, COLON, file_node, node_from_int(line));
  // Both texts are copied because the scanner reuses its token buffer as it reads on. A null token
  // becomes an empty text; message has no such fallback and must not be null.
  Node* what = NodeMgr_new_node(nodes, COLON, node_from_ptr(Utils_str_dup(token != nullptr ? token : "")),
                                node_from_ptr(Utils_str_dup(message)));
  Node* record = NodeMgr_new_node(nodes, SYNTAX_ERROR, where, what);
  auto* list = static_cast<Node*>(PellumEnv_get_value(env, kErrorListKey));
  PellumEnv_set_value(env, kErrorListKey, NodeMgr_cons(nodes, record, list));
}

Node* Parser_get_syntax_errors_list(PellumEnv* env) {
  auto* list = static_cast<Node*>(PellumEnv_get_value(env, kErrorListKey));
  if (list == nullptr || PellumEnv_get_flag(env, kReversedFlag)) return list;
  list = node_list_reverse(list);
  // Reversing in place makes the old head the last cell, so the new head must be stored or the
  // environment would lose the rest.
  PellumEnv_set_value(env, kErrorListKey, list);
  PellumEnv_set_flag(env, kReversedFlag, true);
  return list;
}

// Each output pointer may be null when the caller does not need that field. The texts handed out
// are not copies: token and message live only as long as the record.
void parser_error_get_fields(Node* record, const char** file, int* line, const char** token,
                             const char** message) {
  Node* where = node_get_left(record);
  Node* what = node_get_right(record);
  if (file != nullptr) {
    const UString* name = node_to_ptr<UString>(node_get_left(where));
    *file = name != nullptr ? UString_get_text(name) : nullptr;
  }
  if (line != nullptr) *line = node_to_int(node_get_right(where));
  if (token != nullptr) *token = node_to_ptr<char>(node_get_left(what));
  if (message != nullptr) *message = node_to_ptr<char>(node_get_right(what));
}

void Parser_print_syntax_error(Node* record, std::FILE* stream) {
  const char* file = nullptr;
  const char* token = nullptr;
  const char* message = nullptr;
  int line = 0;
  parser_error_get_fields(record, &file, &line, &token, &message);
  std::fprintf(stream, "file %s: ", file != nullptr ? file : "stdin");
  std::fprintf(stream, "line %d: ", line);
  if (token != nullptr) std::fprintf(stream, "at token \"%s\"", token);
  std::fprintf(stream, ": %s\n", message);
}

void pellum_yyerror(const char* message) { report(message, true); }

// Sets the scanner's line counter because report takes the line from there, and leaves the token
// out of the printed message, though the record still holds it.
void pellum_yyerror_lined(const char* message, int line) {
  pellum_yylineno = line;
  report(message, false);
}
