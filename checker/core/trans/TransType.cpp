// Partition-method names and the transition base record.
#include "checker/core/trans/TransType.h"

#include <cstring>

namespace {

// Translates partition methods between code and name by scanning one table in both directions, so
// a new method needs a row there to be known to either lookup.
struct MethodName {
  int code;
  const char* name;
};

constexpr MethodName kMethods[] = {
    {TRANS_TYPE_MONOLITHIC, "Monolithic"},
    {TRANS_TYPE_THRESHOLD, "Threshold"},
    {TRANS_TYPE_IWLS95, "Iwls95CP"},
};

}  // namespace

const char* TransType_to_string(int method) {
  for (const MethodName& m : kMethods) {
    if (m.code == method) return m.name;
  }
  return "Unknown";
}

int TransType_from_string(const char* name) {
  // The strcmp below needs a real string, so null is answered here with the same -1 as an unknown
  // name.
  if (name == nullptr) return TRANS_TYPE_INVALID;
  for (const MethodName& m : kMethods) {
    if (std::strcmp(m.name, name) == 0) return m.code;
  }
  return TRANS_TYPE_INVALID;
}

void TransBase::finalize(void* /*arg*/) { delete this; }

Object* TransBase::copy() const { return new TransBase(*this); }

TransBase* TransBase_create(PellumEnv* env, int method) { return new TransBase(env, method); }

int TransBase_get_type(const TransBase* self) { return self->type(); }
