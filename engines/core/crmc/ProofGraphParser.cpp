// The proof-graph reader (see ProofGraphParser.h): a hand-written scanner
// (longest match, keywords before identifiers, a line counter that also
// counts the newlines inside comments and quoted names) and a recursive
// descent over the statement grammar, with no error recovery: the first
// error ends the parse.
#include "engines/core/crmc/ProofGraphParser.h"

#include <cctype>
#include <cstring>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"

namespace {

// Turns proof-graph text into the lists of a ProofGraphParser with one token of lookahead.
// Reader::next() leaves the current token in tok_, lexeme_ and value_; the grammar methods test
// it, save value_ where they need it, then step on. Names and numbers become nodes while they are
// scanned, so the grammar only joins them into larger nodes. A syntax error leaves by a C++
// exception caught in parse(), or in batch mode through ErrorMgr_exit, for which parse_text() sets
// up the catch. Statements completed before an error stay in the lists until
// ProofGraphParser_destroy().
enum class Tok { End, Dot, LBracket, RBracket, LParen, RParen, Comma, Semi, Assert, Assume, Using, Prove, Name, Number };

bool ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// A dash may continue a name but not start one, so "p--q" is a single name; a line comment after a
// name needs a blank or a punctuation mark before its dashes.
bool ident_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#' || c == '$' || c == '-';
}

// A syntax error (reported by the parser's error routine).
struct SyntaxError {};

class Reader {
 public:
  // The managers are fetched through env_, which works because p_ and env_ are declared, and so
  // initialised, ahead of them. Keep that order of the members.
  Reader(ProofGraphParser* p, std::string text)
      : p_(p), env_(p->env), text_(std::move(text)), nm_(PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR)),
        strings_(PellumEnv_get<UStringMgr>(env_, ENV_USTRING_MANAGER)),
        streams_(PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER)) {}

  // True when the whole text is a sequence of statements.
  bool parse() {
    // Empty text, or text with nothing but blanks and comments, is accepted and adds no statement.
    try {
      next();
      while (tok_ != Tok::End) statement();
      return true;
    } catch (const SyntaxError&) {
      return false;
    }
  }

 private:
  // ---- scanner
  void skip_blanks_and_comments() {
    // Loops because blanks and comments may follow each other in any mix; it returns only when
    // neither is found at pos_.
    for (;;) {
      while (pos_ < text_.size() && std::strchr(" \t\f\r\n", text_[pos_]) != nullptr) advance();
      if (text_.compare(pos_, 3, "/--") == 0) {
        // The opening mark is skipped whole before the search for the closing one, so "/--/" opens
        // a comment and does not close it. A comment left open runs to the end of the text.
        pos_ += 3;
        while (pos_ < text_.size() && text_.compare(pos_, 3, "--/") != 0) advance();
        pos_ = pos_ < text_.size() ? pos_ + 3 : pos_;
        continue;
      }
      if (text_.compare(pos_, 2, "--") == 0) {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        // The newline that ends the comment goes through advance() so that it is counted.
        if (pos_ < text_.size()) advance();
        continue;
      }
      return;
    }
  }
  // Text that may hold a newline must be passed over with this method, or the line in error
  // messages falls behind.
  void advance() {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }

  // Sets value_ for Name and Number tokens only and clears it for the rest, so a caller that needs
  // the node must copy it before the next call.
  void next() {
    skip_blanks_and_comments();
    value_ = nullptr;
    if (pos_ >= text_.size()) {
      tok_ = Tok::End;
      lexeme_.clear();
      return;
    }
    const size_t start = pos_;
    const char c = text_[pos_];
    auto single = [&](Tok t) {
      advance();
      tok_ = t;
      lexeme_ = text_.substr(start, 1);
    };
    switch (c) {
      case '.': return single(Tok::Dot);
      case '[': return single(Tok::LBracket);
      case ']': return single(Tok::RBracket);
      case '(': return single(Tok::LParen);
      case ')': return single(Tok::RParen);
      case ',': return single(Tok::Comma);
      case ';': return single(Tok::Semi);
      default: break;
    }
    if (ident_start(c)) {
      while (pos_ < text_.size() && ident_char(text_[pos_])) advance();
      lexeme_ = text_.substr(start, pos_ - start);
      // The whole lexeme is compared, so "assertion" is a name while "assert" is a keyword.
      if (lexeme_ == "assert") tok_ = Tok::Assert;
      else if (lexeme_ == "assume") tok_ = Tok::Assume;
      else if (lexeme_ == "using") tok_ = Tok::Using;
      else if (lexeme_ == "prove") tok_ = Tok::Prove;
      else tok_ = Tok::Name, value_ = atom(lexeme_);
      return;
    }
    if (c == '"') {
      // The quotes stay in the lexeme and in the atom, so "p" in quotes and a bare p are different
      // names. Without a closing quote the character falls through to the illegal character
      // report.
      const size_t close = text_.find('"', pos_ + 1);
      if (close != std::string::npos) {
        while (pos_ <= close) advance();
        lexeme_ = text_.substr(start, pos_ - start);
        tok_ = Tok::Name;
        value_ = atom(lexeme_);
        return;
      }
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) advance();
      lexeme_ = text_.substr(start, pos_ - start);
      tok_ = Tok::Number;
      // The node is made from the integer value, so v[007] and v[7] name the same element.
      value_ = NodeMgr_find_node(nm_, NUMBER, node_from_int(std::stoi(lexeme_)), nullptr);
      return;
    }
    advance();
    StreamMgr_print_error(streams_, "While parsing proof graph file: illegal character\n");
    StreamMgr_print_error(streams_, "\t \"%s\"\n", text_.substr(start, 1).c_str());
    ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER), 1);
  }

  Node* atom(const std::string& text) {
    return NodeMgr_find_node(nm_, ATOM, node_from_ptr(UStringMgr_find_string(strings_, text.c_str())), nullptr);
  }

  // ---- parser
  [[noreturn]] void syntax_error() {
    if (line_ != 0) StreamMgr_print_error(streams_, "line %d: ", line_);
    StreamMgr_print_error(streams_, "at token \"%s\": %s\n", lexeme_.c_str(), "syntax error");
    if (get_batch(env_)) {
      ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER);
      StreamMgr_print_error(streams_, "\n");
      ErrorMgr_print_definition_contexts(errors);
      ErrorMgr_exit(errors, 1);
    }
    throw SyntaxError{};
  }
  void expect(Tok t) {
    if (tok_ != t) syntax_error();
    next();
  }

  // Builds the name from the left: m.x[3] becomes ARRAY(DOT(m, x), 3). A keyword after a dot is a
  // syntax error, since only a Name token is taken there.
  Node* name() {
    if (tok_ != Tok::Name) syntax_error();
    Node* n = value_;
    next();
    for (;;) {
      if (tok_ == Tok::Dot) {
        next();
        if (tok_ != Tok::Name) syntax_error();
        n = NodeMgr_find_node(nm_, DOT, n, value_);
        next();
      } else if (tok_ == Tok::LBracket) {
        next();
        if (tok_ != Tok::Number) syntax_error();
        Node* index = value_;
        next();
        expect(Tok::RBracket);
        n = NodeMgr_find_node(nm_, ARRAY, n, index);
      } else {
        return n;
      }
    }
  }

  // The NEXT node is made with NodeMgr_new_node, not looked up as names are, because
  // ProofGraphParser_destroy() frees it on its own. Names are ATOM, DOT or ARRAY nodes, so NEXT
  // marks a unit-delay premise without doubt.
  Node* premise() {
    if (tok_ != Tok::LParen) return name();
    next();
    Node* n = name();
    expect(Tok::RParen);
    return NodeMgr_new_node(nm_, NEXT, n, nullptr);
  }

  void statement() {
    switch (tok_) {
      case Tok::Assert: case Tok::Assume: {
        // Noted before next() overwrites tok_.
        const bool assert_kind = tok_ == Tok::Assert;
        next();
        Node* n = name();
        expect(Tok::Semi);
        (assert_kind ? p_->assertions : p_->assumptions).push_back(n);
        return;
      }
      case Tok::Using: {
        next();
        // Each premise is put in front: "using a, (b) prove c;" gives the list NEXT(b), a. At
        // least one premise is required.
        Node* list = NodeMgr_cons(nm_, premise(), nullptr);
        while (tok_ == Tok::Comma) {
          next();
          list = NodeMgr_cons(nm_, premise(), list);
        }
        expect(Tok::Prove);
        Node* objective = name();
        // The rule goes on the list before the semicolon is checked: a
        // failing parse still frees it with the reader.
        p_->rules.push_back(NodeMgr_new_node(nm_, IMPLIES, list, objective));
        expect(Tok::Semi);
        return;
      }
      default: syntax_error();
    }
  }

  ProofGraphParser* p_;
  PellumEnv* env_;
  std::string text_;
  NodeMgr* nm_;
  UStringMgr* strings_;
  StreamMgr* streams_;
  size_t pos_ = 0;
  int line_ = 1;
  Tok tok_ = Tok::End;
  std::string lexeme_;
  Node* value_ = nullptr;
};

// A SyntaxError has been reported by the time it gets here and just gives false; the extra message
// is for an exit through the error manager.
bool parse_text(ProofGraphParser* self, std::string text) {
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(self->env, ENV_ERROR_MANAGER);
  bool accepted = false;
  Reader reader(self, std::move(text));
  if (!ErrorMgr_catch(errors, [&] { accepted = reader.parse(); })) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(self->env, ENV_STREAM_MANAGER),
                          "\nParsing error while reading proof graph.\n");
    return false;
  }
  return accepted;
}

}  // namespace

ProofGraphParser* ProofGraphParser_create(PellumEnv* env) { return new ProofGraphParser(env); }

// Accepts null. Within a rule the order matters: the NEXT wrappers are reached through the list
// cells, and the cells through the rule, so each goes before what leads to it.
void ProofGraphParser_destroy(ProofGraphParser* self) {
  if (self == nullptr) return;
  NodeMgr* nm = PellumEnv_get<NodeMgr>(self->env, ENV_NODE_MGR);
  for (Node* rule : self->rules) {
    for (Node* l = car(rule); l != nullptr; l = cdr(l)) {
      if (node_get_type(car(l)) == NEXT) NodeMgr_free_node(nm, car(l));
    }
    NodeMgr_free_list(nm, car(rule));
    NodeMgr_free_node(nm, rule);
  }
  delete self;
}

// Reads from the current position until fread returns nothing, before any statement is parsed, and
// leaves the stream open for its owner.
bool ProofGraphParser_parse(ProofGraphParser* self, std::FILE* file) {
  if (file == nullptr) file = StreamMgr_get_input_stream(PellumEnv_get<StreamMgr>(self->env, ENV_STREAM_MANAGER));
  std::string text;
  char buf[16384];
  for (size_t n; (n = std::fread(buf, 1, sizeof(buf), file)) > 0;) text.append(buf, n);
  return parse_text(self, std::move(text));
}

// A null text counts as empty and is accepted.
bool ProofGraphParser_parse_string(ProofGraphParser* self, const char* text) {
  return parse_text(self, text == nullptr ? std::string() : std::string(text));
}
