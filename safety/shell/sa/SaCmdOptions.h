// The options record of the fault-tree commands and its table-driven parser,
// the top-level events they analyse, and what every command shares
// (output redirection, probability and files of a finished tree).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/utils/Owned.h"

class FaultTree;
class Prop;
class Prop_Rewriter;
class SaTask;
struct Node;

struct SaCmdOptions {
  int bound = 10;
  int loopback = 0;
  int max_cut_sets = 0;
  int property_index = -1;
  int failures = -1;
  int engine = 0;
  bool generate_tree = false;
  bool traces = false;
  bool pager = false;
  bool probability = false;
  bool no_ordering = false;
  bool ordered = true;
  bool symbolic = false;
  bool monotonic = true;
  bool force_smt = false;
  bool dynamic = false;
  bool verbose = false;
  bool virtual_unrolling = true;
  bool blocking_all_steps = false;
  bool completeness = false;
  bool no_layering = false;
  std::string output_file;
  bool has_output_file = false;
  std::string prefix;
  std::string property_name;
  Node* expression = nullptr;
};

// Option bits of the allowed and given masks.
enum : unsigned {
  SA_OPT_K = 1u << 0, SA_OPT_L = 1u << 1, SA_OPT_T = 1u << 2, SA_OPT_N = 1u << 3,
  SA_OPT_t = 1u << 4, SA_OPT_E = 1u << 5, SA_OPT_M = 1u << 6, SA_OPT_P = 1u << 7,
  SA_OPT_Q = 1u << 8, SA_OPT_S = 1u << 9, SA_OPT_O = 1u << 10, SA_OPT_X = 1u << 11,
  SA_OPT_n = 1u << 12, SA_OPT_PN = 1u << 13, SA_OPT_MM = 1u << 14, SA_OPT_I = 1u << 15,
  SA_OPT_D = 1u << 16, SA_OPT_V = 1u << 17, SA_OPT_VV = 1u << 18, SA_OPT_B = 1u << 19,
  SA_OPT_C = 1u << 20, SA_OPT_A = 1u << 21, SA_OPT_LL = 1u << 22,
  SA_OPT_NEXT_EXPR = 1u << 30, SA_OPT_LTL_EXPR = 1u << 31,
};

// Parser results.
enum { SA_PARSE_FAILED = 0, SA_PARSE_USAGE = 4, SA_PARSE_OK = 5 };

void sa_cmd_options_init(PellumEnv* env, SaCmdOptions* opts);
int sa_cmd_options_handling(PellumEnv* env, int argc, const char** argv, unsigned allowed, int* counter,
                            SaCmdOptions* opts, unsigned* given);
// The parser over a subset of the table (the letters given, in that order).
int sa_cmd_otions_handling_aux(PellumEnv* env, int argc, const char** argv, unsigned allowed,
                               const std::vector<int>& entries, int* counter, SaCmdOptions* opts,
                               unsigned* given);

// A top-level event: a property of its own and the rewriter that made it.
struct SaTle {
  Prop* prop = nullptr;
  Prop_Rewriter* rewriter = nullptr;
};
// The events to analyse; false after an error (printed).
bool sa_cmd_get_tle_list(PellumEnv* env, const SaCmdOptions& opts, unsigned given, std::vector<SaTle>* list);
void sa_cmd_free_tle(SaTle* tle);

void sa_cmd_compute_probability_and_write(PellumEnv* env, FaultTree* tree, SaTask* task,
                                          const char* prefix, bool probability, bool no_ordering,
                                          bool symbolic);

// Runs body with the output redirected to the file or the pager when asked;
// 1 (with "Error while setting output stream") when it cannot be.
bool sa_open_output(PellumEnv* env, bool pager, const std::string* file, std::FILE** prev);
void sa_close_output(PellumEnv* env, bool pager, const std::string* file, std::FILE* prev);
template <class F> int sa_with_output(PellumEnv* env, bool pager, const std::string* file, F&& body) {
  std::FILE* prev = nullptr;
  if (!sa_open_output(env, pager, file, &prev)) return 1;
  const ScopeExit closer([&] { sa_close_output(env, pager, file, prev); });
  return body();
}
// "%s_%03d" of the prefix and the position with several events, else the
// prefix itself.
std::string sa_run_prefix(const std::string& prefix, std::size_t count, std::size_t k);
