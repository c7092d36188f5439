// The error manager: catch points (C++ exceptions, see ErrorMgr.h), the
// location and message printers, the "in definition of" stack, FAILURE nodes
// and tagged warnings. The reporters of the shared error texts are in
// ErrorMgrReports.cpp.
#include "checker/core/utils/ErrorMgr.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cinit/ToolIdentity.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ArrayStack.h"
#include "checker/core/utils/ErrorMgrInt.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/object.h"

namespace {
// Names this source in the stop reports that push and pop make when the catch point count is
// broken.
const char* const kSource = "core/utils/ErrorMgr";
// Values of the flag byte each entry of the tag table points to. A tag with no entry counts as
// enabled, so the table holds just the tags that were disabled at least once.
constexpr unsigned char kTagEnabled = 1;
constexpr unsigned char kTagDisabled = 0;

// Callback for assoc_foreach: frees the flag byte and answers ASSOC_DELETE so that the entry goes
// with it. The key is an interned string that this table does not own, so it is left alone.
assoc_retval free_tag_flag(void*, void* value, void*) {
  delete static_cast<unsigned char*>(value);
  return ASSOC_DELETE;
}
}  // namespace

// State behind the ErrorMgr_ functions: the count of armed catch points, the services used for
// printing, the stack of definition nodes and the table of tag flags. Reporters write through
// streams and finish in ErrorMgr_exit, which looks at depth to choose between unwinding and ending
// the process.
class ErrorMgr : public EnvObject {
 public:
  // The three services are looked up once and kept, so they must be in the environment before this
  // runs, and one registered later is not seen. The formula printer and the node manager are
  // looked up at each use instead.
  explicit ErrorMgr(PellumEnv* env)
      : EnvObject(env),
        opts(static_cast<OptsHandler*>(PellumEnv_get_value(env, ENV_OPTS_HANDLER))),
        streams(static_cast<StreamMgr*>(PellumEnv_get_value(env, ENV_STREAM_MANAGER))),
        strings(static_cast<UStringMgr*>(PellumEnv_get_value(env, ENV_USTRING_MANAGER))),
        contexts(ArrayStack_create()), tags(new_assoc()) {}

  // Frees the flag bytes before the table that points to them, and the object itself last. The
  // nodes on the contexts stack are not freed here. The destructor is protected, so outside code
  // cannot delete the object directly.
  void finalize(void*) override {
    ArrayStack_destroy(contexts);
    assoc_foreach(tags, free_tag_flag, nullptr);
    assoc_free(tags);
    delete this;
  }

  // Number of armed catch points, from 0 to ERROR_MGR_MAX_CONTEXTS. The next catch point armed
  // gets this value as its index.
  int depth = 0;
  OptsHandler* opts;
  StreamMgr* streams;
  UStringMgr* strings;
  ArrayStack* contexts;  // "in definition of" nodes
  Node* context_expr = nullptr;
  hash_ptr tags;  // interned tag -> owned flag byte

 protected:
  ~ErrorMgr() override = default;
};

// ---------------------------------------------------------------------------
// Creation and accessors

ErrorMgr* ErrorMgr_create(PellumEnv* env) { return new ErrorMgr(env); }

// Null is accepted, so ErrorMgr_Pkg_quit can pass on whatever the environment gives back.
void ErrorMgr_destroy(ErrorMgr* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

void ErrorMgr_Pkg_init(PellumEnv* env) {
  PellumEnv_set_value(env, ENV_ERROR_MANAGER, ErrorMgr_create(env));
}

void ErrorMgr_Pkg_quit(PellumEnv* env) {
  ErrorMgr_destroy(static_cast<ErrorMgr*>(PellumEnv_remove_value(env, ENV_ERROR_MANAGER)));
}

StreamMgr* ErrorMgr_get_stream_manager(const ErrorMgr* self) { return self->streams; }
UStringMgr* ErrorMgr_get_ustring_manager(const ErrorMgr* self) { return self->strings; }
OptsHandler* ErrorMgr_get_options_handler(const ErrorMgr* self) { return self->opts; }
Node* ErrorMgr_get_context_expr(const ErrorMgr* self) { return self->context_expr; }
void ErrorMgr_set_context_expr(ErrorMgr* self, Node* expr) { self->context_expr = expr; }

// ---------------------------------------------------------------------------
// Catch points

void ErrorMgr_reset_contexts(ErrorMgr* self) { self->depth = 0; }

// The index returned is the depth before the increment: the first call returns 0 and the twentieth
// 19. A twenty-first nested call stops the process, because an overflow here is a programming
// error and not a user error to recover from.
int ErrorMgr_push_context(ErrorMgr* self) {
  if (self->depth >= ERROR_MGR_MAX_CONTEXTS) {
    std::fprintf(stderr, "ErrorMgr: more than %d nested catch points\n", ERROR_MGR_MAX_CONTEXTS);
    Utils_stop_invalid_code(kSource, __LINE__, "ErrorMgr_push_context");
  }
  return self->depth++;
}

// Only for a body that ended without an error unwind. ErrorMgr_jump_to_context has already lowered
// the depth when it throws, so a pop after that would disarm an outer catch point too.
void ErrorMgr_pop_context(ErrorMgr* self) {
  if (self->depth <= 0) {
    std::fprintf(stderr, "ErrorMgr: no catch point to pop\n");
    Utils_stop_invalid_code(kSource, __LINE__, "ErrorMgr_pop_context");
  }
  --self->depth;
}

int ErrorMgr_get_context_depth(const ErrorMgr* self) { return self->depth; }

void ErrorMgr_jump_to_context(ErrorMgr* self) {
  if (self->depth <= 0) return;
  // The depth drops before the throw, so the value carried equals the index push returned. With
  // two catch points armed, depth goes from 2 to 1 and the unwind carries 1, the slot of the inner
  // ErrorMgr_catch.
  --self->depth;
  throw ErrorMgrUnwind{self->depth};
}

void ErrorMgr_exit(ErrorMgr* self, int status) {
  // Returns only when no catch point is armed. When one is, the lines below do not run and the
  // status is lost: the catcher learns just that the body failed.
  ErrorMgr_jump_to_context(self);
  if (self->opts != nullptr && opt_verbose_level_above(self->opts, 0)) {
    StreamMgr_print_error(self->streams, "%s: exit(%d)\n", get_program_name(self->opts), status);
  }
  StreamMgr_flush_streams(self->streams);
  std::exit(status);
}

// ---------------------------------------------------------------------------
// Messages and locations

void ErrorMgr_print_location(ErrorMgr* self) {
  // Flushes pending output first, so that the location appears after whatever was printed before
  // the error.
  StreamMgr_flush_streams(self->streams);
  StreamMgr_print_error(self->streams, "\n");
  const char* input = self->opts != nullptr ? get_input_file(self->opts) : nullptr;
  if (input != nullptr) {
    StreamMgr_print_error(self->streams, "file %s: ", input);
  } else {
    StreamMgr_print_error(self->streams, "file stdin: ");
  }
  if (pellum_yylineno != 0) StreamMgr_print_error(self->streams, "line %d: ", pellum_yylineno);
}

// Hands the formula printer to the formatter so that %N can print a node. The caller keeps
// ownership of args and must call va_end itself.
void error_mgr_vprint(ErrorMgr* self, const char* fmt, va_list args) {
  OStream_vnprintf(StreamMgr_get_error_ostream(self->streams), error_mgr_wff_printer(self), fmt,
                   args);
}

void error_mgr_print(ErrorMgr* self, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  error_mgr_vprint(self, fmt, ap);
  va_end(ap);
}

MasterPrinter* error_mgr_wff_printer(ErrorMgr* self) {
  return static_cast<MasterPrinter*>(PellumEnv_get_value(self->environment(), ENV_WFF_PRINTER));
}

// Prints nothing when the error stream or the formula printer is absent, so reporters can call it
// without checking.
void error_mgr_print_node(ErrorMgr* self, Node* node) {
  std::FILE* err = StreamMgr_get_error_stream(self->streams);
  MasterPrinter* printer = error_mgr_wff_printer(self);
  if (err == nullptr || printer == nullptr) return;
  MasterPrinter_node_to_file(printer, err, node);
}

void error_mgr_flush(ErrorMgr* self) { StreamMgr_flush_streams(self->streams); }

// Plain printf formatting, without the %N of error_mgr_print. An empty format prints nothing.
void ErrorMgr_print_message(ErrorMgr* self, const char* fmt, ...) {
  if (fmt[0] == '\0') return;
  va_list ap;
  va_start(ap, fmt);
  OStream_vprintf(StreamMgr_get_error_ostream(self->streams), fmt, ap);
  va_end(ap);
}

void ErrorMgr_warning_framed(ErrorMgr* self, const char* fmt, ...) {
  OStream* err = StreamMgr_get_error_ostream(self->streams);
  OStream_printf(err, "\n\n*** Warning *** \n");
  va_list ap;
  va_start(ap, fmt);
  OStream_vprintf(err, fmt, ap);
  va_end(ap);
  OStream_printf(err, "\n*** Warning *** \n\n");
}

void ErrorMgr_internal_error(ErrorMgr* self, const char* fmt, ...) {
  StreamMgr_flush_streams(self->streams);
  OStream* err = StreamMgr_get_error_ostream(self->streams);
  OStream_printf(err, "\n\n*** internal error *** \n");
  va_list ap;
  va_start(ap, fmt);
  OStream_vprintf(err, fmt, ap);
  va_end(ap);
  const char* bug_report = PellumCore_get_bug_report_message();
  OStream_printf(err, "\n%s\n", bug_report != nullptr ? bug_report : "");
  OStream_printf(err, "Send a copy of this output and your input.\n");
  ErrorMgr_exit(self, 1);
}

// The contexts must be printed before the exit, which does not return. The newline here ends the
// reporter's last line, so most texts need none of their own.
void ErrorMgr_finish_error(ErrorMgr* self) {
  StreamMgr_print_error(self->streams, "\n");
  ErrorMgr_print_definition_contexts(self);
  ErrorMgr_exit(self, 1);
}

// ---------------------------------------------------------------------------
// "in definition of" contexts

void ErrorMgr_io_atom_push(ErrorMgr* self, Node* node) { ArrayStack_push(self->contexts, node); }

bool ErrorMgr_io_atom_is_empty(const ErrorMgr* self) {
  return ArrayStack_is_empty(self->contexts);
}

Node* ErrorMgr_io_atom_head(ErrorMgr* self) {
  // ErrorMgr_internal_error does not return, so the stack is never read while empty.
  if (ArrayStack_is_empty(self->contexts)) ErrorMgr_internal_error(self, "io_atom_pop: stack empty");
  return static_cast<Node*>(ArrayStack_top(self->contexts));
}

Node* ErrorMgr_io_atom_pop(ErrorMgr* self) {
  if (ArrayStack_is_empty(self->contexts)) ErrorMgr_internal_error(self, "io_atom_pop: stack empty");
  return static_cast<Node*>(ArrayStack_pop(self->contexts));
}

// Empties the stack while printing, so the contexts of one error do not show up again in the next
// error reported after a recovery.
void ErrorMgr_print_definition_contexts(ErrorMgr* self) {
  while (!ArrayStack_is_empty(self->contexts)) {
    Node* node = static_cast<Node*>(ArrayStack_pop(self->contexts));
    StreamMgr_print_error(self->streams, "in definition of ");
    error_mgr_print_node(self, node);
    if (node != nullptr && node_get_lineno(node) != 0) {
      StreamMgr_print_error(self->streams, " at line %d", node_get_lineno(node));
    }
    StreamMgr_print_error(self->streams, "\n");
  }
}

// ---------------------------------------------------------------------------
// FAILURE nodes

Node* ErrorMgr_make_failure(ErrorMgr* self, const char* message, int kind, int line) {
  auto* nodes = static_cast<NodeMgr*>(PellumEnv_get_value(self->environment(), ENV_NODE_MGR));
  Node* text = node_from_ptr(UStringMgr_find_string(self->strings, message));
  Node* info = NodeMgr_find_node(nodes, COLON, text, node_from_int(kind));
  return NodeMgr_find_node(nodes, FAILURE, info, node_from_int(line));
}

namespace {
bool is_well_formed_failure(const Node* failure) {
  return failure != nullptr && node_get_type(failure) == FAILURE &&
         node_get_left(failure) != nullptr && node_get_type(node_get_left(failure)) == COLON;
}
}  // namespace

// The line is the right child of the FAILURE node itself, not of the COLON below it.
int ErrorMgr_failure_get_line(const ErrorMgr*, Node* failure) {
  return node_to_int(node_get_right(failure));
}

int ErrorMgr_failure_get_kind(const ErrorMgr*, Node* failure) {
  // A node of another shape gives kind 3 here, and the text "Unknown" in
  // ErrorMgr_failure_get_message.
  if (!is_well_formed_failure(failure)) return 3;
  return node_to_int(node_get_right(node_get_left(failure)));
}

const char* ErrorMgr_failure_get_message(const ErrorMgr*, Node* failure) {
  if (!is_well_formed_failure(failure)) return "Unknown";
  return UString_get_text(node_to_ptr<UString>(node_get_left(node_get_left(failure))));
}

// ---------------------------------------------------------------------------
// Tagged warnings

void ErrorMgr_disable_tagged_warning(ErrorMgr* self, const char* tag) {
  // Interning makes the pointer usable as a key: equal tag texts lead to the same entry, whichever
  // buffer they come from.
  UString* key = UStringMgr_find_string(self->strings, tag);
  auto* flag = static_cast<unsigned char*>(assoc_find(self->tags, key));
  if (flag == nullptr) {
    flag = new unsigned char(kTagDisabled);
    assoc_insert(self->tags, key, flag);
  }
  *flag = kTagDisabled;
}

void ErrorMgr_enable_tagged_warning(ErrorMgr* self, const char* tag) {
  UString* key = UStringMgr_find_string(self->strings, tag);
  auto* flag = static_cast<unsigned char*>(assoc_find(self->tags, key));
  // With no entry the tag is enabled already, so nothing is inserted.
  if (flag != nullptr) *flag = kTagEnabled;
}

bool ErrorMgr_is_tagged_warning_enabled(ErrorMgr* self, const char* tag) {
  UString* key = UStringMgr_find_string(self->strings, tag);
  const auto* flag = static_cast<const unsigned char*>(assoc_find(self->tags, key));
  return flag == nullptr || *flag != kTagDisabled;
}
