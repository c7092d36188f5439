#pragma once
// The model store's choice of class representatives in its e-graph: the
// representative is the term a class's value is computed from, so values
// win, then terms that compute a value from their arguments, never a term
// that contains the other (its value would depend on itself), then smaller
// terms, then a fixed structural order.
#include "smt/terms/TermManager.h"
#include "smt/theory/euf/EGraph.h"
#include "smt/utils/HashMap.h"

#include <cstdint>
#include <vector>

namespace qsol {

class ModelRootSelector : public euf::EqRootSelector {
public:
    ModelRootSelector(TermManager *tm, euf::Solver *egraph) : term_manager(tm), egraph(egraph) {}

    void choose_root(euf::RootNode &first, euf::RootNode &second) override;
    // Whether a is to be preferred to b as representative.
    bool prefer(Term *a, Term *b);
    // Whether x occurs in y, looking through the classes of y's arguments;
    // cache holds the answer once known (see Unknown).
    bool occurs(Term *x, Term *y, std::uint8_t &cache);
    // The number of nodes of t counted as a tree.
    unsigned term_size(Term *t);
    bool is_interpreted(Decl *d) const;

    static constexpr std::uint8_t Unknown = 2;

private:
    bool is_abstract(Term *t) const { return t->get_decl()->get_name()[0] == '@'; }
    bool structural_less(Term *a, Term *b);

    TermManager *term_manager;
    euf::Solver *egraph;
    std::vector<Term *> work;
    HashMap<Term *, unsigned, TermIdHash> size_cache;
    TermSet visited;
};

} // namespace qsol
