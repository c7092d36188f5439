// Node walkers (one range of node types each) and their masters (an ordered
// set of walkers with disjoint ranges, dispatching each node to the first
// walker that covers it).
#include "checker/core/node/NodeWalker.h"

#include <algorithm>
#include <cstring>

#include "checker/core/node/nodeInt.h"

// Keeps the two-way link between walkers and masters and picks the walker for a node. A walker
// points to its master, the master lists its walkers, and registering, detaching and destroying
// each update both sides by calling into the other class. Registration refuses overlapping type
// ranges, so a look-up by node can take the first match. A master destroys the walkers still
// registered with it; one that has been unregistered belongs to the caller again. The free
// functions at the end forward to the methods, some after checking their arguments.
NodeWalker::NodeWalker(PellumEnv* env, const char* name, int low, int count, bool handles_null)
    : EnvObject(env), name_(name != nullptr ? name : ""), has_name_(name != nullptr), low_(low),
      count_(count), handles_null_(handles_null) {
  if (node_verbose_above(env, 8)) {
    node_log(env, "Created walker '%s' to handle nodes from %d to %u%s", name_.c_str(), low,
             static_cast<unsigned>(low + count - 1), handles_null ? " (and NULL nodes)\n" : "\n");
  }
}

NodeWalker::~NodeWalker() {
  // By identity: two walkers of one master may share a name.
  if (master_ != nullptr) master_->detach_walker(this);
}

bool NodeWalker::can_handle(const Node* node) const {
  // The reserved "no value" marker has no fields; the walkers that accept
  // null take it too.
  if (node == nullptr || node == node_no_value()) return handles_null_;
  // The range is half open: low 100 and count 50 accept 100 to 149.
  const int type = static_cast<short>(node->type);
  return low_ <= type && type < low_ + count_;
}

// Two inclusive ranges overlap when each ends at or after the other's start. With 100 to 149, a
// walker from 150 does not collide (149 >= 150 fails), while one from 149 does. Null handling is
// not compared, so several walkers of one master may accept null.
bool NodeWalker::collides(const NodeWalker& other) const {
  return low_ + count_ - 1 >= other.low_ && other.low_ + other.count_ - 1 >= low_;
}

// Does not add the walker to the new master's list; register_walker does that. On a move between
// masters, detach_walker calls back here with null, which merely clears the link, so the mutual
// calls end there.
void NodeWalker::set_master(MasterNodeWalker* master) {
  if (master_ == master) return;
  if (master_ != nullptr && master != nullptr) master_->detach_walker(this);
  master_ = master;
}

int NodeWalker::add_hook(NodeWalkerHookFun fn, void* arg) {
  hooks_.push_back(Hook{fn, arg});
  return static_cast<int>(hooks_.size()) - 1;
}

// Later hooks move down by one: after removing index 1, the hook that add_hook numbered 2 is at 1.
void NodeWalker::remove_hook(int index) {
  node_check_arg(index >= 0 && index < static_cast<int>(hooks_.size()), "NodeWalker_remove_hook",
                 "index");
  hooks_.erase(hooks_.begin() + index);
}

// Each hook gets the node returned by the one before, in the order they were added. A hook must
// not add or remove hooks on this walker, as that would invalidate the running loop.
Node* NodeWalker::apply_hooks(Node* node) {
  for (const Hook& hook : hooks_) node = hook.fn(this, node, hook.arg);
  return node;
}

// ---------------------------------------------------------------------------

namespace {

// A null name matches just another null, so unnamed walkers can be looked up with null.
bool same_name(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

} // namespace

MasterNodeWalker::MasterNodeWalker(PellumEnv* env) : EnvObject(env) {}

MasterNodeWalker::~MasterNodeWalker() {
  // Each walker's destructor unregisters it, so always take the front one.
  while (!walkers_.empty()) {
    NodeWalker* walker = walkers_.front();
    Object_destroy(walker, nullptr);
    // Guarantees progress: a walker whose master link is already null does not take itself off the
    // list, and the loop would otherwise destroy it again.
    if (!walkers_.empty() && walkers_.front() == walker) walkers_.erase(walkers_.begin());
  }
}

bool MasterNodeWalker::register_walker(NodeWalker* walker) {
  PellumEnv* env = environment();
  if (node_verbose_above(env, 3)) {
    node_log(env, "MasterNodeWalker: registering walker '%s'...", walker->name());
  }
  for (NodeWalker* registered : walkers_) {
    if (registered == walker) return false;
    if (walker->collides(*registered)) {
      // The report unwinds, so a colliding walker is neither listed nor linked to this master.
      node_report_error(env, "The walker '%s' partition collides with the registered walker '%s'\n",
                        walker->name(), registered->name());
    }
  }
  walkers_.push_back(walker);
  // If the walker belonged to another master, this also takes it off that master's list.
  walker->set_master(this);
  if (node_verbose_above(env, 3)) node_log(env, " ok\n");
  return true;
}

// Takes the first walker of that name off the list without destroying it, and returns it for the
// caller to keep or destroy; null if there is none.
NodeWalker* MasterNodeWalker::unregister_walker(const char* name) {
  auto it = std::find_if(walkers_.begin(), walkers_.end(),
                         [name](NodeWalker* w) { return same_name(w->name(), name); });
  if (it == walkers_.end()) return nullptr;
  NodeWalker* walker = *it;
  walkers_.erase(it);
  walker->set_master(nullptr);
  return walker;
}

void MasterNodeWalker::detach_walker(NodeWalker* walker) {
  auto it = std::find(walkers_.begin(), walkers_.end(), walker);
  if (it == walkers_.end()) return;
  walkers_.erase(it);
  walker->set_master(nullptr);
}

NodeWalker* MasterNodeWalker::get_walker(const char* name) const {
  for (NodeWalker* walker : walkers_) {
    if (same_name(walker->name(), name)) return walker;
  }
  return nullptr;
}

// Since ranges are disjoint, registration order matters just for null and the no-value marker,
// which go to the first walker that accepts them.
NodeWalker* MasterNodeWalker::find_walker_for(const Node* node) const {
  for (NodeWalker* walker : walkers_) {
    if (walker->can_handle(node)) return walker;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Public operations.

NodeWalker* NodeWalker_create(PellumEnv* env, const char* name, int low, int count,
                              bool handles_null) {
  return new NodeWalker(env, name, low, count, handles_null);
}

void NodeWalker_destroy(NodeWalker* walker) {
  node_check_arg(walker != nullptr, "NodeWalker_destroy", "walker");
  Object_destroy(walker, nullptr);
}

const char* NodeWalker_get_name(const NodeWalker* walker) { return walker->name(); }
bool NodeWalker_can_handle_null(const NodeWalker* walker) { return walker->handles_null(); }
bool NodeWalker_can_handle(const NodeWalker* walker, const Node* node) {
  return walker->can_handle(node);
}
bool NodeWalker_collides(const NodeWalker* a, const NodeWalker* b) { return a->collides(*b); }
void NodeWalker_set_master(NodeWalker* walker, MasterNodeWalker* master) {
  walker->set_master(master);
}
int NodeWalker_add_hook(NodeWalker* walker, NodeWalkerHookFun fn, void* arg) {
  // Checked at this point because apply_hooks calls every stored hook without a test.
  node_check_arg(fn != nullptr, "NodeWalker_add_hook", "fn");
  return walker->add_hook(fn, arg);
}
void NodeWalker_remove_hook(NodeWalker* walker, int index) { walker->remove_hook(index); }
Node* NodeWalker_apply_hooks(NodeWalker* walker, Node* node) { return walker->apply_hooks(node); }

MasterNodeWalker* MasterNodeWalker_create(PellumEnv* env) { return new MasterNodeWalker(env); }

void MasterNodeWalker_destroy(MasterNodeWalker* master) {
  node_check_arg(master != nullptr, "MasterNodeWalker_destroy", "master");
  Object_destroy(master, nullptr);
}

bool MasterNodeWalker_register_walker(MasterNodeWalker* master, NodeWalker* walker) {
  node_check_arg(master != nullptr, "MasterNodeWalker_register_walker", "master");
  node_check_arg(walker != nullptr, "MasterNodeWalker_register_walker", "walker");
  return master->register_walker(walker);
}

NodeWalker* MasterNodeWalker_unregister_walker(MasterNodeWalker* master, const char* name) {
  return master->unregister_walker(name);
}

NodeWalker* MasterNodeWalker_get_walker(MasterNodeWalker* master, const char* name) {
  return master->get_walker(name);
}
