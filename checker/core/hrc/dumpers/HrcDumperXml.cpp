// The XML hierarchy dumper: writes the walk's events as an SmvHRC document.
// Values are printed with the expression printer and written with XML
// escapes; line breaks are written only when indentation is on, so without
// it the whole document is one line.
#include <cstdio>
#include <cstdlib>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/hrc/dumpers/HrcDumper.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/utils.h"

namespace {

const char kSource[] = "core/hrc/dumpers/HrcDumperXml";
const char kNamespace[] = "http://vantor.example.org/schema/SmvHRC";

// Keeps no record of open elements: a tag opened by a begin event is closed by the matching end
// event, so the walk must send them properly nested.
class HrcDumperXml : public HrcDumper {
 public:
  HrcDumperXml(PellumEnv* env, std::FILE* stream) : HrcDumper(env, stream) {}

  void dump_snippet(HrcDumperSnippet snippet, const HrcDumperInfo& info) override;
  void dump_comment(const char* text) override {
    print("<!-- ");
    print(text);
    print(" -->");
    xnl();
  }

 private:
  // A newline only when indentation is on.
  void xnl() {
    if (use_indentation) nl();
  }
  void tag_with_line(const char* name, int line) {
    // The longest names passed are 11 characters, such as "InvarAssign"; with an 11-character
    // number the tag takes 34 characters, well inside the buffer.
    char buffer[150];
    const int written = std::snprintf(buffer, sizeof buffer, "<%s lineno=\"%d\">", name, line);
    PELLUM_CHECK_SNPRINTF(written, sizeof buffer, kSource);
    print(buffer);
  }
  // Closing tags end the line, opening tags do not. With indentation on, the first child therefore
  // follows its parent's opening tag on the same line and later children start lines of their own.
  void close_tag(const char* text) {
    print(text);
    xnl();
  }
  void escaped(Node* node) {
    // The printed string belongs to this function and is released by CString on return.
    const CString text(MasterPrinter_node_to_string(printer, node));
    // The escaper writes directly to the stream, past print, so indentation due at a line start
    // must be written beforehand.
    indent();
    Utils_write_xml_escaped(text != nullptr ? text.get() : "", out);
  }
  // <tag> esc(node) </tag> newline
  void element(const char* open, Node* node, const char* close) {
    print(open);
    escaped(node);
    close_tag(close);
  }
  // A null text gives an element with no content, which is how a syntax error without a file or
  // token is written.
  void raw_element(const char* open, const char* text, const char* close) {
    print(open);
    if (text != nullptr) print(text);
    close_tag(close);
  }
  // Types are printed by dump_type rather than by the expression printer, so the text has the same
  // form as in the SMV dump.
  void typed_element(const char* open, Node* type, const char* close) {
    print(open);
    dump_type(type);
    close_tag(close);
  }
  void symbol(const HrcDumperInfo& info);
  void spec(const HrcDumperInfo& info);
  void error(const HrcDumperInfo& info);
};

int line_of(const Node* node) { return node != nullptr ? node_get_lineno(node) : 0; }

// Opening and closing tags sit side by side to keep each pair in step. An unknown kind gives null,
// which the caller must test before printing.
const char* symbols_tag(int kind, bool open) {
  switch (kind) {
    case HRC_SYMBOLS_CONSTANTS: return open ? "<Constants>" : "</Constants>";
    case HRC_SYMBOLS_FROZEN_VARS: return open ? "<FrozenVars>" : "</FrozenVars>";
    case HRC_SYMBOLS_STATE_VARS: return open ? "<StateVars>" : "</StateVars>";
    case HRC_SYMBOLS_INPUT_VARS: return open ? "<InputVars>" : "</InputVars>";
    case HRC_SYMBOLS_DEFINES: return open ? "<Defines>" : "</Defines>";
    case HRC_SYMBOLS_FUNCTIONS: return open ? "<Functions>" : "</Functions>";
    default: return nullptr;
  }
}

// The whole element, closing tag included, is written at the begin stage; a separate end event
// adds nothing.
void HrcDumperXml::symbol(const HrcDumperInfo& info) {
  if ((info.stage & HRC_STAGE_BEGIN) == 0) return;
  switch (info.symb_kind) {
    case HRC_SYMBOLS_CONSTANTS:
      tag_with_line("Constant", line_of(info.first));
      element("<name>", info.first, "</name>");
      close_tag("</Constant>");
      return;
    case HRC_SYMBOLS_FROZEN_VARS:
    case HRC_SYMBOLS_STATE_VARS:
    case HRC_SYMBOLS_INPUT_VARS:
      tag_with_line("Var", line_of(info.first));
      element("<name>", info.first, "</name>");
      typed_element("<type>", info.second, "</type>");
      close_tag("</Var>");
      return;
    case HRC_SYMBOLS_DEFINES:
      tag_with_line("Define", line_of(info.first));
      element("<name>", info.first, "</name>");
      element("<body>", info.second, "</body>");
      close_tag("</Define>");
      return;
    case HRC_SYMBOLS_FUNCTIONS:
      tag_with_line("Function", line_of(info.first));
      element("<name>", info.first, "</name>");
      typed_element("<type>", info.second, "</type>");
      close_tag("</Function>");
      return;
    default:
      internal_error("Unexpected symbol type");
  }
}

// The element stays open after the begin stage, and the end stage closes it.
void HrcDumperXml::spec(const HrcDumperInfo& info) {
  if ((info.stage & HRC_STAGE_BEGIN) != 0) {
    const char* type = nullptr;
    switch (info.spec_type) {
      case HRC_SPEC_CTL: type = "CTL"; break;
      case HRC_SPEC_LTL: type = "LTL"; break;
      case HRC_SPEC_PSL: type = "PSL"; break;
      case HRC_SPEC_INVAR: type = "INVAR"; break;
      case HRC_SPEC_COMPUTE: type = "COMPUTE"; break;
      // internal_error does not return, so the type is set whenever the lines below the switch
      // run.
      default: internal_error("Invalid property type");
    }
    // The line number is taken from the expression, not from the name, because a specification may
    // have no name.
    tag_with_line("Spec", line_of(info.second));
    element("<name>", info.first, "</name>");
    raw_element("<proptype>", type, "</proptype>");
    element("<expr>", info.second, "</expr>");
  }
  if ((info.stage & HRC_STAGE_END) != 0) close_tag("</Spec>");
}

void HrcDumperXml::error(const HrcDumperInfo& info) {
  if ((info.stage & HRC_STAGE_BEGIN) != 0) {
    // Room for the longest 32-bit int, 11 characters with its sign, and the terminator.
    char line[12];
    const int written = std::snprintf(line, sizeof line, "%d", info.error_line);
    PELLUM_CHECK_SNPRINTF(written, sizeof line, kSource);
    print("<Error>");
    // A missing file name stays an empty element here, whereas the SMV dumper writes "stdin" in
    // its place.
    raw_element("<filename>", info.error_file, "</filename>");
    raw_element("<lineno>", line, "</lineno>");
    raw_element("<token>", info.error_token, "</token>");
    raw_element("<message>", info.error_message, "</message>");
  }
  if ((info.stage & HRC_STAGE_END) != 0) close_tag("</Error>");
}

// Begin and end are tested separately, so an event carrying both stages writes a complete element.
// Sections whose children have their own events write only the outer tags here.
void HrcDumperXml::dump_snippet(HrcDumperSnippet snippet, const HrcDumperInfo& info) {
  const bool begin = (info.stage & HRC_STAGE_BEGIN) != 0;
  const bool end = (info.stage & HRC_STAGE_END) != 0;
  // Begin and end tags of the list snippets that write nothing when empty.
  auto list = [&](const char* open, const char* close) {
    // The flag must have the same value in the begin and the end event of one list, or one tag
    // would be written without the other.
    if (info.list_is_empty) return;
    if (begin) print(open);
    if (end) close_tag(close);
  };
  // An element with a line number, a body written at the begin stage, and
  // its end tag.
  auto lined = [&](const char* name, const char* close, auto&& body) {
    if (begin) {
      // The line number comes from the first node of the event, so that node matters even where
      // the body does not print it.
      tag_with_line(name, line_of(info.first));
      // The body runs at once, inside this call, so the lambdas passed in may capture the event by
      // reference.
      body();
    }
    if (end) close_tag(close);
  };
  switch (snippet) {
    case HDS_HRC_TOP:
      if (begin) {
        char buffer[150];
        const int written = std::snprintf(buffer, sizeof buffer, "<%s xmlns=\"%s\">", "SmvHRC", kNamespace);
        PELLUM_CHECK_SNPRINTF(written, sizeof buffer, kSource);
        print(buffer);
      }
      if (end) close_tag("</SmvHRC>");
      return;
    case HDS_LIST_MODS:
      list("<Modules>", "</Modules>");
      return;
    case HDS_MOD:
      // For a module the second node holds the line number itself as an integer node, so it is
      // decoded rather than asked for its own line.
      if (begin) tag_with_line("Module", node_to_int(info.second));
      if (end) close_tag("</Module>");
      return;
    case HDS_MOD_NAME:
      if (begin) {
        print("<name>");
        dump_node(info.first);
        // The same rule as in the SMV dumper: the root module, or an event without a hierarchy
        // node, gets no suffix.
        if (use_mod_suffix && info.hrc_node != nullptr && !HrcNode_is_root(info.hrc_node)) print("_hrc");
      }
      if (end) close_tag("</name>");
      return;
    case HDS_LIST_MOD_FORMAL_PARAMS:
      list("<FormalParameters>", "</FormalParameters>");
      return;
    case HDS_MOD_FORMAL_PARAM:
      if (begin) {
        print("<FormalParameter>");
        element("<name>", info.first, "</name>");
        // The SMV dumper ignores this second node; here it is printed as an expression, not
        // through dump_type.
        element("<type>", info.second, "</type>");
      }
      if (end) close_tag("</FormalParameter>");
      return;
    case HDS_LIST_MOD_INSTANCES:
      list("<ModInstances>", "</ModInstances>");
      return;
    case HDS_MOD_INSTANCE:
      // The body is empty because the variable name, module name and actual parameters arrive as
      // separate events between the two stages.
      lined("ModInstance", "</ModInstance>", [] {});
      return;
    case HDS_MOD_INSTANCE_VARNAME:
      if (begin) {
        print("<name>");
        escaped(info.first);
      }
      if (end) close_tag("</name>");
      return;
    case HDS_MOD_INSTANCE_MODNAME:
      if (begin) {
        print("<type>");
        escaped(info.first);
        // Added for every instance without a root test, so that the type matches the suffixed name
        // of the module it refers to.
        if (use_mod_suffix) print("_hrc");
      }
      if (end) close_tag("</type>");
      return;
    case HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS:
      // Does not use the list helper: the element is written even when the instance has no
      // parameters.
      if (begin) print("<ActualParameters>");
      if (end) close_tag("</ActualParameters>");
      return;
    case HDS_MOD_INSTANCE_ACTUAL_PARAM:
      if (begin) {
        print("<value>");
        escaped(info.first);
      }
      if (end) close_tag("</value>");
      return;
    case HDS_LIST_SYMBOLS: {
      if (info.list_is_empty) return;
      const char* open = symbols_tag(info.symb_kind, true);
      // Runs at both stages, so an unknown kind is caught before the closing tag is looked up, and
      // that lookup cannot give null. An empty list has returned before this test.
      if (open == nullptr) internal_error("Unexpected type of list of symbols");
      if (begin) print(open);
      if (end) close_tag(symbols_tag(info.symb_kind, false));
      return;
    }
    case HDS_SYMBOL:
      symbol(info);
      return;
    case HDS_LIST_ASSIGNS:
      list("<Assigns>", "</Assigns>");
      return;
    case HDS_ASSIGN_INIT:
    case HDS_ASSIGN_INVAR:
    case HDS_ASSIGN_NEXT: {
      // The element name and the closing tag below are chosen by the same tests on the snippet and
      // must be changed together.
      const char* name = snippet == HDS_ASSIGN_INIT ? "InitAssign" : snippet == HDS_ASSIGN_INVAR ? "InvarAssign" : "NextAssign";
      const char* close =
          snippet == HDS_ASSIGN_INIT ? "</InitAssign>" : snippet == HDS_ASSIGN_INVAR ? "</InvarAssign>" : "</NextAssign>";
      lined(name, close, [&] {
        element("<name>", info.first, "</name>");
        element("<value>", info.second, "</value>");
      });
      return;
    }
    case HDS_LIST_CONSTRAINTS:
      list("<Constraints>", "</Constraints>");
      return;
    case HDS_CONSTRAINT_INIT:
    case HDS_CONSTRAINT_INVAR:
    case HDS_CONSTRAINT_TRANS: {
      const char* name = snippet == HDS_CONSTRAINT_INIT ? "Init" : snippet == HDS_CONSTRAINT_INVAR ? "Invar" : "Trans";
      const char* close = snippet == HDS_CONSTRAINT_INIT ? "</Init>" : snippet == HDS_CONSTRAINT_INVAR ? "</Invar>" : "</Trans>";
      lined(name, close, [&] { element("<expr>", info.first, "</expr>"); });
      return;
    }
    case HDS_LIST_FAIRNESS:
      list("<Fairness>", "</Fairness>");
      return;
    case HDS_JUSTICE:
      lined("Justice", "</Justice>", [&] { element("<expr>", info.first, "</expr>"); });
      return;
    case HDS_COMPASSION:
      lined("Compassion", "</Compassion>", [&] {
        element("<expr1>", info.first, "</expr1>");
        element("<expr2>", info.second, "</expr2>");
      });
      return;
    case HDS_LIST_SPECS:
      list("<Specs>", "</Specs>");
      return;
    case HDS_SPEC:
      spec(info);
      return;
    // Written here as a section of its own, although the SMV dumper prints nothing for this event.
    case HDS_COMPILER_INFO:
      list("<CompilerInfo>", "</CompilerInfo>");
      return;
    case HDS_LIST_SYNTAX_ERRORS:
      list("<SyntaxErrors>", "</SyntaxErrors>");
      return;
    case HDS_ERROR:
      error(info);
      return;
    case HDS_SNIPPET_COUNT:
      break;
  }
  // Every named snippet returns from its case, so only HDS_SNIPPET_COUNT or a value outside the
  // enum gets here.
  internal_error("Unexpected node %d", static_cast<int>(snippet));
}

}  // namespace

// The new dumper takes over the stream: the caller must not close it, and ends the dump with
// HrcDumper_destroy.
HrcDumper* HrcDumperXml_create(PellumEnv* env, std::FILE* out) {
  if (env == nullptr || out == nullptr) PELLUM_INVALID_CODE("HrcDumperXml_create");
  return new HrcDumperXml(env, out);
}
