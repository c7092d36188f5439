// The scanner line set to a node's line for the duration of a scope, so
// that the errors raised meanwhile name the line of the construct being
// checked or instantiated; the previous line comes back when the scope ends.
#pragma once

#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"

class CompileLineScope {
 public:
  // A null node leaves the line alone; so does a node with no line (0) when
  // keep_on_unknown is true.
  explicit CompileLineScope(const Node* node, bool keep_on_unknown = false) : saved_(pellum_yylineno) {
    if (node == nullptr) return;
    if (keep_on_unknown && node_get_lineno(node) == 0) return;
    pellum_yylineno = node_get_lineno(node);
  }
  // The line set to `line` for the scope (-1: none).
  static CompileLineScope at(int line) { return CompileLineScope(line); }
  // The line set to -1 (none) for the scope.
  static CompileLineScope without_line() { return CompileLineScope(-1); }
  ~CompileLineScope() { pellum_yylineno = saved_; }
  CompileLineScope(const CompileLineScope&) = delete;
  CompileLineScope& operator=(const CompileLineScope&) = delete;

 private:
  explicit CompileLineScope(int line) : saved_(pellum_yylineno) { pellum_yylineno = line; }

  int saved_;
};
