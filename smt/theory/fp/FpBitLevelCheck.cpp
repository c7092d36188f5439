// The interval search's hand-over to the bit-level encoding: a fresh solver
// environment in the default float mode, the literals behind labels,
// answered by its search; the conflict is the labels it needed, the model
// the values it gives the float leaves.
//
// The interval search reads every float leaf that is not a declared
// variable (an if-then-else, a read, an application) as a value of its own,
// which the main search and the other theories tie to the rest; so does the
// hand-over: each such leaf becomes a fresh float variable of the copy. A
// conversion from a word stays what it is: its value is the word's (a
// conversion of a constant word is a constant).
#include "smt/theory/fp/FpBitLevelCheck.h"

#include "smt/control/Configuration.h"
#include "smt/terms/HookScope.h"
#include "smt/theory/fp/FpTermPredicates.h"

#include <unordered_set>

namespace qsol::fp {

// The atom with every float leaf of arity above zero but the conversions
// from words replaced by its fresh variable (made at its first meeting).
class LeafCopy {
public:
    explicit LeafCopy(TermManager &tm) : tm_(tm) {}

    Term *copy(Term *root)
    {
        std::vector<std::pair<Term *, bool>> stack{{root, false}};
        while (!stack.empty()) {
            auto [t, expanded] = stack.back();
            stack.pop_back();
            if (done_.count(t)) {
                continue;
            }
            if (!expanded) {
                if (t->get_arity() == 0) {
                    done_[t] = t;
                    continue;
                }
                if (tm_.is_fp_type(t->get_type()) && is_fp_leaf_term(tm_, t) && !from_word(t)) {
                    Term *v = tm_.make_constant(tm_.make_fresh_symbol(".fp_leaf_", t->get_type()));
                    done_[t] = v;
                    continue;
                }
                stack.push_back({t, true});
                for (unsigned i = 0; i < t->get_arity(); ++i) {
                    stack.push_back({t->get_arg(i), false});
                }
                continue;
            }
            TermList args;
            for (unsigned i = 0; i < t->get_arity(); ++i) {
                args.push_back(done_.at(t->get_arg(i)));
            }
            done_[t] = tm_.make_term(t->get_decl(), args);
        }
        return done_.at(root);
    }

    // A conversion from a word: copied as it is (its values are those its
    // word gives, which the copy's circuits compute).
    bool from_word(Term *t) const
    {
        const SymbolTag tag = tm_.get_decl_tag(t->get_decl());
        return tag == FP_FROM_SBV || tag == FP_FROM_UBV;
    }

private:
    TermManager &tm_;
    std::unordered_map<Term *, Term *> done_;
};

FpBitLevelCheck::FpBitLevelCheck(TermManager &tm, TerminationTest *termination)
    : tm_(tm), copy_(std::make_unique<LeafCopy>(tm))
{
    Configuration config;
    config.model_generation = true;
    config.theory.fp.mode = 1;
    env_ = make_sub_solver(config, &tm_);
    if (termination) {
        env_->set_termination_test(termination);
    }
}

FpBitLevelCheck::~FpBitLevelCheck() = default;

const FpBitLevelCheck::Labelled &FpBitLevelCheck::labelled(TheoryLit lit)
{
    auto it = labelled_.find(lit);
    if (it != labelled_.end()) {
        return it->second;
    }
    Term *atom = copy_->copy(theory_lit_atom(lit));
    Labelled entry{tm_.make_constant(tm_.make_fresh_symbol(".fp_bits_", tm_.get_bool_type())), {}};
    env_->assert_formula(tm_.make_or(tm_.make_not(entry.label), theory_lit_negated(lit) ? tm_.make_not(atom) : atom));
    // the literal's leaves: its declared variables, and its other leaves as
    // the copy has them (fresh variables, conversions copied)
    std::unordered_set<Term *> seen;
    std::vector<Term *> stack{theory_lit_atom(lit)};
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) {
            continue;
        }
        const bool fp = tm_.is_fp_type(t->get_type());
        if (t->get_arity() == 0) {
            if (fp && !tm_.term_is_number(t->get_decl())) {
                entry.leaves.emplace_back(t, t);
            }
            continue;
        }
        if (fp && is_fp_leaf_term(tm_, t)) {
            entry.leaves.emplace_back(t, copy_->copy(t));
            continue;
        }
        for (unsigned k = 0; k < t->get_arity(); ++k) {
            stack.push_back(t->get_arg(k));
        }
    }
    literal_of_.emplace(entry.label, lit);
    return labelled_.emplace(lit, std::move(entry)).first->second;
}

int FpBitLevelCheck::solve(const std::vector<TheoryLit> &literals, std::uint64_t decision_limit)
{
    last_ = literals;
    std::vector<Term *> assumed;
    for (TheoryLit lit : literals) {
        assumed.push_back(labelled(lit).label);
    }
    return env_->solve_with_assumptions_limited(assumed, decision_limit);
}

std::vector<TheoryLit> FpBitLevelCheck::conflict()
{
    std::vector<TheoryLit> out;
    for (Term *t : env_->get_unsat_assumptions()) {
        auto it = literal_of_.find(t);
        if (it != literal_of_.end()) {
            out.push_back(it->second);
        }
    }
    return out.empty() ? last_ : out; // (every literal is a conflict too)
}

std::unordered_map<Term *, IEEEFloat> FpBitLevelCheck::values()
{
    std::unordered_map<Term *, IEEEFloat> out;
    for (TheoryLit lit : last_) {
        for (auto &[leaf, in_copy] : labelled_.at(lit).leaves) {
            if (out.count(leaf)) {
                continue;
            }
            unsigned e = 0, s = 0;
            tm_.is_fp_type(leaf->get_type(), &e, &s);
            Number bits;
            Term *v = env_->get_model_value(in_copy);
            if (v && tm_.term_is_number(v->get_decl(), &bits)) {
                out.emplace(leaf, IEEEFloat::from_bits(bits, e, s));
            }
        }
    }
    return out;
}

} // namespace qsol::fp
