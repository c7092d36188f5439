// Boolean transition systems: circuits of the AIGER corpus converted to the
// module's transition systems get the verdicts of the IC3 library (and of
// the corpus' reference list), with witnesses that check. Skipped when the
// corpus next to the repository is absent.
#include "ic3lib/zorlic3.h"
#include "smt/ic3/tests/ic3_test_support.h"
#include "tests/support/AigerToVmt.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace
{

using qsol::ic3::test::Handle;

std::map<std::string, std::string> reference_verdicts()
{
    std::map<std::string, std::string> ref;
    std::ifstream in(std::string(QSOL_IC3_CIRCUITS) + "/ref.tsv");
    std::string file, verdict, rest;
    while (in >> file >> verdict && std::getline(in, rest)) {
        ref[file.substr(0, file.find('.'))] = verdict;
    }
    return ref;
}

// The IC3 library's verdict: 0 holds, 1 violated.
int library_verdict(aiger *a)
{
    zorlic3_handle *z = zorlic3_new();
    int r = zorlic3_load_aiger(z, a) == 0 ? zorlic3_prove(z, 0) : -1;
    zorlic3_free(z);
    return r;
}

class Ic3Circuits : public ::testing::TestWithParam<const char *>
{
};

TEST_P(Ic3Circuits, AgreeWithTheLibrary)
{
    auto ref = reference_verdicts();
    if (ref.empty()) {
        GTEST_SKIP() << "no circuit corpus at " << QSOL_IC3_CIRCUITS;
    }
    std::string name = GetParam();
    aiger *a = aiger_init();
    ASSERT_EQ(aiger_open_and_read_from_file(a, (std::string(QSOL_IC3_CIRCUITS) + "/" + name + ".aig").c_str()),
              nullptr);
    int expected = library_verdict(a);
    ASSERT_TRUE(expected == 0 || expected == 1);
    EXPECT_EQ(expected == 0 ? "true" : "false", ref[name]);
    for (int mode : {0}) {
        Handle t;
        std::string error;
        ASSERT_TRUE(aiger_to_ic3(a, t.env, t.h, error)) << error;
        ASSERT_EQ(qsol_ic3_init(t.h, mode), 0) << qsol_ic3_last_error(t.h);
        int r = qsol_ic3_prove(t.h, 0);
        ASSERT_EQ(r, expected) << name << " mode " << mode << ": " << qsol_ic3_last_error(t.h);
        qsol_term *w = qsol_ic3_get_witness(t.h);
        ASSERT_NE(w, nullptr) << qsol_ic3_last_error(t.h);
        auto groups = qsol::ic3::test::groups_of(w);
        qsol_free(w);
        EXPECT_TRUE(qsol::ic3::test::witness_checks(t.h, 0, r == 0, groups)) << name;
    }
    aiger_reset(a);
}

INSTANTIATE_TEST_SUITE_P(Corpus, Ic3Circuits, ::testing::Values("c731", "c736", "c689", "c727", "c627", "c741"));

} // namespace
