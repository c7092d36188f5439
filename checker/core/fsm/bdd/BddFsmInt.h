// Helpers shared by the files of the BDD FSM.
#pragma once

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/fsm/bdd/BddFsm.h"

class ErrorMgr;
class Logger;
class OptsHandler;
class StreamMgr;

namespace bdd_fsm {

inline PellumEnv* env(const BddFsm* fsm) { return DDMgr_get_environment(fsm->dd); }
ErrorMgr* errors(const BddFsm* fsm);
Logger* logger(const BddFsm* fsm);
OptsHandler* options(const BddFsm* fsm);
StreamMgr* streams(const BddFsm* fsm);
bool verbose_above(const BddFsm* fsm, int level);

}  // namespace bdd_fsm
