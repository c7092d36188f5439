// An environment with the packages the DD manager needs (streams, logger,
// unique strings, options, error manager, nodes with their printers, word
// numbers, the expression manager, commands), the DD manager and variables handler, and the dd commands.
// The output and error streams go to temporary files that tests read back
// with out() and err() (each call returns and clears the text).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/dd/DdPkg.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/wff/WffPkg.h"
#include "checker/shell/cmd/cmdCmd.h"
#include "checker/shell/dd/ddCmd.h"
#include "checker/shell/opt/optCmd.h"
#include "checker/tests/support/BaseTestEnv.h"
#include "checker/tests/support/CaptureFile.h"

class DdTestEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    env = pkgs_.up({kWordsPkg,
                    kWffPkg,
                    {Cmd_Pkg_init, Cmd_Pkg_quit},
                    {Cmd_init_cmd, Cmd_quit_cmd},
                    {Opt_init_cmd, nullptr},
                    {Dd_Pkg_init, nullptr},
                    {Dd_init_cmd, nullptr}});
    streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
    opts = PellumEnv_get<OptsHandler>(env, ENV_OPTS_HANDLER);
    errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
    nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
    dd = PellumEnv_get<DDMgr>(env, ENV_DD_MGR);
    handler = PellumEnv_get<VarsHandler>(env, ENV_DD_VARS_HANDLER);
    StreamMgr_set_output_stream(streams, std::tmpfile());
    StreamMgr_set_error_stream(streams, std::tmpfile());
  }

  void TearDown() override {
    // The DD manager goes first, while the streams are still captured.
    Dd_Pkg_quit(env);
    StreamMgr_set_output_stream(streams, stdout);
    StreamMgr_set_error_stream(streams, stderr);
    pkgs_.down();
    Cmd_close_history_file();
  }

  int run(const std::string& line) { return Cmd_execute_line(env, line.c_str()); }

  std::string out() { return take(StreamMgr_get_output_stream(streams)); }
  std::string err() { return take(StreamMgr_get_error_stream(streams)); }

  static std::string take(std::FILE* f) { return CaptureFile_take(f); }

  // Runs body under a catch point; true when an error unwound to it.
  bool reports_error(const std::function<void()>& body) {
    return !ErrorMgr_catch(errmgr, body);
  }

  Node* number(int n) { return NodeMgr_find_node(nodes, NUMBER, node_from_int(n), nullptr); }
  Node* true_node() { return NodeMgr_find_node(nodes, TRUEEXP, nullptr, nullptr); }
  Node* false_node() { return NodeMgr_find_node(nodes, FALSEEXP, nullptr, nullptr); }

  PellumEnv* env = nullptr;
  StreamMgr* streams = nullptr;
  OptsHandler* opts = nullptr;
  ErrorMgr* errmgr = nullptr;
  NodeMgr* nodes = nullptr;
  DDMgr* dd = nullptr;
  VarsHandler* handler = nullptr;
 private:
  TestPkgStack pkgs_;
};
