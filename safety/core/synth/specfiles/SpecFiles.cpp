// Readers and writers of the task, mission and FDIR-specification files of
// the two synthesis front ends.
//
// Each reader is a SAX reader over libxml2's push parser: an element is
// recognised by its name alone (a name the file kind does not know is
// warned about and ignored, its children still read), the text of a leaf
// element is the character data since the latest start tag, and records are
// filled through "current record" slots of the package's parsing state that
// the end tags append to their parents. Nesting is not checked, so a field
// outside its parent lands in a current record of its kind (never in a
// missing one).
#include "safety/core/synth/specfiles/SpecFiles.h"

#include <libxml/parser.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/Node.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "safety/core/fault_ext/task/TaskReader.h"

namespace {

// Moves specification data between XML files and the records of a holder kept in the environment
// for each package. The load functions look up the file name in an option, give a new record to
// the matching parse function and put it in the holder only when reading succeeded. The three
// parse functions run through read_file with a pair of start and end handlers and share one static
// state per package, so the files of one package are read one at a time. The print functions write
// the held records back in tags the handlers know, escaping text values on the way.
constexpr const char* kSource = "core/synth/specfiles/SpecFiles";

// The parsing state of one package.
struct ParseState {
  StreamMgr* streams = nullptr;
  // Decides which root name and which FDIR tags are known; the parse functions set it before the
  // parser runs.
  SpecPackage package = SpecPackage::kPlenix;
  // Set by report and not cleared until the next file, so one bad attribute makes the whole read
  // fail.
  bool error = false;
  std::string text;
  // Points at the SpecTask, SpecMission or SpecFdirSpec being filled. The handlers cast it back
  // unchecked, so each handler pair must go with its own record type.
  void* record = nullptr;
  // mission
  bool in_phases = false, in_phase = false, in_op_modes = false, in_op_mode = false, in_configurations = false,
       in_combinations = false;
  SpecConfiguration configuration;
  SpecPhaseOpModeCombination combination;
  // FDIR specification
  bool in_fd_patterns = false, in_fr_patterns = false, in_conditions = false, skip_fd_table = false;
  bool in_fdir_controllables = false, in_system_controllables = false;
  SpecTarget target;
  SpecFdPattern fd_pattern;
  SpecFrPattern fr_pattern;
  SpecFdTableAlarm alarm;
  // Also takes the parameters met outside the pattern lists.
  SpecCondition condition;
  SpecParameter parameter;
  SpecFrTableAlarm fr_alarm;
  SpecRecoveryTarget recovery_target;
  SpecRestrictionPhase restriction_phase;
};

// Each package has a static state of its own, so reading for one does not disturb the other. Two
// reads for the same package would share the record slot and the flags and must not overlap.
ParseState& state_of(SpecPackage p) {
  static ParseState states[2];
  return states[p == SpecPackage::kPlenix ? 0 : 1];
}

const char* package_name(SpecPackage p) { return p == SpecPackage::kPlenix ? "PLENIX" : "YORL"; }
// option_value completes this to the full option name, such as synth_yorl_mission_file.
const char* option_prefix(SpecPackage p) { return p == SpecPackage::kPlenix ? "synth_plenix_" : "synth_yorl_"; }
bool is_yorl(const ParseState& st) { return st.package == SpecPackage::kYorl; }

const char* text_of(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// Leaves st.error alone, so an unknown tag costs a warning but does not make the read fail. The
// start and end handlers both look the name up, so an unknown element is named twice.
void warn_tag(ParseState& st, const xmlChar* name) {
  StreamMgr_print_error(st.streams, "Warning: The tag %s is not valid and will be ignored.\n", text_of(name));
}

// Parsing goes on after a report, so a single pass can list several problems. fmt may hold at most
// two %s marks, filled by a and then b.
void report(ParseState& st, const char* fmt, const char* a = nullptr, const char* b = nullptr) {
  StreamMgr_print_error(st.streams, fmt, a, b);
  st.error = true;
}

// ---- attributes ----
enum class AttrKind { kText, kInt, kFlag };
// One expected attribute and the place its value goes to. The text kind uses the text pointer, the
// integer and flag kinds use number, and the other pointer stays null, so a kind paired with the
// wrong pointer would write through null.
struct Attr {
  const char* name;
  AttrKind kind;
  SpecText* text = nullptr;
  int* number = nullptr;
  bool seen = false;
};

// Reads a leading decimal number: "12" gives 12, while text that does not begin with a number
// gives 0 and raises no error.
int to_int(const char* s) { return static_cast<int>(std::strtol(s, nullptr, 10)); }

// Stores the listed attributes; false when the element has no attributes.
bool take_attributes(ParseState& st, const xmlChar** atts, std::initializer_list<Attr*> attrs) {
  // The parser passes null, not an empty array, for an element without attributes. Callers that
  // expect two attributes use the false result to print one joint message.
  if (atts == nullptr) return false;
  // The array alternates names and values and ends with a null name, hence the step of two.
  for (const xmlChar** a = atts; a[0] != nullptr; a += 2) {
    const char* name = text_of(a[0]);
    const char* value = a[1] != nullptr ? text_of(a[1]) : "";
    Attr* match = nullptr;
    for (Attr* x : attrs) {
      if (std::strcmp(x->name, name) == 0) match = x;
    }
    if (match == nullptr) {
      // An unlisted attribute makes the read fail, unlike an unknown tag, but the remaining
      // attributes are still taken.
      report(st, "Invalid attribute: %s\n", name);
      continue;
    }
    match->seen = true;
    switch (match->kind) {
      case AttrKind::kText: *match->text = value; break;
      case AttrKind::kInt: *match->number = to_int(value); break;
      case AttrKind::kFlag:
        if (std::strcmp(value, "True") == 0) {
          *match->number = 1;
        } else if (std::strcmp(value, "False") == 0) {
          *match->number = 0;
        } else {
          // An unknown flag text yields -1, the same mark as an absent attribute. With
          // enabled="yes" on a monitor, the value is reported here and required then reports the
          // attribute as missing too.
          report(st, "Invalid value %s for attribute: %s\n", value, name);
          *match->number = -1;
        }
        break;
    }
  }
  return true;
}

// Judges by the target field, not by what was parsed, so the field must start out as -1 or as an
// empty optional. An integer attribute given as -1 therefore counts as missing.
bool attr_missing(const Attr& a) {
  switch (a.kind) {
    case AttrKind::kText: return !a.text->has_value();
    case AttrKind::kInt:
    case AttrKind::kFlag: return *a.number == -1;
  }
  return true;
}

// One required attribute with its missing message.
void required(ParseState& st, const xmlChar** atts, Attr a) {
  // The result can be ignored: without attributes the field keeps its starting value, and the
  // check below reports it.
  take_attributes(st, atts, {&a});
  if (attr_missing(a)) report(st, "Missing attribute: %s\n", a.name);
}

std::string current_text(const ParseState& st) { return st.text; }

// ---- the reading frame ----
void on_characters(void* data, const xmlChar* ch, int len) {
  auto& st = *static_cast<ParseState*>(data);
  // The parser may deliver the text of one element in several pieces, for instance around an
  // entity, so each piece is appended. A piece has no terminating zero; len gives its size in
  // bytes.
  st.text.append(reinterpret_cast<const char*>(ch), static_cast<std::size_t>(len));
}

// Reads the file into the record; a file that cannot be read or parsed
// leaves the record empty.
template <class Record>
int read_file(ParseState& st, Record* record, const char* path, startElementSAXFunc start, endElementSAXFunc end) {
  // The environment is taken from the record, so callers must set record->env before the call.
  st.streams = PellumEnv_get<StreamMgr>(record->env, ENV_STREAM_MANAGER);
  st.record = record;
  st.error = false;
  st.text.clear();
  if (TaskReader_parse_file(st.streams, path, &st, start, end, on_characters) != 0) {
    // Carried across the reset, because assigning a default record would lose the environment.
    PellumEnv* env = record->env;
    *record = Record();
    record->env = env;
    return 1;
  }
  // After reported errors the record keeps whatever was read. Only the return value tells the
  // caller to discard it, as load does.
  return st.error ? 1 : 0;
}

// ---- task files ----
void task_start(void* data, const xmlChar* name, const xmlChar** atts) {
  auto& st = *static_cast<ParseState*>(data);
  st.text.clear();
  auto* task = static_cast<SpecTask*>(st.record);
  const char* n = text_of(name);
  // The root is the only task tag that depends on the package. A file with the other package's
  // root still has its lists read, after a warning.
  const char* root = is_yorl(st) ? "yorl" : "plenix";
  if (std::strcmp(n, "fm") == 0) {
    SpecFailureMode fm;
    Attr a{"name", AttrKind::kText, &fm.name};
    Attr b{"nominal_value", AttrKind::kText, &fm.nominal_value};
    if (!take_attributes(st, atts, {&a, &b})) {
      report(st, "Missing attributes: name, nominal value\n");
    } else {
      if (attr_missing(a)) report(st, "Missing attribute: name\n");
      if (attr_missing(b)) report(st, "Missing attribute: nominal_value\n");
    }
    // Added even when an attribute was missing; the error flag already makes the read fail.
    task->failure_modes.push_back(fm);
  } else if (std::strcmp(n, "obs") == 0 || std::strcmp(n, "alarm") == 0) {
    SpecText value;
    // Both tags have the same shape, and the first letter then picks the list: obs goes to
    // observables, alarm to alarms.
    required(st, atts, Attr{"name", AttrKind::kText, &value});
    (n[0] == 'o' ? task->observables : task->alarms).push_back(value);
  } else if (std::strcmp(n, "event") == 0) {
    SpecEvent ev;
    SpecText type;
    Attr a{"name", AttrKind::kText, &ev.name};
    Attr b{"type", AttrKind::kText, &type};
    const bool any = take_attributes(st, atts, {&a, &b});
    // Only IN and OUT in capitals are accepted, stored as 0 and 1. Other text leaves the direction
    // at its starting value, so type="in" is reported as invalid here and, with a starting value
    // of -1, as missing below.
    if (type.has_value()) {
      if (*type == "IN") {
        ev.direction = 0;
      } else if (*type == "OUT") {
        ev.direction = 1;
      } else {
        report(st, "Invalid value %s for attribute: %s\n", type->c_str(), "type");
      }
    }
    if (!any) {
      report(st, "Missing attributes: name, type\n");
    } else {
      if (attr_missing(a)) report(st, "Missing attribute: name\n");
      if (ev.direction == -1) report(st, "Missing attribute: type\n");
    }
    // Events whose name contains this fixed text are announced and left out without failing the
    // read. The test comes after the attribute checks, so a bad type on such an event still counts
    // as an error.
    if (ev.name.has_value() && ev.name->find("sc__errorSubcomponent.event__resetEvent") != std::string::npos) {
      StreamMgr_print_error(st.streams, "Skipping reset event: %s.\n", ev.name->c_str());
    } else {
      task->events.push_back(ev);
    }
  } else if (std::strcmp(n, root) != 0 && std::strcmp(n, "fmlist") != 0 && std::strcmp(n, "obslist") != 0 &&
             std::strcmp(n, "alarmlist") != 0 && std::strcmp(n, "eventlist") != 0) {
    warn_tag(st, name);
  }
}

// Task data sits entirely in attributes, so nothing is stored at an end tag, and the list serves
// only to warn about unknown names. It must be kept in step with the names task_start accepts.
void task_end(void* data, const xmlChar* name) {
  auto& st = *static_cast<ParseState*>(data);
  const char* root = is_yorl(st) ? "yorl" : "plenix";
  for (const char* known : {root, "fmlist", "fm", "obslist", "obs", "alarmlist", "alarm", "eventlist", "event"}) {
    if (std::strcmp(text_of(name), known) == 0) return;
  }
  warn_tag(st, name);
}

// ---- mission files ----
constexpr const char* kMissionTags[] = {"mission",        "phasesList",      "phase",
                                        "name",           "opModesList",     "opMode",
                                        "configurationsList", "configuration", "configurationId",
                                        "spacecraft",     "phaseOpModeCombinationsList", "phaseOpModeCombination",
                                        "definition"};

// The position in kMissionTags is the case number used by both mission handlers, so inserting or
// moving a name there shifts the meaning of their cases. For example, name is 3 and
// configurationId is 8.
int mission_index(const xmlChar* name) {
  for (int i = 0; i < static_cast<int>(std::size(kMissionTags)); ++i) {
    if (std::strcmp(text_of(name), kMissionTags[i]) == 0) return i;
  }
  return -1;
}

void mission_start(void* data, const xmlChar* name, const xmlChar** /*atts*/) {
  auto& st = *static_cast<ParseState*>(data);
  st.text.clear();
  switch (mission_index(name)) {
    case -1: warn_tag(st, name); break;
    case 1: st.in_phases = true; break;
    case 2: st.in_phase = true; break;
    case 4: st.in_op_modes = true; break;
    case 5: st.in_op_mode = true; break;
    case 6: st.in_configurations = true; break;
    // Starting from a fresh record keeps an absent field from inheriting the value of the previous
    // configuration.
    case 7: st.configuration = SpecConfiguration(); break;
    case 10: st.in_combinations = true; break;
    case 11: st.combination = SpecPhaseOpModeCombination(); break;
    // Leaf tags such as name and definition need no preparation beyond the cleared text.
    default: break;
  }
}

void mission_end(void* data, const xmlChar* name) {
  auto& st = *static_cast<ParseState*>(data);
  auto* m = static_cast<SpecMission*>(st.record);
  const std::string text = current_text(st);
  switch (mission_index(name)) {
    case -1: warn_tag(st, name); break;
    case 1: st.in_phases = false; break;
    case 2: st.in_phase = false; break;
    case 3:
      // One name tag serves phases, modes, configurations and combinations, so the open lists
      // route it and the order of the tests matters. A configuration holds an opModesList of its
      // own, so in_op_modes is true inside it as well; testing in_configurations first keeps its
      // modes out of the mission-wide list.
      if (st.in_combinations) {
        // A combination holds both a phase and an opMode with a name, and the element still open
        // tells the two apart.
        if (st.in_op_mode) {
          st.combination.op_mode = text;
        } else if (st.in_phase) {
          st.combination.phase = text;
        }
      } else if (st.in_configurations) {
        st.configuration.op_modes.push_back(text);
      } else if (st.in_op_modes) {
        m->op_modes.push_back(text);
      } else if (st.in_phases) {
        m->phases.push_back(text);
      }
      break;
    case 4: st.in_op_modes = false; break;
    case 5: st.in_op_mode = false; break;
    case 6: st.in_configurations = false; break;
    case 7: m->configurations.push_back(st.configuration); break;
    case 8: st.configuration.id = text; break;
    case 9: st.configuration.spacecraft = text; break;
    case 10: st.in_combinations = false; break;
    case 11: m->combinations.push_back(st.combination); break;
    case 12: st.combination.definition = text; break;
    default: break;
  }
}

// ---- FDIR specification files ----
enum FdirTag {
  // The values count up from 0, so none collides with the -1 that fdir_tag returns for an unknown
  // name.
  T_ROOT, T_TARGETS, T_TARGET, T_TARGET_ID, T_SPACECRAFT, T_FD_PATTERNS, T_FD_PATTERN, T_FDIR_CTRLS, T_SYS_CTRLS,
  T_CONTROLLABLE, T_CONTROLLABLE_ID, T_FR_PATTERNS, T_FR_PATTERN, T_RESTRICTION, T_FD_ARCH, T_FR_ARCH, T_FD_TABLE,
  T_FD_ALARM, T_MONITOR, T_COMPONENT, T_FAULT, T_OBSERVABLE, T_ERROR_STATE, T_FAILURE_MODE, T_CONDITIONS,
  T_CONDITION, T_PARAMETERS, T_PARAMETER, T_PREDEFINED_ALARM, T_FR_TABLE, T_FR_ALARM, T_RECOVERY_TARGET, T_PHASE,
  T_OP_MODE, T_SEVERITY, T_TARGET_MODE, T_TARGET_CONFIGURATION, T_TARGET_CONSTRAINTS, T_ACTIONS, T_ACTION,
  T_PREDEFINED_RECOVERY, T_RELATED_TFPG, T_TFPG_NAME
};

// Ties one XML name to its tag value and to the packages that accept it.
struct FdirTagName {
  const char* name;
  FdirTag tag;
  bool plenix;
  bool yorl;
};

// A new element needs a row here as well as its cases in the handlers; without the row it is
// treated as unknown. A name valid for one package only has the other flag false.
constexpr FdirTagName kFdirTags[] = {
    {"fdirSpecification", T_ROOT, true, true},
    {"targetsList", T_TARGETS, true, true},
    {"target", T_TARGET, true, true},
    {"targetId", T_TARGET_ID, true, true},
    {"spacecraft", T_SPACECRAFT, true, true},
    {"fdPatternsList", T_FD_PATTERNS, true, false},
    {"fdPattern", T_FD_PATTERN, true, false},
    {"fdirControllablesList", T_FDIR_CTRLS, false, true},
    {"systemControllablesList", T_SYS_CTRLS, false, true},
    {"controllable", T_CONTROLLABLE, false, true},
    {"controllableId", T_CONTROLLABLE_ID, false, true},
    {"frPatternsList", T_FR_PATTERNS, true, true},
    {"frPattern", T_FR_PATTERN, true, true},
    {"restriction", T_RESTRICTION, true, true},
    {"fdFidArchitecture", T_FD_ARCH, true, true},
    {"fisFrArchitecture", T_FR_ARCH, true, true},
    {"fdTable", T_FD_TABLE, true, true},
    {"fdTableAlarm", T_FD_ALARM, true, true},
    {"monitor", T_MONITOR, true, true},
    {"component", T_COMPONENT, true, true},
    {"fault", T_FAULT, true, false},
    {"observable", T_OBSERVABLE, true, false},
    {"errorState", T_ERROR_STATE, false, true},
    {"failureMode", T_FAILURE_MODE, false, true},
    {"conditionsList", T_CONDITIONS, true, true},
    {"condition", T_CONDITION, true, true},
    {"parametersList", T_PARAMETERS, true, true},
    {"parameter", T_PARAMETER, true, true},
    {"predefinedAlarm", T_PREDEFINED_ALARM, true, true},
    {"frTable", T_FR_TABLE, true, true},
    {"frTableAlarm", T_FR_ALARM, true, true},
    {"recoveryTarget", T_RECOVERY_TARGET, true, true},
    {"phase", T_PHASE, true, true},
    {"opMode", T_OP_MODE, true, true},
    {"severity", T_SEVERITY, true, true},
    {"targetMode", T_TARGET_MODE, true, true},
    {"targetConfiguration", T_TARGET_CONFIGURATION, true, true},
    {"targetConstraints", T_TARGET_CONSTRAINTS, true, true},
    {"recoveryActionsList", T_ACTIONS, true, true},
    {"recoveryAction", T_ACTION, true, true},
    {"predefinedRecovery", T_PREDEFINED_RECOVERY, true, true},
    {"relatedTfpg", T_RELATED_TFPG, false, true},
    {"tfpgName", T_TFPG_NAME, false, true},
};

// A name known only to the other package gives -1 as well. An fdPattern in a YORL file is warned
// about, for example, yet the parameter elements below it are still handled.
int fdir_tag(const ParseState& st, const xmlChar* name) {
  for (const FdirTagName& t : kFdirTags) {
    if (std::strcmp(t.name, text_of(name)) == 0 && (is_yorl(st) ? t.yorl : t.plenix)) return t.tag;
  }
  return -1;
}

void fdir_start(void* data, const xmlChar* name, const xmlChar** atts) {
  auto& st = *static_cast<ParseState*>(data);
  st.text.clear();
  switch (fdir_tag(st, name)) {
    case -1: warn_tag(st, name); break;
    case T_TARGET: st.target = SpecTarget(); break;
    case T_FD_PATTERNS: st.in_fd_patterns = true; break;
    case T_FDIR_CTRLS: st.in_fdir_controllables = true; break;
    case T_SYS_CTRLS: st.in_system_controllables = true; break;
    case T_FD_PATTERN:
      st.fd_pattern = SpecFdPattern();
      // The record is reset before the attribute is read, because the check in required looks at
      // the field itself and would take a value left from the previous pattern as given.
      required(st, atts, Attr{"type", AttrKind::kInt, nullptr, &st.fd_pattern.type});
      break;
    case T_FR_PATTERNS: st.in_fr_patterns = true; break;
    case T_FR_PATTERN:
      st.fr_pattern = SpecFrPattern();
      required(st, atts, Attr{"type", AttrKind::kInt, nullptr, &st.fr_pattern.type});
      break;
    case T_FD_ALARM:
      st.alarm = SpecFdTableAlarm();
      required(st, atts, Attr{"name", AttrKind::kText, &st.alarm.name});
      break;
    // A monitor has no record of its own: the flag goes into the alarm that the enclosing
    // fdTableAlarm has just reset.
    case T_MONITOR: required(st, atts, Attr{"enabled", AttrKind::kFlag, nullptr, &st.alarm.enabled}); break;
    case T_CONDITIONS:
      // The flag only serves to route the observable tag, which YORL does not have.
      if (!is_yorl(st)) st.in_conditions = true;
      break;
    case T_CONDITION:
      st.condition = SpecCondition();
      required(st, atts, Attr{"type", AttrKind::kInt, nullptr, &st.condition.type});
      break;
    case T_PARAMETER:
      st.parameter = SpecParameter();
      required(st, atts, Attr{"number", AttrKind::kInt, nullptr, &st.parameter.number});
      break;
    case T_PREDEFINED_ALARM:
      required(st, atts, Attr{"notDIAG", AttrKind::kFlag, nullptr, &st.alarm.not_diag});
      break;
    case T_FR_ALARM: {
      st.fr_alarm = SpecFrTableAlarm();
      Attr a{"name", AttrKind::kText, &st.fr_alarm.name};
      Attr b{"enabled", AttrKind::kFlag, nullptr, &st.fr_alarm.enabled};
      // With no attributes at all, one joint message replaces the two single ones.
      if (!take_attributes(st, atts, {&a, &b})) {
        report(st, "Missing attributes: name, enabled\n");
      } else {
        if (attr_missing(a)) report(st, "Missing attribute: name\n");
        if (attr_missing(b)) report(st, "Missing attribute: enabled\n");
      }
      break;
    }
    case T_RECOVERY_TARGET: st.recovery_target = SpecRecoveryTarget(); break;
    case T_PHASE:
      // Within frPatternsList a phase carries its name as an attribute and holds opMode children.
      // Elsewhere it is a plain text element, which fdir_end reads, so requiring the attribute
      // there would fail every recovery target with a phase.
      if (st.in_fr_patterns) {
        st.restriction_phase = SpecRestrictionPhase();
        required(st, atts, Attr{"name", AttrKind::kText, &st.restriction_phase.name});
      }
      break;
    case T_PREDEFINED_RECOVERY:
      required(st, atts, Attr{"noPLAN", AttrKind::kFlag, nullptr, &st.recovery_target.no_plan});
      break;
    default: break;
  }
}

// Patterns and conditions share the parameter tag, so the open pattern list decides who gets it.
// Outside both lists it goes to the current condition, as happens within fdTable. The value must
// already be filled in, since a copy is stored.
void add_parameter(ParseState& st) {
  if (!is_yorl(st) && st.in_fd_patterns) {
    st.fd_pattern.parameters.push_back(st.parameter);
  } else if (st.in_fr_patterns) {
    st.fr_pattern.parameters.push_back(st.parameter);
  } else {
    st.condition.parameters.push_back(st.parameter);
  }
}

// The comparison is exact, so surrounding blanks or capitals make the value invalid. The field
// then stays as it was and the read fails.
void architecture(ParseState& st, int* field, const char* element) {
  if (st.text == "centralized") {
    *field = 0;
  } else {
    report(st, "Invalid value %s for field: %s\n", st.text.c_str(), element);
  }
}

void fdir_end(void* data, const xmlChar* name) {
  auto& st = *static_cast<ParseState*>(data);
  auto* r = static_cast<SpecFdirSpec*>(st.record);
  const std::string text = current_text(st);
  // False only for YORL with skip_fd_table set. The alarm elements are then still parsed and their
  // attributes checked, but no alarm is stored. PLENIX takes no notice of the flag.
  const bool fd_table = !(is_yorl(st) && st.skip_fd_table);
  switch (fdir_tag(st, name)) {
    case -1: warn_tag(st, name); break;
    // Records are appended by copy when their element closes, after the children have filled them.
    // Appending at the start tag would store them empty.
    case T_TARGET: r->targets.push_back(st.target); break;
    case T_TARGET_ID: st.target.id = text; break;
    case T_SPACECRAFT: st.target.spacecraft = text; break;
    case T_FD_PATTERNS: st.in_fd_patterns = false; break;
    case T_FD_PATTERN: r->fd_patterns.push_back(st.fd_pattern); break;
    case T_FDIR_CTRLS: st.in_fdir_controllables = false; break;
    case T_SYS_CTRLS: st.in_system_controllables = false; break;
    case T_CONTROLLABLE_ID:
      // A controllable belongs to the list it stands in (to both outside
      // them): a written file then reads back with the same lists.
      if (st.in_fdir_controllables || !st.in_system_controllables) r->fdir_controllables.push_back(text);
      if (st.in_system_controllables || !st.in_fdir_controllables) r->system_controllables.push_back(text);
      break;
    case T_FR_PATTERNS: st.in_fr_patterns = false; break;
    case T_FR_PATTERN: r->fr_patterns.push_back(st.fr_pattern); break;
    case T_FD_ARCH: architecture(st, &r->fd_fid_architecture, "fdFidArchitecture"); break;
    case T_FR_ARCH: architecture(st, &r->fis_fr_architecture, "fisFrArchitecture"); break;
    case T_FD_ALARM:
      if (fd_table) r->fd_table.push_back(st.alarm);
      break;
    case T_COMPONENT:
      if (fd_table) st.alarm.component = text;
      break;
    // Neither this case nor the observable one tests fd_table, as both tags are known to PLENIX
    // alone, where the table is not skipped.
    case T_FAULT: st.alarm.fault = text; break;
    case T_OBSERVABLE:
      // One tag has three possible owners. Conditions stand inside an fdTableAlarm that has an
      // observable of its own, so in_conditions must be tested before falling back to the alarm.
      if (st.in_fd_patterns) {
        st.fd_pattern.observable = text;
      } else if (st.in_conditions) {
        st.condition.observable = text;
      } else {
        st.alarm.observable = text;
      }
      break;
    case T_ERROR_STATE:
      // Goes into the field that PLENIX fills from fault, just as failureMode below goes into the
      // one filled from observable. One alarm record thus serves both packages.
      if (fd_table) st.alarm.fault = text;
      break;
    case T_FAILURE_MODE:
      if (fd_table) st.alarm.observable = text;
      break;
    case T_CONDITIONS:
      if (!is_yorl(st)) st.in_conditions = false;
      break;
    case T_CONDITION:
      if (fd_table) st.alarm.conditions.push_back(st.condition);
      break;
    case T_PARAMETER:
      // Must come first, because add_parameter stores a copy of the parameter.
      st.parameter.value = text;
      add_parameter(st);
      break;
    case T_PREDEFINED_ALARM:
      if (fd_table) st.alarm.predefined_alarm = text;
      break;
    case T_FR_ALARM: r->fr_table.push_back(st.fr_alarm); break;
    case T_RECOVERY_TARGET: st.fr_alarm.targets.push_back(st.recovery_target); break;
    case T_PHASE:
      // Follows the same split as fdir_start. A restriction phase is complete at this point, with
      // its opMode children collected in restriction_phase, while the phase of a recovery target
      // is just text.
      if (st.in_fr_patterns) {
        st.fr_pattern.restriction.push_back(st.restriction_phase);
      } else {
        st.recovery_target.phase = text;
      }
      break;
    case T_OP_MODE:
      if (st.in_fr_patterns) {
        st.restriction_phase.op_modes.push_back(text);
      } else {
        st.recovery_target.op_mode = text;
      }
      break;
    // The word none is stored as -1 and other text goes through to_int, so "3" becomes 3. The
    // writer takes -2 as the mark for an element that was not given.
    case T_SEVERITY: st.recovery_target.severity = text == "none" ? -1 : to_int(text.c_str()); break;
    case T_TARGET_MODE: st.recovery_target.target_mode = text; break;
    case T_TARGET_CONFIGURATION: st.recovery_target.target_configuration = text; break;
    case T_TARGET_CONSTRAINTS: st.recovery_target.target_constraints = text; break;
    case T_ACTION: st.recovery_target.actions.push_back(text); break;
    case T_PREDEFINED_RECOVERY: st.recovery_target.predefined_recovery = text; break;
    case T_TFPG_NAME: r->tfpg_name = text; break;
    default: break;
  }
}

// ---- writers ----
std::string esc(const SpecText& t) { return t.has_value() ? spec_escape_xml(*t) : std::string(); }
// Lets the print functions pass plain and optional strings alike. The result is a temporary, so
// its c_str() may be used within the same fprintf call but must not be kept.
std::string esc(const std::string& t) { return spec_escape_xml(t); }
// Only 1 gives True; 0 and the not-given mark -1 both give False. A caller that must tell those
// two apart has to test the value first.
const char* flag(int v) { return v == 1 ? "True" : "False"; }

// The indent is a parameter because the same lines stand deeper under a condition than under a
// pattern.
void write_parameters(std::FILE* out, const std::vector<SpecParameter>& ps, const char* indent) {
  for (const SpecParameter& p : ps) {
    std::fprintf(out, "%s<parameter number=\"%d\">%s</parameter>\n", indent, p.number, esc(p.value).c_str());
  }
}

// Builds a name such as synth_plenix_task_file from prefix and kind. An unregistered option gives
// null, which load treats like one that is not set.
const char* option_value(PellumEnv* env, SpecPackage p, const char* kind) {
  const std::string option = std::string(option_prefix(p)) + kind + "_file";
  OptsHandler* opts = opt_handler(env);
  if (!OptsHandler_is_option_registered(opts, option.c_str())) return nullptr;
  return OptsHandler_get_string_option_value(opts, option.c_str());
}

// Returns 0 when the slot holds the record of the file the option names now, and 1 when the option
// is not set or the read fails. The slot owns the record, and file remembers the name it came
// from.
template <class Record, class Parse>
int load(PellumEnv* env, SpecPackage package, const char* kind, Record*& slot, std::string& file, Parse parse) {
  const char* name = option_value(env, package, kind);
  if (name == nullptr) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "Warning: %s %s file not set\n",
                          package_name(package), kind);
    // A record loaded earlier stays in the slot, although the call reports failure.
    return 1;
  }
  if (slot != nullptr) {
    // Compares names, not contents: a file changed under the same name is read again only after
    // the matching unload function. With a different name the old record goes before the new read,
    // so if b.xml fails after a.xml was loaded, the slot is left null.
    if (file == name) return 0;
    delete slot;
    slot = nullptr;
    file.clear();
  }
  auto* record = new Record();
  record->env = env;
  // The slot is still null during the read, so a failure leaves no half-filled record behind in
  // the holder.
  if (parse(record, name) != 0) {
    delete record;
    return 1;
  }
  slot = record;
  file = name;
  return 0;
}

}  // namespace

// Takes the holder out of the environment before deleting it, so a later spec_holder call makes a
// new one instead of returning a freed pointer. A second call finds no key and does nothing.
// Pointers into the records must not be used afterwards.
void spec_holder_free(PellumEnv* env, SpecPackage package) {
  const char* key = package == SpecPackage::kPlenix ? "ENV_PLENIX_SPECIFICATION" : "ENV_YORL_SPECIFICATION";
  if (!PellumEnv_has_value(env, key)) return;
  auto* h = static_cast<SpecHolder*>(PellumEnv_remove_value(env, key));
  if (h == nullptr) return;
  // The holder owns its records, including tfpg_assoc and sys_obs, which none of the load
  // functions here fills. Deleting a null member has no effect.
  delete h->task;
  delete h->mission;
  delete h->fdirspec;
  delete h->tfpg_assoc;
  delete h->sys_obs;
  delete h;
}

// Creates the holder on first use and leaves it in the environment until spec_holder_free. The key
// must be the same text in both functions, or the holder would be created but not found when it is
// to be freed.
SpecHolder* spec_holder(PellumEnv* env, SpecPackage package) {
  const char* key = package == SpecPackage::kPlenix ? "ENV_PLENIX_SPECIFICATION" : "ENV_YORL_SPECIFICATION";
  if (PellumEnv_has_value(env, key)) return static_cast<SpecHolder*>(PellumEnv_get_value(env, key));
  auto* h = new SpecHolder();
  PellumEnv_set_value(env, key, h);
  return h;
}

int spec_parse_task_file(SpecPackage package, SpecTask* task, const char* path) {
  ParseState& st = state_of(package);
  // Must be set before reading, because the handlers pick the root name by it.
  st.package = package;
  return read_file(st, task, path, task_start, task_end);
}

int spec_parse_mission_file(SpecPackage package, SpecMission* mission, const char* path) {
  ParseState& st = state_of(package);
  // The mission handlers accept the same tags for both packages, so here the package only selects
  // the state.
  st.package = package;
  return read_file(st, mission, path, mission_start, mission_end);
}

int spec_parse_fdirspec_file(SpecPackage package, SpecFdirSpec* spec, const char* path, bool skip_fd_table) {
  ParseState& st = state_of(package);
  st.package = package;
  // Assigned on every call, as the state is static and would otherwise carry the flag over from
  // the previous file.
  st.skip_fd_table = skip_fd_table;
  return read_file(st, spec, path, fdir_start, fdir_end);
}

int spec_load_task_file(PellumEnv* env, SpecPackage package, SpecHolder* h) {
  return load(env, package, "task", h->task, h->task_file,
              [&](SpecTask* t, const char* f) { return spec_parse_task_file(package, t, f); });
}

int spec_load_mission_file(PellumEnv* env, SpecPackage package, SpecHolder* h) {
  return load(env, package, "mission", h->mission, h->mission_file,
              [&](SpecMission* m, const char* f) { return spec_parse_mission_file(package, m, f); });
}

// skip_fd_table counts only when the file is really read; a record already held for the same file
// name is kept as it stands.
int spec_load_fdirspec_file(PellumEnv* env, SpecPackage package, SpecHolder* h, bool skip_fd_table) {
  return load(env, package, "fdirspec", h->fdirspec, h->fdirspec_file, [&](SpecFdirSpec* s, const char* f) {
    return spec_parse_fdirspec_file(package, s, f, skip_fd_table);
  });
}

// Emptying the slot makes the next load read the file again, even under the same name. Pointers
// into the record, such as a nominal value returned by PLENIX_get_nominal_value_from_fm, become
// invalid.
void spec_unload_task_file(SpecHolder* h) {
  delete h->task;
  h->task = nullptr;
  h->task_file.clear();
}
void spec_unload_mission_file(SpecHolder* h) {
  delete h->mission;
  h->mission = nullptr;
  h->mission_file.clear();
}
void spec_unload_fdirspec_file(SpecHolder* h) {
  delete h->fdirspec;
  h->fdirspec = nullptr;
  h->fdirspec_file.clear();
}

void spec_print_task_file(SpecPackage package, const SpecHolder* h, std::FILE* out) {
  const char* root = package == SpecPackage::kPlenix ? "plenix" : "yorl";
  // The fmlist tag is opened ahead of the branch and eventlist is closed after it, so both
  // branches must close the former and leave the latter open. Without a task the output is the
  // full set of empty lists.
  std::fprintf(out, "<?xml version=\"1.0\"?>\n<%s>\n<fmlist>\n", root);
  if (const SpecTask* t = h->task) {
    for (const SpecFailureMode& fm : t->failure_modes) {
      std::fprintf(out, "<fm name=\"%s\" nominal_value=\"%s\"/>\n", esc(fm.name).c_str(), esc(fm.nominal_value).c_str());
    }
    std::fprintf(out, "</fmlist>\n<obslist>\n");
    for (const SpecText& o : t->observables) std::fprintf(out, "<obs name=\"%s\"/>\n", esc(o).c_str());
    std::fprintf(out, "</obslist>\n<alarmlist>\n");
    for (const SpecText& a : t->alarms) std::fprintf(out, "<alarm name=\"%s\"/>\n", esc(a).c_str());
    std::fprintf(out, "</alarmlist>\n<eventlist>\n");
    for (const SpecEvent& e : t->events) {
      // An event without a direction has no type text that the reader would accept, so it is
      // treated as a programming error instead of being written.
      if (e.direction != 0 && e.direction != 1) Utils_stop_invalid_code(kSource, __LINE__, __func__);
      std::fprintf(out, "<event name=\"%s\" type=\"%s\"/>\n", esc(e.name).c_str(), e.direction == 0 ? "IN" : "OUT");
    }
  } else {
    std::fprintf(out, "</fmlist>\n<obslist>\n</obslist>\n<alarmlist>\n</alarmlist>\n<eventlist>\n");
  }
  std::fprintf(out, "</eventlist>\n</%s>\n", root);
}

void spec_print_mission_file(const SpecHolder* h, std::FILE* out) {
  // A holder without a mission is printed as an empty record, which gives every list without
  // entries and needs no second branch.
  static const SpecMission kEmpty;
  const SpecMission& m = h->mission != nullptr ? *h->mission : kEmpty;
  std::fprintf(out, "<?xml version='1.0' encoding='UTF-8'?>\n<mission>\n  <phasesList>\n");
  for (const std::string& p : m.phases) std::fprintf(out, "    <phase>\n      <name>%s</name>\n    </phase>\n", esc(p).c_str());
  std::fprintf(out, "  </phasesList>\n  <opModesList>\n");
  for (const std::string& o : m.op_modes) {
    std::fprintf(out, "    <opMode>\n      <name>%s</name>\n    </opMode>\n", esc(o).c_str());
  }
  std::fprintf(out, "  </opModesList>\n  <configurationsList>\n");
  for (const SpecConfiguration& c : m.configurations) {
    // The inner opModesList uses the same tags as the mission-wide one; mission_end tells them
    // apart by the enclosing configurationsList.
    std::fprintf(out, "    <configuration>\n      <configurationId>%s</configurationId>\n      <opModesList>\n",
                 esc(c.id).c_str());
    for (const std::string& o : c.op_modes) {
      std::fprintf(out, "        <opMode>\n          <name>%s</name>\n        </opMode>\n", esc(o).c_str());
    }
    std::fprintf(out, "      </opModesList>\n      <spacecraft>%s</spacecraft>\n    </configuration>\n",
                 esc(c.spacecraft).c_str());
  }
  std::fprintf(out, "  </configurationsList>\n  <phaseOpModeCombinationsList>\n");
  for (const SpecPhaseOpModeCombination& c : m.combinations) {
    std::fprintf(out,
                 "    <phaseOpModeCombination>\n      <phase>\n        <name>%s</name>\n      </phase>\n"
                 "      <opMode>\n        <name>%s</name>\n      </opMode>\n      <definition>%s</definition>\n"
                 "    </phaseOpModeCombination>\n",
                 esc(c.phase).c_str(), esc(c.op_mode).c_str(), esc(c.definition).c_str());
  }
  std::fprintf(out, "  </phaseOpModeCombinationsList>\n</mission>\n");
}

void spec_print_fdirspec_file(SpecPackage package, const SpecHolder* h, std::FILE* out) {
  static const SpecFdirSpec kEmpty;
  const SpecFdirSpec& s = h->fdirspec != nullptr ? *h->fdirspec : kEmpty;
  const bool yorl = package == SpecPackage::kYorl;
  std::fprintf(out, "<?xml version='1.0' encoding='UTF-8'?>\n<fdirSpecification>\n  <targetsList>\n");
  for (const SpecTarget& t : s.targets) {
    std::fprintf(out, "    <target>\n      <targetId>%s</targetId>\n      <spacecraft>%s</spacecraft>\n    </target>\n",
                 esc(t.id).c_str(), esc(t.spacecraft).c_str());
  }
  std::fprintf(out, "  </targetsList>\n");
  if (yorl) {
    for (const auto* list : {&s.fdir_controllables, &s.system_controllables}) {
      // One loop writes both lists, and the address of the list decides which tag surrounds it.
      const bool fdir_list = list == &s.fdir_controllables;
      std::fprintf(out, "  <%s>\n", fdir_list ? "fdirControllablesList" : "systemControllablesList");
      for (const std::string& c : *list) {
        std::fprintf(out, "    <controllable>\n      <controllableId>%s</controllableId>\n    </controllable>\n",
                     esc(c).c_str());
      }
      std::fprintf(out, "  </%s>\n", fdir_list ? "fdirControllablesList" : "systemControllablesList");
    }
  } else {
    // Written for PLENIX only, since fdir_tag does not know this list for YORL and would warn
    // about it on reading.
    std::fprintf(out, "  <fdPatternsList>\n");
    for (const SpecFdPattern& p : s.fd_patterns) {
      std::fprintf(out, "    <fdPattern type=\"%d\">\n      <observable>%s</observable>\n      <parametersList>\n",
                   p.type, esc(p.observable).c_str());
      write_parameters(out, p.parameters, "        ");
      std::fprintf(out, "      </parametersList>\n    </fdPattern>\n");
    }
    std::fprintf(out, "  </fdPatternsList>\n");
  }
  std::fprintf(out, "  <frPatternsList>\n");
  for (const SpecFrPattern& p : s.fr_patterns) {
    std::fprintf(out, "    <frPattern type=\"%d\">\n      <parametersList>\n", p.type);
    write_parameters(out, p.parameters, "        ");
    std::fprintf(out, "      </parametersList>\n      <restriction>\n");
    for (const SpecRestrictionPhase& ph : p.restriction) {
      // Here the name is an attribute, unlike the text form under recoveryTarget, because the
      // reader demands it within frPatternsList.
      std::fprintf(out, "        <phase name=\"%s\">\n", esc(ph.name).c_str());
      for (const std::string& m : ph.op_modes) std::fprintf(out, "          <opMode>%s</opMode>\n", esc(m).c_str());
      std::fprintf(out, "        </phase>\n");
    }
    std::fprintf(out, "      </restriction>\n    </frPattern>\n");
  }
  std::fprintf(out, "  </frPatternsList>\n");
  // An architecture not given is not written (only "centralized" exists).
  if (s.fd_fid_architecture == 0) std::fprintf(out, "  <fdFidArchitecture>centralized</fdFidArchitecture>\n");
  if (s.fis_fr_architecture == 0) std::fprintf(out, "  <fisFrArchitecture>centralized</fisFrArchitecture>\n");
  // Elements whose required attribute was not given are left out (the
  // monitor's children stand without it), so a record reads back as it was.
  std::fprintf(out, "  <fdTable>\n");
  for (const SpecFdTableAlarm& a : s.fd_table) {
    // Other values, such as the -1 of a flag not given, leave out both the opening and the closing
    // monitor tag.
    const bool monitor = a.enabled == 0 || a.enabled == 1;
    std::fprintf(out, "    <fdTableAlarm name=\"%s\">\n", esc(a.name).c_str());
    if (monitor) std::fprintf(out, "      <monitor enabled=\"%s\">\n", flag(a.enabled));
    std::fprintf(out, "        <component>%s</component>\n", esc(a.component).c_str());
    // Built ahead because its place differs: between errorState and failureMode for YORL, after
    // the conditions for PLENIX. It stays empty when notDIAG was not given, and printing it then
    // writes nothing.
    std::string predefined;
    if (a.not_diag == 0 || a.not_diag == 1) {
      predefined = std::string("        <predefinedAlarm notDIAG=\"") + flag(a.not_diag) + "\">" +
                   esc(a.predefined_alarm) + "</predefinedAlarm>\n";
    }
    if (yorl) {
      // The shared fields fault and observable go out under the YORL names, reversing the mapping
      // made in fdir_end.
      std::fprintf(out, "        <errorState>%s</errorState>\n", esc(a.fault).c_str());
      std::fprintf(out, "%s", predefined.c_str());
      std::fprintf(out, "        <failureMode>%s</failureMode>\n", esc(a.observable).c_str());
    } else {
      std::fprintf(out, "        <fault>%s</fault>\n        <observable>%s</observable>\n        <conditionsList>\n",
                   esc(a.fault).c_str(), esc(a.observable).c_str());
      for (const SpecCondition& c : a.conditions) {
        std::fprintf(out,
                     "          <condition type=\"%d\">\n            <observable>%s</observable>\n"
                     "            <parametersList>\n",
                     c.type, esc(c.observable).c_str());
        write_parameters(out, c.parameters, "              ");
        std::fprintf(out, "            </parametersList>\n          </condition>\n");
      }
      std::fprintf(out, "        </conditionsList>\n%s", predefined.c_str());
    }
    if (monitor) std::fprintf(out, "      </monitor>\n");
    std::fprintf(out, "    </fdTableAlarm>\n");
  }
  std::fprintf(out, "  </fdTable>\n  <frTable>\n");
  for (const SpecFrTableAlarm& a : s.fr_table) {
    std::fprintf(out, "    <frTableAlarm name=\"%s\" enabled=\"%s\">\n", esc(a.name).c_str(), flag(a.enabled));
    for (const SpecRecoveryTarget& t : a.targets) {
      std::fprintf(out, "      <recoveryTarget>\n        <phase>%s</phase>\n        <opMode>%s</opMode>\n",
                   esc(t.phase).c_str(), esc(t.op_mode).c_str());
      // A severity not given is not written.
      if (t.severity == -1) {
        std::fprintf(out, "        <severity>none</severity>\n");
      } else if (t.severity != -2) {
        std::fprintf(out, "        <severity>%d</severity>\n", t.severity);
      }
      std::fprintf(out,
                   "        <targetMode>%s</targetMode>\n        <targetConfiguration>%s</targetConfiguration>\n"
                   "        <targetConstraints>%s</targetConstraints>\n        <recoveryActionsList>\n",
                   esc(t.target_mode).c_str(), esc(t.target_configuration).c_str(), esc(t.target_constraints).c_str());
      for (const std::string& action : t.actions) {
        std::fprintf(out, "          <recoveryAction>%s</recoveryAction>\n", esc(action).c_str());
      }
      std::fprintf(out, "        </recoveryActionsList>\n");
      if (t.no_plan == 0 || t.no_plan == 1) {
        std::fprintf(out, "        <predefinedRecovery noPLAN=\"%s\">%s</predefinedRecovery>\n", flag(t.no_plan),
                     esc(t.predefined_recovery).c_str());
      }
      std::fprintf(out, "      </recoveryTarget>\n");
    }
    std::fprintf(out, "    </frTableAlarm>\n");
  }
  std::fprintf(out, "  </frTable>\n");
  // Written even when the name is empty; the reader then stores an empty name again.
  if (yorl) std::fprintf(out, "  <relatedTfpg>\n    <tfpgName>%s</tfpgName>\n  </relatedTfpg>\n", esc(s.tfpg_name).c_str());
  std::fprintf(out, "</fdirSpecification>\n");
}

// Acts only when the option is set or reset with the value 1 and the environment holds
// env_trace_xml_dumper. In the other cases it returns true and changes nothing.
bool spec_xml_trace_trigger(OptsHandler* opts, const char* /*name*/, const char* value, Trigger_Action action,
                            void* arg) {
  if ((action != ACTION_SET && action != ACTION_RESET) || value == nullptr || std::strcmp(value, "1") != 0) return true;
  // The trigger must be registered with the environment as its argument; the cast does not check
  // this.
  auto* env = static_cast<PellumEnv*>(arg);
  if (!PellumEnv_has_value(env, "env_trace_xml_dumper")) return true;
  const int index = node_to_int(static_cast<Node*>(PellumEnv_get_value(env, "env_trace_xml_dumper")));
  // The stored number is one above the plugin index, so a stored 4 selects plugin 3.
  return set_default_trace_plugin(opts, index - 1);
}

void spec_unescape_xml(std::string& text) {
  // The ampersand has to come last. If it came first, "&amp;lt;" would turn into "&lt;" and then
  // into "<", whereas in this order it stops at "&lt;".
  static const std::pair<const char*, char> kEntities[] = {
      {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
  for (const auto& [entity, ch] : kEntities) {
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity)) {
      text.replace(at, std::strlen(entity), 1, ch);
    }
  }
}

std::string spec_escape_xml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // A single pass over the input, so the ampersands it inserts are not escaped again: "a<b&c"
  // becomes "a&lt;b&amp;c". Other bytes, including those of multibyte characters, pass unchanged.
  // Both quote characters are covered because the result is also used inside attribute values.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

// Returns the stored direction, 0 for IN and 1 for OUT, of the first event with this name.
int PLENIX_get_type_from_ev(const SpecTask* task, const char* event) {
  for (const SpecEvent& e : task->events) {
    if (e.name.has_value() && *e.name == event) return e.direction;
  }
  // Reached when no event has the name. Reset events that task_start leaves out are not in the
  // list, so asking for one of them ends here too.
  Utils_stop_invalid_code(kSource, __LINE__, __func__);
}

const char* PLENIX_get_nominal_value_from_fm(const SpecTask* task, const char* failure_mode) {
  for (const SpecFailureMode& fm : task->failure_modes) {
    if (fm.name.has_value() && *fm.name == failure_mode) {
      // The pointer leads into the task's own string, so it holds only while the task is loaded
      // and unchanged. A failure mode found without a nominal value gives an empty string, whereas
      // an unknown name ends in the stop below.
      return fm.nominal_value.has_value() ? fm.nominal_value->c_str() : "";
    }
  }
  Utils_stop_invalid_code(kSource, __LINE__, __func__);
}
