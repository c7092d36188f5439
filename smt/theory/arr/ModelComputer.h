#pragma once
// arr::ModelComputer: what the array solvers ask of the theory manager about
// the model of the other theories. The manager implements it and lends it to
// the array solver right after building it.
namespace qsol {
struct Term;
struct Type;
} // namespace qsol

namespace qsol::arr {

class ModelComputer {
public:
    virtual ~ModelComputer() = default;
    // When the manager's model is stale: computes the models of the other
    // theories (the array solver left out), and answers true; false when
    // nothing changed since the last time.
    virtual bool prepare_model() = 0;
    // The value of a term in the current model, or null.
    virtual Term *term_value(Term *t) = 0;
    // Shares an index term with the other theories, so that theory
    // combination decides its equalities with the other shared terms.
    virtual void add_index_term(Term *t) = 0;
    // The priority that the theories give an array read (-1: none).
    virtual int read_level(Term *t) = 0;
    // A constant array of a default element of the element type.
    virtual Term *default_array(Type *array_type) = 0;
};

} // namespace qsol::arr
