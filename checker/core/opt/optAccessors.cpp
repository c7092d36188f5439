// Typed accessors of the standard options, defined from the list in
// optAccessors.def: each a thin call of the options handler, and a second
// form taking the environment that fetches the handler from it.
#include "checker/core/opt/opt.h"

#include "checker/core/cinit/PellumEnv.h"

// OA_DEFINE(ret, fn, params, args, body): fn on the handler (body sees
// `opts`), and fn on the environment forwarding to it.
#define OA_DEFINE(ret, fn, params, args, body)      \
  ret fn(OptsHandler *opts params) { return body; } \
  ret fn(PellumEnv *env params) { return fn(opt_handler(env) args); }
#define OA_NONE
// The text getter returns whatever pointer the handler yields, which can be null when the option
// has no value; has_trans_order_file below relies on exactly that.
#define OA_TEXT_GET(n, o) \
  OA_DEFINE(const char *, get_##n, OA_NONE, OA_NONE, OptsHandler_get_string_option_value(opts, o))
// OA_COMMA stands in for the comma before an extra parameter. A literal comma here would split the
// OA_DEFINE argument in two, while OA_COMMA becomes a comma only after the arguments have been
// separated.
#define OA_TEXT_SET(n, o) \
  OA_DEFINE(bool, set_##n, OA_COMMA const char *value, OA_COMMA value, OptsHandler_set_option_value(opts, o, value))
#define OA_RESET(n, o) OA_DEFINE(bool, reset_##n, OA_NONE, OA_NONE, OptsHandler_reset_option_value(opts, o))
#define OA_BOOL_GET(n, o) OA_DEFINE(bool, get_##n, OA_NONE, OA_NONE, OptsHandler_get_bool_option_value(opts, o))
#define OA_BOOL_SET(n, o) OA_DEFINE(bool, set_##n, OA_NONE, OA_NONE, OptsHandler_set_bool_option_value(opts, o, true))
#define OA_BOOL_UNSET(n, o) \
  OA_DEFINE(bool, unset_##n, OA_NONE, OA_NONE, OptsHandler_set_bool_option_value(opts, o, false))
#define OA_INT_GET(n, o) OA_DEFINE(int, get_##n, OA_NONE, OA_NONE, OptsHandler_get_int_option_value(opts, o))
#define OA_INT_SET(n, o) \
  OA_DEFINE(bool, set_##n, OA_COMMA int value, OA_COMMA value, OptsHandler_set_int_option_value(opts, o, value))
#define OA_ENUM_GET(n, o) OA_DEFINE(int, get_##n, OA_NONE, OA_NONE, OptsHandler_get_enum_option_value(opts, o))
// The handler sets enumerative options by their text, so the code first goes through the
// conversion function given as text. An unknown code therefore ends in that function's internal
// error before the handler is called.
#define OA_ENUM_SET(n, o, text) \
  OA_DEFINE(bool, set_##n, OA_COMMA int code, OA_COMMA code, OptsHandler_set_enum_option_value(opts, o, text(code)))
#define OA_ENUM_SET_TEXT(n, o)                                         \
  OA_DEFINE(bool, set_##n, OA_COMMA const char *value, OA_COMMA value, \
            OptsHandler_set_enum_option_value(opts, o, value))
#define OA_ENUM_SET_VALUE(n, o, v) \
  OA_DEFINE(bool, set_##n, OA_NONE, OA_NONE, OptsHandler_set_enum_option_value(opts, o, v))
// Compares codes, not texts: the handler's getter gives the code of the current value, and c must
// be a code of the same option.
#define OA_ENUM_IS_VALUE(n, o, c) \
  OA_DEFINE(bool, is_##n, OA_NONE, OA_NONE, OptsHandler_get_enum_option_value(opts, o) == (c))
#define OA_ENUM_AS_TEXT(n, o, text) \
  OA_DEFINE(const char *, get_##n##_as_string, OA_NONE, OA_NONE, text(OptsHandler_get_enum_option_value(opts, o)))
// Defining this after the macros that mention it is fine, because their bodies are expanded only
// where optAccessors.def uses them.
#define OA_COMMA ,

#include "checker/core/opt/optAccessors.def"

// The comparison operator is passed as a token and placed between the current level and n. With
// verbose_level 2, above 1 holds and above 2 does not, while at_least 2 and at_most 2 both hold.
#define OA_VERBOSE_TEST(fn, op)                   \
  OA_DEFINE(bool, fn, OA_COMMA int n, OA_COMMA n, \
            OptsHandler_get_frequent_int_option_value(opts, OPT_VERBOSE_LEVEL) op n)
OA_VERBOSE_TEST(opt_verbose_level_above, >)
OA_VERBOSE_TEST(opt_verbose_level_at_least, >=)
OA_VERBOSE_TEST(opt_verbose_level_below, <)
OA_VERBOSE_TEST(opt_verbose_level_at_most, <=)
OA_VERBOSE_TEST(opt_verbose_level_equals, ==)

OA_DEFINE(bool, has_trans_order_file, OA_NONE, OA_NONE,
          OptsHandler_get_string_option_value(opts, OPT_TRANS_ORDER_FILE) != nullptr)
OA_DEFINE(bool, is_default_order_file, OA_NONE, OA_NONE, opt_is_default_order_file(opts))
