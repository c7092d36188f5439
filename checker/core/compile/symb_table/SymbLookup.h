// Name resolution: turns a name as written in a module instance (identifier,
// dotted name, array element, self, formal parameter, constant) and its
// context into the fully qualified name under which the symbol table knows
// the symbol, and records which kinds of symbol the name can denote.
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"

class SymbTable;
class MasterPrinter;

class SymbLookup {
 public:
  bool resolved = false;
  bool is_var = false;
  bool is_define = false;
  bool is_array_define = false;
  bool is_variable_array = false;
  bool is_parameter = false;
  bool is_constant_plain = false;
  bool is_constant_qualified = false;
  bool is_function = false;
  Node* resolved_name = nullptr;
  Node* name = nullptr;
  Node* context = nullptr;
};

SymbLookup* SymbLookup_create();
void SymbLookup_destroy(SymbLookup* self);
Node* SymbLookup_resolve(SymbLookup* self, SymbTable* table, Node* name, Node* context);
Node* SymbLookup_get_resolved_name(const SymbLookup* self);
bool SymbLookup_is_undefined(const SymbLookup* self);
bool SymbLookup_is_defined(const SymbLookup* self);
bool SymbLookup_is_ambiguous(const SymbLookup* self);
bool SymbLookup_is_error(const SymbLookup* self);
bool SymbLookup_is_var(const SymbLookup* self);
bool SymbLookup_is_define(const SymbLookup* self);
bool SymbLookup_is_array_define(const SymbLookup* self);
bool SymbLookup_is_variable_array(const SymbLookup* self);
bool SymbLookup_is_parameter(const SymbLookup* self);
bool SymbLookup_is_function(const SymbLookup* self);
bool SymbLookup_is_constant(const SymbLookup* self);
// A fresh message (free() it) for an undefined or ambiguous name, else null.
char* SymbLookup_get_error_message(const SymbLookup* self, MasterPrinter* printer);
[[noreturn]] void SymbLookup_throw_error(const SymbLookup* self, PellumEnv* env);
void SymbLookup_print_error(const SymbLookup* self, MasterPrinter* printer, std::FILE* out);

// The compound-name qualification used by the resolution; null for a name
// that cannot be qualified.
Node* symb_lookup_resolve_compound(SymbTable* table, Node* name, Node* context);
