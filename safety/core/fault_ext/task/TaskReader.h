// The SAX reading shared by the Tressel and Ferlan task-file readers.
//
// A task file is read with libxml2's push parser in chunks of up to 1024
// bytes, the first chunk shorter than that terminating the parse; the three
// handlers given here (SAX1 element callbacks and character data) are the
// only callbacks of the parser. TaskReader_parse_file runs the whole read with
// the messages both readers print.
#pragma once

#include <libxml/parser.h>

class StreamMgr;

// A push-parser context whose SAX handler holds only the three callbacks;
// user_data is passed to each of them.
xmlParserCtxtPtr TaskReader_create_parser(void* user_data, startElementSAXFunc start,
                                          endElementSAXFunc end, charactersSAXFunc characters);
// Frees the context and the handler copy it holds.
void TaskReader_free_parser(xmlParserCtxtPtr ctxt);

// Parses `file` with the handlers, printing "Error: XML File \"%s\" does not
// exist\n", "Error: %s at line %u\n" (the parser's last error) and "Warning:
// could not close XML File \"%s\"\n" on the error stream. 0 when the document
// parsed; 1 when the file could not be read or is not well-formed. Whether a
// handler reported an error is up to the caller's user data.
int TaskReader_parse_file(StreamMgr* streams, const char* file, void* user_data,
                          startElementSAXFunc start, endElementSAXFunc end,
                          charactersSAXFunc characters);
