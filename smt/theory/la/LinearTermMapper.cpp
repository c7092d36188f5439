// The linear term mapper (see LinearTermMapper.h). An atom a <= b or a = b
// is walked with a stack of (term, coefficient) pairs: numerals go to the
// right side, sums and products by numerals are opened, any other term is
// one variable; the left side stays sorted during the walk.
#include "smt/theory/la/LinearTermMapper.h"

#include "smt/terms/SymbolTag.h"
#include "smt/theory/la/RationalHelpers.h"

#include <algorithm>

namespace qsol::la {

// Numbers arithmetic terms, atom polarities and interface equalities, and rebuilds a constraint
// from its atom on request instead of storing it. The literal, index and equality lookups all go
// through to_constraint, which creates variables with var_of_term as it meets new terms. Variables
// and constraint indices run on two separate counters that start at 1, so 0 can stand for none.
// Undoing lowers these counters, so the newest entries have to go first.
LinearTermMapper::LinearTermMapper(TermManager &tm) : tm_(tm), log_(new LogStream()), owns_log_(true) {}

LinearTermMapper::~LinearTermMapper()
{
    if (owns_log_) {
        delete log_;
    }
}

// The caller keeps ownership of the new stream, which must be non-null and outlive its use here,
// since logs and log dereference it unchecked.
void LinearTermMapper::set_logger(LogStream *log)
{
    if (owns_log_) {
        delete log_;
    }
    log_ = log;
    owns_log_ = false;
}

bool LinearTermMapper::logs(int level)
{
    log_->set_section("MAPPER").set_level(level);
    return log_->admitted();
}

void LinearTermMapper::log(int level, const std::string &text)
{
    log_->set_section("MAPPER").set_level(level);
    if (log_->admitted()) {
        *log_ << "MAPPER - " << text;
        log_->endl();
    }
}

// With lookup_only an unknown term gives 0 and changes nothing; otherwise it takes the next id and
// is entered in both maps, which must stay inverse to each other.
int LinearTermMapper::var_of_term(Term *t, bool lookup_only)
{
    auto it = var_of_term_.find(t->get_id());
    if (it != var_of_term_.end()) {
        return it->second;
    }
    if (lookup_only) {
        return 0;
    }
    const int v = next_var_++;
    var_of_term_[t->get_id()] = v;
    term_of_var_[v] = t;
    return v;
}

Term *LinearTermMapper::term_of_var(int var) const
{
    auto it = term_of_var_.find(var);
    return it == term_of_var_.end() ? nullptr : it->second;
}

void LinearTermMapper::truncate_vars(int count)
{
    // Id 0 means no variable, so the counter never goes below 1 even for a count of 0 or less.
    count = std::max(count, 1);
    for (int v = next_var_ - 1; v >= count; --v) {
        auto it = term_of_var_.find(v);
        // Ids drawn through new_var, such as slacks, have no term, so a missing entry is normal
        // here.
        if (it != term_of_var_.end()) {
            var_of_term_.erase(it->second->get_id());
            term_of_var_.erase(it);
        }
    }
    // Popping from the back is enough because to_constraint appends a product right after
    // numbering it, which keeps the list ascending.
    while (!nonlinear_vars_.empty() && nonlinear_vars_.back() >= count) {
        nonlinear_vars_.pop_back();
    }
    if (count < next_var_) {
        next_var_ = count;
    }
    forget_holes_from(count);
}

void LinearTermMapper::drop_newest()
{
    const int v = --next_var_;
    auto it = term_of_var_.find(v);
    if (it != term_of_var_.end()) {
        var_of_term_.erase(it->second->get_id());
        term_of_var_.erase(it);
    }
}

ConstraintKind LinearTermMapper::atom_kind(Term *atom) const
{
    const Decl *d = atom->get_decl();
    if (tm_.is_equal_decl(d)) {
        return EQ;
    }
    if (d == tm_.get_leq_decl(true) || d == tm_.get_leq_decl(false)) {
        return LE;
    }
    throw error(std::string("unsupported symbol: ") + d->name);
}

void LinearTermMapper::merge(LinearCombination &lhs, int var, const Number &c)
{
    if (!c.is_zero()) {
        lhs.add(c, var);
    }
}

// Moves both sides to the left: the second argument is walked with coefficient -1. For 2*x + 3 <=
// y + 7 the numeral 3 takes the right side to -3 and 7, scaled to -7, takes it to 4, leaving 2*x -
// y <= 4. May create variables, and throws error on a symbol or type it can't handle.
Constraint LinearTermMapper::to_constraint(Term *atom, bool negated)
{
    Constraint out;
    out.atom = atom;
    out.negated = negated;
    out.kind = atom_kind(atom);
    if (negated) {
        out.kind = negate_kind(out.kind);
    }
    bool integer = true;
    Type *int_type = tm_.get_int_type(), *real_type = tm_.get_real_type();
    // Room for the two variables of a difference: most atoms need no growth.
    out.lhs.entries().reserve(2);
    std::vector<std::pair<Term *, Number>> stack;
    for (unsigned arg = 0; arg < 2; ++arg) {
        stack.emplace_back(atom->get_arg(arg), Number(arg == 0 ? 1L : -1L));
        while (!stack.empty()) {
            auto [t, c] = stack.back();
            stack.pop_back();
            Type *type = t->get_type();
            if (type != int_type && type != real_type) {
                throw error("unknown term type: " + tm_.term_to_string(t));
            }
            Number value;
            if (tm_.term_is_number(t->get_decl(), &value)) {
                value *= c;
                out.rhs -= value;
                continue;
            }
            const Decl *d = t->get_decl();
            const SymbolTag tag = tm_.get_decl_tag(d);
            if (tag != PLUS && tag != TIMES) {
                // The variable is numbered even when c is zero; merge then leaves it out of the
                // left side.
                merge(out.lhs, var_of_term(t, false), c);
                integer = integer && type == int_type;
                continue;
            }
            if (d == tm_.get_plus_decl(true) || d == tm_.get_plus_decl(false)) {
                // The second summand is popped first, so new variables in x + y are numbered y
                // before x.
                stack.emplace_back(t->get_arg(0), c);
                stack.emplace_back(t->get_arg(1), c);
                continue;
            }
            if (d != tm_.get_times_decl(true) && d != tm_.get_times_decl(false)) {
                throw error("unsupported term: " + tm_.term_to_string(t));
            }
            Number k;
            if (tm_.term_is_number(t->get_arg(0)->get_decl(), &k)) {
                // The factor carries the numeral down: 2*(x + 3) with c = 1 pushes x + 3 with 2,
                // which later gives 2*x and lowers the right side by 6.
                k *= c;
                stack.emplace_back(t->get_arg(1), k);
            } else if (tm_.term_is_number(t->get_arg(1)->get_decl(), &k)) {
                k *= c;
                stack.emplace_back(t->get_arg(0), k);
            } else {
                // The lookup comes first to tell a new product from a known one, so that a
                // repeated product isn't listed twice in nonlinear_vars_.
                int v = var_of_term(t, true);
                if (v == 0) {
                    v = var_of_term(t, false);
                    nonlinear_vars_.push_back(v);
                }
                merge(out.lhs, v, c);
            }
            // A product of real type clears the flag whatever its factor's type. Rounding under a
            // fractional coefficient would lose solutions: x/2 <= 3/2 allows x = 3, but x/2 <= 1
            // doesn't.
            integer = integer && type == int_type;
        }
    }
    if (integer) {
        switch (out.kind) {
        case LT:
            // Strict bounds become non-strict ones: < 4 turns into <= 3, while < 7/2 needs no step
            // of one because the floor already gives <= 3.
            if (out.rhs.is_integer()) {
                out.rhs -= 1L;
            }
            out.kind = LE;
            out.rhs = floor(out.rhs);
            break;
        case LE:
            out.rhs = floor(out.rhs);
            break;
        case GT:
            if (out.rhs.is_integer()) {
                out.rhs += 1L;
            }
            out.kind = GE;
            [[fallthrough]];
        case GE:
            // Rounds up as floor plus one, so >= 7/2 becomes >= 4. A whole bound must skip this,
            // or the 5 that > 4 has just become would turn into 6.
            if (!out.rhs.is_integer()) {
                out.rhs = floor(out.rhs);
                out.rhs += 1L;
            }
            break;
        case EQ:
        // Equalities keep a fractional right side; rounding it would change which values satisfy
        // them.
        case NEQ:
            break;
        }
    }
    return out;
}

bool LinearTermMapper::to_constraint_no_new_vars(Term *atom, Constraint &out)
{
    // Whether the atom brought new variables is known only after converting it, so the counter is
    // marked first and rolled back on growth. On false, out has still been overwritten and may
    // name ids that are free again.
    const int mark = next_var_;
    out = to_constraint(atom, false);
    if (next_var_ != mark) {
        truncate_vars(mark);
        return false;
    }
    return true;
}

std::string LinearTermMapper::literal_text(Term *atom, bool negated) const
{
    std::string s;
    if (negated) {
        s.push_back('!');
    }
    s.append(tm_.term_to_string(atom));
    return s;
}

int LinearTermMapper::index_of_literal(Term *atom, bool negated, Constraint *out)
{
    auto &slots = atom_indices_[atom->get_id()];
    int &slot = negated ? slots.second : slots.first;
    // Filled before the early return below, so a caller gets the constraint for an already
    // numbered literal too.
    if (out) {
        *out = to_constraint(atom, negated);
    }
    if (slot != 0) {
        return slot;
    }
    slot = next_index_++;
    // Rendering terms as text is costly, so it is skipped unless the message would be written.
    if (!logs(2)) {
        return slot;
    }
    if (out) {
        log(2, "term: " + literal_text(atom, negated) + " mapped to: " + out->to_string() +
                   " (constr: " + std::to_string(slot) + ")");
    } else {
        log(2, "term: " + literal_text(atom, negated) + " mapped to: NULL (constr: " + std::to_string(slot) + ")");
    }
    return slot;
}

int LinearTermMapper::map_literal(Term *atom, bool negated, Constraint *out, bool bind)
{
    const int index = index_of_literal(atom, negated, out);
    if (bind) {
        bind_index(index, make_literal(atom, negated));
    }
    return index;
}

void LinearTermMapper::bind_index(int index, Literal lit)
{
    // Grows at least twofold to keep repeated binding cheap, and fills with 0, which reads as no
    // literal.
    if (index >= static_cast<int>(literal_of_index_.size())) {
        literal_of_index_.resize(std::max<std::size_t>(literal_of_index_.size() * 2, index + 1), 0);
    }
    literal_of_index_[index] = lit;
    const std::size_t slot = literal_slot(lit);
    if (slot >= index_of_literal_.size()) {
        // Asking for slot + 2 makes room for both polarities: an atom with id 5 uses slots 10 and
        // 11, and binding slot 10 first sizes the table to at least 12.
        index_of_literal_.resize(std::max(slot + 2, 2 * index_of_literal_.size()), 0);
    }
    index_of_literal_[slot] = index;
}

void LinearTermMapper::unbind_literal(Literal lit)
{
    const std::size_t slot = literal_slot(lit);
    if (slot < index_of_literal_.size()) {
        index_of_literal_[slot] = 0;
    }
}

int LinearTermMapper::index_of_bound_literal(Literal lit) const
{
    // literal_slot reads the atom's id, so the null atom of literal 0 has to be caught before it.
    if (!literal_atom(lit)) {
        return 0;
    }
    const std::size_t slot = literal_slot(lit);
    return slot < index_of_literal_.size() ? index_of_literal_[slot] : 0;
}

Constraint LinearTermMapper::constraint_of_index(int index)
{
    // The index must be bound: an unbound one yields literal 0 and hence a null atom for
    // to_constraint.
    const Literal lit = literal_of_index(index);
    return to_constraint(literal_atom(lit), literal_negated(lit));
}

int LinearTermMapper::constraint_of_literal(Term *atom, bool negated) const
{
    // Uses find because operator[] would insert an empty entry, and is_mapped_atom would then
    // report the atom as mapped.
    auto it = atom_indices_.find(atom->get_id());
    if (it == atom_indices_.end()) {
        return 0;
    }
    return negated ? it->second.second : it->second.first;
}

int LinearTermMapper::index_of_theory_eq(Term *t1, Term *t2, Constraint *out)
{
    // The first id goes to the upper half and the second to the lower, so (t1, t2) and (t2, t1)
    // are different keys with separate indices.
    const uint64_t key = (static_cast<uint64_t>(t1->get_id()) << 32) | t2->get_id();
    auto it = theory_eq_indices_.find(key);
    int index;
    if (it != theory_eq_indices_.end()) {
        index = it->second;
    } else {
        index = theory_eq_indices_[key] = next_index_++;
        theory_eq_keys_[index] = key;
    }
    if (out) {
        *out = to_constraint(tm_.make_equal(t1, t2), false);
    }
    return index;
}

void LinearTermMapper::unmap_theory_eq(Term *t1, Term *t2)
{
    const uint64_t key = (static_cast<uint64_t>(t1->get_id()) << 32) | t2->get_id();
    auto it = theory_eq_indices_.find(key);
    if (it == theory_eq_indices_.end()) {
        return;
    }
    if (logs(2)) {
        log(2, "unmapping theory eq: " + tm_.term_to_string(t1) + " = " + tm_.term_to_string(t2));
    }
    const int index = it->second;
    theory_eq_indices_.erase(it);
    theory_eq_keys_.erase(index);
    // An index below the newest can't be handed back by lowering the counter, so it simply stays
    // unused for now.
    if (index == next_index_ - 1) {
        --next_index_;
    }
}

void LinearTermMapper::drop_last_constraint()
{
    if (next_index_ <= 1) {
        return;
    }
    const int index = next_index_ - 1;
    // Interface equalities share the counter with literals, so the newest index may be either; the
    // stored key lets the pair be found without its terms.
    auto eq = theory_eq_keys_.find(index);
    if (eq != theory_eq_keys_.end()) {
        log(2, "unmapping theory eq: constr " + std::to_string(index));
        theory_eq_indices_.erase(eq->second);
        theory_eq_keys_.erase(eq);
    }
    const Literal lit = literal_of_index(index);
    if (lit != 0) {
        unbind_literal(lit);
        literal_of_index_[index] = 0;
    }
    --next_index_;
}

void LinearTermMapper::unmap_term(Term *atom)
{
    if (logs(2)) {
        log(2, "unmapping term: " + tm_.term_to_string(atom));
    }
    auto it = atom_indices_.find(atom->get_id());
    if (it == atom_indices_.end()) {
        return;
    }
    // Copied because erasing the entry would invalidate it->second.
    const auto slots = it->second;
    atom_indices_.erase(it);
    int lowest = next_index_;
    for (int index : {slots.first, slots.second}) {
        if (index == 0) {
            continue;
        }
        lowest = std::min(lowest, index);
        const Literal lit = literal_of_index(index);
        if (lit != 0) {
            unbind_literal(lit);
            literal_of_index_[index] = 0;
        }
    }
    // Everything from the lowest index up is released: with polarities at 7 and 8 and the counter
    // at 9, it returns to 7. A newer index of another atom would be handed out twice, hence the
    // newest-first rule.
    next_index_ = lowest;
}

// With no variables left the constraint reads 0 against the right side, so its sign decides: 0 <=
// 3 holds and 0 >= 3 doesn't. A constraint with variables is never called trivial.
bool LinearTermMapper::is_trivially_true(const Constraint &c)
{
    if (!c.lhs.empty()) {
        return false;
    }
    const int s = c.rhs.sign();
    switch (c.kind) {
    case LT:
        return s > 0;
    case LE:
        return s >= 0;
    case EQ:
        return s == 0;
    case NEQ:
        return s != 0;
    case GE:
        return s <= 0;
    case GT:
        return s < 0;
    }
    return false;
}

bool LinearTermMapper::is_trivially_false(const Constraint &c)
{
    // The kind is range-checked because is_trivially_true answers false for an unknown kind, which
    // the negation below would turn into true.
    if (!c.lhs.empty() || c.kind < LT || c.kind > GT) {
        return false;
    }
    return !is_trivially_true(c);
}

} // namespace qsol::la
