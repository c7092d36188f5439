// Default behaviour of the environment callbacks: never stop, accept every
// model, supply no clause.
#include "smt/env/Callbacks.h"

namespace qsol {

TerminationTest::terminated::~terminated() = default;
TerminationTest::~TerminationTest() = default;
void TerminationTest::test() {}

AllSatModelFoundHook::~AllSatModelFoundHook() = default;
bool AllSatModelFoundHook::model_found(const std::vector<TaggedTerm> &) { return true; }
bool AllSatModelFoundHook::has_new_clause() { return false; }
void AllSatModelFoundHook::get_new_clause(std::vector<TaggedTerm> &) {}

} // namespace qsol
