// Transition labels of the automata library: the condition under which a
// transition is taken, i.e. a set of letters (assignments to the model's
// variables).
//
// AutomataLabel is the base class every label kind derives from (the FDIR
// synthesis derives one too). Its label operations are abstract: a kind that
// does not provide one ends the process as an internal error ("reached
// invalid code", status 4). AutomataBddLabel keeps an expression and its BDD
// and provides every operation; AutomataHybridLabel (AutomataHybridLabel.h)
// keeps constraint lists and provides almost none.
//
// Labels returned by intersection, union, complement and copy belong to the
// caller; no operation changes its operands. Destroy a label with
// AutomataLabel_destroy.
//
//   AutomataLabel* x = automata_create_label_from_expr(AUTOMATA_LABEL_BDD, enc, expr);
//   AutomataLabel* nx = AutomataLabel_complement(x);
//   AutomataLabel* u = AutomataLabel_union(x, nx);   // AutomataLabel_is_true(u)
//   for (AutomataLabel* l : {x, nx, u}) AutomataLabel_destroy(l);
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/utils/object.h"

class BddEnc;
struct Node;
struct Set;

// Label types (also the label type of locations and automata).
enum AutomataLabelType : int { AUTOMATA_LABEL_BDD = 0, AUTOMATA_LABEL_HYBRID = 1 };

class AutomataLabel : public Object {
 public:
  explicit AutomataLabel(int type = AUTOMATA_LABEL_BDD) : type(type) {}
  void finalize(void* arg) override;

  virtual void set_expr(Node* e);
  virtual Node* get_expr() const { return expr; }
  virtual int get_type() const { return type; }
  // The label holds at least one letter.
  virtual bool is_sat() const;
  // The letter (an expression over the variables) satisfies the label.
  virtual bool is_model(Node* letter) const;
  virtual bool is_true() const;
  virtual bool is_equivalent(const AutomataLabel* other) const;
  // Every letter of this label is a letter of other.
  virtual bool is_contained(const AutomataLabel* other) const;
  virtual AutomataLabel* intersection(const AutomataLabel* other) const;
  virtual AutomataLabel* union_with(const AutomataLabel* other) const;
  virtual AutomataLabel* complement() const;
  // The variables of the label; the caller releases the set.
  virtual Set* get_support() const;
  virtual AutomataLabel* copy_label() const;
  // Prints the expression with the environment's expression printer.
  virtual void print(PellumEnv* env, std::FILE* stream) const;

  int type;
  Node* expr = nullptr;

 protected:
  ~AutomataLabel() override = default;
};

// A label over the BDD encoder: its expression and the expression's BDD.
class AutomataBddLabel : public AutomataLabel {
 public:
  explicit AutomataBddLabel(BddEnc* enc) : AutomataLabel(AUTOMATA_LABEL_BDD), bdd_enc(enc) {}
  void finalize(void* arg) override;

  void set_expr(Node* e) override;
  bool is_sat() const override;
  bool is_model(Node* letter) const override;
  bool is_true() const override;
  bool is_equivalent(const AutomataLabel* other) const override;
  bool is_contained(const AutomataLabel* other) const override;
  AutomataLabel* intersection(const AutomataLabel* other) const override;
  AutomataLabel* union_with(const AutomataLabel* other) const override;
  AutomataLabel* complement() const override;
  Set* get_support() const override;
  AutomataLabel* copy_label() const override;

  BddEnc* bdd_enc;       // not owned
  BddHandle bdd;         // null until an expression is set

 protected:
  ~AutomataBddLabel() override = default;

 private:
  DDMgr* dd() const;
};

// Entry points: each calls the operation of the label it is given.
void AutomataLabel_set_expr(AutomataLabel* self, Node* expr);
Node* AutomataLabel_get_expr(const AutomataLabel* self);
int AutomataLabel_get_type(const AutomataLabel* self);
bool AutomataLabel_is_sat(const AutomataLabel* self);
bool AutomataLabel_is_model(const AutomataLabel* self, Node* letter);
bool AutomataLabel_is_true(const AutomataLabel* self);
bool AutomataLabel_is_equivalent(const AutomataLabel* self, const AutomataLabel* other);
bool AutomataLabel_is_contained(const AutomataLabel* self, const AutomataLabel* other);
AutomataLabel* AutomataLabel_intersection(const AutomataLabel* self, const AutomataLabel* other);
AutomataLabel* AutomataLabel_union(const AutomataLabel* self, const AutomataLabel* other);
AutomataLabel* AutomataLabel_complement(const AutomataLabel* self);
Set* AutomataLabel_get_support(const AutomataLabel* self);
AutomataLabel* AutomataLabel_copy(const AutomataLabel* self);
void AutomataLabel_print(const AutomataLabel* self, PellumEnv* env, std::FILE* stream);
void AutomataLabel_destroy(AutomataLabel* self);

// A new label without expression: type 0 a BDD label on the encoder, type 1
// a hybrid label; any other type is an internal error "Unknown type of
// label" (the encoder's environment reports it).
AutomataLabel* automata_create_label(int label_type, BddEnc* bdd_enc);
// automata_create_label, then set_expr (which hybrid labels refuse).
AutomataLabel* automata_create_label_from_expr(int label_type, BddEnc* bdd_enc, Node* expr);

// Splits a group of labelled destinations into disjoint cases.
class AutomataLabelCombinator : public EnvObject {
 public:
  AutomataLabelCombinator(PellumEnv* env, int label_type) : EnvObject(env), label_type(label_type) {}
  void finalize(void* arg) override;
  int label_type;

 protected:
  ~AutomataLabelCombinator() override = default;
};

// A combinator of the label type: type 0 works; type 1 prints "Feature not
// available." and is an internal error; others "Unknown type of label".
AutomataLabelCombinator* automata_create_combinator(int label_type, PellumEnv* env);
// Input: a Set of list cells (label, destination location). Output: a Set of
// fresh list cells (label, AutomataLocSet of destinations) whose labels are
// pairwise disjoint and together cover every letter; each output label is
// the conjunction of every input label or its complement, and its location
// set holds the destinations of the labels taken positively. The caller owns
// the output cells (NodeMgr_free_node), their labels and location sets.
Set* AutomataLabelCombinator_combine(AutomataLabelCombinator* self, Set* pairs);
void AutomataLabelCombinator_destroy(AutomataLabelCombinator* self);
