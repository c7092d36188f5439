// CPU time, /proc memory figures and local time.
#include "smt/utils/ProcStats.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace qsol {

double get_cpu_time()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    double user = static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1000000.0;
    double sys = static_cast<double>(ru.ru_stime.tv_sec) + static_cast<double>(ru.ru_stime.tv_usec) / 1000000.0;
    return user + sys;
}

std::size_t get_total_memory()
{
    FILE *f = std::fopen("/proc/meminfo", "r");
    if (!f) {
        return 0;
    }
    int kb = 0;
    int matched = std::fscanf(f, "MemTotal: %d kB", &kb);
    std::fclose(f);
    if (matched != 1) {
        return 0;
    }
    return static_cast<std::size_t>(kb) * 1024;
}

long parse_statm_field(const char *buf, std::size_t len, int n)
{
    if (len == 0) {
        return 0;
    }
    std::size_t start = 0;
    int field = 0;
    for (std::size_t i = 0; i < len && field < n; ++i) {
        if (buf[i] == ' ') {
            ++field;
            start = i + 1;
        }
    }
    if (field < n) {
        start = 0;
    }
    long v = 0;
    for (std::size_t i = start; i < len && buf[i] >= '0' && buf[i] <= '9'; ++i) {
        v = v * 10 + (buf[i] - '0');
    }
    return v;
}

long read_statm_field(int n)
{
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/%d/statm", static_cast<int>(getpid()));
    int fd = open(path, O_RDONLY | O_NOATIME);
    if (fd < 0) {
        fd = open(path, O_RDONLY);
    }
    if (fd < 0) {
        return 0;
    }
    char buf[1024];
    ssize_t got = read(fd, buf, sizeof(buf));
    close(fd);
    if (got <= 0) {
        return 0;
    }
    return parse_statm_field(buf, static_cast<std::size_t>(got), n);
}

std::size_t get_resident_memory()
{
    static long page = sysconf(_SC_PAGESIZE);
    return static_cast<std::size_t>(read_statm_field(1)) * static_cast<std::size_t>(page);
}

std::size_t get_data_memory()
{
    long page = sysconf(_SC_PAGESIZE);
    long pages = read_statm_field(0) - read_statm_field(2) - read_statm_field(3);
    return static_cast<std::size_t>(pages) * static_cast<std::size_t>(page);
}

std::tm get_local_time(std::time_t t)
{
    std::tm out;
    std::memset(&out, 0, sizeof(out));
    localtime_r(&t, &out);
    return out;
}

} // namespace qsol
