// The names of a list nearest to a mistyped word, for messages that offer
// what the user probably meant ("unknown command", a new option name that
// is one letter away from an existing option).
#pragma once

#include <string>
#include <vector>

// The names at the smallest edit distance from word (insertions, deletions,
// substitutions and swaps of two neighbouring characters each count one),
// in the order of names; none when even the nearest is too far to be a
// slip of the keyboard: more than 2 edits, or more edits than half the
// word's length. A name that begins with word (at least 3 characters) also
// counts as near, at distance 1.
std::vector<std::string> Utils_nearest_names(const std::string& word, const std::vector<std::string>& names);

// The names joined for a message: "a", "a or b", "a, b or c".
std::string Utils_join_alternatives(const std::vector<std::string>& names);
