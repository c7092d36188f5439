// Model reshaping before an implicit-abstraction proof.
#include "smt/ic3/Reshape.h"

namespace qsol::ic3
{

std::size_t count_atoms(TermManager &tm, Term *f)
{
    TermSet seen;
    std::size_t n = 0;
    std::vector<Term *> stack{f};
    while (!stack.empty()) {
        Term *x = stack.back();
        stack.pop_back();
        if (!seen.insert(x).inserted) {
            continue;
        }
        if (x->get_type() == tm.get_bool_type() && !tm.is_bool_connective_decl(x->get_decl())) {
            if (x != tm.make_true() && x != tm.make_false()) {
                ++n;
            }
            continue;
        }
        for (Term *a : *x) {
            stack.push_back(a);
        }
    }
    return n;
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
    if (simple || q + d > n) {
        m.make_property_statevar(prop);
    }
    if (reset || d > n) {
        m.add_initial_reset();
    }
}

} // namespace qsol::ic3
