// The base of the checker walkers plugged into a type checker: a node
// walker over a range of node types with two operations, the violation
// handler and the expression check. Other subsystems derive their own
// checkers from it and register them with the symbol table's type checker.
#pragma once

#include <cstdio>

#include "checker/core/node/NodeWalker.h"

class SymbType;
class TypeChecker;

class CheckerBase : public NodeWalker {
 public:
  CheckerBase(PellumEnv* env, const char* name, int low, int count);

  // Reports a violation; true when it is an error.
  virtual bool viol_handler(int kind, Node* expr);
  // The type of the expression in the context (context may be null).
  virtual SymbType* check_expression(Node* expr, Node* context);

  TypeChecker* type_checker() const;
  // Types an operand: by this walker when it covers the node, else by the
  // master.
  SymbType* check_operand(Node* expr, Node* context);

 protected:
  // Reports a violation on the expression in the context; true for an error.
  bool violation(int kind, Node* expr, Node* context);
  // The memoised type of the expression in the context; on a miss it is
  // typed by check_node with the node's line as the current line.
  SymbType* memoized_check(Node* expr, Node* context);
  // Types an expression that has no memoised type; key is its memo key.
  virtual SymbType* check_node(Node* expr, Node* context, Node* key);
};

CheckerBase* CheckerBase_create(PellumEnv* env, const char* name, int low, int count);
SymbType* CheckerBase_check_expr(CheckerBase* self, Node* expr, Node* context);
bool CheckerBase_viol_handler(CheckerBase* self, int kind, Node* expr);
// Prints the type of the expression in the context.
void check_base_print_type(CheckerBase* self, std::FILE* out, Node* expr, Node* context);
