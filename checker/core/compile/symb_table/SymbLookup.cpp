// Name resolution. An identifier is qualified by its context; compound names
// (dotted names, array elements, bits, bit selections, self, contexts) are
// qualified recursively, following formal parameters to the names they were
// bound to. The kind flags then come from the table's kind tests.
#include "checker/core/compile/symb_table/SymbLookup.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"

namespace {

// A marker distinct from every node and from null: "cannot be qualified".
Node* const kFailure = reinterpret_cast<Node*>(~std::uintptr_t{0} - 3);
// Fills the name fields until a lookup has run, so that "not looked up yet" differs from null,
// which a failed lookup stores. Like kFailure it is only a pointer value to compare with and must
// not be dereferenced.
Node* const kNotResolved = reinterpret_cast<Node*>(~std::uintptr_t{0} - 7);

// Sets pellum_yylineno for the length of a scope and puts the old value back on every way out, an
// exception included. Copying is deleted because a copy would restore the line a second time.
class LineGuard {
 public:
  explicit LineGuard(int line) : saved_(pellum_yylineno) { pellum_yylineno = line; }
  ~LineGuard() { pellum_yylineno = saved_; }
  LineGuard(const LineGuard&) = delete;
  LineGuard& operator=(const LineGuard&) = delete;

 private:
  int saved_;
};

NodeMgr* nodes_of(SymbTable* table) {
  return PellumEnv_get<NodeMgr>(SymbTable_get_environment(table), ENV_NODE_MGR);
}

Node* resolve(SymbTable* table, Node* name, Node* context);

// Follows a base that is a formal parameter to the name it was bound to.
Node* follow_parameters(SymbTable* table, Node* base) {
  // A parameter may be bound to another parameter, so the loop goes on until the base is no
  // parameter. Null (no base) and kFailure are tested first, which keeps the marker out of the
  // table's tests, and both are returned as they came.
  while (base != kFailure && base != nullptr && SymbTable_is_symbol_parameter(table, base)) {
    Node* actual = SymbTable_get_actual_parameter_in_context(table, base);
    Node* raw = SymbTable_get_actual_parameter(table, base);
    const int line = raw != nullptr ? node_get_lineno(raw) : pellum_yylineno;
    const int saved = pellum_yylineno;
    pellum_yylineno = line;
    // The actual is resolved from a null context, not the caller's: a context it needs has to come
    // with it, as in a CONTEXT node. The line number is that of the raw binding while this runs.
    base = resolve(table, actual, nullptr);
    pellum_yylineno = saved;
  }
  return base;
}

// Returns the qualified node, or kFailure. Null can't stand for failure here, since self in a null
// context resolves to null. Only the bases of DOT and ARRAY are followed through parameters. The
// whole name is not, so a name that is itself a parameter comes back as one and can be flagged as
// such.
Node* resolve(SymbTable* table, Node* name, Node* context) {
  NodeMgr* nodes = nodes_of(table);
  for (;;) {
    if (name == nullptr) return kFailure;
    switch (node_get_type(name)) {
      case ATOM:
        return NodeMgr_find_node(nodes, DOT, context, NodeMgr_share_node(nodes, name));
      case NUMBER:
        return NodeMgr_share_node(nodes, name);
      case SELF:
        return context;
      case CONTEXT:
        // The node's own context replaces the one passed in and is not joined to it: x under
        // CONTEXT(c, x) becomes DOT(c, x) whatever the outer context was.
        context = node_get_left(name);
        name = node_get_right(name);
        continue;
      case DOT: {
        // A DOT with no left side keeps a null base and ignores the context, so a name already
        // qualified from the top resolves to itself.
        Node* base = node_get_left(name) == nullptr ? nullptr : resolve(table, node_get_left(name), context);
        base = follow_parameters(table, base);
        if (base == kFailure) {
          ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(SymbTable_get_environment(table),
                                                        ENV_ERROR_MANAGER),
                                "error in name resolution, operator = .");
        }
        return NodeMgr_find_node(nodes, DOT, base, NodeMgr_share_node(nodes, node_get_right(name)));
      }
      case ARRAY: {
        Node* base = resolve(table, node_get_left(name), context);
        if (base == kFailure) return kFailure;
        base = follow_parameters(table, base);
        if (base == kFailure) return kFailure;
        Node* index = node_get_right(name);
        // A literal index is normalized so that equal elements get the same node: -3 parsed as
        // UMINUS over NUMBER 3 becomes NUMBER -3. Another index, null included, is kept as written
        // and is not qualified by the context.
        if (index != nullptr && node_get_type(index) == NUMBER) {
          index = NodeMgr_share_node(nodes, index);
        } else if (index != nullptr && node_get_type(index) == UMINUS &&
                   node_get_left(index) != nullptr && node_get_type(node_get_left(index)) == NUMBER) {
          index = NodeMgr_find_node(nodes, NUMBER, node_from_int(-node_get_int(node_get_left(index))),
                                    nullptr);
        }
        return NodeMgr_find_node(nodes, ARRAY, base, index);
      }
      case BIT: {
        Node* base = resolve(table, node_get_left(name), context);
        if (base == kFailure) {
          ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(SymbTable_get_environment(table),
                                                        ENV_ERROR_MANAGER),
                                "error in name resolution, operator bit");
        }
        return NodeMgr_find_node(nodes, BIT, base, node_get_right(name));
      }
      case BIT_SELECTION: {
        Node* base = resolve(table, node_get_left(name), context);
        Node* range = node_get_right(name);
        // The bounds are resolved in the same context as the base, so an identifier used as a
        // bound is qualified while a number stays itself: x with bounds 7 and 0 in m gives m.x
        // over COLON(7, 0). A missing range counts as failure.
        Node* high = range == nullptr ? kFailure : resolve(table, node_get_left(range), context);
        Node* low = range == nullptr ? kFailure : resolve(table, node_get_right(range), context);
        if (base == kFailure || high == kFailure || low == kFailure) return kFailure;
        return NodeMgr_find_node(nodes, BIT_SELECTION, base,
                                 NodeMgr_find_node(nodes, COLON, high, low));
      }
      default:
        return kFailure;
    }
  }
}

std::string print_node(MasterPrinter* printer, Node* node) {
  const CString text(MasterPrinter_node_to_string(printer, node));
  return text != nullptr ? text.get() : "";
}

}  // namespace

// Turns the internal marker into null for callers. Null is therefore also the answer for self in a
// null context.
Node* symb_lookup_resolve_compound(SymbTable* table, Node* name, Node* context) {
  Node* res = resolve(table, name, context);
  return res == kFailure ? nullptr : res;
}

SymbLookup* SymbLookup_create() {
  auto* self = new SymbLookup();
  self->resolved_name = self->name = self->context = kNotResolved;
  return self;
}

void SymbLookup_destroy(SymbLookup* self) { delete self; }

// Clears the earlier result first, so one SymbLookup can serve many lookups. If the name can't be
// qualified, no flag is set and the resolved name is null, which then reads as undefined.
Node* SymbLookup_resolve(SymbLookup* self, SymbTable* table, Node* name, Node* context) {
  *self = SymbLookup();
  self->resolved_name = self->name = self->context = kNotResolved;
  NodeMgr* nodes = nodes_of(table);
  Node* n = NodeMgr_share_node(nodes, name);
  Node* q = nullptr;
  if (node_get_type(n) == ATOM) {
    q = NodeMgr_find_node(nodes, DOT, context, n);
  } else {
    LineGuard line(node_get_lineno(n));
    q = symb_lookup_resolve_compound(table, n, context);
  }
  self->name = n;
  self->context = context;
  if (q != nullptr) {
    // The tests are independent, and more than one may hold. That is how an ambiguous name is
    // found.
    self->is_var = SymbTable_is_symbol_var(table, q);
    self->is_define = SymbTable_is_symbol_define(table, q);
    self->is_variable_array = SymbTable_is_symbol_variable_array(table, q);
    self->is_array_define = SymbTable_is_symbol_array_define(table, q);
    self->is_parameter = SymbTable_is_symbol_parameter(table, q);
    self->is_function = SymbTable_is_symbol_function(table, q);
    // Constants may be declared without a context, so the last part is also tested alone: for
    // m.red the atom red is looked up as a plain constant.
    Node* last = q;
    while (last != nullptr && node_get_type(last) == DOT) last = node_get_right(last);
    if (last != nullptr && node_get_type(last) == ATOM) {
      self->is_constant_plain = SymbTable_is_symbol_constant(table, last);
    }
    // When n and q are the same node the next test already covers it. Setting both flags for it
    // would make a single constant look ambiguous.
    if (n != q && SymbTable_is_symbol_constant(table, n)) self->is_constant_plain = true;
    self->is_constant_qualified = SymbTable_is_symbol_constant(table, q);
  }
  self->resolved = true;
  // A plain constant keeps the name as given, without the context: red looked up in m gives red,
  // not m.red.
  self->resolved_name = self->is_constant_plain ? n : q;
  return self->resolved_name;
}

Node* SymbLookup_get_resolved_name(const SymbLookup* self) { return self->resolved_name; }

// Adds the flags as 0 or 1: 0 means undefined, 1 a usable name, 2 or more ambiguous.
static int flag_count(const SymbLookup* self) {
  return self->is_var + self->is_define + self->is_array_define + self->is_variable_array +
         self->is_parameter + self->is_constant_plain + self->is_constant_qualified +
         self->is_function;
}

bool SymbLookup_is_undefined(const SymbLookup* self) { return flag_count(self) == 0; }
bool SymbLookup_is_defined(const SymbLookup* self) { return flag_count(self) > 0; }
bool SymbLookup_is_ambiguous(const SymbLookup* self) { return flag_count(self) > 1; }
bool SymbLookup_is_error(const SymbLookup* self) {
  return SymbLookup_is_ambiguous(self) || SymbLookup_is_undefined(self);
}
bool SymbLookup_is_var(const SymbLookup* self) { return self->is_var; }
bool SymbLookup_is_define(const SymbLookup* self) { return self->is_define; }
bool SymbLookup_is_array_define(const SymbLookup* self) { return self->is_array_define; }
bool SymbLookup_is_variable_array(const SymbLookup* self) { return self->is_variable_array; }
bool SymbLookup_is_parameter(const SymbLookup* self) { return self->is_parameter; }
bool SymbLookup_is_function(const SymbLookup* self) { return self->is_function; }
bool SymbLookup_is_constant(const SymbLookup* self) {
  // True if exactly one constant flag is set. With both set the name is ambiguous and this returns
  // false.
  return self->is_constant_plain != self->is_constant_qualified;
}

// Returns a string the caller must release with free, or null when exactly one flag is set. Call
// it only after SymbLookup_resolve, because before that the name fields hold a marker that can't
// be printed.
char* SymbLookup_get_error_message(const SymbLookup* self, MasterPrinter* printer) {
  std::string msg;
  if (SymbLookup_is_undefined(self)) {
    msg.append("\"").append(print_node(printer, self->resolved_name)).append("\" undefined");
  } else if (SymbLookup_is_ambiguous(self)) {
    msg = "Symbol \"" + print_node(printer, self->name) + "\" is ambiguous in \"" +
          print_node(printer, self->context) + "\"";
  } else {
    return nullptr;
  }
  return strdup(msg.c_str());
}

void SymbLookup_throw_error(const SymbLookup* self, PellumEnv* env) {
  const CString msg(SymbLookup_get_error_message(self, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER)));
  const std::string text = msg != nullptr ? msg.get() : "";
  // The text goes in as an argument to "%s", so a percent sign in a symbol's name is not read as a
  // format. Without an error the report is still made, with empty text, so test
  // SymbLookup_is_error first.
  ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s", text.c_str());
}

void SymbLookup_print_error(const SymbLookup* self, MasterPrinter* printer, std::FILE* out) {
  const CString msg(SymbLookup_get_error_message(self, printer));
  if (msg == nullptr) return;
  std::fprintf(out, "%s\n", msg.get());
}
