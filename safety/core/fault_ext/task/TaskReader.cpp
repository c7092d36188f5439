// Chunked SAX reading of task files over libxml2's push parser.
#include "safety/core/fault_ext/task/TaskReader.h"

#include <libxml/SAX2.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/SafeXml.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"

namespace {

constexpr int kChunk = 1024;

// The reader's callbacks and their data, kept by the context: the parser's
// own user data is the context, so that the entities the document declares
// in its internal subset are found (libxml2 keeps them with the context).
struct ReaderCallbacks {
  void *user_data;
  startElementSAXFunc start;
  endElementSAXFunc end;
  charactersSAXFunc characters;
};

ReaderCallbacks &callbacks_of(void *ctx) {
  return *static_cast<ReaderCallbacks *>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
}

void on_start(void *ctx, const xmlChar *name, const xmlChar **attrs) {
  ReaderCallbacks &c = callbacks_of(ctx);
  if (c.start != nullptr) c.start(c.user_data, name, attrs);
}

void on_end(void *ctx, const xmlChar *name) {
  ReaderCallbacks &c = callbacks_of(ctx);
  if (c.end != nullptr) c.end(c.user_data, name);
}

void on_characters(void *ctx, const xmlChar *text, int len) {
  ReaderCallbacks &c = callbacks_of(ctx);
  if (c.characters != nullptr) c.characters(c.user_data, text, len);
}

// Owns a context made by make_parser: frees the document the parser builds
// for an internal subset (the context never frees it), the callbacks and the
// context with the handler copy it holds.
struct ParserFree {
  void operator()(xmlParserCtxtPtr ctxt) const {
    const std::unique_ptr<ReaderCallbacks> callbacks(static_cast<ReaderCallbacks *>(ctxt->_private));
    if (ctxt->myDoc != nullptr) {
      xmlFreeDoc(ctxt->myDoc);
      ctxt->myDoc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
  }
};
using Parser = std::unique_ptr<xmlParserCtxt, ParserFree>;

// A push-parser context whose SAX handler holds only the three callbacks;
// user_data is passed to each of them. Null when libxml2 cannot make one.
Parser make_parser(void *user_data, startElementSAXFunc start, endElementSAXFunc end, charactersSAXFunc characters) {
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.startElement = on_start;
  handler.endElement = on_end;
  handler.characters = on_characters;
  // Not XML_SAX2_MAGIC: the SAX1 element callbacks are the ones called.
  handler.initialized = 1;
  auto callbacks = std::make_unique<ReaderCallbacks>(ReaderCallbacks{user_data, start, end, characters});
  Parser ctxt(xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr));
  if (ctxt == nullptr) return nullptr;
  ctxt->_private = callbacks.release();
  // Entities substituted ("&amp;" reaches the handlers as "&"), internal
  // ones from the document's own subset, external ones refused under the
  // reader's guard, no network.
  SafeXml_use_options(ctxt.get());
  return ctxt;
}

}  // namespace

int TaskReader_parse_file(StreamMgr *streams, const char *file, void *user_data,
                          startElementSAXFunc start, endElementSAXFunc end,
                          charactersSAXFunc characters) {
  std::FILE *in = file != nullptr ? Utils_open_input_file(file, "r") : nullptr;
  if (in == nullptr) {
    StreamMgr_print_error(streams, "Error: XML File \"%s\" does not exist\n",
                          file != nullptr ? file : "");
    return 1;
  }
  const Parser parser = make_parser(user_data, start, end, characters);
  xmlParserCtxtPtr ctxt = parser.get();
  if (ctxt == nullptr) {
    std::fclose(in);
    StreamMgr_print_error(streams, "Error: %s at line %u\n", "cannot create the XML parser", 0u);
    return 1;
  }
  char chunk[kChunk];
  bool failed = false;
  SafeXmlGuard guard;
  for (;;) {
    const size_t n = std::fread(chunk, 1, sizeof chunk, in);
    const bool last = n < sizeof chunk;
    const int rc = xmlParseChunk(ctxt, chunk, static_cast<int>(n), last ? 1 : 0);
    if (guard.refused()) {
      const int line = guard.refusal_line() != 0 ? guard.refusal_line() : xmlSAX2GetLineNumber(ctxt);
      StreamMgr_print_error(streams, "Error: %s at line %u\n", guard.refusal().c_str(),
                            static_cast<unsigned>(line));
      failed = true;
      break;
    }
    if (rc != 0 || ctxt->wellFormed == 0) {
      const xmlError *err = xmlCtxtGetLastError(ctxt);
      if (err != nullptr && err->message != nullptr) {
        // libxml2's messages end in a line break; the line is printed after.
        std::string msg(err->message);
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r'))
          msg.pop_back();
        StreamMgr_print_error(streams, "Error: %s at line %u\n", msg.c_str(),
                              static_cast<unsigned>(err->line));
      }
      failed = true;
      break;
    }
    if (last)
      break;
  }
  if (std::fclose(in) != 0)
    StreamMgr_print_error(streams, "Warning: could not close XML File \"%s\"\n", file);
  return failed ? 1 : 0;
}

StreamMgr *TaskReader_streams(PellumEnv *env) {
  return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
}

const char *TaskReader_task_file(PellumEnv *env, const char *option, const char *kind_name) {
  const char *file = OptsHandler_get_string_option_value(opt_handler(env), option);
  if (file == nullptr)
    StreamMgr_print_error(TaskReader_streams(env), "Warning: %s task file not set\n", kind_name);
  return file;
}
