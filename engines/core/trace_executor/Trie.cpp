// Character trie of symbol names (see Trie.h).
#include "engines/core/trace_executor/Trie.h"

// Stores names as paths of characters that share their common prefixes, and replays the tree depth
// first, with siblings in the sorted order of the map. An insert only adds nodes or marks one.
void Trie::insert(const std::string& text) {
  TrieNode* node = &root_;
  for (char c : text) {
    std::unique_ptr<TrieNode>& child = node->children[c];
    if (child == nullptr) child = std::make_unique<TrieNode>();
    node = child.get();
  }
  node->terminal = true;
  node->text = text;
}

bool Trie::contains(const std::string& text) const {
  const TrieNode* node = &root_;
  for (char c : text) {
    auto found = node->children.find(c);
    if (found == node->children.end()) return false;
    node = found->second.get();
  }
  // A bare prefix is not a member: after inserting "abc", "ab" reaches a node but gives false.
  return node->terminal;
}

void Trie::visit(const Visit& enter, const Visit& leave) const {
  // The root itself is not reported, so an inserted empty string gets no callback.
  for (const auto& [c, child] : root_.children) {
    enter(c, 0, child->terminal, child->text);
    visit_node(*child, 1, enter, leave);
    leave(c, 0, child->terminal, child->text);
  }
}

void Trie::visit_node(const TrieNode& node, int depth, const Visit& enter, const Visit& leave) {
  for (const auto& [c, child] : node.children) {
    enter(c, depth, child->terminal, child->text);
    visit_node(*child, depth + 1, enter, leave);
    leave(c, depth, child->terminal, child->text);
  }
}
