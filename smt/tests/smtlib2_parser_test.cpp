// The SMT-LIB 2 front end: scripts against the terms they must build or the
// errors they must raise, scanner corner cases, sorts and definitions, and
// every problem of the shared SMT-LIB corpus.
#include "smt/parser/SmtLib2Parser.h"

#include <gtest/gtest.h>

#include "tests/support/SmtlibCorpus.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

using namespace qsol;

namespace {

// The two fields exclude each other: a parse that succeeds leaves error empty, and one that fails
// leaves repr empty. Tests can therefore read an empty error as success.
struct Outcome {
    std::string repr;  // term_repr of the parsed formula, when no error
    std::string error; // the error text, when the parse fails
};

// Works on the caller's parser, so a test can run several scripts in a row and see what one parse
// leaves for the next. The term is printed inside the try, so an exception from either parsing or
// printing ends up as error text.
Outcome parse_text(SmtLib2Parser &p, const std::string &text)
{
    std::istringstream in(text);
    try {
        return {term_repr(p.parse(in)), ""};
    } catch (const std::exception &e) {
        return {"", e.what()};
    }
}

// Builds a new manager and parser for one script, so nothing carries over from another call. The
// manager is declared first because the parser refers to it and has to be destroyed before it. The
// result holds text, not a term pointer, so it outlives both.
Outcome parse_text(const std::string &text)
{
    TermManager tm;
    SmtLib2Parser p(tm, false);
    return parse_text(p, text);
}

// The two pointers select the check. With error set, that text is compared and repr is not looked
// at; with repr alone, the printed term is compared; with both null, as for the bit-vector
// literals, the script just has to parse without an error.
struct Case {
    const char *name;
    const char *script;
    const char *repr;  // expected term, or null when an error is expected
    const char *error; // expected error text
};

const char *kDecls = "(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun s () Bool)"
                     "(declare-fun a () Int)(declare-fun b () Int)(declare-fun c () Int)"
                     "(declare-fun x () (_ BitVec 4))(declare-fun y () (_ BitVec 4))";

// The expected texts show how input is rewritten. A strict a < b becomes not (b <= a), and a chain
// becomes a conjunction of neighbouring pairs. A lone assert is returned as it is, while several
// are folded onto an initial `true`. In the parallel let, the inner v takes the outer u, which is
// a, although u is rebound to b beside it, so (= v c) reads a = c.
const Case kCases[] = {
    {"empty", "", "`true`", nullptr},
    {"comments only", "; one\n; two\n", "`true`", nullptr},
    {"one assert is itself", "(assert p)", "p", nullptr},
    {"three asserts fold left", "(assert p)(assert q)(assert s)", "(`and` (`and` (`and` `true` p) q) s)", nullptr},
    {"exit stops reading", "(assert p)(exit)(assert q)", "p", nullptr},
    {"ignored commands", "(check-sat)(get-model)(set-option :produce-models true)(set-info :status sat)(assert p)",
     "p", nullptr},
    {"reset-assertions keeps asserts", "(assert p)(reset-assertions)", "p", nullptr},
    {"and of one", "(assert (and p))", "p", nullptr},
    {"implies groups right", "(assert (=> p q s))", "(`or` (`not` p) (`or` (`not` q) s))", nullptr},
    {"xor folds", "(assert (xor p q s))", "(`not` (`iff` (`not` (`iff` p q)) s))", nullptr},
    {"less-than chain", "(assert (< a b c))", "(`and` (`not` (`<=_int` b a)) (`not` (`<=_int` c b)))", nullptr},
    {"greater or equal", "(assert (>= a b))", "(`<=_int` b a)", nullptr},
    {"boolean equality is iff", "(assert (= p q))", "(`iff` p q)", nullptr},
    {"distinct pairs", "(assert (distinct a b c))",
     "(`and` (`and` (`not` (`=_int` a b)) (`not` (`=_int` a c))) (`not` (`=_int` b c)))", nullptr},
    {"boolean ite is a formula", "(assert (ite p q s))", "(`and` (`or` (`not` p) q) (`or` p s))", nullptr},
    {"unary minus folds constants", "(assert (= a (- 5)))", "(`=_int` a -5)", nullptr},
    {"division by a constant", "(assert (= a (/ 6 4)))", nullptr, nullptr},
    {"let binds in parallel", "(assert (let ((u a)) (let ((u b) (v u)) (= v c))))", "(`=_int` a c)", nullptr},
    {"let swaps two names", "(assert (let ((a b) (b a)) (< a b)))", "(`not` (`<=_int` a b))", nullptr},
    {"let shadows a constant", "(assert (let ((p q)) p))", "q", nullptr},
    {"a let binding sees no sibling", "(assert (let ((u a) (v u)) (= v b)))", nullptr, "unknown symbol: u"},
    {"a name bound twice in one let", "(assert (let ((u a) (u b)) (= u c)))", nullptr, "symbol `u' already defined"},
    {"define-fun with parameters", "(define-fun f ((u Int)) Int (+ u 1))(assert (= (f a) b))",
     "(`=_int` (`+_int` a 1) b)", nullptr},
    {"named term is defined", "(assert (! p :named n))(assert n)", "(`and` (`and` `true` p) p)", nullptr},
    {"bv literal", "(assert (= x #b0101))", nullptr, nullptr},
    {"indexed bv constant", "(assert (= x (_ bv5 4)))", nullptr, nullptr},
    {"push is refused", "(push 1)", nullptr, "unsupported command: push (line: 1)"},
    {"quantifiers are refused", "(assert (forall ((u Int)) (> u 0)))", nullptr, "unsupported command: forall (line: 1)"},
    {"unknown command", "\n(reset)", nullptr, "unsupported command: reset (line: 2)"},
    {"second set-logic", "(set-logic QF_UF)(set-logic QF_UF)", nullptr, "set-logic is invalid at this point (line: 1)"},
    {"push without numeral", "(push)", nullptr, "syntax error, unexpected ')', expecting NUMERAL (line: 1)"},
    {"declare-fun without sort", "(declare-fun f ())", nullptr,
     "syntax error, unexpected ')', expecting SYMBOL or '(' (line: 1)"},
    {"assert without term", "(assert)", nullptr, "syntax error, unexpected ')' (line: 1)"},
    {"get-info without keyword", "(get-info)", nullptr, "syntax error, unexpected ')', expecting KEYWORD (line: 1)"},
    {"unknown symbol", "(assert zz)", nullptr, "unknown symbol: zz"},
    {"operators need arguments", "(assert bvadd)", nullptr, "unknown symbol: bvadd"},
    {"wrong arity", "(assert (not p q))", nullptr, "ERROR: not takes exactly 1 arguments (2 given)"},
    {"unrecognized character", "(assert [)", nullptr, "unrecognized text: ["},
    {"comment without newline", "(assert p) ; end", nullptr, "unrecognized text: ;"},
    {"non-constant division", "(assert (= a (/ a b)))", nullptr,
     "division between two non-constant arguments unsupported"},
    {"named twice", "(assert (! p :named n))(assert (! q :named n))", nullptr, "name `n' already used (line: 1)"},
    {"bad indexed sort", "(declare-fun z () (_ BitVec 8 8))", nullptr, "Unknown indexed sort BitVec 8 8 (line: 1)"},
    {"array arity", "(declare-fun z () (Array Int))", nullptr, "wrong number of parameters for sort Array (line: 1)"},
    {"not parametric", "(declare-fun z () (Int Real))", nullptr, "sort Int is not parametric (line: 1)"},
    {"unknown argument sort", "(declare-fun f (Int V) Int)", nullptr, "unknown sort in the declaration of f (line: 1)"},
    {"unknown sort inside a sort", "(declare-fun z () (Array V Int))", nullptr,
     "unknown sort in the declaration of z (line: 1)"},
    {"sort arity that does not fit", "(declare-sort V 4294967296)", nullptr,
     "the arity of sort V is above 1024 (line: 1)"},
    {"decimal in an integer logic", "(set-logic QF_LIA)(assert (< a 0.5))", nullptr,
     "the decimal 0.5 is not a term of the logic QF_LIA (line: 1)"},
    {"division in an integer logic", "(set-logic QF_UFIDL)(assert (< a (/ 1 2)))", nullptr,
     "/ is not an operator of the logic QF_UFIDL (line: 1)"},
    {"decimal beside integers and reals", "(set-logic QF_LIRA)(assert (< a 0.5))", nullptr, nullptr},
    {"unterminated string ends input", "(set-info :source \"abc", nullptr,
     "syntax error, unexpected $end, expecting RATCONSTANT or NUMERAL or STRING or SYMBOL (line: 1)"},
};

TEST(SmtLib2Parser, ScriptTable)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        // A new parser for each row keeps the rows independent: the shared declarations are read
        // afresh, and a set-logic or a :named label from one row cannot disturb another.
        Outcome o = parse_text(std::string(kDecls) + c.script);
        if (c.error) {
            EXPECT_EQ(o.error, c.error);
        } else {
            // Checked before the term, so that a script that fails unexpectedly shows its error
            // message. For rows with a null repr this is the whole test.
            EXPECT_EQ(o.error, "");
            if (c.repr) {
                EXPECT_EQ(o.repr, c.repr);
            }
        }
    }
}

// A command that fails inside a let leaves no binding behind for the next
// parse of the same parser.
TEST(SmtLib2Parser, FailedLetLeavesNoBinding)
{
    TermManager tm;
    SmtLib2Parser p(tm, false);
    // The error comes from the body of the let, at a point where u is already bound to a. The
    // declarations read before it stay known to this parser, and the next two scripts use a, b and
    // c without declaring them.
    EXPECT_EQ(parse_text(p, std::string(kDecls) + "(assert (let ((u a)) zz))").error, "unknown symbol: zz");
    // If the binding had survived, this would parse as a = b and give no error.
    EXPECT_EQ(parse_text(p, "(assert (= u b))").error, "unknown symbol: u");
    // The name can be bound again, and the result shows the new value c, not the earlier a. It is
    // also a bare equality, so neither failed script has left an assertion that would be joined to
    // it.
    EXPECT_EQ(parse_text(p, "(assert (let ((u c)) (= u b)))").repr, "(`=_int` c b)");
}

TEST(SmtLib2Parser, ValuesOfLiterals)
{
    TermManager tm;
    SmtLib2Parser p(tm, false);
    std::istringstream in("(declare-fun x () (_ BitVec 8))"
                          "(assert (= x #x0F))(assert (= x (_ bv15 8)))(assert (= x #b00001111))");
    // Gives the assertions as separate list entries, where parse would join them into one formula.
    const TermList &a = p.parse_script(in);
    ASSERT_EQ(a.size(), 3u);
    // Three spellings of 15 in 8 bits, hexadecimal, indexed decimal and binary, must lead to the
    // same equality. The entries themselves are compared, not their printed forms.
    EXPECT_EQ(a[0], a[1]);
    EXPECT_EQ(a[1], a[2]);
    std::istringstream q("(assert (= 1.5 (/ 6 4)))");
    Term *t = p.parse(q);
    // An assertion that stops the test, because the next line reads two arguments. It also shows
    // that the equality stays an equality node and is not folded to `true`, even though 6/4 equals
    // 1.5.
    ASSERT_EQ(t->get_arity(), 2u);
    EXPECT_EQ(t->args[0], t->args[1]) << term_repr(t);
}

TEST(SmtLib2Parser, SortsAndDefinitions)
{
    TermManager tm;
    SmtLib2Parser p(tm, false);
    std::istringstream in("(declare-sort S 2)(declare-fun u () (S Int Real))(declare-fun v () (S Int Real))"
                          "(define-sort A (X) (Array Int X))(declare-fun r () (A Real))"
                          "(define-sort B () Int)(declare-fun k () B)"
                          "(declare-sort U 0)(declare-fun f (U) U)(declare-fun e () U)"
                          "(assert (= (f e) e))");
    p.parse_script(in);
    Signature &sig = tm.get_signature();
    // Two separate uses of (S Int Real) must give the same type, otherwise u and v could not be
    // compared with each other in a script.
    EXPECT_EQ(decl_result_type(sig.find_symbol("u")), decl_result_type(sig.find_symbol("v")));
    // Expanding A with X set to Real must give the very type that the manager builds for (Array
    // Int Real).
    EXPECT_EQ(decl_result_type(sig.find_symbol("r")), tm.get_array_type(tm.get_int_type(), tm.get_real_type()));
    EXPECT_EQ(decl_result_type(sig.find_symbol("k")), tm.get_int_type());
    // X was the formal parameter of A. It must not remain behind as a sort name once the
    // definition has been read.
    EXPECT_EQ(p.make_sort("X"), nullptr);
    // Float32 has 8 exponent bits and 24 significand bits, the latter counting the hidden bit.
    EXPECT_EQ(p.make_indexed_sort("FloatingPoint", {8, 24}), p.make_sort("Float32"));
    // S was declared with two parameters, so using it bare as the sort of a constant must raise an
    // error.
    std::istringstream bad("(declare-fun w () S)");
    EXPECT_THROW(p.parse(bad), Exception);
}

// The corpus problems this front end refuses by design, with their errors
// (none at present). Problems over arrays and floating point are left out
// until those theories are read.
const std::map<std::string, std::string> kRefused = {
};

TEST(SmtLib2Parser, ParsesEveryCorpusProblem)
{
    std::filesystem::path root = smtlib_corpus_root();
    // Without a corpus the test is skipped, not failed; GTEST_SKIP returns from the test body
    // here.
    if (!smtlib_corpus_present()) {
        GTEST_SKIP() << "no SMT-LIB corpus at " << root;
    }
    int parsed = 0;
    for (const SmtlibCorpusRow &row : smtlib_corpus_rows()) {
        const std::string &file = row.file;
        // rfind with position 0 tests for a prefix, so this drops logics such as QF_AX or QF_ABV,
        // while FP is looked for anywhere in the name, as in QF_BVFP. Dropped rows do not count as
        // parsed.
        if (row.logic.rfind("QF_A", 0) == 0 || row.logic.find("FP") != std::string::npos) {
            continue;
        }
        SCOPED_TRACE(file);
        std::ifstream in(root / file);
        // Problems often declare the same names with different sorts, so each file gets its own
        // manager and parser.
        TermManager tm;
        tm.set_no_bool_arguments(false);
        SmtLib2Parser p(tm, false);
        auto refused = kRefused.find(file);
        if (refused != kRefused.end()) {
            // Stream-buffer iterators copy whitespace and newlines unchanged, so line numbers in
            // the expected error still match the file.
            Outcome o = parse_text(p, std::string(std::istreambuf_iterator<char>(in), {}));
            EXPECT_EQ(o.error, refused->second);
            continue;
        }
        EXPECT_NO_THROW(p.parse(in));
        // An empty input also parses without an exception, as the "empty" row of the table shows.
        // A recorded logic is evidence that the problem's commands were really read.
        EXPECT_FALSE(p.get_logic().empty());
        ++parsed;
    }
    // Fails if the filters or the refusals have left no problem to parse, in which case the loop
    // would have checked nothing.
    EXPECT_GT(parsed, 0);
}

// A stream that hands out its text a few characters at a time reads the
// same tokens as one that has it all at once.
TEST(SmtLib2Parser, PieceByPieceInput)
{
    class Trickle : public std::streambuf {
    public:
        explicit Trickle(std::string t) : text_(std::move(t)) {}

    protected:
        // Called by the stream when its current window is used up. It exposes the next piece of
        // text_ directly, without a copy, so text_ must not change while the buffer is being read.
        int_type underflow() override
        {
            if (pos_ >= text_.size()) {
                return traits_type::eof();
            }
            // Pieces have three characters except possibly the last: seven characters arrive as 3,
            // 3 and 1. The explicit template argument is needed because the literal 3 is an int.
            std::size_t n = std::min<std::size_t>(3, text_.size() - pos_);
            // The window starts at the new piece, so a reader cannot put back a character from the
            // previous one. A scanner has to keep the beginning of a split token itself.
            setg(&text_[pos_], &text_[pos_], &text_[pos_] + n);
            pos_ += n;
            // Returns the first character of the piece without consuming it. to_int_type keeps a
            // character of any value distinct from the end-of-file mark.
            return traits_type::to_int_type(*gptr());
        }
        // Zero means that no count of waiting characters is known, so a reader cannot take it as
        // the length of the rest and has to keep asking until the end of file.
        std::streamsize showmanyc() override { return 0; }

    private:
        std::string text_;
        std::size_t pos_ = 0;
    };
    // Words such as declare-fun and BitVec are longer than a piece, so they are certain to be
    // split between two reads.
    std::string script = std::string(kDecls) + "(assert (and p (=> q s) (< a (+ b c 100))))";
    TermManager tm;
    SmtLib2Parser p(tm, false);
    Trickle buf(script);
    std::istream in(&buf);
    Term *t1 = p.parse(in);
    // The second parse gets its own manager, so the declarations are not repeated in the first
    // one. Terms of two managers are different objects, hence the comparison of printed texts.
    TermManager tm2;
    SmtLib2Parser p2(tm2, false);
    std::istringstream whole(script);
    EXPECT_EQ(term_repr(t1), term_repr(p2.parse(whole)));
}

} // namespace
