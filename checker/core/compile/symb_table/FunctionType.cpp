// Signatures of uninterpreted functions: private copies of the argument and
// return types, and the representative argument type chosen at creation
// (a word argument wins; otherwise the first number argument; otherwise the
// last boolean seen while no number was met).
#include "checker/core/compile/symb_table/SymbType.h"

#include <vector>

#include "checker/core/utils/NodeSeq.h"

namespace {

bool is_number_type(const SymbType* t) {
  return SymbType_is_integer(t) || SymbType_is_real(t) || SymbType_is_continuous(t) ||
         SymbType_is_pure_int_enum(t);
}

// Shared by both constructors and by FunctionType_copy. The argument and return types are copied,
// so the caller keeps ownership of what it passed in.
FunctionType* make_signature(int num_args, SymbType** args, SymbType* return_type) {
  auto* self = new FunctionType();
  self->args = NodeSeq_create();
  // Stays -1 when no argument is a word, number or boolean, or when there are no arguments; the
  // representative is then null.
  int index = -1;
  bool word_seen = false;
  bool number_seen = false;
  for (int i = 0; i < num_args; ++i) {
    SymbType* t = args[i];
    // The sequence stores nodes, so each type pointer is wrapped as one and must be read back with
    // node_to_ptr.
    NodeSeq_append(self->args, node_from_ptr(SymbType_copy(t)));
    if (SymbType_is_word(t)) {
      index = i;
      word_seen = true;
    } else if (!word_seen && is_number_type(t)) {
      index = i;
      number_seen = true;
    } else if (!number_seen && SymbType_is_boolean(t)) {
      index = i;
    }
  }
  self->return_type = SymbType_copy(return_type);
  // A copy of its own, not a pointer into args, because FunctionType_destroy frees the
  // representative as well as every argument.
  self->representative = index < 0 ? nullptr : SymbType_copy(args[index]);
  return self;
}

}  // namespace

FunctionType* FunctionType_create(int num_args, SymbType** args, SymbType* return_type) {
  return make_signature(num_args, args, return_type);
}

// The body pointer is stored as given and FunctionType_destroy does not free it, so its owner must
// keep it alive while the signature is in use.
FunctionType* FunctionType_create_interpreted(int num_args, SymbType** args, SymbType* return_type,
                                              void* body) {
  FunctionType* self = make_signature(num_args, args, return_type);
  self->uninterpreted = false;
  self->body = body;
  return self;
}

// The sequence and the types returned by these getters still belong to the signature; callers must
// not destroy them or use them after FunctionType_destroy.
NodeSeq* FunctionType_get_args(const FunctionType* self) { return self->args; }
int FunctionType_get_args_num(const FunctionType* self) { return NodeSeq_get_length(self->args); }
SymbType* FunctionType_get_return_type(const FunctionType* self) { return self->return_type; }
bool FunctionType_is_uninterpreted(const FunctionType* self) { return self->uninterpreted; }
void* FunctionType_get_body(const FunctionType* self) { return self->body; }
// May be null, see make_signature.
SymbType* FunctionType_get_representative_type(const FunctionType* self) {
  return self->representative;
}

bool FunctionType_equals(const FunctionType* a, const FunctionType* b) {
  // The lengths must match before the loop below, which tests only the first iterator for its end
  // while advancing both. The representative is not compared, as it is derived from the arguments.
  if (FunctionType_get_args_num(a) != FunctionType_get_args_num(b)) return false;
  if (!SymbType_equals(a->return_type, b->return_type)) return false;
  NodeSeqIter ia = NodeSeq_get_first_iter(a->args);
  NodeSeqIter ib = NodeSeq_get_first_iter(b->args);
  for (; !NodeSeqIter_is_end(ia); ia = NodeSeqIter_get_next(ia), ib = NodeSeqIter_get_next(ib)) {
    auto* ta = node_to_ptr<SymbType>(NodeSeq_get_elem_at(a->args, ia));
    auto* tb = node_to_ptr<SymbType>(NodeSeq_get_elem_at(b->args, ib));
    if (!SymbType_equals(ta, tb)) return false;
  }
  return true;
}

FunctionType* FunctionType_copy(const FunctionType* self) {
  const int n = FunctionType_get_args_num(self);
  // Holds borrowed pointers in argument order; make_signature does the copying, so nothing in the
  // vector needs freeing.
  std::vector<SymbType*> args;
  args.reserve(n);
  for (NodeSeqIter it = NodeSeq_get_first_iter(self->args); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    args.push_back(node_to_ptr<SymbType>(NodeSeq_get_elem_at(self->args, it)));
  }
  return make_signature(n, args.data(), self->return_type);
}

void FunctionType_destroy(FunctionType* self) {
  if (self == nullptr) return;
  // The types go first, since the sequence holds them only as wrapped pointers and they could not
  // be reached once it is destroyed.
  for (NodeSeqIter it = NodeSeq_get_first_iter(self->args); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    SymbType_destroy(node_to_ptr<SymbType>(NodeSeq_get_elem_at(self->args, it)));
  }
  NodeSeq_destroy(self->args);
  SymbType_destroy(self->return_type);
  SymbType_destroy(self->representative);
  delete self;
}
