#pragma once
// The by-name side of a Configuration: an option parser loaded with the
// option table, settings collected from configuration texts into named
// sections, single settings by name, and the transfer of everything
// collected into a Configuration (range checks and dependent settings).
// A Configuration is printed option by option through a ConfigEntryPrinter;
// write_config prints it in the same format read_config reads:
//
//     [section]            # optional header; "default" is the unnamed one
//     key = value          # one setting per line, '#' starts a comment
#include "smt/control/Configuration.h"
#include "smt/utils/HashMap.h"
#include "smt/utils/OptionParser.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace qsol {

class ConfigurationSetter {
public:
    struct SectionEntry {
        std::string key;
        std::string value;
        int origin = 0;
    };

    class ConfigEntryPrinter {
    public:
        virtual ~ConfigEntryPrinter();
        virtual void print_bool(std::ostream &out, const std::string &name, bool value) = 0;
        virtual void print_int(std::ostream &out, const std::string &name, int value) = 0;
        virtual void print_unsigned(std::ostream &out, const std::string &name, std::uint32_t value) = 0;
        virtual void print_double(std::ostream &out, const std::string &name, double value) = 0;
        virtual void print_text(std::ostream &out, const std::string &name, const std::string &value) = 0;
    };

    // Origins: 0 set by name, 2 read from a given text or file, 3 built in.
    static constexpr int ORIGIN_BY_NAME = 0;
    static constexpr int ORIGIN_FILE = 2;
    static constexpr int ORIGIN_DEFAULT = 3;

    ConfigurationSetter();
    virtual ~ConfigurationSetter();
    ConfigurationSetter(const ConfigurationSetter &) = delete;
    ConfigurationSetter &operator=(const ConfigurationSetter &) = delete;

    void add_options();
    void set_option(const std::string &key, const std::string &value, int origin);
    void select_section(const std::string &name) { selected_section_ = name; }
    const std::string &selected_section() const { return selected_section_; }
    void read_config(std::istream &in, int origin);
    void load_default_config();
    void apply_section(const std::string &name);
    void apply_sections();
    void apply_to(Configuration &config);
    static void print_entries(const Configuration &config, std::ostream &out, ConfigEntryPrinter &printer);
    static void write_config(const Configuration &config, std::ostream &out, const std::string &section);

    OptionParser &parser() { return parser_; }
    // The collected entries of a section (null when it was never named).
    const std::vector<SectionEntry> *section(const std::string &name) const;

private:
    OptionParser parser_;
    HashMap<std::string, std::vector<SectionEntry>> sections_;
    std::string selected_section_;
};

// The built-in default configuration text, one line per entry, null-ended.
extern const char *const default_config_text[];

} // namespace qsol
