// Fuzz target: short command sequences. The input is an SMV model; it is
// read, flattened and encoded, then two or three commands taken from a fixed
// list run one after the other on it, and the next input's reset takes
// everything down again (as quit would). Faults that need several commands
// (a structure one command leaves behind and the next one reads) show here.
//
// Which commands run: when the input's last line begins with "--!" (an SMV
// comment, so the model still reads), its bytes after the mark choose them;
// otherwise a hash of the input does. The first of those bytes (or of the
// hash) gives the count, the others the commands. Models of more than
// kMaxBddVars decision-diagram variables stop after the encoding, as in the
// model target (a model of many variables is slow to build, not faulty).
#include <string_view>

#include "checker/core/dd/DDMgr.h"
#include "engines/core/OmbrelCore.h"
#include "engines/shell/OmbrelShell.h"
#include "fuzz/FuzzShell.h"
#include "safety/core/VantorCore.h"
#include "safety/shell/VantorShell.h"

namespace {

constexpr int kMaxBddVars = 40;

// Quick commands of several packages (bounds kept small); "%f" is a fresh
// output file.
const char* const kCommands[] = {
    "build_model",
    "check_invar",
    "check_ctlspec",
    "check_ltlspec",
    "compute_reachable",
    "print_reachable_states",
    "check_fsm",
    "pick_state -r",
    "simulate -r -k 3",
    "build_boolean_model",
    "bmc_setup",
    "go_bmc",
    "check_invar_bmc -k 3",
    "check_ltlspec_bmc -k 3",
    "check_ltlspec_bmc_inc -k 3",
    "check_ltlspec_sbmc -k 3",
    "check_pslspec_bmc -k 3",
    "go_qsol",
    "check_invar_inc_coi -k 3",
    "check_ltlspec_inc_coi -k 3",
    "qsol_check_invar_inc_coi -k 3",
    "execute_traces",
    "execute_partial_traces",
    "show_traces -v",
    "write_flat_model -o %f",
    "write_boolean_model -o %f",
    "show_property",
    "reset",
    "flatten_hierarchy",
    "encode_variables",
};
constexpr std::size_t kCount = sizeof(kCommands) / sizeof(kCommands[0]);
// scripts/fuzz.sh makes its seeds' choices for a list of this length.
static_assert(kCount == 30, "update the seeds of the cmds target in scripts/fuzz.sh");

// The bytes that choose the commands: those after "--!" on the last line,
// or a hash of the whole input.
std::string choices(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string_view last = text;
  while (!last.empty() && last.back() == '\n') last.remove_suffix(1);
  const size_t eol = last.rfind('\n');
  if (eol != std::string_view::npos) last.remove_prefix(eol + 1);
  if (last.substr(0, 3) == "--!" && last.size() > 3) return std::string(last.substr(3));
  uint32_t h = 2166136261u;
  std::string picks;
  for (int i = 0; i < 4; ++i) {
    for (size_t k = 0; k < size; ++k) h = (h ^ data[k]) * 16777619u;
    h = (h ^ static_cast<uint32_t>(i)) * 16777619u;
    picks.push_back(static_cast<char>(h >> 24));
  }
  return picks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzShell& shell = FuzzShell::once(VANTOR_FUZZ_SAFETY_LAYERS);
  shell.begin();
  const std::string file = shell.write_temp(data, size);
  if (!shell.run_all({"read_model -i %f", "flatten_hierarchy", "encode_variables"}, file)) return 0;
  if (dd_get_size(PellumEnv_get<DDMgr>(shell.env(), ENV_DD_MGR)) > kMaxBddVars) return 0;
  const std::string picks = choices(data, size);
  const size_t n = 2 + static_cast<unsigned char>(picks[0]) % 2;
  for (size_t i = 1; i <= n; ++i) {
    const unsigned char pick = i < picks.size() ? static_cast<unsigned char>(picks[i]) : 0;
    shell.run(kCommands[pick % kCount], shell.write_temp("", 0));
  }
  return 0;
}
