#pragma once
// The transition system every engine of the IC3 module reads: state
// variables with their next-state copies, the input variables (every other
// symbol of the transition formula), the initial and transition formulas and
// the properties, with the abstraction predicates and parameters the caller
// gave. It also renames formulas into their next-state form and runs the
// witness builders that map an engine's witness back to the caller's model.
#include "smt/aig/TermAigMapper.h"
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
// FEATURE_FUNCTIONAL: the model was put into functional form.
enum ModelFeature : unsigned {
    FEATURE_BOOLEAN = 1,
    FEATURE_UF = 4,
    FEATURE_BV = 8,
    FEATURE_ARITH = 32,
    FEATURE_FUNCTIONAL = 64
};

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
    explicit SmtModelManager(TermManager &tm);
    ~SmtModelManager();
    SmtModelManager(const SmtModelManager &) = delete;
    SmtModelManager &operator=(const SmtModelManager &) = delete;
    TermManager &tm() { return tm_; }

    // The and-inverter graph of the model's Boolean structure: AND, OR, NOT
    // and IFF become graph nodes, every other Boolean term (atom, variable)
    // a graph variable.
    AigManager &aig() { return aig_; }
    TermAigMapper &mapper() { return mapper_; }
    AigEdge to_aig(Term *t) { return mapper_.to_aig(t); }
    Term *to_term(AigEdge e) { return mapper_.to_term(e); }

    // Builds the model; refuses initial formulas and properties over inputs.
    void initialize(const std::vector<std::pair<Term *, Term *>> &vars, Term *init, Term *trans,
                    const std::vector<std::pair<Term *, int>> &props);

    const TermList &state_vars() const { return state_; }
    const TermList &inputs() const { return inputs_; }
    Term *next_var(Term *v) const;
    bool is_state_var(Term *v) const { return next_of_.find(v) != next_of_.end(); }
    bool is_input(Term *v) const { return input_set_.find(v) != input_set_.end(); }
    // Term-level membership and the two variable maps (null when absent).
    bool is_statevar_term(Term *v) const { return is_state_var(v); }
    bool is_input_term(Term *v) const { return is_input(v); }
    bool is_next_term(Term *v) const { return cur_of_.find(v) != cur_of_.end(); }
    Term *next_of(Term *v) const { return next_var(v); }
    Term *cur_of(Term *v) const;
    // Whether every variable of f is a state variable (or, when allowed,
    // an input); cached per formula and flag.
    bool is_state_formula(Term *f, bool inputs_allowed);
    // Whether f is an input or every variable of f is an input.
    bool is_input_formula(Term *f);
    // f with every state variable replaced by its next-state variable.
    Term *next(Term *f);
    // f with every next-state variable replaced by its state variable.
    Term *cur(Term *f);
    Term *init() const { return init_; }
    Term *trans() const { return trans_; }
    // The system as the caller declared it, before any reshaping (the
    // witness builders map witnesses back to it).
    Term *user_init() const { return user_init_; }
    Term *user_trans() const { return user_trans_; }
    Term *user_property(int i) const;
    bool is_boolean() const { return (features_ & FEATURE_BOOLEAN) != 0; }
    bool is_functional() const { return functional_; }
    std::vector<PropertyRecord> &properties() { return props_; }
    PropertyRecord &property(int i);
    unsigned features() const { return features_; }

    // K-zeno data: the time variable (a state variable) and, per liveness
    // property, the least advance of time between two counted violations.
    void set_kzeno_time_var(Term *v);
    void set_kzeno_bound(int prop, Term *bound);
    Term *kzeno_time_var() const { return time_var_; }
    Term *kzeno_bound(int prop) const;

    // The variable named exactly name, of the type (made again with the
    // same type it is the same variable; a name taken by another type makes
    // the term manager throw). A state variable gets the next-state copy
    // name + ".next" and joins the state variables in term order (made
    // again, it is listed twice); any other variable is registered nowhere
    // (a caller that wants an input adds it).
    Term *make_var(Type *type, const std::string &name, bool state);
    // make_var with the type of v and v's name followed by suffix.
    Term *make_copy_var(Term *v, bool state, const std::string &suffix);
    // A new Boolean state variable ".{sv}" + counter.
    Term *new_statevar();
    // A Boolean name not yet declared, made from prefix (and declared).
    std::string fresh_name(const std::string &prefix);
    // Gives the state variable v the initial value init_value and the
    // next-state function next_fn. In functional form the pair is kept as
    // the variable's definition (functional_definition); either way the
    // initial and transition formulas gain v = init_value and
    // next(v) = next_fn.
    void define_statevar(Term *v, Term *init_value, Term *next_fn);
    // The definition given to v in functional form (nulls when none).
    std::pair<Term *, Term *> functional_definition(Term *v) const;
    // The state variables and the initial and transition formulas as they
    // are now; restore_system takes back every state variable made since
    // (with its definition), so that a temporary extension of the system
    // (the counting variables of one K-liveness proof) leaves nothing for
    // the checks after it; a property's K-liveness entry whose counter is
    // taken back is cleared.
    struct SystemMark {
        TermList state;
        Term *init = nullptr, *trans = nullptr;
    };
    SystemMark mark_system() const { return {state_, init_, trans_}; }
    void restore_system(const SystemMark &mark);

    // Reshapings of the model, each installing the witness builder that
    // maps witnesses back to the system before it.
    // Initial reset: one reset state (".reset" true) from which the system
    // steps into its initial states; properties become reset OR p.
    void add_initial_reset();
    Term *reset_var() const { return reset_; }
    // Property prop becomes a fresh Boolean state variable kept equal to
    // it; nothing changes when it is a state variable already.
    void make_property_statevar(int prop);
    // Functional form: every state variable's next value is a fresh input
    // (name + ".input"); the validity variable ".valid" records whether the
    // step was one of the old system (from the reset state into an initial
    // state, or along the transition formula); properties need only hold
    // in valid states. Once per model.
    void make_functional();
    // Writes the model as an annotated transition-system script (to
    // standard output for "-"); false when the file cannot be opened.
    bool write_model(const std::string &path);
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
    void sort_inputs();
    TermManager &tm_;
    AigManager aig_;
    TermAigMapper mapper_;
    TermList state_, inputs_;
    TermMap next_of_, next_cache_, cur_of_, cur_cache_;
    // f with every variable of `of` replaced by its image and every input
    // kept; the substitution (of and the inputs) is built into cache once.
    Term *rename(Term *f, const TermMap &of, TermMap &cache);
    TermSet input_set_;
    Term *init_ = nullptr, *trans_ = nullptr;
    Term *user_init_ = nullptr, *user_trans_ = nullptr;
    std::vector<Term *> user_props_;
    Term *reset_ = nullptr;
    bool functional_ = false;
    TermMap def_init_, def_next_; // functional definitions
    TermMap state_formula_cache_[2]; // by inputs-allowed flag: the true or the false term
    long name_counter_ = 1;
    Term *time_var_ = nullptr;
    std::vector<Term *> kzeno_bounds_; // by property index; null: none
    std::vector<KLiveData> klive_;     // by property index
    std::vector<PropertyRecord> props_;
    std::vector<Term *> preds_, params_;
    std::vector<std::unique_ptr<PropertyWitnessBuilder>> builders_;
    // Installed by the reshapings of this model (dropped when the model is
    // built again); they run before the caller's builders.
    std::vector<std::unique_ptr<PropertyWitnessBuilder>> reshape_builders_;
    unsigned features_ = 0;
};

} // namespace qsol::ic3
