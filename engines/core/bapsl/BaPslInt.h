// What the abstraction and the searches of the BaPsl package share.
#pragma once

#include <sys/resource.h>

#include <string>

#include "engines/core/bapsl/BaPsl.h"

inline constexpr char kBaPslLayer[] = "__BAPSL_BA_BA_LAYER";

// Logs the entry into a function and, when it goes out of scope, the exit
// (verbose level 3).
class BaPslTrace {
 public:
  BaPslTrace(PellumEnv* env, const char* function, bool is_private);
  ~BaPslTrace();
  BaPslTrace(const BaPslTrace&) = delete;
  BaPslTrace& operator=(const BaPslTrace&) = delete;

 private:
  PellumEnv* env_;
  const char* function_;
  bool private_;
};

std::string BaPsl_printed(PellumEnv* env, Node* e);
// The abstraction variable of an atom: context.atom.
Node* BaPsl_atom_var(BaPsl_Ba* self, Node* atom);

// CPU time of the process and the phase limits of a check.
double BaPsl_user_cpu_seconds();
void BaPsl_mark(BaPsl_Ba* self);
double BaPsl_elapsed(const BaPsl_Ba* self);
void BaPsl_apply_construction_limit(BaPsl_Ba* self);
void BaPsl_apply_search_limit(BaPsl_Ba* self);
void BaPsl_release_limit(BaPsl_Ba* self);
