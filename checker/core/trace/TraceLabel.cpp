// Trace labels: creation from indices or from the text "trace.state".
#include "checker/core/trace/TraceLabel.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "checker/core/node/NodeMgr.h"

namespace {

// Reads a signed decimal integer after optional blanks; false when there are
// no digits or the value does not fit an int.
bool read_int(const char*& p, int* value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(p, &end, 10);
  if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  p = end;
  return true;
}

void skip_blanks(const char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
}

}  // namespace

Node* TraceLabel_create(NodeMgr* nodes, int trace_index, int state_index) {
  Node* trace = NodeMgr_find_node(nodes, NUMBER, node_from_int(trace_index), nullptr);
  Node* state = NodeMgr_find_node(nodes, NUMBER, node_from_int(state_index), nullptr);
  return NodeMgr_find_node(nodes, DOT, trace, state);
}

Node* TraceLabel_create_from_string(NodeMgr* nodes, const char* text) {
  if (text == nullptr) return nullptr;
  const char* p = text;
  int trace = 0;
  int state = 0;
  if (!read_int(p, &trace) || trace < 0) return nullptr;
  skip_blanks(p);
  if (*p != '.') return nullptr;
  ++p;
  if (!read_int(p, &state)) return nullptr;
  skip_blanks(p);
  if (*p != '\0') return nullptr;
  return TraceLabel_create(nodes, trace - 1, state - 1);
}

int TraceLabel_get_trace(Node* label) { return node_get_int(node_get_left(label)); }
int TraceLabel_get_state(Node* label) { return node_get_int(node_get_right(label)); }
