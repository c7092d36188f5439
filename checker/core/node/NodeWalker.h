// Node walkers and their masters.
//
// A NodeWalker handles one contiguous range of node-type codes (for example
// the core codes or the PSL codes); a MasterNodeWalker holds walkers with
// disjoint ranges and hands each node to the first registered walker that
// covers it. A walker meeting a child outside its own range passes it back to
// its master, so one traversal crosses freely between core and PSL nodes.
// Printers and normalisers derive from these two classes; other layers build
// their own walkers and masters the same way (derive, call the base
// constructor, override the virtual operation).
#pragma once

#include <string>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/node/Node.h"
#include "checker/core/utils/object.h"

class NodeWalker;
class MasterNodeWalker;

// A hook receives (walker, node, argument) and returns the node to use instead.
using NodeWalkerHookFun = Node* (*)(NodeWalker* walker, Node* node, void* arg);

class NodeWalker : public EnvObject {
public:
  NodeWalker(PellumEnv* env, const char* name, int low, int count, bool handles_null);

  NodeWalker(const NodeWalker&) = delete;
  NodeWalker& operator=(const NodeWalker&) = delete;

  const char* name() const { return has_name_ ? name_.c_str() : nullptr; }
  int low() const { return low_; }
  int count() const { return count_; }
  bool handles_null() const { return handles_null_; }
  MasterNodeWalker* master() const { return master_; }
  bool can_handle(const Node* node) const;
  bool collides(const NodeWalker& other) const;
  void set_master(MasterNodeWalker* master);

  int add_hook(NodeWalkerHookFun fn, void* arg);
  void remove_hook(int index);
  Node* apply_hooks(Node* node);

protected:
  ~NodeWalker() override; // unregisters from its master

private:
  struct Hook {
    NodeWalkerHookFun fn;
    void* arg;
  };
  std::string name_;
  bool has_name_;
  int low_;
  int count_;
  bool handles_null_;
  MasterNodeWalker* master_ = nullptr;
  std::vector<Hook> hooks_;
};

class MasterNodeWalker : public EnvObject {
public:
  explicit MasterNodeWalker(PellumEnv* env);

  MasterNodeWalker(const MasterNodeWalker&) = delete;
  MasterNodeWalker& operator=(const MasterNodeWalker&) = delete;

  // True when registered; false when that very walker is already there.
  // A range collision is reported through the error manager (it unwinds).
  bool register_walker(NodeWalker* walker);
  NodeWalker* unregister_walker(const char* name);
  NodeWalker* get_walker(const char* name) const;
  // Removes that very walker (not the first of its name) and clears its master.
  void detach_walker(NodeWalker* walker);
  // First registered walker covering the node, or null.
  NodeWalker* find_walker_for(const Node* node) const;
  const std::vector<NodeWalker*>& walkers() const { return walkers_; }

protected:
  ~MasterNodeWalker() override; // destroys every registered walker

private:
  std::vector<NodeWalker*> walkers_;
};

NodeWalker* NodeWalker_create(PellumEnv* env, const char* name, int low, int count,
                              bool handles_null);
void NodeWalker_destroy(NodeWalker* walker);
const char* NodeWalker_get_name(const NodeWalker* walker);
bool NodeWalker_can_handle_null(const NodeWalker* walker);
bool NodeWalker_can_handle(const NodeWalker* walker, const Node* node);
bool NodeWalker_collides(const NodeWalker* a, const NodeWalker* b);
void NodeWalker_set_master(NodeWalker* walker, MasterNodeWalker* master);
int NodeWalker_add_hook(NodeWalker* walker, NodeWalkerHookFun fn, void* arg);
void NodeWalker_remove_hook(NodeWalker* walker, int index);
Node* NodeWalker_apply_hooks(NodeWalker* walker, Node* node);

MasterNodeWalker* MasterNodeWalker_create(PellumEnv* env);
void MasterNodeWalker_destroy(MasterNodeWalker* master);
bool MasterNodeWalker_register_walker(MasterNodeWalker* master, NodeWalker* walker);
NodeWalker* MasterNodeWalker_unregister_walker(MasterNodeWalker* master, const char* name);
NodeWalker* MasterNodeWalker_get_walker(MasterNodeWalker* master, const char* name);
