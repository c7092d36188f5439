// Private helpers shared by the predicate normaliser and extractor.
#pragma once

#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"

// An outer context joined in front of the context of a CONTEXT node: the
// innermost name of a dotted, indexed or bit-selected context is qualified by
// the outer one; any other context becomes DOT(outer, context).
inline Node* predicate_join_context(NodeMgr* nodes, Node* outer, Node* inner) {
  if (inner == nullptr) return outer;
  if (outer == nullptr) return inner;
  switch (node_get_type(inner)) {
    case DOT:
    case ARRAY:
    case BIT:
      return NodeMgr_find_node(nodes, node_get_type(inner),
                               predicate_join_context(nodes, outer, node_get_left(inner)),
                               node_get_right(inner));
    default:
      return NodeMgr_find_node(nodes, DOT, outer, inner);
  }
}
