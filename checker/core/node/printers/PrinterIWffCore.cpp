// The indented wff printer: the core wff syntax, with case and if-then-else
// expressions laid out as blocks whose branches line up in the column just
// after "case" and whose "esac" returns to the enclosing indentation.
#include "checker/core/node/printers/PrinterWffCore.h"

namespace {

class PrinterIWffCore : public PrinterWffCore {
public:
  PrinterIWffCore(PellumEnv* env, const char* name) : PrinterWffCore(env, name) {}

protected:
  int print_case(Node* node, int) override {
    MasterPrinter* master = master_printer();
    if (!str("case")) return 0;
    master->push_indent();
    if (!str("\n")) return 0;
    Node* rest = node;
    for (; rest != nullptr && (rest->type == CASE || rest->type == IFTHENELSE);
         rest = rest->right) {
      Node* branch = rest->left;
      if (!sub(branch->left, 0) || !str(" : ") || !sub(branch->right, 0) || !str(";\n")) {
        return 0;
      }
    }
    if (!node_is_failure(rest)) {
      if (!str("TRUE : ") || !sub(rest, 0) || !str(";")) return 0;
    }
    master->pop_indent();
    return str("\n") && str("esac");
  }
};

} // namespace

PrinterBase* PrinterIWffCore_create(PellumEnv* env, const char* name) {
  return new PrinterIWffCore(env, name);
}
