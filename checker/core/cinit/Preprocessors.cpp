// The table of known input preprocessors and the lookups of their programs
// and commands.
//
// "cpp" follows the environment variable CPP (read once, when the table is
// built): its first word is the program to look for and its whole value the
// command. A path configured through `pp_cpp_path` or `pp_m4_path` takes
// precedence over the table.
#include "checker/core/cinit/Preprocessors.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "checker/core/cinit/cinitEnv.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/utils.h"

namespace {

constexpr char kPreprocessorsKey[] = "preprocessors_list";

struct Preprocessor {
  std::string name;
  std::string program;
  std::string command;
};

using PreprocessorTable = std::vector<Preprocessor>;

PreprocessorTable* table_of(PellumEnv* env) {
  return static_cast<PreprocessorTable*>(PellumEnv_get_value(env, kPreprocessorsKey));
}

const Preprocessor* find_entry(PellumEnv* env, const char* name) {
  const PreprocessorTable* table = table_of(env);
  if (table == nullptr || name == nullptr) return nullptr;
  for (const Preprocessor& pp : *table) {
    if (pp.name == name) return &pp;
  }
  return nullptr;
}

bool starts_with(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The path the user configured for this preprocessor, or null. A configured
// path that names no file is reported through the error manager.
const char* cinit_get_configured_preprocessor_path(PellumEnv* env, const char* name) {
  const char* option = nullptr;
  if (starts_with(name, "cpp")) {
    option = OPT_PP_CPP_PATH;
  } else if (starts_with(name, "m4")) {
    option = OPT_PP_M4_PATH;
  } else {
    return nullptr;
  }
  const char* path = OptsHandler_get_string_option_value(cinit::options(env), option);
  if (path == nullptr || path[0] == '\0') return nullptr;
  if (!Utils_file_exists(path)) {
    ErrorMgr_error_preprocessor_file_missing(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), path,
                                             false);
    return nullptr;  // not reached: the error unwinds
  }
  return path;
}

}  // namespace

void PellumCore_init_preprocessors_list(PellumEnv* env) {
  auto* table = new PreprocessorTable();
  const char* cpp = std::getenv("CPP");
  if (cpp != nullptr) {
    const std::string value = cpp;
    table->push_back({"cpp", value.substr(0, value.find(' ')), value});
  } else {
    table->push_back({"cpp", "cc", "cc -E -x c"});
  }
  table->push_back({"m4", "m4", "m4"});
  delete static_cast<PreprocessorTable*>(PellumEnv_replace_value(env, kPreprocessorsKey, table));
}

void PellumCore_free_preprocessors_list(PellumEnv* env) {
  delete static_cast<PreprocessorTable*>(PellumEnv_remove_value(env, kPreprocessorsKey));
}

int PellumCore_get_preprocessors_num(PellumEnv* env) {
  const PreprocessorTable* table = table_of(env);
  return table != nullptr ? static_cast<int>(table->size()) : 0;
}

char* PellumCore_get_preprocessor_names(PellumEnv* env) {
  std::string names;
  if (const PreprocessorTable* table = table_of(env)) {
    for (const Preprocessor& pp : *table) names += pp.name + " ";
  }
  return Utils_str_dup(names.c_str());
}

const char* PellumCore_get_preprocessor_program(PellumEnv* env, const char* name) {
  if (name == nullptr) return nullptr;
  if (const char* path = cinit_get_configured_preprocessor_path(env, name)) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
  }
  const Preprocessor* pp = find_entry(env, name);
  return pp != nullptr ? pp->program.c_str() : nullptr;
}

const char* PellumCore_get_preprocessor_command(PellumEnv* env, const char* name) {
  if (name == nullptr) return nullptr;
  if (const char* path = cinit_get_configured_preprocessor_path(env, name)) return path;
  const Preprocessor* pp = find_entry(env, name);
  return pp != nullptr ? pp->command.c_str() : nullptr;
}
