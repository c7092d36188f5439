// The id-list parser object and its entry points: each read points the
// generated scanner at the input, runs the grammar under a catch point and
// passes any error on to the caller's catch point after cleaning up.
#include "checker/core/parser/idlist/IdListParser.h"

#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/parser/idlist/idlistInt.h"
#include "checker/core/parser/parserInt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"

// Connects the generated id-list scanner and grammar, which work on globals, to one parser object.
// An entry point prepares a scanner buffer and passes it to run, which publishes the object here
// for the length of the parse. Meanwhile the grammar's helpers build hash-consed nodes and
// idlist_collect stores the names in the object's sequence. The pointer is null outside run, so
// the helpers may only be called during a parse, and parses must not be nested.
IdListParser* idlist_current_parser = nullptr;

namespace {

PellumEnv* current_env() { return idlist_current_parser->environment(); }
NodeMgr* nodes() { return PellumEnv_get<NodeMgr>(current_env(), ENV_NODE_MGR); }

void run(IdListParser* self, yy_buffer_state* buffer) {
  idlist_current_parser = self;
  parser_idlist_lineno = 1;
  parser_idlist__switch_to_buffer(buffer);
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(self->environment(), ENV_ERROR_MANAGER);
  // Syntax errors arrive as an unwind from parser_idlist_error. Catching it here lets the buffer
  // be deleted and the global cleared before the error is raised again for the caller.
  const bool completed = ErrorMgr_catch(errmgr, [] { parser_idlist_parse(); });
  parser_idlist__delete_buffer(buffer);
  idlist_current_parser = nullptr;
  if (!completed) ErrorMgr_exit(errmgr, 1);
}

}  // namespace

IdListParser::IdListParser(PellumEnv* env) : EnvObject(env), ids_(NodeSeq_create()) {}

IdListParser::~IdListParser() = default;

void IdListParser::finalize(void*) { delete this; }

// Pointers obtained earlier from ids() refer to the discarded sequence and must be fetched again.
void IdListParser::reset() { ids_.reset(NodeSeq_create()); }

Node* idlist_atom(const char* text) {
  auto* strings = PellumEnv_get<UStringMgr>(current_env(), ENV_USTRING_MANAGER);
  return NodeMgr_find_node(nodes(), ATOM, node_from_ptr(UStringMgr_find_string(strings, text)), nullptr);
}

Node* idlist_number(int value) { return NodeMgr_find_node(nodes(), NUMBER, node_from_int(value), nullptr); }

Node* idlist_find(int type, Node* left, Node* right) { return NodeMgr_find_node(nodes(), type, left, right); }

// Each new name goes to the front, so file order results from names arriving last to first. For
// the input a b a, the last a is stored, b goes before it, and the first a only draws a warning,
// leaving b a.
void idlist_collect(Node* name) {
  NodeSeq* ids = idlist_current_parser->ids();
  if (NodeSeq_belongs_to(ids, name)) {
    ErrorMgr_warning_id_twice_in_id_list(PellumEnv_get<ErrorMgr>(current_env(), ENV_ERROR_MANAGER), name);
    return;
  }
  NodeSeq_prepend(ids, name);
}

void parser_idlist_error(const char* message) {
  PellumEnv* env = current_env();
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  StreamMgr_print_error(streams, "\nIn id list file ");
  if (parser_idlist_lineno != 0) StreamMgr_print_error(streams, "line %d: ", parser_idlist_lineno);
  StreamMgr_print_error(streams, "at token \"%s\": %s\n", parser_idlist_text, message);
  ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
}

IdListParser* IdListParser_create(PellumEnv* env) { return new IdListParser(env); }

void IdListParser_destroy(IdListParser* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

void IdListParser_read_file(IdListParser* self, std::FILE* stream) {
  if (stream == nullptr) {
    stream = StreamMgr_get_input_stream(PellumEnv_get<StreamMgr>(self->environment(), ENV_STREAM_MANAGER));
  }
  parser_idlist_in = stream;
  yy_buffer_state* buffer = parser_idlist__create_buffer(stream, PARSER_BUFFER_SIZE);
  // The new buffer is made current before the restart, which resets whichever buffer is current.
  parser_idlist__switch_to_buffer(buffer);
  parser_idlist_restart(stream);
  run(self, buffer);
}

IdListParser* IdListParser_parse_from_string(IdListParser* self, const char* text) {
  // The scanner works inside the memory it is given and needs two closing NUL bytes, counted in
  // the size, so a three-character text gives a five-byte buffer. The copy outlives the scan
  // because run deletes the scanner's buffer before returning.
  std::vector<char> copy(text, text + std::char_traits<char>::length(text));
  copy.push_back('\0');
  copy.push_back('\0');
  yy_buffer_state* buffer = parser_idlist__scan_buffer(copy.data(), copy.size());
  run(self, buffer);
  return self;
}

NodeSeq* IdListParser_get_ids(const IdListParser* self) { return self->ids(); }

void IdListParser_reset(IdListParser* self) { self->reset(); }
