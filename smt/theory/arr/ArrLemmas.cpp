// The lemma makers of the array theory solver: each candidate instance of
// the array axioms becomes a clause with a lemma record. Lemma numbers come
// from one counter; a read-over-write or extensionality lemma takes two
// numbers (the extensionality lemma names its fresh index after the first).
// A clause that is true anyway is not queued.
#include "smt/theory/arr/ArrSolverInterface.h"

#include "smt/theory/InterfaceEq.h"

namespace qsol {

const char *arr::lemma_kind_name(unsigned kind)
{
    switch (kind) {
    case WRITE_LEMMA:
        return "WRITE LEMMA";
    case ROW_LEMMA:
        return "READ-OVER-WRITE LEMMA";
    case EXT_LEMMA:
        return "EXTENSIONALITY LEMMA";
    case CONST_LEMMA:
        return "CONST-ARRAY LEMMA";
    default:
        return "UNKNOWN LEMMA";
    }
}

// Wraps a in a read at i without simplifying it, taking the read declaration from the index and
// element types of a. So read_of(write(a, i, e), i) stays a read term and does not become e.
Term *ArrSolverInterface::read_of(Term *a, Term *i)
{
    // built as it stands: the term manager's read-over-write folding would
    // hide the read from congruence
    Type *index = nullptr, *element = nullptr;
    term_manager->is_array_type(a->get_type(), &index, &element);
    return term_manager->make_raw_term(term_manager->get_array_read_decl(index, element), {a, i});
}

// Turns one axiom instance into pending entries. The parts may expand to several clauses, and all
// of them share one number, kind and descriptor, so the counter goes up once per instance and not
// once per clause. The result is false, with nothing changed, when no clause is left.
bool ArrSolverInterface::queue_lemma(unsigned kind, std::uint32_t number, std::uint32_t flags, Term *first,
                                     Term *second, const std::vector<Part> &parts, int &counter)
{
    std::vector<std::vector<TheoryLit>> clauses = arr::lemma_clauses(*term_manager, parts);
    // The caller has taken the number by now, so a dropped instance leaves a gap in the numbering.
    if (clauses.empty()) {
        return false;
    }
    // The handle handed to the engine is the lemma number. The first term travels in the
    // descriptor and the second in the record; retract_lemma() rebuilds the instance pair from the
    // two.
    const LemmaDescriptor info{static_cast<std::int32_t>(number), flags, first};
    for (std::vector<TheoryLit> &c : clauses) {
        Pending p;
        p.clause = std::move(c);
        p.record = {number, kind, info, second};
        if (logs(log_level(1))) {
            log(log_level(1)) << "ADDING " << arr::lemma_kind_name(kind) << " ";
            logger->write_literals(*term_manager, p.clause);
            logger->endl();
        }
        pending_.push_back(std::move(p));
    }
    ++counter;
    return true;
}

// For w = write(a, i, e) this states read(w, i) = e as a unit clause. Unlike the other makers it
// returns whether there were candidates, not whether a clause was queued.
bool ArrSolverInterface::make_write_lemmas(const std::vector<arr::TermPair> &list, std::uint32_t flags)
{
    for (const arr::TermPair &c : list) {
        Term *w = c.first, *i = c.second;
        Part e = equality(read_of(w, i), w->get_arg(2), false);
        // With no second side the equality is a single atom. Noting it in lemma_atoms_ makes
        // tell_atom() ask for its assignments without passing it to the core.
        if (!e.y) {
            lemma_atoms_.insert(e.x);
        }
        queue_lemma(arr::WRITE_LEMMA, next_lemma_id_++, flags | LEMMA_GHOST, w, i, {e},
                    core_->counters().write_added);
    }
    return !list.empty();
}

// For w = write(a, i, e) and an index j the clause is i = j or read(a, j) = read(w, j).
bool ArrSolverInterface::make_row_lemmas(const std::vector<arr::TermPair> &list, std::uint32_t flags)
{
    bool any = false;
    for (const arr::TermPair &c : list) {
        Term *w = c.first, *j = c.second;
        // The lemma carries the second of its two numbers: with the counter at 7 it becomes lemma
        // 8 and the next free number is 9.
        std::uint32_t number = next_lemma_id_ + 1;
        next_lemma_id_ += 2;
        Part eq_ij = equality(w->get_arg(1), j, false);
        Part eq_rd = equality(read_of(w->get_arg(0), j), read_of(w, j), false);
        // The call stands left of the || so that it runs for every candidate; the other way round,
        // the first success would skip the rest.
        any = queue_lemma(arr::ROW_LEMMA, number, flags, w, j, {eq_ij, eq_rd}, core_->counters().row_added) || any;
    }
    return any;
}

// States a = b or read(a, k) != read(b, k) for a fresh k. In a Part, the third field set to true
// negates the equality. A false result with a non-empty list tells check() that nothing was
// queued, and check() then searches again.
bool ArrSolverInterface::make_ext_lemmas(const std::vector<arr::ExtCandidate> &list, std::uint32_t flags)
{
    bool any = false;
    for (const arr::ExtCandidate &c : list) {
        Term *a = c.a, *b = c.b;
        // An empty explanation has to be excluded here, since the loop below would leave
        // only_positive true without having looked at an atom.
        if (options_->enable_ext_polarity && polarity_checker && !c.explanation.empty()) {
            bool only_positive = true;
            for (Term *atom : c.explanation) {
                only_positive = only_positive && polarity_checker->get_polarity(atom) == 2;
            }
            if (only_positive) {
                if (logs(log_level(1))) {
                    log(log_level(1)) << "IGNORING Ext LEMMA for: ";
                    logger->write_term(*term_manager, a) << " = ";
                    logger->write_term(*term_manager, b) << ") BECAUSE ALL NEQS OCCUR ONLY POSITIVELY";
                    logger->endl();
                }
                // No lemma will stand for this pair, so its entry in the core is taken back;
                // otherwise it would stay marked as an instance already made.
                core_->erase_ext_instance({a, b});
                continue;
            }
        }
        std::uint32_t n = next_lemma_id_;
        next_lemma_id_ += 2;
        Type *index = nullptr;
        term_manager->is_array_type(a->get_type(), &index);
        Part eq_ab{term_manager->make_equal(a, b), nullptr, false};
        if (index == term_manager->get_bool_type()) {
            // two indices only: the arrays differ at one of them
            Term *tt = term_manager->make_true(), *ff = term_manager->make_false();
            any = queue_lemma(arr::EXT_LEMMA, n + 1, flags, a, b,
                              {eq_ab, equality(read_of(a, tt), read_of(b, tt), true),
                               equality(read_of(a, ff), read_of(b, ff), true)},
                              core_->counters().ext_added) ||
                  any;
            continue;
        }
        // With n = 7 the index is named ._fresh_read_idx_7 and the lemma is number 8. The counter
        // only grows, so no two lemmas share a witness name.
        Term *k = term_manager->make_constant(
            term_manager->make_symbol(std::string(".").append("_fresh_read_idx_").append(std::to_string(n)), index));
        Part eq_rd = equality(read_of(a, k), read_of(b, k), true);
        const std::size_t before = pending_.size();
        if (queue_lemma(arr::EXT_LEMMA, n + 1, flags, a, b, {eq_ab, eq_rd}, core_->counters().ext_added)) {
            any = true;
            // The lemma may have become several clauses, and get_lemmas() hands them out one at a
            // time, so each entry needs the witness and its equality for the proof.
            for (std::size_t i = before; i < pending_.size(); ++i) {
                pending_[i].witness = k;
                pending_[i].owner = eq_ab.x;
            }
        }
    }
    return any;
}

// The clause says that eq_p implies eq_q: the first literal is negated, the second is not.
bool ArrSolverInterface::make_const_lemmas(const std::vector<arr::TermPair> &list, std::uint32_t flags)
{
    bool any = false;
    for (const arr::TermPair &c : list) {
        Term *eq_p = c.first, *eq_q = c.second;
        std::uint32_t number = next_lemma_id_++;
        // an element equivalence (or its folded form) is spelled out
        std::vector<Part> parts{{eq_p, nullptr, true}, {eq_q, nullptr, false}};
        any = queue_lemma(arr::CONST_LEMMA, number, flags | LEMMA_GHOST, eq_p, eq_q, parts,
                          core_->counters().const_added) ||
              any;
    }
    return any;
}

// Links the constant arrays at the two ends of a path: if the path's equalities hold, and no write
// on it hits the given index value, their elements are equal. With one equality x = y, write
// indices i and j and value v, the clause is x != y or i = v or j = v or e = f, where e and f are
// the two elements.
bool ArrSolverInterface::make_default_lemmas(const std::vector<arr::DefaultCandidate> &list, std::uint32_t flags)
{
    bool any = false;
    for (const arr::DefaultCandidate &c : list) {
        const arr::WeakPath &path = c.path;
        std::vector<Part> parts;
        for (auto [x, y] : path.equalities) {
            parts.push_back({make_equal_with_hook(*term_manager, x, y), nullptr, true});
        }
        if (c.value) {
            for (Term *i : path.indices) {
                parts.push_back(equality(i, c.value, false));
            }
        }
        parts.push_back(equality(path.from->get_arg(0), path.to->get_arg(0), false));
        std::uint32_t number = next_lemma_id_++;
        if (queue_lemma(arr::CONST_LEMMA, number, flags | LEMMA_GHOST, path.from, path.to, parts,
                        core_->counters().const_added)) {
            // These lemmas share the kind of the const-array lemmas, so the kind cannot tell them
            // apart on retraction. The key stored under the number does, and it is stored only for
            // a lemma that was queued.
            default_keys_[number] = arr::Solver::default_key(c);
            any = true;
        }
    }
    return any;
}

} // namespace qsol
