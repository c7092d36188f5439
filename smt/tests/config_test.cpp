// Configuration records, settings by name, configuration files and their
// round trip, range checks and dependent settings.
#include "smt/env/ConfigurationSetter.h"
#include "term_test_util.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace qsol;
using qsol::testing::error_of;

namespace {

// Renders a configuration as text, so that tests can compare two configurations by comparing
// strings. With a section name, the output starts with that name in brackets, and a reader must
// select the same name to get the settings back.
std::string written(const Configuration &c, const std::string &section = "")
{
    std::ostringstream out;
    ConfigurationSetter::write_config(c, out, section);
    return out.str();
}

// Reads text into a fresh setter and applies it to a fresh configuration.
struct Loaded {
    // The setter collects the text's settings and the configuration receives them only at the last
    // step. Both stay public so that a test can inspect either after loading.
    ConfigurationSetter setter;
    Configuration config;
    // The order matters: the options are registered first, the text is read, a section is chosen,
    // and only then are values applied. Nothing is caught here, so a bad header or a bad setting
    // leaves the constructor as an error, which the error tests depend on.
    explicit Loaded(const std::string &text, const std::string &section = "")
    {
        setter.add_options();
        std::istringstream in(text);
        setter.read_config(in, ConfigurationSetter::ORIGIN_FILE);
        setter.select_section(section);
        setter.apply_to(config);
    }
};

// Finds the first line for a key. Searching backwards from position 0 can match only at the start
// of the line, so "verbosity" does not match a longer name that merely ends in it. A key that is
// absent gives a marker holding its name, which makes the failed comparison readable.
std::string line_of(const std::string &text, const std::string &key)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + " = ", 0) == 0) {
            return line;
        }
    }
    return "<missing " + key + ">";
}

} // namespace

TEST(Configuration, DefaultsWrittenAndReadBackUnchanged)
{
    Configuration fresh;
    std::string text = written(fresh);
    for (const char *expected :
         {"verbosity = 0", "random_seed = 91648253", "debug.api_call_trace_dump_config = true", "debug.log_sections = ",
          "debug.api_call_trace_filename = ", "printer.fp_number_format = 1",
          "preprocessor.ite_minimization_call_limit = 150000", "dpll.branching_random_frequency = 0.02",
          "dpll.restart_geometric_factor = 1.5", "theory.bv.lazydpll.branching_random_frequency = 0",
          "theory.fp.dpll.branching_random_frequency = 0.01", "theory.fp.dpll.restart_strategy = 3",
          "theory.fp.dpll.branching_cache_phase = 1", "theory.fp.bit_blast_mode = 2", "theory.euf.dyn_ack_limit = 1000",
          "theory.la.lazy_expl_threshold = 10", "theory.la.difference_solver = false",
          "theory.la.difference_paths = true", "theory.interface_eq_policy = 2"}) {
        // The key is everything before the first " = ". For "debug.log_sections = " that leaves
        // "debug.log_sections", while the expected line keeps its trailing space because an empty
        // value is still written with the separator.
        std::string key = std::string(expected).substr(0, std::string(expected).find(" = "));
        EXPECT_EQ(line_of(text, key), expected);
    }
    // The DPLL interpolation options precede the SAT preprocessor ones, and
    // EUF precedes LA in the theory section.
    EXPECT_LT(text.find("dpll.proof_simplification"), text.find("dpll.preprocessor.mode"));
    EXPECT_LT(text.find("theory.euf.enabled"), text.find("theory.la.enabled"));
    EXPECT_LT(text.find("theory.bv.enabled"), text.find("theory.arr.enabled"));
    // The count covers the whole output, so adding or removing a written option changes this
    // number even if no line listed above is affected.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 129);

    // Writing, reading and writing again must give the same text, which covers the options not
    // listed above as well.
    Loaded back(text);
    EXPECT_EQ(written(back.config), text);
    // An empty value becomes a list with one empty name, not an empty list. The empty list has its
    // own spelling, ALL, so mixing up the two would change the text on the next write.
    EXPECT_EQ(back.config.log_sections, std::vector<std::string>{""});
    // A value that has been read passes through single precision, so it equals 0.02f widened to
    // double and not the double 0.02. The written text still matches because both print as 0.02.
    EXPECT_EQ(back.config.dpll.branching_random_frequency, static_cast<double>(0.02f));
}

TEST(Configuration, ChangedValuesSurviveRoundTrip)
{
    ConfigurationSetter setter;
    setter.add_options();
    for (auto [k, v] : std::vector<std::pair<const char *, const char *>>{
             {"verbosity", "4"}, {"model_generation", "true"}, {"debug.api_call_trace_filename", "trace file.smt2"},
             {"debug.log_sections", "ENV,NORM"}, {"dpll.restart_geometric_factor", "2.25"},
             {"theory.arr.debug_filename", "a=b"}, {"theory.fp.dpll.glucose_var_activity", "false"},
             {"theory.euf.dyn_ack_threshold", "7"}, {"preprocessor.ite_minimization_call_limit", "12"}}) {
        // Values arrive as text whatever the option's type, and conversion to numbers, booleans or
        // lists shows only in the configuration filled below.
        setter.set_option(k, v, ConfigurationSetter::ORIGIN_BY_NAME);
    }
    Configuration c;
    setter.apply_to(c);
    EXPECT_EQ(c.preprocessor.ite_minimization_call_limit, 12);
    EXPECT_EQ(c.theory.euf.dyn_ack_threshold, 7u);
    // The option name and the field path differ here: names under "theory.fp.dpll" land in the
    // engine nested at theory.fp.bv.lazydpll.
    EXPECT_FALSE(c.theory.fp.bv.lazydpll.glucose_var_activity);
    EXPECT_EQ(c.log_sections, (std::vector<std::string>{"ENV", "NORM"}));
    std::string text = written(c, "mine");
    // The header takes exactly seven characters: six for "[mine]" and one for the newline.
    EXPECT_EQ(text.substr(0, 7), "[mine]\n");
    Loaded back(text, "mine");
    EXPECT_EQ(written(back.config, "mine"), text);
    // The line is split at its first equals sign only, so the one inside the value survives
    // writing and reading.
    EXPECT_EQ(back.config.theory.arr.debug_filename, "a=b");
}

TEST(ConfigurationSetter, SectionHeaders)
{
    // One text covers the header rules: names are separated by commas and trimmed, a header may
    // name several sections, a section may be reopened later, and a trailing carriage return is
    // dropped. Lines before the first header belong with those under "default".
    const std::string text = "# comment\n"
                             "verbosity = 1\n"
                             "[ fast , slow ]\n"
                             "  model_generation=true  \r\n"
                             "[slow]\n"
                             "random_seed = 5\n"
                             "[ default ]\n"
                             "interpolation = true\n"
                             "   # indented comment\n";
    // With no section selected, both the leading line and the later "default" block apply, while
    // the setting shared by fast and slow does not.
    Loaded none(text);
    EXPECT_EQ(none.config.verbosity, 1u);
    EXPECT_TRUE(none.config.interpolation);
    EXPECT_FALSE(none.config.model_generation);
    Loaded fast(text, "fast");
    EXPECT_TRUE(fast.config.model_generation);
    // The seed 5 stands under the second header, which names slow alone, so fast keeps the default
    // seed.
    EXPECT_EQ(fast.config.random_seed, 91648253);
    Loaded slow(text, "slow");
    // The entries for slow come from two separate blocks and must add up: this one from the shared
    // header, the seed from its own.
    EXPECT_TRUE(slow.config.model_generation);
    EXPECT_EQ(slow.config.random_seed, 5);
}

TEST(ConfigurationSetter, LinesWithoutOrWithSeveralEquals)
{
    // No options are registered here, and reading still succeeds: lines are stored as raw key and
    // value pairs, without checking that the names exist.
    ConfigurationSetter s;
    std::istringstream in("debug.api_call_trace_filename = x=y\nlonely key\n");
    s.read_config(in, 2);
    const auto *entries = s.section("");
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].value, "x=y");
    // A line with no equals sign is kept whole as a key, inner space included, with an empty
    // value.
    EXPECT_EQ((*entries)[1].key, "lonely key");
    EXPECT_EQ((*entries)[1].value, "");
    EXPECT_EQ((*entries)[1].origin, 2);
}

// Zero is a seed like any other: it starts the engine's random
// state as well as a positive value.
TEST(ConfigurationSetter, EverySeedIsTaken)
{
    // The last seed is the largest value of a 32-bit signed integer, so the path from text to
    // field must not narrow or reject it.
    for (int seed : {0, 1, 2147483647}) {
        Loaded l("random_seed = " + std::to_string(seed) + "\n");
        EXPECT_EQ(l.config.random_seed, seed);
    }
}

TEST(ConfigurationSetter, MalformedHeadersAndBadSettings)
{
    struct Case {
        const char *text;
        const char *error;
    };
    // Three kinds of error are told apart. A malformed header is quoted in full with an empty
    // value. A "bad value" cannot be read as the option's type, such as "yes" for a boolean or 1e3
    // for a decimal. An "invalid value" reads correctly but is out of range, and its message names
    // the option twice. For theory.fp.mode, -1 gives the second kind and 3 the third.
    for (const Case &c : std::vector<Case>{
             {"[\n", "bad format of configuration file: [, value: "},
             {"[]\n", "bad format of configuration file: [], value: "},
             {"[  ]\n", "bad format of configuration file: [  ], value: "},
             {"[abc\n", "bad format of configuration file: [abc, value: "},
             {"[a,,b]\n", "bad format of configuration file: [a,,b], value: "},
             {"[a, ]\n", "bad format of configuration file: [a, ], value: "},
             {"no_such_option = 1\n", "unknown option: no_such_option, value: 1"},
             {"verbosity = -1\n", "bad value for option: verbosity, value: -1"},
             {"model_generation = yes\n", "bad value for option: model_generation, value: yes"},
             {"dpll.restart_geometric_factor = 1e3\n", "bad value for option: dpll.restart_geometric_factor, value: 1e3"},
             {"theory.arr.mode = 2\n", "invalid value for option theory.arr.mode: theory.arr.mode, value: 2"},
             {"dpll.branching_random_frequency = 1.5\n",
              "invalid value for option dpll.branching_random_frequency: dpll.branching_random_frequency, value: 1.5"},
             {"dpll.preprocessor.elimination_phase = 0\n",
              "invalid value for option dpll.preprocessor.elimination_phase: dpll.preprocessor.elimination_phase, value: 0"},
             {"theory.fp.interpolation_mode = 6\n",
              "invalid value for option theory.fp.interpolation_mode: theory.fp.interpolation_mode, value: 6"},
             {"theory.fp.mode = 3\n", "invalid value for option theory.fp.mode: theory.fp.mode, value: 3"},
             {"theory.fp.mode = -1\n", "bad value for option: theory.fp.mode, value: -1"},
         }) {
        // The whole load runs inside the lambda, so errors from reading and from applying are both
        // captured and compared word for word.
        EXPECT_EQ(error_of([&] { Loaded l(c.text); }), c.error) << c.text;
    }
    // Settings before the bad header are kept.
    ConfigurationSetter s;
    std::istringstream in("verbosity = 3\n[oops\n");
    EXPECT_NE(error_of([&] { s.read_config(in, 2); }), "");
    ASSERT_NE(s.section(""), nullptr);
    EXPECT_EQ(s.section("")->size(), 1u);
}

TEST(ConfigurationSetter, OriginsRankSettings)
{
    ConfigurationSetter s;
    s.add_options();
    // The third argument is the origin of the setting. The sources come in the order 0, 2, 3, and
    // a later source with a higher number must not displace a value already set: verbosity stays 7
    // against the file's 2, and the seed stays 11 against 99.
    s.set_option("verbosity", "7", 0);
    std::istringstream in("verbosity = 2\nrandom_seed = 11\n");
    s.read_config(in, 2);
    std::istringstream builtin("random_seed = 99\n");
    s.read_config(builtin, 3);
    s.load_default_config();
    Configuration c;
    s.apply_to(c);
    EXPECT_EQ(c.verbosity, 7u);
    EXPECT_EQ(c.random_seed, 11);
    // A second application changes nothing.
    s.apply_to(c);
    EXPECT_EQ(c.verbosity, 7u);
    // A second registration changes nothing either.
    s.add_options();
    // This asks the parser rather than the configuration, since registering again could reset the
    // parser's stored value without touching the configuration already filled. Starting from 0
    // shows that the 7 was really delivered.
    long v = 0;
    EXPECT_TRUE(s.parser().get_int("verbosity", v));
    EXPECT_EQ(v, 7);
}

TEST(ConfigurationSetter, LogSectionsList)
{
    struct Case {
        const char *value;
        std::vector<std::string> sections;
        const char *printed;
    };
    // ALL has its special meaning only when it is the entire value; in "ALL,X" it is an ordinary
    // name. Splitting at commas keeps spaces, so "A, B" gives "A" and " B", and joining them with
    // a bare comma restores the original text.
    for (const Case &c : std::vector<Case>{{"ALL", {}, "debug.log_sections = ALL"},
                                           {"A, B", {"A", " B"}, "debug.log_sections = A, B"},
                                           {"", {""}, "debug.log_sections = "},
                                           {"ALL,X", {"ALL", "X"}, "debug.log_sections = ALL,X"}}) {
        ConfigurationSetter s;
        s.add_options();
        s.set_option("debug.log_sections", c.value, 0);
        Configuration conf;
        s.apply_to(conf);
        EXPECT_EQ(conf.log_sections, c.sections) << c.value;
        EXPECT_EQ(line_of(written(conf), "debug.log_sections"), c.printed);
    }
}

TEST(ConfigurationSetter, DependentSettings)
{
    // Interpolation overrides explicit settings: proof generation is turned on although the text
    // says false, and top-level propagation is turned off although it says true.
    Loaded itp("interpolation = true\nproof_generation = false\npreprocessor.toplevel_propagation = true\n");
    EXPECT_TRUE(itp.config.proof_generation);
    EXPECT_FALSE(itp.config.preprocessor.toplevel_propagation);

    // At core level 2, storing theory lemmas is only a default, so an explicit false stands. The
    // next load leaves the option out and gets true.
    Loaded core2("unsat_core_generation = 2\ndpll.store_tlemmas = false\n");
    EXPECT_FALSE(core2.config.dpll.store_tlemmas);
    EXPECT_FALSE(core2.config.preprocessor.toplevel_propagation);
    EXPECT_FALSE(core2.config.proof_generation);

    Loaded core2b("unsat_core_generation = 2\n");
    EXPECT_TRUE(core2b.config.dpll.store_tlemmas);

    // Level 1 works through proofs instead: it switches proof generation on, which level 2 does
    // not, and leaves lemma storing off.
    Loaded core1("unsat_core_generation = 1\n");
    EXPECT_TRUE(core1.config.proof_generation);
    EXPECT_FALSE(core1.config.dpll.store_tlemmas);

    // The strategy option implies the general one, even against an explicit false.
    Loaded strat("theory.arr.enable_nonlinear = false\ntheory.arr.enable_nonlinear_strat = true\n");
    EXPECT_TRUE(strat.config.theory.arr.enable_nonlinear);
}

TEST(Configuration, CopyIsDeepAndRelinked)
{
    Configuration src;
    src.api_call_trace_filename = "t.smt2";
    src.log_sections = {"A"};
    src.dpll.restart_initial = 17;
    Configuration dst;
    src.copy_to(dst);
    // Changing the source after the copy shows that the string and the list are not shared between
    // the two objects.
    src.api_call_trace_filename = "other";
    src.log_sections.push_back("B");
    EXPECT_EQ(dst.api_call_trace_filename, "t.smt2");
    EXPECT_EQ(dst.log_sections, std::vector<std::string>{"A"});
    EXPECT_EQ(dst.dpll.restart_initial, 17);
    // Nested parts point back to the object holding them. After a copy these pointers must lead
    // into the destination; any still leading to the source would dangle once it is destroyed. The
    // owner is not always the direct parent: both inner engines point to the whole configuration,
    // while each engine's preprocessor points to its engine.
    EXPECT_EQ(dst.preprocessor.owner, &dst);
    EXPECT_EQ(dst.dpll.owner, &dst);
    EXPECT_EQ(dst.dpll.preprocessor.owner, &dst.dpll);
    EXPECT_EQ(dst.theory.la.owner, &dst.theory);
    EXPECT_EQ(dst.theory.fp.bv.owner, &dst.theory);
    EXPECT_EQ(dst.theory.fp.bv.lazydpll.owner, &dst);
    EXPECT_EQ(dst.theory.bv.lazydpll.preprocessor.owner, &dst.theory.bv.lazydpll);

    // The three engines start differently.
    EXPECT_EQ(dst.dpll.branching_random_frequency, 0.02);
    EXPECT_EQ(dst.theory.bv.lazydpll.branching_random_frequency, 0.0);
    EXPECT_EQ(dst.theory.fp.bv.lazydpll.branching_random_frequency, 0.01);
    EXPECT_EQ(dst.theory.fp.bv.lazydpll.restart_strategy, 3);
    EXPECT_EQ(dst.theory.bv.lazydpll.restart_strategy, 0);
    EXPECT_EQ(dst.theory.fp.bv.bit_blast_mode, 2);
    EXPECT_TRUE(dst.theory.fp.bv.eager);

    // assign keeps the destination's owner.
    DpllConfig &inner = dst.theory.bv.lazydpll;
    // The two engines differ in restart strategy, 0 before and 3 after, so the check below proves
    // that values moved while the owner links stayed.
    inner.assign(src.theory.fp.bv.lazydpll);
    EXPECT_EQ(inner.owner, &dst);
    EXPECT_EQ(inner.preprocessor.owner, &inner);
    EXPECT_EQ(inner.restart_strategy, 3);
}

TEST(ConfigurationSetter, OptionTableKindsSectionsAndHelp)
{
    ConfigurationSetter s;
    s.add_options();
    struct Case {
        const char *name;
        int kind;
        int section;
    };
    // In these rows kind 0 marks booleans, 1 integers, 3 decimals and 4 text. The section number
    // follows the name's first part: 1 for names without a prefix, then debug, printer,
    // preprocessor, dpll and theory as 2 to 6.
    for (const Case &c : std::vector<Case>{{"verbosity", 1, 1},
                                           {"allow_bool_function_args", 0, 1},
                                           {"debug.log_sections", 4, 2},
                                           {"printer.fp_number_format", 1, 3},
                                           {"preprocessor.ite_minimization_call_limit", 1, 4},
                                           {"dpll.restart_geometric_factor", 3, 5},
                                           {"dpll.proof_simplification", 0, 5},
                                           {"theory.eq_propagation", 0, 6},
                                           {"theory.fp.acdcl_generalization_fair", 0, 6},
                                           {"theory.arr.debug_filename", 4, 6}}) {
        OptionParser::Option *o = s.parser().find_option(c.name);
        ASSERT_NE(o, nullptr) << c.name;
        EXPECT_EQ(o->kind, c.kind) << c.name;
        EXPECT_EQ(o->section, c.section) << c.name;
    }
    EXPECT_EQ(s.parser().get_help("verbosity"), "Set the vebosity level.");
    // Help for an inner engine's option refers to the outer option of the same name instead of
    // repeating its description.
    EXPECT_EQ(s.parser().get_help("theory.fp.dpll.restart_strategy"),
              "\"dpll.restart_strategy\" option for the inner DPLL solver used by FP.");
    // Looking up an unknown name gives null, whereas applying a setting with an unknown name is an
    // error.
    EXPECT_EQ(s.parser().find_option("no.such.option"), nullptr);
}
