// Normalisers: any tree to the equal tree of shared nodes.
//
// The master memoises per top-level call (each node pointer is normalised
// once, so shared subtrees of an unshared tree cost one visit) and empties
// the memo afterwards. The core normaliser shares leaves with their payloads
// unchanged, canonicalises word constants, and rebuilds every other node from
// its normalised children (right child first); the PSL normaliser rebuilds
// every node.
#include "checker/core/node/normalizers/MasterNormalizer.h"

#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/nodeInt.h"
#include "checker/core/utils/Owned.h"

MasterNormalizer::MasterNormalizer(PellumEnv* env) : MasterNodeWalker(env) {}

Node* MasterNormalizer::memo_lookup(Node* node) const {
  auto it = memo_.find(node);
  return it == memo_.end() ? nullptr : it->second;
}

Node* MasterNormalizer::dispatch(Node* node) {
  auto* normalizer = dynamic_cast<NormalizerBase*>(find_walker_for(node));
  if (normalizer == nullptr) return nullptr;
  return normalizer->normalize_node(node);
}

Node* MasterNormalizer::normalize_node(Node* node) {
  const ScopeExit clear([this] { memo_.clear(); });  // also when an error unwinds
  return dispatch(node);
}

NormalizerBase::NormalizerBase(PellumEnv* env, const char* name, int low, int count,
                               bool handles_null)
    : NodeWalker(env, name, low, count, handles_null) {}

Node* NormalizerBase::normalize(Node*) {
  node_internal_error(environment(),
                      "NormalizerBase: Pure virtual method normalize_node not implemented\n");
}

Node* NormalizerBase::normalize_node(Node* node) {
  MasterNormalizer* master = master_normalizer();
  if (master != nullptr) {
    if (Node* known = master->memo_lookup(node)) return known;
  }
  Node* result = normalize(node);
  if (master != nullptr) master->memo_insert(node, result);
  return result;
}

Node* NormalizerBase::throw_normalize_node(Node* node) {
  if (can_handle(node)) return normalize_node(node);
  MasterNormalizer* master = master_normalizer();
  return master != nullptr ? master->dispatch(node) : nullptr;
}

MasterNormalizer* NormalizerBase::master_normalizer() const {
  return static_cast<MasterNormalizer*>(master());
}

namespace {

class NormalizerCore : public NormalizerBase {
public:
  NormalizerCore(PellumEnv* env, const char* name)
      : NormalizerBase(env, name, NODE_CORE_FIRST, NODE_CORE_COUNT, true) {}

  Node* normalize(Node* n) override {
    if (n == nullptr || n == node_no_value()) return n;
    NodeMgr* mgr = node_env_mgr(environment());
    switch (n->type) {
    case FAILURE: case BOOLEAN: case FALSEEXP: case TRUEEXP: case ATOM: case NUMBER: case BIT:
    case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP:
      return NodeMgr_share_node(mgr, n);
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      return NodeMgr_find_node(mgr, n->type, node_word_normalize(environment(), n->left), nullptr);
    default: {
      Node* right = throw_normalize_node(n->right);
      Node* left = throw_normalize_node(n->left);
      return NodeMgr_find_node(mgr, n->type, left, right);
    }
    }
  }
};

class NormalizerPsl : public NormalizerBase {
public:
  NormalizerPsl(PellumEnv* env, const char* name)
      : NormalizerBase(env, name, NODE_PSL_FIRST, NODE_PSL_COUNT, true) {}

  Node* normalize(Node* n) override {
    if (n == nullptr) return nullptr;
    Node* right = throw_normalize_node(n->right);
    Node* left = throw_normalize_node(n->left);
    return NodeMgr_find_node(node_env_mgr(environment()), n->type, left, right);
  }
};

} // namespace

MasterNormalizer* MasterNormalizer_create(PellumEnv* env) { return new MasterNormalizer(env); }

void MasterNormalizer_destroy(MasterNormalizer* master) {
  node_check_arg(master != nullptr, "MasterNormalizer_destroy", "master");
  Object_destroy(master, nullptr);
}

Node* MasterNormalizer_normalize_node(MasterNormalizer* master, Node* node) {
  node_check_arg(master != nullptr, "MasterNormalizer_normalize_node", "master");
  return master->normalize_node(node);
}

Node* MasterNormalizer_dispatch(MasterNormalizer* master, Node* node) {
  return master->dispatch(node);
}

Node* NormalizerBase_normalize_node(NormalizerBase* normalizer, Node* node) {
  return normalizer->normalize_node(node);
}

Node* NormalizerBase_throw_normalize_node(NormalizerBase* normalizer, Node* node) {
  return normalizer->throw_normalize_node(node);
}

NormalizerBase* NormalizerCore_create(PellumEnv* env, const char* name) {
  return new NormalizerCore(env, name);
}

NormalizerBase* NormalizerPsl_create(PellumEnv* env, const char* name) {
  return new NormalizerPsl(env, name);
}
