// IC3 taking turns with other searches of the same safety property: an IC3
// with the property unrolled "-ic3-unroll" steps after the frame state
// beside the plain one ("-ic3-unroll-switch"), an IC3 whose blocked cubes
// keep their literals ("-ic3-whole-cube-share"), and a bounded search
// ("-ic3-bmc-share"). Neither wins on every circuit (the unrolled IC3 and
// the bounded search find deep violations sooner, the plain IC3 keeps its
// frames small and proves; the unsat cores that shrink the plain IC3's cubes
// leave the frames of some circuits too weak to converge, where the whole
// cubes' lemmas do), so each runs in slices of the effort clock
// (WorkClock.h: seconds of counted work at a reference pace, so that the
// turns, and so the course, do not depend on the machine's load), the plain
// IC3 first; the slices double after every search has had one, a search with a
// share getting that share of the plain one's. Beside a model the caller
// did not preprocess, an IC3 on its simplified and decomposed copy
// ("-ic3-simpl-share", IC3Simplified) is prepared once the plain one has
// had a first turn as long as the preparation is expected to take
// (kPreparationPace per node of the graph, at most the first slice: what
// the plain IC3 answers sooner needs no copy, and a copy that takes its
// place loses no more than the preparation's time), and takes its turn
// after the plain one's first slice: where the simplification removes at least kStrongSimplification of
// the latches it takes the plain one's place (its turns, its weight, the
// time the whole-cube trial waits for), else, where the decomposition
// removes at least kTrialDecomposition of the simplified model's latches
// (and not only widens it: decomposition_only_widens), it is a trial of
// "-ic3-simpl-budget" milliseconds of its own (the decomposition alone wins
// some circuits and slows others down), and otherwise it drops out (judged
// once the copy is prepared, before its IC3 runs). The whole-cube IC3 is a
// trial: its first turn comes once the plain IC3 has had
// "-ic3-whole-cube-after" milliseconds (by default never on time alone), its
// last when it has had "-ic3-whole-cube-budget" of its own; with
// "-ic3-whole-cube-early" it comes as soon as the plain IC3 stalls with weak
// frames (stall_time), and then lasts to the end of its budget. The bounded
// search's slice is its share of the plain one's up to kBoundedSliceCap, and
// its turns end at kBoundedBudget of its own: the violations it finds before
// IC3 are
// those it finds in a few tenths of a second (deeper ones its bounds, ever
// dearer, reach later than IC3). They end sooner, as soon as it clears a
// bound, where its bounds grow so fast in cost that the next two would not
// be cleared within that budget (bounded_hopeless). The first definite answer is
// the result; its counterexample or invariant is the result's (the copy's
// proof gives none: an invariant asked for then is the plain IC3's, which
// goes on to its proof). The first
// slice is "-ic3-unroll-switch" milliseconds when that is set (a negative
// value switches after every step of a search), else kFirstSlice.
#pragma once

#include <memory>
#include <vector>

#include "ic3lib/IC3.h"

namespace zorlic3 {

class IC3Simplified;

class IC3Switch : public Prover {
 public:
  // With `unrolled` the unrolled IC3 takes turns (at weight 1), with
  // `whole_share` percent above 0 the IC3 keeping whole cubes, with
  // `bmc_share` percent above 0 the bounded search, with `simpl_share`
  // percent above 0 the IC3 on the preprocessed copy.
  IC3Switch(const Options& opts, Model* model, int prop_index, bool unrolled, int whole_share, int bmc_share,
            int simpl_share = 0);
  ~IC3Switch() override;

  int prove() override;
  Stats get_stats() override;
  void set_search_bound_callback(SearchBoundCallback* cb) override;
  int get_counterexample(CubeList& out) override;
  bool get_witness(CubeList& out) override;
  int set_initial_clauses(const CubeList& clauses) override;
  // Adds a trial search (IC3 on a copy the caller preprocessed) that takes
  // turns once the plain IC3 has had `after` seconds of effort, at `weight` of its
  // slice, until it has had `budget` seconds of effort of its own (0: unbounded);
  // `won` names its statistic. With `at_once` (and no `after`) its first
  // turn, after the plain IC3's first slice, lasts its whole budget (a trial
  // that wins, wins sooner; one that does not costs the same).
  void add_trial(std::unique_ptr<Prover> search, double weight, double after, double budget, const char* won,
                 bool at_once = false);
  // The leading IC3 decides only latches and inputs (before the search
  // starts; IC3::set_leaves_decided).
  void set_leaves_decided(bool on);

  static constexpr double kFirstSlice = 0.1;  // seconds of effort
  // The preparation's expected seconds of effort per node of the model's graph
  // (measured on competition circuits: 0.06-1.3 microseconds, mostly below
  // this).
  static constexpr double kPreparationPace = 0.5e-6;
  static constexpr double kBoundedSliceCap = 0.2;  // seconds of effort
  static constexpr double kBoundedBudget = 0.5;    // seconds of effort

  // Whether the bounded search, having cleared a bound at `used` seconds of effort
  // of its own after `cost` seconds on it and `before` on the bound before,
  // would not clear the next two within `budget`: their costs guessed from
  // the growth of the last two (never below the last, the bound before
  // taken as at least kBoundedPaceMin), and only once a bound costs
  // kBoundedPaceMin. (The deep violations it finds before IC3 lie at the end
  // of bounds of a few milliseconds each; where the bounds' cost doubles, the
  // rest of its budget buys a bound or two that IC3 clears anyway.)
  static bool bounded_hopeless(double used, double cost, double before, double budget);
  static constexpr double kBoundedPaceMin = 0.01;        // seconds of effort
  static constexpr double kStrongSimplification = 0.01;  // of the latches
  static constexpr double kTrialDecomposition = 0.005;   // of the simplified model's latches

  // The sign that the plain IC3's frames are too weak, readable early: it
  // blocked `depth` frames, the last at `reached` seconds of effort of its own
  // and with `lemmas` lemmas learnt by then. The effort of its own from
  // which it stalls there, unless it blocks the next frame first: as long
  // at the depth as it took to reach it, not before kStallMin; infinity
  // below kStallDepth frames or above kStallLemmas lemmas a frame. (The
  // IC3 whose cores shrink its cubes to a literal or two runs through its
  // first frames almost for free and then stalls, where the whole cubes'
  // lemmas converge; an IC3 that learns much per frame is not such a one.)
  // `least` and `times` in place of kStallMin and 2 (their effort from
  // which the sign holds: `times` the effort at which it reached the depth,
  // not before `least`). The first time the sign's shape holds past
  // kReorderMin (times 1: however long at the depth), the plain IC3's
  // consecution queries turn to the activity order (IC3::order_by_activity:
  // cores that keep the latches of its recent lemmas, where in its own
  // order they keep the first-numbered ones and leave such frames weak); the
  // whole-cube trial's early turn then waits until the plain IC3 has spent
  // as long at its depth as it took to reach it again, past kStallMin and
  // kWholeAfterReorder times its effort at that switch, however many lemmas
  // a frame it learns in the new order. A search that does not stall never
  // changes its order.
  static double stall_time(int depth, uint32_t lemmas, double reached, double least = kStallMin, double times = 2);
  static constexpr double kStallMin = 0.2;    // seconds of effort
  static constexpr double kReorderMin = 0.1;  // seconds of effort
  static constexpr double kWholeAfterReorder = 4;
  static constexpr int kStallDepth = 4;
  static constexpr uint32_t kStallLemmas = 12;

 private:
  // Tells the caller's callback only bounds beyond those told already: the
  // searches reach their bounds at different times.
  class Rising : public SearchBoundCallback {
   public:
    void call(int bound) override;
    SearchBoundCallback* to = nullptr;
    int told = -1;
  };

  // The plain IC3's course as stall_time reads it: each depth it blocks,
  // at what effort of its own and after how many lemmas (the bound goes
  // on to `to`).
  class Course : public SearchBoundCallback {
   public:
    void call(int bound) override;
    SearchBoundCallback* to = nullptr;
    IC3* ic3 = nullptr;
    double reordered_at = 0;  // its effort when it turned to the activity order (0: not yet)
    double offset = 0;  // during its turn: its effort less the clock's reading
    int first = -1;     // the first bound told (no frame blocked)
    int depth = 0;
    uint32_t lemmas = 0;
    double reached = 0;
    // The next sign: the switch of order's, then the whole-cube trial's.
    double stall_time() const;
  };

  // The bounded search's pace: at each bound it clears, its own effort
  // and that bound's cost; once bounded_hopeless holds, its turn ends (the
  // bound goes on to `to`).
  class Pace : public SearchBoundCallback {
   public:
    void call(int bound) override;
    SearchBoundCallback* to = nullptr;
    Prover* search = nullptr;
    double offset = 0;  // during its turn: its effort less the clock's reading
    double budget = 0;  // seconds of effort of its own
    double last = 0;    // its effort when it cleared the last bound (0 before any)
    double cost = -1;   // the last bound's cost (-1: none cleared yet)
    bool hopeless = false;
  };

  struct Search {
    std::unique_ptr<Prover> prover;
    double weight;    // of the slice
    double cap;       // the longest slice (0: none)
    const char* won;  // the statistic that says it won (null: none)
    // seconds of effort: the first search's time before this one's first turn,
    // this one's time after which it gets no more turns (0: none), and its
    // time so far.
    double after = 0, budget = 0, used = 0;
    bool retired = false;  // no more turns
    bool early = false;    // due at once, its next turn lasting to the end of its budget
  };

  // A turn of the plain IC3 read by the early sign: it pauses where the
  // sign would hold, and stops there (the whole-cube trial then due) if
  // the depth has not moved on; kPaused at `end` otherwise.
  int plain_turn(Search& s, double end, double abandon);

  // The plain IC3's turn before the copy is prepared, then the copy's
  // preparation and judgement; kPaused unless the plain IC3 answered.
  int prepare_after_short_turn();
  // The copy's preparation, its time counted to the search `s` on it, and
  // its judgement.
  void prepare_simplified(Search& s);
  // After a turn of the search on the preprocessed copy: its budget, once
  // the copy is known.
  void judge_simplified(Search& s);
  // The effort of the IC3 in charge: the plain one's, and the copy's once
  // it took the plain one's place.
  double leading_used() const;

  std::vector<Search> searches_;
  Search* winner_ = nullptr;
  IC3Simplified* simplified_ = nullptr;  // the search on the copy, if any (owned by searches_)
  Search* leader_ = nullptr;             // the copy, once it took the plain IC3's place
  double simpl_budget_ = 0;              // seconds of effort
  double first_slice_;                   // seconds of effort, 0 for a step
  double preparation_ = 0;               // the copy's expected preparation time, seconds of effort
  bool abandon_ = false;                 // the IC3s give up a bad cube at twice their slice
  Rising rising_;
  Course course_;
  size_t whole_ = 0;    // the whole-cube trial's place in searches_, when the early sign is read (0: not read)
  size_t bounded_ = 0;  // the bounded search's place in searches_ (0: none)
  Pace pace_;
};

}  // namespace zorlic3
