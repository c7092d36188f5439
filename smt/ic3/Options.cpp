// The option table of the IC3 module and its checks. Every option is one row
// of `table`; setting parses the value by the row's kind, help prints the
// rows by section, the accessors read the current values.
#include "smt/ic3/Options.h"

#include "smt/env/ConfigurationSetter.h"
#include "smt/utils/Exception.h"

#include <cstdlib>
#include <sstream>

namespace qsol::ic3
{

namespace
{

// Decides which texts `parses` accepts for a row. The stored value stays text whatever the kind;
// the accessors convert it on each read.
enum Kind { BOOL, UINT, SINT, TEXT };

// One option. `def` is copied into the value store without going through `parses`, so a new row
// must carry a default that its own kind would accept. A newline inside `help` starts a new output
// line in `print_help`.
struct Row {
    const char *section;
    const char *name;
    Kind kind;
    const char *def;
    const char *help;
};

// Sections that `set_at` accepts for table options. Being listed here does not require any rows:
// lumisat has none, so setting something in it fails as an unknown option, not as an unknown
// section. A row whose section is not listed could be read but never set.
const char *const sections[] = {"ic3core", "ic3smt", "tavrin", "ic3param", "ctigar", "lumisat", "horn", "klive", "bmc"};

// Pairs of section name and help title. `print_help` walks this array, so its order is the printed
// order, and rows of a section without an entry here are left out of the help.
const char *const headers[][2] = {
    {"ic3core", "\nCore IC3 options (section [ic3core]):"}, {"ic3smt", "\nSMT-IC3 options (section [ic3smt]):"},
    {"tavrin", "\nTavrin options (section [tavrin]):"},     {"ic3param", "\nIC3-Param options (section [ic3param]):"},
    {"ctigar", "\nCTIGAR options (section [ctigar]):"},     {"horn", "\nHorn Clauses options (section [horn]):"},
    {"klive", "\nK-Liveness options (section [klive]):"},   {"bmc", "\nBMC options (section [bmc]):"},
};

// A name is unique only within its section: max_k stands under both klive and bmc, and
// max_init_preds under both tavrin and ctigar. The pair of section and name must not repeat, since
// it forms the key in `values_` and `find_row` stops at the first match.
const Row table[] = {
    {"ic3core", "sat_solver", TEXT, "quorin", "Sat solver to use (only for Boolean systems)."},
    {"ic3core", "use_relind", BOOL, "true", "Use relative induction."},
    {"ic3core", "try_norelind", BOOL, "false", "When blocking a bad cube, try without relative induction first."},
    {"ic3core", "short_cex", BOOL, "false", "Always produce shortest counterexamples."},
    {"ic3core", "use_ctg", BOOL, "false", "Use CTGs in cube generalization."},
    {"ic3core", "genmodel_maxfail", UINT, "2", "Max number of failures in model generalization."},
    {"ic3core", "genmodel_maxiter", UINT, "32", "Max number of iterations in model generalization."},
    {"ic3core", "genmodel_dr", BOOL, "false",
     "If true, use dual-rail for CTI generalization even if the transition relation is "
     "functional."},
    {"ic3core", "solve_approx_limit", UINT, "0",
     "Max number of decisions in approximated sat checks (0: always use precise sat checks)."},
    {"ic3core", "max_frames", UINT, "0",
     "Max number of frames, after reaching which the search is aborted. (0: never abort)"},
    {"ic3core", "indgen_down_maxfail", UINT, "3",
     "Max number of consecutive failures of down in inductive generalization (0: unlimited)."},
    {"ic3core", "indgen_maxiter", UINT, "0",
     "Max number of rounds in iterative inductive generalization (0: unlimited)."},
    {"ic3core", "debug_check_witness", BOOL, "false", "If true, check correctness of produced witness."},
    {"ic3smt", "cube_semsub", BOOL, "true", "Use semantic subsumption for cubes."},
    {"ic3smt", "preimage_use_qelim", BOOL, "true", "Use quantifier elimination for SMT preimage."},
    {"ic3smt", "preimage_split_eq", BOOL, "true", "Split equalities in SMT preimage."},
    {"ic3smt", "preimage_diseq_mode", UINT, "0",
     "How to handle disequalities in SMT preimage. Possible values are:\n- 0 : split disequalities "
     "(a != b) into "
     "(a < b) | (a > b)\n- 1 : instantiate variables to eliminate in disequalities\n- 2 : ignore "
     "disequalities "
     "(might produce spurious cex)."},
    {"ic3smt", "preimage_qelim_maxpivots", UINT, "1000", "Max number of pivots in SMT preimage."},
    {"ic3smt", "preimage_use_lw", BOOL, "false",
     "Use model-based Loss-Weispfenning algorithm for quantifier elimination in SMT preimage."},
    {"ic3smt", "cubegen_use_itp", BOOL, "true", "Use interpolants for SMT cube generalization."},
    {"tavrin", "add_initial_reset", BOOL, "false", "Preprocess model by adding initial reset state."},
    {"tavrin", "make_simple_property", BOOL, "false",
     "Preprocess model by replacing the property with a single state var."},
    {"tavrin", "refine_consider_trace", BOOL, "true",
     "Consider the trace found by IC3 when doing abstraction refinement."},
    {"tavrin", "refine_minimize_preds", BOOL, "true", "Minimize number of predicates during abstraction refinement."},
    {"tavrin", "max_init_preds", UINT, "0", "Max number of predicates to add initially."},
    {"tavrin", "refine_minimize_preds_maxiter", UINT, "1", "Max number of iterations in predicate minimization."},
    {"tavrin", "refine_minimize_preds_maxfail", UINT, "1", "Max number of failures in predicate minimization."},
    {"tavrin", "refinement_mode", UINT, "0",
     "Refinement mode. Possible values are:\n- 0 : monolithic\n- 1 : incremental forward\n- 2 : "
     "incremental "
     "backward."},
    {"tavrin", "l2s", BOOL, "false", "Enable liveness2safety reduction."},
    {"ic3param", "param_blk_ptrace", BOOL, "true",
     "If true, use also full cex traces for blocking bad parameter regions."},
    {"ic3param", "param_blk_preg_qflush", BOOL, "false",
     "If true, flush the proof obligation queue when blocking a bad parameter region."},
    {"ic3param", "param_blktrace_maxlen", SINT, "0", "Max length of cex trace when blocking a bad parameter region."},
    {"ic3param", "param_blktrace_maxpiv", SINT, "0", "Max number of pivot operations when blocking a bad trace."},
    {"ic3param", "param_minreg", BOOL, "true", "If true, minimize the final parameter region."},
    {"ic3param", "param_monotonic", BOOL, "false", "If true, assume monotonicity of parameters."},
    {"ctigar", "refine_caf_threshold", UINT, "3",
     "Number of consecution abstraction failures before triggering a refinement."},
    {"ctigar", "refine_add_extra_preds", BOOL, "true", "Extract additional predicates during refinement."},
    {"ctigar", "use_lifting", BOOL, "true", "If false, disable cube lifting."},
    {"ctigar", "max_init_preds", UINT, "0", "Max number of additional predicates to add initially."},
    {"ctigar", "refine_max_steps", SINT, "1",
     "Max number of steps to refine in a counterexample trace (0: unbounded)."},
    {"horn", "optimization_level", UINT, "2", "Optimization level when converting from horn clauses."},
    {"klive", "max_k", UINT, "0", "Maximum value of K, after reaching which the search is aborted (0: never abort)."},
    {"klive", "use_counter", BOOL, "true",
     "If true, use an integer counter instead of an absorbing circuit for counting live signal "
     "violations."},
    {"klive", "use_kzeno", BOOL, "true", "Use k-zeno if the model contains a time var."},
    {"klive", "kzeno_increment", SINT, "-1",
     "Increment mode for k-zeno algorithm (positive: fixed amount; zero: cex-based; negative: "
     "cex-based with "
     "offset)."},
    {"klive", "kzeno_increment_frequency", SINT, "-1",
     "Frequency of time bound increments for k-zeno algorithm (negative: never increment; zero: "
     "always-increment; "
     "positive N: increment every N kliveness increments)."},
    {"klive", "min_k", UINT, "0", "Minimum value of K."},
    {"klive", "bmc", BOOL, "false", "Use BMC for falsification."},
    {"bmc", "max_k", UINT, "0", "Maximum value of K, after reaching which the search is aborted (0: never abort)."},
    {"bmc", "use_kliveness", BOOL, "false", "Use k-liveness."},
};

// Returns null when no row has this exact section and name. The pointer refers to the static
// table, so it stays valid for the whole run.
const Row *find_row(const std::string &section, const std::string &name)
{
    for (const Row &r : table) {
        if (section == r.section && name == r.name) {
            return &r;
        }
    }
    return nullptr;
}

bool known_section(const std::string &s)
{
    for (const char *x : sections) {
        if (s == x) {
            return true;
        }
    }
    return false;
}

// Sections whose entries go to the solver library. Their option names are not in the table, so
// `set_at` stores them aside instead of looking them up. The list has to agree with `role_names`
// plus the shared section quorin, which `solver_config` compares against.
bool is_lib_section(const std::string &s)
{
    return s == "quorin" || s == "quorin-solver" || s == "quorin-qelim" || s == "quorin-itp" || s == "quorin-itpgen" ||
           s == "quorin-dualrail";
}

// Strict check of the whole text: no surrounding blanks, no plus sign, no other spellings of true
// and false. It is what lets the accessors convert without an error path.
bool parses(Kind k, const std::string &v)
{
    switch (k) {
    case BOOL:
        return v == "true" || v == "false";
    case UINT:
    case SINT: {
        // Skips one leading minus, for SINT only. "-1" is then checked from its digit on, while
        // for UINT the minus itself fails the digit test. The size test below rejects both the
        // empty text and a lone "-".
        std::size_t i = (k == SINT && !v.empty() && v[0] == '-') ? 1 : 0;
        if (i >= v.size()) {
            return false;
        }
        for (; i < v.size(); ++i) {
            if (v[i] < '0' || v[i] > '9') {
                return false;
            }
        }
        // At most ten characters, sign and leading zeros included, so the number fits a 64-bit
        // long. "9999999999" passes and "-1000000000", with eleven characters, does not.
        return v.size() < 11;
    }
    case TEXT:
        return true;
    }
    return false;
}

// Strips blanks, tabs and carriage returns at both ends, so lines ending in CR LF read like plain
// ones. Inner blanks stay: "  a b \r" becomes "a b".
std::string trim(const std::string &s)
{
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) {
        return "";
    }
    std::size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Indexed by QsolSolverRole in `solver_config`, so the order must follow the role values from
// ROLE_SOLVER to ROLE_DUALRAIL.
const char *const role_names[] = {"quorin-solver", "quorin-qelim", "quorin-itp", "quorin-itpgen", "quorin-dualrail"};

} // namespace

// Seeds every table option at priority 3. A smaller number is stronger, so settings from a
// configuration file (2) and from `set_option` (0) both replace a default.
OptionsManager::OptionsManager()
{
    for (const Row &r : table) {
        values_[std::string(r.section) + "." + r.name] = Value{r.def, 3};
    }
}

// Common path of `set_option` and `read_config`. All checks come before the store is touched, so a
// call that throws changes nothing.
void OptionsManager::set_at(const std::string &section, const std::string &name, const std::string &value, int priority)
{
    // Library entries are appended without checking name or value, and repeats are kept. Their
    // order matters, because `solver_config` replays them and `reset_frequency` lets the later of
    // two equals win.
    if (is_lib_section(section)) {
        lib_.push_back(LibEntry{section, name, value, priority});
        return;
    }
    if (!known_section(section)) {
        throw Exception("unknown options section " + section);
    }
    const Row *r = find_row(section, name);
    if (!r) {
        throw Exception("unknown option: " + name + ", value: " + value);
    }
    if (!parses(r->kind, value)) {
        throw Exception("bad value for option: " + name + ", value: " + value);
    }
    Value &v = values_[section + "." + name];
    // Equal priority overwrites, so the last of two equal settings wins. For klive.max_k, a file
    // value 10 (priority 2) replaces the default 0 (3), `set_option` with 5 (0) replaces 10, and a
    // file read afterwards with 7 leaves 5, since 2 <= 0 is false.
    if (priority <= v.priority) {
        v.text = value;
        v.priority = priority;
    }
}

// Priority 0 makes these settings win over a configuration file whether it is read before or after
// them.
void OptionsManager::set_option(const std::string &section, const std::string &name, const std::string &value)
{
    set_at(section, name, value, 0);
}

// Reads "[section]" headers, "key = value" lines and lines starting with '#'. Any Exception, from
// a line or from the final `apply`, turns into false and its message is dropped. Lines handled
// before the failure keep their effect.
bool OptionsManager::read_config(std::istream &in)
{
    try {
        std::string line, section;
        while (std::getline(in, line)) {
            std::string t = trim(line);
            // '#' counts only as the first character after trimming; later in a line it belongs to
            // the value, so "a = 1 # x" gives the value "1 # x".
            if (t.empty() || t[0] == '#') {
                continue;
            }
            // The section name is not checked here; an unknown one is reported at the first option
            // set under it, and an empty section with a wrong name passes unnoticed.
            if (t.front() == '[' && t.back() == ']') {
                section = trim(t.substr(1, t.size() - 2));
                continue;
            }
            // Splits at the first '=', so a value may itself contain '='.
            std::size_t eq = t.find('=');
            if (eq == std::string::npos) {
                throw Exception("bad configuration line: " + t);
            }
            std::string key = trim(t.substr(0, eq)), value = trim(t.substr(eq + 1));
            // Options before any header, or under [default], go to the library's shared section
            // quorin.
            set_at(section.empty() || section == "default" ? "quorin" : section, key, value, 2);
        }
        // Checks the settings as a whole with an empty feature mask. This also sets `features_` to
        // 0, so the mask of the actual model has to be given by another `apply` after reading.
        apply(0);
        return true;
    } catch (const Exception &) {
        return false;
    }
}

// Checks what a single `set_at` cannot: permitted values of particular options and the library
// entries. It must run again after later changes for them to be covered.
void OptionsManager::apply(unsigned feature_mask)
{
    // Stored before the loop at the end, because `solver_config` reads it.
    features_ = feature_mask;
    std::string solver = get_text("ic3core", "sat_solver");
    if (solver != "quorin" && solver != "lumisat") {
        throw Exception("unknown solver: " + solver);
    }
    // Only the upper bound needs a test, as the UINT kind has already excluded a minus sign.
    if (get_int("ic3smt", "preimage_diseq_mode") > 2) {
        throw Exception("invalid value for ic3smt.preimage_diseq_mode");
    }
    if (get_int("tavrin", "refinement_mode") > 2) {
        throw Exception("invalid value for tavrin.refinement_mode");
    }
    // This key is withheld from the library's setter, so its value is checked here as a number.
    for (const LibEntry &e : lib_) {
        if (e.key == "reset_frequency" && !parses(UINT, e.value)) {
            throw Exception("bad value for option: reset_frequency, value: " + e.value);
        }
    }
    // Builds the configuration of each role and throws it away, so that an exception raised by a
    // library setting appears here and not when an engine first creates a solver.
    for (int role = ROLE_SOLVER; role <= ROLE_DUALRAIL; ++role) {
        Configuration config;
        solver_config(static_cast<QsolSolverRole>(role), config);
    }
}

// Layers the settings in a fixed sequence: role defaults, then the user's entries with their own
// priorities, then the values the role requires. `features_` must hold the model's mask by now,
// since it decides one of the defaults.
void OptionsManager::solver_config(QsolSolverRole role, Configuration &config) const
{
    ConfigurationSetter setter;
    setter.add_options();
    // Defaults of the role first, so that the user's settings override them.
    setter.set_option("theory.la.split_rat_eq", "false", ConfigurationSetter::ORIGIN_DEFAULT);
    if (role == ROLE_SOLVER) {
        setter.set_option("theory.bv.eager", "true", ConfigurationSetter::ORIGIN_DEFAULT);
    }
    // Without uninterpreted functions the equality theory only slows the
    // arithmetic down and gets in the way of its interpolation (if-then-else
    // terms would reach it).
    if ((features_ & 4u) == 0) {
        // The tested bit, 4, is FEATURE_UF of ModelFeature. With the empty mask that `read_config`
        // applies, the theory is therefore disabled by default.
        setter.set_option("theory.euf.enabled", "false", ConfigurationSetter::ORIGIN_DEFAULT);
    }
    // The engines assert many small clauses, each of which top-level
    // propagation would walk again.
    if (role == ROLE_SOLVER) {
        setter.set_option("preprocessor.toplevel_propagation", "false", ConfigurationSetter::ORIGIN_DEFAULT);
    }
    // The first pass hands over the shared [quorin] entries and the second the role's own. With x
    // = 1 in [quorin] and x = 2 in [quorin-itp], ROLE_ITP passes 1 and then 2, while ROLE_QELIM
    // passes only 1.
    for (int pass = 0; pass < 2; ++pass) {
        for (const LibEntry &e : lib_) {
            bool mine = pass == 0 ? e.section == "quorin" : e.section == role_names[role];
            // reset_frequency belongs to this module and is read through the method of that name,
            // so it is not passed on as a library option.
            if (mine && e.key != "reset_frequency") {
                setter.set_option(e.key, e.value, e.priority);
            }
        }
    }
    // What the role needs whatever the user said.
    setter.set_option("model_generation", "true", ConfigurationSetter::ORIGIN_BY_NAME);
    // Both interpolation roles fix these four settings after the user's entries: a theory.bv.eager
    // = true from [quorin-itp] is followed by false here.
    if (role == ROLE_ITP || role == ROLE_ITPGEN) {
        setter.set_option("proof_generation", "true", ConfigurationSetter::ORIGIN_BY_NAME);
        setter.set_option("interpolation", "true", ConfigurationSetter::ORIGIN_BY_NAME);
        setter.set_option("preprocessor.toplevel_propagation", "false", ConfigurationSetter::ORIGIN_BY_NAME);
        setter.set_option("theory.bv.eager", "false", ConfigurationSetter::ORIGIN_BY_NAME);
    }
    setter.apply_to(config);
}

long OptionsManager::reset_frequency() const
{
    // The solver sections share one table: the setting of highest priority
    // wins, among equals the last one.
    long value = 1000;
    // Weaker than every priority in use, so the first entry found replaces the built-in 1000.
    // Given 500 from a file (2), then 200 from `set_option` (0), then 800 from a file (2), the
    // result is 200, whichever library sections they came from.
    int priority = 4;
    for (const LibEntry &e : lib_) {
        if (e.key == "reset_frequency" && e.priority <= priority) {
            value = std::strtol(e.value.c_str(), nullptr, 10);
            priority = e.priority;
        }
    }
    return value;
}

// Meant for BOOL rows; on another kind it gives false unless the text is exactly "true". An
// unknown option throws in `get_text`.
bool OptionsManager::get_bool(const std::string &section, const std::string &name) const
{
    return get_text(section, name) == "true";
}

// Converts on each call. For a TEXT option without leading digits strtol yields 0, with no error.
long OptionsManager::get_int(const std::string &section, const std::string &name) const
{
    return std::strtol(get_text(section, name).c_str(), nullptr, 10);
}

// The constructor stores a value for each row, so a miss means a section and name pair outside the
// table. Library entries live in `lib_` and cannot be read here.
std::string OptionsManager::get_text(const std::string &section, const std::string &name) const
{
    auto it = values_.find(section + "." + name);
    if (it == values_.end()) {
        throw Exception("unknown option: " + section + "." + name);
    }
    return it->second.text;
}

// Prints the defaults from the table, not the current values, so the output does not depend on
// what has been set.
void OptionsManager::print_help(std::ostream &out) const
{
    out << "\n* IC3 OPTIONS:\n";
    for (auto &h : headers) {
        out << h[1] << "\n";
        for (const Row &r : table) {
            // The std::string makes this a comparison of text; two plain char pointers would be
            // compared by address.
            if (std::string(r.section) != h[0]) {
                continue;
            }
            out << "  " << r.name << " (default: " << r.def << ")\n";
            std::istringstream help(r.help);
            std::string line;
            // Indents each line of a multi-line help text separately: refinement_mode prints one
            // introductory line and one line for each of its modes 0, 1 and 2.
            while (std::getline(help, line)) {
                out << "      " << line << "\n";
            }
        }
    }
    out << "\n* Quorin OPTIONS (sections [quorin]";
    for (const char *n : role_names) {
        out << ", [" << n << "]";
    }
    out << "):\n  every option of the solver library, and reset_frequency (default: 1000)\n"
        << "      Solver reset frequency in IC3.\n\n";
}

} // namespace qsol::ic3
