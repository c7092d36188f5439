// The reader of the ABW automaton listing: a scanner that reads the file as
// a stream (a fresh scanner for every read, so nothing of an earlier failed
// read is left behind) and a parser of the fixed layout
//   ("->" state ("&" state)*)+
//   (state "->" state ("," state)* "Label" string)+
//   "AcceptStates" state ("," state)*
// which builds the lists last first and then the automaton.
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/sugar/SugarAbw.h"

namespace {

enum class Tok { End, Arrow, Comma, And, Accept, Label, Ident, String };

struct Token {
  Tok kind = Tok::End;
  std::string text;
};

bool ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool ident_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$' || c == '#' || c == '-';
}

// Reads the file as a stream, a few characters ahead at most, so that an
// input that cannot be an automaton (a device of endless zero bytes) is
// refused at its first character instead of being loaded first.
class AbwScanner {
 public:
  AbwScanner(PellumEnv* env, std::FILE* file) : env_(env), file_(file) {}

  Token next() {
    skip_blanks_and_comments();
    Token t;
    const int c = at(0);
    if (c == kEnd) return t;
    if (c == '-' && at(1) == '>') {
      take(2);
      t.kind = Tok::Arrow;
    } else if (c == ',') {
      take(1);
      t.kind = Tok::Comma;
    } else if (c == '&') {
      take(1);
      t.kind = Tok::And;
    } else if (ident_start(static_cast<char>(c))) {
      for (int d = at(0); d != kEnd && ident_char(static_cast<char>(d)); d = at(0))
        t.text += static_cast<char>(take(1));
      t.kind = t.text == "AcceptStates" ? Tok::Accept : t.text == "Label" ? Tok::Label : Tok::Ident;
    } else if (c == '"') {
      take(1);
      for (int d = at(0); d != '"'; d = at(0)) {
        if (d == kEnd) illegal();
        t.text += static_cast<char>(take(1));
      }
      take(1);
      t.kind = Tok::String;
    } else {
      illegal();
    }
    return t;
  }

 private:
  static constexpr int kEnd = -1;

  // The character `ahead` places on (kEnd past the end of the file).
  int at(size_t ahead) {
    while (ahead >= ahead_.size()) {
      const int c = std::getc(file_);
      if (c == EOF) return kEnd;
      ahead_.push_back(static_cast<char>(c));
    }
    return static_cast<unsigned char>(ahead_[ahead]);
  }

  // Consumes n characters already looked at; returns the last one.
  int take(size_t n) {
    const int last = static_cast<unsigned char>(ahead_[n - 1]);
    ahead_.erase(0, n);
    return last;
  }

  void skip_blanks_and_comments() {
    for (;;) {
      const int c = at(0);
      if (c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\n') {
        take(1);
      } else if (c == '-' && at(1) == '-') {
        take(2);
        for (int d = at(0); d != kEnd; d = at(0))
          if (take(1) == '\n') break;
      } else if (c == '/' && at(1) == '-' && at(2) == '-') {
        take(3);
        while (at(0) != kEnd && !(at(0) == '-' && at(1) == '-' && at(2) == '/')) take(1);
        if (at(0) != kEnd) take(3);
      } else {
        return;
      }
    }
  }

  [[noreturn]] void illegal() {
    ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER), "Illegal character in parsing abw\n");
  }

  PellumEnv* env_;
  std::FILE* file_;
  std::string ahead_;  // characters read from the file, not yet consumed
};

struct AbwTransition {
  std::string source;
  std::vector<std::string> targets;  // last written first
  std::string label;
};

struct AbwTree {
  std::vector<std::vector<std::string>> initial;  // file order; states last written first
  std::vector<AbwTransition> transitions;         // file order
  std::vector<std::string> accepting;             // last written first
};

class AbwParser {
 public:
  AbwParser(PellumEnv* env, AbwScanner& scanner) : env_(env), scanner_(scanner) { advance(); }

  AbwTree parse() {
    AbwTree tree;
    do {
      expect(Tok::Arrow);
      tree.initial.push_back(state_list(Tok::And));
    } while (tok_.kind == Tok::Arrow);
    do {
      AbwTransition t;
      t.source = state();
      expect(Tok::Arrow);
      t.targets = state_list(Tok::Comma);
      expect(Tok::Label);
      if (tok_.kind != Tok::String) syntax_error();
      t.label = tok_.text;
      advance();
      tree.transitions.push_back(std::move(t));
    } while (tok_.kind == Tok::Ident);
    expect(Tok::Accept);
    tree.accepting = state_list(Tok::Comma);
    if (tok_.kind != Tok::End) syntax_error();
    return tree;
  }

 private:
  void advance() { tok_ = scanner_.next(); }

  void expect(Tok kind) {
    if (tok_.kind != kind) syntax_error();
    advance();
  }

  std::string state() {
    if (tok_.kind != Tok::Ident) syntax_error();
    std::string s = tok_.text;
    advance();
    return s;
  }

  // One or more states separated by `separator`, last written first.
  std::vector<std::string> state_list(Tok separator) {
    std::vector<std::string> list{state()};
    while (tok_.kind == separator) {
      advance();
      list.insert(list.begin(), state());
    }
    return list;
  }

  [[noreturn]] void syntax_error() {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER), "abw parser: error %s\n", "syntax error");
    ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER), 1);
  }

  PellumEnv* env_;
  AbwScanner& scanner_;
  Token tok_;
};

}  // namespace

SugarAutomaton* ABW_ReadFromFile(PellumEnv* env, std::FILE* file) {
  AbwScanner scanner(env, file);
  AbwParser parser(env, scanner);
  const AbwTree tree = parser.parse();

  SugarAutomaton* a = SugarAutomaton_create();
  std::map<std::string, SugarState*> states;
  auto state_of = [&](const std::string& name) {
    SugarState*& s = states[name];
    if (s == nullptr) s = SugarAutomaton_new_state(a);
    return s;
  };
  for (const AbwTransition& t : tree.transitions) {
    SugarState* source = state_of(t.source);
    SugarLabel label{{SugarAutomaton_add_symbol(a, t.label.c_str()), 0}};
    SugarStates targets;
    for (const std::string& x : t.targets) targets.push_back(state_of(x));
    SugarAutomaton_add_transition(a, source, targets, label, 1);
  }
  // Clauses were collected in file order; the automaton takes the last first.
  for (auto clause = tree.initial.rbegin(); clause != tree.initial.rend(); ++clause) {
    SugarStates k;
    for (const std::string& x : *clause) k.push_back(state_of(x));
    a->initial.push_back(k);
  }
  for (const std::string& x : tree.accepting) a->accepting.push_back(state_of(x));
  return a;
}
