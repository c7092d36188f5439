// The printer master: destination, column and indentation bookkeeping, and
// dispatch of nodes to its printers.
//
// Text is cut at line breaks; every line break written is followed by as
// many blanks as the column on top of the indentation stack, so nested
// layouts (the indented case printer) line up without knowing their depth.
// The string destination grows by the running average of the lengths that
// made it grow, plus one.
#include "checker/core/node/printers/MasterPrinter.h"

#include <cstdlib>
#include <cstring>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/nodeInt.h"

// Text flows through a loop between the master and its printers: print_node finds the walker for a
// node, that printer applies its hooks and its own print, and print sends children back through
// throw_print_node and text through print_string. Pieces of text end in write_piece, which picks
// buffer, callback or file from the stream type. Column, indentation stack and destination live in
// the master, so printers of different node types share one layout. The node_to_file and
// node_to_string calls set the destination first, then reset, print and flush. The buffer starts
// as one NUL, so it reads as an empty string before any write.
MasterPrinter::MasterPrinter(PellumEnv* env) : MasterNodeWalker(env), buffer_(1, '\0') {}

MasterPrinter::~MasterPrinter() = default;

FILE* MasterPrinter::output_file() const { return node_env_output_file(environment()); }
FILE* MasterPrinter::error_file() const { return node_env_error_file(environment()); }

// String and callback destinations have no file and give null, and a caller's file may itself be
// null, so users of this result test it before writing or flushing.
FILE* MasterPrinter::stream_file() const {
  switch (type_) {
  case STREAM_TYPE_DEFAULT:
  case STREAM_TYPE_STDOUT:
    return output_file();
  case STREAM_TYPE_STDERR:
    return error_file();
  case STREAM_TYPE_FILE:
    return file_;
  default:
    return nullptr;
  }
}

// The meaning of data depends on type: a FILE for a file, a function pointer for a callback,
// ignored otherwise. A file set earlier is not closed by switching away from it.
void MasterPrinter::set_stream_type(int type, void* data, void* arg) {
  switch (type) {
  case STREAM_TYPE_DEFAULT:
  case STREAM_TYPE_STDOUT:
  case STREAM_TYPE_STDERR:
    break;
  case STREAM_TYPE_STRING:
    // Text is dropped only when coming from another destination. Selecting the string again keeps
    // what was collected, so a caller that wants an empty string must also call reset_stream.
    if (type_ != STREAM_TYPE_STRING) {
      length_ = 0;
      buffer_[0] = '\0';
    }
    break;
  case STREAM_TYPE_FILE:
    file_ = static_cast<FILE*>(data);
    break;
  case STREAM_TYPE_FUNCTION:
    callback_ = reinterpret_cast<MasterPrinterCallback>(data);
    callback_arg_ = arg;
    break;
  default:
    node_internal_error(environment(), "MasterPrinter::set_stream_type: Invalid stream type\n");
  }
  type_ = type;
}

// The column is only recorded, no blanks are written for it. Clearing the stack also drops entries
// left by a print that failed between push_indent and pop_indent, which would otherwise shift
// later output.
void MasterPrinter::reset_stream(int column) {
  column_ = column < 0 ? 0 : column;
  indents_.clear();
  if (type_ == STREAM_TYPE_STRING) {
    length_ = 0;
    buffer_[0] = '\0';
  }
}

int MasterPrinter::flush_stream() {
  switch (type_) {
  case STREAM_TYPE_STDOUT:
  case STREAM_TYPE_STDERR:
  case STREAM_TYPE_FILE: {
    FILE* f = stream_file();
    return f != nullptr && std::fflush(f) == 0 ? 1 : 0;
  }
  default:
    return 1;
  }
}

// The environment's own output and error files are left open because others still use them;
// another file is closed here, so its owner must not close it again.
void MasterPrinter::close_stream() {
  if (type_ == STREAM_TYPE_STRING) {
    length_ = 0;
    buffer_[0] = '\0';
  } else if (type_ == STREAM_TYPE_FILE && file_ != nullptr && file_ != output_file() &&
             file_ != error_file()) {
    std::fclose(file_);
    file_ = nullptr;
  }
  type_ = STREAM_TYPE_DEFAULT;
}

int MasterPrinter::write_piece(const char* piece, size_t len) {
  if (len == 0) return 1;
  switch (type_) {
  case STREAM_TYPE_STRING: {
    const size_t needed = length_ + len;
    // Equality also grows the buffer, since the NUL needs a byte. From capacity 1, a 5-byte piece
    // gives 5 + 5/1 + 1 = 11; 6 more bytes make needed 11, the total 16 over 2 growths, and the
    // capacity 11 + 8 + 1 = 20.
    if (needed >= capacity_) {
      growth_total_ += needed;
      growth_count_ += 1;
      capacity_ = needed + growth_total_ / growth_count_ + 1;
      buffer_.resize(capacity_);
    }
    std::memcpy(buffer_.data() + length_, piece, len);
    length_ = needed;
    buffer_[length_] = '\0';
    return 1;
  }
  case STREAM_TYPE_FUNCTION: {
    // A piece may point into the middle of a longer text and has no NUL at its end, so the
    // callback gets a terminated copy.
    const std::string text(piece, len);
    return callback_ != nullptr && callback_(text.c_str(), callback_arg_) != 0 ? 1 : 0;
  }
  default: {
    FILE* f = stream_file();
    return f != nullptr && std::fwrite(piece, 1, len, f) != 0 ? 1 : 0;
  }
  }
}

// With 4 on top of the stack, "a\nb" is written as "a", a line break, four blanks and "b", leaving
// the column at 5. A failed write makes the result 0 but does not stop the loop, so the column
// stays in step with the text. Null text counts as success.
int MasterPrinter::print_string(const char* text) {
  if (text == nullptr) return 1;
  int ok = 1;
  const char* piece = text;
  for (;;) {
    const char* nl = std::strchr(piece, '\n');
    const size_t len = nl != nullptr ? static_cast<size_t>(nl - piece) : std::strlen(piece);
    if (write_piece(piece, len) == 0) ok = 0;
    column_ += static_cast<int>(len);
    if (nl == nullptr) break;
    const int indent = indents_.empty() ? 0 : indents_.back();
    if (write_piece("\n", 1) == 0) ok = 0;
    for (int i = 0; i < indent; ++i) {
      if (write_piece(" ", 1) == 0) ok = 0;
    }
    column_ = indent;
    piece = nl + 1;
  }
  return ok;
}

// A node that no walker handles is skipped and counts as success, so a missing printer leaves a
// gap in the text and no error result.
int MasterPrinter::print_node(Node* node, int precedence) {
  NodeWalker* walker = find_walker_for(node);
  if (walker == nullptr) return 1;
  auto* printer = dynamic_cast<PrinterBase*>(walker);
  if (printer == nullptr) return 1; // not a printer: nothing to print
  return printer->print_node(node, precedence);
}

void MasterPrinter::pop_indent() {
  // Popping an empty vector is undefined behaviour, so an unmatched pop must be caught before
  // pop_back.
  if (indents_.empty()) {
    node_internal_error(environment(), "printout failure: empty indentation stack!");
  }
  indents_.pop_back();
}

// ---------------------------------------------------------------------------

PrinterBase::PrinterBase(PellumEnv* env, const char* name, int low, int count, bool handles_null)
    : NodeWalker(env, name, low, count, handles_null) {}

int PrinterBase::print(Node*, int) {
  node_internal_error(environment(), "PrinterBase: Pure virtual method print_node not implemented\n");
}

// What gets printed is the node returned by the hooks, which need not be the one passed in.
int PrinterBase::print_node(Node* node, int precedence) {
  return print(apply_hooks(node), precedence);
}

// Node types of this printer skip the master's search but still get their hooks. Without a master,
// a foreign child prints nothing and returns 1, whereas print_string raises an argument error.
int PrinterBase::throw_print_node(Node* node, int precedence) {
  if (can_handle(node)) return print_node(node, precedence);
  MasterPrinter* master = master_printer();
  if (master == nullptr) return 1;
  return master->print_node(node, precedence);
}

int PrinterBase::print_string(const char* text) {
  MasterPrinter* master = master_printer();
  node_check_arg(master != nullptr, "PrinterBase_print_string", "printer (not registered)");
  return master->print_string(text);
}

// The cast is unchecked, so a printer may only be registered with a MasterPrinter. Null means not
// registered.
MasterPrinter* PrinterBase::master_printer() const {
  return static_cast<MasterPrinter*>(master());
}

// ---------------------------------------------------------------------------
// Public operations.

MasterPrinter* MasterPrinter_create(PellumEnv* env) { return new MasterPrinter(env); }

void MasterPrinter_destroy(MasterPrinter* master) {
  node_check_arg(master != nullptr, "MasterPrinter_destroy", "master");
  Object_destroy(master, nullptr);
}

void MasterPrinter_set_stream_type(MasterPrinter* master, int type, void* data, void* arg) {
  master->set_stream_type(type, data, arg);
}
int MasterPrinter_get_stream_type(const MasterPrinter* master) { return master->stream_type(); }
void MasterPrinter_reset_stream(MasterPrinter* master, int column) { master->reset_stream(column); }
int MasterPrinter_flush_stream(MasterPrinter* master) { return master->flush_stream(); }
void MasterPrinter_close_stream(MasterPrinter* master) { master->close_stream(); }
const char* MasterPrinter_get_streamed_string(const MasterPrinter* master) {
  return master->streamed_string();
}
int MasterPrinter_print_string(MasterPrinter* master, const char* text) {
  return master->print_string(text);
}
int MasterPrinter_print_node(MasterPrinter* master, Node* node) {
  node_check_arg(master != nullptr, "MasterPrinter_print_node", "master");
  return master->print_node(node, 0);
}

// The flush runs even after a failed print, and both must succeed. The master stays aimed at the
// file afterwards.
int MasterPrinter_node_to_file_at(MasterPrinter* master, FILE* file, Node* node, int column) {
  node_check_arg(master != nullptr, "MasterPrinter_node_to_file_at", "master");
  node_check_arg(file != nullptr, "MasterPrinter_node_to_file_at", "file");
  master->set_stream_type(STREAM_TYPE_FILE, file, nullptr);
  master->reset_stream(column);
  const int printed = master->print_node(node, 0);
  const int flushed = master->flush_stream();
  return printed != 0 && flushed != 0 ? 1 : 0;
}

int MasterPrinter_node_to_file(MasterPrinter* master, FILE* file, Node* node) {
  return MasterPrinter_node_to_file_at(master, file, node, 0);
}

char* MasterPrinter_node_to_string_at(MasterPrinter* master, Node* node, int column) {
  node_check_arg(master != nullptr, "MasterPrinter_node_to_string_at", "master");
  master->set_stream_type(STREAM_TYPE_STRING, nullptr, nullptr);
  // Needed even after the type is set, because a master already collecting a string would keep the
  // previous text.
  master->reset_stream(column);
  const int printed = master->print_node(node, 0);
  const int flushed = master->flush_stream();
  if (printed == 0 || flushed == 0) return nullptr;
  // The master's buffer is reused by the next print, so the caller gets a copy of its own.
  return strdup(master->streamed_string());
}

char* MasterPrinter_node_to_string(MasterPrinter* master, Node* node) {
  return MasterPrinter_node_to_string_at(master, node, 0);
}

// Pushes the current column: after "case" at column 0 it pushes 4, and following lines start with
// four blanks until the matching pop.
void MasterPrinter_push_indent(MasterPrinter* master) { master->push_indent(); }
void MasterPrinter_pop_indent(MasterPrinter* master) { master->pop_indent(); }

int PrinterBase_print_node(PrinterBase* printer, Node* node, int precedence) {
  return printer->print_node(node, precedence);
}
int PrinterBase_throw_print_node(PrinterBase* printer, Node* node, int precedence) {
  return printer->throw_print_node(node, precedence);
}
int PrinterBase_print_string(PrinterBase* printer, const char* text) {
  return printer->print_string(text);
}

namespace {

void print_with(PellumEnv* env, const char* key, Node* node) {
  node_check_arg(env != nullptr, "print_wff/print_sexp", "env");
  auto* master = PellumEnv_get<MasterPrinter>(env, key);
  node_check_arg(master != nullptr, "print_wff/print_sexp", "env (no printer master)");
  FILE* out = node_env_output_file(env);
  if (out == nullptr) return; // output released by a redirection in progress
  MasterPrinter_node_to_file(master, out, node);
}

} // namespace

void print_wff(PellumEnv* env, Node* node) { print_with(env, ENV_WFF_PRINTER, node); }
void print_sexp(PellumEnv* env, Node* node) { print_with(env, ENV_SEXP_PRINTER, node); }
