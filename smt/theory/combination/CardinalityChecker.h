#pragma once
// CardinalityChecker: the e-graph treats every type as an unbounded supply
// of values, so it may keep more classes of a finite type (bit-vectors,
// floating point, rounding modes) than the type has values. After the final
// check the checker finds such types, first tries to merge the offending
// classes with the values the other theories give them, and when the e-graph
// refuses that, queues clauses over equality atoms (cardinality lemmas) for
// the theory manager: for a small type, that each term equals one of the
// type's values; for a large one, that two of the classes are equal.
#include "smt/proof/Proof.h"
#include "smt/terms/TermManager.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/euf/EGraph.h"
#include "smt/utils/Exception.h"
#include "smt/utils/LogStream.h"

#include <cstdint>
#include <deque>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qsol {

namespace itp {
class TermClassifier;
}

class CardinalityChecker {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    explicit CardinalityChecker(euf::Solver *egraph);
    CardinalityChecker(const CardinalityChecker &) = delete;
    CardinalityChecker &operator=(const CardinalityChecker &) = delete;
    ~CardinalityChecker();

    void add_solver(TheorySolver *solver) { solvers_.push_back(solver); }
    void set_logger(LogStream *logger);
    LogStream &log(int level);
    // The first value another theory gives t, or t itself.
    Term *model_value(Term *t);

    // True when cardinality lemmas were queued.
    bool check();
    bool has_lemmas() const { return !lemmas_.empty(); }
    // Moves the oldest lemma's equality atoms into out (as positive theory
    // literals).
    LemmaDescriptor next_lemma(std::vector<TheoryLit> &out);
    proof::Proof *lemma_proof();
    void retract_lemma() {}
    Term *interpolate(itp::TermClassifier &classifier, proof::Proof *p);

    // Around model building: the equalities of the last successful merge
    // attempt hold in the e-graph between the two calls.
    void prepare_model();
    void restore_model();

    void set_small_type_limit(std::int32_t limit) { small_type_limit_ = limit; }
    bool equalities_asserted() const { return equalities_asserted_; }
    const std::vector<Term *> &pending_equalities() const { return pending_equalities_; }

private:
    using ClassCount = std::vector<std::pair<Type *, std::uint32_t>>;
    // Switches the e-graph's re-adding off for its lifetime.
    class ReaddOff {
    public:
        // also keeps the equalities the checker asserts from other theories
        explicit ReaddOff(euf::Solver &g) : g_(g), saved_(g.readd_mode()), propagator_(g.propagator())
        {
            g_.set_readd_mode(false);
            g_.set_propagator(nullptr);
        }
        ~ReaddOff()
        {
            g_.set_propagator(propagator_);
            g_.set_readd_mode(saved_);
        }
        ReaddOff(const ReaddOff &) = delete;
        ReaddOff &operator=(const ReaddOff &) = delete;

    private:
        euf::Solver &g_;
        bool saved_;
        euf::EqPropagator *propagator_;
    };

    void count_classes(const std::vector<Term *> &reps, ClassCount &counts);
    // Asserts an equality atom true in the e-graph; false when the graph
    // became inconsistent.
    bool assert_equality(Term *e);
    bool merge_attempt(const std::vector<Term *> &reps, const ClassCount &counts);
    bool generate_lemmas(const std::vector<Term *> &reps, const ClassCount &counts);
    void type_values(Type *t, unsigned count, std::vector<Term *> &out);
    bool is_numeral(Term *t) const;

    euf::Solver *egraph_;
    TermManager *tm_;
    std::vector<TheorySolver *> solvers_;
    LogStream *logger_;
    bool owns_logger_ = true;
    std::unordered_set<Term *> instantiated_;
    std::int32_t small_type_limit_ = 256;
    std::deque<std::vector<Term *>> lemmas_;
    bool equalities_asserted_ = false;
    std::vector<Term *> pending_equalities_;
};

} // namespace qsol
