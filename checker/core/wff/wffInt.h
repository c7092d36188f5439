// Names shared by the files of the formula package.
#pragma once

// The environment's memo table of negation normal forms.
inline constexpr char WFF_NNF_MEMO[] = "ewnh";
