// The reader of the ABW automaton listing: a scanner over the whole text of
// the file (a fresh buffer for every read, so nothing of an earlier failed
// read is left behind) and a parser of the fixed layout
//   ("->" state ("&" state)*)+
//   (state "->" state ("," state)* "Label" string)+
//   "AcceptStates" state ("," state)*
// which builds the lists last first and then the automaton.
#include <cctype>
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

class AbwScanner {
 public:
  AbwScanner(PellumEnv* env, std::string text) : env_(env), text_(std::move(text)) {}

  Token next() {
    skip_blanks_and_comments();
    Token t;
    if (pos_ >= text_.size()) return t;
    const char c = text_[pos_];
    if (c == '-' && peek(1) == '>') {
      pos_ += 2;
      t.kind = Tok::Arrow;
    } else if (c == ',') {
      ++pos_;
      t.kind = Tok::Comma;
    } else if (c == '&') {
      ++pos_;
      t.kind = Tok::And;
    } else if (ident_start(c)) {
      const size_t start = pos_;
      while (pos_ < text_.size() && ident_char(text_[pos_])) ++pos_;
      t.text = text_.substr(start, pos_ - start);
      t.kind = t.text == "AcceptStates" ? Tok::Accept : t.text == "Label" ? Tok::Label : Tok::Ident;
    } else if (c == '"') {
      const size_t close = text_.find('"', pos_ + 1);
      if (close == std::string::npos) illegal();
      t.text = text_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      t.kind = Tok::String;
    } else {
      illegal();
    }
    return t;
  }

 private:
  char peek(size_t ahead) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

  void skip_blanks_and_comments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\n') {
        ++pos_;
      } else if (c == '-' && peek(1) == '-') {
        const size_t eol = text_.find('\n', pos_);
        pos_ = eol == std::string::npos ? text_.size() : eol + 1;
      } else if (c == '/' && peek(1) == '-' && peek(2) == '-') {
        const size_t close = text_.find("--/", pos_ + 3);
        pos_ = close == std::string::npos ? text_.size() : close + 3;
      } else {
        return;
      }
    }
  }

  [[noreturn]] void illegal() {
    ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER), "Illegal character in parsing abw\n");
  }

  PellumEnv* env_;
  std::string text_;
  size_t pos_ = 0;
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

std::string read_all(std::FILE* file) {
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return text;
}

}  // namespace

SugarAutomaton* ABW_ReadFromFile(PellumEnv* env, std::FILE* file) {
  AbwScanner scanner(env, read_all(file));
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
