// What the model writers of this folder share: the per-write context, the
// define expansion, the constraint and specification walks and the
// daggifier set-up.
#pragma once

#include <cstdio>
#include <functional>
#include <unordered_set>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/Node.h"
#include "checker/core/utils/assoc.h"

class FlatHierarchy;
class BddEnc;
class SexpFsm;
class NodeSeq;
class NodeAnonymizerBase;
class MasterPrinter;
class NodeMgr;
class SymbLayer;
class SymbType;

struct WriterContext {
  PellumEnv *env = nullptr;
  SymbTable *st = nullptr;
  std::FILE *out = nullptr;
  bool force_flatten = false;
  const char *fsm_name = nullptr;
  SymbLayer *det_layer = nullptr;
  const SymbTableClassNames *layer_names = nullptr;
  FlatHierarchy *hierarchy = nullptr;
  BddEnc *enc = nullptr;
  NodeAnonymizerBase *anonymizer = nullptr;
  SexpFsm *bool_fsm = nullptr;
  NodeSeq *layers = nullptr;
  hash_ptr dag_info = nullptr;
  hash_ptr dag_defines = nullptr;
  hash_ptr expand_memo = nullptr;
  // Restricted writer: only the symbols of the hierarchy's variable set.
  bool restricted = false;
  MasterPrinter *printer = nullptr;
  NodeMgr *nodes = nullptr;

  WriterContext() = default;
  WriterContext(const WriterContext &) = delete;
  WriterContext &operator=(const WriterContext &) = delete;
  // Frees the tables also when an error unwinds out of a write.
  ~WriterContext();
};

// Removes a temporary layer (the determinization layer) when the write ends,
// also when an error unwinds; a null layer is left alone.
struct WriterTempLayer {
  SymbTable *st;
  SymbLayer *layer;
  ~WriterTempLayer() {
    if (layer != nullptr)
      SymbTable_remove_layer(st, layer);
  }
};

// Fills env, st, out, printer, nodes; creates the expansion memo.
void writer_context_init(WriterContext *ctx, PellumEnv *env, SymbTable *st, std::FILE *out);
// A boolean model write: writer_context_init, then the encoder (may be
// null), the layers, the FSM name and the boolean FSM.
void writer_context_init_bool(WriterContext *ctx, PellumEnv *env, SymbTable *st, std::FILE *out,
                              BddEnc *enc, NodeSeq *layers, const char *fsm_name,
                              SexpFsm *bool_fsm);
// Creates the determinization layer in ctx->det_layer, appended to
// ctx->layers when there are layers; returns it (for a WriterTempLayer).
SymbLayer *writer_open_det_layer(WriterContext *ctx);
// Frees the expansion memo and the daggifier tables (records released).
void writer_context_deinit(WriterContext *ctx);
// Creates the daggifier tables when daggifier_enabled is true.
void writer_create_dag_tables(WriterContext *ctx);

void writer_print(WriterContext *ctx, Node *node);
void writer_print_type(WriterContext *ctx, SymbType *type);
// The node mapped through the anonymizer when there is one.
Node *writer_map(WriterContext *ctx, Node *node);

// Defines replaced by their bodies (identifiers resolved with no context).
Node *writer_expand_defines(WriterContext *ctx, Node *expr);
// The body flattened in context when forced or the context is not empty.
Node *writer_flatten(WriterContext *ctx, Node *body, Node *context);
Node *writer_daggify(WriterContext *ctx, Node *expr);
// A constraint part: CONTEXT flattened, defines expanded, daggified.
Node *writer_prepare_constraint(WriterContext *ctx, Node *part);
// Calls fn on every part of expr split along CONS and AND, left first.
void writer_for_each_conjunct(Node *expr, const std::function<void(Node *)> &fn);
// Calls fn on every property node of a specification list (a tree of CONS
// and AND nodes whose leaves are property nodes).
void writer_for_each_property(Node *list, const std::function<void(Node *)> &fn);
// The formula of a property node with its context (NULL when none).
void writer_property_formula(Node *prop, Node **formula, Node **context);

// INIT/INVAR/TRANS, the fairness list and COMPASSION of the given members.
void writer_write_constraints(WriterContext *ctx, Node *init, Node *invar, Node *trans,
                              Node *justice, Node *compassion, bool boolean_model);
// The PSL comment block; boolean selects the booleanization wording.
void writer_write_psl_block(WriterContext *ctx, Node *pslspec, bool boolean);
// The CONSTANTS section; true when something was written.
bool writer_write_constants(WriterContext *ctx);
// The introduced definitions and the statistics.
void writer_write_dag_tail(WriterContext *ctx);
class BoolEnc;
// Boolean model: the header and the boolean variable sections of the layers
// (ctx->layers); the variables written are added to written.
void writer_write_bool_header_and_vars(WriterContext *ctx, BoolEnc *bool_enc,
                                       std::unordered_set<Node *> *written);
// Boolean model: the booleanized specification sections of fh, the PSL
// block and the determinization variables not yet written.
void writer_write_bool_spec_sections(WriterContext *ctx, FlatHierarchy *fh, BoolEnc *det_enc,
                                     std::unordered_set<Node *> *written);
// The counting pass over constraints, assignments and define bodies of the
// flat hierarchy (specification lists are not counted).
void writer_collect_flat_info(WriterContext *ctx);
