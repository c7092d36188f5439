// Loading diagnosability conditions: the preconditions, the conditions
// file and the registration of the conditions with the model and the
// property database.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "safety/core/diag/diagCondition.h"
#include "safety/core/diag/diagInt.h"

namespace {

constexpr const char* kSource = "core/diag/diagLoadDiagConditions";
constexpr int kLineBuffer = 65538;

struct TagText {
  DiagLineTag tag;
  const char* text;
};
// Each text ends in the blank that separates the tag from its expression, so the string length is
// also the offset of the expression. No text is a prefix of another, which means the order of the
// entries doesn't matter.
constexpr TagText kTags[] = {{DIAG_TAG_COND_L, "CONDITION_L "},
                             {DIAG_TAG_COND_R, "CONDITION_R "},
                             {DIAG_TAG_RESTRICTION, "RESTRICTION "},
                             {DIAG_TAG_CONTEXT_L, "CONTEXT_L "},
                             {DIAG_TAG_CONTEXT_R, "CONTEXT_R "}};

// Whether a tag is accepted in the state of the current condition.
bool tag_accepted(DiagLineTag tag, const Diag_Condition* c) {
  // Together these cases fix the order of a condition in the file: CONDITION_L, then CONDITION_R,
  // then any mix of RESTRICTION and CONTEXT lines. A CONDITION_L line is also accepted after a
  // complete condition, where it starts the next one.
  switch (tag) {
    case DIAG_TAG_COND_L: return c->is_empty() || c->is_complete();
    case DIAG_TAG_COND_R: return c->is_half();
    default: return c->is_complete();
  }
}

// The line's expression, parsed, flattened in the copy and type checked;
// null after an error of any kind.
Node* read_expr(PellumEnv* env, const char* text, bool left) {
  Node* tree = nullptr;
  // Preset to a failure value, so that a parse which leaves through the error manager before the
  // assignment is not taken for a success.
  int status = 1;
  const bool completed = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    status = Parser_read_simple_expr_from_string(env, text, &tree);
  });
  if (!completed || status != 0 || tree == nullptr) return nullptr;
  // The grammar wraps the expression in its entry node and a context.
  if (node_get_type(tree) == SIMPWFF) tree = node_get_left(tree);
  // The wrappers carry the expression on different sides: a CONS holds it on the left, a CONTEXT
  // on the right. The loop peels them in whatever order they are nested and may end on null, hence
  // the test after it.
  while (tree != nullptr && (node_get_type(tree) == CONS || node_get_type(tree) == CONTEXT)) {
    tree = node_get_type(tree) == CONS ? node_get_left(tree) : node_get_right(tree);
  }
  if (tree == nullptr) return nullptr;
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  // The twin atom serves as the flattening context, so names in the text resolve inside the left
  // or the right copy. This lets one line of text be read once per copy with different results.
  Node* context = attach_twin_tag(nodes, nullptr, diag_twin_atom(env, left));
  context = NodeMgr_find_node(nodes, DOT, nullptr, context);
  Node* flat = nullptr;
  bool wellformed = false;
  // Flattening and type checking share one guarded call, because either can raise an error. If
  // flattening is aborted, the checker is not reached and wellformed keeps its initial false.
  const bool flattened = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    flat = Compile_flatten_expr(st, tree, context);
    wellformed = TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), flat, nullptr);
  });
  if (!flattened || !wellformed) return nullptr;
  return flat;
}

// One non-empty line: false after an error (reported by the caller).
bool process_line(PellumEnv* env, char* line, Diag_Condition** current, LinkedStack* list,
                  bool ignore_restrictions, bool ignore_contexts) {
  // The caller passes a trimmed line, as the tag is expected at its very first character. The tag
  // is checked against the current condition before anything is changed.
  const DiagLineTag tag = identify_condition_line(line);
  if (tag == DIAG_TAG_NONE || !tag_accepted(tag, *current)) return false;
  // A new CONDITION_L line closes the condition before it. The finished one passes to the list and
  // its id is the list size after the push, so the first gets 1 and the second 2. Replacing the
  // caller's pointer ensures that a later failure destroys only the new condition separately from
  // the list.
  if (tag == DIAG_TAG_COND_L && (*current)->is_complete()) {
    LinkedStack_push(list, *current);
    (*current)->id = LinkedStack_get_size(list);
    *current = Diag_Condition_create();
  }
  // Ignored lines are dropped only after the tag check, so a misplaced restriction is still an
  // error, while the expression of a well placed one is not even parsed.
  if (tag == DIAG_TAG_RESTRICTION && ignore_restrictions) return true;
  if ((tag == DIAG_TAG_CONTEXT_L || tag == DIAG_TAG_CONTEXT_R) && ignore_contexts) return true;
  std::string text(strip_ldc_linetag(line));
  text = trim(text.data());
  Diag_Condition* c = *current;
  switch (tag) {
    case DIAG_TAG_COND_L: c->left = read_expr(env, text.c_str(), true); return c->left != nullptr;
    case DIAG_TAG_COND_R: c->right = read_expr(env, text.c_str(), false); return c->right != nullptr;
    case DIAG_TAG_RESTRICTION: {
      // A restriction is written once but applies to both copies, so the same text is read twice.
      Node* l = read_expr(env, text.c_str(), true);
      Node* r = l == nullptr ? nullptr : read_expr(env, text.c_str(), false);
      if (r == nullptr) return false;
      // Both sides are stored only after both were read, which keeps the two vectors equally long
      // and paired by index.
      c->left_restrictions.push_back(l);
      c->right_restrictions.push_back(r);
      return true;
    }
    default: {
      // Unlike a restriction, a context belongs to one copy, chosen by its tag. Contexts of both
      // copies share one vector in file order.
      Node* e = read_expr(env, text.c_str(), tag == DIAG_TAG_CONTEXT_L);
      if (e == nullptr) return false;
      c->contexts.push_back(e);
      return true;
    }
  }
}

}  // namespace

// The match starts at the first character and includes the blank after the tag, so leading blanks
// or a tab directly behind the tag give DIAG_TAG_NONE. A tag with nothing but white space behind
// it gives the same result.
DiagLineTag identify_condition_line(const char* line) {
  for (const TagText& t : kTags) {
    const std::size_t n = std::strlen(t.text);
    if (std::strncmp(line, t.text, n) != 0) continue;
    // The tag must be followed by some text.
    for (const char* c = line + n; *c != '\0'; ++c) {
      if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') return t.tag;
    }
    return DIAG_TAG_NONE;
  }
  return DIAG_TAG_NONE;
}

// Returns a pointer into the given line, valid only as long as that buffer. One blank is skipped
// with the tag and further ones remain: "CONDITION_R  p" with two blanks yields " p", which
// process_line trims. A line without a recognised tag must not get here, as it ends in the invalid
// code stop.
const char* strip_ldc_linetag(const char* line) {
  const DiagLineTag tag = identify_condition_line(line);
  for (const TagText& t : kTags) {
    if (t.tag == tag) return line + std::strlen(t.text);
  }
  std::printf("Bug: line without a diagnosability condition tag.");
  PELLUM_INVALID_CODE(kSource);
}

// The checks run in order and the first error ends them with false; the two warnings near the end
// still let the load go on. The progress record is only read here, as Diag_register_conditions is
// what marks the conditions as loaded.
bool Diag_load_conditions_check(PellumEnv* env, const char* file_name, const DiagLoadOptions* opts) {
  StreamMgr* s = streams_of(env);
  DiagProgress* progress = Diag_get_progress(env);
  DiagTwinPlantParams* params = Diag_get_tp_params(env);
  if (!progress->twin_plant_built) {
    StreamMgr_print_error(s, "Error: Twin plant must be built first.\n");
    return false;
  }
  if (progress->conditions_loaded) {
    StreamMgr_print_error(s, "Error: Diagnosability conditions can be loaded only once per session.\n");
    return false;
  }
  // The file is opened and closed again just to report an unreadable one early.
  // Diag_read_conditions_file opens it anew for the actual reading.
  std::FILE* file = Cmd_file_open(env, file_name, "r", nullptr, true);
  if (file == nullptr) {
    StreamMgr_print_error(s, "Error: Diagnosability conditions file '%s' cannot be read.\n", file_name);
    return false;
  }
  if (std::fclose(file) != 0) {
    StreamMgr_print_error(s, "Error: The conditions file can be opened but not be closed.\n");
    return false;
  }
  // Loading has to come before the variables are encoded, since registering the conditions
  // afterwards refreshes the flat hierarchy of the model.
  if (CompileStatus_get_encode_variables(env) != 0) {
    StreamMgr_print_error(s, "Error: The variables of the model are already encoded.\n");
    return false;
  }
  const double d = opts->delay;
  // A negative delay means that no fixed delay is wanted, and -1 is the only such value accepted.
  // With invariant encoding this test comes first, so -2 is reported as a missing fixed delay
  // there and as an invalid delay otherwise.
  if (d < 0 && opts->invariant_encoding) {
    StreamMgr_print_error(s, "Error: Only fixed-delay properties can be expressed as invariant properties.\n");
    return false;
  }
  if (d < 0 && d != -1) {
    StreamMgr_print_error(s, "Error: Invalid diagnosis delay.\n");
    return false;
  }
  const bool has_delta_t = !params->delta_t_name.empty();
  if (params->asynchronous && d >= 0 && !has_delta_t) {
    StreamMgr_print_error(s,
                          "Error: With an asynchronous twin plant and a fixed-delay, delta_t is necessary "
                          "to measure the delay, as counting transition steps in the twin plant doesn't "
                          "make sense in the asynchronous case.\n");
    return false;
  }
  // A whole delay such as 3 can be counted in steps and skips this block. For 2.5 the floor is 2,
  // so a delta_t variable is required and it must be of type real.
  if (d > 0 && d != std::floor(d)) {
    if (!has_delta_t) {
      StreamMgr_print_error(s, "Error: A fixed delay with a fractional part can only be handled by counting a "
                               "delta_t.\n");
      return false;
    }
    auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
    NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
    Node* name = attach_twin_tag(nodes, build_dot_name_from_string(env, params->delta_t_name.c_str()),
                                 diag_twin_atom(env, true));
    // The type is asked for only once the name is known to be a variable. Anything else, a DEFINE
    // for example, leaves type null and is refused like a variable of the wrong type. The left
    // copy stands for both.
    SymbType* type = SymbTable_is_symbol_var(st, name) ? SymbTable_get_var_type(st, name) : nullptr;
    if (type == nullptr || !SymbType_is_real(type)) {
      StreamMgr_print_error(s, "Error: A fixed delay with a fractional part can only be handled by counting a "
                               "delta_t of type real.\n");
      return false;
    }
  }
  if (!params->for_synthesis && d >= 0 && !params->history_vars && !opts->invariant_encoding) {
    StreamMgr_print_error(
        s,
        "Warning: The twin plant is built without history variables, the chosen delay type is fixed delay, but "
        "the diagnosability properties are not encoded as invariant properties. Without history variables "
        "critical pairs for fixed delays that end in deadlock (observations diverge at some point) cannot be "
        "discovered by algorithms that can't deal with finite paths.\n");
  }
  auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  if ((FlatHierarchy_get_justice(fh) != nullptr || FlatHierarchy_get_compassion(fh) != nullptr) &&
      opts->invariant_encoding) {
    StreamMgr_print_error(s,
                          "Warning: It has been chosen to express diagnosability as an invariant checking "
                          "problem, but the model contains fairness conditions. Please take into account "
                          "that invariant checking functions ignore fairness conditions.\n");
  }
  return true;
}

// Returns a list owned by the caller, with ids counting from 1 in file order and the last
// condition pushed last. Null means an error that was already reported. A file without conditions
// gives an empty list, not null, and Diag_check_single_condition turns that down.
LinkedStack* Diag_read_conditions_file(PellumEnv* env, const char* file_name, bool ignore_restrictions,
                                       bool ignore_contexts) {
  StreamMgr* s = streams_of(env);
  std::FILE* file = Cmd_file_open(env, file_name, "r", nullptr, true);
  if (file == nullptr) {
    StreamMgr_print_error(s, "Error: Diagnosability conditions file '%s' cannot be read.\n", file_name);
    return nullptr;
  }
  LinkedStack* list = LinkedStack_create();
  Diag_Condition* current = Diag_Condition_create();
  std::vector<char> buffer(kLineBuffer);
  int line = 0;
  // The captures are references, so the message shows the line reached so far and the cleanup
  // frees the condition being filled at that moment, not the one created at the start.
  auto fail = [&](bool too_long) -> LinkedStack* {
    if (too_long) {
      StreamMgr_print_error(s, "Error in diagnosability conditions file at line %d (maximum line length exceeded).\n",
                            line);
    } else {
      StreamMgr_print_error(s, "Error in diagnosability conditions file at line %d.\n", line);
    }
    Diag_Condition_destroy(current);
    Diag_destroy_conditions(list);
    std::fclose(file);
    return nullptr;
  };
  while (std::fgets(buffer.data(), kLineBuffer, file) != nullptr) {
    ++line;
    const std::size_t n = std::strlen(buffer.data());
    // With this buffer fgets stores at most 65537 characters. A line of 65536 characters plus its
    // newline just fits and passes; 65537 characters without a newline mean that the line may go
    // on, and it is rejected rather than processed in pieces.
    if (n > static_cast<std::size_t>(kLineBuffer - 2) && buffer[n - 1] != '\n') return fail(true);
    // Comments go before the trim, so that a line holding only a comment becomes empty and is
    // skipped. Such lines still count in the line number.
    diag_strip_comment(buffer.data());
    char* text = trim(buffer.data());
    if (*text == '\0') continue;
    if (!process_line(env, text, &current, list, ignore_restrictions, ignore_contexts)) return fail(false);
  }
  // fgets returns null both at the end of the file and on a read error. Without this test a partly
  // read file would be taken as complete.
  if (std::ferror(file)) {
    StreamMgr_print_error(s, "An error occurred while reading the diagnosability conditions from disk.\n");
    Diag_Condition_destroy(current);
    Diag_destroy_conditions(list);
    std::fclose(file);
    return nullptr;
  }
  // A CONDITION_L without its CONDITION_R shows only at the end of the file, so the error names
  // the last line read.
  if (current->is_half()) return fail(false);
  // No further CONDITION_L line closes the last condition, so it is pushed here. One that is still
  // empty was never filled and is freed instead.
  if (current->is_complete()) {
    LinkedStack_push(list, current);
    current->id = LinkedStack_get_size(list);
  } else {
    Diag_Condition_destroy(current);
  }
  std::fclose(file);
  return list;
}

// The reader accepts several conditions in a file; the limit to exactly one is imposed here, apart
// from the syntax.
bool Diag_check_single_condition(PellumEnv* env, LinkedStack* conditions) {
  StreamMgr* s = streams_of(env);
  const int n = LinkedStack_get_size(conditions);
  if (n == 0) {
    StreamMgr_print_error(s, "Error: No diagnosability conditions where specified.\n");
    return false;
  }
  if (n > 1) {
    StreamMgr_print_error(s, "Error: The diag addon supports at the moment only a single diagnosability condition.\n");
    return false;
  }
  return true;
}

// Works on the list in the condition store, which must have been put there beforehand. The result
// is 0 on every path.
int Diag_register_conditions(PellumEnv* env, const DiagLoadOptions* opts) {
  // The database is cleared before the registration, as doing it later would also remove the
  // properties of the new conditions.
  if (opts->remove_properties) {
    PropDb_clean(PellumEnv_get<PropDb>(env, ENV_PROP_DB));
    if (opt_verbose_level_above(env, 3)) {
      StreamMgr_print_output(streams_of(env), "Property database has been cleared.\n");
    }
  }
  DiagConditionStore* store = Diag_get_condition_store(env);
  // Register in the order of the file (the list is a stack).
  std::vector<Diag_Condition*> conditions;
  for (LinkedStackIter it = LinkedStack_first(store->conditions); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    // The walk meets the latest condition first, so inserting at the front turns ids 3, 2, 1 into
    // 1, 2, 3.
    conditions.insert(conditions.begin(), static_cast<Diag_Condition*>(LinkedStackIter_element(it)));
  }
  for (Diag_Condition* c : conditions) {
    Diag_Condition_register(c, env, opts->synchronous_restrictions, opts->invariant_encoding, opts->delay);
  }
  Diag_refresh_flat_hierarchy(env);
  // Set after the registration, this flag makes Diag_load_conditions_check refuse a second load.
  Diag_get_progress(env)->conditions_loaded = true;
  return 0;
}
