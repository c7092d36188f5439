// Listings of the safety analyses: minimal cut sets, prime implicants,
// statistics by order and ordering scenarios, with optional example traces
// written to files.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/utils/OStream.h"
#include "safety/core/sa/fmea/fmeaOrder.h"
#include "safety/core/sa/saPrimes.h"

class BddEnc;
class NodeSeq;
class MasterPrinter;
class OStream;
class Prop;
struct Node;

// The output of a listing: the given file (kept open) or the environment's
// output stream.
class SaListing {
 public:
  SaListing(PellumEnv* env, std::FILE* out);
  ~SaListing();
  SaListing(const SaListing&) = delete;
  SaListing& operator=(const SaListing&) = delete;
  OStream* get() const { return stream_; }
  MasterPrinter* printer() const;

 private:
  PellumEnv* env_;
  OStream* stream_ = nullptr;
  // The stream made over the given file (the file stays open).
  std::unique_ptr<OStream, void (*)(OStream*)> owned_{nullptr, OStream_destroy_keep_stream};
};

constexpr int kSaMaxOrder = 1000;
using SaStatistics = std::vector<int>;  // kSaMaxOrder + 1 counters

// Walks the minterms of f over the given BDD variables (DD indices, top
// first) without storing them: visit(bits, ones) is called once per minterm
// with one 0/1 entry per variable and the positions of the set bits
// (ascending, a std::span<const std::size_t>): a cut set sets a few of many
// bits, and its readers need only those. f must depend on these variables
// only.
template <class Visit>
void sa_foreach_minterm_ones(dd::Manager& m, dd::Ref f, const std::vector<unsigned>& vars, Visit&& visit);
// The same walk (the minterms in the same order) where home[k] is the
// usual value of variable k (empty: 0 for every one): visit gets the
// positions of the bits away from it, and a chain of bits forced to it
// costs no step, whatever the value.
template <class Visit>
void sa_foreach_minterm_away(dd::Manager& m, dd::Ref f, const std::vector<unsigned>& vars,
                             const std::vector<char>& home, Visit&& visit);

// Reads variable values off a minterm of the failure bits.
class SaMintermReader {
 public:
  SaMintermReader(BddEnc* enc, NodeSeq* vars, const std::vector<unsigned>& bits);
  ~SaMintermReader();
  // The value of every listed variable, in list order.
  std::vector<Node*> values(const std::vector<int>& minterm);
  // The same into *out (its storage reused from one minterm to the next).
  void values(const std::vector<int>& minterm, std::vector<Node*>* out);
  // The minterm as a BDD (referenced).
  bdd_ptr cube(const std::vector<int>& minterm);
  // The FALSE value that values() gives.
  Node* false_value() const { return false_; }
  // The TRUE value that values() gives.
  Node* true_value() const { return true_; }
  // Whether the variable at position i has TRUE as its nominal value.
  bool nominal_true(std::size_t i) const { return !nominal_true_.empty() && nominal_true_[i]; }
  // Whether value (one values() gives) is the nominal value of variable i.
  bool is_nominal(std::size_t i, Node* value) const { return value == (nominal_true(i) ? true_ : false_); }
  // The positions (in list order) of the variables the minterm puts away
  // from their nominal values, with every variable's value in *values.
  // With boolean variables of a bit each, read off the minterm's set bits
  // and the bits of the nominal-TRUE variables: a cut set names a few of
  // hundreds of variables.
  void away_from_nominal(const std::vector<int>& minterm, std::vector<Node*>* values,
                         std::vector<std::size_t>* positions);
  // The same, given the positions of the minterm's bits away from
  // home_bits() as well (sa_foreach_minterm_away); then only the entries of
  // *values at *positions are set (the others keep what they held, or
  // FALSE when *values is new).
  void away_from_nominal(const std::vector<int>& minterm, std::span<const std::size_t> away, std::vector<Node*>* values,
                         std::vector<std::size_t>* positions);
  // Per bit, its value while its variable is at its nominal value (1 for
  // the bit of a nominal-TRUE variable); empty when every one is 0 or the
  // variables are not all booleans of a bit each.
  const std::vector<char>& home_bits() const { return home_; }

 private:
  BddEnc* enc_;
  Node* true_ = nullptr;
  Node* false_ = nullptr;
  std::vector<Node*> vars_;
  std::vector<unsigned> bits_;
  std::vector<int> fast_pos_;  // per variable: its bit's position, or -1
  std::vector<int> var_of_bit_;  // per bit: its variable's position (-1 none); empty unless all boolean
  std::vector<char> home_;       // per bit, see home_bits()
  std::vector<bool> nominal_true_;  // per variable; empty when every one is nominal FALSE
};

// The DD indices of a cube (asserted), top first.
std::vector<unsigned> sa_cube_indices(DDMgr* dd, bdd_ptr cube);

// Appends the literals (index, phase) of a cube diagram, top first; false
// when the diagram is not a cube (nor false).
bool sa_cube_literals(DDMgr* dd, bdd_ptr f, std::vector<std::pair<unsigned, bool>>* bits);

// Where the example traces of a bounded engine come from: the traces
// registered since first_trace, else a bounded check with bound and loop.
struct SaTraceSearch {
  int first_trace = 0;
  int bound = 10;
  int loop = 0;
};

// Where the example trace of each listed cut set comes from.
enum class SaTraceKind {
  kNone,
  // A BDD check of a CTL property.
  kBddCheck,
  // A registered trace through the cut set (see SaTraceSearch), else a SAT
  // bounded check.
  kThroughCutSet,
  // A registered trace that ends in the cut set's configuration.
  kEndsInConfig,
};

// The owned literal lists of the cut sets kept for the ordering analysis,
// one slot per cut set (empty slots for the cut sets not kept).
using SaLiteralTable = std::vector<std::unique_ptr<SaLiteralList>>;

// What show_failure_states lists: the cut sets of a diagram over the bits of
// the failure variables, under a title, to a file (null: the output stream).
struct SaFailureStatesRequest {
  Prop* prop = nullptr;
  Node* prop_expr = nullptr;
  bdd_ptr cutsets = nullptr;
  const std::vector<unsigned>* bits = nullptr;
  NodeSeq* vars = nullptr;
  const char* title = "";
  std::FILE* out = nullptr;
  SaTraceKind trace = SaTraceKind::kNone;
  const char* prefix = nullptr;
  // Keep the literal lists of the cut sets with more than one literal in
  // the table.
  bool collect = false;
  SaLiteralTable* table = nullptr;
  SaStatistics* stats = nullptr;
  const SaTraceSearch* search = nullptr;
  // The number of minterms of `cutsets` over `bits` when the caller has
  // counted them already (negative: counted here).
  double count = -1;
};
int show_failure_states(PellumEnv* env, const SaFailureStatesRequest& request);
int print_prime_implicants(PellumEnv* env, Node* prop_expr, const SaImplicantSet& set, NodeSeq* vars,
                           std::FILE* out, int trace_kind, const char* prefix,
                           std::vector<SaLiteralList>* literals, SaStatistics* stats);
void print_statistics(PellumEnv* env, std::FILE* out, const SaStatistics& stats);
void print_ordering_analysis(PellumEnv* env, std::FILE* out, const std::vector<SaScenario>& scenarios);
std::string generate_file_name(const char* prefix, int kind, int n);
// Writes trace (0-based index) with the default plug-in to the file.
void sa_write_trace_file(PellumEnv* env, int trace_index, const std::string& file);

template <class Visit>
void sa_foreach_minterm_ones(dd::Manager& m, dd::Ref f, const std::vector<unsigned>& vars, Visit&& visit) {
  sa_foreach_minterm_away(m, f, vars, {}, visit);
}

template <class Visit>
void sa_foreach_minterm_away(dd::Manager& m, dd::Ref f, const std::vector<unsigned>& vars,
                             const std::vector<char>& home, Visit&& visit) {
  assert((home.empty() || home.size() == vars.size()) && "sa_foreach_minterm_away: a home value per variable");
  std::vector<int> bits(vars.size(), 0);
  for (std::size_t k = 0; k < home.size(); ++k) bits[k] = home[k] != 0 ? 1 : 0;
  // The set positions of the path walked: entry k is written when the k-th
  // set bit of the path is chosen, so a return to a shallower level needs no
  // undoing (the count of the caller is its own).
  std::vector<std::size_t> ones(vars.size() + 1, 0);
  // Where a chain of bits forced off ends (the node and the position after
  // it), found once per node that starts one: the diagram of cut sets over
  // many failure bits holds long such chains, shared by many paths.
  struct Skip {
    dd::Ref end;
    std::size_t i;
  };
  std::unordered_map<dd::Ref, Skip> skips;
  struct Walker {
    dd::Ref zero;
    const unsigned* vars;
    const char* home;  // null: every home value 0
    std::size_t n;
    int* bits;
    std::size_t* ones;
    const std::vector<int>& minterm;
    std::unordered_map<dd::Ref, Skip>& skips;
    Visit& visit;
    static dd::Ref then_of(dd::Ref g) { return dd::complement_if(dd::Manager::then_of(g), dd::is_complement(g)); }
    static dd::Ref else_of(dd::Ref g) { return dd::complement_if(dd::Manager::else_of(g), dd::is_complement(g)); }
    bool tests(dd::Ref g, std::size_t i) const { return !dd::is_leaf(g) && dd::node_index(g) == vars[i]; }
    bool at_one(std::size_t i) const { return home != nullptr && home[i] != 0; }
    // The branch away from the home value, and the one at it.
    dd::Ref away(dd::Ref g, std::size_t i) const { return at_one(i) ? else_of(g) : then_of(g); }
    dd::Ref at_home(dd::Ref g, std::size_t i) const { return at_one(i) ? then_of(g) : else_of(g); }
    // Every bit from position i on is at its home value when a call
    // starts, and again when it returns: a call puts back the bits it moved.
    // The else branch of a level is taken first (the then branch first
    // where f does not depend on the bit); a branch to the zero leaf is
    // skipped and the last branch of a level is taken in the loop, so a
    // chain of bits forced home costs no call (and, once its end is known,
    // no step).
    void go(dd::Ref g, std::size_t i, std::size_t count) {
      const std::size_t first = count;
      while (g != zero) {
        if (i == n) {
          visit(minterm, std::span<const std::size_t>(ones, count));
          break;
        }
        const int off = at_one(i) ? 1 : 0;  // the home value
        if (tests(g, i)) {
          const dd::Ref a = away(g, i);
          if (a == zero) {
            auto [it, fresh] = skips.try_emplace(g, Skip{g, i});
            if (fresh) {
              Skip& s = it->second;
              while (s.end != zero && s.i < n && tests(s.end, s.i) && away(s.end, s.i) == zero) {
                s.end = at_home(s.end, s.i);
                ++s.i;
              }
            }
            g = it->second.end;
            i = it->second.i;
            continue;
          }
          const dd::Ref h = at_home(g, i);
          if (off == 0) {
            // else (home) first, in a call; then (away) in the loop
            if (h != zero) go(h, i + 1, count);
            bits[i] = 1;
            ones[count++] = i;
            g = a;
          } else if (h == zero) {
            bits[i] = 0;
            ones[count++] = i;
            g = a;
          } else {
            // else (away) first, in a call; then (home) in the loop
            bits[i] = 0;
            ones[count] = i;
            go(a, i + 1, count + 1);
            bits[i] = 1;
            g = h;
          }
        } else if (off == 0) {
          bits[i] = 1;
          ones[count] = i;
          go(g, i + 1, count + 1);
          bits[i] = 0;
        } else {
          // then (home) first, in a call; else (away) in the loop
          go(g, i + 1, count);
          bits[i] = 0;
          ones[count++] = i;
        }
        ++i;
      }
      for (std::size_t k = first; k < count; ++k) bits[ones[k]] = at_one(ones[k]) ? 1 : 0;
    }
  };
  dd::Manager::NoReorder hold(m);
  Walker{m.logic_zero(), vars.data(), home.empty() ? nullptr : home.data(), vars.size(), bits.data(), ones.data(), bits,
         skips,          visit}
      .go(f, 0, 0);
}
