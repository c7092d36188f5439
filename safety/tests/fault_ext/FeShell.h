// A whole Vantor environment (base shell, engines and safety layers) for the
// fault-extension tests: models read from text, commands run, output and
// error text captured.
#pragma once

#include <string>

#include "checker/core/opt/opt.h"
#include "checker/tests/support/ModelShell.h"
#include "engines/core/OmbrelCore.h"
#include "engines/shell/OmbrelShell.h"
#include "safety/core/VantorCore.h"
#include "safety/shell/VantorShell.h"

inline const PellumCoreInitPair *fe_layer_packages() {
  static const PellumCoreInitPair kPairs[] = {{Shell_init, Shell_quit},
                                              {OmbrelCore_init, OmbrelCore_quit},
                                              {OmbrelShell_init, OmbrelShell_quit},
                                              {VantorCore_init, VantorCore_quit},
                                              {VantorShell_init, VantorShell_quit}};
  return kPairs;
}

class FeShell : public ModelShell {
public:
  FeShell() : ModelShell(fe_layer_packages(), 5) {}

  void set_option(const char *name, const std::string &value) {
    OptsHandler_set_option_value(opt_handler(env()), name, value.c_str());
  }
};
