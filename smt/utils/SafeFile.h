#pragma once
// Writing debugging dumps into files of the working folder: the file is
// opened without following a symbolic link at its name, created with mode
// 0644 or truncated, and written whole.
#include <string>

namespace qsol {

// False when the file could not be opened or written.
bool write_dump_file(const std::string &name, const std::string &contents);

} // namespace qsol
