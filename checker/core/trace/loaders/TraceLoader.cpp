// The loader base: description and the abstract operations.
#include "checker/core/trace/loaders/TraceLoader.h"

#include <cstdlib>
#include <cstring>

#include "checker/core/utils/error_stops.h"

// Keeps a loader's description and forwards loading to the virtual load; the base versions of
// finalize and load stop with an invalid-code error, so a concrete loader must override both.
TraceLoader::TraceLoader(const char* text) : desc(text) {}
TraceLoader::~TraceLoader() = default;
void TraceLoader::finalize(void*) { PELLUM_INVALID_CODE("core/trace/loaders/TraceLoader"); }
Trace* TraceLoader::load(SymbTable*, NodeSeq*) {
  PELLUM_INVALID_CODE("core/trace/loaders/TraceLoader");
}

Trace* TraceLoader_load(TraceLoader* self, SymbTable* st, NodeSeq* symbols) {
  return self->load(st, symbols);
}
const char* TraceLoader_get_desc(const TraceLoader* self) { return self->desc.c_str(); }
