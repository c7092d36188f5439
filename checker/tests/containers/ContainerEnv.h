// An environment for the containers that hold expression nodes: streams,
// logger, unique strings, options, error manager, nodes and sets, with the
// output and error streams written to temporary files that tests read back.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/tests/support/BaseTestEnv.h"
#include "checker/tests/support/CaptureFile.h"

// Everything written to the file so far; the file is emptied.
inline std::string ContainerEnv_drain(FILE *file) { return CaptureFile_take(file); }

// Base for tests that need an environment. A derived fixture calls ContainerEnv::SetUp before it
// uses env and ContainerEnv::TearDown after its own cleanup.
class ContainerEnv : public ::testing::Test {
protected:
  void SetUp() override {
    env = pkgs_.up({kSetsPkg});
    streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
    nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
    strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
    wff = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
    out_file = std::tmpfile();
    err_file = std::tmpfile();
    StreamMgr_set_output_stream(streams, out_file);
    StreamMgr_set_error_stream(streams, err_file);
    // A global, so a line number left by an earlier test would otherwise carry over into this one.
    pellum_yylineno = 0;
  }

  void TearDown() override {
    // The manager is detached from the temporary files and pointed back at stdout and stderr
    // before fclose, so that it holds no closed FILE while pkgs_.down() runs.
    StreamMgr_release_output_stream(streams);
    StreamMgr_release_error_stream(streams);
    StreamMgr_set_output_stream(streams, stdout);
    StreamMgr_set_error_stream(streams, stderr);
    std::fclose(out_file);
    std::fclose(err_file);
    pkgs_.down();
  }

  // The left child slot holds the pointer from the string manager, cast to a node. It is no real
  // child and must not be followed as one.
  Node *atom(const char *name) {
    return NodeMgr_find_node(nodes, ATOM, node_from_ptr(UStringMgr_find_string(strings, name)),
                             nullptr);
  }
  // Here the left slot holds the integer itself, packed as a pointer.
  Node *num(int value) { return NodeMgr_find_node(nodes, NUMBER, node_from_int(value), nullptr); }
  Node *node(int type, Node *left, Node *right) {
    return NodeMgr_find_node(nodes, type, left, right);
  }

  // Reading empties the file, so each call returns just what was written since the previous one,
  // and a test can compare several prints one by one.
  std::string output() { return ContainerEnv_drain(out_file); }
  std::string errors() { return ContainerEnv_drain(err_file); }

  PellumEnv *env = nullptr;
  StreamMgr *streams = nullptr;
  NodeMgr *nodes = nullptr;
  UStringMgr *strings = nullptr;
  MasterPrinter *wff = nullptr;
  FILE *out_file = nullptr;
  FILE *err_file = nullptr;
 private:
  TestPkgStack pkgs_;
};
