#pragma once
// CPU-time measurement of the IC3 engines' statistics: seconds of user plus
// system time, a scope timer that adds to a counter also when the scope is
// left by an exception, and the fixed three-decimal form of reported times.
#include <ctime>
#include <iomanip>
#include <sstream>
#include <string>

namespace qsol::ic3
{

inline double cpu_seconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

class ScopeTimer
{
public:
    explicit ScopeTimer(double &acc) : acc_(acc), start_(cpu_seconds()) {}
    ~ScopeTimer() { acc_ += cpu_seconds() - start_; }
    ScopeTimer(const ScopeTimer &) = delete;
    ScopeTimer &operator=(const ScopeTimer &) = delete;

private:
    double &acc_;
    double start_;
};

inline std::string fixed3(double v)
{
    std::ostringstream s;
    s << std::fixed << std::setprecision(3) << v;
    return s.str();
}

} // namespace qsol::ic3
