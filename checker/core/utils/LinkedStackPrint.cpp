// Printing of a LinkedStack: each element from the top, through the caller's
// function or as a node through a master printer, one per line.
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/LinkedStack.h"

void LinkedStack_print(const LinkedStack* self, MasterPrinter* printer,
                       void (*print_fn)(std::FILE* file, void* element, void* arg),
                       std::FILE* file, void* arg) {
  for (LinkedStackIter it = LinkedStack_first(self); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    void* element = LinkedStackIter_element(it);
    if (print_fn != nullptr) {
      print_fn(file, element, arg);
    } else {
      MasterPrinter_node_to_file(printer, file, static_cast<Node*>(element));
    }
    std::fputc('\n', file);
  }
}
