// A fully initialised environment for the hierarchy tests, with captured
// output and error streams and small builders of names, expressions and
// hierarchy nodes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "checker/core/cinit/PellumCore.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"

// A temporary file whose contents can be read back and cleared.
class HrcCapture {
 public:
  HrcCapture() : file_(std::tmpfile()) {}
  ~HrcCapture() {
    if (file_ != nullptr) std::fclose(file_);
  }
  HrcCapture(const HrcCapture&) = delete;
  HrcCapture& operator=(const HrcCapture&) = delete;
  std::FILE* get() const { return file_; }
  // Hands the file over (e.g. to a dumper that closes it).
  std::FILE* release() {
    std::FILE* f = file_;
    file_ = nullptr;
    return f;
  }
  // The text written so far; the file is emptied.
  std::string take() {
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) out.append(buf, n);
    std::rewind(file_);
    if (ftruncate(fileno(file_), 0) != 0) ADD_FAILURE() << "cannot clear capture file";
    return out;
  }

 private:
  std::FILE* file_;
};

class HrcTestEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    PellumCore_free_identity();
    PellumCore_set_base_identity();
    env_ = PellumEnv_create();
    PellumCore_init(env_, nullptr, 0);
    streams_ = PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER);
    StreamMgr_set_error_stream(streams_, err_.get());
    StreamMgr_set_output_stream(streams_, out_.get());
    errmgr_ = PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER);
    nm_ = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
  }

  void TearDown() override {
    StreamMgr_release_error_stream(streams_);
    StreamMgr_set_error_stream(streams_, stderr);
    StreamMgr_release_output_stream(streams_);
    StreamMgr_set_output_stream(streams_, stdout);
    PellumCore_quit(env_);
    PellumEnv_destroy(env_);
    for (const std::string& f : files_) std::remove(f.c_str());
  }

  // --- names and expressions (hash-consed) ---
  Node* atom(const char* text) {
    UString* s = UStringMgr_find_string(PellumEnv_get<UStringMgr>(env_, ENV_USTRING_MANAGER), text);
    return NodeMgr_find_node(nm_, ATOM, node_from_ptr(s), nullptr);
  }
  Node* num(int value) { return NodeMgr_find_node(nm_, NUMBER, node_from_int(value), nullptr); }
  Node* op(int type, Node* left, Node* right = nullptr) { return NodeMgr_find_node(nm_, type, left, right); }
  Node* dot(Node* left, Node* right) { return op(DOT, left, right); }
  Node* boolean() { return op(BOOLEAN, nullptr, nullptr); }
  // A list of CONS cells holding the given elements in order.
  Node* list(std::vector<Node*> elements) {
    Node* out = nullptr;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) out = NodeMgr_cons(nm_, *it, out);
    return out;
  }
  // An owned pair for the node's lists.
  Node* pair(Node* left, Node* right) { return NodeMgr_new_node(nm_, CONS, left, right); }
  Node* assign(Node* lhs, Node* rhs) { return NodeMgr_new_node(nm_, ASSIGN, lhs, rhs); }
  // A specification node: formula and name.
  Node* spec(Node* formula, Node* name = nullptr) { return NodeMgr_new_node(nm_, SPEC, formula, name); }

  std::string wff(Node* n) {
    char* text = MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env_, ENV_WFF_PRINTER), n);
    std::string s = text != nullptr ? text : "<null>";
    std::free(text);
    return s;
  }

  // A child instance of parent: module name, instance name, actual params.
  HrcNode* instance(HrcNode* parent, const char* module, const char* name, std::vector<Node*> actuals = {}) {
    HrcNode* child = HrcNode_create(env_);
    HrcNode_set_name(child, atom(module));
    HrcNode_set_instance_name(child, atom(name));
    for (Node* a : actuals) HrcNode_add_actual_parameter(child, pair(a, nullptr));
    HrcNode_attach_child(parent, child);
    return child;
  }

  // The environment's root, named "main".
  HrcNode* main_root() {
    auto* root = PellumEnv_get<HrcNode>(env_, ENV_HRC_HIERARCHY);
    HrcNode_set_name(root, atom("main"));
    return root;
  }

  std::string out_text() { return out_.take(); }
  std::string err_text() { return err_.take(); }

  std::string temp_name() {
    char name[] = "/tmp/vantor_hrcXXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    close(fd);
    files_.push_back(name);
    return name;
  }

  static std::string read_file(const std::string& name) {
    std::string out;
    std::FILE* f = std::fopen(name.c_str(), "r");
    if (f == nullptr) return "<missing>";
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
    return out;
  }

  PellumEnv* env_ = nullptr;
  StreamMgr* streams_ = nullptr;
  ErrorMgr* errmgr_ = nullptr;
  NodeMgr* nm_ = nullptr;
  HrcCapture err_;
  HrcCapture out_;
  std::vector<std::string> files_;
};
