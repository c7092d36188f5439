#pragma once
// The library's stream-style logger. A message is one chain: select a
// section, set a level, write values, end the message. It is printed only
// when its level is within the verbosity and its section is enabled; a
// message that is not admitted costs one test per value written.
#include "smt/utils/HashMap.h"

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace qsol {

class TermManager;
struct Term;

class LogStream {
public:
    LogStream();
    ~LogStream();
    LogStream(const LogStream &) = delete;
    LogStream &operator=(const LogStream &) = delete;

    int verbosity = 0;

    LogStream &set_section(const std::string &name);
    LogStream &set_level(int n);
    LogStream &terminal_only();
    LogStream &endl();
    LogStream &end_message();

    void enable_section(const std::string &name);
    void disable_section(const std::string &name);
    void set_all_sections(bool flag) { all_sections_ = flag; }
    bool section_enabled(const std::string &name) const;

    void set_progress(bool flag) { progress_ = flag; }
    bool get_progress() const { return progress_; }
    void progress_tick();
    void clear_progress_line();

    void set_output(std::ostream &os) { out_ = &os; }
    std::ostream &output() { return *out_; }
    int message_level() const { return level_; }

    bool admitted() const { return !suppressed_ && level_ >= 0 && verbosity >= level_; }

    // Writes the debug text of a term (TermManager::term_to_string).
    LogStream &write_term(const TermManager &tm, const Term *t);
    // Writes a theory literal (an atom's address with bit 0 set for its
    // negation): "!" before a negated atom's text; and a list of them, each
    // followed by a blank.
    LogStream &write_literal(const TermManager &tm, std::uintptr_t lit);
    LogStream &write_literals(const TermManager &tm, const std::vector<std::uintptr_t> &lits);

    template <class T> LogStream &operator<<(const T &v)
    {
        if (admitted()) {
            clear_progress_line();
            *out_ << v;
        }
        return *this;
    }

private:
    int level_ = 0;
    std::ostream *out_;
    HashSet<std::string> sections_;
    bool suppressed_ = false;
    bool all_sections_ = false;
    bool progress_ = false;
    bool pending_ = false;
    const char spinner_[4] = {'-', '\\', '|', '/'};
    int spin_ = 0;
};

} // namespace qsol
