// The logger: level and section filtering, progress spinner on terminals.
#include "smt/utils/LogStream.h"

#include "smt/utils/FileStream.h"

namespace qsol {

// Keeps the state of one message at a time: a section and a level decide whether its text reaches
// the stream, and ending the message resets both for the next one. The progress spinner shares the
// stream, and a pending flag records that a finished line may need a carriage return before new
// text.
LogStream::LogStream() : out_(&std::cout) {}

LogStream::~LogStream() = default;

LogStream &LogStream::set_section(const std::string &name)
{
    suppressed_ = !section_enabled(name);
    return *this;
}

LogStream &LogStream::set_level(int n)
{
    // A level of -1, set by terminal_only, sticks until the message ends, so a later set_level
    // cannot bring the message back.
    if (level_ >= 0) {
        level_ = n;
    }
    return *this;
}

LogStream &LogStream::terminal_only()
{
    if (!is_terminal(*out_)) {
        level_ = -1;
    }
    return *this;
}

LogStream &LogStream::endl()
{
    if (admitted()) {
        *out_ << '\n';
        out_->flush();
        if (progress_) {
            pending_ = true;
        }
    }
    // The reset also happens for a message that was not printed; otherwise its level or section
    // would silence the next one.
    level_ = 0;
    suppressed_ = false;
    return *this;
}

LogStream &LogStream::end_message()
{
    if (admitted()) {
        out_->flush();
    }
    level_ = 0;
    suppressed_ = false;
    return *this;
}

void LogStream::enable_section(const std::string &name) { sections_.insert_unique(name); }

void LogStream::disable_section(const std::string &name) { sections_.erase(name); }

bool LogStream::section_enabled(const std::string &name) const
{
    if (all_sections_ || name.empty()) {
        return true;
    }
    // With no section enabled, only unnamed messages pass.
    if (sections_.empty()) {
        return false;
    }
    return sections_.contains(name);
}

void LogStream::progress_tick()
{
    if (!progress_ || !is_terminal(*out_)) {
        return;
    }
    *out_ << '\r' << spinner_[spin_];
    out_->flush();
    spin_ = (spin_ + 1) % 4;
}

void LogStream::clear_progress_line()
{
    if (!pending_) {
        return;
    }
    if (is_terminal(*out_)) {
        *out_ << '\r';
    }
    pending_ = false;
}

} // namespace qsol
