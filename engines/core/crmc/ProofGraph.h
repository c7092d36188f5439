// Proof graphs of compositional checking: nodes are named LTL properties or
// invariants of the property database, some marked as assumptions; an arc
// from an objective to a premise says that the objective is proved using the
// premise at the same step (zero delay) or up to the previous step (unit
// delay). A graph is sound for circular reasoning when no loop is made of
// zero-delay arcs only and unit-delay arcs lie on loops, at most one (not
// counting the arc that closes the loop) per loop.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

class ProofGraphParser;
class MasterPrinter;
struct Node;

struct ProofArc {
  Node* target;
  bool zero_delay;
};

struct ProofNode {
  Node* name;
  bool assumption = false;
  std::vector<ProofArc> arcs;  // in the order the premises appear in the file
};

class ProofGraph {
 public:
  ProofGraph() = default;
  ProofGraph(const ProofGraph&) = delete;
  ProofGraph& operator=(const ProofGraph&) = delete;
  ~ProofGraph();

  ProofNode* find(Node* name) const;

  // In the order of the assert statements (see Crmc_build_proof_graph).
  std::vector<ProofNode*> nodes;
  std::unordered_map<Node*, ProofNode*> by_name;
};

ProofGraph* ProofGraph_create();
void ProofGraph_destroy(ProofGraph* self);
// Each operation puts the new node (or arc) first in its list, as the
// builder walks the file from its last statement to its first.
bool ProofGraph_add_node(ProofGraph* self, Node* name);
bool ProofGraph_set_assumption(ProofGraph* self, Node* name);
bool ProofGraph_add_arc(ProofGraph* self, Node* objective, Node* premise, bool zero_delay);
bool ProofGraph_add_zero_delay_arc(ProofGraph* self, Node* objective, Node* premise);
bool ProofGraph_add_unit_delay_arc(ProofGraph* self, Node* objective, Node* premise);
bool ProofGraph_has_node(const ProofGraph* self, Node* name);
bool ProofGraph_is_assumption(const ProofGraph* self, Node* name);

// "Proof Graph" with its nodes, arcs and assumptions, names by the printer.
void ProofGraph_print(const ProofGraph* self, MasterPrinter* printer, std::FILE* out);

// A loop of zero-delay arcs: *loop lists its nodes, first node repeated at
// the end. False (and an empty list) when there is none.
bool ProofGraph_find_zero_delay_loop(const ProofGraph* self, std::vector<Node*>* loop);
// True when the unit-delay check fails; *loop the last loop met, *units the
// unit-delay nodes found (later groups first).
bool ProofGraph_check_unit_delay_arcs(const ProofGraph* self, std::vector<Node*>* loop, std::vector<Node*>* units);
// Whether `to` can be reached from `from` over arcs of both kinds.
bool ProofGraph_reaches(const ProofGraph* self, Node* from, Node* to);

// The graph of the reader's statements checked against the property
// database, or null after the first failure's message.
ProofGraph* Crmc_build_proof_graph(PellumEnv* env, const ProofGraphParser* reader);

// The reports of the two structural checks on the error stream; the
// passing forms only when `print_passed`.
void Crmc_print_zero_delay_report(PellumEnv* env, bool found, const std::vector<Node*>& loop, bool print_passed);
void Crmc_print_unit_delay_report(PellumEnv* env, bool failed, const std::vector<Node*>& loop,
                                  const std::vector<Node*>& units, bool print_passed);
