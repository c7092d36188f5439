// Induction with path constraints against an explicit-state answer: on
// drawn small machines (one state variable over 4 or 8 values, an input
// choosing between two successors, a random initial set, an optional
// invariant constraint and a random bad set) the check must stop at the
// very bound and with the verdict that enumerating the paths gives, with
// and without the extra step, and every counterexample re-executes.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "checker/tests/support/ModelShell.h"

namespace {

struct Machine {
  int n = 4;
  std::vector<int> on_true, on_false;  // successors when the input is true / false
  std::vector<bool> init, bad, allowed;

  std::string smv() const {
    std::string text =
        "MODULE main\nIVAR c : boolean;\nVAR s : 0.." + std::to_string(n - 1) + ";\nASSIGN\n  init(s) := {";
    bool first = true;
    for (int v = 0; v < n; ++v) {
      if (!init[v]) continue;
      text += (first ? "" : ", ") + std::to_string(v);
      first = false;
    }
    text += "};\n  next(s) := case\n";
    for (int v = 0; v < n; ++v) {
      text += "    s = " + std::to_string(v) + " : c ? " + std::to_string(on_true[v]) + " : " +
              std::to_string(on_false[v]) + ";\n";
    }
    text += "  esac;\n";
    std::string invar;
    for (int v = 0; v < n; ++v) {
      if (!allowed[v]) invar += (invar.empty() ? "" : " & ") + std::string("s != ") + std::to_string(v);
    }
    if (!invar.empty()) text += "INVAR " + invar + "\n";
    return text;
  }

  std::string property() const {
    std::string p;
    for (int v = 0; v < n; ++v) {
      if (bad[v]) p += (p.empty() ? "" : " & ") + std::string("s != ") + std::to_string(v);
    }
    return p;
  }

  std::vector<int> successors(int v) const {
    std::vector<int> out;
    for (int w : {on_true[v], on_false[v]}) {
      if (allowed[w] && (out.empty() || out[0] != w)) out.push_back(w);
    }
    return out;
  }
};

Machine draw(std::mt19937& rng) {
  Machine m;
  m.n = rng() % 2 ? 8 : 4;  // every bit pattern a value
  auto coin = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
  for (int v = 0; v < m.n; ++v) {
    m.on_true.push_back(static_cast<int>(rng() % m.n));
    m.on_false.push_back(coin(40) ? m.on_true.back() : static_cast<int>(rng() % m.n));
    m.init.push_back(coin(25));
    m.bad.push_back(coin(20));
    m.allowed.push_back(!coin(10));
  }
  m.init[rng() % m.n] = true;
  m.bad[rng() % m.n] = true;
  return m;
}

// Whether a path s0..sk exists whose first k states are pairwise different,
// satisfy `state_ok` at their time and whose last one satisfies `last_ok`;
// states after the first are allowed values, each a successor of the one
// before.
bool simple_path(const Machine& m, int k, const std::function<bool(int, int)>& state_ok,
                 const std::function<bool(int)>& last_ok, const std::function<bool(int)>& first_ok) {
  std::vector<int> path;
  std::vector<bool> used(m.n, false);
  std::function<bool(int)> extend = [&](int v) {
    const int t = static_cast<int>(path.size());
    if (t == k) return last_ok(v);
    if (used[v] || !state_ok(v, t)) return false;
    used[v] = true;
    path.push_back(v);
    bool found = false;
    for (int w : m.successors(v)) {
      if (extend(w)) {
        found = true;
        break;
      }
    }
    path.pop_back();
    used[v] = false;
    return found;
  };
  for (int v = 0; v < m.n; ++v) {
    if (first_ok(v) && extend(v)) return true;
  }
  return false;
}

// The expected report: the number of undecided bound lines and the verdict
// ("true", "false" or "" when the bound runs out).
std::pair<int, std::string> expected(const Machine& m, int max_k, bool extra) {
  std::vector<bool> reach(m.n);  // states at time k on an initial path through good states
  for (int v = 0; v < m.n; ++v) reach[v] = m.init[v] && m.allowed[v];
  int lines = 0;
  for (int k = 0; k <= max_k; ++k) {
    for (int v = 0; v < m.n; ++v) {
      if (reach[v] && m.bad[v]) return {lines, "false"};
    }
    // The step at bound 0 constrains nothing but the bad state.
    const bool step = simple_path(
        m, k, [&](int v, int) { return !m.bad[v] && m.allowed[v]; }, [&](int v) { return m.bad[v]; },
        [&](int v) { return k == 0 || m.allowed[v]; });
    if (!step) return {lines, "true"};
    ++lines;
    if (extra) {
      const bool longer = simple_path(
          m, k, [&](int v, int t) { return m.allowed[v] && (t == 0 || !m.init[v]); },
          [&](int v) { return k == 0 || !m.init[v]; }, [&](int v) { return m.init[v] && m.allowed[v]; });
      if (!longer) return {lines, "true"};
      ++lines;
    }
    std::vector<bool> next(m.n, false);
    for (int v = 0; v < m.n; ++v) {
      if (!reach[v] || m.bad[v]) continue;
      for (int w : m.successors(v)) next[w] = true;
    }
    reach = next;
  }
  return {lines, ""};
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(BmcPathInduction, StopsAtTheBoundAndVerdictOfThePaths) {
  std::mt19937 rng(20270101);
  constexpr int kMaxK = 9;
  for (int draw_no = 0; draw_no < 60; ++draw_no) {
    const Machine m = draw(rng);
    ModelShell shell;
    ASSERT_TRUE(shell.load(m.smv(), {"encode_variables", "build_model", "build_boolean_model", "bmc_setup"}))
        << m.smv();
    for (const bool extra : {false, true}) {
      const auto [lines, verdict] = expected(m, kMaxK, extra);
      SCOPED_TRACE(m.smv() + "property " + m.property() + (extra ? " with the extra step" : ""));
      ASSERT_EQ(0, shell.run("check_invar_bmc -a een-sorensson -k " + std::to_string(kMaxK) + (extra ? " -e" : "") +
                             " -p \"" + m.property() + "\""));
      const std::string out = shell.out();
      EXPECT_EQ(lines, count(out, "-- no proof or counterexample found with bound ")) << out;
      if (verdict.empty()) {
        EXPECT_EQ(1, count(out, " is true or false.")) << out;
      } else {
        EXPECT_EQ(1, count(out, " is " + verdict + "\n")) << out;
      }
      if (verdict == "false") {
        ASSERT_EQ(0, shell.run("execute_traces -e sat"));
        EXPECT_EQ(1, count(shell.out(), "execution completed successfully")) << shell.out();
      }
    }
  }
}

}  // namespace
