#pragma once
// The small passes shared by existential elimination, its reduction and its
// projections: a Boolean simplifier that rebuilds a formula from an
// and-inverter graph, an iterative term walk driven by a visitor, the
// collectors of user constants and of equality-split axioms, and the
// conversion to negation normal form.
//
//     qsol::existelim::NnfConverter nnf(tm);
//     qsol::Term *g = nnf.convert(f);
#include "smt/aig/TermAigMapper.h"
#include "smt/terms/TermManager.h"

#include <memory>
#include <vector>

namespace qsol::existelim {

class BoolSimplifier {
public:
    virtual ~BoolSimplifier();
    virtual Term *simplify(Term *formula) = 0;
};

// Normalises the Boolean structure of a formula through a structurally
// hashed and-inverter graph of its own.
class AigBoolSimplifier : public BoolSimplifier {
public:
    explicit AigBoolSimplifier(TermManager &tm);
    ~AigBoolSimplifier() override;
    Term *simplify(Term *formula) override;

private:
    std::unique_ptr<TermAigMapper> mapper_;
};

// Visitor answers of a walk.
enum WalkAnswer { WALK_STOP = 0, WALK_SKIP = 1, WALK_DESCEND = 2 };

// Depth-first walk with two marks per term (entered, done): the visitor is
// called as visitor(term, true) when a term is met and visitor(term, false)
// after its children; every shared sub-term is visited once per walk.
template <class Visitor> class TermWalker {
public:
    explicit TermWalker(Visitor &visitor) : visitor_(visitor) {}

    // Walks the sub-terms of root; with clear_after the marks of every term
    // entered are cleared again, so the walker can start afresh.
    void walk(Term *root, bool clear_after)
    {
        std::vector<Term *> stack{root};
        while (!stack.empty()) {
            Term *t = stack.back();
            if (marks_.done(t)) {
                stack.pop_back();
                continue;
            }
            bool post = marks_.busy(t);
            if (!post) {
                const int answer = visitor_(t, true);
                marks_.set_busy(t, true);
                visited_.push_back(t);
                if (answer == WALK_STOP) {
                    return;
                }
                if (answer == WALK_SKIP) {
                    post = true;
                } else {
                    bool pushed = false;
                    for (Term *a : *t) {
                        if (!marks_.done(a)) {
                            stack.push_back(a);
                            pushed = true;
                        }
                    }
                    post = !pushed;
                }
            }
            if (post) {
                stack.pop_back();
                const int answer = visitor_(t, false);
                marks_.set_done(t, true);
                if (answer == WALK_STOP) {
                    return;
                }
            }
        }
        if (clear_after) {
            for (Term *t : visited_) {
                marks_.set_done(t, false);
                marks_.set_busy(t, false);
            }
            visited_.clear();
        }
    }

private:
    Visitor &visitor_;
    TermMarks marks_;
    std::vector<Term *> visited_;
};

// Rebuilds a term bottom-up with an explicit stack: leaf(t) gives the image
// of a term it takes care of itself (the walk does not enter it) or null;
// combine(t, args) makes the image of any other term from the images of its
// arguments. Each distinct sub-term is handled once.
template <class Leaf, class Combine> Term *rebuild_term(Term *root, Leaf &&leaf, Combine &&combine)
{
    TermMap images;
    std::vector<Term *> stack{root};
    TermList args;
    while (!stack.empty()) {
        Term *t = stack.back();
        if (images.contains(t)) {
            stack.pop_back();
            continue;
        }
        if (Term *image = leaf(t)) {
            images[t] = image;
            stack.pop_back();
            continue;
        }
        bool missing = false;
        for (Term *a : *t) {
            if (!images.contains(a)) {
                stack.push_back(a);
                missing = true;
            }
        }
        if (missing) {
            continue;
        }
        stack.pop_back();
        args.clear();
        for (Term *a : *t) {
            args.push_back(images[a]);
        }
        images[t] = combine(t, args);
    }
    return images[root];
}

// Every user constant of a formula.
class ConstantCollector {
public:
    ConstantCollector(TermManager &tm, TermSet &out) : tm_(tm), out_(out) {}
    int operator()(Term *t, bool pre);

private:
    TermManager &tm_;
    TermSet &out_;
};

// For every equality a = b over rational or integer terms reached through
// the Boolean structure, the axiom (a = b) or not(b <= a) or not(a <= b).
class EqualitySplitCollector {
public:
    explicit EqualitySplitCollector(TermManager &tm) : tm_(tm) {}
    int operator()(Term *t, bool pre);
    const std::vector<Term *> &axioms() const { return axioms_; }

private:
    TermManager &tm_;
    std::vector<Term *> axioms_;
};

// Negations pushed down to the atoms, equivalences expanded into two
// implications.
class NnfConverter {
public:
    explicit NnfConverter(TermManager &tm) : tm_(tm) {}
    Term *convert(Term *formula);

private:
    Term *remove_iff(Term *formula);
    Term *push_negations(Term *formula);

    TermManager &tm_;
    HashMap<std::uintptr_t, Term *> polar_;
};

// Whether t is an arithmetic atom: an equality or a <= over rationals or
// integers.
bool is_arith_atom(TermManager &tm, const Term *t);
// A user constant: no arguments, not internal, not a bound variable.
bool is_user_constant(TermManager &tm, const Term *t);

} // namespace qsol::existelim
