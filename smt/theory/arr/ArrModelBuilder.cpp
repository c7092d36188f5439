// Array model values as writes over a constant array (see ArrModelBuilder.h).
#include "smt/theory/arr/ArrModelBuilder.h"

#include <algorithm>

namespace qsol::arr {

void ArrModelBuilder::add_read(Term *read, Term *array)
{
    auto ins = reads_of_.insert(array);
    if (ins.inserted) {
        read_order_.push_back(array);
    }
    ins.node->second.push_back(read);
}

void ArrModelBuilder::add_class(std::vector<Term *> members)
{
    unsigned k = static_cast<unsigned>(classes_.size());
    for (Term *m : members) {
        class_of_[m] = k;
    }
    const_bases_.push_back(find_const_base(members));
    classes_.push_back(std::move(members));
}

void ArrModelBuilder::build()
{
    class_of_.clear();
    classes_.clear();
    const_bases_.clear();
    std::vector<Term *> reps;
    egraph_->class_representatives(reps);
    for (Term *r : reps) {
        if (!is_array(r)) {
            continue;
        }
        std::vector<Term *> members;
        egraph_->get_class_terms(r, members);
        add_class(std::move(members));
    }
    for (Term *a : read_order_) {
        if (!class_of_.contains(a)) {
            add_class({a});
        }
    }
}

Term *ArrModelBuilder::find_const_base(const std::vector<Term *> &cls) const
{
    for (Term *m : cls) {
        Decl *d = m->get_decl();
        if (tm_.is_array_const_decl(d)) {
            return m;
        }
        if (tm_.is_array_write_decl(d)) {
            Term *x = m->get_arg(0);
            while (tm_.is_array_write_decl(x->get_decl())) {
                x = x->get_arg(0);
            }
            if (tm_.is_array_const_decl(x->get_decl())) {
                return x;
            }
        }
    }
    return nullptr;
}

Term *ArrModelBuilder::value(Term *t)
{
    if (!mc_ || !is_array(t)) {
        return nullptr;
    }
    auto hit = class_of_.find(t);
    if (hit == class_of_.end()) {
        return nullptr;
    }
    unsigned k = hit->second;
    Term *base = const_bases_[k];
    if (!base) {
        base = mc_->default_array(t->get_type());
    }
    Term *d = tm_.is_array_const_decl(base->get_decl()) ? base->get_arg(0) : nullptr;
    std::vector<std::pair<Term *, Term *>> pairs;
    // copied: the recursion below may rehash nothing, but keeps the class safe
    const std::vector<Term *> members = classes_[k];
    for (Term *m : members) {
        auto r = reads_of_.find(m);
        if (r == reads_of_.end()) {
            continue;
        }
        const std::vector<Term *> reads = r->second;
        for (Term *rd : reads) {
            Term *i = mc_->term_value(rd->get_arg(1));
            Term *e = is_array(rd) ? value(rd) : mc_->term_value(rd);
            if (i && e && e != d) {
                pairs.emplace_back(i, e);
            }
        }
    }
    if (pairs.empty()) {
        return base;
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto &x, const auto &y) { return x.first->get_decl()->id < y.first->get_decl()->id; });
    Term *result = base;
    Term *last = nullptr;
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
        if (it->first == last) {
            continue;
        }
        last = it->first;
        result = tm_.make_array_write(result, it->first, it->second);
    }
    return result;
}

} // namespace qsol::arr
