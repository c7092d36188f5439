// The defaults of the theory-solver interface.
#include "smt/theory/TheorySolver.h"

namespace qsol {

// Supplies the behaviour of a solver that takes no part: notifications are ignored, assertions and
// checks succeed, and queries answer with nothing. Operations that only make sense after a solver
// has reported something, such as a conflict, an implied literal or a lemma, throw instead.
// Overrides therefore come in groups: a solver whose check can return false also needs
// get_conflict.
TheorySolver::error::~error() = default;
TheoryEq::~TheoryEq() = default;

bool TheoryEq::explain(std::vector<TheoryLit> &, proof::Proof **) const { return false; }

std::string TheoryEq::to_string(const TheoryEq &eq)
{
    return "Teq(= " + term_repr(eq.lhs()) + " " + term_repr(eq.rhs()) + ")";
}

// The solver starts with a log stream of its own, so log_line has a target before set_logger is
// called.
TheorySolver::TheorySolver(TermManager *tm) : term_manager(tm), logger(new LogStream) {}

TheorySolver::~TheorySolver()
{
    if (owns_logger) {
        delete logger;
    }
}

LogStream &TheorySolver::log_line(int level, const char *tag)
{
    // Section and level are set before the tag is written, since they decide whether the line is
    // printable.
    logger->set_section(tag).set_level(level);
    *logger << tag << " - ";
    return *logger;
}

std::string TheorySolver::name() const { return ""; }
bool TheorySolver::is_euf() const { return false; }

// The new stream is borrowed: the solver will not delete it, so it must stay alive as long as the
// solver may log.
void TheorySolver::set_logger(LogStream *l)
{
    if (owns_logger) {
        delete logger;
    }
    logger = l;
    owns_logger = false;
}

void TheorySolver::set_termination_test(TerminationTest *test) { termination_test = test; }
void TheorySolver::set_polarity_checker(PolarityChecker *pc) { polarity_checker = pc; }
void TheorySolver::set_eq_listener(EqPropagationHub *hub) { eq_listener = hub; }
TellAtomResult TheorySolver::tell_atom(Term *) { return {}; }

// tell_atom claims no atom by default, so a solver that takes atoms has to supply its own
// retraction.
void TheorySolver::retract_atom(Term *atom)
{
    throw error("can't retract atom: " + term_manager->term_to_string(atom));
}

void TheorySolver::new_level() {}
void TheorySolver::cancel_until(unsigned) {}
void TheorySolver::push_backtrack_point() {}
void TheorySolver::pop_backtrack_point() {}
bool TheorySolver::assume_literal(TheoryLit) { return true; }
bool TheorySolver::assume_equality(const TheoryEq &) { return true; }
bool TheorySolver::check(bool) { return true; }
void TheorySolver::get_conflict(std::vector<TheoryLit> &) { throw error("can't be in conflict"); }
proof::Proof *TheorySolver::conflict_proof() { throw error("can't produce proofs"); }
TheoryLit TheorySolver::next_implied() { return 0; }
bool TheorySolver::explain(TheoryLit, bool, std::vector<TheoryLit> &) { throw error("can't explain"); }
proof::Proof *TheorySolver::explanation_proof(TheoryLit) { throw error("can't produce proofs"); }
bool TheorySolver::has_pending() { return false; }
LemmaDescriptor TheorySolver::get_lemmas(std::vector<TheoryLit> &) { throw error("can't generate lemmas"); }
proof::Proof *TheorySolver::lemma_proof(std::int32_t) { throw error("can't produce proofs"); }
void TheorySolver::retract_lemma(std::int32_t) { throw error("can't retract lemmas"); }
void TheorySolver::compute_model() {}
// Null lets StdTheoryManager::interface_model_value go on to the next theory.
Term *TheorySolver::model_value(Term *) { return nullptr; }
int TheorySolver::value_level(Term *) { return -1; }
void TheorySolver::build_abstract_model() { throw error("can't build abstract model"); }

bool TheorySolver::model_equal(Term *a, Term *b)
{
    throw error("can't check equality of " + term_manager->term_to_string(a) + " and " +
                term_manager->term_to_string(b));
}

bool TheorySolver::detect_alien(Term *) { throw error("can't detect alien terms"); }
void TheorySolver::add_interface_term(Term *) {}
void TheorySolver::remove_interface_term(Term *) {}
bool TheorySolver::equality_relevant(Term *, Term *) { return false; }
// False here rules out every pair with the term, so a solver that overrides equality_relevant must
// override this as well or its answers may never be asked for.
bool TheorySolver::equality_relevant_side(Term *) { return false; }
StatPairList TheorySolver::statistics() { return {}; }

Term *TheorySolver::interpolate(itp::TermClassifier &, proof::Proof *)
{
    // name() is virtual, so the message carries the name of the derived solver.
    throw error(name() + ": interpolation not supported");
}

std::pair<proof::Proof *, proof::Proof *> TheorySolver::split_proof(itp::TermClassifier &, proof::Proof *,
                                                                    EqSubstMap &)
{
    throw error(name() + ": proof splitting not supported");
}

ProofNode *TheorySolver::export_proof(ProofManager &, proof::Proof *) { return nullptr; }

} // namespace qsol
