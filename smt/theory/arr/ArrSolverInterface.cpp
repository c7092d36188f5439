// The array theory solver: the engine chosen by the mode, atoms, checks and
// the lemma bookkeeping of the default mode (see ArrSolverInterface.h); the
// lemma makers live in ArrLemmas.cpp.
#include "smt/theory/arr/ArrSolverInterface.h"

#include <iostream>

namespace qsol {

// Exactly one of the two engines exists for the life of the object: the lemma generator in mode 1,
// the core in every other mode. The other methods choose by testing which pointer is set, so both
// must never be set or empty together. The mode is read once, here.
ArrSolverInterface::ArrSolverInterface(ArrayConfig *options, TermManager *tm, EufSolverInterface *euf)
    : ArrSolverBase(options, 3, 4, 6, 9, 10), TheorySolver(tm), mode_(options->mode)
{
    if (mode_ != 1) {
        core_ = std::make_unique<arr::Solver>(options, tm, &euf->egraph());
        core_->set_logger(logger);
    } else {
        generator_ = std::make_unique<arr::LemmaGenerator>(options, tm, euf);
        generator_->set_logger(logger);
    }
}

// The engines go first, while the options pointer and the other members are still in place.
ArrSolverInterface::~ArrSolverInterface()
{
    core_.reset();
    generator_.reset();
}

// The generator gets the model computer unconditionally. The core gets it only when the
// configuration behind the options asks for models; for options outside a configuration the call
// has no effect.
void ArrSolverInterface::set_model_computer(arr::ModelComputer *mc)
{
    if (generator_) {
        generator_->set_model_computer(mc);
        return;
    }
    const Configuration *c = arr::arr_configuration(options_);
    if (c && c->model_generation) {
        core_->set_model_computer(mc);
    }
}

// The engine is given the base's logger field and not the argument, so the base call has to come
// first.
void ArrSolverInterface::set_logger(LogStream *l)
{
    TheorySolver::set_logger(l);
    if (core_) {
        core_->set_logger(logger);
    } else {
        generator_->set_logger(logger);
    }
}

void ArrSolverInterface::set_termination_test(TerminationTest *test)
{
    TheorySolver::set_termination_test(test);
    if (core_) {
        core_->set_termination_test(test);
    } else {
        generator_->set_termination_test(test);
    }
}

// The two answers are independent: owned says that the atom is an equality between arrays,
// wants_assignments that its truth value matters here. An atom may get the second without the
// first, such as the equality of a write lemma.
TellAtomResult ArrSolverInterface::tell_atom(Term *atom)
{
    if (generator_) {
        return generator_->tell_atom(atom);
    }
    TellAtomResult r;
    r.owned = term_manager->is_equal_decl(atom->get_decl()) && atom->get_arity() == 2 &&
              term_manager->is_array_type(atom->get_arg(0)->get_type());
    // A lemma atom is accepted before the core is asked, so the core does not hear of it.
    r.wants_assignments = lemma_atoms_.contains(atom) || core_->tell_atom(atom);
    if (r.wants_assignments) {
        told_atoms_.insert(atom);
    }
    if (logs(log_level(0))) {
        log(log_level(0)) << "tell_atom: ";
        logger->write_term(*term_manager, atom) << ": " << (r.owned ? "owned" : "pass")
                                                << (r.wants_assignments ? "/handled" : "");
        logger->endl();
    }
    return r;
}

// Undoes tell_atom(). Atoms that did not ask for assignments were not remembered and are skipped,
// and a lemma atom is not removed from the core, which was not told of it.
void ArrSolverInterface::retract_atom(Term *atom)
{
    if (generator_) {
        generator_->retract_atom(atom);
        return;
    }
    if (!told_atoms_.contains(atom)) {
        return;
    }
    if (!lemma_atoms_.contains(atom)) {
        core_->remove_atom(atom);
    }
    told_atoms_.erase(atom);
    lemma_atoms_.erase(atom);
}

// Levels and backtrack points matter only to the generator; in the default mode these four calls
// do nothing.
void ArrSolverInterface::new_level()
{
    if (generator_) {
        generator_->new_level();
    }
}

void ArrSolverInterface::cancel_until(unsigned level)
{
    if (generator_) {
        generator_->cancel_until(level);
    }
}

void ArrSolverInterface::push_backtrack_point()
{
    if (generator_) {
        generator_->push_backtrack_point();
    }
}

void ArrSolverInterface::pop_backtrack_point()
{
    if (generator_) {
        generator_->pop_backtrack_point();
    }
}

// Answers true in both modes. The default mode does nothing with the literal, since its work is
// done in check().
bool ArrSolverInterface::assume_literal(TheoryLit lit)
{
    if (generator_) {
        generator_->assume_literal(lit);
    }
    return true;
}

// In the default mode this collects instances from the core first and then makes lemmas of them.
// The result is true even when lemmas were queued, so the caller has to ask has_pending() to learn
// whether the check added something.
bool ArrSolverInterface::check(bool approximate)
{
    if (generator_) {
        return generator_->check(approximate);
    }
    // Unless permanent instantiation is switched on, the lemmas are also marked as not permanent.
    const std::uint32_t flags = options_->permanent_lemma_inst ? LEMMA_GHOST : (LEMMA_GHOST | LEMMA_NOT_PERMANENT);
    if (approximate && !options_->check_on_approx) {
        if (logs(log_level(1))) {
            log(log_level(1)) << "check(1): true";
            logger->endl();
        }
        return true;
    }
    std::vector<arr::TermPair> writes, consts, rows;
    std::vector<arr::ExtCandidate> exts;
    std::vector<arr::DefaultCandidate> defaults;
    // With lazy lemmas the first search that finds something ends the round: if a write instance
    // turns up, the const, default, row and ext searches wait for a later check. Without it, all
    // enabled searches run.
    const bool lazy = options_->lazy_lemmas;
    bool found = false;
    if (options_->enable_wr_lemmas) {
        found = core_->find_write_instances(writes);
    }
    if (!(lazy && found)) {
        // The search stands left of the || so that it runs even when an earlier one has found
        // something.
        found = core_->find_const_instances(consts) || found;
    }
    if (!(lazy && found)) {
        found = core_->find_default_instances(defaults) || found;
    }
    if (!(lazy && found) && options_->enable_row_lemmas) {
        found = core_->find_row_instances(rows) || found;
    }
    // Extensionality is left to full checks: an approximate check never searches for it, whatever
    // the options.
    if (!(lazy && found) && !approximate && options_->enable_ext_lemmas) {
        found = core_->find_ext_instances(exts) || found;
    }
    if (found && logs(log_level(1))) {
        log(log_level(1)) << "gen(" << writes.size() << "/" << rows.size() << "/" << exts.size() << "/"
                          << consts.size() << ")";
        logger->endl();
    }
    // Candidates may all turn out true and be dropped, so growth of pending_ is what shows that
    // lemmas were really added.
    const std::size_t before = pending_.size();
    // get_lemmas() takes from the back, so this order decides what the engine sees first:
    // extensionality lemmas come out before row lemmas, and write lemmas last.
    make_write_lemmas(writes, flags);
    make_const_lemmas(consts, flags);
    make_default_lemmas(defaults, flags);
    make_row_lemmas(rows, flags);
    // The second condition keeps the retry away from rounds where no extensionality candidate was
    // found or looked for.
    if (!make_ext_lemmas(exts, flags) && !exts.empty()) {
        // every candidate was dropped (its disequality only ever holds
        // positively): the pairs of different weak groups must still get
        // theirs, or disequal arrays get one value in the model
        exts.clear();
        core_->find_ext_instances(exts, true);
        make_ext_lemmas(exts, flags);
    }
    if (pending_.size() > before) {
        core_->dump_lemmas();
        if (logs(log_level(0))) {
            const arr::Solver::Counters &c = core_->counters();
            log(log_level(0)) << "lem(" << c.write_added << "/" << c.row_added << "/" << c.ext_added << "/"
                              << c.const_added << ")";
            logger->endl();
        }
    }
    if (logs(log_level(0))) {
        log(log_level(0)) << "check(" << (approximate ? 1 : 0) << "): true";
        logger->endl();
    }
    return true;
}

void ArrSolverInterface::get_conflict(std::vector<TheoryLit> &out)
{
    if (generator_) {
        generator_->get_conflict(out);
    }
}

bool ArrSolverInterface::has_pending() { return generator_ ? generator_->has_pending() : !pending_.empty(); }

// Hands out one clause per call, the newest first, and throws when there is none, so has_pending()
// must be asked before.
LemmaDescriptor ArrSolverInterface::get_lemmas(std::vector<TheoryLit> &out)
{
    if (generator_) {
        return generator_->get_lemmas(out);
    }
    if (pending_.empty()) {
        throw error("no pending array lemma");
    }
    Pending p = std::move(pending_.back());
    pending_.pop_back();
    // Recorded only now, so a lemma can be retracted once it was handed out. Clauses of one lemma
    // share a number and write the same record again.
    lemmas_[p.record.number] = p.record;
    // The clause moves to the caller first; the copy kept for the proof below is then taken from
    // out, as p.clause is no longer usable.
    out = std::move(p.clause);
    // an extensionality lemma's witness is fresh: its proof names it
    handed_out_ = {p.record.info.handle, out, p.witness, p.owner};
    return p.record.info;
}

arr::ArrLemmaProof::~ArrLemmaProof() = default;

// The engine asks for a lemma's proof right after taking the lemma.
proof::Proof *ArrSolverInterface::lemma_proof(std::int32_t handle)
{
    // Only the last lemma handed out is kept. For any other handle, or with the generator, the
    // proof object carries no clause and no witness.
    if (generator_ || handed_out_.handle != handle) {
        return new arr::ArrLemmaProof;
    }
    return new arr::ArrLemmaProof(handed_out_.clause, handed_out_.witness, handed_out_.owner);
}

// Takes the instance out of the core's bookkeeping so that a later check can produce it again. A
// handle without a record changes no bookkeeping, which also covers a second call for the same
// lemma. Mode 1 ignores the call.
void ArrSolverInterface::retract_lemma(std::int32_t handle)
{
    if (generator_) {
        return;
    }
    auto it = lemmas_.find(static_cast<std::uint32_t>(handle));
    if (it != lemmas_.end()) {
        const arr::LemmaRecord &r = it->second;
        if (logs(log_level(1))) {
            log(log_level(1)) << "retract_lemma[" << r.number << "]: " << arr::lemma_kind_name(r.kind);
            logger->endl();
        }
        arr::TermPair p{r.info.related_term, r.second};
        arr::Solver::Counters &c = core_->counters();
        const char *line = nullptr;
        switch (r.kind) {
        case arr::WRITE_LEMMA:
            line = "rmv(1/0/0/0/0)";
            core_->erase_write_instance(p);
            ++c.write_removed;
            break;
        case arr::ROW_LEMMA:
            line = "rmv(0/1/0/0/0)";
            core_->erase_row_instance(p);
            ++c.row_removed;
            break;
        case arr::EXT_LEMMA:
            line = "rmv(0/0/1/0/0)";
            // Extensionality pairs are filed with the smaller term id first, while the record
            // keeps the order of the candidate. Ids 12 and 5 must become 5 and 12, or the entry
            // would not be found.
            if (p.second->get_id() < p.first->get_id()) {
                std::swap(p.first, p.second);
            }
            core_->erase_ext_instance(p);
            ++c.ext_removed;
            break;
        case arr::CONST_LEMMA:
            line = "rmv(0/0/0/1/0)";
            // Two sorts of lemma share this kind. A stored key marks one made from a path, which
            // is erased by that key; the rest are erased by their term pair.
            if (auto d = default_keys_.find(r.number); d != default_keys_.end()) {
                core_->erase_default_instance(d->second);
                default_keys_.erase(d);
            } else {
                core_->erase_const_instance(p);
            }
            ++c.const_removed;
            break;
        default:
            break;
        }
        if (line && logs(log_level(0))) {
            log(log_level(0)) << line;
            logger->endl();
        }
        // Comes last because r refers into this entry and is used up to here.
        lemmas_.erase(it);
    }
    core_->dump_lemmas();
}

void ArrSolverInterface::compute_model()
{
    if (generator_) {
        generator_->compute_model();
    } else {
        core_->compute_model();
    }
}

Term *ArrSolverInterface::model_value(Term *t)
{
    return generator_ ? generator_->model_value(t) : core_->model_value(t);
}

// Mode 1 has no core and answers false for every pair.
bool ArrSolverInterface::model_equal(Term *a, Term *b) { return core_ ? core_->model_equal(a, b) : false; }

bool ArrSolverInterface::detect_alien(Term *t)
{
    TermManager &tm = *term_manager;
    Decl *d = t->get_decl();
    // Equalities are judged by their sides and must be tested first: their own type is Boolean, so
    // the last line would report array equalities as alien too.
    if (tm.is_equal_decl(d)) {
        return !tm.is_array_type(t->get_arg(0)->get_type());
    }
    if (tm.is_term_ite_decl(d) || tm.is_constant_decl(d)) {
        return tm.get_type_cardinality(t->get_type(), nullptr);
    }
    // A read is never alien, even when its element type is not an array; the last line would say
    // otherwise.
    if (tm.is_array_read_decl(d) || tm.is_array_write_decl(d) || tm.is_array_const_decl(d)) {
        return false;
    }
    return !tm.is_array_type(t->get_type());
}

// The pairs for witness, nonlinear, ext_arg and foreign appear only when their option is on, so
// the length of the list varies with the configuration.
StatPairList ArrSolverInterface::statistics()
{
    if (generator_) {
        return generator_->statistics();
    }
    const arr::Solver::Counters &c = core_->counters();
    auto n = [](int v) { return std::to_string(v); };
    StatPairList out{{"write lemmas added", n(c.write_added)},     {"row lemmas added", n(c.row_added)},
                     {"ext lemmas added", n(c.ext_added)},         {"const lemmas added", n(c.const_added)},
                     {"write lemmas removed", n(c.write_removed)}, {"row lemmas removed", n(c.row_removed)},
                     {"ext lemmas removed", n(c.ext_removed)},     {"const lemmas removed", n(c.const_removed)}};
    if (options_->enable_witness) {
        out.insert(out.end(), {{"wit execs", n(c.wit_execs)}, {"wit impact", n(c.wit_impact)}});
    }
    if (options_->enable_nonlinear) {
        out.insert(out.end(), {{"nonlinear execs", n(c.nonlinear_execs)}, {"nonlinear impact", n(c.nonlinear_impact)}});
    }
    if (options_->enable_ext_arg) {
        out.insert(out.end(), {{"ext_arg execs", n(c.ext_arg_execs)}, {"ext_arg impact", n(c.ext_arg_impact)}});
    }
    if (options_->enable_foreign) {
        out.insert(out.end(), {{"foreign execs", n(c.foreign_execs)}, {"foreign impact", n(c.foreign_impact)}});
    }
    out.insert(out.end(), {{"row type 1 added", n(c.row_type1)}, {"row type 2 added", n(c.row_type2)}});
    // Asking for statistics also has a side effect: with a debug file name set, each call in the
    // default mode dumps the core's data to that file.
    if (!options_->debug_filename.empty()) {
        std::cout << "Write array data structures to file: " << options_->debug_filename << "." << std::endl;
        core_->dump_data_to_file(options_->debug_filename);
    }
    return out;
}

} // namespace qsol
