#pragma once
// The options of the IC3 module, in named sections ("ic3core", "ic3smt",
// "tavrin", "ic3param", "ctigar", "horn", "klive", "bmc"), declared once in
// one table (name, kind, default, help) from which setting, checking, help
// and the typed accessors follow. Sections whose name begins with "quorin"
// carry options of the solver library itself into the engines' solver
// configurations. A value set by name (priority 0) beats one read from a
// configuration text (priority 2), which beats the default.
#include "smt/control/Configuration.h"

#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace qsol::ic3
{

// The solver configurations by role.
enum QsolSolverRole { ROLE_SOLVER = 0, ROLE_QELIM = 1, ROLE_ITP = 2, ROLE_ITPGEN = 3, ROLE_DUALRAIL = 4 };

class OptionsManager
{
public:
    OptionsManager();

    // Throws on an unknown section, option or a bad value.
    void set_option(const std::string &section, const std::string &name, const std::string &value);
    // Reads "[section]" headers and "key = value" lines ('#' comments);
    // false when a setting was refused.
    bool read_config(std::istream &in);
    // Checks the values that depend on each other and the solver sections;
    // throws the first problem found.
    void apply(unsigned feature_mask);
    void print_help(std::ostream &out) const;

    bool get_bool(const std::string &section, const std::string &name) const;
    long get_int(const std::string &section, const std::string &name) const;
    std::string get_text(const std::string &section, const std::string &name) const;

    // The solvers' reset frequency of the IC3 engines ("reset_frequency" of
    // the solver sections; 1000 when unset).
    long reset_frequency() const;

    // A solver configuration for the role, with the user's library settings.
    void solver_config(QsolSolverRole role, Configuration &out) const;

private:
    struct Value {
        std::string text;
        int priority = 3;
    };
    void set_at(const std::string &section, const std::string &name, const std::string &value, int priority);
    std::map<std::string, Value> values_; // "section.name" -> value
    unsigned features_ = 0;               // of the model last applied
    // Library settings: section ("quorin" or a role name), key, value, priority.
    struct LibEntry {
        std::string section, key, value;
        int priority;
    };
    std::vector<LibEntry> lib_;
};

} // namespace qsol::ic3
