// The variable-ordering file parser object and its entry points: each parse
// points the generated scanner at the input, runs the grammar and collects
// the names into the parser's sequence.
#include "checker/core/parser/ord/OrderFileParser.h"

#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/ord/ordInt.h"
#include "checker/core/parser/parserInt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"

// Feeds a stream or a string to the generated ordering-file scanner and grammar, and gathers the
// names they build. Both parse entry points prepare a scanner buffer and pass it to run, which
// publishes the parser in ord_current_parser, parses and clears the global again. The grammar
// helpers reach the environment and the sequence through that global, so they work only while run
// is active. Names accumulate over successive parses until a reset.
OrderFileParser* ord_current_parser = nullptr;
bool ord_illegal_character = false;

namespace {

PellumEnv* current_env() { return ord_current_parser->environment(); }
NodeMgr* nodes() { return PellumEnv_get<NodeMgr>(current_env(), ENV_NODE_MGR); }

// Runs the grammar on the scanner's current buffer.
void run(OrderFileParser* self, yy_buffer_state* buffer) {
  ord_current_parser = self;
  ord_illegal_character = false;
  parser_ord_lineno = 1;
  parser_ord__switch_to_buffer(buffer);
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(self->environment(), ENV_ERROR_MANAGER);
  // Errors are caught so that the buffer is deleted and the global cleared first; only then is the
  // failure passed on.
  const bool completed = ErrorMgr_catch(errmgr, [] { parser_ord_parse(); });
  parser_ord__delete_buffer(buffer);
  ord_current_parser = nullptr;
  if (!completed) ErrorMgr_exit(errmgr, 1);
}

}  // namespace

OrderFileParser::OrderFileParser(PellumEnv* env) : EnvObject(env), vars_(NodeSeq_create()) {}

OrderFileParser::~OrderFileParser() = default;

// The destructor is private, so deletion has to happen inside the class.
void OrderFileParser::finalize(void*) { delete this; }

// Installs a new sequence instead of emptying the old one: a pointer obtained earlier from vars no
// longer refers to the parser's names.
void OrderFileParser::reset() { vars_.reset(NodeSeq_create()); }

Node* ord_atom(const char* text) {
  auto* strings = PellumEnv_get<UStringMgr>(current_env(), ENV_USTRING_MANAGER);
  return NodeMgr_find_node(nodes(), ATOM, node_from_ptr(UStringMgr_find_string(strings, text)), nullptr);
}

Node* ord_number(int value) { return NodeMgr_find_node(nodes(), NUMBER, node_from_int(value), nullptr); }

Node* ord_find(int type, Node* left, Node* right) { return NodeMgr_find_node(nodes(), type, left, right); }

void ord_collect(Node* name) {
  // After an illegal character the remaining names are dropped; the flag is cleared when the next
  // run starts.
  if (ord_illegal_character) return;
  NodeSeq* vars = ord_current_parser->vars();
  if (NodeSeq_belongs_to(vars, name)) {
    ErrorMgr_warning_var_twice_in_order_file(
        PellumEnv_get<ErrorMgr>(current_env(), ENV_ERROR_MANAGER), name);
    return;
  }
  // Collecting c, then b, then a yields a, b, c, so file order depends on the grammar handing over
  // the last name first.
  NodeSeq_prepend(vars, name);
}

void parser_ord_error(const char* message) {
  PellumEnv* env = current_env();
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  OptsHandler* opts = opt_handler(env);
  // The file the encoder reads when it is named; a stream without a name is
  // reported as the standard input.
  const char* file = get_input_order_file(opts);
  StreamMgr_print_error(streams, "\n");
  StreamMgr_print_error(streams, "file %s: ", file != nullptr ? file : "stdin");
  if (parser_ord_lineno != 0) StreamMgr_print_error(streams, "line %d: ", parser_ord_lineno);
  StreamMgr_print_error(streams, "at token \"%s\": %s\n", parser_ord_text, message);
  if (get_batch(opts)) ErrorMgr_finish_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER));
}

OrderFileParser* OrderFileParser_create(PellumEnv* env) { return new OrderFileParser(env); }

void OrderFileParser_destroy(OrderFileParser* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

void OrderFileParser_parse(OrderFileParser* self, std::FILE* stream) {
  if (stream == nullptr) {
    stream = StreamMgr_get_input_stream(PellumEnv_get<StreamMgr>(self->environment(), ENV_STREAM_MANAGER));
  }
  parser_ord_in = stream;
  yy_buffer_state* buffer = parser_ord__create_buffer(stream, PARSER_BUFFER_SIZE);
  // The restart acts on the scanner's current buffer, so the new one must be current beforehand.
  parser_ord__switch_to_buffer(buffer);
  parser_ord_restart(stream);
  run(self, buffer);
}

void OrderFileParser_parse_string(OrderFileParser* self, const char* text) {
  // The scanner works in place and needs two closing NUL bytes, counted in the size: "ab" gives 4
  // bytes. The copy must outlive run.
  std::vector<char> copy(text, text + std::char_traits<char>::length(text));
  copy.push_back('\0');
  copy.push_back('\0');
  yy_buffer_state* buffer = parser_ord__scan_buffer(copy.data(), copy.size());
  run(self, buffer);
}

NodeSeq* OrderFileParser_get_vars_list(const OrderFileParser* self) { return self->vars(); }

void OrderFileParser_reset(OrderFileParser* self) { self->reset(); }
