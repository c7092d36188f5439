#pragma once
// The base of every exception the SMT library throws. The message is kept in
// a text stream so that throwers may append detail after construction; each
// component declares a nested `error` class derived from this one.
#include <exception>
#include <sstream>
#include <string>

namespace qsol {

class Exception : public std::exception {
public:
    explicit Exception(const std::string &msg);
    Exception(const Exception &other);
    Exception &operator=(const Exception &) = delete;
    ~Exception() override;

    // The whole text written so far.
    const std::string &message() const;
    const char *what() const noexcept override;

    // The builder, for appending more text.
    std::ostream &stream() { return builder_; }

private:
    mutable std::ostringstream builder_;
    mutable std::string text_;
};

} // namespace qsol
