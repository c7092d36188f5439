// AIGER 1.9 reader, writer and checks.
//
// The reader works on the whole file in memory with a cursor: the header,
// then the sections in their fixed order, the binary gate deltas (7-bit
// groups, lowest first), the symbol table and the comment section. Every
// number is bounded (no overflow), every literal is checked against maxvar,
// and after reading the circuit is checked for definitions (each variable
// defined once, no undefined literal used) and for cyclic gates, so a
// consumer can rely on a well-formed graph.
#include "aiger/Aiger.h"

#include <sys/stat.h>

#include <cassert>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Per-variable tables (kinds, positions, definitions, the cycle walk) are
// sized by the maximum variable index, which an ASCII header may set far
// above what the file defines: the bound keeps them under half a gigabyte.
constexpr unsigned kMaxVar = (1u << 26);

// A cursor over the whole text, held by reference, so the string must outlive the reader. The
// parsing methods return false on a fault after recording it, which lets callers chain them with
// `||` and stop at the first one that fails.
struct Reader {
  const std::string& s;
  size_t pos = 0;
  unsigned line = 1;
  std::string err;

  explicit Reader(const std::string& text) : s(text) {}

  // Keeps the first message, since later faults are usually consequences of it, and returns false
  // so that a caller can write `return r.fail(...)`.
  bool fail(const std::string& what) {
    if (err.empty()) err = "line " + std::to_string(line) + ": " + what;
    return false;
  }
  bool at_end() const { return pos >= s.size(); }
  // The cast to unsigned char keeps a byte of 0xFF (255) distinct from -1, which stands for the
  // end of the text.
  int peek() const { return at_end() ? -1 : static_cast<unsigned char>(s[pos]); }

  // Reads an unsigned decimal and leaves the cursor on the first character after it; separators
  // are the caller's job. No sign or leading blank is accepted, and `out` keeps its old value on
  // failure.
  bool number(unsigned& out, const char* what) {
    if (at_end()) return fail(std::string("unexpected end of file (expected ") + what + ")");
    if (s[pos] < '0' || s[pos] > '9') return fail(std::string("expected ") + what);
    unsigned long long v = 0;
    while (!at_end() && s[pos] >= '0' && s[pos] <= '9') {
      v = v * 10 + static_cast<unsigned>(s[pos] - '0');
      // Testing after each digit keeps `v` within 32 bits before the next step, so `v * 10 + 9`
      // cannot overflow the 64-bit accumulator however many digits follow. 4294967295 passes,
      // 4294967296 is refused.
      if (v > 0xFFFFFFFFull) return fail(std::string(what) + " too large");
      pos++;
    }
    out = static_cast<unsigned>(v);
    return true;
  }
  bool space() {
    if (peek() != ' ') return fail("expected a space");
    pos++;
    return true;
  }
  bool newline() {
    if (peek() != '\n') return fail(at_end() ? "unexpected end of file" : "expected a new line");
    pos++;
    line++;
    return true;
  }
  // One number ended by a newline (one item per line).
  bool number_line(unsigned& out, const char* what) { return number(out, what) && newline(); }
};

// Fills the two lookup tables from the item lists. `var_pos` is a position in the list that
// `var_kind` selects, so the two must be read together. When several items define one variable the
// first one placed wins: inputs before latches before gates.
void rebuild_index(aiger* a) {
  a->var_kind.assign(a->maxvar + 1, 0);
  a->var_pos.assign(a->maxvar + 1, 0);
  auto put = [&](unsigned lit, int kind, unsigned pos) {
    unsigned v = aiger_lit2var(lit);
    if (v <= a->maxvar && a->var_kind[v] == 0) {
      a->var_kind[v] = kind;
      a->var_pos[v] = pos;
    }
  };
  for (unsigned i = 0; i < a->inputs.size(); i++) put(a->inputs[i].lit, 1, i);
  for (unsigned i = 0; i < a->latches.size(); i++) put(a->latches[i].lit, 2, i);
  for (unsigned i = 0; i < a->ands.size(); i++) put(a->ands[i].lhs, 3, i);
}

// The vectors hold the truth and the `num_*` fields are copies of their sizes, so this has to run
// after a list changes and before the counts are read.
void sync_counts(aiger* a) {
  a->num_inputs = a->inputs.size();
  a->num_latches = a->latches.size();
  a->num_outputs = a->outputs.size();
  a->num_ands = a->ands.size();
  a->num_bad = a->bad.size();
  a->num_constraints = a->constraints.size();
  a->num_justice = a->justice.size();
  a->num_fairness = a->fairness.size();
}

// Resets the record to its initial state, the lookup tables included, so the next query builds
// them anew. The error text survives, so a successful read can leave an older message there: the
// return value tells success, not this field.
void clear(aiger* a) {
  std::string keep = a->error;
  *a = aiger();
  a->error = keep;
}

// The returned pointer refers to the string inside the record, so it stays usable only until that
// string is assigned again or the record is released.
const char* report(aiger* a, const std::string& msg) {
  a->error = msg;
  return a->error.c_str();
}

// The latches' next states and resets and the property literals, read by
// `use` (null, or what is wrong with a literal); "" when they are sound.
template <class Use, class Fault>
std::string check_uses(const aiger* a, const Use& use, const Fault& fault) {
  for (auto& s : a->latches) {
    // `use` is supplied by the caller, so the same walk serves both the plain range test and the
    // stricter test that a variable is also defined.
    if (const char* why = use(s.next)) return fault("latch next-state", s.next, why);
    // Three resets are valid: 0, 1 and the latch's own literal. For latch 6, a reset of 6 passes,
    // while 7 (its negation) and 4 are refused.
    if (s.reset != 0 && s.reset != 1 && s.reset != s.lit)
      return "invalid reset " + std::to_string(s.reset) + " of latch " + std::to_string(s.lit);
  }
  for (auto& s : a->outputs)
    if (const char* why = use(s.lit)) return fault("output", s.lit, why);
  for (auto& s : a->bad)
    if (const char* why = use(s.lit)) return fault("bad", s.lit, why);
  for (auto& s : a->constraints)
    if (const char* why = use(s.lit)) return fault("constraint", s.lit, why);
  for (auto& s : a->justice) {
    // `size` is stored apart from `lits`, and the writer prints `size` but loops over `lits`; a
    // difference between them would give a file whose sizes don't match its literals.
    if (s.size != s.lits.size()) return "justice property size mismatch";
    for (unsigned l : s.lits)
      if (const char* why = use(l)) return fault("justice", l, why);
  }
  for (auto& s : a->fairness)
    if (const char* why = use(s.lit)) return fault("fairness", s.lit, why);
  return "";
}

// Definitions, ranges and cycles; "" when the circuit is well formed.
// The tests name what is wrong with a literal (nullptr when nothing is); the
// message is made only for the first fault found. `numbered`: the circuit
// was read from the binary form, whose inputs, latches and gates are the
// variables 1..maxvar in this order and whose gates read lower variables
// only (the reader made them so): each variable is defined once, every
// literal in range is defined, and the gates need no test.
std::string check_circuit(aiger* a, bool numbered = false) {
  auto lit_ok = [&](unsigned l) { return aiger_lit2var(l) <= a->maxvar; };
  auto fault = [](const char* what, unsigned lit, const char* why) {
    return std::string(what) + " literal " + std::to_string(lit) + " " + why;
  };
  if (numbered) {
    assert(a->maxvar == a->inputs.size() + a->latches.size() + a->ands.size() && "numbered: every variable defined");
    return check_uses(
        a, [&](unsigned l) -> const char* { return lit_ok(l) ? nullptr : "out of range"; }, fault);
  }
  // One flag per variable including the constant 0, hence maxvar + 1 entries.
  std::vector<unsigned char> defined(a->maxvar + 1, 0);
  auto define = [&](unsigned lit) -> const char* {
    if (aiger_sign(lit)) return "is negated";
    // The range test must come before the lookup in `defined`, which has no entry for a variable
    // above maxvar.
    if (!lit_ok(lit)) return "out of range";
    unsigned v = aiger_lit2var(lit);
    if (v == 0) return "is a constant";
    if (defined[v]) return "defined twice";
    defined[v] = 1;
    return nullptr;
  };
  // All definitions are collected before any use is tested, because a latch or gate may read a
  // variable that is defined later in the lists.
  for (auto& s : a->inputs)
    if (const char* why = define(s.lit)) return fault("input", s.lit, why);
  for (auto& s : a->latches)
    if (const char* why = define(s.lit)) return fault("latch", s.lit, why);
  for (auto& g : a->ands)
    if (const char* why = define(g.lhs)) return fault("and gate", g.lhs, why);
  auto use = [&](unsigned l) -> const char* {
    if (!lit_ok(l)) return "out of range";
    // Variable 0 is exempt, as literals 0 and 1 are the constants and no item defines them.
    if (aiger_lit2var(l) != 0 && !defined[aiger_lit2var(l)]) return "undefined";
    return nullptr;
  };
  if (std::string bad = check_uses(a, use, fault); !bad.empty()) return bad;
  // (a circuit whose every gate reads only lower variables, as every binary
  // file's does, has no cycle)
  bool descending = true;
  for (auto& g : a->ands) {
    if (const char* why = use(g.rhs0)) return fault("and gate input", g.rhs0, why);
    if (const char* why = use(g.rhs1)) return fault("and gate input", g.rhs1, why);
    // Comparing literals is enough to compare variables because `define` has accepted `lhs` as
    // even: with lhs 6, an input of 5 is variable 2 and lower, while 7 is variable 3 itself and
    // clears the flag.
    descending = descending && g.rhs0 < g.lhs && g.rhs1 < g.lhs;
  }
  // (the queries build the index when they are first asked)
  if (descending) return "";
  // The walk finds gates through the tables, and they may date from before the latest edits, so
  // they are rebuilt whatever their size.
  rebuild_index(a);
  // Cycle check: iterative depth-first walk over gates (0 new, 1 open, 2 done).
  std::vector<unsigned char> state(a->maxvar + 1, 0);
  // Pairs of a gate's variable and the number of its inputs already visited. An explicit stack is
  // used because a long chain of gates could exhaust the call stack in a recursive walk.
  std::vector<std::pair<unsigned, int>> stack;
  // Each gate is tried as a root, since a cycle may be unreachable from the outputs or from the
  // first gate.
  for (auto& root : a->ands) {
    unsigned rv = aiger_lit2var(root.lhs);
    if (state[rv]) continue;
    stack.push_back({rv, 0});
    state[rv] = 1;
    while (!stack.empty()) {
      auto& [v, child] = stack.back();
      const aiger_and& g = a->ands[a->var_pos[v]];
      if (child == 2) {
        state[v] = 2;
        stack.pop_back();
        continue;
      }
      unsigned c = aiger_lit2var(child == 0 ? g.rhs0 : g.rhs1);
      // Must precede the push below: `v` and `child` are references into `stack`, and growing the
      // vector may move its elements.
      child++;
      // Constants, inputs and latches end the walk. A loop that passes through a latch is ordinary
      // sequential feedback and isn't reported.
      if (a->var_kind[c] != 3) continue;
      // An open gate is still on the stack, so reaching it again closes a loop. With gates 2 = (4,
      // 6) and 4 = (2, 6), the walk opens variable 1, then 2, then meets 1 again and reports gate
      // 2.
      if (state[c] == 1) return "cyclic and gate " + std::to_string(2 * c);
      if (state[c] == 0) {
        state[c] = 1;
        stack.push_back({c, 0});
      }
    }
  }
  return "";
}

// Symbol lines "<kind><position> <name>" and the comment section, which a
// line "c" alone starts and which runs to the end of the file.
bool read_tail(Reader& r, aiger* a) {
  while (!r.at_end()) {
    size_t e = r.s.find('\n', r.pos);
    // Symbol lines must end in a newline, even the last one; the comment section below is more
    // lenient.
    if (e == std::string::npos) return r.fail("symbol table line without new line");
    std::string text = r.s.substr(r.pos, e - r.pos);
    // The whole line is compared because `c` also begins the symbol of a constraint: "c" opens the
    // comments, while "c0 name" names constraint 0.
    if (text == "c") {
      r.pos = e + 1;
      while (r.pos < r.s.size()) {
        size_t ce = r.s.find('\n', r.pos);
        if (ce == std::string::npos) ce = r.s.size();
        a->comments.push_back(r.s.substr(r.pos, ce - r.pos));
        // After a last line without newline this leaves the cursor one past the size, which is why
        // `at_end` tests with `>=`.
        r.pos = ce + 1;
      }
      return true;
    }
    std::vector<aiger_symbol>* list = nullptr;
    switch (r.peek()) {
      case 'i': list = &a->inputs; break;
      case 'l': list = &a->latches; break;
      case 'o': list = &a->outputs; break;
      case 'b': list = &a->bad; break;
      case 'c': list = &a->constraints; break;
      case 'j': list = &a->justice; break;
      case 'f': list = &a->fairness; break;
      default: return r.fail("invalid symbol table entry");
    }
    r.pos++;
    unsigned idx;
    // Neither call can step over the newline at `e`, so the cursor is at most `e` afterwards and
    // the length `e - r.pos` cannot wrap around.
    if (!r.number(idx, "symbol position") || !r.space()) return false;
    if (idx >= list->size()) return r.fail("symbol position " + std::to_string(idx) + " out of range");
    // The name is the rest of the line, blanks included: "i0 my signal" names input 0 "my signal".
    std::string name = r.s.substr(r.pos, e - r.pos);
    if (name.empty()) return r.fail("empty symbol name");
    if (!(*list)[idx].name.empty()) return r.fail("symbol " + std::to_string(idx) + " named twice");
    (*list)[idx].name = name;
    r.pos = e;
    if (!r.newline()) return false;
  }
  return true;
}

// Reads both forms in one pass, branching where the binary one leaves literals out. It may stop
// with the record partly filled; `aiger_read_from_string` empties it then.
bool read_body(Reader& r, aiger* a) {
  bool binary;
  if (r.s.compare(0, 4, "aag ") == 0) {
    binary = false;
  } else if (r.s.compare(0, 4, "aig ") == 0) {
    binary = true;
  } else {
    return r.fail("expected header 'aag' or 'aig'");
  }
  r.pos = 4;
  unsigned h[9] = {0};
  const char* names[9] = {"maximum variable index", "number of inputs", "number of latches", "number of outputs",
                          "number of and gates", "number of bad properties", "number of constraints",
                          "number of justice properties", "number of fairness constraints"};
  for (int i = 0; i < 5; i++) {
    if (i > 0 && !r.space()) return false;
    if (!r.number(h[i], names[i])) return false;
  }
  // The last four counts are optional from the right: reading stops at the first one missing and
  // the rest stay 0. "aag 3 1 1 0 1 1" has one bad property and no constraints, justice or
  // fairness.
  for (int i = 5; i < 9 && r.peek() == ' '; i++) {
    r.pos++;
    if (!r.number(h[i], names[i])) return false;
  }
  if (r.peek() != '\n') return r.fail(r.at_end() ? "unexpected end of file" : "expected a new line");
  unsigned M = h[0], I = h[1], L = h[2], O = h[3], A = h[4];
  // This bound also keeps literals small: 2 * M + 1 stays below 2^27, so the literal arithmetic
  // further down cannot overflow.
  if (M >= kMaxVar) return r.fail("maximum variable index too large");
  // `0ull` makes the addition 64 bits wide; three 32-bit counts could otherwise wrap and appear to
  // fit under M.
  unsigned long long sum = 0ull + I + L + A;
  if (sum > M) return r.fail("maximum variable index smaller than inputs + latches + and gates");
  if (binary && sum != M) return r.fail("binary header: M differs from I + L + A");
  // Sizes are bounded by the text itself: each item needs at least one byte
  // (but the inputs of the binary form, which are implicit).
  unsigned long long items = 0ull + (binary ? 0 : I) + L + O + h[5] + h[6] + h[7] + h[8];
  // Binary gates are left out here and bounded before their own section, where the bytes that
  // remain are known.
  if (!binary) items += A;
  // Comes before the resizes below, so that a few bytes of header cannot request huge lists.
  if (items > r.s.size()) return r.fail("header counts exceed the file size");
  r.newline();
  a->maxvar = M;
  a->inputs.resize(I);
  a->latches.resize(L);
  a->outputs.resize(O);
  a->bad.resize(h[5]);
  a->constraints.resize(h[6]);
  a->justice.resize(h[7]);
  a->fairness.resize(h[8]);
  auto check_lit = [&](unsigned l) {
    if (aiger_lit2var(l) > M) return r.fail("literal " + std::to_string(l) + " out of range");
    return true;
  };
  for (unsigned i = 0; i < I; i++) {
    if (binary) {
      // The binary form stores no input literals; they follow from the position. With I = 2 and L
      // = 1, the inputs are 2 and 4, the latch is 6 and the first gate is 8.
      a->inputs[i].lit = 2 * (i + 1);
    } else if (!r.number(a->inputs[i].lit, "input literal") || !check_lit(a->inputs[i].lit) || !r.newline()) {
      return false;
    }
  }
  for (unsigned i = 0; i < L; i++) {
    aiger_symbol& s = a->latches[i];
    if (binary) {
      s.lit = 2 * (I + i + 1);
    } else {
      if (!r.number(s.lit, "latch literal") || !check_lit(s.lit) || !r.space()) return false;
    }
    if (!r.number(s.next, "latch next-state literal") || !check_lit(s.next)) return false;
    s.reset = 0;
    if (r.peek() == ' ') {
      r.pos++;
      if (!r.number(s.reset, "latch reset value")) return false;
      // Depends on `s.lit` being set already, from the position or from the text, since the
      // latch's own literal is a valid reset.
      if (s.reset != 0 && s.reset != 1 && s.reset != s.lit)
        return r.fail("invalid reset value " + std::to_string(s.reset));
    }
    if (!r.newline()) return false;
  }
  for (auto* list : {&a->outputs, &a->bad, &a->constraints})
    for (auto& s : *list)
      if (!r.number(s.lit, "literal") || !check_lit(s.lit) || !r.newline()) return false;
  // All the sizes come first and then all the literals, so this takes two passes over the
  // properties.
  for (auto& j : a->justice) {
    if (!r.number_line(j.size, "justice size")) return false;
    if (j.size > r.s.size()) return r.fail("justice size exceeds the file size");
  }
  for (auto& j : a->justice) {
    // Resizing one property at a time, just before its literals are read, means that an
    // exaggerated size fails on the missing text before the next property is allocated.
    j.lits.resize(j.size);
    for (auto& l : j.lits)
      if (!r.number(l, "justice literal") || !check_lit(l) || !r.newline()) return false;
  }
  for (auto& s : a->fairness)
    if (!r.number(s.lit, "fairness literal") || !check_lit(s.lit) || !r.newline()) return false;
  // A gate takes at least two bytes, one for each delta, so this bounds A before the list is
  // allocated.
  if (binary && static_cast<unsigned long long>(A) * 2 > r.s.size() - r.pos)
    return r.fail("and gate count exceeds the file size");
  a->ands.resize(A);
  if (!binary) {
    for (aiger_and& g : a->ands)
      if (!r.number(g.lhs, "and gate literal") || !check_lit(g.lhs) || !r.space() ||
          !r.number(g.rhs0, "and gate input") || !check_lit(g.rhs0) || !r.space() ||
          !r.number(g.rhs1, "and gate input") || !check_lit(g.rhs1) || !r.newline())
        return false;
    return read_tail(r, a);
  }
  // The deltas, read through a pointer: most take one byte.
  const auto* const text = reinterpret_cast<const unsigned char*>(r.s.data());
  // From here until `r.pos` is set again the reader's cursor stands still, and its line number
  // doesn't count delta bytes that happen to equal a newline.
  const unsigned char* p = text + r.pos;
  const unsigned char* const end = text + r.s.size();
  for (unsigned k = 0; k < A; k++) {
    aiger_and& g = a->ands[k];
    g.lhs = 2 * (I + L + k + 1);
    unsigned delta[2];
    for (unsigned& d : delta) {
      if (p == end) return r.fail("unexpected end of file in binary and gate " + std::to_string(g.lhs));
      unsigned ch = *p++;
      unsigned long long v = ch & 0x7f;
      // The high bit of a byte says that another follows. 0x85 0x01 gives 5, then 1 << 7, so the
      // delta is 133.
      for (unsigned shift = 7; ch & 0x80; shift += 7) {
        if (p == end) return r.fail("unexpected end of file in binary and gate " + std::to_string(g.lhs));
        ch = *p++;
        // Shifts 7 to 28 are allowed, so a delta has at most five bytes. Those carry 35 bits,
        // which is why the value itself is tested against 32 bits after the loop.
        if (shift >= 35) return r.fail("binary delta too large");
        v |= static_cast<unsigned long long>(ch & 0x7f) << shift;
      }
      if (v > 0xFFFFFFFFull) return r.fail("binary delta too large");
      d = static_cast<unsigned>(v);
    }
    // A zero delta would make the gate read its own variable and one above `lhs` would wrap below
    // zero. What passes has rhs0 < lhs, on which the shortened check for binary circuits relies.
    if (delta[0] == 0 || delta[0] > g.lhs) return r.fail("invalid delta in binary and gate " + std::to_string(g.lhs));
    g.rhs0 = g.lhs - delta[0];
    // Zero is allowed here, as both inputs may be the same literal. For lhs 8, deltas 2 and 3 give
    // rhs0 = 6 and rhs1 = 3.
    if (delta[1] > g.rhs0) return r.fail("invalid delta in binary and gate " + std::to_string(g.lhs));
    g.rhs1 = g.rhs0 - delta[1];
  }
  // Hands the position back to the reader; the symbol table starts at the byte right after the
  // last delta.
  r.pos = static_cast<size_t>(p - text);
  return read_tail(r, a);
}

}  // namespace

aiger* aiger_init() { return new aiger(); }

void aiger_reset(aiger* a) { delete a; }

// Parses, then checks the circuit as a whole, and empties the record if either step fails, so a
// caller never sees a half-read circuit. Null means success.
const char* aiger_read_from_string(aiger* a, const std::string& text) {
  clear(a);
  Reader r(text);
  if (!read_body(r, a)) {
    std::string msg = r.err;
    clear(a);
    return report(a, msg);
  }
  sync_counts(a);
  // The flag selects the shorter check, which holds only for a circuit that `read_body` numbered
  // itself. Built circuits go through the full one.
  std::string bad = check_circuit(a, text.compare(0, 4, "aig ") == 0);
  if (!bad.empty()) {
    clear(a);
    return report(a, bad);
  }
  return nullptr;
}

const char* aiger_open_and_read_from_file(aiger* a, const char* path) {
  // Read as a stream, so that the header is checked before anything else
  // is buffered: an endless device or a long run of blanks is refused at
  // its first byte. A directory is refused like a file that cannot be read.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path, "rb"), &std::fclose);
  struct stat info {};
  // The order matters: `fileno` needs an open stream. The directory test is needed because on some
  // POSIX systems a directory can be opened for reading and fails only when read.
  if (!in || fstat(fileno(in.get()), &info) != 0 || S_ISDIR(info.st_mode)) {
    clear(a);
    return report(a, std::string("cannot open '") + path + "'");
  }
  const char* err = aiger_read_from_stream(a, in.get());
  // `err` points into the record's own error string. The longer message is complete in a temporary
  // before `report` assigns it, so the old text is still intact while it is copied.
  if (err) return report(a, std::string(path) + ": " + err);
  return nullptr;
}

const char* aiger_read_from_stream(aiger* a, std::FILE* in) {
  // The header: "aag " or "aig ", then up to nine counts separated by
  // single blanks, then a new line.
  constexpr size_t kMaxHeader = 4 + 9 * 11;
  std::string text;
  // This filter judges characters only. An input that ends early simply leaves the loop, and
  // `read_body` then finds what is missing and words the message.
  for (int c; (c = std::getc(in)) != EOF;) {
    const size_t n = text.size();
    bool fits;
    if (n < 4) {  // still a beginning of one of the two headers
      fits = (c == "aag "[n] && text.compare(0, n, "aag ", n) == 0) ||
             (c == "aig "[n] && text.compare(0, n, "aig ", n) == 0);
    } else {
      fits = c == '\n' || (c >= '0' && c <= '9') || (c == ' ' && text.back() != ' ');
    }
    if (!fits || n >= kMaxHeader) {
      clear(a);
      return report(a, n < 4 ? "line 1: expected header 'aag' or 'aig'" : "line 1: expected a new line");
    }
    text.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  char buffer[65536];
  // `text` already holds the header line, so the rest is appended and the parser sees the input
  // from its first byte.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
  return aiger_read_from_string(a, text);
}

// ---------------------------------------------------------------- building

namespace {
void raise_maxvar(aiger* a, unsigned lit) {
  if (aiger_lit2var(lit) > a->maxvar) a->maxvar = aiger_lit2var(lit);
}
void raise_maxvar_to_gate(aiger* a, const aiger_and& g) {
  raise_maxvar(a, g.lhs);
  raise_maxvar(a, g.rhs0);
  raise_maxvar(a, g.rhs1);
}
// The reference returned is valid until the list grows again, so callers use it before adding
// another item.
aiger_symbol& add_symbol(std::vector<aiger_symbol>& list, unsigned lit, const char* name) {
  list.emplace_back();
  list.back().lit = lit;
  if (name) list.back().name = name;
  return list.back();
}
}  // namespace

// Like the other `aiger_add_*` calls, this tests nothing: a negated, constant or repeated literal
// is accepted here and found by `aiger_check` or by the writers' check.
void aiger_add_input(aiger* a, unsigned lit, const char* name) {
  add_symbol(a->inputs, lit, name);
  raise_maxvar(a, lit);
  sync_counts(a);
}
void aiger_add_latch(aiger* a, unsigned lit, unsigned next, const char* name) {
  add_symbol(a->latches, lit, name).next = next;
  raise_maxvar(a, lit);
  raise_maxvar(a, next);
  sync_counts(a);
}
void aiger_add_reset(aiger* a, unsigned lit, unsigned reset) {
  // Writers give a latch its reset right after adding it: the search starts
  // at the last latch, so that a circuit's resets cost no quadratic time.
  for (auto l = a->latches.rbegin(); l != a->latches.rend(); ++l)
    if (l->lit == lit) {
      // Stored as given; `check_uses` judges the value later. If no latch has the literal, the
      // call changes nothing.
      l->reset = reset;
      return;
    }
}
void aiger_add_output(aiger* a, unsigned lit, const char* name) {
  add_symbol(a->outputs, lit, name);
  raise_maxvar(a, lit);
  sync_counts(a);
}
void aiger_add_bad(aiger* a, unsigned lit, const char* name) {
  add_symbol(a->bad, lit, name);
  raise_maxvar(a, lit);
  sync_counts(a);
}
void aiger_add_constraint(aiger* a, unsigned lit, const char* name) {
  add_symbol(a->constraints, lit, name);
  raise_maxvar(a, lit);
  sync_counts(a);
}
void aiger_add_justice(aiger* a, unsigned size, const unsigned* lits, const char* name) {
  // The literals of a justice property live in `lits`, so `lit` stays 0. They are copied, and the
  // caller keeps its array.
  aiger_symbol& s = add_symbol(a->justice, 0, name);
  s.size = size;
  s.lits.assign(lits, lits + size);
  for (unsigned i = 0; i < size; i++) raise_maxvar(a, lits[i]);
  sync_counts(a);
}
void aiger_add_fairness(aiger* a, unsigned lit, const char* name) {
  add_symbol(a->fairness, lit, name);
  raise_maxvar(a, lit);
  sync_counts(a);
}
void aiger_add_and(aiger* a, unsigned lhs, unsigned rhs0, unsigned rhs1) {
  // The inputs may name variables that are defined later and may come in either order; the binary
  // writer sorts this out by renumbering.
  a->ands.push_back({lhs, rhs0, rhs1});
  raise_maxvar_to_gate(a, a->ands.back());
  sync_counts(a);
}
void aiger_add_ands(aiger* a, const std::vector<aiger_and>& gates) {
  a->ands.insert(a->ands.end(), gates.begin(), gates.end());
  for (const aiger_and& g : gates) raise_maxvar_to_gate(a, g);
  sync_counts(a);
}

const char* aiger_check(aiger* a) {
  // The lists are public and may have been edited directly, so the counts are brought up to date
  // first. The circuit's items aren't changed by the check.
  sync_counts(a);
  std::string bad = check_circuit(a);
  if (bad.empty()) return nullptr;
  return report(a, bad);
}

// ---------------------------------------------------------------- queries

const aiger_and* aiger_is_and(aiger* a, unsigned lit) {
  unsigned v = aiger_lit2var(lit);
  // An emptied record has tables of size 0, which never equals maxvar + 1, so the first query
  // after a read builds them.
  if (a->var_kind.size() != a->maxvar + 1) rebuild_index(a);
  if (v > a->maxvar || a->var_kind[v] != 3) return nullptr;
  // The sign of the literal was dropped above, so 8 and 9 find the same gate. The pointer refers
  // to an element of `ands` and is invalid once that list is reallocated or cleared.
  return &a->ands[a->var_pos[v]];
}

const aiger_symbol* aiger_is_input(aiger* a, unsigned lit) {
  unsigned v = aiger_lit2var(lit);
  if (a->var_kind.size() != a->maxvar + 1) rebuild_index(a);
  if (v > a->maxvar || a->var_kind[v] != 1) return nullptr;
  return &a->inputs[a->var_pos[v]];
}

const aiger_symbol* aiger_is_latch(aiger* a, unsigned lit) {
  unsigned v = aiger_lit2var(lit);
  if (a->var_kind.size() != a->maxvar + 1) rebuild_index(a);
  if (v > a->maxvar || a->var_kind[v] != 2) return nullptr;
  return &a->latches[a->var_pos[v]];
}

// Depth-first walk in which a gate stays on the stack until its gate inputs are done. It needs an
// acyclic circuit, as the stack would grow without end on a cycle. A list already in dependency
// order keeps its order.
std::vector<const aiger_and*> aiger_topological_ands(aiger* a) {
  std::vector<const aiger_and*> order;
  std::vector<unsigned char> done(a->maxvar + 1, 0);
  std::vector<unsigned> stack;
  for (auto& g : a->ands) {
    stack.push_back(aiger_lit2var(g.lhs));
    while (!stack.empty()) {
      unsigned v = stack.back();
      // A gate can be stacked more than once, as an input of several gates or as a root that was
      // reached earlier; the extra entries are dropped here.
      if (done[v]) {
        stack.pop_back();
        continue;
      }
      const aiger_and* gate = aiger_is_and(a, 2 * v);
      assert(gate != nullptr && "aiger_topological_ands: only gates are stacked");
      bool ready = true;
      for (unsigned c : {gate->rhs0, gate->rhs1})
        if (aiger_is_and(a, c) && !done[aiger_lit2var(c)]) {
          stack.push_back(aiger_lit2var(c));
          ready = false;
        }
      // The gate remains below the inputs just pushed and is looked at again after them. With 8 =
      // (6, 2) listed before 6 = (4, 2), gate 8 waits, 6 is emitted, then 8.
      if (!ready) continue;
      done[v] = 1;
      stack.pop_back();
      order.push_back(gate);
    }
  }
  return order;
}

std::vector<unsigned char> aiger_coi(aiger* a) {
  std::vector<unsigned char> flags(a->maxvar + 1, 0);
  std::vector<unsigned> stack;
  // Marks on pushing, not on popping, so a variable is stacked at most once and feedback through
  // latches ends.
  auto push = [&](unsigned lit) {
    unsigned v = aiger_lit2var(lit);
    if (v <= a->maxvar && !flags[v]) {
      flags[v] = 1;
      stack.push_back(v);
    }
  };
  for (auto* list : {&a->outputs, &a->bad, &a->constraints, &a->fairness})
    for (auto& s : *list) push(s.lit);
  for (auto& j : a->justice)
    for (unsigned l : j.lits) push(l);
  while (!stack.empty()) {
    unsigned v = stack.back();
    stack.pop_back();
    if (const aiger_and* g = aiger_is_and(a, 2 * v)) {
      push(g->rhs0);
      push(g->rhs1);
    } else if (const aiger_symbol* l = aiger_is_latch(a, 2 * v)) {
      // Following the next state carries the cone across clock steps. For output 8 = (6, 3) and
      // latch 6 with next state 4, variables 4, 3 and 1 are flagged first, then 2 through the
      // latch.
      push(l->next);
      push(l->reset);
    }
  }
  // The constant counts as part of the cone even when nothing reads it.
  flags[0] = 1;
  return flags;
}

// ---------------------------------------------------------------- writing

namespace {

// The inverse of the delta loop in `read_body`: 133 has bits above the low seven, so it emits 0x85
// and then 1. Zero still emits one byte, which keeps two deltas for each gate.
void put_delta(std::string& out, unsigned x) {
  while (x & ~0x7fu) {
    out.push_back(static_cast<char>((x & 0x7f) | 0x80));
    x >>= 7;
  }
  out.push_back(static_cast<char>(x));
}

// The binary form leaves out the literals of inputs, latches and gates, so they must equal what
// the reader would derive from their positions. The maxvar test rules out unused variables.
bool in_binary_order(const aiger* a) {
  unsigned I = a->inputs.size(), L = a->latches.size();
  if (a->maxvar != I + L + a->ands.size()) return false;
  for (unsigned i = 0; i < I; i++)
    if (a->inputs[i].lit != 2 * (i + 1)) return false;
  for (unsigned i = 0; i < L; i++)
    if (a->latches[i].lit != 2 * (I + i + 1)) return false;
  for (unsigned k = 0; k < a->ands.size(); k++) {
    const aiger_and& g = a->ands[k];
    if (g.lhs != 2 * (I + L + k + 1) || g.rhs0 < g.rhs1 || g.rhs0 >= g.lhs) return false;
  }
  return true;
}

// A copy renumbered into binary order: inputs, latches, gates in topological order.
aiger renumbered(aiger* a) {
  // Entry 0 stays 0, so `m` maps the constants 0 and 1 to themselves. Any other variable left at 0
  // would turn into a constant, which is why the circuit must have passed the check for undefined
  // literals.
  std::vector<unsigned> map(a->maxvar + 1, 0);
  unsigned next = 1;
  for (auto& s : a->inputs) map[aiger_lit2var(s.lit)] = next++;
  for (auto& s : a->latches) map[aiger_lit2var(s.lit)] = next++;
  std::vector<const aiger_and*> order = aiger_topological_ands(a);
  // Numbering in topological order gives a gate a higher number than the gates it reads. Input 10,
  // latch 4 and gate 6 = (4, 11) become 2, 4 and 6 = (4, 3), and maxvar falls from 5 to 3.
  for (const aiger_and* g : order) map[aiger_lit2var(g->lhs)] = next++;
  auto m = [&](unsigned l) { return 2 * map[aiger_lit2var(l)] + (l & 1u); };
  aiger b;
  b.maxvar = next - 1;
  for (auto& s : a->inputs) {
    b.inputs.push_back(s);
    b.inputs.back().lit = m(s.lit);
  }
  for (auto& s : a->latches) {
    aiger_symbol t = s;
    t.lit = m(s.lit);
    t.next = m(s.next);
    // A reset equal to the old literal must follow the latch to its new one; 0 and 1 are constants
    // and stay.
    t.reset = (s.reset == s.lit) ? t.lit : s.reset;
    b.latches.push_back(t);
  }
  for (auto [src, dst] : {std::pair{&a->outputs, &b.outputs}, {&a->bad, &b.bad}, {&a->constraints, &b.constraints},
                          {&a->fairness, &b.fairness}})
    for (auto& s : *src) {
      dst->push_back(s);
      dst->back().lit = m(s.lit);
    }
  for (auto& j : a->justice) {
    b.justice.push_back(j);
    for (auto& l : b.justice.back().lits) l = m(l);
  }
  for (const aiger_and* g : order) {
    unsigned r0 = m(g->rhs0), r1 = m(g->rhs1);
    // Renumbering can reverse the order of the two inputs, and the second delta, rhs0 - rhs1, must
    // not be negative.
    if (r0 < r1) std::swap(r0, r1);
    b.ands.push_back({m(g->lhs), r0, r1});
  }
  b.comments = a->comments;
  // The writer takes the header from the counts of the copy, so they must be set here.
  sync_counts(&b);
  assert(order.size() == a->ands.size() && in_binary_order(&b) && "renumbered: not in binary order");
  return b;
}

}  // namespace

bool aiger_write_to_string(aiger* a, aiger_mode mode, std::string& out) {
  sync_counts(a);
  // The check comes before renumbering, which needs defined literals and no cycles. On failure
  // `out` is untouched and the message is dropped; `aiger_check` gives it.
  if (!check_circuit(a).empty()) return false;
  aiger copy;
  aiger* w = a;
  if (mode == aiger_binary_mode && !in_binary_order(a)) {
    copy = renumbered(a);
    w = &copy;
  }
  bool bin = mode == aiger_binary_mode;
  std::ostringstream o;
  o << (bin ? "aig " : "aag ") << w->maxvar << ' ' << w->num_inputs << ' ' << w->num_latches << ' '
    << w->num_outputs << ' ' << w->num_ands;
  // The optional counts are positional, so earlier zeros are written when a later one is needed:
  // one fairness constraint alone gives "0 0 0 1", one bad property alone "1 0".
  if (w->num_bad || w->num_constraints || w->num_justice || w->num_fairness) {
    o << ' ' << w->num_bad << ' ' << w->num_constraints;
    if (w->num_justice || w->num_fairness) o << ' ' << w->num_justice << ' ' << w->num_fairness;
  }
  o << '\n';
  if (!bin)
    for (auto& s : w->inputs) o << s.lit << '\n';
  for (auto& s : w->latches) {
    if (!bin) o << s.lit << ' ';
    o << s.next;
    // The reader takes a missing reset as 0, so that value is left out.
    if (s.reset != 0) o << ' ' << s.reset;
    o << '\n';
  }
  for (auto* list : {&w->outputs, &w->bad, &w->constraints})
    for (auto& s : *list) o << s.lit << '\n';
  for (auto& j : w->justice) o << j.size << '\n';
  for (auto& j : w->justice)
    for (unsigned l : j.lits) o << l << '\n';
  for (auto& s : w->fairness) o << s.lit << '\n';
  out = o.str();
  if (bin) {
    // Depends on binary order: both differences are then non-negative, and `lhs` itself needn't be
    // stored.
    for (auto& g : w->ands) {
      put_delta(out, g.lhs - g.rhs0);
      put_delta(out, g.rhs0 - g.rhs1);
    }
  } else {
    std::ostringstream g;
    for (auto& x : w->ands) g << x.lhs << ' ' << x.rhs0 << ' ' << x.rhs1 << '\n';
    out += g.str();
  }
  std::ostringstream t;
  const std::pair<char, const std::vector<aiger_symbol>*> kinds[] = {
      {'i', &w->inputs}, {'l', &w->latches}, {'o', &w->outputs}, {'b', &w->bad},
      {'c', &w->constraints}, {'j', &w->justice}, {'f', &w->fairness}};
  for (auto& [ch, list] : kinds)
    for (unsigned i = 0; i < list->size(); i++)
      if (!(*list)[i].name.empty()) t << ch << i << ' ' << (*list)[i].name << '\n';
  // Comments go last because everything after the line "c" is read as comment text, symbols
  // included.
  if (!w->comments.empty()) {
    t << "c\n";
    for (auto& c : w->comments) t << c << '\n';
  }
  out += t.str();
  return true;
}

bool aiger_write_to_file(aiger* a, aiger_mode mode, FILE* out) {
  std::string text;
  if (!aiger_write_to_string(a, mode, text)) return false;
  // The flush brings out errors that buffering would otherwise hide until later. The stream stays
  // open and belongs to the caller.
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}
