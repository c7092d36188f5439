// Hierarchy dumpers: objects that turn the events of a hierarchy walk
// (Hrc_dump_hierarchy, one numbered snippet with a begin and an end stage per
// construct) into text. HrcDumper is the base class: output stream,
// indentation state and the shared helpers. HrcDumperSmv writes the
// hierarchy back as an SMV model, HrcDumperDebug one line per event and
// HrcDumperXml an XML document; HrcDumperSmvAnonymized writes SMV through
// an anonymizer.
//
// A dumper owns its stream: destroying it closes the stream unless it is the
// stream manager's output or error stream.
//
//   HrcDumper* d = HrcDumperSmv_create(env, file);
//   Hrc_dump_hierarchy(root, d);
//   HrcDumper_destroy(d);  // closes file
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/object.h"

class MasterPrinter;
class HrcNode;
struct Node;

enum HrcDumperSnippet {
  HDS_HRC_TOP = 0,
  HDS_LIST_MODS,
  HDS_MOD,
  HDS_MOD_NAME,
  HDS_LIST_MOD_FORMAL_PARAMS,
  HDS_MOD_FORMAL_PARAM,
  HDS_LIST_MOD_INSTANCES,
  HDS_MOD_INSTANCE,
  HDS_MOD_INSTANCE_VARNAME,
  HDS_MOD_INSTANCE_MODNAME,
  HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS,
  HDS_MOD_INSTANCE_ACTUAL_PARAM,
  HDS_LIST_SYMBOLS,
  HDS_SYMBOL,
  HDS_LIST_ASSIGNS,
  HDS_ASSIGN_INIT,
  HDS_ASSIGN_INVAR,
  HDS_ASSIGN_NEXT,
  HDS_LIST_CONSTRAINTS,
  HDS_CONSTRAINT_INIT,
  HDS_CONSTRAINT_INVAR,
  HDS_CONSTRAINT_TRANS,
  HDS_LIST_FAIRNESS,
  HDS_JUSTICE,
  HDS_COMPASSION,
  HDS_LIST_SPECS,
  HDS_SPEC,
  HDS_COMPILER_INFO,
  HDS_LIST_SYNTAX_ERRORS,
  HDS_ERROR,
  HDS_SNIPPET_COUNT
};

// Stage bits of an event.
inline constexpr int HRC_STAGE_BEGIN = 1;
inline constexpr int HRC_STAGE_END = 2;
inline constexpr int HRC_STAGE_BEGIN_END = 3;

// Kinds of symbol lists (and of module-instance lists).
inline constexpr int HRC_SYMBOLS_CONSTANTS = 1;
inline constexpr int HRC_SYMBOLS_FROZEN_VARS = 2;
inline constexpr int HRC_SYMBOLS_STATE_VARS = 3;
inline constexpr int HRC_SYMBOLS_INPUT_VARS = 4;
inline constexpr int HRC_SYMBOLS_DEFINES = 12;
inline constexpr int HRC_SYMBOLS_FUNCTIONS = 13;

// Property types of specifications.
inline constexpr int HRC_SPEC_CTL = 102;
inline constexpr int HRC_SPEC_LTL = 103;
inline constexpr int HRC_SPEC_PSL = 104;
inline constexpr int HRC_SPEC_INVAR = 105;
inline constexpr int HRC_SPEC_COMPUTE = 106;

// The event record, filled by the walk and read by the dumpers.
struct HrcDumperInfo {
  int stage = 0;
  Node* first = nullptr;
  Node* second = nullptr;  // HDS_MOD: the line number (node_from_int)
  int error_line = 0;
  const char* error_file = nullptr;
  const char* error_message = nullptr;
  const char* error_token = nullptr;
  int symb_kind = 0;
  int spec_type = 0;
  bool last_in_list = false;
  bool list_is_empty = false;
  HrcNode* hrc_node = nullptr;
};

class HrcDumper : public EnvObject {
 public:
  HrcDumper(PellumEnv* env, std::FILE* out);

  // Releases the dumper; closes the stream unless it is a standard stream
  // of the stream manager.
  void finalize(void* arg) override;

  virtual void dump_snippet(HrcDumperSnippet snippet, const HrcDumperInfo& info);
  virtual void dump_comment(const char* text);
  virtual void dump_header(const char* text);
  virtual void dump_node(Node* node);

  // Shared helpers.
  void indent();                 // indentation at a line start
  void nl();                     // newline
  void print(const char* text);  // indentation, then text
  void dump_type(Node* type);    // a parsed variable or function type
  [[noreturn]] void internal_error(const char* fmt, int value);
  [[noreturn]] void internal_error(const char* message);

  MasterPrinter* printer;
  std::FILE* out;
  bool use_indentation = true;
  int indent_level = 0;
  int indent_size = 4;
  bool at_line_start = false;
  int columns = 79;
  bool use_mod_suffix = false;

 protected:
  ~HrcDumper() override = default;
};

// Creators: a new dumper writing to the stream.
HrcDumper* HrcDumperSmv_create(PellumEnv* env, std::FILE* out);
HrcDumper* HrcDumperDebug_create(PellumEnv* env, std::FILE* out);
HrcDumper* HrcDumperXml_create(PellumEnv* env, std::FILE* out);
// SMV output with every name and expression mapped through the anonymizer
// (not owned); the module name "main" is kept.
class NodeAnonymizerBase;
HrcDumper* HrcDumperSmvAnonymized_create(PellumEnv* env, std::FILE* out, NodeAnonymizerBase* anonymizer);
inline HrcDumper* HrcDumperSmv_create_with_anonymizer(PellumEnv* env, std::FILE* out,
                                                      NodeAnonymizerBase* anonymizer) {
  return HrcDumperSmvAnonymized_create(env, out, anonymizer);
}

void HrcDumper_destroy(HrcDumper* self);
void HrcDumper_set_indentation(HrcDumper* self, bool use);
void HrcDumper_set_use_mod_suffix(HrcDumper* self, bool use);
inline void HrcDumper_enable_indentation(HrcDumper* self, bool use) { HrcDumper_set_indentation(self, use); }
inline void HrcDumper_enable_mod_suffix(HrcDumper* self, bool use) { HrcDumper_set_use_mod_suffix(self, use); }
void HrcDumper_inc_indent(HrcDumper* self);
void HrcDumper_dec_indent(HrcDumper* self);
void HrcDumper_dump_snippet(HrcDumper* self, HrcDumperSnippet snippet, const HrcDumperInfo* info);

// The snippet's name ("HDS_MOD", ...), null for a code out of range.
const char* HrcDumper_snippet_name(int snippet);
