// The anonymizer of obfuscated dumps: every identifier of the trace's
// language printed during one dump gets a stable anonymous name ("v<n>" in
// order of first appearance); constants are left alone.
#pragma once

#include <unordered_map>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"

class SymbTable;

class TraceAnonymizer {
 public:
  TraceAnonymizer(PellumEnv* env, SymbTable* st) : env_(env), st_(st) {}
  Node* map_expr(Node* node);

 private:
  PellumEnv* env_;
  SymbTable* st_;
  std::unordered_map<Node*, Node*> map_;
};
