// Debugging aids of the LA interpolator (see Interpolator.h): the proof tree
// as text and the check benchmarks of an interpolant.
#include "smt/terms/TermPrinter.h"
#include "smt/theory/la/itp/Interpolator.h"
#include "smt/theory/la/itp/LaItpMapper.h"
#include "smt/theory/la/laz/LaZProof.h"
#include "smt/utils/SafeFile.h"
#include "smt/utils/ScopeExit.h"

#include <cstdio>
#include <sstream>
#include <unordered_set>

namespace qsol::la {

namespace {

// Writes an LA proof as nested text and writes the formulas that test an interpolant taken from
// it. print_proof sets ctx_ for one call and starts print_node, which reads constraints through
// ctx_ and recurses into the premises. dump_check works without ctx_: it collects the literals of
// the hypotheses, splits them into an A and a B conjunction and writes five files. Both walks tell
// the rules apart by dynamic_cast, so a new rule concerns each of them.
std::string coeff_text(const std::unique_ptr<Number> &c) { return c ? c->to_str() : "1"; }

} // namespace

// Prints no line break after the node, so that the caller can close its parenthesis right behind
// it. ctx_ must be set before the call. A null p fails every cast and is printed as UNKNOWN.
void Interpolator::print_node(const LaProof *p, int depth, std::ostream &out)
{
    out << std::string(static_cast<std::size_t>(depth), ' ');
    auto constraint_text = [&](int index, int eq_dir) {
        return index == true_index ? LinearCombination().to_string(true)
                                   : hyp_form(ctx_->constraint(index), eq_dir).to_string(true);
    };
    if (auto *h = dynamic_cast<const LaHyp *>(p)) {
        out << "(LAHYP: " << h->index << ' ' << h->eq_dir << " -> " << constraint_text(h->index, h->eq_dir) << ')';
    } else if (auto *c = dynamic_cast<const LaComb *>(p)) {
        out << "(LACOMB: " << coeff_text(c->coeff1) << ' ' << coeff_text(c->coeff2) << '\n';
        print_node(c->proof1, depth + 1, out);
        out << '\n';
        print_node(c->proof2, depth + 1, out);
        out << ')';
    } else if (auto *ci = dynamic_cast<const LaCombImp *>(p)) {
        out << "(LACOMBIMP: " << ci->index << ' ' << ci->eq_dir << " -> " << constraint_text(ci->index, ci->eq_dir)
            << '\n';
        print_node(ci->proof, depth + 1, out);
        out << ')';
    } else if (auto *n = dynamic_cast<const LaNeq *>(p)) {
        out << "(LANEQ: " << n->index << '\n';
        print_node(n->proof1, depth + 1, out);
        out << '\n';
        print_node(n->proof2, depth + 1, out);
        out << ')';
    } else if (auto *f = dynamic_cast<const LaFakeHyp *>(p)) {
        out << "(LAFAKEHYP: " << f->index << ' ' << f->eq_dir << ' ' << f->definition->to_string(true) << ')';
    } else if (auto *t = dynamic_cast<const laz::LaZTighteningProof *>(p)) {
        // The text leaves out the factor, the source factor and the upper bound of an equation.
        out << "(LATIGHTHYP: " << t->source << ' ';
        for (const auto &eq : t->equations) {
            out << eq.coeff.to_str() << '*' << eq.index << ' ';
        }
        out << ')';
    } else {
        // The recursion ends here for a rule without a branch above, such as
        // laz::LaZInternalBBProof; its premises are not printed.
        out << "(UNKNOWN: " << static_cast<const void *>(p) << ')';
    }
}

void Interpolator::print_proof(const ItpContext &ctx, const LaProof *proof, std::ostream &out)
{
    {
        auto in_context = assign_for_scope(ctx_, &ctx);
        print_node(proof, 0, out);
    }
    out << '\n';
}

// An interpolant follows from A and contradicts B, so the first two files, A with the negated
// interpolant and B with the interpolant, are expected to be unsatisfiable. The other three hold
// the single parts. Returns false when at least one file could not be written.
bool Interpolator::dump_check(const LaItpMapper &mapper, const itp::TermClassifier &classifier, const LaProof *proof,
                              Term *itp)
{
    TermManager &tm = mapper.term_manager();
    // The literals of the hypotheses, each once, in the order met.
    std::vector<Term *> lits;
    std::unordered_set<Term *> seen;
    auto add = [&](int index, bool negate) {
        const Literal l = index == true_index ? 0 : mapper.literal_of_index(index);
        if (l == 0) {
            return;
        }
        Term *t = literal_atom(l);
        // Two negations cancel: a negated literal added with negate set gives the plain atom.
        if (literal_negated(l) != negate) {
            t = tm.make_not(t);
        }
        if (seen.insert(t).second) {
            lits.push_back(t);
        }
    };
    std::vector<const LaProof *> todo{proof};
    std::unordered_set<const LaProof *> visited;
    while (!todo.empty()) {
        const LaProof *p = todo.back();
        todo.pop_back();
        if (!p || !visited.insert(p).second) {
            continue;
        }
        if (auto *h = dynamic_cast<const LaHyp *>(p)) {
            add(h->index, false);
        } else if (auto *c = dynamic_cast<const LaComb *>(p)) {
            todo.push_back(c->proof2);
            todo.push_back(c->proof1);
        } else if (auto *ci = dynamic_cast<const LaCombImp *>(p)) {
            // The rule combines its sub-proof with the negation of the literal it implies, so the
            // negation is what gets collected.
            add(ci->index, true);
            todo.push_back(ci->proof);
        } else if (auto *n = dynamic_cast<const LaNeq *>(p)) {
            add(n->index, false);
            todo.push_back(n->proof2);
            todo.push_back(n->proof1);
        } else if (auto *f = dynamic_cast<const LaFakeHyp *>(p)) {
            add(f->index, false);
        } else if (auto *t = dynamic_cast<const laz::LaZTighteningProof *>(p)) {
            add(t->source, false);
            for (const auto &eq : t->equations) {
                add(eq.index, false);
                if (eq.upper != 0) {
                    add(eq.upper, false);
                }
            }
        } else if (auto *s = dynamic_cast<const laz::LaZEqSubProof *>(p)) {
            for (const auto &eq : s->equations) {
                add(eq.index, false);
                if (eq.upper != 0) {
                    add(eq.upper, false);
                }
            }
        } else if (auto *bb = dynamic_cast<const laz::LaZInternalBBProof *>(p)) {
            todo.push_back(bb->right);
            todo.push_back(bb->left);
        }
    }
    Term *a = tm.make_true(), *b = tm.make_true();
    for (Term *l : lits) {
        // The classifier is asked about the bare atom, while the conjunction below takes the
        // literal with its sign.
        Term *atom = l->get_decl() == tm.get_not_decl() ? l->get_arg(0) : l;
        // An atom shared by both sides goes to B alone, the same choice as in
        // ClassifierItpContext::is_a.
        if (itp::TermClassifier::is_in_b(classifier.classify(atom))) {
            b = tm.make_and(b, l);
        } else {
            a = tm.make_and(a, l);
        }
    }
    // Taken once per call, so that the five files belong together by number: n = 7 gives
    // la_a_imp_itp.007.smt and la_itp.007.smt.
    const int n = dump_counter_++;
    bool ok = true;
    auto write = [&](const char *pattern, Term *f) {
        char name[64];
        std::snprintf(name, sizeof name, pattern, n);
        std::ostringstream text;
        SmtLib1TermPrinter printer(tm, nullptr, "QF_LRA", "");
        printer.print(text, f);
        // The write stands left of the && so that it still happens after an earlier file has
        // failed.
        ok = write_dump_file(name, text.str()) && ok;
    };
    write("la_a_imp_itp.%03d.smt", tm.make_and(a, tm.make_not(itp)));
    write("la_b_and_itp.%03d.smt", tm.make_and(b, itp));
    write("la_a.%03d.smt", a);
    write("la_b.%03d.smt", b);
    write("la_itp.%03d.smt", itp);
    return ok;
}

} // namespace qsol::la
