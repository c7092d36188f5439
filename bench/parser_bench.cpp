// Throughput of reading models: a generated model of about 50,000 lines
// (many modules with state and input variables of several types, defines,
// assignments, constraints and specifications) written to a temporary file
// and parsed from it, as read_model does. The environment is made and taken
// down outside the timed part, so only scanning and tree building count.
// A second benchmark reads a small model behind one very long comment line.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include "checker/core/cinit/PellumCore.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"

namespace {

// One module of about 100 lines.
void append_module(std::string& out, int m) {
  const std::string id = std::to_string(m);
  out += "MODULE m" + id + "(p, q)\n";
  out += "VAR\n";
  for (int i = 0; i < 20; ++i) {
    const std::string v = std::to_string(i);
    switch (i % 4) {
      case 0: out += "  b" + v + " : boolean;\n"; break;
      case 1: out += "  r" + v + " : 0..15;\n"; break;
      case 2: out += "  w" + v + " : unsigned word[8];\n"; break;
      default: out += "  e" + v + " : {idle, busy, done, err" + v + "};\n"; break;
    }
  }
  out += "IVAR\n  go : boolean;\n";
  out += "DEFINE\n";
  for (int i = 0; i < 20; ++i) {
    const std::string v = std::to_string(i);
    out += "  d" + v + " := (r1 + " + v + ") mod 16 = 3 & b0 | !p -- a comment\n    & q;\n";
  }
  out += "ASSIGN\n";
  for (int i = 0; i < 20; i += 4) {
    const std::string v = std::to_string(i);
    out += "  init(b" + v + ") := FALSE;\n";
    out += "  next(b" + v + ") := case\n    go & d" + v + " : !b" + v + ";\n    TRUE : b" + v + ";\n  esac;\n";
  }
  out += "INVAR r1 <= 15 -> w2 != 0ud8_0\n";
  out += "TRANS next(r1) = (r1 + 1) mod 16 | next(r1) = r1\n";
  out += "FAIRNESS b0\n";
  out += "CTLSPEC AG (b0 -> EF !b0)\n";
  out += "LTLSPEC G (go -> F b4) & X (r1 < 15)\n";
  out += "INVARSPEC w2 >= 0ud8_0\n";
}

std::string make_model(int modules) {
  std::string text;
  for (int m = 0; m < modules; ++m) append_module(text, m);
  text += "MODULE main\nVAR\n";
  for (int m = 0; m < modules; ++m) {
    text += "  i" + std::to_string(m) + " : m" + std::to_string(m) + "(TRUE, FALSE);\n";
  }
  return text;
}

// Times the parse of the file, each run in a fresh environment (set up and
// torn down outside the timing); removes the file afterwards.
void time_parses(benchmark::State& state, const std::string& file, const char* failure) {
  PellumCore_set_base_identity();
  for (auto _ : state) {
    state.PauseTiming();
    PellumEnv* env = PellumEnv_create();
    PellumCore_init(env, nullptr, 0);
    state.ResumeTiming();
    const int result = Parser_parse_model_file(env, file.c_str());
    state.PauseTiming();
    if (result != 0) state.SkipWithError(failure);
    PellumCore_quit(env);
    PellumEnv_destroy(env);
    state.ResumeTiming();
  }
  std::remove(file.c_str());
}

void ReadLargeModel(benchmark::State& state) {
  const std::string text = make_model(static_cast<int>(state.range(0)));
  const std::string file = bench_temp_file(text);
  long lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;

  time_parses(state, file, "the generated model did not parse");
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(ReadLargeModel)->Arg(500)->Unit(benchmark::kMillisecond);

// A small model behind one comment line of the given number of kilobytes
// (words and blanks): the time must grow linearly with the line's length.
void ReadLongCommentLine(benchmark::State& state) {
  std::string text = "MODULE main\n--";
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * 1024;
  while (text.size() < bytes) text += " word";
  text += "\nVAR x : boolean;\nINVARSPEC x | !x\n";
  const std::string file = bench_temp_file(text);
  time_parses(state, file, "the model did not parse");
  state.SetBytesProcessed(static_cast<int64_t>(text.size()) * static_cast<int64_t>(state.iterations()));
}
BENCHMARK(ReadLongCommentLine)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
