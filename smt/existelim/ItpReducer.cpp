/*
 * Shrinks a formula by finding arithmetic atoms whose value cannot matter once the others are
 * fixed, then asking a second solver for an interpolant without them. A walk builds the primed
 * twin and a list of atom pairs; checks against the twin mark redundant pairs, and the same list
 * steers the renaming to Booleans and back. The pair index ties these stages together: entries
 * below n come from the formula, later ones from theory lemmas, so the list may only grow at its
 * end. If nothing is redundant or no refutation is found, the formula is returned without
 * reduction.
 */
#include "smt/existelim/ItpReducer.h"
#include "smt/env/Environment.h"

namespace qsol::existelim {

namespace {

bool is_primable(TermManager &tm, const Term *t)
{
    Type *type = t->get_type();
    return is_user_constant(tm, t) && (type == tm.get_real_type() || type == tm.get_int_type());
}

// The primed copy of a formula: every rational or integer constant x
// replaced by a constant named ".x_primed"; every arithmetic atom met (in
// post-order) is recorded with its copy.
class AtomPrimer {
public:
    AtomPrimer(TermManager &tm, TermMap &constants, TermMap &images,
               std::vector<std::pair<Term *, Term *>> &pairs)
        : tm_(tm), constants_(constants), images_(images), pairs_(pairs)
    {
    }

    int operator()(Term *t, bool pre)
    {
        // The work waits for the second call, when the images of all arguments are already in
        // images_.
        if (pre) {
            return WALK_DESCEND;
        }
        Term *image;
        if (is_primable(tm_, t)) {
            Decl *d = tm_.make_symbol(std::string(".").append(t->decl->name).append("_primed"), t->decl->type);
            image = tm_.make_constant(d);
            constants_[t] = image;
        } else {
            args_.clear();
            for (Term *a : *t) {
                args_.push_back(images_[a]);
            }
            // Boolean constants and numerals stay themselves, so both copies agree on them and a
            // Boolean constant is never tested for redundancy.
            image = t->get_arity() ? tm_.make_term(t->decl, args_) : t;
        }
        images_[t] = image;
        if (is_arith_atom(tm_, t)) {
            pairs_.emplace_back(t, image);
        }
        return WALK_DESCEND;
    }

private:
    TermManager &tm_;
    TermMap &constants_;
    TermMap &images_;
    std::vector<std::pair<Term *, Term *>> &pairs_;
    TermList args_;
};

// The arithmetic atoms of the theory lemmas not met yet, each with its copy
// over the primed constants (when it mentions a constant that has one).
class LemmaAtomCollector {
public:
    LemmaAtomCollector(TermManager &tm, const TermMap &constants, TermSet &seen,
                       std::vector<std::pair<Term *, Term *>> &pairs)
        : tm_(tm), constants_(constants), seen_(seen), pairs_(pairs)
    {
    }

    int operator()(Term *t, bool pre)
    {
        if (!pre) {
            return WALK_DESCEND;
        }
        if (!is_arith_atom(tm_, t)) {
            return WALK_DESCEND;
        }
        // An atom without a primed constant is marked as seen too, but adds no pair.
        if (seen_.insert(t).inserted) {
            bool replaced = false;
            Term *copy = primed_copy(t, replaced);
            if (replaced) {
                pairs_.emplace_back(t, copy);
            }
        }
        return WALK_SKIP;
    }

private:
    // The caller must pass replaced in as false: it is set when a constant with a primed twin is
    // met and never reset here.
    Term *primed_copy(Term *atom, bool &replaced)
    {
        return rebuild_term(
            atom,
            [&](Term *t) -> Term * {
                auto c = constants_.find(t);
                if (c == constants_.end()) {
                    return nullptr;
                }
                replaced = true;
                return c->second;
            },
            [&](Term *t, TermList &args) { return t->get_arity() ? tm_.make_term(t->decl, args) : t; });
    }

    TermManager &tm_;
    const TermMap &constants_;
    TermSet &seen_;
    std::vector<std::pair<Term *, Term *>> &pairs_;
};

} // namespace

void ItpReducer::log_line(const std::string &text)
{
    log_.set_section("EXISTELIM").set_level(4) << text;
    log_.endl();
}

Term *ItpReducer::reduce(Term *formula)
{
    // A null simplifier is allowed; the formula is then used as it comes, here and for the result.
    Term *f = simplifier_ ? simplifier_->simplify(formula) : formula;

    Configuration check_config;
    check_config.theory.arr.enabled = false;
    check_config.theory.bv.enabled = false;
    check_config.dpll.store_tlemmas = true;
    // The checker works on the caller's term manager, so formulas go in and lemmas come out
    // without an import.
    Environment checker(check_config, &tm_);

    TermMap constants;
    TermMap images;
    std::vector<std::pair<Term *, Term *>> pairs;
    AtomPrimer primer(tm_, constants, images, pairs);
    TermWalker<AtomPrimer>(primer).walk(f, false);
    Term *primed = images[f];
    // A model of this together with some equivalences is a pair of points that agree on those
    // atoms but not on the formula.
    checker.assert_formula(tm_.make_not(tm_.make_iff(f, primed)));

    const std::size_t n = pairs.size();
    std::vector<Term *> equivalences;
    for (auto &[atom, copy] : pairs) {
        equivalences.push_back(tm_.make_iff(atom, copy));
    }
    std::vector<bool> redundant(n, false);
    log_line("; checking redundancy of constraints...");
    std::size_t removed = 0;
    // Leaves out the pairs already found redundant as well as the one under test, so removals add
    // up: of two atoms that could each stand in for the other, only the first one tested goes.
    auto assert_kept = [&](std::size_t skip) {
        for (std::size_t i = 0; i < n; ++i) {
            if (i != skip && !redundant[i]) {
                checker.assert_formula(equivalences[i]);
            }
        }
    };
    if (n > 0) {
        // The loop pops before it pushes, so one point must exist beforehand. Each pop drops the
        // equivalences of the previous round and keeps the assertion that the two copies differ.
        checker.push_backtrack_point();
        for (std::size_t j = 0; j < n; ++j) {
            checker.pop_backtrack_point();
            checker.push_backtrack_point();
            assert_kept(j);
            // Unsatisfiable means the other kept atoms already decide the formula. For x <= 5 and
            // x <= 7, the second atom goes: x <= 5 with its copy settles both sides. The first
            // stays, since 5 and 6 agree on x <= 7 but not on the formula.
            if (checker.solve() == 0) {
                redundant[j] = true;
                ++removed;
            }
        }
    }
    if (removed == 0) {
        log_line("; no redundant constraint found...");
        return f;
    }
    log_line("; removing " + std::to_string(removed) + " / " + std::to_string(n) + " redundant constraints...");
    checker.pop_backtrack_point();
    checker.push_backtrack_point();
    // The index n matches no pair, so nothing more is skipped. These are the equivalences of the
    // last successful test.
    assert_kept(n);
    checker.solve();

    log_line(";  creating formulas for interpolation...");
    Term *lemmas = tm_.make_true();
    std::size_t count = 0;
    // Once atoms become plain Booleans their arithmetic meaning is lost; the lemmas carry it over,
    // such as x <= 5 implying x <= 7.
    for (DpllClause *c : checker.get_dpll()->stored_tlemmas()) {
        lemmas = tm_.make_and(lemmas, checker.dpll_clause_to_term(c));
        ++count;
    }
    log_line(";  added " + std::to_string(count) + " theory lemmas...");
    TermSet seen;
    for (auto &[atom, copy] : pairs) {
        seen.insert(atom);
        seen.insert(copy);
    }
    LemmaAtomCollector collector(tm_, constants, seen, pairs);
    TermWalker<LemmaAtomCollector>(collector).walk(lemmas, false);

    Term *a_side = tm_.make_and(f, lemmas);
    Term *b_side = tm_.make_and(tm_.make_not(f), lemmas);

    Configuration itp_config;
    itp_config.proof_generation = true;
    itp_config.interpolation = true;
    itp_config.preprocessor.toplevel_propagation = false;
    Environment itp(itp_config);
    TermManager &itm = itp.get_term_manager();
    TermMap map_a;
    TermMap map_b;
    TermMap back;
    for (std::size_t j = 0; j < pairs.size(); ++j) {
        Term *b = itm.make_constant(itm.make_symbol(std::string("._b_").append(std::to_string(j)), itm.get_bool_type()));
        Term *b_prime = itm.make_constant(itm.make_symbol(std::string("._b_prime_").append(std::to_string(j)), itm.get_bool_type()));
        // Pairs added from lemmas have no entry in redundant, so the range test must come first.
        const bool is_redundant = j < n && redundant[j];
        // A redundant atom becomes b on one side and b_prime on the other, so the two sides do not
        // share it and the interpolant cannot mention it. Other atoms use b on both sides.
        for (Term *t : {pairs[j].first, pairs[j].second}) {
            map_a[t] = b;
            map_b[t] = is_redundant ? b_prime : b;
        }
        back[b] = pairs[j].first;
        back[b_prime] = pairs[j].first;
    }
    Term *a_copy = itm.import_term_cached(tm_, a_side, map_a);
    Term *b_copy = itm.import_term_cached(tm_, b_side, map_b);

    log_line(";  computing interpolant...");
    const int group_a = itp.create_itp_group();
    const int group_b = itp.create_itp_group();
    itp.set_itp_group(group_a);
    itp.assert_formula(a_copy);
    itp.set_itp_group(group_b);
    itp.assert_formula(b_copy);
    if (itp.solve() != 0) {
        // The recorded theory lemmas do not refute the renamed copy (integer
        // reasoning goes beyond them): the formula stays as it is.
        log_line(";  no refutation to interpolate, formula kept...");
        return f;
    }
    // The interpolant follows from the formula's side and contradicts the side of its negation, so
    // under the lemmas it is equivalent to the formula.
    Term *interpolant = itp.get_interpolant({group_a});

    log_line(";  reconstructing reduced formula...");
    Term *result = tm_.import_term_cached(itm, interpolant, back);
    return simplifier_ ? simplifier_->simplify(result) : result;
}

} // namespace qsol::existelim
