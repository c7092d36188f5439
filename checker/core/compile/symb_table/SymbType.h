// Symbol types and function signatures.
//
// A SymbType is one tagged record for the nineteen kinds of type of the
// language and of the checker. Declared variables own private records; the
// type checker hands out only memory-shared instances, one per distinct type,
// kept by the symbol-table package in the environment, so two expression
// types are equal exactly when their pointers are equal. A FunctionType is the
// signature of an uninterpreted function.
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"
#include "checker/core/utils/object.h"

class MasterPrinter;
class NodeMgr;
class NodeSeq;
class FunctionType;

enum SymbTypeTag : int {
  SYMB_TYPE_NONE = 0,
  SYMB_TYPE_STATEMENT = 1,
  SYMB_TYPE_BOOLEAN = 2,
  SYMB_TYPE_ENUM = 3,
  SYMB_TYPE_INTEGER = 4,
  SYMB_TYPE_REAL = 5,
  SYMB_TYPE_FUNCTION = 6,
  SYMB_TYPE_CONTINUOUS = 7,
  SYMB_TYPE_SIGNED_WORD = 8,
  SYMB_TYPE_UNSIGNED_WORD = 9,
  SYMB_TYPE_WORDARRAY = 10,
  SYMB_TYPE_ARRAY = 11,
  SYMB_TYPE_STRING = 12,
  SYMB_TYPE_SET_BOOL = 13,
  SYMB_TYPE_SET_INT = 14,
  SYMB_TYPE_SET_SYMB = 15,
  SYMB_TYPE_SET_INT_SYMB = 16,
  SYMB_TYPE_INTARRAY = 17,
  SYMB_TYPE_ERROR = 18,
};

// Kinds of an enumeration (the node type of its enumeration node).
enum SymbTypeEnumKind : int { ENUM_TYPE_PURE_INT = 0, ENUM_TYPE_PURE_SYMBOLIC = 1, ENUM_TYPE_INT_SYMBOLIC = 2 };

class SymbType : public EnvObject {
 public:
  SymbType(PellumEnv* env, int tag, void* body, bool shared)
      : EnvObject(env), tag(tag), body(body), shared(shared) {}
  void finalize(void* arg) override;

  int tag;
  void* body;
  bool shared;
};

// Creation and destruction. A private array record of any kind (ARRAY,
// WORDARRAY, INTARRAY) owns its element type and the cells of its body:
// SymbType_copy copies them, SymbType_destroy releases them.
SymbType* SymbType_create(PellumEnv* env, int tag, Node* body);
SymbType* SymbType_create_memory_sharing_type(PellumEnv* env, int tag, Node* body);
SymbType* SymbType_create_function(PellumEnv* env, FunctionType* signature);
SymbType* SymbType_create_array(SymbType* subtype, int lower, int upper);
SymbType* SymbType_create_memory_sharing_array(SymbType* subtype, int lower, int upper);
SymbType* SymbType_copy(const SymbType* self);
void SymbType_destroy(SymbType* self);
void SymbType_destroy_memory_sharing_type(SymbType* self);

// Queries.
int SymbType_get_tag(const SymbType* self);
bool SymbType_is_statement(const SymbType* self);
bool SymbType_is_boolean(const SymbType* self);
bool SymbType_is_enum(const SymbType* self);
bool SymbType_is_pure_int_enum(const SymbType* self);
bool SymbType_is_pure_symbolic_enum(const SymbType* self);
bool SymbType_is_int_symbolic_enum(const SymbType* self);
bool SymbType_is_single_value_enum(const SymbType* self);
bool SymbType_is_integer(const SymbType* self);
bool SymbType_is_real(const SymbType* self);
bool SymbType_is_continuous(const SymbType* self);
bool SymbType_is_infinite_precision(const SymbType* self);
bool SymbType_is_backward_compatible(const SymbType* self);
bool SymbType_is_signed_word(const SymbType* self);
bool SymbType_is_unsigned_word(const SymbType* self);
bool SymbType_is_unsigned_word_1(const SymbType* self);
bool SymbType_is_word(const SymbType* self);
bool SymbType_is_wordarray(const SymbType* self);
bool SymbType_is_array(const SymbType* self);
bool SymbType_is_string(const SymbType* self);
bool SymbType_is_set(const SymbType* self);
bool SymbType_is_intarray(const SymbType* self);
bool SymbType_is_function(const SymbType* self);
bool SymbType_is_error(const SymbType* self);
bool SymbType_is_memory_shared(const SymbType* self);
Node* SymbType_get_enum_type_values(const SymbType* self);
int SymbType_get_word_width(const SymbType* self);
int SymbType_get_line_number(const SymbType* self);
int SymbType_get_wordarray_awidth(const SymbType* self);
SymbType* SymbType_get_wordarray_subtype(const SymbType* self);
int SymbType_get_array_lower_bound(const SymbType* self);
int SymbType_get_array_upper_bound(const SymbType* self);
SymbType* SymbType_get_array_subtype(const SymbType* self);
SymbType* SymbType_get_intarray_subtype(const SymbType* self);
FunctionType* SymbType_get_function_type(const SymbType* self);

// Relations and conversions (results are memory-shared or the left operand).
bool SymbType_equals(const SymbType* a, const SymbType* b);
SymbType* SymbType_get_common_type(SymbType* a, SymbType* b);
SymbType* SymbType_convert_right_to_left(SymbType* left, SymbType* right);
SymbType* SymbType_get_greater(SymbType* a, SymbType* b);
SymbType* SymbType_make_set_type(SymbType* self);
SymbType* SymbType_make_from_set_type(SymbType* self);
SymbType* SymbType_make_memory_shared(const SymbType* self);
int SymbType_calculate_type_size(const SymbType* self);
// Word constants of an unsigned word type, 0 .. 2^w - 1 (fresh list cells).
Node* SymbType_generate_all_word_values(const SymbType* self);
Node* SymbType_to_node(const SymbType* self, NodeMgr* nodes);

// Printing.
void SymbType_print(const SymbType* self, MasterPrinter* printer, std::FILE* out);
// A fresh string, freed by the caller with free().
char* SymbType_sprint(const SymbType* self, MasterPrinter* printer);

// Function signatures.
class FunctionType {
 public:
  NodeSeq* args = nullptr;            // private SymbType copies
  SymbType* return_type = nullptr;    // private copy
  bool uninterpreted = true;
  void* body = nullptr;
  SymbType* representative = nullptr; // private copy or null
};

FunctionType* FunctionType_create(int num_args, SymbType** args, SymbType* return_type);
FunctionType* FunctionType_create_interpreted(int num_args, SymbType** args, SymbType* return_type,
                                              void* body);
NodeSeq* FunctionType_get_args(const FunctionType* self);
int FunctionType_get_args_num(const FunctionType* self);
SymbType* FunctionType_get_return_type(const FunctionType* self);
bool FunctionType_is_uninterpreted(const FunctionType* self);
void* FunctionType_get_body(const FunctionType* self);
SymbType* FunctionType_get_representative_type(const FunctionType* self);
bool FunctionType_equals(const FunctionType* a, const FunctionType* b);
FunctionType* FunctionType_copy(const FunctionType* self);
void FunctionType_destroy(FunctionType* self);
