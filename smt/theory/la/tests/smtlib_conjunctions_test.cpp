// The SMT-LIB problems of the shared collection that are plain conjunctions
// of linear atoms over Int and Real (no Boolean structure beyond "and" and
// "not" of an atom), read by a small reader here and decided by the simplex
// and the integer solver: the answer must be the expected one and every
// model must satisfy every atom. Problems with anything else are skipped,
// and so is the whole test when the collection is absent.
#include "smt/theory/la/RationalHelpers.h"
#include "smt/theory/la/SlackTable.h"
#include "smt/theory/la/Solver.h"
#include "smt/theory/la/laz/Solver.h"
#include "smt/theory/la/tests/la_reference.h"
#include "tests/support/SmtlibCorpus.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>

using namespace qsol;
using namespace qsol::la;

namespace {

// Turns SMT-LIB text into nested expressions, the expressions into linear constraints, and has
// each problem decided by the simplex alone or, once an Int variable is declared, by the integer
// solver on top of it. parse_all feeds read_conjunction, which lets Conjunction number the
// variables and collect the constraints; the test then registers these under consecutive indices
// and pushes them in that order. A construct outside the fragment makes read_conjunction return
// null, and the problem is left out. Models are checked against the constraints as they were read,
// not against the tightened copies given to the simplex.
struct Sexp {
    std::string atom;
    std::vector<Sexp> list;
    bool is_list = false;
};

// Thrown from any depth of the term and formula walk and caught in read_conjunction, so one
// foreign construct drops the whole problem instead of leaving a weaker one with an assertion
// missing.
struct Unsupported {};

// The stack holds the lists still open, above a bottom entry that gathers the top-level commands.
// For "(a (b))" it grows from one entry to three and shrinks back to one. On false, out is
// unchanged.
bool parse_all(const std::string &text, std::vector<Sexp> &out)
{
    std::vector<Sexp> stack(1);
    stack[0].is_list = true;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ';') {
            while (i < text.size() && text[i] != '\n') {
                ++i;
            }
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '(') {
            stack.emplace_back();
            stack.back().is_list = true;
            ++i;
        } else if (c == ')') {
            // The bottom entry belongs to no parenthesis, so a closing one that finds nothing else
            // has no partner.
            if (stack.size() < 2) {
                return false;
            }
            // Moved out before the pop destroys it, then hung under the list that encloses it.
            Sexp done = std::move(stack.back());
            stack.pop_back();
            stack.back().list.push_back(std::move(done));
            ++i;
        } else {
            std::size_t j = i;
            // A quoted symbol or string runs to the next character of the same kind and keeps both
            // delimiters; blanks, parentheses and semicolons inside do not split it.
            if (c == '|' || c == '"') {
                j = text.find(c, i + 1);
                if (j == std::string::npos) {
                    return false;
                }
                ++j;
            } else {
                while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])) && text[j] != '(' &&
                       text[j] != ')') {
                    ++j;
                }
            }
            Sexp a;
            a.atom = text.substr(i, j - i);
            stack.back().list.push_back(a);
            i = j;
        }
    }
    // More than one entry here means that some list was never closed.
    if (stack.size() != 1) {
        return false;
    }
    out = std::move(stack[0].list);
    return true;
}

// A conjunctive problem: variables, their sorts, constraints.
struct Conjunction {
    // Name to variable number; the numbers start at 1 and are the ones used in the constraints and
    // the model.
    std::map<std::string, int> vars;
    std::map<int, bool> is_int;
    std::vector<Constraint> cs;

    // t as (combination, constant).
    void term(const Sexp &t, const Number &k, LinearCombination &lc, Number &c)
    {
        // Adds k * t to lc and c instead of overwriting them, so the operands of a sum share the
        // accumulators. With k = -1, (- x 3) adds -x to lc and 3 to c.
        if (!t.is_list) {
            auto v = vars.find(t.atom);
            if (v != vars.end()) {
                lc.add(k, v->second);
                return;
            }
            // What is not a declared variable must be a numeral; number() throws for other atoms,
            // such as true.
            Number n = number(t);
            n *= k;
            c += n;
            return;
        }
        if (t.list.empty() || t.list[0].is_list) {
            throw Unsupported{};
        }
        const std::string &op = t.list[0].atom;
        if (op == "+") {
            for (std::size_t i = 1; i < t.list.size(); ++i) {
                term(t.list[i], k, lc, c);
            }
        } else if (op == "-") {
            // A single operand is negated. With more, the first keeps the factor k and the others
            // get -k: (- a b c) is a - b - c.
            if (t.list.size() == 2) {
                term(t.list[1], negate(k), lc, c);
                return;
            }
            term(t.list[1], k, lc, c);
            for (std::size_t i = 2; i < t.list.size(); ++i) {
                term(t.list[i], negate(k), lc, c);
            }
        } else if (op == "*" && t.list.size() == 3) {
            Number f;
            // A product is linear only if one side is constant; that side is folded into the
            // factor for the other. (* 2 (+ x 3)) with k = -1 gives f = -2, then -2x and -6.
            if (constant(t.list[1], f)) {
                f *= k;
                term(t.list[2], f, lc, c);
            } else if (constant(t.list[2], f)) {
                f *= k;
                term(t.list[1], f, lc, c);
            } else {
                throw Unsupported{};
            }
        } else if (op == "/") {
            Number f;
            if (!constant(t, f)) {
                throw Unsupported{};
            }
            f *= k;
            c += f;
        } else {
            throw Unsupported{};
        }
    }
    // True when t has no variable part. It collects into its own lc and c, so a failed try leaves
    // the caller's sums alone, but out may be written even when the answer is false. Unsupported
    // still passes through.
    bool constant(const Sexp &t, Number &out)
    {
        LinearCombination lc;
        Number c(0L);
        if (t.is_list && !t.list.empty() && !t.list[0].is_list && t.list[0].atom == "/" && t.list.size() == 3) {
            Number a, b;
            // Both parts of a quotient must be constant and the divisor nonzero: (/ 1 3) is
            // accepted, (/ x 3) is not.
            if (!constant(t.list[1], a) || !constant(t.list[2], b) || b.is_zero()) {
                return false;
            }
            out = div(a, b);
            return true;
        }
        term(t, Number(1L), lc, c);
        out = c;
        return lc.empty();
    }
    static Number number(const Sexp &t)
    {
        const std::string &s = t.atom;
        if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])))) {
            throw Unsupported{};
        }
        const auto dot = s.find('.');
        if (dot == std::string::npos) {
            return Number::from_str(s);
        }
        // The point is dropped and the number divided by ten for each digit behind it, which stays
        // exact: "2.50" is read as 250, then 25, then 5/2.
        std::string digits = s.substr(0, dot) + s.substr(dot + 1);
        Number n = Number::from_str(digits);
        for (std::size_t i = dot + 1; i < s.size(); ++i) {
            n /= Number(10L);
        }
        return n;
    }
    void formula(const Sexp &f, bool negated)
    {
        if (!f.is_list || f.list.empty() || f.list[0].is_list) {
            throw Unsupported{};
        }
        const std::string &op = f.list[0].atom;
        // Nested conjunctions are flattened into cs. A negated "and" is really a disjunction; it
        // falls through to the relation lookup and throws there.
        if (op == "and" && !negated) {
            for (std::size_t i = 1; i < f.list.size(); ++i) {
                formula(f.list[i], false);
            }
            return;
        }
        if (op == "not" && f.list.size() == 2) {
            formula(f.list[1], !negated);
            return;
        }
        static const std::map<std::string, ConstraintKind> kinds = {
            {"<=", LE}, {"<", LT}, {">=", GE}, {">", GT}, {"=", EQ}, {"distinct", NEQ}};
        // Only relations with two sides are taken, so a chain such as (<= a b c) throws.
        auto k = kinds.find(op);
        if (k == kinds.end() || f.list.size() != 3) {
            throw Unsupported{};
        }
        Constraint c;
        c.kind = negated ? negate_kind(k->second) : k->second;
        Number left(0L);
        // Both sides go to the left, the right one with factor -1, and the collected constant
        // changes sign on its way to the right. (<= (+ x 3) (* 2 y)) becomes x - 2y <= -3.
        term(f.list[1], Number(1L), c.lhs, left);
        term(f.list[2], Number(-1L), c.lhs, left);
        c.rhs = negate(left);
        cs.push_back(c);
    }
};

std::unique_ptr<Conjunction> read_conjunction(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<Sexp> cmds;
    if (!parse_all(text.str(), cmds)) {
        return nullptr;
    }
    auto conj = std::make_unique<Conjunction>();
    try {
        for (const Sexp &cmd : cmds) {
            if (!cmd.is_list || cmd.list.empty()) {
                return nullptr;
            }
            const std::string &head = cmd.list[0].atom;
            if (head == "declare-fun" || head == "declare-const") {
                const Sexp &sort = cmd.list.back();
                // The sort comes last in both kinds of declaration. The argument list of a
                // declare-fun must be empty, since only constants can become variables.
                if (sort.is_list || (sort.atom != "Int" && sort.atom != "Real") ||
                    (head == "declare-fun" && !cmd.list[2].list.empty())) {
                    return nullptr;
                }
                const int v = static_cast<int>(conj->vars.size()) + 1;
                conj->vars[cmd.list[1].atom] = v;
                conj->is_int[v] = sort.atom == "Int";
            } else if (head == "assert") {
                // Commands are taken in file order, so a name must be declared before it is
                // asserted about; otherwise term() tries it as a numeral and throws.
                conj->formula(cmd.list[1], false);
            } else if (head != "set-logic" && head != "set-info" && head != "check-sat" && head != "exit" &&
                       head != "set-option") {
                return nullptr;
            }
        }
    } catch (const Unsupported &) {
        return nullptr;
    }
    return conj;
}

TEST(SmtLibConjunctions, ExpectedAnswersAndModels)
{
    const std::filesystem::path dir = smtlib_corpus_root();
    if (!smtlib_corpus_present()) {
        GTEST_SKIP() << "no SMT-LIB collection at " << dir;
    }
    int decided = 0;
    for (const SmtlibCorpusRow &row : smtlib_corpus_rows()) {
        const std::string &file = row.file, &logic = row.logic, &status = row.status;
        if (logic != "QF_LIA" && logic != "QF_LRA" && logic != "QF_IDL" && logic != "QF_RDL") {
            continue;
        }
        auto conj = read_conjunction((dir / file).string());
        if (!conj) {
            continue;
        }
        const int n = static_cast<int>(conj->vars.size());
        SimpleVariableCounter counter(n);
        Solver simplex(false, 0);
        SlackTable slacks(counter);
        // z keeps references to the simplex and the slack table, so it is declared after them and
        // destroyed first.
        laz::Solver z(simplex, slacks, false, 0);
        // No search engine takes lemmas here: cuts go into the internal
        // branch and bound instead.
        z.set_cuts_from_proofs_mode(1);
        bool any_int = false;
        for (const auto &[v, i] : conj->is_int) {
            if (i) {
                z.set_integer_var(v);
                any_int = true;
            }
        }
        bool trivially_false = false;
        int index = 0;
        for (const Constraint &c : conj->cs) {
            Constraint t = c;
            // Starts false for an empty left side, where there is nothing to round.
            bool all_int = !t.lhs.empty();
            for (const auto &e : t.lhs.entries()) {
                all_int = all_int && conj->is_int[e.var];
            }
            if (all_int) {
                // Valid only if all variables are integers: 2x < 5 may become x <= 2 over Int, but
                // not over Real.
                laz::tighten_integer_constraint(t);
            }
            // Without variables the constraint is decided on the spot, as 0 <= -1 is false. It
            // takes no index, so the indices pushed below have no gaps.
            if (t.lhs.empty()) {
                trivially_false = trivially_false || !la_ref::holds(t, {});
                continue;
            }
            slacks.tell(simplex, ++index, t, all_int);
        }
        bool sat = !trivially_false;
        // A refused push already means unsat, and the rest need not be pushed.
        for (int i = 1; i <= index && sat; ++i) {
            sat = simplex.push_constraint(i);
        }
        std::map<int, Number> model;
        if (sat && any_int) {
            const laz::Solver::Result r = z.check(100000);
            // Giving up at the limit is not an answer, and must not be read as unsat below; the
            // assertion ends the whole test.
            ASSERT_NE(r, laz::Solver::UNDEF) << file;
            sat = r == laz::Solver::SAT;
            for (int v = 1; v <= n && sat; ++v) {
                z.get_model_value(v, model[v]);
            }
        } else if (sat) {
            sat = simplex.check(false);
            if (sat) {
                // The model has to be built before the values are read from the simplex.
                simplex.build_model({});
                for (int v = 1; v <= n; ++v) {
                    simplex.get_model_value(v, model[v]);
                }
            }
        }
        EXPECT_EQ(sat ? "sat" : "unsat", status) << file;
        if (sat) {
            for (const Constraint &c : conj->cs) {
                EXPECT_TRUE(la_ref::holds(c, model)) << file << ": " << c.to_string();
            }
            for (const auto &[v, i] : conj->is_int) {
                EXPECT_TRUE(!i || model[v].is_integer()) << file;
            }
        }
        ++decided;
        if (std::getenv("LA_SMTLIB_TRACE")) {
            std::cerr << file << ": " << (sat ? "sat" : "unsat") << ", " << simplex.num_pivots() << " pivots, "
                      << z.num_branches() << " branches, " << z.num_cuts() << " cuts\n";
        }
    }
    // Skipped problems pass silently, so this fails the test if the reader comes to reject nearly
    // all of them.
    EXPECT_GE(decided, 5);
}

} // namespace
