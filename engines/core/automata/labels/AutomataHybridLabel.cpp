// Hybrid labels: constraint lists whose conjunction is built on demand.
#include "engines/core/automata/labels/AutomataHybridLabel.h"

#include <cstdio>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

// Keeps a transition's constraints as separate lists and joins them only when the conjunction is
// asked for. The inherited expr field serves as the cache: the functions that change a constraint
// reset it to null, and the next request rebuilds it. The node manager may be null until a
// conjunction has to be built from list elements.
AutomataHybridLabel::AutomataHybridLabel(NodeMgr* nodes)
    : AutomataLabel(AUTOMATA_LABEL_HYBRID), nodemgr(nodes), first(Olist_create()), second(Olist_create()) {}

void AutomataHybridLabel::finalize(void*) {
  Olist_destroy(first);
  Olist_destroy(second);
  delete this;
}

void AutomataHybridLabel::set_expr(Node*) {
  const char* text = "expression member of an Hybrid Label must not be set directly.\n";
  // The output stream is found through the node manager's environment; a label made without a
  // manager falls back to stdout.
  if (nodemgr != nullptr) {
    StreamMgr* streams = PellumEnv_get<StreamMgr>(NodeMgr_get_environment(nodemgr), ENV_STREAM_MANAGER);
    StreamMgr_print_output(streams, "%s", text);
    std::fflush(StreamMgr_get_output_stream(streams));
  } else {
    std::fputs(text, stdout);
  }
  Utils_stop_invalid_code("core/automata/labels/AutomataHybridLabel", __LINE__,
                          "automata_hybrid_label_set_expr");
}

AutomataHybridLabel* AutomataHybridLabel_create(NodeMgr* nodes) { return new AutomataHybridLabel(nodes); }

void AutomataHybridLabel_set_base_expr(AutomataHybridLabel* self, Node* expr) {
  self->base_expr = expr;
  self->expr = nullptr;
}
void AutomataHybridLabel_append_first(AutomataHybridLabel* self, Node* expr) {
  Olist_append(self->first, expr);
  self->expr = nullptr;
}
void AutomataHybridLabel_append_second(AutomataHybridLabel* self, Node* expr) {
  Olist_append(self->second, expr);
  self->expr = nullptr;
}
// Hands out the label's own list, not a copy. Elements appended to it directly would bypass the
// cache reset.
Olist* AutomataHybridLabel_get_first(const AutomataHybridLabel* self) { return self->first; }

Node* AutomataHybridLabel_get_conjunction(AutomataHybridLabel* self) {
  if (self->expr != nullptr) return self->expr;
  Node* r = self->base_expr;
  // With base b, first [p, q] and second [s] the result is AND(AND(AND(b, p), q), s).
  for (Olist* list : {self->first, self->second}) {
    for (OlistIter it = Olist_first(list); !OlistIter_is_end(it); it = OlistIter_next(it)) {
      r = NodeMgr_find_node(self->nodemgr, AND, r, static_cast<Node*>(OlistIter_element(it)));
    }
  }
  self->expr = r;
  return r;
}
