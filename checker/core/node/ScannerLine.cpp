// The current line of the model scanner, read by the node manager (new nodes
// are stamped with it) and by the error manager (locations). Defined weak so
// that a generated scanner defining the same variable takes precedence.
#include "checker/core/node/NodeMgr.h"

__attribute__((weak)) int pellum_yylineno = 1;
