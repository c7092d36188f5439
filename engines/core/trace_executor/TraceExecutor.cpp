// Generation of a trace verifier (see TraceExecutor.h). The generator
// collects the symbols (the FSM's variables, then the defines), the value
// types they use and the symbolic constants, which become one C
// enumeration; then it writes the tables of names, kinds and types, the
// value readers, a name matcher unrolled from a character trie, and the
// step checker, which evaluates the defines, the initial condition, the
// invariant and the transition relation of one pair of states translated
// operator by operator into C.
#include "engines/core/trace_executor/TraceExecutor.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TraceExecRuntimeText.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "engines/core/trace_executor/Trie.h"

namespace {

// The value kinds of the generated union, in the order of its members.
enum class Kind { Boolean, Integer, Enumerative, Float, SignedWord, UnsignedWord };

// The spelling here and in member() must stay paired, since generate() writes both side by side as
// the union's fields. Both word kinds share one pointer type, so signedness is not visible in the
// generated C type; it lives in the Kind and in the runtime call chosen for each operator.
const char* c_type(Kind k) {
  switch (k) {
    case Kind::Boolean: return "boolean";
    case Kind::Integer: return "int";
    case Kind::Enumerative: return "big_enumeration";
    case Kind::Float: return "double";
    case Kind::SignedWord:
    case Kind::UnsignedWord: return "WordNumber_ptr";
  }
  return "";
}

// Used both to declare the union fields and to read them in translated formulas, so a changed name
// stays consistent only as long as every access goes through this function.
const char* member(Kind k) {
  switch (k) {
    case Kind::Boolean: return "Boolean";
    case Kind::Integer: return "Integer";
    case Kind::Enumerative: return "Enumerative";
    case Kind::Float: return "Float";
    case Kind::SignedWord: return "SignedWord";
    case Kind::UnsignedWord: return "UnsignedWord";
  }
  return "";
}

// These tags are written twice, into vartypes[] and as the case labels of assignVarValue, so the
// generated switch selects the reader that matches the variable's union field.
const char* var_type(Kind k) {
  switch (k) {
    case Kind::Boolean: return "BOOLEAN";
    case Kind::Integer: return "INTEGER";
    case Kind::Enumerative: return "ENUMERATIVE";
    case Kind::Float: return "FLOAT";
    case Kind::SignedWord: return "SIGNEDWORD";
    case Kind::UnsignedWord: return "UNSIGNEDWORD";
  }
  return "";
}

// The verifier's words have at most 64 bits.
constexpr int kMaxWordWidth = 64;

// One variable or define of the model. Its position in symbols_ is its index in every generated
// table and state array. A null body marks a variable; a non-null one marks a define, and the
// later passes tell the two apart by that test alone.
struct Symbol {
  Node* name;
  std::string printed;
  const char* kind;  // "STATE_VAR", "INPUT_VAR", "DEFINE_SYMBOL"
  Kind type;
  Node* body;  // defines: the expanded body
};

// Holds the state of a single translation. The passes append to the members and nothing resets
// them, so one object serves one call of generate().
class Generator {
 public:
  // tc_ is initialised from the member st_, and members are initialised in the order of their
  // declaration, so st_ must stay declared before tc_.
  Generator(PellumEnv* env, SexpFsm* fsm, bool complete)
      : env_(env),
        fsm_(fsm),
        st_(SexpFsm_get_symb_table(fsm)),
        tc_(SymbTable_get_type_checker(st_)),
        complete_(complete) {}

  // The order of the passes matters. collect() fills the lists that all writers read.
  // write_enumeration() must come before the union, which may have a big_enumeration field, and
  // before write_value_reader(), which uses the enum_values_ it gathers. The text is built in
  // memory and returned whole.
  std::string generate() {
    collect();
    std::ostringstream o;
    o << TraceExecutor_runtime_head();
    o << "/* Pellum generated trace executor */\n\n";
    // Counts the defines as well as the variables, because a trace may also carry values for
    // defines and these need slots of their own.
    o << "#define VARNUM " << symbols_.size() << "\n\n";
    write_enumeration(o);
    o << "union _Types {\n";
    // kinds_ is an ordered set, so each kind gives one field, in the order of the Kind
    // enumerators, and kinds the model lacks give none.
    for (Kind k : kinds_) o << c_type(k) << " " << member(k) << ";\n";
    // Room for the widest value, so that castToTypes may copy any value in.
    o << "unsigned char raw[sizeof(double) > sizeof(void*) ? sizeof(double) : sizeof(void*)];\n";
    o << "};\n\n";
    write_tables(o);
    // Values are zero-padded (castToTypes) and unique (words): one value is
    // one byte pattern.
    o << "boolean equal_types(Types a, Types b) {\n";
    o << "return memcmp(&a, &b, sizeof(Types)) == 0;\n";
    o << "}\n\n";
    write_value_reader(o);
    write_var_index(o);
    write_verify_step(o);
    o << "/* end of generated code */\n";
    o << TraceExecutor_runtime_tail();
    o << "\n";
    return o.str();
  }

 private:
  // Because it never returns, the value-returning translators can end in a call to it, and callers
  // need not handle a failed result.
  [[noreturn]] void fail(const std::string& message) {
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env_, ENV_STREAM_MANAGER), "%s\n", message.c_str());
    ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER), 1);
  }

  // For states the generator does not expect from its own tables or cannot represent at all. The
  // message goes through "%s", so a percent sign in it is not taken as a format.
  [[noreturn]] void internal(const char* what) {
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env_, ENV_ERROR_MANAGER), "%s", what);
  }

  // The printed text is the key that links the tables, the matchers and index_. A null result from
  // the printer becomes an empty string, since a std::string must not be built from a null
  // pointer.
  std::string printed(Node* e) const {
    const CString s(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env_, ENV_WFF_PRINTER), e));
    return s != nullptr ? s.get() : "";
  }

  // Handles both a null type and the error type, so callers can use the result without a test.
  SymbType* type_of(Node* e) {
    SymbType* t = TypeChecker_get_expression_type(tc_, e, nullptr);
    if (t == nullptr || SymbType_is_error(t)) fail("The trace executor cannot type the expression: " + printed(e));
    return t;
  }

  static bool is_symbolic_value(Node* v) { return node_get_type(v) != NUMBER; }

  // The value kind of a model type; an enumeration all of whose values are
  // numbers (or that has none) is an integer.
  Kind kind_of(SymbType* t) {
    if (SymbType_is_boolean(t)) return Kind::Boolean;
    if (SymbType_is_integer(t)) return Kind::Integer;
    // For example {0, 2, 5} is stored as an int, while {idle, 2} becomes Enumerative, where 2 is
    // an enumerator that keeps the value 2. A list without values skips the loop and falls through
    // to Integer.
    if (SymbType_is_enum(t)) {
      if (SymbType_is_pure_symbolic_enum(t) || SymbType_is_int_symbolic_enum(t)) return Kind::Enumerative;
      for (Node* l = SymbType_get_enum_type_values(t); l != nullptr; l = cdr(l))
        if (is_symbolic_value(car(l))) return Kind::Enumerative;
      return Kind::Integer;
    }
    if (SymbType_is_real(t) || SymbType_is_continuous(t)) return Kind::Float;
    if (SymbType_is_word(t)) {
      // A width of 64 passes and 65 ends the generation. word_constant() relies on values fitting
      // a 64-bit integer in the same way.
      if (SymbType_get_word_width(t) > kMaxWordWidth) {
        fail("The trace executor handles words of at most 64 bits; the model has one of width " +
             std::to_string(SymbType_get_word_width(t)) + ".");
      }
      return SymbType_is_signed_word(t) ? Kind::SignedWord : Kind::UnsignedWord;
    }
    internal("Unsupported type!");
  }

  void add_constant(Node* c) {
    // The set only filters out repeats; the vector keeps the order of discovery. Enumerators are
    // numbered from the vector, because the set is ordered by node address and would give numbers
    // that vary between runs.
    if (constant_set_.insert(c).second) constants_.push_back(c);
  }

  // Variables are taken first, then defines, then constants, and only then are the positions
  // recorded. Adding a symbol after the last loop would leave it without an index.
  void collect() {
    NodeSeq* vars = SexpFsm_get_vars_list(fsm_);
    for (NodeSeqIter i = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(i); i = NodeSeqIter_get_next(i)) {
      Node* v = NodeSeq_get_elem_at(vars, i);
      const char* kind = SymbTable_is_symbol_state_var(st_, v)   ? "STATE_VAR"
                         : SymbTable_is_symbol_input_var(st_, v) ? "INPUT_VAR"
                                                                 : nullptr;
      // A variable that is neither a state nor an input variable has no tag for varkinds[], so the
      // generation ends here.
      if (kind == nullptr) fail("Unsupported variable kind!");
      symbols_.push_back(Symbol{v, printed(v), kind, kind_of(SymbTable_get_var_type(st_, v)), nullptr});
    }
    SymbTableIter it;
    for (SymbTable_gen_iter(st_, &it, STT_DEFINE); !SymbTable_iter_is_end(st_, &it); SymbTable_iter_next(st_, &it)) {
      Node* d = SymbTable_iter_get_symbol(st_, &it);
      Node* body = SymbTable_get_define_expanded_body(st_, d);
      SymbType* t = type_of(body);
      // Arrays have no Kind, so they must be dropped before kind_of() is called, which would end
      // the generation. A dropped define has no Symbol, and a formula that names it will not find
      // it through symbol().
      if (SymbType_is_array(t) || SymbType_is_wordarray(t) || SymbType_is_intarray(t)) continue;
      symbols_.push_back(Symbol{d, printed(d), "DEFINE_SYMBOL", kind_of(t), body});
    }
    // Only symbolic constants are taken from the table. Numbers enter the enumeration solely
    // through the value lists of Enumerative variables in the next loop.
    for (SymbTable_gen_iter(st_, &it, STT_CONSTANT); !SymbTable_iter_is_end(st_, &it); SymbTable_iter_next(st_, &it))
      if (is_symbolic_value(SymbTable_iter_get_symbol(st_, &it))) add_constant(SymbTable_iter_get_symbol(st_, &it));
    for (const Symbol& s : symbols_) {
      if (s.body == nullptr) {
        SymbType* t = SymbTable_get_var_type(st_, s.name);
        // All values of a mixed enumeration are added, its numbers too, because such a variable is
        // stored as big_enumeration and its reader must recognise each value. Symbols already
        // found in the table are filtered out by add_constant().
        if (SymbType_is_enum(t) && s.type == Kind::Enumerative)
          for (Node* l = SymbType_get_enum_type_values(t); l != nullptr; l = cdr(l)) add_constant(car(l));
      }
      kinds_.insert(s.type);
    }
    // Constants may exist although no variable is Enumerative. The kind is added under the same
    // condition that makes write_enumeration() emit the type, so the field and its type appear
    // together.
    if (!constants_.empty()) kinds_.insert(Kind::Enumerative);
    for (std::size_t i = 0; i < symbols_.size(); ++i) {
      names_.insert(symbols_[i].printed);
      // The position recorded here is what the generated getVarIndex returns, so it must equal the
      // symbol's place in names[], varkinds[], vartypes[] and the state arrays.
      index_[symbols_[i].printed] = static_cast<long>(i);
    }
  }

  // The enumeration of every constant: numbers keep their value; symbols
  // take, in list order, the smallest free number above the previous one
  // (never 0, never a number's).
  void write_enumeration(std::ostream& o) {
    if (constants_.empty()) return;
    // The list runs in reverse order of discovery. If a, b and 1 were found in that order, the
    // list is 1, b, a: 1 keeps 1, b tries 0 and 1, both taken, and gets 2, and a gets 3.
    std::vector<Node*> list(constants_.rbegin(), constants_.rend());
    std::set<long> taken = {0};
    // Numbers are reserved in a pass of their own, before any symbol is numbered; otherwise a
    // symbol that stands earlier in the list could take the value of a number that follows it.
    for (Node* c : list)
      if (!is_symbolic_value(c)) taken.insert(node_get_int(c));
    o << "typedef enum {";
    // Starting at -1 makes 0 the first candidate. As 0 is reserved from the start, the first
    // symbol gets at least 1.
    long previous = -1;
    bool first = true;
    for (Node* c : list) {
      const std::string text = printed(c);
      // The texts are kept for the value reader, which must match exactly the spellings that have
      // an enumerator.
      enum_values_.push_back(text);
      long number;
      if (!is_symbolic_value(c)) {
        number = node_get_int(c);
      } else {
        number = previous + 1;
        while (taken.count(number) != 0) ++number;
        previous = number;
        taken.insert(number);
      }
      o << (first ? "" : ", ") << "___" << TraceExecutor_c_identifier(text) << "=" << number;
      first = false;
    }
    o << "} big_enumeration;\n\n";
  }

  void write_tables(std::ostream& o) {
    // Two buffers hold consecutive states. assignVarValue selects one by the parity of cycle, so
    // reading a state leaves the one before it in place.
    o << "Types scalarvector[VARNUM];\n";
    o << "Types scalarvector1[VARNUM];\n\n";
    o << "const char* names[] = {";
    for (std::size_t i = 0; i < symbols_.size(); ++i)
      o << (i == 0 ? "" : ", ") << "\"" << TraceExecutor_escaped(symbols_[i].printed) << "\"";
    o << "};\n\n";
    o << "const VarKind varkinds[] = {";
    // Kinds and types are written without quotes, as identifiers, so the runtime text in front of
    // the tables must declare them.
    for (std::size_t i = 0; i < symbols_.size(); ++i) o << (i == 0 ? "" : ", ") << symbols_[i].kind;
    o << "};\n\n";
    o << "const VarType vartypes[] = {";
    for (std::size_t i = 0; i < symbols_.size(); ++i) o << (i == 0 ? "" : ", ") << var_type(symbols_[i].type);
    o << "};\n\n";
  }

  static std::string char_literal(char c) {
    if (c == '\'') return "'\\''";
    if (c == '\\') return "'\\\\'";
    // Going through unsigned char keeps bytes above 127 positive, so 0xC3 is written as '\303' and
    // a newline as '\012'. Three octal digits suffice for any byte, and the longest result, with
    // its terminator, takes 7 of the 8 characters of buf.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "'\\%03o'", u);
      return buf;
    }
    return std::string("'") + c + "'";
  }

  // Nested character tests over the trie of texts; at a complete text,
  // on_match(text) is written.
  template <class OnMatch>
  void write_matcher(std::ostream& o, const char* array, const std::vector<std::string>& texts, OnMatch on_match) {
    // For the texts "a" and "ab" the output tests [0] == 'a', inside it [1] == 0 for "a", then [1]
    // == 'b' and inside that [2] == 0 for "ab". A character is looked at only after the one before
    // it matched, so a shorter input is not read past its terminator.
    Trie trie;
    for (const std::string& t : texts) trie.insert(t);
    trie.visit(
        [&](char c, int depth, bool terminal, const std::string& text) {
          o << "if (" << array << "[" << depth << "] == " << char_literal(c) << ") {\n";
          if (terminal) {
            o << "if (" << array << "[" << depth + 1 << "] == 0) ";
            // The condition just written has no brace, so on_match must write exactly one
            // statement: the value reader writes a block, the index function a single return.
            on_match(o, text);
          }
        },
        [&](char, int, bool, const std::string&) { o << "}\n"; });
  }

  // Writes a switch with one case for each kind in the model; a variable's tag leads to a reader
  // that stores into the matching field of its slot.
  void write_value_reader(std::ostream& o) {
    o << "void assignVarValue(long var, char* buff) {\n";
    o << "Types* res;\n";
    o << "if (cycle % 2) {\n";
    o << "res = scalarvector + var;\n";
    o << "} else {\n";
    o << "res = scalarvector1 + var;\n";
    o << "}\n";
    o << "switch (getVarType(var)) {\n";
    for (Kind k : kinds_) {
      o << "case " << var_type(k) << ":\n";
      switch (k) {
        case Kind::Boolean: o << "tx_read_bool(var, buff, &((*res).Boolean));\n"; break;
        case Kind::Integer: o << "tx_read_int(var, buff, &((*res).Integer));\n"; break;
        case Kind::Float: o << "tx_read_real(var, buff, &((*res).Float));\n"; break;
        case Kind::SignedWord:
        case Kind::UnsignedWord: o << "tx_read_word(var, buff, &((*res)." << member(k) << "));\n"; break;
        case Kind::Enumerative:
          write_matcher(o, "buff", enum_values_, [](std::ostream& out, const std::string& text) {
            out << "{\n(*res).Enumerative = ___" << TraceExecutor_c_identifier(text) << ";\nreturn;\n}\n";
          });
          // A matched text returns from inside the matcher, so control gets here in the generated
          // code only if the input is none of the enumerators.
          o << "tx_bad_value(var, buff);\n";
          break;
      }
      o << "break;\n";
    }
    o << "default:\nbreak;\n";
    o << "}\n";
    o << "}\n\n";
  }

  // Turns the lookup of a name into nested character tests, so the generated verifier needs no
  // hash table. Both the texts and the returned positions come from symbols_.
  void write_var_index(std::ostream& o) {
    std::vector<std::string> names;
    for (const Symbol& s : symbols_) names.push_back(s.printed);
    o << "long getVarIndex(const char* name) {\n";
    write_matcher(o, "name", names, [this](std::ostream& out, const std::string& text) {
      auto found = index_.find(text);
      // collect() enters every printed name in index_, so a miss means that the two have gone out
      // of step, not that the model is wrong.
      if (found == index_.end()) internal("Unable to find the needed variable in the hashtable!");
      out << "return " << found->second << ";\n";
    });
    // An unknown name: the reader reports it.
    o << "return -1;\n";
    o << "}\n\n";
  }

  // ---------------------------------------------------------------------
  // Expressions

  const Symbol* symbol(Node* name) const {
    // Names are compared by node address, not by text, which relies on equal names being the same
    // node. The result is null for constants and for symbols that collect() dropped.
    for (const Symbol& s : symbols_)
      if (s.name == name) return &s;
    return nullptr;
  }

  // Typing an operand can itself end the generation, through type_of(). The translators use this
  // test to choose between a C operator and a call on word numbers.
  bool is_word(Node* e) { return SymbType_is_word(type_of(e)); }
  bool is_signed_word(Node* e) { return SymbType_is_signed_word(type_of(e)); }

  // Tells whether a define's body needs the following state. Names and literals are listed as
  // leaves so that the walk does not descend into payloads such as the number or word pointer they
  // hold. The null test covers unary operators, whose right side is empty.
  bool has_next(Node* e) const {
    if (e == nullptr) return false;
    switch (node_get_type(e)) {
      case NEXT: return true;
      case ATOM:
      case DOT:
      case ARRAY:
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
      case TRUEEXP:
      case FALSEEXP:
      case FAILURE: return false;
      // The right side of BIT is the bit's position, a plain number, so only the operand is
      // searched.
      case BIT: return has_next(car(e));
      default: return has_next(car(e)) || has_next(cdr(e));
    }
  }

  std::string identifier(Node* e, bool in_next) {
    const Symbol* s = symbol(e);
    // A define stands for its body: under next, the body at the next state.
    if (s != nullptr && s->body != nullptr && in_next) return "(" + C(s->body, true) + ")";
    if (s != nullptr && s->body == nullptr) {
      // A variable x of kind Integer becomes (current[getVarIndex("x")].Integer), or the same
      // access on next. The index is looked up by name when the verifier runs.
      return std::string("(") + (in_next ? "next" : "current") + "[getVarIndex(\"" + TraceExecutor_escaped(s->printed) +
             "\")]." + member(s->type) + ")";
    }
    if (s != nullptr) return define_identifier(s->printed);
    // The "___" prefix and the translated name must be the same as in write_enumeration(), which
    // declares the enumerator used here.
    if (SymbTable_is_symbol_constant(st_, e)) return "___" + TraceExecutor_c_identifier(printed(e));
    fail("The trace executor cannot translate the symbol " + printed(e) + ".");
  }

  static std::string define_identifier(const std::string& printed) {
    // "__" never occurs in a translated name, so no define can take the
    // name of the verifier's own variables.
    return "def__" + TraceExecutor_c_identifier(printed);
  }

  std::string word_constant(Node* e) {
    const auto* w = node_to_ptr<const WordNumber>(car(e));
    const int width = WordNumber_get_width(w);
    const bool is_signed = node_get_type(e) == NUMBER_SIGNED_WORD;
    // An unsigned 64-bit value with its top bit set turns into the negative number with the same
    // bits, so 2^64 - 1 is written as -1LL.
    const long long v = is_signed ? static_cast<long long>(WordNumber_get_signed_value(w))
                                  : static_cast<long long>(WordNumber_get_unsigned_value(w));
    // C has no negative literals: 9223372036854775808 would be read first, and it does not fit a
    // long long. The smallest value is therefore written as a subtraction.
    const std::string value = v == INT64_MIN ? "(-9223372036854775807LL - 1)" : std::to_string(v) + "LL";
    return std::string(is_signed ? "WordNumberMgr_signed_integer_to_word_number(words, "
                                 : "WordNumberMgr_integer_to_word_number(words, ") +
           value + ", " + std::to_string(width) + ")";
  }

  // The prefix brings the opening parenthesis and, where the function takes it, the leading words
  // argument; only the closing parenthesis is added here.
  std::string word_call(const char* prefix, Node* e, bool in_next) {
    return prefix + C(car(e), in_next) + " , " + C(cdr(e), in_next) + ")";
  }

  // The outer parentheses keep the grouping of the tree whatever the precedence of the C
  // operators, so a & (b | c) gives (a && (b || c)).
  std::string infix(const char* op, Node* e, bool in_next) {
    return "(" + C(car(e), in_next) + op + C(cdr(e), in_next) + ")";
  }

  // A set expression as a set value.
  std::string set_of(Node* e, bool in_next) {
    switch (node_get_type(e)) {
      case CONS:
        // The last element of the list is the seed, made with makeset, and the earlier ones are
        // wrapped around it by the recursion.
        if (cdr(e) == nullptr) return "makeset(castToTypes(0," + C(car(e), in_next) + "))";
        return "addtoset(" + set_of(cdr(e), in_next) + ", castToTypes(0," + C(car(e), in_next) + "))";
      case UNION:
        // A chain such as (1 union 2) union 3 recurses into its left side, giving a set of 1 and 2
        // to which 3 is added. A left side that is no set starts a new one.
        if (node_get_type(car(e)) == UNION || node_get_type(car(e)) == CONS || node_get_type(car(e)) == TWODOTS)
          return "addtoset(" + set_of(car(e), in_next) + ", castToTypes(0," + C(cdr(e), in_next) + "))";
        return "addtoset(makeset(castToTypes(0," + C(car(e), in_next) + ")), castToTypes(0," + C(cdr(e), in_next) +
               "))";
      case TWODOTS: {
        if (node_get_type(car(e)) != NUMBER || node_get_type(cdr(e)) != NUMBER)
          fail("Invalid subrange: " + printed(e));
        // The range is unrolled while generating, which is why both bounds must be literal
        // numbers. 2..4 starts with makeset of 4 and then adds 3 and 2; equal bounds leave just
        // the makeset.
        const int lo = node_get_int(car(e)), hi = node_get_int(cdr(e));
        if (hi < lo) fail("Invalid subrange: " + printed(e));
        std::string out = "makeset(castToTypes(0," + std::to_string(hi) + "))";
        for (int i = hi - 1; i >= lo; --i) out = "addtoset(" + out + ", castToTypes(0," + std::to_string(i) + "))";
        return out;
      }
      default: return "makeset(castToTypes(0," + C(e, in_next) + "))";
    }
  }

  static bool is_set_expr(Node* e) {
    const int t = node_get_type(e);
    return t == UNION || t == CONS || t == TWODOTS;
  }

  // The C type of a branch, for the cast in front of a FAILURE.
  std::string branch_type(Node* e) { return c_type(kind_of(type_of(e))); }

  // x := e: into every branch of a conditional; a set means membership.
  std::string assignment(Node* x, Node* e, bool in_next) {
    const int t = node_get_type(e);
    // The comparison is pushed into the branches because each may be a set or a single value. With
    // x := case c : {1, 2}; TRUE : 3; the first branch becomes a membership test and the second x
    // == 3.
    if (t == CASE || t == IFTHENELSE) {
      Node* branch = car(e);
      Node* rest = cdr(e);
      // Each branch yields a truth value here, so the failing arm is cast to boolean; C() casts to
      // the type of the branch's value instead.
      const std::string other =
          node_get_type(rest) == FAILURE ? "(boolean)FAILURE" : assignment(x, rest, in_next);
      return "(" + C(car(branch), in_next) + " ? " + assignment(x, cdr(branch), in_next) + " : " + other + ")";
    }
    if (t == FAILURE) return "FAILURE";
    // This must precede the word test, since x may be a word while e is a set of words.
    if (is_set_expr(e)) return "set_contains(" + set_of(e, in_next) + ", castToTypes(0," + C(x, in_next) + "))";
    if (is_word(x)) return "WordNumber_equal(" + C(x, in_next) + " , " + C(e, in_next) + ")";
    return "(" + C(x, in_next) + " == " + C(e, in_next) + ")";
  }

  // Translates one node and, by recursion, its operands into a C expression. in_next says which
  // state array the variables are read from. Operators usable on both words and plain values
  // choose by the type of the left operand. An operator without a case ends the generation.
  std::string C(Node* e, bool in_next) {
    switch (node_get_type(e)) {
      case FAILURE: return "FAILURE";
      case TRUEEXP: return "true";
      case FALSEEXP: return "false";
      case NUMBER: return std::to_string(node_get_int(e));
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP: return "((double)" + printed(e) + ")";
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD: return word_constant(e);
      case ATOM:
      case DOT:
      case ARRAY: return identifier(e, in_next);
      // get_bit receives an address, so the operand must translate to something with storage, such
      // as a variable's field or a define's local.
      case BIT: return "get_bit(&(" + C(car(e), in_next) + "), " + std::to_string(node_get_int(cdr(e))) + ")";
      // From here down every name is read at the next state; nothing below switches back to the
      // current one.
      case NEXT: return C(car(e), true);
      // init(x) keeps the state it is given: the initial condition is checked against the current
      // state at cycle 0, so x is read there.
      case SMALLINIT: return C(car(e), in_next);
      // Unlike EQUAL, which compares two values, the right side here may be a set or a conditional
      // with sets in it, and so needs assignment().
      case EQDEF: return assignment(car(e), cdr(e), in_next);
      case AND: return is_word(car(e)) ? word_call("WordNumberMgr_and(words, ", e, in_next) : infix(" && ", e, in_next);
      case OR: return is_word(car(e)) ? word_call("WordNumberMgr_or(words, ", e, in_next) : infix(" || ", e, in_next);
      case XOR: return is_word(car(e)) ? word_call("WordNumberMgr_xor(words, ", e, in_next) : infix(" ^ ", e, in_next);
      case XNOR:
        return is_word(car(e)) ? word_call("WordNumberMgr_xnor(words, ", e, in_next)
                               : "(!" + infix(" ^ ", e, in_next) + ")";
      case IMPLIES:
        return is_word(car(e)) ? word_call("WordNumberMgr_implies(words, ", e, in_next)
                               : "((!" + C(car(e), in_next) + ") || " + C(cdr(e), in_next) + ")";
      case IFF: return is_word(car(e)) ? word_call("WordNumberMgr_iff(words, ", e, in_next) : infix(" == ", e, in_next);
      case NOT:
        return is_word(car(e)) ? "WordNumberMgr_not(words, " + C(car(e), in_next) + ")" : "(!" + C(car(e), in_next) + ")";
      case EQUAL: return is_word(car(e)) ? word_call("WordNumber_equal(", e, in_next) : infix(" == ", e, in_next);
      case NOTEQUAL: return is_word(car(e)) ? word_call("WordNumber_not_equal(", e, in_next) : infix(" != ", e, in_next);
      case LT:
      case GT:
      case LE:
      case GE: return comparison(e, in_next);
      case PLUS:
        // A unary sign has a null right side, which must be caught before the binary translation
        // goes into cdr(e).
        if (cdr(e) == nullptr) return "(+" + C(car(e), in_next) + ")";
        return is_word(car(e)) ? word_call("WordNumberMgr_plus(words, ", e, in_next) : infix(" + ", e, in_next);
      case MINUS:
        if (cdr(e) == nullptr) return unary_minus(car(e), in_next);
        return is_word(car(e)) ? word_call("WordNumberMgr_minus(words, ", e, in_next) : infix(" - ", e, in_next);
      case UMINUS: return unary_minus(car(e), in_next);
      case TIMES: return is_word(car(e)) ? word_call("WordNumberMgr_times(words, ", e, in_next) : infix(" * ", e, in_next);
      case DIVIDE: return is_word(car(e)) ? word_call("WordNumber_divide(", e, in_next) : infix(" / ", e, in_next);
      case MOD: return is_word(car(e)) ? word_call("WordNumber_mod(", e, in_next) : infix(" % ", e, in_next);
      case LSHIFT:
        return is_word(car(e)) ? word_call("WordNumberMgr_left_shift(words, ", e, in_next) : infix(" << ", e, in_next);
      case RSHIFT:
        return is_word(car(e)) ? word_call("WordNumber_right_shift(", e, in_next) : infix(" >> ", e, in_next);
      case LROTATE: return "WordNumberMgr_left_rotate(words, " + C(car(e), in_next) + ", " + C(cdr(e), in_next) + ")";
      case RROTATE: return "WordNumber_rigth_rotate(" + C(car(e), in_next) + ", " + C(cdr(e), in_next) + ")";
      case BIT_SELECTION:
        // The right operand is a pair that holds the two bounds, hence the second step through car
        // and cdr.
        return "WordNumberMgr_bit_select(words, " + C(car(e), in_next) + ", " + C(car(cdr(e)), in_next) + ", " +
               C(cdr(cdr(e)), in_next) + ")";
      case CONCATENATION:
        return "WordNumberMgr_concatenate(words, " + word_operand(car(e), in_next) + ", " +
               word_operand(cdr(e), in_next) + ")";
      case CAST_BOOL: return "WordNumber_get_bit(" + C(car(e), in_next) + ", 0)";
      case CASE:
      case IFTHENELSE: {
        Node* branch = car(e);
        Node* rest = cdr(e);
        // The cast gives both arms of the C conditional the same type. For case a : 1; TRUE : 2;
        // the result is (a ? 1 : (true ? 2 : (int)FAILURE)).
        const std::string other = node_get_type(rest) == FAILURE ? "(" + branch_type(cdr(branch)) + ")FAILURE"
                                                                  : C(rest, in_next);
        return "(" + C(car(branch), in_next) + " ? " + C(cdr(branch), in_next) + " : " + other + ")";
      }
      case SETIN: {
        // A right side that is a single value is made a set of one element, so that set_contains
        // handles both forms.
        const std::string set = is_set_expr(cdr(e)) ? set_of(cdr(e), in_next)
                                                    : "makeset(castToTypes(0," + C(cdr(e), in_next) + "))";
        return "set_contains(" + set + ", castToTypes(0," + C(car(e), in_next) + "))";
      }
      case UNION:
      case CONS:
      case TWODOTS: return set_of(e, in_next);
      case FLOOR: internal("floor operator needs infinite precision domain handling\n");
      default: break;
    }
    fail("The trace executor cannot translate the expression: " + printed(e));
  }

  std::string unary_minus(Node* x, bool in_next) {
    // A word is negated by the runtime: C's minus does not apply to it.
    if (is_word(x)) return "WordNumberMgr_unary_minus(words, " + C(x, in_next) + ")";
    return "(-" + C(x, in_next) + ")";
  }

  std::string word_operand(Node* x, bool in_next) {
    if (is_word(x)) return C(x, in_next);
    // Concatenation also accepts operands that are not words; such a value becomes a word of width
    // 1, so joining it to a 3-bit word gives 4 bits.
    return "WordNumberMgr_integer_to_word_number(words, " + C(x, in_next) + ", 1)";
  }

  std::string comparison(Node* e, bool in_next) {
    const int t = node_get_type(e);
    if (!is_word(car(e))) {
      const char* op = t == LT ? " < " : t == GT ? " > " : t == LE ? " <= " : " >= ";
      return infix(op, e, in_next);
    }
    // The C type does not show the sign, so it must be taken from the model type of the left
    // operand. The 4-bit pattern 1111 is 15 unsigned but -1 signed, which reverses its order
    // against 0.
    const bool s = is_signed_word(car(e));
    const char* prefix = t == LT ? (s ? "WordNumber_signed_less(" : "WordNumber_unsigned_less(")
                         : t == GT ? (s ? "WordNumber_signed_greater(" : "WordNumber_unsigned_greater(")
                         : t == LE ? (s ? "WordNumber_signed_less_or_equal(" : "WordNumber_unsigned_less_or_equal(")
                                   : (s ? "WordNumber_signed_greater_or_equal(" : "WordNumber_unsigned_greater_or_equal(");
    return word_call(prefix, e, in_next);
  }

  // ---------------------------------------------------------------------
  // The step checker

  static void conjuncts(Node* e, std::vector<Node*>* out) {
    // An absent section is null and gives no parts, hence no checks. Splitting a & (b & c) into a,
    // b and c lets the verifier report the one conjunct that failed instead of the whole formula.
    if (e == nullptr) return;
    if (node_get_type(e) == AND) {
      conjuncts(car(e), out);
      conjuncts(cdr(e), out);
      return;
    }
    out->push_back(e);
  }

  // Writes one test for each conjunct, in order; the first that fails returns with its cause and
  // its printed text. Translation starts at the current state, and only a next inside the formula
  // moves to the other one.
  void write_checks(std::ostream& o, Node* section, const char* cause) {
    std::vector<Node*> parts;
    conjuncts(section, &parts);
    for (Node* k : parts) {
      o << "if (!(" << C(k, false) << ")) {\n";
      o << "res.status = FAIL;\n";
      o << "res.step = cycle;\n";
      o << "res.cause = " << cause << ";\n";
      o << "res.formula = \"" << TraceExecutor_escaped(printed(k)) << "\";\n";
      o << "return res;\n";
      o << "}\n";
    }
  }

  // Defines are written first, because the later checks name their def__ locals. A null next means
  // that there is no following state, and whatever reads it must be kept behind a test.
  void write_verify_step(std::ostream& o) {
    NodeMgr* nm = PellumEnv_get<NodeMgr>(env_, ENV_NODE_MGR);
    o << "Status verifyStep(Types* current, Types* next, long cycle) {\n";
    o << "Status res;\n";
    o << "res.status = OK;\n\n";
    if (complete_) o << "check_completeness((Types*)NULL == next);\n";
    // Keeps the C compiler from warning about unused parameters when the model's formulas read
    // neither state.
    o << "(void)current;\n(void)next;\n";
    for (const Symbol& d : symbols_) {
      if (d.body == nullptr) continue;
      const std::string n = define_identifier(d.printed);
      const std::string s = TraceExecutor_escaped(d.printed);
      // Declared outside the guard below, so that the name is still in scope for the sections that
      // follow.
      o << c_type(d.type) << " " << n << ";\n";
      // A body that contains next reads the following state, which would dereference a null
      // pointer at the end of the trace.
      const bool guarded = has_next(d.body);
      if (guarded) o << "if ((Types*)NULL != next) {\n";
      o << n << " = " << C(d.body, false) << ";\n";
      // The trace's own value is compared only if define checking is on and the trace gave one;
      // otherwise the computed value is simply used by the later checks.
      o << "if (check_defines && isVariableRead(getVarIndex(\"" << s << "\"))) {\n";
      if (d.type == Kind::SignedWord || d.type == Kind::UnsignedWord) {
        o << "if (!(WordNumber_equal(" << n << ", (current[getVarIndex(\"" << s << "\")]." << member(d.type)
          << ")))) {\n";
      } else {
        o << "if (!(" << n << " == (current[getVarIndex(\"" << s << "\")]." << member(d.type) << "))) {\n";
      }
      o << "res.status = FAIL;\n";
      o << "res.step = cycle;\n";
      o << "res.cause = DEFINE;\n";
      // The node name = body is built only to print the definition as the failed formula.
      o << "res.formula = \"" << TraceExecutor_escaped(printed(NodeMgr_find_node(nm, EQUAL, d.name, d.body)))
        << "\";\n";
      o << "return res;\n";
      o << "}\n";
      o << "}\n";
      if (guarded) o << "}\n";
    }
    // The initial condition applies to the first state alone, the invariant to each state checked,
    // and the transition relation only where a following state exists.
    o << "if (cycle == 0) {\n";
    write_checks(o, SexpFsm_get_init(fsm_), "INIT");
    o << "}\n";
    write_checks(o, SexpFsm_get_invar(fsm_), "INVAR");
    o << "if ((Types*)NULL != next) {\n";
    write_checks(o, SexpFsm_get_trans(fsm_), "TRANS");
    o << "}\n";
    o << "freesets();\n";
    o << "return res;\n";
    o << "}\n\n";
  }

  PellumEnv* env_;
  SexpFsm* fsm_;
  SymbTable* st_;
  TypeChecker* tc_;
  bool complete_;
  // Variables first, then defines; the order must not change once index_ is filled.
  std::vector<Symbol> symbols_;
  std::set<Kind> kinds_;
  std::vector<Node*> constants_;
  std::set<Node*> constant_set_;
  std::vector<std::string> enum_values_;
  std::set<std::string> names_;
  std::map<std::string, long> index_;
};

}  // namespace

// Letters and digits stay, and any other byte becomes an underscore with its three-digit decimal
// code: a.b gives a_046b and a_b gives a_095b. As the underscore itself is encoded, different
// names stay different. The result may begin with a digit, so callers put a prefix in front.
std::string TraceExecutor_c_identifier(const std::string& name) {
  std::string out;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) {
      out.push_back(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "_%03u", static_cast<unsigned>(u));
      out += buf;
    }
  }
  return out;
}

// Makes text fit for a C string literal in the generated code. Working character by character
// ensures that the backslashes added here are not escaped again.
std::string TraceExecutor_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"') out += "\\\"";
    else if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else out.push_back(c);
  }
  return out;
}

const char* TraceExecutor_runtime_head() { return kTraceExecRuntimeHead; }
const char* TraceExecutor_runtime_tail() { return kTraceExecRuntimeTail; }

// Opening the file empties it before the translation begins. If the model cannot be translated,
// its former contents are gone, but no partial program is written, because the text is complete
// before the first byte goes out.
int TraceExecutor_write_c_model(PellumEnv* env, SexpFsm* fsm, const char* file, bool complete) {
  std::FILE* out = std::fopen(file, "wt");
  if (out == nullptr) {
    ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
    StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER), "Unable to open nor create the output file.\n");
    // The code below uses out without another test, so it depends on this call not returning.
    ErrorMgr_exit(errmgr, 1);
  }
  ScopeExit close([out] { std::fclose(out); });
  const std::string text = Generator(env, fsm, complete).generate();
  std::fwrite(text.data(), 1, text.size(), out);
  return 0;
}
