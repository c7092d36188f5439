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
#include "checker/core/node/node.h"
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

class DdTestEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    env = PellumEnv_create();
    StreamMgr_Pkg_init(env);
    Logger_Pkg_init(env);
    UStringMgr_Pkg_init(env);
    Opt_Pkg_init(env);
    ErrorMgr_Pkg_init(env);
    node_pkg_init(env);
    WordNumber_init(env);
    Wff_Pkg_init(env);
    Cmd_Pkg_init(env);
    Cmd_init_cmd(env);
    Opt_init_cmd(env);
    Dd_Pkg_init(env);
    Dd_init_cmd(env);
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
    Dd_Pkg_quit(env);
    StreamMgr_set_output_stream(streams, stdout);
    StreamMgr_set_error_stream(streams, stderr);
    Cmd_quit_cmd(env);
    Cmd_Pkg_quit(env);
    Wff_Pkg_quit(env);
    WordNumber_quit(env);
    node_pkg_quit(env);
    ErrorMgr_Pkg_quit(env);
    Opt_Pkg_quit(env);
    UStringMgr_Pkg_quit(env);
    Logger_Pkg_quit(env);
    StreamMgr_Pkg_quit(env);
    PellumEnv_destroy(env);
    Cmd_close_history_file();
  }

  int run(const std::string& line) { return Cmd_execute_line(env, line.c_str()); }

  std::string out() { return take(StreamMgr_get_output_stream(streams)); }
  std::string err() { return take(StreamMgr_get_error_stream(streams)); }

  static std::string take(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::rewind(f);
    if (ftruncate(fileno(f), 0) != 0) ADD_FAILURE() << "cannot clear capture file";
    return text;
  }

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
};
