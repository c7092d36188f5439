// Proofs at the function interface: a proof manager over the engine's
// refutation and the walk over its nodes.
#include "smt/api/ApiSupport.h"
#include "smt/theory/ProofManager.h"

using namespace qsol;
using namespace qsol::api;

extern "C" {

qsol_proof_manager qsol_get_proof_manager(qsol_env env)
{
    return guarded(env, qsol_proof_manager{nullptr}, [](EnvRecord &r) {
        proof::Proof *p = r.env->unsat_proof();
        if (!p) {
            return qsol_proof_manager{nullptr};
        }
        // (after the proof: making it may build the engine anew)
        DpllSolver *dpll = r.env->get_dpll();
        return qsol_proof_manager{new ProofManager(&r.env->get_term_manager(), dpll, r.env->get_theory_manager(), p)};
    });
}

void qsol_destroy_proof_manager(qsol_proof_manager pm) { delete static_cast<ProofManager *>(pm.repr); }

qsol_proof qsol_get_proof(qsol_proof_manager pm)
{
    auto *m = static_cast<ProofManager *>(pm.repr);
    return qsol_proof{m ? m->get_root() : nullptr};
}

namespace {
const ProofNode *node(qsol_proof p) { return static_cast<const ProofNode *>(p.repr); }
} // namespace

int qsol_proof_id(qsol_proof p) { return node(p) ? static_cast<int>(node(p)->id()) : -1; }

int qsol_proof_is_term(qsol_proof p) { return node(p) && node(p)->is_term() ? 1 : 0; }

qsol_term qsol_proof_get_term(qsol_proof p) { return qsol_term{node(p) ? node(p)->term() : nullptr}; }

const char *qsol_proof_get_name(qsol_proof p) { return node(p) ? node(p)->name() : nullptr; }

int qsol_proof_get_arity(qsol_proof p) { return node(p) ? static_cast<int>(node(p)->arity()) : 0; }

qsol_proof qsol_proof_get_child(qsol_proof p, size_t index)
{
    return qsol_proof{node(p) ? node(p)->child(index) : nullptr};
}

} // extern "C"
