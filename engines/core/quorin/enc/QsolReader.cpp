// A hand-written scanner and recursive-descent parser for the library's
// infix expression form (see QsolReader.h). The scanner takes the longest
// match; the parser builds terms through the function interface as it goes.
#include "engines/core/quorin/enc/QsolReader.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engines/core/quorin/enc/qsol_compat.h"

namespace {

// Turns one line-counted piece of text into a solver term, or a null term when the text does not
// fit the grammar. The parser holds a single token of lookahead, and the precedence ladder runs
// from iff, the loosest, down to primary. Each level calls the next tighter one for its operands,
// so no syntax tree is kept. Errors at any depth leave as one exception type, caught only at the
// entry point at the end. The token's line number travels with it so that the message can report
// it.
enum Tok { END, LE, GE, NE, IMPLIES, IFF, AND, OR, NOT, XOR, NAND, TRUE_, FALSE_, EQ, LT, GT, PLUS, MINUS, STAR,
           IDENT, NUMBER, CHAR, BAD };

struct Token {
  Tok kind = END;
  std::string text;
  int line = 1;
};

// The cast matters: passing a negative char to the ctype functions is undefined, and bytes above
// 127 are negative where char is signed.
bool ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '?'; }
bool ident_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '?' || c == '.' || c == '@';
}

// Only all-upper and all-lower spellings match, so "And" stays an ordinary identifier. Words share
// token kinds with the symbols, which makes "a AND b" and "a & b" parse alike.
Tok keyword(const std::string& w) {
  static const struct { const char* upper; const char* lower; Tok tok; } table[] = {
      {"IMPLIES", "implies", IMPLIES}, {"IFF", "iff", IFF}, {"AND", "and", AND}, {"OR", "or", OR},
      {"NOT", "not", NOT}, {"XOR", "xor", XOR}, {"NAND", "nand", NAND}, {"TRUE", "true", TRUE_},
      {"FALSE", "false", FALSE_}};
  for (const auto& k : table) {
    if (w == k.upper || w == k.lower) return k.tok;
  }
  return IDENT;
}

class Scanner {
 public:
  // The text is copied, so the scanner does not depend on the caller's buffer. Null reads as empty
  // input.
  explicit Scanner(const char* text) : s_(text == nullptr ? "" : text) {}

  // At the end of the text this returns END on every call. A BAD token leaves the position where
  // it was, so scanning cannot continue past one; the parser throws on it.
  Token next() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) {
      if (s_[pos_] == '\n') ++line_;
      ++pos_;
    }
    Token t;
    t.line = line_;
    if (pos_ >= s_.size()) return t;
    const char c = s_[pos_];
    auto starts = [&](const char* p) { return s_.compare(pos_, std::strlen(p), p) == 0; };
    // Order carries the longest match: an operator must come before any of its own prefixes. With
    // "<" ahead of "<->", the text "a<->b" would split into "<" and "->".
    static const struct { const char* text; Tok tok; } ops[] = {
        {"<->", IFF}, {"<=", LE}, {">=", GE}, {"!=", NE}, {"<>", NE}, {"->", IMPLIES}, {"&", AND}, {"|", OR},
        {"!", NOT}, {"=", EQ}, {"<", LT}, {">", GT}, {"+", PLUS}, {"-", MINUS}, {"*", STAR}};
    for (const auto& op : ops) {
      if (starts(op.text)) {
        pos_ += std::strlen(op.text);
        t.kind = op.tok;
        t.text = op.text;
        return t;
      }
    }
    // A quoted name must close on the line it opens. The quotes stay in the text and the keyword
    // table is skipped, so "and" in quotes is an identifier.
    if (c == '"') {
      const size_t close = s_.find_first_of("\"\n", pos_ + 1);
      if (close == std::string::npos || s_[close] != '"') {
        t.kind = BAD;
        return t;
      }
      t.kind = IDENT;
      t.text = s_.substr(pos_, close - pos_ + 1);
      pos_ = close + 1;
      return t;
    }
    if (ident_start(c)) {
      size_t end = pos_ + 1;
      for (;;) {
        if (end < s_.size() && ident_char(s_[end])) {
          ++end;
          continue;
        }
        // A run of colons joins the name only if a name character follows it. "a::b" is one token,
        // while "a:" gives "a" and then a separate ":".
        size_t colons = end;
        while (colons < s_.size() && s_[colons] == ':') ++colons;
        if (colons > end && colons < s_.size() && ident_char(s_[colons])) {
          end = colons;
          continue;
        }
        break;
      }
      t.text = s_.substr(pos_, end - pos_);
      t.kind = keyword(t.text);
      pos_ = end;
      return t;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t end = pos_;
      while (end < s_.size() && std::isdigit(static_cast<unsigned char>(s_[end]))) ++end;
      // The point needs a digit after it: "1.5" is one number, but "1." yields "1" and then a BAD
      // token for the point. A sign is never part of a number.
      if (end + 1 < s_.size() && s_[end] == '.' && std::isdigit(static_cast<unsigned char>(s_[end + 1]))) {
        ++end;
        while (end < s_.size() && std::isdigit(static_cast<unsigned char>(s_[end]))) ++end;
      }
      t.kind = NUMBER;
      t.text = s_.substr(pos_, end - pos_);
      pos_ = end;
      return t;
    }
    // strchr would also match a terminating NUL, but c cannot be one, since the text was copied
    // from a C string.
    if (std::strchr("(),[]{}~:", c) != nullptr) {
      t.kind = CHAR;
      t.text = std::string(1, c);
      ++pos_;
      return t;
    }
    t.kind = BAD;
    return t;
  }

 private:
  std::string s_;
  size_t pos_ = 0;
  int line_ = 1;
};

struct ParseError {
  const char* message;
  int line;
};

class Parser {
 public:
  // Loads the first token, which every rule expects to find in tok_. This can already throw, so
  // construction belongs inside the try block.
  Parser(qsol_env env, const char* text) : env_(env), scanner_(text) { advance(); }

  qsol_term input() {
    qsol_term t = expr();
    // Without this check, "a b" would be accepted as just "a".
    if (tok_.kind != END) fail();
    return t;
  }

 private:
  void advance() {
    tok_ = scanner_.next();
    if (tok_.kind == BAD) throw ParseError{"unknown character", tok_.line};
  }
  [[noreturn]] void fail() { throw ParseError{"syntax error", tok_.line}; }
  bool is_char(char c) const { return tok_.kind == CHAR && tok_.text[0] == c; }
  void expect_char(char c) {
    if (!is_char(c)) fail();
    advance();
  }

  // Recursing on the right operand makes this right-associative, as in impl: "a -> b -> c" becomes
  // a -> (b -> c).
  qsol_term expr() {
    qsol_term l = impl();
    if (tok_.kind != IFF) return l;
    advance();
    return qsol_make_iff(env_, l, expr());
  }
  qsol_term impl() {
    qsol_term l = disj();
    if (tok_.kind != IMPLIES) return l;
    advance();
    return qsol_compat_make_implies(env_, l, impl());
  }
  // OR and XOR share one level and group to the left, so "a | b xor c" is (a | b) xor c.
  qsol_term disj() {
    qsol_term l = conj();
    while (tok_.kind == OR || tok_.kind == XOR) {
      const Tok op = tok_.kind;
      advance();
      qsol_term r = conj();
      l = op == OR ? qsol_make_or(env_, l, r) : qsol_compat_make_xor(env_, l, r);
    }
    return l;
  }
  qsol_term conj() {
    qsol_term l = neg();
    while (tok_.kind == AND || tok_.kind == NAND) {
      const Tok op = tok_.kind;
      advance();
      qsol_term r = neg();
      // NAND is built as a negated conjunction, folded from the left: "a nand b nand c" gives
      // !(!(a & b) & c).
      l = op == AND ? qsol_make_and(env_, l, r) : qsol_make_not(env_, qsol_make_and(env_, l, r));
    }
    return l;
  }
  // Negation binds looser than comparison, so "!a = b" means !(a = b). On the right of "=" a bare
  // "!" is a syntax error, and "a = (!b)" needs its parentheses.
  qsol_term neg() {
    if (tok_.kind != NOT) return equality();
    advance();
    return qsol_make_not(env_, neg());
  }
  qsol_term equality() {
    qsol_term l = relation();
    while (tok_.kind == EQ || tok_.kind == NE) {
      const Tok op = tok_.kind;
      advance();
      qsol_term r = relation();
      l = op == EQ ? qsol_make_equal(env_, l, r) : qsol_make_not(env_, qsol_make_equal(env_, l, r));
    }
    return l;
  }
  // Chains group to the left and are not read as ranges: "a < b < c" compares the result of a < b
  // with c.
  qsol_term relation() {
    qsol_term l = sum();
    while (tok_.kind == LE || tok_.kind == LT || tok_.kind == GE || tok_.kind == GT) {
      const Tok op = tok_.kind;
      advance();
      qsol_term r = sum();
      if (op == LE) l = qsol_make_leq(env_, l, r);
      if (op == LT) l = qsol_compat_make_lt(env_, l, r);
      if (op == GE) l = qsol_compat_make_geq(env_, l, r);
      if (op == GT) l = qsol_compat_make_gt(env_, l, r);
    }
    return l;
  }
  qsol_term sum() {
    qsol_term l = product();
    while (tok_.kind == PLUS || tok_.kind == MINUS) {
      const Tok op = tok_.kind;
      advance();
      qsol_term r = product();
      l = op == PLUS ? qsol_make_plus(env_, l, r) : qsol_compat_make_minus(env_, l, r);
    }
    return l;
  }
  qsol_term product() {
    qsol_term l = unary();
    while (tok_.kind == STAR) {
      advance();
      l = qsol_make_times(env_, l, unary());
    }
    return l;
  }
  // Binds tighter than "*", so "-a * b" is (-a) * b. "-5" is the negation of the number 5.
  qsol_term unary() {
    if (tok_.kind != MINUS) return primary();
    advance();
    return qsol_compat_make_negate(env_, unary());
  }
  qsol_term primary() {
    switch (tok_.kind) {
      case TRUE_: advance(); return qsol_make_true(env_);
      case FALSE_: advance(); return qsol_make_false(env_);
      case NUMBER: {
        const std::string text = tok_.text;
        advance();
        return qsol_make_number(env_, text.c_str());
      }
      case IDENT: {
        // Copied because advance() overwrites tok_.
        const std::string name = tok_.text;
        advance();
        if (!is_char('(')) return qsol_make_constant(env_, qsol_find_decl(env_, name.c_str()));
        advance();
        // At least one argument is required: "f()" fails when expr meets the ")".
        std::vector<qsol_term> args{expr()};
        while (is_char(',')) {
          advance();
          args.push_back(expr());
        }
        expect_char(')');
        qsol_decl decl = qsol_find_decl(env_, name.c_str());
        // The environment's own declaration of "ite" wins; the built-in conditional applies only
        // when the lookup fails and there are exactly three arguments.
        if (QSOL_ERROR_DECL(decl) && name == "ite" && args.size() == 3) {
          return qsol_compat_make_ite(env_, args[0], args[1], args[2]);
        }
        return qsol_make_function(env_, decl, args.data());
      }
      default: break;
    }
    if (!is_char('(')) fail();
    advance();
    qsol_term t = expr();
    expect_char(')');
    return t;
  }

  qsol_env env_;
  Scanner scanner_;
  Token tok_;
};

}  // namespace

// On a parse error the message goes to standard output as "line: text", and the caller gets a term
// with a null pointer. Empty or null text ends this way too, printing "1: syntax error".
qsol_term Qsol_compat_parse_term(qsol_env env, const char* text) {
  try {
    Parser parser(env, text);
    return parser.input();
  } catch (const ParseError& e) {
    std::printf("%d: %s\n", e.line, e.message);
    return qsol_term{nullptr};
  }
}
