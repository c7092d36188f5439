// Model reshaping before an implicit-abstraction proof.
#include "smt/ic3/Reshape.h"

#include "smt/ic3/Refiner.h"

#include <algorithm>

namespace qsol::ic3
{

// Counts the atoms of the initial formula and of one property, then lets the model turn the
// property into a state variable or add an initial reset. Both counts are taken before either
// reshaping changes the model.
std::size_t count_atoms(TermManager &tm, Term *f)
{
    TermSet seen;
    std::vector<Term *> atoms;
    collect_atoms(tm, f, atoms, seen);
    return static_cast<std::size_t>(std::count_if(atoms.begin(), atoms.end(), [&](Term *a) {
        return a != tm.make_true() && a != tm.make_false();
    }));
}

void reshape_for_abstraction(SmtModelManager &m, const OptionsManager &opts, int prop)
{
    const long limit = opts.get_int("tavrin", "max_init_preds");
    const bool simple = opts.get_bool("tavrin", "make_simple_property");
    const bool reset = opts.get_bool("tavrin", "add_initial_reset");
    if (limit <= 0 && !simple && !reset) {
        return;
    }
    std::size_t d = 0, q = 0;
    if (limit > 0) {
        d = count_atoms(m.tm(), m.init());
        q = count_atoms(m.tm(), m.property(prop).formula);
    }
    const auto n = static_cast<std::size_t>(limit > 0 ? limit : 0);
    // With neither option set and a limit of 10, d = 4 and q = 8 reshape the property alone, since
    // 12 > 10 but 4 is not.
    if (simple || q + d > n) {
        m.make_property_statevar(prop);
    }
    if (reset || d > n) {
        m.add_initial_reset();
    }
}

} // namespace qsol::ic3
