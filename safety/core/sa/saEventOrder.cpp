// The event-structured variable order (see saEventOrder.h). The variables
// the event reads are listed by a depth-first walk of its gates in which
// every gate visits first the inputs with the most content shared with
// other gates (a shared subtree or event is then placed where most of its
// readers sit together, instead of wherever the first reader met it). The
// order is
// made of blocks: each top-level variable group of the DD manager (a
// variable with its next-state copy and the monitor variables placed after
// it) is one block, every variable outside a group one block of its own. A
// block's rank is the first position, in the event's depth-first list of
// variables, of a variable it holds; blocks the event does not read come
// after, in their order. Moving whole blocks keeps every group contiguous.
#include "safety/core/sa/saEventOrder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/utils/OrdGroups.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "dd/dd.h"
#include "safety/core/sa/SaPkg.h"

namespace {

// The event's expression as a graph of gates: AND and OR chains read as one
// gate of many inputs, defines as gates of their body, the boolean
// connectives, comparisons and counts as gates of their operands. A
// variable is a leaf; so is any other node, standing for the variables the
// dependency walk finds in it.
class EventGraph {
 public:
  explicit EventGraph(SymbTable* st) : st_(st) {}

  // The state and frozen variables under `root`, depth first, the inputs of
  // every gate visited in the order of decreasing shared content: an input
  // whose variables are also read elsewhere comes first, so that the
  // variables of the gates that share them are placed close together.
  std::vector<Node*> ordered_vars(Node* root) {
    const int r = node_id(root);
    for (std::size_t i = 0; i < kids_.size(); ++i)
      for (int k : kids_[i]) ++uses_[static_cast<std::size_t>(k)];
    shared_.assign(kids_.size(), -1);
    std::vector<char> seen(kids_.size(), 0);
    std::vector<Node*> out;
    std::unordered_set<Node*> listed;
    visit(r, seen, listed, out);
    return out;
  }

 private:
  // The id of a node of the graph, made with its inputs on first use.
  int node_id(Node* e) {
    if (auto it = ids_.find(e); it != ids_.end()) return it->second;
    std::vector<Node*> inputs;
    std::vector<Node*> leaf_vars;
    inputs_of(e, &inputs, &leaf_vars);
    const int id = static_cast<int>(kids_.size());
    ids_.emplace(e, id);
    kids_.emplace_back();
    uses_.push_back(0);
    vars_.push_back(std::move(leaf_vars));
    std::vector<int> kid_ids;
    kid_ids.reserve(inputs.size());
    for (Node* in : inputs) kid_ids.push_back(node_id(in));
    kids_[static_cast<std::size_t>(id)] = std::move(kid_ids);
    return id;
  }

  // The inputs of a gate node, or the variables of a leaf.
  void inputs_of(Node* e, std::vector<Node*>* inputs, std::vector<Node*>* leaf_vars) {
    const int t = node_get_type(e);
    switch (t) {
      case AND:
      case OR: {
        std::vector<Node*> stack{e};  // the chain of the same operator, left to right
        while (!stack.empty()) {
          Node* n = stack.back();
          stack.pop_back();
          if (node_get_type(n) == t) {
            stack.push_back(node_get_right(n));
            stack.push_back(node_get_left(n));
          } else {
            inputs->push_back(n);
          }
        }
        return;
      }
      case NOT: inputs->push_back(node_get_left(e)); return;
      case IFF:
      case IMPLIES:
      case XOR:
      case XNOR:
      case EQUAL:
      case NOTEQUAL:
      case LT:
      case GT:
      case LE:
      case GE:
        if (node_get_left(e) != nullptr) inputs->push_back(node_get_left(e));
        if (node_get_right(e) != nullptr) inputs->push_back(node_get_right(e));
        return;
      case COUNT:
        for (Node* it = node_get_left(e); it != nullptr; it = node_get_right(it)) inputs->push_back(node_get_left(it));
        return;
      case TRUEEXP:
      case FALSEEXP:
      case NUMBER: return;
      case ATOM:
      case DOT: {
        // A name of the main module's context: a variable or a define.
        Node* name = e;
        if (t == ATOM || node_get_left(e) != nullptr) {
          SymbLookup* lookup = SymbTable_resolve_symbol(st_, e, nullptr);
          if (SymbLookup_is_error(lookup) || SymbLookup_is_parameter(lookup)) break;
          name = SymbLookup_get_resolved_name(lookup);
          if (name == nullptr) break;
        }
        const SymbTableEntry entry = SymbTable_get_entry(st_, name);
        if (entry.is_var()) {
          if (SymbTable_is_symbol_state_frozen_var(st_, name)) leaf_vars->push_back(name);
          return;
        }
        if (entry.is_define() && entry.context == nullptr && entry.body != nullptr) {
          inputs->push_back(entry.body);
          return;
        }
        break;
      }
      default: break;
    }
    // Anything else: a leaf of the variables the dependency walk finds.
    Set_t vars = Compile_get_expr_vars(st_, e, nullptr);
    for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
      Node* v = static_cast<Node*>(Set_get_member(vars, it));
      if (SymbTable_is_symbol_state_frozen_var(st_, v)) leaf_vars->push_back(v);
    }
    Set_release(vars);
  }

  // How much of what a node reads is read elsewhere too: its inputs' shared
  // content, and one for every input read by more than one gate.
  double shared(int id) {
    double& s = shared_[static_cast<std::size_t>(id)];
    if (s >= 0) return s;
    double sum = 0;
    for (int k : kids_[static_cast<std::size_t>(id)]) sum += key(k);
    s = sum;
    return s;
  }
  double key(int id) { return shared(id) + (uses_[static_cast<std::size_t>(id)] > 1 ? 1 : 0); }

  void visit(int id, std::vector<char>& seen, std::unordered_set<Node*>& listed, std::vector<Node*>& out) {
    if (seen[static_cast<std::size_t>(id)] != 0) return;
    seen[static_cast<std::size_t>(id)] = 1;
    for (Node* v : vars_[static_cast<std::size_t>(id)]) {
      if (listed.insert(v).second) out.push_back(v);
    }
    std::vector<int> kids = kids_[static_cast<std::size_t>(id)];
    std::vector<double> keys;
    keys.reserve(kids.size());
    for (int k : kids) keys.push_back(key(k));
    std::vector<std::size_t> at(kids.size());
    for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
    std::stable_sort(at.begin(), at.end(), [&](std::size_t a, std::size_t b) { return keys[a] > keys[b]; });
    for (std::size_t i : at) visit(kids[i], seen, listed, out);
  }

  SymbTable* st_;
  std::unordered_map<Node*, int> ids_;
  std::vector<std::vector<int>> kids_;
  std::vector<int> uses_;
  std::vector<std::vector<Node*>> vars_;
  std::vector<double> shared_;
};

// The current-state bits of the variables the event reads, in the order of
// EventGraph. The graph lists every state and frozen variable the event
// reads: a node it does not open as a gate is a leaf whose variables the
// dependency walk gives, so no walk of the whole event is made besides (it
// would memoise the variable set of every gate, a set per gate as large as
// its subtree).
std::vector<Node*> event_bits(BddEnc* enc, Node* tle) {
  SymbTable* st = BaseEnc_get_symb_table(enc);
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(enc);
  const std::vector<Node*> ordered = EventGraph(st).ordered_vars(tle);
  std::vector<Node*> out;
  for (Node* v : ordered) {
    if (SymbTable_is_var_bool(st, v)) {
      out.push_back(v);
    } else if (SymbTable_is_var_finite(st, v)) {
      NodeSeq* bits = BoolEnc_get_var_bits(bool_enc, v);
      for (NodeSeqIter b = NodeSeq_get_first_iter(bits); !NodeSeqIter_is_end(b); b = NodeSeqIter_get_next(b))
        out.push_back(NodeSeq_get_elem_at(bits, b));
      NodeSeq_destroy(bits);
    }
  }
  return out;
}

// The bits the event last ordered for reads, kept in the environment: the
// model build orders for the task's invariant, then the analysis asks again
// for its event (the invariant, or what the invariant negates) on the same
// encoding with only monitor variables added,
// whose indices leave those of the event's bits as they were. The walk of
// the event's gates, which reads only the model's definitions, is then made
// once. The entry holds each bit beside its index and is used only while
// every bit is still at its index, so that an encoding rebuilt at the same
// address is not taken for the one walked; a model built anew drops it.
constexpr char kReadMemoKey[] = "sa_event_order_read_bits";

struct ReadMemo {
  BddEnc* enc = nullptr;
  Node* tle = nullptr;
  std::vector<unsigned> read;
  std::vector<Node*> bits;  // per entry of read
};

// The event walked, or the invariant it is the negation of: the model
// build orders for the task's invariant !e, the analysis for its event e,
// and a NOT gate of one input reads the bits its input reads, in its order.
bool same_event(Node* walked, Node* tle) {
  return walked == tle || (walked != nullptr && node_get_type(walked) == NOT && node_get_left(walked) == tle);
}

bool memo_holds(const ReadMemo& memo, BddEnc* enc, Node* tle) {
  if (memo.enc != enc || !same_event(memo.tle, tle)) return false;
  for (std::size_t i = 0; i < memo.read.size(); ++i) {
    const int index = static_cast<int>(memo.read[i]);
    if (!BddEnc_has_var_at_index(enc, index) || BddEnc_get_var_name_from_dd_index(enc, index) != memo.bits[i])
      return false;
  }
  return true;
}

// The indices of event_bits(enc, tle), from the memo when it holds them.
std::vector<unsigned> read_indices(PellumEnv* env, BddEnc* enc, Node* tle) {
  auto* memo = static_cast<ReadMemo*>(PellumEnv_get_value(env, kReadMemoKey));
  if (memo != nullptr && memo_holds(*memo, enc, tle)) return memo->read;
  if (memo == nullptr) {
    auto owned = std::make_unique<ReadMemo>();
    memo = owned.get();
    PellumEnv_set_value(env, kReadMemoKey, owned.release());
  }
  memo->enc = enc;
  memo->tle = tle;
  std::vector<Node*> walked = event_bits(enc, tle);
  memo->bits.clear();
  memo->read.clear();
  for (Node* bit : walked) {
    const int index = BddEnc_get_var_index(enc, bit);
    if (index < 0) continue;
    memo->bits.push_back(bit);
    memo->read.push_back(static_cast<unsigned>(index));
  }
  return memo->read;
}

}  // namespace

void sa_forget_event_order(PellumEnv* env) {
  const std::unique_ptr<ReadMemo> memo(static_cast<ReadMemo*>(PellumEnv_remove_value(env, kReadMemoKey)));
}

void sa_order_variables_by_event(BddEnc* enc, Node* tle) {
  if (enc == nullptr || tle == nullptr || BddEnc_get_reordering_count(enc) != 0) return;
  PellumEnv* env = SymbTable_get_environment(BaseEnc_get_symb_table(enc));
  const char* order_file = OptsHandler_get_string_option_value(opt_handler(env), OPT_INPUT_ORDER_FILE);
  if (order_file != nullptr && *order_file != '\0') return;
  dd::Manager& m = *DDMgr_get_dd_manager(BddEnc_get_dd_manager(enc));
  const int levels = static_cast<int>(m.size());
  if (levels < 2) return;
  // The block of every level: its top-level group, or the level alone.
  std::vector<int> block_of(static_cast<std::size_t>(levels), -1);
  std::vector<std::pair<int, int>> blocks;  // [first level, end level)
  for (const dd::VarGroup* g : m.group_tree()->children) {
    const int low = m.group_low_level(g);
    for (int l = low; l < low + static_cast<int>(g->size) && l < levels; ++l)
      block_of[static_cast<std::size_t>(l)] = static_cast<int>(blocks.size());
    blocks.push_back({low, low + static_cast<int>(g->size)});
  }
  for (int l = 0; l < levels; ++l) {
    if (block_of[static_cast<std::size_t>(l)] >= 0) continue;
    block_of[static_cast<std::size_t>(l)] = static_cast<int>(blocks.size());
    blocks.push_back({l, l + 1});
  }
  std::vector<int> rank(blocks.size(), INT_MAX);
  const std::vector<unsigned> read = read_indices(env, enc, tle);
  if (read.empty()) return;
  for (std::size_t i = 0; i < read.size(); ++i) {
    const int level = m.perm(read[i]);
    if (level < 0 || level >= levels) continue;
    int& r = rank[static_cast<std::size_t>(block_of[static_cast<std::size_t>(level)])];
    r = std::min(r, static_cast<int>(i));
  }
  // A block the event does not read stays after the read block above it
  // (a monitor variable placed after the variable it follows goes with
  // it); blocks above every read one stay on top.
  std::vector<int> sorted(blocks.size());
  for (std::size_t b = 0; b < blocks.size(); ++b) sorted[b] = static_cast<int>(b);
  std::sort(sorted.begin(), sorted.end(), [&](int a, int b) {
    return blocks[static_cast<std::size_t>(a)].first < blocks[static_cast<std::size_t>(b)].first;
  });
  int above = -1;
  for (int b : sorted) {
    int& r = rank[static_cast<std::size_t>(b)];
    if (r == INT_MAX)
      r = above;
    else
      above = r;
  }
  std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
    const int ra = rank[static_cast<std::size_t>(a)], rb = rank[static_cast<std::size_t>(b)];
    if (ra != rb) return ra < rb;  // ties: read blocks' followers, in their order
    return blocks[static_cast<std::size_t>(a)].first < blocks[static_cast<std::size_t>(b)].first;
  });
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(levels));
  for (int b : sorted) {
    for (int l = blocks[static_cast<std::size_t>(b)].first; l < blocks[static_cast<std::size_t>(b)].second; ++l)
      order.push_back(m.invperm(l));
  }
  bool same = true;
  for (int l = 0; l < levels && same; ++l) same = order[static_cast<std::size_t>(l)] == m.invperm(l);
  if (same) return;
  if (!m.shuffle(order)) return;
  // The order becomes the encoding's own: its ordering groups (a variable
  // or the bits of one) follow the new levels, so that a layer committed
  // later (the analysis's monitor variables) is laid out around the order
  // instead of putting the variables back under the built diagrams. A
  // group of no encoded variable stays after the group before it.
  OrdGroups* groups = BddEnc_get_ordering_groups(enc);
  if (groups == nullptr) return;
  std::unordered_map<Node*, int> level_of;
  for (int l = 0; l < levels; ++l) {
    const int index = m.invperm(l);
    if (BddEnc_has_var_at_index(enc, index)) level_of.emplace(BddEnc_get_var_name_from_dd_index(enc, index), l);
  }
  std::vector<int> group_rank(static_cast<std::size_t>(OrdGroups_get_size(groups)));
  int previous = -1;
  for (int g = 0; g < OrdGroups_get_size(groups); ++g) {
    int low = INT_MAX;
    for (Node* bit : OrdGroups_get_vars_in_group(groups, g)) {
      const auto found = level_of.find(bit);
      if (found != level_of.end()) low = std::min(low, found->second);
    }
    previous = low == INT_MAX ? previous : low;
    group_rank[static_cast<std::size_t>(g)] = previous;
  }
  OrdGroups_sort_groups(groups, group_rank);
}

void sa_order_variables_before_model(PellumEnv* env, BddEnc* enc) {
  // A model built anew keeps nothing of the event walked for the last one.
  sa_forget_event_order(env);
  OptsHandler* opts = opt_handler(env);
  const char* task = Sa_opt_get_tressel_task_file(opts);
  if (task == nullptr || *task == '\0' || !Sa_opt_is_tressel_mode(opts)) return;
  auto* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  if (db == nullptr) return;
  Prop* first = nullptr;
  for (int i = 0; i < PropDb_get_size(db) && first == nullptr; ++i) {
    Prop* p = PropDb_get_prop_at_index(db, i);
    if (Prop_get_type(p) == Prop_Invar) first = p;
  }
  if (first == nullptr) return;
  SymbTable* st = BaseEnc_get_symb_table(enc);
  Node* event = nullptr;
  // An event the flattener refuses is reported by the analysis itself.
  if (!ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                      [&] { event = Prop_get_flattened_expr(first, st); }))
    return;
  sa_order_variables_by_event(enc, event);
}
