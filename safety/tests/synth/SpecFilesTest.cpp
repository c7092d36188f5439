// Task, mission and FDIR-specification files of both front ends: texts with
// characters that need escaping are decoded once when read, every written
// file is well-formed XML (checked with libxml2, and with xmllint when it is
// installed) and reads back into the record it was written from; the
// readers' messages for faulty files.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <ostream>
#include <string>

#include "safety/core/synth/specfiles/SpecFiles.h"
#include "safety/tests/synth/SynthFixtures.h"

using namespace synth_test;

namespace {

// A text with every character that needs escaping, as the file holds it,
// and as the record must hold it.
constexpr const char* kEncoded = "a &amp;amp; b &lt; c &gt; d &quot;e&quot; &apos;f&apos;";
// The ampersand shows how often a text was decoded: one pass turns "&amp;amp;" into "&amp;", as
// here, and a second pass would leave a bare "&". The raw "<" checks the writer, since printing it
// unescaped would break the written file. Change both constants together.
constexpr const char* kDecoded = "a &amp; b < c > d \"e\" 'f'";

// Puts kEncoded in place of each "@" in a case text. The search restarts at the front after each
// replacement, so it ends only because kEncoded itself holds no "@". A text without "@" comes back
// unchanged.
std::string fill(std::string text) {
  for (std::size_t at = text.find("@"); at != std::string::npos; at = text.find("@")) text.replace(at, 1, kEncoded);
  return text;
}

// Parses the text in memory and keeps just the verdict, so the document is freed at once. The
// options keep the parser off the network and stop it printing its own messages; the caller shows
// the text instead. An empty text yields no document, so a writer that prints nothing fails here
// too.
bool well_formed(const std::string& text) {
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "written.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) return false;
  xmlFreeDoc(doc);
  return true;
}

// Selects the parser, the printer and the slot of SpecHolder that a case uses. A new value needs a
// branch in read_kind, in write_kind and in the switch that picks the sample.
enum class Kind { kTask, kMission, kFdirspec };

struct RoundTrip {
  const char* name;
  SpecPackage package;
  Kind kind;
  // In the round-trip cases "@" marks the places that fill() replaces. The faulty-file test builds
  // a RoundTrip as well, but passes its text on without fill().
  const char* file;
};
// (Printed by its name: the framework would print the record's bytes, its
// padding among them, which is never written.)
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

// Each row must have "@" in the field that the test samples at the end: the first fm's name
// (plenix) or nominal_value (yorl), the first phase's name, the first predefinedAlarm (plenix) or
// tfpgName (yorl). A row with other text there fails the comparison with kDecoded, even if it
// reads and writes correctly.
const RoundTrip kRoundTrips[] = {
    {"plenix task", SpecPackage::kPlenix, Kind::kTask,
     R"(<plenix><fmlist><fm name="@" nominal_value="FALSE"/></fmlist><obslist><obs name="x &gt; 1"/></obslist>
<alarmlist><alarm name="@"/></alarmlist><eventlist><event name="@" type="IN"/><event name="go" type="OUT"/>
</eventlist></plenix>)"},
    {"yorl task", SpecPackage::kYorl, Kind::kTask,
     R"(<yorl><fmlist><fm name="f" nominal_value="@"/></fmlist><obslist/><alarmlist/><eventlist/></yorl>)"},
    {"mission", SpecPackage::kPlenix, Kind::kMission,
     R"(<mission><phasesList><phase><name>@</name></phase></phasesList>
<opModesList><opMode><name>safe</name></opMode></opModesList>
<configurationsList><configuration><configurationId>@</configurationId>
<opModesList><opMode><name>safe</name></opMode></opModesList><spacecraft>sc</spacecraft></configuration>
</configurationsList><phaseOpModeCombinationsList><phaseOpModeCombination><phase><name>p</name></phase>
<opMode><name>safe</name></opMode><definition>@</definition></phaseOpModeCombination>
</phaseOpModeCombinationsList></mission>)"},
    {"plenix fdir specification", SpecPackage::kPlenix, Kind::kFdirspec,
     R"(<fdirSpecification><targetsList><target><targetId>@</targetId><spacecraft>sc</spacecraft></target>
</targetsList><fdPatternsList><fdPattern type="1"><observable>@</observable><parametersList>
<parameter number="0">@</parameter></parametersList></fdPattern></fdPatternsList>
<frPatternsList><frPattern type="2"><parametersList><parameter number="1">v</parameter></parametersList>
<restriction><phase name="@"><opMode>safe</opMode></phase></restriction></frPattern></frPatternsList>
<fdFidArchitecture>centralized</fdFidArchitecture><fisFrArchitecture>centralized</fisFrArchitecture>
<fdTable><fdTableAlarm name="@"><monitor enabled="True"><component>c</component><fault>f</fault>
<observable>o</observable><conditionsList><condition type="3"><observable>@</observable><parametersList>
<parameter number="2">@</parameter></parametersList></condition></conditionsList>
<predefinedAlarm notDIAG="False">@</predefinedAlarm></monitor></fdTableAlarm></fdTable>
<frTable><frTableAlarm name="A" enabled="True"><recoveryTarget><phase>p</phase><opMode>safe</opMode>
<severity>none</severity><targetMode>m</targetMode><targetConfiguration>@</targetConfiguration>
<targetConstraints>@</targetConstraints><recoveryActionsList><recoveryAction>@</recoveryAction>
</recoveryActionsList><predefinedRecovery noPLAN="True">@</predefinedRecovery></recoveryTarget>
</frTableAlarm></frTable></fdirSpecification>)"},
    {"yorl fdir specification", SpecPackage::kYorl, Kind::kFdirspec,
     R"(<fdirSpecification><targetsList/><fdirControllablesList><controllable><controllableId>@</controllableId>
</controllable></fdirControllablesList><frPatternsList/><fdTable><fdTableAlarm name="A">
<monitor enabled="False"><component>@</component><errorState>e</errorState>
<predefinedAlarm notDIAG="True">@</predefinedAlarm><failureMode>@</failureMode></monitor></fdTableAlarm>
</fdTable><frTable><frTableAlarm name="B" enabled="False"><recoveryTarget><severity> 7</severity>
<recoveryActionsList/></recoveryTarget></frTableAlarm></frTable>
<relatedTfpg><tfpgName>@</tfpgName></relatedTfpg></fdirSpecification>)"},
};

struct Loaded {
  SpecHolder holder;
  int status = 1;
};

// Allocates a record and ties it to the shell's environment before a parser sees it. The caller
// takes the raw pointer, puts it in a SpecHolder and later hands that holder to the spec_unload
// functions.
template <class Record> Record* make(PellumEnv* env) {
  auto* r = new Record();
  r->env = env;
  return r;
}

// Creates the record for the case's kind, stores it in the holder and then parses into it. Storing
// comes first, so the holder still has the record when parsing fails and can be unloaded the same
// way. The slot is overwritten without a look at its old value, so pass a holder whose slot is
// empty.
void read_kind(ModelShell& m, const RoundTrip& c, const std::string& file, SpecHolder& h, int* status) {
  switch (c.kind) {
    case Kind::kTask:
      h.task = make<SpecTask>(m.env());
      *status = spec_parse_task_file(c.package, h.task, file.c_str());
      break;
    case Kind::kMission:
      h.mission = make<SpecMission>(m.env());
      *status = spec_parse_mission_file(c.package, h.mission, file.c_str());
      break;
    case Kind::kFdirspec:
      h.fdirspec = make<SpecFdirSpec>(m.env());
      *status = spec_parse_fdirspec_file(c.package, h.fdirspec, file.c_str(), false);
      break;
  }
}

std::string write_kind(ModelShell& m, const RoundTrip& c, const SpecHolder& h) {
  // Writing an empty text is a way to get a path; the file is then reopened under that path for
  // the printer.
  const std::string file = m.write_temp("");
  std::FILE* out = std::fopen(file.c_str(), "w");
  switch (c.kind) {
    case Kind::kTask: spec_print_task_file(c.package, &h, out); break;
    case Kind::kMission: spec_print_mission_file(&h, out); break;
    case Kind::kFdirspec: spec_print_fdirspec_file(c.package, &h, out); break;
  }
  // Closing flushes the buffered output. The callers read the file by its path straight away, so
  // returning before this could give them a cut-off text.
  std::fclose(out);
  return file;
}

class SpecRoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SpecRoundTripTest, WrittenFileIsWellFormedAndReadsBack) {
  const RoundTrip& c = GetParam();
  ModelShell m(safety_layer());
  // Two holders are needed because the second read must build a record of its own, from the
  // written file alone.
  SpecHolder first, second;
  int status = 1;
  read_kind(m, c, m.write_temp(fill(c.file)), first, &status);
  ASSERT_EQ(0, status) << m.err();
  // Status 0 is not enough here, since the readers can also warn and still return 0, as they do
  // for an unknown root tag.
  EXPECT_EQ("", m.err());
  const std::string written = write_kind(m, c, first);
  const std::string text = read_all(written);
  EXPECT_TRUE(well_formed(text)) << text;
  EXPECT_TRUE(xmllint_accepts(written)) << text;
  // Reads what the writer produced, not the case text, so from here on a missing escape or a wrong
  // tag in the writer shows up as a reader error.
  read_kind(m, c, written, second, &status);
  ASSERT_EQ(0, status) << m.err();
  // Compares two written files, not the written file with the case text, so line breaks and layout
  // in the table do not matter.
  EXPECT_EQ(text, read_all(write_kind(m, c, second)));
  // Decoded once: the doubly encoded ampersand is one encoded ampersand.
  std::string sample;
  // The sample comes from the second record, which has been through decode, encode and decode
  // again. For the ampersand that is "&amp;amp;" to "&amp;", back to "&amp;amp;" in the file, and
  // "&amp;" once more.
  switch (c.kind) {
    case Kind::kTask:
      sample = c.package == SpecPackage::kPlenix ? *second.task->failure_modes[0].name
                                                 : *second.task->failure_modes[0].nominal_value;
      break;
    case Kind::kMission: sample = second.mission->phases[0]; break;
    case Kind::kFdirspec:
      sample = c.package == SpecPackage::kPlenix ? *second.fdirspec->fd_table[0].predefined_alarm
                                                 : *second.fdirspec->tfpg_name;
      break;
  }
  EXPECT_EQ(kDecoded, sample);
  // read_kind filled one slot per holder, the one for c.kind. Calling all three unload functions
  // covers each kind without another switch.
  for (SpecHolder* h : {&first, &second}) {
    spec_unload_task_file(h);
    spec_unload_mission_file(h);
    spec_unload_fdirspec_file(h);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SpecRoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         case_name<RoundTrip>);

struct Faulty {
  const char* name;
  SpecPackage package;
  Kind kind;
  const char* file;
  // Not always 1: a skipped reset event and an unknown root tag are reported but still give 0.
  int status;
  // Looked for as one piece in the error text, so where a row lists two messages it also fixes
  // their order and that nothing stands between them.
  const char* messages;
};
// (Printed by its name: the framework would print the record's bytes, its
// padding among them, which is never written.)
void PrintTo(const Faulty& c, std::ostream* os) { *os << c.name; }

// A rejected attribute value counts as not given, so type="in" yields both the invalid-value
// message and the missing-attribute one. A pattern type of -1 is likewise reported as missing.
// Field text is compared untrimmed: "centralized " with its trailing blank is refused, and the
// blank shows in the message as a double space.
const Faulty kFaulty[] = {
    {"fm without attributes", SpecPackage::kPlenix, Kind::kTask, "<plenix><fm/></plenix>", 1,
     "Missing attributes: name, nominal value\n"},
    {"event type in lower case", SpecPackage::kPlenix, Kind::kTask, R"(<plenix><event name="e" type="in"/></plenix>)",
     1, "Invalid value in for attribute: type\nMissing attribute: type\n"},
    {"reset event skipped", SpecPackage::kYorl, Kind::kTask,
     R"(<yorl><event name="a.sc__errorSubcomponent.event__resetEvent" type="IN"/></yorl>)", 0,
     "Skipping reset event: a.sc__errorSubcomponent.event__resetEvent.\n"},
    {"root of the other package", SpecPackage::kPlenix, Kind::kTask, "<yorl/>", 0,
     "Warning: The tag yorl is not valid and will be ignored.\nWarning: The tag yorl is not valid and will be "
     "ignored.\n"},
    {"two unknown attributes", SpecPackage::kPlenix, Kind::kTask, R"(<plenix><obs name="o" a="1" b="2"/></plenix>)",
     1, "Invalid attribute: a\nInvalid attribute: b\n"},
    {"malformed", SpecPackage::kPlenix, Kind::kMission, "<mission><phasesList></mission>", 1, "Error: "},
    {"flag in lower case", SpecPackage::kPlenix, Kind::kFdirspec,
     R"(<fdirSpecification><fdTable><fdTableAlarm name="a"><monitor enabled="true"/></fdTableAlarm></fdTable></fdirSpecification>)",
     1, "Invalid value true for attribute: enabled\nMissing attribute: enabled\n"},
    {"architecture with a blank", SpecPackage::kYorl, Kind::kFdirspec,
     "<fdirSpecification><fdFidArchitecture>centralized </fdFidArchitecture></fdirSpecification>", 1,
     "Invalid value centralized  for field: fdFidArchitecture\n"},
    {"type of minus one is missing", SpecPackage::kPlenix, Kind::kFdirspec,
     R"(<fdirSpecification><fdPatternsList><fdPattern type="-1"/></fdPatternsList></fdirSpecification>)", 1,
     "Missing attribute: type\n"},
    {"fr alarm without attributes", SpecPackage::kPlenix, Kind::kFdirspec,
     "<fdirSpecification><frTable><frTableAlarm/></frTable></fdirSpecification>", 1,
     "Missing attributes: name, enabled\n"},
};

class SpecFaultyFileTest : public ::testing::TestWithParam<Faulty> {};

TEST_P(SpecFaultyFileTest, Messages) {
  const Faulty& c = GetParam();
  ModelShell m(safety_layer());
  SpecHolder h;
  // No row expects -5, so a status that was never set cannot pass for a result.
  int status = -5;
  // Wraps the case so that read_kind can be shared with the round-trip test.
  RoundTrip r{c.name, c.package, c.kind, c.file};
  m.mark();
  read_kind(m, r, m.write_temp(c.file), h, &status);
  EXPECT_EQ(c.status, status);
  EXPECT_TRUE(contains(m.err(), c.messages)) << m.err();
  spec_unload_task_file(&h);
  spec_unload_mission_file(&h);
  spec_unload_fdirspec_file(&h);
}

INSTANTIATE_TEST_SUITE_P(Files, SpecFaultyFileTest, ::testing::ValuesIn(kFaulty),
                         case_name<Faulty>);

// The loader reads a file once per name and leaves the slot empty after a
// failed load.
TEST(SpecLoad, SameNameReadOnceMissingFileLeavesNothing) {
  ModelShell m(safety_layer());
  SpecHolder* h = spec_holder(m.env(), SpecPackage::kPlenix);
  // A bare root element is enough for a mission to load with status 0.
  ASSERT_EQ(0, m.run("set synth_plenix_mission_file " + m.write_temp("<mission/>")));
  EXPECT_EQ(0, spec_load_mission_file(m.env(), SpecPackage::kPlenix, h));
  // Kept to compare addresses: the second load under the same name must leave this very record in
  // the slot. Do not use it after the failed load below, which empties the slot.
  SpecMission* first = h->mission;
  EXPECT_EQ(0, spec_load_mission_file(m.env(), SpecPackage::kPlenix, h));
  EXPECT_EQ(first, h->mission);
  // Setting the name succeeds although there is no such file; its existence is checked when
  // loading.
  ASSERT_EQ(0, m.run("set synth_plenix_mission_file /nonexistent/mission.xml"));
  m.mark();
  EXPECT_EQ(1, spec_load_mission_file(m.env(), SpecPackage::kPlenix, h));
  EXPECT_TRUE(contains(m.err(), "Error: XML File \"/nonexistent/mission.xml\" does not exist\n")) << m.err();
  // The failed load also removes the earlier good record, so no mission from the previous name
  // stays behind under the new one.
  EXPECT_EQ(nullptr, h->mission);
  // No yorl task file was set in this shell. The message is worded as a warning, yet the load
  // returns 1.
  EXPECT_EQ(1, spec_load_task_file(m.env(), SpecPackage::kYorl, spec_holder(m.env(), SpecPackage::kYorl)));
  EXPECT_TRUE(contains(m.err(), "Warning: YORL task file not set\n")) << m.err();
}

}  // namespace
