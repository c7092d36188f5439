// The prover interface every engine of the library implements, with its
// callback and error types, CPU-time accounting, statistics formatting and
// the process time and memory utilities.
#pragma once

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ic3lib/Aig.h"
#include "ic3lib/Model.h"
#include "ic3lib/Options.h"
#include "ic3lib/WorkClock.h"

namespace zorlic3 {

using LitVec = std::vector<AigEdge>;
using CubeList = std::vector<std::vector<AigEdge>>;

double zorlic3_cpu_time();
// The CPU clock of the timed statistics: zorlic3_cpu_time read less often
// (see Prover.cpp); it never goes backwards. Pauses read the effort clock.
double zorlic3_timer_clock();
uint64_t zorlic3_resident_pages();
uint64_t zorlic3_memory_used();
std::string zorlic3_lits_to_text(const AigManager& aig, const std::vector<AigEdge>& lits);

class Prover {
 public:
  class error : public MessageError {
   public:
    using MessageError::MessageError;
  };

  class SearchBoundCallback {
   public:
    virtual ~SearchBoundCallback() = default;
    virtual void call(int bound) = 0;
  };

  using Stats = std::vector<std::pair<std::string, std::string>>;

  virtual ~Prover() = default;
  virtual int prove() = 0;
  // Engines that can stop and go on (IC3, BMC on a safety property): once
  // the effort clock (zorlic3_work_clock) passes `at` (0: never), prove() gives kPaused at
  // its next check point and the next prove() goes on from there; past
  // `abandon_at` (0: never) an engine may also drop the piece of work it is
  // in (IC3: the bad cube it is blocking). The others ignore both.
  static constexpr int kPaused = -3;
  virtual void pause_at(double /*at*/, double /*abandon_at*/ = 0) {}
  virtual Stats get_stats() = 0;
  virtual void set_search_bound_callback(SearchBoundCallback*) {}
  virtual int get_counterexample(CubeList& out) = 0;
  virtual bool get_witness(CubeList& out) = 0;
  virtual int set_initial_clauses(const CubeList&) { return 0; }
};

// The common state of engines that give finite counterexamples and no
// invariant: their options, model, property, callback and counterexample.
class PathProver : public Prover {
 public:
  PathProver(const Options& opts, Model* model, int prop) : options_(opts), model_(model), prop_(prop) {}
  void set_search_bound_callback(SearchBoundCallback* cb) override { cb_ = cb; }
  int get_counterexample(CubeList& out) override {
    if (cex_.empty()) return -2;
    out = cex_;
    return -1;
  }
  bool get_witness(CubeList&) override { return false; }

 protected:
  Options options_;
  Model* model_;
  int prop_;
  SearchBoundCallback* cb_ = nullptr;
  CubeList cex_;
  int depth_ = 0;
};

// Accumulates the CPU time of a region into a statistic; stops on every exit.
class ScopedTimer {
 public:
  explicit ScopedTimer(double* acc) : acc_(acc), start_(zorlic3_timer_clock()), stop_(start_) {}
  ~ScopedTimer() {
    if (acc_) stop();
  }
  void stop() {
    stop_ = zorlic3_timer_clock();
    double v = *acc_ + stop_ - start_;
    *acc_ = v < 0 ? 0.0 : v;
    acc_ = nullptr;
  }
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;

 private:
  double* acc_;
  double start_, stop_;
};

// Builds statistics with fixed three-decimal reals and plain integers.
class StatsBuilder {
 public:
  template <typename T>
  StatsBuilder& add(const char* name, T value) {
    std::ostringstream o;
    o.precision(3);
    o.setf(std::ios::fixed, std::ios::floatfield);
    o << value;
    stats_.emplace_back(name, o.str());
    return *this;
  }
  Prover::Stats take() { return std::move(stats_); }

 private:
  Prover::Stats stats_;
};

// Creates the prover an algorithm name selects; null for an unknown name.
Prover* zorlic3_make_prover(const std::string& name, const Options& opts, Model* model, int prop);

}  // namespace zorlic3
