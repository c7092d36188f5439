#pragma once
// A table of named, typed options grouped into titled sections. Values come
// as text (configuration lines, single settings, command lines), are checked
// against the option's kind and carry a priority: a value replaces the
// current one only when its priority number is not greater. The table prints
// its own help in several orders and layouts.
#include "smt/utils/Exception.h"
#include "smt/utils/HashMap.h"

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace qsol {

class OptionParser {
public:
    enum Kind { BOOL = 0, UINT = 1, INT = 2, FLOAT = 3, STRING = 4, NOVALUE = 5 };

    class error : public Exception {
    public:
        error(const std::string &msg, const std::string &option, const std::string &value,
              const std::string &cmdline);
        ~error() override;
        std::string option, value, cmdline;
    };

    struct Option {
        std::string name;
        int kind = 0;
        std::string help;
        int section = 0;
        bool is_set = false;
        int sequence = 0;
        int priority = 0;
        bool b = false;
        long i = 0;
        float f = 0;
        std::string s;
    };

    explicit OptionParser(int style);
    ~OptionParser();

    void begin_section(const std::string &title);
    bool add_option(const std::string &name, int kind, const std::string &help);
    bool remove_option(const std::string &name);
    bool set_help(const std::string &name, const std::string &help);

    bool set_value(Option &rec, const std::string &text, int priority);
    void set_option(const std::string &name, const std::string &text, int priority);
    void parse_command_line(int argc, const char *const *argv, std::vector<std::string> &rest, int priority);

    bool is_set(const std::string &name) const;
    bool get_bool(const std::string &name, bool &out) const;
    bool get_int(const std::string &name, long &out) const;
    bool get_float(const std::string &name, float &out) const;
    bool get_string(const std::string &name, std::string &out) const;
    bool get_kind(const std::string &name, int *out) const;
    std::string get_help(const std::string &name) const;
    Option *find_option(const std::string &name);
    void get_set_options(std::set<std::string> &names) const;

    void print_help(std::ostream &os, const std::string &header, int order, int layout) const;

    // One command-line argument split into prefix, name and value text.
    void split_argument(const std::string &arg, std::string &prefix, std::string &name, std::string &value) const;

private:
    const Option *lookup(const std::string &name) const;
    std::string head_of(const Option &o) const;

    int style_;
    HashMap<std::string, Option *> options_;
    int counter_ = 0;
    HashMap<std::string, int> section_names_;
    HashMap<int, std::string> section_titles_;
    int section_counter_ = 0;
    int current_section_ = 0;
};

// Wraps a text to a width (words refilled; each refilled line ends with a space).
std::vector<std::string> wrap_text(const std::string &text, std::size_t width);

} // namespace qsol
