// The AIGER circuit library of the system: reading and writing AIGER 1.9
// circuits in the ASCII ("aag") and binary ("aig") forms, with latches and
// their reset values, outputs, bad-state properties, invariant constraints,
// justice and fairness properties, symbol names and comments.
//
// The interface is flat: an `aiger` record made by `aiger_init` and released
// by `aiger_reset`, filled either by a reader or by the `aiger_add_*` calls.
// Readers and `aiger_check` report problems as a message text (null means
// success); the record is then left empty (readers) or untouched (check).
// Every literal is an AIGER literal: twice the variable index, plus one when
// negated; 0 is FALSE and 1 is TRUE.
//
//   aiger* a = aiger_init();
//   if (const char* err = aiger_open_and_read_from_file(a, "x.aig")) { ...; }
//   for (unsigned i = 0; i < a->num_latches; i++) use(a->latches[i].next);
//   aiger_reset(a);
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct aiger_and {
  unsigned lhs = 0;   // even; the gate's variable
  unsigned rhs0 = 0;  // rhs0 >= rhs1 in circuits read from binary files
  unsigned rhs1 = 0;
};

struct aiger_symbol {
  unsigned lit = 0;
  unsigned next = 0;    // latches: next-state literal
  unsigned reset = 0;   // latches: 0, 1, or the latch's own literal (uninitialised)
  unsigned size = 0;    // justice: number of literals
  std::vector<unsigned> lits;  // justice: the literals (`size` of them)
  std::string name;     // empty when the item has no symbol
};

enum aiger_mode { aiger_binary_mode = 0, aiger_ascii_mode = 1 };

struct aiger {
  unsigned maxvar = 0;
  unsigned num_inputs = 0, num_latches = 0, num_outputs = 0, num_ands = 0;
  unsigned num_bad = 0, num_constraints = 0, num_justice = 0, num_fairness = 0;
  std::vector<aiger_symbol> inputs, latches, outputs, bad, constraints, justice, fairness;
  std::vector<aiger_and> ands;
  std::vector<std::string> comments;

  // Private: index from variable to its defining item, rebuilt on demand.
  std::vector<unsigned char> var_kind;  // 0 none, 1 input, 2 latch, 3 and
  std::vector<unsigned> var_pos;
  std::string error;           // storage of the last reported message
};

inline unsigned aiger_var2lit(unsigned v) { return 2 * v; }
inline unsigned aiger_lit2var(unsigned l) { return l >> 1; }
inline unsigned aiger_not(unsigned l) { return l ^ 1u; }
inline bool aiger_sign(unsigned l) { return (l & 1u) != 0; }
inline unsigned aiger_strip(unsigned l) { return l & ~1u; }

aiger* aiger_init();
void aiger_reset(aiger* a);

// Readers: null on success, else a message ("<where>: <what>") owned by the
// record and valid until the next call on it; the record is emptied on error.
const char* aiger_open_and_read_from_file(aiger* a, const char* path);
const char* aiger_read_from_string(aiger* a, const std::string& text);
// Reads an open stream: the header line a character at a time, so that an
// input that cannot be a circuit (a device of endless zero bytes) is refused
// at the first character that cannot continue the header, then the rest.
const char* aiger_read_from_stream(aiger* a, std::FILE* in);

// Writers: the circuit in the given form. The binary form needs gates in
// binary order (inputs, latches, gates numbered consecutively, rhs0 >= rhs1,
// lhs above both); `aiger_write_to_string` renumbers when needed.
bool aiger_write_to_string(aiger* a, aiger_mode mode, std::string& out);
bool aiger_write_to_file(aiger* a, aiger_mode mode, FILE* out);

// Building. Names may be null. Literals above maxvar raise maxvar.
void aiger_add_input(aiger* a, unsigned lit, const char* name);
void aiger_add_latch(aiger* a, unsigned lit, unsigned next, const char* name);
void aiger_add_reset(aiger* a, unsigned lit, unsigned reset);
void aiger_add_output(aiger* a, unsigned lit, const char* name);
void aiger_add_bad(aiger* a, unsigned lit, const char* name);
void aiger_add_constraint(aiger* a, unsigned lit, const char* name);
void aiger_add_justice(aiger* a, unsigned size, const unsigned* lits, const char* name);
void aiger_add_fairness(aiger* a, unsigned lit, const char* name);
void aiger_add_and(aiger* a, unsigned lhs, unsigned rhs0, unsigned rhs1);
// The gates of a list, in its order (as aiger_add_and one by one).
void aiger_add_ands(aiger* a, const std::vector<aiger_and>& gates);

// Consistency of a built circuit: null, or a message (defined once, literals
// in range, no undefined literal used, no cyclic gates, valid resets).
const char* aiger_check(aiger* a);

// Queries (after a successful read or check).
const aiger_and* aiger_is_and(aiger* a, unsigned lit);
const aiger_symbol* aiger_is_input(aiger* a, unsigned lit);
const aiger_symbol* aiger_is_latch(aiger* a, unsigned lit);
// The gates ordered so that every gate comes after the gates it reads.
std::vector<const aiger_and*> aiger_topological_ands(aiger* a);
// Cone of influence: one flag per variable 0..maxvar, set for the variables
// that outputs, bad, constraint, justice or fairness literals depend on
// (through gates and latch next-state functions). The caller owns the vector.
std::vector<unsigned char> aiger_coi(aiger* a);
