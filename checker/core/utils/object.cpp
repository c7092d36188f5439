// The object base records: the abstract finalize and copy operations, and the
// bare environment object.
#include "checker/core/utils/object.h"

#include "checker/core/utils/error_stops.h"

namespace {
const char* const kSource = "core/utils/object";
}

// Virtual dispatch lands here for a class derived straight from Object that leaves finalize out.
void Object::finalize(void*) { Utils_stop_invalid_code(kSource, __LINE__, "object_finalize"); }

// EnvObject doesn't override copy, so Object_copy on a bare environment object ends here too.
Object* Object::copy() const { Utils_stop_invalid_code(kSource, __LINE__, "object_copy"); }

// The virtual destructor lets a subclass that inherits this finalize be destroyed whole. The
// environment is left alone.
void EnvObject::finalize(void*) { delete this; }

void Object_destroy(Object* self, void* arg) { self->finalize(arg); }

Object* Object_copy(const Object* self) { return self->copy(); }

EnvObject* EnvObject_create(PellumEnv* env) { return new EnvObject(env); }

void EnvObject_destroy(EnvObject* self) { Object_destroy(self, nullptr); }

PellumEnv* EnvObject_get_environment(const EnvObject* self) { return self->environment(); }
