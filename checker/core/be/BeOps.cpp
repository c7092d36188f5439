// The BE operations: connectives, shifts and substitutions, inlining,
// printers, CNF conversion and the literal conversions between BE and CNF
// numbering, all thin layers over the circuit package.
#include <climits>
#include <cstdint>

#include "checker/core/be/BeCnfRecord.h"
#include "checker/core/be/be.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/rbc/rbc.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/Logger.h"

namespace {

// Translates each BE call into a call on the circuit manager behind the BeMgr: arguments are
// converted to circuits, the circuit package does the work, and the result is converted back.
// Conversion to CNF collects clauses and variables in a fresh BeCnf that the caller must destroy.
// Two numberings meet here. A BE literal is a variable index plus 1 with a sign, while CNF
// variables are numbered by the circuit manager, so going between them needs its mapping.
RbcManager* rbcm(BeMgr* m) { return BeMgr_get_rbc_manager(m); }
Rbc* rbc(BeMgr* m, be_ptr f) { return BeMgr_be_to_rbc(m, f); }
be_ptr be(BeMgr* m, Rbc* f) { return BeMgr_rbc_to_be(m, f); }

// Lists hold pointer-sized elements, so literals are stored as integers cast through intptr_t, and
// a negative literal comes back from ptr_to_int with its sign.
void* int_to_ptr(long i) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(i)); }
int ptr_to_int(const void* p) { return static_cast<int>(reinterpret_cast<std::intptr_t>(p)); }
int abs_int(int x) { return x < 0 ? -x : x; }

}  // namespace

be_ptr Be_true(BeMgr* self) { return be(self, RbcManager_get_true(rbcm(self))); }
be_ptr Be_false(BeMgr* self) { return be(self, RbcManager_get_false(rbcm(self))); }
// Constants are recognised by comparing handles, which relies on the manager giving the same
// handle for true each time. No logical equivalence is tested.
bool Be_is_true(BeMgr* self, be_ptr arg) { return arg == Be_true(self); }
bool Be_is_false(BeMgr* self, be_ptr arg) { return arg == Be_false(self); }
bool Be_is_constant(BeMgr* self, be_ptr arg) { return Be_is_true(self, arg) || Be_is_false(self, arg); }

be_ptr Be_not(BeMgr* self, be_ptr arg) { return be(self, RbcManager_make_not(rbcm(self), rbc(self, arg))); }
be_ptr Be_and(BeMgr* self, be_ptr a, be_ptr b) {
  return be(self, RbcManager_make_and(rbcm(self), rbc(self, a), rbc(self, b), 0));
}
be_ptr Be_or(BeMgr* self, be_ptr a, be_ptr b) {
  return be(self, RbcManager_make_or(rbcm(self), rbc(self, a), rbc(self, b), 0));
}
be_ptr Be_xor(BeMgr* self, be_ptr a, be_ptr b) {
  return be(self, RbcManager_make_xor(rbcm(self), rbc(self, a), rbc(self, b), 0));
}
// Built as (not a) or b, so an implication reaches the circuit package as a disjunction.
be_ptr Be_implies(BeMgr* self, be_ptr a, be_ptr b) { return Be_or(self, Be_not(self, a), b); }
be_ptr Be_iff(BeMgr* self, be_ptr a, be_ptr b) {
  return be(self, RbcManager_make_iff(rbcm(self), rbc(self, a), rbc(self, b), 0));
}
be_ptr Be_ite(BeMgr* self, be_ptr c, be_ptr t, be_ptr e) {
  return be(self, RbcManager_make_ite(rbcm(self), rbc(self, c), rbc(self, t), rbc(self, e), 0));
}

be_ptr Be_logical_shift_vars(BeMgr* self, be_ptr f, int shift, const int* log2phy, const int* phy2log) {
  // A constant has no variables to move, so it is returned as it is. Substitution and inlining
  // take the same short cut.
  if (Be_is_constant(self, f)) return f;
  return be(self, RbcManager_logical_shift(rbcm(self), rbc(self, f), shift, log2phy, phy2log));
}

be_ptr Be_logical_subst_vars(BeMgr* self, be_ptr f, const int* subst, const int* log2phy, const int* phy2log) {
  if (Be_is_constant(self, f)) return f;
  return be(self, RbcManager_logical_subst(rbcm(self), rbc(self, f), subst, log2phy, phy2log));
}

be_ptr Be_inline(BeMgr* self, be_ptr f, bool keepConstraints) {
  if (Be_is_constant(self, f)) return f;
  InlineResult* r = RbcManager_inline(rbcm(self), rbc(self, f));
  // With keepConstraints the result also carries the constraints found by the inlining, otherwise
  // it is the inlined formula alone. The handle is fetched before r is destroyed and used
  // afterwards.
  Rbc* out = keepConstraints ? InlineResult_get_inlined_and_constraints(r) : InlineResult_get_inlined(r);
  InlineResult_destroy(r);
  return be(self, out);
}

be_ptr Be_apply_inlining(BeMgr* self, be_ptr f, bool keepConstraints) { return Be_inline(self, f, keepConstraints); }

void Be_dump_davinci(BeMgr* self, be_ptr f, std::FILE* out) { RbcManager_output_davinci(rbcm(self), rbc(self, f), out); }
void Be_dump_gdl(BeMgr* self, be_ptr f, std::FILE* out) { RbcManager_output_gdl(rbcm(self), rbc(self, f), out); }
void Be_dump_sexpr(BeMgr* self, be_ptr f, std::FILE* out) { RbcManager_output_sexpr(rbcm(self), rbc(self, f), out); }
void Be_output_davinci(BeMgr* self, be_ptr f, std::FILE* out) { Be_dump_davinci(self, f, out); }
void Be_output_gdl(BeMgr* self, be_ptr f, std::FILE* out) { Be_dump_gdl(self, f, out); }
void Be_print_sexpr(BeMgr* self, be_ptr f, std::FILE* out) { Be_dump_sexpr(self, f, out); }

// ---------------------------------------------------------------------------
// CNF

BeCnf* Be_convert_to_cnf(BeMgr* self, be_ptr f, int polarity) {
  PellumEnv* env = BeMgr_get_environment(self);
  Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  if (opt_verbose_level_above(env, 0)) Logger_log(logger, "\nConverting the BE problem into CNF problem...\n");
  BeCnf* cnf = BeCnf_create(f);
  int literal = 0;
  // The conversion fills the record's own two lists, writes the literal of the whole formula
  // through the last argument and returns the highest CNF variable.
  const int maxVar =
      Rbc_Convert2Cnf(rbcm(self), rbc(self, f), polarity, cnf->clauses, cnf->vars, &literal);
  // This shortens clauses but removes none, so the clause count logged below is still that of the
  // conversion.
  BeCnf_remove_duplicate_literals(cnf);
  BeCnf_set_max_var_index(cnf, maxVar);
  if (opt_verbose_level_above(env, 1)) {
    Logger_log(logger, " Conversion returned maximum variable index = %d\n", maxVar);
    Logger_log(logger, " Length of list of clauses = %u\n", static_cast<unsigned>(BeCnf_get_clauses_num(cnf)));
    Logger_log(logger, " Length of list of variables = %u\n", static_cast<unsigned>(BeCnf_get_vars_num(cnf)));
  }
  BeCnf_set_formula_literal(cnf, literal);
  return cnf;
}

// A plain offset that does not consult the manager's CNF mapping: literals 4 and -4 both give
// index 3. The sign is lost, so a caller that needs it must ask for it separately.
int Be_cnf_literal_to_index(BeMgr*, int literal) { return abs_int(literal) - 1; }
// The offset of 1 keeps index 0 usable, since a literal 0 could not carry a sign.
int Be_index_to_literal(BeMgr*, int index) { return index + 1; }
bool Be_literal_is_positive(BeMgr*, int literal) { return literal > 0; }
bool Be_cnf_literal_is_positive(BeMgr*, int literal) { return literal > 0; }
int Be_literal_negate(BeMgr*, int literal) { return -literal; }
int Be_cnf_literal_negate(BeMgr*, int literal) { return -literal; }

int Be_index_to_cnf_var(BeMgr* self, int index) { return RbcManager_var_index_to_cnf_var(rbcm(self), index); }
int Be_var_index_to_cnf_var(BeMgr* self, int index) { return Be_index_to_cnf_var(self, index); }
unsigned long long Be_numbered_var_count(BeMgr* self) { return RbcManager_numbered_var_count(rbcm(self)); }
int Be_number_var_for_cnf(BeMgr* self, int index) { return RbcManager_number_var_for_cnf(rbcm(self), index); }
int Be_new_cnf_vars(BeMgr* self, int count) { return RbcManager_new_cnf_vars(rbcm(self), count); }

// The sign is set aside for the lookup and put back after it. If index 3 has CNF variable 9, BE
// literal 4 becomes 9 and -4 becomes -9.
int Be_be_literal_to_cnf_literal(BeMgr* self, int beLiteral) {
  const int v = Be_index_to_cnf_var(self, abs_int(beLiteral) - 1);
  return beLiteral > 0 ? v : -v;
}

int Be_cnf_literal_to_be_literal(BeMgr* self, int cnfLiteral) {
  const int index = RbcManager_cnf_var_to_var_index(rbcm(self), abs_int(cnfLiteral));
  // A negative index means that the CNF variable stands for no BE variable. The answer is then 0,
  // which is no valid literal, so callers must test for it. With index 3 mapped to CNF variable 9,
  // -9 gives -(3 + 1) = -4.
  if (index < 0) return 0;
  return cnfLiteral > 0 ? index + 1 : -(index + 1);
}

LinkedStack* Be_cnf_model_to_be_model(BeMgr* self, LinkedStack* cnfModel) {
  LinkedStack* out = LinkedStack_create();
  for (LinkedStackIter it = LinkedStack_first(cnfModel); !LinkedStackIter_is_end(it); it = LinkedStackIter_next(it)) {
    const int lit = Be_cnf_literal_to_be_literal(self, ptr_to_int(LinkedStackIter_element(it)));
    // Literals without a BE variable are dropped here, so the result can be shorter than the CNF
    // model. It is a new list for the caller to destroy, and cnfModel is only read.
    if (lit != 0) LinkedStack_push(out, int_to_ptr(lit));
  }
  return out;
}

void Be_cnf_forget_node_vars(BeMgr* self) { RbcManager_clear_cnf_cache(rbcm(self)); }
