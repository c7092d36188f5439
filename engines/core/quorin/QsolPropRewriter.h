// The property rewriter of the SMT engines: a property rewriter that builds
// only the scalar FSM of the rewritten property and commits the layer of its
// monitor variables to the SMT encoder (and to one more encoding when given),
// so that the monitors exist in the solver. Used like its base:
//
//   QsolPropRewriter* rw = QsolPropRewriter_create(env, prop, 1, 0, enc, nullptr);
//   Prop* p = Prop_Rewriter_rewrite(rw);        // owned by the rewriter
//   ... check p with the SMT encoder ...
//   Prop_Rewriter_update_original_property(rw);
//   QsolPropRewriter_destroy(rw);               // the monitor layer goes
#pragma once

#include "checker/core/prop/Prop_Rewriter.h"

class QsolEnc;
class BaseEnc;

class QsolPropRewriter : public Prop_Rewriter {
 public:
  QsolPropRewriter(PellumEnv* env, Prop* prop, int method, int kind, QsolEnc* enc, BaseEnc* second);
  void finalize(void* arg) override;
  Prop* rewrite() override;

 protected:
  ~QsolPropRewriter() override = default;

 private:
  QsolEnc* qsol_enc_;  // not owned
  BaseEnc* second_;    // not owned, may be null
};

QsolPropRewriter* QsolPropRewriter_create(PellumEnv* env, Prop* prop, int method, int kind, QsolEnc* enc,
                                          BaseEnc* second);
void QsolPropRewriter_destroy(QsolPropRewriter* self);
