// What the hierarchy commands share: the streams, the hierarchy when one is
// available, a file closed on every path, and the writing of a hierarchy
// as an SMV model.
#pragma once

#include <cstdio>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/hrc/dumpers/HrcDumper.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"

inline StreamMgr* hrc_cmd_streams(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }

// The hierarchy of the read model, or null when there is none (the model
// was not read from SMV modules, or not flattened yet).
inline HrcNode* hrc_cmd_hierarchy(PellumEnv* env) {
  if (!PellumEnv_has_value(env, ENV_HRC_HIERARCHY)) return nullptr;
  HrcNode* root = PellumEnv_get<HrcNode>(env, ENV_HRC_HIERARCHY);
  return root != nullptr && HrcNode_get_name(root) != nullptr ? root : nullptr;
}

class HrcCmdFile {
 public:
  HrcCmdFile(const char* name, const char* mode)
      : file_(name == nullptr  ? nullptr
              : mode[0] == 'r' ? Utils_open_input_file(name, mode)
                               : std::fopen(name, mode)) {}
  ~HrcCmdFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  HrcCmdFile(const HrcCmdFile&) = delete;
  HrcCmdFile& operator=(const HrcCmdFile&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::FILE* file_;
};

// Writes the hierarchy with the SMV hierarchy dumper (indented, module
// names without suffix) into the named file or on the output stream. 0, or
// 1 after "Unable to open file".
inline int hrc_cmd_write_hierarchy(PellumEnv* env, HrcNode* root, const char* file_name) {
  StreamMgr* s = hrc_cmd_streams(env);
  HrcCmdFile file(file_name, "w");
  if (file_name != nullptr && file.get() == nullptr) {
    StreamMgr_print_error(s, "Unable to open file \"%s\".\n", file_name);
    return 1;
  }
  std::FILE* out = file_name != nullptr ? file.get() : StreamMgr_get_output_stream(s);
  HrcDumper* dumper = HrcDumperSmv_create(env, out);
  HrcDumper_enable_indentation(dumper, true);
  HrcDumper_enable_mod_suffix(dumper, false);
  Hrc_dump_hierarchy(root, dumper);
  // The stream belongs to this function (or is the output stream): detach
  // it before the dumper, which would close it, goes.
  std::fflush(out);
  dumper->out = nullptr;
  HrcDumper_destroy(dumper);
  return 0;
}
