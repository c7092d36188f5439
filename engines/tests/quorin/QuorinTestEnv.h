// A whole environment with the engines layer's packages, for tests of the
// SMT encoding: the shell's ModelShell with the Ombrel core and shell.
#pragma once

#include "checker/tests/support/ModelShell.h"
#include "engines/core/OmbrelCore.h"
#include "engines/shell/OmbrelShell.h"
#include "engines/core/quorin/enc/QsolEnc.h"

class QuorinShell : public ModelShell {
 public:
  QuorinShell() : ModelShell({{OmbrelCore_init, OmbrelCore_quit}, {OmbrelShell_init, OmbrelShell_quit}}) {}

  // Reads the model and builds its SMT encoding; false (a test failure) when a step fails.
  bool go_qsol(const std::string& model) { return load(model, {"go_qsol"}); }
  QsolEnc* enc() const { return QsolEnc_get_global(env()); }
};
