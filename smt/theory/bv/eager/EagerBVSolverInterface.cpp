// The eager bit-vector solver and its clause sink into the main engine.
#include "smt/theory/bv/eager/EagerBVSolverInterface.h"

#include "smt/theory/InterfaceEq.h"

namespace qsol::bv::eager {

bool EagerClauseSink::atom_literal(Term *atom, BitLit &out)
{
    if (!map_atoms_) {
        return false;
    }
    int v = -1;
    engine_->var_of_term(atom, v);
    // Engine variables start at 0 while bit literals 0, 1 and -1 are taken, so variable 0 becomes
    // literal 2.
    out = v + 2;
    return true;
}

void EagerClauseSink::add_clause()
{
    // A false result means the clause holds a true literal and is already satisfied, so nothing
    // reaches the engine.
    if (take_buffer(scratch_)) {
        engine_->add_clause(scratch_, false, true);
    }
    scratch_.clear();
}

int EagerClauseSink::variable_value(int var, bool from_model) const
{
    // The model is read on request and also whenever the engine has a preprocessor. Otherwise the
    // current assignment is read, and a variable index the engine does not have yet counts as
    // undefined instead of being looked up.
    lbool v = from_model || engine_->preprocessor() ? engine_->model_value(var)
              : var < engine_->num_vars()           ? engine_->value_of_var(var)
                                                    : l_Undef;
    return lbool_undef(v) ? -1 : v == l_True ? 1 : 0;
}

// The values of bits and conditions in the main engine.
class EagerBVSolverInterface::Values : public BitValues {
public:
    Values(EagerClauseSink &sink, bool from_model) : sink_(sink), from_model_(from_model) {}
    int literal_value(BitLit l) override
    {
        int v = sink_.variable_value((l < 0 ? -l : l) - 2, from_model_);
        // An unknown value stays -1 for either sign; only 0 and 1 are flipped. For l = -6 the
        // variable is 4, and its value 1 gives 0.
        return v < 0 ? v : l < 0 ? 1 - v : v;
    }
    int atom_value(Term *t) override
    {
        int var = sink_.engine()->find_var_of_term(t);
        return var < 0 ? -1 : sink_.variable_value(var, from_model_);
    }

private:
    EagerClauseSink &sink_;
    bool from_model_;
};

EagerBVSolverInterface::EagerBVSolverInterface(BvConfig *options, TermManager *tm, DpllSolver *main_dpll)
    : TheorySolver(tm), options_(options), main_dpll_(main_dpll),
      clausifier_(make_word_clausifier(tm, options->bit_blast_mode)), sink_(main_dpll), folder_(*tm)
{
}

EagerBVSolverInterface::~EagerBVSolverInterface()
{
    // The map owns its cloned equalities, and so does the pending conflict, so both must be
    // disposed here.
    for (auto &e : eq_reasons_) {
        e.second->dispose();
    }
    drop_pending_conflict();
}

void EagerBVSolverInterface::set_logger(LogStream *logger)
{
    TheorySolver::set_logger(logger);
    if (logger) {
        clausifier_->set_logger(logger);
    }
}

void EagerBVSolverInterface::set_termination_test(TerminationTest *test) { clausifier_->set_termination_test(test); }

bool EagerBVSolverInterface::takes_atom(TermManager &tm, Term *atom)
{
    SymbolTag tag = tm.get_decl_tag(atom->get_decl());
    if (tag == EQ) {
        // Testing the first argument's type is enough, as both sides of an equality have the same
        // type.
        return atom->get_arity() == 2 && tm.is_bv_type(atom->get_arg(0)->get_type());
    }
    return tag == BV_ULT || tag == BV_SLT || tag == BV_ULE || tag == BV_SLE;
}

TellAtomResult EagerBVSolverInterface::tell_atom(Term *atom)
{
    if (!takes_atom(*term_manager, atom)) {
        return {false, false};
    }
    // Recorded even if the atom already has bits, because add_interface_term uses it to tie the
    // interface flag to the atom told last.
    last_told_atom_ = atom;
    if (!clausifier_->has_bits(atom)) {
        BitLit b = clausifier_->clausify(atom, sink_);
        // A constant bit means the atom has the same value under every assignment. It is queued as
        // a one-literal lemma, negated when the bit is false, for get_lemmas to hand out.
        if (b == LIT_FALSE) {
            lemma_queue_.push_back(make_theory_lit(atom, true));
        } else if (b == LIT_TRUE) {
            lemma_queue_.push_back(make_theory_lit(atom, false));
        }
        std::vector<Term *> fp;
        if (combination_ && clausifier_->take_fp_variables(fp)) {
            for (Term *v : fp) {
                // The combination hears of the variable before its bits are bound, since
                // bind_interface_bits asks it for the bit atoms.
                combination_->tell_interface_term(v);
                bind_interface_bits(v);
            }
        }
    }
    return {true, true};
}

void EagerBVSolverInterface::retract_atom(Term *atom)
{
    if (clausifier_->has_bits(atom)) {
        // This also forgets the terms blasted after the atom, so atoms have to be retracted newest
        // first.
        clausifier_->retract_to(atom);
    }
    last_told_atom_ = nullptr;
    // The flag goes away with the atom under which it was raised, and assume_equality then ignores
    // equalities until another interface term is added.
    if (atom == interface_flag_atom_) {
        interface_flag_ = false;
        interface_flag_atom_ = nullptr;
    }
}

void EagerBVSolverInterface::drop_pending_conflict()
{
    if (pending_conflict_) {
        pending_conflict_->dispose();
        pending_conflict_ = nullptr;
    }
    pending_conflict_lit_ = 0;
}

void EagerBVSolverInterface::cancel_until(unsigned level)
{
    // Only a real step back invalidates the queue; moving to the same or a higher level just
    // records it.
    if (level < level_) {
        for (TheoryLit g : implied_queue_) {
            auto it = eq_reasons_.find(theory_lit_atom(g));
            // The reason may be gone already, so the lookup is tested before the owned clone is
            // disposed.
            if (it != eq_reasons_.end()) {
                it->second->dispose();
                eq_reasons_.erase(it);
            }
        }
        implied_queue_.clear();
        drop_pending_conflict();
    }
    level_ = level;
}

bool EagerBVSolverInterface::assume_equality(const TheoryEq &eq)
{
    // Equalities matter only once an interface term has bits; until then, and for other types,
    // they are accepted without any work.
    if (!interface_flag_ || !term_manager->is_bv_type(eq.lhs()->get_type())) {
        return true;
    }
    // Settles an earlier conflict first: one that still holds stops here, and a stale one is
    // dropped before a new one can be stored.
    if (!check(false)) {
        return false;
    }
    Term *simplified = term_manager->make_equal(eq.lhs(), eq.rhs());
    // Comparing pointers suffices because the term manager keeps one term for true and one for
    // false.
    if (simplified == term_manager->make_true()) {
        lemma_queue_.push_back(make_theory_lit(make_equal_with_hook(*term_manager, eq.lhs(), eq.rhs()), false));
        return true;
    }
    if (simplified == term_manager->make_false()) {
        // With pending_conflict_lit_ left at 0 the conflict depends on no engine literal, so check
        // reports it without looking at the assignment.
        drop_pending_conflict();
        pending_conflict_ = eq.clone();
        return false;
    }
    Term *e = make_equal_with_hook(*term_manager, eq.lhs(), eq.rhs());
    auto found = eq_constants_.find(e);
    Term *g = found == eq_constants_.end() ? nullptr : found->second;
    // The Boolean constant g stands for the equality e and is reused for later calls. It is
    // encoded again if the engine has no variable for it any more, while the term itself is kept.
    if (!g || main_dpll_->find_var_of_term(g) < 0) {
        if (!g) {
            g = term_manager->make_constant(term_manager->make_fresh_symbol(
                ".bvteq" + std::to_string(e->get_id()), term_manager->get_bool_type()));
            eq_constants_[e] = g;
        }
        BitLit gl = LIT_NONE;
        sink_.atom_literal(g, gl);
        // Engine calls take the variable, hence gl - 2. Freezing comes before the encoding, so
        // that the variable is protected by the time clauses mention it.
        main_dpll_->set_frozen(gl - 2, true);
        if (!clausifier_->encode_equality(gl, eq.lhs(), eq.rhs(), sink_)) {
            drop_pending_conflict();
            pending_conflict_ = eq.clone();
            return false;
        }
        // The search need not branch on g: its value follows from the bits or from next_implied.
        main_dpll_->set_decision_var(gl - 2, false);
    }
    const int var = main_dpll_->find_var_of_term(g);
    // The bits already rule the equality out. The conflict is stored together with g but true is
    // returned, and the next check reports it if g is still false then.
    if (main_dpll_->value_of_var(var) == l_False) {
        drop_pending_conflict();
        pending_conflict_ = eq.clone();
        pending_conflict_lit_ = make_theory_lit(g, false);
        return true;
    }
    auto reason = eq_reasons_.find(g);
    if (reason != eq_reasons_.end()) {
        // queued already: the newer equality becomes its reason, and the
        // queue keeps one copy, so the reason is never lost
        reason->second->dispose();
        reason->second = eq.clone();
        return true;
    }
    // The clone belongs to the map until next_implied takes it or cancel_until disposes it. The
    // queue holds only the literal, so both entries have to be made together.
    eq_reasons_[g] = eq.clone();
    implied_queue_.push_back(make_theory_lit(g, false));
    return true;
}

bool EagerBVSolverInterface::check(bool)
{
    if (!pending_conflict_) {
        return true;
    }
    // Zero marks a conflict that needs no literal of the engine and so cannot go stale through a
    // changed assignment.
    if (pending_conflict_lit_ == 0) {
        return false;
    }
    int var = main_dpll_->find_var_of_term(theory_lit_atom(pending_conflict_lit_));
    // A conflict over g lasts only while g is false. If backtracking has unassigned it, the
    // conflict is dropped and the check passes.
    if (var >= 0 && main_dpll_->value_of_var(var) == l_False) {
        return false;
    }
    drop_pending_conflict();
    return true;
}

void EagerBVSolverInterface::get_conflict(std::vector<TheoryLit> &out)
{
    out.clear();
    if (pending_conflict_) {
        pending_conflict_->explain(out);
    }
    if (pending_conflict_lit_ != 0) {
        // The stored literal is g itself, which is false in the engine. Flipping the low bit gives
        // its negation, so the conflict reads: the equality's explanation together with not g.
        out.push_back(pending_conflict_lit_ ^ 1);
    }
    // The conflict can be fetched once; another call without a new conflict returns an empty list.
    drop_pending_conflict();
}

TheoryLit EagerBVSolverInterface::next_implied()
{
    while (!implied_queue_.empty()) {
        TheoryLit g = implied_queue_.front();
        implied_queue_.pop_front();
        auto reason = eq_reasons_.find(theory_lit_atom(g));
        // An entry without a reason can no longer be explained, so it is skipped.
        if (reason == eq_reasons_.end()) {
            continue;
        }
        TheoryEq *eq = reason->second;
        // From here eq is owned locally, so each path below must either store it or dispose it.
        eq_reasons_.erase(reason);
        std::vector<TheoryLit> &expl = explanations_[g];
        expl.clear();
        int var = main_dpll_->find_var_of_term(theory_lit_atom(g));
        // The literal may have become false while it waited in the queue. It then turns into a
        // conflict, and 0 tells the caller that nothing is implied.
        if (var >= 0 && main_dpll_->value_of_var(var) == l_False) {
            // A pending conflict that already has a literal is kept and the new equality disposed;
            // otherwise the new one replaces whatever was stored.
            if (pending_conflict_lit_ == 0) {
                drop_pending_conflict();
                pending_conflict_ = eq;
                pending_conflict_lit_ = g;
            } else {
                eq->dispose();
            }
            return 0;
        }
        // The explanation is worked out now and saved in explanations_, because the equality is
        // disposed before explain can be called for g.
        eq->explain(expl);
        eq->dispose();
        return g;
    }
    return 0;
}

bool EagerBVSolverInterface::explain(TheoryLit lit, bool required, std::vector<TheoryLit> &out)
{
    // An optional request may be turned down under this option. The saved explanation stays in
    // place, so a later required request still finds it.
    if (!required && options_->delay_propagated_eqs) {
        return false;
    }
    auto it = explanations_.find(lit);
    if (it == explanations_.end()) {
        return false;
    }
    // The explanation is moved out and erased, so it can be fetched only once for each time the
    // literal is implied.
    out = std::move(it->second);
    explanations_.erase(it);
    return true;
}

LemmaDescriptor EagerBVSolverInterface::get_lemmas(std::vector<TheoryLit> &out)
{
    out.clear();
    // Callers may ask only while a lemma is queued. Each call takes the oldest one and returns it
    // as a single literal.
    if (lemma_queue_.empty()) {
        throw error("no pending lemma");
    }
    TheoryLit l = lemma_queue_.front();
    lemma_queue_.pop_front();
    out.push_back(l);
    LemmaDescriptor d;
    d.handle = 0;
    d.flags = LEMMA_GHOST;
    d.related_term = nullptr;
    return d;
}

// The solver's lemmas are valid by themselves (an atom whose bits are
// constant, an equality the term manager folds to true): a theory lemma
// without further justification, enough for proof-based unsat cores.
proof::Proof *EagerBVSolverInterface::lemma_proof(std::int32_t) { return new proof::Proof(); }

// A conflict or an implication over an interface equality is the equality's
// explanation against (or for) the literal that names it, whose bits the
// encoding clauses tie to the equality: again a theory lemma by itself.
proof::Proof *EagerBVSolverInterface::conflict_proof() { return new proof::Proof(); }

proof::Proof *EagerBVSolverInterface::explanation_proof(TheoryLit) { return new proof::Proof(); }

void EagerBVSolverInterface::compute_model() { main_dpll_->store_model(); }

void EagerBVSolverInterface::build_abstract_model()
{
    // the values compared at a complete assignment are the assignment's:
    // the saved model may be that of an earlier search
    main_dpll_->store_model();
}

Term *EagerBVSolverInterface::value_of(Term *t, bool from_model)
{
    Values values(sink_, from_model);
    BvValueComputer computer(term_manager, clausifier_.get(), &values, &folder_);
    return computer.compute_value(t, true);
}

Term *EagerBVSolverInterface::model_value(Term *t)
{
    Term *v = value_of(t, true);
    // A result that did not reduce to a numeral is reported as null, so callers never take a
    // partly evaluated term for a value.
    return v && term_manager->term_is_number(v->get_decl()) ? v : nullptr;
}

bool EagerBVSolverInterface::model_equal(Term *a, Term *b)
{
    Term *va = value_of(a, false);
    // Works on the current assignment rather than asking for the saved model. Numerals are
    // compared by pointer, as equal ones are the same term, and a side without a numeral value
    // makes the answer false.
    return va && term_manager->term_is_number(va->get_decl()) && va == value_of(b, false);
}

int EagerBVSolverInterface::value_level(Term *t)
{
    BitVec bits;
    if (!term_manager->is_bv_type(t->get_type()) || !clausifier_->get_bits(t, bits)) {
        return -1;
    }
    int level = 0;
    for (BitLit l : bits) {
        // Constants have no variable behind them, since 1 - 2 would be index -1. They hold from
        // the start and leave the level at 0.
        if (l != LIT_TRUE && l != LIT_FALSE && l != LIT_NONE) {
            // The value is complete only when its last bit is set, so the highest level counts:
            // bits at levels 0, 3 and 1 give 3.
            level = std::max(level, main_dpll_->level_of((l < 0 ? -l : l) - 2));
        }
    }
    return level;
}

bool EagerBVSolverInterface::detect_alien(Term *t)
{
    TermManager &tm = *term_manager;
    SymbolTag tag = tm.get_decl_tag(t->get_decl());
    if (tag == EQ) {
        // An equality is alien as soon as either side is.
        return detect_alien(t->get_arg(0)) || detect_alien(t->get_arg(1));
    }
    // The range test depends on the order of the tags: whatever lies between BV_CONCAT and BV_SEXT
    // counts as an operator of this theory.
    if ((tag >= BV_CONCAT && tag <= BV_SEXT) || tag == FP_TO_BV || tag == FP_AS_IEEEBV || tag == INT_TO_BV) {
        return false;
    }
    // Of the remaining terms only bit-vector constants, if-then-else terms and numerals belong
    // here.
    return !(tm.is_bv_type(t->get_type()) && (tm.is_constant_decl(t->get_decl()) ||
                                              tm.is_term_ite_decl(t->get_decl()) ||
                                              tm.term_is_number(t->get_decl())));
}

void EagerBVSolverInterface::add_interface_term(Term *t)
{
    if (!term_manager->is_bv_type(t->get_type())) {
        return;
    }
    clausifier_->ensure_clausified(t, sink_);
    // Only the first interface term records an atom; later ones leave it alone, so the flag lasts
    // until that first atom is retracted.
    if (!interface_flag_) {
        interface_flag_ = true;
        interface_flag_atom_ = last_told_atom_;
    }
}

void EagerBVSolverInterface::set_combination(FpBvCombination *c)
{
    combination_ = c;
    clausifier_->set_fp_mode(true);
}

void EagerBVSolverInterface::new_interface_term(Term *t)
{
    // Bits must exist before the binding, because copy_bits reads them without a test.
    clausifier_->ensure_clausified(t, sink_);
    bind_interface_bits(t);
    std::vector<Term *> fp;
    if (combination_ && clausifier_->take_fp_variables(fp)) {
        for (Term *v : fp) {
            combination_->tell_interface_term(v);
            bind_interface_bits(v);
        }
    }
}

void EagerBVSolverInterface::get_bit_values(Term *t, std::vector<int> &out)
{
    out.clear();
    if (!combination_) {
        return;
    }
    std::vector<Term *> atoms;
    combination_->get_bit_atoms(t, atoms);
    for (Term *a : atoms) {
        int var = main_dpll_->find_var_of_term(a);
        // The values follow the order of the bit atoms, with -1 for an atom that has no engine
        // variable or no value yet.
        out.push_back(var < 0 ? -1 : sink_.variable_value(var, false));
    }
}

void EagerBVSolverInterface::bind_interface_bits(Term *t)
{
    if (!combination_) {
        return;
    }
    BitVec copies;
    clausifier_->copy_bits(t, copies, sink_);
    std::vector<Term *> atoms;
    combination_->get_bit_atoms(t, atoms);
    // Pairs atoms and copies by position and stops at the shorter list.
    for (std::size_t i = 0; i < atoms.size() && i < copies.size(); ++i) {
        int var = main_dpll_->find_var_of_term(atoms[i]);
        BitLit e = var < 0 ? LIT_TRUE : var + 2;
        // The two clauses make atom and copy equal. For engine variable 3, e is 5, and they read:
        // not 5 or the copy, and 5 or not the copy.
        sink_.add_clause2(-e, copies[i]);
        sink_.add_clause2(e, -copies[i]);
    }
}

} // namespace qsol::bv::eager
