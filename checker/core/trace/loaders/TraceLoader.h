// Trace loaders: objects that read a trace from an outside source into a
// new trace over a given language. The XML loader (TraceXmlLoader.h) is the
// one the system has.
#pragma once

#include <string>

#include "checker/core/utils/object.h"

class Trace;
class SymbTable;
class NodeSeq;

class TraceLoader : public Object {
 public:
  explicit TraceLoader(const char* desc);
  // Subclasses free themselves; the base finalize is abstract.
  void finalize(void* arg) override;
  // A new unregistered trace, or null on failure.
  virtual Trace* load(SymbTable* st, NodeSeq* symbols);

  std::string desc;

 protected:
  ~TraceLoader() override;
};

Trace* TraceLoader_load(TraceLoader* self, SymbTable* st, NodeSeq* symbols);
const char* TraceLoader_get_desc(const TraceLoader* self);
