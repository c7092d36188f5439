// Registration of command-line flags in the tool identity's flag table.
#include <cassert>
#include <sstream>
#include <string>

#include "checker/core/cinit/Cmdline.h"
#include "checker/core/cinit/cinitInt.h"

namespace {

// Lets null stand for "not given" in the registration calls, as std::string cannot be built from a
// null pointer.
std::string text_or_empty(const char* text) { return text != nullptr ? text : ""; }

// Splits a blank-separated list, dropping repeated names.
std::vector<std::string> split_incompatible(const char* list) {
  // Names keep the order of their first appearance: "-a -b -a" gives "-a", "-b". A null or blank
  // list gives an empty vector.
  std::vector<std::string> names;
  if (list == nullptr) return names;
  std::istringstream in(list);
  std::string name;
  // Extraction skips runs of whitespace, so no empty names arise.
  while (in >> name) {
    bool seen = false;
    for (const std::string& n : names) seen = seen || n == name;
    if (!seen) names.push_back(name);
  }
  return names;
}

// Fills the part that both kinds of flag share. The caller adds the option name or the callback,
// whichever gives the flag its effect.
cinit::CmdlineFlag make_flag(const char* flag, const char* help, const char* arg_name,
                             bool is_public, bool is_deprecated, const char* required,
                             const char* incompatible) {
  cinit::CmdlineFlag rec;
  rec.name = flag;
  rec.help = text_or_empty(help);
  // Taken from the pointer, not the text, so an empty argument name still means that the flag
  // takes an argument.
  rec.has_arg = arg_name != nullptr;
  rec.arg_name = text_or_empty(arg_name);
  rec.is_public = is_public;
  rec.is_deprecated = is_deprecated;
  rec.required = text_or_empty(required);
  rec.incompatible = split_incompatible(incompatible);
  return rec;
}

void store_flag(cinit::CmdlineFlag rec) {
  auto& flags = cinit::tool_identity().flags;
  // Replaces the whole record of an existing flag, so settings made on the old one, such as
  // repeatable, must be made again.
  flags.insert_or_assign(rec.name, std::move(rec));
}

}  // namespace

void PellumCore_add_cmdline_option(const char* flag, const char* help, const char* arg_name,
                                   const char* option_name, bool is_public, bool is_deprecated,
                                   const char* required, const char* incompatible) {
  // Checked before make_flag, which builds the record's name from this pointer.
  assert(flag != nullptr && "PellumCore_add_cmdline_option: flag is null");
  assert(option_name != nullptr && "PellumCore_add_cmdline_option: option name is null");
  cinit::CmdlineFlag rec =
      make_flag(flag, help, arg_name, is_public, is_deprecated, required, incompatible);
  rec.option_name = option_name;
  store_flag(std::move(rec));
}

void PellumCore_add_cmdline_callback_option(const char* flag, const char* help,
                                            const char* arg_name,
                                            PellumCoreCmdlineCallback callback, bool is_public,
                                            bool is_deprecated, const char* required,
                                            const char* incompatible) {
  assert(flag != nullptr && "PellumCore_add_cmdline_callback_option: flag is null");
  assert(callback != nullptr && "PellumCore_add_cmdline_callback_option: callback is null");
  cinit::CmdlineFlag rec =
      make_flag(flag, help, arg_name, is_public, is_deprecated, required, incompatible);
  // The option name is left unset here; the callback decides which options change.
  rec.callback = callback;
  store_flag(std::move(rec));
}
