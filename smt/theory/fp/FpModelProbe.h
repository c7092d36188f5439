#pragma once
// A side search for a model of a conjunction of floating-point literals,
// for the interval search to try when it has spent many decisions. Boxes
// of the leaves isolate the models of relations along a diagonal (x <= y
// beside x - y <= c, x = y + z against orderings of z) only after many
// splits, where whole values do at once: here every leaf holds one value,
// and a false literal is repaired by moving one of its leaves to the value
// that leaves the fewest literals false. The moves of a leaf are the value
// its relation's other side takes (and its neighbours), another leaf's
// value of its format, and a few of the values the literals name or that
// every format has (zeros, ones, the extremes, the infinities, NaN); a
// leaf that a positive equality defines (x = e, x not in e) follows its
// definition after every move. A found assignment is checked against every
// literal by evaluation, so an answer is a model of the literals whatever
// the moves were.
#include "smt/terms/TermManager.h"
#include "smt/theory/TheorySolver.h"
#include "smt/utils/IEEEFloat.h"

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace qsol::fp {

class FpModelProbe {
public:
    // `modes` fixes the rounding-mode variables (mode codes of IEEEFloat);
    // a literal that reads an unfixed one never holds here. `termination`,
    // when given, is polled as literals are evaluated (a probe over many
    // literals runs for seconds).
    FpModelProbe(TermManager &tm, const std::vector<TheoryLit> &literals, std::unordered_map<Term *, int> modes,
                 TerminationTest *termination = nullptr);

    // The leaves of the literals (variables, if-then-else terms, reads,
    // applications of user functions, conversions from words), first met
    // first.
    const std::vector<Term *> &leaves() const { return leaves_; }

    // Starts from the given values (a leaf without one starts at +0) and
    // makes at most `moves` moves; true when every literal holds, with the
    // assignment in values(). An if-then-else leaf moves as a variable does
    // (the literals tie it through the equalities with its branches that
    // its condition makes), and so do reads and applications of functions
    // (an assignment that gives two of one function different values at
    // equal arguments is no model); always false when a leaf is a
    // conversion from a word, whose values its word restricts.
    bool run(const std::unordered_map<Term *, IEEEFloat> &start, unsigned moves);
    // Starts from values drawn from the fixed ones.
    bool run_drawn(unsigned moves);
    // The evaluations of terms (a literal, a definition's expression) made
    // so far by every run, and the most every run together may make: a run
    // that reaches it ends false at once. Unlimited until set.
    unsigned long evaluations() const { return evaluations_; }
    void set_evaluation_limit(unsigned long limit) { limit_ = limit; }
    bool spent() const { return evaluations_ >= limit_; }
    const std::unordered_map<Term *, IEEEFloat> &values() const { return values_; }

private:
    struct Definition {
        Term *leaf;
        Term *expression;
    };
    bool holds(std::size_t literal);
    Term *value_of(Term *t);
    Term *numeral(const IEEEFloat &v) const;
    void set(Term *leaf, const IEEEFloat &v);
    void follow_definitions();
    unsigned false_count();
    bool congruent();
    std::vector<IEEEFloat> moves_of(std::size_t literal, Term *leaf);
    unsigned draw(unsigned n) { return static_cast<unsigned>(rng_() % n); }

    TermManager &tm_;
    std::vector<TheoryLit> literals_;
    const std::unordered_map<Term *, int> modes_;
    TerminationTest *const termination_;
    unsigned long evaluations_ = 0;
    unsigned long limit_ = ~0ul;
    std::vector<Term *> leaves_;
    std::vector<std::vector<Term *>> leaves_of_; // per literal
    std::vector<Definition> definitions_;
    // per format (e << 16 | s): the values every format has and the ones
    // the literals name
    std::unordered_map<std::uint32_t, std::vector<IEEEFloat>> fixed_;
    std::unordered_map<Term *, IEEEFloat> values_;
    std::unordered_map<Term *, Term *> numerals_;
    std::unordered_map<Term *, std::vector<std::size_t>> literals_of_; // per leaf
    std::vector<char> truth_;                                          // per literal, as of the last count
    std::vector<Term *> changed_;                                      // leaves set since the last count
    bool free_ = true;                                                 // no leaf a conversion from a word
    // the leaves that read an array or apply a function, first met first
    std::vector<Term *> applications_;
    std::minstd_rand rng_{42};
};

} // namespace qsol::fp
