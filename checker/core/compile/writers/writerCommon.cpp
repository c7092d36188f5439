// Pieces shared by the model writers: context set-up, define expansion,
// flattening and daggification of the expressions written, the constraint
// and fairness sections, the CONSTANTS section, the PSL comment block and
// the counting pass of the daggifier.
#include <cstring>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbLookup.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/writers/compileDag.h"
#include "checker/core/compile/writers/writersInt.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/anonymizers/NodeAnonymizerBase.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Rebuilds an expression bottom up with its defines replaced by their bodies. Names are resolved
// without a context, so they must already be absolute when they get here.
Node *expand_recur(WriterContext *ctx, Node *e) {
  if (e == nullptr)
    return nullptr;
  const int t = node_get_type(e);
  if (node_is_constant(e))
    return e;
  // The memo is keyed by the node itself, so a subexpression shared by many parents, or by several
  // sections of one write, is expanded once per context object.
  if (auto *known = static_cast<Node *>(assoc_find(ctx->expand_memo, e)); known != nullptr)
    return known;
  // A name that resolves to none of the kinds tested below is kept as it stands.
  Node *result = e;
  if (node_is_identifier(e)) {
    SymbLookup *lookup = SymbTable_resolve_symbol(ctx->st, e, nullptr);
    Node *name = SymbLookup_get_resolved_name(lookup);
    if (SymbLookup_is_constant(lookup) || SymbLookup_is_var(lookup) ||
        SymbLookup_is_function(lookup)) {
      result = name;
    } else if (SymbLookup_is_define(lookup)) {
      // A top-level define's body comes back as written: flatten it so that
      // it is the same node as the flattened body elsewhere.
      result =
          Compile_flatten_expr(ctx->st, Compile_follow_identifier(ctx->st, name, nullptr), nullptr);
    }
  } else if (t == NFUNCTION) {
    // The function name stays; its arguments are expanded.
    result = NodeMgr_find_node(ctx->nodes, NFUNCTION, node_get_left(e),
                               expand_recur(ctx, node_get_right(e)));
  } else {
    // Nodes are unique per kind and children, so when neither child changed this gives back the
    // same node e, and sharing survives the rebuild.
    result = NodeMgr_find_node(ctx->nodes, t, expand_recur(ctx, node_get_left(e)),
                               expand_recur(ctx, node_get_right(e)));
  }
  // A null lookup in the memo means "not seen yet", so a null result is not stored.
  if (result != nullptr)
    assoc_insert(ctx->expand_memo, e, result);
  return result;
}

// The keyword of a justice element: JUSTICE when there is a compassion list.
const char *fairness_keyword(Node *compassion) {
  return compassion != nullptr ? "JUSTICE\n" : "FAIRNESS\n";
}

// Writes one section per conjunct: for INIT over a & (TRUE & b) it writes two sections, one for a
// and one for b. The TRUE test looks at the conjunct as given, so a define whose body is TRUE is
// still written. A null expression writes nothing at all, while one made only of TRUE leaves a
// single blank line.
void write_section(WriterContext *ctx, const char *keyword, Node *expr) {
  if (expr == nullptr)
    return;
  writer_for_each_conjunct(expr, [&](Node *part) {
    if (part == nullptr || node_get_type(part) == TRUEEXP)
      return;
    std::fprintf(ctx->out, "%s ", keyword);
    // The anonymizer comes last: expansion and flattening look names up in the symbol table, which
    // knows just the original ones.
    writer_print(ctx, writer_map(ctx, writer_prepare_constraint(ctx, part)));
    std::fprintf(ctx->out, "\n\n");
  });
  std::fprintf(ctx->out, "\n");
}

// A compassion element: a pair (p, q), or a CONTEXT whose two children are
// written flattened with an empty context.
void compassion_members(WriterContext *ctx, Node *elem, Node **p, Node **q) {
  *p = node_get_left(elem);
  *q = node_get_right(elem);
  // With a null context writer_flatten changes a member only under force_flatten; otherwise both
  // children are written as stored.
  if (node_get_type(elem) == CONTEXT) {
    *p = writer_flatten(ctx, *p, nullptr);
    *q = writer_flatten(ctx, *q, nullptr);
  }
}

} // namespace

// Sets what every writer needs. The layers, hierarchy, encoder, anonymizer and flags are left to
// the caller, and the dag tables to writer_create_dag_tables.
void writer_context_init(WriterContext *ctx, PellumEnv *env, SymbTable *st, std::FILE *out) {
  ctx->env = env;
  ctx->st = st;
  ctx->out = out;
  ctx->printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  ctx->nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  ctx->expand_memo = new_assoc();
}

// Frees the tables when a writer ends without calling writer_context_deinit, as
// Compile_write_boolean_specs does. After an explicit call it finds null pointers and does
// nothing.
WriterContext::~WriterContext() { writer_context_deinit(this); }

// Has to run before the counting pass. When the daggifier is disabled both tables stay null, which
// turns writer_collect_flat_info and writer_write_dag_tail into no-ops.
void writer_create_dag_tables(WriterContext *ctx) {
  if (!get_daggifier_enabled(ctx->env))
    return;
  ctx->dag_info = new_assoc();
  ctx->dag_defines = new_assoc();
}

void writer_context_deinit(WriterContext *ctx) {
  // The records are reached through the two tables, so they are released before the tables
  // themselves are freed.
  if (ctx->dag_info != nullptr || ctx->dag_defines != nullptr) {
    Compile_dag_release_records(ctx->env, ctx->dag_info, ctx->dag_defines);
  }
  if (ctx->dag_info != nullptr)
    assoc_free(ctx->dag_info);
  if (ctx->dag_defines != nullptr)
    assoc_free(ctx->dag_defines);
  if (ctx->expand_memo != nullptr)
    assoc_free(ctx->expand_memo);
  // Nulling the pointers is what makes a second call harmless.
  ctx->dag_info = ctx->dag_defines = ctx->expand_memo = nullptr;
}

void writer_print(WriterContext *ctx, Node *node) {
  MasterPrinter_node_to_file(ctx->printer, ctx->out, node);
}

void writer_print_type(WriterContext *ctx, SymbType *type) {
  SymbType_print(type, ctx->printer, ctx->out);
}

Node *writer_map(WriterContext *ctx, Node *node) {
  if (ctx->anonymizer == nullptr || node == nullptr)
    return node;
  return NodeAnonymizerBase_map_expr(ctx->anonymizer, node);
}

Node *writer_expand_defines(WriterContext *ctx, Node *expr) { return expand_recur(ctx, expr); }

// A non-null context forces flattening even without force_flatten, because the names in the body
// are relative to it; with neither, the body is returned untouched.
Node *writer_flatten(WriterContext *ctx, Node *body, Node *context) {
  if (ctx->force_flatten || context != nullptr)
    return Compile_flatten_expr(ctx->st, body, context);
  return body;
}

Node *writer_daggify(WriterContext *ctx, Node *expr) {
  return Compile_dag_daggify_expr(ctx->env, ctx->st, expr, ctx->dag_info, ctx->dag_defines);
}

// The order matters: flattening makes the names absolute, expansion then resolves them without a
// context, and the daggifier comes last so that it sees expanded nodes, as the counting pass does.
// A CONTEXT node with a null context stays wrapped unless force_flatten is set.
Node *writer_prepare_constraint(WriterContext *ctx, Node *part) {
  if (part != nullptr && node_get_type(part) == CONTEXT) {
    Node *context = node_get_left(part);
    if (ctx->force_flatten || context != nullptr)
      part = Compile_flatten_expr(ctx->st, node_get_right(part), context);
  }
  return writer_daggify(ctx, writer_expand_defines(ctx, part));
}

// Visits the leaves left to right through both CONS and AND. Null leaves are passed on too: CONS(a
// & b, null) calls fn with a, b and null, so callbacks must accept null.
void writer_for_each_conjunct(Node *expr, const std::function<void(Node *)> &fn) {
  if (expr != nullptr && (node_get_type(expr) == CONS || node_get_type(expr) == AND)) {
    writer_for_each_conjunct(node_get_left(expr), fn);
    writer_for_each_conjunct(node_get_right(expr), fn);
    return;
  }
  fn(expr);
}

// Unlike the conjunct walk it drops null, so the end of a list never reaches fn: CONS(p1, CONS(p2,
// null)) gives p1, then p2.
void writer_for_each_property(Node *list, const std::function<void(Node *)> &fn) {
  if (list == nullptr)
    return;
  const int t = node_get_type(list);
  if (t == CONS || t == AND) {
    writer_for_each_property(node_get_left(list), fn);
    writer_for_each_property(node_get_right(list), fn);
    return;
  }
  fn(list);
}

// A property keeps its body on the left and its optional name on the right; the body may be
// wrapped as CONTEXT(context, formula). The context is null when there is no wrapper.
void writer_property_formula(Node *prop, Node **formula, Node **context) {
  Node *body = node_get_left(prop);
  if (body != nullptr && node_get_type(body) == CONTEXT) {
    *context = node_get_left(body);
    *formula = node_get_right(body);
    return;
  }
  *context = nullptr;
  *formula = body;
}

// The first three arguments are conjunctions or lists and may be null; justice and compassion are
// CONS lists. The flag boolean_model affects only the blank lines after the compassion section.
void writer_write_constraints(WriterContext *ctx, Node *init, Node *invar, Node *trans,
                              Node *justice, Node *compassion, bool boolean_model) {
  write_section(ctx, "INIT\n", init);
  write_section(ctx, "INVAR\n", invar);
  write_section(ctx, "TRANS\n", trans);
  for (Node *l = justice; l != nullptr; l = cdr(l)) {
    Node *elem = car(l);
    if (elem == nullptr || node_get_type(elem) == TRUEEXP)
      continue;
    std::fprintf(ctx->out, "%s ", fairness_keyword(compassion));
    writer_print(ctx, writer_map(ctx, writer_prepare_constraint(ctx, elem)));
    std::fprintf(ctx->out, "\n\n");
    std::fprintf(ctx->out, "\n");
  }
  for (Node *l = compassion; l != nullptr; l = cdr(l)) {
    Node *p, *q;
    // Elements of the compassion list must not be null: their children are read without the test
    // that justice elements get.
    compassion_members(ctx, car(l), &p, &q);
    std::fprintf(ctx->out, "%s (", "COMPASSION\n");
    writer_print(ctx, writer_map(ctx, writer_daggify(ctx, p)));
    std::fprintf(ctx->out, ", ");
    writer_print(ctx, writer_map(ctx, writer_daggify(ctx, q)));
    std::fprintf(ctx->out, ")\n\n");
  }
  if (compassion != nullptr)
    std::fprintf(ctx->out, boolean_model ? "\n\n" : "\n");
}

// The flag boolean only selects the warning text. A null list gives neither warning nor dump.
void writer_write_psl_block(WriterContext *ctx, Node *pslspec, bool boolean) {
  if (pslspec == nullptr)
    return;
  auto *streams = PellumEnv_get<StreamMgr>(ctx->env, ENV_STREAM_MANAGER);
  StreamMgr_print_error(streams, "\n********   WARNING   ********\n");
  StreamMgr_print_error(
      streams, boolean ? "This version does not support the booleanization of PSL properties.\n"
                         "However, for user's convenience all the PSL properties will be dumped\n"
                         "as comments in the output file.\n"
                       : "This version does not support the flattening of PSL properties.\n"
                         "However, for user's convenience all the PSL properties will be dumped\n"
                         "as comments in the output file.\n");
  StreamMgr_print_error(streams, "******** END WARNING ********\n\n");
  // Each line starts with "--", the SMV comment mark, so this text is ignored when the model is
  // read back.
  std::fprintf(ctx->out,
               "--- Dumping of PSL properties is not supported by this version of the system.\n"
               "--- However, the PSL properties had been dumped here for user's convenience,\n"
               "--- as the occurred in the original model. \n");
  writer_for_each_property(pslspec, [&](Node *prop) {
    Node *formula, *context;
    writer_property_formula(prop, &formula, &context);
    std::fprintf(ctx->out, "-- PSLSPEC\n--   ");
    if (Node *name = node_get_right(prop); name != nullptr) {
      std::fprintf(ctx->out, "NAME ");
      writer_print(ctx, name);
      std::fprintf(ctx->out, " := ");
    }
    writer_print(ctx, writer_daggify(ctx, formula));
    std::fprintf(ctx->out, "\n\n");
  });
}

// Goes through the whole symbol table, not just the dumped layers, and returns whether a section
// was written. Constants a and b come out as "CONSTANTS", then "a, b ;" on the next line.
bool writer_write_constants(WriterContext *ctx) {
  bool first = true;
  SymbTableIter iter;
  for (SymbTable_gen_iter(ctx->st, &iter, STT_CONSTANT); !SymbTable_iter_is_end(ctx->st, &iter);
       SymbTable_iter_next(ctx->st, &iter)) {
    Node *name = SymbTable_iter_get_symbol(ctx->st, &iter);
    // Only symbolic names are declared; constants of other node kinds, such as numbers, are
    // skipped.
    if (node_get_type(name) != ATOM && node_get_type(name) != DOT)
      continue;
    std::fprintf(ctx->out, first ? "CONSTANTS\n " : ", ");
    first = false;
    writer_print(ctx, writer_map(ctx, name));
  }
  if (first)
    return false;
  std::fprintf(ctx->out, " ;\n");
  return true;
}

// Belongs after the last daggified expression, when the table of introduced defines is complete,
// and before writer_context_deinit, which frees it.
void writer_write_dag_tail(WriterContext *ctx) {
  if (ctx->dag_defines == nullptr)
    return;
  Compile_dag_write_introduced_defines(ctx->env, ctx->out, ctx->dag_defines);
  if (get_daggifier_statistics(ctx->env))
    Compile_dag_print_statistics(ctx->env, ctx->dag_defines);
}

// Has to run before anything is written, since daggification consults these counts, and needs
// ctx->hierarchy to be set.
void writer_collect_flat_info(WriterContext *ctx) {
  if (ctx->dag_info == nullptr)
    return;
  FlatHierarchy *fh = ctx->hierarchy;
  auto count = [ctx](Node *e) {
    Compile_dag_collect_info(ctx->env, writer_expand_defines(ctx, e), ctx->dag_info);
  };
  count(FlatHierarchy_get_init(fh));
  count(FlatHierarchy_get_invar(fh));
  count(FlatHierarchy_get_trans(fh));
  count(FlatHierarchy_get_justice(fh));
  count(FlatHierarchy_get_compassion(fh));
  Set_t vars = FlatHierarchy_get_vars(fh);
  for (Set_Iterator_t it = Set_first_iter(vars); !Set_is_end_iter(it); it = Set_next_iter(it)) {
    Node *v = static_cast<Node *>(Set_get_member(vars, it));
    // Assignments are stored under three keys: the variable itself, init(v) and next(v). The
    // lookup works with freshly requested nodes because equal nodes are shared.
    count(FlatHierarchy_lookup_assign(fh, v));
    count(FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(ctx->nodes, SMALLINIT, v, nullptr)));
    count(FlatHierarchy_lookup_assign(fh, NodeMgr_find_node(ctx->nodes, NEXT, v, nullptr)));
  }
  SymbTableIter iter;
  for (SymbTable_gen_iter(ctx->st, &iter, STT_DEFINE); !SymbTable_iter_is_end(ctx->st, &iter);
       SymbTable_iter_next(ctx->st, &iter)) {
    Node *d = SymbTable_iter_get_symbol(ctx->st, &iter);
    // Each define body is flattened in the context it was declared in, and every define of the
    // symbol table is counted, not just those the hierarchy uses.
    Node *body = writer_flatten(ctx, SymbTable_get_define_body(ctx->st, d),
                                SymbTable_get_define_context(ctx->st, d));
    Compile_dag_collect_info(ctx->env, body, ctx->dag_info);
  }
}
