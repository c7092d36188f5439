// The XML trace loader: reads a document written by the XML dump plug-in
// into a new trace, with libxml2's push (SAX) parser. Values are parsed as
// model expressions; symbols unknown to the language or found in the wrong
// section are reported once each, as errors (load fails) or warnings
// (value skipped or moved to the step where it belongs) depending on the
// two halting flags.
#pragma once

#include "checker/core/trace/loaders/TraceLoader.h"


TraceLoader* TraceXmlLoader_create(const char* file_name, bool halt_on_undefined,
                                   bool halt_on_wrong_section);
