// The environment's type, declared for headers that only pass it on; a
// file that reads values out of it includes EnvAccess.h (the accessors) or
// PellumEnv.h (keys and the raw interface).
#pragma once

class PellumEnv;
