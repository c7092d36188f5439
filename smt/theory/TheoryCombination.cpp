// Combination of the equality theory with the other theories: the terms
// they share (interface terms), the equalities between interface terms on
// which their models disagree, made engine atoms at the final check, and the
// model of all theories, in which every equality class that holds an
// arithmetic term takes that term's arithmetic value and the other classes
// take values of their own, apart from every value in use.
#include "smt/theory/InterfaceEq.h"
#include "smt/theory/StdTheoryManager.h"
#include "smt/theory/la/RationalHelpers.h"

#include <algorithm>
#include <set>

namespace qsol {

// Collects the arithmetic terms around uninterpreted functions, compares the theories' values for
// them with the classes of the equality graph, and turns mismatches into equality atoms for the
// engine. Collection is recorded on collection_trail_, so that undo_collection can take it back in
// reverse order. generate_interface_equalities reads the terms collected so far, while
// compute_model fills class_values_, which model_value consults later. Slot 0 of enabled_ stands
// for the equality theory and the loops from 1 reach the others; combination needs slot 0 and at
// least one more.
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
    // Types are compared by address, which relies on the term manager handing out one object for
    // each of the two types.
    Type *type = t->get_type();
    return type == tm_->get_int_type() || type == tm_->get_real_type();
}

// --- interface terms

// An arithmetic application of an uninterpreted function, and each of its
// arithmetic arguments, is a term both sides reason about: the equality
// theory through congruence, the arithmetic through its constraints.
void StdTheoryManager::collect_interface_terms(Term *atom)
{
    std::vector<Term *> stack{atom};
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        // visited_ outlives the call: a subterm already met under an earlier atom is not collected
        // again until undo_collection erases its mark.
        if (!visited_.insert(t).second) {
            continue;
        }
        collection_trail_.push_back({CollectionRecord::VISITED, t});
        Decl *d = t->get_decl();
        if (t->get_arity() > 0 && tm_->is_uf_decl(d)) {
            if (is_arith(t)) {
                make_interface_term(t);
            }
            for (unsigned k = 0; k < t->get_arity(); ++k) {
                Term *c = t->get_arg(k);
                if (!is_arith(c)) {
                    continue;
                }
                make_interface_term(c);
                // One entry per application: f(x, y) and f(x, z) record (f, 0) twice for x. Each
                // entry has its own trail record, so undoing one application leaves the other's
                // entry in place.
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
    // A term can be reached both as an application and as an argument, or under several functions;
    // only the first time does it enter the list and reach the solvers.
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
            solvers_[i]->add_interface_term(t);
        }
    }
}

// mark is an earlier size of the trail. Records are undone strictly last in, first out, which is
// why a plain pop_back on interface_list_ and on an occurrence vector removes exactly the entry
// that the record stands for.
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
            // Once a term goes away, policy 2 skips the extra equalities in the next generation
            // and resumes them in the one after.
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

// Two terms pass when they occur at the same position of the same function, where making them
// equal can make two applications congruent. With f(x, y) and f(z, w), the pair x, z shares (f, 0)
// and passes, while x, w does not. With the option off every pair passes.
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

namespace {
// Sets a flag for one scope.
class FlagScope {
public:
    // The old value is restored rather than false, so scopes can nest, and the destructor also
    // runs when an exception leaves the scope.
    explicit FlagScope(bool &flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = old_; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &flag_;
    bool old_;
};
} // namespace

int StdTheoryManager::final_check()
{
    if (termination_test_) {
        termination_test_->test();
    }
    bool progress = false;
    int level = generate_interface_equalities(progress);
    // A level of 0 or more from the equalities takes precedence, and the cardinality check is then
    // not run.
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
    // The values read below come from these models, so they are built first. The base class
    // version of build_abstract_model throws, so a theory enabled beside the equality theory has
    // to override it.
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
    for (Term *t : interface_list_) {
        Term *v = interface_model_value(t);
        if (!v) {
            continue;
        }
        // Values are grouped by term address, so two theories' equal values count as equal only if
        // they are the same term.
        auto [g, fresh_group] = value_group.try_emplace(v, groups.size());
        if (fresh_group) {
            groups.emplace_back();
        }
        groups[g->second].push_back(t);
        auto [c, fresh_class] = class_first.try_emplace(graph.find(t), t, v);
        // Each member is compared with the first valued member of its class only. If x, y and z
        // share a class and have the values 1, 2 and 2, the pairs are (x, y) and (x, z); y and z
        // agree and need none.
        if (!fresh_class && c->second.second != v) {
            disagreements.emplace_back(c->second.first, t);
        }
    }
    const bool filter = config_->theory.eq_propagation;
    std::set<std::pair<std::uint32_t, std::uint32_t>> class_pairs;
    for (const auto &group : groups) {
        for (std::size_t i = 0; i < group.size(); ++i) {
            for (std::size_t j = i + 1; j < group.size(); ++j) {
                Term *a = group[i], *b = group[j];
                // The filter comes before the class pair is recorded, so a rejected pair does not
                // use up the one equality its two classes may get.
                if (filter && !pairwise_filter(a, b)) {
                    continue;
                }
                Term *ra = graph.find(a), *rb = graph.find(b);
                if (ra == rb) {
                    continue;
                }
                std::uint32_t ia = ra->get_id(), ib = rb->get_id();
                // One equality per pair of classes is enough, since merging them joins all their
                // members. The smaller id goes first so that both orders give the same key. With a
                // and b in one class and c in another, (a, c) is added and (b, c) is dropped.
                if (class_pairs.insert({std::min(ia, ib), std::max(ia, ib)}).second) {
                    disagreements.emplace_back(a, b);
                }
            }
        }
    }
    FlagScope scope(generating_);
    // Equalities ahead of need, kept out of the decisions: every pair
    // (eager policy) or the pairs some theory finds worth an atom (from the
    // second generation on).
    const int policy = config_->theory.interface_eq_policy;
    // The extra atoms come first and are made non-decision variables; a pair that is also a
    // disagreement is found again by add_interface_equality, which makes it a decision variable.
    if (policy == 1 || (policy == 2 && paired_)) {
        add_extra_equalities(policy);
    }
    paired_ = true;
    int level = -1;
    unsigned necessary = 0;
    for (auto [a, b] : disagreements) {
        add_interface_equality(a, b, level, necessary);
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
    for (std::size_t i = 0; i < interface_list_.size(); ++i) {
        for (std::size_t j = i + 1; j < interface_list_.size(); ++j) {
            Term *a = interface_list_[i], *b = interface_list_[j];
            // Sides of different types are not paired, and an equality between two numerals leaves
            // the engine nothing to decide.
            if (a->get_type() != b->get_type() ||
                (tm_->term_is_number(a->get_decl()) && tm_->term_is_number(b->get_decl()))) {
                continue;
            }
            bool wanted = policy == 1;
            for (std::size_t k = 1; !wanted && k < solvers_.size(); ++k) {
                wanted = enabled_[k] && solvers_[k]->equality_relevant(a, b);
            }
            if (!wanted) {
                continue;
            }
            Term *e = make_equal_with_hook(*tm_, a, b);
            int v = -1;
            // An equality that is already an atom is left alone, because the code below would take
            // it out of the decisions.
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

// Makes the atom for one disagreement, or revives an existing one. created counts new atoms only.
// level keeps the lowest level asked for so far, with -1 meaning none.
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
        tm_equality_vars_.insert(v);
        return;
    }
    dpll_->set_decision_var(v, true);
    if (value_hidden(v, e)) {
        // value_hidden answers false at level 0, so below is never negative and cannot be mistaken
        // for -1. The test on level is needed because a plain minimum would keep the initial -1.
        // Hidden values at levels 7 and 4 give 6 and then 3.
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
    // Without a filter that covers this equality nothing is withheld from the theories, so its
    // value cannot be hidden.
    if (!config_->theory.pure_literal_filtering && !(config_->theory.la.pure_equality_filtering && arith)) {
        return false;
    }
    const int p = polarity_checker_->get_polarity(eq);
    // Undefined values were ruled out above, so a value other than l_True is false here.
    return (val == l_True && p == 1) || (val != l_True && p == 2);
}

// --- models

void StdTheoryManager::compute_model()
{
    if (enabled_[0]) {
        euf_->build_model();
    }
    // The theories compute their models before interface_model_value asks for values below.
    for (std::size_t i = 1; i < solvers_.size(); ++i) {
        if (enabled_[i]) {
            solvers_[i]->compute_model();
        }
    }
    // Cleared before the early return, so that no values of a previous model survive when there is
    // nothing to combine.
    class_values_.clear();
    if (!combination_needed()) {
        return;
    }
    euf::Solver &graph = euf_->egraph();
    std::vector<Term *> terms;
    graph.terms(terms);
    // A class with an arithmetic value takes it; the others take values
    // above every value in use, one each.
    std::unordered_map<Term *, Term *> root_value;
    Number next(0L);
    for (Term *t : terms) {
        if (!is_arith(t)) {
            continue;
        }
        Term *v = interface_model_value(t);
        if (!v) {
            continue;
        }
        // The first valued term of a class settles its value; later ones still take part in
        // raising next.
        root_value.try_emplace(graph.find(t), v);
        Number n;
        // next stays a whole number above every numeral seen. From 0, the value 5/2 gives floor 2
        // plus 1, so 3; a later 1 or -1 changes nothing, and the classes without a value get 3, 4
        // and so on.
        if (tm_->term_is_number(v->get_decl(), &n) && !(n < next)) {
            next = la::floor(n);
            next += 1L;
        }
    }
    for (Term *t : terms) {
        if (!is_arith(t)) {
            continue;
        }
        // The null entry only reserves the root. The first term of a valueless class fills it, and
        // the other members then find the same number.
        auto [it, fresh] = root_value.try_emplace(graph.find(t), nullptr);
        if (fresh) {
            it->second = tm_->make_number(next);
            next += 1L;
        }
        class_values_[t] = it->second;
    }
}

// Whatever prepare_model changes has to be undone on both ways out, so a failure in compute_model
// restores first and then passes the exception on.
void StdTheoryManager::build_model()
{
    if (!cardinality_) {
        compute_model();
        return;
    }
    cardinality_->prepare_model();
    try {
        compute_model();
    } catch (...) {
        cardinality_->restore_model();
        throw;
    }
    cardinality_->restore_model();
}

// The first enabled theory with an answer wins, in solver order; a theory that answers null is
// passed over.
Term *StdTheoryManager::interface_model_value(Term *t)
{
    for (std::size_t i = 1; i < solvers_.size(); ++i) {
        if (enabled_[i]) {
            if (Term *v = solvers_[i]->model_value(t)) {
                return v;
            }
        }
    }
    return nullptr;
}

void StdTheoryManager::model_applications(std::vector<Term *> &out)
{
    if (!enabled_[0]) {
        return;
    }
    std::vector<Term *> terms;
    euf_->egraph().terms(terms);
    for (Term *t : terms) {
        if (t->get_arity() > 0 && tm_->is_uf_decl(t->get_decl())) {
            out.push_back(t);
        }
    }
}

// Tries the theories' own values, then the class values of the last compute_model, then the
// equality theory. A term that none of them values stands for itself, so the result is null only
// if t is.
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

} // namespace qsol
