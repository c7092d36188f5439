// The boolean model writer: declarations of the boolean variables (scalar
// variables written as definitions of their encodings), the boolean FSM's
// constraints, and the specifications booleanized with a temporary
// determinization layer whose fresh variables are declared at the end.
#include <unordered_set>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/bool/compileBool.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/writers/compileDag.h"
#include "checker/core/compile/writers/compileWrite.h"
#include "checker/core/compile/writers/writersInt.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/node/NodeMgr.h"

namespace {

const char *input_file_name(PellumEnv *env) {
  const char *name = get_input_file(env);
  return name != nullptr ? name : "stdin";
}

BoolEnc *fsm_bool_enc(SexpFsm *fsm) {
  return BoolSexpFsm_get_bool_enc(static_cast<BoolSexpFsm *>(fsm));
}

template <class F> void for_each_layer(NodeSeq *layers, F &&fn) {
  for (NodeSeqIter it = NodeSeq_get_first_iter(layers); !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it)) {
    fn(reinterpret_cast<SymbLayer *>(NodeSeq_get_elem_at(layers, it)));
  }
}

struct BoolSection {
  WriterContext *ctx;
  BoolEnc *bool_enc;
  // Variables already declared (so that the determinization section only
  // adds the ones booleanization created afterwards).
  std::unordered_set<Node *> *written;
};

// The boolean variable section of one layer for one category.
void write_bool_var_section(const BoolSection &s, SymbLayer *layer, unsigned category,
                            const char *keyword, bool skip_written) {
  WriterContext *ctx = s.ctx;
  enum { NONE, VARIABLE, DEFINITION } previous = NONE;
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(layer, &iter, category); !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    Node *var = SymbLayer_iter_get_symbol(layer, &iter);
    if (skip_written && s.written->count(var) != 0)
      continue;
    if (s.written != nullptr)
      s.written->insert(var);
    SymbType *type = SymbTable_get_var_type(ctx->st, var);
    if (SymbType_is_boolean(type)) {
      if (previous != VARIABLE)
        std::fprintf(ctx->out, "%s", keyword);
      previous = VARIABLE;
      writer_print(ctx, var);
      std::fprintf(ctx->out, " : ");
      writer_print_type(ctx, type);
      std::fprintf(ctx->out, ";\n");
      continue;
    }
    if (get_backward_compatibility(ctx->env))
      continue;
    if (previous != DEFINITION)
      std::fprintf(ctx->out, "DEFINE\n");
    previous = DEFINITION;
    // A word's encoding is an unsigned concatenation of its bits: a signed
    // word is read back through a cast, so that its comparisons, divisions
    // and extensions keep their sign.
    const bool is_signed = SymbType_is_signed_word(type);
    writer_print(ctx, var);
    std::fprintf(ctx->out, is_signed ? " := signed(" : " := ");
    writer_print(ctx, BoolEnc_get_var_encoding(s.bool_enc, var));
    std::fprintf(ctx->out, is_signed ? ");\n" : ";\n");
  }
  std::fprintf(ctx->out, "\n");
}

// The header and the boolean variable sections of the layers.
void write_bool_header_and_vars(WriterContext *ctx, const BoolSection &s) {
  std::fprintf(ctx->out,
               "-- Flattened Boolean FSM model  generated from %s\n-- Dumped layers are: ",
               input_file_name(ctx->env));
  for_each_layer(ctx->layers, [&](SymbLayer *layer) {
    std::fprintf(ctx->out, "%s ", SymbLayer_get_name(layer));
  });
  std::fprintf(ctx->out, "\n\n");
  std::fprintf(ctx->out, "%s\n", ctx->fsm_name);
  struct Kind {
    const char *comment;
    unsigned category;
    const char *keyword;
    int (*count)(const SymbLayer *);
  };
  const Kind kinds[] = {{"-- Input variables from layer '%s'\n", STT_INPUT_VAR, "IVAR\n",
                         SymbLayer_get_input_vars_num},
                        {"-- State variables from layer '%s'\n", STT_STATE_VAR, "VAR\n",
                         SymbLayer_get_state_vars_num},
                        {"-- Frozen variables from layer '%s'\n", STT_FROZEN_VAR, "FROZENVAR\n",
                         SymbLayer_get_frozen_vars_num}};
  for_each_layer(ctx->layers, [&](SymbLayer *layer) {
    for (const Kind &kind : kinds) {
      std::fprintf(ctx->out, kind.comment, SymbLayer_get_name(layer));
      if (kind.count(layer) > 0)
        write_bool_var_section(s, layer, kind.category, kind.keyword, false);
    }
  });
}

// Header, declarations, constants and constraints (steps shared by the
// complete model and the FSM-only writer).
void write_bool_body(WriterContext *ctx, const BoolSection &s) {
  write_bool_header_and_vars(ctx, s);
  if (!get_backward_compatibility(ctx->env)) {
    writer_write_constants(ctx);
    std::fprintf(ctx->out, "\n");
  }
  SexpFsm *fsm = ctx->bool_fsm;
  writer_write_constraints(ctx, SexpFsm_get_init(fsm), SexpFsm_get_invar(fsm),
                           SexpFsm_get_trans(fsm), SexpFsm_get_justice(fsm),
                           SexpFsm_get_compassion(fsm), true);
}

Node *booleanize_property(WriterContext *ctx, Node *prop) {
  return Compile_expr_to_bexpr_with_det_layer(ctx->enc, ctx->det_layer, node_get_left(prop));
}

// A boolean variable of the written model: a state variable when
// `want_state`, an input variable otherwise; those of the dumped layers
// when the write has them, else any of the symbol table outside the
// determinization layer. Null when there is none.
Node *written_bool_var(WriterContext *ctx, bool want_state) {
  const unsigned category = want_state ? STT_STATE_VAR : STT_INPUT_VAR;
  Node *found = nullptr;
  auto consider = [&](Node *var) {
    if (found == nullptr && SymbType_is_boolean(SymbTable_get_var_type(ctx->st, var)) &&
        (ctx->det_layer == nullptr || !SymbLayer_is_symbol_in_layer(ctx->det_layer, var)))
      found = var;
  };
  if (ctx->layers != nullptr) {
    for_each_layer(ctx->layers, [&](SymbLayer *layer) {
      SymbLayerIter iter;
      for (SymbLayer_gen_iter(layer, &iter, category); !SymbLayer_iter_is_end(layer, &iter);
           SymbLayer_iter_next(layer, &iter))
        consider(SymbLayer_iter_get_symbol(layer, &iter));
    });
    return found;
  }
  SymbTableIter iter;
  for (SymbTable_gen_iter(ctx->st, &iter, category); !SymbTable_iter_is_end(ctx->st, &iter);
       SymbTable_iter_next(ctx->st, &iter))
    consider(SymbTable_iter_get_symbol(ctx->st, &iter));
  return found;
}

// An invariant that reads next() or inputs holds on the transitions from
// the reachable states, a state invariant on the states themselves: the two
// differ in states without successors. Booleanization folds what the
// encoding makes constant (next(x) > 6 over the range ..6), so the written
// copy may read neither any more; it then gets the disjunct
// next(v) & !next(v) (or v & !v over an input v), false everywhere, which
// keeps it a transition invariant when the model is read back.
Node *booleanize_invariant(WriterContext *ctx, Node *prop) {
  Node *written = booleanize_property(ctx, prop);
  ExprMgr *exprs = PellumEnv_get<ExprMgr>(ctx->env, ENV_EXPR_MANAGER);
  Node *original = node_get_left(prop);
  Node *context = nullptr;
  if (original != nullptr && node_get_type(original) == CONTEXT) {
    context = node_get_left(original);
    original = node_get_right(original);
  }
  if (!Expr_depends_on_inputs_or_next(exprs, ctx->st, original, context) ||
      Expr_depends_on_inputs_or_next(exprs, ctx->st, written, nullptr))
    return written;
  Node *keeper = nullptr;
  if (Node *var = written_bool_var(ctx, true); var != nullptr) {
    Node *step = NodeMgr_find_node(ctx->nodes, NEXT, var, nullptr);
    keeper = NodeMgr_find_node(ctx->nodes, AND, step, NodeMgr_find_node(ctx->nodes, NOT, step, nullptr));
  } else if (Node *input = written_bool_var(ctx, false); input != nullptr) {
    keeper = NodeMgr_find_node(ctx->nodes, AND, input, NodeMgr_find_node(ctx->nodes, NOT, input, nullptr));
  }
  return keeper == nullptr ? written : NodeMgr_find_node(ctx->nodes, OR, written, keeper);
}

Node *booleanize_spec(WriterContext *ctx, Node *prop, bool invariant) {
  return invariant ? booleanize_invariant(ctx, prop) : booleanize_property(ctx, prop);
}

void write_bool_spec_list(WriterContext *ctx, Node *list, const char *keyword, bool invariants) {
  bool any = false;
  writer_for_each_property(list, [&](Node *prop) {
    any = true;
    std::fprintf(ctx->out, "\n%s", keyword);
    if (Node *name = node_get_right(prop); name != nullptr) {
      std::fprintf(ctx->out, "NAME ");
      writer_print(ctx, name);
      std::fprintf(ctx->out, " := ");
    }
    writer_print(ctx, writer_daggify(ctx, booleanize_spec(ctx, prop, invariants)));
    std::fprintf(ctx->out, "\n");
  });
  if (any)
    std::fprintf(ctx->out, "\n");
}

// Steps of the specifications: the four lists, the PSL block and the
// determinization variables created by their booleanization.
void write_bool_specs(WriterContext *ctx, FlatHierarchy *fh, const BoolSection &s) {
  write_bool_spec_list(ctx, FlatHierarchy_get_ctlspec(fh), "CTLSPEC\n", false);
  write_bool_spec_list(ctx, FlatHierarchy_get_compute(fh), "COMPUTE\n", false);
  write_bool_spec_list(ctx, FlatHierarchy_get_ltlspec(fh), "LTLSPEC\n", false);
  write_bool_spec_list(ctx, FlatHierarchy_get_invarspec(fh), "INVARSPEC\n", true);
  writer_write_psl_block(ctx, FlatHierarchy_get_pslspec(fh), true);
  SymbLayer *det = ctx->det_layer;
  int pending = 0;
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(det, &iter, STT_VAR); !SymbLayer_iter_is_end(det, &iter);
       SymbLayer_iter_next(det, &iter)) {
    if (s.written->count(SymbLayer_iter_get_symbol(det, &iter)) == 0)
      ++pending;
  }
  if (pending == 0)
    return;
  std::fprintf(ctx->out, "-- Determinization variables of specifications:\n");
  write_bool_var_section(s, det, STT_INPUT_VAR, "IVAR\n", true);
  if (SymbLayer_get_state_vars_num(det) > 0)
    write_bool_var_section(s, det, STT_STATE_VAR, "VAR\n", true);
  if (SymbLayer_get_frozen_vars_num(det) > 0)
    write_bool_var_section(s, det, STT_FROZEN_VAR, "FROZENVAR\n", true);
}

void collect_bool_info(WriterContext *ctx, FlatHierarchy *fh) {
  if (ctx->dag_info == nullptr)
    return;
  SexpFsm *fsm = ctx->bool_fsm;
  for (Node *e : {SexpFsm_get_init(fsm), SexpFsm_get_invar(fsm), SexpFsm_get_trans(fsm),
                  SexpFsm_get_justice(fsm), SexpFsm_get_compassion(fsm)}) {
    Compile_dag_collect_info(ctx->env, writer_expand_defines(ctx, e), ctx->dag_info);
  }
  Node *invariants = FlatHierarchy_get_invarspec(fh);
  for (Node *list : {FlatHierarchy_get_ctlspec(fh), FlatHierarchy_get_compute(fh),
                     FlatHierarchy_get_ltlspec(fh), invariants}) {
    writer_for_each_property(list, [&](Node *prop) {
      Compile_dag_collect_info(ctx->env, booleanize_spec(ctx, prop, list == invariants),
                               ctx->dag_info);
    });
  }
}

} // namespace

void writer_context_init_bool(WriterContext *ctx, PellumEnv *env, SymbTable *st, std::FILE *out,
                              BddEnc *enc, NodeSeq *layers, const char *fsm_name,
                              SexpFsm *bool_fsm) {
  writer_context_init(ctx, env, st, out);
  ctx->enc = enc;
  ctx->layers = layers;
  ctx->fsm_name = fsm_name;
  ctx->bool_fsm = bool_fsm;
}

SymbLayer *writer_open_det_layer(WriterContext *ctx) {
  ctx->det_layer = SymbTable_create_layer(ctx->st, nullptr, SYMB_LAYER_POS_DEFAULT);
  if (ctx->layers != nullptr)
    NodeSeq_append(ctx->layers, reinterpret_cast<Node *>(ctx->det_layer));
  return ctx->det_layer;
}

void writer_write_bool_header_and_vars(WriterContext *ctx, BoolEnc *bool_enc,
                                       std::unordered_set<Node *> *written) {
  write_bool_header_and_vars(ctx, {ctx, bool_enc, written});
}

void writer_write_bool_spec_sections(WriterContext *ctx, FlatHierarchy *fh, BoolEnc *det_enc,
                                     std::unordered_set<Node *> *written) {
  write_bool_specs(ctx, fh, {ctx, det_enc, written});
}

void Compile_write_flat_boolean_model(PellumEnv *env, std::FILE *out, BddEnc *enc, NodeSeq *layers,
                                      const char *fsm_name, SexpFsm *bool_fsm,
                                      bool force_flattening) {
  SymbTable *st = BaseEnc_get_symb_table(enc);
  WriterContext ctx;
  writer_context_init_bool(&ctx, env, st, out, enc, layers, fsm_name, bool_fsm);
  ctx.force_flatten = force_flattening;
  const WriterTempLayer temp{st, writer_open_det_layer(&ctx)};
  FlatHierarchy *fh = SexpFsm_get_hierarchy(bool_fsm);
  ctx.hierarchy = fh;
  std::unordered_set<Node *> written;
  const BoolSection layer_section{&ctx, fsm_bool_enc(bool_fsm), &written};
  const BoolSection det_section{&ctx, BoolEncClient_get_bool_enc(enc), &written};
  writer_create_dag_tables(&ctx);
  collect_bool_info(&ctx, fh);
  write_bool_body(&ctx, layer_section);
  write_bool_specs(&ctx, fh, det_section);
  writer_write_dag_tail(&ctx);
  writer_context_deinit(&ctx);
}

void Compile_write_flat_boolean_fsm(PellumEnv *env, std::FILE *out, SymbTable *st, NodeSeq *layers,
                                    const char *fsm_name, SexpFsm *bool_fsm,
                                    bool force_flattening) {
  WriterContext ctx;
  writer_context_init_bool(&ctx, env, st, out, nullptr, layers, fsm_name, bool_fsm);
  ctx.force_flatten = force_flattening;
  ctx.hierarchy = SexpFsm_get_hierarchy(bool_fsm);
  std::unordered_set<Node *> written;
  write_bool_body(&ctx, {&ctx, fsm_bool_enc(bool_fsm), &written});
  writer_context_deinit(&ctx);
}

void Compile_write_boolean_specs(PellumEnv *env, std::FILE *out, BddEnc *enc,
                                 FlatHierarchy *hierarchy) {
  SymbTable *st = BaseEnc_get_symb_table(enc);
  WriterContext ctx;
  writer_context_init(&ctx, env, st, out);
  ctx.enc = enc;
  ctx.hierarchy = hierarchy;
  const WriterTempLayer temp{st, writer_open_det_layer(&ctx)};
  std::unordered_set<Node *> written;
  write_bool_specs(&ctx, hierarchy, {&ctx, BoolEncClient_get_bool_enc(enc), &written});
}
