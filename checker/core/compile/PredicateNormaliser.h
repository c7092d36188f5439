// The predicate normaliser: rewrites an expression so that no non-boolean
// case expression stays inside a predicate. Operators applied to a case are
// pushed into its branches until the case sits at boolean level as a case
// over predicates; boolean operands of non-boolean operators are first turned
// into a case so they split the same way. Results are hash-consed and kept in
// a memo shared by every normaliser of the same symbol table.
#pragma once

#include <cstdio>

#include "checker/core/node/Node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/object.h"

class SymbTable;
class TypeChecker;

class PredicateNormaliser : public EnvObject {
 public:
  PredicateNormaliser(PellumEnv* env, SymbTable* table);
  void finalize(void* arg) override;

  hash_ptr memo = nullptr;            // owned by the symbol table
  TypeChecker* type_checker = nullptr;
  SymbTable* symb_table = nullptr;

 private:
  ~PredicateNormaliser() override = default;
};

PredicateNormaliser* PredicateNormaliser_create(SymbTable* table);
void PredicateNormaliser_destroy(PredicateNormaliser* self);

Node* PredicateNormaliser_normalise_expr(PredicateNormaliser* self, Node* expr);
Node* PredicateNormaliser_normalise_expr_keep_defines(PredicateNormaliser* self, Node* expr);
Node* PredicateNormaliser_normalise_specification(PredicateNormaliser* self, Node* expr);

// Adds the predicates of a normalised expression to *set (which may change
// identity as it grows).
void PredicateNormaliser_get_predicates_only(PredicateNormaliser* self, Set_t* set, Node* expr);
void PredicateNormaliser_print_predicates_only(PredicateNormaliser* self, std::FILE* stream,
                                               Node* expr);

Node* pred_norm_normalise(PredicateNormaliser* self, Node* expr, Node* context, bool expand);
Node* pred_norm_find_node(PredicateNormaliser* self, int type, Node* left, Node* right);
