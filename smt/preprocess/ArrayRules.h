#pragma once
// Array rewrite rules of the environment's own normaliser: writes that a
// later write of the same chain overwrites are dropped wherever a chain
// stands as an argument of an equality, an if-then-else or a user function;
// a read through writes whose index is known to equal or differ from the
// read index hits or skips them, and a read of an array built from writes
// at numeral indices and if-then-else terms becomes an if-then-else over
// index equalities. Every read rewrite is recorded on the rewrite trail, so
// that models give the read its replacement's value.
#include "smt/preprocess/RewriteTrail.h"
#include "smt/terms/TermNormalizer.h"

#include <vector>

namespace qsol {

// The rewrite of one read term, as the rewrite trail keeps it.
class ArrayReadRewrite : public RewriteStep {
public:
    ArrayReadRewrite(Term *read, Term *replacement) : read_(read), replacement_(replacement) {}
    void undo() override {}
    Term *get_term() override { return read_; }
    Term *get_replacement() override { return replacement_; }
    bool is_inverse() override { return false; }

private:
    Term *read_;
    Term *replacement_;
};

// The shared scratch space makes a rule object serve one normalisation at
// a time.
class RewriteRule_array : public TermNormalizer::norm_fun {
public:
    // An equivalent write term without overwritten writes; the identical
    // term when nothing was removed.
    Term *normalize_write_chain(TermManager &tm, Term *w);

protected:
    static bool is_write(TermManager &tm, const Term *t) { return tm.is_array_write_decl(t->get_decl()); }
    // The normalised chain of a write, any other term itself.
    Term *normalized(TermManager &tm, Term *t) { return is_write(tm, t) ? normalize_write_chain(tm, t) : t; }

    std::vector<Term *> indices_; // also the work stack of read expansion
    std::vector<Term *> kept_;
};

class RewriteRule_array_write_eq : public RewriteRule_array {
public:
    SymbolTag tag() const override { return EQ; }
    unsigned type_class() const override { return 3; }
    std::string name() const override { return "(store (store a i v) ...) >> (store a i v)"; }
    bool apply(TermManager &tm, Term *t, Term *&out) override;
};

class RewriteRule_array_write_ite : public RewriteRule_array {
public:
    SymbolTag tag() const override { return ITE; }
    std::string name() const override { return "(store (store a i v) ...) >> (store a i v)"; }
    bool apply(TermManager &tm, Term *t, Term *&out) override;
};

class RewriteRule_array_write_uf : public RewriteRule_array {
public:
    SymbolTag tag() const override { return UNKNOWN; }
    std::string name() const override { return "(store (store a i v) ...) >> (store a i v)"; }
    bool apply(TermManager &tm, Term *t, Term *&out) override;

private:
    TermList args_;
};

class RewriteRule_array_read : public RewriteRule_array {
public:
    // A null trail records nothing.
    explicit RewriteRule_array_read(RewriteTrail *trail = nullptr) : trail_(trail) {}
    SymbolTag tag() const override { return ARRAY_READ; }
    std::string name() const override { return "(select (store a i v) ...) >> (select a i)"; }
    bool apply(TermManager &tm, Term *t, Term *&out) override;
    // A term equal to read(a, j), pushed through writes at numeral indices
    // and if-then-else terms of arrays.
    Term *expand_read(TermManager &tm, Term *a, Term *j);

private:
    // Every write reachable through array-sorted sub-terms of x has a
    // numeral index.
    bool eligible(TermManager &tm, Term *x);
    bool record(Term *t, Term *result, Term *&out);

    TermMap memo_;
    RewriteTrail *trail_;
};

} // namespace qsol
