// Option registry of the IC3 library.
#include "ic3lib/Options.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <sstream>

namespace zorlic3 {

// Ties command-line option names to typed fields of an Options object, and reads, writes and
// prints those fields through one registry. The constructor fills the registry through reg with a
// kind number, a byte offset, the help text and the names. Later calls find an entry by name or
// alias, and its kind picks the C++ type used for the field at that offset. The algorithm and the
// solver stand outside the registry, so set handles -a and -s itself before looking there. parse
// feeds its words to set in pairs, and an unknown name is reported by throwing.
const std::vector<std::string>& zorlic3_algorithm_names() {
  // Built on the first call and shared by later ones. Both the check of -a in set and the listing
  // in usage read this list, so a name added here is accepted and shown at once.
  static const std::vector<std::string> names = {
      "ic3",         "aic3",         "bmc",     "ind",     "itp",     "itps",     "dar",
      "avy",         "paramic3",     "parambmc", "parambmcic3", "l2s-paramic3", "l2s-ic3", "l2s-ind",
      "l2s-itp",     "l2s-avy",      "l2s-aic3", "l2s-itps", "l2s-dar"};
  return names;
}

// Turns a field name into its byte offset, so an entry does not depend on the address of one
// object. The kind must match the declared type of the field: 0 for int, 1 for bool, 2 for
// std::string, 3 for double. The compiler does not check this, and a wrong kind would make set and
// value_text access the field as another type.
#define ZORLIC3_OPT(name, alias, kind, field, help) reg(name, alias, kind, offsetof(Options, field), help)

// Registers the options and assigns none of their values. An alias must differ from every other
// name, and from -a and -s, which set takes before it reaches the registry. Letter case counts: -c
// and -C, or -u and -U, are different options.
Options::Options() {
  // offsetof on a class with std::string members is conditionally supported;
  // GCC and Clang support it for standard-layout-like use of plain members.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  ZORLIC3_OPT("-aic3-ref-bmc", "-z", 1, aic3_ref_bmc, "if nonzero, use BMC for abstraction refinement in aic3");
  ZORLIC3_OPT("-aic3-ref-bmc-maxiter", nullptr, 0, aic3_ref_bmc_maxiter,
              "max number of iterations in BMC-based refinement in aic3 (0: unbounded)");
  ZORLIC3_OPT("-bmc-incr-unroll", "-U", 1, bmc_incr_unroll, "if nonzero, use incremental unrolling in BMC");
  ZORLIC3_OPT("-bmc-mindepth", "-b", 0, bmc_mindepth, "starting bound for BMC-based algorithms");
  // Registered as a bool, so any nonzero number selects the simple conversion: 2 is stored as true
  // and printed back as 1.
  ZORLIC3_OPT("-cnf-algo", "-c", 1, cnf_algo, "select CNF conversion algorithm to use (0: advanced, 1: simple)");
  ZORLIC3_OPT("-full-cex", "-f", 1, full_cex, "if B is nonzero, generate complete counterexample traces");
  ZORLIC3_OPT("-ic3-bmc-share", nullptr, 0, ic3_bmc_share,
              "if above 0, IC3 on a safety property takes turns with a bounded search (BMC) whose turns are N "
              "percent of IC3's, at most 0.2 s each and 0.5 s in all, none after a bound once the next two bounds, at "
              "the growth of the last two bounds' cost, would take it past 0.5 s, the first answer winning (0: no "
              "bounded search)");
  ZORLIC3_OPT("-ic3-cubegen", "-G", 1, ic3_cubegen, "if B is nonzero, use cube preimage generalization in IC3");
  ZORLIC3_OPT("-ic3-cubegen-maxfail", nullptr, 0, ic3_cubegen_maxfail,
              "max number of failures in cube preimage generalization");
  ZORLIC3_OPT("-ic3-cubegen-maxiter", nullptr, 0, ic3_cubegen_maxiter,
              "max number of iterations in cube preimage generalization");
  ZORLIC3_OPT("-ic3-indgen-core", "-C", 1, ic3_indgen_core,
              "if B is nonzero, use unsat cores to generalize clauses in IC3");
  ZORLIC3_OPT("-ic3-indgen-core-shrink", nullptr, 1, ic3_indgen_core_shrink,
              "if B is zero, the unsat core of a consecution query in IC3 gives only the level of the blocked cube, "
              "which keeps all its literals (with -ic3-indgen-core)");
  ZORLIC3_OPT("-ic3-indgen-iter-single", "-J", 1, ic3_indgen_iter_single,
              "if true, limit the iterative inductive generalization algorithm to a single round (instead of "
              "running to fixpoint)");
  ZORLIC3_OPT("-ic3-indgen-mic", "-I", 1, ic3_indgen_mic,
              "if B is zero, use iterative algorithm instead of MIC for inductive generalization in IC3");
  ZORLIC3_OPT("-ic3-indgen-mic-ctg", "-g", 1, ic3_indgen_mic_ctg,
              "if nonzero, use CTGs in MIC-based inductive generalization");
  ZORLIC3_OPT("-ic3-indgen-mic-cubegen", nullptr, 1, ic3_indgen_mic_cubegen,
              "if true, use cube preimage generalization in MIC");
  ZORLIC3_OPT("-ic3-indgen-mic-down", "-D", 0, ic3_indgen_mic_down,
              "if nonzero, limit on the number of down failures in MIC-based inductive generalization");
  ZORLIC3_OPT("-ic3-indgen-mic-iter", nullptr, 1, ic3_indgen_mic_iter,
              "if true, use single-round iterative algorithm to initialize MIC");
  ZORLIC3_OPT("-ic3-indgen-mic-up", "-X", 0, ic3_indgen_mic_up,
              "use the up algorithm in MIC-based inductive generalization for cubes larger than N (-1: never use "
              "up, 0: find only a prime implicate of init)");
  ZORLIC3_OPT("-ic3-indgen-order", "-O", 0, ic3_indgen_order,
              "select heuristic for ordering literals according to activity when performing inductive clause "
              "generalization in IC3 (0: syntactic ordering, 1: activity-based, 2: random)");
  ZORLIC3_OPT("-ic3-klive-bmc", "-L", 1, ic3_klive_bmc,
              "if nonzero, complement K-liveness with BMC for detecting violated liveness properties with ic3");
  ZORLIC3_OPT("-ic3-klive-max", nullptr, 0, ic3_klive_max, "if nonzero, set an upper bound to K-liveness");
  ZORLIC3_OPT("-ic3-max-solvers", "-m", 0, ic3_max_solvers, "max number of solvers to use for frames in IC3");
  ZORLIC3_OPT("-ic3-relind", "-i", 1, ic3_relind, "if B is zero, do not use relative induction in IC3");
  ZORLIC3_OPT("-ic3-reuse-ctis", nullptr, 1, ic3_reuse_ctis,
              "if B is nonzero, IC3 skips a query whose answer a kept predecessor state still shows: a failed "
              "push of a lemma until a lemma of its frame or above excludes the state, a failed literal drop of "
              "the iterative generalisation while the state still lies outside the smaller candidate, and a drop or "
              "push that a state kept from a recent satisfiable consecution query over any cube (still in the frame, "
              "outside the cube asked) answers by stepping into that cube");
  ZORLIC3_OPT("-ic3-sat-approx", "-A", 0, ic3_sat_approx,
              "limit on the number of decisions in approximated sat checks for IC3 (0: unlimited, < 0: dynamic "
              "limit based on mean + 2*stddev, with at least -N decisions)");
  ZORLIC3_OPT("-ic3-simpl-budget", nullptr, 0, ic3_simpl_budget,
              "the effort in milliseconds (the work of its searches counted at a reference pace, alike on a loaded "
              "machine) after which the trial IC3 of -ic3-simpl-share gets no more turns (0: unbounded)");
  ZORLIC3_OPT(
      "-ic3-simpl-share", nullptr, 0, ic3_simpl_share,
      "if above 0, IC3 on a safety property of a model not preprocessed (-simpl, -simpl-td and -simpl-td-min "
      "0) takes turns with an IC3 on the model simplified and temporally decomposed over 2 steps (where that "
      "removes a latch), the first answer winning: in the first one's place where the simplification removes "
      "at least 1% of the latches, else, where the decomposition removes at least 0.5% of them (and not a "
      "single latch while adding more inputs than latches are left), a trial getting N percent of the first one's "
      "effort; on a model preprocessed by -simpl and -simpl-td-min where "
      "that removes fewer than 1% of the latches and a decomposition kept fewer than 0.25% (0.5% where most "
      "latches start free; or a single latch, where it adds more inputs than latches are left), IC3 on the loaded "
      "model leads and the IC3 on the preprocessed model is that trial; "
      "on other models so preprocessed, the IC3 on the preprocessed model decides only latches and inputs in its "
      "solvers, as the IC3 on the simplified copy does, where the simplification removed at least 1% of the "
      "latches, and where only a kept decomposition removed latches, an IC3 so deciding is a trial beside it, "
      "its one turn of 0.3 s coming after the first one's first slice (0: no such IC3 and course)");
  ZORLIC3_OPT("-ic3-sat-reset", "-r", 0, ic3_sat_reset,
              "reset sat solver every N temporary clauses in IC3 (0: never)");
  ZORLIC3_OPT("-ic3-stack", "-x", 1, ic3_stack,
              "if B is nonzero, use a stack instead of a priority queue for managing CTIs in IC3");
  // A negative number is stored as it is, so -1 stays in the field as a marker, and the choice
  // between 0 and 4 is left to the code that reads it.
  ZORLIC3_OPT("-ic3-unroll", "-u", 0, ic3_unroll,
              "unroll property for K cycles in IC3 (-1: 0 for safety properties, 4 for liveness ones)");
  ZORLIC3_OPT(
      "-ic3-unroll-switch", nullptr, 0, ic3_unroll_switch,
      "if nonzero, IC3 on a safety property takes turns between unrolling the property (for K cycles, 4 when "
      "K is -1) and not unrolling it, in slices of effort (the work of its searches counted in time at a reference "
      "pace, alike on a loaded machine) that double, the first answer winning: the "
      "first slice in milliseconds (0: no switch, < 0: switch after every step)");
  ZORLIC3_OPT("-ic3-whole-cube-after", nullptr, 0, ic3_whole_cube_after,
              "the effort in milliseconds IC3 has had before the second IC3 of -ic3-whole-cube-share gets its "
              "first turn (0: from the start, < 0: none before the stall of -ic3-whole-cube-early)");
  ZORLIC3_OPT("-ic3-whole-cube-budget", nullptr, 0, ic3_whole_cube_budget,
              "the effort in milliseconds after which the second IC3 of -ic3-whole-cube-share gets no more turns "
              "(0: unbounded)");
  ZORLIC3_OPT("-ic3-whole-cube-early", nullptr, 1, ic3_whole_cube_early,
              "if nonzero, IC3 reads the sign that it stalls with weak frames: once past its first 0.1 s it has "
              "blocked at least 4 frames with at most 12 lemmas a frame, its consecution queries assume the cube's "
              "latches most active first from then on (the latches of recent lemmas weighing most); once it has "
              "then spent as long on its next frame as on those before it, past its first 0.2 s and four times "
              "its effort at that switch, the second IC3 of -ic3-whole-cube-share also gets its turn, which lasts "
              "to the end of -ic3-whole-cube-budget");
  ZORLIC3_OPT("-ic3-whole-cube-share", nullptr, 0, ic3_whole_cube_share,
              "if above 0, IC3 on a safety property takes turns with a second IC3 whose blocked cubes keep all their "
              "literals (-ic3-indgen-core-shrink 0), that gets N percent of the first one's effort, the first "
              "answer winning (0: no second IC3)");
  ZORLIC3_OPT("-itp-bad-window", "-B", 0, itp_bad_window, "size of the bad window in itp (0: unlimited)");
  ZORLIC3_OPT("-l2s-kind", nullptr, 0, l2s_kind, "encoding to use for l2s (between 0 and 2)");
  ZORLIC3_OPT("-maxdepth", "-k", 0, maxdepth, "set a bound on the search depth (0: unbounded)");
  ZORLIC3_OPT("-parambmc-maxdepth", nullptr, 0, parambmc_maxdepth,
              "set a bound on the search depth for parambmc (0: unbounded)");
  ZORLIC3_OPT("-paramic3-card-adder", nullptr, 1, paramic3_card_adder,
              "use a binary adder instead of a sorting network for cardinality constraints in paramic3");
  ZORLIC3_OPT("-paramic3-monotonic", nullptr, 1, paramic3_monotonic,
              "if nonzero, use monotonicity assumption for parameter synthesis");
  ZORLIC3_OPT("-paramic3-monotonic-atmost", nullptr, 0, paramic3_monotonic_atmost,
              "if nonzero, set a constraint on the number of parameters that can be assigned to false in "
              "counterexample traces (requires the monotonicity assumption)");
  ZORLIC3_OPT("-paramic3-monotonic-layering", nullptr, 0, paramic3_monotonic_layering,
              "if nonzero, use cardinality constraints to explore parameter regions in a layers of increasing "
              "cardinalities (1: full, 2: approximate)");
  ZORLIC3_OPT("-paramic3-preferred-conflicts", nullptr, 0, paramic3_preferred_conflicts,
              "conflicts of a query of minimal regions with the parameters decided first before it is answered "
              "without them (monotonic, no limit on the false parameters)");
  // The text is stored unsplit. parse takes one word as the value, so a list of several parameters
  // has to arrive as a single word with the spaces inside it.
  ZORLIC3_OPT("-paramic3-params-list", nullptr, 2, paramic3_params_list,
              "space-separated list of parameters for the paramic3 algorithm");
  ZORLIC3_OPT("-paramic3-params-monotonic-preferred", nullptr, 1, paramic3_params_monotonic_preferred,
              "prefer parameters with positive phase for branching in the SAT solver");
  ZORLIC3_OPT("-paramic3-params-prob", nullptr, 2, paramic3_params_prob, "set probabilities for the parameters");
  // The one entry of kind 3, hence the one whose value is read and printed as a floating-point
  // number.
  ZORLIC3_OPT("-paramic3-params-prob-err", nullptr, 3, paramic3_params_prob_err,
              "bound on the probability error (0: no bound)");
  ZORLIC3_OPT("-paramic3-params-prob-interval", nullptr, 0, paramic3_params_prob_interval,
              "interval (in # of cutsets) for intermediate probability estimation (0: disabled)");
  ZORLIC3_OPT("-sat-preproc", "-P", 1, sat_preproc,
              "if nonzero, use SAT preprocessing (if supported by the backend solver)");
  ZORLIC3_OPT("-seed", "-S", 0, seed, "set random seed");
  ZORLIC3_OPT("-simpl", "-p", 1, simpl,
              "if B is nonzero, preprocess the model with sequential simplification techniques");
  ZORLIC3_OPT("-simpl-live-extract", "-e", 0, simpl_live_extract,
              "extract additional liveness stabilizing constraints in preprocessing (0: disabled, otherwise "
              "effort level)");
  ZORLIC3_OPT("-simpl-live-extract-max", "-E", 0, simpl_live_extract_max,
              "max number of candidates to consider for liveness constraint extraction (0: unbounded)");
  ZORLIC3_OPT("-simpl-td", "-t", 0, simpl_td,
              "if nonzero, simplify model using temporal decomposition up to depth N");
  // Held as an int, so a fraction of a percent is lost: strtol stops at the point and 2.5 is
  // stored as 2.
  ZORLIC3_OPT("-simpl-td-factor", "-F", 0, simpl_td_factor,
              "reduction factor (in percentage) on number of latches to keep the result of temporal "
              "decomposition");
  ZORLIC3_OPT("-simpl-td-min", "-d", 0, simpl_td_min,
              "if nonzero, apply temporal decomposition of N steps even when no simplifications are detected");
  ZORLIC3_OPT("-verb", "-v", 0, verb, "set verbosity level");
#pragma GCC diagnostic pop
}

// Appends one entry and indexes it under its name and, if there is one, its alias. Registering a
// name twice would raise no error: the later entry would take over the name in the index while the
// earlier one stayed in entries_.
void Options::reg(const char* name, const char* alias, int kind, size_t offset, const char* help) {
  entries_.push_back({kind, offset, help, name, alias ? alias : ""});
  // Taken after the push, so positions count from 1. Zero could not carry the sign that tells an
  // alias from a full name.
  int idx = static_cast<int>(entries_.size());
  name_index_[name] = idx;
  // The minus sign marks an alias. The third option registered, -bmc-incr-unroll, is stored as 3
  // and its alias -U as -3; lookup drops the sign, while usage uses it to skip the alias.
  if (alias) name_index_[alias] = -idx;
}

// Accepts a full name or an alias and throws for anything else, so callers need no check of their
// own. The reference points into entries_, and would be invalidated if a further registration made
// that vector grow.
const Options::Entry& Options::lookup(const std::string& name) const {
  auto it = name_index_.find(name);
  if (it == name_index_.end()) throw error("unknown option `" + name + "'");
  // Undoes the numbering of reg: -U gives -3, whose absolute value less 1 is 2, the index of the
  // third entry.
  return entries_[std::abs(it->second) - 1];
}

namespace {
// Reaches the field that lies `off` bytes into the object. The cast to char* makes the addition
// count bytes rather than whole Options objects. T has to be the declared type of the field, which
// the callers derive from the entry's kind.
template <typename T>
T& field(Options* o, size_t off) {
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(o) + off);
}
// The same access for a const object, needed by value_text, which is a const method.
template <typename T>
const T& field(const Options* o, size_t off) {
  return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(o) + off);
}
}  // namespace

// Stores one option from its text. It returns true whenever it returns, and reports failure by
// throwing. The checks come before the assignments, so a rejected value leaves the old one in
// place.
bool Options::set(const std::string& name, const std::string& value) {
  if (name == "-a") {
    const auto& names = zorlic3_algorithm_names();
    // The comparison is exact, so case matters and an empty value, as from a trailing -a, is
    // refused as an unknown algorithm.
    if (std::find(names.begin(), names.end(), value) == names.end())
      throw error("unknown algorithm `" + value + "'");
    algorithm = value;
    return true;
  }
  if (name == "-s") {
    // These two names are written out again in usage, so a solver added here has to be added there
    // as well.
    if (value != "lumisat" && value != "lumisat-core") throw error("unknown solver `" + value + "'");
    solver = value;
    return true;
  }
  const Entry& e = lookup(name);
  // The kind numbers used here must agree with those in value_text and with the order of kLetters
  // in usage.
  switch (e.kind) {
    case 0:
      if (value.empty()) throw error("missing argument for option" + name);
      // strtol reads the leading number and ignores what follows: 12ms gives 12, and text without
      // a leading number gives 0.
      field<int>(this, e.offset) = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
      break;
    case 1:
      if (value.empty()) throw error("missing argument for option" + name);
      // The text is read as a number and not as a word: 1, 2 and -1 give true, while 0 gives
      // false, as does any text without a leading number, such as yes.
      field<bool>(this, e.offset) = std::strtol(value.c_str(), nullptr, 10) != 0;
      break;
    case 2:
      // The one kind that accepts an empty value, which is how a list given earlier can be
      // cleared.
      field<std::string>(this, e.offset) = value;
      break;
    case 3: {
      if (value.empty()) throw error("missing argument for option" + name);
      std::istringstream in(value);
      double d = 0;
      in >> d;  // text that is no number reads as 0
      // The test of the stream covers text that does not start with a number. A number followed by
      // other text still counts, so 0.5x is stored as 0.5.
      field<double>(this, e.offset) = in.fail() ? 0.0 : d;
      break;
    }
  }
  return true;
}

// Formats the field of this object that the entry describes. The entry may come from another
// Options object, since it holds an offset and no pointer; usage relies on that to print defaults.
std::string Options::value_text(const Entry& e) const {
  switch (e.kind) {
    case 0:
      return std::to_string(field<int>(this, e.offset));
    case 1:
      // Printed as a digit, the form that set reads back.
      return field<bool>(this, e.offset) ? "1" : "0";
    case 2:
      return field<std::string>(this, e.offset);
    case 3: {
      std::ostringstream o;
      // The default stream precision keeps six significant digits, so 0.1234567 comes out as
      // 0.123457.
      o << field<double>(this, e.offset);
      return o.str();
    }
  }
  // Reached only for a kind outside 0 to 3.
  return "";
}

// Returns the value as text, for a full name or an alias alike. The solver has no registry entry,
// so it is answered before lookup, which would throw for it.
std::string Options::get(const std::string& name) const {
  if (name == "-s") return solver;
  return value_text(lookup(name));
}

void Options::usage(std::ostream& out, const std::string& heading) const {
  // A freshly built object still holds the initial values, so the help shows the defaults even
  // after this object has been changed by set.
  Options defaults;
  if (!heading.empty()) out << heading << "\n";
  out << "  -a ALGORITHM : select algorithm to use. Available algorithms:\n";
  for (const std::string& n : zorlic3_algorithm_names()) out << std::string(18, ' ') << n << "\n";
  out << "  -s SOLVER : select SAT solver to use. Available solvers:\n";
  out << std::string(15, ' ') << "lumisat\n" << std::string(15, ' ') << "lumisat-core\n";
  // Indexed by the entry's kind, so a new kind needs its letter at the matching position.
  static const char kLetters[] = {'N', 'B', 'S', 'D'};
  for (const auto& [name, idx] : name_index_) {
    // Negative positions belong to aliases. Skipping them prints each option once, under its full
    // name, with the alias added on the same line.
    if (idx < 0) continue;
    const Entry& e = entries_[idx - 1];
    out << "  " << name << " " << kLetters[e.kind];
    if (!e.alias.empty()) out << ", " << e.alias << " " << kLetters[e.kind];
    // The entry is from this object, but its offset is applied to `defaults`, so the value shown
    // is the default and not the current setting.
    out << " : " << e.help << " [default: " << defaults.value_text(e) << "]\n";
  }
  out.flush();
}

// Applies the words strictly in pairs of option and value, so a bool needs its value too. With -u
// -1 the second word is the value despite its dash. With -p -v 2, -p takes -v as its value, which
// reads as 0, and then 2 is looked up as an option and throws. Pairs before a failing one have
// already been applied, and a later pair for the same option overrides an earlier one.
std::vector<std::string> Options::parse(const std::vector<std::string>& words) {
  for (size_t i = 0; i < words.size(); i += 2) {
    if (words[i] == "-h") set("-h", "");
    set(words[i], i + 1 < words.size() ? words[i + 1] : "");
  }
  // Words are either consumed or cause a throw, so the list returned is empty.
  return {};
}

// Starts at 1 to skip the program name, then hands the words to the other overload, so both forms
// follow the same pairing rule.
std::vector<std::string> Options::parse(int argc, const char* const* argv) {
  std::vector<std::string> w;
  for (int i = 1; i < argc; i++) w.emplace_back(argv[i]);
  return parse(w);
}

}  // namespace zorlic3
