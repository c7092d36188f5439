// The sections of a monitor module made directly as nodes, in the shapes
// the SMV grammar gives for the same text: a monitor of a thousand fault
// modes then costs no text written, scanned and parsed again.
//
//   VAR x : boolean;                    -> VAR section of one declaration
//   ASSIGN init(x) := i;                -> ASSIGN section of the chain
//          next(x) := case x : TRUE;       AND(AND(nil, init), next), the
//                          TRUE : r; esac;  case as nested CASE nodes ended
//                                           by the grammar's failure node
//
// The expressions given (`i`, `r`) are used as they are: flat names of the
// model's symbols, FALSE, or next() of them. The sections come out in the
// order they were added, as a parsed module's body once its list is put
// back in text order.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

struct Node;

class MonitorSections {
 public:
  explicit MonitorSections(PellumEnv *env);

  // VAR name : boolean;
  void add_boolean_var(Node *name);
  // ASSIGN init(name) := init; next(name) := case name : TRUE; TRUE : rise; esac;
  // or, for a latch that drops for good (held at FALSE):
  //        next(name) := case !name : FALSE; TRUE : rise; esac;
  void add_latch(Node *name, Node *init, Node *rise, bool held_false = false);

  // The sections in the order added (null when none).
  Node *take();

  // Node helpers for the expressions of the sections.
  Node *atom(const char *text) const;
  Node *next(Node *expr) const;
  Node *falsity() const;
  Node *truth() const;

 private:
  PellumEnv *env_;
  Node *failure_;             // the end of every case (one shared node)
  Node *reversed_ = nullptr;  // the sections, last added first
};
