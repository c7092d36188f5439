// The builder of generated hierarchy nodes shared by the extension and the
// common causes: modules, instances, parameters, variables, defines and
// constraints, each written as SMV text and parsed (a text that does not
// parse is an internal error of the extension).
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <string>

class HrcNode;
class NodeMgr;
struct Node;

class FeGen {
public:
  explicit FeGen(PellumEnv *env);

  [[noreturn]] void fail(const std::string &what);
  Node *expr(const std::string &text);
  Node *type(const std::string &text);
  Node *id(const std::string &text);

  // A new module node named name, in the symbol table of like.
  HrcNode *module(HrcNode *like, const std::string &name);
  // Makes child the instance named instance of parent.
  void attach(HrcNode *parent, HrcNode *child, const std::string &instance);
  void formal(HrcNode *m, const std::string &name);
  // An actual parameter: the value, recorded with the formal it is for (or
  // with itself when formal is null).
  void actual(HrcNode *m, Node *value, Node *formal);
  void var(HrcNode *m, const std::string &name, Node *type);
  void ivar(HrcNode *m, const std::string &name, Node *type);
  void define(HrcNode *m, Node *name, const std::string &body);
  void define(HrcNode *m, const std::string &name, const std::string &body) {
    define(m, id(name), body);
  }
  void trans(HrcNode *m, const std::string &e);
  void init(HrcNode *m, const std::string &e);
  void invar(HrcNode *m, const std::string &e);

  PellumEnv *env;
  NodeMgr *nodes;
};

inline std::string fe_paren(const std::string &e) { return "(" + e + ")"; }
