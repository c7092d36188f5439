// The constraint encoder's driver: the walk that calls the operator
// encoders, the conjunction of the side constraints and the naming of
// term-level if-then-else terms.
#include "smt/preprocess/ConstraintEncoder.h"
#include "smt/utils/ScopeExit.h"

namespace qsol {

ConstraintEncoder::error::~error() = default;
ConstraintEncoder::enc_fun::~enc_fun() = default;

ConstraintEncoder::ConstraintEncoder(TermManager &tm, Flags flags, unsigned ite_minimization_call_limit)
    : tm_(tm), name_term_ites_(flags.name_term_ites)
{
    ite_ = new TermIteEncoder(tm, flags.minimize_term_ites, ite_minimization_call_limit, flags.simplify_term_ites);
    std::vector<enc_fun *> all{ite_,
                               new IntModCongrEncoder,
                               new FloorEncoder,
                               new TimesIteEncoder,
                               new IntToBvEncoder,
                               new IntFromBvEncoder(INT_FROM_UBV),
                               new IntFromBvEncoder(INT_FROM_SBV)};
    for (enc_fun *e : all) {
        // The map owns the encoders and ite_ only points into it, so registering a second encoder
        // with the tag ITE would delete the object ite_ refers to.
        encoders_[static_cast<unsigned>(e->tag())].reset(e);
    }
}

ConstraintEncoder::~ConstraintEncoder() = default;

void ConstraintEncoder::set_termination_test(TerminationTest *t)
{
    termination_test_ = t;
    ite_->set_termination_test(t);
}

// Descends even below an encoded term, because its arguments may hold further operators to encode.
// The result of encode is ignored; its output is what it appends to constraints_.
int ConstraintEncoder::visit_term(Term *t)
{
    auto it = encoders_.find(static_cast<unsigned>(tm_.get_decl_tag(t->decl)));
    if (it == encoders_.end()) {
        return TermDagVisitor::DESCEND;
    }
    if (termination_test_) {
        termination_test_->test();
    }
    it->second->encode(tm_, t, constraints_);
    return TermDagVisitor::DESCEND;
}

void ConstraintEncoder::walk(Term *t, std::vector<bool> *marks, bool clear)
{
    TermDagVisitor v([this](Term *u) { return visit_term(u); }, [](Term *) { return 2; }, true, marks);
    v.walk(t, clear);
}

Term *ConstraintEncoder::encode(Term *t, TermList &constraints)
{
    t = ite_->preprocess(t);
    // Drops what a walk that ended in an exception, such as one from the termination test, may
    // have left behind.
    constraints_.clear();
    walk(t, nullptr, false);
    constraints.clear();
    constraints.swap(constraints_);
    if (name_term_ites_) {
        // The term joins the list as its last element so that one memo serves it and its
        // constraints: an if-then-else in both gets the same constant, which ties the term to its
        // definition.
        constraints.push_back(t);
        name_ites(constraints);
        t = constraints.back();
        constraints.pop_back();
    }
    return t;
}

Term *ConstraintEncoder::encode_conjoined(Term *t)
{
    t = ite_->preprocess(t);
    constraints_.clear();
    // Empties the member list even when the walk or make_and throws.
    ScopeExit clear([this] { constraints_.clear(); });
    walk(t, &tm_.term_marks(), true);
    Term *f = t;
    for (Term *c : constraints_) {
        f = tm_.make_and(f, c);
    }
    constraints_.clear();
    if (name_term_ites_) {
        TermList one{f};
        name_ites(one);
        f = one[0];
    }
    return f;
}

// The name depends only on the term's id, so id 42 gives ".ite42" each time and separate calls
// agree on the constant for one term.
Term *ConstraintEncoder::ite_constant(Term *u)
{
    std::string name = ".ite" + std::to_string(u->id);
    return tm_.make_constant(tm_.make_symbol(name, u->get_type()));
}

void ConstraintEncoder::name_ites(TermList &terms)
{
    TermMap memo;
    std::vector<Term *> stack;
    TermList args;
    for (Term *&root : terms) {
        stack.assign(1, root);
        while (!stack.empty()) {
            Term *u = stack.back();
            if (memo.contains(u)) {
                stack.pop_back();
                continue;
            }
            // The if-then-else is replaced whole, without visiting its condition or branches; what
            // they mean is kept by the side constraints, where the same replacement is made.
            if (tm_.is_term_ite_decl(u->decl)) {
                memo[u] = ite_constant(u);
                stack.pop_back();
                continue;
            }
            bool pushed = false;
            for (unsigned i = u->get_arity(); i-- > 0;) {
                if (!memo.contains(u->get_arg(i))) {
                    stack.push_back(u->get_arg(i));
                    pushed = true;
                }
            }
            // The term stays on the stack below its arguments and is rebuilt when it surfaces
            // again with all of them in memo. An argument pushed twice is dropped by the check at
            // the top of the loop.
            if (pushed) {
                continue;
            }
            stack.pop_back();
            args.clear();
            for (Term *a : *u) {
                args.push_back(memo.find(a)->second);
            }
            memo[u] = u->get_arity() == 0 ? u : tm_.make_term(u->decl, args);
        }
        root = memo.find(root)->second;
    }
}

} // namespace qsol
