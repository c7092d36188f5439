// Term texts and the garbage collection of a term manager.
//
// The collection marks everything reachable from the roots and the
// built-ins (terms by an iterative depth-first walk with two bits per term
// id), prunes every table of the manager, then sweeps the term store, the
// signature and the type universe.
#include "smt/terms/TermManager.h"
#include "smt/terms/TermWalk.h"
#include "smt/utils/LogStream.h"

#include <sstream>

namespace qsol {

// Renders terms as text for logs and drives garbage collection for the term manager. The text half
// has a complete printer and an abbreviated recursive one, and the log stream methods go through
// the latter. The collection half fills three live sets (term ids, declarations, types) from the
// roots, the built-ins and the open values. Those sets then filter the manager's tables and are
// handed to the store, the signature and the universe, in that order. Marking has to be complete
// before the first of these steps, since whatever is unmarked by then is dropped.
std::string term_repr(const Term *root)
{
    // Iterative: a stack of (term, next argument index).
    std::string out;
    // A subterm shared by several parents is written out at each occurrence, so the text can be
    // far longer than the number of distinct terms.
    std::vector<std::pair<const Term *, unsigned>> stack;
    stack.push_back({root, 0});
    while (!stack.empty()) {
        auto &[t, i] = stack.back();
        if (t->decl->arity == 0) {
            out += t->decl->name;
            stack.pop_back();
            continue;
        }
        // The index is 0 only when the term is first seen, so the bracket and the name are written
        // once. For f applied to a and g(b) the result is (f a (g b)): each return to f finds its
        // index one higher.
        if (i == 0) {
            out += "(";
            out += t->decl->name;
        }
        if (i < t->decl->arity) {
            const Term *arg = t->args[i];
            // The index is advanced before the push because push_back may reallocate the stack,
            // which leaves the references t and i dangling.
            ++i;
            out += " ";
            stack.push_back({arg, 0});
            continue;
        }
        out += ")";
        stack.pop_back();
    }
    return out;
}

namespace {
// Recursive, unlike term_repr, but bounded: below ten levels the short form takes over. The and,
// or and iff applications get the short form at any depth.
void debug_print(const TermManager &tm, std::ostream &os, const Term *t, int depth)
{
    const Decl *d = t->decl;
    if (d == tm.get_and_decl() || d == tm.get_or_decl() || d == tm.get_iff_decl()) {
        os << term_repr_short(t);
        return;
    }
    // Constants are handled before the depth test, so they print by name even at the cutoff.
    if (d->arity == 0) {
        os << d->name;
        return;
    }
    if (depth >= 10) {
        os << term_repr_short(t);
        return;
    }
    os << "(" << d->name;
    if (tm.is_term_ite_decl(d)) {
        // An if-then-else shows its term id and three placeholders instead of its arguments, for
        // example <7> _ _ _ after the name for the term with id 7.
        os << "<" << t->id << "> _ _ _";
    } else {
        for (unsigned i = 0; i < d->arity; ++i) {
            os << " ";
            debug_print(tm, os, t->args[i], depth + 1);
        }
    }
    os << ")";
}
} // namespace

std::string TermManager::term_to_string(const Term *t) const
{
    std::ostringstream os;
    debug_print(*this, os, t, 0);
    return os.str();
}

LogStream &LogStream::write_term(const TermManager &tm, const Term *t)
{
    // The admission test comes first so that the text of a term, which can be costly to build, is
    // not made for a message that will be dropped.
    if (admitted()) {
        *this << tm.term_to_string(t);
    }
    return *this;
}

LogStream &LogStream::write_literal(const TermManager &tm, std::uintptr_t lit)
{
    // A literal is a term pointer with the negation in bit 0, which alignment leaves free in a
    // real Term address. The bit has to be masked off before the cast back to a pointer.
    if (admitted()) {
        *this << ((lit & 1) ? "!" : "") << tm.term_to_string(reinterpret_cast<const Term *>(lit & ~std::uintptr_t(1)));
    }
    return *this;
}

LogStream &LogStream::write_literals(const TermManager &tm, const std::vector<std::uintptr_t> &lits)
{
    for (std::uintptr_t l : lits) {
        write_literal(tm, l) << " ";
    }
    return *this;
}

// ---- garbage collection ----------------------------------------------------------

class TermCollector {
public:
    explicit TermCollector(TermManager &tm) : tm_(tm) {}

    // Marks a type and, for a composite, all its components down to the simple types. A type
    // already in the set is not descended into again, so shared components cost one visit.
    void mark_type(Type *t)
    {
        std::vector<Type *> stack{t};
        while (!stack.empty()) {
            Type *x = stack.back();
            stack.pop_back();
            if (types_.insert_unique(x).second && !x->is_simple()) {
                for (auto it = x->components.rbegin(); it != x->components.rend(); ++it) {
                    stack.push_back(*it);
                }
            }
        }
    }
    void mark_decl(Decl *d)
    {
        // The type is marked only when the declaration is new; a declaration already in the set
        // had its type marked when it was entered.
        if (decls_.insert_unique(d).second) {
            mark_type(d->type);
        }
    }
    void set_live(const Term *t)
    {
        if (t->id >= live_.size()) {
            // Doubling keeps repeated growth cheap, and the second bound makes the index fit: from
            // size 0, id 5 gives size 6, and id 6 then gives size 12.
            live_.resize(std::max<std::size_t>(2 * live_.size(), t->id + 1), false);
        }
        live_[t->id] = true;
    }
    // The marks are not reset after a root, so a subterm reached from several roots is expanded
    // once for the whole collection.
    void mark_term(Term *root) { term_walk(walk_, root, false); }

    void run(const TermList &roots, const DeclList &decls, const TypeList &types)
    {
        TermManager &m = tm_;
        for (Type *t : {m.bool_, m.real_, m.int_, m.array_, m.bitvec_, m.fprounding_, m.fp_}) {
            types_.insert_unique(t);
        }
        types_.insert_unique(m.universe_->get_app_type());
        for (Decl *d : {m.d_true_, m.d_false_, m.d_and_, m.d_or_, m.d_not_, m.d_iff_, m.d_eq_rat_, m.d_leq_rat_,
                        m.d_plus_rat_, m.d_times_rat_, m.d_eq_int_, m.d_leq_int_, m.d_plus_int_, m.d_times_int_,
                        m.d_floor_, m.rm_[0], m.rm_[1], m.rm_[2], m.rm_[3], m.rm_[4]}) {
            mark_decl(d);
        }
        // True and false are entered directly instead of being walked; their declarations bring in
        // the type.
        for (Term *t : {m.t_true_, m.t_false_}) {
            set_live(t);
            mark_decl(t->decl);
        }
        for (Term *t : roots) {
            mark_term(t);
        }
        // open values stay: a later application of the same operator must
        // meet every earlier one
        for (const TermManager::OpenValue &v : m.open_values_) {
            for (Term *t : {v.value, v.rm, v.x}) {
                // Parts of an open value may be null, and the walk dereferences its root.
                if (t) {
                    mark_term(t);
                }
            }
            mark_decl(v.symbol);
        }
        for (Decl *d : decls) {
            mark_decl(d);
        }
        for (Type *t : types) {
            mark_type(t);
        }
        prune();
        // The terms go before the declarations because releasing a dead record reads the arity
        // from its declaration to choose between a pool and free.
        m.store_->sweep(live_);
        m.signature_->collect(decls_);
        m.universe_->collect(types_);
    }

private:
    // Each table is tested on the side of its entry that holds the type or declaration:
    // width_types_ on the value, type_widths_ on the key. A dead type therefore leaves both
    // directions of such a pair.
    void prune()
    {
        TermManager &m = tm_;
        auto dead_type = [this](Type *t) { return !types_.contains(t); };
        auto dead_decl = [this](const Decl *d) { return !decls_.contains(const_cast<Decl *>(d)); };
        m.width_types_.erase_if([&](auto &n) { return dead_type(n.second); });
        m.type_widths_.erase_if([&](auto &n) { return dead_type(n.first); });
        m.format_types_.erase_if([&](auto &n) { return dead_type(n.second); });
        m.type_formats_.erase_if([&](auto &n) { return dead_type(n.first); });
        m.type_names_.erase_if([&](auto &n) { return dead_type(n.second); });
        m.tags_.erase_if([&](auto &n) { return dead_decl(n.first); });
        m.eq_decls_.erase_if([&](auto &n) { return dead_decl(n.first); });
        m.eq_by_type_.erase_if([&](auto &n) { return dead_decl(n.second); });
        m.ite_decls_.erase_if([&](auto &n) { return dead_decl(n.first); });
        m.ite_by_type_.erase_if([&](auto &n) { return dead_decl(n.second); });
        // This cache is emptied outright, while numeral_values_ keeps the entries of live
        // declarations.
        m.numeral_cache_.clear();
        m.numeral_values_.erase_if([&](auto &n) { return dead_decl(n.first); });
        m.congr_fwd_.erase_if([&](auto &n) { return dead_decl(n.second); });
        m.congr_rev_.erase_if([&](auto &n) { return dead_decl(n.first); });
        m.concat_.prune(decls_);
        m.extract_.prune(decls_);
        for (auto &f : m.bv_width_) {
            f.prune(decls_);
        }
        for (auto &f : m.bv_amount_) {
            f.prune(decls_);
        }
        for (auto &table : m.array_decls_) {
            table.erase_if([&](auto &n) { return dead_decl(n.second); });
        }
        for (auto &f : m.fp_format_) {
            f.prune(decls_);
        }
        for (auto &f : m.fp_quad_) {
            f.prune(decls_);
        }
        for (auto &f : m.conv_) {
            f.prune(decls_);
        }
    }

    TermManager &tm_;
    HashSet<Decl *> decls_;
    HashSet<Type *> types_;
    // Indexed by term id and grown on demand; the sweep treats an id past the end as dead.
    std::vector<bool> live_;
    TermWalkState walk_{[this](Term *t) {
                            set_live(t);
                            mark_decl(t->decl);
                        },
                        true};
};

void TermManager::collect_garbage(const TermList &roots, const DeclList &decls, const TypeList &types)
{
    // The collector lives for one call, so no mark outlasts it. That matters because the sweep
    // lowers the next id, and a later term may get the id of a dead one.
    TermCollector c(*this);
    c.run(roots, decls, types);
}

} // namespace qsol
