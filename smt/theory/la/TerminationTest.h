#pragma once
// The search-termination test a theory solver polls once per iteration of its
// long loops: test() returns while the search may go on and throws
// TerminationTest::terminated when it must stop.
#include <exception>

namespace qsol {

class TerminationTest {
public:
    struct terminated : std::exception {
        const char *what() const noexcept override { return "search terminated"; }
    };
    virtual ~TerminationTest() = default;
    virtual void test() = 0;
};

} // namespace qsol
