// The hierarchy walk and the dump entry point.
//
// The walk visits the hierarchy once, depth first from the root, and
// announces every construct to the dumper as a snippet with a begin and an
// end stage (atomic elements get both at once). Each module is dumped once,
// from its first instance met; children are visited in declaration order,
// which is the reverse of the children stack. After the modules come the
// parser's syntax errors. The dumper alone decides what text each event
// becomes.
#include <cstring>
#include <memory>
#include <unordered_set>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/hrc/dumpers/HrcDumper.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/node/Node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"

namespace {

// One walker serves one dump: dumped_ is never cleared, so a second run on the same object would
// skip child modules the first run had written.
class HierarchyWalk {
 public:
  explicit HierarchyWalk(HrcDumper* dumper) : dumper_(dumper) {}

  void run(HrcNode* root);

 private:
  // Takes info by value and stamps the stage on that copy. A caller can therefore fill one record
  // and pass it to both begin and end of a construct.
  void event(HrcDumperSnippet snippet, int stage, HrcDumperInfo info) {
    info.stage = stage;
    dumper_->dump_snippet(snippet, info);
  }
  void begin(HrcDumperSnippet snippet, const HrcDumperInfo& info) { event(snippet, HRC_STAGE_BEGIN, info); }
  void end(HrcDumperSnippet snippet, const HrcDumperInfo& info) { event(snippet, HRC_STAGE_END, info); }
  // Each inc needs its dec on the same path, since the indentation level lives in the dumper and
  // carries over into the next construct.
  void inc() { HrcDumper_inc_indent(dumper_); }
  void dec() { HrcDumper_dec_indent(dumper_); }

  // Atomic events for every element of the list; first and second from the
  // element's children (or the element itself for plain expression lists).
  enum class Shape { kPair, kExpr, kSpec };
  // The info passed in is a template: the node, symbol kind and spec type set by the caller reach
  // each element's event, while first, second and last_in_list are overwritten per element.
  void elements(HrcDumperSnippet snippet, Olist* list, Shape shape, HrcDumperInfo info);

  void dump_module(HrcNode* node);
  void dump_instances(HrcNode* node, Olist* children);
  void dump_symbols(HrcNode* node, Olist* list, int kind, Shape shape);
  void dump_syntax_errors(HrcNode* root);

  // Not owned: whoever created the dumper destroys it after the walk.
  HrcDumper* dumper_;
  // Holds name nodes and compares them by address. Two instances count as the same module only
  // when HrcNode_get_name_copy gives the same node for both.
  std::unordered_set<Node*> dumped_;
};

// Returns a new list that the caller must destroy. The HrcNodes in it still belong to the
// hierarchy.
Olist* children_in_order(HrcNode* node) {
  Olist* out = Olist_create();
  for (LinkedStackIter it = LinkedStack_first(HrcNode_get_children(node)); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    // Prepending undoes the stack order: for children declared a, b, c the stack yields c, b, a,
    // and the list ends up as a, b, c.
    Olist_prepend(out, LinkedStackIter_element(it));
  }
  return out;
}

// An empty list raises no event here, so the only trace of it is the begin and end pair the caller
// raises around this call.
void HierarchyWalk::elements(HrcDumperSnippet snippet, Olist* list, Shape shape, HrcDumperInfo info) {
  for (OlistIter it = Olist_first(list); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    Node* element = static_cast<Node*>(OlistIter_element(it));
    // Each shape sets both first and second, because info is reused from one element to the next
    // and would otherwise keep the previous element's values.
    switch (shape) {
      case Shape::kPair:
        info.first = node_get_left(element);
        info.second = node_get_right(element);
        break;
      case Shape::kExpr:
        info.first = element;
        info.second = nullptr;
        break;
      // A specification is stored as (formula . name), so the two sides are swapped here. The name
      // is null for an unnamed specification.
      case Shape::kSpec:  // name first, formula second
        info.first = node_get_right(element);
        info.second = node_get_left(element);
        break;
    }
    // Relates to this one list only. When a section is made of several lists, the flag is raised
    // at the end of each non-empty one.
    info.last_in_list = OlistIter_is_last(list, it);
    event(snippet, HRC_STAGE_BEGIN_END, info);
  }
}

// The begin and end events are raised even without children, with list_is_empty set, so the dumper
// can choose to print nothing. The list must be the one from children_in_order, as its order is
// the order of the output.
void HierarchyWalk::dump_instances(HrcNode* node, Olist* children) {
  HrcDumperInfo list_info;
  list_info.hrc_node = node;
  list_info.symb_kind = HRC_SYMBOLS_STATE_VARS;
  list_info.list_is_empty = Olist_is_empty(children);
  begin(HDS_LIST_MOD_INSTANCES, list_info);
  inc();
  for (OlistIter it = Olist_first(children); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    HrcNode* child = static_cast<HrcNode*>(OlistIter_element(it));
    HrcDumperInfo info;
    info.hrc_node = child;
    info.symb_kind = HRC_SYMBOLS_STATE_VARS;
    info.first = HrcNode_get_instance_name(child);
    info.second = HrcNode_get_name(child);
    info.last_in_list = OlistIter_is_last(children, it);
    begin(HDS_MOD_INSTANCE, info);

    // The instance and module names were already sent together in info. They are sent again as
    // separate events, so that a dumper can use either the whole or the parts.
    HrcDumperInfo part;
    part.hrc_node = child;
    part.first = HrcNode_get_instance_name(child);
    event(HDS_MOD_INSTANCE_VARNAME, HRC_STAGE_BEGIN_END, part);
    part.first = HrcNode_get_name(child);
    event(HDS_MOD_INSTANCE_MODNAME, HRC_STAGE_BEGIN_END, part);

    Olist* actuals = HrcNode_get_list(child, HRC_LIST_ACTUAL_PARAMS);
    HrcDumperInfo params;
    params.hrc_node = child;
    params.list_is_empty = Olist_is_empty(actuals);
    begin(HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS, params);
    elements(HDS_MOD_INSTANCE_ACTUAL_PARAM, actuals, Shape::kPair, params);
    end(HDS_LIST_MOD_INSTANCE_ACTUAL_PARAMS, params);

    end(HDS_MOD_INSTANCE, info);
  }
  dec();
  end(HDS_LIST_MOD_INSTANCES, list_info);
}

// Raises one bracketed list per call, empty or not. The kind travels in symb_kind on the list
// events and on each symbol, since the snippet itself is the same for variables, defines,
// functions and constants.
void HierarchyWalk::dump_symbols(HrcNode* node, Olist* list, int kind, Shape shape) {
  HrcDumperInfo info;
  info.hrc_node = node;
  info.symb_kind = kind;
  info.list_is_empty = Olist_is_empty(list);
  begin(HDS_LIST_SYMBOLS, info);
  inc();
  elements(HDS_SYMBOL, list, shape, info);
  dec();
  end(HDS_LIST_SYMBOLS, info);
}

// Writes the module's whole body first and only then recurses into its children. With main holding
// a : m and b : m, the recursion for a writes m, and b then finds m in dumped_ and is passed over.
void HierarchyWalk::dump_module(HrcNode* node) {
  // Owned through the unwind of an error reported by the dumper.
  std::unique_ptr<Olist, void (*)(Olist*)> owned(children_in_order(node), Olist_destroy);
  Olist* children = owned.get();
  // Marked before the recursion at the end, so that a deeper instance with the same module name is
  // not dumped again.
  dumped_.insert(HrcNode_get_name_copy(node));

  HrcDumperInfo mod;
  mod.hrc_node = node;
  mod.first = HrcNode_get_name(node);
  // The line number travels as an integer packed in the node field, so for this snippet second
  // must be read back as a number and not followed as a node.
  mod.second = node_from_int(HrcNode_get_lineno(node));
  begin(HDS_MOD, mod);
  inc();

  HrcDumperInfo name;
  name.hrc_node = node;
  name.first = HrcNode_get_name(node);
  event(HDS_MOD_NAME, HRC_STAGE_BEGIN_END, name);

  Olist* formals = HrcNode_get_list(node, HRC_LIST_FORMAL_PARAMS);
  HrcDumperInfo params;
  params.hrc_node = node;
  params.list_is_empty = Olist_is_empty(formals);
  begin(HDS_LIST_MOD_FORMAL_PARAMS, params);
  elements(HDS_MOD_FORMAL_PARAM, formals, Shape::kPair, params);
  end(HDS_LIST_MOD_FORMAL_PARAMS, params);

  dump_instances(node, children);

  dump_symbols(node, HrcNode_get_list(node, HRC_LIST_STATE_VARS), HRC_SYMBOLS_STATE_VARS, Shape::kPair);
  dump_symbols(node, HrcNode_get_list(node, HRC_LIST_INPUT_VARS), HRC_SYMBOLS_INPUT_VARS, Shape::kPair);
  dump_symbols(node, HrcNode_get_list(node, HRC_LIST_FROZEN_VARS), HRC_SYMBOLS_FROZEN_VARS, Shape::kPair);
  dump_symbols(node, HrcNode_get_list(node, HRC_LIST_DEFINES), HRC_SYMBOLS_DEFINES, Shape::kPair);
  // Array defines go out under the same kind as plain defines but as a list of their own. A dumper
  // thus meets two HRC_SYMBOLS_DEFINES lists per module, each with its own emptiness flag.
  dump_symbols(node, HrcNode_get_list(node, HRC_LIST_ARRAY_DEFINES), HRC_SYMBOLS_DEFINES, Shape::kPair);
  dump_symbols(node, HrcNode_get_list(node, HRC_LIST_FUNCTIONS), HRC_SYMBOLS_FUNCTIONS, Shape::kPair);
  // Constants are bare expressions and not pairs, hence kExpr. Taking their children would lose
  // the constant itself.
  dump_symbols(node, HrcNode_get_list(node, HRC_LIST_CONSTANTS), HRC_SYMBOLS_CONSTANTS, Shape::kExpr);

  Olist* init_assigns = HrcNode_get_list(node, HRC_LIST_INIT_ASSIGNS);
  Olist* invar_assigns = HrcNode_get_list(node, HRC_LIST_INVAR_ASSIGNS);
  Olist* next_assigns = HrcNode_get_list(node, HRC_LIST_NEXT_ASSIGNS);
  HrcDumperInfo assigns;
  assigns.hrc_node = node;
  // The three lists form one section, which is empty only when none of them has an element: a
  // single next assignment is enough to make this false.
  assigns.list_is_empty =
      Olist_is_empty(init_assigns) && Olist_is_empty(invar_assigns) && Olist_is_empty(next_assigns);
  begin(HDS_LIST_ASSIGNS, assigns);
  inc();
  elements(HDS_ASSIGN_INIT, init_assigns, Shape::kPair, assigns);
  elements(HDS_ASSIGN_INVAR, invar_assigns, Shape::kPair, assigns);
  elements(HDS_ASSIGN_NEXT, next_assigns, Shape::kPair, assigns);
  dec();
  end(HDS_LIST_ASSIGNS, assigns);

  Olist* inits = HrcNode_get_list(node, HRC_LIST_INIT_EXPRS);
  Olist* invars = HrcNode_get_list(node, HRC_LIST_INVAR_EXPRS);
  Olist* transes = HrcNode_get_list(node, HRC_LIST_TRANS_EXPRS);
  HrcDumperInfo constraints;
  constraints.hrc_node = node;
  // As with assignments, one flag covers the three lists. No indentation step is taken here or for
  // fairness and specifications.
  constraints.list_is_empty = Olist_is_empty(inits) && Olist_is_empty(invars) && Olist_is_empty(transes);
  begin(HDS_LIST_CONSTRAINTS, constraints);
  elements(HDS_CONSTRAINT_INIT, inits, Shape::kExpr, constraints);
  elements(HDS_CONSTRAINT_INVAR, invars, Shape::kExpr, constraints);
  elements(HDS_CONSTRAINT_TRANS, transes, Shape::kExpr, constraints);
  end(HDS_LIST_CONSTRAINTS, constraints);

  Olist* justice = HrcNode_get_list(node, HRC_LIST_JUSTICE);
  Olist* compassion = HrcNode_get_list(node, HRC_LIST_COMPASSION);
  HrcDumperInfo fairness;
  fairness.hrc_node = node;
  fairness.list_is_empty = Olist_is_empty(justice) && Olist_is_empty(compassion);
  begin(HDS_LIST_FAIRNESS, fairness);
  elements(HDS_JUSTICE, justice, Shape::kExpr, fairness);
  // A compassion constraint is a pair of expressions, so it is split into first and second, while
  // a justice constraint is a single expression.
  elements(HDS_COMPASSION, compassion, Shape::kPair, fairness);
  end(HDS_LIST_FAIRNESS, fairness);

  // The order of this table is the order in which specification kinds appear in the output.
  static const struct {
    HrcListId list;
    int type;
  } kSpecs[] = {{HRC_LIST_CTL_SPECS, HRC_SPEC_CTL},
                {HRC_LIST_LTL_SPECS, HRC_SPEC_LTL},
                {HRC_LIST_PSL_SPECS, HRC_SPEC_PSL},
                {HRC_LIST_INVAR_SPECS, HRC_SPEC_INVAR},
                {HRC_LIST_COMPUTE_SPECS, HRC_SPEC_COMPUTE}};
  HrcDumperInfo specs;
  specs.hrc_node = node;
  // Starts as true and is and-ed with each list's emptiness, so one non-empty list of any kind in
  // the table turns it false for good.
  specs.list_is_empty = true;
  for (const auto& s : kSpecs) specs.list_is_empty = specs.list_is_empty && Olist_is_empty(HrcNode_get_list(node, s.list));
  begin(HDS_LIST_SPECS, specs);
  for (const auto& s : kSpecs) {
    // A copy per kind keeps spec_type out of specs, which is used again unchanged for the closing
    // event.
    HrcDumperInfo spec = specs;
    spec.spec_type = s.type;
    elements(HDS_SPEC, HrcNode_get_list(node, s.list), Shape::kSpec, spec);
  }
  end(HDS_LIST_SPECS, specs);

  // The module is closed before its children's modules are opened, so modules follow one another
  // at the same level and are not nested in the output.
  dec();
  end(HDS_MOD, mod);

  for (OlistIter it = Olist_first(children); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    HrcNode* child = static_cast<HrcNode*>(OlistIter_element(it));
    // Tested just before each recursion and not beforehand, because an earlier sibling's subtree
    // may have dumped this module in the meantime.
    if (dumped_.count(HrcNode_get_name_copy(child)) == 0) dump_module(child);
  }
}

// The section is raised even when there are no errors. A null list means none, and list_is_empty
// then tells the dumper so.
void HierarchyWalk::dump_syntax_errors(HrcNode* root) {
  Node* errors = Parser_get_syntax_errors_list(root->environment());
  HrcDumperInfo info;
  info.hrc_node = root;
  info.list_is_empty = errors == nullptr;
  begin(HDS_COMPILER_INFO, info);
  inc();
  begin(HDS_LIST_SYNTAX_ERRORS, info);
  inc();
  for (Node* it = errors; it != nullptr; it = cdr(it)) {
    // Copied afresh from info for each error, so that no field of the previous error remains.
    HrcDumperInfo error = info;
    parser_error_get_fields(car(it), &error.error_file, &error.error_line, &error.error_token,
                            &error.error_message);
    error.last_in_list = cdr(it) == nullptr;
    event(HDS_ERROR, HRC_STAGE_BEGIN_END, error);
  }
  dec();
  end(HDS_LIST_SYNTAX_ERRORS, info);
  dec();
  end(HDS_COMPILER_INFO, info);
}

// The nesting is fixed: the top holds the module list and then the syntax errors. The errors
// belong to the whole parse, so they come once, after the modules.
void HierarchyWalk::run(HrcNode* root) {
  HrcDumperInfo top;
  top.hrc_node = root;
  begin(HDS_HRC_TOP, top);
  HrcDumperInfo mods = top;
  // Never empty, since the root is dumped unconditionally.
  mods.list_is_empty = false;
  begin(HDS_LIST_MODS, mods);
  dump_module(root);
  end(HDS_LIST_MODS, mods);
  dump_syntax_errors(root);
  end(HDS_HRC_TOP, top);
}

// The position matters: entry i names format value i + 1, and both conversions below rely on it. A
// new format needs its entry here, a wider loop bound and range check, and its name in
// Hrc_dump_format_names.
const char* const kFormatNames[] = {"debug", "smv", "xml"};

}  // namespace

// Neither the root nor the dumper is taken over. An error raised by the dumper passes through,
// leaving whatever was written so far in the stream.
void Hrc_dump_hierarchy(HrcNode* root, HrcDumper* dumper) {
  if (root == nullptr) PELLUM_INVALID_CODE("Hrc_dump_hierarchy");
  if (dumper == nullptr) PELLUM_INVALID_CODE("Hrc_dump_hierarchy");
  HierarchyWalk walk(dumper);
  walk.run(root);
  std::fflush(dumper->out);
}

// Returns true on failure and false on success. It fails when the environment has no hierarchy or
// when an error is raised during the dump. In the latter case the stream may already hold part of
// the output.
bool Hrc_dump_model(PellumEnv* env, int format, std::FILE* stream, bool use_mod_suffix, bool use_indentation) {
  if (env == nullptr || stream == nullptr) PELLUM_INVALID_CODE("Hrc_dump_model");
  HrcDumper* dumper = nullptr;
  switch (format) {
    case HRC_DUMP_FORMAT_DEBUG: dumper = HrcDumperDebug_create(env, stream); break;
    case HRC_DUMP_FORMAT_SMV: dumper = HrcDumperSmv_create(env, stream); break;
    case HRC_DUMP_FORMAT_XML: dumper = HrcDumperXml_create(env, stream); break;
    default: PELLUM_INVALID_CODE("core/hrc/HrcDump");
  }
  HrcDumper_set_use_mod_suffix(dumper, use_mod_suffix);
  HrcDumper_set_indentation(dumper, use_indentation);

  auto* root = PellumEnv_get<HrcNode>(env, ENV_HRC_HIERARCHY);
  bool failed = root == nullptr;
  if (!failed) {
    // The call yields true when the body ran to its end, hence the negation. Catching here lets
    // the cleanup below run after an error too.
    failed = !ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
      Hrc_dump_hierarchy(root, dumper);
      if (opt_verbose_level_above(env, 0)) Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "  done.\n");
    });
  }
  // The stream belongs to the caller, who closes it: detach it first.
  std::fflush(stream);
  dumper->out = nullptr;
  HrcDumper_destroy(dumper);
  return failed;
}

// The match is exact and case-sensitive: "smv" is found at index 1 and gives 2. Null and unknown
// names give HRC_DUMP_FORMAT_INVALID.
int Hrc_dump_format_from_string(const char* text) {
  if (text == nullptr) return HRC_DUMP_FORMAT_INVALID;
  for (int i = 0; i < 3; ++i) {
    if (std::strcmp(text, kFormatNames[i]) == 0) return i + 1;
  }
  return HRC_DUMP_FORMAT_INVALID;
}

const char* Hrc_dump_format_to_string(int format) {
  // The check guards the table access: 3 reads entry 2, "xml", while a value outside the range
  // gives null and never an index outside the table.
  if (format < HRC_DUMP_FORMAT_DEBUG || format > HRC_DUMP_FORMAT_XML) return nullptr;
  return kFormatNames[format - 1];
}

const char* Hrc_dump_format_names() { return "debug, smv, xml"; }
