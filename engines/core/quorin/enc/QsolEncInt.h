// Helpers shared by the files of the SMT encoder: the environment's services
// and the verbose-level tests.
#pragma once

#include <string>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/quorin/enc/QsolEnc.h"

class NodeMgr;
class SymbTable;

namespace qsol_enc {

inline constexpr char kSource[] = "core/quorin/enc/QsolEnc";

inline PellumEnv* penv(const QsolEnc* e) { return e->environment(); }
inline ErrorMgr* errors(PellumEnv* env) { return PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER); }
inline StreamMgr* streams(PellumEnv* env) { return PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER); }
inline Logger* logger(PellumEnv* env) { return PellumEnv_get<Logger>(env, ENV_LOGGER); }
inline MasterPrinter* printer(PellumEnv* env) { return PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER); }
inline ExprMgr* exprs(PellumEnv* env) { return PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER); }
inline NodeMgr* nodes(PellumEnv* env) { return PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR); }
inline std::FILE* err_file(PellumEnv* env) { return StreamMgr_get_error_stream(streams(env)); }
inline bool verbose_at_least(PellumEnv* env, int n) { return opt_verbose_level_at_least(env, n); }

// The expression printed with the expression printer, as a std::string.
std::string to_string(PellumEnv* env, Node* expr);

// The solver type a type node writes (Boolean, integer, real, word, word
// and integer arrays): the type of a constant array.
qsol_type qsol_enc_type_node_to_type(QsolEnc* self, Node* type);

}  // namespace qsol_enc
