#pragma once
// The generated bit-vector rewrite rules of the standard simplifier's
// normaliser. Each rule is a class of its own whose name spells the rule and
// whose name() returns it in the rule notation, for example
// "rewrite(bvneg(bvneg(t)), ) >> t"; apply() is straight-line matching code
// for exactly that rule. Results are built through the term manager, so every
// new subterm is simplified and normalised in its turn.
#include "smt/terms/TermNormalizer.h"

namespace qsol {

// Adds every generated rule, per root operator in table order.
void register_generated_rules(TermNormalizer &norm);
// The rules that lift bit-vector operators over if-then-else terms with
// numeral branches; not part of the standard simplifier: preprocessing adds
// them to its own normaliser.
void register_generated_rules_itelift(TermNormalizer &norm);

} // namespace qsol
