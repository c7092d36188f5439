// Array model values as writes over a constant array (see ArrModelBuilder.h).
#include "smt/theory/arr/ArrModelBuilder.h"

#include <algorithm>
#include <numeric>

namespace qsol::arr {

namespace {

// A union-find over small indices.
struct Parts {
    // An entry that points to itself is the root of its part; at the start every index is its own
    // part.
    std::vector<unsigned> up;
    explicit Parts(std::size_t n) : up(n) { std::iota(up.begin(), up.end(), 0u); }
    // Shortens the path while it climbs, by pointing each visited entry at its grandparent. With
    // the chain 0, 1, 2, 3, find(0) visits 0, 2 and 3 and leaves both 0 and 2 one step closer to
    // the root.
    unsigned find(unsigned x)
    {
        while (up[x] != x) {
            x = up[x] = up[up[x]];
        }
        return x;
    }
    void join(unsigned x, unsigned y) { up[find(x)] = find(y); }
};

} // namespace

// The order list gets an array only at its first read, so it holds no duplicates and gives build()
// and fresh_index() a walk that does not depend on hashing. Registered reads outlive a build().
void ArrModelBuilder::add_read(Term *read, Term *array)
{
    auto ins = reads_of_.insert(array);
    if (ins.inserted) {
        read_order_.push_back(array);
    }
    ins.node->second.push_back(read);
}

// The class number indexes classes_ and const_bases_ alike, so both must grow together. The base
// is looked up before the members are moved away.
void ArrModelBuilder::add_class(std::vector<Term *> members)
{
    unsigned k = static_cast<unsigned>(classes_.size());
    for (Term *m : members) {
        class_of_[m] = k;
    }
    const_bases_.push_back(find_const_base(members));
    classes_.push_back(std::move(members));
}

// Drops all values of the last build: every group starts unsolved and value() fills it on demand.
// Class and group numbers from before the call are no longer valid.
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
    // the groups: classes tied by writes
    const std::size_t n = classes_.size();
    Parts parts(n);
    for (unsigned k = 0; k < n; ++k) {
        for (Term *w : classes_[k]) {
            if (!tm_.is_array_write_decl(w->get_decl())) {
                continue;
            }
            // An array under the write that is in no class gives no tie; the write's class then
            // stays apart from it.
            auto below = class_of_.find(w->get_arg(0));
            if (below != class_of_.end()) {
                parts.join(k, below->second);
            }
        }
    }
    groups_.clear();
    group_of_.assign(n, 0);
    // The value ~0u marks a root without a group yet. With classes 0 to 3 and a tie between 1 and
    // 3, the groups are {0}, {1, 3} and {2}, in the order of their lowest class.
    std::vector<unsigned> group_of_root(n, ~0u);
    for (unsigned k = 0; k < n; ++k) {
        unsigned &g = group_of_root[parts.find(k)];
        if (g == ~0u) {
            g = static_cast<unsigned>(groups_.size());
            groups_.emplace_back();
        }
        group_of_[k] = g;
        groups_[g].classes.push_back(k);
    }
    base_of_.assign(n, nullptr);
    points_.assign(n, {});
}

// The first member that leads to a constant array decides. A write chain is followed down through
// the terms themselves, not through the classes of the arrays in it.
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

Term *ArrModelBuilder::element_value(Term *t) { return is_array(t) ? value(t) : mc_->term_value(t); }

// Settles all classes of the group at once, because ties make the element of one class depend on
// the others. It collects the sources, spreads them over the parts at each named value, and leaves
// the result in base_of_ and points_. The groups_ vector must not grow meanwhile, since g refers
// into it.
void ArrModelBuilder::solve(Group &g)
{
    // Elements can be arrays, so element_value() may come back to this group through value(). The
    // flag makes that inner call return null instead of recursing without end.
    g.solving = true;
    const std::vector<unsigned> &cls = g.classes;
    // local numbers of the group's classes
    HashMap<unsigned, unsigned> local;
    for (unsigned p = 0; p < cls.size(); ++p) {
        local[cls[p]] = p;
    }
    // the base: a constant array of the group, else the type's default
    Term *base = nullptr;
    bool separate = false;
    for (unsigned k : cls) {
        for (Term *m : classes_[k]) {
            if (!base && tm_.is_array_const_decl(m->get_decl())) {
                Term *e = element_value(m->get_arg(0));
                // Rebuilds the constant array over the element's model value; if the element has
                // none, the member itself serves as the base.
                base = e ? tm_.make_array_const(m->get_type(), e) : m;
            }
            separate = separate || separated_.contains(m);
        }
    }
    Type *array_type = classes_[cls.front()].front()->get_type();
    Type *index_type = nullptr, *element_type = nullptr;
    tm_.is_array_type(array_type, &index_type, &element_type);
    // A group with a constant array of its own keeps that base as it is and gets no separating
    // write.
    separate = separate && !base && separable(tm_, index_type, element_type);
    if (!base) {
        base = mc_->default_array(array_type);
    }
    // Null when the default array is not a constant array. No element then counts as equal to the
    // base's, so all known elements are written out.
    Term *base_element = tm_.is_array_const_decl(base->get_decl()) ? base->get_arg(0) : nullptr;
    // the ties (write class, base class, index value), the named index
    // values and the sources of each class: (index value or null for every
    // index, element)
    struct Tie {
        unsigned write, below;
        Term *index;
    };
    std::vector<Tie> ties;
    std::vector<Term *> named;
    std::vector<std::vector<std::pair<Term *, Term *>>> sources(cls.size());
    auto name = [&](Term *v) {
        if (std::find(named.begin(), named.end(), v) == named.end()) {
            named.push_back(v);
        }
    };
    for (unsigned p = 0; p < cls.size(); ++p) {
        for (Term *m : classes_[cls[p]]) {
            auto reads = reads_of_.find(m);
            if (reads != reads_of_.end()) {
                // Works on a copy, so the loop does not depend on reads_of_ staying unchanged
                // while element values are computed.
                const std::vector<Term *> rs = reads->second;
                for (Term *r : rs) {
                    Term *i = mc_->term_value(r->get_arg(1)), *e = element_value(r);
                    if (i && e) {
                        name(i);
                        sources[p].emplace_back(i, e);
                    }
                }
            }
        }
    }
    // The reads went in first, so within one class a read's element comes before that of a write
    // or constant array.
    for (unsigned p = 0; p < cls.size(); ++p) {
        for (Term *m : classes_[cls[p]]) {
            Decl *d = m->get_decl();
            if (tm_.is_array_write_decl(d)) {
                Term *i = mc_->term_value(m->get_arg(1));
                if (!i) {
                    continue;
                }
                name(i);
                if (Term *e = element_value(m->get_arg(2))) {
                    sources[p].emplace_back(i, e);
                }
                auto below = class_of_.find(m->get_arg(0));
                if (below != class_of_.end()) {
                    // The lookup in local finds the class below because build() put both ends of
                    // each such write into one group.
                    ties.push_back({p, local[below->second], i});
                }
            } else if (tm_.is_array_const_decl(d)) {
                if (Term *e = element_value(m->get_arg(0))) {
                    // The null index makes this source count at every named value.
                    sources[p].emplace_back(nullptr, e);
                }
            }
        }
    }
    // at each named index value, the parts linked by the ties that do not
    // write there share the element of their first source
    for (Term *v : named) {
        // Take w = write(a, i, 7) with i at 1, and reads of a giving 5 at 1 and 9 at 2. At value 1
        // the tie is left out, so w holds 7 and a holds 5. At value 2 the tie links them, so both
        // hold 9 although only a was read there.
        Parts parts(cls.size());
        for (const Tie &t : ties) {
            if (t.index != v) {
                parts.join(t.write, t.below);
            }
        }
        std::vector<Term *> element(cls.size(), nullptr);
        for (unsigned p = 0; p < cls.size(); ++p) {
            Term *&e = element[parts.find(p)];
            for (auto [i, x] : sources[p]) {
                if (!e && (!i || i == v)) {
                    e = x;
                }
            }
        }
        for (unsigned p = 0; p < cls.size(); ++p) {
            Term *e = element[parts.find(p)];
            // An element equal to the base's needs no write. The comparison is by term pointer.
            if (e && e != base_element) {
                points_[cls[p]].emplace_back(v, e);
            }
        }
    }
    // The same index and element go to every class of the group, so the classes keep agreeing with
    // each other there.
    if (separate && base_element) {
        Term *f = fresh_index(index_type), *e = other_element(element_type, base_element);
        if (f && e) {
            for (unsigned k : cls) {
                points_[k].emplace_back(f, e);
            }
        }
    }
    for (unsigned k : cls) {
        base_of_[k] = base;
        // the first sorted becomes the outermost write
        std::stable_sort(points_[k].begin(), points_[k].end(),
                         [](const auto &x, const auto &y) { return x.first->get_decl()->id < y.first->get_decl()->id; });
    }
    g.solving = false;
    g.solved = true;
}

// Bit-vector and Boolean indices are refused because they may run out of unnamed values, while
// there is always a larger number.
bool ArrModelBuilder::separable(TermManager &tm, Type *index, Type *element)
{
    const bool numbers = index == tm.get_int_type() || index == tm.get_real_type();
    return numbers && (element == tm.get_bool_type() || element == tm.get_int_type() || element == tm.get_real_type() ||
                       tm.is_bv_type(element));
}

bool ArrModelBuilder::separable(TermManager &tm, Type *array)
{
    Type *index = nullptr, *element = nullptr;
    return tm.is_array_type(array, &index, &element) && separable(tm, index, element);
}

// The first call for a type scans for the largest numeral and returns one more; later calls just
// count on. With index values 3 and 7 the results are 8, then 9; with no numeral at all the first
// is 1.
Term *ArrModelBuilder::fresh_index(Type *index)
{
    for (auto &[type, next] : next_fresh_) {
        if (type == index) {
            next += 1;
            return tm_.make_number(next);
        }
    }
    // past every numeral index value of this type the classes and reads name
    Number top(0L);
    // Tells a real maximum from the starting 0, so that a sole value of -5 replaces it and gives
    // -4.
    bool any = false;
    auto see = [&](Term *i) {
        if (i->get_type() != index) {
            return;
        }
        Number v;
        if (Term *x = mc_->term_value(i); x && tm_.term_is_number(x->get_decl(), &v) && (!any || top < v)) {
            top = v;
            any = true;
        }
    };
    // Looks at all classes, not just those of one group, since the index must be unnamed in the
    // other groups too.
    for (const std::vector<Term *> &members : classes_) {
        for (Term *m : members) {
            if (tm_.is_array_write_decl(m->get_decl())) {
                see(m->get_arg(1));
            }
        }
    }
    for (Term *a : read_order_) {
        for (Term *r : reads_of_.find(a)->second) {
            see(r->get_arg(1));
        }
    }
    top += 1;
    next_fresh_.emplace_back(index, top);
    return tm_.make_number(top);
}

// Gives false for true and true for any other Boolean value; for numbers, 1 for 0 and 0 for the
// rest, which fit every bit width. A value that is not a numeral yields null, and solve() then
// adds no separating write.
Term *ArrModelBuilder::other_element(Type *element, Term *value)
{
    if (element == tm_.get_bool_type()) {
        return value == tm_.make_true() ? tm_.make_false() : tm_.make_true();
    }
    Number v;
    if (!tm_.term_is_number(value->get_decl(), &v)) {
        return nullptr;
    }
    const Number other(v == Number(0L) ? 1L : 0L);
    unsigned width = 0;
    return tm_.is_bv_type(element, &width) ? tm_.make_bv_number(other, width) : tm_.make_number(other);
}

// Solves the group on first use and then wraps the base in the class's writes, starting from the
// last. Over a base K with points (1, 5) and (2, 9) the result is write(write(K, 2, 9), 1, 5).
// Needs a build() first.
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
    Group &g = groups_[group_of_[k]];
    if (g.solving) {
        // an array that holds itself: no finite value
        return nullptr;
    }
    if (!g.solved) {
        solve(g);
    }
    Term *result = base_of_[k];
    for (auto it = points_[k].rbegin(); it != points_[k].rend(); ++it) {
        result = tm_.make_array_write(result, it->first, it->second);
    }
    return result;
}

} // namespace qsol::arr
