// Default behaviour of the environment callbacks: never stop, accept every
// model, supply no clause.
#include "smt/control/Callbacks.h"

namespace qsol {

TerminationTest::terminated::~terminated() = default;
TerminationTest::~TerminationTest() = default;
void TerminationTest::test() {}

namespace {
int (*g_process_stop_test)() = nullptr;
} // namespace

void set_process_stop_test(int (*test)()) { g_process_stop_test = test; }
bool process_stop_requested() { return g_process_stop_test != nullptr && g_process_stop_test() != 0; }

AllSatModelFoundHook::~AllSatModelFoundHook() = default;
bool AllSatModelFoundHook::model_found(const std::vector<TaggedTerm> &) { return true; }
bool AllSatModelFoundHook::has_new_clause() { return false; }
void AllSatModelFoundHook::get_new_clause(std::vector<TaggedTerm> &) {}

} // namespace qsol
