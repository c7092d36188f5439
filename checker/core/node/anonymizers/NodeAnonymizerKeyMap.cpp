// The key map of an anonymizer as text: a header line, then one
// "plain:anonymous" line per pair in insertion order. Names are written by
// the map-entry printer in a bracket-free prefix form: an ATOM as its text
// (with "_<index>" when it has one), a NUMBER in decimal, a DOT as "." then
// its left part, "," unless the right part is itself a DOT, then its right
// part. Reading parses that form back: "." followed by two parts gives the
// shared DOT of them, a run of other characters an ATOM, an empty run null.
#include <cstring>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/anonymizers/NodeAnonymizerBase.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/BiMap.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/UStringMgr.h"

namespace {

constexpr int kMapEntryFirst = ATOM;  // 160
constexpr int kMapEntryLast = DOT;    // 207
constexpr int kLineBufferSize = 1000;
constexpr int kMaxNameDepth = 10000;

class PrinterAnonMapEntry : public PrinterBase {
 public:
  explicit PrinterAnonMapEntry(PellumEnv* env)
      : PrinterBase(env, "Anonymizer map entry printer", kMapEntryFirst,
                    kMapEntryLast - kMapEntryFirst + 1, true) {}

  int print(Node* n, int) override {
    if (n == nullptr) return 1;
    switch (node_get_type(n)) {
      case ATOM: {
        const auto* text = node_to_ptr<UString>(node_get_left(n));
        if (text == nullptr || !print_string(text->text)) return 0;
        if (node_get_right(n) == nullptr) return 1;
        return print_string(std::string("_").append(std::to_string(node_to_int(node_get_right(n)))).c_str());
      }
      case NUMBER: return print_string(std::to_string(node_get_int(n)).c_str());
      case DOT: {
        Node* right = node_get_right(n);
        if (!print_string(".") || !throw_print_node(node_get_left(n), 0)) return 0;
        if (right == nullptr || node_get_type(right) != DOT) {
          if (!print_string(",")) return 0;
        }
        return throw_print_node(right, 0);
      }
      default:
        ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(environment(), ENV_ERROR_MANAGER),
                                "%s: not supported type = %d", "printer_anon_map_entry_print_node",
                                node_get_type(n));
    }
  }
};

bool is_name_separator(char c) { return c == ',' || c == '.' || c == '\0'; }

// Parses one name part starting at *pos and moves *pos past it. Sets *bad
// when the nesting is deeper than any real name (it would exhaust the stack).
Node* parse_name_part(PellumEnv* env, const std::string& text, size_t* pos, int depth, bool* bad) {
  if (*pos < text.size() && text[*pos] == '.') {
    if (depth >= kMaxNameDepth) {
      *bad = true;
      *pos = text.size();
      return nullptr;
    }
    ++*pos;
    Node* left = parse_name_part(env, text, pos, depth + 1, bad);
    Node* right = parse_name_part(env, text, pos, depth + 1, bad);
    return NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), DOT, left, right);
  }
  const size_t start = *pos;
  while (*pos < text.size() && !is_name_separator(text[*pos])) ++*pos;
  const std::string run = text.substr(start, *pos - start);
  if (*pos < text.size() && text[*pos] == ',') ++*pos;
  if (run.empty()) return nullptr;
  return Compile_make_atom(env, run.c_str());
}

// A whole name: null when the text is empty, does not parse, or leaves
// characters behind.
Node* parse_name(PellumEnv* env, const std::string& text) {
  size_t pos = 0;
  bool bad = false;
  Node* name = parse_name_part(env, text, &pos, 0, &bad);
  if (bad || pos != text.size()) return nullptr;
  return name;
}

// Splits "plain:anonymous" (the line end may be "\r\n" or "\n"); false when
// there is no ":" or a third field follows.
bool split_line(const std::string& line, std::string* plain, std::string* anonymous) {
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  *plain = line.substr(0, colon);
  const size_t end = line.find_first_of(":\r\n", colon + 1);
  *anonymous = line.substr(colon + 1, end == std::string::npos ? std::string::npos : end - colon - 1);
  if (end == std::string::npos || line[end] != ':') return true;
  return false;
}

// Reads one line (any length) into text; false at end of file.
bool read_line(std::FILE* file, std::string* text) {
  char buffer[kLineBufferSize];
  text->clear();
  while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
    *text += buffer;
    if (!text->empty() && text->back() == '\n') return true;
  }
  return !text->empty();
}

}  // namespace

void NodeAnonymizerBase::print_map(std::FILE* file) {
  // The printer is given back even when an unsupported name unwinds.
  MasterPrinter* printer = MasterPrinter_create(environment());
  const ScopeExit destroy([printer] { MasterPrinter_destroy(printer); });
  printer->register_walker(new PrinterAnonMapEntry(environment()));
  MasterPrinter_set_stream_type(printer, STREAM_TYPE_FILE, file, nullptr);
  MasterPrinter_print_string(printer, "ORIGINAL ID : ANONYMOUS ID\n");
  BiMapIter iter;
  for (BiMap_gen_iter(map(), &iter); !BiMap_iter_is_end(map(), &iter); BiMap_iter_next(map(), &iter)) {
    MasterPrinter_print_node(printer, BiMap_iter_get_key(map(), &iter));
    MasterPrinter_print_string(printer, ":");
    MasterPrinter_print_node(printer, BiMap_iter_get_value(map(), &iter));
    MasterPrinter_print_string(printer, "\n");
  }
  MasterPrinter_flush_stream(printer);
}

int NodeAnonymizerBase::read_map(std::FILE* file) {
  std::string line;
  if (!read_line(file, &line)) return 0;  // an empty file imports nothing
  BiMap* pairs = BiMap_create();
  int result = 0;
  while (read_line(file, &line)) {
    std::string plain_text;
    std::string anonymous_text;
    Node* plain = nullptr;
    Node* anonymous = nullptr;
    if (split_line(line, &plain_text, &anonymous_text)) {
      plain = parse_name(environment(), plain_text);
      anonymous = parse_name(environment(), anonymous_text);
    }
    // A pair that cannot go into one bijective map (a repeated plain or
    // anonymous name with another partner) is a conflict like any other.
    const bool fits = plain != nullptr && anonymous != nullptr &&
                      (BiMap_has_key(pairs, plain) ? BiMap_get(pairs, plain) == anonymous
                                                   : !BiMap_has_value(pairs, anonymous));
    if (!fits) {
      result = 1;
      break;
    }
    if (!BiMap_has_key(pairs, plain)) BiMap_put(pairs, plain, anonymous);
  }
  if (result == 0) result = import_map(pairs);
  BiMap_destroy(pairs);
  return result;
}
