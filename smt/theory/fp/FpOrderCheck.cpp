// Identity and ordering relations between floating-point terms: a graph of
// the literals' relations searched breadth first for the cycles and paths
// that make a conjunction inconsistent (see FpOrderCheck.h).
#include "smt/theory/fp/FpOrderCheck.h"

#include "smt/utils/IEEEFloat.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace qsol::fp {

namespace {

struct Edge {
    int to;
    bool strict;
    bool identity;
    std::vector<TheoryLit> why;
};

class OrderGraph {
public:
    OrderGraph(TermManager &tm, bool zero_identities, bool rounding_edges = false, bool sign_edges = false)
        : tm_(tm), zero_identities_(zero_identities), rounding_edges_(rounding_edges), sign_edges_(sign_edges)
    {
    }

    // The relations of the literals as edges, and what makes terms numbers
    // and nonzero.
    void build(const std::vector<TheoryLit> &literals);
    bool check(std::vector<TheoryLit> &conflict, std::vector<FpOrderFact> *facts);
    void consequences(const std::vector<Term *> &terms, std::vector<TheoryLit> &out);

private:
    struct Diseq {
        Term *a, *b;
        TheoryLit lit;
    };

    // The floating-point constant t stands for, if it is one.
    bool constant(Term *t, IEEEFloat &value) const;
    bool known_number(Term *t, std::vector<TheoryLit> &why) const;
    // Whether t is a rounded sum or difference (`add` says which).
    bool sum_or_difference(Term *t, bool &add) const;
    int node(Term *t);
    void add_edge(Term *a, Term *b, bool strict, bool identity, std::vector<TheoryLit> why);
    void add_identities_of(Term *t);
    // +1 when identities make t +0, -1 when -0 (their reasons appended
    // to `why`), else 0.
    int zero_sign(Term *t, std::vector<TheoryLit> &why);
    // The nodes of zero constants among the first zeros_seen_ nodes.
    std::vector<int> zero_nodes_;
    std::size_t zeros_seen_ = 0;
    // The zero of that sign in t's format.
    Term *signed_zero(Term *t, bool negative) const;
    // Identities that zeros give: a sum with the zero that gives its other
    // operand back in the sum's rounding mode, a difference likewise, and
    // the operand of a negation that is a zero.
    void add_zero_identities();
    // The strict edges of the graph, each with its source node.
    std::vector<std::pair<int, const Edge *>> strict_edges() const;
    // The constants of the graph that are numbers, with their nodes.
    std::vector<std::pair<IEEEFloat, int>> number_constants() const;
    void link_constants();
    void add_sign_facts(const std::vector<std::pair<int, const Edge *>> &strict, std::vector<FpOrderFact> &facts);
    // true when an edge was added (each rule adds its edge once)
    bool add_monotone_edges();
    // A difference a - b above +0 has a above b, below -0 below b (true
    // when an edge was added).
    bool add_difference_order_edges();
    // One operation of the same operands in two rounding modes: the result
    // rounded down is at most any other, the one rounded up at least any
    // other (a NaN in one mode is a NaN in every mode).
    void add_rounding_edges();
    bool is_one(Term *t) const;
    // A path from `from` to `to` (identity edges only when asked): the
    // reasons of its edges appended to `why`, its nodes to `nodes`.
    bool path(int from, int to, bool identities_only, std::vector<TheoryLit> &why, std::vector<int> *nodes);
    bool nonzero_witness(const std::vector<int> &nodes, std::vector<TheoryLit> &why) const;
    // Some term of `nodes` is a number (its reason appended to `why`).
    bool number_witness(const std::vector<int> &nodes, std::vector<TheoryLit> &why) const;
    void add_difference_facts(const std::vector<std::pair<int, const Edge *>> &strict, std::vector<FpOrderFact> &facts);
    // A path from `from` up to `to` through one of the strict edges (their
    // reasons appended to `why`).
    bool strictly_below(const std::vector<std::pair<int, const Edge *>> &strict, int from, int to,
                        std::vector<TheoryLit> &why);

    TermManager &tm_;
    const bool zero_identities_;
    const bool rounding_edges_;
    // the edges that the signs of differences give, until nothing changes
    const bool sign_edges_;
    std::set<std::pair<Term *, int>> edges_made_; // (term, rule) of those edges
    // While those rounds run: which nodes reach which (as of the round's
    // start; a path is still looked up for its reasons), so that a rule
    // tries its paths only where they may exist.
    std::vector<std::vector<char>> reach_;
    void compute_reach();
    // ... and a path looked up for a possible one is paid from a fixed
    // allowance (over many long literals the graph is dense), after which
    // the rounds stop.
    unsigned paths_left_ = 2048;
    bool may_reach(int from, int to)
    {
        const auto f = static_cast<std::size_t>(from), t = static_cast<std::size_t>(to);
        if (f < reach_.size() && t < reach_[f].size() && !reach_[f][t]) {
            return false;
        }
        if (reach_.empty()) {
            return true; // before the rounds
        }
        if (paths_left_ == 0) {
            return false;
        }
        --paths_left_;
        return true;
    }
    std::unordered_map<Term *, int> ids_;
    std::vector<Term *> terms_;
    std::vector<std::vector<Edge>> out_;
    // The identities that zeros give, walked by identity paths only while
    // `zero_edges_on_`: they decide structural disequalities (and further
    // zeros), but as orderings and number facts they changed which
    // conflicts the search met, and sat scripts took much longer.
    std::vector<std::vector<Edge>> zero_out_;
    bool zero_edges_on_ = false;
    // the literals that make a term a number
    std::unordered_map<Term *, std::vector<TheoryLit>> not_nan_;
    // Operands of arithmetic known to be a number are numbers (a NaN operand
    // gives NaN), and a negation is a number with its operand; the zero
    // identities are added first, so that numbers follow them too.
    void close_numbers(const std::vector<TheoryLit> &literals);
    // A sum, difference, product or quotient of a known number and a finite
    // constant (nonzero for the last two) is a number.
    bool number_with_constant(Term *t, std::vector<TheoryLit> &why) const;
    std::unordered_map<Term *, std::vector<TheoryLit>> nonzero_;
    // the literals that make a term other than +inf (index 0) or -inf (1):
    // strictly below or above something, or bounded by a finite constant
    std::unordered_map<Term *, std::vector<TheoryLit>> not_infinite_[2];
    // Whether t is not the infinity of that sign (a finite constant, or by
    // literals, their reason appended to `why`).
    bool known_not_infinite(Term *t, bool negative, std::vector<TheoryLit> &why) const;
    // A sum or difference of numbers that cannot be infinities of opposite
    // effect (inf - inf) is a number.
    bool number_of_numbers(Term *t, std::vector<TheoryLit> &why) const;
    // terms the literals make +0 or -0, in the order found
    std::vector<std::pair<Term *, std::vector<TheoryLit>>> zeros_;
    void note_zero(Term *t, std::vector<TheoryLit> why)
    {
        for (const auto &z : zeros_) {
            if (z.first == t) {
                return;
            }
        }
        zeros_.emplace_back(t, std::move(why));
    }
    std::vector<Diseq> diseqs_;
    std::vector<Diseq> ieee_diseqs_; // negated fp.eq
};

bool OrderGraph::constant(Term *t, IEEEFloat &value) const
{
    Number bits;
    unsigned e = 0, s = 0;
    if (!tm_.is_fp_type(t->get_type(), &e, &s) || !tm_.term_is_number(t->get_decl(), &bits)) {
        return false;
    }
    value = IEEEFloat::from_bits(bits, e, s);
    return true;
}

bool OrderGraph::sum_or_difference(Term *t, bool &add) const
{
    Decl *d = t->get_decl();
    add = tm_.is_fp_add_decl(d);
    return t->get_arity() == 3 && (add || tm_.is_fp_sub_decl(d));
}

std::vector<std::pair<int, const Edge *>> OrderGraph::strict_edges() const
{
    std::vector<std::pair<int, const Edge *>> strict;
    for (std::size_t u = 0; u < out_.size(); ++u) {
        for (const Edge &e : out_[u]) {
            if (e.strict) {
                strict.emplace_back(static_cast<int>(u), &e);
            }
        }
    }
    return strict;
}

std::vector<std::pair<IEEEFloat, int>> OrderGraph::number_constants() const
{
    std::vector<std::pair<IEEEFloat, int>> numbers;
    for (std::size_t u = 0; u < terms_.size(); ++u) {
        IEEEFloat v(2, 1, 0);
        if (constant(terms_[u], v) && !v.is_nan()) {
            numbers.emplace_back(v, static_cast<int>(u));
        }
    }
    return numbers;
}

bool OrderGraph::known_number(Term *t, std::vector<TheoryLit> &why) const
{
    // t, or a term identical to it, is a number constant or made a number
    auto number = [&](Term *u, std::vector<TheoryLit> &reason) {
        IEEEFloat v(2, 1, 0);
        if (constant(u, v)) {
            return !v.is_nan();
        }
        auto it = not_nan_.find(u);
        if (it == not_nan_.end()) {
            return false;
        }
        reason.insert(reason.end(), it->second.begin(), it->second.end());
        return true;
    };
    auto start = ids_.find(t);
    if (start == ids_.end()) {
        return number(t, why);
    }
    // breadth first over identity edges, each term with the reasons of its path
    std::vector<std::pair<int, std::vector<TheoryLit>>> queue{{start->second, {}}};
    std::unordered_set<int> seen{start->second};
    for (std::size_t q = 0; q < queue.size(); ++q) {
        std::vector<TheoryLit> reason = queue[q].second;
        if (number(terms_[static_cast<std::size_t>(queue[q].first)], reason)) {
            why.insert(why.end(), reason.begin(), reason.end());
            return true;
        }
        for (const Edge &e : out_[static_cast<std::size_t>(queue[q].first)]) {
            if (e.identity && seen.insert(e.to).second) {
                std::vector<TheoryLit> next = queue[q].second;
                next.insert(next.end(), e.why.begin(), e.why.end());
                queue.emplace_back(e.to, std::move(next));
            }
        }
    }
    return false;
}

bool OrderGraph::is_one(Term *t) const
{
    IEEEFloat v(2, 1, 0);
    if (!constant(t, v) || v.is_nan() || v.is_inf() || v.is_zero()) {
        return false;
    }
    IEEEFloat one = IEEEFloat::from_number(Number(1L), v.exp_width(), v.sig_width(), 0);
    return one.get_bits().equals(v.get_bits());
}

int OrderGraph::node(Term *t)
{
    auto [it, fresh] = ids_.try_emplace(t, static_cast<int>(terms_.size()));
    if (fresh) {
        terms_.push_back(t);
        out_.emplace_back();
        zero_out_.emplace_back();
        add_identities_of(t);
    }
    return it->second;
}

void OrderGraph::add_edge(Term *a, Term *b, bool strict, bool identity, std::vector<TheoryLit> why)
{
    int i = node(a), j = node(b);
    out_[static_cast<std::size_t>(i)].push_back({j, strict, identity, std::move(why)});
}

// x * 1, 1 * x and x / 1 are x in every rounding mode (NaN, infinities and
// zeros included), and so is -(-x); sums with a zero are not (+0 + -0 is -0
// when rounding down).
void OrderGraph::add_identities_of(Term *t)
{
    Decl *d = t->get_decl();
    Term *operand = nullptr;
    if (t->get_arity() == 3 && tm_.is_fp_mul_decl(d)) {
        operand = is_one(t->get_arg(2)) ? t->get_arg(1) : is_one(t->get_arg(1)) ? t->get_arg(2) : nullptr;
    } else if (t->get_arity() == 3 && tm_.is_fp_div_decl(d)) {
        operand = is_one(t->get_arg(2)) ? t->get_arg(1) : nullptr;
    } else if (t->get_arity() == 1 && tm_.is_fp_neg_decl(d) && t->get_arg(0)->get_arity() == 1 &&
               tm_.is_fp_neg_decl(t->get_arg(0)->get_decl())) {
        operand = t->get_arg(0)->get_arg(0);
    }
    if (operand) {
        add_edge(t, operand, false, true, {});
        add_edge(operand, t, false, true, {});
    }
}

Term *OrderGraph::signed_zero(Term *t, bool negative) const
{
    unsigned e = 0, sw = 0;
    tm_.is_fp_type(t->get_type(), &e, &sw);
    return tm_.make_fp_number(negative ? Number::power_of_two(e + sw) : Number(0L), e, sw);
}

int OrderGraph::zero_sign(Term *t, std::vector<TheoryLit> &why)
{
    IEEEFloat v(2, 1, 0);
    if (constant(t, v)) {
        return !v.is_zero() ? 0 : v.is_negative() ? -1 : 1;
    }
    auto it = ids_.find(t);
    if (it == ids_.end()) {
        return 0;
    }
    for (; zeros_seen_ < terms_.size(); ++zeros_seen_) {
        if (constant(terms_[zeros_seen_], v) && v.is_zero()) {
            zero_nodes_.push_back(static_cast<int>(zeros_seen_));
        }
    }
    for (int u : zero_nodes_) {
        if (path(it->second, u, true, why, nullptr)) {
            constant(terms_[static_cast<std::size_t>(u)], v);
            return v.is_negative() ? -1 : 1;
        }
    }
    return 0;
}

// x + -0, -0 + x and x - +0 are x unless rounding down (+0 + -0 is -0
// then); rounding down, x + +0, +0 + x and x - -0 are x (-0 + +0 stays -0).
// A zero's negation is the other zero. Each new identity may make further
// terms zeros, so the rules run until nothing changes.
void OrderGraph::add_zero_identities()
{
    if (!zero_identities_) {
        return;
    }
    std::unordered_set<int> done;
    zero_edges_on_ = true;
    auto link = [&](Term *a, Term *b, const std::vector<TheoryLit> &why) {
        const int i = node(a), j = node(b);
        zero_out_[static_cast<std::size_t>(i)].push_back({j, false, true, why});
        zero_out_[static_cast<std::size_t>(j)].push_back({i, false, true, why});
    };
    auto join = [&](int u, Term *other, const std::vector<TheoryLit> &why) {
        done.insert(u);
        link(terms_[static_cast<std::size_t>(u)], other, why);
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i = 0; i < terms_.size(); ++i) {
            const int u = static_cast<int>(i);
            Term *t = terms_[i];
            if (done.count(u)) {
                continue;
            }
            std::vector<TheoryLit> why;
            if (t->get_arity() == 1 && tm_.is_fp_neg_decl(t->get_decl())) {
                if (const int sign = zero_sign(t, why)) {
                    // the operand is the other zero
                    done.insert(u);
                    link(t->get_arg(0), signed_zero(t, sign > 0), why);
                    changed = true;
                } else if (const int inner = zero_sign(t->get_arg(0), why)) {
                    join(u, signed_zero(t, inner > 0), why);
                    changed = true;
                }
                continue;
            }
            bool add = false;
            if (!sum_or_difference(t, add) || tm_.rounding_code(t->get_arg(0)->get_decl()) < 0) {
                continue;
            }
            const bool down = t->get_arg(0) == tm_.make_round_toward_negative();
            // the zero sign that gives the other operand back, added
            const int neutral = down ? 1 : -1;
            if (zero_sign(t->get_arg(2), why) == (add ? neutral : -neutral)) {
                join(u, t->get_arg(1), why);
                changed = true;
                continue;
            }
            why.clear();
            if (add && zero_sign(t->get_arg(1), why) == neutral) {
                join(u, t->get_arg(2), why);
                changed = true;
            }
        }
    }
    zero_edges_on_ = false;
}

bool OrderGraph::path(int from, int to, bool identities_only, std::vector<TheoryLit> &why, std::vector<int> *nodes)
{
    std::vector<std::pair<int, const Edge *>> parent(terms_.size(), {-1, nullptr});
    std::vector<bool> seen(terms_.size(), false);
    std::vector<int> queue{from};
    seen[static_cast<std::size_t>(from)] = true;
    for (std::size_t q = 0; q < queue.size() && !seen[static_cast<std::size_t>(to)]; ++q) {
        int u = queue[q];
        for (const std::vector<Edge> *edges : {&out_[static_cast<std::size_t>(u)], &zero_out_[static_cast<std::size_t>(u)]}) {
            if (edges != &out_[static_cast<std::size_t>(u)] && !(identities_only && zero_edges_on_)) {
                continue;
            }
            for (const Edge &e : *edges) {
                if ((identities_only && !e.identity) || seen[static_cast<std::size_t>(e.to)]) {
                    continue;
                }
                seen[static_cast<std::size_t>(e.to)] = true;
                parent[static_cast<std::size_t>(e.to)] = {u, &e};
                queue.push_back(e.to);
            }
        }
    }
    if (!seen[static_cast<std::size_t>(to)]) {
        return false;
    }
    for (int v = to; v != from;) {
        auto [u, e] = parent[static_cast<std::size_t>(v)];
        why.insert(why.end(), e->why.begin(), e->why.end());
        if (nodes) {
            nodes->push_back(v);
        }
        v = u;
    }
    if (nodes) {
        nodes->push_back(from);
    }
    return true;
}

bool OrderGraph::nonzero_witness(const std::vector<int> &nodes, std::vector<TheoryLit> &why) const
{
    for (int n : nodes) {
        Term *t = terms_[static_cast<std::size_t>(n)];
        IEEEFloat v(2, 1, 0);
        if (constant(t, v) && !v.is_zero()) {
            return true;
        }
        auto it = nonzero_.find(t);
        if (it != nonzero_.end()) {
            why.insert(why.end(), it->second.begin(), it->second.end());
            return true;
        }
    }
    return false;
}

bool OrderGraph::number_witness(const std::vector<int> &nodes, std::vector<TheoryLit> &why) const
{
    for (int n : nodes) {
        if (known_number(terms_[static_cast<std::size_t>(n)], why)) {
            return true;
        }
    }
    return false;
}

bool OrderGraph::number_with_constant(Term *t, std::vector<TheoryLit> &why) const
{
    // a finite constant operand (nonzero for a product or quotient) leaves
    // the result NaN only when the other operand is: c + inf and c * inf
    // are infinite, c / 0 infinite and c / inf zero
    const bool scaling = tm_.is_fp_mul_decl(t->get_decl()) || tm_.is_fp_div_decl(t->get_decl());
    for (unsigned i : {1u, 2u}) {
        IEEEFloat c(2, 1, 0);
        if (constant(t->get_arg(i), c) && !c.is_nan() && !c.is_inf() && !(scaling && c.is_zero()) &&
            known_number(t->get_arg(3 - i), why)) {
            return true;
        }
    }
    return false;
}

bool OrderGraph::known_not_infinite(Term *t, bool negative, std::vector<TheoryLit> &why) const
{
    IEEEFloat v(2, 1, 0);
    if (constant(t, v)) {
        return !v.is_inf() || v.is_negative() != negative;
    }
    auto it = not_infinite_[negative ? 1 : 0].find(t);
    if (it == not_infinite_[negative ? 1 : 0].end()) {
        return false;
    }
    why.insert(why.end(), it->second.begin(), it->second.end());
    return true;
}

bool OrderGraph::number_of_numbers(Term *t, std::vector<TheoryLit> &why) const
{
    bool add = false;
    if (!sum_or_difference(t, add)) {
        return false;
    }
    Term *x = t->get_arg(1), *y = t->get_arg(2);
    std::vector<TheoryLit> reason;
    if (!known_number(x, reason) || !known_number(y, reason)) {
        return false;
    }
    // x + y is NaN for x and y infinities of opposite signs, x - y for
    // infinities of one sign: for each sign of x one of the pair is excluded
    for (bool negative : {false, true}) {
        bool y_sign = add ? !negative : negative;
        if (!known_not_infinite(x, negative, reason) && !known_not_infinite(y, y_sign, reason)) {
            return false;
        }
    }
    why.insert(why.end(), reason.begin(), reason.end());
    return true;
}

void OrderGraph::close_numbers(const std::vector<TheoryLit> &literals)
{
    add_zero_identities();
    std::vector<Term *> terms;
    std::unordered_set<Term *> seen;
    for (TheoryLit l : literals) {
        std::vector<Term *> stack{theory_lit_atom(l)};
        while (!stack.empty()) {
            Term *t = stack.back();
            stack.pop_back();
            if (!seen.insert(t).second) {
                continue;
            }
            if (t->get_arity() > 0 && tm_.is_fp_type(t->get_type())) {
                terms.push_back(t);
            }
            for (unsigned i = 0; i < t->get_arity(); ++i) {
                stack.push_back(t->get_arg(i));
            }
        }
    }
    auto mark = [&](Term *t, const std::vector<TheoryLit> &why) { return not_nan_.try_emplace(t, why).second; };
    for (bool changed = true; changed;) {
        changed = false;
        for (Term *t : terms) {
            Decl *d = t->get_decl();
            std::vector<TheoryLit> why;
            if (t->get_arity() == 1 && tm_.is_fp_neg_decl(d)) {
                std::vector<TheoryLit> other;
                if (known_number(t, why)) {
                    changed |= mark(t->get_arg(0), why);
                } else if (known_number(t->get_arg(0), other)) {
                    changed |= mark(t, other);
                }
            } else if (t->get_arity() == 3 && (tm_.is_fp_add_decl(d) || tm_.is_fp_sub_decl(d) ||
                                               tm_.is_fp_mul_decl(d) || tm_.is_fp_div_decl(d))) {
                if (known_number(t, why)) {
                    changed |= mark(t->get_arg(1), why);
                    changed |= mark(t->get_arg(2), why);
                } else if (number_with_constant(t, why) || number_of_numbers(t, why)) {
                    changed |= mark(t, why);
                }
            }
        }
    }
}

void OrderGraph::build(const std::vector<TheoryLit> &literals)
{
    // what makes terms numbers, and which are not zeros
    for (TheoryLit l : literals) {
        Term *a = theory_lit_atom(l);
        Decl *d = a->get_decl();
        const bool neg = theory_lit_negated(l);
        if (neg && a->get_arity() == 1 && tm_.is_fp_isnan_decl(d)) {
            not_nan_.try_emplace(a->get_arg(0), std::vector<TheoryLit>{l});
        } else if (neg && a->get_arity() == 1 && tm_.is_fp_iszero_decl(d)) {
            nonzero_.try_emplace(a->get_arg(0), std::vector<TheoryLit>{l});
        } else if (!neg && a->get_arity() == 1 && tm_.is_fp_iszero_decl(d)) {
            // a zero is IEEE-equal to +0
            Term *t = a->get_arg(0);
            unsigned e = 0, sw = 0;
            if (tm_.is_fp_type(t->get_type(), &e, &sw)) {
                not_nan_.try_emplace(t, std::vector<TheoryLit>{l});
                note_zero(t, {l});
            }
        } else if (!neg && a->get_arity() == 2 &&
                   (tm_.is_fp_lt_decl(d) || tm_.is_fp_le_decl(d) || tm_.is_fp_equal_decl(d))) {
            not_nan_.try_emplace(a->get_arg(0), std::vector<TheoryLit>{l});
            not_nan_.try_emplace(a->get_arg(1), std::vector<TheoryLit>{l});
            // below something (strictly, or at most a finite constant) is not
            // +inf, above something not -inf
            IEEEFloat c(2, 1, 0);
            bool strict = tm_.is_fp_lt_decl(d);
            auto finite = [&](Term *u) { return constant(u, c) && !c.is_nan() && !c.is_inf(); };
            if (strict || finite(a->get_arg(1))) {
                not_infinite_[0].try_emplace(a->get_arg(0), std::vector<TheoryLit>{l});
            }
            if (strict || finite(a->get_arg(0))) {
                not_infinite_[1].try_emplace(a->get_arg(1), std::vector<TheoryLit>{l});
            }
        } else if (neg && a->get_arity() == 1 && tm_.is_fp_isinf_decl(d)) {
            not_infinite_[0].try_emplace(a->get_arg(0), std::vector<TheoryLit>{l});
            not_infinite_[1].try_emplace(a->get_arg(0), std::vector<TheoryLit>{l});
        } else if (!neg && a->get_arity() == 1 && (tm_.is_fp_isinf_decl(d) || tm_.is_fp_issubnormal_decl(d))) {
            // an infinity or a subnormal is a number
            not_nan_.try_emplace(a->get_arg(0), std::vector<TheoryLit>{l});
            if (tm_.is_fp_issubnormal_decl(d)) {
                not_infinite_[0].try_emplace(a->get_arg(0), std::vector<TheoryLit>{l});
                not_infinite_[1].try_emplace(a->get_arg(0), std::vector<TheoryLit>{l});
            }
        }
    }
    // negated comparisons last: whether their terms are numbers may follow
    // from identities that other literals make
    std::vector<TheoryLit> ordered;
    for (int pass = 0; pass < 2; ++pass) {
        for (TheoryLit l : literals) {
            Decl *d = theory_lit_atom(l)->get_decl();
            const bool late = theory_lit_negated(l) && (tm_.is_fp_lt_decl(d) || tm_.is_fp_le_decl(d));
            if (late == (pass == 1)) {
                ordered.push_back(l);
            }
        }
    }
    bool closed = false;
    for (TheoryLit l : ordered) {
        Term *a = theory_lit_atom(l);
        Decl *d = a->get_decl();
        const bool neg = theory_lit_negated(l);
        if (!closed && neg && (tm_.is_fp_lt_decl(d) || tm_.is_fp_le_decl(d))) {
            close_numbers(literals);
            closed = true;
        }
        if (a->get_arity() == 1 && tm_.is_fp_sub_decl(a->get_arg(0)->get_decl())) {
            node(a->get_arg(0)); // a classified difference, for its facts
        }
        if (a->get_arity() != 2 || !tm_.is_fp_type(a->get_arg(0)->get_type())) {
            continue;
        }
        Term *x = a->get_arg(0), *y = a->get_arg(1);
        node(x);
        node(y);
        if (tm_.get_decl_tag(d) == EQ) {
            if (neg) {
                node(x);
                node(y);
                diseqs_.push_back({x, y, l});
            } else {
                add_edge(x, y, false, true, {l});
                add_edge(y, x, false, true, {l});
            }
            continue;
        }
        const bool lt = tm_.is_fp_lt_decl(d), le = tm_.is_fp_le_decl(d), eq = tm_.is_fp_equal_decl(d);
        if (!neg && (lt || le)) {
            add_edge(x, y, lt, false, {l});
        } else if (!neg && eq) {
            add_edge(x, y, false, false, {l});
            add_edge(y, x, false, false, {l});
        } else if (neg && eq) {
            node(x);
            node(y);
            ieee_diseqs_.push_back({x, y, l});
        } else if (neg && (lt || le)) {
            // between numbers, not x < y is y <= x and not x <= y is y < x
            std::vector<TheoryLit> why{l};
            if (!known_number(x, why) || !known_number(y, why)) {
                continue;
            }
            add_edge(y, x, le, false, why);
        }
    }
    if (!closed) {
        close_numbers(literals);
    }
    // a product with a zero constant is a zero or NaN (the terms in the
    // literals' order, so that the graph does not depend on addresses)
    IEEEFloat zv(2, 1, 0);
    auto zero_constant = [&](Term *u) { return constant(u, zv) && zv.is_zero(); };
    std::vector<Term *> products;
    for (TheoryLit l : literals) {
        Term *a = theory_lit_atom(l);
        for (unsigned i = 0; i < a->get_arity(); ++i) {
            Term *t = a->get_arg(i);
            if (t->get_arity() == 3 && tm_.is_fp_mul_decl(t->get_decl()) &&
                (zero_constant(t->get_arg(1)) || zero_constant(t->get_arg(2))) &&
                std::find(products.begin(), products.end(), t) == products.end()) {
                products.push_back(t);
            }
        }
    }
    for (Term *t : products) {
        std::vector<TheoryLit> why;
        if (known_number(t, why)) {
            note_zero(t, why);
        }
    }
    // a zero is IEEE-equal to +0
    for (std::size_t i = 0; i < zeros_.size(); ++i) {
        Term *t = zeros_[i].first;
        Term *zero = signed_zero(t, false);
        add_edge(t, zero, false, false, zeros_[i].second);
        add_edge(zero, t, false, false, zeros_[i].second);
    }
    link_constants();
    add_monotone_edges();
    // each order a difference's sign gives may give another difference its
    // sign, or a sum its side of an operand: a few rounds
    for (int round = 0; sign_edges_ && round < 8; ++round) {
        compute_reach();
        const bool ordered = add_difference_order_edges();
        if (paths_left_ == 0) {
            break;
        }
        if (!add_monotone_edges() && !ordered) {
            break;
        }
    }
    if (rounding_edges_) {
        add_rounding_edges();
    }
    // strict edges with a zero at one end make the other end nonzero
    IEEEFloat v(2, 1, 0);
    for (std::size_t u = 0; u < out_.size(); ++u) {
        for (const Edge &e : out_[u]) {
            if (!e.strict) {
                continue;
            }
            Term *a = terms_[u], *b = terms_[static_cast<std::size_t>(e.to)];
            if (constant(a, v) && v.is_zero()) {
                nonzero_.try_emplace(b, e.why);
            }
            if (constant(b, v) && v.is_zero()) {
                nonzero_.try_emplace(a, e.why);
            }
        }
    }
}

// The constants of the graph in their order, each format apart: consecutive
// ones joined by an edge (strict between different values, both ways
// between the two zeros).
void OrderGraph::link_constants()
{
    std::vector<std::pair<IEEEFloat, int>> numbers = number_constants();
    auto format_then_value = [](const std::pair<IEEEFloat, int> &a, const std::pair<IEEEFloat, int> &b) {
        if (a.first.exp_width() != b.first.exp_width() || a.first.sig_width() != b.first.sig_width()) {
            return std::make_pair(a.first.exp_width(), a.first.sig_width()) <
                   std::make_pair(b.first.exp_width(), b.first.sig_width());
        }
        return a.first.less(b.first);
    };
    std::sort(numbers.begin(), numbers.end(), format_then_value);
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        const auto &[a, u] = numbers[i - 1];
        const auto &[b, w] = numbers[i];
        if (a.exp_width() != b.exp_width() || a.sig_width() != b.sig_width()) {
            continue;
        }
        bool equal = !a.less(b);
        add_edge(terms_[static_cast<std::size_t>(u)], terms_[static_cast<std::size_t>(w)], !equal, false, {});
        if (equal) {
            add_edge(terms_[static_cast<std::size_t>(w)], terms_[static_cast<std::size_t>(u)], false, false, {});
        }
    }
}

// A sum that is a number lies on the side of one operand that the other
// operand's sign gives (rounding keeps the order: a + b >= a when b >= 0),
// and so does a difference: a - b <= a when b >= 0. With sign edges, the
// sign of b may come from a difference p - q that b is at most (at least)
// with p at most (at least) q: p - q is then at most +0 (at least -0)
// whenever it is a number, which it is under b or equal to b.
bool OrderGraph::add_monotone_edges()
{
    bool added = false;
    std::vector<int> zeros_up, zeros_down; // constants >= 0 and <= 0
    for (const auto &[v, u] : number_constants()) {
        if (v.is_zero() || !v.is_negative()) {
            zeros_up.push_back(u);
        }
        if (v.is_zero() || v.is_negative()) {
            zeros_down.push_back(u);
        }
    }
    // the sign of b, with the reasons of the path that gives it
    auto sign_of = [&](Term *b, bool nonnegative, std::vector<TheoryLit> &why) {
        IEEEFloat value(2, 1, 0);
        if (constant(b, value)) {
            return !value.is_nan() && (value.is_zero() || value.is_negative() != nonnegative);
        }
        auto it = ids_.find(b);
        if (it == ids_.end()) {
            return false;
        }
        for (int c : nonnegative ? zeros_up : zeros_down) {
            std::vector<TheoryLit> path_why;
            if (!(nonnegative ? may_reach(c, it->second) : may_reach(it->second, c))) {
                continue;
            }
            if (nonnegative ? path(c, it->second, false, path_why, nullptr)
                            : path(it->second, c, false, path_why, nullptr)) {
                why.insert(why.end(), path_why.begin(), path_why.end());
                return true;
            }
        }
        for (std::size_t d = 0; sign_edges_ && d < terms_.size(); ++d) {
            Term *t = terms_[d];
            bool add = true;
            if (!sum_or_difference(t, add) || add) {
                continue;
            }
            auto ip = ids_.find(t->get_arg(1)), iq = ids_.find(t->get_arg(2));
            if (ip == ids_.end() || iq == ids_.end()) {
                continue;
            }
            const int p = ip->second, q = iq->second;
            std::vector<TheoryLit> path_why;
            const int at = static_cast<int>(d);
            if (!(nonnegative ? may_reach(at, it->second) && may_reach(q, p)
                              : may_reach(it->second, at) && may_reach(p, q))) {
                continue;
            }
            if (nonnegative
                    ? (path(at, it->second, false, path_why, nullptr) && path(q, p, false, path_why, nullptr))
                    : (path(it->second, at, false, path_why, nullptr) && path(p, q, false, path_why, nullptr))) {
                why.insert(why.end(), path_why.begin(), path_why.end());
                return true;
            }
        }
        return false;
    };
    const std::size_t n = terms_.size();
    for (std::size_t u = 0; u < n; ++u) {
        Term *t = terms_[u];
        bool add = false;
        if (!sum_or_difference(t, add)) {
            continue;
        }
        std::vector<TheoryLit> number;
        if (!known_number(t, number)) {
            continue;
        }
        Term *a = t->get_arg(1), *b = t->get_arg(2);
        // (operand kept, operand whose sign decides, sign wanted, t above the kept operand)
        struct Rule {
            Term *kept, *other;
            bool nonnegative, above;
        };
        std::vector<Rule> rules{{a, b, true, add}, {a, b, false, !add}};
        if (add) {
            rules.push_back({b, a, true, true});
            rules.push_back({b, a, false, false});
        }
        for (std::size_t k = 0; k < rules.size(); ++k) {
            const Rule &r = rules[k];
            std::vector<TheoryLit> why = number;
            if (edges_made_.count({t, static_cast<int>(k)}) || !sign_of(r.other, r.nonnegative, why)) {
                continue;
            }
            edges_made_.insert({t, static_cast<int>(k)});
            added = true;
            if (r.above) {
                add_edge(r.kept, t, false, false, why);
            } else {
                add_edge(t, r.kept, false, false, why);
            }
        }
    }
    return added;
}

void OrderGraph::compute_reach()
{
    const std::size_t n = terms_.size();
    reach_.assign(n, std::vector<char>(n, 0));
    std::vector<int> queue;
    for (std::size_t from = 0; from < n; ++from) {
        std::vector<char> &seen = reach_[from];
        seen[from] = 1;
        queue.assign(1, static_cast<int>(from));
        for (std::size_t q = 0; q < queue.size(); ++q) {
            for (const Edge &e : out_[static_cast<std::size_t>(queue[q])]) {
                if (!seen[static_cast<std::size_t>(e.to)]) {
                    seen[static_cast<std::size_t>(e.to)] = 1;
                    queue.push_back(e.to);
                }
            }
        }
    }
}

// a - b above +0 is a - b above 0 before rounding (rounding keeps the
// order, and a zero stays a zero), so a is above b, both numbers; above a
// positive constant, or strictly above a constant at least +0, it is above
// +0. Below -0 likewise. (Rules 4 and 5 of `edges_made_`: those of the
// sums are 0 to 3.)
bool OrderGraph::add_difference_order_edges()
{
    const std::vector<std::pair<int, const Edge *>> strict = strict_edges();
    const std::vector<std::pair<IEEEFloat, int>> constants = number_constants();
    struct Made {
        Term *below, *above;
        std::vector<TheoryLit> why;
    };
    std::vector<Made> made; // added after the walk: `strict` points into the edges
    const std::size_t n = terms_.size();
    for (std::size_t u = 0; u < n; ++u) {
        Term *t = terms_[u];
        bool add = true;
        if (!sum_or_difference(t, add) || add) {
            continue;
        }
        for (int rule : {4, 5}) {
            const bool positive = rule == 4;
            if (edges_made_.count({t, rule})) {
                continue;
            }
            std::vector<TheoryLit> why;
            bool found = false;
            const int at = static_cast<int>(u);
            for (const auto &[v, c] : constants) {
                const bool on_side = !v.is_zero() && v.is_negative() != positive; // beyond the zeros
                if (!(positive ? may_reach(c, at) : may_reach(at, c))) {
                    continue;
                }
                if (on_side) {
                    found = positive ? path(c, at, false, why, nullptr) : path(at, c, false, why, nullptr);
                } else if (v.is_zero()) {
                    found = positive ? strictly_below(strict, c, at, why) : strictly_below(strict, at, c, why);
                }
                if (found) {
                    break;
                }
                why.clear();
            }
            if (!found) {
                continue;
            }
            edges_made_.insert({t, rule});
            Term *a = t->get_arg(1), *b = t->get_arg(2);
            made.push_back(positive ? Made{b, a, why} : Made{a, b, why});
        }
    }
    for (Made &m : made) {
        add_edge(m.below, m.above, true, false, std::move(m.why));
    }
    return !made.empty();
}

void OrderGraph::add_rounding_edges()
{
    // the operations by declaration and operands, in the order first met
    std::map<std::vector<std::uintptr_t>, std::size_t> group_of;
    std::vector<std::vector<Term *>> groups;
    for (Term *t : terms_) {
        const SymbolTag tag = tm_.get_decl_tag(t->get_decl());
        if (!(tag == FP_ADD || tag == FP_SUB || tag == FP_MUL || tag == FP_DIV || tag == FP_CAST) ||
            t->get_arity() < 2) {
            continue;
        }
        std::vector<std::uintptr_t> key{reinterpret_cast<std::uintptr_t>(t->get_decl())};
        for (unsigned i = 1; i < t->get_arity(); ++i) {
            key.push_back(reinterpret_cast<std::uintptr_t>(t->get_arg(i)));
        }
        auto [it, fresh] = group_of.try_emplace(key, groups.size());
        if (fresh) {
            groups.emplace_back();
        }
        groups[it->second].push_back(t);
    }
    for (const std::vector<Term *> &g : groups) {
        for (Term *t : g) {
            for (Term *u : g) {
                const bool down = t->get_arg(0) == tm_.make_round_toward_negative();
                const bool up = u->get_arg(0) == tm_.make_round_toward_positive();
                std::vector<TheoryLit> why;
                if (t != u && (down || up) && (known_number(t, why) || known_number(u, why))) {
                    add_edge(t, u, false, false, why);
                }
            }
        }
    }
}

bool OrderGraph::check(std::vector<TheoryLit> &conflict, std::vector<FpOrderFact> *facts)
{
    const std::vector<std::pair<int, const Edge *>> strict = strict_edges();
    std::vector<TheoryLit> why;
    auto fail = [&]() {
        std::sort(why.begin(), why.end());
        why.erase(std::unique(why.begin(), why.end()), why.end());
        conflict = why;
        return false;
    };
    // a zero that is, through identities, a term known not to be a zero
    for (const auto &[t, zero_why] : zeros_) {
        const int from = node(t);
        for (std::size_t u = 0; u < terms_.size(); ++u) {
            auto it = nonzero_.find(terms_[u]);
            if (it == nonzero_.end()) {
                continue;
            }
            why = zero_why;
            if (static_cast<int>(u) == from || path(from, static_cast<int>(u), true, why, nullptr)) {
                why.insert(why.end(), it->second.begin(), it->second.end());
                return fail();
            }
        }
    }
    for (auto [u, e] : strict) {
        why = e->why;
        if (path(e->to, u, false, why, nullptr)) {
            return fail();
        }
    }
    for (const Diseq &q : diseqs_) {
        int a = node(q.a), b = node(q.b);
        why = {q.lit};
        zero_edges_on_ = true;
        const bool identical = path(a, b, true, why, nullptr);
        zero_edges_on_ = false;
        if (identical) {
            return fail();
        }
        why = {q.lit};
        std::vector<int> nodes;
        if (!path(a, b, false, why, &nodes) || !path(b, a, false, why, &nodes)) {
            continue;
        }
        std::vector<TheoryLit> cycle = why;
        if (nonzero_witness(nodes, why)) {
            return fail();
        }
        // the terms of a cycle of numbers are IEEE-equal: structurally
        // different ones are the two zeros
        why = cycle;
        if (facts && number_witness(nodes, why)) {
            std::sort(why.begin(), why.end());
            why.erase(std::unique(why.begin(), why.end()), why.end());
            facts->push_back({tm_.make_fp_iszero(q.a), why});
            facts->push_back({tm_.make_fp_iszero(q.b), why});
        }
    }
    // on a cycle through a number every term is a number equal to the others
    for (const Diseq &q : ieee_diseqs_) {
        int a = node(q.a), b = node(q.b);
        why = {q.lit};
        std::vector<int> nodes;
        if (path(a, b, false, why, &nodes) && path(b, a, false, why, &nodes) && number_witness(nodes, why)) {
            return fail();
        }
    }
    if (facts) {
        add_sign_facts(strict, *facts);
        add_difference_facts(strict, *facts);
    }
    return true;
}

// A difference of two terms that lie on one cycle of the graph (IEEE-equal
// numbers, or one value by identities) is a zero whenever it is a number:
// equal finite values cancel exactly in every rounding mode (+0 - -0 is +0,
// -0 - +0 is -0), and equal infinities give NaN. Intervals see such a
// difference only through its operands' ends, and a search over them
// refuted a nonzero one value at a time. A difference of two strictly
// ordered terms has the sign of their order, and is no zero: two distinct
// numbers are apart by at least the least subnormal, which no rounding takes
// to zero (and an infinity apart from anything else keeps its sign).
void OrderGraph::add_difference_facts(const std::vector<std::pair<int, const Edge *>> &strict,
                                      std::vector<FpOrderFact> &facts)
{
    for (std::size_t u = 0; u < terms_.size(); ++u) {
        Term *t = terms_[u];
        if (!tm_.is_fp_sub_decl(t->get_decl())) {
            continue;
        }
        auto a = ids_.find(t->get_arg(1)), b = ids_.find(t->get_arg(2));
        if (a == ids_.end() || b == ids_.end()) {
            continue;
        }
        for (bool above : {true, false}) {
            std::vector<TheoryLit> why;
            if (a->second != b->second && (above ? strictly_below(strict, b->second, a->second, why)
                                                 : strictly_below(strict, a->second, b->second, why))) {
                std::sort(why.begin(), why.end());
                why.erase(std::unique(why.begin(), why.end()), why.end());
                facts.push_back(
                    {above ? tm_.make_fp_lt(signed_zero(t, false), t) : tm_.make_fp_lt(t, signed_zero(t, true)), why});
            }
        }
        std::vector<TheoryLit> why;
        if (a->second != b->second &&
            !(path(a->second, b->second, false, why, nullptr) && path(b->second, a->second, false, why, nullptr))) {
            continue;
        }
        if (!known_number(t, why)) {
            // equal infinities give NaN, equal numbers a zero: no value
            // below -0 or above +0
            std::sort(why.begin(), why.end());
            why.erase(std::unique(why.begin(), why.end()), why.end());
            facts.push_back({tm_.make_fp_lt(t, signed_zero(t, true)), why, true});
            facts.push_back({tm_.make_fp_lt(signed_zero(t, false), t), why, true});
            continue;
        }
        // and so is every term of the difference's own cycle (only zeros
        // are IEEE-equal to a zero): the search keeps intervals of leaves,
        // not of the difference
        for (std::size_t w = 0; w < terms_.size(); ++w) {
            std::vector<TheoryLit> reason = why;
            if (w != u && !(path(static_cast<int>(u), static_cast<int>(w), false, reason, nullptr) &&
                            path(static_cast<int>(w), static_cast<int>(u), false, reason, nullptr))) {
                continue;
            }
            std::sort(reason.begin(), reason.end());
            reason.erase(std::unique(reason.begin(), reason.end()), reason.end());
            facts.push_back({tm_.make_fp_iszero(terms_[w]), reason});
        }
    }
}

bool OrderGraph::strictly_below(const std::vector<std::pair<int, const Edge *>> &strict, int from, int to,
                                std::vector<TheoryLit> &why)
{
    for (auto [u, e] : strict) {
        std::vector<TheoryLit> w = e->why;
        if (path(from, u, false, w, nullptr) && path(e->to, to, false, w, nullptr)) {
            why.insert(why.end(), w.begin(), w.end());
            return true;
        }
    }
    return false;
}

// A sum strictly above (below) one operand has the other operand above +0
// (below -0): a nonpositive one would keep the sum at or below the first
// operand. A difference a - b above a has b below -0, below a has b above
// +0.
void OrderGraph::add_sign_facts(const std::vector<std::pair<int, const Edge *>> &strict,
                                std::vector<FpOrderFact> &facts)
{
    const std::size_t n = terms_.size();
    for (std::size_t u = 0; u < n; ++u) {
        Term *t = terms_[u];
        bool add = false;
        if (!sum_or_difference(t, add)) {
            continue;
        }
        unsigned e = 0, sw = 0;
        tm_.is_fp_type(t->get_type(), &e, &sw);
        Term *pz = signed_zero(t, false);
        Term *nz = tm_.make_fp_number(Number::power_of_two(e + sw), e, sw); // the sign bit above e + sw bits
        // (operand compared with t, the other operand, its sign when t is above)
        struct Rule {
            Term *kept, *other;
            bool positive_when_above;
        };
        std::vector<Rule> rules{{t->get_arg(1), t->get_arg(2), add}};
        if (add) {
            rules.push_back({t->get_arg(2), t->get_arg(1), true});
        }
        for (const Rule &r : rules) {
            auto k = ids_.find(r.kept);
            if (k == ids_.end()) {
                continue;
            }
            for (bool above : {true, false}) {
                std::vector<TheoryLit> why;
                if (!(above ? strictly_below(strict, k->second, static_cast<int>(u), why)
                            : strictly_below(strict, static_cast<int>(u), k->second, why))) {
                    continue;
                }
                std::sort(why.begin(), why.end());
                why.erase(std::unique(why.begin(), why.end()), why.end());
                const bool positive = above == r.positive_when_above;
                facts.push_back({positive ? tm_.make_fp_lt(pz, r.other) : tm_.make_fp_lt(r.other, nz), why});
            }
        }
    }
}

// Every node reachable from a node: through identity edges only, through
// any edges, and through a path with a strict edge. A path through a
// relation that is no identity makes all its terms numbers (an identity
// keeps the value), so its ends are ordered; an identity path makes them
// one value.
void OrderGraph::consequences(const std::vector<Term *> &terms, std::vector<TheoryLit> &out)
{
    const std::size_t n = terms_.size();
    auto reach = [&](int from, bool identities_only) {
        std::vector<bool> seen(n, false);
        std::vector<int> queue{from};
        seen[static_cast<std::size_t>(from)] = true;
        for (std::size_t q = 0; q < queue.size(); ++q) {
            for (const Edge &e : out_[static_cast<std::size_t>(queue[q])]) {
                if ((!identities_only || e.identity) && !seen[static_cast<std::size_t>(e.to)]) {
                    seen[static_cast<std::size_t>(e.to)] = true;
                    queue.push_back(e.to);
                }
            }
        }
        return seen;
    };
    std::vector<std::vector<bool>> any(n);
    for (std::size_t u = 0; u < n; ++u) {
        any[u] = reach(static_cast<int>(u), false);
    }
    std::vector<int> nodes;
    for (Term *t : terms) {
        auto it = ids_.find(t);
        if (it != ids_.end() && std::find(nodes.begin(), nodes.end(), it->second) == nodes.end()) {
            nodes.push_back(it->second);
        }
    }
    // constants belong to both sides: the orderings against them too (a
    // zero's, say), but not those between two constants
    IEEEFloat v(2, 1, 0);
    std::vector<bool> is_constant(n, false);
    for (std::size_t u = 0; u < n; ++u) {
        is_constant[u] = constant(terms_[u], v) && !v.is_nan();
        if (is_constant[u] && std::find(nodes.begin(), nodes.end(), static_cast<int>(u)) == nodes.end()) {
            nodes.push_back(static_cast<int>(u));
        }
    }
    std::vector<TheoryLit> unused;
    for (int u : nodes) {
        Term *a = terms_[static_cast<std::size_t>(u)];
        if (!is_constant[static_cast<std::size_t>(u)] && known_number(a, unused)) {
            out.push_back(make_theory_lit(tm_.make_fp_isnan(a), true));
        }
        const std::vector<bool> same = reach(u, true);
        for (int w : nodes) {
            const auto j = static_cast<std::size_t>(w);
            if (w == u || !any[static_cast<std::size_t>(u)][j] ||
                (is_constant[static_cast<std::size_t>(u)] && is_constant[j])) {
                continue;
            }
            Term *b = terms_[j];
            bool strict = false;
            for (std::size_t x = 0; x < n && !strict; ++x) {
                if (!any[static_cast<std::size_t>(u)][x]) {
                    continue;
                }
                for (const Edge &e : out_[x]) {
                    if (e.strict && any[static_cast<std::size_t>(e.to)][j]) {
                        strict = true;
                        break;
                    }
                }
            }
            Term *fact = strict ? tm_.make_fp_lt(a, b) : same[j] ? tm_.make_equal(a, b) : tm_.make_fp_le(a, b);
            out.push_back(make_theory_lit(fact, false));
        }
    }
}

} // namespace

bool check_fp_order(TermManager &tm, const std::vector<TheoryLit> &literals, std::vector<TheoryLit> &conflict,
                    std::vector<FpOrderFact> *facts, bool zero_identities, bool rounding_edges, bool sign_edges)
{
    OrderGraph graph(tm, zero_identities, rounding_edges, sign_edges);
    graph.build(literals);
    return graph.check(conflict, facts);
}

void fp_order_consequences(TermManager &tm, const std::vector<TheoryLit> &literals, const std::vector<Term *> &terms,
                           std::vector<TheoryLit> &out)
{
    OrderGraph graph(tm, true);
    graph.build(literals);
    graph.consequences(terms, out);
}

} // namespace qsol::fp
