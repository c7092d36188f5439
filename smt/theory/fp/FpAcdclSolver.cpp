// The interval-search floating-point solver: atoms and assumptions, the
// complete check that builds and runs one search (loading the literals,
// the relational checks before the search, the derived literals it learns,
// the search, the explanation of its conflict or the model it found),
// conflicts and models, the rounding-mode bookkeeping, statistics and proof
// export.
#include "smt/theory/fp/FpAcdclSolver.h"
#include "smt/theory/fp/FpGuardLemma.h"

#include "smt/dpll/DpllSolver.h"
#include "smt/terms/HookScope.h"
#include "smt/theory/InterfaceEq.h"
#include "smt/theory/ProofManager.h"
#include "smt/theory/fp/FpLazyBvInterpolator.h"
#include "smt/theory/fp/FpLeafSubstitution.h"
#include "smt/theory/fp/FpMiddleTerm.h"
#include "smt/theory/fp/FpOrderCheck.h"
#include "smt/theory/fp/FpTermPredicates.h"
#include "smt/theory/fp/FpUnaryCheck.h"

#include <algorithm>
#include <cassert>
#include <iomanip>
#include <sstream>

namespace qsol::fp {

namespace {

// The five rounding-mode constants, in code order.
Term *rounding_constant(TermManager &tm, int code)
{
    switch (code) {
    case 0:
        return tm.make_round_nearest_even();
    case 1:
        return tm.make_round_toward_zero();
    case 2:
        return tm.make_round_toward_positive();
    case 3:
        return tm.make_round_toward_negative();
    default:
        return tm.make_round_nearest_away();
    }
}
constexpr int kRoundingModes = 5;

// The work after which the interval search hands its check over to the
// bit-level encoding (below), and the encoding's first allowance.
constexpr std::uint64_t hand_over_at_start = 5000;
constexpr std::uint64_t hand_over_per_constraint = 200;
constexpr std::uint64_t hand_over_decisions = 2000;
// The decisions of each bit-level call that gathers the guiding values.
constexpr std::uint64_t guide_decisions = 2000;

// Equalities between rounding-mode terms under distinct constants: a
// union-find over the positive equalities, checked against the
// disequalities and the constants.
class RoundingClasses {
public:
    RoundingClasses(TermManager &tm, const std::vector<TheoryLit> &lits, std::size_t skip) : tm_(tm)
    {
        for (std::size_t i = 0; i < lits.size(); ++i) {
            if (i == skip || !lits[i]) {
                continue;
            }
            Term *a = theory_lit_atom(lits[i]);
            if (theory_lit_negated(lits[i])) {
                diseq_.emplace_back(a->get_arg(0), a->get_arg(1));
            } else {
                unite(a->get_arg(0), a->get_arg(1));
            }
        }
    }
    bool consistent()
    {
        std::unordered_map<Term *, int> code_of_class;
        for (auto &[t, p] : parent_) {
            int c = tm_.rounding_code(t->get_decl());
            if (c < 0) {
                continue;
            }
            auto [it, fresh] = code_of_class.emplace(find(t), c);
            if (!fresh && it->second != c) {
                return false;
            }
        }
        for (auto &[a, b] : diseq_) {
            if (find(a) == find(b)) {
                return false;
            }
            int ca = tm_.rounding_code(a->get_decl()), cb = tm_.rounding_code(b->get_decl());
            if (ca >= 0 && ca == cb) {
                return false;
            }
        }
        return true;
    }

private:
    Term *find(Term *t)
    {
        auto it = parent_.find(t);
        if (it == parent_.end()) {
            parent_[t] = t;
            return t;
        }
        if (it->second == t) {
            return t;
        }
        Term *r = find(it->second);
        parent_[t] = r;
        return r;
    }
    void unite(Term *a, Term *b) { parent_[find(a)] = find(b); }

    TermManager &tm_;
    std::unordered_map<Term *, Term *> parent_;
    std::vector<std::pair<Term *, Term *>> diseq_;
};

} // namespace

FpAcdclSolver::FpAcdclSolver(FpConfig *options, TermManager *tm)
    : TheorySolver(tm), options_(options), propagator_(tm)
{
}

FpAcdclSolver::~FpAcdclSolver() = default;

LogStream &FpAcdclSolver::log_fp(int level)
{
    logger->set_section("FP").set_level(level);
    if (logger->admitted()) {
        *logger << "FP - ";
    }
    return *logger;
}

bool FpAcdclSolver::proofs_on() const
{
    return options_->owner && options_->owner->owner && options_->owner->owner->proof_generation;
}

void FpAcdclSolver::unimplemented_error() const { throw error("unimplemented"); }

TellAtomResult FpAcdclSolver::tell_atom(Term *atom)
{
    if (!is_fp_atom(*term_manager, atom)) {
        return {false, false};
    }
    collect_rounding_vars(atom);
    propagator_.add_atom(atom);
    return {true, true};
}

// Every rounding-mode variable of the atom is listed for it (its fixing
// literal joins the atom's conflicts), and a variable met for the first
// time waits for its exhaustiveness lemma.
void FpAcdclSolver::collect_rounding_vars(Term *atom)
{
    std::vector<Term *> found;
    std::unordered_set<Term *> seen;
    std::vector<Term *> stack{atom};
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second) {
            continue;
        }
        if (t->get_type() == term_manager->get_fprounding_type() && !is_rounding_mode_constant(*term_manager, t)) {
            found.push_back(t);
            if (rounding_vars_.insert(t).second) {
                pending_rounding_vars_.push_back(t);
            }
        }
        for (unsigned i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_arg(i));
        }
    }
    if (!found.empty()) {
        atom_rounding_vars_[atom] = std::move(found);
    }
}

const std::vector<Term *> *FpAcdclSolver::rounding_vars_of(Term *atom) const
{
    auto it = atom_rounding_vars_.find(atom);
    return it == atom_rounding_vars_.end() ? nullptr : &it->second;
}

void FpAcdclSolver::retract_atom(Term *atom)
{
    auto it = atom_rounding_vars_.find(atom);
    if (it == atom_rounding_vars_.end()) {
        return;
    }
    for (Term *v : it->second) {
        rounding_vars_.erase(v);
    }
    atom_rounding_vars_.erase(it);
}

void FpAcdclSolver::new_level()
{
    assumptions_.push_back(0);
    ++level_;
}

void FpAcdclSolver::cancel_until(unsigned target)
{
    asks_new_assignment_ = false;
    while (level_ > static_cast<int>(target)) {
        [[maybe_unused]] bool marked = false;
        while (!assumptions_.empty()) {
            TheoryLit l = assumptions_.back();
            assumptions_.pop_back();
            if (!l) {
                marked = true;
                break;
            }
            status_ = 2;
            conflict_.clear();
        }
        assert(marked); // every level opened its mark among the assumptions
        --level_;
    }
}

bool FpAcdclSolver::assume_literal(TheoryLit lit)
{
    assumptions_.push_back(lit);
    status_ = 2;
    return true;
}

LemmaDescriptor FpAcdclSolver::get_lemmas(std::vector<TheoryLit> &out)
{
    if (!pending_guard_.empty()) {
        return guard_lemma(*term_manager, *dpll_, pending_guard_, out);
    }
    Term *x = pending_rounding_vars_.back();
    pending_rounding_vars_.pop_back();
    for (int code = 0; code < kRoundingModes; ++code) {
        out.push_back(make_theory_lit(term_manager->make_equal(x, rounding_constant(*term_manager, code)), false));
    }
    LemmaDescriptor d;
    d.handle = static_cast<std::int32_t>(lemma_keys_.size());
    d.flags = LEMMA_GHOST | LEMMA_ITP_GROUPS | LEMMA_MARK_VARS;
    d.related_term = x;
    lemma_keys_.push_back(x);
    return d;
}

proof::Proof *FpAcdclSolver::lemma_proof(std::int32_t handle)
{
    if (handle < 0 || static_cast<std::size_t>(handle) >= lemma_keys_.size()) {
        return nullptr;
    }
    Term *x = lemma_keys_[static_cast<std::size_t>(handle)];
    Term *f = term_manager->make_false();
    for (int code = kRoundingModes; code-- > 0;) {
        f = term_manager->make_or(term_manager->make_equal(x, rounding_constant(*term_manager, code)), f);
    }
    return new FpRoundingLemma(f);
}

FpAcdclSolver::RoundingEquality FpAcdclSolver::rounding_mode_equality(TheoryLit lit) const
{
    Term *a = theory_lit_atom(lit);
    if (term_manager->get_decl_tag(a->get_decl()) != EQ ||
        a->get_arg(0)->get_type() != term_manager->get_fprounding_type()) {
        return {false, nullptr, -1};
    }
    int i = term_manager->rounding_code(a->get_arg(0)->get_decl());
    int j = term_manager->rounding_code(a->get_arg(1)->get_decl());
    if ((i >= 0) != (j >= 0)) {
        return {true, i >= 0 ? a->get_arg(1) : a->get_arg(0), i >= 0 ? i : j};
    }
    return {true, nullptr, -1};
}

bool FpAcdclSolver::check_rounding_equalities(const std::vector<TheoryLit> &literals)
{
    if (RoundingClasses(*term_manager, literals, literals.size()).consistent()) {
        return true;
    }
    // the conflict: a subset that stays inconsistent, each literal dropped
    // in turn when the rest still is
    std::vector<TheoryLit> core = literals;
    for (std::size_t i = 0; i < core.size();) {
        if (!RoundingClasses(*term_manager, core, i).consistent()) {
            core.erase(core.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    conflict_ = core;
    if (proofs_on()) {
        conflict_proof_.reset(new FpRoundingEqProof(core));
    }
    return false;
}

bool FpAcdclSolver::over_one_leaf(Term *atom) const
{
    Term *leaf = nullptr;
    std::vector<Term *> stack{atom};
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (is_fp_leaf(*term_manager, t, true)) {
            if (!term_manager->is_fp_type(t->get_type())) {
                continue; // a rounding-mode variable
            }
            if (leaf && leaf != t) {
                return false;
            }
            leaf = t;
            continue;
        }
        for (unsigned i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_arg(i));
        }
    }
    return true;
}

bool FpAcdclSolver::repeats_operand(Term *atom) const
{
    TermManager &tm = *term_manager;
    auto negation_of = [&](Term *a, Term *t) {
        return a->get_arity() == 1 && tm.get_decl_tag(a->get_decl()) == FP_NEG && a->get_arg(0) == t;
    };
    std::unordered_set<Term *> seen;
    std::vector<Term *> stack{atom};
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second || is_fp_leaf(tm, t, true)) {
            continue;
        }
        const SymbolTag tag = tm.get_decl_tag(t->get_decl());
        if ((tag == FP_ADD || tag == FP_SUB || tag == FP_MUL || tag == FP_DIV) && t->get_arity() == 3) {
            Term *x = t->get_arg(1), *y = t->get_arg(2);
            if (x == y || negation_of(x, y) || negation_of(y, x)) {
                return true;
            }
        }
        for (unsigned i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_arg(i));
        }
    }
    return false;
}

bool FpAcdclSolver::offset_atom(Term *atom) const
{
    if (atom->get_arity() != 2) {
        return false;
    }
    bool subtracted;
    Term *a = atom->get_arg(0), *b = atom->get_arg(1);
    return offset_operand(*term_manager, a, b, subtracted) || offset_operand(*term_manager, b, a, subtracted);
}

// One complete check: the interval search's parts, built afresh, and the
// literals loaded into it with the copies and facts derived from them. The
// lists of derived literals stay where they are once their reasons are
// admitted: `derived_why` points into them.
struct FpAcdclSolver::CheckRun {
    explicit CheckRun(FpAcdclSolver &s);

    // a derived literal that is neither loaded nor derived before is named
    // by its reasons from now on, and joins the literals of a check
    void admit(const FpDerivedLiteral &d, std::vector<TheoryLit> &into)
    {
        if (!leaf_of.count(d.literal) && derived_why.emplace(d.literal, &d.why).second) {
            into.push_back(d.literal);
        }
    }
    // the literals with each derived one replaced by its reasons
    void to_inputs(std::vector<TheoryLit> &lits) const
    {
        std::vector<TheoryLit> r;
        for (TheoryLit l : lits) {
            auto it = derived_why.find(l);
            for (TheoryLit x : it == derived_why.end() ? std::vector<TheoryLit>{l} : *it->second) {
                if (std::find(r.begin(), r.end(), x) == r.end()) {
                    r.push_back(x);
                }
            }
        }
        lits.swap(r);
    }
    bool reads_copy(const std::vector<TheoryLit> &lits) const
    {
        return std::any_of(lits.begin(), lits.end(), [&](TheoryLit l) { return derived_why.count(l) != 0; });
    }
    // a literal derived from others joins the search as a constraint whose
    // dependencies are those literals' leaves
    void learn_from(TheoryLit literal, const std::vector<TheoryLit> &why)
    {
        auto *c = new FpTLitConstraint(literal);
        auto *node = new DependencyNode;
        for (TheoryLit x : why) {
            DependencyNode *leaf = leaf_of.at(x);
            assert(leaf->leaf && leaf->refs > 0);
            ++leaf->refs;
            node->children.push_back(leaf);
        }
        learn(engine, c, node);
    }
    void learn_copies(const std::vector<FpDerivedLiteral> &list, bool offsets);
    std::vector<TheoryLit> loaded_literals() const
    {
        std::vector<TheoryLit> out;
        for (auto &[l, i] : loaded) {
            out.push_back(l);
        }
        return out;
    }

    const FpAcdclSolver &solver;
    BoundElementManager manager;
    FpValueDomain domain;
    BoundDeducer deducer;
    FpConflictGeneralizer generalizer;
    ConstraintOccurrenceIndex occurrences;
    FpDecisionHeuristic heuristic;
    FpBoundHistoryTable histories;
    IntervalProofRecorder recorder;
    AcdclEngine engine;
    // relations beyond intervals have no interval proof: a conflict that
    // needs them is proved by the lemma over its literals
    const bool interval_only;

    std::vector<TheoryLit> rounding_literals;
    // the other literals with their places among the assumptions, in the
    // order they are loaded
    std::vector<std::pair<TheoryLit, std::size_t>> loaded;
    // copies of the literals over terms of the same value, and the
    // constraint of each literal held back for its copy
    std::vector<FpDerivedLiteral> same_values;
    std::unordered_map<TheoryLit, FpConstraint *> held_back;
    std::unordered_map<TheoryLit, DependencyNode *> leaf_of;
    // the literals of the relational checks: the loaded ones and the
    // admitted copies
    std::vector<TheoryLit> order_literals;
    // copies with leaves replaced by what equalities make them
    std::vector<FpDerivedLiteral> derived;
    std::unordered_map<TheoryLit, const std::vector<TheoryLit> *> derived_why;
    std::vector<FpOrderFact> facts;
    std::vector<FpOrderFact> nan_facts;
    std::vector<FpDerivedLiteral> pinned;
    std::vector<FpDerivedLiteral> ordered;
    std::vector<FpDerivedLiteral> copies;
};

FpAcdclSolver::CheckRun::CheckRun(FpAcdclSolver &s)
    : solver(s), manager(s.term_manager), domain(&manager),
      deducer(s.logger, &manager, s.options_->acdcl_single_propagation_limit),
      generalizer(s.logger, &manager,
                  s.options_->acdcl_conflict_generalization == 2 || s.options_->acdcl_conflict_generalization == 3,
                  false, s.options_->acdcl_conflict_generalization != 3, s.options_->acdcl_single_generalization_limit,
                  !s.options_->acdcl_generalization_fair),
      occurrences(s.term_manager, &manager), heuristic(&manager, &domain, &s.propagator_), histories(&manager, &domain),
      recorder(s.term_manager, &manager), interval_only(s.interval_steps_only())
{
    deducer.set_statistics(&s.stats_.propagation);
    deducer.deducer().set_relational(!interval_only);
    generalizer.set_relational(!interval_only);
    generalizer.set_statistics(&s.stats_.generalization);
    engine.logger = s.logger;
    engine.bounds = &manager;
    engine.deducer = &deducer;
    engine.domain = &domain;
    engine.occurrences = &occurrences;
    engine.heuristic = &heuristic;
    engine.generalizer = &generalizer;
    engine.histories = &histories;
    engine.proof_recorder = s.proofs_on() ? &recorder : nullptr;
    engine.no_analysis = s.options_->acdcl_conflict_generalization == 0;
    engine.stats = &s.stats_;
    engine.termination = s.termination_test;
}

// In the search only the copies whose arguments each have one leaf at most
// (or, where offsets are taken, that relate a term and its offset): other
// copies that relate two leaves inside a compound term make new cycles of
// projections, which move bounds one value per step, where an offset's
// projection cuts whole ranges.
void FpAcdclSolver::CheckRun::learn_copies(const std::vector<FpDerivedLiteral> &list, bool offsets)
{
    for (const FpDerivedLiteral &d : list) {
        auto it = derived_why.find(d.literal);
        Term *atom = theory_lit_atom(d.literal);
        bool arguments_of_one_leaf = true;
        for (unsigned i = 0; i < atom->get_arity(); ++i) {
            arguments_of_one_leaf = arguments_of_one_leaf && solver.over_one_leaf(atom->get_arg(i));
        }
        if (it == derived_why.end() || it->second != &d.why ||
            !(arguments_of_one_leaf || (offsets && solver.offset_atom(atom)) || solver.repeats_operand(atom))) {
            continue; // a copy of a loaded literal, one loaded already, or over leaves of one compound term
        }
        learn_from(d.literal, d.why);
    }
}

bool FpAcdclSolver::check(bool partial)
{
    if (partial) {
        return true;
    }
    asks_new_assignment_ = false;
    if (status_ != 2) {
        return status_ == 0;
    }
    CheckRun run(*this);
    if (!load_literals(run) || !check_relations(run) || !learn_derived(run)) {
        return false; // status stays undefined: the next check repeats the work
    }
    std::unique_ptr<FpModelProbe> probe;
    run.engine.model_probe = [&] { return probe_model(run, probe); };
    // past its bound of work, the search takes turns with the bit-level
    // encoding of the same literals, each turn with twice the last one's
    // allowance, until either answers; after the first turn the engine is
    // asked once for another assignment (below)
    bool handed_over = false;
    std::uint64_t decisions = hand_over_decisions;
    if (!run.interval_only) {
        run.engine.effort_limit = hand_over_effort(run);
    }
    bool found = search(run.engine);
    while (run.engine.out_of_effort) {
        run.engine.out_of_effort = false;
        if (!handed_over && probe_model(run, probe)) {
            run.engine.probed = true; // the side search's last try first
            found = true;
            break;
        }
        handed_over = true;
        int answer = -1;
        bool turned = false;
        try {
            if (!bits_) {
                bits_ = std::make_unique<FpBitLevelCheck>(*term_manager, &sparse_polls_);
            }
            sparse_polls_.outer = run.engine.termination;
            answer = bits_->solve(assumed_literals(), decisions);
            turned = true;
        } catch (const TerminationTest::terminated &) {
            throw;
        } catch (const Exception &) {
            // a term manager that no environment can share (one without
            // its simplifications): the interval search goes on alone
            run.engine.effort_limit = 0;
        }
        if (answer >= 0) {
            return bit_level_answer(*bits_, answer == 1);
        }
        if (const int asked = turned ? ask_new_assignment() : -1; asked >= 0) {
            return asked == 1 || bit_level_answer(*bits_, true);
        }
        decisions *= 2;
        run.engine.effort_limit *= 2;
        found = search(run.engine);
    }
    if (!found) {
        explain_conflict(run);
        return false;
    }
    if (run.engine.probed) {
        model_values_ = probe->values();
    } else {
        fill_model(run.domain);
    }
    return accept_model();
}

// A model looked for by moving whole values, from the middle of the
// search's current boxes and from drawn values; the probe is made at its
// first use.
namespace {
constexpr unsigned long probe_evaluations_at_start = 50000;
constexpr unsigned long probe_evaluations_per_step = 64;
constexpr unsigned long probe_evaluations_per_propagation = 8;
} // namespace

bool FpAcdclSolver::probe_model(CheckRun &run, std::unique_ptr<FpModelProbe> &probe)
{
    if (!probe) {
        // the probe keeps its own copy of the modes: it outlives this call
        std::unordered_map<Term *, int> modes;
        for (auto &[v, l] : rounding_literal_) {
            modes[v] = rounding_mode_equality(l).mode;
        }
        probe = std::make_unique<FpModelProbe>(*term_manager, run.loaded_literals(), std::move(modes),
                                               run.engine.termination);
    }
    std::unordered_map<Term *, IEEEFloat> start;
    for (Term *x : probe->leaves()) {
        auto it = run.domain.intervals.find(x);
        if (it != run.domain.intervals.end() && it->second.initialized() && !it->second.empty()) {
            start.emplace(x, it->second.is_point() ? it->second.lo() : split_point(it->second.lo(), it->second.hi()));
        }
    }
    // the probes together make no more evaluations than a fixed allowance
    // and a share of the search's own work (so many per decision, conflict
    // and propagated bound): over many long literals one probe would
    // otherwise run for seconds where the search has spent milliseconds
    const AcdclEngine &e = run.engine;
    probe->set_evaluation_limit(probe_evaluations_at_start + probe_evaluations_per_step * (e.decisions + e.conflicts) +
                                probe_evaluations_per_propagation * e.propagations);
    const unsigned moves = 100;
    const unsigned long before = probe->evaluations();
    const bool found = probe->run(start, moves) || probe->run_drawn(moves);
    stats_.probe_evaluations += probe->evaluations() - before;
    return found;
}

// The work after which the interval search hands its check over to the
// bit-level encoding: a fixed allowance and a share per constraint the
// search starts with (learnt ones included), so that a larger conjunction
// gets a longer search; counted in the projections the search evaluates,
// never in time. The encoding's first turn gets a number of decisions.
std::uint64_t FpAcdclSolver::hand_over_effort(const CheckRun &run) const
{
    return hand_over_at_start + hand_over_per_constraint * run.engine.owned_constraints.size();
}

std::vector<TheoryLit> FpAcdclSolver::assumed_literals() const
{
    std::vector<TheoryLit> out;
    for (TheoryLit l : assumptions_) {
        if (l) {
            out.push_back(l);
        }
    }
    return out;
}

// The check decided by the bit-level encoding of the same literals: its
// conflict names the literals it needed (proved, when proofs are on, by the
// lemma over them), its model gives the float leaves their values.
bool FpAcdclSolver::bit_level_answer(FpBitLevelCheck &bits, bool satisfiable)
{
    if (!satisfiable) {
        conflict_ = bits.conflict();
        model_values_.clear();
        set_derived_proof();
        status_ = 1;
        return false;
    }
    model_values_ = bits.values();
    return accept_model();
}

// A conjunction that neither the search nor the bit level's first turn
// decides may be hard for both (a refutation that needs the monotony of a
// rounded product, or rounding errors that cancel) where the formula has
// other assignments that are easy: the engine chose this one literal by
// literal, where the bit-level encoding of the whole formula would have
// decided the leaves' bits first. So, once per conjunction, the check
// leaves it undecided and asks the engine for another assignment. The bit
// level takes the literals in turn (the rounding-mode equalities, then the
// others in the engine's order), keeping each that it satisfies with the
// ones kept before it within a few decisions; the values of the last model
// steer the engine's decisions (atom_value_now), and the first literal it
// could not keep with the ones before it makes a guard lemma: not g or the
// negation of one of them, for a fresh g that the engine decides true
// before anything else. As g occurs nowhere else, the lemma keeps every
// model of the formula (with g false) and every refutation (which must
// then refute g first); meanwhile the engine's own conflict analysis picks
// the decision to change. Met again, a conjunction is decided by the turns
// as before. -1: not asked (met before); 0: the bit level satisfied every
// literal (its model is the check's); 1: asked.
int FpAcdclSolver::ask_new_assignment()
{
    std::vector<TheoryLit> key = assumed_literals();
    std::sort(key.begin(), key.end());
    if (!asked_for_.insert(std::move(key)).second) {
        return -1;
    }
    std::vector<TheoryLit> failed;
    if (guide_by_bit_level(failed)) {
        return 0;
    }
    if (dpll_) {
        pending_guard_ = std::move(failed);
    }
    asks_new_assignment_ = true;
    status_ = 2;
    return 1;
}

// The gathering of the guiding values; true when every literal was kept,
// else `first_failed` is the first literal not kept after the ones kept
// before it.
bool FpAcdclSolver::guide_by_bit_level(std::vector<TheoryLit> &first_failed)
{
    std::vector<TheoryLit> order, kept;
    for (TheoryLit l : assumed_literals()) {
        if (rounding_mode_equality(l).is_equality) {
            order.push_back(l);
        }
    }
    for (TheoryLit l : assumed_literals()) {
        if (!rounding_mode_equality(l).is_equality) {
            order.push_back(l);
        }
    }
    guide_values_.clear();
    guide_modes_.clear();
    guide_atoms_.clear();
    first_failed.clear();
    for (TheoryLit l : order) {
        kept.push_back(l);
        if (bits_->solve(kept, guide_decisions) == 1) {
            guide_values_ = bits_->values();
            continue;
        }
        if (first_failed.empty()) {
            first_failed = kept;
        }
        kept.pop_back();
    }
    if (first_failed.empty()) {
        return true; // (the last call's model satisfies them all)
    }
    for (TheoryLit l : kept) {
        RoundingEquality r = rounding_mode_equality(l);
        if (r.is_equality && r.variable && !theory_lit_negated(l)) {
            guide_modes_[r.variable] = r.mode;
        }
    }
    return false;
}

int FpAcdclSolver::atom_value_now(Term *atom)
{
    if (guide_values_.empty()) {
        return -1;
    }
    auto [it, fresh] = guide_atoms_.try_emplace(atom, -1);
    if (fresh) {
        Term *v = evaluate(atom, guide_values_, guide_modes_);
        it->second = v == term_manager->make_true() ? 1 : v == term_manager->make_false() ? 0 : -1;
    }
    return it->second;
}

// Loading: rounding-mode equalities go to the deduction and the rounding
// classes, every other literal becomes a constraint of the search with a
// dependency leaf of its own (held back when a copy over simpler terms of
// the same value enters in its place). False on a conflict among the
// same-value copies or the rounding equalities.
bool FpAcdclSolver::load_literals(CheckRun &run)
{
    rounding_literal_.clear();
    propagator_.asserted.clear();
    for (std::size_t i = 0; i < assumptions_.size(); ++i) {
        TheoryLit l = assumptions_[i];
        if (!l) {
            continue;
        }
        RoundingEquality r = rounding_mode_equality(l);
        if (r.is_equality) {
            run.rounding_literals.push_back(l);
            if (!theory_lit_negated(l) && r.variable) {
                run.deducer.set_rounding_mode(r.variable, r.mode);
                run.generalizer.add_rounding_mode(r.variable, r.mode);
                rounding_literal_[r.variable] = l;
            }
            continue;
        }
        propagator_.asserted.insert(l);
        run.loaded.emplace_back(l, i);
    }
    std::sort(run.loaded.begin(), run.loaded.end(),
              [&](const auto &a, const auto &b) { return literal_rank_less(*term_manager, a, b); });
    // a literal over terms that have simpler ones of the same value enters
    // the search as its copy over those (below); it stays out of the
    // examinations itself, named by the copy's conflicts
    if (!run.interval_only) {
        if (!same_value_copies(*term_manager, run.loaded_literals(), run.same_values, conflict_)) {
            set_derived_proof();
            return false;
        }
        for (const FpDerivedLiteral &d : run.same_values) {
            run.held_back.emplace(d.why.front(), nullptr);
        }
    }
    for (auto &[l, i] : run.loaded) {
        auto *c = new FpTLitConstraint(l);
        auto *leaf = new DependencyNode;
        leaf->leaf = true;
        leaf->constraint = c;
        auto held = run.held_back.find(l);
        if (!run.leaf_of.try_emplace(l, leaf).second || held == run.held_back.end() || held->second) {
            learn(run.engine, c, leaf);
            continue;
        }
        held->second = c;
        run.engine.owned_constraints.push_back(c);
        run.engine.dependencies.emplace(c, leaf);
    }
    propagator_.order_terms();
    return check_rounding_equalities(run.rounding_literals);
}

// Propagation beyond intervals, before the search: the orderings and
// identities the intervals cannot hold, over the loaded literals and their
// copies with leaves replaced by what equalities make them (a conflict
// through a copy names the literals it comes from), and the literals over
// one compound term alone that admit no value together. Their conflict is
// justified by those relations alone unless it reads a copy; with interval
// steps only, no copies are made, the zero identities take part and the
// implied facts stay out.
bool FpAcdclSolver::check_relations(CheckRun &run)
{
    const bool interval_only = run.interval_only;
    run.order_literals = run.loaded_literals();
    if (!interval_only) {
        if (!substitute_equal_leaves(*term_manager, run.order_literals, run.derived, conflict_)) {
            set_derived_proof();
            return false;
        }
        substitute_ieee_equal_arguments(*term_manager, run.order_literals, run.derived);
        for (const FpDerivedLiteral &d : run.derived) {
            run.admit(d, run.order_literals);
        }
        for (const FpDerivedLiteral &d : run.same_values) {
            run.admit(d, run.order_literals);
        }
    }
    if (!check_fp_order(*term_manager, run.order_literals, conflict_, interval_only ? nullptr : &run.facts,
                        interval_only)) {
        const bool through_copy = run.reads_copy(conflict_);
        run.to_inputs(conflict_);
        if (through_copy) {
            set_derived_proof();
        } else if (proofs_on()) {
            conflict_proof_.reset(new FpOrderProof(conflict_));
        }
        return false;
    }
    // one operation in two rounding modes, and the orders that signs of
    // differences give: a conflict of those is proved by the lemma over its
    // literals, which interval proofs and the ordering interpolants do not
    // cover
    if (!interval_only && !check_fp_order(*term_manager, run.order_literals, conflict_, nullptr, false, true, true)) {
        run.to_inputs(conflict_);
        set_derived_proof();
        return false;
    }
    for (FpOrderFact &z : run.facts) {
        run.to_inputs(z.why);
    }
    // (a conflict over the literals alone when no facts or copies are made)
    if (!check_fp_unary(*term_manager, run.order_literals, run.facts, conflict_,
                        interval_only ? nullptr : &run.nan_facts)) {
        run.to_inputs(conflict_);
        if (proofs_on()) {
            // the inputs alone, without facts or copies, when they conflict
            // so: a value-set conflict, interpolated by its own rule
            std::vector<TheoryLit> alone;
            if (!check_fp_unary(*term_manager, run.loaded_literals(), {}, alone)) {
                conflict_ = alone;
                conflict_proof_.reset(new FpUnaryProof(conflict_));
            } else {
                set_derived_proof();
            }
        }
        return false;
    }
    return true;
}

// The derived literals join the search as constraints derived from their
// reasons, so that a conflict through them names those literals: the copies,
// the implied facts, and the copies over compound terms that facts pin to a
// number. False on a conflict the orderings of those facts or the pinned
// copies meet.
bool FpAcdclSolver::learn_derived(CheckRun &run)
{
    run.learn_copies(run.derived, true);
    // a copy over terms of the same value relates no terms its literal does
    // not; a literal whose copy is there already is examined itself
    for (const FpDerivedLiteral &d : run.same_values) {
        auto it = run.derived_why.find(d.literal);
        if (it != run.derived_why.end() && it->second == &d.why) {
            run.learn_from(d.literal, d.why);
        } else if (FpConstraint *c = run.held_back.at(d.why.front())) {
            run.engine.occurrences->add(c);
        }
    }
    for (const FpOrderFact &z : run.facts) {
        Term *atom = z.atom;
        if (atom->get_arity() == 0) {
            continue; // a constant, decided by the simplifier
        }
        run.learn_from(make_theory_lit(atom, z.negated), z.why);
    }
    for (FpOrderFact &z : run.nan_facts) {
        if (z.atom->get_arity() == 0) {
            continue; // folded to a constant by the term manager
        }
        run.to_inputs(z.why);
        run.learn_from(make_theory_lit(z.atom, false), z.why);
        SymbolTag tag = term_manager->get_decl_tag(z.atom->get_decl());
        if (tag == EQ) {
            run.pinned.push_back({make_theory_lit(z.atom, false), z.why});
        } else if (tag == FP_LT) {
            run.ordered.push_back({make_theory_lit(z.atom, false), z.why});
        }
    }
    // the order that differences of one sign give meets the literals'
    // orderings (`z - x = -5` beside `x <= z` moved x's bound 5 per step)
    if (!run.ordered.empty()) {
        std::vector<TheoryLit> with_order = run.order_literals;
        for (const FpDerivedLiteral &d : run.ordered) {
            run.admit(d, with_order);
        }
        if (!check_fp_order(*term_manager, with_order, conflict_, nullptr)) {
            run.to_inputs(conflict_);
            set_derived_proof();
            return false;
        }
    }
    // a compound term pinned to a number: the literals over it, with the
    // number in its place, join the search (the search keeps no bounds on
    // compound terms, so `x / -x = -1` alone tells the other side nothing
    // until x is known finite)
    if (!run.pinned.empty()) {
        if (!substitute_pinned_terms(*term_manager, run.order_literals, run.pinned, run.copies, conflict_)) {
            run.to_inputs(conflict_);
            set_derived_proof();
            return false;
        }
        // the copies over one compound term and numbers meet the others there
        std::vector<TheoryLit> with_copies = run.order_literals;
        for (FpDerivedLiteral &d : run.copies) {
            run.to_inputs(d.why); // reasons that are copies themselves named by their inputs
            run.admit(d, with_copies);
        }
        if (!check_fp_unary(*term_manager, with_copies, run.facts, conflict_)) {
            run.to_inputs(conflict_);
            set_derived_proof();
            return false;
        }
        run.learn_copies(run.copies, false);
    }
    return true;
}

// Explanation of a failed search: the conflict is the assumed literals at
// the leaves of the final dependency (every loaded one without it), with
// the literals that fix the rounding modes their atoms read; its proof is
// the interval proof unless the search read what interval proofs cannot
// express (a relational projection, a derived literal).
void FpAcdclSolver::explain_conflict(CheckRun &run)
{
    AcdclEngine &engine = run.engine;
    conflict_.clear();
    model_values_.clear();
    conflict_rounding_literals_.clear();
    std::vector<const FpConstraint *> inputs;
    if (!engine.final_dependency) {
        for (FpConstraint *c : engine.owned_constraints) {
            auto it = engine.dependencies.find(c);
            if (it != engine.dependencies.end() && it->second && it->second->leaf) {
                inputs.push_back(c);
            }
        }
    } else {
        std::unordered_set<DependencyNode *> visited;
        std::vector<DependencyNode *> stack{engine.final_dependency};
        while (!stack.empty()) {
            DependencyNode *n = stack.back();
            stack.pop_back();
            if (!visited.insert(n).second) {
                continue;
            }
            assert(n->refs > 0);
            if (n->leaf) {
                inputs.push_back(n->constraint);
                continue;
            }
            for (DependencyNode *c : n->children) {
                stack.push_back(c);
            }
        }
    }
    std::unordered_set<TheoryLit> added;
    for (const FpConstraint *c : inputs) {
        TheoryLit l = static_cast<const FpTLitConstraint *>(c)->literal;
        assert(run.leaf_of.count(l));
        conflict_.push_back(l);
        auto vars = atom_rounding_vars_.find(theory_lit_atom(l));
        if (vars == atom_rounding_vars_.end()) {
            continue;
        }
        for (Term *v : vars->second) {
            auto fixed = rounding_literal_.find(v);
            if (fixed != rounding_literal_.end() && added.insert(fixed->second).second) {
                conflict_rounding_literals_.push_back(fixed->second);
            }
        }
    }
    conflict_.insert(conflict_.end(), conflict_rounding_literals_.begin(), conflict_rounding_literals_.end());
    status_ = 1;
    if (!engine.proof_recorder) {
        return;
    }
    FpIntervalProof *p = run.recorder.final_proof();
    bool expressed = p && !run.deducer.deducer().relational_used() && !run.generalizer.relational_used();
    if (expressed) {
        for (TheoryLit l : interval_proof_literals(p)) {
            expressed = expressed && (run.leaf_of.count(l) || rounding_mode_equality(l).is_equality);
        }
    }
    if (!expressed) {
        set_derived_proof();
        return;
    }
    // The reference taken here goes to the proof kept: p itself, or the
    // rounding proof made over it.
    p->ref();
    if (conflict_rounding_literals_.empty()) {
        conflict_proof_.reset(p);
        return;
    }
    std::vector<Term *> atoms;
    for (TheoryLit l : conflict_rounding_literals_) {
        atoms.push_back(theory_lit_atom(l));
    }
    conflict_proof_.reset(new FpIntervalSymbolicRounding(p, atoms));
}

// A found model: the leaves' values, which must satisfy every assumed
// literal the model can evaluate.
bool FpAcdclSolver::accept_model()
{
    model_modes_.clear();
    for (auto &[v, l] : rounding_literal_) {
        model_modes_[v] = rounding_mode_equality(l).mode;
    }
    status_ = 0;
    for (TheoryLit l : assumptions_) {
        if (l && !rounding_mode_equality(l).is_equality && !model_satisfies(l)) {
            status_ = 2;
            throw error("fp: the interval search's model falsifies " + term_repr(theory_lit_atom(l)));
        }
    }
    return true;
}

void FpAcdclSolver::set_derived_proof()
{
    if (proofs_on()) {
        conflict_proof_.reset(new FpDerivedProof(conflict_));
    }
}

void FpAcdclSolver::fill_model(FpValueDomain &domain)
{
    model_values_.clear();
    for (auto &[t, iv] : domain.intervals) {
        if (iv.initialized() && is_fp_leaf_term(*term_manager, t) && !term_manager->term_is_number(t->get_decl()) &&
            term_manager->is_fp_type(t->get_type())) {
            model_values_[t] = iv.lo();
        }
    }
}

// The term rebuilt over the model's leaf values and rounding modes (folded
// to a constant by the term manager), or null when a leaf has no value.
Term *FpAcdclSolver::evaluate(Term *root, const std::unordered_map<Term *, IEEEFloat> &values,
                              const std::unordered_map<Term *, int> &modes)
{
    TermManager &tm = *term_manager;
    HookScope scope(tm, tm.get_hook());
    std::unordered_map<Term *, Term *> done;
    std::vector<std::pair<Term *, bool>> stack{{root, false}};
    while (!stack.empty()) {
        auto [t, expanded] = stack.back();
        stack.pop_back();
        if (done.count(t)) {
            continue;
        }
        if (!expanded) {
            auto v = values.find(t);
            if (v != values.end()) {
                done[t] = tm.make_fp_number(v->second.get_bits(), v->second.exp_width(), v->second.sig_width());
                continue;
            }
            auto m = modes.find(t);
            if (m != modes.end()) {
                done[t] = rounding_constant(tm, m->second);
                continue;
            }
            if (t->get_arity() == 0) {
                done[t] = tm.term_is_number(t->get_decl()) || is_rounding_mode_constant(tm, t) ||
                                  t->get_type() == tm.get_bool_type()
                              ? t
                              : nullptr;
                if (!done[t] && t != root) {
                    done[t] = unread_operand_value(tm, t);
                }
                continue;
            }
            if (tm.is_fp_type(t->get_type()) && is_fp_leaf_term(tm, t)) {
                done[t] = nullptr;
                continue;
            }
            stack.push_back({t, true});
            for (unsigned i = 0; i < t->get_arity(); ++i) {
                stack.push_back({t->get_arg(i), false});
            }
            continue;
        }
        TermList args;
        bool known = true;
        for (unsigned i = 0; i < t->get_arity(); ++i) {
            Term *a = done.at(t->get_arg(i));
            known = known && a;
            args.push_back(a);
        }
        done[t] = known ? tm.make_term(t->get_decl(), args) : nullptr;
    }
    return done.at(root);
}

bool FpAcdclSolver::model_satisfies(TheoryLit lit)
{
    Term *v = evaluate(theory_lit_atom(lit));
    if (!v) {
        return true; // a leaf outside the interval search (no verdict)
    }
    if (v == term_manager->make_true()) {
        return !theory_lit_negated(lit);
    }
    if (v == term_manager->make_false()) {
        return theory_lit_negated(lit);
    }
    return true;
}

void FpAcdclSolver::get_conflict(std::vector<TheoryLit> &out)
{
    out = conflict_;
    if (log_fp(2).admitted()) {
        *logger << "conflict: ";
        for (TheoryLit l : conflict_) {
            *logger << (theory_lit_negated(l) ? "!" : "") << term_repr(theory_lit_atom(l)) << " ";
        }
        logger->endl();
    }
}

proof::Proof *FpAcdclSolver::conflict_proof() { return conflict_proof_.release(); }

Term *FpAcdclSolver::model_value(Term *t)
{
    auto it = model_values_.find(t);
    if (it != model_values_.end()) {
        return term_manager->make_fp_number(it->second.get_bits(), it->second.exp_width(), it->second.sig_width());
    }
    auto m = model_modes_.find(t);
    if (m != model_modes_.end()) {
        return rounding_constant(*term_manager, m->second);
    }
    if (term_manager->is_fp_type(t->get_type())) {
        return evaluate(t);
    }
    return nullptr;
}

bool FpAcdclSolver::model_equal(Term *a, Term *b)
{
    Term *va = model_value(a);
    return va && va == model_value(b);
}

bool FpAcdclSolver::detect_alien(Term *t) { return is_fp_alien_term(*term_manager, t); }

// Floats shared with other theories need nothing of their own: the
// combination reads their values from the model (a compound one from its
// leaves), and the equalities it then makes come as atoms.
void FpAcdclSolver::add_interface_term(Term *) {}

Term *FpAcdclSolver::interpolate(itp::TermClassifier &classifier, proof::Proof *p)
{
    // the parts of a conflict split through a middle term are literal lists
    if (!part_interpolator_) {
        part_interpolator_.reset(FpLazyBvInterpolator::from_option(*term_manager, options_->interpolation_mode));
    }
    if (dynamic_cast<FpBvProof *>(p)) {
        return part_interpolator_->interpolate(classifier, p);
    }
    if (auto *d = dynamic_cast<FpDerivedProof *>(p)) {
        return part_interpolator_->interpolate_literals(classifier, d->literals, true);
    }
    if (!interpolator_) {
        interpolator_.reset(FpIntervalInterpolator::from_option(*term_manager, options_->interpolation_mode));
    }
    try {
        return interpolator_->get_interpolant(classifier, p);
    } catch (const FpIntervalInterpolator::error &) {
        // e.g. an ordering conflict whose facts over shared terms refute
        // neither side: its literals, interpolated without a search
        return part_interpolator_->interpolate_without_search(classifier, interval_proof_literals(p));
    }
}

// A conflict that refutes an equality of a term of each side is split in
// two through a middle term both share; one that reads equalities split
// elsewhere becomes the list of its literals with those equalities replaced
// by their halves; any other conflict stays as it is.
std::pair<proof::Proof *, proof::Proof *> FpAcdclSolver::split_proof(itp::TermClassifier &classifier,
                                                                     proof::Proof *p, EqSubstMap &map)
{
    std::vector<TheoryLit> lits = dynamic_cast<FpBvProof *>(p) ? static_cast<FpBvProof *>(p)->literals
                                                               : interval_proof_literals(p);
    if (auto parts = split_at_middle_term(*term_manager, classifier, lits, map); parts.first) {
        return parts;
    }
    SplitHalves halves = replace_split_equalities(*term_manager, lits, map);
    if (!halves.divided) {
        p->ref();
        return {p, nullptr};
    }
    return {new FpBvProof(std::move(halves.literals)), nullptr};
}

void FpAcdclSolver::new_interface_term(Term *) { unimplemented_error(); }
void FpAcdclSolver::set_combination(FpBvCombination *) { unimplemented_error(); }
void FpAcdclSolver::get_bit_values(Term *, std::vector<int> &) { unimplemented_error(); }

StatPairList FpAcdclSolver::statistics()
{
    std::ostringstream os;
    os << std::fixed << std::setprecision(3);
    StatPairList out;
    auto add = [&](const char *name, auto value) {
        os.str("");
        os << value;
        out.emplace_back(name, os.str());
    };
    add("acdcl decisions", stats_.decisions);
    add("acdcl conflicts", stats_.conflicts);
    add("acdcl propagations", stats_.propagations);
    add("acdcl learnts", stats_.learnts);
    add("acdcl restarts", stats_.restarts);
    add("interval propagation calls", stats_.propagation.calls);
    add("interval propagation attempts", stats_.propagation.attempts);
    add("interval propagations", stats_.propagation.propagations);
    add("conflict generalization calls", stats_.generalization.calls);
    add("conflict search generalization attempts", stats_.generalization.attempts);
    add("conflict search generalizations", stats_.generalization.successes);
    add("conflict syntactic generalizations", stats_.generalization.widened);
    add("conflict generalization time", stats_.generalization.seconds);
    return out;
}

ProofNode *FpAcdclSolver::export_proof(ProofManager &pm, proof::Proof *root)
{
    TermManager &tm = *term_manager;
    auto leaf_of = [&](std::uintptr_t lit) {
        Term *atom = reinterpret_cast<Term *>(lit & ~std::uintptr_t(1));
        return pm.make_term((lit & 1) ? tm.make_not(atom) : atom);
    };
    std::vector<proof::Proof *> stack{root};
    while (!stack.empty()) {
        proof::Proof *n = stack.back();
        if (!n) {
            break;
        }
        if (pm.find(n)) {
            stack.pop_back();
            continue;
        }
        ProofNode *made = nullptr;
        if (auto *h = dynamic_cast<FpIntervalHyp *>(n)) {
            made = pm.make_rule("fp-hyp", {leaf_of(h->literal)});
        } else if (auto *l = dynamic_cast<FpIntervalLemma *>(n)) {
            std::vector<ProofNode *> kids;
            for (const BoundLiteral &b : l->literals) {
                kids.push_back(leaf_of(bound_literal_to_term(b, tm)));
            }
            made = pm.make_rule("fp-icp-lemma", kids);
        } else if (auto *r = dynamic_cast<FpIntervalRes *>(n)) {
            bool ready = true;
            std::vector<ProofNode *> kids;
            ProofNode *p = pm.find(r->premise);
            if (!p) {
                stack.push_back(r->premise);
                ready = false;
            }
            kids.push_back(p);
            for (const ResolutionStep &s : r->steps) {
                ProofNode *q = pm.find(s.proof);
                if (!q) {
                    stack.push_back(s.proof);
                    ready = false;
                }
                kids.push_back(leaf_of(bound_literal_to_term(s.pivot, tm)));
                kids.push_back(q);
            }
            if (!ready) {
                continue;
            }
            made = pm.make_rule("fp-acdcl-res", kids);
        } else if (auto *rl = dynamic_cast<FpRoundingLemma *>(n)) {
            made = pm.make_rule("fp-rounding-lemma", {pm.make_term(rl->formula)});
        } else if (auto *sr = dynamic_cast<FpIntervalSymbolicRounding *>(n)) {
            ProofNode *p = pm.find(sr->premise);
            if (!p) {
                stack.push_back(sr->premise);
                continue;
            }
            std::vector<ProofNode *> kids{p};
            for (Term *t : sr->terms) {
                kids.push_back(pm.make_term(t));
            }
            made = pm.make_rule("fp-rounding-proof", kids);
        } else if (dynamic_cast<FpRoundingEqProof *>(n)) {
            made = pm.make_rule("fp-rounding-eqproof", {});
        } else if (auto *c = dynamic_cast<FpLiteralsProof *>(n)) {
            std::vector<ProofNode *> kids;
            for (TheoryLit l : c->literals) {
                kids.push_back(leaf_of(l));
            }
            made = pm.make_rule(dynamic_cast<FpOrderProof *>(n)     ? "fp-order-conflict"
                                : dynamic_cast<FpDerivedProof *>(n) ? "fp-derived-conflict"
                                                                    : "fp-value-set-conflict",
                                kids);
        } else {
            break;
        }
        stack.pop_back();
        pm.record(n, made);
    }
    return pm.find(root);
}

} // namespace qsol::fp
