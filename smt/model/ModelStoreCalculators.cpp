// The model store's side of free-input propagation: the registry of ad-hoc
// calculators and the replay of the replacements they undo.
#include "smt/model/ModelStore.h"

#include "smt/terms/SymbolTag.h"

namespace qsol {

using namespace adhoccalculator;

// Keeps one calculator per operator tag and uses it to run a replaced application backwards.
// register_calculators fills calculators_ through register_calculator, which owns the pointer
// before it tests the tag, so a duplicate is deleted when the error is thrown. Later
// replay_inverse_step gets x, the variable that stood for an application, and r, that application.
// It evaluates x in the model and hands the value to the calculator found under r's tag, so the
// table must be filled before any replay that has to compute something.
void ModelStore::register_calculator(SymbolTag tag, AdHocCalculator *calculator)
{
    std::unique_ptr<AdHocCalculator> owned(calculator);
    if (calculators_.count(tag)) {
        throw error("AdHoc calculations for " + symbol_tag_name(tag) + " already registered");
    }
    calculators_.emplace(tag, std::move(owned));
}

// The tags must stay distinct, and a second call on a filled table throws at AND.
void ModelStore::register_calculators()
{
    register_calculator(AND, new AndAdHocCalculator(tm_, this, free_coder_));
    register_calculator(OR, new OrAdHocCalculator(tm_, this, free_coder_));
    register_calculator(NOT, new NotAdHocCalculator(tm_, this, free_coder_));
    register_calculator(IFF, new IffAdHocCalculator(tm_, this, free_coder_));
    register_calculator(ITE, new IteAdHocCalculator(tm_, this, free_coder_));
    register_calculator(EQ, new EqAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_CONCAT, new BVConcatAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_EXTRACT, new BVSelectAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_NOT, new BVNotAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_AND, new BVAndAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_OR, new BVOrAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_XOR, new BVXorAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_ULT, new BVUltAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_SLT, new BVSltAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_ULE, new BVUleAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_SLE, new BVSleAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_COMP, new BVCompAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_NEG, new BVNegAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_ADD, new BVAddAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_SUB, new BVSubAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_MUL, new BVMulAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_UDIV, new BVUdivAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_SDIV, new BVSdivAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_UREM, new BVUremAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_SREM, new BVSremAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_LSHL, new BVLslAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_LSHR, new BVLsrAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_ASHR, new BVAsrAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_ROL, new BVRolAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_ROR, new BVRorAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_ZEXT, new BVZextAdHocCalculator(tm_, this, free_coder_));
    register_calculator(BV_SEXT, new BVSextAdHocCalculator(tm_, this, free_coder_));
    register_calculator(ARRAY_READ, new ArrayReadAdHocCalculator(tm_, this, free_coder_));
}

void ModelStore::replay_inverse_step(Term *x, Term *r)
{
    // the fresh variable's value is wanted of the replaced application
    Term *wanted = normalize(x);
    // A variable the model leaves open is completed first. Passing a counter makes complete_value
    // look for values not yet in use. The second normalize is needed because completion changes
    // the e-graph and the value map.
    if (!is_model_value(wanted)) {
        int counter = 0;
        complete_value(x, &counter);
        wanted = normalize(x);
    }
    // When r already evaluates to the wanted value there is nothing to push down, so an operator
    // without a calculator passes here too.
    if (normalize(r) == wanted) {
        return;
    }
    // Only the outermost operator of r decides: for a sum with a product as argument, the BV_ADD
    // calculator is called.
    auto it = calculators_.find(tm_->get_decl_tag(r->get_decl()));
    if (it == calculators_.end()) {
        throw error("no value can be computed for " + term_repr_short(r));
    }
    it->second->calculate(r, wanted);
}

} // namespace qsol
