// Fuzz target: AIGER files (ASCII and binary) read, written back and read
// again, then the first property checked by IC3 with a small depth bound.
#include <cstdint>
#include <string>

#include "aiger/Aiger.h"
#include "ic3lib/zorlic3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  aiger* circuit = aiger_init();
  if (aiger_read_from_string(circuit, std::string(reinterpret_cast<const char*>(data), size)) == nullptr) {
    std::string text;
    if (aiger_write_to_string(circuit, aiger_ascii_mode, text)) {
      aiger* again = aiger_init();
      if (aiger_read_from_string(again, text) != nullptr) __builtin_trap();
      aiger_reset(again);
    }
    zorlic3_handle* h = zorlic3_new();
    if (zorlic3_load_aiger(h, circuit) == 0) {
      zorlic3_set_option(h, "-a", "ic3");
      zorlic3_set_option(h, "-k", "8");
      zorlic3_prove(h, 0);
    }
    zorlic3_free(h);
  }
  aiger_reset(circuit);
  return 0;
}
