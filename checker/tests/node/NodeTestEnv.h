// A small environment for the node tests: streams, logger, unique strings,
// options, error manager, word numbers and the node package, brought up in
// the start-up order and taken down in reverse.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/tests/support/BaseTestEnv.h"

// Gives the node tests a fresh environment for each test, with cached pointers to the node
// manager, the string manager, the three printer masters and the normalizer. SetUp brings up the
// packages first, because the other pointers are looked up in the environment they fill. The tree
// builders and the printing helpers use those pointers, so they work only between SetUp and
// TearDown. The fixture creates and destroys the word number manager itself; the looked-up objects
// are released elsewhere, and a test that quits the node package leaves their pointers stale.
class NodeTestEnv : public ::testing::Test {
public:
  void SetUp() override {
    env = pkgs_.up();
    words = WordNumberMgr_create(env);
    PellumEnv_set_value(env, ENV_WORD_NUMBER_MGR, words);
    mgr = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
    strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
    wff_master = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
    iwff_master = PellumEnv_get<MasterPrinter>(env, ENV_IWFF_PRINTER);
    sexp_master = PellumEnv_get<MasterPrinter>(env, ENV_SEXP_PRINTER);
    normalizer = PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER);
  }

  void TearDown() override {
    // The entry is removed before the manager is destroyed, so the environment never holds a
    // dangling pointer, and both steps need the environment that down() then takes away.
    PellumEnv_remove_value(env, ENV_WORD_NUMBER_MGR);
    WordNumberMgr_destroy(words);
    pkgs_.down();
  }

  // Tree builders (shared nodes).
  Node* find(int type, Node* l = nullptr, Node* r = nullptr) {
    return NodeMgr_find_node(mgr, type, l, r);
  }
  // The name is interned first, so equal names give the same string pointer and therefore the same
  // shared node. Tests can compare atoms by address.
  Node* atom(const char* name) {
    return find(ATOM, node_from_ptr(UStringMgr_find_string(strings, name)));
  }
  Node* num(int value) { return find(NUMBER, node_from_int(value)); }
  Node* text_leaf(int type, const char* text) {
    return find(type, node_from_ptr(UStringMgr_find_string(strings, text)));
  }
  Node* list(std::initializer_list<Node*> elems) {
    Node* out = nullptr;
    // Builds from the last element backwards, so each new cell points to the finished tail. An
    // empty list gives null.
    for (auto it = elems.end(); it != elems.begin();) out = NodeMgr_cons(mgr, *--it, out);
    return out;
  }

  // Takes over a malloc-style buffer: the text is copied, then freed, so the caller must not use
  // the pointer again. Null becomes a visible marker, as std::string cannot be built from null.
  static std::string take(char* text) {
    std::string out = text != nullptr ? text : "<null>";
    std::free(text);
    return out;
  }
  std::string wff(Node* n) { return take(MasterPrinter_node_to_string(wff_master, n)); }
  std::string iwff(Node* n, int column = 0) {
    return take(MasterPrinter_node_to_string_at(iwff_master, n, column));
  }
  std::string sexp(Node* n) { return take(MasterPrinter_node_to_string(sexp_master, n)); }

  PellumEnv* env = nullptr;
  NodeMgr* mgr = nullptr;
  UStringMgr* strings = nullptr;
  WordNumberMgr* words = nullptr;
  MasterPrinter* wff_master = nullptr;
  MasterPrinter* iwff_master = nullptr;
  MasterPrinter* sexp_master = nullptr;
  MasterNormalizer* normalizer = nullptr;
 private:
  TestPkgStack pkgs_;
};
