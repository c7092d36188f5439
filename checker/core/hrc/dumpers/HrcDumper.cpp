// The base hierarchy dumper: stream ownership, indentation at line starts,
// printing of expressions and of parsed types. Its comment and header
// operations are abstract; subclasses that the walk drives through them
// override them.
#include "checker/core/hrc/dumpers/HrcDumper.h"

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Indexed by the HrcDumperSnippet value, so the order must match the enum: HDS_MOD is 2 and takes
// the third entry. One entry too many fails to compile, but one too few only leaves a null at the
// end.
const char* const kSnippetNames[HDS_SNIPPET_COUNT] = {
    "HDS_HRC_TOP",
    "HDS_LIST_MODS",
    "HDS_MOD",
    "HDS_MOD_NAME",
    "HDS_LIST_MOD_FORMAL_PARAMS",
    "HDS_MOD_FORMAL_PARAM",
    "HDS_LIST_MOD_INSTANCES",
    "HDS_MOD_INSTANCE",
    "HDS_MOD_INSTANCE_VARNAME",
    "HDS_MOD_INSTANCE_MODNAME",
    "HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS",
    "HDS_MOD_INSTANCE_ACTUAL_PARAM",
    "HDS_LIST_SYMBOLS",
    "HDS_SYMBOL",
    "HDS_LIST_ASSIGNS",
    "HDS_ASSIGN_INIT",
    "HDS_ASSIGN_INVAR",
    "HDS_ASSIGN_NEXT",
    "HDS_LIST_CONSTRAINTS",
    "HDS_CONSTRAINT_INIT",
    "HDS_CONSTRAINT_INVAR",
    "HDS_CONSTRAINT_TRANS",
    "HDS_LIST_FAIRNESS",
    "HDS_JUSTICE",
    "HDS_COMPASSION",
    "HDS_LIST_SPECS",
    "HDS_SPEC",
    "HDS_COMPILER_INFO",
    "HDS_LIST_SYNTAX_ERRORS",
    "HDS_ERROR",
};

void check_self(const HrcDumper* self, const char* function) {
  if (self == nullptr) PELLUM_INVALID_CODE(function);
}

// Tells finalize which streams to leave open. The stream manager's streams may differ from stdout
// and stderr, so both pairs are compared; with no manager in the environment only stdout and
// stderr count.
bool is_standard_stream(PellumEnv* env, std::FILE* file) {
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  if (streams == nullptr) return file == stdout || file == stderr;
  return file == StreamMgr_get_output_stream(streams) || file == StreamMgr_get_error_stream(streams) ||
         file == stdout || file == stderr;
}

}  // namespace

// Takes a plain int so that a code outside the enum can be tested; the debug dumper turns the null
// into an internal error.
const char* HrcDumper_snippet_name(int snippet) {
  if (snippet < 0 || snippet >= HDS_SNIPPET_COUNT) return nullptr;
  return kSnippetNames[snippet];
}

// The printer is looked up once, here, so it must be in the environment before a dumper is
// created; one registered later is not picked up.
HrcDumper::HrcDumper(PellumEnv* env, std::FILE* stream)
    : EnvObject(env), printer(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER)), out(stream) {}

// Flushes even when the stream stays open, so the dumper's text is not left in the buffer. The
// object deletes itself last, so the caller's pointer is dead afterwards.
void HrcDumper::finalize(void* /*arg*/) {
  if (out != nullptr) {
    std::fflush(out);
    if (!is_standard_stream(environment(), out)) std::fclose(out);
    out = nullptr;
  }
  delete this;
}

void HrcDumper::dump_snippet(HrcDumperSnippet snippet, const HrcDumperInfo& /*info*/) {
  if (static_cast<int>(snippet) >= HDS_SNIPPET_COUNT || static_cast<int>(snippet) < 0) {
    internal_error("Unexpected node %d", static_cast<int>(snippet));
  }
}

// Writes to the stream manager's output, not to the dumper's own stream, and then reports invalid
// code. The debug dumper does not override it, so a comment must not be sent to that one.
void HrcDumper::dump_comment(const char* /*text*/) {
  StreamMgr_print_output(PellumEnv_get<StreamMgr>(environment(), ENV_STREAM_MANAGER), "TBI");
  PELLUM_INVALID_CODE("core/hrc/dumpers/HrcDumper");
}

void HrcDumper::dump_header(const char* /*text*/) {
  StreamMgr_print_output(PellumEnv_get<StreamMgr>(environment(), ENV_STREAM_MANAGER), "TBI");
  PELLUM_INVALID_CODE("core/hrc/dumpers/HrcDumper");
}

// The printer writes straight to the stream and bypasses print, so pending indentation has to go
// out first. Being virtual, this is also the hook through which dump_type's nodes reach the
// anonymizing subclass.
void HrcDumper::dump_node(Node* node) {
  indent();
  MasterPrinter_node_to_file(printer, out, node);
}

// Writes the indentation once per line, before the first text: level 2 with size 4 gives 8 spaces.
// A level of zero or below gives none.
void HrcDumper::indent() {
  if (!use_indentation || !at_line_start) return;
  for (int i = 0; i < indent_level * indent_size; ++i) std::fputc(' ', out);
  at_line_start = false;
}

void HrcDumper::nl() {
  std::fputc('\n', out);
  at_line_start = true;
}

// Line breaks must go through nl(): a newline inside the text would not set at_line_start, and the
// next line would lose its indentation.
void HrcDumper::print(const char* text) {
  indent();
  std::fputs(text, out);
}

void HrcDumper::internal_error(const char* fmt, int value) {
  std::fflush(out);
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(environment(), ENV_ERROR_MANAGER), fmt, value);
}

// The message is passed as an argument of "%s", so percent signs in it are printed as they stand.
// The flush first puts the partial dump in the file, up to the point of failure.
void HrcDumper::internal_error(const char* message) {
  std::fflush(out);
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(environment(), ENV_ERROR_MANAGER), "%s", message);
}

void HrcDumper::dump_type(Node* type) {
  const int kind = type == nullptr ? 0 : node_get_type(type);
  switch (kind) {
    case BOOLEAN:
    case TWODOTS:
      dump_node(type);
      return;
    case SCALAR: {
      NodeMgr* nm = PellumEnv_get<NodeMgr>(environment(), ENV_NODE_MGR);
      // The values print in the opposite of their stored order: a list held as c, b, a comes out
      // as {a, b, c}. The reversed list is a copy, freed after the loop.
      Node* values = NodeMgr_list_reverse_copy(nm, node_get_left(type));
      print("{");
      for (Node* it = values; it != nullptr; it = cdr(it)) {
        dump_node(car(it));
        if (cdr(it) != nullptr) print(", ");
      }
      print("}");
      NodeMgr_free_list(nm, values);
      return;
    }
    case UNSIGNED_WORD:
    case SIGNED_WORD:
      print(kind == UNSIGNED_WORD ? "unsigned word[" : "signed word[");
      dump_node(node_get_left(type));
      print("]");
      return;
    case INTEGER:
      print("integer");
      return;
    case REAL:
      print("real");
      return;
    case ARRAY_TYPE:
      print("array ");
      dump_node(node_get_left(type));
      print(" of ");
      dump_type(node_get_right(type));
      return;
    case WORDARRAY_TYPE:
      print("array word[");
      dump_node(node_get_left(type));
      print("]");
      print(" of ");
      dump_type(node_get_right(type));
      return;
    // Only the element type is stored, and in the left child, whereas the other two array kinds
    // keep it in the right one.
    case INTARRAY_TYPE:
      print("array integer of ");
      dump_type(node_get_left(type));
      return;
    case NFUNCTION_TYPE:
      // Argument types are joined in list order, without reversal: integer and real returning
      // integer print as "integer * real -> integer".
      for (Node* it = node_get_left(type); it != nullptr; it = cdr(it)) {
        dump_type(car(it));
        if (cdr(it) != nullptr) print(" * ");
      }
      print(" -> ");
      dump_type(node_get_right(type));
      return;
    default:
      internal_error("Type %d not supported by hrc emitter.\n", kind);
  }
}

// ---------------------------------------------------------------------------

void HrcDumper_destroy(HrcDumper* self) {
  check_self(self, "HrcDumper_destroy");
  Object_destroy(self, nullptr);
}

void HrcDumper_set_indentation(HrcDumper* self, bool use) {
  check_self(self, "HrcDumper_set_indentation");
  self->use_indentation = use;
}

void HrcDumper_set_use_mod_suffix(HrcDumper* self, bool use) {
  check_self(self, "HrcDumper_set_use_mod_suffix");
  self->use_mod_suffix = use;
}

// Takes effect at the next line start, since the level is read only there. Callers must pair it
// with HrcDumper_dec_indent, which has no lower bound.
void HrcDumper_inc_indent(HrcDumper* self) {
  check_self(self, "HrcDumper_inc_indent");
  ++self->indent_level;
}

void HrcDumper_dec_indent(HrcDumper* self) {
  check_self(self, "HrcDumper_dec_indent");
  --self->indent_level;
}

void HrcDumper_dump_snippet(HrcDumper* self, HrcDumperSnippet snippet, const HrcDumperInfo* info) {
  check_self(self, "HrcDumper_dump_snippet");
  if (info == nullptr) PELLUM_INVALID_CODE("HrcDumper_dump_snippet");
  self->dump_snippet(snippet, *info);
}
