// The variable-ordering file parser: reads the names listed in an ordering
// file (or in a text) into a sequence of hash-consed name nodes, in file
// order. A name written twice keeps its last place, with a warning.
//
// Names: a first identifier x is DOT(none, x); then ".id" gives DOT(name, id),
// ".N" gives BIT(name, N), "[N]" and "[-N]" give ARRAY(name, NUMBER).
// Only one ordering file is read at a time (the scanner is process-wide).
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/object.h"

class OrderFileParser : public EnvObject {
 public:
  explicit OrderFileParser(PellumEnv* env);
  void finalize(void* arg) override;

  NodeSeq* vars() const { return vars_.get(); }
  void reset();

 private:
  ~OrderFileParser() override;
  OwnedNodeSeq vars_;
};

OrderFileParser* OrderFileParser_create(PellumEnv* env);
void OrderFileParser_destroy(OrderFileParser* self);
// Reads the whole stream (null: the stream manager's input stream); the
// stream stays open.
void OrderFileParser_parse(OrderFileParser* self, std::FILE* stream);
void OrderFileParser_parse_string(OrderFileParser* self, const char* text);
// The names read so far (owned by the parser).
NodeSeq* OrderFileParser_get_vars_list(const OrderFileParser* self);
void OrderFileParser_reset(OrderFileParser* self);
