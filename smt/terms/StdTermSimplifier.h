#pragma once
// The simplifier a term manager consults (as its hook) each time an
// application is made: one registered simplification function per symbol
// tag, then one cached step of the embedded normaliser. Terms built by the
// functions go through the manager again, so nesting brings every new
// application to its simplified form.
#include "smt/terms/TermManager.h"
#include "smt/terms/TermNormalizer.h"

namespace qsol {

class StdTermSimplifier : public TermSimplifier {
public:
    class simpl_fun {
    public:
        virtual ~simpl_fun();
        // The base makes the application plainly (no hook).
        virtual Term *simplify(TermManager &tm, Decl *d, std::vector<Term *> &args);
    };

    explicit StdTermSimplifier(TermManager &tm);
    ~StdTermSimplifier() override;

    Term *simplify(Decl *d, std::vector<Term *> &args) override;
    void register_simpl_fun(SymbolTag tag, simpl_fun *f);
    // Same as register_simpl_fun.
    void add_simplifier(SymbolTag tag, simpl_fun *f) { register_simpl_fun(tag, f); }
    void set_logger(LogStream *log) { norm_.set_logger(log); }
    void add_norm_fun(TermNormalizer::norm_fun *rule) { norm_.add_norm_fun(rule); }
    TermNormalizer &normalizer() { return norm_; }

private:
    TermManager &tm_;
    HashMap<unsigned, simpl_fun *> registry_;
    TermNormalizer norm_;
};

// Registers the standard simplification functions (one per tag but TRUE,
// FALSE and ARRAY_CONST) and the local rewrite rules of the simplifier.
void register_term_simplifications(TermManager &tm, StdTermSimplifier &simp);
// Same as register_term_simplifications.
inline void register_term_simplifiers(TermManager &tm, StdTermSimplifier &simp)
{
    register_term_simplifications(tm, simp);
}

} // namespace qsol
