// The SMV hierarchy dumper class, shared with its anonymizing subclass.
#pragma once

#include <cstdio>

#include "checker/core/hrc/HrcNode.h"
#include "checker/core/hrc/dumpers/HrcDumper.h"

// Names and expressions must be written through the virtual dump_node, since that is where the
// anonymizing subclass maps them.
class HrcDumperSmv : public HrcDumper {
 public:
  HrcDumperSmv(PellumEnv* env, std::FILE* stream) : HrcDumper(env, stream) {}

  void dump_snippet(HrcDumperSnippet snippet, const HrcDumperInfo& info) override;
  void dump_comment(const char* text) override;
  void dump_header(const char* text) override;

 protected:
  void ruler();
  void list_keyword(int kind, const char* what);
  void symbol(const HrcDumperInfo& info);
  void spec(const HrcDumperInfo& info);
  void error(const HrcDumperInfo& info);
  void end_section_item(int newlines);
  // The root module keeps its plain name. An event without a hierarchy node gets no suffix either,
  // as its module cannot be tested.
  bool suffix_applies(const HrcDumperInfo& info) const {
    return use_mod_suffix && info.hrc_node != nullptr && !HrcNode_is_root(info.hrc_node);
  }
};
