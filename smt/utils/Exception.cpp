// The library's exception base: a message builder with a cached text.
#include "smt/utils/Exception.h"

namespace qsol {

Exception::Exception(const std::string &msg) { builder_ << msg; }

Exception::Exception(const Exception &other) : std::exception(other) { builder_ << other.message(); }

Exception::~Exception() = default;

const std::string &Exception::message() const
{
    text_ = builder_.str();
    return text_;
}

const char *Exception::what() const noexcept
{
    try {
        text_ = builder_.str();
        return text_.c_str();
    } catch (...) {
        return "";
    }
}

} // namespace qsol
