// Reading one property formula from text: PSL through the PSL grammar, the
// other kinds through the model grammar with the kind's keyword prefix. A
// syntax error the parser raises is reported here as a parse failure, so
// callers get NULL (or -1) instead of an unwind.
#include <cstddef>

#include "checker/core/parser/parser.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/propInt.h"

namespace {

Node* report_parse_error(PellumEnv* env, const char* kind) {
  StreamMgr_print_error(prop_int::streams(env), "Parsing error: expected an \"%s\" expression.\n",
                        kind);
  return nullptr;
}

Node* parse_psl(PellumEnv* env, const char* text) {
  const char* argv[2] = {nullptr, text};
  Node* tree = nullptr;
  int failed = 1;
  const bool completed = ErrorMgr_catch(prop_int::errmgr(env), [&] {
    failed = Parser_read_psl_from_strings(env, 2, argv, &tree);
  });
  if (!completed || failed != 0 || tree == nullptr) return report_parse_error(env, "PSL");
  NodeMgr* nodes = prop_int::nodes(env);
  if (node_get_type(tree) == CONTEXT) {
    Node* context = prop_join_context(env, node_get_left(tree));
    return psl_new_context(nodes, context, node_get_right(tree));
  }
  return psl_new_context(nodes, nullptr, tree);
}

Node* parse_prefixed(PellumEnv* env, const char* text, int type) {
  const char* argv[2] = {nullptr, text};
  Node* tree = nullptr;
  int failed = 1;
  const bool completed = ErrorMgr_catch(prop_int::errmgr(env), [&] {
    failed = Parser_read_prefixed_args(env, 2, argv, PropType_to_parsing_string(type), ";\n", &tree);
  });
  if (!completed || failed != 0 || tree == nullptr) return report_parse_error(env, PropType_to_string(type));
  return node_get_left(tree);
}

}  // namespace

Node* prop_parse_formula(PellumEnv* env, const char* text, int type) {
  if (text == nullptr) text = "";
  if (type == Prop_Psl) return parse_psl(env, text);
  return parse_prefixed(env, text, type);
}
