#pragma once
// The free-input query that the model store's ad-hoc calculators ask: is a
// term a free input of the formulas (a variable that no formula in force
// constrains elsewhere, or a term that free-input propagation replaced)?
// The propagation pass itself derives from this class and answers from its
// occurrence bookkeeping; the default answer is "not free".
#include "smt/terms/Term.h"

namespace qsol {

class FreeCoder {
public:
    FreeCoder() = default;
    FreeCoder(const FreeCoder &) = delete;
    FreeCoder &operator=(const FreeCoder &) = delete;
    virtual ~FreeCoder();
    virtual bool is_free_input(Term *t);
};

} // namespace qsol
