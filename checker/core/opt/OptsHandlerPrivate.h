// Internals of the options handler shared by its own sources and tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "checker/core/opt/OptsHandler.h"

namespace opts_internal {

// One possible value of an enumerative or boolean option.
struct OptionValueRec {
  std::string text;
  int code;
};
using PossibleValues = std::vector<OptionValueRec>;

struct TriggerRec {
  Opts_TriggerFnType fn;
  void *arg;
};

// One registered option.
struct OptionEntry {
  std::string name;
  std::optional<std::string> def;
  std::optional<std::string> value;
  bool has_possible = false;
  PossibleValues possible; // list order: the reverse of registration
  bool is_public = false;
  Opts_CheckFnType check = nullptr;
  Opts_ReturnFnType get = nullptr;
  OptionKind kind = OptionKind::Generic;
  bool user = false;
  std::vector<TriggerRec> triggers; // back() is the most recent
  void *arg = nullptr;
  // What the plain integer or enumerative getter gave on value, while value
  // is unchanged: every assignment of value clears value_read.
  bool value_read = false;
  void *value_got = nullptr;
};

OptionEntry *find_entry(OptsHandler *opts, const char *name);
// What check and get receive: the possible values when there are some, else
// the registration argument.
void *entry_check_arg(OptionEntry *e);
// The text of the options listing.
std::string listing(OptsHandler *opts, bool include_private);

} // namespace opts_internal
