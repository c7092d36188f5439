// A DD environment with small transition systems built directly as BDDs:
// n state bits (current bit i at DD index 2i, next bit i at 2i + 1) and m
// input bits (indices 2n + j), one cluster per next-state bit. Expected
// images are computed by enumerating the successor function, so every
// image can be checked against the explicit answer.
#pragma once

#include <functional>
#include <vector>

#include "checker/core/trans/bdd/BddTrans.h"
#include "checker/core/trans/bdd/Cluster.h"
#include "checker/core/trans/bdd/ClusterList.h"
#include "checker/core/trans/bdd/ClusterOptions.h"
#include "checker/tests/dd/DdTestEnv.h"

// successor(state, input) -> next state
using SuccessorFn = std::function<unsigned(unsigned, unsigned)>;

struct SmallModel {
  const char* name;
  int bits;
  int inputs;
  SuccessorFn successor;
};

class TransTestEnv : public DdTestEnv {
 protected:
  void TearDown() override {
    for (bdd_ptr f : held_) bdd_free(dd, f);
    held_.clear();
    EXPECT_EQ(dd_check_zero_ref(dd), 0) << "a BDD was leaked";
    DdTestEnv::TearDown();
  }

  void make_vars(int bits, int inputs) {
    bits_ = bits;
    inputs_ = inputs;
    for (int i = 0; i < 2 * bits + inputs; ++i) held_.push_back(bdd_new_var_with_index(dd, i));
  }

  bdd_ptr var(int index) const { return held_[static_cast<std::size_t>(index)]; }
  bdd_ptr cur(int bit) const { return var(2 * bit); }
  bdd_ptr next(int bit) const { return var(2 * bit + 1); }
  bdd_ptr input(int j) const { return var(2 * bits_ + j); }

  // Keeps f until the end of the test; returns it.
  bdd_ptr hold(bdd_ptr f) {
    held_.push_back(f);
    return f;
  }

  bdd_ptr literal(bdd_ptr v, bool positive) { return positive ? bdd_dup(v) : bdd_not(dd, v); }

  // The assignment value of the variables chosen by pick (bit i of value).
  bdd_ptr minterm(unsigned value, int count, const std::function<bdd_ptr(int)>& pick) {
    bdd_ptr r = bdd_true(dd);
    for (int i = 0; i < count; ++i) {
      bdd_ptr l = literal(pick(i), (value >> i & 1u) != 0);
      bdd_and_accumulate(dd, &r, l);
      bdd_free(dd, l);
    }
    return r;
  }
  bdd_ptr cur_state(unsigned s) { return minterm(s, bits_, [this](int i) { return cur(i); }); }
  bdd_ptr next_state(unsigned s) { return minterm(s, bits_, [this](int i) { return next(i); }); }
  bdd_ptr input_value(unsigned v) { return minterm(v, inputs_, [this](int j) { return input(j); }); }

  bdd_ptr cube(const std::function<bdd_ptr(int)>& pick, int count) {
    bdd_ptr r = bdd_true(dd);
    for (int i = 0; i < count; ++i) bdd_and_accumulate(dd, &r, pick(i));
    return r;
  }
  bdd_ptr cur_cube() { return hold(cube([this](int i) { return cur(i); }, bits_)); }
  bdd_ptr next_cube() { return hold(cube([this](int i) { return next(i); }, bits_)); }
  bdd_ptr input_cube() { return hold(cube([this](int j) { return input(j); }, inputs_)); }

  // One cluster per next-state bit: next_i <-> (bit i of successor).
  ClusterList* clusters_of(const SmallModel& m) {
    ClusterList* list = ClusterList_create(dd);
    for (int bit = 0; bit < m.bits; ++bit) {
      bdd_ptr on = bdd_false(dd);
      for (unsigned s = 0; s < (1u << m.bits); ++s) {
        for (unsigned in = 0; in < (1u << m.inputs); ++in) {
          if ((m.successor(s, in) >> bit & 1u) == 0) continue;
          bdd_ptr a = cur_state(s);
          bdd_ptr b = input_value(in);
          bdd_and_accumulate(dd, &a, b);
          bdd_or_accumulate(dd, &on, a);
          bdd_free(dd, a);
          bdd_free(dd, b);
        }
      }
      bdd_ptr rel = bdd_iff(dd, next(bit), on);
      Cluster* c = Cluster_create(dd);
      Cluster_set_trans(c, dd, rel);
      ClusterList_append_cluster(list, c);
      bdd_free(dd, rel);
      bdd_free(dd, on);
    }
    return list;
  }

  int bits_ = 0;
  int inputs_ = 0;
  std::vector<bdd_ptr> held_;
};
