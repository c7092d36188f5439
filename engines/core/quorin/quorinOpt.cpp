// Options of the SMT encoding, its built flag and the FSM theory check.
#include "engines/core/quorin/quorinOpt.h"

#include "checker/core/bmc/BmcPkg.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/Node.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"

namespace {

// The accessors below reach the option handler and the environment flag through these strings
// alone, so registration and every later read or write must go through the same constant.
constexpr char kNativeWords[] = "qsol_native_word_support";
constexpr char kDumpFormat[] = "qsol_dump_format";
constexpr char kInitialized[] = "__qsol_options_initialized__";
constexpr char kFracAsFloat[] = "qsol_dump_frac_as_float";
constexpr char kBuiltFlag[] = "env_qsol_is_built";

}  // namespace

void Qsol_init_opt(PellumEnv* env) {
  OptsHandler* o = opts_of(env);
  // The registration test comes first so that the marker's value is read only once the marker
  // exists. After the first call both tests hold, and the four registrations are skipped.
  if (!(OptsHandler_is_option_registered(o, kInitialized) && OptsHandler_get_bool_option_value(o, kInitialized))) {
    OptsHandler_register_bool_option(o, kNativeWords, true, true);
    // The codes 1 and 2 are the ones set_qsol_dump_format accepts, and the names are the strings
    // it passes on, so this table and that function have to change together.
    static const Opts_EnumRec formats[] = {{"quorin", 1}, {"smtlib", 2}};
    OptsHandler_register_enum_option(o, kDumpFormat, "quorin", formats, 2, true);
    // The marker is itself an option with default true, which is what makes a second call take the
    // other path.
    OptsHandler_register_bool_option(o, kInitialized, true, false);
    OptsHandler_register_bool_option(o, kFracAsFloat, false, true);
  }
  // This stands outside the guard, so it runs on every call, even when the options above were
  // registered before.
  Bmc_init_opt(env);
}

bool get_qsol_native_word_support(PellumEnv* env) {
  return OptsHandler_get_bool_option_value(opts_of(env), kNativeWords);
}
bool set_qsol_native_word_support(PellumEnv* env) {
  return OptsHandler_set_bool_option_value(opts_of(env), kNativeWords, true);
}
bool unset_qsol_native_word_support(PellumEnv* env) {
  return OptsHandler_set_bool_option_value(opts_of(env), kNativeWords, false);
}
bool get_qsol_dump_frac_as_float(PellumEnv* env) {
  return OptsHandler_get_bool_option_value(opts_of(env), kFracAsFloat);
}
bool set_qsol_dump_frac_as_float(PellumEnv* env) {
  return OptsHandler_set_bool_option_value(opts_of(env), kFracAsFloat, true);
}
bool unset_qsol_dump_frac_as_float(PellumEnv* env) {
  return OptsHandler_set_bool_option_value(opts_of(env), kFracAsFloat, false);
}
int get_qsol_dump_format(PellumEnv* env) { return OptsHandler_get_enum_option_value(opts_of(env), kDumpFormat); }

void set_qsol_dump_format(PellumEnv* env, int code) {
  // The option is read back as a code but set by name, hence the translation here. A code other
  // than 1 or 2 reaches the last branch before the option has been touched.
  if (code == 1) {
    OptsHandler_set_enum_option_value(opts_of(env), kDumpFormat, "quorin");
  } else if (code == 2) {
    OptsHandler_set_enum_option_value(opts_of(env), kDumpFormat, "smtlib");
  } else {
    PELLUM_INVALID_CODE("core/quorin/quorinOpt");
  }
}

void reset_qsol_dump_format(PellumEnv* env) { OptsHandler_reset_option_value(opts_of(env), kDumpFormat); }

int Qsol_check_model_built(PellumEnv* env, std::FILE* stream) {
  // Only the flag is consulted, not the encoder itself. Code that builds or drops the encoder must
  // therefore keep the flag in step through the two setters below.
  if (PellumEnv_get_flag(env, kBuiltFlag)) return 0;
  if (stream != nullptr) std::fprintf(stream, "SMT model not built. Use the 'go_qsol' command.\n");
  return 1;
}

void Qsol_set_model_not_built(PellumEnv* env) { PellumEnv_set_flag(env, kBuiltFlag, false); }
void Qsol_set_model_built(PellumEnv* env) { PellumEnv_set_flag(env, kBuiltFlag, true); }

const char* Fsm_theory_name(int code) {
  // Only single bits have a name: a combined mask such as 6 (2 and 4) gives null.
  switch (code) {
    case 1: return "Pure Boolean";
    case 2: return "Linear Integer Arithmetic (LIA)";
    case 4: return "Linear Real Arithmetic (LRA)";
    case 8: return "mixed Linear Integer Arithmetic (LIA) and Linear Real Arithmetic (LRA)";
    case 16: return "Bit Vector (BV)";
    case 32: return "Uninterpreted Function (UF)";
    case 64: return "Arrays (AR)";
    default: return nullptr;
  }
}

// Walks the type tags in use and stops at the first one that yields a nonzero result. With allowed
// = 3 (Boolean and LIA) and a real variable, neither bit 4 nor bit 8 is set, so the result is 4.
// When several types do not fit, the order of the set decides which is reported.
int Fsm_get_incompatible_theory(PellumEnv* env, SexpFsm* fsm, int allowed) {
  Set_t tags = SymbTable_get_used_type_tags(SexpFsm_get_symb_table(fsm));
  bool seen_int = false, seen_real = false;
  int result = 0;
  for (Set_Iterator_t it = Set_first_iter(tags); result == 0 && !Set_is_end_iter(it); it = Set_next_iter(it)) {
    switch (node_to_int(Set_get_member(tags, it))) {
      case SYMB_TYPE_BOOLEAN: case SYMB_TYPE_ENUM: case SYMB_TYPE_SET_BOOL: case SYMB_TYPE_SET_INT:
      case SYMB_TYPE_SET_SYMB: case SYMB_TYPE_SET_INT_SYMB:
        if ((allowed & 1) == 0) result = 1;
        break;
      case SYMB_TYPE_INTEGER:
        if ((allowed & 8) != 0 && seen_real) result = 8;
        else if ((allowed & (2 | 8)) == 0) result = 2;
        else seen_int = true;
        break;
      case SYMB_TYPE_REAL: case SYMB_TYPE_CONTINUOUS:
        if ((allowed & 8) != 0 && seen_int) result = 8;
        else if ((allowed & (4 | 8)) == 0) result = 4;
        else seen_real = true;
        break;
      case SYMB_TYPE_FUNCTION:
        if ((allowed & 32) == 0) result = 32;
        break;
      case SYMB_TYPE_SIGNED_WORD: case SYMB_TYPE_UNSIGNED_WORD:
        if ((allowed & 16) == 0) result = 16;
        break;
      case SYMB_TYPE_WORDARRAY: case SYMB_TYPE_INTARRAY:
        if ((allowed & 64) == 0) result = 64;
        break;
      // Unlike the two array kinds above, this tag gives 64 whatever the mask holds.
      case SYMB_TYPE_ARRAY:
        result = 64;
        break;
      default: {
        // The tag is copied out and the set released before the error call, because that call does
        // not return and the release after the loop is not reached.
        const int tag = node_to_int(Set_get_member(tags, it));
        Set_release(tags);
        ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "Unhandled type tag: %d\n", tag);
      }
    }
  }
  Set_release(tags);
  return result;
}

int Fsm_check_theory(PellumEnv* env, SexpFsm* fsm, int allowed) {
  // Each nonzero result is a single bit that Fsm_theory_name knows, so the name printed below is
  // not null.
  const int code = Fsm_get_incompatible_theory(env, fsm, allowed);
  if (code == 0) return 0;
  StreamMgr_print_error(PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER),
                        "FSM language is not compatible with expected types: found unexpected %s\n",
                        Fsm_theory_name(code));
  return 1;
}
