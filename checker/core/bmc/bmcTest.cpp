// The self-test of the LTL tableau: each test appends to an SMV file an LTL
// specification "tableau -> formula" over the state variables (written
// p<index>) that must hold when the tableau is right.
#include "checker/core/bmc/bmcTest.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcTableau.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/Wff.h"

namespace {

// Takes a formula or draws a random one, then writes it out as SMV text for one bound k and loop
// l. Bmc_Test_test_tableau drives everything: random_wff builds the syntax tree, loop_formula
// states the loop as LTL, and output prints trees with the p<index> names that open_test_file
// declares. TestCtx carries the managers through these helpers. g_counter is the state shared
// between tests: it numbers the properties and decides whether a file is started afresh or
// extended, so it may only grow after a test has opened its files.
constexpr char kSource[] = "core/bmc/bmcTest";
// Zero means the next test truncates its output files and writes the module header again.
int g_counter = 0;

struct TestCtx {
  PellumEnv* env;
  BeEnc* enc;
  NodeMgr* nodes;
  ExprMgr* exprs;
  ErrorMgr* errors;
  int n;  // state variables

  // The offset counts from the first current-state variable and must lie in 0..n-1.
  Node* state_var(int offset) {
    const int first = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR);
    return BeEnc_index_to_name(enc, BeEnc_get_var_index_with_offset(enc, first, offset, BE_VAR_TYPE_CURR));
  }
  Node* node(int type, Node* a, Node* b = nullptr) { return NodeMgr_find_node(nodes, type, a, b); }
};

// floor(m * random / 2^31), random in 0 .. 2^31 - 1.
int draw(int m) { return static_cast<int>(static_cast<double>(m) * std::rand() / 2147483648.0); }

// Draws a random formula tree. Both limits drop by one per level and are handed whole to each
// operand, so conns bounds nesting just as depth does, not the total number of connectives. With
// both at 0 an operator can still appear, but its operands are then variables.
Node* random_wff(TestCtx& c, int depth, int conns, bool past) {
  // r lies in 1..n+15: 1..10 pick boolean and future operators, 11..15 past ones, and larger
  // values a variable. With n = 3, r = 17 gives the variable at offset 1. Without past operators,
  // 11..15 are drawn again.
  int r = draw(c.n + 15) + 1;
  while (!past && r >= 11 && r <= 15) r = draw(c.n + 15) + 1;
  if (depth < 0 || conns < 0) return c.state_var(draw(c.n));
  if (r > 15) return c.state_var(r - 16);
  --depth;
  --conns;
  auto binary = [&](int type) {
    // The right operand is drawn first in its own statement. C++ leaves the evaluation order of
    // call arguments open, so nesting both draws in one call could give different formulas for the
    // same random sequence.
    Node* right = random_wff(c, depth, conns, past);
    Node* left = random_wff(c, depth, conns, past);
    return c.node(type, left, right);
  };
  switch (r) {
    case 1: return Wff_make_not(c.nodes, random_wff(c, depth, conns, past));
    case 2: {
      Node* right = random_wff(c, depth, conns, past);
      return ExprMgr_or(c.exprs, random_wff(c, depth, conns, past), right);
    }
    case 3: {
      Node* right = random_wff(c, depth, conns, past);
      return ExprMgr_and(c.exprs, random_wff(c, depth, conns, past), right);
    }
    case 4: return binary(IMPLIES);
    case 5: return binary(IFF);
    case 6: return c.node(OP_NEXT, random_wff(c, depth, conns, past));
    case 7: return c.node(OP_FUTURE, random_wff(c, depth, conns, past));
    case 8: return c.node(OP_GLOBAL, random_wff(c, depth, conns, past));
    case 9: return binary(UNTIL);
    case 10: return binary(RELEASES);
    case 11: return c.node(OP_PREC, random_wff(c, depth, conns, past));
    case 12: return c.node(OP_ONCE, random_wff(c, depth, conns, past));
    case 13: return c.node(OP_HISTORICAL, random_wff(c, depth, conns, past));
    case 14: return binary(SINCE);
    default: return binary(TRIGGERED);
  }
}

Node* nested_next(TestCtx& c, Node* f, int times) {
  for (int i = 0; i < times; ++i) f = c.node(OP_NEXT, f);
  return f;
}

// Says in LTL that the path repeats from time l with period k - l. For k = 5 and l = 2 each
// variable p contributes p <-> XXXp, and the conjunction is wrapped as XX G(...). It needs a real
// loop time l below k, not the no-loop marker.
Node* loop_formula(TestCtx& c, int k, int l) {
  Node* conj = nullptr;
  for (int i = 0; i < c.n; ++i) {
    Node* v = c.state_var(i);
    Node* eq = c.node(IFF, v, nested_next(c, v, k - l));
    conj = conj == nullptr ? eq : c.node(AND, conj, eq);
  }
  // With no state variables the conjunction is empty, hence TRUE.
  if (conj == nullptr) conj = ExprMgr_true(c.exprs);
  return nested_next(c, c.node(OP_GLOBAL, conj), l);
}

// Prints the tree recursively. Binary operators are wrapped in parentheses and unary ones
// parenthesize their operand, so the reader's operator precedence cannot change the meaning. A
// null node prints nothing.
void output(TestCtx& c, std::FILE* out, Node* f) {
  if (f == nullptr) return;
  const int type = node_get_type(f);
  auto binary = [&](const char* op) {
    std::fputc('(', out);
    output(c, out, car(f));
    std::fputs(op, out);
    output(c, out, cdr(f));
    std::fputc(')', out);
  };
  auto unary = [&](const char* op) {
    std::fputs(op, out);
    std::fputc('(', out);
    output(c, out, car(f));
    std::fputc(')', out);
  };
  switch (type) {
    case FALSEEXP: std::fputs("FALSE", out); return;
    case TRUEEXP: std::fputs("TRUE", out); return;
    case IMPLIES: binary(" -> "); return;
    case IFF: binary(" <-> "); return;
    case OR: binary(" | "); return;
    case AND: binary(" & "); return;
    case SINCE: binary(" S "); return;
    case UNTIL: binary(" U "); return;
    case TRIGGERED: binary(" T "); return;
    case RELEASES: binary(" V "); return;
    case NOT: unary("!"); return;
    case OP_NEXT: unary("X"); return;
    case OP_PREC: unary("Y"); return;
    case OP_NOTPRECNOT: unary("Z"); return;
    case OP_GLOBAL: unary("G"); return;
    case OP_FUTURE: unary("F"); return;
    case OP_HISTORICAL: unary("H"); return;
    case OP_ONCE: unary("O"); return;
    case CASE: {  // (cond & then) | (!cond & else)
      Node* colon = car(f);
      std::fputs("((", out);
      output(c, out, car(colon));
      std::fputs(" & ", out);
      output(c, out, cdr(colon));
      std::fputs(") | (!(", out);
      output(c, out, car(colon));
      std::fputs(") & ", out);
      output(c, out, cdr(f));
      std::fputs("))", out);
      return;
    }
    default: break;
  }
  // Any node type not handled above is taken as a variable name and looked up in the encoding.
  be_ptr var = BeEnc_name_to_untimed(c.enc, f);
  if (var == nullptr) ErrorMgr_report_error(c.errors, "bmc_test_bexpr_output: given wff atom isn' in BE environ\n");
  std::fprintf(out, "p%d", BeEnc_var_to_index(c.enc, var));
}

std::FILE* open_test_file(TestCtx& c, const char* name) {
  // Mode "w" drops the results of an earlier run; later tests append below the single module
  // header.
  std::FILE* f = std::fopen(name, g_counter == 0 ? "w" : "a");
  if (f == nullptr) {
    ErrorMgr_report_error(c.errors, "Unable to open the file \"%s\" for writing.\n", name);
  }
  if (g_counter == 0) {
    std::fputs("MODULE main\nVAR\n", f);
    // Every state variable, by the index it is written with.
    for (int i = 0; i < c.n; ++i) {
      std::fprintf(f, "p%d: boolean;\n", BeEnc_var_to_index(c.enc, BeEnc_name_to_untimed(c.enc, c.state_var(i))));
    }
  }
  return f;
}

}  // namespace

void Bmc_Test_reset_counter() { g_counter = 0; }

// When a formula is given, kind and use_past have no effect, and the two limits only show up in
// the property header.
int Bmc_Test_test_tableau(PellumEnv* env, Node* formula, int kind, int max_depth, int max_conns, bool use_past,
                          bool compare, int k, int l) {
  auto* fsm = PellumEnv_get<BeFsm>(env, ENV_BE_FSM);
  TestCtx c{env, BeFsm_get_be_encoding(fsm), PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR),
            PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER), PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 0};
  // state_var and random_wff depend on this count, so it is set before any formula is built.
  c.n = BeEnc_get_state_vars_num(c.enc);
  Node* f = formula;
  if (f == nullptr) {
    if (c.n == 0) ErrorMgr_report_error(c.errors, "The model has no state variables to build formulas from.\n");
    auto R = [&] { return random_wff(c, max_depth, max_conns, use_past); };
    auto binary = [&](int type) {
      // The first draw becomes the right operand, as in random_wff.
      Node* r1 = R();
      Node* r2 = R();
      return c.node(type, r2, r1);
    };
    // Kinds 1 to 8 put their operator above operands that each get the full limits, so the result
    // can be one level deeper than kind 0 allows.
    switch (kind) {
      case 0: f = R(); break;
      case 1: f = c.node(OP_GLOBAL, R()); break;
      case 2: f = c.node(OP_FUTURE, R()); break;
      case 3: f = binary(UNTIL); break;
      case 4: f = binary(RELEASES); break;
      case 5: f = c.node(OP_HISTORICAL, R()); break;
      case 6: f = c.node(OP_ONCE, R()); break;
      case 7: f = binary(SINCE); break;
      case 8: f = binary(TRIGGERED); break;
      default: ErrorMgr_internal_error(c.errors, "%s: unexpected operator kind %d", kSource, kind);
    }
    // The tableau expects negation normal form, and random formulas can contain negations,
    // implications and equivalences anywhere. A given formula skips this because it must already
    // be in that form.
    f = Wff_to_nnf(env, f);
  }
  char loop_text[16];
  Bmc_Utils_ConvertLoopFromInteger(l, loop_text, sizeof(loop_text));
  const bool loop = !Bmc_Utils_IsNoLoopback(l);
  auto header = [&](std::FILE* out) {
    std::fprintf(out, "\n\n-- Property %d (k=%d, l=%s, max_depth=%d, max_conns=%d): \n", g_counter, k, loop_text,
                 max_depth, max_conns);
    std::fputs("LTLSPEC ", out);
  };
  if (!compare) {
    Node* A = Bmc_Conv_BeToBexpr(c.enc, Bmc_Tableau_for_test(c.enc, f, k, l));
    // The test tableau carries no loop condition, so it is added to the premise. Without it the
    // implication would also range over paths that do not repeat from l, where the formula may
    // fail.
    if (loop) A = c.node(AND, A, loop_formula(c, k, l));
    std::FILE* out = open_test_file(c, "Bmc_TestTableau.smv");
    header(out);
    ++g_counter;
    std::fputs("\n", out);
    output(c, out, c.node(IMPLIES, A, f));
    std::fputs("\n\n", out);
    std::fclose(out);
    return 0;
  }
  // Comparison writes the formula itself to two files instead of a tableau. Both are opened before
  // the counter moves, so both get the module header on the first test, and both carry the same
  // property number.
  std::FILE* bmc = open_test_file(c, "Bmc_TestTableau_BMC.smv");
  std::FILE* bdd = open_test_file(c, "Bmc_TestTableau_BDD.smv");
  header(bmc);
  header(bdd);
  ++g_counter;
  std::fputs("\n", bmc);
  std::fputs("\n", bdd);
  output(c, bmc, f);
  // Only this file needs the loop as a premise in the formula: it limits the specification to
  // paths with the (k, l) loop. In the other file k and l appear just in the header comment.
  output(c, bdd, loop ? c.node(IMPLIES, loop_formula(c, k, l), f) : f);
  std::fputs("\n\n", bmc);
  std::fputs("\n\n", bdd);
  std::fclose(bmc);
  std::fclose(bdd);
  return 0;
}
