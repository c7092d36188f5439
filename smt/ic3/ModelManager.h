#pragma once
// The transition system every engine of the IC3 module reads: state
// variables with their next-state copies, the input variables (every other
// symbol of the transition formula), the initial and transition formulas and
// the properties, with the abstraction predicates and parameters the caller
// gave. It also renames formulas into their next-state form and runs the
// witness builders that map an engine's witness back to the caller's model.
#include "smt/ic3/Prover.h"
#include "smt/terms/TermManager.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qsol::ic3
{

struct PropertyRecord {
    Term *formula = nullptr;
    int kind = 0;  // 0 invariant, 1 liveness (the signal holds infinitely often)
    int holds = 2; // 2 not known yet, 1 holds, 0 violated
    Witness witness;
};

// Feature mask of a model.
enum ModelFeature : unsigned { FEATURE_BOOLEAN = 1, FEATURE_UF = 4, FEATURE_BV = 8, FEATURE_ARITH = 32 };

// The K-liveness data of a liveness property: the counter of its counted
// violations and, with k-zeno, the time snapshot, the bound (over copies of
// its variables), the counted-violation event and the time-set signal (the
// frozen-snapshot constraint for a fixed bound). Absent parts are null.
struct KLiveData {
    Term *counter = nullptr;
    Term *time_copy = nullptr;
    Term *bound_var = nullptr;
    Term *bound = nullptr;
    Term *event = nullptr;
    Term *time_set = nullptr;
    bool initialized = false;
};

class SmtModelManager
{
public:
    explicit SmtModelManager(TermManager &tm) : tm_(tm) {}
    TermManager &tm() { return tm_; }

    // Builds the model; refuses initial formulas and properties over inputs.
    void initialize(const std::vector<std::pair<Term *, Term *>> &vars, Term *init, Term *trans,
                    const std::vector<std::pair<Term *, int>> &props);

    const TermList &state_vars() const { return state_; }
    const TermList &inputs() const { return inputs_; }
    Term *next_var(Term *v) const;
    bool is_state_var(Term *v) const { return next_of_.find(v) != next_of_.end(); }
    bool is_input(Term *v) const { return input_set_.find(v) != input_set_.end(); }
    // f with every state variable replaced by its next-state variable.
    Term *next(Term *f);
    Term *init() const { return init_; }
    Term *trans() const { return trans_; }
    std::vector<PropertyRecord> &properties() { return props_; }
    PropertyRecord &property(int i);
    unsigned features() const { return features_; }

    // K-zeno data: the time variable (a state variable) and, per liveness
    // property, the least advance of time between two counted violations.
    void set_kzeno_time_var(Term *v);
    void set_kzeno_bound(int prop, Term *bound);
    Term *kzeno_time_var() const { return time_var_; }
    Term *kzeno_bound(int prop) const;

    // A new variable of the type named name (made fresh); a state
    // variable gets a next-state copy named name + ".next" and joins the
    // state variables, any other joins the inputs.
    Term *make_var(Type *type, const std::string &name, bool state);
    // Adds the K-liveness counter of liveness property prop to the initial
    // and transition formulas (with k-zeno: the snapshot of the time and of
    // the bound's variables, and the event of a counted violation, which
    // needs the time to have passed the bound since the last one; with a
    // growing bound, the bound variable and the time-set flag). Once per
    // property.
    void init_klive_data(int prop, bool use_kzeno, bool fixed_bound);
    // A copy of the property's entry (an empty one for an index outside).
    KLiveData get_klive_data(int prop) const;

    std::vector<Term *> &predicates() { return preds_; }
    std::vector<Term *> &params() { return params_; }

    // Builders run most recently added first.
    void add_witness_builder(std::unique_ptr<PropertyWitnessBuilder> b);
    // Marks the property, runs the builders over w and keeps the result.
    void build_witness(int prop, bool holds, Witness &w);

    // The user constants (arity 0, not internal) of t.
    void collect_vars(Term *t, TermSet &out);
    bool is_user_constant(Term *t) const;
    // Makes the literal v = value (v <-> value for a Boolean v).
    Term *equality(Term *v, Term *value);

private:
    TermManager &tm_;
    TermList state_, inputs_;
    TermMap next_of_, next_cache_;
    TermSet input_set_;
    Term *init_ = nullptr, *trans_ = nullptr;
    Term *time_var_ = nullptr;
    std::vector<Term *> kzeno_bounds_; // by property index; null: none
    std::vector<KLiveData> klive_;     // by property index
    std::vector<PropertyRecord> props_;
    std::vector<Term *> preds_, params_;
    std::vector<std::unique_ptr<PropertyWitnessBuilder>> builders_;
    unsigned features_ = 0;
};

} // namespace qsol::ic3
