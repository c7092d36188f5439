// The id-list file parser: reads a plain list of identifiers (for example
// the transition-ordering file) into a sequence of hash-consed name nodes in
// file order. A name written twice keeps its last place, with a warning.
//
// Names: x is the ATOM itself; ".id" and ".N" give DOT(name, ATOM or NUMBER);
// "[N]" gives ARRAY(name, NUMBER). Errors print "In id list file ..." and
// unwind to the caller's catch point with no name of that input added.
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/object.h"

class IdListParser : public EnvObject {
 public:
  explicit IdListParser(PellumEnv* env);
  void finalize(void* arg) override;

  NodeSeq* ids() const { return ids_.get(); }
  void reset();

 private:
  ~IdListParser() override;
  OwnedNodeSeq ids_;
};

IdListParser* IdListParser_create(PellumEnv* env);
void IdListParser_destroy(IdListParser* self);
// Reads the whole stream (null: the stream manager's input stream); the
// stream stays open.
void IdListParser_read_file(IdListParser* self, std::FILE* stream);
IdListParser* IdListParser_parse_from_string(IdListParser* self, const char* text);
NodeSeq* IdListParser_get_ids(const IdListParser* self);
void IdListParser_reset(IdListParser* self);
