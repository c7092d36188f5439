// BddHandle, the owner of a BDD reference: DdHandle over BddKind (see
// DdHandle.h for what a handle does).
#pragma once

#include "checker/core/dd/DdHandle.h"
