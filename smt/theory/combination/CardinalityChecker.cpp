// The cardinality checker: classes of finite types beyond the number of
// values of their type, repaired by merging them with the values the other
// theories give them, or refuted by cardinality lemmas.
#include "smt/theory/combination/CardinalityChecker.h"

#include "smt/terms/Type.h"
#include "smt/theory/InterfaceEq.h"

namespace qsol {

// Counts the equality-graph classes of each finite type other than Bool and acts where there are
// more classes than the type has values. A check first tries, on a temporary level, to equate
// representatives with their values from the other solvers; if that is consistent, the equalities
// are kept as pending and no lemma is made. Otherwise it queues clauses that next_lemma hands out
// one at a time. Pending equalities are asserted again by prepare_model on a new level, which
// restore_model pops, so the two calls belong together after a successful attempt.
CardinalityChecker::error::~error() = default;

CardinalityChecker::CardinalityChecker(euf::Solver *egraph)
    : egraph_(egraph), tm_(&egraph->term_manager()), logger_(new LogStream)
{
}

CardinalityChecker::~CardinalityChecker()
{
    // A logger handed in through set_logger belongs to the caller and is left alone; just the one
    // made by the constructor is deleted.
    if (owns_logger_) {
        delete logger_;
    }
}

// After this call the checker keeps using the given logger without owning it, so that logger must
// outlive the checker's last use of it.
void CardinalityChecker::set_logger(LogStream *logger)
{
    if (owns_logger_) {
        delete logger_;
    }
    logger_ = logger;
    owns_logger_ = false;
}

LogStream &CardinalityChecker::log(int level)
{
    logger_->set_section("CARDINALITY").set_level(level);
    return *logger_;
}

// The first solver with a non-null answer wins, so the order of solvers_ matters. Getting t itself
// back means that no solver has a value for it, and merge_attempt skips such terms.
Term *CardinalityChecker::model_value(Term *t)
{
    for (TheorySolver *s : solvers_) {
        if (Term *v = s->model_value(t)) {
            return v;
        }
    }
    return t;
}

bool CardinalityChecker::is_numeral(Term *t) const { return tm_->term_is_number(t->get_decl()); }

// Types appear in counts in the order they are first met: representatives of types A, B, A give
// (A, 2), (B, 1). Bool and types without a finite cardinality get no entry, so later steps can ask
// for the cardinality of each entry.
void CardinalityChecker::count_classes(const std::vector<Term *> &reps, ClassCount &counts)
{
    counts.clear();
    for (Term *t : reps) {
        Type *type = t->get_type();
        if (type == tm_->get_bool_type() || !tm_->get_type_cardinality(type, nullptr)) {
            continue;
        }
        auto it = counts.begin();
        while (it != counts.end() && it->first != type) {
            ++it;
        }
        if (it == counts.end()) {
            counts.emplace_back(type, 1);
        } else {
            ++it->second;
        }
    }
}

// The result is true just when new lemmas were queued. False covers both a successful merge
// attempt and a failed one for which generate_lemmas had nothing new to add.
bool CardinalityChecker::check()
{
    std::vector<Term *> reps;
    egraph_->class_representatives(reps);
    log(2) << "Number of representants = " << reps.size();
    logger_->endl();
    ClassCount counts;
    count_classes(reps, counts);
    if (merge_attempt(reps, counts)) {
        return false;
    }
    return generate_lemmas(reps, counts);
}

bool CardinalityChecker::assert_equality(Term *e)
{
    // Building an equality may already have simplified it to a constant. True needs no assertion,
    // and false is reported as a failure without touching the graph.
    if (e == tm_->make_true()) {
        return true;
    }
    if (e == tm_->make_false()) {
        return false;
    }
    egraph_->add_atom(e);
    return egraph_->assert_literal(euf::make_lit(e, false)) && !egraph_->in_conflict();
}

bool CardinalityChecker::merge_attempt(const std::vector<Term *> &reps, const ClassCount &counts)
{
    equalities_asserted_ = false;
    std::vector<Term *> eqs;
    bool opened = false;
    // Taken before any level is opened, so that backtracking to it removes the trial equalities of
    // all types at once.
    unsigned base = egraph_->level();
    ReaddOff readd_off(*egraph_);
    for (const auto &[type, n] : counts) {
        log(2) << "MAXCARD[" << type_repr(type) << "] = " << n;
        logger_->endl();
        Number c;
        tm_->get_type_cardinality(type, &c);
        // Only an excess counts: a 2-bit type has 4 values, so 4 classes pass and 5 go on to the
        // merge.
        if (!(c < Number(static_cast<long>(n)))) {
            continue;
        }
        log(2) << "   Spells trouble";
        logger_->endl();
        // One level serves all the types in excess, so their equalities are tested together and a
        // conflict in one rejects the whole attempt.
        if (!opened) {
            egraph_->new_level();
            opened = true;
        }
        bool consistent = true;
        for (Term *g : reps) {
            if (g->get_type() != type) {
                continue;
            }
            Term *h = model_value(g);
            if (h == g) {
                continue;
            }
            Term *e = make_equal_with_hook(*tm_, g, h);
            eqs.push_back(e);
            if (!assert_equality(e)) {
                consistent = false;
                break;
            }
        }
        if (!consistent) {
            egraph_->backtrack(base);
            return false;
        }
    }
    // The trial is undone on success too; what survives is the list of equalities, not their
    // effect on the graph.
    if (opened) {
        egraph_->backtrack(base);
    }
    pending_equalities_ = std::move(eqs);
    // Set even when no type was in excess. The pending list is then empty, but prepare_model still
    // opens a level and restore_model still pops one.
    equalities_asserted_ = true;
    return true;
}

// For bit-vectors the values are 0 to count - 1, so count must not exceed the type's cardinality.
// Rounding modes ignore count and give their five constants; other types leave out empty.
void CardinalityChecker::type_values(Type *t, unsigned count, std::vector<Term *> &out)
{
    out.clear();
    unsigned width = 0;
    if (tm_->is_bv_type(t, &width)) {
        for (unsigned k = 0; k < count; ++k) {
            out.push_back(tm_->make_bv_number(Number(static_cast<long>(k)), width));
        }
    } else if (t == tm_->get_fprounding_type()) {
        for (Decl *d : {tm_->get_round_nearest_even_decl(), tm_->get_round_toward_zero_decl(),
                        tm_->get_round_toward_positive_decl(), tm_->get_round_toward_negative_decl(),
                        tm_->get_round_nearest_away_decl()}) {
            out.push_back(tm_->make_constant(d));
        }
    }
}

bool CardinalityChecker::generate_lemmas(const std::vector<Term *> &reps, const ClassCount &counts)
{
    bool added = false;
    for (const auto &[type, n] : counts) {
        log(2) << "MAXCARD[" << type_repr(type) << "] = " << n;
        logger_->endl();
        Number c;
        tm_->get_type_cardinality(type, &c);
        if (c < Number(static_cast<long>(n))) {
            log(2) << "   Spells trouble";
            logger_->endl();
            if (c < Number(static_cast<long>(small_type_limit_))) {
                log(2) << "Special case";
                logger_->endl();
                unsigned count = 0;
                // Counting up turns the Number into an unsigned; the test against
                // small_type_limit_ above keeps the loop short.
                while (Number(static_cast<long>(count)) < c) {
                    ++count;
                }
                std::vector<Term *> values;
                type_values(type, count, values);
                for (Term *t : reps) {
                    // The insertion comes last in the condition, so only non-numeral terms of this
                    // type are marked. A term marked once is not split again in later calls.
                    if (t->get_type() != type || is_numeral(t) || !instantiated_.insert(t).second) {
                        continue;
                    }
                    log(2) << "forcing instantiation of " << term_repr_short(t);
                    logger_->endl();
                    // The clause says that t equals one of the type's values: for a 2-bit term, t
                    // = 0 or t = 1 or t = 2 or t = 3. Equalities that simplify to false are left
                    // out, and one that simplifies to true makes the clause pointless, so it is
                    // dropped.
                    std::vector<Term *> clause;
                    bool holds = false;
                    for (Term *v : values) {
                        Term *e = tm_->make_equal(t, v);
                        if (e == tm_->make_true()) {
                            holds = true;
                            break;
                        }
                        if (e != tm_->make_false()) {
                            clause.push_back(e);
                        }
                    }
                    if (!holds) {
                        lemmas_.push_back(std::move(clause));
                        added = true;
                    }
                }
            } else {
                // With more classes than values, two representatives must be equal, so a single
                // clause offers every pair. It grows quadratically: 17 representatives make up to
                // 17 * 16 / 2 = 136 equalities.
                std::vector<Term *> same;
                for (Term *t : reps) {
                    if (t->get_type() == type) {
                        same.push_back(t);
                    }
                }
                std::vector<Term *> clause;
                bool holds = false;
                for (std::size_t i = 0; i < same.size() && !holds; ++i) {
                    for (std::size_t j = i + 1; j < same.size(); ++j) {
                        Term *e = tm_->make_equal(same[i], same[j]);
                        if (e == tm_->make_true()) {
                            holds = true;
                            break;
                        }
                        if (e != tm_->make_false()) {
                            clause.push_back(e);
                        }
                    }
                }
                // the line is written once the equalities are made: making
                // one may log at another level through the same logger
                LogStream &line = log(2);
                line << "   Clause [ ";
                for (Term *e : clause) {
                    line << e->get_id() << " ";
                }
                line << (holds ? "] holds" : "] ") << (holds ? "" : std::to_string(clause.size()));
                logger_->endl();
                if (!holds) {
                    lemmas_.push_back(std::move(clause));
                    added = true;
                }
            }
        }
        // The figure is the length of the whole queue, including lemmas from earlier types or
        // calls that are still waiting.
        log(2) << "Added " << lemmas_.size() << " clauses";
        logger_->endl();
    }
    return added;
}

// Takes lemmas in the order they were queued, each as a disjunction of positive literals. The
// queue must not be empty, since front() is read unchecked.
LemmaDescriptor CardinalityChecker::next_lemma(std::vector<TheoryLit> &out)
{
    out.clear();
    for (Term *e : lemmas_.front()) {
        out.push_back(make_theory_lit(e, false));
    }
    lemmas_.pop_front();
    LemmaDescriptor d;
    d.flags = LEMMA_GHOST | LEMMA_INTERNAL_ATOMS;
    return d;
}

proof::Proof *CardinalityChecker::lemma_proof() { return new proof::Proof(); }

Term *CardinalityChecker::interpolate(itp::TermClassifier &, proof::Proof *)
{
    throw error("interpolation not supported for cardinality constraints");
}

void CardinalityChecker::prepare_model()
{
    // After a failed merge attempt the pending list may still hold equalities of an earlier check;
    // returning here keeps them out of the graph.
    if (!equalities_asserted_) {
        return;
    }
    ReaddOff readd_off(*egraph_);
    egraph_->new_level();
    for (Term *e : pending_equalities_) {
        assert_equality(e);
    }
    // The flag equalities_asserted_ stays set, because restore_model uses it to know that a level
    // has to be popped.
    pending_equalities_.clear();
}

void CardinalityChecker::restore_model()
{
    ReaddOff readd_off(*egraph_);
    if (equalities_asserted_) {
        // Pops exactly one level, so the level opened by prepare_model must be the topmost one
        // here.
        egraph_->backtrack(egraph_->level() - 1);
        equalities_asserted_ = false;
    }
    pending_equalities_.clear();
}

} // namespace qsol
