// The core wff printer: concrete SMV syntax of the core node types, with the
// operator precedences and parenthesisation of the language. The indented
// printer derives from it and lays case expressions out over lines.
#pragma once

#include "checker/core/node/printers/MasterPrinter.h"

class PrinterWffCore : public PrinterBase {
public:
  PrinterWffCore(PellumEnv* env, const char* name);
  int print(Node* node, int precedence) override;

protected:
  // Case and if-then-else (the indented printer overrides this).
  virtual int print_case(Node* node, int precedence);

  int str(const char* text) { return print_string(text); }
  int sub(Node* node, int precedence) { return throw_print_node(node, precedence); }

private:
  int print_infix(Node* node, const char* op, int p, bool parens);
  int print_prefix(Node* node, const char* op, int p, bool parens);
  int print_call(const char* open, Node* arg);
  int print_call2(const char* open, Node* a, const char* sep, Node* b);
  int print_bounded_ctl(Node* node, const char* op, int q);
  int print_word_bits(Node* node, int q);
  int print_number(int value, const char* format);
};
