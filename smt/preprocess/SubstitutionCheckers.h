#pragma once
// The substitution checkers of top-level propagation: each recognises one
// shape of conjunct that fixes a variable. The default set (registered by
// register_default_checkers) is tried per operator tag in this order:
//   EQ:      EqSubst, RatPolyEqSubst, BVZextEqSubst, BVSextEqSubst, BVSelectEqSubst
//   IFF:     IffSubst
//   NOT:     NotIffSubst, NegBoolConstSubst, BVDiseqOneSubst
//   UNKNOWN: BoolConstSubst
// ArrayReadEqSubst is left for callers that register it themselves.
#include "smt/preprocess/ToplevelPropagator.h"

namespace qsol::tpsubst {

using Checker = ToplevelPropagator::subst_check_fun;

class EqSubst : public Checker {
public:
    bool check_keep(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r, bool &keep) override;
    std::string name() const override { return "EqSubst"; }
};

class RatPolyEqSubst : public Checker {
public:
    bool check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r) override;
    bool first_iteration_only() const override { return true; }
    std::string name() const override { return "RatPolyEqSubst"; }

private:
    std::vector<Term *> stack_;
};

class IffSubst : public Checker {
public:
    bool check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r) override;
    std::string name() const override { return "IffSubst"; }
};

class NotIffSubst : public Checker {
public:
    bool check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r) override;
    std::string name() const override { return "NotIffSubst"; }
};

class BoolConstSubst : public Checker {
public:
    bool check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r) override;
    std::string name() const override { return "BoolConstSubst"; }
};

class NegBoolConstSubst : public Checker {
public:
    bool check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r) override;
    std::string name() const override { return "NegBoolConstSubst"; }
};

class BVZextEqSubst : public Checker {
public:
    bool check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r) override;
    std::string name() const override { return "BVZextEqSubst"; }
};

class BVSextEqSubst : public Checker {
public:
    bool check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r) override;
    std::string name() const override { return "BVSextEqSubst"; }
};

class BVSelectEqSubst : public Checker {
public:
    bool check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r) override;
    std::string name() const override { return "BVSelectEqSubst"; }
};

class BVDiseqOneSubst : public Checker {
public:
    bool check(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r) override;
    std::string name() const override { return "BVDiseqOneSubst"; }
};

class ArrayReadEqSubst : public Checker {
public:
    bool check_keep(ToplevelPropagator &tp, TermManager &tm, Term *t, Term *&x, Term *&r, bool &keep) override;
    std::string name() const override { return "ArrayReadEqSubst"; }
};

} // namespace qsol::tpsubst
