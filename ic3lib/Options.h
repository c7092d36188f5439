// The options of the IC3 library: one plain record with a field per option,
// and a registry (kind, field, help) from which setting, reading, the usage
// text and the command-line parser all follow. "-a" (algorithm) and "-s"
// (SAT solver) are handled beside the registry.
#pragma once

#include <iostream>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorlic3 {

// An exception that carries only its message text.
class MessageError : public std::exception {
 public:
  explicit MessageError(std::string m) : msg_(std::move(m)) {}
  const char* what() const noexcept override { return msg_.c_str(); }

 private:
  std::string msg_;
};

class Options {
 public:
  class error : public MessageError {
   public:
    using MessageError::MessageError;
  };

  struct Entry {
    int kind;  // 0 integer, 1 Boolean, 2 text, 3 real
    size_t offset;  // of the field in the record (copies stay valid)
    std::string help;
    std::string name;
    std::string alias;
  };

  int verb = 0, seed = 42;
  // Where verbose output goes (not an option of the table; the handle sets
  // it with zorlic3_set_output). Not owned.
  std::ostream* out = &std::cout;
  std::string algorithm = "ic3", solver = "lumisat";
  bool ic3_relind = true, ic3_stack = false, ic3_cubegen = true, ic3_reuse_ctis = true;
  int ic3_cubegen_maxfail = 2, ic3_cubegen_maxiter = 32;
  bool ic3_indgen_core = true, ic3_indgen_core_shrink = true;
  int ic3_unroll = -1, ic3_sat_reset = -1, ic3_max_solvers = 1;
  int ic3_unroll_switch = 0, ic3_bmc_share = 10, ic3_whole_cube_share = 100, ic3_whole_cube_after = -1,
      ic3_whole_cube_budget = 1200;
  bool ic3_whole_cube_early = true;
  int ic3_simpl_share = 100, ic3_simpl_budget = 1500;
  bool sat_preproc = true, cnf_algo = false, ic3_indgen_mic = false;
  int ic3_indgen_mic_up = -1;
  bool ic3_indgen_mic_ctg = true;
  int ic3_indgen_order = 1, ic3_indgen_mic_down = 3;
  bool ic3_indgen_mic_cubegen = false, ic3_indgen_iter_single = false, ic3_indgen_mic_iter = false;
  int maxdepth = 0, bmc_mindepth = 0;
  bool bmc_incr_unroll = true, aic3_ref_bmc = true, full_cex = true, simpl = false;
  int simpl_td = 0;
  int tsim_step_bound = 200;
  int simpl_td_min = 0;
  bool tdecomp_prefix_check = true;
  int simpl_td_factor = 100;
  // The model is preprocessed before the check: simplified or decomposed.
  bool preprocesses() const { return simpl || simpl_td > 0 || simpl_td_min > 0; }
  bool ic3_klive_bmc = true;
  int simpl_live_extract = 0, simpl_live_extract_max = 0, ic3_sat_approx = 0, itp_bad_window = 3, l2s_kind = 0,
      ic3_klive_max = 0, aic3_ref_bmc_maxiter = 1;
  std::string paramic3_params_list;
  bool paramic3_monotonic = false;
  int paramic3_monotonic_layering = 0, paramic3_monotonic_atmost = 0, parambmc_maxdepth = 0;
  std::string paramic3_params_prob;
  double paramic3_params_prob_err = 0;
  int paramic3_params_prob_interval = 1000;
  bool paramic3_params_monotonic_preferred = true, paramic3_card_adder = false;
  int paramic3_preferred_conflicts = 50;

  Options();
  Options(const Options&) = default;
  Options& operator=(const Options&) = default;

  bool set(const std::string& name, const std::string& value);
  std::string get(const std::string& name) const;
  std::string value_text(const Entry& e) const;
  void usage(std::ostream& out, const std::string& heading) const;
  std::vector<std::string> parse(const std::vector<std::string>& words);
  std::vector<std::string> parse(int argc, const char* const* argv);

 private:
  void reg(const char* name, const char* alias, int kind, size_t offset, const char* help);
  const Entry& lookup(const std::string& name) const;
  std::vector<Entry> entries_;
  std::map<std::string, int> name_index_;
};

// The unrolling of the property that "-ic3-unroll -1" (the default) stands
// for: none for a safety property (on competition circuits unrolling stalls
// more searches than it shortens, on temporally decomposed models as well),
// 4 for a liveness one (K-liveness and its lasso search, and the
// liveness-to-safety reduction, were tuned with it).
inline int unroll_for(int property_kind) { return property_kind == 1 ? 4 : 0; }

// The 19 algorithm names, in registry order.
const std::vector<std::string>& zorlic3_algorithm_names();

}  // namespace zorlic3
