#pragma once
// Process statistics read from the operating system: CPU time, memory sizes
// from /proc, and the local time.
#include <cstddef>
#include <ctime>

namespace qsol {

double get_cpu_time();
std::size_t get_total_memory();
long read_statm_field(int n);
// Field n of a statm text (fields separated by single spaces); field 0 when
// fewer fields are present; 0 for an empty text.
long parse_statm_field(const char *buf, std::size_t len, int n);
std::size_t get_resident_memory();
std::size_t get_data_memory();
std::tm get_local_time(std::time_t t);

} // namespace qsol
