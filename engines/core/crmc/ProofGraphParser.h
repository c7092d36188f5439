// The reader of proof-graph files: statements
//     assert NAME ;          (a property that takes part in the proof)
//     assume NAME ;          (a property taken for granted)
//     using P1, (P2) prove NAME ;   (NAME is proved from the premises; a
//                            premise in parentheses is used up to the
//                            previous step)
// with names such as a, "quoted name", m.x, v[3]; "--" line comments and
// "/-- ... --/" block comments. The reader collects the statements as nodes
// of the node manager and does not look at the model.
//
//     ProofGraphParser* r = ProofGraphParser_create(env);
//     if (ProofGraphParser_parse_string(r, "assert p; assume p;")) ...
//     ProofGraphParser_destroy(r);
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>
#include <vector>

struct Node;

class ProofGraphParser {
 public:
  explicit ProofGraphParser(PellumEnv* env) : env(env) {}
  PellumEnv* env;
  // In file order. A rule is an unshared IMPLIES node: its left the premise
  // list (cons cells, last premise first; a unit-delay premise is wrapped in
  // an unshared NEXT node), its right the objective.
  std::vector<Node*> assertions;
  std::vector<Node*> assumptions;
  std::vector<Node*> rules;
};

ProofGraphParser* ProofGraphParser_create(PellumEnv* env);
// Frees the rules' cells; the names are shared and stay.
void ProofGraphParser_destroy(ProofGraphParser* self);
// Reads the whole file (the input stream when null); true when accepted.
// Errors are reported on the error stream.
bool ProofGraphParser_parse(ProofGraphParser* self, std::FILE* file);
bool ProofGraphParser_parse_string(ProofGraphParser* self, const char* text);
