// Reading, lookups and life cycle of the loaded Tressel task.
//
// The reader is a SAX reader: elements are recognised by name alone; the
// current cause is kept between a "cc" start and its end. An attribute error
// is printed, drops the element and makes the load fail at the end, so every
// error of a file is reported in one read.
#include "safety/core/fault_ext/task/TresselTask.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/utils.h"
#include "safety/core/fault_ext/task/TaskReader.h"

namespace {

// Turns a task file into the process-wide TresselTask and answers queries about it.
// Tressel_load_task gives TaskReader_load a parse step that runs the SAX callbacks over a
// ReadState. The start callbacks build an element locally and attach it to the task once its
// attributes pass; an error sets a flag that makes the load return 1. Names are interned before
// they become map keys, so lookups work by address. History variables are tied to fault modes
// through var_fm after the read, and a variable lookup goes from var_fm to a name and from there
// through fm_by_name to the fault mode.
constexpr char kSource[] = "core/fault_ext/task/TresselTask";

// The process-wide loaded task and its file name.
using Loaded = LoadedTask<TresselTask>;
// The static is built on the first call, so it does not depend on the initialisation order of
// other files.
Loaded &loaded() {
  static Loaded l;
  return l;
}

// Lives on the stack of the parse step for one read and reaches the callbacks as user data.
// current does not own its cause: it points at one held by task->causes, and is null before the
// first cc and after a cc end tag.
struct ReadState {
  TresselTask *task;
  StreamMgr *streams;
  UStringMgr *strings;
  bool error = false;
  TresselCc *current = nullptr;
};

const char *text(const xmlChar *s) { return reinterpret_cast<const char *>(s); }
bool is(const xmlChar *name, const char *what) { return std::strcmp(text(name), what) == 0; }

bool is_known_tag(const xmlChar *name) {
  static const char *const kTags[] = {"tressel", "fmlist", "fm", "obslist",
                                      "obs",     "cclist", "cc", "cc_mode"};
  for (const char *t : kTags)
    if (is(name, t))
      return true;
  return false;
}

void warn_tag(ReadState *st, const xmlChar *name) {
  StreamMgr_print_error(st->streams, "Warning: The tag %s is not valid and will be ignored.\n",
                        text(name));
}

void invalid(ReadState *st, const char *attribute) {
  StreamMgr_print_error(st->streams, "Invalid attribute: %s\n", attribute);
  st->error = true;
}

void missing(ReadState *st, const char *attribute) {
  StreamMgr_print_error(st->streams, "Missing attribute: %s\n", attribute);
  st->error = true;
}

// A probability's text as a number; a text that is not one whole number
// (empty, "abc", "0.1x") is NaN, which the probability check refuses as it
// refuses "nan".
double to_double(const char *s) {
  char *end = nullptr;
  const double d = std::strtod(s, &end);
  // strtod leaves end at the start when it converts nothing, which would otherwise pass for a
  // plain 0.
  if (end == s) return std::nan("");
  while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
  // Trailing blanks were skipped above, so "0.1 " gives 0.1, while "0.1x" stops at the x and gives
  // NaN.
  return *end == '\0' ? d : std::nan("");
}

void start_fm(ReadState *st, const xmlChar **atts) {
  auto fm = std::make_unique<TresselFm>();
  bool has_nominal = false;
  bool bad = false;
  // libxml2 passes attributes as a null-terminated array of name and value pairs, hence the step
  // of 2; the array itself is null for an element without attributes.
  for (int i = 0; atts != nullptr && atts[i] != nullptr; i += 2) {
    const char *name = text(atts[i]);
    const char *value = atts[i + 1] != nullptr ? text(atts[i + 1]) : "";
    if (std::strcmp(name, "name") == 0) {
      fm->name = UStringMgr_find_string(st->strings, value);
    } else if (std::strcmp(name, "nominal_value") == 0) {
      fm->nominal_value = value;
      has_nominal = true;
    } else if (std::strcmp(name, "probability") == 0) {
      fm->probability = to_double(value);
    } else if (std::strcmp(name, "variable") == 0) {
      fm->variable = value;
    } else if (std::strcmp(name, "history") == 0 && value[0] != '\0') {
      string_ptr var = UStringMgr_find_string(st->strings, value);
      fm->history.push_back({"TRUE", var});
      if (fm->name == nullptr || UString_get_text(fm->name)[0] == '\0')
        fm->name = var;
    } else {
      invalid(st, name);
      // The loop goes on after a bad attribute, so one read reports all the invalid ones of this
      // element; the other start handlers return at the first.
      bad = true;
    }
  }
  if (bad)
    return;
  if (fm->name == nullptr)
    return missing(st, "name");
  if (!has_nominal)
    return missing(st, "nominal_value");
  // A second fault mode of one name would get a history variable of its
  // own: two failure variables for one fault.
  if (st->task->fm_by_name.count(fm->name) != 0) {
    StreamMgr_print_error(st->streams, "Error: fault mode \"%s\" is listed twice\n", UString_get_text(fm->name));
    st->error = true;
    return;
  }
  // Taken before the move empties fm. The address stays valid as fms grows, because the vector
  // moves the owning pointers and not the fault modes.
  TresselFm *raw = fm.get();
  st->task->fms.push_back(std::move(fm));
  st->task->fm_by_name[raw->name] = raw;
}

void start_obs(ReadState *st, const xmlChar **atts) {
  if (atts == nullptr || atts[0] == nullptr)
    return missing(st, "name");
  TresselObservable obs;
  bool has_name = false;
  for (int i = 0; atts[i] != nullptr; i += 2) {
    if (!is(atts[i], "name"))
      return invalid(st, text(atts[i]));
    obs.name = atts[i + 1] != nullptr ? text(atts[i + 1]) : "";
    has_name = true;
  }
  if (!has_name)
    return missing(st, "name");
  st->task->observables.push_back(std::move(obs));
}

void start_cc(ReadState *st, const xmlChar **atts) {
  auto cc = std::make_unique<TresselCc>();
  for (int i = 0; atts != nullptr && atts[i] != nullptr; i += 2) {
    const char *value = atts[i + 1] != nullptr ? text(atts[i + 1]) : "";
    if (is(atts[i], "name")) {
      cc->name = UStringMgr_find_string(st->strings, value);
    } else if (is(atts[i], "fm")) {
      cc->fm = UStringMgr_find_string(st->strings, value);
    } else if (is(atts[i], "probability")) {
      cc->probability = to_double(value);
    } else {
      return invalid(st, text(atts[i]));
    }
  }
  if (cc->name == nullptr)
    return missing(st, "name");
  if (cc->fm == nullptr)
    return missing(st, "fm");
  // The raw pointers are stored before the move below leaves cc null. When two causes name the
  // same fm, the map entry is overwritten and the later cause wins, while causes keeps both.
  st->current = cc.get();
  st->task->cc_by_fm[cc->fm] = cc.get();
  st->task->causes.push_back(std::move(cc));
}

void start_cc_mode(ReadState *st, const xmlChar **atts) {
  TresselCcMode mode;
  bool has_low = false;
  bool has_high = false;
  for (int i = 0; atts != nullptr && atts[i] != nullptr; i += 2) {
    const char *name = text(atts[i]);
    const char *value = atts[i + 1] != nullptr ? text(atts[i + 1]) : "";
    if (std::strcmp(name, "name") == 0) {
      mode.name = UStringMgr_find_string(st->strings, value);
      continue;
    }
    const bool low = std::strcmp(name, "low") == 0;
    if (!low && std::strcmp(name, "high") != 0)
      return invalid(st, name);
    // Parsed into a local first, so the mode's fields are written only from text that is a number.
    // A negative number passes here and is caught when the cause ends.
    int number = 0;
    if (Utils_parse_int(value, &number) != 0) {
      StreamMgr_print_error(st->streams, "Number was expected for '%s', got '%s' instead\n", name,
                            value);
      return invalid(st, name);
    }
    (low ? mode.low : mode.high) = number;
    (low ? has_low : has_high) = true;
  }
  if (mode.name == nullptr)
    return missing(st, "name");
  if (!has_low)
    return missing(st, "low");
  if (!has_high)
    return missing(st, "high");
  // A mode outside any cause has nothing to belong to: it is an error of the
  // file, reported like a misplaced attribute set.
  if (st->current == nullptr) {
    StreamMgr_print_error(st->streams, "Error: cc_mode '%s' is not inside a cc element\n",
                          UString_get_text(mode.name));
    // Unlike an unknown tag, which only warns, this makes the whole load fail.
    st->error = true;
    return;
  }
  st->current->modes.push_back(mode);
}

void on_start(void *data, const xmlChar *name, const xmlChar **atts) {
  auto *st = static_cast<ReadState *>(data);
  if (!is_known_tag(name))
    return warn_tag(st, name);
  if (is(name, "fm"))
    return start_fm(st, atts);
  if (is(name, "obs"))
    return start_obs(st, atts);
  if (is(name, "cc"))
    return start_cc(st, atts);
  if (is(name, "cc_mode"))
    return start_cc_mode(st, atts);
}

// Checks the ranges of a cause's modes when the cause closes, since each mode was stored as read.
// The three tests are independent, so one mode can give several messages: low 0 with high -1
// reports the negative high and then low above high. low 3 with high 3 passes.
void on_end(void *data, const xmlChar *name) {
  auto *st = static_cast<ReadState *>(data);
  if (!is_known_tag(name))
    return warn_tag(st, name);
  if (!is(name, "cc") || st->current == nullptr)
    return;
  for (const TresselCcMode &m : st->current->modes) {
    if (m.low < 0) {
      StreamMgr_print_error(st->streams, "Attribute 'low' must be a positive integer: %d\n", m.low);
      st->error = true;
    }
    if (m.high < 0) {
      StreamMgr_print_error(st->streams, "Attribute 'high' must be a positive integer: %d\n",
                            m.high);
      st->error = true;
    }
    if (m.high < m.low) {
      StreamMgr_print_error(st->streams,
                            "Attribute 'low' (%d) must be lesseror equal to <= 'high' (%d)\n",
                            m.low, m.high);
      st->error = true;
    }
  }
  // Ends the cause's scope, so that a later cc_mode outside a cc is reported and not added to this
  // cause.
  st->current = nullptr;
}

// Text content is dropped, as the task's data comes from attributes.
void on_characters(void *, const xmlChar *, int) {}

// Finds the first entry of the variable by address; position, when given, counts from 1. The
// result points into the history vector, so adding an entry to this fault mode can invalidate it.
const TresselHistoryEntry *find_entry(const TresselFm *fm, string_ptr variable, int *position) {
  for (size_t i = 0; i < fm->history.size(); ++i) {
    if (fm->history[i].variable == variable) {
      if (position != nullptr)
        *position = static_cast<int>(i) + 1;
      return &fm->history[i];
    }
  }
  return nullptr;
}

} // namespace

int Tressel_load_task(PellumEnv *env) {
  return TaskReader_load(
      env, "sa_tressel_task_file", "TRESSEL", loaded(), Tressel_free_task,
      [](TresselTask *task, StreamMgr *streams, const char *file) {
        ReadState st{task, streams, PellumEnv_get<UStringMgr>(task->env, ENV_USTRING_MANAGER)};
        if (TaskReader_parse_file(streams, file, &st, on_start, on_end, on_characters) != 0)
          return 1;
        // The document can be well-formed and still carry attribute errors, so both results count.
        // On 1 the caller drops its half-filled task and does not store it.
        return st.error ? 1 : 0;
      });
}

// Destroys the task, so pointers obtained from it, such as fault modes, causes and value texts,
// are dangling afterwards.
int Tressel_free_task() {
  Loaded &l = loaded();
  l.task.reset();
  l.file.clear();
  return 0;
}

TresselTask *Tressel_get_task() { return loaded().task.get(); }

const char *Tressel_get_task_file() {
  const Loaded &l = loaded();
  return l.task != nullptr ? l.file.c_str() : nullptr;
}

// Numbers come from a table rebuilt only when history_revision has moved. With two entries in the
// first fault mode and one in the second, the second's entry gets 2 + 0 + 1 = 3.
int Tressel_get_number_from_history(TresselTask *task, string_ptr variable) {
  string_ptr fm_name = TresselTask_get_var_fm_name(task, variable);
  if (fm_name == nullptr)
    PELLUM_INVALID_CODE(kSource);
  TresselTask::HistoryNumbers &numbers = task->numbers;
  // The table's revision starts at -1 and the task's at 0, so the first call builds it.
  if (numbers.revision != task->history_revision) {
    // Each fault mode's first entry of a variable, counted over the
    // entries of the fault modes before it.
    numbers.by_fm.clear();
    int before = 0;
    for (const auto &fm : task->fms) {
      auto &of_fm = numbers.by_fm[fm->name];
      // emplace does not overwrite, so a variable repeated within a fault mode keeps its first
      // number, while the repeat still takes up a position.
      for (std::size_t i = 0; i < fm->history.size(); ++i)
        of_fm.emplace(fm->history[i].variable, before + static_cast<int>(i) + 1);
      before += static_cast<int>(fm->history.size());
    }
    numbers.revision = task->history_revision;
  }
  const auto fm = numbers.by_fm.find(fm_name);
  if (fm == numbers.by_fm.end()) PELLUM_INVALID_CODE(kSource);
  const auto number = fm->second.find(variable);
  if (number == fm->second.end()) PELLUM_INVALID_CODE(kSource);
  return number->second;
}

// The text belongs to the history entry: copy it before adding history to the same fault mode,
// which may move the entries.
const char *Tressel_get_value_from_history(TresselTask *task, string_ptr variable) {
  TresselFm *fm = TresselTask_get_var_fm(task, variable);
  if (fm == nullptr)
    return nullptr;
  const TresselHistoryEntry *entry = find_entry(fm, variable, nullptr);
  if (entry == nullptr)
    PELLUM_INVALID_CODE(kSource);
  return entry->value.c_str();
}

TresselFm *TresselTask_get_var_fm(TresselTask *task, string_ptr variable) {
  string_ptr fm_name = TresselTask_get_var_fm_name(task, variable);
  return fm_name != nullptr ? TresselTask_get_fm(task, fm_name) : nullptr;
}

// Answers only for variables entered in var_fm. Reading the file does not fill that map, so a
// history variable named there is unknown until it is registered.
string_ptr TresselTask_get_var_fm_name(TresselTask *task, string_ptr variable) {
  if (task == nullptr)
    return nullptr;
  auto it = task->var_fm.find(variable);
  return it != task->var_fm.end() ? it->second : nullptr;
}

const char *TresselTask_get_var_nominal(TresselTask *task, string_ptr variable) {
  TresselFm *fm = TresselTask_get_var_fm(task, variable);
  return fm != nullptr ? fm->nominal_value.c_str() : nullptr;
}

TresselFm *TresselTask_get_fm(TresselTask *task, string_ptr fm_name) {
  if (task == nullptr)
    return nullptr;
  auto it = task->fm_by_name.find(fm_name);
  return it != task->fm_by_name.end() ? it->second : nullptr;
}

const char *TresselTask_get_fm_nominal(TresselTask *task, string_ptr fm_name) {
  TresselFm *fm = TresselTask_get_fm(task, fm_name);
  return fm != nullptr ? fm->nominal_value.c_str() : nullptr;
}

TresselCc *TresselTask_get_common_cause(TresselTask *task, string_ptr fm_name) {
  if (task == nullptr)
    return nullptr;
  auto it = task->cc_by_fm.find(fm_name);
  return it != task->cc_by_fm.end() ? it->second : nullptr;
}

// Returns the value before the increment, so a new task yields 0, 1, 2 and so on.
int TresselTask_next_counter(TresselTask *task) { return task->counter++; }

void TresselTask_add_history_var(TresselTask *task, TresselFm *fm, const char *value,
                                 string_ptr variable) {
  // value is copied into a std::string and must not be null.
  fm->history.push_back({value, variable});
  task->var_fm[variable] = fm->name;
  // Makes the next number query rebuild its table: an entry added to an early fault mode shifts
  // the numbers of the later ones by one.
  ++task->history_revision;
}

// Replaces an earlier mapping of the variable. The revision stays as it is, because no history
// entry is added and the numbers do not change.
void TresselTask_register_var(TresselTask *task, string_ptr variable, string_ptr fm_name) {
  task->var_fm[variable] = fm_name;
}
