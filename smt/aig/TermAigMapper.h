#pragma once
// Translates Boolean terms into AIG edges and back. AND, OR, NOT and IFF
// become AIG structure; every other Boolean term becomes an AIG variable,
// numbered on first use. Going to the AIG and back is a structural Boolean
// simplification.
#include "smt/aig/AigManager.h"
#include "smt/terms/TermManager.h"

#include <string>

namespace qsol {

class TermAigMapper {
public:
    TermAigMapper(TermManager &tm, AigManager *aig = nullptr);
    ~TermAigMapper();
    TermAigMapper(const TermAigMapper &) = delete;
    TermAigMapper &operator=(const TermAigMapper &) = delete;

    AigEdge var_of(Term *t);
    Term *term_of_var(std::uint32_t n) const;
    AigEdge to_aig(Term *t);
    Term *to_term(AigEdge e);
    Term *simplify(Term *t) { return to_term(to_aig(t)); }
    std::string dump(AigEdge e) const;
    AigManager &aig() { return *aig_; }

private:
    TermManager &tm_;
    HashMap<std::uint32_t, Term *> num_to_term_;
    HashMap<Term *, std::uint32_t, TermIdHash> term_to_num_;
    AigManager *aig_;
    bool owns_;
    std::uint32_t next_ = 1;
};

} // namespace qsol
