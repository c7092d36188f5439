/*
 * Turns Boolean formulas into clauses for a sink by the Tseitin scheme. convert splits a formula
 * on a work stack into conjuncts and clauses; what is nested deeper goes to define, which visits
 * arguments before their parent and lets define_one tie each label to its meaning. The labelled
 * flags are shared between calls, so a definition is emitted once until pop clears its flag. The
 * sink's literal buffer is shared too: a clause is one run of clear, add_literal and flush_clause.
 */
#pragma once
// Template bodies of the Tseitin conversion (included by CnfConversion.h).

namespace qsol {

template <class Sink>
void TseitinCNFGenerator<Sink>::clause(std::initializer_list<std::pair<Term *, bool>> lits)
{
    sink_->clear();
    for (auto [t, neg] : lits) {
        sink_->add_literal(t, neg);
    }
    sink_->flush_clause();
}

template <class Sink> void TseitinCNFGenerator<Sink>::define_one(Term *t)
{
    set_labelled(t, true);
    // With no push active the trail is empty, and a label made then is not recorded, because no
    // pop can take it back.
    if (!trail_.empty()) {
        trail_.push_back(t);
    }
    Decl *d = t->decl;
    if (d == tm_->get_true_decl() || d == tm_->get_false_decl()) {
        // A constant gets a unit clause that fixes its variable: t for true, not t for false.
        clause({{t, d == tm_->get_false_decl()}});
        return;
    }
    if (d == tm_->get_not_decl() || !is_connective(t)) {
        return; // atoms are labelled by their own variable
    }
    if (d == tm_->get_iff_decl()) {
        auto a = literal(t->args[0], false), b = literal(t->args[1], false);
        // The four clauses state t <-> (a <-> b). With t and a true and b false, the second one,
        // not t or not a or b, fails, as it must.
        clause({{t, true}, {a.first, a.second}, {b.first, !b.second}});
        clause({{t, true}, {a.first, !a.second}, {b.first, b.second}});
        clause({{t, false}, {a.first, a.second}, {b.first, b.second}});
        clause({{t, false}, {a.first, !a.second}, {b.first, !b.second}});
        return;
    }
    // and: t -> a_i, (a_1 & ... & a_n) -> t; or dually.
    bool is_and = d == tm_->get_and_decl();
    unsigned n = t->get_arity();
    for (unsigned i = 0; i < n; ++i) {
        auto a = literal(t->args[i], false);
        if (is_and) {
            clause({{t, true}, {a.first, a.second}});
        } else {
            clause({{t, false}, {a.first, !a.second}});
        }
    }
    // The long clause gives the other direction: for t = a1 & a2 it is t or not a1 or not a2, for
    // t = a1 | a2 it is not t or a1 or a2.
    sink_->clear();
    sink_->add_literal(t, !is_and);
    for (unsigned i = 0; i < n; ++i) {
        auto a = literal(t->args[i], false);
        sink_->add_literal(a.first, is_and ? !a.second : a.second);
    }
    sink_->flush_clause();
}

template <class Sink> void TseitinCNFGenerator<Sink>::define(Term *root)
{
    // An explicit stack spares the call stack on deep formulas. The flag says that the arguments
    // were pushed, so a connective is defined on its second visit.
    std::vector<std::pair<Term *, bool>> stack{{root, false}};
    while (!stack.empty()) {
        auto [t, expanded] = stack.back();
        // A shared sub-formula can be stacked twice; the later entry finds the label and is
        // dropped.
        if (labelled(t)) {
            stack.pop_back();
            continue;
        }
        if (!expanded && is_connective(t)) {
            // Set before the arguments are pushed, since emplace_back can move the entries.
            stack.back().second = true;
            for (Term *a : *t) {
                if (!labelled(a)) {
                    stack.emplace_back(a, false);
                }
            }
            continue;
        }
        stack.pop_back();
        define_one(t);
    }
}

template <class Sink> void TseitinCNFGenerator<Sink>::emit_clause_shape(Term *f)
{
    Term *g = f->decl == tm_->get_not_decl() ? f->args[0] : f;
    if (g->decl == tm_->get_iff_decl()) {
        bool flip = g != f;
        // not (a <-> b) equals a <-> not b, so a negated equivalence just flips its second side.
        auto a = literal(g->args[0], false), b = literal(g->args[1], flip);
        clause({{a.first, !a.second}, {b.first, b.second}});
        clause({{a.first, a.second}, {b.first, !b.second}});
        return;
    }
    // Literals of the disjunction; a sub-formula met under both polarities
    // is a literal of its own (labelled), keeping the clause exact.
    HashMap<Term *, bool, TermIdHash> seen;
    std::vector<std::pair<Term *, bool>> stack{{f, false}};
    sink_->clear();
    while (!stack.empty()) {
        auto [x, negative] = stack.back();
        stack.pop_back();
        auto prior = seen.find(x);
        if (prior != seen.end()) {
            if (prior->second != negative) {
                define(x);
                sink_->add_literal(x, negative);
            }
            continue;
        }
        seen[x] = negative;
        Decl *d = x->decl;
        if ((d == tm_->get_or_decl() && !negative) || (d == tm_->get_and_decl() && negative)) {
            // Pushed last to first, so that they are popped in argument order.
            for (unsigned i = x->get_arity(); i-- > 0;) {
                stack.emplace_back(x->args[i], negative);
            }
        } else if (d == tm_->get_not_decl()) {
            stack.emplace_back(x->args[0], !negative);
        } else {
            define(x);
            sink_->add_literal(x, negative);
        }
    }
    sink_->flush_clause();
}

template <class Sink> void TseitinCNFGenerator<Sink>::convert_plain_clause(const CnfShapeAnalyzer::Literals &literals)
{
    sink_->clear();
    for (const auto &[atom, negated] : literals) {
        define(atom);
        sink_->add_literal(atom, negated);
    }
    sink_->flush_clause();
}

template <class Sink> void TseitinCNFGenerator<Sink>::convert(Term *formula)
{
    // Top level: conjunctions split, disjunctions become one clause, other
    // formulas a unit clause of their label.
    work_.clear();
    work_.emplace_back(formula, false);
    std::size_t done = 0;
    while (!work_.empty()) {
        if (termination_test_ && (++done % 1024) == 0) {
            termination_test_->test();
        }
        auto [f, negated] = work_.back();
        work_.pop_back();
        Term *whole = negated ? tm_->make_not(f) : f;
        if (!shape_.is_atom(literal(whole, false).first) && shape_.is_clause(whole, clause_cache_)) {
            emit_clause_shape(whole);
            continue;
        }
        auto lit = literal(f, negated);
        Term *t = lit.first;
        bool neg = lit.second;
        Decl *d = t->decl;
        // Negation swaps the connectives: not (a | b) splits into not a and not b.
        bool conj = (d == tm_->get_and_decl() && !neg) || (d == tm_->get_or_decl() && neg);
        bool disj = (d == tm_->get_or_decl() && !neg) || (d == tm_->get_and_decl() && neg);
        if (conj) {
            for (unsigned i = t->get_arity(); i-- > 0;) {
                work_.emplace_back(t->args[i], neg);
            }
            continue;
        }
        if (disj) {
            for (Term *a : *t) {
                // Definitions go through the same buffer, so they all come before the clear below.
                define(literal(a, false).first);
            }
            sink_->clear();
            for (Term *a : *t) {
                auto l = literal(a, neg);
                sink_->add_literal(l.first, l.second);
            }
            sink_->flush_clause();
            continue;
        }
        define(t);
        sink_->clear();
        sink_->add_literal(t, neg);
        sink_->flush_clause();
    }
}

} // namespace qsol
