// The call stack that deep expressions need. Expressions are walked
// recursively (type checking, flattening, printing, the boolean and
// decision-diagram encodings), one or a few frames per level, so a long flat
// sum is as deep as it is long: a sum of 15,000 terms already ends an 8 MiB
// stack. The executable runs its shell on a thread with the stack below.
#pragma once

#include <cstddef>

// The stack of the thread that runs the shell: reserved address space, taken
// as deep as a walk goes (about a million levels of a flat sum).
inline constexpr std::size_t kUtilsRunStackBytes = std::size_t{1} << 30;

inline std::size_t Utils_run_stack_bytes() { return kUtilsRunStackBytes; }
