#pragma once
// Callbacks of a solver environment that the search components call: the
// termination test, polled during search, and the all-SAT hook that receives
// each model found and may hand back clauses of its own. Literals cross
// these interfaces as tagged terms: a term pointer whose lowest bit marks
// the negated term.
#include "smt/terms/Term.h"
#include "smt/utils/Exception.h"

#include <cstdint>
#include <vector>

namespace qsol {

using TaggedTerm = Term *;

inline TaggedTerm tag_term(Term *t, bool negated)
{
    return reinterpret_cast<Term *>(reinterpret_cast<std::uintptr_t>(t) | (negated ? 1u : 0u));
}
inline Term *untag_term(TaggedTerm t)
{
    return reinterpret_cast<Term *>(reinterpret_cast<std::uintptr_t>(t) & ~std::uintptr_t(1));
}
inline bool term_tag(TaggedTerm t) { return (reinterpret_cast<std::uintptr_t>(t) & 1u) != 0; }

class TerminationTest {
public:
    // Raised by a test that wants the running search stopped.
    class terminated : public Exception {
    public:
        using Exception::Exception;
        ~terminated() override;
    };

    virtual ~TerminationTest();
    // Does nothing; an implementation raises `terminated` to stop.
    virtual void test();
};

// The stop test of the process (an interrupt of the user): every search
// asks it now and then besides its own termination test, and raises
// `terminated` once it answers true. None by default.
void set_process_stop_test(int (*test)());
bool process_stop_requested();

class AllSatModelFoundHook {
public:
    virtual ~AllSatModelFoundHook();
    // A model, as tagged terms; false stops the enumeration.
    virtual bool model_found(const std::vector<TaggedTerm> &model);
    virtual bool has_new_clause();
    virtual void get_new_clause(std::vector<TaggedTerm> &clause);
};

} // namespace qsol
