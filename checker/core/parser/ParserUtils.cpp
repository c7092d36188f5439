// Process-wide parse state of the model parser and the small services the
// scanners share: word-at-a-time stream reading, the comment skippers, the
// managers the actions reach through the parse environment, and the flat
// name of an "IN" context.
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parserInt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"

#include <cstdio>
#include <cstdlib>

PellumEnv* parser_env = nullptr;
int parser_parse_mode = PARSER_MODE_MODEL;
Node* parsed_tree = nullptr;

namespace {

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

// The stream belongs to the parse at hand, read by this thread only: its
// characters are taken without the stream's lock (a locked read per
// character was most of the cost of reading a model).
int parser_read_word(std::FILE* stream, char* buf, int max) {
  int n = 0;
  while (n < max) {
    const int c = getc_unlocked(stream);
    if (c == EOF) {
      if (std::ferror(stream)) {
        std::fprintf(stderr, "input in flex scanner failed\n");
        std::exit(2);
      }
      break;
    }
    buf[n++] = static_cast<char>(c);
    if (is_blank(c)) break;
  }
  return n;
}

int Parser_skip_one_line_comment(int (*reader)()) {
  for (;;) {
    const int c = reader();
    if (c == -1 || c == '\n') return 0;
  }
}

int Parser_skip_multiline_comment(int (*reader)()) {
  int a = 0;
  int b = 0;
  for (;;) {
    const int c = reader();
    if (c == -1) {
      const char* warning = "\n Warning: There is no terminator for multiline comment!\n";
      StreamMgr* streams =
          parser_env != nullptr ? PellumEnv_get<StreamMgr>(parser_env, ENV_STREAM_MANAGER) : nullptr;
      if (streams != nullptr) {
        StreamMgr_print_output(streams, "%s", warning);
      } else {
        std::fputs(warning, stdout);
      }
      return 0;
    }
    if (a == '-' && b == '-' && c == '/') return 0;
    a = b;
    b = c;
  }
}

NodeMgr* parser_nodes() { return PellumEnv_get<NodeMgr>(parser_env, ENV_NODE_MGR); }

ErrorMgr* parser_errmgr() { return PellumEnv_get<ErrorMgr>(parser_env, ENV_ERROR_MANAGER); }

OptsHandler* parser_opts() { return opt_handler(parser_env); }

bool parser_is_lax() {
  return OptsHandler_get_bool_option_value(parser_opts(), OPT_PARSER_IS_LAX);
}

Node* parser_join_context(PellumEnv* env, Node* context) {
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto* normalizer = PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER);
  if (context == nullptr) return nullptr;
  switch (node_get_type(context)) {
    case ATOM:
    case NUMBER:
      return NodeMgr_find_node(nodes, DOT, nullptr, MasterNormalizer_normalize_node(normalizer, context));
    case BIT:
      return NodeMgr_find_node(nodes, BIT, parser_join_context(env, node_get_left(context)),
                               node_get_right(context));
    case DOT:
      if (node_get_left(context) == nullptr) {
        return NodeMgr_find_node(nodes, DOT, nullptr,
                                 MasterNormalizer_normalize_node(normalizer, node_get_right(context)));
      }
      [[fallthrough]];
    default:
      return NodeMgr_find_node(nodes, node_get_type(context),
                               parser_join_context(env, node_get_left(context)),
                               MasterNormalizer_normalize_node(normalizer, node_get_right(context)));
  }
}
