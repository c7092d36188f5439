#pragma once
// Helpers of the DPLL engine tests: random CNFs, brute-force answers, model
// checks and a proof replayer that recomputes every clause of a resolution
// proof and checks its leaves against the input.
#include "smt/dpll/DpllSolver.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace qsol::testing {

using Cnf = std::vector<std::vector<int>>; // engine literals

inline Cnf random_cnf(std::mt19937 &rng, int vars, int clauses, int max_len)
{
    Cnf cnf;
    std::uniform_int_distribution<int> var(0, vars - 1), len(1, max_len);
    for (int i = 0; i < clauses; ++i) {
        std::vector<int> c;
        int n = len(rng);
        for (int k = 0; k < n; ++k) {
            c.push_back(mk_lit(var(rng), rng() % 2 == 0));
        }
        cnf.push_back(c);
    }
    return cnf;
}

// Boolean constants named prefix0, prefix1, ..., given engine variables
// 0, 1, ... of an engine without variables yet.
inline std::vector<Term *> make_atoms(TermManager &tm, DpllSolver &s, int n, char prefix)
{
    std::vector<Term *> atoms;
    for (int v = 0; v < n; ++v) {
        std::string name(1, prefix);
        name.append(std::to_string(v));
        atoms.push_back(tm.make_constant(tm.make_symbol(name, tm.get_bool_type())));
        int var;
        s.var_of_term(atoms.back(), var);
    }
    return atoms;
}

inline bool satisfies(const std::vector<int> &clause, std::uint32_t assignment)
{
    return std::any_of(clause.begin(), clause.end(), [&](int l) {
        bool value = (assignment >> lit_var(l)) & 1u;
        return value != lit_sign(l);
    });
}

// Number of assignments of vars variables satisfying the CNF and the units.
inline int count_models(const Cnf &cnf, int vars, const std::vector<int> &units = {})
{
    int count = 0;
    for (std::uint32_t a = 0; a < (1u << vars); ++a) {
        bool ok = std::all_of(cnf.begin(), cnf.end(), [&](const std::vector<int> &c) { return satisfies(c, a); });
        ok = ok && std::all_of(units.begin(), units.end(), [&](int u) { return satisfies({u}, a); });
        count += ok ? 1 : 0;
    }
    return count;
}

inline bool model_satisfies(const DpllSolver &s, const Cnf &cnf)
{
    for (const auto &c : cnf) {
        bool tautology = std::any_of(c.begin(), c.end(), [&](int l) {
            return std::find(c.begin(), c.end(), lit_neg(l)) != c.end();
        });
        if (tautology) {
            continue; // true under every completion of a partial model
        }
        bool sat = std::any_of(c.begin(), c.end(), [&](int l) {
            lbool v = s.model_value(lit_var(l));
            return !lbool_undef(v) && (v ^ (l & 1)) == l_True;
        });
        if (!sat) {
            return false;
        }
    }
    return true;
}

// Replays a DPLL proof. Leaves must be clauses of `inputs` (as literal sets,
// selector literals ignored when listed in `ignore`) or unit hypotheses of
// `hyps`; returns the derived clause, or {-100} on a malformed step.
class ProofReplayer {
public:
    ProofReplayer(const Cnf &inputs, std::set<int> hyps, std::set<int> ignore)
        : hyps_(std::move(hyps)), ignore_(std::move(ignore))
    {
        for (auto c : inputs) {
            inputs_.insert(normal(c));
        }
    }

    bool ok() const { return ok_; }
    // Theory lemmas are leaves too when the test says which clauses its
    // theory holds valid; without it a lemma fails the replay.
    void accept_lemmas(std::function<bool(const std::set<int> &)> valid) { valid_lemma_ = std::move(valid); }

    std::set<int> clause_of(qsol::proof::Proof *p)
    {
        auto it = memo_.find(p);
        if (it != memo_.end()) {
            return it->second;
        }
        std::set<int> out;
        if (!p) {
            ok_ = false;
        } else if (auto *a = dynamic_cast<dpll::proof::AssumptionHyp *>(p)) {
            out = lits_of(a->get_clause());
            if (out.size() != 1 || !hyps_.count(*out.begin())) {
                ok_ = false;
            }
        } else if (auto *h = dynamic_cast<dpll::proof::ClauseHyp *>(p)) {
            out = lits_of(h->get_clause());
            std::set<int> core;
            for (int l : out) {
                if (!ignore_.count(lit_var(l))) {
                    core.insert(l);
                }
            }
            if (!inputs_.count(core)) {
                ok_ = false;
            }
        } else if (auto *t = dynamic_cast<dpll::proof::TheoryLemma *>(p)) {
            out = lits_of(t->get_clause());
            if (!valid_lemma_ || !valid_lemma_(out)) {
                ok_ = false;
            }
        } else if (auto *ch = dynamic_cast<dpll::proof::BooleanResolutionChain *>(p)) {
            out = clause_of(ch->get_first());
            for (auto &[pivot, q] : ch->get_steps()) {
                std::set<int> other = clause_of(q);
                if (!out.count(lit_neg(pivot)) || !other.count(pivot)) {
                    ok_ = false;
                }
                out.erase(lit_neg(pivot));
                other.erase(pivot);
                out.insert(other.begin(), other.end());
            }
        } else {
            ok_ = false;
        }
        memo_[p] = out;
        return out;
    }

private:
    static std::set<int> normal(const std::vector<int> &c) { return std::set<int>(c.begin(), c.end()); }
    static std::set<int> lits_of(const DpllClause *c) { return std::set<int>(c->begin(), c->end()); }

    std::set<std::set<int>> inputs_;
    std::set<int> hyps_;
    std::set<int> ignore_;
    std::map<qsol::proof::Proof *, std::set<int>> memo_;
    std::function<bool(const std::set<int> &)> valid_lemma_;
    bool ok_ = true;
};

} // namespace qsol::testing
