// Symbol types: creation, classification of enumerations, structural
// equality, the implicit conversions and the common-type rule of the
// language, memory sharing, bit sizes, conversion to declaration nodes and
// printing. Function signatures live in FunctionType.cpp.
#include "checker/core/compile/symb_table/SymbType.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTablePkg.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/WordNumberMgr.h"

namespace {

constexpr const char* kSource = "core/compile/symb_table/SymbType";

// The highest address but one, written into a type's body just before deletion. It is neither null
// nor a plausible node, so a stale use can't pass for a type without a body.
void* const kInvalidBody = reinterpret_cast<void*>(~std::uintptr_t{0} - 1);

// Looks at the outermost node alone: a qualified name or an indexed element counts as a symbolic
// constant just as a plain atom does.
bool is_symbolic_constant_node(const Node* n) {
  const int t = node_get_type(n);
  return t == ATOM || t == DOT || t == ARRAY || t == BIT;
}

// Builds the enumeration node around a value list after classifying it.
Node* make_enum_node(PellumEnv* env, Node* values) {
  // The two flags record which kinds of value occur. An empty list sets neither and ends up as
  // pure symbolic.
  bool has_int = false;
  bool has_symb = false;
  for (Node* it = values; it != nullptr; it = cdr(it)) {
    Node* v = car(it);
    const int t = node_get_type(v);
    if (t == NUMBER) {
      has_int = true;
    } else if (is_symbolic_constant_node(v)) {
      has_symb = true;
    } else if (t == TRUEEXP || t == FALSEEXP) {
      // Boolean constants are refused as enumeration values; any other unexpected node gets the
      // whole list printed first, to show where it came from.
      PELLUM_INVALID_CODE(kSource);
    } else {
      auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
      StreamMgr_nprint_error(streams, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), "%N",
                             values);
      StreamMgr_print_error(streams, "\n\n");
      PELLUM_INVALID_CODE(kSource);
    }
  }
  // For example {1, 3} is pure integer, {a, b} pure symbolic and {1, a} integer-and-symbolic. The
  // kind becomes the type of the node, which the SymbType_is_..._enum queries read back.
  const int kind = has_int && has_symb ? ENUM_TYPE_INT_SYMBOLIC
                   : has_int           ? ENUM_TYPE_PURE_INT
                                       : ENUM_TYPE_PURE_SYMBOLIC;
  // A new node and not a hash-consed one, because finalize clears its left child and frees it; a
  // node shared between two types would be destroyed under the other.
  return NodeMgr_new_node(nodes_of(env), kind, values, nullptr);
}

// Valid for node bodies. A function type keeps a FunctionType in the same field and must go
// through SymbType_get_function_type.
Node* body_node(const SymbType* t) { return static_cast<Node*>(t->body); }

bool enum_values_equal(Node* a, Node* b);

// Compares two constants by structure, so equal names held in different nodes still match. Two
// null children are equal through the pointer test, one null child is a mismatch.
bool enum_value_equal(Node* a, Node* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  if (node_get_type(a) != node_get_type(b)) return false;
  if (node_get_type(a) == ATOM) {
    // The left child of an atom is a string pointer, not a node, so atoms have to be handled
    // before the recursion below.
    const char* ta = UString_get_text(node_to_ptr<UString>(node_get_left(a)));
    const char* tb = UString_get_text(node_to_ptr<UString>(node_get_left(b)));
    return std::strcmp(ta, tb) == 0;
  }
  // A number likewise holds a raw integer where other nodes have a child, so it must not reach the
  // recursion either.
  if (node_get_type(a) == NUMBER) return node_get_int(a) == node_get_int(b);
  return enum_value_equal(node_get_left(a), node_get_left(b)) &&
         enum_value_equal(node_get_right(a), node_get_right(b));
}

// Position matters: {a, b} and {b, a} are different. When one list is a prefix of the other, the
// loop stops with one pointer still set and the result is false.
bool enum_values_equal(Node* a, Node* b) {
  while (a != nullptr && b != nullptr) {
    if (!enum_value_equal(car(a), car(b))) return false;
    a = cdr(a);
    b = cdr(b);
  }
  return a == nullptr && b == nullptr;
}

// For an enumeration the caller passes the bare value list, which is wrapped here; passing an
// already wrapped node would fail the classification. For other tags the body is stored as given
// and must already have the layout the accessors expect.
SymbType* create_type(PellumEnv* env, int tag, Node* body, bool shared) {
  if (tag == SYMB_TYPE_ENUM) body = make_enum_node(env, body);
  return new SymbType(env, tag, body, shared);
}

// The body is (subtype . (lower . upper)) with the bounds as raw integers. Both cells are fresh,
// since both destruction paths free them one by one.
SymbType* create_array(SymbType* subtype, int lower, int upper, bool shared) {
  PellumEnv* env = subtype->environment();
  NodeMgr* nodes = nodes_of(env);
  Node* bounds = NodeMgr_new_node(nodes, CONS, node_from_int(lower), node_from_int(upper));
  Node* body = NodeMgr_new_node(nodes, CONS, node_from_ptr(subtype), bounds);
  return new SymbType(env, SYMB_TYPE_ARRAY, body, shared);
}

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle

void SymbType::finalize(void* /*arg*/) {
  // Makes SymbType_destroy harmless on a shared instance, so the owner of an array can destroy its
  // element type without asking who else uses it. SymbType_destroy_memory_sharing_type is the way
  // past this test.
  if (shared) return;
  NodeMgr* nodes = nodes_of(environment());
  switch (tag) {
    case SYMB_TYPE_ENUM: {
      Node* n = body_node(this);
      // The value list is detached and left alive: SymbType_copy gives the same list to the copy,
      // so another type may still be using it.
      node_set_left(n, nullptr);
      NodeMgr_free_node(nodes, n);
      break;
    }
    case SYMB_TYPE_FUNCTION:
      FunctionType_destroy(static_cast<FunctionType*>(body));
      break;
    case SYMB_TYPE_ARRAY: {
      Node* n = body_node(this);
      // An unshared array owns its element type, which goes first because it is reached through
      // the cell freed below. Two cells follow, the bounds and the body; the bounds themselves are
      // plain integers.
      SymbType_destroy(node_to_ptr<SymbType>(car(n)));
      NodeMgr_free_node(nodes, cdr(n));
      NodeMgr_free_node(nodes, n);
      break;
    }
    case SYMB_TYPE_WORDARRAY: {
      Node* n = body_node(this);
      // The element type sits on the right here, the width node on the left. The width node isn't
      // freed, as SymbType_copy passes it on to the copies.
      SymbType_destroy(node_to_ptr<SymbType>(cdr(n)));
      NodeMgr_free_node(nodes, n);
      break;
    }
    case SYMB_TYPE_INTARRAY: {
      Node* n = body_node(this);
      SymbType_destroy(node_to_ptr<SymbType>(car(n)));
      NodeMgr_free_node(nodes, n);
      break;
    }
    // Simple types have no body, and a word's width node is left to the node manager, so nothing
    // is released.
    default:
      break;
  }
  body = kInvalidBody;
  delete this;
}

// Creates an instance that belongs to the caller, to be ended with SymbType_destroy.
SymbType* SymbType_create(PellumEnv* env, int tag, Node* body) {
  return create_type(env, tag, body, false);
}

// Marks the instance as shared but doesn't register it in a memo. Code that wants the common
// instance should call the SymbTable_get_ functions, which do both.
SymbType* SymbType_create_memory_sharing_type(PellumEnv* env, int tag, Node* body) {
  return create_type(env, tag, body, true);
}

// The type takes over the signature and destroys it in finalize.
SymbType* SymbType_create_function(PellumEnv* env, FunctionType* signature) {
  return new SymbType(env, SYMB_TYPE_FUNCTION, signature, false);
}

// An unshared element type passes to the array and is destroyed with it, so it must not be placed
// in two arrays.
SymbType* SymbType_create_array(SymbType* subtype, int lower, int upper) {
  return create_array(subtype, lower, upper, false);
}

SymbType* SymbType_create_memory_sharing_array(SymbType* subtype, int lower, int upper) {
  return create_array(subtype, lower, upper, true);
}

// The result is unshared even when the source is shared, so the caller must destroy it. Element
// types and signatures are copied in depth, because each copy will destroy its own.
SymbType* SymbType_copy(const SymbType* self) {
  PellumEnv* env = self->environment();
  switch (self->tag) {
    case SYMB_TYPE_ARRAY:
      return SymbType_create_array(SymbType_copy(SymbType_get_array_subtype(self)),
                                   SymbType_get_array_lower_bound(self),
                                   SymbType_get_array_upper_bound(self));
    case SYMB_TYPE_FUNCTION:
      return SymbType_create_function(env, FunctionType_copy(SymbType_get_function_type(self)));
    case SYMB_TYPE_ENUM:
      // Passes the value list and not the body, since creation wraps it in a new node; both types
      // then point to one list.
      return SymbType_create(env, SYMB_TYPE_ENUM, SymbType_get_enum_type_values(self));
    case SYMB_TYPE_WORDARRAY:
      return SymbType_create(env, SYMB_TYPE_WORDARRAY,
                             NodeMgr_cons(nodes_of(env), car(body_node(self)),
                                          node_from_ptr(SymbType_copy(SymbType_get_wordarray_subtype(self)))));
    case SYMB_TYPE_INTARRAY:
      return SymbType_create(
          env, SYMB_TYPE_INTARRAY,
          NodeMgr_cons(nodes_of(env), node_from_ptr(SymbType_copy(SymbType_get_intarray_subtype(self))), nullptr));
    default:
      // The body pointer can be shared between copies here, as finalize releases nothing for these
      // tags.
      return new SymbType(env, self->tag, self->body, false);
  }
}

// Accepts null, and leaves a shared instance as it is.
void SymbType_destroy(SymbType* self) {
  if (self == nullptr) return;
  Object_destroy(self, nullptr);
}

// Ends a shared instance for good, so it is meant for package shutdown, when nobody holds the
// pointer any more. Unlike SymbType_destroy it needs a non-null argument.
void SymbType_destroy_memory_sharing_type(SymbType* self) {
  // A shared word or integer array's body is the hashed key of its memo,
  // and its element type is another shared instance: neither is its own.
  if (self->tag == SYMB_TYPE_WORDARRAY || self->tag == SYMB_TYPE_INTARRAY) {
    delete self;
    return;
  }
  if (self->tag == SYMB_TYPE_ARRAY) {
    // A shared array has its own two cells, separate from the memo key, so they are freed here.
    // Its element type is left to whichever memo or singleton slot holds it.
    NodeMgr* nodes = nodes_of(self->environment());
    Node* n = body_node(self);
    NodeMgr_free_node(nodes, cdr(n));
    NodeMgr_free_node(nodes, n);
    delete self;
    return;
  }
  // Clearing the flag lets finalize run past its first test; without this the call below would do
  // nothing and the instance would leak.
  self->shared = false;
  SymbType_destroy(self);
}

// ---------------------------------------------------------------------------
// Queries

int SymbType_get_tag(const SymbType* self) { return self->tag; }
bool SymbType_is_statement(const SymbType* self) { return self->tag == SYMB_TYPE_STATEMENT; }
bool SymbType_is_boolean(const SymbType* self) { return self->tag == SYMB_TYPE_BOOLEAN; }
bool SymbType_is_enum(const SymbType* self) { return self->tag == SYMB_TYPE_ENUM; }
// The kind was fixed by make_enum_node at creation, so these queries read one node type and don't
// walk the values.
bool SymbType_is_pure_int_enum(const SymbType* self) {
  return SymbType_is_enum(self) && node_get_type(body_node(self)) == ENUM_TYPE_PURE_INT;
}
bool SymbType_is_pure_symbolic_enum(const SymbType* self) {
  return SymbType_is_enum(self) && node_get_type(body_node(self)) == ENUM_TYPE_PURE_SYMBOLIC;
}
bool SymbType_is_int_symbolic_enum(const SymbType* self) {
  return SymbType_is_enum(self) && node_get_type(body_node(self)) == ENUM_TYPE_INT_SYMBOLIC;
}
// Counts the whole list, so the cost grows with the number of values.
bool SymbType_is_single_value_enum(const SymbType* self) {
  return SymbType_is_enum(self) && node_list_length(SymbType_get_enum_type_values(self)) == 1;
}
bool SymbType_is_integer(const SymbType* self) { return self->tag == SYMB_TYPE_INTEGER; }
bool SymbType_is_real(const SymbType* self) { return self->tag == SYMB_TYPE_REAL; }
bool SymbType_is_continuous(const SymbType* self) { return self->tag == SYMB_TYPE_CONTINUOUS; }
bool SymbType_is_infinite_precision(const SymbType* self) {
  return SymbType_is_integer(self) || SymbType_is_real(self) || SymbType_is_continuous(self);
}
// Booleans, enumerations of any kind and integers qualify; reals, words and arrays don't.
bool SymbType_is_backward_compatible(const SymbType* self) {
  return SymbType_is_boolean(self) || SymbType_is_enum(self) || SymbType_is_integer(self);
}
bool SymbType_is_signed_word(const SymbType* self) { return self->tag == SYMB_TYPE_SIGNED_WORD; }
bool SymbType_is_unsigned_word(const SymbType* self) {
  return self->tag == SYMB_TYPE_UNSIGNED_WORD;
}
// An unsigned word of width 1 remains a word: it has a different tag from boolean and
// SymbType_equals tells the two apart.
bool SymbType_is_unsigned_word_1(const SymbType* self) {
  return SymbType_is_unsigned_word(self) && SymbType_get_word_width(self) == 1;
}
bool SymbType_is_word(const SymbType* self) {
  return SymbType_is_signed_word(self) || SymbType_is_unsigned_word(self);
}
bool SymbType_is_wordarray(const SymbType* self) { return self->tag == SYMB_TYPE_WORDARRAY; }
bool SymbType_is_array(const SymbType* self) { return self->tag == SYMB_TYPE_ARRAY; }
bool SymbType_is_string(const SymbType* self) { return self->tag == SYMB_TYPE_STRING; }
// A range test: it holds as long as the set tags occupy one unbroken run from SYMB_TYPE_SET_BOOL
// to SYMB_TYPE_SET_INT_SYMB. A new tag placed inside that run would count as a set.
bool SymbType_is_set(const SymbType* self) {
  return self->tag >= SYMB_TYPE_SET_BOOL && self->tag <= SYMB_TYPE_SET_INT_SYMB;
}
bool SymbType_is_intarray(const SymbType* self) { return self->tag == SYMB_TYPE_INTARRAY; }
bool SymbType_is_function(const SymbType* self) { return self->tag == SYMB_TYPE_FUNCTION; }
bool SymbType_is_error(const SymbType* self) { return self->tag == SYMB_TYPE_ERROR; }
bool SymbType_is_memory_shared(const SymbType* self) { return self->shared; }

// The accessors from here on don't check the tag. Calling one on the wrong kind of type misreads
// its body, so test with the matching query first.
Node* SymbType_get_enum_type_values(const SymbType* self) {
  return node_get_left(body_node(self));
}
int SymbType_get_word_width(const SymbType* self) { return node_get_int(body_node(self)); }
int SymbType_get_line_number(const SymbType* self) {
  Node* n = body_node(self);
  // An enumeration's own node is made by this code, so the line is taken from its value list
  // instead. A missing body or an empty list gives 0.
  if (self->tag == SYMB_TYPE_ENUM) n = node_get_left(n);
  return n == nullptr ? 0 : node_get_lineno(n);
}
// The width of a word array is a NUMBER node and is read with node_get_int, whereas array bounds
// are integers packed into the pointers and need node_to_int.
int SymbType_get_wordarray_awidth(const SymbType* self) {
  return node_get_int(car(body_node(self)));
}
SymbType* SymbType_get_wordarray_subtype(const SymbType* self) {
  return node_to_ptr<SymbType>(cdr(body_node(self)));
}
// With the body (subtype . (lower . upper)), the lower bound is the left half of the inner cell
// and the upper bound the right half.
int SymbType_get_array_lower_bound(const SymbType* self) {
  return node_to_int(car(cdr(body_node(self))));
}
int SymbType_get_array_upper_bound(const SymbType* self) {
  return node_to_int(cdr(cdr(body_node(self))));
}
SymbType* SymbType_get_array_subtype(const SymbType* self) {
  return node_to_ptr<SymbType>(car(body_node(self)));
}
SymbType* SymbType_get_intarray_subtype(const SymbType* self) {
  return node_to_ptr<SymbType>(car(body_node(self)));
}
FunctionType* SymbType_get_function_type(const SymbType* self) {
  return static_cast<FunctionType*>(self->body);
}

// ---------------------------------------------------------------------------
// Relations

bool SymbType_equals(const SymbType* a, const SymbType* b) {
  // Nested arrays are compared by stepping both sides down to their element types and looping, so
  // an array 0..3 of words first compares the bounds, then the words.
  for (;;) {
    // Settles identical instances at once, including tags such as the sets that the switch doesn't
    // handle.
    if (a == b) return true;
    // Signed and unsigned words of one width differ here already, as do an integer and a pure
    // integer enumeration.
    if (a->tag != b->tag) return false;
    switch (a->tag) {
      case SYMB_TYPE_BOOLEAN:
      case SYMB_TYPE_INTEGER:
      case SYMB_TYPE_REAL:
      case SYMB_TYPE_CONTINUOUS:
      case SYMB_TYPE_STRING:
        // These types have no parameters, so equal tags are enough.
        return true;
      case SYMB_TYPE_ENUM:
        return enum_values_equal(SymbType_get_enum_type_values(a),
                                 SymbType_get_enum_type_values(b));
      case SYMB_TYPE_SIGNED_WORD:
      case SYMB_TYPE_UNSIGNED_WORD:
        return SymbType_get_word_width(a) == SymbType_get_word_width(b);
      case SYMB_TYPE_WORDARRAY:
        if (SymbType_get_wordarray_awidth(a) != SymbType_get_wordarray_awidth(b)) return false;
        a = SymbType_get_wordarray_subtype(a);
        b = SymbType_get_wordarray_subtype(b);
        continue;
      case SYMB_TYPE_ARRAY:
        if (SymbType_get_array_lower_bound(a) != SymbType_get_array_lower_bound(b) ||
            SymbType_get_array_upper_bound(a) != SymbType_get_array_upper_bound(b)) {
          return false;
        }
        a = SymbType_get_array_subtype(a);
        b = SymbType_get_array_subtype(b);
        continue;
      case SYMB_TYPE_INTARRAY:
        a = SymbType_get_intarray_subtype(a);
        b = SymbType_get_intarray_subtype(b);
        continue;
      case SYMB_TYPE_FUNCTION:
        return FunctionType_equals(SymbType_get_function_type(a), SymbType_get_function_type(b));
      // Two separate instances of a set, statement, no-type or error type end here as an internal
      // error; they are comparable as one shared instance.
      default:
        ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(a->environment(), ENV_ERROR_MANAGER),
                                "SymbType_equals: Unknown type combination.");
    }
  }
}

// Returns the type that right takes when converted implicitly towards left, or null if there is no
// such conversion. Direction matters: (real, integer) gives real, (integer, real) gives null. Pass
// shared types, since identity is tested by pointer and two separate but equal word types would
// give null.
SymbType* SymbType_convert_right_to_left(SymbType* left, SymbType* right) {
  if (left == right) return left;
  PellumEnv* env = left->environment();
  if (SymbType_is_real(left)) return SymbType_is_integer(right) ? left : nullptr;
  if (SymbType_is_int_symbolic_enum(left)) {
    // A pure integer enumeration on the right isn't accepted; SymbType_make_memory_shared has to
    // turn it into integer first.
    return SymbType_is_integer(right) || SymbType_is_pure_symbolic_enum(right) ? left : nullptr;
  }
  if (SymbType_is_continuous(left)) {
    return SymbType_is_integer(right) || SymbType_is_real(right) ? left : nullptr;
  }
  if (SymbType_is_array(left) || SymbType_is_array(right)) {
    // An array never converts to or from a scalar, and two arrays must agree exactly on both
    // bounds before their elements are considered.
    if (!SymbType_is_array(left) || !SymbType_is_array(right)) return nullptr;
    const int lo = SymbType_get_array_lower_bound(left);
    const int hi = SymbType_get_array_upper_bound(left);
    if (lo != SymbType_get_array_lower_bound(right) || hi != SymbType_get_array_upper_bound(right)) {
      return nullptr;
    }
    SymbType* sub = SymbType_convert_right_to_left(SymbType_get_array_subtype(left),
                                                   SymbType_get_array_subtype(right));
    // The converted element type is put back into the shared array of the same bounds, so the
    // result is again comparable by pointer.
    return sub == nullptr ? nullptr : SymbTable_get_array_type(sub, lo, hi);
  }
  // A pointer test: an integer-symbolic set type counts here as the environment's shared instance.
  // It accepts a set of any kind; the narrower set types accept nothing but themselves.
  if (left == SymbTable_get_integer_symbolic_set_type(env)) {
    return SymbType_is_set(right) ? left : nullptr;
  }
  // Booleans, words and the remaining types convert to themselves alone, through the identity test
  // at the top.
  return nullptr;
}

// Tries both directions and returns whichever operand can hold the other. Integer with a symbolic
// enumeration gives null, because neither covers the other, while SymbType_get_common_type finds a
// third type for that pair.
SymbType* SymbType_get_greater(SymbType* a, SymbType* b) {
  SymbType* r = SymbType_convert_right_to_left(a, b);
  return r != nullptr ? r : SymbType_convert_right_to_left(b, a);
}

// Finds a type that can hold both operands, which may be neither of them, or null. The rules are
// tried in order and expect shared instances.
SymbType* SymbType_get_common_type(SymbType* a, SymbType* b) {
  // Has to come first: integer with integer would otherwise satisfy the next rule and be widened
  // to real.
  if (a == b) return a;
  PellumEnv* env = a->environment();
  auto int_or_real = [](const SymbType* t) { return SymbType_is_integer(t) || SymbType_is_real(t); };
  if (int_or_real(a) && int_or_real(b)) return SymbTable_get_real_type(env);
  // Reached when at least one side is continuous, so integer or real paired with continuous widens
  // to continuous.
  if ((SymbType_is_continuous(a) && SymbType_is_infinite_precision(b)) ||
      (SymbType_is_continuous(b) && SymbType_is_infinite_precision(a))) {
    return SymbTable_get_continuous_type(env);
  }
  // Covers mixtures of integers and symbols: integer with a pure symbolic enumeration gives the
  // integer-and-symbolic one.
  auto int_or_symb = [](const SymbType* t) {
    return SymbType_is_integer(t) || SymbType_is_pure_symbolic_enum(t) ||
           SymbType_is_int_symbolic_enum(t);
  };
  if (int_or_symb(a) && int_or_symb(b)) return SymbTable_get_int_symbolic_enum_type(env);
  if (SymbType_is_array(a) || SymbType_is_array(b)) {
    if (!SymbType_is_array(a) || !SymbType_is_array(b)) return nullptr;
    const int lo = SymbType_get_array_lower_bound(a);
    const int hi = SymbType_get_array_upper_bound(a);
    if (lo != SymbType_get_array_lower_bound(b) || hi != SymbType_get_array_upper_bound(b)) {
      return nullptr;
    }
    // Works on the elements: array 0..1 of integer and array 0..1 of real share array 0..1 of
    // real. A pair of elements without a common type makes the arrays incompatible too.
    SymbType* sub =
        SymbType_get_common_type(SymbType_get_array_subtype(a), SymbType_get_array_subtype(b));
    return sub == nullptr ? nullptr : SymbTable_get_array_type(sub, lo, hi);
  }
  // One set operand is enough, so a boolean set with an integer set, or integer with a boolean
  // set, gives the widest set type.
  if (SymbType_is_set(a) || SymbType_is_set(b)) return SymbTable_get_integer_symbolic_set_type(env);
  return nullptr;
}

// Returns the shared set type whose members have this type. A set stays as it is, and types
// without a set form, such as reals, words and arrays, give null.
SymbType* SymbType_make_set_type(SymbType* self) {
  PellumEnv* env = self->environment();
  if (SymbType_is_boolean(self)) return SymbTable_get_boolean_set_type(env);
  if (SymbType_is_integer(self)) return SymbTable_get_integer_set_type(env);
  if (SymbType_is_pure_symbolic_enum(self)) return SymbTable_get_symbolic_set_type(env);
  if (SymbType_is_int_symbolic_enum(self)) return SymbTable_get_integer_symbolic_set_type(env);
  if (SymbType_is_set(self)) return self;
  return nullptr;
}

// The reverse of SymbType_make_set_type for the four set tags. A symbolic set leads back to the
// representative enumeration, not to particular constants, and a type that isn't a set is returned
// unchanged.
SymbType* SymbType_make_from_set_type(SymbType* self) {
  PellumEnv* env = self->environment();
  switch (self->tag) {
    case SYMB_TYPE_SET_BOOL: return SymbTable_get_boolean_type(env);
    case SYMB_TYPE_SET_INT: return SymbTable_get_integer_type(env);
    case SYMB_TYPE_SET_SYMB: return SymbTable_get_pure_symbolic_enum_type(env);
    case SYMB_TYPE_SET_INT_SYMB: return SymbTable_get_int_symbolic_enum_type(env);
    default: return self;
  }
}

// Maps a type to the shared instance that the conversion rules work on. Enumerations lose their
// values on the way, so {a, b} and {c} both become the one symbolic enumeration type.
SymbType* SymbType_make_memory_shared(const SymbType* self) {
  PellumEnv* env = self->environment();
  switch (self->tag) {
    case SYMB_TYPE_BOOLEAN: return SymbTable_get_boolean_type(env);
    case SYMB_TYPE_INTEGER: return SymbTable_get_integer_type(env);
    case SYMB_TYPE_REAL: return SymbTable_get_real_type(env);
    case SYMB_TYPE_CONTINUOUS: return SymbTable_get_continuous_type(env);
    case SYMB_TYPE_STRING: return SymbTable_get_string_type(env);
    case SYMB_TYPE_ENUM:
      // Integer enumerations become plain integer, not the shared pure integer enumeration, and so
      // take part in the integer rules: array 0..3 of {1, 2} becomes array 0..3 of integer.
      if (SymbType_is_pure_int_enum(self)) return SymbTable_get_integer_type(env);
      if (SymbType_is_pure_symbolic_enum(self)) return SymbTable_get_pure_symbolic_enum_type(env);
      return SymbTable_get_int_symbolic_enum_type(env);
    case SYMB_TYPE_SIGNED_WORD:
      return SymbTable_get_signed_word_type(env, SymbType_get_word_width(self));
    case SYMB_TYPE_UNSIGNED_WORD:
      return SymbTable_get_unsigned_word_type(env, SymbType_get_word_width(self));
    case SYMB_TYPE_WORDARRAY:
      // The element type is made shared before the look-up because the memo key contains its
      // address.
      return SymbTable_get_wordarray_type(
          env, SymbType_get_wordarray_awidth(self),
          SymbType_make_memory_shared(SymbType_get_wordarray_subtype(self)));
    case SYMB_TYPE_ARRAY:
      return SymbTable_get_array_type(SymbType_make_memory_shared(SymbType_get_array_subtype(self)),
                                      SymbType_get_array_lower_bound(self),
                                      SymbType_get_array_upper_bound(self));
    case SYMB_TYPE_INTARRAY:
      return SymbTable_get_intarray_type(
          env, SymbType_make_memory_shared(SymbType_get_intarray_subtype(self)));
    case SYMB_TYPE_FUNCTION:
      StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                            "Uninterpreted functions should be not converted to a memory shared "
                            "type");
      PELLUM_INVALID_CODE(kSource);
    // The tags not listed, sets among them, are rejected here even if the instance is already
    // shared.
    default:
      PELLUM_INVALID_CODE(kSource);
  }
}

// Number of bits needed to encode a value of a boolean, word or enumeration; other types have no
// finite size here and are refused.
int SymbType_calculate_type_size(const SymbType* self) {
  if (SymbType_is_boolean(self)) return 1;
  if (SymbType_is_word(self)) return SymbType_get_word_width(self);
  if (!SymbType_is_enum(self)) PELLUM_INVALID_CODE(kSource);
  const int n = node_list_length(SymbType_get_enum_type_values(self));
  // One value would come out as 0 bits in the loop below, so 1 is the minimum.
  if (n <= 1) return 1;
  int bits = 0;
  // Counts the binary digits of n - 1, the highest index: 4 values give 3, binary 11, so 2 bits; 5
  // values give 4, binary 100, so 3 bits.
  for (unsigned v = static_cast<unsigned>(n - 1); v != 0; v >>= 1) ++bits;
  return bits;
}

// The list has 2 to the power of the width entries, so this suits small widths. For width 2 it
// holds the values 0, 1, 2 and 3.
Node* SymbType_generate_all_word_values(const SymbType* self) {
  PellumEnv* env = self->environment();
  NodeMgr* nodes = nodes_of(env);
  auto* words = PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
  const int width = SymbType_get_word_width(self);
  Node* list = nullptr;
  // Built from the highest value down so the list reads in ascending order.
  const uint64_t count = width >= 64 ? 0 : (uint64_t{1} << width);
  // The test runs before the decrement: with a count of 4 the body sees 3, 2, 1, 0, and a count of
  // 0 never enters it.
  for (uint64_t v = count; v-- > 0;) {
    WordNumber* w = WordNumberMgr_integer_to_word_number(words, v, width);
    list = NodeMgr_cons(nodes, NodeMgr_find_node(nodes, NUMBER_UNSIGNED_WORD, node_from_ptr(w), nullptr),
                        list);
  }
  return list;
}

// Rebuilds the type as a declaration node, recursing into elements and signatures. The nodes are
// hash-consed, so converting equal simple types yields the same node, and callers must not free
// the result.
Node* SymbType_to_node(const SymbType* self, NodeMgr* nodes) {
  auto number = [nodes](int v) { return NodeMgr_find_node(nodes, NUMBER, node_from_int(v), nullptr); };
  switch (self->tag) {
    case SYMB_TYPE_BOOLEAN: return NodeMgr_find_node(nodes, BOOLEAN, nullptr, nullptr);
    case SYMB_TYPE_ENUM:
      // The type's own value list is put into the node without a copy, so it has to stay alive as
      // long as the node is used.
      return NodeMgr_find_node(nodes, SCALAR, SymbType_get_enum_type_values(self), nullptr);
    case SYMB_TYPE_INTEGER: return NodeMgr_find_node(nodes, INTEGER, nullptr, nullptr);
    case SYMB_TYPE_REAL: return NodeMgr_find_node(nodes, REAL, nullptr, nullptr);
    case SYMB_TYPE_CONTINUOUS: return NodeMgr_find_node(nodes, CONTINUOUS, nullptr, nullptr);
    case SYMB_TYPE_SIGNED_WORD:
      return NodeMgr_find_node(nodes, SIGNED_WORD, number(SymbType_get_word_width(self)), nullptr);
    case SYMB_TYPE_UNSIGNED_WORD:
      return NodeMgr_find_node(nodes, UNSIGNED_WORD, number(SymbType_get_word_width(self)), nullptr);
    case SYMB_TYPE_FUNCTION: {
      const FunctionType* sig = SymbType_get_function_type(self);
      Node* args = nullptr;
      NodeSeq* seq = FunctionType_get_args(sig);
      for (NodeSeqIter it = NodeSeq_get_first_iter(seq); !NodeSeqIter_is_end(it);
           it = NodeSeqIter_get_next(it)) {
        auto* t = node_to_ptr<SymbType>(NodeSeq_get_elem_at(seq, it));
        // Prepending collects the arguments backwards, which is why the list is reversed before it
        // goes into the node.
        args = NodeMgr_cons(nodes, SymbType_to_node(t, nodes), args);
      }
      args = node_list_reverse(args);
      return NodeMgr_find_node(nodes, NFUNCTION_TYPE, args,
                               SymbType_to_node(FunctionType_get_return_type(sig), nodes));
    }
    case SYMB_TYPE_WORDARRAY:
      return NodeMgr_find_node(nodes, WORDARRAY_TYPE, number(SymbType_get_wordarray_awidth(self)),
                               SymbType_to_node(SymbType_get_wordarray_subtype(self), nodes));
    case SYMB_TYPE_ARRAY:
      return NodeMgr_find_node(
          nodes, ARRAY_TYPE,
          NodeMgr_find_node(nodes, TWODOTS, number(SymbType_get_array_lower_bound(self)),
                            number(SymbType_get_array_upper_bound(self))),
          SymbType_to_node(SymbType_get_array_subtype(self), nodes));
    case SYMB_TYPE_INTARRAY:
      return NodeMgr_find_node(nodes, INTARRAY_TYPE,
                               SymbType_to_node(SymbType_get_intarray_subtype(self), nodes), nullptr);
    // These two have no declaration form; callers must be ready for null.
    case SYMB_TYPE_NONE:
    case SYMB_TYPE_ERROR:
      return nullptr;
    default:
      StreamMgr_print_error(PellumEnv_get<StreamMgr>(self->environment(), ENV_STREAM_MANAGER),
                            "Not implemented yet");
      PELLUM_INVALID_CODE(kSource);
  }
}

// ---------------------------------------------------------------------------
// Printing

namespace {

// Appends to one shared string, so nested types are written in place behind their prefix, as in
// "array 0..3 of unsigned word[8]".
void sprint_aux(const SymbType* self, MasterPrinter* printer, std::string& out) {
  switch (self->tag) {
    case SYMB_TYPE_NONE: out += "no-type"; return;
    case SYMB_TYPE_STATEMENT: out += "statement"; return;
    case SYMB_TYPE_BOOLEAN: out += "boolean"; return;
    case SYMB_TYPE_ENUM:
      // A shared enumeration prints the name of its class, because its list holds placeholders and
      // the nameless atom has no text to show.
      if (self->shared) {
        out += SymbType_is_pure_int_enum(self)        ? "integer-enum"
               : SymbType_is_pure_symbolic_enum(self) ? "symbolic-enum"
                                                      : "integer-and-symbolic-enum";
        return;
      }
      out += "{";
      for (Node* it = SymbType_get_enum_type_values(self); it != nullptr; it = cdr(it)) {
        // The converted text is owned by this wrapper and freed after each value. The null test
        // matters, as appending a null pointer to a std::string is undefined.
        const CString text(MasterPrinter_node_to_string(printer, car(it)));
        if (text != nullptr) out += text.get();
        if (cdr(it) != nullptr) out += ", ";
      }
      out += "}";
      return;
    case SYMB_TYPE_INTEGER: out += "integer"; return;
    case SYMB_TYPE_REAL: out += "real"; return;
    case SYMB_TYPE_FUNCTION: {
      const FunctionType* sig = SymbType_get_function_type(self);
      NodeSeq* seq = FunctionType_get_args(sig);
      bool first = true;
      for (NodeSeqIter it = NodeSeq_get_first_iter(seq); !NodeSeqIter_is_end(it);
           it = NodeSeqIter_get_next(it)) {
        // Arguments are joined with a star and followed by the result, for example "boolean *
        // integer -> real".
        if (!first) out += " * ";
        first = false;
        sprint_aux(node_to_ptr<SymbType>(NodeSeq_get_elem_at(seq, it)), printer, out);
      }
      out += " -> ";
      sprint_aux(FunctionType_get_return_type(sig), printer, out);
      return;
    }
    case SYMB_TYPE_CONTINUOUS: out += "continuous"; return;
    case SYMB_TYPE_SIGNED_WORD:
      out += "signed word[" + std::to_string(SymbType_get_word_width(self)) + "]";
      return;
    case SYMB_TYPE_UNSIGNED_WORD:
      out += "unsigned word[" + std::to_string(SymbType_get_word_width(self)) + "]";
      return;
    case SYMB_TYPE_WORDARRAY:
      out += "array word[" + std::to_string(SymbType_get_wordarray_awidth(self)) + "] of ";
      sprint_aux(SymbType_get_wordarray_subtype(self), printer, out);
      return;
    case SYMB_TYPE_ARRAY:
      out += "array " + std::to_string(SymbType_get_array_lower_bound(self)) + ".." +
             std::to_string(SymbType_get_array_upper_bound(self)) + " of ";
      sprint_aux(SymbType_get_array_subtype(self), printer, out);
      return;
    case SYMB_TYPE_STRING: out += "string"; return;
    case SYMB_TYPE_SET_BOOL: out += "boolean-set"; return;
    case SYMB_TYPE_SET_INT: out += "integer-set"; return;
    case SYMB_TYPE_SET_SYMB: out += "symbolic-set"; return;
    case SYMB_TYPE_SET_INT_SYMB: out += "integer-symbolic-set"; return;
    case SYMB_TYPE_INTARRAY:
      out += "array integer of ";
      sprint_aux(SymbType_get_intarray_subtype(self), printer, out);
      return;
    case SYMB_TYPE_ERROR: out += "error-type"; return;
    default: PELLUM_INVALID_CODE(kSource);
  }
}

}  // namespace

// The text is completed before anything is written, so a tag rejected in sprint_aux leaves no
// half-printed type in the output.
void SymbType_print(const SymbType* self, MasterPrinter* printer, std::FILE* out) {
  std::string text;
  sprint_aux(self, printer, text);
  std::fputs(text.c_str(), out);
}

// The string comes from strdup, so the caller has to release it with free.
char* SymbType_sprint(const SymbType* self, MasterPrinter* printer) {
  std::string text;
  sprint_aux(self, printer, text);
  return strdup(text.c_str());
}
