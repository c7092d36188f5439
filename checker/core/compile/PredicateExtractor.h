// The predicate extractor: collects the atomic predicates (relations between
// non-boolean terms) of boolean expressions over the flat model, with every
// non-boolean case expression pushed out of them, and groups the variables
// into clusters of variables linked through common predicates.
#pragma once

#include <cstdio>
#include <unordered_map>

#include "checker/core/node/Node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/object.h"

class SymbTable;
class TypeChecker;
class FlatHierarchy;

// Marks of the analysis of one boolean subexpression.
enum PredExtractMark : int {
  MARK_SET = 0,  // not a mark: the result is a set of values
  MARK_TRUE = 1,
  MARK_FALSE = 2,
  MARK_ANY = 3,
  MARK_GIVE_UP = 4,
};

// The result of analysing one subexpression: a mark or a value set.
struct PredExtractResult {
  int mark = MARK_SET;
  Set_t set = nullptr;  // meaningful when mark == MARK_SET (null: empty set)
};

class PredicateExtractor : public EnvObject {
 public:
  PredicateExtractor(PellumEnv* env, SymbTable* table, bool approximate);
  void finalize(void* arg) override;

  Set_t predicates = nullptr;
  Set_t new_predicates = nullptr;
  Set_t clusters = nullptr;  // elements are cluster sets of variables
  std::unordered_map<Node*, Set_t> cluster_of_var;
  std::unordered_map<Set*, Set_t> predicates_of_cluster;
  std::unordered_map<Node*, PredExtractResult> memo;
  Set_t word1_zero = nullptr;
  Set_t word1_one = nullptr;
  Set_t word1_both = nullptr;
  TypeChecker* type_checker = nullptr;
  SymbTable* symb_table = nullptr;
  bool approximate = false;

 private:
  ~PredicateExtractor() override = default;
};

PredicateExtractor* PredicateExtractor_create(SymbTable* table, bool approximate);
void PredicateExtractor_destroy(PredicateExtractor* self);
void PredicateExtractor_extract_from_expr(PredicateExtractor* self, Node* expr);
void PredicateExtractor_extract_from_hierarchy(PredicateExtractor* self, FlatHierarchy* hierarchy);
Set_t PredicateExtractor_get_predicates(PredicateExtractor* self);
Set_t PredicateExtractor_get_clusters(PredicateExtractor* self);
Set_t PredicateExtractor_get_cluster_of_var(PredicateExtractor* self, Node* var);
Set_t PredicateExtractor_get_predicates_of_cluster(PredicateExtractor* self, Set_t cluster);
void PredicateExtractor_print(PredicateExtractor* self, std::FILE* stream, bool print_predicates,
                              bool print_clusters);

PredExtractResult pred_extract_process_recur(PredicateExtractor* self, Node* expr, Node* context);
