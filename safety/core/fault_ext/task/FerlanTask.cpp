// Reading, lookups and life cycle of the loaded Ferlan task.
#include "safety/core/fault_ext/task/FerlanTask.h"

#include <cstring>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "safety/core/fault_ext/task/TaskReader.h"

namespace {

// Loads a Ferlan task through SAX callbacks into one process-wide holder and answers lookups from
// it. Ferlan_load_task hands the callbacks to TaskReader, and on_start turns each fm tag into a
// FerlanFm. The reader leaves every history list empty, so the history lookups find something only
// after entries have been added to the loaded task. Strings returned by the lookups point into
// that task and are invalid once Ferlan_free_task has run.
constexpr char kSource[] = "core/fault_ext/task/FerlanTask";

using Loaded = LoadedTask<FerlanTask>;
Loaded &loaded() {
  static Loaded l;
  return l;
}

// Passed to the callbacks as their user data. Once set, error stays set while parsing goes on, so
// one run reports the problems of all fault modes.
struct ReadState {
  FerlanTask *task;
  StreamMgr *streams;
  bool error = false;
};

const char *text(const xmlChar *s) { return reinterpret_cast<const char *>(s); }
bool is(const xmlChar *name, const char *what) { return std::strcmp(text(name), what) == 0; }
bool is_known_tag(const xmlChar *name) {
  return is(name, "ferlan") || is(name, "fmlist") || is(name, "fm");
}

void on_start(void *data, const xmlChar *name, const xmlChar **atts) {
  auto *st = static_cast<ReadState *>(data);
  // An unknown tag is only a warning and leaves error unset, so the load can still succeed.
  if (!is_known_tag(name)) {
    StreamMgr_print_error(st->streams, "Warning: The tag %s is not valid and will be ignored.\n",
                          text(name));
    return;
  }
  if (!is(name, "fm"))
    return;
  auto fm = std::make_unique<FerlanFm>();
  bool has_name = false;
  bool has_nominal = false;
  // SAX passes attributes as a null-terminated array of alternating names and values, hence the
  // step of two; the array itself is null for a tag without attributes.
  for (int i = 0; atts != nullptr && atts[i] != nullptr; i += 2) {
    const char *value = atts[i + 1] != nullptr ? text(atts[i + 1]) : "";
    if (is(atts[i], "name")) {
      fm->name = value;
      has_name = true;
    } else if (is(atts[i], "nominal_value")) {
      fm->nominal_value = value;
      has_nominal = true;
    } else {
      StreamMgr_print_error(st->streams, "Invalid attribute: %s\n", text(atts[i]));
      st->error = true;
    }
  }
  if (!has_name) {
    StreamMgr_print_error(st->streams, "Missing attribute: name\n");
    st->error = true;
  }
  if (!has_nominal) {
    StreamMgr_print_error(st->streams, "Missing attribute: nominal_value\n");
    st->error = true;
  }
  // An incomplete fault mode is stored too; the error flag is what makes the load report failure.
  st->task->fms.push_back(std::move(fm));
}

void on_end(void *data, const xmlChar *name) {
  auto *st = static_cast<ReadState *>(data);
  if (!is_known_tag(name))
    StreamMgr_print_error(st->streams, "Warning: The tag %s is not valid and will be ignored.\n",
                          text(name));
}

void on_characters(void *, const xmlChar *, int) {}

FerlanTask *task_or_stop() {
  FerlanTask *task = Ferlan_get_task();
  if (task == nullptr)
    PELLUM_INVALID_CODE(kSource);
  return task;
}

// The fault mode holding the history variable and the entry's position among
// all entries (from 1); stops when there is none.
std::pair<const FerlanFm *, const FerlanHistoryEntry *> find_history(const char *variable,
                                                                     int *number) {
  // The count runs on across fault modes: if the first has two entries and the second one, the
  // latter's entry is number 3.
  int n = 0;
  for (const auto &fm : task_or_stop()->fms) {
    for (const FerlanHistoryEntry &e : fm->history) {
      ++n;
      // The null test must come first, because comparing a std::string with a null pointer is
      // undefined.
      if (variable != nullptr && e.variable == variable) {
        if (number != nullptr)
          *number = n;
        return {fm.get(), &e};
      }
    }
  }
  PELLUM_INVALID_CODE(kSource);
}

} // namespace

int Ferlan_load_task(PellumEnv *env) {
  return TaskReader_load(
      env, "sa_ferlan_task_file", "FERLAN", loaded(), Ferlan_free_task,
      [](FerlanTask *task, StreamMgr *streams, const char *file) {
        ReadState st{task, streams};
        if (TaskReader_parse_file(streams, file, &st, on_start, on_end, on_characters) != 0)
          return 1;
        // Well-formed XML can still hold bad fault modes, so the flag is checked besides the
        // parser's status.
        return st.error ? 1 : 0;
      });
}

int Ferlan_free_task() {
  Loaded &l = loaded();
  // Destroys the task with its fault modes; calling this with nothing loaded is harmless.
  l.task.reset();
  l.file.clear();
  return 0;
}

FerlanTask *Ferlan_get_task() { return loaded().task.get(); }

int Ferlan_get_number_from_history(const char *variable) {
  int n = 0;
  find_history(variable, &n);
  return n;
}

const char *Ferlan_get_value_from_history(const char *variable) {
  return find_history(variable, nullptr).second->value.c_str();
}

const char *Ferlan_get_name_from_history(const char *variable) {
  return find_history(variable, nullptr).first->name.c_str();
}

const char *Ferlan_get_nominal_value_from_history(const char *variable) {
  return find_history(variable, nullptr).first->nominal_value.c_str();
}

const char *Ferlan_get_nominal_value_from_fm(const char *fm_name) {
  // Searches fault modes directly, so it works before any history exists. Duplicate names are not
  // rejected on reading, and the first in file order wins.
  for (const auto &fm : task_or_stop()->fms)
    if (fm_name != nullptr && fm->name == fm_name)
      return fm->nominal_value.c_str();
  PELLUM_INVALID_CODE(kSource);
}
