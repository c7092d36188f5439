// Substitution and shifting of variables in circuits. Each operation is one
// depth-first visit that rebuilds the formula bottom-up through the
// simplifying constructors, memoising each vertex's image in its `data`
// word, so the cost is linear in the size of the shared graph.
#include <climits>
#include <functional>

#include "checker/core/rbc/rbcInt.h"

namespace {

// Replaces the variables of a formula; the public functions at the end differ only in the function
// they pass from a variable's index to its image. rbc_rebuild puts that function in a SubstData
// and runs the visit with the four callbacks. `current` carries the finished image of the last
// child from subst_set or subst_last to the parent's subst_back, which files it in the parent's
// Slots until subst_last combines them.
struct SubstData {
  RbcManager* mgr;
  const char* lastName;
  std::function<Rbc*(int)> varImage;  // image of the variable of an index
  Rbc* current = nullptr;
};

struct Slots {
  Rbc* operand[3] = {nullptr, nullptr, nullptr};
};

// Reuses the image already stored for the vertex, so `data` must hold a finished image here and no
// longer its Slots.
int subst_set(Rbc* v, void* data, int sign) {
  auto* d = static_cast<SubstData*>(data);
  d->current = rbc_signed(static_cast<Rbc*>(rbc_vd(v)->data), sign);
  return 0;
}

void subst_first(Rbc* v, void*, int) {
  if (Rbc_is_var(v)) return;
  rbc_vd(v)->data = new Slots();
  rbc_vd(v)->value = 0;
}

// `value` counts the operands filed so far, so the images of a CASE vertex land in slots 0, 1 and
// 2 in the order of the visit.
void subst_back(Rbc* v, void* data, int) {
  auto* d = static_cast<SubstData*>(data);
  RbcVertexData* vd = rbc_vd(v);
  static_cast<Slots*>(vd->data)->operand[vd->value++] = d->current;
}

void subst_last(Rbc* v, void* data, int sign) {
  auto* d = static_cast<SubstData*>(data);
  RbcVertexData* vd = rbc_vd(v);
  Rbc* image = nullptr;
  if (Rbc_is_var(v)) {
    image = d->varImage(Rbc_get_var_index(v));
  } else {
    auto* slots = static_cast<Slots*>(vd->data);
    Rbc** op = slots->operand;
    switch (rbc_type(v)) {
      case AND: image = RbcManager_make_and(d->mgr, op[0], op[1], 0); break;
      case IFF: image = RbcManager_make_iff(d->mgr, op[0], op[1], 0); break;
      case CASE: image = RbcManager_make_ite(d->mgr, op[0], op[1], op[2], 0); break;
      default:
        delete slots;
        vd->data = nullptr;
        rbc_internal_error(d->mgr, "%s: unknown RBC symbol", d->lastName);
    }
    delete slots;
  }
  // The image is stored without the sign of the edge, so that edges of either sign can share it;
  // the sign goes only into `current`.
  vd->data = image;
  d->current = rbc_signed(image, sign);
}

Rbc* rbc_rebuild(RbcManager* m, Rbc* f, const char* lastName, std::function<Rbc*(int)> image) {
  if (RbcManager_is_constant(m, f)) return f;
  // Images left in `data` by an earlier call belong to another mapping, so the clean has to come
  // before the visit.
  RbcManager_dfs_clean(f, m);
  SubstData d{m, lastName, std::move(image)};
  RbcDfsFunctions fns{subst_set, subst_first, subst_back, subst_last};
  RbcManager_dfs(f, &fns, &d, m);
  return d.current;
}

Rbc* checked_var(RbcManager* m, int index, const char* lastName) {
  if (index == INT_MAX) rbc_internal_error(m, "%s: Tried to substitute an invalid index", lastName);
  return RbcManager_get_var(m, index);
}

}  // namespace

// The replacement is simultaneous, as images are not visited again: subst[1] = 2 with subst[2] = 1
// swaps the two variables.
Rbc* RbcManager_subst(RbcManager* self, Rbc* f, const int* subst) {
  return rbc_rebuild(self, f, "SubstLast", [=](int i) { return checked_var(self, subst[i], "SubstLast"); });
}

// `subst` works on logical indices: with phy2log[4] = 1, subst[1] = 2 and log2phy[2] = 9, variable
// 4 becomes variable 9.
Rbc* RbcManager_logical_subst(RbcManager* self, Rbc* f, const int* subst, const int* log2phy,
                              const int* phy2log) {
  return rbc_rebuild(self, f, "LogicalSubstLast", [=](int i) {
    const int s = subst[phy2log[i]];
    // INT_MAX marks an index without a substitute and must be caught before it is used to index
    // log2phy.
    if (s == INT_MAX) rbc_internal_error(self, "%s: Tried to substitute an invalid index", "LogicalSubstLast");
    return checked_var(self, log2phy[s], "LogicalSubstLast");
  });
}

Rbc* RbcManager_shift(RbcManager* self, Rbc* f, int shift) {
  return rbc_rebuild(self, f, "ShiftLast", [=](int i) { return RbcManager_get_var(self, i + shift); });
}

// The shift is added to the logical index: with phy2log[6] = 2, shift 3 and log2phy[5] = 11,
// variable 6 becomes variable 11.
Rbc* RbcManager_logical_shift(RbcManager* self, Rbc* f, int shift, const int* log2phy, const int* phy2log) {
  return rbc_rebuild(self, f, "LogicalShiftLast",
                     [=](int i) { return RbcManager_get_var(self, log2phy[shift + phy2log[i]]); });
}

// Here the images are whole formulas, put in as they stand: variables inside them are not
// substituted in turn.
Rbc* RbcManager_subst_rbc(RbcManager* self, Rbc* f, Rbc** subst) {
  return rbc_rebuild(self, f, "SubstRbcLast", [=](int i) { return subst[i]; });
}

Rbc* RbcManager_logical_subst_rbc(RbcManager* self, Rbc* f, Rbc** subst, const int* phy2log) {
  return rbc_rebuild(self, f, "LogicalSubstRbcLast", [=](int i) { return subst[phy2log[i]]; });
}
