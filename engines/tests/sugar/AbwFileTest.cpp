// The ABW listing: the reader on a table of files (structure, state order,
// errors), a fresh start after a failed read, read_abw; the text writers on
// small automata, and listings of translated PSL automata read back into the
// same automaton up to the renaming of states.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "engines/core/sugar/PslPrint.h"
#include "engines/core/sugar/SugarAbw.h"
#include "engines/core/sugar/SugarPellum.h"
#include "engines/tests/EnginesShell.h"

namespace {

// "T: src->targets:label; ... | I: a&b; c | A: x,y" with state ids.
std::string structure(const SugarAutomaton* a) {
  // States are printed by id, so the string also fixes the order in which the reader creates them.
  // Negation is not shown; a label that was read is one literal whose name is the whole quoted
  // text.
  std::string s = "T:";
  for (const SugarTransition* t : a->transitions) {
    s += " " + std::to_string(t->source->id) + "->";
    for (size_t i = 0; i < t->targets.size(); ++i) s += (i ? "," : "") + std::to_string(t->targets[i]->id);
    s += ":";
    for (const SugarLiteral& l : t->label) s += l.name != nullptr ? l.name : "?";
    s += ";";
  }
  s += " | I:";
  for (const SugarStates& k : a->initial) {
    s += " ";
    // Within a clause the states are joined by &, and a semicolon ends the clause, so "1&2; 0;"
    // means two alternatives, the first needing both states.
    for (size_t i = 0; i < k.size(); ++i) s += (i ? "&" : "") + std::to_string(k[i]->id);
    s += ";";
  }
  s += " | A:";
  for (const SugarState* x : a->accepting) s += " " + std::to_string(x->id);
  return s + " | states " + std::to_string(a->states.size());
}

// Runs the writer on a temporary file and reads it back from the start. The file vanishes when
// closed. The writer is a plain function pointer, so a lambda passed here must not capture
// anything.
std::string text_of(const SugarAutomaton* a, int (*writer)(std::FILE*, const SugarAutomaton*)) {
  std::FILE* f = std::tmpfile();
  writer(f, a);
  std::rewind(f);
  std::string s;
  // The character is kept in an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
  std::fclose(f);
  return s;
}

// A label as the listing writes it.
std::string listing_label(const SugarLabel& l) {
  std::string s;
  for (size_t i = 0; i < l.size(); ++i) {
    // A literal without a name is a constant, and its negated flag tells FALSE from TRUE.
    if (l[i].name == nullptr) s += l[i].negated != 0 ? "FALSE" : "TRUE";
    else s += std::string(i != 0 ? " & " : "") + (l[i].negated != 0 ? "!" : "") + l[i].name;
  }
  return s;
}

// Read back, s0 gets id 0, s2 gets 1 and s1 gets 2: transitions are numbered before the initial
// clauses and targets are taken from last to first. The initial clauses come out reversed too, so
// "-> s0" and "-> s1 & s2" give "1&2; 0;".
const char* const kExample =
    "-> s0\n-> s1 & s2\ns0 -> s0 Label \"TRUE\"\ns0 -> s1, s2 Label \"a\"\ns1 -> s1 Label \"b\"\nAcceptStates s1\n";

// One file for the reader. The flag ok decides whether expected is compared whole with the
// structure or searched for in the error text.
struct ReadCase {
  const char* name;
  const char* text;
  const char* expected;  // the structure, or a part of the error text
  bool ok;
};

// In the reversed case d is 0, then z, y, x are 1, 2, 3; the last initial clause follows as d, c,
// b, which is 0&4&5, then a as 6, and finally v and u as 7 and 8. The repeated case drops a
// transition only if source, targets and label all agree, so label b stays beside label a.
const ReadCase kReads[] = {
    {"spec example", kExample, "T: 0->0:TRUE; 0->1,2:a; 2->2:b; | I: 1&2; 0; | A: 2 | states 3", true},
    {"orders reversed", "-> a\n-> b & c & d\nd -> x, y, z Label \"p & !q\"\nAcceptStates u, v\n",
     "T: 0->1,2,3:p & !q; | I: 0&4&5; 6; | A: 7 8 | states 9", true},
    {"repeated transition once", "-> s\ns -> s Label \"a\"\ns -> s Label \"a\"\ns -> s Label \"b\"\nAcceptStates s\n",
     "T: 0->0:a; 0->0:b; | I: 0; | A: 0 | states 1", true},
    {"comments, odd names, label over lines",
     "-- head\n/-- block\n -> no --/ -> q_1$#-x\nq_1$#-x -> q_1$#-x Label \"a\n| b\" -- tail\nAcceptStates q_1$#-x",
     "T: 0->0:a\n| b; | I: 0; | A: 0 | states 1", true},
    {"keyword prefix is a name", "-> AcceptStatesX\nAcceptStatesX -> AcceptStatesX Label \"a\"\nAcceptStates AcceptStatesX\n",
     "T: 0->0:a; | I: 0; | A: 0 | states 1", true},
    {"arrow without blanks", "-> s0\ns0->s1 Label \"a\"\nAcceptStates s1\n", "Illegal character in parsing abw", false},
    {"name starting with a digit", "-> 0s\n", "Illegal character in parsing abw", false},
    {"unterminated label", "-> s\ns -> s Label \"a\nAcceptStates s\n", "Illegal character in parsing abw", false},
    {"no accepting list", "-> s\ns -> s Label \"a\"\n", "abw parser: error syntax error", false},
    {"transition before initial clause", "s -> s Label \"a\"\n-> s\nAcceptStates s\n", "abw parser: error syntax error",
     false},
    {"no transition", "-> s\nAcceptStates s\n", "abw parser: error syntax error", false},
    {"label not a string", "-> s\ns -> s Label a\nAcceptStates s\n", "abw parser: error syntax error", false},
    {"text after the accepting list", "-> s\ns -> s Label \"a\"\nAcceptStates s\n-> s\n",
     "abw parser: error syntax error", false},
    {"aba block", "\naba {\n  state $s0 {\n   $s0\n  };\n}\n", "abw parser: error syntax error", false},
    {"empty file", "", "abw parser: error syntax error", false},
};

class AbwFile : public ::testing::Test {
 protected:
  // The reader takes an environment, so a small model is loaded first. EXPECT is used because
  // ASSERT cannot return from a constructor.
  AbwFile() { EXPECT_TRUE(shell_.load("MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n", {})); }

  // The automaton read from text, or null after an error (its text in err).
  SugarAutomaton* read(const std::string& text) {
    // The text goes through a real stream because the reader takes a FILE; without the rewind it
    // would start at the end and see an empty file.
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    SugarAutomaton* a = nullptr;
    // The result of guarded is ignored on purpose: if the read stops at an error, a keeps its null
    // value, and that is what callers test.
    shell_.guarded([&] { a = ABW_ReadFromFile(shell_.env(), f); });
    std::fclose(f);
    return a;
  }

  EnginesShell shell_;
};

TEST_F(AbwFile, ReadsTableOfFiles) {
  for (const ReadCase& c : kReads) {
    // The caller owns the automaton and destroys it at the end of the pass; for the failing files
    // that call receives null.
    SugarAutomaton* a = read(c.text);
    if (c.ok) {
      ASSERT_NE(nullptr, a) << c.name << ": " << shell_.err();
      EXPECT_EQ(c.expected, structure(a)) << c.name;
      // The accepted files stand first in the table, so no text of an expected failure can be
      // present here.
      EXPECT_TRUE(shell_.err().empty()) << c.name;
    } else {
      EXPECT_EQ(nullptr, a) << c.name;
      EXPECT_NE(std::string::npos, shell_.err().find(c.expected)) << c.name << ": " << shell_.err();
    }
    SugarAutomaton_destroy(a);
  }
}

// A read that stopped at an error leaves nothing for the next one: the same
// file after a failed read gives what it gives alone.
TEST_F(AbwFile, ReadAfterErrorStartsClean) {
  SugarAutomaton* alone = read(kExample);
  ASSERT_NE(nullptr, alone);
  // This read stops at the brace, after an initial clause and a transition have been taken in. The
  // next one gets to the end of the file without an accepting list, so two different points of
  // failure come before the good read.
  EXPECT_EQ(nullptr, read("-> s0\ns0 -> s0 Label \"a\"\n{ -> t\nAcceptStates s0\n"));
  EXPECT_EQ(nullptr, read("-> s0\ns0 -> s0 Label \"a\"\n"));
  SugarAutomaton* after = read(kExample);
  ASSERT_NE(nullptr, after);
  // Ids and the state count are part of the compared string, so a state left over from the failed
  // reads would show as shifted numbers or a larger total.
  EXPECT_EQ(structure(alone), structure(after));
  SugarAutomaton_destroy(alone);
  SugarAutomaton_destroy(after);
}

TEST_F(AbwFile, ReadAbwCommand) {
  const std::string good = shell_.write_temp(kExample);
  ASSERT_EQ(0, shell_.run("read_abw -i " + good)) << shell_.err();
  const std::string out = shell_.out();
  // The names in the file are not kept: s0 -> s1, s2 is printed as q0 -> q1,q2, where q1 is s2 and
  // q2 is s1.
  EXPECT_NE(std::string::npos, out.find("q0 -> q1,q2  Label: 'a'")) << out;
  EXPECT_NE(std::string::npos, out.find("Number of arcs:           3")) << out;
  // Arguments with a part of the message they must cause; the command has to return 1 for each
  // row.
  struct Bad {
    std::string args;
    const char* message;
  };
  const Bad bad[] = {
      {"", "usage: read_abw"},
      {"-x", "usage: read_abw"},
      {"-i " + good + " extra", "usage: read_abw"},
      {"-i /nonexistent/dir/file.abw", "cannot open"},
      {"-i " + shell_.write_temp("-> s\n"), "abw parser: error syntax error"},
  };
  for (const Bad& b : bad) {
    EXPECT_EQ(1, shell_.run("read_abw " + b.args)) << b.args;
    EXPECT_NE(std::string::npos, shell_.err().find(b.message)) << b.args << ": " << shell_.err();
  }
}

// Reading the listing of a translated automaton gives it back: the k-th
// transition read is the k-th written (targets reversed) and the states they
// name induce one renaming under which the initial condition (clauses and
// their states reversed), the accepting states and the labels agree.
TEST_F(AbwFile, ListingReadsBackAsTheSameAutomaton) {
  const char* const kProperties[] = {"always (a -> next b)", "{a;b[*];c} |-> {b}", "eventually! a", "a until! b",
                                     "never {a;b}"};
  for (const char* text : kProperties) {
    Node* f = Sugar_parse_psl_string(shell_.env(), text);
    ASSERT_NE(nullptr, f) << text;
    SugarAutomaton* a = Sugar_PellumAutomatonGenerate(shell_.env(), f);
    // The listing grammar needs an initial clause, a transition and an accepting state, so an
    // automaton lacking one of them could not be read back and is skipped after being released.
    if (a->initial.empty() || a->transitions.empty() || a->accepting.empty()) {
      SugarAutomaton_destroy(a);
      continue;
    }
    const std::string listing = text_of(a, Sugar_AutomatonPrintListing);
    SugarAutomaton* b = read(listing);
    ASSERT_NE(nullptr, b) << text << "\n" << listing << shell_.err();
    // Must stop the test on a mismatch, because the loop below advances an iterator over the first
    // list while walking the second.
    ASSERT_EQ(a->transitions.size(), b->transitions.size()) << text;
    std::map<const SugarState*, const SugarState*> to_b;
    std::map<const SugarState*, const SugarState*> to_a;
    // Two maps keep the renaming one-to-one. emplace leaves an existing entry alone, so if q0 was
    // paired with q3 and now meets q4, the stored partner is still q3 and the check fails. The
    // second map catches two states sent to the same one.
    auto pair = [&](const SugarState* x, const SugarState* y) {
      auto [i, fresh] = to_b.emplace(x, y);
      auto [j, fresh_back] = to_a.emplace(y, x);
      EXPECT_TRUE(i->second == y && j->second == x) << text << ": q" << x->id << " renamed twice";
    };
    auto ta = a->transitions.begin();
    for (const SugarTransition* tb : b->transitions) {
      const SugarTransition* t = *ta++;
      pair(t->source, tb->source);
      ASSERT_EQ(t->targets.size(), tb->targets.size()) << text;
      // With three targets, index 0 is paired with 2, 1 with 1 and 2 with 0. The equal sizes
      // asserted just above keep the index in range.
      for (size_t i = 0; i < t->targets.size(); ++i) pair(t->targets[i], tb->targets[t->targets.size() - 1 - i]);
      // The reader does not split a label at its operators: "a & !b" comes back as one literal
      // with that name and no negation flag, so it is compared with the rendered text of the
      // original.
      ASSERT_EQ(1U, tb->label.size());
      EXPECT_EQ(listing_label(t->label), tb->label[0].name) << text;
      EXPECT_EQ(0, tb->label[0].negated) << text;
    }
    ASSERT_EQ(a->initial.size(), b->initial.size()) << text;
    // Clauses and the states inside them are both reversed by the reader, hence the two mirrored
    // indexes. The same pairing function is used, so initial states must agree with the renaming
    // the transitions set up.
    for (size_t k = 0; k < a->initial.size(); ++k) {
      const SugarStates& ka = a->initial[k];
      const SugarStates& kb = b->initial[a->initial.size() - 1 - k];
      ASSERT_EQ(ka.size(), kb.size()) << text;
      for (size_t i = 0; i < ka.size(); ++i) pair(ka[i], kb[ka.size() - 1 - i]);
    }
    ASSERT_EQ(a->accepting.size(), b->accepting.size()) << text;
    for (size_t i = 0; i < a->accepting.size(); ++i)
      pair(a->accepting[i], b->accepting[a->accepting.size() - 1 - i]);
    SugarAutomaton_destroy(a);
    SugarAutomaton_destroy(b);
  }
}

// The aba block: an accepting state with a transition under a and not b, a
// FALSE transition left out, and a state without transitions written as a
// non-accepting TRUE loop even when accepting; the sABW record: two records
// in one run take disjoint location ranges.
TEST_F(AbwFile, BlockAndRecordWriters) {
  SugarAutomaton* a = SugarAutomaton_create();
  SugarState* s0 = SugarAutomaton_new_state(a);
  SugarState* s1 = SugarAutomaton_new_state(a);
  // The second member of a literal is its negated flag, so this label reads a and not b.
  SugarAutomaton_add_transition(a, s0, {s1}, {{SugarAutomaton_add_symbol(a, "a"), 0}, {SugarAutomaton_add_symbol(a, "b"), 1}},
                                0);
  SugarAutomaton_add_transition(a, s0, {s0}, SugarLabel_false(), 0);
  a->initial.push_back({s0});
  a->accepting = {s0};
  // Adapts a writer with another parameter list to what text_of takes. The automaton is passed as
  // an argument and not captured, which lets the inner lambda convert to a function pointer.
  auto block = [&](SugarAutomaton* x) {
    return text_of(x, [](std::FILE* f, const SugarAutomaton* y) {
      Sugar_AutomatonPrintABW(nullptr, f, y);
      return 0;
    });
  };
  EXPECT_EQ(
      "\naba {\n  state $s0 accepting {\n   $s1 & a & ~b\n  };\n  state $s1 {\n   $s1\n  };\n  initial {\n     $s0\n  };\n}\n",
      block(a));
  a->accepting = {s1};
  // s1 is now the accepting state, yet its block must open without the word accepting, since it
  // has no transitions.
  EXPECT_NE(std::string::npos, block(a).find("state $s1 {\n   $s1\n"));
  auto record = [](SugarAutomaton* x) {
    return text_of(x, [](std::FILE* f, const SugarAutomaton* y) {
      Sugar_AutomatonPrintSABW(nullptr, f, y);
      return 0;
    });
  };
  const std::string first = record(a);
  // Adding 6 steps over "range(" to the first digit, and stoi then stops at the comma. The start
  // is read from the output, not assumed, because the writer carries its offset from one record to
  // the next.
  const size_t at = first.find("range(") + 6;
  const int o = std::stoi(first.substr(at));
  // The upper bound is exclusive: two states starting at o take o and o + 1, and the next record
  // begins at o + 2.
  EXPECT_NE(std::string::npos, first.find("range(" + std::to_string(o) + "," + std::to_string(o + 2) + ")")) << first;
  // The propositions come in the reverse of the order in which the symbols were added.
  EXPECT_NE(std::string::npos, first.find("propositions = [\"b\", \"a\"]")) << first;
  EXPECT_NE(std::string::npos, first.find(std::to_string(o) + " : \"(" + std::to_string(o + 1) + " & a & ~b)\"")) << first;
  // Unlike the block, the record keeps the FALSE transition of s0, as a conjunction with false.
  EXPECT_NE(std::string::npos, first.find("(" + std::to_string(o) + " & false)")) << first;
  const std::string second = record(a);
  EXPECT_NE(std::string::npos, second.find("range(" + std::to_string(o + 2) + "," + std::to_string(o + 4) + ")")) << second;
  // An automaton without states takes an empty range and must leave the offset where it is, so a
  // repeated record starts at o + 4 again.
  SugarAutomaton* empty = SugarAutomaton_create();
  const std::string none = record(empty);
  EXPECT_NE(std::string::npos, none.find("range(" + std::to_string(o + 4) + "," + std::to_string(o + 4) + ")")) << none;
  EXPECT_NE(std::string::npos, record(empty).find("range(" + std::to_string(o + 4) + ",")) << "empty moved the offset";
  // Even without states the listing writes the accepting keyword line, which the reader's grammar
  // would reject on its own.
  EXPECT_EQ("\nAcceptStates  \n", text_of(empty, Sugar_AutomatonPrintListing));
  SugarAutomaton_destroy(empty);
  SugarAutomaton_destroy(a);
}

}  // namespace
