// The text of an expression for the hierarchy engines' messages and names.
#include "engines/core/hrc/HrcNames.h"

#include <cstdlib>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/Owned.h"

std::string hrc_node_text(PellumEnv* env, Node* n) {
  if (n == nullptr) return "";
  const CString text(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n));
  return text != nullptr ? text.get() : "";
}
