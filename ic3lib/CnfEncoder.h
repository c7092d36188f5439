// CNF encoding of and-inverter-graph cones into a clause sink: lazy and
// incremental (a node is encoded once per encoder, the first time its cone is
// asked for). The simple conversion writes Tseitin clauses for maximal
// multi-input AND gates (a chain of positive, single-parent AND nodes becomes
// one wide gate); the advanced one covers the cone with 4-input cuts and
// defines each chosen node by a small CNF of its cut's function.
#pragma once

#include <span>
#include <vector>

#include "ic3lib/Aig.h"
#include "ic3lib/SatSolver.h"

namespace zorlic3 {

// A cut of a node for the advanced conversion: its function (`truth`, leaf k
// being input xk of a 16-bit truth table) over at most four leaves in
// ascending node id, with a signature for quick subset tests.
struct Cut {
  uint16_t truth = 0;
  int16_t size = 0;
  uint32_t signature = 0;
  AigEdge leaves[4] = {0, 0, 0, 0};
};

// Clause codes whose conjunction is the complement of a 4-input function
// (a read-only table, valid for the whole run): at most kMaxCnfCodes (the
// irredundant covers of 4-input functions have at most 8 cubes).
constexpr size_t kMaxCnfCodes = 8;
std::span<const uint8_t> cnf_table_entry(uint16_t truth);

struct CnfWorkspace {
  std::vector<int> refs;
  // Where the cut lists of one conversion are: node n's list is cut_count[n]
  // cuts from cut_base[n] in a pool of blocks that every conversion refills
  // (valid while some fanout of n in the cone has not merged it yet), so
  // that no list is allocated per node; fanouts[n] counts those fanouts.
  std::vector<uint32_t> cut_base;
  std::vector<uint8_t> cut_count;
  std::vector<uint32_t> fanouts;
  std::vector<unsigned> flow;
  std::vector<AigEdge> work, aux, leaves;
  std::vector<unsigned char> marks;
  std::vector<uint32_t> touched;
};

class CnfEncoder {
 public:
  // With `leaves_decided`, the sink decides only the leaves (latches and
  // inputs) and the nodes with no definition: every defined node follows
  // from them by propagation, so a model is chosen on the leaves alone.
  CnfEncoder(AigManager& aig, CnfSink& sink, bool simple = true, bool freeze = false, bool leaves_decided = false);
  int encode(AigEdge lit);
  int lit_of(AigEdge lit) const {
    uint32_t id = aig_id(lit);
    if (id >= lits_.size() || lits_[id] == 0) return 0;
    return aig_is_neg(lit) ? -lits_[id] : lits_[id];
  }
  void set_lit(AigEdge lit, int cnf);
  // The nodes encoded from now on are decided or left to propagation.
  void set_leaves_decided(bool on) { leaves_decided_ = on; }
  void reset_cache() {}

 private:
  int& slot(uint32_t id) {
    if (id >= lits_.size()) lits_.resize(id + 1 + lits_.size() / 2, 0);
    return lits_[id];
  }
  int new_var_for(uint32_t id);
  void count_refs(AigEdge root);
  void simple_convert(AigEdge root);
  void advanced_convert(AigEdge root);
  void prepare_cut_workspace(AigEdge root);
  void select_cuts(AigEdge r);
  void collect_cover(AigEdge r);
  void emit_cover_clauses(AigEdge r);
  // An AND node of the cone that has no CNF variable yet.
  bool open_and(AigEdge e) const { return aig_->is_and(e) && lit_of(e) == 0; }
  // Marks node id with m, remembering it for the next conversion's reset.
  void touch(uint32_t id, unsigned char m);

  // The scratch of the conversions, one per thread for every encoder: each
  // conversion leaves it clean for the next (its marks and flows reset
  // through the nodes it touched), and a workspace per encoder cost every
  // encoder arrays of the whole graph's size, allocated and cleared (on the
  // parametric engine's half-dozen solvers over an unrolled fault tree of a
  // thousand events, a share of its run beside the encoding itself).
  static CnfWorkspace& workspace();

  AigManager* aig_;
  CnfSink* sink_;
  bool simple_;
  bool freeze_;
  bool leaves_decided_;
  std::vector<int> lits_;
  std::vector<int> clause_;
};

}  // namespace zorlic3
