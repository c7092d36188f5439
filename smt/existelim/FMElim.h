#pragma once
// Projection of one model's cube onto the kept variables: equalities that
// mention a variable to eliminate are solved and substituted, the remaining
// inequalities go through Fourier-Motzkin elimination one variable at a
// time (a simplex drops resolvents implied by those already accepted), and
// a last pass drops result constraints implied by the others and by the
// kept literals. The projection is rational: integer variables are treated
// as reals.
#include "smt/control/Callbacks.h"
#include "smt/terms/TermManager.h"
#include "smt/theory/la/Constraint.h"
#include "smt/theory/la/LinearTermMapper.h"
#include "smt/theory/la/Solver.h"
#include "smt/utils/LogStream.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qsol::existelim {

// Cube and result literals: a term pointer with bit 0 set for a negation.
using LiteralWord = std::uintptr_t;

class Projection {
public:
    virtual ~Projection();
    // Fills result with the literals of the projection of cube.
    virtual void project(const std::vector<LiteralWord> &cube, std::vector<LiteralWord> &result) = 0;
};

class FMElim : public Projection {
public:
    using Record = la::Constraint;

    FMElim(TermManager &tm, LogStream &log, Term *formula, const std::vector<Term *> &elim_vars,
           bool keep_disequalities, bool split_equalities);
    ~FMElim() override;
    FMElim(const FMElim &) = delete;
    FMElim &operator=(const FMElim &) = delete;

    void set_termination_test(TerminationTest *t) { termination_test_ = t; }
    void project(const std::vector<LiteralWord> &cube, std::vector<LiteralWord> &result) override;

    // The simplex of the running projection (null between projections) and
    // the pivots made by that of the last finished one.
    la::Solver *current_solver = nullptr;
    int last_pivot_count = 0;

    // Exposed for tests: the strict order of result constraints and the
    // resolvent of two constraints on x (null when they do not bound x from
    // opposite sides).
    static bool constraint_less(const Record &x, const Record &y);
    Record *resolve(int x, const Record &c1, const Record &c2);
    Term *constraint_to_term(const Record &c);

private:
    using DefinitionMap = std::map<int, Record>;
    // The kept literals' constraints under their cube ids.
    using KeptList = std::vector<std::pair<int, Record *>>;
    struct Run;

    void minimize_model(const std::vector<LiteralWord> &cube, std::vector<bool> &removed);
    // The two preparing steps of project.
    void sort_cube_literals(const std::vector<LiteralWord> &cube, const std::vector<bool> &removed,
                            std::vector<LiteralWord> &result, std::vector<Record *> &equalities,
                            std::vector<Record *> &inequalities, KeptList &kept);
    std::vector<int> eliminable_variables(const std::vector<Record *> &inequalities, std::vector<Record *> &results);
    // The phases of project after the preparing steps.
    void reset_projection_state();
    void substitute_equalities(std::vector<Record *> &inequalities, const DefinitionMap &defs);
    void check_kept_consistent(Run &run, const KeptList &kept);
    void eliminate_variables(Run &run, std::vector<int> &heap);
    void eliminate_variable(Run &run, int x);
    bool add_resolvent(Run &run, Record *r, std::vector<Record *> &fresh);
    void collect_results(std::vector<Record *> &results);
    std::vector<bool> redundant_results(Run &run, std::vector<Record *> &results, const KeptList &kept);
    void emit_results(const std::vector<Record *> &results, const std::vector<bool> &marked,
                      std::vector<LiteralWord> &result);
    void emit_kept_equalities(const DefinitionMap &defs, std::vector<LiteralWord> &result);
    void poll_termination();
    bool is_eliminated_atom(Term *atom) const { return eliminated_terms_.count(atom) != 0; }
    // The record of a cube literal's constraint id, made from the literal
    // the first time.
    Record *constraint_of_id(int id, Term *atom, bool negated);
    void release_constraint(Record *r);
    Record *new_record();
    static Number bound_coefficient(int x, const Record &c);
    int find_root(int v);
    void unite(int p, int q);
    int live_count(int v) const;
    bool elimination_order(int p, int q) const;
    void log_line(const std::string &text);

    // Equality substitution.
    void build_definitions(const std::vector<Record *> &equalities, DefinitionMap &defs);
    Record *substitute_definitions(Record *p, const DefinitionMap &defs);
    static void substitute_variable(Record &s, int v, const Record &def);
    Term *kept_equality(const DefinitionMap &defs, int var, const Record &def);
    bool definition_less(const Record *p, const Record *q) const;

    TermManager &tm_;
    LogStream &log_;
    la::LinearTermMapper mapper_;
    std::unordered_set<int> eliminated_ids_;
    std::unordered_set<Term *> eliminated_terms_;
    std::unordered_map<int, std::vector<Record *>> constraint_lists_;
    std::unordered_set<Record *> owned_;
    std::unordered_map<int, Record *> record_of_id_;
    std::unordered_map<Record *, int> id_of_record_;
    bool keep_disequalities_;
    bool split_equalities_;
    TerminationTest *termination_test_ = nullptr;
    std::unordered_map<int, int> parents_;
    std::unordered_set<int> kept_vars_;
    std::unordered_set<Record *> dead_;
    int max_id_ = 0;
};

} // namespace qsol::existelim
