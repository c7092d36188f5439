#pragma once
// Turns the counterexamples of a parametric IC3 run into regions of
// parameter values. Given the cubes of a chain of proof obligations (the
// first cube at the initial end), the manager computes the bad region, the
// parameter values under which that counterexample is possible, as a
// formula over the parameters only; it returns the constraint that excludes
// it, keeps the conjunction of every constraint returned so far (the good
// region), and at the end gives the final region of good parameter values,
// optionally minimised.
//
// Three ways to a bad region:
//   - Boolean parameters: read off the first cube (no elimination);
//   - cube mode: the first cube projected onto the parameters;
//   - trace mode: the bounded path formula of the trace, its Boolean state
//     values fixed, with every other symbol eliminated.
//
// Literals are terms: a negated literal is the negation term of its atom.
#include "smt/ic3/ModelManager.h"
#include "smt/ic3/Options.h"
#include "smt/ic3/Prover.h"
#include "smt/ic3/Unroller.h"

#include <cstdint>
#include <vector>

namespace qsol::ic3
{

// A blocking clause of Boolean parameters, with a signature that has bit
// (term id mod 32) set for the atom of every literal.
struct RegionCube {
    Cube lits;
    std::uint32_t signature = 0;
};

// Fewer literals first; at equal sizes position by position: smaller atom
// id first, at equal ids the negated literal first.
bool region_cube_less(const RegionCube &a, const RegionCube &b);

class ParamRegionManager
{
public:
    enum class BlockMode { Cube, Trace };

    ParamRegionManager(SmtModelManager &m, const OptionsManager &opts);
    ParamRegionManager(const ParamRegionManager &) = delete;
    ParamRegionManager &operator=(const ParamRegionManager &) = delete;

    // Stores the property and the parameters. Throws Exception "non-Boolean
    // parameters incompatible with monotonic option" when the monotonic
    // option is set and some parameter is not Boolean.
    void check_parameters(Term *property, const std::vector<Term *> &params);

    // The constraint that excludes the bad region of the trace, or null in
    // trace mode when the elimination was stopped by the pivot limit or the
    // path has no model inside the good region (no constraint to add); cube
    // mode and Boolean parameters always give one. The constant false means
    // no parameter value is left. Throws Exception (good region unchanged)
    // on an empty trace or a region that cannot be projected onto the
    // parameters (a product of variables).
    //
    // Over integers a bad region is never larger than the exact one; where
    // projecting over the rationals could make it so, cube mode cuts the
    // cube down to the values of one integer model of it inside the initial
    // states and the good region. cex_values, literals over the parameters
    // that the counterexample's own first state satisfies, make that model
    // one with the counterexample's parameter values, so that the region
    // holds them.
    Term *block(const std::vector<Cube> &trace, BlockMode mode, const Cube &cex_values = {});

    // The region of good parameter values (cached until the next blocking).
    Term *final_region();

    Term *good_region() const { return good_; }
    bool all_boolean() const { return all_boolean_; }
    const std::vector<RegionCube> &region_cubes() const { return region_cubes_; }

    // Auxiliaries (public for tests).
    Term *conjoin_cube(const Cube &c);
    Term *init_term();
    Term *trans_term();
    Term *timed_term(Term *t, int k);
    // Appends every user constant of t to out, each once per call, in
    // depth-first order. The walk uses the term manager's shared marks and
    // clears them before it returns (also by an exception), so it must not
    // run inside another walk over those marks.
    void collect_variables(Term *t, std::vector<Term *> &out);
    Term *block_boolean_cube(const std::vector<Cube> &trace);
    Term *block_cube(const Cube &c0, const Cube &cex_values = {});
    Term *block_trace(const std::vector<Cube> &trace);
    // P with the variables V eliminated, or null when the elimination was
    // stopped inside a model's projection.
    Term *eliminate_to_parameters(Term *P, const std::vector<Term *> &V);

private:
    // Every blocking ends here: the constraint not bad joins the good
    // region, the cached final region goes; the constraint is returned.
    Term *finish_blocking(Term *bad);
    // A user constant of f outside keep, or null.
    Term *foreign_variable(Term *f, const TermSet &keep);
    // Throws unless every user constant of f is in keep.
    void require_only(Term *f, const TermSet &keep, const char *what);
    // The bad region of a cube whose projection is exact over the integers.
    Term *project_cube(const Cube &c0);
    // One enumeration of the models of formula, each projected; null when
    // it stopped inside a projection, or at a model whose projection would
    // not be exact over the integers (its variables to fix in offending).
    // pivots carries the pivot count of earlier enumerations.
    Term *project_models(Term *formula, const std::vector<Term *> &eliminated, long &pivots,
                         std::vector<Term *> &offending);

    SmtModelManager &m_;
    const OptionsManager &opts_;
    TermManager &tm_;
    Unroller unroller_;
    TermSet params_;
    std::vector<Term *> work_;
    Term *property_ = nullptr;
    Term *good_;
    Term *final_ = nullptr;
    bool all_boolean_ = false;
    bool monotonic_;
    std::vector<RegionCube> region_cubes_;
};

} // namespace qsol::ic3
