// Helpers of the IC3 module's tests; see ic3_test_support.h.
#include "smt/ic3/tests/ic3_test_support.h"

#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/ProverFactory.h"

namespace qsol::ic3::test {

Handle::Handle() {
  qsol_config cfg = qsol_create_config();
  env = qsol_create_env(cfg);
  qsol_destroy_config(cfg);
  h = qsol_ic3_create(env);
}

Handle::~Handle() {
  qsol_ic3_destroy(h);
  qsol_destroy_env(env);
}

std::vector<std::vector<qsol_term>> groups_of(const qsol_term *w) {
  std::vector<std::vector<qsol_term>> out;
  std::size_t k = 0;
  while (!(QSOL_ERROR_TERM(w[k]) && QSOL_ERROR_TERM(w[k + 1]))) {
    std::vector<qsol_term> g;
    while (!QSOL_ERROR_TERM(w[k])) {
      g.push_back(w[k++]);
    }
    out.push_back(g);
    ++k;
  }
  return out;
}

bool witness_checks(qsol_ic3 h, int prop, bool holds,
                    const std::vector<std::vector<qsol_term>> &w) {
  Witness witness;
  for (auto &g : w) {
    Cube c;
    for (qsol_term t : g) {
      c.push_back(static_cast<Term *>(t.repr));
    }
    witness.push_back(c);
  }
  WitnessChecker checker(h->model, h->options);
  Term *p = h->model.property(prop).formula;
  return holds ? checker.check_invariant(witness, p) : checker.check_counterexample(witness, p);
}

void run_case(const Ic3Case &c, int mode) {
  Handle t;
  ASSERT_EQ(qsol_ic3_read_model_string(t.h, c.script), 0) << qsol_ic3_last_error(t.h);
  ASSERT_EQ(qsol_ic3_init(t.h, mode), 0) << qsol_ic3_last_error(t.h);
  int r = qsol_ic3_prove(t.h, 0);
  if (c.expect == Expect::Unknown) {
    EXPECT_EQ(r, -4) << qsol_ic3_last_error(t.h);
    return;
  }
  ASSERT_EQ(r, c.expect == Expect::Safe ? 0 : 1) << qsol_ic3_last_error(t.h);
  qsol_term *w = qsol_ic3_get_witness(t.h);
  ASSERT_NE(w, nullptr) << qsol_ic3_last_error(t.h);
  auto groups = groups_of(w);
  qsol_free(w);
  if (c.expect == Expect::Unsafe) {
    ASSERT_FALSE(groups.empty());
    if (c.cex_length > 0 && mode == 4) {
      EXPECT_EQ(static_cast<int>(groups.size()), c.cex_length);
    }
    EXPECT_GE(static_cast<int>(groups.size()), c.cex_length);
  }
  EXPECT_TRUE(witness_checks(t.h, 0, c.expect == Expect::Safe, groups));
}

} // namespace qsol::ic3::test
