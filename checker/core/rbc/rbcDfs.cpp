// Depth-first visits of circuits: the general visit with four callbacks, the
// clean visit that resets the per-vertex words, the post-order visit, and the
// collection of the variables under a formula.
//
// All visits are iterative over an explicit stack so deep formulas cannot
// exhaust the call stack. Each visit takes a fresh visit number and marks the
// vertices it enters; an if-then-else is entered through its COLON vertex,
// which the callbacks never see, so they receive condition, then-operand and
// else-operand in that order.
#include <vector>

#include "checker/core/rbc/rbcInt.h"
#include "checker/core/utils/LinkedStack.h"

namespace {

// The operand number `pos` (0, 1, 2) of a non-leaf vertex, signed; null past
// the last operand.
Rbc* rbc_operand(Rbc* v, int pos) {
  if (rbc_type(v) == CASE) {
    Rbc* colon = rbc_left(v);
    switch (pos) {
      case 0: return rbc_left(colon);
      case 1: return rbc_right(colon);
      case 2: return rbc_right(v);
      default: return nullptr;
    }
  }
  switch (pos) {
    case 0: return rbc_left(v);
    case 1: return rbc_right(v);
    default: return nullptr;
  }
}

struct Frame {
  Rbc* handle;  // signed: vertex and the sign of the edge that reached it
  int next;     // next operand position
};

int call_set(RbcDfsFunctions* f, Rbc* v, void* data, int s) { return f->set ? f->set(v, data, s) : 0; }
void call_first(RbcDfsFunctions* f, Rbc* v, void* data, int s) { if (f->first) f->first(v, data, s); }
void call_back(RbcDfsFunctions* f, Rbc* v, void* data, int s) { if (f->back) f->back(v, data, s); }
void call_last(RbcDfsFunctions* f, Rbc* v, void* data, int s) { if (f->last) f->last(v, data, s); }

}  // namespace

void RbcManager_dfs(Rbc* root, RbcDfsFunctions* fns, void* data, RbcManager* self) {
  if (root == nullptr) return;
  const unsigned mark = ++self->dfsCode;
  Rbc* rv = rbc_strip(root);
  const int rs = rbc_sign(root);
  rbc_vd(rv)->mark = mark;
  if (call_set(fns, rv, data, rs) == 1) return;
  call_first(fns, rv, data, rs);
  if (rbc_is_leaf(rv)) {
    call_last(fns, rv, data, rs);
    return;
  }
  std::vector<Frame> stack;
  stack.push_back({root, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    Rbc* pv = rbc_strip(top.handle);
    const int ps = rbc_sign(top.handle);
    if (top.next > 0) call_back(fns, pv, data, ps);
    Rbc* child = rbc_operand(pv, top.next);
    if (child == nullptr) {
      call_last(fns, pv, data, ps);
      stack.pop_back();
      continue;
    }
    ++top.next;
    Rbc* cv = rbc_strip(child);
    const int cs = rbc_sign(child);
    const int r = call_set(fns, cv, data, cs);
    const bool visit = r == -1 || (r == 0 && rbc_vd(cv)->mark != mark);
    if (!visit) continue;  // skipped: `back` on the parent comes next
    rbc_vd(cv)->mark = mark;
    call_first(fns, cv, data, cs);
    if (rbc_is_leaf(cv)) {
      call_last(fns, cv, data, cs);
      continue;
    }
    stack.push_back({child, 0});
  }
}

namespace {

// Iterative post-order walk entering each vertex once under a fresh mark;
// `leave` is called with the uncomplemented vertex and the edge sign.
template <class Leave> void rbc_walk_once(Rbc* root, RbcManager* self, Leave leave) {
  if (root == nullptr) return;
  const unsigned mark = ++self->dfsCode;
  std::vector<Frame> stack;
  rbc_vd(root)->mark = mark;
  stack.push_back({root, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    Rbc* pv = rbc_strip(top.handle);
    Rbc* child = rbc_is_leaf(pv) ? nullptr : rbc_operand(pv, top.next);
    if (child == nullptr) {
      Rbc* h = top.handle;
      stack.pop_back();
      leave(rbc_strip(h), rbc_sign(h));
      continue;
    }
    ++top.next;
    if (rbc_vd(child)->mark == mark) continue;
    rbc_vd(child)->mark = mark;
    stack.push_back({child, 0});
  }
}

}  // namespace

void RbcManager_dfs_clean(Rbc* root, RbcManager* self) {
  rbc_walk_once(root, self, [](Rbc* v, int) {
    RbcVertexData* d = rbc_vd(v);
    d->data = nullptr;
    d->value = 0;
  });
}

void RbcManager_dfs_post_order(Rbc* root, RbcDfsFunctions* fns, void* data, RbcManager* self) {
  rbc_walk_once(root, self, [&](Rbc* v, int s) { call_last(fns, v, data, s); });
}

LinkedStack* RbcManager_get_vars(RbcManager* self, Rbc* f, bool clean) {
  LinkedStack* vars = LinkedStack_create();
  if (f == nullptr || RbcManager_is_constant(self, f)) return vars;
  if (clean) RbcManager_dfs_clean(f, self);
  rbc_walk_once(f, self, [&](Rbc* v, int) {
    if (Rbc_is_var(v)) LinkedStack_push(vars, rbc_to_ptr(v));
  });
  return vars;
}
