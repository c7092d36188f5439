// The shared core fixture for the parser tests, plus helpers that parse
// model text and print trees compactly.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumCore.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/utils.h"
#include "checker/core/cinit/Preprocessors.h"
#include "checker/tests/support/CoreTestEnv.h"

class ParserTestEnv : public CoreTestEnv {
 protected:
  // Writes text into a fresh file and returns its name (removed at the end).
  std::string write_file(const std::string& text) { return write_temp(text, "/tmp/vantor_parser"); }

  // Parses model text under a catch point; returns the parser's result, or
  // -1 when an error unwound. The list of modules is in parsed_tree.
  int parse_model(const std::string& text) {
    const std::string file = write_file(text);
    int result = -1;
    const bool ok = ErrorMgr_catch(errmgr_, [&] { result = Parser_parse_model_file(env_, file.c_str()); });
    return ok ? result : -1;
  }

  // Parses one kind-prefixed command; returns the result (-1: unwound).
  int parse_command(const char* prefix, const std::string& text, Node** tree) {
    int result = -1;
    const char* argv[2] = {"", text.c_str()};
    const bool ok = ErrorMgr_catch(
        errmgr_, [&] { result = Parser_read_prefixed_args(env_, 2, argv, prefix, ";\n", tree); });
    return ok ? result : -1;
  }

public:
  // Compact tree: "(TYPE left right)", atoms by text, numbers by value.
  static std::string dump(const Node* n) {
    if (n == nullptr) return "nil";
    const int t = node_get_type(n);
    switch (t) {
      case ATOM: return UString_get_text(node_to_ptr<UString>(node_get_left(n)));
      case NUMBER: return std::to_string(node_get_int(n));
      case TRUEEXP: return "TRUE";
      case FALSEEXP: return "FALSE";
      case NUMBER_REAL: case NUMBER_EXP: case NUMBER_FRAC:
        return std::string(node_type_get_name(t)) + ":" +
               UString_get_text(node_to_ptr<UString>(node_get_left(n)));
      case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case FAILURE:
        return node_type_get_name(t);
      case BIT:
        return "(BIT " + dump(node_get_left(n)) + " " + std::to_string(node_to_int(node_get_right(n))) + ")";
      default: break;
    }
    const char* name = node_type_get_name(t);
    std::string out = "(";
    out += name != nullptr ? name : std::to_string(t);
    if (node_get_left(n) != nullptr || node_get_right(n) != nullptr) {
      out.append(" ").append(dump(node_get_left(n)));
      if (node_get_right(n) != nullptr) out.append(" ").append(dump(node_get_right(n)));
    }
    return out + ")";
  }

protected:
  OptsHandler* opts() { return opt_handler(env_); }
  std::string err_text() { return err_.text(); }
  std::string out_text() { return out_.text(); }
};
