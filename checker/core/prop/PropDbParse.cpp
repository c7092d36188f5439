// Properties, names and index lists read from text: adding a property typed
// as text, finding a property by name or by index text, and the index lists
// ("1,3-4") of the commands that take several properties.
#include <string>

#include "checker/core/compile/CompileStatus.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/prop/propInt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/utils.h"

// Turns command text into database entries or lookups. A typed formula is parsed and handed to
// PropDb_prop_create_and_add, a name is parsed and joined with its context before
// PropDb_get_prop_name_index looks it up, and index texts are converted and checked against the
// database size. The single-item functions print a message for bad text and return -1, while the
// index-list functions raise a user error and first release the set built so far.
int PropDb_prop_parse_and_add(PropDb* self, SymbTable* st, const char* text, PropType type,
                              Node* name) {
  PellumEnv* env = self->environment();
  StreamMgr* streams = prop_int::streams(env);
  switch (type) {
    case Prop_NoType:
      StreamMgr_print_error(streams, "Required to parse a property of unknonw type.\n");
      return -1;
    case Prop_CompId:
      StreamMgr_print_error(streams, "Required to parse a property of Prop_CompId. Use "
                                     "PropDb_prop_parse_name instead\n");
      return -1;
    case Prop_Ctl:
    case Prop_Ltl:
    case Prop_Psl:
    case Prop_Invar:
    case Prop_Compute:
      break;
    default:
      StreamMgr_print_error(streams, "Required to parse a property of unsupported type.\n");
      return -1;
  }
  Node* formula = prop_parse_formula(env, text, type);
  // A formula that does not parse stops here, before the input name and line number are changed.
  if (formula == nullptr) return -1;
  // The errors found in the formula while it is added are located in the
  // formula typed, not in the model's file, and at no line of that file
  // (the scanner's line is the model's last one; the formula's own nodes
  // carry their lines).
  const ParserInputFileOverride input(env, "<command-line>");
  const int saved_line = pellum_yylineno;
  pellum_yylineno = 0;
  // The line number is a global shared with the scanner, so it is put back when the function is
  // left, whether or not the property was accepted.
  const ScopeExit restore_line([&] { pellum_yylineno = saved_line; });
  const int index = PropDb_prop_create_and_add(self, st, formula, type);
  // The name can be set only after the addition, because a rejected formula leaves no property at
  // that index.
  if (index != -1 && name != nullptr) Prop_set_name(PropDb_get_prop_at_index(self, index), name);
  return index;
}

int PropDb_prop_parse_name(const PropDb* self, const char* text) {
  PellumEnv* env = self->environment();
  Node* tree = nullptr;
  int failed = 1;
  // Null text skips the parser. A raised error, a failure code and a missing tree all count as the
  // same parsing error.
  const bool completed = text != nullptr && ErrorMgr_catch(prop_int::errmgr(env), [&] {
    failed = Parser_read_compid_from_string(env, text, &tree);
  });
  if (!completed || failed != 0 || tree == nullptr) {
    StreamMgr_print_error(prop_int::streams(env), "Parsing error: expected a property name.\n");
    return -1;
  }
  // The lookup compares node addresses, so the parsed name is first brought into its joined form.
  // An unknown name also gives -1, but without a message.
  return PropDb_get_prop_name_index(self, prop_join_context(env, node_get_left(tree)));
}

int PropDb_get_prop_index_from_string(const PropDb* self, const char* text) {
  PellumEnv* env = self->environment();
  StreamMgr* streams = prop_int::streams(env);
  const int size = PropDb_get_size(self);
  if (size <= 0) {
    // An empty database has two causes, and the message tells them apart: the model was flattened
    // but has no properties, or it has not been flattened yet.
    if (CompileStatus_get_flatten_hierarchy(env) != 0) {
      StreamMgr_print_error(streams, "Error: there isn't any property available.\n");
    } else {
      StreamMgr_print_error(streams, "The hierarchy must be flattened before. Use the "
                                     "\"flatten_hierarchy\" command.\n");
    }
    return -1;
  }
  int index = 0;
  if (Utils_parse_int(text, &index) != 0) {
    StreamMgr_print_error(
        streams, "Error: property index \"%s\" is not a valid value (must be integer).\n",
        text != nullptr ? text : "");
    return -1;
  }
  // With 3 properties, 0 to 2 are accepted, and 3 is refused with the range shown as [0,2].
  if (index < 0 || index >= size) {
    StreamMgr_print_error(streams,
                          "Error: property index \"%d\" is not valid (must be in the range "
                          "[0,%d]).\n",
                          index, size - 1);
    return -1;
  }
  return index;
}

namespace {

// One index of a list item; reports and raises when it is not an integer.
int parse_list_index(ErrorMgr* errmgr, const std::string& text, Set* partial) {
  int value = 0;
  if (Utils_parse_int(text.c_str(), &value) != 0) {
    // The caller's partial set is released here because the error leaves the caller too, giving it
    // no chance to clean up.
    Set_release(partial);
    ErrorMgr_error_invalid_integer_string(errmgr, text.c_str());
    ErrorMgr_report_error(errmgr, std::string().c_str());
  }
  return value;
}

}  // namespace

Set* PropDb_get_props_from_indexes(const PropDb* self, ErrorMgr* errmgr, const char* text) {
  Set* result = Set_make_empty();
  const std::string all = text != nullptr ? text : "";
  const int size = PropDb_get_size(self);
  std::size_t start = 0;
  // For "1,3-4" the items are "1" and "3-4", giving properties 1, 3 and 4. Using <= means a
  // trailing separator produces one last empty item instead of being ignored.
  while (start <= all.size()) {
    const std::size_t end = all.find_first_of(",:", start);
    const std::string item =
        all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // After the last item, start is moved one past the size, which is what ends the loop.
    start = end == std::string::npos ? all.size() + 1 : end + 1;

    // Only the first dash splits the item, so a leading minus is read as a range with an empty
    // start, not as a negative number.
    const std::size_t dash = item.find('-');
    const int first = parse_list_index(errmgr, item.substr(0, dash), result);
    const int last = dash == std::string::npos ? first
                                               : parse_list_index(errmgr, item.substr(dash + 1),
                                                                  result);
    if (last < first) {
      Set_release(result);
      ErrorMgr_report_error(errmgr, "Range error: %d-%d", first, last);
    }
    for (int i = first; i <= last; ++i) {
      // The sign test keeps negative values away from PropDb_get_prop_at_index, which treats them
      // as a programming error.
      Prop* prop = i >= 0 ? PropDb_get_prop_at_index(self, i) : nullptr;
      if (prop == nullptr) {
        Set_release(result);
        ErrorMgr_report_error(errmgr, "Property index %d is not valid (must be in the range [0,%d])",
                              i, size - 1);
      }
      // The returned set replaces the old one and must be kept. An index named twice, as in
      // "1,1-2", still contributes its property once.
      result = Set_add_member(result, reinterpret_cast<Node*>(prop));
    }
  }
  return result;
}

Set* PropDb_env_get_props_from_indexes(PellumEnv* env, const char* text) {
  return PropDb_get_props_from_indexes(PellumEnv_get<PropDb>(env, ENV_PROP_DB),
                                       prop_int::errmgr(env), text);
}
