// Dynamic fault trees from the ordering analysis, FMEA tables (static,
// compact, dynamic), the fault-tree writers and the package's small helpers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "checker/core/node/NodePackage.h"
#include "safety/core/sa/fmea/Fmea.h"
#include "safety/core/sa/ft/FaultTreeWriters.h"
#include "safety/tests/sa/SaEnv.h"

namespace {

std::string read_file(const std::string& name) {
  std::ifstream in(name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The priority gates of a tree, each as the descriptions of its children.
void collect_pands(FaultTree* t, std::set<std::vector<std::string>>* out) {
  if (ft_get_type(t) == FT_PAND) {
    std::vector<std::string> seq;
    for (FaultTree* c : ft_get_children(t)->items) seq.push_back(ft_get_description(c));
    out->insert(seq);
  }
  if (ft_get_children(t) == nullptr) return;
  for (FaultTree* c : ft_get_children(t)->items) collect_pands(c, out);
}

// The valve (b) can fail only while the pump (a) still works: the event
// "both failed" is reached with the valve failing first or both at once,
// never with the pump first.
constexpr char kOrderModel[] =
    "MODULE main\nVAR a : boolean; b : boolean;\nASSIGN\n"
    "  init(a) := FALSE; next(a) := case a : TRUE; TRUE : {TRUE, FALSE}; esac;\n"
    "  init(b) := FALSE; next(b) := case b : TRUE; a : FALSE; TRUE : {TRUE, FALSE}; esac;\n"
    "DEFINE pump := a; valve := b;\n";

TEST(OrderingAnalysis, DynamicTreeKeepsOnlyTheFeasibleOrders) {
  int status = 1;
  {
  SaEnv s;
  ASSERT_TRUE(s.load_text(kOrderModel, SaEnv::task_text({{"pump", "a", 0.1}, {"valve", "b", 0.2}})));
  Prop* prop = Prop_create_from_string(s.env(), "a & b", Prop_Invar);
  Prop_set_environment_fsms(s.env(), prop);
  FaultTree* tree = nullptr;
  bdd_ptr f = nullptr;
  ASSERT_TRUE(s.guarded([&] {
    status = compute_fault_tree_bdd(s.env(), prop, false, false, true, true, false, true, -1, nullptr, "", &tree, &f);
  })) << s.err();
  bdd_free(s.dd(), f);
  Prop_destroy(prop);
  ASSERT_EQ(0, status);
  EXPECT_NE(std::string::npos, s.out().find("    b = TRUE  **before**  a = TRUE\n")) << s.out();
  EXPECT_NE(std::string::npos, s.out().find("    b = TRUE  **simult**  a = TRUE\n")) << s.out();
  std::set<std::vector<std::string>> pands;
  collect_pands(tree, &pands);
  const std::set<std::vector<std::string>> expected = {{"valve", "pump"}, {"pump", "valve"}};
  EXPECT_EQ(expected, pands) << "valve before pump, and both orders of the simultaneous failure";
  }

  // Without the constraint every order is possible: the static cut set stays.
  // (The task's monitors are per process: one environment at a time.)
  SaEnv free_env;
  ASSERT_TRUE(free_env.load({{"pump", "a", 0.1}, {"valve", "b", 0.2}}));
  Prop* p2 = Prop_create_from_string(free_env.env(), "a & b", Prop_Invar);
  Prop_set_environment_fsms(free_env.env(), p2);
  FaultTree* t2 = nullptr;
  ASSERT_TRUE(free_env.guarded([&] {
    status = compute_fault_tree_bdd(free_env.env(), p2, false, false, true, true, false, true, -1, nullptr, "", &t2,
                                    nullptr);
  }));
  Prop_destroy(p2);
  EXPECT_NE(std::string::npos, free_env.out().find("[No constraint on possible orderings]"));
  std::set<std::vector<std::string>> none;
  collect_pands(t2, &none);
  EXPECT_TRUE(none.empty());
}

const std::vector<SaFaultMode> kAbc = {{"fa", "a", 0.1}, {"fb", "b", 0.2}, {"fc", "c", 0.3}};

std::vector<std::string> rows_of(const std::string& out) {
  std::vector<std::string> rows;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) && line.find('\t') != std::string::npos) {
      rows.push_back(line);
    }
  }
  return rows;
}

TEST(FmeaTable, StaticCompactAndDynamic) {
  SaEnv s;
  ASSERT_TRUE(s.load(kAbc));
  // Effect "(a | (b & c))": order 1 finds {a}; order 2 {a,b}, {a,c}, {b,c}.
  EXPECT_EQ(0, s.run("compute_fmea_table -N 2 \"a | (b & c)\""));
  EXPECT_EQ((std::vector<std::string>{"1\t3-1\ta = TRUE\t(a | (b & c))", "2\t4-1\t(b = TRUE & c = TRUE)\t(a | (b & c))",
                                      "3\t5-1\t(a = TRUE & c = TRUE)\t(a | (b & c))",
                                      "4\t6-1\t(a = TRUE & b = TRUE)\t(a | (b & c))"}),
            rows_of(s.out()));
  // Compact: the rows of order 2 that only add to {a} are skipped.
  EXPECT_EQ(0, s.run("compute_fmea_table -c -N 2 \"a | (b & c)\""));
  EXPECT_EQ((std::vector<std::string>{"1\t3-1\ta = TRUE\t(a | (b & c))", "2\t4-1\t(b = TRUE & c = TRUE)\t(a | (b & c))"}),
            rows_of(s.out()));
  // Dynamic: both orders of b and c are examined.
  EXPECT_EQ(0, s.run("compute_fmea_table -d -N 2 \"b & c\""));
  const std::string out = s.out();
  EXPECT_NE(std::string::npos, out.find("DYNAMIC FMEA TABLE"));
  EXPECT_NE(std::string::npos, out.find("\tb = TRUE & c = TRUE\t(b & c)"));
  EXPECT_NE(std::string::npos, out.find("\tc = TRUE & b = TRUE\t(b & c)"));
  EXPECT_EQ(1, s.run("compute_fmea_table -c -d \"b\""));
  EXPECT_NE(std::string::npos, s.out().find("Error: options -d and -c are mutually incompatible\n"));
}

// A failure variable whose task gives TRUE as its nominal value (ok3) fails
// by turning FALSE: a configuration of order k has k variables away from
// their nominal values, the others at them. Taking FALSE as every
// variable's nominal value listed f1 and f2 alone (ok3 = FALSE beside
// them) and the configuration ok3 = TRUE as a failure.
TEST(FmeaTable, AConfigurationPutsItsVariablesAwayFromTheirNominalValues) {
  const std::string model =
      "MODULE main\nVAR f1 : boolean; f2 : boolean; ok3 : boolean;\nASSIGN\n"
      "  init(f1) := FALSE; next(f1) := case f1 : TRUE; TRUE : {TRUE, FALSE}; esac;\n"
      "  init(f2) := FALSE; next(f2) := case f2 : TRUE; TRUE : {TRUE, FALSE}; esac;\n"
      "  init(ok3) := TRUE; next(ok3) := case !ok3 : FALSE; TRUE : {TRUE, FALSE}; esac;\n"
      "DEFINE fm1 := f1; fm2 := f2; fm3 := !ok3;\n";
  const std::string task =
      "<tressel>\n<fmlist>\n"
      "<fm name=\"fm1\" nominal_value=\"FALSE\" probability=\"0.1\" history=\"f1\"/>\n"
      "<fm name=\"fm2\" nominal_value=\"FALSE\" probability=\"0.2\" history=\"f2\"/>\n"
      "<fm name=\"fm3\" nominal_value=\"TRUE\" probability=\"0.01\" history=\"ok3\"/>\n"
      "</fmlist>\n</tressel>\n";
  const std::string effect = "\t((f1 & f2) | !ok3)";
  const std::vector<std::string> compact = {"1\t1-1\tok3 = FALSE" + effect, "2\t6-1\t(f1 = TRUE & f2 = TRUE)" + effect};
  struct Case {
    const char* command;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"compute_fmea_table -N 2 \"f1 & f2 | !ok3\"",
       {"1\t1-1\tok3 = FALSE" + effect, "2\t4-1\t(f2 = TRUE & ok3 = FALSE)" + effect,
        "3\t5-1\t(f1 = TRUE & ok3 = FALSE)" + effect, "4\t6-1\t(f1 = TRUE & f2 = TRUE)" + effect}},
      {"compute_fmea_table -c -N 2 \"f1 & f2 | !ok3\"", compact},
      {"compute_fmea_table -d -N 1 \"f1 & f2 | !ok3\"", {"1\t\tok3 = FALSE" + effect}},
      {"compute_fmea_table_qsol_bmc -k 2 -c -N 2 \"f1 & f2 | !ok3\"", compact},
  };
  SaEnv s;
  ASSERT_TRUE(s.load_text(model, task)) << s.err();
  ASSERT_EQ(0, s.run("go_qsol")) << s.err();
  for (const Case& c : cases) {
    EXPECT_EQ(0, s.run(c.command)) << c.command << "\n" << s.err();
    EXPECT_EQ(c.rows, rows_of(s.out())) << c.command;
  }
}

TEST(FmeaTable, RedundancyOfRows) {
  SaCompactBook book(2, std::vector<std::vector<std::vector<int>>>(1));
  book[0][0] = {{1, 0, 0}};
  EXPECT_TRUE(fmea_row_is_redundant({1, 1, 0}, book, 0, 2));
  book[0][0].push_back({0, 1, 0});
  EXPECT_FALSE(fmea_row_is_redundant({1, 1, 0}, book, 0, 2));
}

TEST(FaultTreeWriters, XmlEscapesGateDescriptionsAndTablesContinueWideGates) {
  SaEnv s;
  ASSERT_TRUE(s.load(kAbc));
  PellumEnv* env = s.env();
  FtList* kids = ft_list_create();
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::string("E").append(std::to_string(i));
    ft_list_append(ft_new_basic(env, n.c_str(), "d\"&", "true", "true"), kids);
  }
  FaultTree* top = ft_new_or(env, "Top_Level_Event", "a \"b\" & c\t<d>\n", kids);
  const std::string prefix = s.write_temp("").append("_");
  sa_write_fault_tree(env, Sa_get_task(env), top, nullptr, prefix.c_str(), false);
  const std::string xml = read_file(std::string(prefix).append("ft.xml"));
  EXPECT_NE(std::string::npos,
            xml.find("<gate type=\"OR\" name=\"Top_Level_Event\" description=\"a &quot;b&quot; &amp; c&#9;&lt;d&gt;&#10;\" page=\"Off\">"));
  EXPECT_NE(std::string::npos, xml.find("      <event name=\"E0\" description=\"d\"&\"/>"));
  const std::string gates = read_file(std::string(prefix).append("gates.txt"));
  std::vector<std::string> rows;
  for (std::size_t start = 0, end; (end = gates.find("\r\n", start)) != std::string::npos; start = end + 2) {
    rows.push_back(gates.substr(start, end - start).append("\r"));
  }
  ASSERT_EQ(4u, rows.size());
  EXPECT_EQ(0u, rows[1].find("Top_Level_Event\tOR\t\"a \"b\" & c"));
  EXPECT_NE(std::string::npos, rows[1].find("\tE:E16\tG:gate_0\tOff\r"));
  EXPECT_EQ(0u, rows[2].find("gate_0\tOR\t\tE:E17"));
  EXPECT_NE(std::string::npos, rows[2].find("\tE:E33\tG:gate_1\tOn\r"));
  EXPECT_EQ(0u, rows[3].find("gate_1\tOR\t\tE:E34"));
  EXPECT_NE(std::string::npos, rows[3].find("\tE:E39\t\t\t\t\t\t\t\t\t\t\t\t\tOn\r"));
  for (const char* f : {"ft.xml", "gates.txt", "events.txt"}) std::remove(std::string(prefix).append(f).c_str());
}

TEST(FaultTreeModel, OrderSortsGatesButKeepsPriorityOrder) {
  SaEnv s;
  PellumEnv* env = s.env();
  FtList* pk = ft_list_create();
  ft_list_append(ft_new_basic(env, "E2", "z", "", ""), pk);
  ft_list_append(ft_new_basic(env, "E1", "a", "", ""), pk);
  FaultTree* pand = ft_new_pand(env, "g", "", pk);
  FtList* ak = ft_list_create();
  ft_list_append(pand, ak);
  ft_list_append(ft_new_basic(env, "E3", "m", "", ""), ak);
  FaultTree* top = ft_new_and(env, "t", "", ak);
  ft_order(top);
  EXPECT_STREQ("m", ft_get_description(ft_list_get(ft_get_children(top), 0)));
  EXPECT_STREQ("z", ft_get_description(ft_list_get(ft_get_children(pand), 0)));
  FaultTree* long_name = ft_new_basic(env, std::string(1500, 'x').c_str(), "", "", "");
  EXPECT_EQ(1023u, std::string(ft_get_name(long_name)).size());
}

// The order is that of sorting by repeated selection, swaps included: equal
// children (events of one description, here) end where the swaps leave
// them. Checked against that sort done literally on random lists.
TEST(FaultTreeModel, OrderArrangesEqualChildrenAsSelectionSwapsDo) {
  SaEnv s;
  PellumEnv* env = s.env();
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    const int n = 1 + static_cast<int>(rng() % 30);
    FtList* kids = ft_list_create();
    std::vector<FaultTree*> expected;
    for (int i = 0; i < n; ++i) {
      // Every other round the descriptions are all distinct.
      const std::string description =
          round % 2 == 0 ? std::string(1, static_cast<char>('a' + rng() % 4)) : "d" + std::to_string(n - i);
      FaultTree* e = ft_new_basic(env, std::to_string(i).c_str(), description.c_str(), "", "");
      FaultTree* child = e;
      if (round % 4 < 2 && rng() % 3 == 0) {  // a gate over one or two events (half the rounds: events only)
        FtList* gk = ft_list_create();
        ft_list_append(e, gk);
        if (rng() % 2 == 0) ft_list_append(ft_new_basic(env, "x", description.c_str(), "", ""), gk);
        child = ft_new_and(env, "g", "", gk);
      }
      ft_list_append(child, kids);
      expected.push_back(child);
    }
    for (std::size_t i = 0; i + 1 < expected.size(); ++i) {
      std::size_t m = i;
      for (std::size_t j = i + 1; j < expected.size(); ++j)
        if (ft_cmp(expected[j], expected[m]) < 0) m = j;
      std::swap(expected[i], expected[m]);
    }
    FaultTree* top = ft_new_or(env, "t", "", kids);
    ft_order(top);
    for (int i = 0; i < n; ++i) ASSERT_EQ(expected[static_cast<std::size_t>(i)], ft_list_get(kids, i)) << round;
  }
}

// Cut sets of many events under one gate: sharing long first parts, some
// the first part of others, some equal, differing past the first dozen
// events. Checked against sorting by repeated selection done literally.
TEST(FaultTreeModel, OrderComparesLongCutSetsPastTheirFirstEvents) {
  SaEnv s;
  PellumEnv* env = s.env();
  std::mt19937 rng(5);
  std::vector<FaultTree*> pool;
  for (int i = 0; i < 40; ++i) {
    const std::string d = "d" + std::to_string(100 + i);  // descriptions in the order of i
    pool.push_back(ft_new_basic(env, ("E" + std::to_string(i)).c_str(), d.c_str(), "", ""));
  }
  for (int round = 0; round < 40; ++round) {
    const std::size_t common = 10 + rng() % 20;  // events every cut set of the round starts with
    const int n = 17 + static_cast<int>(rng() % 40);
    FtList* kids = ft_list_create();
    std::vector<FaultTree*> expected;
    for (int i = 0; i < n; ++i) {
      FtList* gk = ft_list_create();
      for (std::size_t e = 0; e < pool.size(); ++e)
        if (e < common || (e > common + 1 && rng() % 3 == 0)) ft_list_append(pool[e], gk);
      if (rng() % 5 == 0) ft_list_append(pool[common], gk);  // out of order: the gate's own sort moves it
      FaultTree* gate = ft_new_and(env, "g", "", gk);
      ft_list_append(rng() % 9 == 0 && !expected.empty() ? expected.back() : gate, kids);
      expected.push_back(ft_list_get(kids, i));
    }
    FaultTree* top = ft_new_or(env, "t", "", kids);
    ft_order(top);
    // The gates' own events are sorted now; the list is then ordered as
    // repeated selection orders it.
    for (std::size_t i = 0; i + 1 < expected.size(); ++i) {
      std::size_t m = i;
      for (std::size_t j = i + 1; j < expected.size(); ++j)
        if (ft_cmp(expected[j], expected[m]) < 0) m = j;
      std::swap(expected[i], expected[m]);
    }
    for (int i = 0; i < n; ++i) ASSERT_EQ(expected[static_cast<std::size_t>(i)], ft_list_get(kids, i)) << round;
  }
}

TEST(SaPackage, SortAndComparators) {
  std::vector<long> values;
  for (long i = 0; i < 40; ++i) values.push_back((i * 37) % 41 - 20);
  sa_sort_ints(values.data(), values.size(), sa_compare_abs, nullptr);
  for (std::size_t i = 1; i < values.size(); ++i) EXPECT_LE(std::labs(values[i - 1]), std::labs(values[i]));
  long a[] = {-3}, b[] = {1, 2}, c[] = {1, -2}, d[] = {-1, 2};
  SaLiteralArray la{a, 1}, lb{b, 2}, lc{c, 2}, ld{d, 2};
  EXPECT_LT(sa_compare_literal_arrays(&la, &lb), 0);
  EXPECT_EQ(0, sa_compare_literal_arrays(&lc, &ld));
}

TEST(SaPackage, ModeOptionsAndUnavailableEngines) {
  SaEnv s;
  s.set_option("sa_tressel", "1");
  s.set_option("sa_ferlan", "1");
  EXPECT_EQ(1, s.run("compute_fault_tree -h"));
  EXPECT_EQ("Error: TRESSEL and FERLAN modes are mutually incompatible\n", s.err());
  s.set_option("sa_tressel", "0");
  s.set_option("sa_ft_dcoi", "1");
  EXPECT_EQ(1, s.run("compute_prime_implicants"));
  EXPECT_EQ("Error: option \"sa_ft_dcoi\" not allowed in FERLAN mode\n", s.err());
  s.set_option("sa_ferlan", "0");
  s.set_option("sa_ft_dcoi", "0");
  EXPECT_EQ(1, s.run("compute_fault_tree_sbmc_inc_bdd"));
  EXPECT_EQ("Error: command compute_fault_tree_sbmc_inc_bdd is currently disabled\n", s.err());
  // The parametric engine needs the model set up for it.
  EXPECT_EQ(1, s.run("compute_fault_tree_param"));
  EXPECT_FALSE(s.err().empty());
  EXPECT_EQ(std::string::npos, s.err().find("not available")) << s.err();
  EXPECT_EQ(1, s.run("compute_fault_tree_param_klive"));
  EXPECT_EQ("Run go_qsol first\n", s.err());
  EXPECT_EQ(1, s.run("compute_fault_tree -k 3"));
  EXPECT_NE(std::string::npos, s.err().find("Option -?: not handled\n"));
  EXPECT_EQ(1, s.run("compute_fault_tree -S"));
  EXPECT_EQ("Option -S requires option -p\n", s.err());
}

}  // namespace

namespace {

struct OptionCase {
  const char* line;
  int status;
  const char* err;
};

// The shared option parser of the fault-tree commands, on a model with one
// INVARSPEC named "safe".
TEST(FaultTreeOptions, MessagesOfTheParser) {
  SaEnv s;
  ASSERT_TRUE(s.load(kAbc, "INVARSPEC NAME safe := !(a & b)\n"));
  const OptionCase cases[] = {
      {"compute_fault_tree -n 0 \"a\"", 1, "Options -n, -P and \"next-expr\" are mutually exclusive\n"},
      {"compute_fault_tree -P nosuch", 1, "No property named \"nosuch\"\nOption -P: invalid value: nosuch\n"},
      {"compute_fault_tree -N -3", 1, "Option -N: positive value expected\nOption -N: invalid value: -3\n"},
      {"compute_fault_tree -Q", 1, "Option -Q requires option -t\n"},
      {"compute_fault_tree -S -Q", 1, "Option -S requires option -p\n"},
      {"compute_fault_tree \"a +\"", 1, "Parsing error: \"next-expr\" was expected\n"},
  };
  for (const OptionCase& c : cases) {
    EXPECT_EQ(c.status, s.run(c.line)) << c.line;
    EXPECT_NE(std::string::npos, s.err().find(c.err)) << c.line << "\n" << s.err();
  }
  // compute_prime_implicants only warns about -S without -p and runs.
  EXPECT_EQ(0, s.run("compute_prime_implicants -S \"a\""));
  EXPECT_NE(std::string::npos, s.err().find("Option -S requires option -p\n"));
  EXPECT_NE(std::string::npos, s.out().find("PRIME IMPLICANTS"));
  // -P selects the property; its negation is the event.
  EXPECT_EQ(0, s.run("compute_fault_tree -P safe"));
  EXPECT_NE(std::string::npos, s.out().find("-- minimal cut sets for specification (a & b)")) << s.out();
}

TEST(FaultTreeOptions, SeveralPropertiesNumberTheirFiles) {
  SaEnv s;
  ASSERT_TRUE(s.load(kAbc, "INVARSPEC !(a & b)\nLTLSPEC G !c\n"));
  const std::string dir = s.write_temp("");
  std::remove(dir.c_str());
  ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
  const std::string prefix = std::string(dir).append("/out");
  EXPECT_EQ(0, s.run(std::string("compute_fault_tree -t -x ").append(prefix))) << s.err();
  for (const char* n : {"_000ft.xml", "_001ft.xml", "_000gates.txt", "_001events.txt"}) {
    std::ifstream f(std::string(prefix).append(n));
    EXPECT_TRUE(f.good()) << n;
  }
  EXPECT_NE(std::string::npos, read_file(std::string(prefix).append("_001ft.xml")).find("description=\"fc\""));
  for (const char* n : {"_000ft.xml", "_001ft.xml", "_000gates.txt", "_001gates.txt", "_000events.txt",
                        "_001events.txt"}) {
    std::remove(std::string(prefix).append(n).c_str());
  }
  rmdir(dir.c_str());
}

}  // namespace
