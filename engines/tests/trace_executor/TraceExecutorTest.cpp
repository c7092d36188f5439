// The generated trace verifier, compiled with the system's C compiler and
// the expat library: it accepts every trace Vantor writes for the model
// (simulations and counterexamples, as XML) and rejects the same traces
// with one state value changed, as Vantor's own trace executor does; it
// reads values of any length safely; write_trace_exec_c_model's options and
// errors. Tests that need the compiler skip when there is none.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engines/core/trace_executor/TraceExecutor.h"
#include "engines/tests/EnginesShell.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A scratch folder removed at the end.
class Scratch {
 public:
  Scratch() {
    char name[] = "/tmp/vantor-txexec-XXXXXX";
    dir_ = mkdtemp(name) != nullptr ? name : "/tmp";
  }
  ~Scratch() { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

const char* compiler() {
  const char* cc = std::getenv("CC");
  return cc != nullptr && *cc != 0 ? cc : "cc";
}

// Runs a shell command; its exit status and standard output.
int run_command(const std::string& command, std::string* out = nullptr) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return -1;
  std::string text;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  const int status = pclose(p);
  if (out != nullptr) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether a C program using expat compiles and links here.
bool have_c_toolchain() {
  static const bool have = [] {
    Scratch s;
    write_file(s.path("probe.c"),
               "#include <expat.h>\nint main(void) { XML_Parser p = XML_ParserCreate(0); XML_ParserFree(p); return 0; }\n");
    return run_command(std::string(compiler()) + " -o '" + s.path("probe") + "' '" + s.path("probe.c") + "' -lexpat") == 0;
  }();
  return have;
}

// Compiles a generated verifier with warnings as errors: the generated code
// must be clean C.
bool compile(const std::string& source, const std::string& exe, std::string* log) {
  return run_command(std::string(compiler()) + " -std=c11 -O0 -Wall -Werror -Wno-unused-function -o '" + exe + "' '" +
                         source + "' -lexpat",
                     log) == 0;
}

// One fixture model: the commands that leave traces, and for each state
// variable the values a mutation may pick.
struct ModelCase {
  const char* name;
  const char* model;
  std::vector<std::string> commands;
  std::map<std::string, std::vector<std::string>> values;
};

const char* kCounter = R"(MODULE main
IVAR i : boolean;
VAR
  x : 0..3;
  b : boolean;
  s : {idle, busy};
  w : unsigned word[3];
DEFINE d := x + 1;
ASSIGN
  init(x) := 0;
  next(x) := case i & x < 3 : x + 1; TRUE : 0; esac;
  init(b) := FALSE;
  next(b) := !b;
  next(s) := case b : busy; TRUE : idle; esac;
  init(w) := 0ud3_1;
  next(w) := w + 0ud3_1;
INIT s = idle
LTLSPEC G x < 3
INVARSPEC !(x = 2 & s = busy)
)";

// Signed and unsigned word operators, a submodule (dotted names), an
// enumeration mixing symbols and a number, negative integers, sets and
// defines that read the next state.
const char* kWords = R"(MODULE counter(start)
VAR y : unsigned word[4];
ASSIGN
  init(y) := start;
  next(y) := y + 0ud4_3;
DEFINE high := y >= 0ud4_8;

MODULE main
IVAR go : boolean; k : 0..2;
VAR
  s : signed word[6];
  u : unsigned word[5];
  c : counter(0ud4_1);
  r : {a, b, 2};
  n : -3..5;
DEFINE
  sn := -s;
  sel := u[3:1];
  cat := u :: c.y;
  nxt := next(n) - n;
  mix := (u >> 2) xor (u & 0ud5_3) xnor !u;
ASSIGN
  init(s) := -0sd6_5;
  next(s) := case go : (s >> 1) - 0sd6_1; s < 0sd6_0 : -s; TRUE : s / 0sd6_3 + s mod 0sd6_4; esac;
  init(u) := 0ud5_7;
  next(u) := (u << 1) | (go ? 0ud5_1 : 0ud5_0);
  init(r) := a;
  next(r) := case r = a : b; r = b & go : 2; r = 2 : a; TRUE : r; esac;
  init(n) := 0;
  next(n) := case k = 0 & n < 5 : n + 1; k = 1 & n > -3 : n - 1; TRUE : n; esac;
INVAR (n in {-3, -2, -1, 0, 1, 2, 3, 4, 5}) & (r in {a, b, 2}) & (n in -3..5)
INVARSPEC !(n = 3 & r = 2)
LTLSPEC G (u != 0ud5_0)
)";

// Constraints instead of assignments: TRANS and INVAR sections.
const char* kConstraints = R"(MODULE main
VAR p : 0..7; q : boolean;
INIT p = 1 & !q
TRANS next(p) = (p * 3 + (q ? 1 : 0)) mod 8
TRANS next(q) = (p >= 4)
INVAR p != 6
INVARSPEC p != 3
)";

const std::vector<ModelCase>& cases() {
  static const std::vector<ModelCase> all = {
      {"counter",
       kCounter,
       {"check_ltlspec", "check_invar", "pick_state -r", "simulate -r -k 9"},
       {{"x", {"0", "1", "2", "3"}},
        {"b", {"TRUE", "FALSE"}},
        {"s", {"idle", "busy"}},
        {"w", {"0ud3_0", "0ud3_5"}},
        {"d", {"0", "4"}}}},
      {"words",
       kWords,
       {"check_invar", "check_ltlspec", "pick_state -r", "simulate -r -k 12"},
       {{"s", {"-0sd6_1", "0sd6_7"}},
        {"u", {"0ud5_0", "0ud5_19"}},
        {"c.y", {"0ud4_0", "0ud4_9"}},
        {"r", {"a", "b", "2"}},
        {"n", {"-3", "0", "4"}},
        {"sn", {"0sd6_3"}},
        {"cat", {"0ud9_0"}},
        {"c.high", {"TRUE", "FALSE"}}}},
      {"constraints",
       kConstraints,
       {"check_invar", "pick_state -r", "simulate -r -k 10"},
       {{"p", {"0", "2", "3", "7"}}, {"q", {"TRUE", "FALSE"}}}},
  };
  return all;
}

// Every <value variable="V">TEXT</value> inside a <state> element: the
// offset of TEXT, its length and V.
struct ValueAt {
  size_t pos;
  size_t len;
  std::string var;
};

std::vector<ValueAt> state_values(const std::string& xml) {
  std::vector<ValueAt> found;
  const std::regex value(R"re(<value variable="([^"]+)">([^<]*)</value>)re");
  size_t state_from = 0;
  while ((state_from = xml.find("<state", state_from)) != std::string::npos) {
    const size_t end = xml.find("</state>", state_from);
    const std::string part = xml.substr(state_from, end - state_from);
    for (std::sregex_iterator it(part.begin(), part.end(), value), stop; it != stop; ++it)
      found.push_back(ValueAt{state_from + static_cast<size_t>(it->position(2)), static_cast<size_t>(it->length(2)),
                              (*it)[1].str()});
    state_from = end;
  }
  return found;
}

// Whether Vantor's own executor replays the XML trace in the file.
bool vantor_accepts(EnginesShell& m, const std::string& file) {
  if (m.run("read_trace " + file) != 0) return false;
  const std::string read = m.out();
  const size_t at = read.find("stored at ");
  const int n = at == std::string::npos ? 0 : std::atoi(read.c_str() + at + 10);
  m.run("execute_traces " + std::to_string(n));
  return m.out().find("completed successfully") != std::string::npos;
}

bool verifier_accepts(const std::string& exe, const std::string& trace, std::string* out) {
  const int rc = run_command("'" + exe + "' '" + trace + "'", out);
  return rc == 0 && out->find("compatible with the given model") != std::string::npos;
}

class TraceExecutorPrograms : public ::testing::TestWithParam<int> {};

TEST_P(TraceExecutorPrograms, AcceptVantorTracesAndRejectOneStepMutations) {
  if (!have_c_toolchain()) GTEST_SKIP() << "no C compiler with the expat library";
  const ModelCase& mc = cases()[GetParam()];
  Scratch dir;
  EnginesShell m;
  ASSERT_TRUE(m.read_model(mc.model));
  ASSERT_EQ(0, m.run("go")) << m.err();
  const std::string source = dir.path("verifier.c"), exe = dir.path("verifier");
  ASSERT_EQ(0, m.run("write_trace_exec_c_model -f " + source)) << m.err();
  std::string log;
  ASSERT_TRUE(compile(source, exe, &log)) << log;

  for (const std::string& c : mc.commands) ASSERT_EQ(0, m.run(c)) << c << "\n" << m.err();
  std::vector<std::string> traces;
  for (int n = 1; m.run("show_traces -p 4 -o " + dir.path("t" + std::to_string(n) + ".xml") + " " + std::to_string(n)) == 0;
       ++n)
    traces.push_back(dir.path("t" + std::to_string(n) + ".xml"));
  ASSERT_GE(traces.size(), mc.commands.size() - 1) << m.err();

  int mutations = 0;
  for (const std::string& t : traces) {
    std::string out;
    EXPECT_TRUE(verifier_accepts(exe, t, &out)) << t << "\n" << out << read_file(t);
    const std::string xml = read_file(t);
    const std::vector<ValueAt> values = state_values(xml);
    // A few state values spread over the trace, each changed to another
    // value of its type.
    const size_t stride = values.size() / 4 + 1;
    for (size_t i = 1; i < values.size(); i += stride) {
      const ValueAt& v = values[i];
      auto choices = mc.values.find(v.var);
      if (choices == mc.values.end()) continue;
      const std::string old = xml.substr(v.pos, v.len);
      std::string replacement;
      for (const std::string& c : choices->second)
        if (c != old) {
          replacement = c;
          break;
        }
      if (replacement.empty()) continue;
      std::string mutated = xml;
      mutated.replace(v.pos, v.len, replacement);
      const std::string file = dir.path("mutated.xml");
      write_file(file, mutated);
      const bool ours = verifier_accepts(exe, file, &out);
      EXPECT_FALSE(ours) << v.var << ": " << old << " -> " << replacement << "\n" << out;
      EXPECT_EQ(vantor_accepts(m, file), ours) << v.var << ": " << old << " -> " << replacement << "\n" << out;
      EXPECT_NE(out.find("Trace incorrect for the given model"), std::string::npos) << out;
      ++mutations;
    }
  }
  EXPECT_GE(mutations, 6);
}

INSTANTIATE_TEST_SUITE_P(Models, TraceExecutorPrograms, ::testing::Range(0, 3),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(cases()[i.param].name); });

// A generated verifier of the counter model and the trace of one initial
// state, for the tests of the reader.
class TraceExecutorReader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!have_c_toolchain()) return;
    dir_ = new Scratch;
    EnginesShell m;
    ASSERT_TRUE(m.read_model(kCounter));
    ASSERT_EQ(0, m.run("go")) << m.err();
    ASSERT_EQ(0, m.run("write_trace_exec_c_model -f " + dir_->path("v.c"))) << m.err();
    std::string log;
    ASSERT_TRUE(compile(dir_->path("v.c"), dir_->path("v"), &log)) << log;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!have_c_toolchain()) GTEST_SKIP() << "no C compiler with the expat library";
    ASSERT_NE(nullptr, dir_);
  }

  // The verdict on a one-state trace whose x value is the given text.
  int run_with_x(const std::string& x_text, std::string* out) {
    const std::string trace = "<?xml version=\"1.0\"?>\n<counter-example type=\"0\" desc=\"t\">\n<node><state id=\"1\">"
                              "<value variable=\"x\">" + x_text + "</value><value variable=\"b\">FALSE</value>"
                              "<value variable=\"s\">idle</value><value variable=\"w\">0ud3_1</value>"
                              "</state></node>\n</counter-example>\n";
    write_file(dir_->path("one.xml"), trace);
    return run_command("'" + dir_->path("v") + "' '" + dir_->path("one.xml") + "'", out);
  }

  static Scratch* dir_;
};

Scratch* TraceExecutorReader::dir_ = nullptr;

TEST_F(TraceExecutorReader, ValuesOfAnyLengthAreReadSafely) {
  std::string out;
  // A value far beyond 128 characters is read whole: leading zeros of 0.
  EXPECT_EQ(0, run_with_x(std::string(100000, '0'), &out)) << out;
  EXPECT_NE(out.find("compatible"), std::string::npos) << out;
  // ... and a long value that is no number is refused, not overflowed.
  EXPECT_EQ(1, run_with_x(std::string(5000, '7') + "x", &out));
  EXPECT_NE(out.find("is not one of its type"), std::string::npos) << out;
  // An integer beyond the C int range is refused.
  EXPECT_EQ(1, run_with_x("99999999999", &out));
  EXPECT_NE(out.find("is not one of its type"), std::string::npos) << out;
  // A value that breaks the initial condition.
  EXPECT_EQ(1, run_with_x("2", &out));
  EXPECT_NE(out.find("unmatching INIT"), std::string::npos) << out;
}

// -d leaves the defines unchecked; -c requires a value for every define.
TEST_F(TraceExecutorReader, DefineOptions) {
  const std::string state = "<value variable=\"x\">0</value><value variable=\"b\">FALSE</value>"
                            "<value variable=\"s\">idle</value><value variable=\"w\">0ud3_1</value>";
  const std::string exe = "'" + dir_->path("v") + "' ";
  std::string out;
  write_file(dir_->path("d.xml"), "<counter-example><node><state>" + state +
                                      "<value variable=\"d\">3</value></state></node></counter-example>");
  EXPECT_EQ(1, run_command(exe + "'" + dir_->path("d.xml") + "'", &out));
  EXPECT_NE(out.find("unmatching DEFINE"), std::string::npos) << out;
  EXPECT_NE(out.find("\"d = x + 1\""), std::string::npos) << out;
  EXPECT_EQ(0, run_command(exe + "-d '" + dir_->path("d.xml") + "'", &out)) << out;
  // Without the define: accepted, unless -c asks for it (in a state that
  // is not the last one, where defines are required).
  write_file(dir_->path("nod.xml"), "<counter-example><node><state>" + state +
                                        "</state><input><value variable=\"i\">FALSE</value></input></node><node><state>"
                                        "<value variable=\"x\">0</value><value variable=\"b\">TRUE</value>"
                                        "<value variable=\"s\">idle</value><value variable=\"w\">0ud3_2</value>"
                                        "</state></node></counter-example>");
  EXPECT_EQ(0, run_command(exe + "'" + dir_->path("nod.xml") + "'", &out)) << out;
  EXPECT_EQ(1, run_command(exe + "-c '" + dir_->path("nod.xml") + "'", &out)) << out;
  EXPECT_NE(out.find("In state 1 there is no symbol 'd'"), std::string::npos) << out;
  EXPECT_EQ(0, run_command(exe + "-h", &out));
  EXPECT_NE(out.find("This is a generated pellum trace verifier"), std::string::npos) << out;
}

TEST_F(TraceExecutorReader, MalformedTracesAreRefused) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"<counter-example><node><state><value variable=\"" + std::string(3000, 'z') + "\">1</value></state></node>"
       "</counter-example>",
       "which the model does not have"},
      {"<counter-example><node><state><value>1</value></state></node></counter-example>", "names no variable"},
      {"<counter-example><node><state><value variable=\"s\">" + std::string(400, 'i') + "</value></state></node>"
       "</counter-example>",
       "is not one of its type"},
      {"<counter-example><node><state>", "not sintactically correct"},
      {"<counter-example></counter-example>", "holds no state"},
      // A state that is not the last one without its input: the trace is
      // incomplete.
      {"<counter-example><node><state><value variable=\"x\">0</value><value variable=\"b\">FALSE</value>"
       "<value variable=\"s\">idle</value><value variable=\"w\">0ud3_1</value></state></node><node><state>"
       "<value variable=\"x\">0</value><value variable=\"b\">TRUE</value><value variable=\"s\">idle</value>"
       "<value variable=\"w\">0ud3_2</value></state></node></counter-example>",
       "In state 1 there is no symbol 'i'"},
  };
  for (const auto& [xml, message] : table) {
    write_file(dir_->path("bad.xml"), xml);
    std::string out;
    EXPECT_EQ(1, run_command("'" + dir_->path("v") + "' '" + dir_->path("bad.xml") + "'", &out)) << xml;
    EXPECT_NE(out.find(message), std::string::npos) << xml << "\n" << out;
  }
}

TEST(TraceExecutorCommand, OptionsAndErrors) {
  Scratch dir;
  EnginesShell m;
  ASSERT_TRUE(m.read_model(kCounter));
  EXPECT_EQ(1, m.run("write_trace_exec_c_model"));
  EXPECT_NE(m.err().find("usage: write_trace_exec_c_model [-h] [-r] -f <fname>"), std::string::npos);
  EXPECT_EQ(1, m.run("write_trace_exec_c_model -f a.c extra"));
  // The model must be built first.
  EXPECT_EQ(1, m.run("write_trace_exec_c_model -f " + dir.path("a.c")));
  ASSERT_EQ(0, m.run("go")) << m.err();
  EXPECT_EQ(1, m.run("write_trace_exec_c_model -f /nonexistent-dir/a.c"));
  EXPECT_NE(m.err().find("Unable to open nor create the output file."), std::string::npos) << m.err();

  // -r removes the completeness check and nothing else.
  ASSERT_EQ(0, m.run("write_trace_exec_c_model -f " + dir.path("full.c")));
  EXPECT_NE(m.err().find("Generated file"), std::string::npos);
  ASSERT_EQ(0, m.run("write_trace_exec_c_model -r -f " + dir.path("light.c")));
  std::string full = read_file(dir.path("full.c"));
  const std::string line = "check_completeness((Types*)NULL == next);\n";
  const size_t at = full.find(line);
  ASSERT_NE(at, std::string::npos);
  full.erase(at, line.size());
  EXPECT_EQ(full, read_file(dir.path("light.c")));
}

TEST(TraceExecutorCommand, RefusesWhatTheVerifierCannotRepresent) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"MODULE main\nFROZENVAR f : boolean;\nVAR x : boolean;\nASSIGN next(x) := f;\n", "Unsupported variable kind!"},
      {"MODULE main\nIVAR g : boolean;\nVAR x : unsigned word[2];\nASSIGN next(x) := x + extend(word1(g), 1);\n",
       "cannot translate the expression"},
      {"MODULE main\nVAR x : unsigned word[65];\n", "words of at most 64 bits"},
  };
  for (const auto& [model, message] : table) {
    Scratch dir;
    EnginesShell m;
    ASSERT_TRUE(m.read_model(model));
    ASSERT_EQ(0, m.run("go")) << m.err();
    EXPECT_EQ(1, m.run("write_trace_exec_c_model -f " + dir.path("a.c"))) << model;
    EXPECT_NE(m.err().find(message), std::string::npos) << model << "\n" << m.err();
  }
}

TEST(TraceExecutorNames, IdentifiersAndEscapes) {
  EXPECT_EQ("x_046y", TraceExecutor_c_identifier("x.y"));
  EXPECT_EQ("a_095b_0910_093", TraceExecutor_c_identifier("a_b[0]"));
  EXPECT_EQ("say \\\"hi\\\"\\n\\\\", TraceExecutor_escaped("say \"hi\"\n\\"));
}

}  // namespace
