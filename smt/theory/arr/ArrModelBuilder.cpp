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
    over_.assign(classes_.size(), nullptr);
    visiting_.assign(classes_.size(), false);
    for (unsigned k = 0; k < classes_.size(); ++k) {
        for (Term *w : classes_[k]) {
            if (!tm_.is_array_write_decl(w->get_decl())) {
                continue;
            }
            auto below = class_of_.find(w->get_arg(0));
            if (below != class_of_.end() && below->second != k && !const_bases_[below->second] &&
                !over_[below->second]) {
                over_[below->second] = w;
            }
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
    Term *base = nullptr;
    if (!visiting_[k]) {
        // the value a constant array or a write of the class gives, from
        // the values of its parts; else that of a write over the class
        visiting_[k] = true;
        auto part = [&](Term *x) { return is_array(x) ? value(x) : mc_->term_value(x); };
        // writes over a class whose value is being made come last
        auto cycles = [&](Term *w) {
            auto c = class_of_.find(w->get_arg(0));
            return c != class_of_.end() && visiting_[c->second];
        };
        for (int pass = 0; pass < 2 && !base; ++pass) {
            for (Term *m : classes_[k]) {
                if (tm_.is_array_const_decl(m->get_decl())) {
                    Term *e = part(m->get_arg(0));
                    base = e ? tm_.make_array_const(m->get_type(), e) : m;
                } else if (tm_.is_array_write_decl(m->get_decl()) && cycles(m) == (pass == 1)) {
                    Term *inner = value(m->get_arg(0)), *i = mc_->term_value(m->get_arg(1));
                    Term *e = part(m->get_arg(2));
                    base = inner && i && e ? tm_.make_array_write(inner, i, e) : nullptr;
                }
                if (base) {
                    break;
                }
            }
        }
        if (!base && over_[k]) {
            base = value(over_[k]);
        }
        visiting_[k] = false;
    }
    if (!base) {
        base = const_bases_[k];
    }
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
