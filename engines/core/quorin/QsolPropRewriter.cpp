// The SMT property rewriter (see QsolPropRewriter.h).
#include "engines/core/quorin/QsolPropRewriter.h"

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/prop/Prop.h"
#include "engines/core/quorin/enc/QsolEnc.h"

namespace {

// Keeps the monitor variables of a rewritten property in step with the SMT encoder and an optional
// second encoding. The base class rewrites first and may create a layer; that layer is then
// committed where it is missing, and finalize takes it out again before the base class cleans up.
// Both helpers accept a null encoding and test for the layer first, so neither commits twice nor
// removes what is absent.
void commit_if_missing(BaseEnc* enc, const char* name) {
  if (enc != nullptr && !BaseEnc_layer_occurs(enc, name)) BaseEnc_commit_layer(enc, name);
}

void remove_if_present(BaseEnc* enc, const char* name) {
  if (enc != nullptr && BaseEnc_layer_occurs(enc, name)) BaseEnc_remove_layer(enc, name);
}

}  // namespace

QsolPropRewriter::QsolPropRewriter(PellumEnv* env, Prop* prop_, int method_, int kind_, QsolEnc* enc_,
                                   BaseEnc* second)
    : Prop_Rewriter(env, prop_, method_, kind_, FSM_TYPE_SEXP, QsolEnc_get_base_enc(enc_), nullptr),
      qsol_enc_(enc_),
      second_(second) {}

Prop* QsolPropRewriter::rewrite() {
  Prop* rewritten = Prop_Rewriter::rewrite();
  // The base commits a layer it made to the boolean and base encodings; the
  // monitors must exist in the solver too.
  if (layer != nullptr && BaseEnc_layer_occurs(enc, SymbLayer_get_name(layer))) {
    const char* name = SymbLayer_get_name(layer);
    commit_if_missing(qsol_enc_, name);
    commit_if_missing(second_, name);
  }
  return rewritten;
}

// The layer's name is read and the layer removed here first, because the base finalize ends the
// life of the rewriter's own data.
void QsolPropRewriter::finalize(void* arg) {
  if (layer != nullptr) {
    const char* name = SymbLayer_get_name(layer);
    remove_if_present(qsol_enc_, name);
    remove_if_present(second_, name);
  }
  Prop_Rewriter::finalize(arg);
}

QsolPropRewriter* QsolPropRewriter_create(PellumEnv* env, Prop* prop, int method, int kind, QsolEnc* enc,
                                          BaseEnc* second) {
  return new QsolPropRewriter(env, prop, method, kind, enc, second);
}

void QsolPropRewriter_destroy(QsolPropRewriter* self) { Prop_Rewriter_destroy(self); }
