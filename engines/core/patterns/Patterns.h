// Property patterns: the specification templates a model declares with
// DEFINE_PROPERTY (INITIALLY_HOLDS, INITIALLY_OCCURS, their _AFTER forms,
// ALWAYS_HOLDS_AFTER and ALWAYS_OCCURS_AFTER, with numbers or delayed events)
// become LTL properties of the property database. A pattern property keeps
// its pattern for printing and carries the LTL translation as its formula;
// the pattern database records which of its properties are patterns.
//
//     Patterns_compile(env);   // after flattening: the database now holds
//                              // the model's properties and the patterns
#pragma once

#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"

class OStream;
struct Node;

class PatternProp : public Prop {
 public:
  explicit PatternProp(PellumEnv* env) : Prop(env) {}

  void print(OStream* out) const override;
  void print_formula(OStream* out) const override;
  void print_db_tabular(OStream* out) const override;
  void print_db_xml(OStream* out) const override;

  Node* pattern = nullptr;  // the pattern, possibly in a CONTEXT node; null for an ordinary property

 protected:
  ~PatternProp() override = default;
};

// A pattern property of the pattern (a new property, unchecked, index -1,
// its formula the LTL translation once PatternProp_to_ltl ran).
PatternProp* PatternProp_create_with_pattern(PellumEnv* env, Node* pattern);
// The pattern's node type (through a CONTEXT node); -1 without pattern.
int PatternProp_get_pattern_type(const PatternProp* self);
// Translates the pattern into LTL: the formula, type LTL, status unchecked,
// index -1. Unsupported combinations are user errors.
void PatternProp_to_ltl(PatternProp* self);
// The LTL formula of a pattern node (no CONTEXT); user errors as above.
Node* Patterns_pattern_to_ltl(PellumEnv* env, Node* pattern);

class PatternPropDb : public PropDb {
 public:
  explicit PatternPropDb(PellumEnv* env) : PropDb(env) {}
  std::vector<int> pattern_indices;

 protected:
  ~PatternPropDb() override = default;
};

PatternPropDb* PatternPropDb_create(PellumEnv* env);
// Empties the database (its properties destroyed) and its pattern record.
void PatternPropDb_reset(PatternPropDb* self);
// PropDb_add, recording the property's index as a pattern's on success.
int PatternPropDb_add(PatternPropDb* self, Prop* prop);
bool PatternPropDb_is_pattern(const PatternPropDb* self, int index);

// Type-checks the model's patterns, translates them and replaces the
// environment's property database by a pattern database holding copies of
// the current properties followed by the patterns. Ill-typed patterns are
// reported and leave the database as it was. Returns 0.
int Patterns_compile(PellumEnv* env);

// Registers the patterns checker with the type checker of the symbol table
// when it is not registered yet (Patterns_compile does it too).
void Patterns_register_checker(PellumEnv* env);
