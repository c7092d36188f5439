// An environment with the packages the encoders need (streams, options,
// errors, nodes, sets, word numbers, expressions, the symbol table), the
// error and output streams captured in temporary files, and builders of
// names, types and small symbol tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbTablePkg.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/WffPkg.h"
#include "checker/tests/support/BaseTestEnv.h"

// Gives each encoder test a running environment whose printed output can be read back. SetUp
// starts the packages, picks up their managers from the environment and redirects the error and
// output streams to temporary files. The builders then make nodes, types and layers through those
// managers, so a derived fixture has to run this SetUp before its own work and this TearDown after
// it. Each reader of captured text keeps its own offset and returns what was added since its last
// call.
class EncTestEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    env = pkgs_.up({kSetsPkg, kWordsPkg, kWffPkg, kSymbolsPkg});
    // These pointers are looked up, not created here; they are good until the packages go down in
    // TearDown.
    nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
    strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
    words = PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR);
    exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
    streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
    st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    err_file = std::tmpfile();
    out_file = std::tmpfile();
    StreamMgr_set_error_stream(streams, err_file);
    StreamMgr_set_output_stream(streams, out_file);
  }

  void TearDown() override {
    // The streams are reset while the stream manager still exists, so anything printed during
    // shutdown goes to the real stderr and stdout.
    StreamMgr_set_error_stream(streams, stderr);
    StreamMgr_set_output_stream(streams, stdout);
    pkgs_.down();
  }

  Node* find(int type, Node* l = nullptr, Node* r = nullptr) {
    return NodeMgr_find_node(nodes, type, l, r);
  }
  Node* atom(const char* text) {
    return find(ATOM, node_from_ptr(UStringMgr_find_string(strings, text)));
  }
  // A top-level variable name.
  Node* var(const char* text) { return find(DOT, nullptr, atom(text)); }
  Node* num(int v) { return find(NUMBER, node_from_int(v)); }
  // The bit number sits directly in the right child as an int, not as a NUMBER node, so it is read
  // back with node_to_int. For example, bit(var("w"), 3) prints as w.3.
  Node* bit(Node* v, int i) { return find(BIT, v, node_from_int(i)); }
  Node* list(std::initializer_list<Node*> elems) {
    Node* out = nullptr;
    // Builds from the last element backwards, since each CONS needs its tail first: {p, q} becomes
    // CONS(p, CONS(q, null)). No elements give null.
    for (auto it = elems.end(); it != elems.begin();) out = find(CONS, *--it, out);
    return out;
  }
  Node* T() { return ExprMgr_true(exprs); }
  Node* F() { return ExprMgr_false(exprs); }

  SymbType* enum_type(std::initializer_list<Node*> values) {
    return SymbType_create(env, SYMB_TYPE_ENUM, list(values));
  }
  SymbType* bool_type() { return SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr); }
  SymbType* uword(int w) { return SymbType_create(env, SYMB_TYPE_UNSIGNED_WORD, num(w)); }
  SymbType* sword(int w) { return SymbType_create(env, SYMB_TYPE_SIGNED_WORD, num(w)); }
  SymbType* integer() { return SymbType_create(env, SYMB_TYPE_INTEGER, nullptr); }

  SymbLayer* layer(const char* name, int policy = SYMB_LAYER_POS_DEFAULT) {
    return SymbTable_create_layer(st, name, policy);
  }

  // Gives a placeholder for a null node or a failed print, so that a comparison fails with
  // readable text. The printer's string is released with free once it has been copied, which does
  // nothing for null.
  std::string text(Node* n) {
    if (n == nullptr) return "<null>";
    char* s = MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), n);
    std::string out = s != nullptr ? s : "<unprintable>";
    std::free(s);
    return out;
  }
  std::vector<std::string> texts(const NodeSeq* seq) {
    std::vector<std::string> out;
    for (NodeSeqIter it = NodeSeq_get_first_iter(seq); !NodeSeqIter_is_end(it);
         it = NodeSeqIter_get_next(it)) {
      out.push_back(text(NodeSeq_get_elem_at(seq, it)));
    }
    return out;
  }
  std::vector<std::string> texts(const std::vector<Node*>& nodes) {
    std::vector<std::string> out;
    for (Node* n : nodes) out.push_back(text(n));
    return out;
  }
  std::vector<std::string> bits_of(BoolEnc* enc, Node* v) {
    NodeSeq* bits = BoolEnc_get_var_bits(enc, v);
    std::vector<std::string> out = texts(bits);
    // The caller owns the sequence of bits; the names are copied out before it is destroyed.
    NodeSeq_destroy(bits);
    return out;
  }
  // Returns the text between *pos and the end, then moves *pos there. If 40 bytes are written,
  // then 10 more, two calls return 40 and 10 bytes. The file must be positioned at its end on
  // entry, because ftell supplies the end offset.
  static std::string read_all(std::FILE* f, long* pos) {
    std::fflush(f);
    long end = std::ftell(f);
    std::string s(static_cast<size_t>(end - *pos), '\0');
    std::fseek(f, *pos, SEEK_SET);
    // Cuts the string to the bytes actually read, so a short read leaves no trailing zero bytes.
    s.resize(std::fread(s.data(), 1, s.size(), f));
    *pos = end;
    // Going back to the end serves the next ftell, and C also requires a seek between reading a
    // stream and writing to it again.
    std::fseek(f, 0, SEEK_END);
    return s;
  }
  std::string err() { return read_all(err_file, &err_pos); }
  std::string out() { return read_all(out_file, &out_pos); }

  PellumEnv* env = nullptr;
  NodeMgr* nodes = nullptr;
  UStringMgr* strings = nullptr;
  WordNumberMgr* words = nullptr;
  ExprMgr* exprs = nullptr;
  StreamMgr* streams = nullptr;
  SymbTable* st = nullptr;
  std::FILE* err_file = nullptr;
  std::FILE* out_file = nullptr;
  long err_pos = 0;
  long out_pos = 0;
 private:
  TestPkgStack pkgs_;
};
