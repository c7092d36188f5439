// The SMT-LIB 1.2 benchmark parser: formulas with their assumptions, logic
// and status, sorts and declarations, constants, let and flet, and the
// errors with their lines.
#include "smt/parser/SmtLib1Parser.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace qsol;

namespace {

// Holds text rather than terms, so it stays valid after parse has destroyed its manager. After a
// failure repr is empty; after a success error is.
struct Outcome {
    std::string repr;
    std::string error;
    std::string logic;
    int status = 0;
};

// Each call has its own manager and parser, so sorts and symbols declared by one benchmark cannot
// clash with those of the next.
Outcome parse(const std::string &text)
{
    TermManager tm;
    SmtLib1Parser p(tm);
    std::istringstream in(text);
    Outcome o;
    try {
        // The term is turned into text here, while the manager that holds it is still alive.
        o.repr = term_repr(p.parse(in));
    } catch (const std::exception &e) {
        o.error = e.what();
    }
    // Read outside the try block, so they are reported after a failed parse too.
    o.logic = p.get_logic();
    o.status = p.get_status();
    return o;
}

TEST(SmtLib1Parser, BenchmarkTable)
{
    // A null error means the text must parse; a null repr then means that the resulting term is
    // not compared. The assumption rows fix the order of the conjunction: the formula comes first
    // even when an assumption precedes it, so p, q, r with formula q gives (and (and q p) r), and
    // without a formula the chain starts from true.
    struct Case {
        const char *name;
        const char *text;
        const char *repr;
        const char *error;
    } cases[] = {
        {"formula true", "(benchmark b :formula true)", "`true`", nullptr},
        {"assumptions after the formula",
         "(benchmark b :extrapreds ((p) (q) (r)) :assumption p :formula q :assumption r)",
         "(`and` (`and` q p) r)", nullptr},
        {"assumptions without formula", "(benchmark b :extrapreds ((p) (q)) :assumption p :assumption q)",
         "(`and` (`and` `true` p) q)", nullptr},
        {"let and flet",
         "(benchmark b :extrafuns ((x Int)) :formula (flet ($f (<= x 1)) (let (?y (+ x 1)) (and $f (<= ?y 2)))))",
         nullptr, nullptr},
        {"bit-vector constants",
         "(benchmark b :extrafuns ((v BitVec[8])) :formula (and (= v bvhex0F) (= v bv15[8])))", nullptr,
         nullptr},
        {"implies and if_then_else", "(benchmark b :extrapreds ((p) (q)) :formula (implies p (if_then_else p q p)))",
         nullptr, nullptr},
        {"annotations are ignored", "(benchmark b :source { a \\} b } :notes \"x \\\" y\" :formula true)", "`true`",
         nullptr},
        {"not a benchmark", "(bench b :formula true)", nullptr, "syntax error (line: 1)"},
        {"bad status", "(benchmark b :status maybe :formula true)", nullptr,
         "unrecognized status: maybe (line: 1)"},
        {"sort declared twice", "(benchmark b :extrasorts (Int))", nullptr,
         "a sort with name `Int' is already present (line: 1)"},
        {"width on Int", "(benchmark b\n:extrafuns ((x Int[3])))", nullptr,
         "only BitVec sort can have a width (line: 2)"},
        {"unknown sort", "(benchmark b :extrafuns ((x S)))", nullptr, "unknown sort: S (line: 1)"},
        {"formula twice", "(benchmark b :formula true :formula false)", nullptr,
         "only one :formula section can be present (line: 1)"},
        {"formula not a predicate", "(benchmark b :extrafuns ((x Int)) :formula x)", nullptr,
         "formula must be a predicate (term: x) (line: 1)"},
        {"unknown symbol gets its line", "(benchmark b\n\n:formula zz)", nullptr, "unknown symbol: zz (line: 3)"},
        {"unary minus is tilde", "(benchmark b :extrafuns ((x Int)) :formula (- x))", nullptr,
         "ERROR: - takes at least 2 arguments (1 given) (line: 1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = parse(c.text);
        if (c.error) {
            EXPECT_EQ(o.error, c.error);
        } else {
            EXPECT_EQ(o.error, "");
            if (c.repr) {
                EXPECT_EQ(o.repr, c.repr);
            }
        }
    }
}

TEST(SmtLib1Parser, LogicStatusAndConstants)
{
    Outcome o = parse("(benchmark b :logic QF_UFBV[32] :status sat :formula true)");
    EXPECT_EQ(o.logic, "QF_UFBV[32]");
    // The parser codes sat as 2. A benchmark without a status gives 0, as the second half of the
    // test checks.
    EXPECT_EQ(o.status, 2);
    TermManager tm;
    SmtLib1Parser p(tm);
    // The constants agree with each other: bvbin101 is 5, and its bits 2 to 1 are 10. The array
    // takes 3-bit indices and holds 8-bit elements, hence v as index and bv5[8] as element.
    std::istringstream in("(benchmark b :extrafuns ((v BitVec[3]) (a Array[3:8])) :formula (and (= v bvbin101)"
                          " (= (extract[2:1] v) bvbin10) (= (select a v) bv5[8])))");
    // The returned formula is not inspected; a construct the parser rejects would throw here and
    // fail the test.
    p.parse(in);
    EXPECT_EQ(p.get_status(), 0);
    Number v;
    EXPECT_TRUE(tm.term_is_number(tm.make_bv_number(Number(5L), 3)->decl, &v));
}

} // namespace
