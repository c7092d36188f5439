// Reader of SERE test files: a scanner and a recursive-descent parser of the
// grammar of test SEREs, building hash-consed PSL SERE trees.
#include "engines/core/automata/serebench/AutomataSereTest.h"

#include <cctype>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"

namespace {

// Token codes of the grammar.
enum Token : int {
  T_END = 0,
  T_NUMBER = 258,
  T_LABEL = 259,
  // The scanner does not produce this code, nor T_CONCAT, T_FUSION or T_REPEAT. They exist as
  // inputs to automata_sere_test_token_to_psl, and the parser itself passes T_REPEAT there.
  T_BRACES = 260,
  T_NOT = 261,
  T_COMMA = 262,
  T_SEMI = 263,
  T_COLON = 264,
  T_AND = 265,
  T_ANDAND = 266,
  T_PIPE = 267,
  T_LCB = 268,
  T_RCB = 269,
  T_LB = 270,
  T_RB = 271,
  T_STAR = 272,
  T_PLUS = 273,
  T_MINUS = 274,
  T_INF = 275,
  T_CONCAT = 276,
  T_FUSION = 277,
  T_REPEAT = 278,
};

// Carries no data because fail() prints the message before throwing. It unwinds the recursive
// descent up to automata_sere_test_parse_string, which turns it into a null result.
struct SyntaxError {};

// Scans and parses in one pass with a single token of lookahead. tok_, tok_text_ and value_
// describe the token not yet consumed. Each grammar method starts with its first token in tok_ and
// returns with tok_ on the first token after its construct, so a method that forgets to advance
// makes its caller see the same token again.
class Reader {
 public:
  // The text is held by reference and must outlive the reader. The first token is loaded here,
  // since the grammar methods expect one to be present.
  Reader(PellumEnv* env, const std::string& text)
      : env_(env), nodes_(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR)), text_(text) {
    advance();
  }

  Node* file() {
    Node* l = list();
    // Without this check, text after a complete list would be dropped silently: "~a~ ~b~" would
    // parse as the single test ~a~.
    if (tok_ != T_END) fail();
    return l;
  }

 private:
  StreamMgr* streams() const { return PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER); }

  [[noreturn]] void fail() {
    StreamMgr_print_error(streams(), "automata sere test: %s: %s\n", "syntax error", tok_text_.c_str());
    throw SyntaxError();
  }

  void advance() {
    for (;;) {
      while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\f' ||
                                     text_[pos_] == '\n')) {
        ++pos_;
      }
      if (pos_ >= text_.size()) {
        tok_ = T_END;
        tok_text_ = "";
        return;
      }
      const char c = text_[pos_];
      // Must come before the table of fixed tokens, where "-" is a token of its own and would
      // split the comment mark into two minus signs.
      if (c == '-' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '-') {
        const size_t nl = text_.find('\n', pos_);
        if (nl != std::string::npos) {
          pos_ = nl + 1;
          continue;
        }
      }
      if (c == '~') {
        const size_t close = text_.find('~', pos_ + 1);
        if (close != std::string::npos) {
          tok_ = T_LABEL;
          // Both tildes stay in the label text, so the names in a binding file must carry them
          // too. A tilde without a partner falls through and is reported as an illegal character.
          tok_text_ = text_.substr(pos_, close - pos_ + 1);
          pos_ = close + 1;
          return;
        }
      }
      if (std::isdigit(static_cast<unsigned char>(c))) {
        size_t end = pos_;
        while (end < text_.size() && std::isdigit(static_cast<unsigned char>(text_[end]))) ++end;
        tok_ = T_NUMBER;
        tok_text_ = text_.substr(pos_, end - pos_);
        value_ = std::stoi(tok_text_);
        pos_ = end;
        return;
      }
      if (text_.compare(pos_, 3, "inf") == 0) {
        tok_ = T_INF;
        tok_text_ = "inf";
        pos_ += 3;
        return;
      }
      struct Fixed {
        const char* text;
        Token tok;
      };
      // The first match wins, so "&&" has to stand before "&"; in the other order "&&" would be
      // read as two T_AND tokens.
      static const Fixed kFixed[] = {{"&&", T_ANDAND}, {"&", T_AND}, {"!", T_NOT},  {",", T_COMMA},
                                     {";", T_SEMI},    {":", T_COLON}, {"|", T_PIPE}, {"{", T_LCB},
                                     {"}", T_RCB},     {"[", T_LB},  {"]", T_RB},   {"*", T_STAR},
                                     {"+", T_PLUS},    {"-", T_MINUS}};
      for (const Fixed& f : kFixed) {
        const size_t n = std::char_traits<char>::length(f.text);
        if (text_.compare(pos_, n, f.text) == 0) {
          tok_ = f.tok;
          tok_text_ = f.text;
          pos_ += n;
          return;
        }
      }
      // An illegal character is reported and skipped, and scanning goes on; it does not make the
      // parse fail by itself.
      StreamMgr_print_error(streams(), "Illegal Character\n");
      ++pos_;
    }
  }

  void expect(int t) {
    if (tok_ != t) fail();
    advance();
  }

  Node* braces(Node* n) { return psl_new_sere_braces(nodes_, n); }
  Node* number(int v) { return psl_new_number(nodes_, v); }

  Node* list() {
    Node* first = sere();
    if (tok_ != T_COMMA) return first;
    advance();
    Node* rest = list();
    // The rest goes into car and the first test into cdr, so "a,b,c" becomes comma(comma(c, b),
    // a). Walking car before cdr therefore visits the tests from last to first.
    return NodeMgr_find_node(nodes_, automata_sere_test_token_to_psl(env_, T_COMMA), rest, first);
  }

  Node* sere() {
    if (tok_ == T_NOT) {
      advance();
      // The operand is a whole sere(), not a postfix(), so "!~a~;~b~" negates the concatenation.
      // Negating ~a~ alone takes braces, as in "{!~a~};~b~".
      Node* operand = sere();
      return braces(NodeMgr_find_node(nodes_, automata_sere_test_token_to_psl(env_, T_NOT), operand, nullptr));
    }
    Node* left = postfix();
    if (tok_ != T_SEMI) return left;
    advance();
    return psl_new_sere_concat(nodes_, left, sere());
  }

  Node* postfix() {
    Node* s = primary();
    while (tok_ == T_LB) s = repetition(s);
    return s;
  }

  // "[" "*" count "]" or "[" "+" "]" after the operand (null: none).
  Node* repetition(Node* operand) {
    expect(T_LB);
    int op = tok_;
    if (op != T_STAR && op != T_PLUS) fail();
    advance();
    Node* count = nullptr;
    if (op == T_STAR) count = opt_count();
    expect(T_RB);
    // The operator node holds the operand and the repetition node holds the count. "~a~[*2:3]"
    // becomes repeated(star(braces(atom)), range(2, 3)), while "[*]" leaves both operand and count
    // null. Consumers tell counted from plain repetitions by whether cdr is null.
    Node* inner = NodeMgr_find_node(nodes_, automata_sere_test_token_to_psl(env_, op), operand, nullptr);
    return NodeMgr_find_node(nodes_, automata_sere_test_token_to_psl(env_, T_REPEAT), inner, count);
  }

  Node* bound(bool high) {
    // The unbounded mark is accepted just as the upper end of a range: "[*2:inf]" parses, while
    // "[*inf]" and "[*inf:3]" are syntax errors.
    if (high && tok_ == T_INF) {
      advance();
      return NodeMgr_find_node(nodes_, PSL_INF, nullptr, nullptr);
    }
    int sign = 1;
    if (tok_ == T_MINUS) {
      sign = -1;
      advance();
    }
    if (tok_ != T_NUMBER) fail();
    const int v = value_;
    advance();
    return number(sign * v);
  }

  Node* opt_count() {
    if (tok_ == T_RB) return nullptr;
    if (tok_ == T_INF) fail();
    Node* low = bound(false);
    if (tok_ != T_COLON) return low;
    advance();
    return NodeMgr_find_node(nodes_, PSL_RANGE, low, bound(true));
  }

  Node* primary() {
    if (tok_ == T_LABEL) {
      // Interning the text gives equal labels the same string pointer, and so the same atom node.
      // Collecting distinct labels and looking up bindings by node address both depend on this.
      UString* name = UStringMgr_find_string(PellumEnv_get<UStringMgr>(env_, ENV_USTRING_MANAGER), tok_text_.c_str());
      advance();
      return braces(NodeMgr_find_node(nodes_, ATOM, reinterpret_cast<Node*>(name), nullptr));
    }
    if (tok_ == T_LB) return repetition(nullptr);
    if (tok_ != T_LCB) fail();
    Node* left = braced();
    if (tok_ == T_COLON) {
      advance();
      // A fusion or compound takes exactly two braced operands. "{a}:{b}:{c}" stops at the second
      // colon as a syntax error; a chain has to be nested, as in "{{a}:{b}}:{c}".
      return NodeMgr_find_node(nodes_, PSL_SEREFUSION, left, braced());
    }
    if (tok_ == T_AND || tok_ == T_ANDAND || tok_ == T_PIPE) {
      const int op = tok_;
      advance();
      return psl_new_sere_compound(nodes_, left, static_cast<PslOp>(automata_sere_test_token_to_psl(env_, op)),
                                   braced());
    }
    // braced() returns the bare content, so a braces node is added just for a group that stands
    // alone. Operands of fusion and compounds go in without one for their own braces.
    return braces(left);
  }

  Node* braced() {
    expect(T_LCB);
    Node* s = sere();
    expect(T_RCB);
    return s;
  }

  PellumEnv* env_;
  NodeMgr* nodes_;
  const std::string& text_;
  size_t pos_ = 0;
  int tok_ = T_END;
  std::string tok_text_;
  int value_ = 0;
};

std::string read_all(std::FILE* stream) {
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, stream)) > 0;) text.append(buf, n);
  return text;
}

}  // namespace

int automata_sere_test_token_to_psl(PellumEnv* env, int token) {
  switch (token) {
    case T_BRACES: return PSL_SERE;
    case T_NOT: return NOT;
    case T_COMMA: return COMMA;
    case T_AND: return AND;
    case T_ANDAND: return PSL_AMPERSANDAMPERSAND;
    case T_PIPE: return OR;
    case T_STAR: return PSL_LBSPLAT;
    case T_PLUS: return PSL_LBPLUSRB;
    case T_CONCAT: return PSL_SERECONCAT;
    case T_FUSION: return PSL_SEREFUSION;
    case T_REPEAT: return PSL_SEREREPEATED;
    // Pure punctuation such as T_LCB has no node type; such a code ends the program through
    // ErrorMgr_exit and does not return a value.
    default: break;
  }
  StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                        "The token %d of the automata sere test parser is cannot be converted in an existing psl "
                        "token\n.",
                        token);
  ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
}

Node* automata_sere_test_parse_string(PellumEnv* env, const char* text) {
  // The reader keeps a reference to this string, so it is declared outside the try block and lives
  // through the parse. Null text is read as empty text, which the grammar rejects.
  const std::string s = text != nullptr ? text : "";
  try {
    Reader r(env, s);
    return r.file();
  } catch (const SyntaxError&) {
    return nullptr;
  }
}

Node* automata_sere_test_parse_file(PellumEnv* env, std::FILE* stream) {
  return automata_sere_test_parse_string(env, read_all(stream).c_str());
}

int automata_sere_test_parse_and_print(PellumEnv* env, std::FILE* stream) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  if (stream == nullptr) {
    StreamMgr_print_error(streams, "open input failed");
    return 1;
  }
  Node* tests = automata_sere_test_parse_file(env, stream);
  if (tests == nullptr) return 1;
  StreamMgr_nprint_error(streams, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), "Test: %N\n", tests);
  return 0;
}
