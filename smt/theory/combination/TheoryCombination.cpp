// Combination of the equality theory with the other theories: the terms
// they share (interface terms), the equalities between interface terms on
// which their models disagree, made engine atoms at the final check, and the
// model of all theories, in which every equality class that holds an
// arithmetic term takes that term's arithmetic value and the other classes
// take values of their own, apart from every value in use. Last, the proofs
// of theory lemmas for output and interpolation, with the chains of theories
// that took part through interface equalities.
#include "smt/dpll/DpllProof.h"
#include "smt/itp/SymbolClass.h"
#include "smt/itp/TermClassifier.h"
#include "smt/theory/InterfaceEq.h"
#include "smt/theory/ProofManager.h"
#include "smt/theory/combination/StdTheoryManager.h"
#include "smt/theory/fp/FpBvDpllCombination.h"
#include "smt/theory/la/RationalHelpers.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_set>

namespace qsol {

bool StdTheoryManager::combination_needed() const
{
    if (!enabled_[0]) {
        return false;
    }
    for (std::size_t i = 1; i < solvers_.size(); ++i) {
        if (enabled_[i]) {
            return true;
        }
    }
    return false;
}

bool StdTheoryManager::is_arith(Term *t) const
{
    Type *type = t->get_type();
    return type == tm_->get_int_type() || type == tm_->get_real_type();
}

bool StdTheoryManager::is_shared(Term *t) const
{
    Type *type = t->get_type();
    return is_arith(t) || (config_->theory.bv.enabled && tm_->is_bv_type(type)) ||
           (config_->theory.fp.enabled && (tm_->is_fp_type(type) || type == tm_->get_fprounding_type()));
}

// --- interface terms

// An arithmetic (bit-vector, floating-point) application of an
// uninterpreted function, and each of its arithmetic (bit-vector,
// floating-point) arguments, is a term both sides reason about: the equality theory through congruence, the other
// theory through its constraints.
void StdTheoryManager::collect_interface_terms(Term *atom)
{
    std::vector<Term *> stack{atom};
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        if (!visited_.insert(t).second) {
            continue;
        }
        collection_trail_.push_back({CollectionRecord::VISITED, t});
        Decl *d = t->get_decl();
        const bool array_op = tm_->is_array_read_decl(d) || tm_->is_array_write_decl(d) || tm_->is_array_const_decl(d);
        if (t->get_arity() > 0 && (tm_->is_uf_decl(d) || array_op)) {
            if (is_shared(t)) {
                make_interface_term(t);
            }
            for (unsigned k = 0; k < t->get_arity(); ++k) {
                Term *c = t->get_arg(k);
                if (!is_shared(c)) {
                    continue;
                }
                make_interface_term(c);
                arg_occurrences_[c].emplace_back(d, static_cast<int>(k));
                collection_trail_.push_back({CollectionRecord::OCCURRENCE, c});
            }
        }
        for (Term *a : *t) {
            stack.push_back(a);
        }
    }
}

void StdTheoryManager::make_interface_term(Term *t)
{
    if (!interface_set_.insert(t).second) {
        return;
    }
    interface_list_.push_back(t);
    collection_trail_.push_back({CollectionRecord::INTERFACE_TERM, t});
    if (logger_ && logger_->verbosity >= 4) {
        log(4) << "interface term: ";
        logger_->write_term(*tm_, t);
        logger_->endl();
    }
    euf_->egraph().add_term(t);
    for (std::size_t i = 1; i < solvers_.size(); ++i) {
        if (enabled_[i]) {
            if (solvers_[i]->shares_term(t)) {
                activate(i);
            }
            solvers_[i]->add_interface_term(t);
        }
    }
}

void StdTheoryManager::undo_collection(std::size_t mark)
{
    while (collection_trail_.size() > mark) {
        CollectionRecord r = collection_trail_.back();
        collection_trail_.pop_back();
        switch (r.kind) {
        case CollectionRecord::VISITED:
            visited_.erase(r.term);
            break;
        case CollectionRecord::INTERFACE_TERM:
            paired_ = false;
            interface_set_.erase(r.term);
            interface_list_.pop_back();
            for (std::size_t i = 1; i < solvers_.size(); ++i) {
                if (enabled_[i]) {
                    solvers_[i]->remove_interface_term(r.term);
                }
            }
            break;
        case CollectionRecord::OCCURRENCE: {
            auto it = arg_occurrences_.find(r.term);
            it->second.pop_back();
            if (it->second.empty()) {
                arg_occurrences_.erase(it);
            }
            break;
        }
        }
    }
}

bool StdTheoryManager::pairwise_filter(Term *a, Term *b) const
{
    if (!config_->theory.pairwise_interface_eq) {
        return true;
    }
    auto ia = arg_occurrences_.find(a), ib = arg_occurrences_.find(b);
    if (ia == arg_occurrences_.end() || ib == arg_occurrences_.end()) {
        return false;
    }
    for (const auto &oa : ia->second) {
        for (const auto &ob : ib->second) {
            if (oa == ob) {
                return true;
            }
        }
    }
    return false;
}

// --- interface equalities

int StdTheoryManager::final_check()
{
    tell_deferred_atoms();
    if (termination_test_) {
        termination_test_->test();
    }
    // an e-graph of nothing has no class to count and no term to share
    if (quieting_) {
        return -1;
    }
    if (fpbv_) {
        fpbv_->activate(); // open bits of shared terms become decisions
    }
    bool progress = false;
    int level = generate_interface_equalities(progress);
    if (level < 0 && cardinality_ && cardinality_->check()) {
        // the engine takes the cardinality lemmas before it goes on
        return level_;
    }
    return level;
}

int StdTheoryManager::generate_interface_equalities(bool &progress)
{
    progress = false;
    if (!enabled_[0]) {
        if (logger_ && logger_->verbosity >= 2) {
            log(2) << "not generating interface equalities because the EUF solver is not enabled";
            logger_->endl();
        }
        return -1;
    }
    if (config_->theory.interface_eq_policy == 3) {
        if (logger_ && logger_->verbosity >= 2) {
            log(2) << "not generating interface equalities because policy is OFF in the configuration";
            logger_->endl();
        }
        return -1;
    }
    if (interface_list_.empty() || !combination_needed()) {
        return -1;
    }
    for (std::size_t i = 1; i < solvers_.size(); ++i) {
        if (enabled_[i]) {
            solvers_[i]->build_abstract_model();
        }
    }
    euf::Solver &graph = euf_->egraph();
    // Disagreements: terms that the equality theory puts in one class while
    // another theory gives them different values, and terms that another
    // theory gives one value while the equality theory keeps them apart
    // (compared only where a congruence could depend on it).
    std::vector<std::pair<Term *, Term *>> disagreements;
    std::unordered_map<Term *, std::pair<Term *, Term *>> class_first; // root -> (member, value)
    std::unordered_map<Term *, std::size_t> value_group;
    std::vector<std::vector<Term *>> groups;
    // floats that their solver leaves without a value (a variable that no
    // atom reads, a term over one): the model completes them later, and may
    // make two of them equal under applications that the equality theory
    // keeps apart, so each is paired with the other floats of its sort and
    // the search decides the equality, which brings both into the solver
    std::vector<Term *> unvalued;
    for (Term *t : interface_list_) {
        Term *v = interface_model_value(t);
        if (!v) {
            if (fp_solver_ && (tm_->is_fp_type(t->get_type()) || t->get_type() == tm_->get_fprounding_type())) {
                unvalued.push_back(t);
            }
            continue;
        }
        auto [g, fresh_group] = value_group.try_emplace(v, groups.size());
        if (fresh_group) {
            groups.emplace_back();
        }
        groups[g->second].push_back(t);
        auto [c, fresh_class] = class_first.try_emplace(graph.find(t), t, v);
        if (!fresh_class && c->second.second != v) {
            disagreements.emplace_back(c->second.first, t);
        }
    }
    const bool filter = config_->theory.eq_propagation;
    std::set<std::pair<std::uint32_t, std::uint32_t>> class_pairs;
    // a and b, of different classes, once per pair of classes
    auto disagree = [&](Term *a, Term *b) {
        Term *ra = graph.find(a), *rb = graph.find(b);
        if (ra == rb) {
            return;
        }
        std::uint32_t ia = ra->get_id(), ib = rb->get_id();
        if (class_pairs.insert({std::min(ia, ib), std::max(ia, ib)}).second) {
            disagreements.emplace_back(a, b);
        }
    };
    // The terms of one value that may meet in a congruence (at one argument
    // position of one function, or all of them when positions are not
    // compared) are paired two by two while they are few, so that each
    // pair's equality reaches the equality theory as soon as the values
    // agree; beyond that each is paired with the first of them only, and
    // the equality theory joins the rest by transitivity (one pair that
    // cannot hold changes a value, and the next generation groups anew).
    // Two by two, the groups of words that all start at zero would make
    // equalities quadratic in the number of words.
    const bool by_position = filter && config_->theory.pairwise_interface_eq;
    // by the function's id and the position: an order that does not hang
    // on where the declarations happen to lie in memory
    std::map<std::pair<std::uint32_t, int>, std::vector<Term *>> at_position;
    auto pair_up = [&](const std::vector<Term *> &terms) {
        if (terms.size() <= PAIRED_GROUP_SIZE) {
            for (std::size_t i = 0; i < terms.size(); ++i) {
                for (std::size_t j = i + 1; j < terms.size(); ++j) {
                    disagree(terms[i], terms[j]);
                }
            }
            return;
        }
        for (std::size_t i = 1; i < terms.size(); ++i) {
            disagree(terms.front(), terms[i]);
        }
    };
    for (const auto &group : groups) {
        if (!by_position) {
            pair_up(group);
            continue;
        }
        at_position.clear();
        for (Term *t : group) {
            auto occurrences = arg_occurrences_.find(t);
            if (occurrences == arg_occurrences_.end()) {
                continue;
            }
            for (const auto &position : occurrences->second) {
                std::vector<Term *> &terms = at_position[{position.first->get_id(), position.second}];
                if (terms.empty() || terms.back() != t) {
                    terms.push_back(t);
                }
            }
        }
        for (const auto &[position, terms] : at_position) {
            pair_up(terms);
        }
    }
    // an unvalued float meets each value class of its sort once (its first
    // member of another class that the filter lets through stands for it)
    // and each other unvalued float of its sort once
    auto pairable = [&](Term *a, Term *b) {
        return a != b && a->get_type() == b->get_type() && (!filter || pairwise_filter(a, b));
    };
    for (std::size_t i = 0; i < unvalued.size(); ++i) {
        Term *a = unvalued[i];
        for (const auto &group : groups) {
            if (group.front()->get_type() != a->get_type()) {
                continue;
            }
            auto b = std::find_if(group.begin(), group.end(),
                                  [&](Term *x) { return graph.find(x) != graph.find(a) && pairable(a, x); });
            if (b != group.end()) {
                disagree(a, *b);
            }
        }
        for (std::size_t j = i + 1; j < unvalued.size(); ++j) {
            if (pairable(a, unvalued[j])) {
                disagree(a, unvalued[j]);
            }
        }
    }
    auto scope = assign_for_scope(generating_, true);
    // Equalities ahead of need, kept out of the decisions: every pair
    // (eager policy) or the pairs some theory finds worth an atom (from the
    // second generation on).
    const int policy = config_->theory.interface_eq_policy;
    int level = -1;
    unsigned necessary = 0;
    {
        auto defer = assign_for_scope(deferring_, true);
        if (policy == 1 || (policy == 2 && paired_)) {
            add_extra_equalities(policy);
        }
        paired_ = true;
        for (auto [a, b] : disagreements) {
            add_interface_equality(a, b, level, necessary);
        }
    }
    necessary_eq_count_ += necessary;
    if (logger_ && logger_->verbosity >= 2) {
        log(2) << "generated " << necessary << " interface equalities";
        logger_->endl();
    }
    progress = necessary != 0;
    return level;
}

void StdTheoryManager::add_extra_equalities(int policy)
{
    // What the pair test reads of each term, looked up once per term: its
    // type, whether it is a numeral and (heuristic policy) the solvers that
    // may find a pair with it relevant (bit k - 1 for solver k).
    struct Side {
        Type *type;
        bool number;
        std::uint64_t relevant_to;
    };
    const std::size_t n = interface_list_.size();
    // every pair is asked about when there are more solvers than bits
    const bool ask_all = policy != 1 && solvers_.size() > 65;
    std::vector<Side> sides(n);
    for (std::size_t i = 0; i < n; ++i) {
        Term *t = interface_list_[i];
        Side &s = sides[i];
        s.type = t->get_type();
        s.number = tm_->term_is_number(t->get_decl());
        s.relevant_to = 0;
        for (std::size_t k = 1; policy != 1 && !ask_all && k < solvers_.size(); ++k) {
            if (enabled_[k] && solvers_[k]->equality_relevant_side(t)) {
                s.relevant_to |= std::uint64_t{1} << (k - 1);
            }
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Side &si = sides[i];
        if (policy != 1 && !ask_all && si.relevant_to == 0) {
            continue;
        }
        for (std::size_t j = i + 1; j < n; ++j) {
            const Side &sj = sides[j];
            if (si.type != sj.type || (si.number && sj.number)) {
                continue;
            }
            bool wanted = policy == 1;
            if (ask_all) {
                for (std::size_t k = 1; !wanted && k < solvers_.size(); ++k) {
                    wanted = enabled_[k] && solvers_[k]->equality_relevant(interface_list_[i], interface_list_[j]);
                }
            } else if (!wanted) {
                std::uint64_t ask = si.relevant_to & sj.relevant_to;
                while (!wanted && ask != 0) {
                    const int k = std::countr_zero(ask) + 1;
                    ask &= ask - 1;
                    wanted = solvers_[static_cast<std::size_t>(k)]->equality_relevant(interface_list_[i],
                                                                                      interface_list_[j]);
                }
            }
            if (!wanted) {
                continue;
            }
            Term *a = interface_list_[i], *b = interface_list_[j];
            Term *e = make_equal_with_hook(*tm_, a, b);
            int v = -1;
            if (e == tm_->make_true() || e == tm_->make_false() || dpll_->find_var_of_term(e) >= 0 ||
                !dpll_->var_of_term(e, v)) {
                continue;
            }
            ++extra_eq_count_;
            if (logger_ && logger_->verbosity >= 2) {
                log(2) << "added interface equality: ";
                logger_->write_term(*tm_, e) << " - " << v;
                logger_->endl();
            }
            dpll_->set_user_polarity(v, l_True);
            tm_equality_vars_.insert(v);
            dpll_->set_decision_var(v, false);
        }
    }
}

void StdTheoryManager::add_interface_equality(Term *a, Term *b, int &level, unsigned &created)
{
    Term *e = make_equal_with_hook(*tm_, a, b);
    if (e == tm_->make_true() || e == tm_->make_false()) {
        return;
    }
    int v = dpll_->find_var_of_term(e);
    if (v < 0) {
        dpll_->var_of_term(e, v);
        ++created;
        if (logger_ && logger_->verbosity >= 4) {
            log(4) << "added interface equality: ";
            logger_->write_term(*tm_, e);
            logger_->endl();
        }
        dpll_->set_user_polarity(v, l_True);
        // An equality of words is decided before the bits: decided bit by
        // bit, the words would all start at zero and agree everywhere.
        if (tm_->is_bv_type(a->get_type())) {
            dpll_->add_preferred_var(v);
        }
        tm_equality_vars_.insert(v);
        return;
    }
    dpll_->set_decision_var(v, true);
    if (value_hidden(v, e)) {
        const int below = dpll_->level_of(v) - 1;
        level = level < 0 ? below : std::min(level, below);
    }
}

// Whether the current value of an existing equality atom never reached the
// theories: a pure literal kept from them by its polarity.
bool StdTheoryManager::value_hidden(int var, Term *eq)
{
    const lbool val = dpll_->value_of_var(var);
    if (lbool_undef(val) || dpll_->level_of(var) == 0 || !polarity_checker_) {
        return false;
    }
    const bool arith = is_arith(eq->get_arg(0));
    if (!config_->theory.pure_literal_filtering && !(config_->theory.la.pure_equality_filtering && arith)) {
        return false;
    }
    const int p = polarity_checker_->get_polarity(eq);
    return (val == l_True && p == 1) || (val != l_True && p == 2);
}

// --- models

void StdTheoryManager::compute_model() { compute_model(true); }

bool StdTheoryManager::prepare_model_without_arrays()
{
    if (!model_stale_) {
        return false;
    }
    compute_model(false);
    model_stale_ = false;
    return true;
}

void StdTheoryManager::compute_model(bool with_arrays)
{
    // (while the constants wait, the solvers hold nothing: their models are
    // made at any level they know)
    // With Boolean constants alone in the e-graph its model holds only
    // Boolean values, which nobody reads from it (the model store takes the
    // search's), and no class is shared with another theory: a search of a
    // Boolean problem that answers often pays nothing for either.
    const bool boolean_graph = enabled_[0] && euf_->egraph().holds_boolean_constants_only();
    if (boolean_graph) {
        euf_->clear_model();
    } else if (enabled_[0]) {
        euf_->build_model();
    }
    for (std::size_t i = 1; i < solvers_.size(); ++i) {
        if (enabled_[i] && i != arr_index_) {
            solvers_[i]->compute_model();
        }
    }
    class_values_.clear();
    if (combination_needed() && !boolean_graph) {
        compute_class_values();
    }
    // array values are made of the other theories' values of indices and
    // elements, so the array solver comes last
    if (with_arrays && enabled_[arr_index_]) {
        solvers_[arr_index_]->compute_model();
    }
}

void StdTheoryManager::compute_class_values()
{
    euf::Solver &graph = euf_->egraph();
    std::vector<Term *> terms;
    graph.terms(terms);
    // A class with an arithmetic value takes it; the others take values
    // above every value in use, one each.
    std::unordered_map<Term *, Term *> root_value;
    Number next(0L);
    for (Term *t : terms) {
        if (!is_shared(t)) {
            continue;
        }
        Term *v = interface_model_value(t);
        if (!v) {
            continue;
        }
        root_value.try_emplace(graph.find(t), v);
        if (!is_arith(t)) {
            continue;
        }
        Number n;
        if (tm_->term_is_number(v->get_decl(), &n) && !(n < next)) {
            next = la::floor(n);
            next += 1L;
        }
    }
    for (Term *t : terms) {
        if (!is_arith(t)) {
            // a bit-vector class keeps the value its members' bits give
            auto it = is_shared(t) ? root_value.find(graph.find(t)) : root_value.end();
            if (it != root_value.end()) {
                class_values_[t] = it->second;
            }
            continue;
        }
        auto [it, fresh] = root_value.try_emplace(graph.find(t), nullptr);
        if (fresh) {
            it->second = tm_->make_number(next);
            next += 1L;
        }
        class_values_[t] = it->second;
    }
}

void StdTheoryManager::build_model()
{
    if (!cardinality_) {
        compute_model();
        return;
    }
    cardinality_->prepare_model();
    ScopeExit restore([this] { cardinality_->restore_model(); });
    compute_model();
}

Term *StdTheoryManager::interface_model_value(Term *t)
{
    // a float's value is the floating-point solver's (the bit-vector
    // solver's copy of its bits may be undecided)
    if (fp_solver_ && (tm_->is_fp_type(t->get_type()) || t->get_type() == tm_->get_fprounding_type())) {
        if (Term *v = fp_solver_->model_value(t); v && v->get_type() == t->get_type()) {
            return v;
        }
    }
    for (std::size_t i = 1; i < solvers_.size(); ++i) {
        if (enabled_[i]) {
            if (Term *v = solvers_[i]->model_value(t)) {
                return v;
            }
        }
    }
    return nullptr;
}

Term *StdTheoryManager::model_value(Term *t)
{
    if (Term *v = interface_model_value(t)) {
        return v;
    }
    if (!enabled_[0]) {
        return t;
    }
    auto it = class_values_.find(t);
    if (it != class_values_.end()) {
        return it->second;
    }
    Term *v = euf_->model_value(t);
    return v ? v : t;
}

// --- proofs and interpolation of theory lemmas

namespace {

using dpll::proof::TheoryProof;
using proof::TheoryCombinationChain;

TheoryCombinationChain *chain_of(TheoryProof *tp)
{
    return tp ? dynamic_cast<TheoryCombinationChain *>(tp->get_proof()) : nullptr;
}

// The theory proofs an operation made, released when it ends.
struct Made {
    std::vector<proof::ProofPtr> proofs;
    proof::Proof *keep(proof::Proof *p)
    {
        if (p) {
            proofs.emplace_back(p);
        }
        return p;
    }
};

} // namespace

ProofNode *StdTheoryManager::export_theory_proof(ProofManager &pm, proof::Proof *p)
{
    auto *tp = dynamic_cast<TheoryProof *>(p);
    if (!tp || !tp->get_proof()) {
        return nullptr;
    }
    if (ProofNode *n = pm.find(tp->get_proof())) {
        return n;
    }
    TheoryCombinationChain *c = chain_of(tp);
    if (!c) {
        return tp->get_solver() ? tp->get_solver()->export_proof(pm, tp->get_proof()) : nullptr;
    }
    std::vector<ProofNode *> children;
    ProofNode *head = export_theory_proof(pm, c->head());
    if (!head) {
        return nullptr;
    }
    children.push_back(head);
    for (const auto &[eq, sub] : c->steps()) {
        children.push_back(pm.make_term(make_equal_with_hook(*tm_, eq->lhs(), eq->rhs())));
        ProofNode *n = export_theory_proof(pm, sub);
        if (!n) {
            return nullptr;
        }
        children.push_back(n);
    }
    ProofNode *n = pm.make_rule("nelson-oppen", children);
    pm.record(c, n);
    return n;
}

// An equality the engine knows keeps the side the interpolation gave its
// atom; any other goes to the side of its symbols, or, when they mix, each
// of its sides to its own.
void StdTheoryManager::register_step_equality(itp::TermClassifier &classifier, Term *eq)
{
    if (dpll_->find_var_of_term(eq) >= 0 && classifier.classify(eq) != itp::UNKNOWN) {
        return;
    }
    auto add = [&](Term *t, itp::TermClass k) {
        if (k == itp::A_LOCAL || k == itp::AB_COMMON) {
            classifier.add_to_a(t);
        }
        if (k == itp::B_LOCAL || k == itp::AB_COMMON) {
            classifier.add_to_b(t);
        }
    };
    const itp::TermClass k = itp::symbol_class(classifier, eq);
    if (k != itp::AB_MIXED && k != itp::UNKNOWN) {
        add(eq, k);
        return;
    }
    for (Term *side : *eq) {
        add(side, itp::symbol_class(classifier, side));
    }
}

std::pair<proof::Proof *, proof::Proof *> StdTheoryManager::split_theory_proof(itp::TermClassifier &classifier,
                                                                               proof::Proof *p, EqSubstMap &map)
{
    auto *tp = dynamic_cast<TheoryProof *>(p);
    if (!tp) {
        throw error("proof splitting not supported for this theory lemma");
    }
    std::pair<proof::Proof *, proof::Proof *> parts;
    if (TheoryCombinationChain *c = chain_of(tp)) {
        parts = split_chain(classifier, *c, map);
    } else if (tp->get_solver()) {
        parts = tp->get_solver()->split_proof(classifier, tp->get_proof(), map);
    } else {
        throw error("proof splitting not supported for this theory lemma");
    }
    return {parts.first ? new TheoryProof(tp->get_solver(), parts.first) : nullptr,
            parts.second ? new TheoryProof(tp->get_solver(), parts.second) : nullptr};
}

std::pair<proof::Proof *, proof::Proof *> StdTheoryManager::split_chain(itp::TermClassifier &classifier,
                                                                        TheoryCombinationChain &c, EqSubstMap &map)
{
    EqSubstMap local = map;
    std::unordered_set<Term *> proved; // the steps' equalities
    for (const auto &step : c.steps()) {
        Term *f = make_equal_with_hook(*tm_, step.first->lhs(), step.first->rhs());
        proved.insert(f);
        local.erase(f);
    }
    // the steps of the parts: each owns its equality and one proof reference
    std::vector<TheoryCombinationChain::Step> steps;
    auto drop_steps = [&]() {
        for (auto &[eq, p] : steps) {
            eq->dispose();
            proof::release(p);
        }
    };
    proof::Proof *a0 = nullptr, *b0 = nullptr;
    ScopeExit drop_on_error(drop_steps);
    {
        for (const auto &[eq, sub] : c.steps()) {
            Term *f = make_equal_with_hook(*tm_, eq->lhs(), eq->rhs());
            register_step_equality(classifier, f);
            auto [a, b] = split_theory_proof(classifier, sub, local);
            if (!b) {
                steps.emplace_back(eq->clone(), a);
                continue;
            }
            const EqSubstMap::Entry *e = local.lookup(f);
            if (!e) {
                proof::release(a);
                b->release();
                throw error("split of an interface equality without its middle term");
            }
            steps.emplace_back(new PlainTheoryEq(e->a, e->c), a);
            steps.emplace_back(new PlainTheoryEq(e->b, e->c), b);
        }
        std::tie(a0, b0) = split_theory_proof(classifier, c.head(), local);
    }
    drop_on_error.dismiss();
    if (b0) {
        // the head derives the lemma's equality of both sides: the lemmas
        // that resolve on it read its middle term from the caller's map
        for (const auto &[key, e] : local.entries()) {
            if (!proved.count(key) && !map.lookup(key)) {
                map.set(key, e);
            }
        }
    }
    auto *a_part = new TheoryCombinationChain(a0);
    TheoryCombinationChain *b_part = b0 ? new TheoryCombinationChain(b0) : nullptr;
    for (auto &[eq, p] : steps) {
        if (b_part) {
            b_part->add_step(eq->clone(), p ? p->ref() : nullptr);
        }
        a_part->add_step(eq, p);
    }
    return {a_part, b_part};
}

Term *StdTheoryManager::bit_meaning(Term *atom) const { return fpbv_ ? fpbv_->bit_meaning(atom) : nullptr; }

Term *StdTheoryManager::interpolate_theory_proof(itp::TermClassifier &classifier, proof::Proof *p)
{
    auto *tp = dynamic_cast<TheoryProof *>(p);
    if (!tp) {
        throw error("interpolation not supported for this theory lemma");
    }
    if (TheoryCombinationChain *c = chain_of(tp)) {
        return interpolate_chain(classifier, *c);
    }
    if (tp->get_solver()) {
        return tp->get_solver()->interpolate(classifier, tp->get_proof());
    }
    if (cardinality_) {
        return cardinality_->interpolate(classifier, tp->get_proof());
    }
    throw error("interpolation not supported for this theory lemma");
}

Term *StdTheoryManager::interpolate_chain(itp::TermClassifier &classifier, TheoryCombinationChain &c)
{
    EqSubstMap local(*tm_);
    local.set_classifier(&classifier);
    Made made;
    std::vector<std::pair<Term *, Term *>> partial; // (equality, interpolant of its proof's A part)
    bool divided = false;
    for (const auto &[eq, sub] : c.steps()) {
        Term *f = make_equal_with_hook(*tm_, eq->lhs(), eq->rhs());
        register_step_equality(classifier, f);
        auto [a, b] = split_theory_proof(classifier, sub, local);
        made.keep(a);
        made.keep(b);
        Term *ia = interpolate_theory_proof(classifier, a);
        const EqSubstMap::Entry *e = local.lookup(f);
        if (b && !e) {
            throw error("split of an interface equality without its middle term");
        }
        partial.emplace_back(e ? make_equal_with_hook(*tm_, e->a, e->c) : f, ia);
        if (b) {
            divided = true;
            partial.emplace_back(make_equal_with_hook(*tm_, e->b, e->c), interpolate_theory_proof(classifier, b));
        }
    }
    auto [a0, b0] = split_theory_proof(classifier, c.head(), local);
    made.keep(a0);
    made.keep(b0);
    // A head that derives an equality of both sides is cut in two: its
    // first part alone says only that A's literals imply one half. Here
    // that equality is a literal of the lemma with the side the query gave
    // it, so the head is interpolated whole, as its solver proved it.
    if (b0 && divided) {
        throw error("a lemma derives an equality of both sides from divided equalities");
    }
    Term *itp = interpolate_theory_proof(classifier, b0 ? c.head() : a0);
    for (auto [g, ig] : partial) {
        // an equality a split made is judged by its symbols
        itp::TermClass k = classifier.classify(g);
        if (k == itp::UNKNOWN) {
            k = itp::symbol_class(classifier, g);
        }
        if (itp::TermClassifier::is_in_b(k)) {
            itp = tm_->make_and(itp, ig);
        } else if (itp::TermClassifier::is_in_a(k)) {
            itp = tm_->make_or(itp, ig);
        } else {
            throw error("AB-mixed TheoryEq has not been split");
        }
    }
    return itp;
}

} // namespace qsol
