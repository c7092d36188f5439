// The two files only the Yorl front end reads: the TFPG association file
// (identifiers of the fault-propagation graph tied to expressions of the
// Drosk model, grouped by kind) and the system observables file (boolean
// and enumerated observables of the system), with the two option values
// (sampling rate, timed variable) that travel with them.
//
// The readers reuse the task-file push-parser frame; faults of a file are
// all reported and the read fails at its end. The writers escape every
// text and write what their reader reads back: an association carries its
// kind as a "type" attribute (which the reader takes when the association
// stands in no kind list), enumeration values are joined by ", ".
#include <cstring>
#include <type_traits>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/fault_ext/task/TaskReader.h"
#include "safety/core/synth/specfiles/SpecFiles.h"

namespace {

// Reads two small XML files into records, loads them and two plain option values into the holder,
// and prints all four back. A load function takes the file name from its option, and the shared
// read function resets one static parse state and runs the parser with the start and end callbacks
// of that file. The callbacks append to the record through that state and note errors in it, which
// read turns into the return value. As the state is shared, one read must finish before the next
// begins.
struct YorlParseState {
  StreamMgr* streams = nullptr;
  bool error = false;
  SpecTfpgAssocFile* assocs = nullptr;
  SpecSysObsFile* observables = nullptr;
  // Which kind list the parser is inside: set by the list's opening tag, cleared by its closing
  // tag, and read for each association in between.
  bool in_failure_modes = false, in_monitored = false, in_unmonitored = false, in_tfpg_modes = false;
};

YorlParseState& yorl_state() {
  static YorlParseState state;
  return state;
}

const char* text_of(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// Notes the error and returns, so parsing goes on and later errors are reported too. Messages
// without a placeholder leave arg null and unused.
void fault(YorlParseState& st, const char* fmt, const char* arg = nullptr) {
  StreamMgr_print_error(st.streams, fmt, arg);
  st.error = true;
}

// Both files carry their data in attributes, so text between the tags is dropped.
void ignore_characters(void* /*data*/, const xmlChar* /*ch*/, int /*len*/) {}

// The same four words are assigned in assoc_start and written out as the type attribute. A word
// changed in one place only would make a written file fail to read back.
constexpr const char* kKinds[] = {"FailureMode", "MonitoredDiscr", "UnmonitoredDiscr", "TfpgMode"};

bool is_kind(const std::string& text) {
  for (const char* k : kKinds) {
    if (text == k) return true;
  }
  return false;
}

// Shared by the opening and closing callbacks, so both act on the same flag. Null means the tag is
// not a kind list.
bool* list_flag(YorlParseState& st, const char* name) {
  if (std::strcmp(name, "failureModes") == 0) return &st.in_failure_modes;
  if (std::strcmp(name, "monitoredDiscrepancies") == 0) return &st.in_monitored;
  if (std::strcmp(name, "unmonitoredDiscrepancies") == 0) return &st.in_unmonitored;
  if (std::strcmp(name, "tfpgModes") == 0) return &st.in_tfpg_modes;
  return nullptr;
}

void assoc_start(void* data, const xmlChar* name, const xmlChar** atts) {
  auto& st = *static_cast<YorlParseState*>(data);
  const char* n = text_of(name);
  if (bool* flag = list_flag(st, n)) {
    *flag = true;
    return;
  }
  if (std::strcmp(n, "associations") == 0) return;
  if (std::strcmp(n, "assoc") != 0) {
    // An unknown tag only draws a warning: the error flag stays clear and the read can still
    // succeed.
    StreamMgr_print_error(st.streams, "Warning: The tag %s is not valid and will be ignored.\n", n);
    return;
  }
  SpecTfpgAssoc a;
  SpecText type;
  // libxml2 passes names and values in turn, ended by a null name, and a null array for an element
  // without attributes.
  for (const xmlChar** p = atts; p != nullptr && p[0] != nullptr; p += 2) {
    const char* attr = text_of(p[0]);
    const std::string value = p[1] != nullptr ? text_of(p[1]) : "";
    if (std::strcmp(attr, "id") == 0) {
      a.id = value;
    } else if (std::strcmp(attr, "expr") == 0) {
      a.expr = value;
    } else if (std::strcmp(attr, "type") == 0 && is_kind(value)) {
      type = value;
    } else {
      fault(st, "Invalid attribute: %s\n", attr);
    }
  }
  // The enclosing list decides the kind and overrides a type attribute. Only an association
  // outside the four lists depends on its own type.
  if (st.in_failure_modes) {
    a.kind = "FailureMode";
  } else if (st.in_monitored) {
    a.kind = "MonitoredDiscr";
  } else if (st.in_unmonitored) {
    a.kind = "UnmonitoredDiscr";
  } else if (st.in_tfpg_modes) {
    a.kind = "TfpgMode";
  } else {
    a.kind = type;
  }
  if (!a.id.has_value()) fault(st, "Missing attribute: id\n");
  if (!a.expr.has_value()) fault(st, "Missing attribute: expr\n");
  if (!a.kind.has_value()) fault(st, "Missing attribute: type\n");
  // Appended even after an error, so the record can hold incomplete entries when the read returns
  // 1; load then deletes the whole record.
  st.assocs->assocs.push_back(a);
}

void assoc_end(void* data, const xmlChar* name) {
  auto& st = *static_cast<YorlParseState*>(data);
  if (bool* flag = list_flag(st, text_of(name))) *flag = false;
}

// The values of "enum(a, b, c)" after its opening; false when the closing
// parenthesis is missing.
bool split_enum(const std::string& text, std::vector<std::string>* values) {
  // For "enum(a, b)" the scan starts at 5, finds the separator at 6 and stores "a", moves to 8,
  // finds the parenthesis at 9 and stores "b". The text "enum()" gives one empty value.
  std::size_t at = std::strlen("enum(");
  while (true) {
    // The separator is a comma followed by a blank; "enum(a,b)" therefore gives the single value
    // "a,b".
    const std::size_t sep = text.find(", ", at);
    if (sep == std::string::npos) break;
    values->push_back(text.substr(at, sep - at));
    at = sep + 2;
  }
  const std::size_t close = text.find(')', at);
  if (close == std::string::npos) return false;
  values->push_back(text.substr(at, close - at));
  return true;
}

void obs_start(void* data, const xmlChar* name, const xmlChar** atts) {
  auto& st = *static_cast<YorlParseState*>(data);
  const char* n = text_of(name);
  if (std::strcmp(n, "obslist") == 0) return;
  if (std::strcmp(n, "obs") != 0) {
    StreamMgr_print_error(st.streams, "Warning: The opening tag %s is not valid and will be ignored.\n", n);
    return;
  }
  SpecSysObservable o;
  for (const xmlChar** p = atts; p != nullptr && p[0] != nullptr; p += 2) {
    const char* attr = text_of(p[0]);
    const std::string value = p[1] != nullptr ? text_of(p[1]) : "";
    if (std::strcmp(attr, "name") == 0) {
      o.name = value;
    } else if (std::strcmp(attr, "type") == 0) {
      if (value == "bool") {
        // Only the exact word "bool" matches here, while an enumeration is recognised by its
        // opening "enum(".
        o.type = "bool";
      } else if (value.rfind("enum(", 0) == 0) {
        // Set before the values are split, so a missing parenthesis is not reported a second time
        // as a missing type.
        o.type = "enum";
        if (!split_enum(value, &o.values)) {
          // The file is refused: its observable has no closing parenthesis.
          StreamMgr_print_error(st.streams, "Internal error.");
          StreamMgr_print_error(st.streams, "\n");
          st.error = true;
        }
      } else {
        std::fputs("Unsupported type.", stdout);
        std::fflush(stdout);
        st.error = true;
        // Keeping the refused text stops the missing-type message from following; the error flag
        // already fails the read.
        o.type = value;
      }
    } else {
      fault(st, "Invalid attribute: %s\n", attr);
    }
  }
  if (!o.name.has_value()) fault(st, "Missing attribute: name\n");
  if (!o.type.has_value()) fault(st, "Missing attribute: type\n");
  st.observables->observables.push_back(o);
}

// Nothing needs closing here, as obs_start stores the whole observable. An unknown element draws
// one warning at its opening tag and another at its closing tag.
void obs_end(void* data, const xmlChar* name) {
  auto& st = *static_cast<YorlParseState*>(data);
  const char* n = text_of(name);
  if (std::strcmp(n, "obslist") != 0 && std::strcmp(n, "obs") != 0) {
    StreamMgr_print_error(st.streams, "Warning: The closing tag %s is not valid and will be ignored.\n", n);
  }
}

template <class Record>
int read(Record* record, const char* path, startElementSAXFunc start, endElementSAXFunc end) {
  YorlParseState& st = yorl_state();
  // The state outlives each read, so without this reset an old error or an open list flag would
  // carry over into the next file.
  st = YorlParseState();
  st.streams = PellumEnv_get<StreamMgr>(record->env, ENV_STREAM_MANAGER);
  // Only the pointer for this record type is set, so the callbacks passed in must belong to the
  // same type: each appends through its own pointer without a null check.
  if constexpr (std::is_same_v<Record, SpecTfpgAssocFile>) {
    st.assocs = record;
  } else {
    st.observables = record;
  }
  // A failure of the parse itself ends here, without the summary message below.
  if (TaskReader_parse_file(st.streams, path, &st, start, end, ignore_characters) != 0) return 1;
  if constexpr (std::is_same_v<Record, SpecSysObsFile>) {
    // A file that is well formed XML but holds a faulty observable.
    if (st.error) StreamMgr_print_error(st.streams, "Error: could not properly parse the system observables file\n");
  }
  return st.error ? 1 : 0;
}

// Null stands both for an option that is not registered and for one without a value; callers
// report either as not set.
const char* option_text(PellumEnv* env, const char* option) {
  OptsHandler* opts = opt_handler(env);
  if (!OptsHandler_is_option_registered(opts, option)) return nullptr;
  return OptsHandler_get_string_option_value(opts, option);
}

// The file named by the option into the slot (kept when already loaded
// under that name); 0 or 1.
template <class Record, class Parse>
int load(PellumEnv* env, const char* option, const char* kind, Record*& slot, std::string& file, Parse parse) {
  const char* name = option_text(env, option);
  if (name == nullptr) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "Warning: YORL %s file not set\n", kind);
    return 1;
  }
  // Only the name is compared, so a file changed on disk under the same name is not read again
  // until the slot is emptied or the option names another file.
  if (slot != nullptr && file == name) return 0;
  auto* record = new Record();
  record->env = env;
  // The new file goes into a separate record first. If it fails, the slot and its file name keep
  // the earlier load.
  if (parse(record, name) != 0) {
    delete record;
    return 1;
  }
  // The slot owns its record, so the old one is freed once the new one has been read without
  // error.
  delete slot;
  slot = record;
  file = name;
  return 0;
}

// Without a value the slot keeps what it held before. The text is stored as given, with no check
// that a sampling rate is a number.
int load_value(PellumEnv* env, const char* option, const char* what, SpecText* slot) {
  const char* value = option_text(env, option);
  if (value == nullptr) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "Warning: YORL %s value not set\n", what);
    return 1;
  }
  *slot = std::string(value);
  return 0;
}

}  // namespace

int YORL_parse_tfpg_assoc_file(SpecTfpgAssocFile* holder, const char* path) {
  return read(holder, path, assoc_start, assoc_end);
}

int YORL_parse_sys_obs_file(SpecSysObsFile* holder, const char* path) { return read(holder, path, obs_start, obs_end); }

int YORL_load_tfpg_assoc_file(PellumEnv* env, YorlSpecification* holder) {
  return load(env, "synth_yorl_tfpg_assoc_file", "tfpg_assoc", holder->tfpg_assoc, holder->tfpg_assoc_file,
              YORL_parse_tfpg_assoc_file);
}

int YORL_load_sys_obs_file(PellumEnv* env, YorlSpecification* holder) {
  return load(env, "synth_yorl_sys_obs", "sys_obs", holder->sys_obs, holder->sys_obs_file, YORL_parse_sys_obs_file);
}

int YORL_load_sampling_rate(PellumEnv* env, YorlSpecification* holder) {
  return load_value(env, "synth_yorl_sampling_rate", "sampling rate", &holder->sampling_rate);
}

int YORL_load_timed_var(PellumEnv* env, YorlSpecification* holder) {
  return load_value(env, "synth_yorl_timed_var", "timed var", &holder->timed_var);
}

void YORL_print_tfpg_assoc_file(PellumEnv* /*env*/, const YorlSpecification* holder, std::FILE* out) {
  std::fprintf(out, "<?xml version='1.0' encoding='UTF-8'?>\n<associations>\n");
  // With nothing loaded the root element is still written, giving well-formed XML with no
  // associations.
  if (holder->tfpg_assoc != nullptr) {
    for (const SpecTfpgAssoc& a : holder->tfpg_assoc->assocs) {
      // Associations are written directly under the root, outside any kind list, so the type
      // attribute is what carries the kind back to the reader.
      std::fprintf(out, "    <assoc id=\"%s\" expr=\"%s\" type=\"%s\"/>\n",
                   spec_escape_xml(a.id.value_or("")).c_str(), spec_escape_xml(a.expr.value_or("")).c_str(),
                   spec_escape_xml(a.kind.value_or("")).c_str());
    }
  }
  std::fprintf(out, "</associations>\n");
}

void YORL_print_sys_obs_file(PellumEnv* /*env*/, const YorlSpecification* holder, std::FILE* out) {
  std::fprintf(out, "<?xml version='1.0' encoding='UTF-8'?>\n<obslist>\n");
  if (holder->sys_obs != nullptr) {
    for (const SpecSysObservable& o : holder->sys_obs->observables) {
      const std::string name = spec_escape_xml(o.name.value_or(""));
      // Anything but an enumeration is written with its type text alone; a missing type becomes an
      // empty attribute.
      if (o.type.value_or("") != "enum") {
        std::fprintf(out, "    <obs name=\"%s\" type=\"%s\"/>\n", name.c_str(), spec_escape_xml(o.type.value_or("")).c_str());
        continue;
      }
      std::string values;
      // Joined with the separator that split_enum looks for: the values "a" and "b" become "a, b"
      // and are written as "enum(a, b)".
      for (std::size_t i = 0; i < o.values.size(); ++i) values += (i > 0 ? ", " : "") + o.values[i];
      std::fprintf(out, "    <obs name=\"%s\" type=\"enum(%s)\"/>\n", name.c_str(), spec_escape_xml(values).c_str());
    }
  }
  std::fprintf(out, "</obslist>\n");
}

// Prints a line for a person to read, not XML, so the text is not escaped; a value that was never
// loaded shows as empty.
void YORL_print_sampling_rate(PellumEnv* /*env*/, const YorlSpecification* holder, std::FILE* out) {
  std::fprintf(out, "\nSampling rate value: %s\n\n", holder->sampling_rate.value_or("").c_str());
}

void YORL_print_timed_var(PellumEnv* /*env*/, const YorlSpecification* holder, std::FILE* out) {
  std::fprintf(out, "\nTimed var value: %s\n\n", holder->timed_var.value_or("").c_str());
}
