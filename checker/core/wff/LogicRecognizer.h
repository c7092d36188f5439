// Logic recognizers: walkers that classify a formula as propositional,
// next-state, LTL or CTL (the LogicType classes of Wff.h).
//
// A MasterLogicRecognizer dispatches a formula to the first registered
// recognizer covering its node type and memoises classes under the formula,
// or under the shared CONTEXT node of (context, formula) when a context is
// given. The core recognizer covers the node types 129 to 254. One master
// lives in each environment under ENV_MASTER_LOGIC_RECOGNIZER.
#pragma once

#include "checker/core/node/NodeWalker.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/wff/Wff.h"

class LogicRecognizerBase;

class MasterLogicRecognizer : public MasterNodeWalker {
public:
  explicit MasterLogicRecognizer(PellumEnv *env);
  void finalize(void *arg) override;

  // Memo lookup first, then the first recognizer covering the formula.
  int recognize(Node *formula, Node *context);
  // The same without the memo lookup (what recognizers call on children
  // they do not cover).
  int dispatch(Node *formula, Node *context);

  int memo_lookup(Node *formula, Node *context);
  void memo_store(Node *formula, Node *context, int logic);

private:
  ~MasterLogicRecognizer() override;
  Node *memo_key(Node *formula, Node *context);
  hash_ptr memo_;
};

class LogicRecognizerBase : public NodeWalker {
public:
  LogicRecognizerBase(PellumEnv *env, const char *name, int low, int count);
  void finalize(void *arg) override;
  // Abstract: reaching the base version is an internal error.
  virtual int recognize(Node *formula, Node *context);

protected:
  ~LogicRecognizerBase() override = default;
  MasterLogicRecognizer *logic_master() const;
  // A child: to this recognizer when it covers it, else to the master's
  // dispatch (no memo lookup).
  int recognize_child(Node *child, Node *context);
};

MasterLogicRecognizer *MasterLogicRecognizer_create(PellumEnv *env);
MasterLogicRecognizer *MasterLogicRecognizer_create_with_core(PellumEnv *env);
void MasterLogicRecognizer_destroy(MasterLogicRecognizer *self);
int MasterLogicRecognizer_recognize(MasterLogicRecognizer *self, Node *formula, Node *context);
LogicRecognizerBase *LogicRecognizerCore_create(PellumEnv *env);
