// The lemma-on-demand array solver: registration of told atoms, levels,
// queued lemmas and statistics (see LemmaGenerator.h); the check lives in
// LemmaCheck.cpp.
#include "smt/theory/arr/LemmaGenerator.h"

#include "smt/theory/arr/ArrSolverBase.h"
#include "smt/theory/arr/TermDagWalk.h"

#include <algorithm>

namespace qsol::arr {

namespace {

// Drives register_term or unregister_term over the subterms of one atom. The work is done on the
// visit with pre false; the pre visit only picks the return code, which singles out if-then-else
// terms.
struct GeneratorVisitor {
    LemmaGenerator &gen;
    TermManager &tm;
    Term *atom;
    bool registering;
    bool owned = false;
    int visit(Term *t, bool pre)
    {
        if (pre) {
            return tm.is_term_ite_decl(t->get_decl()) ? 1 : 2;
        }
        if (registering) {
            // The call stands to the left of the || so that it runs for each visited term. With
            // the operands swapped, registration would stop at the first term that sets owned.
            owned = gen.register_term(t, atom) || owned;
        } else {
            gen.unregister_term(t, atom);
        }
        return 2;
    }
};

template <class V> void erase_one(std::vector<V> &v, const V &x)
{
    // Removes one occurrence and keeps the rest in order. A value that is absent is silently
    // ignored, while a value stored twice needs two calls.
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) {
        v.erase(it);
    }
}

} // namespace

LemmaGenerator::LemmaGenerator(ArrayConfig *options, TermManager *tm, EufSolverInterface *euf)
    : options_(options), tm_(*tm), logger_(new LogStream), euf_(euf), egraph_(*tm)
{
    // the equalities of a check leave the graph with the check
    egraph_.set_readd_mode(false);
    // A missing configuration counts as the equality theory being enabled, so only an explicit
    // switch-off or a null euf leads to a private solver. From here on a non-null own_euf_ is also
    // the flag by which the other methods decide to forward atoms, levels and assignments.
    const Configuration *c = arr_configuration(options);
    if (!euf_ || (c && !c->theory.euf.enabled)) {
        own_euf_ = std::make_unique<EufSolverInterface>(&euf_config_, tm);
        euf_ = own_euf_.get();
    }
}

LemmaGenerator::~LemmaGenerator()
{
    // Members are destroyed after the destructor body, so without these resets the builder and the
    // private equality solver would outlive an owned logger.
    builder_.reset();
    own_euf_.reset();
    if (owns_logger_) {
        delete logger_;
    }
}

void LemmaGenerator::set_logger(LogStream *logger)
{
    // Only the logger made by the constructor is deleted here. One passed in stays the caller's
    // and must outlive its use by this object.
    if (owns_logger_) {
        delete logger_;
    }
    logger_ = logger;
    owns_logger_ = false;
}

LogStream &LemmaGenerator::log(int level)
{
    logger_->set_section("ARR").set_level(level);
    *logger_ << "ARR - ";
    return *logger_;
}

bool LemmaGenerator::is_array_eq(Term *t) const
{
    return tm_.is_equal_decl(t->get_decl()) && t->get_arity() == 2 && is_array(t->get_arg(0));
}

Term *LemmaGenerator::read_of(Term *a, Term *i)
{
    // The read is built anew wherever it is needed instead of being stored. unregister_term uses
    // the result as a lookup key, so the same array and index have to give the same term.
    Type *index = nullptr, *element = nullptr;
    tm_.is_array_type(a->get_type(), &index, &element);
    return tm_.make_raw_term(tm_.get_array_read_decl(index, element), {a, i});
}

Term *LemmaGenerator::witness(Term *eq, bool create)
{
    // The name is derived from the equality's id, so an equality with id 42 has the witness
    // ".array_witness42" and no table from equality to witness is needed. Without create the
    // symbol is only looked up, and null is returned when it does not exist.
    std::string name = std::string(".array_witness").append(std::to_string(eq->get_id()));
    if (!create) {
        Decl *d = tm_.get_signature().find_symbol(name.c_str());
        return d ? tm_.make_constant(d) : nullptr;
    }
    Type *index = nullptr;
    tm_.is_array_type(eq->get_arg(0)->get_type(), &index);
    return tm_.make_constant(tm_.make_symbol(name, index));
}

// --- registration

TellAtomResult LemmaGenerator::tell_atom(Term *atom)
{
    // The atom counts as owned when register_term accepts at least one of its subterms, but
    // assignments are requested in either case. A private equality solver hears only of atoms that
    // are themselves array equalities; those nested deeper are just registered by the walk.
    GeneratorVisitor v{*this, tm_, atom, true};
    TermDagWalk<GeneratorVisitor> walk(v, &tm_.term_marks());
    walk.walk(atom, true);
    told_atoms_.insert(atom);
    TellAtomResult r;
    r.owned = v.owned;
    r.wants_assignments = true;
    if (own_euf_ && is_array_eq(atom)) {
        own_euf_->tell_atom(atom);
    }
    return r;
}

void LemmaGenerator::retract_atom(Term *atom)
{
    // Undoes tell_atom in reverse order: the private equality solver lets go of the atom before
    // the walk removes its terms from the tables.
    if (own_euf_ && is_array_eq(atom)) {
        own_euf_->retract_atom(atom);
    }
    GeneratorVisitor v{*this, tm_, atom, false};
    TermDagWalk<GeneratorVisitor> walk(v, &tm_.term_marks());
    walk.walk(atom, true);
    told_atoms_.erase(atom);
}

bool LemmaGenerator::register_term(Term *t, Term *atom)
{
    // The answer says whether the term makes its atom owned. An equality or a write that is
    // already registered answers false, as its lemma was queued the first time.
    Decl *d = t->get_decl();
    if (is_array_eq(t)) {
        if (witnessed_equalities_.contains(t)) {
            return false;
        }
        witnessed_equalities_.insert(t);
        Term *w = witness(t, true);
        Term *r0 = read_of(t->get_arg(0), w), *r1 = read_of(t->get_arg(1), w);
        // Both witness reads lead back to their equality. unregister_term rebuilds the same two
        // reads to remove these entries, so the two places must change together.
        witness_of_[r1] = t;
        witness_of_[r0] = t;
        // Only the equality is queued; get_lemmas builds the clauses when the lemma is handed out.
        pending_ext_lemmas_.push_back(t);
        if (model_computer_) {
            model_computer_->add_index_term(w);
        }
        return true;
    }
    // Array constants and if-then-else terms of array type are claimed without any bookkeeping, so
    // unregister_term has no case for them.
    if ((tm_.is_constant_decl(d) || tm_.is_term_ite_decl(d)) && is_array(t)) {
        return true;
    }
    if (tm_.is_array_write_decl(d)) {
        auto ins = store_atoms_.insert(t);
        // every atom that holds the write keeps it registered
        ins.node->second.push_back(atom);
        if (!ins.inserted) {
            return false;
        }
        Term *a = t->get_arg(0), *i = t->get_arg(1);
        // Files the write under the array it updates: write(a, i, v) is found under a. The lemma
        // and the index term follow on the first registration only.
        stores_on_[a].push_back(t);
        pending_write_lemmas_.push_back(t);
        if (model_computer_) {
            model_computer_->add_index_term(i);
        }
        return true;
    }
    if (tm_.is_array_read_decl(d)) {
        auto ins = atoms_of_read_.insert(t);
        if (ins.inserted && model_computer_) {
            model_computer_->add_index_term(t->get_arg(1));
        }
        std::vector<Term *> &atoms = ins.node->second;
        // An atom is listed once per read, so the single erase_one in unregister_term is enough to
        // remove it.
        if (std::find(atoms.begin(), atoms.end(), atom) == atoms.end()) {
            atoms.push_back(atom);
        }
        return true;
    }
    if (tm_.is_array_const_decl(d)) {
        ++const_refs_[t];
        return true;
    }
    if (t->get_arity() > 0 && tm_.is_uf_decl(d)) {
        // the equality of two arrays at one position of one function is
        // decided through its extensionality lemma, which makes it an atom
        bool any = false;
        for (unsigned p = 0; p < t->get_arity(); ++p) {
            Term *x = t->get_arg(p);
            if (!is_array(x)) {
                continue;
            }
            any = true;
            // The key packs function id and argument position: id 5 and position 1 give 5 * 65536
            // + 1 = 327681. Positions must stay below 65536 or the keys of different functions
            // would mix.
            std::vector<Term *> &seen = uf_array_args_[(std::uint64_t(d->id) << 16) | p];
            if (std::find(seen.begin(), seen.end(), x) != seen.end()) {
                continue;
            }
            // A new array is paired with each array seen earlier at this position, so a third one
            // adds two equalities and n arrays add up to n(n-1)/2. The nested register_term call
            // returns from its equality case, which leaves uf_array_args_ alone, so the reference
            // seen stays usable during the loop.
            for (Term *y : seen) {
                Term *eq = tm_.make_equal(x, y);
                // make_equal may fold to something that is not an equality, and such a result
                // needs no witness.
                if (is_array_eq(eq)) {
                    register_term(eq, atom);
                }
            }
            seen.push_back(x);
        }
        return any;
    }
    return false;
}

void LemmaGenerator::unregister_term(Term *t, Term *atom)
{
    Decl *d = t->get_decl();
    if (is_array_eq(t) && witnessed_equalities_.contains(t)) {
        // Looks the witness up without creating it, so that a retraction adds no new symbol to the
        // signature.
        if (Term *w = witness(t, false)) {
            witness_of_.erase(read_of(t->get_arg(1), w));
            witness_of_.erase(read_of(t->get_arg(0), w));
        }
        witnessed_equalities_.erase(t);
        return;
    }
    if (tm_.is_array_write_decl(d)) {
        auto it = store_atoms_.find(t);
        if (it == store_atoms_.end()) {
            return;
        }
        erase_one(it->second, atom);
        // Another atom still holds the write, so its place in stores_on_ must stay. A lemma still
        // waiting for a removed write is not taken out here; pop_backtrack_point filters the
        // queue.
        if (!it->second.empty()) {
            return;
        }
        store_atoms_.erase(it);
        auto so = stores_on_.find(t->get_arg(0));
        if (so != stores_on_.end()) {
            erase_one(so->second, t);
            if (so->second.empty()) {
                stores_on_.erase(so);
            }
        }
        return;
    }
    if (tm_.is_array_read_decl(d)) {
        auto it = atoms_of_read_.find(t);
        if (it != atoms_of_read_.end()) {
            erase_one(it->second, atom);
            if (it->second.empty()) {
                atoms_of_read_.erase(it);
            }
        }
        return;
    }
    if (tm_.is_array_const_decl(d)) {
        auto it = const_refs_.find(t);
        if (it != const_refs_.end() && --it->second <= 0) {
            const_refs_.erase(it);
        }
    }
}

// --- levels

void LemmaGenerator::new_level()
{
    // A 0 on the trail marks the start of a level, which means no literal may have the value 0.
    trail_.push_back(0);
    ++level_count_;
    if (own_euf_) {
        own_euf_->new_level();
    }
}

void LemmaGenerator::cancel_until(unsigned level)
{
    lemma_.clear();
    if (own_euf_) {
        own_euf_->cancel_until(level);
    }
    // With the trail a, 0, b, 0, c and two levels, cancel_until(1) pops c and its marker and
    // leaves a, 0, b. A level at or above the current count changes nothing on the trail.
    while (level < level_count_) {
        while (!trail_.empty() && trail_.back() != 0) {
            trail_.pop_back();
        }
        if (!trail_.empty()) {
            trail_.pop_back();
        }
        --level_count_;
    }
}

void LemmaGenerator::push_backtrack_point()
{
    // No snapshot of the tables is taken: registrations are undone by retract_atom, and
    // pop_backtrack_point then filters the queues by what is still registered.
    if (own_euf_) {
        own_euf_->push_backtrack_point();
    }
}

bool LemmaGenerator::still_registered(int kind, Term *source) const
{
    // Refinements have no source and fall to the default, so they count as not registered.
    switch (kind) {
    case WRITE_KIND:
        return store_atoms_.contains(source);
    case EXT_KIND:
        return witnessed_equalities_.contains(source);
    default:
        return false;
    }
}

void LemmaGenerator::pop_backtrack_point()
{
    reads_.clear();
    lemma_.clear();
    auto drop_stale = [&](std::vector<Term *> &pending, int kind) {
        for (std::size_t k = 0; k < pending.size();) {
            if (!still_registered(kind, pending[k])) {
                // The last entry fills the gap and k stays put, so the moved entry is tested too.
                // The order of the queue is not kept.
                pending[k] = pending.back();
                pending.pop_back();
            } else {
                ++k;
            }
        }
    };
    drop_stale(pending_write_lemmas_, WRITE_KIND);
    drop_stale(pending_ext_lemmas_, EXT_KIND);
    // refinements may name atoms of the popped scope; the next check makes
    // the ones still needed
    pending_refinements_.clear();
    // The remaining clauses of refinements go as well, because still_registered answers false for
    // their kind.
    std::erase_if(split_clauses_, [&](const SplitClause &c) { return !still_registered(c.kind, c.source); });
    if (own_euf_) {
        own_euf_->pop_backtrack_point();
    }
}

bool LemmaGenerator::assume_literal(TheoryLit lit)
{
    // The literal is recorded and true is returned without looking for a conflict. Only array
    // equalities reach the private equality solver, matching what tell_atom told it.
    trail_.push_back(lit);
    if (own_euf_ && is_array_eq(theory_lit_atom(lit))) {
        own_euf_->assume_literal(lit);
    }
    return true;
}

// --- lemmas

bool LemmaGenerator::has_pending() const
{
    return !split_clauses_.empty() || !pending_refinements_.empty() || !pending_write_lemmas_.empty() ||
           !pending_ext_lemmas_.empty();
}

// For w = write(a, i, v) the lemma is read(w, i) = v. With Boolean elements it becomes two
// clauses, (not r or v) and (r or not v) for r = read(w, i); if v is the constant true, the first
// folds away and the second shrinks to r.
std::vector<std::vector<TheoryLit>> LemmaGenerator::write_lemma_clauses(Term *w)
{
    // a read at the written index gives the written value
    return lemma_clauses(tm_, {equality_part(tm_, read_of(w, w->get_arg(1)), w->get_arg(2), false)});
}

std::vector<std::vector<TheoryLit>> LemmaGenerator::ext_lemma_clauses(Term *eq)
{
    // if the arrays differ, they differ at the witness index
    Term *w = witness(eq, true);
    // With Boolean elements the negated equality splits, giving (r1 or r0 or eq) and (not r1 or
    // not r0 or eq). Both clauses are needed to force eq when the two reads agree.
    Term *r0 = read_of(eq->get_arg(0), w), *r1 = read_of(eq->get_arg(1), w);
    return lemma_clauses(tm_, {equality_part(tm_, r1, r0, true), {eq, nullptr, false}});
}

void LemmaGenerator::hand_out(int kind, Term *source, std::vector<std::vector<TheoryLit>> clauses,
                              std::vector<TheoryLit> &out)
{
    // a lemma that folds to true still goes out, as the clause naming true
    if (clauses.empty()) {
        // This also keeps out non-empty, which the logging in get_lemmas relies on when it takes
        // out.front().
        clauses.push_back({make_theory_lit(tm_.make_true(), false)});
    }
    out = std::move(clauses.front());
    for (std::size_t k = 1; k < clauses.size(); ++k) {
        // The remaining clauses keep kind and source, so that pop_backtrack_point can drop them
        // with their term and get_lemmas can give them a handle.
        split_clauses_.push_back({kind, source, std::move(clauses[k])});
    }
}

LemmaDescriptor LemmaGenerator::get_lemmas(std::vector<TheoryLit> &out)
{
    // Each call hands out one clause, so callers repeat it while has_pending is true. Leftover
    // clauses go first, then write lemmas, extensionality lemmas and refinements; with nothing
    // waiting it throws.
    out.clear();
    const std::uint32_t id = next_lemma_id_++;
    const bool logging = logger_->verbosity >= 4;
    if (!split_clauses_.empty()) {
        SplitClause c = std::move(split_clauses_.front());
        split_clauses_.pop_front();
        out = std::move(c.clause);
        // Refinements get no entry in handed_out_, so retract_lemma ignores their handles.
        if (c.kind != REFINEMENT_KIND) {
            // Each clause of a split lemma has its own handle leading to the same source.
            // Retracting any of them queues the whole lemma again, not just that clause.
            handed_out_[id] = {c.kind, c.source};
        }
        if (logging) {
            log(4) << "Generate Lemma Clause: ";
            logger_->write_literals(tm_, out) << " ..";
            logger_->endl();
        }
    } else if (!pending_write_lemmas_.empty()) {
        Term *w = pending_write_lemmas_.back();
        pending_write_lemmas_.pop_back();
        hand_out(WRITE_KIND, w, write_lemma_clauses(w), out);
        ++write_lemmas_;
        handed_out_[id] = {WRITE_KIND, w};
        if (logging) {
            log(4) << "Generate Write Lemma: ";
            logger_->write_literals(tm_, out) << " ==> " << theory_lit_atom(out.front())->get_id() << " ..";
            logger_->endl();
        }
    } else if (!pending_ext_lemmas_.empty()) {
        Term *t = pending_ext_lemmas_.back();
        pending_ext_lemmas_.pop_back();
        hand_out(EXT_KIND, t, ext_lemma_clauses(t), out);
        ++ext_lemmas_;
        handed_out_[id] = {EXT_KIND, t};
        if (logging) {
            log(4) << "Generate Ext Lemm: ";
            logger_->write_literals(tm_, out) << " ==> " << theory_lit_atom(out.front())->get_id() << ", "
                                              << t->get_id() << " ..";
            logger_->endl();
        }
    } else if (!pending_refinements_.empty()) {
        out = std::move(pending_refinements_.front());
        pending_refinements_.pop_front();
        ++refinement_lemmas_;
        if (logging) {
            log(4) << "Generate Refinement Lemma: ";
            logger_->write_literals(tm_, out) << " ..";
            logger_->endl();
        }
    } else {
        throw TheorySolver::error("no pending array lemma");
    }
    return {static_cast<std::int32_t>(id), LEMMA_GHOST, nullptr};
}

void LemmaGenerator::retract_lemma(std::int32_t handle)
{
    auto it = handed_out_.find(static_cast<std::uint32_t>(handle));
    if (it == handed_out_.end()) {
        return;
    }
    // The pair is copied out because the next line erases the entry it comes from.
    auto [kind, t] = it->second;
    handed_out_.erase(it);
    if (still_registered(kind, t)) {
        (kind == WRITE_KIND ? pending_write_lemmas_ : pending_ext_lemmas_).push_back(t);
    }
}

void LemmaGenerator::compute_model()
{
    // Without a builder this does nothing, and model_value answers null.
    if (builder_) {
        builder_->build();
    }
}

StatPairList LemmaGenerator::statistics() const
{
    // The write and extensionality counters rise once per lemma, not per clause: leftover clauses
    // from split_clauses_ add nothing, while a lemma queued again by retract_lemma is counted
    // again.
    return {{"write lemmas added", std::to_string(write_lemmas_)},
            {"ext lemmas added", std::to_string(ext_lemmas_)},
            {"refinement lemmas added", std::to_string(refinement_lemmas_)},
            {"euf conflicts", std::to_string(euf_conflicts_)}};
}

} // namespace qsol::arr
