// The array core's searches for write, constant-array, default-element and
// read-over-write instances, and the nonlinear set that steers the
// read-over-write search: only arrays below a write of a class that holds
// another array term pass reads up to the writes over them.
#include "smt/theory/arr/Solver.h"
#include "smt/theory/arr/TermDagWalk.h"
#include "smt/theory/InterfaceEq.h"

namespace qsol::arr {

bool Solver::find_write_instances(std::vector<TermPair> &out)
{
    poll();
    out.clear();
    if (arrays_.empty()) {
        return false;
    }
    const int limit = options_->lazy_lemmas ? options_->max_wr_lemmas : 0;
    for (auto &w_entry : bowtie_) {
        [[maybe_unused]] auto &w = w_entry.first;
        [[maybe_unused]] auto &n = w_entry.second;
        TermPair p{w, w->get_arg(1)};
        if (!wr_instances_.insert(p).inserted) {
            continue;
        }
        out.push_back(p);
        if (limit > 0 && static_cast<int>(out.size()) >= limit) {
            return true;
        }
    }
    return !out.empty();
}

namespace {
// The equality of two elements (an equivalence for Booleans).
Term *element_equality(TermManager &tm, Term *x, Term *y)
{
    return x->get_type() == tm.get_bool_type() ? tm.make_iff(x, y) : tm.make_equal(x, y);
}
} // namespace

bool Solver::find_const_instances(std::vector<TermPair> &out)
{
    poll();
    out.clear();
    if (const_arrays_.empty()) {
        return false;
    }
    auto offer = [&](Term *e1, Term *e2) {
        TermPair p{e1, e2};
        if (const_instances_.insert(p).inserted) {
            out.push_back(p);
        }
    };
    std::vector<Term *> members;
    for (auto &c_entry : const_arrays_) {
        [[maybe_unused]] auto &c = c_entry.first;
        [[maybe_unused]] auto &n = c_entry.second;
        Term *v = c->get_arg(0);
        Term *rv = rep(v);
        egraph_->get_class_terms(c, members);
        if (members.empty()) {
            members.push_back(c);
        }
        // reads made as they stand may sit on the constant array itself
        for (Term *s : members) {
            auto rs = reads_map_.find(s);
            if (rs == reads_map_.end()) {
                continue;
            }
            for (auto &r_entry : rs->second) {
                [[maybe_unused]] auto &r = r_entry.first;
                [[maybe_unused]] auto &k = r_entry.second;
                if (rep(r) != rv) {
                    offer(make_equal_with_hook(tm_, c, s), element_equality(tm_, v, r));
                }
            }
        }
    }
    return !out.empty();
}

bool Solver::find_default_instances(std::vector<DefaultCandidate> &out)
{
    poll();
    out.clear();
    if (const_arrays_.size() < 2) {
        return false;
    }
    WritesOn writes_on;
    for (auto &w_entry : bowtie_) {
        writes_on[w_entry.first->get_arg(0)].push_back(w_entry.first);
    }
    std::vector<Term *> values;
    for (auto &c_entry : const_arrays_) {
        Term *from = c_entry.first;
        search_weak_paths(tm_, *egraph_, writes_on, from, [&](const WeakPath &path) {
            Term *v1 = from->get_arg(0), *v2 = path.to->get_arg(0);
            // each pair once, and only while the e-graph has not joined
            // the two elements
            if (path.to->get_id() < from->get_id() || (rep(v1) && rep(v1) == rep(v2))) {
                return;
            }
            Type *index = nullptr;
            tm_.is_array_type(from->get_type(), &index);
            if (!default_lemma_values(tm_, index, path.indices.size(), values)) {
                return;
            }
            auto offer = [&](Term *value) {
                DefaultCandidate c{path, value};
                if (default_instances_.insert(default_key(c)).second) {
                    out.push_back(std::move(c));
                }
            };
            if (values.empty()) {
                offer(nullptr);
            }
            for (Term *value : values) {
                // a value the e-graph already equates with a written index
                // is written there: that lemma would be true
                Term *rv = rep(value);
                bool written = false;
                for (Term *i : path.indices) {
                    written = written || (rv && rep(i) == rv);
                }
                if (!written) {
                    offer(value);
                }
            }
        });
    }
    return !out.empty();
}

std::vector<Term *> Solver::default_key(const DefaultCandidate &c)
{
    std::vector<Term *> key{c.path.from, c.path.to, c.value};
    for (auto [x, y] : c.path.equalities) {
        key.insert(key.end(), {x, y});
    }
    key.insert(key.end(), c.path.indices.begin(), c.path.indices.end());
    return key;
}

unsigned Solver::find_row_for_class(Term *w, Term *x, std::vector<TermPair> &out, TermPairSet &seen, unsigned limit)
{
    Term *i = w->get_arg(1);
    unsigned count = 0;
    std::vector<Term *> members;
    egraph_->get_class_terms(x, members);
    if (members.empty()) {
        members.push_back(x);
    }
    for (Term *t : members) {
        auto rt = reads_map_.find(t);
        if (rt == reads_map_.end()) {
            continue;
        }
        for (auto &r_entry : rt->second) {
            [[maybe_unused]] auto &r = r_entry.first;
            [[maybe_unused]] auto &n = r_entry.second;
            Term *rj = rep(r->get_arg(1));
            // the e-graph decides the index: reads at the write's own index
            // (in its class) are the write instance's business
            if (!rj || rj == rep(i)) {
                continue;
            }
            TermPair p{w, rj};
            if (!seen.insert(p).inserted) {
                continue;
            }
            out.push_back(p);
            row_instances_.insert(p);
            ++count;
            if (limit != 0 && count >= limit) {
                return count;
            }
        }
    }
    return count;
}

bool Solver::find_row_instances(std::vector<TermPair> &out)
{
    out.clear();
    if (arrays_.empty()) {
        return false;
    }
    const bool budgeted = options_->lazy_lemmas && options_->max_row_lemmas != 0;
    unsigned budget = budgeted ? static_cast<unsigned>(options_->max_row_lemmas) : 0;
    if (options_->enable_nonlinear) {
        build_nonlinear_set(options_->enable_nonlinear_strat);
    }
    TermPairSet seen;
    for (auto &p_entry : row_instances_) {
        [[maybe_unused]] auto &p = p_entry.first;
        [[maybe_unused]] auto &unit = p_entry.second;
        Term *r = rep(p.second);
        seen.insert({p.first, r ? r : p.second});
    }
    bool any = false;
    for (auto &w_entry : bowtie_) {
        [[maybe_unused]] auto &w = w_entry.first;
        [[maybe_unused]] auto &cnt = w_entry.second;
        poll();
        Term *a = w->get_arg(0);
        for (int step = 0; step < 2; ++step) {
            if (step == 0 && options_->enable_nonlinear && !nonlinear_.contains(a)) {
                ++counters_.nonlinear_impact;
                continue;
            }
            unsigned n = find_row_for_class(w, step == 0 ? a : w, out, seen, budget);
            (step == 0 ? counters_.row_type1 : counters_.row_type2) += static_cast<int>(n);
            any = any || n > 0;
            if (budgeted) {
                if (n >= budget) {
                    return true;
                }
                budget -= n;
            }
        }
    }
    if (!budgeted && any) {
        follow_row_chains(out, seen);
    }
    return any;
}

void Solver::follow_row_chains(std::vector<TermPair> &out, TermPairSet &seen)
{
    // The lemma of an instance (w, j) reads w's base array a and w itself
    // at j. The next check would find those reads: read(a, j) on the write
    // a (when a is one) and read(w, j) below every write over w (through
    // the nonlinear set's gate). Following them here hands a chain of
    // writes its instances in one check, instead of one check (and one
    // more pass of the search) per write of the chain.
    HashMap<Term *, std::vector<Term *>, TermIdHash> writes_over;
    for (auto &w_entry : bowtie_) {
        writes_over[w_entry.first->get_arg(0)].push_back(w_entry.first);
    }
    // At most this many instances are added to those the check found: a
    // chain of up to about two thousand writes is handed over in one check
    // (at 64 a check, chains of some hundred writes over word indices took
    // a complete assignment of every word circuit per 64 instances), while
    // a longer one keeps to the pace of the checks.
    const std::size_t limit = out.size() + 2048;
    auto offer = [&](Term *w, Term *j, int &counter) {
        if (out.size() >= limit) {
            return;
        }
        Term *ri = rep(w->get_arg(1));
        if (!ri || ri == j) {
            return;
        }
        TermPair p{w, j};
        if (!seen.insert(p).inserted) {
            return;
        }
        out.push_back(p);
        row_instances_.insert(p);
        ++counter;
    };
    for (std::size_t k = 0; k < out.size() && out.size() < limit; ++k) {
        poll();
        Term *w = out[k].first, *j = out[k].second;
        Term *a = w->get_arg(0);
        if (is_write(a) && bowtie_.contains(a)) {
            offer(a, j, counters_.row_type2);
        }
        auto up = writes_over.find(w);
        if (up != writes_over.end() && (!options_->enable_nonlinear || nonlinear_.contains(w))) {
            const std::vector<Term *> &over = up->second;
            for (Term *u : over) {
                offer(u, j, counters_.row_type1);
            }
        }
    }
}

// --- the nonlinear set

bool Solver::stratum_le(Term *a, Term *b) const
{
    Type *ta = a->get_type(), *tb = b->get_type();
    if (ta == tb) {
        return true;
    }
    auto x = strata_.find(ta), y = strata_.find(tb);
    if (x == strata_.end() || y == strata_.end()) {
        return false;
    }
    return static_cast<unsigned>(x->second.number) <= static_cast<unsigned>(y->second.number);
}

struct NonlinearVisitor {
    Solver &core;
    bool stratified;
    Term *root;
    int visit(Term *t, bool pre)
    {
        if (!pre) {
            return 2;
        }
        TermManager &tm = core.tm_;
        if (t == root) {
            core.nonlinear_.insert(t);
            return 2;
        }
        // An if-then-else over arrays is an array like any other: a write
        // over it must meet, at the indices of its reads, the branch it
        // stands for (left out, a write over the choice of two arrays got
        // no upward read-over-write lemmas and its equalities were missed).
        if (tm.is_term_ite_decl(t->get_decl()) && !core.is_array(t)) {
            return 1;
        }
        if (!core.is_write(t)) {
            if (!core.is_array(t)) {
                return 2;
            }
            if (!stratified || core.stratum_le(root, t)) {
                core.nonlinear_.insert(t);
            }
            return 1;
        }
        if (stratified && !core.stratum_le(root, t)) {
            return 1;
        }
        core.nonlinear_.insert(t);
        if (stratified) {
            root = t;
        }
        return 2;
    }
};

void Solver::walk_nonlinear_class(Term *member_of_class, bool stratified)
{
    std::vector<Term *> members;
    egraph_->get_class_terms(member_of_class, members);
    for (Term *m : members) {
        NonlinearVisitor v{*this, stratified, m};
        TermDagWalk<NonlinearVisitor> walk(v);
        walk.walk(m, false);
    }
}

void Solver::build_nonlinear_set(bool stratified)
{
    nonlinear_.clear();
    ++counters_.nonlinear_execs;
    // the classes that hold a registered write (or, stratified, any array
    // term) and some other array term are walked once each: whatever that
    // other term is (a write, a constant array, an array variable), the
    // reads below the write must meet what it says at their indices
    HashMap<Term *, int, TermIdHash> per_class;
    TermCount &source = stratified ? arrays_ : bowtie_;
    for (auto &t_entry : arrays_) {
        if (Term *c = rep(t_entry.first)) {
            ++per_class[c];
        }
    }
    for (auto &t_entry : source) {
        [[maybe_unused]] auto &t = t_entry.first;
        [[maybe_unused]] auto &n = t_entry.second;
        if (stratified && logger_->verbosity >= log_level(0)) {
            log(log_level(0)) << "a: ";
            logger_->write_term(tm_, t);
            logger_->endl();
        }
        // a class is walked once (its count is cleared), also when a walk
        // from another class reached its representative: that walk marked
        // the terms below the representative, not those below the class's
        // writes
        Term *c = rep(t);
        if (!c) {
            continue;
        }
        auto pc = per_class.find(c);
        if (pc != per_class.end() && pc->second >= 2) {
            pc->second = 0; // walked once
            walk_nonlinear_class(t, stratified);
        }
    }
}

} // namespace qsol::arr
