// Interpolating property-directed reachability: bounded model checking whose refutations give interpolation
// sequences, which an IC3 object turns into blocked cubes per level; the
// cubes strengthen the unrolling in turn. A level that becomes empty closes
// an inductive invariant; a satisfiable unrolling is a counterexample.
#pragma once

#include <memory>
#include <vector>

#include "ic3lib/IC3.h"
#include "ic3lib/ItpManager.h"

namespace zorlic3 {

// Blocked cubes per level, level 0 first; level j stands for the conjunction
// of the negated cubes of levels j and up.
using AvyFrames = std::vector<CubeList>;

// The IC3 object Avy drives: it loads Avy's levels, takes each interpolant
// in turn as the property of one level, blocks that level's bad cubes,
// propagates, and hands the levels back. It never runs as a prover.
class AvyIC3 : public IC3 {
 public:
  AvyIC3(const Options& opts, Model* model, int prop_index);
  int prove() override { return 2; }
  Stats get_stats() override { return {}; }
  void set_search_bound_callback(SearchBoundCallback*) override {}
  int get_counterexample(CubeList&) override { return -2; }
  bool get_witness(CubeList&) override { return false; }

  void start() { IC3::start(); }
  AigEdge frame_formula(int k);
  void set_target(int level, const LitVec& interpolants);
  void propagate_range(int a, int b);
  bool import(AvyFrames& frames, int k, const LitVec& interpolants);
};

class Avy : public Prover {
 public:
  Avy(const Options& opts, Model* model, int prop_index);
  ~Avy() override;
  int prove() override;
  Stats get_stats() override;
  void set_search_bound_callback(SearchBoundCallback* cb) override { bound_callback_ = cb; }
  int get_counterexample(CubeList& out) override;
  bool get_witness(CubeList& out) override;

 private:
  bool prepare();
  bool init_has_inputs();
  bool check_init();
  void extend();
  void add_lemmas();
  bool cube_known(const LitVec& c, int level);
  int itp_step();
  void extract_cex();
  void print_frames();
  int num_frames() const { return static_cast<int>(frames_.size()); }

  Options options_;
  Model* model_;
  int prop_index_;
  AigEdge init_edge_ = 0, trans_edge_ = 0, prop_edge_ = 0;
  SatSolverFactory* solver_factory_;
  std::unique_ptr<SatSolver> itp_solver_;
  std::unique_ptr<ItpUnroller> unroller_;
  std::unique_ptr<ItpManager> itp_;
  int status_ = 2;
  std::vector<int> clause_buf_, assumptions_;
  LitVec interpolants_;
  AvyFrames frames_, known_cubes_;
  std::vector<int> partitions_, acts_;
  SearchBoundCallback* bound_callback_ = nullptr;
  CubeList cex_;
  int verbosity_;
  int reached_depth_ = 0;
  unsigned num_interpolants_ = 0;
  double prove_time_ = 0, clausify_time_ = 0, solve_time_ = 0, itp_time_ = 0, ic3_time_ = 0;
};

}  // namespace zorlic3
