// The node package's access to the other managers of the environment.
#include "checker/core/node/nodeInt.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "checker/core/opt/opt.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/WordNumberMgr.h"

namespace {

StreamMgr* env_streams(PellumEnv* env) {
  if (env == nullptr) return nullptr;
  return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
}

ErrorMgr* env_errors(PellumEnv* env) {
  if (env == nullptr) return nullptr;
  return PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
}

} // namespace

bool node_verbose_above(PellumEnv* env, int level) {
  if (env == nullptr || !PellumEnv_has_value(env, ENV_OPTS_HANDLER)) return false;
  return opt_verbose_level_above(env, level);
}

void node_log(PellumEnv* env, const char* fmt, ...) {
  Logger* logger = env == nullptr ? nullptr : PellumEnv_get<Logger>(env, ENV_LOGGER);
  va_list args;
  va_start(args, fmt);
  if (logger != nullptr) {
    Logger_vlog(logger, fmt, args);
  } else {
    std::vfprintf(stderr, fmt, args);
  }
  va_end(args);
}

void node_print_error(PellumEnv* env, const char* fmt, ...) {
  std::FILE* err = node_env_error_file(env);
  va_list args;
  va_start(args, fmt);
  std::vfprintf(err, fmt, args);
  va_end(args);
}

void node_internal_error(PellumEnv* env, const char* fmt, ...) {
  char text[1024];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);
  ErrorMgr* errors = env_errors(env);
  if (errors != nullptr) ErrorMgr_internal_error(errors, "%s", text);
  std::fprintf(stderr, "\n\n*** internal error *** \n%s\n", text);
  std::exit(1);
}

void node_report_error(PellumEnv* env, const char* fmt, ...) {
  char text[1024];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);
  ErrorMgr* errors = env_errors(env);
  if (errors != nullptr) ErrorMgr_report_error(errors, "%s", text);
  std::fputs(text, stderr);
  std::exit(1);
}

void node_check_arg(bool ok, const char* function, const char* arg) {
  if (ok) return;
  std::fprintf(stderr, "%s: invalid argument %s\n", function, arg);
  Utils_stop_invalid_code("core/node", __LINE__, function);
}

NodeMgr* node_env_mgr(PellumEnv* env) {
  node_check_arg(env != nullptr, "node_env_mgr", "env");
  return PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
}

std::FILE* node_env_output_file(PellumEnv* env) {
  StreamMgr* streams = env_streams(env);
  return streams != nullptr ? StreamMgr_get_output_stream(streams) : stdout;
}

std::FILE* node_env_error_file(PellumEnv* env) {
  StreamMgr* streams = env_streams(env);
  return streams != nullptr ? StreamMgr_get_error_stream(streams) : stderr;
}

const char* node_ustring_text(const Node* payload) {
  return UString_get_text(node_to_ptr<const UString>(payload));
}

std::string node_word_to_string(PellumEnv* env, const Node* payload, bool is_signed) {
  int base = 10;
  if (env != nullptr && PellumEnv_has_value(env, ENV_OPTS_HANDLER)) {
    base = get_output_word_format(env);
  }
  return WordNumber_to_based_string(node_to_ptr<const WordNumber>(payload), base, is_signed);
}

bool node_word_sign_bit(const Node* payload) {
  const auto* word = node_to_ptr<const WordNumber>(payload);
  return WordNumber_get_bit(word, WordNumber_get_width(word) - 1);
}

Node* node_word_normalize(PellumEnv* env, Node* payload) {
  auto* words = env == nullptr ? nullptr : PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
  if (words == nullptr) return payload;
  return node_from_ptr(WordNumberMgr_normalize_word_number(words, node_to_ptr<WordNumber>(payload)));
}
