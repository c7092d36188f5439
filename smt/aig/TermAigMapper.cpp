// Term <-> AIG translation with explicit stacks and a private map per call.
#include "smt/aig/TermAigMapper.h"

#include <sstream>

namespace qsol {

// Carries Boolean terms into the graph and back, with simplification coming from the rewriting in
// make_and on the way in. to_aig handles a term once its arguments have edges and asks var_of for
// a variable where it meets something other than a connective. to_term turns those variables back
// into terms through the numbering var_of recorded, so an edge has to be read back by the mapper
// that made it. That numbering lasts as long as the mapper, while the translation maps live for
// one call.
TermAigMapper::TermAigMapper(TermManager &tm, AigManager *aig)
    : tm_(tm), aig_(aig ? aig : new AigManager()), owns_(aig == nullptr)
{
}

TermAigMapper::~TermAigMapper()
{
    if (owns_) {
        delete aig_;
    }
}

AigEdge TermAigMapper::var_of(Term *t)
{
    auto it = term_to_num_.find(t);
    std::uint32_t n;
    if (it != term_to_num_.end()) {
        n = it->second;
    } else {
        // Numbers start at 1 because make_var(0) is the constant true. Both maps are filled
        // together and stay inverse to each other.
        n = next_++;
        term_to_num_[t] = n;
        num_to_term_[n] = t;
    }
    return aig_->make_var(n);
}

Term *TermAigMapper::term_of_var(std::uint32_t n) const
{
    auto it = num_to_term_.find(n);
    return it == num_to_term_.end() ? nullptr : it->second;
}

AigEdge TermAigMapper::to_aig(Term *t)
{
    HashMap<Term *, AigEdge, TermIdHash> map;
    // Seeding the constants keeps them from being numbered as variables.
    map[tm_.make_true()] = aig_->true_node();
    map[tm_.make_false()] = aig_->false_node();
    std::vector<Term *> stack{t};
    while (!stack.empty()) {
        Term *u = stack.back();
        // A term can be on the stack more than once when it is shared; the first visit that
        // completes it settles the others.
        if (map.contains(u)) {
            stack.pop_back();
            continue;
        }
        SymbolTag tag = tm_.get_decl_tag(u->decl);
        bool connective = (tag == AND || tag == OR || tag == NOT || tag == IFF) && u->decl->arity > 0;
        AigEdge e;
        if (connective) {
            AigEdge args[2] = {0, 0};
            bool pushed = false;
            for (unsigned i = 0; i < u->decl->arity && i < 2; ++i) {
                auto it = map.find(u->args[i]);
                if (it == map.end()) {
                    stack.push_back(u->args[i]);
                    pushed = true;
                } else {
                    args[i] = it->second;
                }
            }
            // The term stays on the stack beneath its arguments and is looked at again once they
            // are mapped.
            if (pushed) {
                continue;
            }
            switch (tag) {
            case AND:
                e = aig_->make_and(args[0], args[1]);
                break;
            case OR:
                e = aig_not(aig_->make_and(aig_not(args[0]), aig_not(args[1])));
                break;
            case NOT:
                e = aig_not(args[0]);
                break;
            // Only IFF gets here. It is built as both true (g) or both false (h), with the OR
            // written through De Morgan. For p IFF p, g is p and h is NOT p, so the inner AND
            // folds to false and e is true.
            default: {
                AigEdge h = aig_->make_and(aig_not(args[0]), aig_not(args[1]));
                AigEdge g = aig_->make_and(args[0], args[1]);
                e = aig_not(aig_->make_and(aig_not(g), aig_not(h)));
                break;
            }
            }
        } else {
            e = var_of(u);
        }
        map[u] = e;
        stack.pop_back();
    }
    return map.find(t)->second;
}

Term *TermAigMapper::to_term(AigEdge e)
{
    // The key is the edge including its sign, so x and NOT x have separate entries.
    HashMap<AigEdge, Term *> map;
    map[aig_->true_node()] = tm_.make_true();
    map[aig_->false_node()] = tm_.make_false();
    std::vector<AigEdge> stack{e};
    while (!stack.empty()) {
        AigEdge x = stack.back();
        if (map.contains(x)) {
            stack.pop_back();
            continue;
        }
        Term *r;
        if (aig_is_negated(x)) {
            auto it = map.find(aig_not(x));
            if (it == map.end()) {
                stack.push_back(aig_not(x));
                continue;
            }
            Term *p = it->second;
            Decl *notd = tm_.get_not_decl();
            // NOT(NOT a AND NOT b) is turned back into a OR b. The test on the AND declaration
            // comes first because only then are two arguments known to exist. An IFF is not
            // recovered; it comes back as a combination of the other connectives.
            if (p->decl == tm_.get_and_decl() && p->args[0]->decl == notd && p->args[1]->decl == notd) {
                Term *a = p->args[0]->args[0], *b = p->args[1]->args[0];
                r = tm_.make_or(a, b);
            } else {
                r = tm_.make_not(p);
            }
        } else {
            const AigNode &n = aig_->node(x);
            if (n.is_leaf()) {
                // The variable must have been numbered by this mapper, as term_of_var yields
                // nullptr for an unknown number.
                r = term_of_var(n.left);
            } else {
                auto l = map.find(n.left), rt = map.find(n.right);
                bool missing = false;
                if (l == map.end()) {
                    stack.push_back(n.left);
                    missing = true;
                }
                if (rt == map.end()) {
                    stack.push_back(n.right);
                    missing = true;
                }
                if (missing) {
                    continue;
                }
                r = tm_.make_and(l->second, rt->second);
            }
        }
        map[x] = r;
        stack.pop_back();
    }
    return map.find(e)->second;
}

std::string TermAigMapper::dump(AigEdge e) const
{
    std::ostringstream os;
    os << aig_->to_sexpr(e) << "\n";
    // Lists the whole numbering of the mapper, not just the variables that occur in e.
    for (auto &n : num_to_term_) {
        os << n.first << " --> " << term_repr_short(n.second) << "\n";
    }
    return os.str();
}

} // namespace qsol
