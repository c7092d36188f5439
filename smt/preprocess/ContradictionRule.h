#pragma once
// Preprocessing rules of the environment's own normaliser: the conjunction
// that holds a literal and its negation is false, and the registration of
// the preprocessing-only rewrite rules.
#include "smt/preprocess/RewriteTrail.h"
#include "smt/terms/TermNormalizer.h"

namespace qsol {

class GlobalRewriteRule_contradiction_and : public TermNormalizer::global_norm_fun {
public:
    // Looks through nested conjunctions only; sound, not complete.
    bool apply(TermManager &tm, Term *formula, Term *&out) override;
    std::string name() const override { return "(and ... t ... (not t)) >> false"; }
};

// Adds the if-then-else lifting rules when bv_rules is set, the array rules
// when array_rules is set (the read rule records on trail, when given), then
// the contradiction rule.
void install_normalizer_rules(TermNormalizer &norm, bool bv_rules, bool array_rules = false,
                              RewriteTrail *trail = nullptr);

} // namespace qsol
