// Normalisers: turn any tree into the equal tree made only of shared nodes,
// so that structurally equal trees become the same pointer. The master keeps
// a memo table for one top-level call; its walkers (core and PSL normalisers)
// normalise their own node types and throw other children back to it.
#pragma once

#include <unordered_map>

#include "checker/core/node/NodeWalker.h"

class MasterNormalizer : public MasterNodeWalker {
public:
  explicit MasterNormalizer(PellumEnv* env);
  Node* normalize_node(Node* node); // memo emptied afterwards
  Node* dispatch(Node* node);
  Node* memo_lookup(Node* node) const;
  void memo_insert(Node* node, Node* value) { memo_[node] = value; }

private:
  std::unordered_map<Node*, Node*> memo_;
};

class NormalizerBase : public NodeWalker {
public:
  NormalizerBase(PellumEnv* env, const char* name, int low, int count, bool handles_null);
  // The normalise operation proper (no memo).
  virtual Node* normalize(Node* node);

  Node* normalize_node(Node* node);       // memo, then normalize
  Node* throw_normalize_node(Node* node); // self or master
  MasterNormalizer* master_normalizer() const;
};

MasterNormalizer* MasterNormalizer_create(PellumEnv* env);
void MasterNormalizer_destroy(MasterNormalizer* master);
Node* MasterNormalizer_normalize_node(MasterNormalizer* master, Node* node);
Node* MasterNormalizer_dispatch(MasterNormalizer* master, Node* node);
Node* NormalizerBase_normalize_node(NormalizerBase* normalizer, Node* node);
Node* NormalizerBase_throw_normalize_node(NormalizerBase* normalizer, Node* node);

// The standard normalisers (walkers, not yet registered).
NormalizerBase* NormalizerCore_create(PellumEnv* env, const char* name);
NormalizerBase* NormalizerPsl_create(PellumEnv* env, const char* name);
