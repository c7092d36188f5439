// What the hierarchy engines' tests share: a file's text, and the verdict a
// check command gives on one formula.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engines/tests/EnginesShell.h"

inline std::string hrc_read_file(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// "true" or "false" from `command -p "formula"` (a test failure when the
// command fails or prints no verdict).
inline std::string hrc_verdict_of(EnginesShell& m, const std::string& command, const std::string& formula) {
  EXPECT_EQ(0, m.run(command + " -p \"" + formula + "\"")) << command << " " << formula << "\n" << m.err();
  auto v = engines_verdicts(m.out());
  return v.size() == 1 ? v.begin()->second : "none:" + m.out() + m.err();
}
