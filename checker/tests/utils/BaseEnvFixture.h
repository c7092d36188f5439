// An environment with the base packages that the error manager and the node
// printers need, and the error and output streams captured in memory.
#pragma once

#include <gtest/gtest.h>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/tests/utils/CaptureFile.h"

// Gives each test a fresh environment with the stream, logger, string, option, error and node
// packages started, and sends the error and output streams to memory so that printed text can be
// compared. SetUp looks up the managers once and keeps them in members for the tests to use
// directly. TearDown first detaches the captured streams, then quits the packages in the reverse
// of their start order before the environment goes.
class BaseEnvFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    env = PellumEnv_create();
    StreamMgr_Pkg_init(env);
    Logger_Pkg_init(env);
    UStringMgr_Pkg_init(env);
    Opt_Pkg_init(env);
    ErrorMgr_Pkg_init(env);
    node_pkg_init(env);
    streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
    errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
    nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
    strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
    wff = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
    opts = opt_handler(env);
    StreamMgr_set_error_stream(streams, err.file());
    StreamMgr_set_output_stream(streams, out.file());
    // The scanner line lives outside the environment, so a value left by an earlier test would
    // show up in this one's locations.
    pellum_yylineno = 0;
  }
  void TearDown() override {
    // err and out own the captured files and close them in their destructors, after TearDown, so
    // the manager has to let go of them here.
    StreamMgr_release_error_stream(streams);
    StreamMgr_release_output_stream(streams);
    StreamMgr_set_error_stream(streams, stderr);
    StreamMgr_set_output_stream(streams, stdout);
    node_pkg_quit(env);
    ErrorMgr_Pkg_quit(env);
    Opt_Pkg_quit(env);
    UStringMgr_Pkg_quit(env);
    Logger_Pkg_quit(env);
    StreamMgr_Pkg_quit(env);
    PellumEnv_destroy(env);
  }

  Node* atom(const char* name) {
    return NodeMgr_find_node(nodes, ATOM, node_from_ptr(UStringMgr_find_string(strings, name)),
                             nullptr);
  }

  PellumEnv* env = nullptr;
  StreamMgr* streams = nullptr;
  ErrorMgr* errmgr = nullptr;
  NodeMgr* nodes = nullptr;
  UStringMgr* strings = nullptr;
  MasterPrinter* wff = nullptr;
  OptsHandler* opts = nullptr;
  CaptureFile err;
  CaptureFile out;
};
