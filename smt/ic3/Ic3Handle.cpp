// The handle interface of the IC3 module: model building with its checks,
// options, initialisation by operating mode, checking, witnesses and
// statistics. No library error leaves an operation: each becomes the
// handle's last-error text and the operation's failure value.
#include "smt/ic3/Ic3Handle.h"

#include "smt/api/ApiSupport.h"
#include "smt/ic3/ProverFactory.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <unistd.h>

using namespace qsol;
using namespace qsol::ic3;

// Takes a model from C calls to an IC3 prover and returns the verdict, witness and statistics in
// plain C form. The setters gather terms, properties and options in the handle; qsol_ic3_init
// copies them into the model manager and builds the prover for the chosen mode. qsol_ic3_prove
// then runs one property and leaves its verdict in status and its index in last_checked, the two
// fields qsol_ic3_get_witness relies on. So the order is setters, init, prove, witness.
void qsol_ic3_s::clear_model()
{
    init = trans = nullptr;
    state_vars.clear();
    next_of.clear();
    next_set.clear();
    properties.clear();
    params.clear();
    predicates.clear();
    // Counts into predicates, so it has to go back to 0 together with that list.
    predicates_handed = 0;
    time_var = nullptr;
    kzeno_bounds.clear();
}

namespace
{

// Keeps, in each step of a counterexample, the literals over variables the
// caller can see (state variables and the symbols of its formulas), and
// drops values of inputs from the last step, where no transition reads them.
class VisibleVarsWitnessBuilder : public PropertyWitnessBuilder
{
public:
    explicit VisibleVarsWitnessBuilder(qsol_ic3 h) : h_(h) {}
    // Returns 0 and leaves the witness alone before initialisation or when the property is not
    // violated, and 1 after filtering. Steps are filtered in place and none is removed, so their
    // positions still match the path; a step may end up empty.
    int build(SmtModelManager &mgr, PropertyRecord &prop, Witness &w) override
    {
        if (h_->mode == -1 || prop.holds != 0) {
            return 0;
        }
        TermManager &tm = mgr.tm();
        // Finds the variable a literal speaks about. One negation is stripped; of an equality or
        // equivalence the side accepted by pick is taken, otherwise the right side. For not (x =
        // 5) with x accepted this gives x; a plain Boolean variable gives itself.
        auto var_of = [&](Term *l, bool (*pick)(SmtModelManager &, qsol_ic3, Term *)) -> Term * {
            if (l->get_decl() == tm.get_not_decl()) {
                l = l->get_arg(0);
            }
            if (l->get_arity() == 2 && (tm.is_equal_decl(l->get_decl()) || l->get_decl() == tm.get_iff_decl())) {
                return pick(mgr, h_, l->get_arg(0)) ? l->get_arg(0) : l->get_arg(1);
            }
            return l;
        };
        // These capture nothing because var_of takes a plain function pointer; the handle comes in
        // as an argument.
        auto is_input = [](SmtModelManager &m, qsol_ic3, Term *v) { return m.is_input(v); };
        auto is_visible = [](SmtModelManager &, qsol_ic3 h, Term *v) { return h->visible.find(v) != h->visible.end(); };
        for (std::size_t i = 0; i < w.size(); ++i) {
            Cube kept;
            for (Term *l : w[i]) {
                // Tested before visibility: an input that occurs in the transition formula is
                // visible too and would otherwise stay. With 3 steps only i = 2 is affected.
                if (i + 1 == w.size() && mgr.is_input(var_of(l, is_input))) {
                    continue;
                }
                if (h_->visible.find(var_of(l, is_visible)) != h_->visible.end()) {
                    kept.push_back(l);
                }
            }
            w[i] = std::move(kept);
        }
        return 1;
    }

private:
    qsol_ic3 h_;
};

// The handles passed in by C callers are untyped pointers, so ownership by this term manager is
// checked before a term is used. This also refuses terms of another environment.
bool valid_term(qsol_ic3 h, qsol_term t)
{
    return t.repr && h->tm.owns_term(static_cast<Term *>(t.repr));
}

Term *term(qsol_term t)
{
    return static_cast<Term *>(t.repr);
}

// Processor time of the process, not wall-clock time.
double cpu_seconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// The second number in statm is the resident size in pages, so the first must be read to get past
// it. 1000 pages of 4096 bytes give 4096000. If the file cannot be read, the result is 0.
unsigned long resident_bytes()
{
    std::ifstream statm("/proc/self/statm");
    unsigned long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
}

// Runs f and turns a library error into the error text and `fail`.
template <class R, class F> R guarded(qsol_ic3 h, R fail, F &&f)
{
    // f may also fail by itself, setting last_error and returning its failure value, which passes
    // through unchanged. R is deduced from `fail`, which is why callers cast nullptr to the type
    // they return.
    try {
        return f();
    } catch (const Prover::error &e) {
        h->last_error = e.message();
    } catch (const Exception &e) {
        h->last_error = e.message();
    } catch (const std::bad_alloc &) {
        h->last_error = "out of memory";
    }
    return fail;
}

// Sets the text and yields -1 in one statement, so it fits only operations whose failure value is
// -1.
int fail(qsol_ic3 h, const char *msg)
{
    h->last_error = msg;
    return -1;
}

// Allocated with malloc so that a C caller can free it; the extra byte is the terminator. Null
// when memory runs out.
char *copy_text(const std::string &s)
{
    char *r = static_cast<char *>(std::malloc(s.size() + 1));
    if (r) {
        std::memcpy(r, s.c_str(), s.size() + 1);
    }
    return r;
}

} // namespace

extern "C" {

qsol_ic3 qsol_ic3_create(qsol_env env)
{
    api::EnvRecord *rec = api::record_of(env);
    if (!rec) {
        return nullptr;
    }
    // There is no handle yet to hold an error text, so a failure is told by null alone.
    try {
        auto *h = new qsol_ic3_s(rec->env->get_term_manager());
        // The builder keeps a bare pointer to the handle; the model inside that handle owns the
        // builder, so the pointer does not outlive its target.
        h->model.add_witness_builder(std::make_unique<VisibleVarsWitnessBuilder>(h));
        return h;
    } catch (...) {
        return nullptr;
    }
}

void qsol_ic3_destroy(qsol_ic3 h)
{
    delete h;
}

// The text belongs to the handle and changes with the next error. A successful call does not clear
// it, so it means something only right after a failure value.
const char *qsol_ic3_last_error(qsol_ic3 h)
{
    return h ? h->last_error.c_str() : nullptr;
}

int qsol_ic3_set_verbosity(qsol_ic3 h, int v)
{
    if (!h || v < 0) {
        return -1;
    }
    // Caller levels 0, 1 and 2 or more become log levels 0, 3 and 4.
    h->verbosity = v == 0 ? 0 : v == 1 ? 3 : 4;
    h->log.verbosity = h->verbosity;
    h->log.enable_section("IC3");
    return 0;
}

int qsol_ic3_set_option(qsol_ic3 h, const char *key, const char *value)
{
    if (!h) {
        return -1;
    }
    if (!key || !value) {
        return fail(h, "Invalid option arguments");
    }
    return guarded(h, -1, [&] {
        std::string k = key;
        // Only the first dot splits the key: "ic3core.debug_check_witness" is option
        // debug_check_witness of section ic3core. A key without a dot gets the empty section.
        std::size_t dot = k.find('.');
        std::string section = dot == std::string::npos ? "" : k.substr(0, dot);
        std::string name = dot == std::string::npos ? k : k.substr(dot + 1);
        h->options.set_option(section, name, value);
        return 0;
    });
}

int qsol_ic3_read_config(qsol_ic3 h, const char *text)
{
    if (!h) {
        return -1;
    }
    std::istringstream in(text ? text : "");
    if (!h->options.read_config(in)) {
        return fail(h, "Error reading configuration");
    }
    return 0;
}

char *qsol_ic3_options_help(qsol_ic3 h)
{
    if (!h) {
        return nullptr;
    }
    return guarded(h, static_cast<char *>(nullptr), [&] {
        std::ostringstream out;
        h->options.print_help(out);
        return copy_text(out.str());
    });
}

int qsol_ic3_add_state_var(qsol_ic3 h, qsol_term state, qsol_term next)
{
    if (!h) {
        return -1;
    }
    if (!valid_term(h, state) || !valid_term(h, next)) {
        return fail(h, "Invalid state var arguments");
    }
    Term *s = term(state), *n = term(next);
    // The four tests keep earlier pairs apart from the new one in both roles. After (x, x') a pair
    // (y, x) fails because x is already a state variable, and (x', y) because x' is already a
    // next-state variable.
    if (h->next_of.find(s) != h->next_of.end() || h->next_set.find(n) != h->next_set.end()) {
        return fail(h, "State variable already present");
    }
    if (h->next_of.find(n) != h->next_of.end()) {
        return fail(h, "Next-state variable conflicting with existing state variable");
    }
    if (h->next_set.find(s) != h->next_set.end()) {
        return fail(h, "State variable conflicting with existing next-state variable");
    }
    if (s->get_type() != n->get_type()) {
        return fail(h, "State variable and next-state variable of different types");
    }
    // next_of serves lookups, next_set the reverse tests above, and state_vars keeps the order of
    // declaration, which the indices of qsol_ic3_get_state_var follow.
    h->next_of[s] = n;
    h->next_set.insert(n);
    h->state_vars.push_back(s);
    return 0;
}

// A later call replaces the formula in the handle; the model takes it over only in qsol_ic3_init.
int qsol_ic3_set_init(qsol_ic3 h, qsol_term init)
{
    if (!h) {
        return -1;
    }
    if (!valid_term(h, init)) {
        return fail(h, "Invalid init formula");
    }
    h->init = term(init);
    return 0;
}

int qsol_ic3_set_trans(qsol_ic3 h, qsol_term trans)
{
    if (!h) {
        return -1;
    }
    if (!valid_term(h, trans)) {
        return fail(h, "Invalid trans formula");
    }
    h->trans = term(trans);
    return 0;
}

int qsol_ic3_add_property(qsol_ic3 h, qsol_term formula, int kind)
{
    if (!h) {
        return -1;
    }
    if (kind == 0) {
        return fail(h, "Invalid property kind");
    }
    if (!valid_term(h, formula)) {
        return fail(h, "Invalid property formula");
    }
    // Kind 2 is stored as 1 and other accepted kinds as 0; qsol_ic3_get_property_kind adds 1
    // again, so 2 reads back as 2. The returned index is the one qsol_ic3_prove expects.
    h->properties.emplace_back(term(formula), kind == 2 ? 1 : 0);
    return static_cast<int>(h->properties.size()) - 1;
}

int qsol_ic3_add_invar_property(qsol_ic3 h, qsol_term formula)
{
    return qsol_ic3_add_property(h, formula, 1);
}

namespace
{

int append_term(qsol_ic3 h, qsol_term t, std::vector<Term *> &list, const char *msg)
{
    if (!valid_term(h, t)) {
        return fail(h, msg);
    }
    list.push_back(term(t));
    return 0;
}

} // namespace

int qsol_ic3_add_predicate(qsol_ic3 h, qsol_term pred)
{
    return h ? append_term(h, pred, h->predicates, "Invalid predicate formula") : -1;
}

int qsol_ic3_add_param(qsol_ic3 h, qsol_term param)
{
    return h ? append_term(h, param, h->params, "Invalid param formula") : -1;
}

int qsol_ic3_set_kzeno_time_var(qsol_ic3 h, qsol_term var)
{
    if (!h) {
        return -1;
    }
    if (!valid_term(h, var)) {
        return fail(h, "Invalid kzeno time var");
    }
    h->time_var = term(var);
    return 0;
}

// The index is only stored with the bound; both reach the model when qsol_ic3_init runs with a
// time variable set.
int qsol_ic3_add_kzeno_bound(qsol_ic3 h, int prop_idx, qsol_term bound)
{
    if (!h) {
        return -1;
    }
    if (!valid_term(h, bound)) {
        return fail(h, "Invalid kzeno bound");
    }
    h->kzeno_bounds.emplace_back(term(bound), prop_idx);
    return 0;
}

int qsol_ic3_num_state_vars(qsol_ic3 h)
{
    if (!h) {
        return -1;
    }
    // Unlike the counts of properties, predicates and parameters, this one needs an initialised
    // handle.
    if (!h->initialized) {
        return fail(h, "IC3 solver not initialized");
    }
    return static_cast<int>(h->state_vars.size());
}

int qsol_ic3_get_state_var(qsol_ic3 h, int i, qsol_term *state, qsol_term *next)
{
    if (!h) {
        return -1;
    }
    if (!h->initialized) {
        return fail(h, "IC3 solver not initialized");
    }
    if (i < 0 || static_cast<std::size_t>(i) >= h->state_vars.size()) {
        return fail(h, "Invalid index for state var");
    }
    Term *s = h->state_vars[i];
    // Either output pointer may be null when the caller wants just one of the pair.
    if (state) {
        *state = qsol_term{s};
    }
    if (next) {
        *next = qsol_term{h->next_of[s]};
    }
    return 0;
}

qsol_term qsol_ic3_get_init(qsol_ic3 h)
{
    if (!h) {
        return qsol_term{nullptr};
    }
    if (!h->init) {
        h->last_error = "init formula not set";
    }
    return qsol_term{h->init};
}

qsol_term qsol_ic3_get_trans(qsol_ic3 h)
{
    if (!h) {
        return qsol_term{nullptr};
    }
    if (!h->trans) {
        h->last_error = "trans formula not set";
    }
    return qsol_term{h->trans};
}

int qsol_ic3_num_properties(qsol_ic3 h)
{
    return h ? static_cast<int>(h->properties.size()) : -1;
}

qsol_term qsol_ic3_get_property(qsol_ic3 h, int i)
{
    if (!h) {
        return qsol_term{nullptr};
    }
    if (i < 0 || static_cast<std::size_t>(i) >= h->properties.size()) {
        h->last_error = "Invalid index for invar property";
        return qsol_term{nullptr};
    }
    return qsol_term{h->properties[i].first};
}

// 0 can serve as the failure value because qsol_ic3_add_property refuses kind 0.
int qsol_ic3_get_property_kind(qsol_ic3 h, int i)
{
    if (!h) {
        return 0;
    }
    if (i < 0 || static_cast<std::size_t>(i) >= h->properties.size()) {
        h->last_error = "Invalid index for invar property";
        return 0;
    }
    return h->properties[i].second + 1;
}

namespace
{

qsol_term list_item(qsol_ic3 h, const std::vector<Term *> &list, int i, const char *msg)
{
    if (i < 0 || static_cast<std::size_t>(i) >= list.size()) {
        h->last_error = msg;
        return qsol_term{nullptr};
    }
    return qsol_term{list[i]};
}

} // namespace

int qsol_ic3_num_predicates(qsol_ic3 h)
{
    return h ? static_cast<int>(h->predicates.size()) : -1;
}

qsol_term qsol_ic3_get_predicate(qsol_ic3 h, int i)
{
    return h ? list_item(h, h->predicates, i, "Invalid index for predicate") : qsol_term{nullptr};
}

int qsol_ic3_num_params(qsol_ic3 h)
{
    return h ? static_cast<int>(h->params.size()) : -1;
}

qsol_term qsol_ic3_get_param(qsol_ic3 h, int i)
{
    return h ? list_item(h, h->params, i, "Invalid index for param") : qsol_term{nullptr};
}

int qsol_ic3_set_search_bound_callback(qsol_ic3 h, qsol_ic3_search_bound_fn fn, void *user_data)
{
    if (!h) {
        return -1;
    }
    // With no prover yet, the callback waits in the handle and qsol_ic3_init passes it on. The
    // handle stays its owner; the prover gets a bare pointer.
    auto cb = std::make_unique<CSearchBoundCallback>(fn, user_data);
    // The engine built earlier gets the new callback, so it never calls the
    // one deleted here.
    if (h->prover) {
        h->prover->set_search_bound_callback(cb.get());
    }
    h->callback = std::move(cb);
    return 0;
}

// Works once per handle: initialized is set as the last step, so an attempt that fails earlier
// does not count as initialisation.
int qsol_ic3_init(qsol_ic3 h, int mode)
{
    if (!h) {
        return -1;
    }
    if (h->initialized) {
        return fail(h, "Already initialized");
    }
    if (!h->init) {
        return fail(h, "Missing init formula");
    }
    if (!h->trans) {
        return fail(h, "Missing trans formula");
    }
    return guarded(h, -1, [&] {
        h->visible.clear();
        std::vector<Term *> roots{h->init, h->trans};
        for (auto &p : h->properties) {
            roots.push_back(p.first);
        }
        for (Term *r : roots) {
            h->model.collect_vars(r, h->visible);
        }
        // A state variable may occur in no formula at all, so these are added separately from the
        // symbols collected above.
        for (Term *s : h->state_vars) {
            h->visible.insert(s);
        }
        std::vector<std::pair<Term *, Term *>> vars;
        // Built from state_vars, so the model sees the pairs in the order of declaration.
        for (Term *s : h->state_vars) {
            vars.emplace_back(s, h->next_of[s]);
        }
        h->model.initialize(vars, h->init, h->trans, h->properties);
        // Bounds without a time variable mean nothing and are ignored.
        if (h->time_var) {
            h->model.set_kzeno_time_var(h->time_var);
            for (auto &[bound, index] : h->kzeno_bounds) {
                h->model.set_kzeno_bound(index, bound);
            }
        }
        if (mode < 0 || mode > 5) {
            return fail(h, "Unknown operating mode");
        }
        h->prover.reset();
        h->status = Tribool::Undef;
        h->model.params() = h->params;
        // Modes 1, 3 and 5 take predicates. In the others the model gets an empty list, while the
        // handle keeps what was declared.
        bool with_predicates = mode == 1 || mode == 3 || mode == 5;
        h->model.predicates() = with_predicates ? h->predicates : std::vector<Term *>{};
        // Marks the predicates present now as handed over. With 4 here and 6 at the next prove,
        // entries 4 and 5 are sent late.
        h->predicates_handed = h->predicates.size();
        h->options.apply(h->model.features());
        // From here on VisibleVarsWitnessBuilder filters counterexamples, as it stands aside only
        // while the mode is -1.
        h->mode = mode;
        h->prover = make_ic3_prover(h->model, h->options, mode);
        if (!h->prover) {
            return fail(h, "Error initializing IC3 solver");
        }
        h->prover->set_log(&h->log);
        if (h->callback) {
            h->prover->set_search_bound_callback(h->callback.get());
        }
        h->initialized = true;
        return 0;
    });
}

// Returns 0 when the property holds and 1 when it is violated. A bad index gives -2, a missing
// prover -3 and an unknown result -4; other errors give -1 or the prover's own code.
int qsol_ic3_prove(qsol_ic3 h, int prop_idx)
{
    if (!h) {
        return -1;
    }
    if (prop_idx < 0 || static_cast<std::size_t>(prop_idx) >= h->properties.size()) {
        h->last_error = "Invalid property index";
        return -2;
    }
    if (!h->prover) {
        h->last_error = "IC3 solver not initialized";
        return -3;
    }
    // The model got its properties at initialisation. With 2 then and a third added later, index 2
    // passes the first range test and is stopped here.
    if (static_cast<std::size_t>(prop_idx) >= h->model.properties().size()) {
        h->last_error = "property added after initialization";
        return -2;
    }
    // guarded is not used here: a prover error has its own return code, and each of these failures
    // must also reset last_checked.
    try {
        // Predicates declared after initialisation reach the engine now
        // (or the engine says why it cannot use them): none is dropped.
        bool with_predicates = h->mode == 1 || h->mode == 3 || h->mode == 5;
        if (with_predicates && h->predicates_handed < h->predicates.size()) {
            std::vector<Term *> late(h->predicates.begin() + static_cast<long>(h->predicates_handed),
                                     h->predicates.end());
            h->prover->add_predicates(late);
            // Moved on only after the engine has accepted them; if add_predicates throws, the same
            // predicates are offered again at the next call.
            h->predicates_handed = h->predicates.size();
        }
        double t0 = cpu_seconds();
        unsigned long m0 = resident_bytes();
        Tribool r = h->prover->prove(prop_idx);
        h->last_time = cpu_seconds() - t0;
        unsigned long m1 = resident_bytes();
        // The values are unsigned, so a process that shrank would otherwise wrap round to a huge
        // number; it counts as 0.
        h->last_memory = m1 > m0 ? m1 - m0 : 0;
        if (r == Tribool::Undef) {
            h->status = Tribool::Undef;
            h->last_checked = -1;
            h->last_error = "selected algorithm returned unknown";
            return -4;
        }
        h->status = r;
        h->last_checked = prop_idx;
        return r == Tribool::True ? 0 : 1;
    } catch (const Prover::error &e) {
        h->last_error = e.message();
        // status may still hold the verdict of an earlier run, so it is last_checked that keeps
        // qsol_ic3_get_witness from answering with it.
        h->last_checked = -1;
        return e.code();
    } catch (const Exception &e) {
        h->last_error = e.message();
        h->last_checked = -1;
        return -1;
    } catch (const std::bad_alloc &) {
        h->last_error = "out of memory";
        h->last_checked = -1;
        return -1;
    }
}

qsol_term *qsol_ic3_get_witness(qsol_ic3 h)
{
    if (!h) {
        return nullptr;
    }
    if (h->status == Tribool::Undef || !h->prover || h->last_checked < 0) {
        h->last_error = "status of IC3 solver is undef";
        return nullptr;
    }
    return guarded(h, static_cast<qsol_term *>(nullptr), [&]() -> qsol_term * {
        Witness w;
        // The verdict decides what the groups mean: clauses of an invariant (or, in the parameter
        // modes, the region) when the property holds, steps of a path when it is violated.
        bool holds = h->status == Tribool::True;
        if (holds && !h->prover->get_witness(w)) {
            h->last_error = "error retrieving witness";
            return nullptr;
        }
        if (!holds && !h->prover->get_counterexample(w)) {
            h->last_error = "error computing counterexample trace";
            return nullptr;
        }
        // The model's witness builders may rewrite w here, the visibility filter among them, so
        // groups can be empty afterwards.
        h->model.build_witness(h->last_checked, holds, w);
        // A region of parameter values is no invariant: it is not checked.
        if (h->options.get_bool("ic3core", "debug_check_witness") && h->mode != 2 && h->mode != 3) {
            WitnessChecker checker(h->model, h->options);
            if (!checker.check(h->last_checked)) {
                h->last_error = "invalid witness";
                return nullptr;
            }
        }
        // An empty group would read as the end of the witness: an empty
        // clause is written as false, an empty step as true.
        for (auto &g : w) {
            if (g.empty()) {
                g.push_back(holds ? h->tm.make_false() : h->tm.make_true());
            }
        }
        // Each group takes its terms and one null, and two more nulls end the array. Groups of 2
        // and 1 terms need 2 + 3 + 2 = 7 entries: a, b, null, c, null, null, null.
        std::size_t n = 2;
        for (auto &g : w) {
            n += g.size() + 1;
        }
        // One block, released by a single free; the terms it points to stay with the term manager.
        auto *arr = static_cast<qsol_term *>(std::malloc(n * sizeof(qsol_term)));
        if (!arr) {
            return nullptr;
        }
        std::size_t k = 0;
        for (auto &g : w) {
            for (Term *t : g) {
                arr[k++] = qsol_term{t};
            }
            arr[k++] = qsol_term{nullptr};
        }
        arr[k++] = qsol_term{nullptr};
        arr[k++] = qsol_term{nullptr};
        return arr;
    });
}

char **qsol_ic3_get_stats(qsol_ic3 h)
{
    if (!h) {
        return nullptr;
    }
    if (!h->prover) {
        h->last_error = "status of IC3 solver is undef";
        return nullptr;
    }
    return guarded(h, static_cast<char **>(nullptr), [&]() -> char ** {
        StatList stats = h->prover->get_stats();
        std::ostringstream t;
        // Time and memory come from the last prove whose engine run returned; a run that threw
        // leaves the earlier figures in place.
        t << std::fixed << std::setprecision(3) << h->last_time;
        stats.emplace_back("total_time", t.str());
        // Shifting by 20 turns bytes into whole units of 1048576, rounded down: 1500000 bytes are
        // shown as 1.
        stats.emplace_back("mem_used_mb", std::to_string(h->last_memory >> 20));
        // Names and values alternate and a null ends the list, so 2 statistics need 5 pointers.
        // Each string is its own allocation, separate from the array.
        auto **arr = static_cast<char **>(std::malloc((2 * stats.size() + 1) * sizeof(char *)));
        if (!arr) {
            return nullptr;
        }
        std::size_t k = 0;
        for (auto &[name, value] : stats) {
            arr[k++] = copy_text(name);
            arr[k++] = copy_text(value);
        }
        arr[k] = nullptr;
        return arr;
    });
}

} // extern "C"
