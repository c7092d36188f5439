// Two kernels of the model writers. WriteFlatModel writes the flat model
// (with the daggifier's counting and rewriting passes) of a chain of n
// module instances to /dev/null; reading and flattening are outside the
// timed part. BooleanizeWordProduct booleanizes a product and a comparison
// of two words of the given width into their bit-level circuits, with the
// booleanization memo emptied before each run.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include "checker/core/cinit/PellumCore.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/bool/boolInt.h"
#include "checker/core/compile/compileFlatten.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/writers/compileWrite.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/UStringMgr.h"

namespace {

// Returns the SMV source of main with its instances linked in a row: i0 takes the constant TRUE
// and each later one takes the v of the instance before it. For instances = 3, main declares i0 :
// cell(TRUE), i1 : cell(i0.v) and i2 : cell(i1.v). The i0 line is part of the fixed text, so a
// count of 0 or 1 still gives one instance.
std::string chain_model(int instances) {
  std::string text = "MODULE cell(prev)\n"
                     "VAR v : boolean; c : 0..7;\n"
                     "DEFINE busy := c > 3 | prev;\n"
                     "ASSIGN init(v) := FALSE; next(v) := busy & prev;\n"
                     "  next(c) := busy ? (c + 1) mod 8 : c;\n"
                     "INVARSPEC c <= 7\n"
                     "MODULE main\nVAR i0 : cell(TRUE);\n";
  for (int i = 1; i < instances; ++i) {
    text += "  i" + std::to_string(i) + " : cell(i" + std::to_string(i - 1) + ".v);\n";
  }
  return text;
}

// On success the caller owns the environment and must end it with PellumCore_quit and then
// PellumEnv_destroy. On failure both have already run here, so a null result leaves nothing to
// release.
PellumEnv *flattened_env(const std::string &file) {
  PellumCore_set_base_identity();
  PellumEnv *env = PellumEnv_create();
  PellumCore_init(env, nullptr, 0);
  // The hierarchy is flattened only if the model was read: the || stops at the first nonzero
  // status.
  if (Parser_read_model(env, file.c_str()) != 0 ||
      Compile_flatten_main_hierarchy(env, true, false) != 0) {
    PellumCore_quit(env);
    PellumEnv_destroy(env);
    return nullptr;
  }
  return env;
}

void WriteFlatModel(benchmark::State &state) {
  const int instances = static_cast<int>(state.range(0));
  const std::string file = bench_temp_file(chain_model(instances));
  PellumEnv *env = flattened_env(file);
  // The model has been read by now, and removing the file before the null check cleans it up on
  // both paths.
  std::remove(file.c_str());
  if (env == nullptr) {
    state.SkipWithError("the generated model did not flatten");
    return;
  }
  auto *st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  auto *fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  std::FILE *out = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    // The layer names are looked up inside the loop, so that call is part of the measured time.
    Compile_write_flat_model(env, out, st, SymbTable_get_class_layer_names(st, nullptr),
                             "MODULE main", fh, true);
  }
  std::fclose(out);
  PellumCore_quit(env);
  PellumEnv_destroy(env);
  // kIsRate divides the value by the measured time: 100 instances written 50 times in 2 s give 100
  // * 50 / 2 = 2500 instances/s.
  state.counters["instances/s"] =
      benchmark::Counter(static_cast<double>(instances) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(WriteFlatModel)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BooleanizeWordProduct(benchmark::State &state) {
  const int width = static_cast<int>(state.range(0));
  const std::string w = std::to_string(width);
  const std::string file =
      bench_temp_file("MODULE main\nVAR a : unsigned word[" + w + "]; b : unsigned word[" + w +
                 "];\nDEFINE e := a * b < a + b;\n");
  PellumEnv *env = flattened_env(file);
  std::remove(file.c_str());
  if (env == nullptr) {
    state.SkipWithError("the generated model did not flatten");
    return;
  }
  auto *st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  // The encoder is fetched from the environment after this call sets the encoding up, and the
  // "model" layer is committed to it before anything is compiled.
  Enc_init_bool_encoding(env);
  auto *bool_enc = static_cast<BoolEnc *>(PellumEnv_get<BaseEnc>(env, ENV_BOOL_ENCODER));
  BaseEnc_commit_layer(bool_enc, "model");
  auto *nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto *strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
  // This node is only the name e, a DOT with an empty left side over the atom, and not the body a
  // * b < a + b. The compilation gets at the body through the symbol table passed in the context.
  Node *e = NodeMgr_find_node(
      nodes, DOT, nullptr,
      NodeMgr_find_node(nodes, ATOM, node_from_ptr(UStringMgr_find_string(strings, "e")), nullptr));
  for (auto _ : state) {
    BoolCtx ctx = compile_bool_make_ctx(st, bool_enc, nullptr, nullptr);
    // Without this, iterations after the first could find e in the memo and time a lookup instead
    // of the construction of the circuits.
    assoc_clear(ctx.memo);
    benchmark::DoNotOptimize(compile_bool_expr_to_bexpr(&ctx, e));
  }
  PellumCore_quit(env);
  PellumEnv_destroy(env);
}
BENCHMARK(BooleanizeWordProduct)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
