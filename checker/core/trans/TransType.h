// Partition methods of the transition relation and the base record of a
// transition object: a method number and the environment it belongs to.
#pragma once

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/object.h"

// Partition methods (the codes of the option partition_method).
enum TransType {
  TRANS_TYPE_INVALID = -1,
  TRANS_TYPE_MONOLITHIC = 0,
  TRANS_TYPE_THRESHOLD = 1,
  TRANS_TYPE_IWLS95 = 2,
};

// "Monolithic", "Threshold", "Iwls95CP"; "Unknown" for any other value.
const char* TransType_to_string(int method);
// Exact, case-sensitive inverse of TransType_to_string; -1 for other texts.
int TransType_from_string(const char* name);

// The base of transition objects: the partition method.
class TransBase : public EnvObject {
 public:
  TransBase(PellumEnv* env, int method) : EnvObject(env), type_(method) {}
  TransBase(const TransBase&) = default;

  int type() const { return type_; }
  void finalize(void* arg) override;
  Object* copy() const override;

 protected:
  ~TransBase() override = default;

 private:
  int type_;
};

TransBase* TransBase_create(PellumEnv* env, int method);
int TransBase_get_type(const TransBase* self);
