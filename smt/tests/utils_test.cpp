// Exceptions, the logger, the option parser, the tokenizer, the statm
// reader and the scope-exit steps of the library's utilities.
#include "smt/utils/Exception.h"
#include "smt/utils/FileStream.h"
#include "smt/utils/LogStream.h"
#include "smt/utils/OptionParser.h"
#include "smt/utils/ProcStats.h"
#include "smt/utils/ScopeExit.h"
#include "smt/utils/Tokenizer.h"

#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>

using qsol::OptionParser;

TEST(Exception, AppendedTextAndCopies)
{
    qsol::Exception e("x");
    // Text streamed in after construction has to show up in what(), and a copy must carry it
    // along.
    e.stream() << "y";
    EXPECT_STREQ(e.what(), "xy");
    qsol::Exception copy(e);
    EXPECT_EQ(copy.message(), "xy");
}

TEST(Exception, OptionParserErrorText)
{
    // The message joins the reason, the option name, the value and the command-line text in that
    // order; the parser tests below compare against this exact format.
    OptionParser::error a("unknown option", "foo", "3", "");
    EXPECT_STREQ(a.what(), "unknown option: foo, value: 3");
    OptionParser::error b("unknown option", "foo", "3", "-foo=3");
    EXPECT_STREQ(b.what(), "unknown option: foo, value: 3, command-line: -foo=3");
}

TEST(LogStream, LevelsAndSections)
{
    std::ostringstream out;
    qsol::LogStream log;
    log.set_output(out);
    log << "a";
    log.endl();
    // Level 1 is above the default verbosity, so the text is dropped, and the endl after it must
    // write no newline either. That endl also puts the level back, which is why "b" gets through.
    log.set_level(1) << "dropped";
    log.endl();
    log << "b"; // level back to 0
    // Ends the message without a newline, unlike endl, so the output stops right after "b".
    log.end_message();
    EXPECT_EQ(out.str(), "a\nb");

    out.str("");
    // A named section is silent until it is enabled.
    log.set_section("ENV") << "no";
    log.endl();
    log.set_section("") << "yes";
    log.endl();
    log.enable_section("ENV");
    // Enabling twice isn't counted: the single disable below switches the section off again.
    // Disabling a section that was never enabled does nothing.
    log.enable_section("ENV");
    log.set_section("ENV") << "env";
    log.endl();
    log.disable_section("ENV");
    log.disable_section("ABSENT");
    log.set_section("ENV") << "gone";
    log.endl();
    // Accepts every section, even one never enabled by name.
    log.set_all_sections(true);
    log.set_section("ANY") << "all";
    log.endl();
    EXPECT_EQ(out.str(), "yes\nenv\nall\n");

    out.str("");
    // With a negative verbosity even level 0 messages are dropped.
    log.verbosity = -1;
    log << "never";
    log.endl();
    log.verbosity = 5;
    // Level 0 is well within verbosity 5, so only the terminal restriction can hold this text
    // back: a string stream is no terminal.
    log.terminal_only().set_level(0) << "not a terminal";
    log.endl();
    EXPECT_EQ(out.str(), "");
}

TEST(LogStream, NoSpinnerOffTerminal)
{
    std::ostringstream out;
    qsol::LogStream log;
    log.set_output(out);
    log.set_progress(true);
    // Progress is on, but the tick must leave no characters in output that isn't a terminal, or
    // logs sent to files would be littered with them.
    log.progress_tick();
    log << "x";
    log.endl();
    log << "y";
    log.end_message();
    EXPECT_EQ(out.str(), "x\ny");
}

namespace {
// Without delimiters this uses the tokenizer's own default, which cuts at spaces. A max of 0 sets
// no limit; otherwise it is the greatest number of cuts, not of tokens.
std::vector<std::string> split(const std::string &s, const std::string &delims = "", int max = 0)
{
    if (delims.empty()) {
        qsol::str::Tokenizer t(s);
        return t.tokens();
    }
    qsol::str::Tokenizer t(s, delims, max);
    return t.tokens();
}
} // namespace

TEST(Tokenizer, Cuts)
{
    using V = std::vector<std::string>;
    // Each delimiter cuts, so neighbouring or trailing ones yield empty tokens instead of being
    // merged.
    EXPECT_EQ(split("a  b"), (V{"a", "", "b"}));
    EXPECT_EQ(split("a "), (V{"a", ""}));
    EXPECT_EQ(split(""), (V{""}));
    EXPECT_EQ(split("x,,y", ","), (V{"x", "", "y"}));
    EXPECT_EQ(split("key=value", "=", 1), (V{"key", "value"}));
    // One cut is allowed, so the second '=' stays in the value. This is what keeps values
    // containing the delimiter whole.
    EXPECT_EQ(split("key=a=b", "=", 1), (V{"key", "a=b"}));
    EXPECT_EQ(split("key", "=", 1), (V{"key"}));
    // Copies the first three characters and terminates them; the caller owns the buffer and
    // releases it with std::free, not delete.
    char *c = qsol::str::copy_text("hello", 3);
    EXPECT_STREQ(c, "hel");
    std::free(c);
}

TEST(ProcStats, StatmFields)
{
    const char text[] = "100 50 20 10 0 60 0";
    // Fields count from 0, so index 1 is 50. The length passed leaves out the terminating null
    // that sizeof includes.
    EXPECT_EQ(qsol::parse_statm_field(text, sizeof(text) - 1, 1), 50);
    // Several fields combine as 100 - 20 - 10 = 70.
    EXPECT_EQ(qsol::parse_statm_field(text, sizeof(text) - 1, 0) - qsol::parse_statm_field(text, sizeof(text) - 1, 2) -
                  qsol::parse_statm_field(text, sizeof(text) - 1, 3),
              70);
    // An index beyond the seven fields gives 100, the value of field 0, and no error.
    EXPECT_EQ(qsol::parse_statm_field(text, sizeof(text) - 1, 12), 100);
    EXPECT_EQ(qsol::parse_statm_field("", 0, 1), 0);
    EXPECT_GT(qsol::get_resident_memory(), 0u);
    EXPECT_GE(qsol::get_cpu_time(), 0.0); // clock: under test
}

namespace {
// Puts a program name in front, as argv has one, so tests list only the real arguments. Arguments
// that aren't options go to rest, or to a scratch vector when the caller doesn't want them.
void parse(OptionParser &p, std::vector<const char *> args, std::vector<std::string> *rest = nullptr)
{
    args.insert(args.begin(), "prog");
    std::vector<std::string> r;
    p.parse_command_line(static_cast<int>(args.size()), args.data(), rest ? *rest : r, 1);
}
// Only the parser's own error is turned into text; an empty result means the arguments were
// accepted.
std::string error_of(OptionParser &p, std::vector<const char *> args)
{
    try {
        parse(p, args);
    } catch (const OptionParser::error &e) {
        return e.message();
    }
    return "";
}
} // namespace

TEST(OptionParser, StyleTwoEqualsSyntax)
{
    OptionParser p(2);
    p.add_option("solve", OptionParser::BOOL, "solve it");
    p.add_option("count", OptionParser::UINT, "how many");
    parse(p, {"-solve=True", "-count=7"});
    bool b = false;
    long n = 0;
    // get_bool reports whether a value is set and delivers it through b; && guarantees that b is
    // read after the call.
    EXPECT_TRUE(p.get_bool("solve", b) && b);
    EXPECT_TRUE(p.get_int("count", n));
    EXPECT_EQ(n, 7);
    // Style 2 wants a value even for a BOOL, so the bare name is a format error.
    EXPECT_EQ(error_of(p, {"-solve"}), "bad option format: solve, value: , command-line: -solve");
    // A UINT refuses the minus sign, and the next check shows that an '=' with nothing after it is
    // no number either.
    EXPECT_EQ(error_of(p, {"-count=-7"}), "bad option format: count, value: -7, command-line: -count=-7");
    EXPECT_EQ(error_of(p, {"-count="}), "bad option format: count, value: , command-line: -count=");
    EXPECT_EQ(error_of(p, {"-nope=1"}), "unknown option: nope, value: 1, command-line: -nope=1");
}

TEST(OptionParser, StylesZeroAndOne)
{
    OptionParser p0(0);
    p0.add_option("verbose", OptionParser::BOOL, "");
    p0.add_option("count", OptionParser::INT, "");
    // Starts as true so that the false below can only come from the parsed option.
    bool b = true;
    parse(p0, {"-no_verbose"});
    EXPECT_TRUE(p0.get_bool("verbose", b));
    EXPECT_FALSE(b);
    // In style 0 a BOOL is set by its bare name or the no_ prefix and takes no value; the prefix
    // in turn is refused for other kinds.
    EXPECT_NE(error_of(p0, {"-verbose=true"}), "");
    EXPECT_NE(error_of(p0, {"-no_count=3"}), "");

    OptionParser p1(1);
    p1.add_option("verbose", OptionParser::BOOL, "");
    p1.add_option("count", OptionParser::INT, "");
    std::vector<std::string> rest;
    // Style 1 options start with '+'. The plain argument in the middle is collected and doesn't
    // stop the parsing, so +count=3 after it still counts.
    parse(p1, {"+verbose", "file", "+count=3"}, &rest);
    long n = 0;
    EXPECT_TRUE(p1.get_bool("verbose", b) && b);
    EXPECT_TRUE(p1.get_int("count", n));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(rest, std::vector<std::string>{"file"});
    EXPECT_NE(error_of(p1, {"-count=3"}), "");
}

TEST(OptionParser, ValuesPrioritiesAndKinds)
{
    OptionParser p(2);
    p.add_option("f", OptionParser::FLOAT, "");
    p.add_option("s", OptionParser::STRING, "");
    // A name can be declared once; the second call returns false and the option stays a FLOAT, as
    // the values accepted below show.
    EXPECT_FALSE(p.add_option("f", OptionParser::INT, ""));
    OptionParser::Option *f = p.find_option("f");
    // A FLOAT takes digits with at most one point, at either end if need be; signs and exponents
    // are refused.
    for (const char *ok : {"0.5", "5.", ".5"}) {
        EXPECT_TRUE(p.set_value(*f, ok, 0)) << ok;
    }
    for (const char *bad : {"-0.5", "1e3", "1.2.3", ""}) {
        EXPECT_FALSE(p.set_value(*f, bad, 0)) << bad;
    }
    p.set_option("s", "first", 5);
    // The lower number has priority: 7 can't replace the value set at 5, while another 5 can, so
    // among equals the last one wins.
    p.set_option("s", "second", 7);
    std::string s;
    EXPECT_TRUE(p.get_string("s", s));
    EXPECT_EQ(s, "first");
    p.set_option("s", "third", 5);
    p.get_string("s", s);
    EXPECT_EQ(s, "third");
    EXPECT_THROW(p.set_option("f", "x", 9), OptionParser::error);
    EXPECT_THROW(p.set_option("zz", "1", 0), OptionParser::error);
    long unset = 42;
    p.add_option("n", OptionParser::INT, "");
    // An option without a value returns false and leaves the variable untouched, so callers can
    // preset their default in it.
    EXPECT_FALSE(p.get_int("n", unset));
    EXPECT_EQ(unset, 42);
}

TEST(OptionParser, HelpLayouts)
{
    OptionParser p(2);
    p.add_option("early", OptionParser::BOOL, "before any section");
    p.begin_section("Main");
    // A single word of 75 characters is too long for the space beside the indent. It is never
    // split: the first layout moves it whole to a line of its own, the flat one leaves it after
    // the tab.
    p.add_option("width", OptionParser::UINT, std::string(75, 'w'));
    std::ostringstream os;
    p.print_help(os, "", 4, 2);
    // The section heading appears in this layout but not in the flat one, and a UINT is shown as
    // INT in both.
    EXPECT_EQ(os.str(), "\n -early=BOOL \n          before any section\n\nMain\n -width=INT \n          \n          " +
                            std::string(75, 'w') + " \n");
    std::ostringstream flat;
    p.print_help(flat, "Options:", 0, 0);
    EXPECT_EQ(flat.str(), "Options:\n -early=BOOL \tbefore any section\n -width=INT \t" + std::string(75, 'w') + "\n");
}

TEST(FileStreams, WriteFlushOnDestroyAndReadBack)
{
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        qsol::file_ostream out(f);
        // The long run checks that 10000 characters come back in one piece, however the streams
        // buffer them.
        out << "line one\n" << 42 << std::string(10000, 'x') << "\n";
        EXPECT_FALSE(qsol::is_terminal(out));
    }
    std::rewind(f);
    {
        qsol::file_istream in(f);
        std::string a, b;
        std::getline(in, a);
        std::getline(in, b);
        EXPECT_EQ(a, "line one");
        EXPECT_EQ(b, "42" + std::string(10000, 'x'));
        // The text ends with a newline, so a third read finds nothing and must fail, not return an
        // empty line.
        EXPECT_FALSE(std::getline(in, a));
    }
    EXPECT_EQ(std::fclose(f), 0); // the handle stayed open for its owner
    EXPECT_FALSE(qsol::is_terminal(std::cout));
}

TEST(OptionParser, AlignedHelpWrapsToTheColumn)
{
    OptionParser p(0);
    p.add_option("v", OptionParser::BOOL, "be verbose");
    // The two words and the space between them take 81 characters, more than the 68 available, so
    // the line breaks at the space and the second word starts at column 12.
    p.add_option("limit", OptionParser::INT, std::string(40, 'a') + " " + std::string(40, 'b'));
    std::ostringstream os;
    p.print_help(os, "", 1, 1);
    // heads " -limit=INT " (12) and " -[no_]v " (9): help column 12, width 68
    EXPECT_EQ(os.str(), " -limit=INT " + std::string(40, 'a') + " \n" + std::string(12, ' ') + std::string(40, 'b') +
                            " \n -[no_]v    be verbose\n");
}

// The undo step runs on the normal way out and when an exception unwinds,
// not after dismiss; a value given for the scope comes back either way.
TEST(ScopeExit, RunsOnEveryWayOutUnlessDismissed)
{
    int runs = 0;
    {
        // The guard needs a name and a block of its own: its step runs when the block closes, just
        // before the count is checked.
        qsol::ScopeExit count([&] { ++runs; });
    }
    EXPECT_EQ(runs, 1);
    EXPECT_THROW(
        {
            qsol::ScopeExit count([&] { ++runs; });
            throw std::runtime_error("unwind");
        },
        std::runtime_error);
    EXPECT_EQ(runs, 2);
    {
        qsol::ScopeExit count([&] { ++runs; });
        count.dismiss();
    }
    EXPECT_EQ(runs, 2);

    std::string slot = "before";
    try {
        // The result must be kept in a variable, since a discarded guard would put "before" back
        // at the end of this statement.
        auto during = qsol::assign_for_scope(slot, "during");
        EXPECT_EQ(slot, "during");
        // Thrown only to leave the block by unwinding; the empty handler swallows it so that the
        // restored value can be checked.
        throw std::runtime_error("unwind");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(slot, "before");
}

// A step that fails on the normal way out reports its error; one that fails
// while another error unwinds leaves that error to go on.
TEST(ScopeExit, FailingStepKeepsTheFirstError)
{
    auto failing = [] { throw std::logic_error("step"); };
    // Destructors are noexcept by default, so the guard's must be declared to allow exceptions, or
    // this throw would end the process.
    EXPECT_THROW({ qsol::ScopeExit step(failing); }, std::logic_error);
    // An exception leaving a destructor during unwinding calls std::terminate, so the guard has to
    // swallow the step's error here and let "first" reach the caller.
    EXPECT_THROW(
        {
            qsol::ScopeExit step(failing);
            throw std::runtime_error("first");
        },
        std::runtime_error);
}
