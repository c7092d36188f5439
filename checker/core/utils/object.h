// The object base records: Object (two overridable operations, finalize and
// copy) and EnvObject (an Object that belongs to an environment).
//
// In C++ the two slots are virtual functions. A class derives from EnvObject
// (or Object) and overrides `finalize` (release what it owns and delete
// itself) and, when it can be copied, `copy`. Object_destroy and Object_copy
// reach the most-derived override through a base pointer. The base versions
// are abstract operations that end the process as internal errors
// ("core/utils/object:<line>:object_finalize: reached invalid code", status 4).
//
// Example:
//   class Foo : public EnvObject {
//    public:
//     explicit Foo(PellumEnv* env) : EnvObject(env) {}
//     void finalize(void*) override { delete this; }
//     Object* copy() const override { return new Foo(*this); }
//   };
//   Object* f = new Foo(env); Object* g = Object_copy(f);
//   Object_destroy(f, nullptr); Object_destroy(g, nullptr);
#pragma once

#include "checker/core/cinit/EnvFwd.h"

class Object {
 public:
  Object() = default;
  Object(const Object&) = default;
  Object& operator=(const Object&) = default;

  // Destroys the object: releases what it owns and frees the record. The
  // argument is extra context for finalizers that need it (callers pass null).
  virtual void finalize(void* arg);
  // A fresh copy of the object, owned by the caller.
  virtual Object* copy() const;

 protected:
  // Objects are destroyed through finalize, never with delete from outside.
  virtual ~Object() = default;
};

class EnvObject : public Object {
 public:
  explicit EnvObject(PellumEnv* env) : env_(env) {}
  EnvObject(const EnvObject&) = default;
  EnvObject& operator=(const EnvObject&) = default;

  PellumEnv* environment() const { return env_; }
  // A bare environment object frees itself.
  void finalize(void* arg) override;

 protected:
  ~EnvObject() override = default;

 private:
  PellumEnv* env_;  // not owned
};

// Calls the object's finalize with the argument.
void Object_destroy(Object* self, void* arg);
// Calls the object's copy.
Object* Object_copy(const Object* self);

// A bare environment object.
EnvObject* EnvObject_create(PellumEnv* env);
// Object_destroy with a null argument.
void EnvObject_destroy(EnvObject* self);
PellumEnv* EnvObject_get_environment(const EnvObject* self);
