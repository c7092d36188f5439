// The stream protocol shared by the SAT and SMT portfolio executables. The
// child reads its model on standard input; on standard error it reports
// progress, one line per event:
//   "u" BOUND " " ENGINE   an engine reached a bound (printed when it grows);
//   "." C ENGINE           an engine found the solution (C: one character);
// then it writes the verdict ("%d\n": 0 holds, 1 violated) and, for a
// violation, the witness on standard output.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class Smv2Aig;
class StreamMgr;

// The highest bound each engine reported.
struct Ic3PortfolioBounds {
  std::map<std::string, int> bound;
};

Ic3PortfolioBounds* ic3_portfolio_new_bounds();
void ic3_portfolio_free_bounds(Ic3PortfolioBounds* table);
// True when the engine has no entry (a recorded 0 counts as none) or the
// bound is greater than the recorded one; the entry is then set.
bool ic3_portfolio_update_bound(Ic3PortfolioBounds* table, const char* engine, int bound);

// Opens the child's standard input for writing and its error and output for
// reading; on a failure closes what it opened (and the other descriptors)
// and answers false.
bool ic3_portfolio_open_streams(int in_fd, int out_fd, int err_fd, std::FILE** in, std::FILE** out, std::FILE** err);

// Reads one line into `line` (without its new-line character); false at the
// end of the stream with nothing read. `whole` tells whether the line ended
// with a new-line character.
bool ic3_read_line(std::FILE* in, std::string* line, bool* whole = nullptr);

// Follows the progress lines of the child's error stream, printing
// "-- engine %s reached bound %d" for bounds that grow, until a solution is
// announced ("-- solution found by engine %s"): 1; 0 when the stream ended
// without one; -1 on anything else.
int ic3_portfolio_read_progress(std::FILE* err, Ic3PortfolioBounds* bounds, StreamMgr* streams);

// The exchange record of one SAT portfolio run.
struct Ic3SatPortfolioRun {
  PellumEnv* env = nullptr;
  Smv2Aig* converter = nullptr;  // its circuit goes to the child (binary AIGER)
  bool liveness = false;         // the witness starts with its loop-back step
  int verdict = -1;
  bool has_witness = false;
  std::vector<int> witness;      // AIGER literals, steps ended by 0, then a 0
};

// The communication function of a SAT portfolio child (standard input,
// output and error; owns the descriptors): 1 when a verdict was announced
// and read, 0 when the error stream ended without one, -1 on a broken
// protocol or stream.
int ic3_sat_portfolio_communicate(int in_fd, int out_fd, int err_fd, void* data);
