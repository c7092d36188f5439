// The complete check of the lemma-on-demand array solver: terms are valued
// in the model of the other theories; every read travels from its array
// down writes to their base (when its index value differs from the write's),
// up to the writes over an array (likewise) and across asserted array
// equalities; the first read to reach an array at an index value is
// recorded there, and a later read that arrives with the same index value
// and another value shows a violation. The lemma states the path: the
// equalities crossed, the indices of the writes passed, and the equality of
// the two reads when their indices are equal. Reads of a constant array are
// compared with its element the same way, and constant arrays tied by
// writes and equalities with each other's elements.
#include "smt/theory/arr/LemmaGenerator.h"

#include "smt/theory/arr/ArrSolverBase.h"
#include "smt/theory/arr/TermDagWalk.h"
#include "smt/theory/arr/WeakPaths.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>

namespace qsol::arr {

namespace {

// Computes the value of a term from the values of its arguments and stores it in the cache.
// Numbers and truth values stand for themselves, then the model is asked, and otherwise the term
// is rebuilt over its argument values. An if-then-else is not rebuilt: without a model value it
// stands for itself.
struct EvalVisitor {
    TermManager &tm;
    TermMap &cache;
    ModelComputer *mc;
    int visit(Term *t, bool pre)
    {
        if (pre) {
            return cache.contains(t) || tm.is_term_ite_decl(t->get_decl()) ? 1 : 2;
        }
        if (cache.contains(t)) {
            return 2;
        }
        Decl *d = t->get_decl();
        Term *v = nullptr;
        if (tm.term_is_number(d) || d == tm.get_true_decl() || d == tm.get_false_decl()) {
            // A model answer that is the term itself counts as no answer, so a compound term still
            // gets rebuilt from its arguments.
            v = t;
        } else if (Term *m = mc->term_value(t); m && m != t) {
            v = m;
        } else if (tm.is_term_ite_decl(d)) {
            v = t;
        } else {
            std::vector<Term *> args;
            for (Term *a : *t) {
                auto it = cache.find(a);
                args.push_back(it == cache.end() ? a : it->second);
            }
            v = tm.make_term(d, args);
        }
        cache[t] = v;
        return 2;
    }
};

} // namespace

// Values are remembered for the length of one check and compared by pointer throughout this code,
// so two terms agree when their values are the same term. Without a model computer each term is
// its own value.
Term *LemmaGenerator::evaluate(Term *t)
{
    if (!model_computer_) {
        return t;
    }
    auto hit = value_cache_.find(t);
    if (hit != value_cache_.end()) {
        return hit->second;
    }
    EvalVisitor v{tm_, value_cache_, model_computer_};
    TermDagWalk<EvalVisitor> walk(v, &value_marks_);
    walk.walk(t, false);
    hit = value_cache_.find(t);
    return hit == value_cache_.end() ? t : hit->second;
}

// Gives every read the level at which it became relevant. A 0 on the trail opens a level, so the
// trail a, 0, b, 0, c puts a at 0, b at 1 and c at 2. The model computer's own level for a read
// wins; if it answers -1, the lowest level among the read's assigned atoms is taken, and -1 stays
// when none is assigned. Atoms and reads share the one map.
void LemmaGenerator::compute_read_levels()
{
    read_levels_.clear();
    int counter = 0;
    for (TheoryLit l : trail_) {
        if (l == 0) {
            ++counter;
        } else {
            read_levels_[theory_lit_atom(l)] = counter;
        }
    }
    for (Term *r : reads_) {
        auto atoms = atoms_of_read_.find(r);
        if (atoms == atoms_of_read_.end()) {
            continue;
        }
        int l = model_computer_ ? model_computer_->read_level(r) : -1;
        if (l == -1) {
            for (Term *a : atoms->second) {
                auto it = read_levels_.find(a);
                if (it != read_levels_.end() && (l == -1 || it->second < l)) {
                    l = it->second;
                }
            }
        }
        read_levels_[r] = l;
    }
}

// Returns false only for a conflict of the solver's own equality reasoning. Violated array axioms
// are left in pending_refinements_ and the result is still true, so a caller has to look there
// before taking true as a model.
bool LemmaGenerator::check(bool approximate)
{
    builder_.reset();
    if (approximate) {
        if (own_euf_ && !own_euf_->check(true)) {
            ++euf_conflicts_;
            return false;
        }
        return true;
    }
    if (own_euf_ && !own_euf_->check(false)) {
        ++euf_conflicts_;
        return false;
    }
    // The cached values belong to the previous model. The cache and the walk's marks are emptied
    // together, since a mark without its value would make the walk pass over a term that has to be
    // valued again.
    value_cache_.clear();
    std::fill(value_marks_.begin(), value_marks_.end(), false);
    if (!model_computer_ || !model_computer_->prepare_model()) {
        return true;
    }
    if (termination_test_) {
        termination_test_->test();
    }
    // Runs ahead of the early return below, so constant arrays are compared even if there are no
    // reads.
    const_lemmas();
    egraph_.new_level();
    // Equalities that propagate asserts in egraph_ hold for this check only; the guard takes them
    // back on every way out.
    ScopeExit undo([this, level = egraph_.level() - 1] { egraph_.backtrack(level); });
    read_records_.clear();
    work_queue_.clear();
    reads_.clear();
    for (auto &r_entry : atoms_of_read_) {
        [[maybe_unused]] auto &r = r_entry.first;
        [[maybe_unused]] auto &atoms = r_entry.second;
        reads_.push_back(r);
    }
    // Asserted array equalities enter the queue before any read. As the queue is first in, first
    // out, the classes are complete by the time reads travel through them.
    for (TheoryLit l : trail_) {
        if (l == 0 || theory_lit_negated(l)) {
            continue;
        }
        Term *atom = theory_lit_atom(l);
        if (is_array_eq(atom)) {
            work_queue_.push_back({atom, nullptr, nullptr, PropagationRecord::DOWN});
        }
    }
    if (reads_.empty() && work_queue_.empty()) {
        return true;
    }
    const Configuration *c = arr_configuration(options_);
    if (c && c->model_generation) {
        builder_ = std::make_unique<ArrModelBuilder>(tm_, model_computer_, &euf_->egraph());
    }
    compute_read_levels();
    // Lower levels come first, and ids break ties, so the order does not depend on the iteration
    // order of the hash map.
    std::sort(reads_.begin(), reads_.end(), [&](Term *x, Term *y) {
        int lx = read_levels_[x], ly = read_levels_[y];
        return lx != ly ? lx < ly : x->get_id() < y->get_id();
    });
    lemma_.clear();
    int current = reads_.empty() ? 0 : read_levels_[reads_.front()];
    for (Term *r : reads_) {
        int level = read_levels_[r];
        // Reads are propagated one level at a time: with levels 0, 0, 1 the queue runs for the
        // first two reads when the third comes up. With lazy_lemmas the first violation ends the
        // search, and the emptied queue makes the final propagate succeed at once. Otherwise the
        // entries left over are handled by the next call.
        if (level != current && !propagate()) {
            queue_refinement();
            if (options_->lazy_lemmas) {
                work_queue_.clear();
                break;
            }
        }
        current = level;
        auto w = witness_of_.find(r);
        if (w != witness_of_.end() && euf_->model_equal(w->second->get_arg(0), w->second->get_arg(1))) {
            continue;
        }
        // An INIT record has no source array, which is where explain_path stops.
        work_queue_.push_back({r, r->get_arg(0), nullptr, PropagationRecord::INIT});
    }
    if (!propagate()) {
        queue_refinement();
    }
    return true;
}

const PropagationRecord *LemmaGenerator::record_at(Term *array, Term *index_value)
{
    auto a = read_records_.find(array);
    if (a == read_records_.end()) {
        return nullptr;
    }
    auto r = a->second.find(index_value);
    return r == a->second.end() ? nullptr : &r->second;
}

std::string LemmaGenerator::record_text(const PropagationRecord &r)
{
    auto term = [&](Term *t) {
        return t ? tm_.term_to_string(t).append(" (").append(std::to_string(t->get_id())).append(") ")
                 : std::string("X");
    };
    // The order of the names has to follow the numeric values of the record kinds; a kind outside
    // the first three prints as INIT.
    static const char *const kinds[] = {"DOWN", "UP", "EQ", "INIT"};
    const char *kind = r.kind >= 0 && r.kind < 3 ? kinds[r.kind] : kinds[3];
    return "[r:" + term(r.read) + " c:" + term(r.array) + " p:" + term(r.from) + " t: " + kind + " ]";
}

// Works off the queue until it is empty (true) or a violation has put its lemma into lemma_
// (false), leaving the remaining entries queued. It ends because an array keeps one record per
// index value and a read that meets an agreeing record goes no further.
bool LemmaGenerator::propagate()
{
    std::vector<Term *> members;
    while (!work_queue_.empty()) {
        PropagationRecord q = work_queue_.front();
        work_queue_.pop_front();
        if (logger_->verbosity >= 4) {
            log(4) << "Handling " << record_text(q) << " ..";
            logger_->endl();
        }
        if (!q.array) {
            // an asserted equality between arrays
            Term *a = q.read->get_arg(0), *b = q.read->get_arg(1);
            // an atom the graph dropped with the last check's level is
            // still known to it: add_atom brings its terms back
            egraph_.add_atom(q.read);
            egraph_.assert_literal(euf::make_lit(q.read, false));
            for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
                auto rr = read_records_.find(x);
                if (rr == read_records_.end()) {
                    continue;
                }
                std::vector<Term *> reads;
                for (auto &v_entry : rr->second) {
                    [[maybe_unused]] auto &v = v_entry.first;
                    [[maybe_unused]] auto &s = v_entry.second;
                    reads.push_back(s.read);
                }
                for (Term *r : reads) {
                    work_queue_.push_back({r, y, x, PropagationRecord::EQ});
                }
            }
            continue;
        }
        Term *r = q.read, *c = q.array;
        if (builder_) {
            builder_->add_read(r, c);
        }
        Term *v = evaluate(r->get_arg(1));
        Term *x = evaluate(r);
        if (tm_.is_array_const_decl(c->get_decl()) && evaluate(c->get_arg(0)) != x) {
            const_read_lemma(q, c);
            return false;
        }
        if (const PropagationRecord *s = record_at(c, v)) {
            if (evaluate(s->read) != x) {
                read_over_read_lemma(q, *s);
                return false;
            }
            continue;
        }
        // The record has to be in place before the read is sent on: it stops the read when a cycle
        // of writes and equalities brings it back, and explain_path finds its way through it.
        read_records_[c][v] = q;
        // At the write's own index the base array is hidden, so the read moves down only if the
        // two index values differ. The step up to the writes over this array keeps the same
        // condition.
        if (tm_.is_array_write_decl(c->get_decl()) && evaluate(c->get_arg(1)) != v) {
            work_queue_.push_back({r, c->get_arg(0), c, PropagationRecord::DOWN});
        }
        auto so = stores_on_.find(c);
        if (so != stores_on_.end()) {
            for (Term *s : so->second) {
                if (evaluate(s->get_arg(1)) != v) {
                    work_queue_.push_back({r, s, c, PropagationRecord::UP});
                }
            }
        }
        egraph_.class_members(c, members);
        for (Term *y : members) {
            if (y != c) {
                work_queue_.push_back({r, y, c, PropagationRecord::EQ});
            }
        }
    }
    return true;
}

// Follows a record back to the array its read started from, appending the equalities crossed and
// the indices of the writes passed. Nothing is cleared, so the two paths of a lemma can be
// gathered in the same vectors.
void LemmaGenerator::explain_path(const PropagationRecord &q, std::vector<TheoryLit> &expl,
                                  std::vector<Term *> &indices)
{
    const PropagationRecord *s = &q;
    std::vector<euf::Lit> lits;
    // a path is at most as long as the records of the check
    for (std::size_t guard = 0; s && s->from && guard <= read_records_.size() + 1; ++guard) {
        switch (s->kind) {
        case PropagationRecord::UP:
            // Going up, the write is the array arrived at; going down, it is the array that was
            // left.
            indices.push_back(s->array->get_arg(1));
            break;
        case PropagationRecord::EQ:
            lits.clear();
            egraph_.explain_equal(s->array, s->from, lits);
            for (euf::Lit l : lits) {
                expl.push_back(make_theory_lit(euf::lit_atom(l), euf::lit_negated(l)));
            }
            break;
        case PropagationRecord::DOWN:
            indices.push_back(s->from->get_arg(1));
            break;
        default:
            break;
        }
        s = record_at(s->from, evaluate(s->read->get_arg(1)));
    }
}

void LemmaGenerator::queue_refinement()
{
    for (std::vector<TheoryLit> &c : lemma_clauses(tm_, lemma_)) {
        pending_refinements_.push_back(std::move(c));
    }
    lemma_.clear();
}

// For every write index k on the paths, adds the escape that the read index equals k. One of i1 =
// k and i2 = k is enough, since the lemma holds unless i1 = i2 and then both say the same. For
// that reason a k is also skipped when either equation folds to false or is already in the lemma.
void LemmaGenerator::add_index_literals(Term *i1, Term *i2, const std::vector<Term *> &indices)
{
    lemma_index_literals_.clear();
    Term *ff = tm_.make_false(), *tt = tm_.make_true();
    if (i1->get_type() == tm_.get_bool_type()) {
        // two index values only: no atoms to prefer, the equivalences are
        // spelled out when the lemma becomes clauses
        for (Term *k : indices) {
            lemma_.push_back(equality_part(tm_, i2, k, false));
        }
        return;
    }
    for (Term *k : indices) {
        Term *l = tm_.make_equal(i1, k), *m = tm_.make_equal(i2, k);
        if (l == ff || m == ff || lemma_index_literals_.contains(l) || lemma_index_literals_.contains(m)) {
            continue;
        }
        // Atoms already in use are preferred, to keep new ones few: i1 = k is taken if it is
        // known, unless i2 = k is known too and has the smaller id. In all other cases i2 = k is
        // used.
        Term *t = m;
        if (told_atoms_.contains(l)) {
            t = told_atoms_.contains(m) && m->get_id() < l->get_id() ? m : l;
        }
        if (t == tt) {
            // no path passes a write at the read's own index
            continue;
        }
        lemma_.push_back({t, nullptr, false});
        lemma_index_literals_.insert(t);
        told_atoms_.insert(t);
    }
}

// States that two reads meeting at one array agree. Take a = write(b, i, v) with i = 1, j = k = 2,
// b[j] = 7 and a[k] = 5. The read b[j] travels up to a, as 2 differs from 1, and finds a[k]
// recorded there with another value. The lemma is: i equals one of j and k, or j != k, or b[j] =
// a[k].
void LemmaGenerator::read_over_read_lemma(const PropagationRecord &q, const PropagationRecord &s)
{
    Term *r1 = q.read, *r2 = s.read;
    Term *i1 = r1->get_arg(1), *i2 = r2->get_arg(1);
    explanation_.clear();
    std::vector<Term *> indices;
    explain_path(s, explanation_, indices);
    explain_path(q, explanation_, indices);
    lemma_.clear();
    for (TheoryLit l : explanation_) {
        // Flipping the lowest bit negates a literal: the path's equalities are premises, so they
        // enter the disjunction negated.
        lemma_.push_back(literal_part(l ^ 1));
    }
    add_index_literals(i1, i2, indices);
    lemma_.push_back(equality_part(tm_, i2, i1, true));
    lemma_.push_back(equality_part(tm_, r2, r1, false));
}

// States that a read reaching a constant array has its element as value. With c = const(e), a =
// write(c, i, v), i = 1, j = 2, e = 3 and a[j] = 5, the lemma is j = i or e = a[j]. There is just
// one read, so its index is passed for both sides.
void LemmaGenerator::const_read_lemma(const PropagationRecord &q, Term *c)
{
    Term *r = q.read, *j = r->get_arg(1);
    explanation_.clear();
    std::vector<Term *> indices;
    explain_path(q, explanation_, indices);
    lemma_.clear();
    for (TheoryLit l : explanation_) {
        lemma_.push_back(literal_part(l ^ 1));
    }
    add_index_literals(j, j, indices);
    lemma_.push_back(equality_part(tm_, c->get_arg(0), r, false));
}

void LemmaGenerator::const_lemmas()
{
    // constant arrays tied by writes and equalities agree away from the
    // written indices (see WeakPaths.h)
    if (const_refs_.size() < 2) {
        return;
    }
    std::vector<TheoryLit> why;
    std::vector<Term *> values;
    for (auto &c_entry : const_refs_) {
        Term *from = c_entry.first;
        search_weak_paths(tm_, euf_->egraph(), stores_on_, from, [&](const WeakPath &path) {
            Term *v1 = from->get_arg(0), *v2 = path.to->get_arg(0);
            // A pair of constant arrays is treated from the one with the smaller id, not twice,
            // and needs a lemma only if the elements differ in the model.
            if (path.to->get_id() < from->get_id() || evaluate(v1) == evaluate(v2)) {
                return;
            }
            Type *index = nullptr;
            tm_.is_array_type(from->get_type(), &index);
            if (!default_lemma_values(tm_, index, path.indices.size(), values)) {
                return;
            }
            // the lemma reads at a value that no written index takes now
            Term *value = nullptr;
            // Picks an index value at which no write on the path acts in the current model. If the
            // values are true and false and the only written index i is true now, false is picked
            // and the lemma becomes i = false or v1 = v2. If every value is written, the model may
            // keep the elements apart and no lemma is made.
            for (Term *v : values) {
                bool written = false;
                for (Term *i : path.indices) {
                    written = written || evaluate(i) == evaluate(v);
                }
                if (!written) {
                    value = v;
                    break;
                }
            }
            if (!values.empty() && !value) {
                return;
            }
            lemma_.clear();
            for (auto [x, y] : path.equalities) {
                why.clear();
                // A lemma lacking one of its premises could be wrong, so the path is dropped when
                // an equality cannot be explained.
                if (!euf_->explain_equality(x, y, why)) {
                    lemma_.clear();
                    return;
                }
                for (TheoryLit l : why) {
                    lemma_.push_back(literal_part(l ^ 1));
                }
            }
            // With an empty list of values there is no chosen index, and the lemma ties the
            // elements to the path's equalities alone.
            if (value) {
                for (Term *i : path.indices) {
                    lemma_.push_back(equality_part(tm_, i, value, false));
                }
            }
            lemma_.push_back(equality_part(tm_, v1, v2, false));
            queue_refinement();
        });
    }
}

} // namespace qsol::arr
