// The array core's extensionality search: which pairs of array classes get
// an instance "a = b or a[k] != b[k]" now. Pairs in one weak-equivalence
// group (classes joined through writes) come first; pairs of different
// groups follow only when no first-pass pair exists, and only where their
// difference could matter (a finite index sort, or a model to build). A pair
// the e-graph holds disequal is always handed out; any other pair passes the
// optional filters (arrays at one position of applications of one function,
// arrays that user functions take, no known witness of their difference).
// Arrays of different sorts are never paired. A pair of different groups
// over integer or real indices, with elements of a sort the model builder
// can vary, that the e-graph does not hold disequal needs no lemma: the
// arrays may always differ, and the model builder makes them differ (a
// write at an index nothing names) unless both groups hold a constant
// array. Such pairs only need telling apart in the model, one lemma per
// pair of arguments of a function made thousands of fresh indices.
#include "smt/theory/arr/Solver.h"

namespace qsol::arr {

Term *Solver::weak(Term *t)
{
    auto it = weak_rep_.find(t);
    return it == weak_rep_.end() ? t : it->second;
}

void Solver::build_weak_groups()
{
    weak_rep_.clear();
    HashMap<Term *, std::vector<Term *>, TermIdHash> groups;
    std::vector<Term *> reps, members;
    egraph_->class_representatives(reps);
    for (Term *p : reps) {
        egraph_->get_class_terms(p, members);
        for (Term *m : members) {
            weak_rep_[m] = p;
        }
        groups[p] = members;
    }
    auto group_of = [&](Term *t) -> std::vector<Term *> & {
        auto ins = weak_rep_.insert(t);
        if (ins.inserted) {
            ins.node->second = t;
            groups[t] = {t};
        }
        return groups[ins.node->second];
    };
    for (auto &w_entry : bowtie_) {
        [[maybe_unused]] auto &w = w_entry.first;
        [[maybe_unused]] auto &n = w_entry.second;
        Term *a = w->get_arg(0);
        group_of(a);
        group_of(w);
        Term *ra = weak_rep_[a], *rw = weak_rep_[w];
        if (ra == rw) {
            continue;
        }
        std::vector<Term *> &ga = groups[ra], &gw = groups[rw];
        Term *into = ga.size() < gw.size() ? rw : ra;
        Term *from = into == rw ? ra : rw;
        std::vector<Term *> moved = std::move(groups[from]);
        groups.erase(from);
        std::vector<Term *> &target = groups[into];
        for (Term *m : moved) {
            weak_rep_[m] = into;
            target.push_back(m);
        }
    }
}

bool Solver::find_ext_instances(std::vector<ExtCandidate> &out, bool both_passes)
{
    poll();
    out.clear();
    if (arrays_.empty()) {
        return false;
    }
    build_weak_groups();
    distinct_by_model_.clear();
    const_groups_.clear();
    for (auto &c_entry : const_arrays_) {
        const_groups_.insert(weak(rep(c_entry.first) ? rep(c_entry.first) : c_entry.first));
    }
    // the arguments of user functions of different groups differ in the
    // model whatever the filters let through: two applications that must
    // differ may differ in any argument (f(a, b) and f(b, c) with a, b and
    // c of three groups pass no filter of one position)
    if (model_computer_) {
        for (auto &x_entry : uf_uses_) {
            Term *x = x_entry.first;
            if (ArrModelBuilder::separable(tm_, x->get_type())) {
                distinct_by_model_.insert(x);
            }
        }
    }
    TermPairSet seen;
    for (auto &p_entry : ext_instances_) {
        [[maybe_unused]] auto &p = p_entry.first;
        [[maybe_unused]] auto &unit = p_entry.second;
        Term *x = rep(p.first), *y = rep(p.second);
        x = x ? x : p.first;
        y = y ? y : p.second;
        if (y->get_id() < x->get_id()) {
            std::swap(x, y);
        }
        seen.insert({x, y});
    }
    if (both_passes) {
        const bool same_group = collect_disequalities(out, seen, 0);
        return collect_disequalities(out, seen, 1) || same_group;
    }
    return collect_disequalities(out, seen, 0) || collect_disequalities(out, seen, 1);
}

bool Solver::collect_disequalities(std::vector<ExtCandidate> &out, TermPairSet &seen, int pass)
{
    const int budget = options_->lazy_lemmas ? options_->max_ext_lemmas : 0;
    const bool ext_arg = options_->enable_ext_arg, foreign = options_->enable_foreign;
    if (ext_arg || foreign) {
        class_uf_uses_.clear();
        for (auto &x_entry : uf_uses_) {
            [[maybe_unused]] auto &x = x_entry.first;
            [[maybe_unused]] auto &uses = x_entry.second;
            Term *r = rep(x);
            UseMap &m = class_uf_uses_[r ? r : x];
            for (auto &app_entry : uses) {
                [[maybe_unused]] auto &app = app_entry.first;
                [[maybe_unused]] auto &pos = app_entry.second;
                // an application already there keeps its position
                auto ins = m.insert(app);
                if (ins.inserted) {
                    ins.node->second = pos;
                }
            }
        }
    }
    int count = 0;
    std::vector<Term *> list;
    list.reserve(arrays_.size());
    for (auto &a_entry : arrays_) {
        [[maybe_unused]] auto &a = a_entry.first;
        [[maybe_unused]] auto &n = a_entry.second;
        list.push_back(a);
    }
    for (std::size_t x = 0; x < list.size(); ++x) {
        poll();
        Term *r1 = rep(list[x]);
        if (!r1) {
            continue;
        }
        for (std::size_t y = x + 1; y < list.size(); ++y) {
            Term *r2 = rep(list[y]);
            if (!r2 || r1 == r2 || r1->get_type() != r2->get_type()) {
                continue;
            }
            TermPair p = r1->get_id() < r2->get_id() ? TermPair{r1, r2} : TermPair{r2, r1};
            if (weak(p.first) != weak(p.second)) {
                if (pass == 0) {
                    continue;
                }
                Type *index = nullptr;
                tm_.is_array_type(weak(p.first)->get_type(), &index);
                if (!tm_.get_type_cardinality(index, nullptr) && !model_computer_) {
                    continue;
                }
            }
            if (!seen.insert(p).inserted) {
                continue;
            }
            if (options_->enable_witness && arrays_unmergeable(r1, r2)) {
                continue;
            }
            if (egraph_->are_disequal(r1, r2)) {
                ext_instances_.insert(p);
                out.push_back({p.first, p.second, {}});
                ++count;
                if (options_->enable_ext_polarity) {
                    if (logger_->verbosity >= log_level(0)) {
                        log(log_level(0)) << "collect_disequalities";
                        logger_->endl();
                    }
                    egraph_->explain_disequality(r1, r2, out.back().explanation);
                }
                continue;
            }
            bool pass_filter = true;
            if (foreign) {
                ++counters_.foreign_execs;
                if (!class_uf_uses_.contains(r1) || !class_uf_uses_.contains(r2)) {
                    ++counters_.foreign_impact;
                    pass_filter = false;
                }
            }
            if (pass_filter && ext_arg) {
                pass_filter = ext_arg_holds(r1, r2);
            }
            if (!pass_filter) {
                continue;
            }
            if (weak(p.first) != weak(p.second) && model_can_separate(p.first, p.second)) {
                distinct_by_model_.insert(p.first);
                distinct_by_model_.insert(p.second);
                continue;
            }
            ext_instances_.insert(p);
            out.push_back({p.first, p.second, {}});
            ++count;
            if (budget > 0 && count >= budget) {
                return true;
            }
        }
    }
    return count > 0;
}

bool Solver::model_can_separate(Term *a, Term *b)
{
    if (!model_computer_ || (const_groups_.contains(weak(a)) && const_groups_.contains(weak(b)))) {
        return false;
    }
    return ArrModelBuilder::separable(tm_, a->get_type());
}

bool Solver::ext_arg_holds(Term *a, Term *b)
{
    ++counters_.ext_arg_execs;
    auto ua = class_uf_uses_.find(a), ub = class_uf_uses_.find(b);
    if (ua != class_uf_uses_.end() && ub != class_uf_uses_.end()) {
        for (auto &s_entry : ua->second) {
            [[maybe_unused]] auto &s = s_entry.first;
            [[maybe_unused]] auto &ps = s_entry.second;
            for (auto &u_entry : ub->second) {
                [[maybe_unused]] auto &u = u_entry.first;
                [[maybe_unused]] auto &pu = u_entry.second;
                std::uint32_t ks = 0, ku = 0;
                egraph_->function_symbol_key(s, ks);
                egraph_->function_symbol_key(u, ku);
                if (ps != pu || ks != ku || s->get_arity() != u->get_arity()) {
                    continue;
                }
                bool all = true;
                for (unsigned k = 0; all && k < s->get_arity(); ++k) {
                    all = k == ps || weak(s->get_arg(k)) == weak(u->get_arg(k));
                }
                if (all) {
                    return true;
                }
            }
        }
    }
    ++counters_.ext_arg_impact;
    return false;
}

void Solver::class_reads(Term *a, std::vector<Term *> &out)
{
    out.clear();
    std::vector<Term *> members;
    egraph_->get_class_terms(a, members);
    for (Term *m : members) {
        auto it = reads_map_.find(m);
        if (it == reads_map_.end()) {
            continue;
        }
        for (auto &r_entry : it->second) {
            [[maybe_unused]] auto &r = r_entry.first;
            [[maybe_unused]] auto &n = r_entry.second;
            out.push_back(r);
        }
    }
}

bool Solver::arrays_unmergeable(Term *a, Term *b)
{
    ++counters_.wit_execs;
    std::vector<Term *> ra, rb;
    class_reads(a, ra);
    class_reads(b, rb);
    bool answer = has_unmergeable_indices(ra, rb);
    if (answer) {
        ++counters_.wit_impact;
    }
    return answer;
}

bool Solver::has_unmergeable_indices(const std::vector<Term *> &ra, const std::vector<Term *> &rb)
{
    if (ra.empty() || rb.empty()) {
        return false;
    }
    bool answer = false;
    for (Term *r1 : ra) {
        poll();
        Term *k1 = rep(r1->get_arg(1));
        for (Term *r2 : rb) {
            if (k1 && rep(r2->get_arg(1)) == k1 && egraph_->are_disequal(r1, r2)) {
                answer = true;
            }
        }
    }
    if (logger_->verbosity >= log_level(1)) {
        log(log_level(1)) << "unmergeable indicies: " << (answer ? 1 : 0);
        logger_->endl();
    }
    return answer;
}

} // namespace qsol::arr
