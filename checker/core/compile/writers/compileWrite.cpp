// The flat model writers (complete, restricted, FSM only, specifications
// only) and the obfuscated flat writer. One layout engine serves all of
// them; the obfuscated writer passes an anonymizer through which every
// declared name is mapped before printing (layer names and property names
// stay as they are), and ends its properties without a semicolon.
#include "checker/core/compile/writers/compileWrite.h"

#include <string>
#include <unordered_set>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/writers/compileDag.h"
#include "checker/core/compile/writers/writersInt.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/anonymizers/NodeAnonymizerBase.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Prints flat models section by section, driven by a WriterContext that carries the output, the
// hierarchy and the options. The entry points for complete models fill a WriteRequest, and
// write_complete turns it into a context, prepares the tables for shared subexpressions, and
// writes the body, the specifications and finally the defines introduced on the way. The body goes
// through the layers once per kind of section, and the helpers consult the same context to filter
// by variable set, flatten, share subexpressions and map names. The writers for the machine alone
// or the specifications alone use the same helpers without those tables.
bool obfuscated(const WriterContext *ctx) { return ctx->anonymizer != nullptr; }

const char *input_file_name(PellumEnv *env) {
  const char *name = get_input_file(env);
  return name != nullptr ? name : "stdin";
}

// Without the restriction every symbol passes. With it, only symbols in the hierarchy's variable
// set do, which is how compile_write_coi_model limits the output to a cone.
bool in_var_set(WriterContext *ctx, Node *symbol) {
  return !ctx->restricted || Set_is_member(FlatHierarchy_get_vars(ctx->hierarchy), symbol);
}

// Hands over the layer exactly as the table returns it. It may be null, so the callback has to
// test it before use; the name is valid either way.
template <class F> void for_each_layer(WriterContext *ctx, F &&fn) {
  for (const char *name : *ctx->layer_names)
    fn(name, SymbTable_get_layer(ctx->st, name));
}

// Needs a layer that is not null. The mask selects the symbol categories to visit, and a return
// inside fn only moves on to the next symbol.
template <class F> void for_each_symbol(SymbLayer *layer, unsigned mask, F &&fn) {
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(layer, &iter, mask); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    fn(SymbLayer_iter_get_symbol(layer, &iter));
  }
}

// Enumerations with their values mapped, arrays element type by element
// type; everything else through the type printer.
void print_obfuscated_type(WriterContext *ctx, SymbType *type) {
  // Booleans are kept out of this branch and reach the type printer, so their two values are not
  // renamed like the symbols of an enumeration.
  if (SymbType_is_enum(type) && !SymbType_is_boolean(type)) {
    std::fprintf(ctx->out, "{");
    for (Node *l = SymbType_get_enum_type_values(type); l != nullptr; l = cdr(l)) {
      writer_print(ctx, writer_map(ctx, car(l)));
      if (cdr(l) != nullptr)
        std::fprintf(ctx->out, ", ");
    }
    std::fprintf(ctx->out, "}");
    return;
  }
  if (SymbType_is_array(type)) {
    std::fprintf(ctx->out, "array %d..%d of ", SymbType_get_array_lower_bound(type),
                 SymbType_get_array_upper_bound(type));
    // Nested arrays are unfolded one level per call: array 0..1 of array 0..3 of T prints both
    // bounds before T is reached, and values are mapped only if T is an enumeration.
    print_obfuscated_type(ctx, SymbType_get_array_subtype(type));
    return;
  }
  writer_print_type(ctx, type);
}

void print_type(WriterContext *ctx, SymbType *type) {
  if (obfuscated(ctx)) {
    print_obfuscated_type(ctx, type);
  } else {
    writer_print_type(ctx, type);
  }
}

// Both format strings take the input file name as their only argument. The last line is the
// caller's fsm_name printed as it stands, for example "MODULE main".
void write_header(WriterContext *ctx) {
  std::fprintf(
      ctx->out,
      obfuscated(ctx)
          ? "-- Obfuscated and flattened FSM model generated from %s\n-- Dumped layers are: "
          : "-- Flattened FSM model generated from %s\n-- Dumped layers are: ",
      input_file_name(ctx->env));
  for (const char *name : *ctx->layer_names)
    std::fprintf(ctx->out, "%s ", name);
  std::fprintf(ctx->out, "\n\n");
  std::fprintf(ctx->out, "%s\n", ctx->fsm_name);
}

void write_var_section(WriterContext *ctx, SymbLayer *layer, unsigned category,
                       const char *keyword) {
  // Array elements are separate symbols in the layer, but the array is declared once under its
  // root. For a[0] and a[1] the first one writes the declaration of a with its array type, and the
  // second finds the root in this set and is skipped.
  std::unordered_set<Node *> arrays_written;
  bool any = false;
  for_each_symbol(layer, category, [&](Node *symbol) {
    // The test applies to the element, not to the root. One element in the variable set is
    // therefore enough to have the whole array declared.
    if (!in_var_set(ctx, symbol))
      return;
    Node *name = symbol;
    SymbType *type = nullptr;
    if (SymbTable_is_variable_array_element(ctx->st, name)) {
      name = SymbTable_get_variable_array_root(ctx->st, name);
      if (!arrays_written.insert(name).second)
        return;
      type = SymbTable_get_variable_array_type(ctx->st, name);
    } else {
      type = SymbTable_get_var_type(ctx->st, name);
    }
    // The keyword waits for the first variable that passes the filter, so a layer without a
    // matching one gets no empty section.
    if (!any)
      std::fprintf(ctx->out, "%s", keyword);
    any = true;
    writer_print(ctx, writer_map(ctx, name));
    std::fprintf(ctx->out, " : ");
    print_type(ctx, type);
    std::fprintf(ctx->out, ";\n");
  });
  if (any)
    std::fprintf(ctx->out, "\n");
}

void write_function_section(WriterContext *ctx, SymbLayer *layer) {
  std::unordered_set<Node *> met;
  bool any = false;
  for_each_symbol(layer, STT_FUNCTION, [&](Node *f) {
    if (!in_var_set(ctx, f))
      return;
    any = true;
    std::fprintf(ctx->out, "FUN\n");
    if (!met.insert(f).second)
      return;
    writer_print(ctx, writer_map(ctx, f));
    std::fprintf(ctx->out, " : ");
    // The signature is printed as argument types joined by " * ", then " -> " and the result type,
    // as in "f : boolean * boolean -> boolean;". The sequence stores types as nodes, hence the
    // cast.
    FunctionType *sig = SymbTable_get_function_signature(ctx->st, f);
    NodeSeq *args = FunctionType_get_args(sig);
    bool first = true;
    for (NodeSeqIter it = NodeSeq_get_first_iter(args); !NodeSeqIter_is_end(it);
         it = NodeSeqIter_get_next(it)) {
      if (!first)
        std::fprintf(ctx->out, " * ");
      first = false;
      print_type(ctx, reinterpret_cast<SymbType *>(NodeSeq_get_elem_at(args, it)));
    }
    std::fprintf(ctx->out, " -> ");
    print_type(ctx, FunctionType_get_return_type(sig));
    std::fprintf(ctx->out, ";\n");
  });
  if (any)
    std::fprintf(ctx->out, "\n");
}

// The array define an element of an array define belongs to, or null.
Node *array_define_of_element(WriterContext *ctx, Node *name) {
  // Climbs from an element to the outermost array define around it. For m[1][0] it first finds
  // m[1], then goes on from there and finds m, which is returned if both are array defines. The
  // climb stops at an index that is not a number, at a base that is no array define, or at an
  // index out of range, and keeps what was found up to then.
  Node *found = nullptr;
  while (name != nullptr && node_get_type(name) == ARRAY) {
    Node *base = node_get_left(name);
    Node *index = node_get_right(name);
    if (index == nullptr || node_get_type(index) != NUMBER ||
        !SymbTable_is_symbol_array_define(ctx->st, base))
      break;
    Node *body = SymbTable_get_array_define_body(ctx->st, base);
    // A body that is not an ARRAY_DEF counts as size 0, so the range test below rejects every
    // index into it.
    const int size = body != nullptr && node_get_type(body) == ARRAY_DEF
                         ? node_list_length(node_get_left(body))
                         : 0;
    const int i = node_get_int(index);
    if (i < 0 || i >= size)
      break;
    found = base;
    name = base;
  }
  return found;
}

bool define_within_var_set(WriterContext *ctx, Node *body, Node *context) {
  if (!ctx->restricted)
    return true;
  // The define stays only if all variables its body depends on are in the hierarchy's set; one
  // outside drops it, since the output would otherwise mention an undeclared variable. The
  // dependency set is owned here and released before returning.
  Set_t deps = Compile_get_expr_dependencies(ctx->st, body, context, VFT_CNIF, false);
  const bool inside = Set_contains(FlatHierarchy_get_vars(ctx->hierarchy), deps);
  Set_release(deps);
  return inside;
}

void write_define_section(WriterContext *ctx, SymbLayer *layer) {
  std::unordered_set<Node *> arrays_written;
  bool any = false;
  for_each_symbol(layer, STT_DEFINE, [&](Node *d) {
    Node *name = d;
    Node *body = nullptr;
    if (Node *array = array_define_of_element(ctx, d); array != nullptr) {
      // The array is marked before its dependencies are checked, so the decision made for its
      // first element holds for all the others.
      if (!arrays_written.insert(array).second)
        return;
      name = array;
      Node *context = SymbTable_get_array_define_context(ctx->st, array);
      Node *raw = SymbTable_get_array_define_body(ctx->st, array);
      if (!define_within_var_set(ctx, raw, context))
        return;
      // The body is flattened in the context where the define was declared, since its names are
      // relative to that place.
      body = writer_flatten(ctx, raw, context);
    } else {
      Node *context = SymbTable_get_define_context(ctx->st, d);
      Node *raw = SymbTable_get_define_body(ctx->st, d);
      if (!define_within_var_set(ctx, raw, context))
        return;
      body = writer_flatten(ctx, raw, context);
    }
    // The flattened body is followed through identifiers and flattened once more before shared
    // subexpressions are cut out. Names are mapped only when the result is printed, so the lookups
    // in the symbol table still see the declared names.
    body = writer_daggify(
        ctx,
        Compile_flatten_expr(ctx->st, Compile_follow_identifier(ctx->st, body, nullptr), nullptr));
    if (!any)
      std::fprintf(ctx->out, "DEFINE\n");
    any = true;
    writer_print(ctx, writer_map(ctx, name));
    std::fprintf(ctx->out, " := ");
    writer_print(ctx, writer_map(ctx, body));
    std::fprintf(ctx->out, ";\n");
  });
  if (any)
    std::fprintf(ctx->out, "\n");
}

void write_assign_line(WriterContext *ctx, Node *lhs, Node *rhs) {
  // A missing right side writes nothing, which lets the caller pass all three forms of assignment
  // without testing each one.
  if (rhs == nullptr)
    return;
  writer_print(ctx, writer_map(ctx, lhs));
  std::fprintf(ctx->out, " := ");
  writer_print(ctx, writer_daggify(ctx, rhs));
  std::fprintf(ctx->out, ";\n");
}

void write_assign_sections(WriterContext *ctx, SymbLayer *layer) {
  FlatHierarchy *fh = ctx->hierarchy;
  for_each_symbol(layer, STT_VAR, [&](Node *v) {
    if (!in_var_set(ctx, v))
      return;
    // The hierarchy stores init and next assignments under these wrapped nodes and a plain one
    // under the variable itself. The wrapped nodes also serve as the left sides to print.
    Node *init_lhs = NodeMgr_find_node(ctx->nodes, SMALLINIT, v, nullptr);
    Node *next_lhs = NodeMgr_find_node(ctx->nodes, NEXT, v, nullptr);
    Node *plain = writer_map(ctx, writer_expand_defines(ctx, FlatHierarchy_lookup_assign(fh, v)));
    Node *init =
        writer_map(ctx, writer_expand_defines(ctx, FlatHierarchy_lookup_assign(fh, init_lhs)));
    Node *next =
        writer_map(ctx, writer_expand_defines(ctx, FlatHierarchy_lookup_assign(fh, next_lhs)));
    // This test relies on a failed lookup staying null through define expansion and mapping. A
    // variable without any assignment then gets no ASSIGN heading.
    if (plain == nullptr && init == nullptr && next == nullptr)
      return;
    std::fprintf(ctx->out, "ASSIGN\n");
    write_assign_line(ctx, init_lhs, init);
    write_assign_line(ctx, v, plain);
    write_assign_line(ctx, next_lhs, next);
    std::fprintf(ctx->out, "\n");
  });
  std::fprintf(ctx->out, "\n");
}

// Everything but the specifications.
void write_flat_body(WriterContext *ctx) {
  // The section order is fixed: variables by kind, functions, defines, constants, assignments,
  // constraints. Each kind is written for all layers before the next one starts.
  write_header(ctx);
  struct VarKind {
    const char *comment;
    unsigned category;
    const char *keyword;
  };
  // The comment field is used as a format string with the layer name as its argument, so each
  // entry needs exactly one %s.
  const VarKind kinds[] = {
      {"-- Input variables from layer '%s'\n", STT_INPUT_VAR, "IVAR\n"},
      {"-- State variables from layer '%s'\n", STT_STATE_VAR, "VAR\n"},
      {"-- Frozen variables from layer '%s'\n", STT_FROZEN_VAR, "FROZENVAR\n"}};
  for (const VarKind &kind : kinds) {
    for_each_layer(ctx, [&](const char *name, SymbLayer *layer) {
      std::fprintf(ctx->out, kind.comment, name);
      // The comment line is printed for a null layer too; only its contents are left out.
      if (layer != nullptr)
        write_var_section(ctx, layer, kind.category, kind.keyword);
    });
  }
  for_each_layer(ctx, [&](const char *name, SymbLayer *layer) {
    std::fprintf(ctx->out, "-- Functions from layer '%s'\n", name);
    if (layer != nullptr)
      write_function_section(ctx, layer);
  });
  for_each_layer(ctx, [&](const char *name, SymbLayer *layer) {
    std::fprintf(ctx->out, "-- Defines from layer '%s'\n", name);
    if (layer != nullptr)
      write_define_section(ctx, layer);
  });
  // Constants are not written in backward compatible mode. The blank line depends on the writer
  // reporting that it wrote some.
  if (!get_backward_compatibility(ctx->env) && writer_write_constants(ctx))
    std::fprintf(ctx->out, "\n");
  for_each_layer(ctx, [&](const char *name, SymbLayer *layer) {
    std::fprintf(ctx->out, "-- Assignments from layer '%s'\n", name);
    if (layer != nullptr)
      write_assign_sections(ctx, layer);
  });
  FlatHierarchy *fh = ctx->hierarchy;
  writer_write_constraints(ctx, FlatHierarchy_get_init(fh), FlatHierarchy_get_invar(fh),
                           FlatHierarchy_get_trans(fh), FlatHierarchy_get_justice(fh),
                           FlatHierarchy_get_compassion(fh), false);
}

void write_spec_list(WriterContext *ctx, Node *list, const char *keyword) {
  bool any = false;
  writer_for_each_property(list, [&](Node *prop) {
    any = true;
    Node *formula, *context;
    // Splits the property into its formula and the context its names are resolved in; flattening
    // needs both.
    writer_property_formula(prop, &formula, &context);
    std::fprintf(ctx->out, "%s ", keyword);
    // An unnamed property has no right child, and the NAME part is left out. A property p with
    // formula f gives the keyword line, then "NAME p := f".
    if (Node *name = node_get_right(prop); name != nullptr) {
      std::fprintf(ctx->out, "NAME ");
      writer_print(ctx, name);
      std::fprintf(ctx->out, " := ");
    }
    Node *flat = writer_flatten(ctx, formula, context);
    writer_print(ctx, writer_map(ctx, writer_daggify(ctx, flat)));
    std::fprintf(ctx->out, obfuscated(ctx) ? "\n\n" : ";\n\n");
  });
  if (any)
    std::fprintf(ctx->out, "\n");
}

void write_specs(WriterContext *ctx) {
  FlatHierarchy *fh = ctx->hierarchy;
  // PSL properties come last and have their own block writer; the other four kinds share
  // write_spec_list and differ only in the keyword.
  write_spec_list(ctx, FlatHierarchy_get_ctlspec(fh), "CTLSPEC\n");
  write_spec_list(ctx, FlatHierarchy_get_compute(fh), "COMPUTE\n");
  write_spec_list(ctx, FlatHierarchy_get_ltlspec(fh), "LTLSPEC\n");
  write_spec_list(ctx, FlatHierarchy_get_invarspec(fh), "INVARSPEC\n");
  writer_write_psl_block(ctx, FlatHierarchy_get_pslspec(fh), false);
}

// Carries the arguments of the entry points to write_complete. It is filled by position, so a new
// or moved field must be matched in each initializer; force and restricted are both bool and would
// swap without a compile error. The pointers are borrowed, and a null anonymizer asks for plain
// output.
struct WriteRequest {
  PellumEnv *env;
  std::FILE *out;
  SymbTable *st;
  const SymbTableClassNames *layer_names;
  const char *fsm_name;
  FlatHierarchy *hierarchy;
  bool force;
  bool restricted;
  NodeAnonymizerBase *anonymizer;
};

void write_complete(const WriteRequest &r, bool print_map) {
  WriterContext ctx;
  writer_context_init(&ctx, r.env, r.st, r.out);
  ctx.layer_names = r.layer_names;
  ctx.fsm_name = r.fsm_name;
  ctx.hierarchy = r.hierarchy;
  ctx.force_flatten = r.force;
  ctx.restricted = r.restricted;
  ctx.anonymizer = r.anonymizer;
  // The hit counts are cleared before the tables are made, so that the statistics printed at the
  // end cover this model only.
  Compile_dag_reset_hits();
  writer_create_dag_tables(&ctx);
  // Runs after the tables exist and before any text is written, as the body and the specifications
  // are then printed with what it gathered.
  writer_collect_flat_info(&ctx);
  write_flat_body(&ctx);
  write_specs(&ctx);
  // Introduced defines are written last, because writing the body and the specifications can still
  // add to them. They go through the same anonymizer, so their names agree with the uses above.
  if (ctx.dag_defines != nullptr) {
    compile_dag_write_introduced_defines_mapped(ctx.env, ctx.out, ctx.dag_defines, ctx.anonymizer);
  }
  if (print_map && obfuscated(&ctx) && !NodeAnonymizerBase_is_map_empty(ctx.anonymizer)) {
    auto *streams = PellumEnv_get<StreamMgr>(ctx.env, ENV_STREAM_MANAGER);
    // The name map goes to the program's output stream and not to ctx.out, so the model file does
    // not contain it.
    NodeAnonymizerBase_print_map(ctx.anonymizer, StreamMgr_get_output_stream(streams));
  }
  if (ctx.dag_defines != nullptr && get_daggifier_statistics(ctx.env)) {
    Compile_dag_print_statistics(ctx.env, ctx.dag_defines);
  }
  // The context is closed last, since the introduced defines and the statistics are still read
  // from it above.
  writer_context_deinit(&ctx);
}

} // namespace

void Compile_write_flat_model(PellumEnv *env, std::FILE *out, SymbTable *st,
                              const SymbTableClassNames *layer_names, const char *fsm_name,
                              FlatHierarchy *hierarchy, bool force_flattening) {
  // The false before the null anonymizer switches the restriction off, so all symbols of the named
  // layers are written.
  write_complete({env, out, st, layer_names, fsm_name, hierarchy, force_flattening, false, nullptr},
                 false);
}

void Compile_write_restricted_flat_model(PellumEnv *env, std::FILE *out, SymbTable *st,
                                         const SymbTableClassNames *layer_names,
                                         const char *fsm_name, FlatHierarchy *hierarchy,
                                         bool force_flattening) {
  // Here the restriction is on: variables, functions and assignments outside the hierarchy's
  // variable set are dropped, as are defines that depend on any such variable.
  write_complete({env, out, st, layer_names, fsm_name, hierarchy, force_flattening, true, nullptr},
                 false);
}

void Compile_write_obfuscated_flat_model(PellumEnv *env, std::FILE *out, SymbTable *st,
                                         const SymbTableClassNames *layer_names,
                                         const char *fsm_name, FlatHierarchy *hierarchy,
                                         bool print_map, bool force_flattening,
                                         NodeAnonymizerBase *anonymizer) {
  // The anonymizer decides whether names are mapped at all. With a null one the output is the
  // plain model, and print_map has no effect.
  write_complete(
      {env, out, st, layer_names, fsm_name, hierarchy, force_flattening, false, anonymizer},
      print_map);
}

// Writes header, declarations and constraints but no properties. It creates no tables for shared
// subexpressions, so there are no introduced defines to append at the end.
void Compile_write_flat_fsm(PellumEnv *env, std::FILE *out, SymbTable *st,
                            const SymbTableClassNames *layer_names, const char *fsm_name,
                            FlatHierarchy *hierarchy, bool force_flattening) {
  WriterContext ctx;
  writer_context_init(&ctx, env, st, out);
  ctx.layer_names = layer_names;
  ctx.fsm_name = fsm_name;
  ctx.hierarchy = hierarchy;
  ctx.force_flatten = force_flattening;
  write_flat_body(&ctx);
  writer_context_deinit(&ctx);
}

// Prints neither a header nor a layer section, so the layer names and the machine name stay unset
// in the context.
void Compile_write_flat_specs(PellumEnv *env, std::FILE *out, SymbTable *st,
                              FlatHierarchy *hierarchy, bool force_flattening) {
  WriterContext ctx;
  writer_context_init(&ctx, env, st, out);
  ctx.hierarchy = hierarchy;
  ctx.force_flatten = force_flattening;
  write_specs(&ctx);
  writer_context_deinit(&ctx);
}

// Prints nested array bodies by recursion, one pair of brackets per level: a body of two rows
// comes out as "[ [ 1, 2 ], [ 3, 4 ] ]". Anything that is not an ARRAY_DEF, a null body included,
// goes to the expression printer.
void Compile_print_array_define(PellumEnv *env, std::FILE *out, Node *body) {
  if (body != nullptr && node_get_type(body) == ARRAY_DEF) {
    std::fprintf(out, "[ ");
    for (Node *l = node_get_left(body); l != nullptr; l = cdr(l)) {
      Compile_print_array_define(env, out, car(l));
      if (cdr(l) != nullptr)
        std::fprintf(out, ", ");
    }
    std::fprintf(out, " ]");
    return;
  }
  MasterPrinter_node_to_file(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), out, body);
}
