// Printer masters and the printer base class.
//
// A MasterPrinter is a master walker that owns the destination of the text
// (output or error stream, a growing string, a given file or a callback) and
// the column and indentation bookkeeping: every line break it writes is
// followed by the column on top of its indentation stack. Its walkers are
// PrinterBase subclasses; each prints its own node types and throws the
// other children back to the master, so core and PSL subtrees interleave.
// Print operations return non-zero on success and 0 at the first failed write.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/node/NodeWalker.h"

class StreamMgr;

enum MasterPrinterStreamType : int {
  STREAM_TYPE_DEFAULT = 0, // the output file
  STREAM_TYPE_STDOUT = 1,  // the output file
  STREAM_TYPE_STDERR = 2,  // the error file
  STREAM_TYPE_STRING = 3,  // a growing string kept by the master
  STREAM_TYPE_FILE = 4,    // a file given by the caller
  STREAM_TYPE_FUNCTION = 5 // a callback (text, argument) -> non-zero on success
};

using MasterPrinterCallback = int (*)(const char* text, void* arg);

class MasterPrinter : public MasterNodeWalker {
public:
  explicit MasterPrinter(PellumEnv* env);
  ~MasterPrinter() override;

  void set_stream_type(int type, void* data, void* arg);
  int stream_type() const { return type_; }
  void reset_stream(int column);
  int flush_stream();
  void close_stream();
  const char* streamed_string() const { return buffer_.data(); }
  int print_string(const char* text);
  int print_node(Node* node, int precedence);
  void push_indent() { indents_.push_back(column_); }
  void pop_indent();
  int column() const { return column_; }

  // String buffer bookkeeping (observable for tests of the growth rule).
  size_t buffer_capacity() const { return capacity_; }
  size_t buffer_length() const { return length_; }

private:
  int write_piece(const char* piece, size_t len);
  FILE* output_file() const;
  FILE* error_file() const;
  FILE* stream_file() const;

  int type_ = STREAM_TYPE_DEFAULT;
  FILE* file_ = nullptr;
  MasterPrinterCallback callback_ = nullptr;
  void* callback_arg_ = nullptr;
  std::vector<int> indents_; // innermost last
  int column_ = 0;
  std::vector<char> buffer_; // always holds a terminating NUL at [length_]
  size_t capacity_ = 1;
  size_t length_ = 0;
  size_t growth_total_ = 0;
  size_t growth_count_ = 0;
};

class PrinterBase : public NodeWalker {
public:
  PrinterBase(PellumEnv* env, const char* name, int low, int count, bool handles_null);
  // The print operation proper: node at the context precedence.
  virtual int print(Node* node, int precedence);

  int print_node(Node* node, int precedence);       // hooks, then print
  int throw_print_node(Node* node, int precedence); // self or master
  int print_string(const char* text);
  MasterPrinter* master_printer() const;
};

MasterPrinter* MasterPrinter_create(PellumEnv* env);
void MasterPrinter_destroy(MasterPrinter* master);
void MasterPrinter_set_stream_type(MasterPrinter* master, int type, void* data, void* arg);
int MasterPrinter_get_stream_type(const MasterPrinter* master);
void MasterPrinter_reset_stream(MasterPrinter* master, int column);
int MasterPrinter_flush_stream(MasterPrinter* master);
void MasterPrinter_close_stream(MasterPrinter* master);
const char* MasterPrinter_get_streamed_string(const MasterPrinter* master);
int MasterPrinter_print_string(MasterPrinter* master, const char* text);
int MasterPrinter_print_node(MasterPrinter* master, Node* node);
int MasterPrinter_node_to_file_at(MasterPrinter* master, FILE* file, Node* node, int column);
int MasterPrinter_node_to_file(MasterPrinter* master, FILE* file, Node* node);
// A fresh copy of the text (release it with free()), or null on failure.
char* MasterPrinter_node_to_string_at(MasterPrinter* master, Node* node, int column);
char* MasterPrinter_node_to_string(MasterPrinter* master, Node* node);
void MasterPrinter_push_indent(MasterPrinter* master);
void MasterPrinter_pop_indent(MasterPrinter* master);

int PrinterBase_print_node(PrinterBase* printer, Node* node, int precedence);
int PrinterBase_throw_print_node(PrinterBase* printer, Node* node, int precedence);
int PrinterBase_print_string(PrinterBase* printer, const char* text);

// Print with the environment's "+(_wff_printer" resp. "+*_sexp_printer" to
// the output file.
void print_wff(PellumEnv* env, Node* node);
void print_sexp(PellumEnv* env, Node* node);

// The standard printers (walkers, not yet registered with any master).
PrinterBase* PrinterWffCore_create(PellumEnv* env, const char* name);
PrinterBase* PrinterIWffCore_create(PellumEnv* env, const char* name);
PrinterBase* PrinterSexpCore_create(PellumEnv* env, const char* name);
PrinterBase* PrinterPsl_create(PellumEnv* env, const char* name);
