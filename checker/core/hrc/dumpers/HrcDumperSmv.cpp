// The SMV hierarchy dumper: writes the walk's events back as an SMV model,
// one MODULE block per module between framed headers, sections in the
// walk's order, comments with "-- ".
#include <cstdio>
#include <cstring>

#include "checker/core/hrc/HrcNode.h"
#include "checker/core/hrc/dumpers/HrcDumperSmv.h"
#include "checker/core/node/Node.h"
#include "checker/core/utils/ErrorMgr.h"

namespace {

// An event with stage HRC_STAGE_BEGIN_END (3) has both bits set, so it passes both tests and
// writes its opening and its closing text in one call.
bool is_begin(const HrcDumperInfo& info) { return (info.stage & HRC_STAGE_BEGIN) != 0; }
bool is_end(const HrcDumperInfo& info) { return (info.stage & HRC_STAGE_END) != 0; }

}  // namespace

void HrcDumperSmv::dump_comment(const char* text) {
  print("-- ");
  print(text);
}

void HrcDumperSmv::ruler() {
  dump_comment("");
  for (int i = 0; i < columns; ++i) print("=");
  nl();
}

// The text must not be null. An empty one gives a blank line and a single rule, which is how a
// module opens; any other is framed by a rule above and below.
void HrcDumperSmv::dump_header(const char* text) {
  nl();
  ruler();
  if (text[0] == '\0') return;
  dump_comment("");
  // Centres the text after the three characters of "-- ". With 79 columns, "End of module" (13
  // characters) gets (79 - 3 - 13) / 2 - 1 = 30 spaces. The cast keeps the sum signed, so a text
  // that is too long gives a negative pad and the loop writes nothing.
  const int pad = (columns - 3 - static_cast<int>(std::strlen(text))) / 2 - 1;
  for (int i = 0; i < pad; ++i) print(" ");
  print(text);
  nl();
  ruler();
}

// One newline just ends the line; two also leave a blank line after the item.
void HrcDumperSmv::end_section_item(int newlines) {
  print(";");
  for (int i = 0; i < newlines; ++i) nl();
}

// Handles the three variable kinds, the ones a list of module instances may have here. Any other
// kind ends in internal_error with the caller's message, and that does not return.
void HrcDumperSmv::list_keyword(int kind, const char* what) {
  switch (kind) {
    case HRC_SYMBOLS_FROZEN_VARS: print("FROZENVAR"); break;
    case HRC_SYMBOLS_STATE_VARS: print("VAR"); break;
    case HRC_SYMBOLS_INPUT_VARS: print("IVAR"); break;
    default: internal_error(what);
  }
  nl();
}

// Constants share one line, so their end stage writes only a separator, and the list's end event
// in dump_snippet adds the semicolon: "a, b;". The other kinds end their own line, as in "x :
// integer;".
void HrcDumperSmv::symbol(const HrcDumperInfo& info) {
  const int kind = info.symb_kind;
  if (is_begin(info)) {
    switch (kind) {
      case HRC_SYMBOLS_CONSTANTS:
        dump_node(info.first);
        break;
      case HRC_SYMBOLS_FROZEN_VARS:
      case HRC_SYMBOLS_STATE_VARS:
      case HRC_SYMBOLS_INPUT_VARS:
      case HRC_SYMBOLS_FUNCTIONS:
        dump_node(info.first);
        print(" : ");
        dump_type(info.second);
        break;
      case HRC_SYMBOLS_DEFINES:
        dump_node(info.first);
        print(" := ");
        dump_node(info.second);
        break;
      default:
        internal_error("Unexpected symbol type");
    }
  }
  if (is_end(info)) {
    if (kind == HRC_SYMBOLS_CONSTANTS) {
      if (!info.last_in_list) print(", ");
    } else {
      end_section_item(1);
    }
  }
}

// The name is optional: with one the text reads "CTLSPEC NAME p := expr;", without it "CTLSPEC
// expr;".
void HrcDumperSmv::spec(const HrcDumperInfo& info) {
  if (is_begin(info)) {
    switch (info.spec_type) {
      case HRC_SPEC_CTL: print("CTLSPEC"); break;
      case HRC_SPEC_LTL: print("LTLSPEC"); break;
      case HRC_SPEC_PSL: print("PSLSPEC"); break;
      case HRC_SPEC_INVAR: print("INVARSPEC"); break;
      case HRC_SPEC_COMPUTE: print("COMPUTE"); break;
      default: internal_error("Invalid property type");
    }
    print(" ");
    if (info.first != nullptr) {
      print("NAME ");
      dump_node(info.first);
      print(" := ");
    }
    dump_node(info.second);
  }
  if (is_end(info)) end_section_item(2);
}

void HrcDumperSmv::error(const HrcDumperInfo& info) {
  if (!is_begin(info)) return;
  // Twelve bytes hold the longest 32-bit int, "-2147483648", which is 11 characters, and the
  // terminator.
  char line[12];
  const int written = std::snprintf(line, sizeof line, "%d", info.error_line);
  PELLUM_CHECK_SNPRINTF(written, sizeof line, "core/hrc/dumpers/HrcDumperSmv");
  dump_comment("");
  print("File ");
  print(info.error_file != nullptr ? info.error_file : "stdin");
  print(": line ");
  print(line);
  print(": ");
  // The parser records a missing token as an empty text.
  if (info.error_token != nullptr && info.error_token[0] != '\0') {
    print("at token \"");
    print(info.error_token);
    print("\"");
  }
  print(": ");
  print(info.error_message != nullptr ? info.error_message : "");
  nl();
}

// Pieces of one line come from several events, so the result depends on the walk's order. A module
// heading, for example, is built by HDS_MOD, HDS_MOD_NAME and the formal parameter list in turn.
void HrcDumperSmv::dump_snippet(HrcDumperSnippet snippet, const HrcDumperInfo& info) {
  const bool begin = is_begin(info);
  const bool end = is_end(info);
  switch (snippet) {
    // These only group other events, and their members write their own keywords, so nothing is
    // printed for them.
    case HDS_HRC_TOP:
    case HDS_LIST_MODS:
    case HDS_LIST_CONSTRAINTS:
    case HDS_LIST_FAIRNESS:
    case HDS_LIST_SPECS:
    case HDS_COMPILER_INFO:
      return;
    case HDS_MOD:
      if (begin) {
        dump_header("");
        // Leaves the line open for the module name, which has to be the next text written.
        print("MODULE ");
      }
      if (end) dump_header("End of module");
      return;
    case HDS_MOD_NAME:
      if (begin) {
        dump_node(info.first);
        if (suffix_applies(info)) print("_hrc");
      }
      return;
    case HDS_LIST_MOD_FORMAL_PARAMS:
      if (begin && !info.list_is_empty) print("(");
      if (end) {
        // The brackets depend on the list having members, but the newline does not: it ends the
        // MODULE line even when there are no parameters.
        if (!info.list_is_empty) print(")");
        nl();
      }
      return;
    case HDS_MOD_FORMAL_PARAM:
    case HDS_MOD_INSTANCE_ACTUAL_PARAM:
      if (begin) {
        dump_node(info.first);
        if (!info.last_in_list) print(", ");
      }
      return;
    case HDS_LIST_MOD_INSTANCES:
      if (begin && !info.list_is_empty) list_keyword(info.symb_kind, "Unexpected type of list of mod instances");
      return;
    case HDS_MOD_INSTANCE:
      // Closes a line such as "x : m(a, b);" whose parts were written by the variable name, module
      // name and actual parameter events since the begin stage.
      if (end) end_section_item(1);
      return;
    case HDS_MOD_INSTANCE_VARNAME:
      if (begin) dump_node(info.first);
      return;
    case HDS_MOD_INSTANCE_MODNAME:
      if (begin) {
        print(" : ");
        dump_node(info.first);
        // There is no root test here, unlike for HDS_MOD_NAME. The suffix has to agree with the
        // one given to the non-root module's own heading, or the instance would refer to an
        // undeclared name.
        if (use_mod_suffix) print("_hrc");
      }
      return;
    case HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS:
      if (begin && !info.list_is_empty) print("(");
      if (end && !info.list_is_empty) print(")");
      return;
    case HDS_LIST_SYMBOLS:
      if (info.list_is_empty) return;
      if (begin) {
        switch (info.symb_kind) {
          // No newline after this keyword, because the constants follow on the same line; the
          // other kinds put one symbol on each line.
          case HRC_SYMBOLS_CONSTANTS: print("CONSTANTS "); break;
          case HRC_SYMBOLS_FROZEN_VARS: print("FROZENVAR"); nl(); break;
          case HRC_SYMBOLS_STATE_VARS: print("VAR"); nl(); break;
          case HRC_SYMBOLS_INPUT_VARS: print("IVAR"); nl(); break;
          case HRC_SYMBOLS_DEFINES: print("DEFINE"); nl(); break;
          case HRC_SYMBOLS_FUNCTIONS: print("FUN"); nl(); break;
          default: internal_error("Unexpected type of list of symbols");
        }
      }
      if (end) {
        // Supplies the semicolon that symbol() leaves out for constants. The nl() after it then
        // leaves a blank line behind the section, whatever its kind.
        if (info.symb_kind == HRC_SYMBOLS_CONSTANTS) end_section_item(1);
        nl();
      }
      return;
    case HDS_SYMBOL:
      symbol(info);
      return;
    case HDS_LIST_ASSIGNS:
      if (begin && !info.list_is_empty) {
        print("ASSIGN");
        nl();
      }
      return;
    case HDS_ASSIGN_INIT:
    case HDS_ASSIGN_INVAR:
    case HDS_ASSIGN_NEXT:
      if (begin) {
        // Gives "init(x) := e", "x := e" or "next(x) := e". The invariant form opens no bracket,
        // which is why its separator below has none to close.
        if (snippet == HDS_ASSIGN_INIT) print("init(");
        if (snippet == HDS_ASSIGN_NEXT) print("next(");
        dump_node(info.first);
        print(snippet == HDS_ASSIGN_INVAR ? " := " : ") := ");
        dump_node(info.second);
      }
      // The next assignment gets a blank line after it, while init and invariant ones are followed
      // directly by the next line.
      if (end) end_section_item(snippet == HDS_ASSIGN_NEXT ? 2 : 1);
      return;
    case HDS_CONSTRAINT_INIT:
    case HDS_CONSTRAINT_INVAR:
    case HDS_CONSTRAINT_TRANS:
      if (begin) {
        print(snippet == HDS_CONSTRAINT_INIT ? "INIT " : snippet == HDS_CONSTRAINT_INVAR ? "INVAR " : "TRANS ");
        dump_node(info.first);
      }
      if (end) end_section_item(2);
      return;
    case HDS_JUSTICE:
      if (begin) {
        print("JUSTICE ");
        dump_node(info.first);
      }
      if (end) end_section_item(2);
      return;
    case HDS_COMPASSION:
      if (begin) {
        print("COMPASSION ");
        print("(");
        dump_node(info.first);
        print(", ");
        dump_node(info.second);
        print(")");
      }
      if (end) end_section_item(2);
      return;
    case HDS_SPEC:
      spec(info);
      return;
    case HDS_LIST_SYNTAX_ERRORS:
      if (info.list_is_empty) return;
      if (begin) dump_header("Syntactic Errors");
      if (end) dump_header("End of Syntactic Errors");
      return;
    case HDS_ERROR:
      error(info);
      return;
    case HDS_SNIPPET_COUNT:
      break;
  }
  // Reached only for HDS_SNIPPET_COUNT or a value outside the enum, since the other cases return.
  // A new enumerator needs its own case above.
  internal_error("Unexpected node %d", static_cast<int>(snippet));
}

HrcDumper* HrcDumperSmv_create(PellumEnv* env, std::FILE* out) {
  if (env == nullptr || out == nullptr) PELLUM_INVALID_CODE("HrcDumperSmv_create");
  return new HrcDumperSmv(env, out);
}
