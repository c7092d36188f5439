// The SMT-LIB printers: the fixed frames of both dialects, symbol, sort and
// constant texts, definitions by let and define-fun, shared subterms, and
// round trips of the corpus through printing and parsing again.
#include "smt/parser/SmtLib2Parser.h"
#include "smt/terms/TermPrinter.h"

#include <gtest/gtest.h>

#include "tests/support/SmtlibCorpus.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unordered_map>
#include <sstream>

using namespace qsol;

namespace {

// Compares printed SMT-LIB text with exact expected strings, then feeds printed corpus problems
// back through the parser. Names such as .def_N carry term ids that the manager hands out, so
// expected texts hold placeholders which are filled in from the live terms just before the
// comparison. The early tests share one small formula with a repeated subterm, while the leaf
// texts are checked on a manager of their own. The round trip needs two managers, so equal graphs
// cannot be recognised by pointer and are walked side by side instead.
std::string replace_ids(std::string text, Term *a, Term *b)
{
    for (auto [from, t] : {std::pair<std::string, Term *>{"@A", a}, {"@B", b}}) {
        // The search restarts from the front after each replacement and still ends, because a
        // decimal id can never contain the placeholder. With id 7, both uses of ".def_@A" become
        // ".def_7".
        for (std::size_t at; (at = text.find(from)) != std::string::npos;) {
            text.replace(at, from.size(), std::to_string(t->id));
        }
    }
    return text;
}

// Members are built in declaration order, so tm must stay first and orpq must precede root. p
// occurs both directly and inside orpq, which shows that constants are printed by name while the
// two applications get definitions.
struct Fixture {
    TermManager tm;
    Term *p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    Term *q = tm.make_constant(tm.make_symbol("q", tm.get_bool_type()));
    Term *orpq = tm.make_or(p, q);
    Term *root = tm.make_and(p, orpq);
};

TEST(SmtLibPrinter, WorkedExamplesOfBothDialects)
{
    Fixture f;
    std::ostringstream defines;
    // The fifth argument chooses the style: true writes one define-fun per application, each
    // before its first use, and false nests lets inside the single assert.
    SmtLib2TermPrinter(f.tm, nullptr, "QF_UF", "", true, nullptr).print(defines, f.root);
    EXPECT_EQ(defines.str(), replace_ids("(set-logic QF_UF)\n(set-info :source |printed by Quorin|)\n"
                                         "(declare-fun p () Bool)\n(declare-fun q () Bool)\n"
                                         "(define-fun .def_@A () Bool (or p q))\n"
                                         "(define-fun .def_@B () Bool (and p .def_@A))\n(assert .def_@B)\n",
                                         f.orpq, f.root));
    std::ostringstream lets;
    SmtLib2TermPrinter(f.tm, nullptr, "QF_UF", "", false, nullptr).print(lets, f.root);
    EXPECT_EQ(lets.str(), replace_ids("(set-logic QF_UF)\n(set-info :source |printed by Quorin|)\n"
                                      "(declare-fun p () Bool)\n(declare-fun q () Bool)\n"
                                      "(assert (let ((.def_@A (or p q)))\n(let ((.def_@B (and p .def_@A)))\n"
                                      ".def_@B)))\n",
                                      f.orpq, f.root));
    std::ostringstream v1;
    // The older dialect declares Boolean constants as predicates, and names formulas with flet and
    // a dollar sign instead of let and a dot.
    SmtLib1TermPrinter(f.tm, nullptr, "QF_UF", "").print(v1, f.root);
    EXPECT_EQ(v1.str(), replace_ids("(benchmark unnamed\n:logic QF_UF\n:source { printed by Quorin }\n"
                                    ":extrapreds ((p))\n:extrapreds ((q))\n\n:formula\n"
                                    "(flet ($def_@A (or p q))\n(flet ($def_@B (and p $def_@A))\n\n$def_@B\n))\n)\n",
                                    f.orpq, f.root));
    std::ostringstream bare;
    // print_term leaves out the logic, the declarations and the assert. It also uses lets although
    // this printer was built for define-fun, since a lone term has no place for commands.
    SmtLib2TermPrinter(f.tm, nullptr, "QF_UF", "", true, nullptr).print_term(bare, f.root, false);
    EXPECT_EQ(bare.str(), replace_ids("(let ((.def_@A (or p q))) (let ((.def_@B (and p .def_@A))) .def_@B))", f.orpq,
                                      f.root));
}

TEST(SmtLibPrinter, SharedSubtermsAndAssertions)
{
    Fixture f;
    // orpq has two parents here, the conjunction and the negation, whereas the negation has one.
    // That difference decides which subterm gets a name below.
    Term *root = f.tm.make_and(f.orpq, f.tm.make_not(f.orpq));
    SmtLib2TermPrinter printer(f.tm, nullptr, "", "", true, nullptr);
    std::ostringstream shared;
    // With true, only the subterm used twice is named, and the negation stays inline. With false,
    // the same printer spells out both occurrences, so nothing named by the first call may leak
    // into the second.
    printer.print_formula(shared, root, true);
    EXPECT_EQ(shared.str(), replace_ids("(let ((.def_@A (or p q))) (and .def_@A (not .def_@A)))", f.orpq, root));
    std::ostringstream full;
    printer.print_formula(full, root, false);
    EXPECT_EQ(full.str(), "(and (or p q) (not (or p q)))");
    std::ostringstream two;
    printer.print_assertion(two, f.orpq, "");
    // The printer remembers what it has defined: the second assertion refers to the name of orpq
    // without defining it again, so the two calls must go to the same stream in this order. A
    // nonempty last argument wraps the assertion in an annotation.
    printer.print_assertion(two, f.tm.make_not(f.orpq), ":interpolation-group g1");
    // Asking for the negation again yields the existing term, so its id can be read here. The
    // first piece holds only @A, which is why orpq is passed twice.
    EXPECT_EQ(two.str(), replace_ids("(define-fun .def_@A () Bool (or p q))\n(assert .def_@A)\n", f.orpq, f.orpq) +
                             "(define-fun .def_" + std::to_string(f.tm.make_not(f.orpq)->id) +
                             " () Bool (not .def_" + std::to_string(f.orpq->id) + "))\n(assert (! .def_" +
                             std::to_string(f.tm.make_not(f.orpq)->id) + " :interpolation-group g1))\n");
}

TEST(SmtLibPrinter, SymbolsSortsAndConstants)
{
    TermManager tm;
    SmtLib2TermPrinter v2(tm, nullptr, "", "", true, nullptr);
    SmtLib1TermPrinter v1(tm, nullptr, "", "");
    EXPECT_EQ(v2.quote_symbol("x"), "x");
    // A plain symbol may not begin with a digit, so bars are needed; a bar inside the name is in
    // turn escaped with a backslash.
    EXPECT_EQ(v2.quote_symbol("1x"), "|1x|");
    EXPECT_EQ(v2.quote_symbol("a b"), "|a b|");
    EXPECT_EQ(v2.quote_symbol("a|b"), "|a\\|b|");
    EXPECT_EQ(v2.quote_symbol("<=x"), "<=x");
    EXPECT_EQ(v1.quote_symbol("1x"), "_1x");
    // This dialect rewrites names instead of quoting them: '-' is character 45 and becomes _h45_,
    // and a leading digit gets an underscore in front.
    EXPECT_EQ(v1.quote_symbol("a-b"), "a_h45_b");
    EXPECT_EQ(v1.quote_symbol("a.b"), "a.b");
    // The manager counts 52 stored fraction bits, while SMT-LIB also counts the hidden bit, hence
    // 53.
    EXPECT_EQ(v2.sort_text(tm.get_fp_type(11, 52)), "(_ FloatingPoint 11 53)");
    EXPECT_EQ(v1.sort_text(tm.get_array_type(tm.get_bv_type(8), tm.get_bv_type(32))), "Array[8:32]");
    EXPECT_THROW(v1.sort_text(tm.get_bool_type()), TermPrinter::error);
    struct C {
        Term *t;
        // Format 0 writes decimal, 1 binary and 2 hexadecimal. A hex digit covers four bits, so
        // width 8 gives #x05, but width 6 is no multiple of four and falls back to #b000101.
        int bv_format;
        const char *v2;
    } cases[] = {
        {tm.make_number(Number(5L)), 0, "5"},
        {tm.make_number(Number(-3L)), 0, "(- 3)"},
        {tm.make_number(Number::from_str("1/3")), 0, "(/ 1 3)"},
        {tm.make_bv_number(Number(5L), 8), 0, "(_ bv5 8)"},
        {tm.make_bv_number(Number(5L), 8), 1, "#b00000101"},
        {tm.make_bv_number(Number(5L), 8), 2, "#x05"},
        {tm.make_bv_number(Number(5L), 6), 2, "#b000101"},
        {tm.make_fp_plus_inf(8, 23), 0, "(_ +oo 8 24)"},
        {tm.make_fp_nan(8, 23), 0, "(_ NaN 8 24)"},
        {tm.make_fp_number(Number(1065353216L), 8, 23), 0, "(fp #b0 #b01111111 #b00000000000000000000000)"},
    };
    for (const C &c : cases) {
        // Declared before the printer that receives its address, so it is destroyed after it.
        PrinterSettings settings;
        settings.bv_number_format = c.bv_format;
        SmtLib2TermPrinter p(tm, &settings, "", "", true, nullptr);
        std::ostringstream out;
        p.print_term(out, c.t, false);
        EXPECT_EQ(out.str(), c.v2);
    }
    std::ostringstream neg;
    v1.print_term(neg, tm.make_number(Number(-3L)), false);
    EXPECT_EQ(neg.str(), "(~ 3)");
    std::ostringstream bv1;
    v1.print_term(bv1, tm.make_bv_number(Number(5L), 8), false);
    EXPECT_EQ(bv1.str(), "bv5[8]");
    std::ostringstream raw;
    // Without a settings object the float is written as a conversion from its bit pattern, not as
    // the fp triple expected in the table above.
    SmtLib2TermPrinter(tm, nullptr, "", "", true, nullptr)
        .print_term(raw, tm.make_fp_number(Number(1065353216L), 8, 23), false);
    EXPECT_EQ(raw.str(), "((_ to_fp 8 24) (_ bv1065353216 32))");
    EXPECT_THROW(v1.print_term(raw, tm.make_fp_plus_inf(8, 23), false), TermPrinter::error);
}

// Printing a parsed problem and reading the text back gives the same term
// graph, operator by operator and symbol by symbol.
TEST(SmtLibPrinter, CorpusRoundTrips)
{
    std::filesystem::path root = smtlib_corpus_root();
    if (!smtlib_corpus_present()) {
        GTEST_SKIP() << "no SMT-LIB corpus at " << root;
    }
    int tried = 0;
    for (const char *logic : {"QF_UF", "QF_LRA", "QF_LIA", "QF_IDL", "QF_BV"}) {
        for (auto &entry : std::filesystem::directory_iterator(root / logic)) {
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path());
            TermManager tm;
            // The second manager gets the same setting, so both parsers build their terms under
            // equal rules.
            tm.set_no_bool_arguments(false);
            SmtLib2Parser parser(tm, false);
            Term *f = nullptr;
            try {
                f = parser.parse(in);
            } catch (const std::exception &) {
                continue; // refused by design; the parser test lists these
            }
            std::ostringstream first;
            SmtLib2TermPrinter(tm, nullptr, parser.get_logic(), "", true, nullptr).print(first, f);
            TermManager tm2;
            tm2.set_no_bool_arguments(false);
            SmtLib2Parser reparser(tm2, false);
            std::istringstream again(first.str());
            Term *g = nullptr;
            ASSERT_NO_THROW(g = reparser.parse(again)) << first.str().substr(0, 2000);
            // Operators are compared by their SMT-LIB text: the round trip
            // renames uninterpreted sorts, and with them the built-ins' names.
            SmtLib2TermPrinter text1(tm, nullptr, "", "", false, nullptr);
            SmtLib2TermPrinter text2(tm2, nullptr, "", "", false, nullptr);
            // Maps each matched term to its partner. Meeting x again demands the same y, so a
            // subterm shared in the first graph must be shared in the second too, and shared parts
            // are not walked repeatedly.
            std::unordered_map<Term *, Term *> memo;
            std::function<bool(Term *, Term *)> same = [&](Term *x, Term *y) {
                auto m = memo.find(x);
                if (m != memo.end()) {
                    return m->second == y;
                }
                if (text1.symbol_text(x->decl) != text2.symbol_text(y->decl) || x->get_arity() != y->get_arity()) {
                    return false;
                }
                for (unsigned i = 0; i < x->get_arity(); ++i) {
                    if (!same(x->args[i], y->args[i])) {
                        return false;
                    }
                }
                // Recorded only after all arguments matched. Failures need no entry, because the
                // first one ends the whole comparison.
                memo[x] = y;
                return true;
            };
            EXPECT_TRUE(same(f, g));
            // The limit holds over all logics together, and files the parser refused do not count
            // towards it.
            if (++tried >= 40) {
                return;
            }
        }
    }
}

} // namespace
