// Nearest names by restricted Damerau-Levenshtein distance (optimal string
// alignment): one dynamic-programming table per candidate, three rows.
#include "checker/core/utils/NearestNames.h"

#include <algorithm>
#include <cstddef>

namespace {

// Scores each candidate with a three-row edit-distance table, then keeps those tied at the lowest
// score within the limits.
std::size_t edit_distance(const std::string& a, const std::string& b) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  std::vector<std::size_t> before(m + 1), previous(m + 1), row(m + 1);
  for (std::size_t j = 0; j <= m; ++j) previous[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + cost});
      // A swap builds on the row two back: "hlep" to "help" costs 1, not 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) row[j] = std::min(row[j], before[j - 2] + 1);
    }
    // Rotates the rows without copying; the finished row becomes previous, which is why the result
    // is read from there.
    before.swap(previous);
    previous.swap(row);
  }
  return previous[m];
}

}  // namespace

std::vector<std::string> Utils_nearest_names(const std::string& word, const std::vector<std::string>& names) {
  constexpr std::size_t kMaxEdits = 2;
  std::vector<std::string> nearest;
  std::size_t best = kMaxEdits + 1;
  for (const std::string& name : names) {
    if (name == word) continue;
    std::size_t d = edit_distance(word, name);
    // For "che", the name "check" drops from distance 2 to 1.
    if (word.size() >= 3 && name.compare(0, word.size(), word) == 0) d = std::min<std::size_t>(d, 1);
    // Words of 2 or 3 characters allow one edit, longer ones two, a single character none.
    if (d > kMaxEdits || 2 * d > word.size()) continue;
    if (d < best) {
      best = d;
      // A closer name discards the earlier, farther ones.
      nearest.clear();
    }
    if (d == best) nearest.push_back(name);
  }
  return nearest;
}

std::string Utils_join_alternatives(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}
