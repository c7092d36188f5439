// A character trie of symbol names, walked depth first to write the C code
// that matches a name character by character.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

class Trie {
 public:
  // Walks or creates one node per character of text and marks the last one
  // as holding text.
  void insert(const std::string& text);
  bool contains(const std::string& text) const;

  // Pre- and post-order callbacks for every node below the root: the node's
  // character, its depth (0 for the root's children), whether it ends an
  // inserted string, and that string.
  using Visit = std::function<void(char c, int depth, bool terminal, const std::string& text)>;
  void visit(const Visit& enter, const Visit& leave) const;

 private:
  struct TrieNode {
    std::map<char, std::unique_ptr<TrieNode>> children;
    bool terminal = false;
    std::string text;
  };
  static void visit_node(const TrieNode& node, int depth, const Visit& enter, const Visit& leave);
  TrieNode root_;
};
