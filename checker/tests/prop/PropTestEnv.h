// The property tests' environment: the shared model environment (core
// initialisation with the shell commands, captured streams; see
// checker/tests/support/ModelShell.h) plus the property database and a
// stream on the captured output.
//
//   PropTestEnv t;
//   ASSERT_TRUE(t.flatten(kModel));
//   EXPECT_EQ(0, t.run("show_property -s"));
//   EXPECT_EQ("Current number of stored properties: 2\n", t.out());
#pragma once

#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/OStream.h"
#include "checker/tests/support/ModelShell.h"

namespace prop_test {

class PropTestEnv : public ModelShell {
 public:
  // Output and error text since the last run, mark or read of that stream.
  std::string out() { return take_out(); }
  std::string err() { return take_err(); }

  PropDb* db() const { return PellumEnv_get<PropDb>(env(), ENV_PROP_DB); }

  // A stream on the captured output file (the caller destroys it keeping
  // the file).
  OStream* out_stream() const { return OStream_create(out_file()); }

  // Reads and flattens the model (which fills the property database).
  bool flatten(const std::string& text) { return read_model(text) && run("flatten_hierarchy") == 0; }
};

}  // namespace prop_test
