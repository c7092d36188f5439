// Vantor's batch run: the base layer's sequence with Vantor's choices (no
// model is built under cone of influence; BMC progress goes straight to the
// error stream).
#include "app/VantorBatch.h"

#include "checker/core/cinit/Batch.h"
#include "checker/core/opt/opt.h"

void Vantor_batch_entry(PellumEnv* env) { Vantor_batch(env, opt_handler(env)); }

void Vantor_batch(PellumEnv* env, OptsHandler* /*opts*/) {
  const PellumCoreBatchStyle style{"Vantor", false, false};
  PellumCore_run_batch(env, style);
}
