#pragma once
// Arithmetic atoms of the term manager as linear constraints over LA
// variables, and back. The mapper numbers LA variables (one per arithmetic
// term that is not a sum, a product by a numeral or a numeral; products of
// two non-numerals become one "non-linear" variable each) and constraint
// indices (one per atom polarity and one per interface equality), keeps the
// caches in both directions, and tightens constraints over the integers.
// Everything it hands out is taken back in reverse order of creation.
#include "smt/terms/TermManager.h"
#include "smt/theory/la/Constraint.h"
#include "smt/theory/la/SlackTable.h"
#include "smt/utils/Exception.h"
#include "smt/utils/LogStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qsol::la {

// A literal: an atom pointer whose lowest bit is set for the negated
// polarity; 0 is no literal.
using Literal = std::uintptr_t;
inline Literal make_literal(Term *atom, bool negated)
{
    return reinterpret_cast<Literal>(atom) | (negated ? 1u : 0u);
}
inline Term *literal_atom(Literal l) { return reinterpret_cast<Term *>(l & ~static_cast<Literal>(1)); }
inline bool literal_negated(Literal l) { return (l & 1u) != 0; }

class LinearTermMapper : public VariableCounter {
public:
    class error : public Exception {
    public:
        explicit error(const std::string &msg) : Exception(msg) {}
    };

    explicit LinearTermMapper(TermManager &tm);
    ~LinearTermMapper() override;
    LinearTermMapper(const LinearTermMapper &) = delete;
    LinearTermMapper &operator=(const LinearTermMapper &) = delete;

    void set_logger(LogStream *log);
    TermManager &term_manager() const { return tm_; }

    int var_of_term(Term *t, bool lookup_only);
    Term *term_of_var(int var) const;
    int new_var() override { return next_var_++; }
    // Forgets the variables numbered count and up (terms and slacks alike).
    void truncate_vars(int count);
    int next_var() const { return next_var_; }
    const std::vector<int> &nonlinear_vars() const { return nonlinear_vars_; }

    ConstraintKind atom_kind(Term *atom) const;
    Constraint to_constraint(Term *atom, bool negated);
    bool to_constraint_no_new_vars(Term *atom, Constraint &out);
    int index_of_literal(Term *atom, bool negated, Constraint *out);
    int map_literal(Term *atom, bool negated, Constraint *out, bool bind);
    void bind_index(int index, Literal lit);
    int index_of_bound_literal(Literal lit) const;
    Literal literal_of_index(int index) const
    {
        return index >= 0 && index < static_cast<int>(literal_of_index_.size())
                   ? literal_of_index_[static_cast<std::size_t>(index)]
                   : 0;
    }
    Constraint constraint_of_index(int index);
    // The constraint index of one polarity of a mapped atom (0 when none).
    int constraint_of_literal(Term *atom, bool negated) const;
    // The interface equality t1 = t2 (ordered pair), made with make_equal.
    int index_of_theory_eq(Term *t1, Term *t2, Constraint *out);
    bool is_theory_eq_index(int index) const { return theory_eq_keys_.count(index) != 0; }
    void unmap_theory_eq(Term *t1, Term *t2);
    bool is_mapped_atom(Term *atom) const { return atom_indices_.count(atom->get_id()) != 0; }
    // Forgets both constraints of an atom; they must be the newest indices.
    void unmap_term(Term *atom);
    // Number of constraint indices handed out (index 0 is never one).
    int constraint_count() const { return next_index_; }
    // Gives back the newest constraint index (an interface equality's
    // mapping goes with it).
    void drop_last_constraint();

    static bool is_trivially_true(const Constraint &c);
    static bool is_trivially_false(const Constraint &c);

private:
    int newest() const override { return next_var_ - 1; }
    void drop_newest() override;
    void log(int level, const std::string &text);
    // Whether a message of this level would be written (callers skip
    // building the text otherwise).
    bool logs(int level);
    std::string literal_text(Term *atom, bool negated) const;
    static void merge(LinearCombination &lhs, int var, const Number &c);

    TermManager &tm_;
    LogStream *log_;
    bool owns_log_;
    int next_index_ = 1;
    int next_var_ = 1;
    std::unordered_map<uint32_t, int> var_of_term_;
    std::unordered_map<int, Term *> term_of_var_;
    std::unordered_map<uint32_t, std::pair<int, int>> atom_indices_;
    std::unordered_map<uint64_t, int> theory_eq_indices_;
    std::unordered_map<int, uint64_t> theory_eq_keys_;
    std::vector<Literal> literal_of_index_;
    // The index of each bound literal, read for every assumed literal: at
    // twice its atom's term id, plus one when negated (0: none).
    std::vector<int> index_of_literal_;
    static std::size_t literal_slot(Literal lit)
    {
        return 2 * static_cast<std::size_t>(literal_atom(lit)->get_id()) + (literal_negated(lit) ? 1 : 0);
    }
    void unbind_literal(Literal lit);
    std::vector<int> nonlinear_vars_;
};

} // namespace qsol::la
