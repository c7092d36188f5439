// Fuzz target: identifier-list files, read by the id-list parser once a
// model is flattened (as the commands that take such lists do).
#include "checker/core/parser/idlist/IdListParser.h"
#include "fuzz/FuzzShell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzShell shell({});
  shell.load_model({"encode_variables"});
  const std::string file = shell.write_temp(data, size);
  IdListParser* parser = IdListParser_create(shell.env());
  std::FILE* in = std::fopen(file.c_str(), "r");
  shell.guarded([&] { IdListParser_read_file(parser, in); });
  std::fclose(in);
  IdListParser_destroy(parser);
  return 0;
}
