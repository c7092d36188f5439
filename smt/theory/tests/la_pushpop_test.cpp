// Incremental scripts over linear arithmetic (with an uninterpreted function
// in some): random assertions under push and pop, where every check-sat
// answers what a fresh solver answers for the assertions in scope, and every
// model satisfies them (checked here with exact rationals, congruence of the
// function included).
#include "smt/control/Callbacks.h"
#include "smt/env/Environment.h"
#include "smt/parser/SmtLib2Script.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <random>
#include <sstream>

using namespace qsol;

namespace {

// One linear constraint: the sum of coefficient times term, compared with rhs by rel. A term
// number indexes ScriptGen's terms_ and, in the same order, the values check_model collects, so
// text() and holds() read one atom alike.
struct Atom {
    std::vector<std::pair<int, long>> terms; // term number, coefficient
    std::string rel;
    long rhs = 0;
};
struct Literal {
    Atom atom;
    bool negated = false;
};
using Clause = std::vector<Literal>;

// Draws random clauses and renders them as SMT-LIB text. Clauses and the caller's choices through
// next() come from one generator, so a seed fixes the whole script, and an added or reordered draw
// changes every script after it. The text() methods are const and draw nothing, so printing a
// clause again for the fresh solver does not disturb the sequence.
class ScriptGen {
public:
    ScriptGen(unsigned seed, bool integer, bool with_uf) : rng_(seed), integer_(integer), uf_(with_uf)
    {
        // The positions matter: check_model relies on x and y being 0 and 1, and on (f x) and (f
        // y) being 3 and 4.
        terms_ = {"x", "y", "z"};
        if (uf_) {
            terms_.push_back("(f x)");
            terms_.push_back("(f y)");
        }
    }

    const std::vector<std::string> &terms() const { return terms_; }
    bool integer() const { return integer_; }
    bool uf() const { return uf_; }

    std::string declarations() const
    {
        const std::string sort = integer_ ? "Int" : "Real";
        std::string d;
        for (const char *v : {"x", "y", "z"}) {
            d += "(declare-fun " + std::string(v) + " () " + sort + ")";
        }
        if (uf_) {
            d += "(declare-fun f (" + sort + ") " + sort + ")";
        }
        return d;
    }

    Clause clause()
    {
        // One or two literals, so a clause is never empty, and text() needs "or" only for two.
        // About a third of the literals are negated; a negated "=" is how disequalities get into
        // the scripts.
        Clause c(1 + rng_() % 2);
        for (Literal &l : c) {
            l.atom = atom();
            l.negated = rng_() % 3 == 0;
        }
        return c;
    }

    std::string text(const Clause &c) const
    {
        std::string s = c.size() > 1 ? "(or" : "";
        for (const Literal &l : c) {
            s += c.size() > 1 ? " " : "";
            s += l.negated ? "(not " + text(l.atom) + ")" : text(l.atom);
        }
        return c.size() > 1 ? s + ")" : s;
    }

    unsigned next(unsigned n) { return rng_() % n; }

private:
    Atom atom()
    {
        static const char *rels[] = {"<=", "<", ">=", ">", "="};
        Atom a;
        const unsigned n = 1 + rng_() % 3;
        std::vector<int> picked;
        for (unsigned k = 0; k < n; ++k) {
            const int t = static_cast<int>(rng_() % terms_.size());
            // A term drawn twice is dropped rather than redrawn, so an atom may have fewer than n
            // terms. The first draw is always kept, so the sum has at least one.
            if (std::find(picked.begin(), picked.end(), t) != picked.end()) {
                continue;
            }
            picked.push_back(t);
            // The cast comes before the subtraction because the generator's result is unsigned and
            // would wrap below zero. Coefficients lie in -3..3 with 0 turned into 1, so a picked
            // term does not vanish from the sum.
            long coeff = static_cast<long>(rng_() % 7) - 3;
            a.terms.emplace_back(t, coeff == 0 ? 1 : coeff);
        }
        a.rel = rels[rng_() % 5];
        a.rhs = static_cast<long>(rng_() % 9) - 4;
        return a;
    }

    // SMT-LIB has no negative literals, so the sign becomes an application: -3 is written (- 3)
    // over Int and (- 3.0) over Real, where the decimal point keeps the constant of sort Real.
    std::string number(long v) const
    {
        const std::string digits = std::to_string(v < 0 ? -v : v) + (integer_ ? "" : ".0");
        return v < 0 ? "(- " + digits + ")" : digits;
    }

    // A lone term gets no "+", and a coefficient of 1 no product. Over integers, the terms {0, 1}
    // and {1, -2} with "<=" and 3 give (<= (+ x (* (- 2) y)) 3).
    std::string text(const Atom &a) const
    {
        std::string sum = a.terms.size() > 1 ? "(+" : "";
        for (const auto &[t, c] : a.terms) {
            sum += a.terms.size() > 1 ? " " : "";
            sum += c == 1 ? terms_[static_cast<std::size_t>(t)] : "(* " + number(c) + " " + terms_[static_cast<std::size_t>(t)] + ")";
        }
        if (a.terms.size() > 1) {
            sum += ")";
        }
        return "(" + a.rel + " " + sum + " " + number(a.rhs) + ")";
    }

    std::mt19937 rng_;
    bool integer_, uf_;
    std::vector<std::string> terms_;
};

// A value as get-value prints it: a numeral or decimal, (- v), (/ a b).
class ValueParser {
public:
    // Splits the text into parentheses and the words between them; blanks and newlines only
    // separate. "(- (/ 1.0 3.0))" becomes the eight tokens ( - ( / 1.0 3.0 ) ).
    explicit ValueParser(const std::string &text)
    {
        std::string tok;
        for (char ch : text) {
            if (ch == '(' || ch == ')' || ch == ' ' || ch == '\n') {
                if (!tok.empty()) {
                    tokens_.push_back(tok);
                    tok.clear();
                }
                if (ch == '(' || ch == ')') {
                    tokens_.emplace_back(1, ch);
                }
            } else {
                tok.push_back(ch);
            }
        }
        if (!tok.empty()) {
            tokens_.push_back(tok);
        }
    }

    // Succeeds only if one value uses up all tokens, so trailing text is an error. The position is
    // not reset, so a parser object serves for one call.
    bool parse(Number &out)
    {
        if (!value(out)) {
            return false;
        }
        return pos_ == tokens_.size();
    }

private:
    // Recursive descent, one call for each nested value. For (- (/ 1.0 3.0)) the inner call yields
    // 1/3 and the outer one subtracts it from 0. A minus with two arguments, a division by zero,
    // an unknown operator or a missing parenthesis makes it return false.
    bool value(Number &out)
    {
        if (pos_ >= tokens_.size()) {
            return false;
        }
        const std::string &t = tokens_[pos_++];
        if (t != "(") {
            return literal(t, out);
        }
        if (pos_ >= tokens_.size()) {
            return false;
        }
        const std::string op = tokens_[pos_++];
        Number a, b;
        if (!value(a)) {
            return false;
        }
        if (op == "-" && pos_ < tokens_.size() && tokens_[pos_] == ")") {
            out = Number(0L);
            out -= a;
        } else if (op == "/" && value(b) && !b.is_zero()) {
            out = a;
            out /= b;
        } else {
            return false;
        }
        return pos_ < tokens_.size() && tokens_[pos_++] == ")";
    }

    // Accepts digits with an optional decimal part and no sign, since a minus arrives as an
    // operator. The fraction is built exactly, without floating point: "2.75" gives frac = 75 and
    // scale = 100, hence 2 + 75/100.
    static bool literal(const std::string &t, Number &out)
    {
        const auto dot = t.find('.');
        const std::string whole = t.substr(0, dot);
        if (whole.empty() || whole.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        out = Number(std::stol(whole));
        if (dot != std::string::npos) {
            Number scale(1L), frac(0L);
            for (char ch : t.substr(dot + 1)) {
                if (ch < '0' || ch > '9') {
                    return false;
                }
                frac.multiply_int(10);
                frac += static_cast<long>(ch - '0');
                scale.multiply_int(10);
            }
            frac /= scale;
            out += frac;
        }
        return true;
    }

    std::vector<std::string> tokens_;
    std::size_t pos_ = 0;
};

// Evaluates the atom exactly under values, which must have an entry for each term number used. The
// relations are derived from < and ==, so "<=" is tested as not rhs < lhs; a rel that matches none
// of the four inequalities is taken as "=".
bool holds(const Atom &a, const std::vector<Number> &values)
{
    Number lhs(0L);
    for (const auto &[t, c] : a.terms) {
        Number v = values[static_cast<std::size_t>(t)];
        v.multiply_int(c);
        lhs += v;
    }
    const Number rhs(a.rhs);
    if (a.rel == "<=") {
        return !(rhs < lhs);
    }
    if (a.rel == "<") {
        return lhs < rhs;
    }
    if (a.rel == ">=") {
        return !(lhs < rhs);
    }
    if (a.rel == ">") {
        return rhs < lhs;
    }
    return lhs == rhs;
}

// Runs one command and returns what it printed.
std::string run(SmtLib2Script &script, std::ostringstream &out, const std::string &command)
{
    // The stream collects the output of all commands so far; the mark cuts off what earlier ones
    // printed.
    const std::size_t mark = out.str().size();
    std::istringstream in(command);
    script.run(in);
    return out.str().substr(mark);
}

// The reference answer: a new environment with the default configuration gets the clauses of all
// open scopes as one flat script without push or pop. Runs under other options are thus compared
// with the defaults too. The whole output is returned, so anything printed before the answer would
// also show up as a difference.
std::string fresh_answer(const ScriptGen &gen, const std::vector<std::vector<Clause>> &scopes)
{
    Configuration config;
    Environment env(config);
    std::ostringstream out;
    SmtLib2Script script(env, out);
    std::string text = gen.declarations();
    for (const auto &scope : scopes) {
        for (const Clause &c : scope) {
            text += "(assert " + gen.text(c) + ")";
        }
    }
    text += "(check-sat)";
    std::istringstream in(text);
    script.run(in);
    return out.str();
}

// Has to run right after a check-sat that answered sat, before another command changes the
// assertions. A failed ASSERT leaves only this function; the caller goes on with its script.
void check_model(SmtLib2Script &script, std::ostringstream &out, const ScriptGen &gen,
                 const std::vector<std::vector<Clause>> &scopes, const std::string &where)
{
    std::vector<Number> values;
    for (const std::string &t : gen.terms()) {
        const std::string printed = run(script, out, "(get-value (" + t + "))");
        const std::string head = "((" + t + " ";
        ASSERT_EQ(printed.compare(0, head.size(), head), 0) << where << printed;
        // Guarantees that the length computed below, an unsigned difference, does not wrap. The
        // three characters dropped at the end are "))" and the newline: "((x (- 2.0)))" leaves "(-
        // 2.0)".
        ASSERT_GE(printed.size(), head.size() + 3) << where << printed;
        Number v;
        ASSERT_TRUE(ValueParser(printed.substr(head.size(), printed.size() - head.size() - 3)).parse(v))
            << where << printed;
        if (gen.integer()) {
            ASSERT_TRUE(v.is_integer()) << where << printed;
        }
        values.push_back(v);
    }
    if (gen.uf()) {
        // f(x) and f(y) are one value when x and y are
        if (values[0] == values[1]) {
            EXPECT_EQ(values[3], values[4]) << where;
        }
    }
    for (const auto &scope : scopes) {
        for (const Clause &c : scope) {
            bool sat = false;
            for (const Literal &l : c) {
                // A literal is true when the atom's truth differs from its negated flag; one true
                // literal satisfies the clause.
                sat = sat || holds(l.atom, values) != l.negated;
            }
            EXPECT_TRUE(sat) << where << " model violates " << gen.text(c);
        }
    }
}

// Solver options the incremental runs are made under.
struct Options {
    const char *name;
    void (*set)(Configuration &);
};
// The seed modulo the table size picks the entry, so 20 consecutive seeds use each of the eight at
// least twice. Adding an entry changes which options a given seed runs under.
const Options option_table[] = {
    {"defaults", [](Configuration &) {}},
    {"rational disequalities", [](Configuration &c) { c.theory.la.split_rat_eq = false; }},
    {"asleep until arithmetic", [](Configuration &c) { c.theory.la.detect_euf_fragment = true; }},
    {"alien equalities delayed", [](Configuration &c) { c.theory.la.delay_alien = true; }},
    {"no deduction, no equality elimination",
     [](Configuration &c) {
         c.theory.la.deduction_enabled = false;
         c.theory.la.laz_equality_elimination = false;
     }},
    {"theory lemmas stored", [](Configuration &c) { c.dpll.store_tlemmas = true; }},
    {"SAT preprocessor", [](Configuration &c) { c.dpll.preprocessor.mode = 1; }},
    {"pure literal filtering", [](Configuration &c) { c.theory.pure_literal_filtering = true; }},
};

// For each seed, runs 40 random steps on one long-lived script. Of 20 equally likely actions, 8
// assert, 4 push, 3 pop and 5 check. The vector scopes mirrors the solver's assertion stack, with
// scopes[0] as the base level, and must change exactly when the script does, or the fresh solver
// would be given other assertions.
void random_scripts(bool integer, bool with_uf, unsigned first_seed, unsigned count)
{
    for (unsigned seed = first_seed; seed < first_seed + count; ++seed) {
        ScriptGen gen(seed, integer, with_uf);
        const Options &options = option_table[seed % std::size(option_table)];
        SCOPED_TRACE(options.name);
        Configuration config;
        options.set(config);
        // Set after the options are applied, because check_model needs get-value to work under
        // each of them.
        config.model_generation = true;
        Environment env(config);
        std::ostringstream out;
        SmtLib2Script script(env, out);
        run(script, out, gen.declarations());
        std::vector<std::vector<Clause>> scopes(1);
        std::string trace = gen.declarations();
        for (int step = 0; step < 40; ++step) {
            const unsigned action = gen.next(20);
            if (action < 8) {
                Clause c = gen.clause();
                const std::string cmd = "(assert " + gen.text(c) + ")";
                // The trace is extended before the command runs, so a failure message holds the
                // full script including the failing command.
                trace += cmd;
                ASSERT_EQ(run(script, out, cmd), "") << trace;
                scopes.back().push_back(std::move(c));
            } else if (action < 12) {
                trace += "(push 1)";
                ASSERT_EQ(run(script, out, "(push 1)"), "") << trace;
                scopes.emplace_back();
            } else if (action < 15) {
                // The base scope is not popped; a pop drawn there is a step that does nothing.
                if (scopes.size() > 1) {
                    trace += "(pop 1)";
                    ASSERT_EQ(run(script, out, "(pop 1)"), "") << trace;
                    scopes.pop_back();
                }
            } else {
                trace += "(check-sat)";
                const std::string answer = run(script, out, "(check-sat)");
                ASSERT_EQ(answer, fresh_answer(gen, scopes)) << "seed " << seed << ": " << trace;
                if (answer == "sat\n") {
                    check_model(script, out, gen, scopes, "seed " + std::to_string(seed) + ": " + trace);
                }
            }
        }
    }
}

// The four seed ranges used by these tests do not overlap.
TEST(LaPushPop, RationalScripts) { random_scripts(false, false, 1, 30); }
TEST(LaPushPop, IntegerScripts) { random_scripts(true, false, 101, 30); }
TEST(LaPushPop, ScriptsWithAFunction)
{
    random_scripts(false, true, 201, 20);
    random_scripts(true, true, 301, 20);
}

// Enumerations inside backtrack points: all-SAT over arithmetic atoms finds
// exactly the truth vectors that integer points of the box give them, and
// what it made (atoms of splits and branches, blocking clauses) goes with
// the point, round after round.
class CountModels : public AllSatModelFoundHook {
public:
    bool model_found(const std::vector<TaggedTerm> &model) override
    {
        std::vector<bool> values;
        for (TaggedTerm t : model) {
            // A set tag marks a negated term, so the entry is true when the tag is clear. The
            // vector keeps the model's order, which has to be that of the important terms for the
            // comparison with the expected vectors.
            values.push_back(!term_tag(t));
        }
        seen.insert(values);
        // The set merges repeated vectors, while the counter does not; comparing both with the
        // expected size reveals a model reported twice.
        ++calls;
        return true;
    }
    std::set<std::vector<bool>> seen;
    int calls = 0;
};

TEST(LaPushPop, AllSatInsideBacktrackPoints)
{
    Configuration config;
    Environment env(config);
    TermManager &tm = env.get_term_manager();
    Type *integer = tm.get_int_type();
    Term *x = tm.make_constant(tm.make_symbol("x", integer));
    Term *y = tm.make_constant(tm.make_symbol("y", integer));
    auto num = [&](long v) { return tm.make_number(Number(v)); };
    auto times = [&](long k, Term *t) { return tm.make_times(num(k), t); };
    // Both variables are confined to 0..4, so the 25 integer points can be enumerated by hand
    // below.
    for (Term *v : {x, y}) {
        env.assert_formula(tm.make_leq(num(0), v));
        env.assert_formula(tm.make_leq(v, num(4)));
    }
    // Boolean names for the atoms x <= 0 .. x <= 3 and y <= x
    std::vector<Term *> important;
    for (long k = 0; k < 5; ++k) {
        Term *name = tm.make_constant(tm.make_symbol("p" + std::to_string(k), tm.get_bool_type()));
        env.assert_formula(tm.make_iff(name, k < 4 ? tm.make_leq(x, num(k)) : tm.make_leq(y, x)));
        important.push_back(name);
    }
    std::mt19937 rng(4242);
    for (int round = 0; round < 25; ++round) {
        const long a = static_cast<long>(rng() % 5) - 2, b = static_cast<long>(rng() % 5) - 2;
        const long r = static_cast<long>(rng() % 7) - 2;
        const bool equality = rng() % 3 == 0;
        Term *lhs = tm.make_plus(times(a, x), times(b, y));
        // With equality set, the constraint is a disequality, so the points where the sum equals r
        // are the ones left out. Both coefficients may be 0: then 0 <= r with r = -1 leaves no
        // point, and the hook must not be called at all.
        Term *extra = equality ? tm.make_not(tm.make_equal(lhs, num(r))) : tm.make_leq(lhs, num(r));
        // The point is opened before the round's constraint is asserted, so the pop at the end
        // removes it and the next round starts from the box and the names alone.
        env.push_backtrack_point();
        env.assert_formula(extra);
        CountModels hook;
        env.all_sat(&hook, important);
        std::set<std::vector<bool>> expected;
        for (long vx = 0; vx <= 4; ++vx) {
            for (long vy = 0; vy <= 4; ++vy) {
                const long value = a * vx + b * vy;
                if (equality ? value == r : value > r) {
                    continue;
                }
                // Same order as the names p0 to p4. Several points share a vector: (2,0), (2,1)
                // and (2,2) all give false, false, true, true, true. At most nine vectors arise,
                // since x = 4 forces y <= x.
                expected.insert({vx <= 0, vx <= 1, vx <= 2, vx <= 3, vy <= vx});
            }
        }
        EXPECT_EQ(hook.seen, expected) << "round " << round;
        EXPECT_EQ(static_cast<std::size_t>(hook.calls), expected.size()) << "round " << round;
        env.pop_backtrack_point();
    }
}

} // namespace
