// The registration routine of the standard simplifier: one simplification
// function per operator tag (every tag but TRUE, FALSE and ARRAY_CONST), then
// the generated bit-vector rewrite rules of its normaliser.
#include "smt/preprocess/GeneratedRules.h"
#include "smt/preprocess/TermSimplifiers.h"

namespace qsol {

void register_term_simplifications(TermManager &tm, StdTermSimplifier &simp)
{
    using namespace termsimpl;
    register_bool_simplifiers(tm, simp);
    register_arith_simplifiers(tm, simp);
    register_bv_simplifiers(tm, simp);
    register_fp_simplifiers(tm, simp);
    register_conversion_simplifiers(tm, simp);
    register_generated_rules(simp.normalizer());
}

} // namespace qsol
