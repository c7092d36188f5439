// Fault-tree nodes, their child lists, the total order used to sort trees
// and the debugging printers.
//
// Nodes and lists are owned by one process-wide arena: the analyses never
// free a tree (a tree lives until the end of the command that built it, and
// the files written from it outlive the command), the arena returns the
// memory at exit.
#include "safety/core/sa/ft/FaultTree.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

namespace {

constexpr const char* kSource = "core/sa/ft/FaultTree";
constexpr std::size_t kTextMax = 1023;

// Objects allocated in blocks of many (a tree of thousands of cut sets has
// hundreds of thousands of events), never moved.
template <class T>
class Pool {
 public:
  T* make() {
    if (used_ == kBlock || blocks_.empty()) {
      blocks_.push_back(std::make_unique<T[]>(kBlock));
      used_ = 0;
    }
    return &blocks_.back()[used_++];
  }

 private:
  static constexpr std::size_t kBlock = 4096;
  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t used_ = 0;
};

struct Arena {
  Pool<FaultTree> nodes;
  Pool<FtList> lists;
};

Arena& arena() {
  static Arena a;
  return a;
}

// The interned texts (never freed: nodes live until exit).
const std::string* intern(const std::string& text) {
  static std::unordered_set<std::string>* texts = new std::unordered_set<std::string>();
  return &*texts->insert(text).first;
}

std::string cut(const char* text) {
  if (text == nullptr) return std::string();
  const std::size_t n = strnlen(text, kTextMax);
  return std::string(text, n);
}

FaultTree* alloc_node() {
  return arena().nodes.make();
}

bool valid_type(unsigned type) { return type >= FT_BASIC && type <= FT_NULL; }

StreamMgr* streams_of(const FaultTree* t) {
  return PellumEnv_get<StreamMgr>(t->env, ENV_STREAM_MANAGER);
}

}  // namespace

FtText::FtText() {
  static const std::string* empty = intern(std::string());
  text_ = empty;
}

FtText& FtText::operator=(const std::string& text) {
  text_ = intern(text);
  return *this;
}

FaultTree* ft_create(PellumEnv* env, const char* name, const char* description,
                     const char* variable, const char* value, unsigned type, FtList* children) {
  FaultTree* t = alloc_node();
  t->env = env;
  t->name = cut(name);
  // A new node's texts are empty: most gates have no other description,
  // variable or value, and a tree of many cut sets makes many gates.
  if (description != nullptr && *description != '\0') t->description = cut(description);
  if (variable != nullptr && *variable != '\0') t->variable = cut(variable);
  if (value != nullptr && *value != '\0') t->value = cut(value);
  t->type = type;
  t->probability = -1.0;
  t->page_flag = 1;
  t->children = children;
  return t;
}

FaultTree* ft_new_basic(PellumEnv* env, const char* name, const char* description,
                        const char* variable, const char* value) {
  return ft_create(env, name, description, variable, value, FT_BASIC, nullptr);
}
FaultTree* ft_new_and(PellumEnv* env, const char* name, const char* description, FtList* children) {
  return ft_create(env, name, description, "", "", FT_AND, children);
}
FaultTree* ft_new_or(PellumEnv* env, const char* name, const char* description, FtList* children) {
  return ft_create(env, name, description, "", "", FT_OR, children);
}
FaultTree* ft_new_pand(PellumEnv* env, const char* name, const char* description, FtList* children) {
  return ft_create(env, name, description, "", "", FT_PAND, children);
}
FaultTree* ft_new_null(PellumEnv* env, const char* name, const char* description, FtList* children) {
  return ft_create(env, name, description, "", "", FT_NULL, children);
}
FaultTree* ft_new_true(PellumEnv* env) { return ft_new_basic(env, "true", "true", "true", "true"); }
FaultTree* ft_new_false(PellumEnv* env) {
  return ft_new_basic(env, "false", "false", "false", "false");
}
FaultTree* ft_new_empty(PellumEnv* env) {
  FaultTree* t = alloc_node();
  t->env = env;
  t->type = FT_NONE;
  t->page_flag = 0;
  t->coords = std::make_unique<std::vector<std::pair<int, int>>>(200, std::make_pair(0, 0));
  return t;
}

PellumEnv* ft_get_env(const FaultTree* t) { return t->env; }
unsigned short ft_get_page_flag(const FaultTree* t) { return t->page_flag; }
void ft_set_type(FaultTree* t, unsigned type) { t->type = type; }
void ft_set_page_flag(FaultTree* t, unsigned short flag) { t->page_flag = flag; }
void ft_set_children(FaultTree* t, FtList* children) { t->children = children; }
void ft_set_name(FaultTree* t, const char* name) { t->name = cut(name); }
void ft_set_description(FaultTree* t, const char* text) { t->description = cut(text); }
void ft_set_variable(FaultTree* t, const char* text) { t->variable = cut(text); }
void ft_set_value(FaultTree* t, const char* text) { t->value = cut(text); }

bool ft_is_basic_or_paged(const FaultTree* t) { return t->type == FT_BASIC || t->page_flag == 2; }
bool ft_has_children(const FaultTree* t) {
  return t->children != nullptr && !ft_list_is_empty(t->children);
}
bool ft_is_true_event(const FaultTree* t) {
  return t->type == FT_BASIC && t->name == "true" && t->description == "true";
}
bool ft_is_false_event(const FaultTree* t) {
  return t->type == FT_BASIC && t->name == "false" && t->description == "false";
}
bool ft_is_true_tree(const FaultTree* t) {
  return t->type == FT_NULL && t->children != nullptr && ft_list_length(t->children) == 1 &&
         ft_is_true_event(ft_list_get(t->children, 0));
}
bool ft_is_false_tree(const FaultTree* t) {
  return t->type == FT_NULL && t->children != nullptr && ft_list_length(t->children) == 1 &&
         ft_is_false_event(ft_list_get(t->children, 0));
}

FtList* ft_list_create() {
  return arena().lists.make();
}
void ft_list_append(FaultTree* element, FtList* list) { list->items.push_back(element); }
void ft_list_set(FtList* list, int index, FaultTree* element) {
  list->items.at(static_cast<std::size_t>(index)) = element;
}
int ft_list_append_all(const FtList* from, FtList* to) {
  const int n = ft_list_length(from);
  for (int i = 0; i < n; ++i) to->items.push_back(from->items[static_cast<std::size_t>(i)]);
  return n;
}
void ft_add_child(FaultTree* node, FaultTree* child) {
  if (node->children == nullptr) node->children = ft_list_create();
  ft_list_append(child, node->children);
}
int ft_list_find_name(const FtList* list, const FaultTree* node) {
  for (std::size_t i = 0; i < list->items.size(); ++i) {
    if (list->items[i]->name == node->name) return static_cast<int>(i);
  }
  return -1;
}

int ft_cmp(const FaultTree* a, const FaultTree* b) {
  if (!valid_type(a->type) || !valid_type(b->type)) PELLUM_INVALID_CODE(kSource);
  if (a->type < b->type) return -1;
  if (a->type > b->type) return 1;
  if (a->type == FT_BASIC) {
    if (a->description.same(b->description)) return 0;
    const int c = std::strcmp(a->description.c_str(), b->description.c_str());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  const int na = a->children == nullptr ? 0 : ft_list_length(a->children);
  const int nb = b->children == nullptr ? 0 : ft_list_length(b->children);
  if (na != nb) return na < nb ? -1 : 1;
  for (int i = 0; i < na; ++i) {
    const FaultTree* x = a->children->items[static_cast<std::size_t>(i)];
    const FaultTree* y = b->children->items[static_cast<std::size_t>(i)];
    if (x == y) continue;  // a shared event
    const int c = ft_cmp(x, y);
    if (c != 0) return c;
  }
  return 0;
}

namespace {

// ft_cmp with basic events compared by the ranks ft_order gave their
// descriptions (the same order: ranks follow the descriptions' order, equal
// texts have equal ranks).
int ranked_cmp(const FaultTree* a, const FaultTree* b) {
  if (!valid_type(a->type) || !valid_type(b->type)) PELLUM_INVALID_CODE(kSource);
  if (a->type != b->type) return a->type < b->type ? -1 : 1;
  if (a->type == FT_BASIC) return a->order_rank == b->order_rank ? 0 : (a->order_rank < b->order_rank ? -1 : 1);
  const int na = a->children == nullptr ? 0 : ft_list_length(a->children);
  const int nb = b->children == nullptr ? 0 : ft_list_length(b->children);
  if (na != nb) return na < nb ? -1 : 1;
  for (int i = 0; i < na; ++i) {
    const FaultTree* x = a->children->items[static_cast<std::size_t>(i)];
    const FaultTree* y = b->children->items[static_cast<std::size_t>(i)];
    if (x == y) continue;  // a shared event
    if (x->type == FT_BASIC && y->type == FT_BASIC) {
      if (x->order_rank != y->order_rank) return x->order_rank < y->order_rank ? -1 : 1;
      continue;
    }
    const int c = ranked_cmp(x, y);
    if (c != 0) return c;
  }
  return 0;
}

// The arrangement that sorting by repeated selection gives (for i from 0,
// the first least element of positions i.. is swapped into position i),
// computed with O(n log n) comparisons: the elements are ranked by a
// stable sort into classes of equal elements, then the swaps are replayed
// with the positions of each class in a min-heap (one slice of a shared
// array per class). Equal elements end up as the swaps leave them, not in
// their first order; without equal elements the arrangement is the sorted
// order.
void selection_order(std::vector<FaultTree*>& items) {
  const std::size_t n = items.size();
  if (n < 2) return;
  const bool events = std::all_of(items.begin(), items.end(), [](const FaultTree* t) { return t->type == FT_BASIC; });
  if (n <= 16) {  // few enough to sort literally, without allocating
    for (std::size_t i = 0; i + 1 < n; ++i) {
      std::size_t m = i;
      for (std::size_t j = i + 1; j < n; ++j)
        if (events ? items[j]->order_rank < items[m]->order_rank : ranked_cmp(items[j], items[m]) < 0) m = j;
      std::swap(items[i], items[m]);
    }
    return;
  }
  thread_local std::vector<std::size_t> ranked;
  ranked.resize(n);
  thread_local std::vector<std::pair<int, std::size_t>> keyed;  // events: (rank, position)
  if (events) {
    // The stable order of events is that of (rank, position).
    keyed.resize(n);
    for (std::size_t i = 0; i < n; ++i) keyed[i] = {items[i]->order_rank, i};
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t r = 0; r < n; ++r) ranked[r] = keyed[r].second;
  }
  // Events and gates over events only (the cut sets under the top) compare
  // as their keys: type, then an event's rank or a gate's number of
  // children and their ranks, laid out side by side (walking the children of both for every comparison was
  // most of ordering tens of thousands of cut sets).
  const bool gates_of_events = !events && std::all_of(items.begin(), items.end(), [](const FaultTree* t) {
    return t->type == FT_BASIC || t->children == nullptr ||
           std::all_of(t->children->items.begin(), t->children->items.end(),
                       [](const FaultTree* c) { return c->type == FT_BASIC; });
  });
  thread_local std::vector<int> keys;
  thread_local std::vector<std::size_t> key_at;  // item i's key: keys[key_at[i], key_at[i + 1])
  auto key_of = [&](std::size_t i) {
    return std::span<const int>(keys.data() + key_at[i], key_at[i + 1] - key_at[i]);
  };
  if (gates_of_events) {
    keys.clear();
    key_at.assign(1, 0);
    for (const FaultTree* t : items) {
      keys.push_back(static_cast<int>(t->type));
      if (t->type == FT_BASIC) {  // an event among the gates: its type, then its rank
        keys.push_back(t->order_rank);
        key_at.push_back(keys.size());
        continue;
      }
      const std::size_t kids = t->children == nullptr ? 0 : t->children->items.size();
      keys.push_back(static_cast<int>(kids));
      for (std::size_t c = 0; c < kids; ++c) keys.push_back(t->children->items[c]->order_rank);
      key_at.push_back(keys.size());
    }
    // The first entries of each key, each plus one (so that a key that
    // ends compares below any entry), packed into a word in fields of one
    // width, highest first: words compare as those entries do, and only
    // keys equal in theirs are compared whole.
    int widest = 0, least = 0;
    for (int k : keys) {
      widest = std::max(widest, k);
      least = std::min(least, k);
    }
    const int width = std::bit_width(static_cast<unsigned>(widest) + 1u);
    const std::size_t fields = least < 0 ? 0 : static_cast<std::size_t>(64 / width);
    thread_local std::vector<std::uint64_t> packed;
    packed.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      const auto key = key_of(i);
      std::uint64_t word = 0;
      for (std::size_t j = 0; j < fields; ++j) {
        const std::uint64_t entry = j < key.size() ? static_cast<std::uint64_t>(key[j]) + 1 : 0;
        word = (word << width) | entry;
      }
      packed[i] = fields == 0 ? 0 : word << (64 - static_cast<int>(fields) * width);
    }
    for (std::size_t i = 0; i < n; ++i) ranked[i] = i;
    std::stable_sort(ranked.begin(), ranked.end(), [&](std::size_t a, std::size_t b) {
      if (packed[a] != packed[b]) return packed[a] < packed[b];
      const auto x = key_of(a), y = key_of(b);
      return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
    });
  } else if (!events) {
    for (std::size_t i = 0; i < n; ++i) ranked[i] = i;
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&](std::size_t a, std::size_t b) { return ranked_cmp(items[a], items[b]) < 0; });
  }
  thread_local std::vector<std::size_t> class_of;
  class_of.resize(n);
  std::vector<std::size_t> start{0};  // class c's heap is heap[start[c], start[c] + size[c])
  for (std::size_t r = 0; r < n; ++r) {
    bool same = false;
    if (r > 0 && events) {
      same = keyed[r - 1].first == keyed[r].first;
    } else if (r > 0 && gates_of_events) {
      const auto x = key_of(ranked[r - 1]), y = key_of(ranked[r]);
      same = std::equal(x.begin(), x.end(), y.begin(), y.end());
    } else if (r > 0) {
      same = ranked_cmp(items[ranked[r - 1]], items[ranked[r]]) == 0;
    }
    if (r > 0 && !same) start.push_back(r);
    class_of[ranked[r]] = start.size() - 1;
  }
  const std::size_t classes = start.size();
  if (classes == n) {  // no two equal: the sorted order
    std::vector<FaultTree*> sorted(n);
    for (std::size_t r = 0; r < n; ++r) sorted[r] = items[ranked[r]];
    items.swap(sorted);
    return;
  }
  std::vector<std::size_t> size(classes, 0), heap(n);
  for (std::size_t i = 0; i < n; ++i) {  // increasing positions: each slice is already a heap
    const std::size_t c = class_of[i];
    heap[start[c] + size[c]++] = i;
  }
  // Puts `value` at the top of class c's heap and sifts it down.
  auto replace_top = [&](std::size_t c, std::size_t value) {
    std::size_t* h = heap.data() + start[c];
    const std::size_t count = size[c];
    std::size_t k = 0;
    for (;;) {
      std::size_t child = 2 * k + 1;
      if (child >= count) break;
      if (child + 1 < count && h[child + 1] < h[child]) ++child;
      if (h[child] >= value) break;
      h[k] = h[child];
      k = child;
    }
    h[k] = value;
  };
  std::vector<std::size_t> at(n);  // position -> original index
  for (std::size_t i = 0; i < n; ++i) at[i] = i;
  std::size_t least = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    while (size[least] == 0) ++least;
    const std::size_t m = heap[start[least]];
    const std::size_t last = heap[start[least] + --size[least]];
    if (size[least] > 0) replace_top(least, last);
    if (m == i) continue;
    // The element at i is of a later class, and i is the least position
    // of that class (every smaller position is placed).
    const std::size_t displaced = at[i];
    replace_top(class_of[displaced], m);
    at[i] = at[m];
    at[m] = displaced;
  }
  std::vector<FaultTree*> sorted(n);
  for (std::size_t i = 0; i < n; ++i) sorted[i] = items[at[i]];
  items.swap(sorted);
}

void order_tree(FaultTree* tree) {
  if (!valid_type(tree->type)) PELLUM_INVALID_CODE(kSource);
  if (tree->type == FT_BASIC || tree->children == nullptr) return;
  std::vector<FaultTree*>& kids = tree->children->items;
  for (FaultTree* kid : kids) order_tree(kid);
  if (tree->type == FT_PAND) return;  // the order of a priority gate is its meaning
  selection_order(kids);
}

// Ranks the descriptions of the tree's basic events. The events are found
// by two walks (shared nodes are met again, as the ordering itself meets
// them): the first marks them, the second takes each marked one once.
void rank_events(FaultTree* tree) {
  constexpr int kMarked = -1;
  std::vector<FaultTree*> stack{tree}, events;
  for (int walk = 0; walk < 2; ++walk) {
    stack.assign(1, tree);
    while (!stack.empty()) {
      FaultTree* t = stack.back();
      stack.pop_back();
      if (t->type == FT_BASIC) {
        if (walk == 0) {
          t->order_rank = kMarked;
        } else if (t->order_rank == kMarked) {
          t->order_rank = 0;
          events.push_back(t);
        }
      } else if (t->children != nullptr) {
        for (FaultTree* kid : t->children->items) stack.push_back(kid);
      }
    }
  }
  std::sort(events.begin(), events.end(), [](const FaultTree* a, const FaultTree* b) {
    return !a->description.same(b->description) && std::strcmp(a->description.c_str(), b->description.c_str()) < 0;
  });
  int r = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i > 0 && std::strcmp(events[i - 1]->description.c_str(), events[i]->description.c_str()) != 0) ++r;
    events[i]->order_rank = r;
  }
}

}  // namespace

void ft_order(FaultTree* tree) {
  if (!valid_type(tree->type)) PELLUM_INVALID_CODE(kSource);
  rank_events(tree);
  order_tree(tree);
}

namespace {

// The walk of ft_get_leaves_lowlevel with the names already listed kept in
// a hash set (a tree of thousands of cut sets repeats its events), and the
// event nodes met marked with the walk's number (they are shared, so most
// visits stop there without hashing a name).
void collect_leaves(FaultTree* tree, FtList* list, std::unordered_set<std::string>* names,
                    unsigned long long walk) {
  if (!valid_type(tree->type)) PELLUM_INVALID_CODE(kSource);
  if (tree->type == FT_BASIC) {
    if (tree->walk_stamp == walk) return;
    tree->walk_stamp = walk;
    if (names->insert(tree->name).second) ft_list_append(tree, list);
    return;
  }
  if (tree->children == nullptr) return;
  const std::vector<FaultTree*>& kids = tree->children->items;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    ft_prefetch_ahead(kids, i);
    collect_leaves(kids[i], list, names, walk);
  }
}

}  // namespace

void ft_get_leaves_lowlevel(FaultTree* tree, FtList* list) {
  static std::atomic<unsigned long long> walks{0};  // 64 bits: never wraps
  const unsigned long long walk = ++walks;
  std::unordered_set<std::string> names;
  for (FaultTree* t : list->items) names.insert(t->name);
  collect_leaves(tree, list, &names, walk);
}

FtList* ft_get_leaves(FaultTree* tree) {
  FtList* list = ft_list_create();
  ft_get_leaves_lowlevel(tree, list);
  return list;
}

FaultTree* ft_find_by_name(FaultTree* tree, const char* name) {
  if (tree->name == name) return tree;
  if (!ft_has_children(tree)) return nullptr;
  for (FaultTree* child : tree->children->items) {
    FaultTree* found = ft_find_by_name(child, name);
    if (found != nullptr) return found;
  }
  return nullptr;
}

void ft_collect_paged(FaultTree* tree, FtList* list) {
  if (tree->page_flag == 2) ft_list_append(tree, list);
  if (tree->children == nullptr) return;
  for (FaultTree* child : tree->children->items) ft_collect_paged(child, list);
}

const char* ft_type2string(PellumEnv* /*env*/, unsigned type) {
  switch (type) {
    case FT_BASIC: return "BASIC";
    case FT_AND: return "AND";
    case FT_PAND: return "PAND";
    case FT_OR: return "OR";
    case FT_NULL: return "NULL";
    default: PELLUM_INVALID_CODE(kSource);
  }
}

void ft_print_node(const FaultTree* node) {
  StreamMgr* s = streams_of(node);
  StreamMgr_print_output(s, "Node:\n");
  StreamMgr_print_output(s, "  name:        %s\n", node->name.c_str());
  StreamMgr_print_output(s, "  description: %s\n", node->description.c_str());
  StreamMgr_print_output(s, "  type         %s\n\n", ft_type2string(node->env, node->type));
  for (const auto& c : node->coords != nullptr ? *node->coords : std::vector<std::pair<int, int>>()) {
    if (c.first == 0 || c.second == 0) break;
    StreamMgr_print_output(s, "  coord.x       %d\n", c.first);
    StreamMgr_print_output(s, "  coord.y       %d\n", c.second);
  }
}

void ft_print_tree_preorder_lowlevel(const FaultTree* node, int depth) {
  if (!valid_type(node->type)) PELLUM_INVALID_CODE(kSource);
  char format[1024];
  PELLUM_CHECK_SNPRINTF(std::snprintf(format, sizeof format, "%%-%ds >>> Level %%d\n", 2 * depth),
                        sizeof format, kSource);
  StreamMgr_print_output(streams_of(node), format, " ", depth);
  ft_print_node(node);
  if (node->type == FT_BASIC || node->children == nullptr) return;
  for (const FaultTree* child : node->children->items) {
    ft_print_tree_preorder_lowlevel(child, depth + 1);
  }
}

void ft_print_tree(const FaultTree* tree) {
  StreamMgr_print_output(streams_of(tree), "Printing tree...\n");
  ft_print_tree_preorder_lowlevel(tree, 1);
  StreamMgr_print_output(streams_of(tree), "...done!\n\n");
}

void ft_print_list(PellumEnv* env, const FtList* list) {
  StreamMgr* s = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  StreamMgr_print_output(s, "\nPrint list...\n");
  StreamMgr_print_output(s, "List size: %d\n", ft_list_length(list));
  for (const FaultTree* t : list->items) ft_print_node(t);
  StreamMgr_print_output(s, "...done!\n\n");
}
