// Two-valued simulation of AIGER circuits and witness replay.
#include "aiger/AigerSim.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>

// Runs an AIGER circuit on 0/1 values, one per variable, and uses that to check witness texts and
// to lengthen a lasso until it closes. AigerSim keeps the values in one array that set_state,
// evaluate and advance rewrite in place, so a run is set_state once, then evaluate followed by
// advance for each step; gate values match the latches only between those two. Replay starts from
// text, while aiger_close_lasso starts from literal lists and turns them into the same kind of
// lines through step_values, latch_line and input_line, which aiger_witness_text shares.
AigerSim::AigerSim(aiger* a) : a_(a), values_(a->maxvar + 1, 0), order_(aiger_topological_ands(a)) {}

bool AigerSim::set_state(const std::string& line, std::string& why) {
  if (line.size() != a_->latches.size()) {
    why = "latch line has " + std::to_string(line.size()) + " values for " + std::to_string(a_->latches.size()) +
          " latches";
    return false;
  }
  for (size_t i = 0; i < line.size(); i++) {
    const aiger_symbol& l = a_->latches[i];
    unsigned char v;
    if (line[i] == 'x') {
      v = l.reset == 1 ? 1 : 0;
    } else if (line[i] == '0' || line[i] == '1') {
      v = line[i] == '1';
      // A latch whose reset is its own literal is uninitialised and may start at 0 or 1; otherwise
      // the given value must equal the reset.
      if (l.reset != l.lit && v != l.reset) {
        why = "latch " + std::to_string(i) + " starts at " + line[i] + " against its reset value";
        return false;
      }
    } else {
      why = "invalid character in the latch line";
      return false;
    }
    values_[aiger_lit2var(l.lit)] = v;
  }
  return true;
}

bool AigerSim::evaluate(const std::string& line, std::string& why) {
  if (line.size() != a_->inputs.size()) {
    why = "input line has " + std::to_string(line.size()) + " values for " + std::to_string(a_->inputs.size()) +
          " inputs";
    return false;
  }
  for (size_t i = 0; i < line.size(); i++) {
    if (line[i] != '0' && line[i] != '1' && line[i] != 'x') {
      why = "invalid character in an input line";
      return false;
    }
    // An x input is simulated as 0.
    values_[aiger_lit2var(a_->inputs[i].lit)] = line[i] == '1';
  }
  // Variable 0 is the constant: literal 0 reads as false and literal 1, its negation, as true.
  values_[0] = 0;
  // Topological order means both operands already hold this step's values when a gate is computed.
  for (const aiger_and* g : order_) values_[aiger_lit2var(g->lhs)] = value(g->rhs0) && value(g->rhs1);
  return true;
}

void AigerSim::advance() {
  std::vector<unsigned char> next(a_->latches.size());
  // All next values are read before one is stored, since a latch may feed another. Two latches
  // holding 1 and 0 that swap become 0 and 1; storing at once would give 0 and 0.
  for (size_t i = 0; i < next.size(); i++) next[i] = value(a_->latches[i].next);
  for (size_t i = 0; i < next.size(); i++) values_[aiger_lit2var(a_->latches[i].lit)] = next[i];
}

bool aiger_replay_witness(aiger* a, const std::string& witness, std::string& why) {
  std::istringstream in(witness);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!l.empty() && l[0] == 'c') continue;  // comment lines
    lines.push_back(l);
  }
  if (lines.size() < 4 || lines[0] != "1") {
    why = "not a witness of a violation";
    return false;
  }
  const std::string& prop = lines[1];
  if (prop.size() < 2 || (prop[0] != 'b' && prop[0] != 'j') ||
      prop.find_first_not_of("0123456789", 1) != std::string::npos) {
    why = "unsupported property line '" + prop + "'";
    return false;
  }
  unsigned idx = static_cast<unsigned>(std::stoul(prop.substr(1)));
  bool justice = prop[0] == 'j';
  unsigned bad_lit = 0;
  if (justice) {
    if (idx >= a->justice.size()) {
      why = "no justice property " + prop;
      return false;
    }
  } else if (idx < a->bad.size()) {
    bad_lit = a->bad[idx].lit;
  } else if (idx == 0 && a->bad.empty() && a->outputs.size() == 1) {
    bad_lit = a->outputs[0].lit;
  } else {
    why = "no bad-state property " + prop;
    return false;
  }
  // Only trailing empty lines are dropped: in a circuit without inputs, an empty line is a valid
  // step.
  size_t end = lines.size();
  while (end > 0 && lines[end - 1].empty()) end--;
  if (end == 0 || lines[end - 1] != ".") {
    why = "witness not closed by '.'";
    return false;
  }
  AigerSim sim(a);
  if (!sim.set_state(lines[2], why)) return false;
  // Justice: the states before each step (every latch), and per step
  // which of the justice and fairness literals held.
  std::vector<std::vector<unsigned char>> states;
  std::vector<std::vector<unsigned char>> held;
  auto state_of = [&]() {
    std::vector<unsigned char> st;
    for (auto& l : a->latches) st.push_back(sim.value(l.lit));
    return st;
  };
  for (size_t s = 3; s + 1 < end; s++) {
    // Taken before evaluate and advance, so states[k] is the state in which step k starts and
    // held[k] what was true during it.
    if (justice) states.push_back(state_of());
    if (!sim.evaluate(lines[s], why)) return false;
    for (auto& c : a->constraints)
      if (!sim.value(c.lit)) {
        why = "constraint violated at step " + std::to_string(s - 3);
        return false;
      }
    if (justice) {
      std::vector<unsigned char> h;
      for (unsigned l : a->justice[idx].lits) h.push_back(sim.value(l));
      for (auto& f : a->fairness) h.push_back(sim.value(f.lit));
      held.push_back(h);
    } else if (sim.value(bad_lit)) {
      return true;
    }
    sim.advance();
  }
  if (!justice) {
    why = "the property is not violated by the witness";
    return false;
  }
  // The state after the last step must close a loop in which every justice
  // and fairness literal holds at least once.
  std::vector<unsigned char> last = state_of();
  // Goes from the latest matching state to earlier ones. An earlier start covers more steps, so a
  // failed match does not end the search. With no literals to meet, a repeated state is enough.
  for (size_t s = states.size(); s-- > 0;) {
    if (states[s] != last) continue;
    std::vector<unsigned char> seen(held.empty() ? 0 : held[0].size(), 0);
    for (size_t t = s; t < held.size(); t++)
      for (size_t k = 0; k < seen.size(); k++) seen[k] |= held[t][k];
    if (std::find(seen.begin(), seen.end(), 0) == seen.end()) return true;
  }
  why = "the witness does not end in a loop through every justice and fairness literal";
  return false;
}

namespace {

// The values a step's literals give, by variable index (-1: none).
std::vector<int> step_values(aiger* a, const std::vector<unsigned>& step) {
  std::vector<int> value(a->maxvar + 1, -1);
  // Constants and variables above maxvar are skipped. Literal 6 sets variable 3 to 1 and literal 7
  // sets it to 0; a later literal of the same variable wins.
  for (unsigned l : step)
    if (l > 1 && (l >> 1) <= a->maxvar) value[l >> 1] = (l & 1u) ? 0 : 1;
  return value;
}

// The latch line of a first step: a latch without value takes its reset
// value, or `open` when uninitialised.
std::string latch_line(aiger* a, const std::vector<int>& value, char open) {
  std::string out;
  for (auto& latch : a->latches) {
    int v = value[latch.lit >> 1];
    if (v < 0) v = latch.reset == latch.lit ? -1 : static_cast<int>(latch.reset);
    out += v < 0 ? open : static_cast<char>('0' + v);
  }
  return out;
}

// The input line of a step: inputs without value are 0.
std::string input_line(aiger* a, const std::vector<int>& value) {
  std::string out;
  for (auto& in : a->inputs) out += value[in.lit >> 1] == 1 ? '1' : '0';
  return out;
}

}  // namespace

bool aiger_close_lasso(aiger* a, std::vector<std::vector<unsigned>>& steps, int& loop, std::string& why,
                       size_t max_steps) {
  // The sign is tested before the cast, and an empty list fails here too, so steps[0] exists
  // below.
  if (loop < 0 || static_cast<size_t>(loop) >= steps.size()) {
    why = "the loop-back step " + std::to_string(loop) + " is not a step of the " + std::to_string(steps.size()) +
          "-step lasso";
    return false;
  }
  const std::string start = latch_line(a, step_values(a, steps[0]), '0');
  // Values step 0 already gave are appended again unchanged. For latch literal 6, a start of 1
  // adds 6 and 0 adds 7.
  for (size_t i = 0; i < start.size(); i++) steps[0].push_back(a->latches[i].lit + (start[i] == '1' ? 0 : 1));
  AigerSim sim(a);
  if (!sim.set_state(start, why)) return false;
  auto state = [&]() {
    std::string st;
    for (auto& l : a->latches) st += sim.value(l.lit) ? '1' : '0';
    return st;
  };
  auto run = [&](size_t k) {
    if (!sim.evaluate(input_line(a, step_values(a, steps[k])), why)) return false;
    sim.advance();
    return true;
  };
  const size_t first = static_cast<size_t>(loop), period = steps.size() - first;
  // The state at the start of each copy of the loop, and the copy's step.
  std::unordered_map<std::string, size_t> copies;
  for (size_t k = 0; k < steps.size(); k++) {
    if (k == first) copies.emplace(state(), k);
    if (!run(k)) return false;
  }
  // With 3 steps and loop 1 the period is 2: the state after step 2 is compared with the one
  // before step 1. If they differ, steps 3 and 4 repeat steps 1 and 2, and 3 is recorded as a
  // copy's start. States inside a copy are not recorded, so the final loop spans whole periods.
  for (;;) {
    auto it = copies.find(state());
    if (it != copies.end()) {
      loop = static_cast<int>(it->second);
      return true;
    }
    // Tested before appending, so steps never grows past max_steps here; a lasso that closes as
    // given is accepted at any length.
    if (steps.size() + period > max_steps) {
      why = "the loop does not close on every latch within " + std::to_string(max_steps) + " steps";
      return false;
    }
    copies.emplace(state(), steps.size());
    for (size_t k = first; k < first + period; k++) {
      std::vector<unsigned> copy = steps[k];
      steps.push_back(std::move(copy));
      if (!run(steps.size() - 1)) return false;
    }
  }
}

std::string aiger_witness_text(aiger* a, const std::vector<std::vector<unsigned>>& steps, const std::string& prop) {
  std::string out = "1\n" + prop + "\n";
  for (size_t s = 0; s < steps.size(); s++) {
    std::vector<int> value = step_values(a, steps[s]);
    // Only step 0 gives a latch line, so an empty step list yields none.
    if (s == 0) out += latch_line(a, value, 'x') + "\n";
    out += input_line(a, value) + "\n";
  }
  return out + ".\n";
}
