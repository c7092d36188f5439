// Reachable value extraction (see the header).
#include "engines/core/simp/range_red/simpVarRanges.h"

#include <unordered_set>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/simp/range_red/VarDomain.h"

namespace {

// The value of the variable in a cube that fixes all its bits.
Node* value_in(BddEnc* enc, NodeMgr* nodes, bdd_ptr cube, Node* var) {
  // The assignment for the one requested variable comes back either as an AND list of equalities
  // or as a single equality, and the loop accepts both. An IFF counts like an EQUAL, and the right
  // side of the first one found is the value; null means that no equality was there.
  const OwnedNodeSeq owned_seq(NodeSeq_create());
  NodeSeq* seq = owned_seq.get();
  NodeSeq_append(seq, var);
  Node* assignment = BddEnc_assign_symbols(enc, cube, seq, true, nullptr);
  Node* value = nullptr;
  for (Node* a = assignment; a != nullptr && value == nullptr;) {
    if (node_get_type(a) == AND) {
      Node* l = node_get_left(a);
      if (l != nullptr && (node_get_type(l) == EQUAL || node_get_type(l) == IFF)) value = node_get_right(l);
      a = node_get_right(a);
    } else {
      if (node_get_type(a) == EQUAL || node_get_type(a) == IFF) value = node_get_right(a);
      break;
    }
  }
  // Only the list form has cells to give back. The value has already been read out of it by now.
  if (assignment != nullptr && node_get_type(assignment) == AND) NodeMgr_free_list(nodes, assignment);
  return value;
}

}  // namespace

SimpDomainMap* simp_extract_var_ranges(BddEnc* enc, bdd_ptr states) {
  SymbTable* st = BaseEnc_get_symb_table(enc);
  PellumEnv* env = SymbTable_get_environment(st);
  DDMgr* dd = BddEnc_get_dd_manager(enc);
  auto* em = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(enc);
  auto* ranges = new SimpDomainMap();
  // The literals that hold in every one of the states, joined in one cube. The bits in its support
  // are the fixed ones; any other bit takes both values somewhere in the states.
  const BddHandle fixed_cube_held(dd, bdd_compute_essentials(dd, states));
  bdd_ptr fixed_cube = fixed_cube_held.get();
  std::unordered_set<Node*> fixed;
  // The support is itself a cube of positive literals, so following the then-branch visits one
  // variable per turn until the constant true is left.
  for (BddHandle c(dd, bdd_support(dd, fixed_cube)); !c.is_true(); c = BddHandle::share(dd, bdd_then(dd, c.get()))) {
    fixed.insert(BddEnc_get_var_name_from_dd_index(enc, bdd_get_index(dd, c.get())));
  }
  SymbTableIter it;
  for (SymbTable_gen_iter(st, &it, STT_VAR); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
    Node* var = SymbTable_iter_get_symbol(st, &it);
    // A BIT symbol is part of the encoding of another variable, whose own entry covers it.
    if (node_get_type(var) == BIT) continue;
    SymbType* type = SymbTable_get_var_type(st, var);
    if (SymbType_is_array(type) || SymbType_is_wordarray(type) || SymbType_is_intarray(type) ||
        SymbType_is_infinite_precision(type))
      continue;
    std::vector<Node*> bits;
    if (BoolEnc_var_has_bits(bool_enc, var)) {
      const OwnedNodeSeq owned_seq(BoolEnc_get_var_bits(bool_enc, var));
      NodeSeq* seq = owned_seq.get();
      for (NodeSeqIter i = NodeSeq_get_first_iter(seq); !NodeSeqIter_is_end(i); i = NodeSeqIter_get_next(i))
        bits.push_back(NodeSeq_get_elem_at(seq, i));
    } else {
      // A variable without encoding bits must be boolean and then stands as its own single bit.
      if (!SymbType_is_boolean(type))
        ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "simp_extract_var_ranges");
      bits.push_back(var);
    }
    std::vector<Node*> free_bits;
    for (Node* b : bits)
      if (fixed.count(b) == 0) free_bits.push_back(b);
    VarDomain* d = VarDomain_create(env);
    // With no free bit the variable has one value in all the states, so the fixed cube alone gives
    // it and no enumeration is needed.
    if (free_bits.empty()) {
      if (Node* v = value_in(enc, nodes, fixed_cube, var)) VarDomain_add_expr(d, v);
    } else if (free_bits.size() < 64) {
      // The limit of 63 free bits keeps this shift defined. The work doubles with each free bit.
      // With two free bits n is 4, and k = 2 (binary 10) negates free_bits[0] and asserts
      // free_bits[1].
      const uint64_t n = static_cast<uint64_t>(1) << free_bits.size();
      for (uint64_t k = 0; k < n; ++k) {
        BddHandle cube = BddHandle::share(dd, fixed_cube);
        for (size_t i = 0; i < free_bits.size(); ++i) {
          Node* lit = ((k >> i) & 1) != 0 ? free_bits[i] : ExprMgr_not(em, free_bits[i]);
          cube = cube & BddHandle(dd, BddEnc_expr_to_bdd(enc, lit, nullptr));
        }
        // Bits that vary one by one need not take every combination together. If the states hold
        // only 01 and 10, both bits are free, yet 00 and 11 meet no state and must not enter the
        // domain.
        if (bdd_intersected(dd, cube.get(), states)) {
          if (Node* v = value_in(enc, nodes, cube.get(), var)) VarDomain_add_expr(d, v);
        }
      }
    } else {
      // Too many combinations to enumerate: the domain is marked undefined, but the variable still
      // gets its entry.
      VarDomain_set_undef(d);
    }
    ranges->put(var, d);
  }
  return ranges;
}
