// The integer-literal SAT interface over the DPLL engine.
#include "smt/api/ApiSupport.h"
#include "smt/api/qsol_sat.h"
#include "smt/dpll/DpllProof.h"
#include "smt/preprocess/ConstraintEncoder.h"
#include "smt/theory/combination/StdTheoryManager.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unordered_set>

using namespace qsol;
using namespace qsol::api;

// Offers the DPLL engine as a plain SAT solver whose variables count from 1 and whose literals are
// signed integers, as in DIMACS. Calls translate to the engine's numbering on the way in and back
// on the way out, and report errors as special return values. A clause is collected literal by
// literal and then added; a solve leaves either values to read or a conflict to query. With a
// theory manager attached, a model over terms can be built as well. Proof nodes are walked through
// separate functions that need only the node.
struct qsol_sat_s {
    // Not owned. The engine, encoder and theory manager all use this environment's term manager,
    // so it must outlive the object.
    Environment *env = nullptr;
    // Members are destroyed in reverse order of declaration, and the order here counts: the model
    // goes before the theory manager and engine it points to, the theory manager before the
    // engine, and the logger after all of them.
    std::unique_ptr<LogStream> logger;
    std::unique_ptr<ConstraintEncoder> encoder;
    std::unique_ptr<DpllSolver> engine;
    std::unique_ptr<StdTheoryManager> theory;
    std::unique_ptr<ModelStore> model;
    // Serves two purposes: the clause being collected, and the assumptions of a solve.
    // qsol_sat_solve leaves its assumptions here, so qsol_sat_clear_clause has to come before the
    // next clause is collected.
    std::vector<int> clause;
    // The engine's conflict from the last unsatisfiable solve, in engine literals. A satisfiable
    // solve does not clear it.
    std::unordered_set<int> conflict;

    // DIMACS to engine literals and back.
    static int engine_lit(int lit) { return lit > 0 ? 2 * (lit - 1) : 2 * (-lit - 1) + 1; }
    // Variables are 1-based outside and 0-based in the engine, so 0 is refused and num_vars()
    // itself is still valid.
    bool var_ok(int var) const { return var >= 1 && var <= engine->num_vars(); }
};

namespace {

template <class R, class F> R guarded_sat(qsol_sat s, R error_value, F &&f)
{
    if (!s) {
        // The error value is chosen by each caller, because 0 is a real answer for some functions
        // and means failure for others.
        return error_value;
    }
    try {
        return f(*s);
    } catch (const Exception &) {
    } catch (const std::bad_alloc &) {
    }
    return error_value;
}

// The cast is unchecked, so the handle must be one given out by qsol_sat_get_proof or
// qsol_sat_proof_premise.
proof::Proof *proof_of(qsol_proof p) { return static_cast<proof::Proof *>(p.repr); }

// Undoes engine_lit. Literal -3 is stored as 2 * 2 + 1 = 5, and 5 comes back as -(5 / 2 + 1) = -3;
// likewise 3 is stored as 4 and returns as 3.
int dimacs_lit(int engine_lit) { return (engine_lit & 1) ? -(engine_lit / 2 + 1) : engine_lit / 2 + 1; }

// The clause of a clause-hypothesis or theory-lemma node.
const DpllClause *clause_of(qsol_proof p)
{
    if (!p.repr) {
        return nullptr;
    }
    // The node's dynamic type decides. A resolution chain is neither of the two kinds tested, so
    // it yields null and its clause size is reported as 0.
    if (auto *hyp = dynamic_cast<dpll::proof::ClauseHyp *>(proof_of(p))) {
        return hyp->get_clause();
    }
    if (auto *lemma = dynamic_cast<dpll::proof::TheoryLemma *>(proof_of(p))) {
        return lemma->get_clause();
    }
    return nullptr;
}

} // namespace

extern "C" {

qsol_sat qsol_sat_create(qsol_env e, int with_theory)
{
    EnvRecord *rec = record_of(e);
    if (!rec) {
        return nullptr;
    }
    try {
        auto s = std::make_unique<qsol_sat_s>();
        Environment &env = *rec->env;
        s->env = &env;
        const Configuration &config = env.get_config();
        s->logger = std::make_unique<LogStream>();
        s->logger->verbosity = static_cast<int>(config.verbosity);
        // An empty section list turns every section on, and so does an empty name within the list.
        // Named sections are enabled one by one, and the overall switch is set after the loop once
        // its value is known.
        bool all = config.log_sections.empty();
        for (const std::string &sec : config.log_sections) {
            if (sec.empty()) {
                all = true;
            } else {
                s->logger->enable_section(sec);
            }
        }
        s->logger->set_all_sections(all);
        s->encoder = std::make_unique<ConstraintEncoder>(env.get_term_manager(), ConstraintEncoder::Flags{}, 0);
        // The engine is given the address of the environment's own settings and not of a copy made
        // here, another reason why the environment has to live longer.
        s->engine = std::make_unique<DpllSolver>(const_cast<DpllConfig *>(&config.dpll), &env.get_term_manager());
        s->engine->set_logger(s->logger.get(), "", "");
        if (with_theory) {
            // Built after the engine because it takes the engine's pointer. The engine is then
            // told about it, which links the two both ways.
            s->theory = std::make_unique<StdTheoryManager>(const_cast<Configuration *>(&config),
                                                           &env.get_term_manager(), s->engine.get());
            s->engine->set_theory_manager(s->theory.get());
            s->theory->set_logger(s->logger.get());
        }
        return s.release();
    } catch (const Exception &) {
        return nullptr;
    }
}

int qsol_sat_destroy(qsol_sat s)
{
    if (!s) {
        return -1;
    }
    delete s;
    return 0;
}

int qsol_sat_new_var(qsol_sat s)
{
    // Engine variables start at 0, so adding 1 leaves 0 free to mean failure.
    return guarded_sat(s, 0, [](qsol_sat_s &x) { return x.engine->new_var() + 1; });
}

int qsol_sat_var_of_term(qsol_sat s, qsol_term t)
{
    return guarded_sat(s, 0, [&](qsol_sat_s &x) {
        if (!t.repr) {
            return 0;
        }
        int var = -1;
        x.engine->var_of_term(static_cast<Term *>(t.repr), var);
        x.engine->set_var_flag(var, true);
        return var + 1;
    });
}

int qsol_sat_clear_clause(qsol_sat s)
{
    return guarded_sat(s, -1, [](qsol_sat_s &x) {
        x.clause.clear();
        return 0;
    });
}

int qsol_sat_add_lit(qsol_sat s, int lit)
{
    return guarded_sat(s, -1, [&](qsol_sat_s &x) {
        if (lit == 0) {
            return -1; // 0 only ends a DIMACS clause
        }
        // Only 0 is refused here. Whether the variable exists is checked when the clause is added,
        // so a literal may be collected before its variable is created.
        x.clause.push_back(qsol_sat_s::engine_lit(lit));
        return 0;
    });
}

int qsol_sat_add_clause(qsol_sat s)
{
    return guarded_sat(s, -1, [](qsol_sat_s &x) {
        // Checks the whole clause before the engine sees any of it, so a bad literal adds nothing.
        for (int l : x.clause) {
            if ((l >> 1) >= x.engine->num_vars()) {
                return -1; // a literal of a variable never created
            }
        }
        // The engine works on a copy and the collected literals stay, so adding again without
        // clearing would repeat the same clause.
        std::vector<int> lits = x.clause;
        x.engine->add_clause(lits, false, true);
        return 0;
    });
}

int qsol_sat_push(qsol_sat s)
{
    return guarded_sat(s, -1, [](qsol_sat_s &x) {
        x.engine->push_backtrack_point();
        return 0;
    });
}

int qsol_sat_pop(qsol_sat s)
{
    return guarded_sat(s, -1, [](qsol_sat_s &x) {
        // Popping without a matching push is reported as -1 and does not reach the engine.
        if (x.engine->num_btpoints() == 0) {
            return -1;
        }
        x.engine->pop_backtrack_point();
        return 0;
    });
}

int qsol_sat_solve(qsol_sat s, const int *assumptions, unsigned count)
{
    return guarded_sat(s, -1, [&](qsol_sat_s &x) {
        x.clause.clear();
        // A null array means no assumptions, whatever count says.
        if (assumptions) {
            for (unsigned i = 0; i < count; ++i) {
                int v = std::abs(assumptions[i]);
                // Assumptions are checked one at a time, and the first bad one ends the call with
                // -1 before the engine starts.
                if (v == 0 || v > x.engine->num_vars()) {
                    return -1;
                }
                x.clause.push_back(qsol_sat_s::engine_lit(assumptions[i]));
            }
        }
        if (x.engine->solve(x.clause)) {
            return 1;
        }
        // Copied into a set so that qsol_sat_in_conflict can be asked about many literals cheaply,
        // without going back to the engine.
        x.conflict.clear();
        x.conflict.insert(x.engine->get_conflict().begin(), x.engine->get_conflict().end());
        return 0;
    });
}

int qsol_sat_in_conflict(qsol_sat s, int lit)
{
    return guarded_sat(s, 0, [&](qsol_sat_s &x) {
        // The set holds negations of the failed assumptions. Asking about 3 turns it into engine
        // literal 4 and looks for its negation, 5.
        return lit != 0 && x.conflict.count(lit_neg(qsol_sat_s::engine_lit(lit))) ? 1 : 0;
    });
}

int qsol_sat_get_value(qsol_sat s, int var)
{
    return guarded_sat(s, -1, [&](qsol_sat_s &x) {
        if (!x.var_ok(var)) {
            return -1;
        }
        // The engine leaves the search at level 0: a variable it no longer
        // assigns there has the value of the last model.
        lbool v = x.engine->value_of_var(var - 1);
        // The current assignment wins, and the stored model is consulted only when there is none.
        // If both are undefined the result is -1, as for an invalid variable.
        if (lbool_undef(v)) {
            v = x.engine->model_value(var - 1);
        }
        return lbool_undef(v) ? -1 : (v == l_True ? 1 : 0);
    });
}

int qsol_sat_set_polarity(qsol_sat s, int var, int value)
{
    return guarded_sat(s, -1, [&](qsol_sat_s &x) {
        if (!x.var_ok(var)) {
            return -1;
        }
        // A value other than 0 or 1 is passed as undefined, meaning no fixed preference.
        x.engine->set_user_polarity(var - 1, value == 1 ? l_True : value == 0 ? l_False : l_Undef);
        return 0;
    });
}

int qsol_sat_set_decision_var(qsol_sat s, int var, int flag)
{
    return guarded_sat(s, -1, [&](qsol_sat_s &x) {
        if (!x.var_ok(var)) {
            return -1;
        }
        x.engine->set_decision_var(var - 1, flag != 0);
        return 0;
    });
}

int qsol_sat_add_preferred(qsol_sat s, int var)
{
    return guarded_sat(s, -1, [&](qsol_sat_s &x) {
        if (!x.var_ok(var)) {
            return -1;
        }
        x.engine->add_preferred_var(var - 1);
        return 0;
    });
}

int qsol_sat_clear_preferred(qsol_sat s)
{
    return guarded_sat(s, -1, [](qsol_sat_s &x) {
        x.engine->clear_preferred_vars();
        return 0;
    });
}

int qsol_sat_build_model(qsol_sat s)
{
    return guarded_sat(s, -1, [](qsol_sat_s &x) {
        // A model over terms needs the theory manager.
        if (!x.env->get_config().model_generation || !x.theory) {
            return -1;
        }
        // The old model is dropped first, so if building the new one throws, qsol_sat_model_value
        // finds none and does not answer from an outdated one.
        x.model.reset();
        x.model = std::make_unique<ModelStore>(&x.env->get_term_manager(), nullptr, nullptr, x.engine.get(),
                                               x.theory.get());
        return 0;
    });
}

qsol_term qsol_sat_model_value(qsol_sat s, qsol_term t)
{
    return guarded_sat(s, qsol_term{nullptr}, [&](qsol_sat_s &x) {
        // Values are available only after qsol_sat_build_model has succeeded; before that the
        // result is a null term.
        if (!x.model || !t.repr) {
            return qsol_term{nullptr};
        }
        return qsol_term{x.model->get_value(static_cast<Term *>(t.repr))};
    });
}

qsol_term *qsol_sat_encode(qsol_sat s, qsol_term t, int *count)
{
    return guarded_sat(s, static_cast<qsol_term *>(nullptr), [&](qsol_sat_s &x) -> qsol_term * {
        if (!t.repr) {
            return nullptr;
        }
        Term *term = static_cast<Term *>(t.repr);
        TermList constraints;
        // Succeeds only if encoding leaves the term itself unchanged, since the caller receives
        // just the constraints and would not learn of a replacement.
        if (x.encoder->encode(term, constraints) != term) {
            return nullptr;
        }
        // Room for at least one element keeps a term without constraints apart from a failure: the
        // array is then non-null and the count is 0. The caller releases it with qsol_free.
        auto *out = static_cast<qsol_term *>(std::malloc(sizeof(qsol_term) * std::max<std::size_t>(1, constraints.size())));
        if (!out) {
            throw std::bad_alloc();
        }
        for (std::size_t i = 0; i < constraints.size(); ++i) {
            out[i] = qsol_term{constraints[i]};
        }
        if (count) {
            *count = static_cast<int>(constraints.size());
        }
        return out;
    });
}

char *qsol_sat_statistics(qsol_sat s)
{
    return guarded_sat(s, static_cast<char *>(nullptr), [](qsol_sat_s &x) -> char * {
        SearchStats stats;
        stats.dpll = x.engine->statistics();
        // Theory figures are added only when the object was created with a theory manager.
        if (x.theory) {
            stats.theories = x.theory->statistics();
        }
        std::ostringstream out;
        for (auto &[name, value] : format_search_stats(stats)) {
            out << name << " " << value << "\n";
        }
        // The text is a malloc copy, one name and value per line, to be released with qsol_free.
        return copy_text(out.str());
    });
}

// Proof nodes are the engine's; clause literals and pivots go out in DIMACS
// form.
qsol_proof qsol_sat_get_proof(qsol_sat s)
{
    return guarded_sat(s, qsol_proof{nullptr}, [](qsol_sat_s &x) { return qsol_proof{x.engine->get_proof()}; });
}

int qsol_sat_proof_is_resolution(qsol_proof p)
{
    return p.repr && dynamic_cast<dpll::proof::BooleanResolutionChain *>(proof_of(p)) ? 1 : 0;
}

int qsol_sat_proof_clause_size(qsol_proof p)
{
    const DpllClause *c = clause_of(p);
    return c ? static_cast<int>(c->size()) : 0;
}

int qsol_sat_proof_clause_lit(qsol_proof p, int index)
{
    const DpllClause *c = clause_of(p);
    if (!c || index < 0 || static_cast<unsigned>(index) >= c->size()) {
        // No DIMACS literal is 0, so it can mark a bad index or a node without a clause.
        return 0;
    }
    return dimacs_lit((*c)[static_cast<unsigned>(index)]);
}

int qsol_sat_proof_num_premises(qsol_proof p)
{
    auto *chain = p.repr ? dynamic_cast<dpll::proof::BooleanResolutionChain *>(proof_of(p)) : nullptr;
    // A chain starts from one proof and each step resolves it with another, so 3 steps make 4
    // premises. Other nodes have none.
    return chain ? static_cast<int>(chain->get_steps().size()) + 1 : 0;
}

int qsol_sat_proof_premise(qsol_proof p, int index, int *pivot, qsol_proof *premise)
{
    auto *chain = p.repr ? dynamic_cast<dpll::proof::BooleanResolutionChain *>(proof_of(p)) : nullptr;
    // An index equal to the number of steps is valid because index 0 is the starting proof. The
    // output pointers are not tested and must not be null.
    if (!chain || index < 0 || static_cast<std::size_t>(index) > chain->get_steps().size()) {
        return -1;
    }
    if (index == 0) {
        *pivot = 0;
        *premise = qsol_proof{chain->get_first()};
    } else {
        // Steps are shifted by one: with 3 steps, index 3 reads step 2. The step's literal goes
        // out as a signed pivot, while the starting proof has pivot 0.
        const auto &[lit, proof] = chain->get_steps()[static_cast<std::size_t>(index) - 1];
        *pivot = dimacs_lit(lit);
        *premise = qsol_proof{proof};
    }
    return 0;
}
}
