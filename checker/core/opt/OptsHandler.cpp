// The options handler: a table from option name to entry. An entry keeps its
// default and current value as text, the possible values of enumerative and
// boolean options (in the reverse of their registration order), the check and
// get functions, and a stack of triggers. Sets go through check and then all
// triggers (most recent first; every trigger runs even after a refusal);
// resets only through the triggers; reads tell the triggers but ignore them.
#include "checker/core/opt/OptsHandler.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "checker/core/opt/OptsHandlerPrivate.h"
#include "checker/core/utils/OStream.h"

namespace {

using opts_internal::OptionEntry;
using opts_internal::OptionValueRec;
using opts_internal::PossibleValues;

// Registers named options and lets callers set, reset, read, list, iterate and copy them.
// Registration goes through option_alloc, which enters an option in both table and by_name, and
// find_entry looks names up. OptsHandler_set_option_value checks a new text, shows it to the
// triggers and only then stores it; typed reads call tell_read first and then the entry's get
// function. Stores clear value_read, and registrations and removals clear frequent_known, so
// cached results do not go stale. The handler holds the state of one iteration, run by
// Opts_Gen_init, Opts_Gen_next and Opts_Gen_quit in that order.
char *dup_text(const char *s) {
  const std::size_t n = std::strlen(s) + 1;
  char *r = static_cast<char *>(std::malloc(n));
  if (r == nullptr)
    std::abort();
  std::memcpy(r, s, n);
  return r;
}

// --- check and get functions of the built-in kinds -------------------------

bool check_anything(OptsHandler *, const char *, void *) { return true; }
// Hands out the stored text itself, not a copy; the cast only fits the return type. The pointer
// holds until the option's text changes or the option is removed.
void *get_text(OptsHandler *, const char *value, void *) { return const_cast<char *>(value); }

bool parse_whole_int(const char *value, long *out) {
  if (value == nullptr)
    return false;
  char *end = nullptr;
  errno = 0;
  const long v = std::strtol(value, &end, 10);
  // strtol stops at the first character it cannot use, so "12ab" leaves end at "a" and is refused,
  // while "-12" is read to its end.
  if (*end != '\0')
    return false;
  *out = v;
  return true;
}

bool check_int(OptsHandler *, const char *value, void *) {
  long v = 0;
  return parse_whole_int(value, &v);
}

void *get_int(OptsHandler *, const char *value, void *) {
  long v = 0;
  if (!parse_whole_int(value, &v))
    return OptsHandler_int_to_ptr(OPT_INVALID_INT);
  return OptsHandler_int_to_ptr(static_cast<int>(v));
}

// The first match wins. Enum lists are kept in reverse, so if two registered values share a text,
// the later one supplies the code.
const OptionValueRec *find_possible(void *list, const char *value) {
  if (list == nullptr || value == nullptr)
    return nullptr;
  const auto *values = static_cast<const PossibleValues *>(list);
  for (const OptionValueRec &v : *values) {
    if (v.text == value)
      return &v;
  }
  return nullptr;
}

bool check_enum(OptsHandler *, const char *value, void *list) {
  return find_possible(list, value) != nullptr;
}

void *get_enum(OptsHandler *, const char *value, void *list) {
  const OptionValueRec *v = find_possible(list, value);
  // An enum default that is not among its registered values gives OPT_INVALID_INT here, since
  // option_alloc does not check defaults.
  return OptsHandler_int_to_ptr(v != nullptr ? v->code : OPT_INVALID_INT);
}

} // namespace

// --- the handler ------------------------------------------------------------

class OptsHandler {
public:
  // Owns the entries. Each sits behind a unique_ptr, so its address stays put while the map
  // changes; by_name and frequent rely on that. The order of names is also the order of iteration.
  std::map<std::string, std::unique_ptr<OptionEntry>, std::less<>> table;
  // The entries of table by name (the names are the entries' own), for the
  // look-ups of every read.
  std::unordered_map<std::string_view, OptionEntry *> by_name;
  // Covers private options too and is not lowered by a removal. listing uses it as the width of
  // the name column.
  std::size_t longest_name = 0;
  bool gen_running = false;
  std::map<std::string, std::unique_ptr<OptionEntry>, std::less<>>::iterator gen_it;
  // The entry of frequent_name (null: unknown name) while frequent_known;
  // every registration and removal clears frequent_known.
  const char *frequent_name = nullptr;
  OptionEntry *frequent = nullptr;
  bool frequent_known = false;
};

namespace opts_internal {

// Null arguments count as an unknown name, so the public functions that begin with this look-up
// need no test of their own.
OptionEntry *find_entry(OptsHandler *opts, const char *name) {
  if (opts == nullptr || name == nullptr)
    return nullptr;
  auto it = opts->by_name.find(std::string_view(name));
  return it == opts->by_name.end() ? nullptr : it->second;
}

// An option with a value list passes that list to check and get; the arg from registration is used
// only when there is none.
void *entry_check_arg(OptionEntry *e) {
  return e->has_possible ? static_cast<void *>(&e->possible) : e->arg;
}

} // namespace opts_internal

namespace {

using opts_internal::entry_check_arg;
using opts_internal::find_entry;

const char *value_cstr(const std::optional<std::string> &v) { return v ? v->c_str() : nullptr; }

// Calls every trigger, most recent first; true when none refused.
bool run_triggers(OptsHandler *opts, OptionEntry *e, const char *value, Trigger_Action action) {
  // Triggers may add or remove triggers while they run: work on a copy.
  const std::vector<opts_internal::TriggerRec> triggers = e->triggers;
  // The name is copied because a trigger may remove the option, which frees e. After this line e
  // is not touched again.
  const std::string name = e->name;
  bool accepted = true;
  for (auto it = triggers.rbegin(); it != triggers.rend(); ++it) {
    if (!it->fn(opts, name.c_str(), value, action, it->arg))
      accepted = false;
  }
  return accepted;
}

// Callers run this before they look at the text, so a value changed by a trigger during a read is
// the value that read returns.
void tell_read(OptsHandler *opts, OptionEntry *e) {
  if (e->triggers.empty())
    return;
  std::optional<std::string> current = e->value; // the triggers may change it
  run_triggers(opts, e, value_cstr(current), ACTION_GET);
}

// Returns false for a null name or one already registered, and the existing entry stays as it was.
// The default is stored without a call to check, so it may be a text that a later set would
// refuse.
bool option_alloc(OptsHandler *opts, const char *name, const char *def, PossibleValues *possible,
                  Opts_CheckFnType check, Opts_ReturnFnType get, bool is_public, OptionKind kind,
                  bool user, void *arg) {
  assert(opts != nullptr && "option_alloc: null options handler");
  if (name == nullptr || find_entry(opts, name) != nullptr)
    return false;
  auto e = std::make_unique<OptionEntry>();
  e->name = name;
  if (def != nullptr) {
    e->def = std::string(def);
    e->value = std::string(def);
  }
  if (possible != nullptr) {
    e->has_possible = true;
    // The list is moved out of the caller's variable, so callers pass one they no longer need.
    e->possible = std::move(*possible);
  }
  e->check = check;
  e->get = get;
  e->is_public = is_public;
  e->kind = kind;
  e->user = user;
  e->arg = arg;
  opts->longest_name = std::max(opts->longest_name, e->name.size());
  // Taken before the move, because e is empty once the table owns the entry.
  OptionEntry *entry = e.get();
  opts->table.emplace(e->name, std::move(e));
  // The key is a view into the entry's own name, so that name must not change while the option is
  // registered.
  opts->by_name.emplace(std::string_view(entry->name), entry);
  // The cached look-up may hold "unknown" for the very name just added.
  opts->frequent_known = false;
  return true;
}

} // namespace

OptsHandler *OptsHandler_create() { return new OptsHandler(); }

void OptsHandler_destroy(OptsHandler *opts) { delete opts; }

// --- registration -------------------------------------------------------------

bool OptsHandler_register_generic_option(OptsHandler *opts, const char *name, const char *def,
                                         bool is_public) {
  return option_alloc(opts, name, def, nullptr, check_anything, get_text, is_public,
                      OptionKind::Generic, false, nullptr);
}

bool OptsHandler_register_user_option(OptsHandler *opts, const char *name, const char *value) {
  return option_alloc(opts, name, value, nullptr, check_anything, get_text, true, OptionKind::User,
                      true, nullptr);
}

bool OptsHandler_register_option_with_functions(OptsHandler *opts, const char *name,
                                                const char *def, Opts_CheckFnType check,
                                                Opts_ReturnFnType get, bool is_public,
                                                OptionKind kind, void *arg) {
  // through_getter keeps only the results of get_int and get_enum, so a get function supplied here
  // is called again on each typed read.
  return option_alloc(opts, name, def, nullptr, check, get, is_public, kind, false, arg);
}

bool OptsHandler_register_int_option(OptsHandler *opts, const char *name, int def, bool is_public) {
  const std::string text = std::to_string(def);
  return option_alloc(opts, name, text.c_str(), nullptr, check_int, get_int, is_public,
                      OptionKind::Integer, false, nullptr);
}

bool OptsHandler_register_enum_option(OptsHandler *opts, const char *name, const char *def,
                                      const Opts_EnumRec *values, int num_values, bool is_public) {
  PossibleValues possible;
  // Each value is prepended: the list holds them in reverse order.
  for (int i = num_values - 1; i >= 0; --i)
    possible.push_back({values[i].v, values[i].e});
  return option_alloc(opts, name, def, &possible, check_enum, get_enum, is_public,
                      OptionKind::Enumerative, false, nullptr);
}

bool OptsHandler_register_bool_option(OptsHandler *opts, const char *name, bool def,
                                      bool is_public) {
  // The codes are the truth values themselves, so bool_through_getter only has to compare with
  // zero.
  PossibleValues possible{{"1", 1}, {"0", 0}};
  return option_alloc(opts, name, def ? "1" : "0", &possible, check_enum, get_enum, is_public,
                      OptionKind::Boolean, false, nullptr);
}

bool OptsHandler_remove_option(OptsHandler *opts, const char *name) {
  if (find_entry(opts, name) == nullptr)
    return false;
  auto it = opts->table.find(name);
  // An iteration about to deliver this entry is moved on first, because the erase would invalidate
  // gen_it. Iterators to other map entries survive it.
  if (opts->gen_running && opts->gen_it == it)
    ++opts->gen_it;
  // by_name goes first: its key looks into the name stored in the entry, which the erase from
  // table destroys.
  opts->by_name.erase(std::string_view(it->second->name));
  opts->table.erase(it);
  // frequent may point at the entry just freed.
  opts->frequent_known = false;
  return true;
}

// --- queries ------------------------------------------------------------------

bool OptsHandler_is_option_registered(OptsHandler *opts, const char *name) {
  return find_entry(opts, name) != nullptr;
}

bool OptsHandler_is_option_not_registered(OptsHandler *opts, const char *name) {
  return !OptsHandler_is_option_registered(opts, name);
}

bool OptsHandler_is_option_public(OptsHandler *opts, const char *name) {
  OptionEntry *e = find_entry(opts, name);
  return e != nullptr && e->is_public;
}

namespace {
bool has_kind(OptsHandler *opts, const char *name, OptionKind kind) {
  OptionEntry *e = find_entry(opts, name);
  return e != nullptr && e->kind == kind;
}
} // namespace

bool OptsHandler_is_generic_option(OptsHandler *opts, const char *name) {
  return has_kind(opts, name, OptionKind::Generic);
}
bool OptsHandler_is_user_option(OptsHandler *opts, const char *name) {
  return has_kind(opts, name, OptionKind::User);
}
bool OptsHandler_is_int_option(OptsHandler *opts, const char *name) {
  return has_kind(opts, name, OptionKind::Integer);
}
bool OptsHandler_is_enum_option(OptsHandler *opts, const char *name) {
  return has_kind(opts, name, OptionKind::Enumerative);
}
bool OptsHandler_is_bool_option(OptsHandler *opts, const char *name) {
  return has_kind(opts, name, OptionKind::Boolean);
}

bool OptsHandler_get_possible_values(OptsHandler *opts, const char *name, char ***values,
                                     int *num) {
  assert(values != nullptr && num != nullptr && "OptsHandler_get_possible_values: null output");
  *values = nullptr;
  *num = 0;
  OptionEntry *e = find_entry(opts, name);
  if (e == nullptr)
    return false;
  // A known option without a value list succeeds with a null array and a count of 0; false means
  // the name is unknown.
  if (e->possible.empty())
    return true;
  *num = static_cast<int>(e->possible.size());
  *values = static_cast<char **>(std::malloc(sizeof(char *) * e->possible.size()));
  if (*values == nullptr)
    std::abort();
  // Each text is its own allocation, so the array outlives changes to the option.
  // OptsHandler_free_possible_values releases it and needs the same count.
  for (std::size_t i = 0; i < e->possible.size(); ++i)
    (*values)[i] = dup_text(e->possible[i].text.c_str());
  return true;
}

void OptsHandler_free_possible_values(char **values, int num) {
  for (int i = 0; i < num; ++i)
    std::free(values[i]);
  std::free(values);
}

// --- setting and resetting -----------------------------------------------------

bool OptsHandler_set_option_value(OptsHandler *opts, const char *name, const char *value) {
  OptionEntry *e = find_entry(opts, name);
  if (e == nullptr)
    return false;
  // A text that fails the check is refused before the triggers hear of it.
  if (!e->check(opts, value, entry_check_arg(e)))
    return false;
  // The value may be the stored text itself: keep a copy while the triggers run.
  std::optional<std::string> new_value = value ? std::optional<std::string>(value) : std::nullopt;
  // The old value is still stored while the triggers run, so a trigger that reads the option sees
  // that one. A refusal keeps it, although the other triggers have been called with the new text
  // by then.
  if (!run_triggers(opts, e, value_cstr(new_value), ACTION_SET))
    return false;
  e = find_entry(opts, name); // a trigger may have removed it
  if (e == nullptr)
    return false;
  e->value = std::move(new_value);
  // Drops the result kept by through_getter. Without this, an integer option read as 3 and then
  // set to "5" would go on reading as 3.
  e->value_read = false;
  return true;
}

bool OptsHandler_set_enum_option_value(OptsHandler *opts, const char *name, const char *value) {
  return OptsHandler_set_option_value(opts, name, value);
}

bool OptsHandler_set_int_option_value(OptsHandler *opts, const char *name, int value) {
  const std::string text = std::to_string(value);
  return OptsHandler_set_option_value(opts, name, text.c_str());
}

bool OptsHandler_set_bool_option_value(OptsHandler *opts, const char *name, bool value) {
  OptionEntry *e = find_entry(opts, name);
  if (e == nullptr)
    return false;
  // The entry's check is not called on this path; the text can only be "1" or "0".
  const char *text = value ? "1" : "0";
  if (!run_triggers(opts, e, text, ACTION_SET))
    return false;
  e = find_entry(opts, name);
  if (e == nullptr)
    return false;
  e->value = std::string(text);
  e->value_read = false;
  return true;
}

bool OptsHandler_reset_option_value(OptsHandler *opts, const char *name) {
  OptionEntry *e = find_entry(opts, name);
  if (e == nullptr)
    return false;
  // Reset triggers get the value about to be dropped, not the default that replaces it. The copy
  // stays valid if a trigger changes or removes the entry.
  const std::optional<std::string> current = e->value;
  if (!run_triggers(opts, e, value_cstr(current), ACTION_RESET))
    return false;
  e = find_entry(opts, name);
  if (e == nullptr)
    return false;
  // An absent default makes the value absent again.
  e->value = e->def;
  e->value_read = false;
  return true;
}

// --- reading --------------------------------------------------------------------

char *OptsHandler_get_option_value(OptsHandler *opts, const char *name) {
  OptionEntry *e = find_entry(opts, name);
  if (e == nullptr)
    return nullptr;
  tell_read(opts, e);
  // The copy comes from malloc and is the caller's to free. An absent value comes back as the text
  // "NULL"; a null pointer means the name is unknown.
  return dup_text(e->value ? e->value->c_str() : "NULL");
}

char *OptsHandler_get_option_default_value(OptsHandler *opts, const char *name) {
  OptionEntry *e = find_entry(opts, name);
  if (e == nullptr)
    return nullptr;
  // Reading the default tells the triggers too, and they are shown the current value, not the
  // default.
  tell_read(opts, e);
  return dup_text(e->def ? e->def->c_str() : "NULL");
}

namespace {

// get applied to the value or the default; none when the text is absent.
void *through_getter(OptsHandler *opts, OptionEntry *e, bool use_default, bool *absent) {
  // Must come before the cache is consulted: a trigger that sets the option clears value_read, and
  // this read then converts the new text.
  tell_read(opts, e);
  const std::optional<std::string> &text = use_default ? e->def : e->value;
  *absent = !text;
  // The getter is not called without a text. The flag lets bool_through_getter tell this null from
  // a code of 0.
  if (!text)
    return nullptr;
  // The plain integer and enumerative getters depend on the text only (and
  // on the possible values, fixed at registration): options such as the
  // verbosity are read thousands of times between two changes.
  if (!use_default && (e->get == get_int || e->get == get_enum)) {
    // With the text "3" the first read parses it, and later reads return the kept result until a
    // set or reset. Defaults do not use this cache.
    if (!e->value_read) {
      e->value_got = e->get(opts, text->c_str(), entry_check_arg(e));
      e->value_read = true;
    }
    return e->value_got;
  }
  return e->get(opts, text->c_str(), entry_check_arg(e));
}

void *getter_or_invalid(OptsHandler *opts, const char *name, bool use_default) {
  OptionEntry *e = find_entry(opts, name);
  if (e == nullptr)
    return OptsHandler_int_to_ptr(OPT_INVALID_INT);
  bool absent = false;
  return through_getter(opts, e, use_default, &absent);
}

// Meant for options whose getter yields text, as get_text does. That result points into the entry
// and must not be freed; it is null for an unknown name or an absent text.
const char *string_through_getter(OptsHandler *opts, const char *name, bool use_default) {
  OptionEntry *e = find_entry(opts, name);
  if (e == nullptr)
    return nullptr;
  bool absent = false;
  return static_cast<const char *>(through_getter(opts, e, use_default, &absent));
}

bool bool_through_getter(OptsHandler *opts, const char *name, bool use_default) {
  OptionEntry *e = find_entry(opts, name);
  // An unknown name reads as true, and so does an option without a text.
  if (e == nullptr)
    return true;
  bool absent = false;
  void *v = through_getter(opts, e, use_default, &absent);
  return absent || OptsHandler_ptr_to_int(v) != 0;
}

} // namespace

void *OptsHandler_get_value_through_getter(OptsHandler *opts, const char *name) {
  return getter_or_invalid(opts, name, false);
}
int OptsHandler_get_int_option_value(OptsHandler *opts, const char *name) {
  return OptsHandler_ptr_to_int(getter_or_invalid(opts, name, false));
}
int OptsHandler_get_frequent_int_option_value(OptsHandler *opts, const char *name) {
  if (opts == nullptr || name == nullptr) return OPT_INVALID_INT;
  // Comparing addresses saves hashing the name on each call. The text at a given address must
  // therefore stay the same between calls, as with a string literal. An unknown name is remembered
  // too, as a null entry.
  if (!opts->frequent_known || opts->frequent_name != name) {  // the text's address
    opts->frequent_name = name;
    opts->frequent = find_entry(opts, name);
    opts->frequent_known = true;
  }
  if (opts->frequent == nullptr) return OPT_INVALID_INT;
  bool absent = false;
  // Only the look-up is saved: the triggers are still told of the read.
  return OptsHandler_ptr_to_int(through_getter(opts, opts->frequent, false, &absent));
}
int OptsHandler_get_enum_option_value(OptsHandler *opts, const char *name) {
  return OptsHandler_ptr_to_int(getter_or_invalid(opts, name, false));
}
const char *OptsHandler_get_string_option_value(OptsHandler *opts, const char *name) {
  return string_through_getter(opts, name, false);
}
void *OptsHandler_get_default_through_getter(OptsHandler *opts, const char *name) {
  return getter_or_invalid(opts, name, true);
}
int OptsHandler_get_enum_option_default_value(OptsHandler *opts, const char *name) {
  return OptsHandler_ptr_to_int(getter_or_invalid(opts, name, true));
}
bool OptsHandler_get_bool_option_value(OptsHandler *opts, const char *name) {
  return bool_through_getter(opts, name, false);
}
bool OptsHandler_get_bool_option_default_value(OptsHandler *opts, const char *name) {
  return bool_through_getter(opts, name, true);
}

// --- triggers ---------------------------------------------------------------------

bool OptsHandler_add_option_trigger(OptsHandler *opts, const char *name, Opts_TriggerFnType fn,
                                    void *arg) {
  OptionEntry *e = find_entry(opts, name);
  if (e == nullptr || fn == nullptr)
    return false;
  e->triggers.push_back({fn, arg});
  return true;
}

bool OptsHandler_remove_option_trigger(OptsHandler *opts, const char *name, Opts_TriggerFnType fn) {
  OptionEntry *e = find_entry(opts, name);
  if (e == nullptr)
    return false;
  // Searches from the newest end and ignores arg, so only the latest addition of this function
  // goes away.
  for (auto it = e->triggers.rbegin(); it != e->triggers.rend(); ++it) {
    if (it->fn == fn) {
      // The base of a reverse iterator lies one place after its element, so the base of the next
      // one is the element itself. In {f, g, f} the match at index 2 has base 3 and its successor
      // has base 2, which is erased, leaving {f, g}.
      e->triggers.erase(std::next(it).base());
      return true;
    }
  }
  return false;
}

// --- iteration and listing ---------------------------------------------------------

void Opts_Gen_init(OptsHandler *opts) {
  assert(!opts->gen_running && "Opts_Gen_init: an iteration is already running");
  opts->gen_running = true;
  opts->gen_it = opts->table.begin();
}

bool Opts_Gen_next(OptsHandler *opts, const char **name, const char **value) {
  assert(opts->gen_running && "Opts_Gen_next: no iteration running");
  // Reaching the end does not close the iteration; Opts_Gen_quit is still needed before the next
  // Opts_Gen_init.
  if (opts->gen_it == opts->table.end())
    return false;
  OptionEntry *e = opts->gen_it->second.get();
  *name = e->name.c_str();
  *value = value_cstr(e->value);
  // Moving on before returning lets the caller remove the option it has just been given. The name
  // and value handed out point into the entry and are gone after that.
  ++opts->gen_it;
  return true;
}

void Opts_Gen_quit(OptsHandler *opts) { opts->gen_running = false; }

namespace opts_internal {

std::string listing(OptsHandler *opts, bool include_private) {
  std::vector<const OptionEntry *> shown;
  // Entries are read directly, so a listing does not tell the triggers.
  for (const auto &[name, e] : opts->table) {
    if (include_private || e->is_public)
      shown.push_back(e.get());
  }
  // The table orders names by byte, which puts "Z" before "a"; the listing ignores case and puts
  // "a" first. Names that differ only in case keep their table order.
  std::stable_sort(shown.begin(), shown.end(), [](const OptionEntry *a, const OptionEntry *b) {
    return strcasecmp(a->name.c_str(), b->name.c_str()) < 0;
  });
  std::string out;
  for (const OptionEntry *e : shown) {
    out += e->name;
    out += ' ';
    // Lines the values up. With a longest name of 10, a name of 4 gets 1 + 7 spaces and a name of
    // 10 gets 1 + 1, so both end at column 12. The subtraction cannot wrap, as longest_name covers
    // every registered name.
    out.append(opts->longest_name - e->name.size() + 1, ' ');
    if (e->value) {
      out += " \"";
      out += *e->value;
      out += "\"\n";
    } else {
      out += " NULL\n";
    }
  }
  return out;
}

} // namespace opts_internal

void OptsHandler_print_all_options_file(OptsHandler *opts, std::FILE *out, bool include_private) {
  const std::string text = opts_internal::listing(opts, include_private);
  std::fputs(text.c_str(), out);
}

// --- copy -------------------------------------------------------------------------

void OptsHandler_copy(OptsHandler *src, OptsHandler *dst) {
  for (const auto &[name, e] : src->table) {
    if (find_entry(dst, name.c_str()) != nullptr)
      continue;
    // option_alloc moves the list out of what it is given, so the source entry keeps its own only
    // because of this copy.
    PossibleValues possible = e->possible;
    option_alloc(dst, name.c_str(), value_cstr(e->def), e->has_possible ? &possible : nullptr,
                 e->check, e->get, e->is_public, e->kind, e->user, nullptr);
  }
  // Runs after all options are registered in dst, so a dst trigger called from here can find them.
  // An option just added with default "1" is set to "5" here if that is its value in src.
  for (const auto &[name, e] : src->table) {
    OptionEntry *d = find_entry(dst, name.c_str());
    // Equal values are skipped, which also spares the dst triggers a set that changes nothing.
    if (d == nullptr || !e->value || !d->value || *e->value == *d->value)
      continue;
    const std::string v = *e->value;
    OptsHandler_set_option_value(dst, name.c_str(), v.c_str());
  }
}

void OptsHandler_print_all_options(OptsHandler *opts, OStream *out, bool include_private) {
  const std::string text = opts_internal::listing(opts, include_private);
  // The listing is passed as an argument and not as the format, so a percent sign in a value is
  // printed as it is.
  OStream_printf(out, "%s", text.c_str());
}
