// The banner Vantor prints at start-up and before its usage text.
#pragma once

#include <cstdio>

void Vantor_print_banner(std::FILE* out);
