// Destructors of the equality proof steps: each releases what it holds;
// the replay of a conflict kept as literals.
#include "smt/theory/euf/EqProof.h"

#include "smt/theory/euf/EGraph.h"
#include "smt/utils/Exception.h"

#include <iostream>
#include <utility>

namespace qsol::euf {

EqProof::~EqProof() = default;
EqHyp::~EqHyp() = default;

EqTrans::~EqTrans()
{
    for (EqProof *p : steps_) {
        p->release();
    }
}

EqCongr::~EqCongr()
{
    // A step is null where the two arguments are the same term, so the release goes through the
    // free function, not through a member call on p.
    for (EqProof *p : steps_) {
        proof::release(p);
    }
}

EqNeq::~EqNeq() { proof_->release(); }

EqNumericNeq::~EqNumericNeq() { proof::release(proof_); }

EqNumericRel::~EqNumericRel()
{
    proof::release(proof1_);
    proof::release(proof2_);
}

EqConflict::EqConflict(Solver *graph, const std::vector<Term *> &literals) : graph_(graph), literals_(literals)
{
    if (!literals_.empty()) {
        // The two ends trade places: {a, b, c} becomes {c, b, a}. An empty vector has no front or
        // back, hence the guard.
        std::swap(literals_.front(), literals_.back());
    }
}

EqConflict::EqConflict(Solver *graph, Term *atom, const std::vector<Term *> &literals)
    : graph_(graph), literals_(literals)
{
    literals_.push_back(graph_->term_manager().make_not(atom));
}

EqConflict::~EqConflict() { graph_ = nullptr; }

EqProof *EqConflict::get_proof() const
{
    TermManager &tm = graph_->term_manager();
    auto strip = [&](Term *l, bool &positive) {
        positive = true;
        // Peels nested negations and flips the sign at each: not(p) yields p with positive false,
        // not(not(p)) yields p with positive true.
        while (l->get_decl() == tm.get_not_decl()) {
            l = l->get_arg(0);
            positive = !positive;
        }
        return l;
    };
    const unsigned level = graph_->level();
    // The replay gets a level of its own in the live graph, so that backtracking to the saved
    // level takes its assertions out again, on success and before the throw.
    graph_->new_level();
    bool positive;
    // Assertions work on watched atoms only, so the atoms are added before the first literal is
    // asserted.
    for (Term *l : literals_) {
        graph_->add_atom(strip(l, positive));
    }
    for (Term *l : literals_) {
        Term *atom = strip(l, positive);
        if (!graph_->assert_literal(make_lit(atom, !positive))) {
            break;
        }
    }
    if (!graph_->in_conflict()) {
        std::cout << "ERROR in Solver::get_proof, unable to prove inconsistency!\nCONFLICT SET:\n";
        for (Term *l : literals_) {
            std::cout << term_repr_short(l) << " ";
        }
        std::cout << std::endl;
        graph_->backtrack(level);
        throw Exception("unable to prove the inconsistency of an EUF conflict");
    }
    // The proof has to be built before the backtrack, which ends the conflict it is read from.
    EqProof *p = graph_->conflict_proof();
    graph_->backtrack(level);
    return p;
}

EqDynAck::~EqDynAck() = default;

} // namespace qsol::euf
