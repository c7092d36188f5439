// Whether the memory at an address lies in a region the process offered to
// the system as transparent huge pages, read from the process's own memory
// map (the region's "hg" flag), for the tests of the node arenas'
// huge-page policy. Such offers are only seen where the system supports them: tests
// skip themselves when huge_page_offers_are_visible() is false.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace node_test {

inline bool huge_page_offers_are_visible() {
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  std::ifstream map("/proc/self/smaps");
  std::string modes;
  return mode.good() && map.good() && std::getline(mode, modes) && modes.find("[never]") == std::string::npos;
}

// True when the region of the memory map holding `p` carries the flag; false
// when it does not, or when no region holds it.
inline bool offered_as_huge_pages(const void* p) {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  std::ifstream map("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(map, line);) {
    unsigned long long from = 0, to = 0;
    char dash = 0;
    std::istringstream head(line);
    // A region's first line: "from-to perms ...", both in hexadecimal.
    if (head >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
      inside = from <= at && at < to;
      continue;
    }
    if (inside && line.rfind("VmFlags:", 0) == 0) {
      std::istringstream flags(line.substr(8));
      for (std::string flag; flags >> flag;)
        if (flag == "hg") return true;
      return false;
    }
  }
  return false;
}

}  // namespace node_test
