// Fault trees as the safety analyses hold them in memory.
//
// A FaultTree node is a basic event (a leaf standing for "variable = value")
// or a gate (AND, PAND, OR, NULL) over an ordered list of children. Texts are
// kept to 1023 characters. Nodes are never shared between trees and live as
// long as the environment that built them (they are never freed by the
// analyses; the arena below releases them at exit).
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class FaultTree;

enum FtType : unsigned {
  FT_NONE = 0,
  FT_BASIC = 1,
  FT_AND = 2,
  FT_PAND = 3,
  FT_OR = 4,
  FT_NULL = 5,
};

// An ordered list of nodes that never shrinks.
class FtList {
 public:
  std::vector<FaultTree*> items;
};

// A text of nodes, held once per distinct text for the process: the events
// of a large tree repeat a few descriptions, variables and values.
class FtText {
 public:
  FtText();  // the empty text
  FtText& operator=(const std::string& text);
  const char* c_str() const { return text_->c_str(); }
  bool operator==(const char* other) const { return *text_ == other; }
  // Equal texts are one held text.
  bool same(const FtText& other) const { return text_ == other.text_; }

 private:
  const std::string* text_;
};

// The fields that the walks over a tree of many cut sets read for every
// gate (its type, children, name, description and probability) share the
// node's first cache line; a node takes two lines, aligned.
class alignas(64) FaultTree {
 public:
  unsigned type = FT_NONE;
  unsigned short page_flag = 1;
  FtList* children = nullptr;
  std::string name;
  FtText description;
  double probability = -1.0;
  FtText variable;
  FtText value;
  PellumEnv* env = nullptr;
  // Layout positions; only ft_new_empty makes room for them.
  std::unique_ptr<std::vector<std::pair<int, int>>> coords;
  // Scratch of ft_order: the rank of a basic event's description among the
  // tree's descriptions.
  int order_rank = 0;
  // Scratch of the leaf walks: the number of the last walk that met the
  // node.
  unsigned long long walk_stamp = 0;
  // Scratch of the writers: the number of the last writing that met the
  // event, and where that writing keeps its text.
  unsigned long long write_stamp = 0;
  std::size_t write_slot = 0;
};

// Asks the processor for the line at p ahead of its use. The empty
// statement hides where p came from: without it the compiler drops a
// prefetch of an address it has just loaded from memory.
inline void ft_prefetch(const void* p) {
  asm volatile("" : "+r"(p));
  __builtin_prefetch(p);
}

// Asks ahead for what a walk over the list reads of the node at position
// i + 8 (its first line), of the child list of the one at i + 4 and of that
// list's items at i + 2. A long list of gates (the cut sets under the top
// event) is read in an order that has nothing to do with where its nodes
// lie, so without this nearly every read waits for memory.
inline void ft_prefetch_ahead(const std::vector<FaultTree*>& items, std::size_t i) {
  const std::size_t n = items.size();
  if (i + 8 < n) ft_prefetch(items[i + 8]);
  if (i + 4 < n) {
    if (const FtList* kids = items[i + 4]->children; kids != nullptr) ft_prefetch(kids);
  }
  if (i + 2 < n) {
    if (const FtList* kids = items[i + 2]->children; kids != nullptr && !kids->items.empty())
      ft_prefetch(kids->items.data());
  }
}

// ---- constructors ----
FaultTree* ft_create(PellumEnv* env, const char* name, const char* description,
                     const char* variable, const char* value, unsigned type, FtList* children);
FaultTree* ft_new_basic(PellumEnv* env, const char* name, const char* description,
                        const char* variable, const char* value);
FaultTree* ft_new_and(PellumEnv* env, const char* name, const char* description, FtList* children);
FaultTree* ft_new_or(PellumEnv* env, const char* name, const char* description, FtList* children);
FaultTree* ft_new_pand(PellumEnv* env, const char* name, const char* description, FtList* children);
FaultTree* ft_new_null(PellumEnv* env, const char* name, const char* description, FtList* children);
FaultTree* ft_new_true(PellumEnv* env);
FaultTree* ft_new_false(PellumEnv* env);
FaultTree* ft_new_empty(PellumEnv* env);

// ---- accessors ----
PellumEnv* ft_get_env(const FaultTree* t);
inline const char* ft_get_name(const FaultTree* t) { return t->name.c_str(); }
inline const char* ft_get_description(const FaultTree* t) { return t->description.c_str(); }
inline const char* ft_get_variable(const FaultTree* t) { return t->variable.c_str(); }
inline const char* ft_get_value(const FaultTree* t) { return t->value.c_str(); }
inline unsigned ft_get_type(const FaultTree* t) { return t->type; }
inline double ft_get_probability(const FaultTree* t) { return t->probability; }
unsigned short ft_get_page_flag(const FaultTree* t);
inline FtList* ft_get_children(const FaultTree* t) { return t->children; }
void ft_set_type(FaultTree* t, unsigned type);
inline void ft_set_probability(FaultTree* t, double p) { t->probability = p; }
void ft_set_page_flag(FaultTree* t, unsigned short flag);
void ft_set_children(FaultTree* t, FtList* children);
void ft_set_name(FaultTree* t, const char* name);
void ft_set_description(FaultTree* t, const char* text);
void ft_set_variable(FaultTree* t, const char* text);
void ft_set_value(FaultTree* t, const char* text);

inline bool ft_is_basic(const FaultTree* t) { return t->type == FT_BASIC; }
bool ft_is_basic_or_paged(const FaultTree* t);
bool ft_has_children(const FaultTree* t);
bool ft_is_true_event(const FaultTree* t);
bool ft_is_false_event(const FaultTree* t);
bool ft_is_true_tree(const FaultTree* t);
bool ft_is_false_tree(const FaultTree* t);

// ---- lists ----
FtList* ft_list_create();
void ft_list_append(FaultTree* element, FtList* list);
inline int ft_list_length(const FtList* list) { return static_cast<int>(list->items.size()); }
inline FaultTree* ft_list_get(const FtList* list, int index) {
  return list->items.at(static_cast<std::size_t>(index));
}
void ft_list_set(FtList* list, int index, FaultTree* element);
inline bool ft_list_is_empty(const FtList* list) { return list->items.empty(); }
int ft_list_append_all(const FtList* from, FtList* to);
void ft_add_child(FaultTree* node, FaultTree* child);
int ft_list_find_name(const FtList* list, const FaultTree* node);

// ---- trees ----
int ft_cmp(const FaultTree* a, const FaultTree* b);
void ft_order(FaultTree* tree);
FtList* ft_get_leaves(FaultTree* tree);
void ft_get_leaves_lowlevel(FaultTree* tree, FtList* list);
FaultTree* ft_find_by_name(FaultTree* tree, const char* name);
void ft_collect_paged(FaultTree* tree, FtList* list);
const char* ft_type2string(PellumEnv* env, unsigned type);

// ---- debugging printers (output stream) ----
void ft_print_node(const FaultTree* node);
void ft_print_tree_preorder_lowlevel(const FaultTree* node, int depth);
void ft_print_tree(const FaultTree* tree);
void ft_print_list(PellumEnv* env, const FtList* list);
