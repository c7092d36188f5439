// A started environment that reads an SMV model from text and flattens it,
// with captured output and error streams, for the writer tests.
#pragma once

#include <string>

#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileFlatten.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/tests/hrc/HrcTestEnv.h"

class WritersTestEnv : public HrcTestEnv {
protected:
  // Reads and flattens the model; false (with a test failure) when it fails.
  bool load(const std::string &model) {
    if (!read_smv(model))
      return false;
    // The header names the input file; keep it stable.
    set_input_file(env_, "m.smv");
    if (flatten_read_model() != 0) {
      ADD_FAILURE() << "model not flattened: " << err_text();
      return false;
    }
    st_ = PellumEnv_get<SymbTable>(env_, ENV_SYMB_TABLE);
    fh_ = PellumEnv_get<FlatHierarchy>(env_, ENV_FLAT_HIERARCHY);
    return st_ != nullptr && fh_ != nullptr;
  }

  const SymbTableClassNames *default_layers() {
    return SymbTable_get_class_layer_names(st_, nullptr);
  }

  SymbTable *st_ = nullptr;
  FlatHierarchy *fh_ = nullptr;
};
