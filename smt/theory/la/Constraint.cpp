// Text of a linear constraint (see Constraint.h).
#include "smt/theory/la/Constraint.h"

namespace qsol::la {

std::string Constraint::to_string() const
{
    std::string s;
    // A disequality is written as a negated equality, so the parenthesis opened here must be
    // closed after the right side.
    if (kind == NEQ) {
        s.append("!(");
    }
    bool first = true;
    for (const auto &e : lhs.entries()) {
        if (!first) {
            s.append(" + ");
        }
        first = false;
        s.append(e.coeff.to_str());
        s.append("*x");
        s.append(std::to_string(e.var));
    }
    // No entry was written, so the empty sum prints as 0, as in "0 <= 7".
    if (first) {
        s.push_back('0');
    }
    s.push_back(' ');
    s.append(kind == NEQ ? "=" : kind_text(kind));
    s.push_back(' ');
    s.append(rhs.to_str());
    if (kind == NEQ) {
        s.push_back(')');
    }
    return s;
}

} // namespace qsol::la
