// AddHandle, the owner of an ADD reference: DdHandle over AddKind (see
// DdHandle.h for what a handle does).
#pragma once

#include "checker/core/dd/DdHandle.h"
