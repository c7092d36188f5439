// Whole models through the model grammar: sections, declarations, types,
// specifications and the order of the lists they build.
#include "checker/tests/parser/ParserTestEnv.h"

namespace {

// Feeds whole model texts to the grammar and compares a printed dump of the tree with an exact
// string. The rows of kModels each become one test of SmvModelTable, through the suite
// instantiation at the end. A parse leaves its result in parsed_tree, so the dump is taken after a
// parse that returned 0. Modules, sections and declarations come out last first, and the expected
// strings have to be written in that order.
struct ModelCase {
  const char* name;
  const char* text;
  const char* expected;  // dump of the module list
};

class SmvModelTable : public ParserTestEnv, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(SmvModelTable, BuildsTheSpecifiedTree) {
  // A syntax error ends the test here, so the dump below is not taken from a failed parse, and
  // err_text() puts the parser's own message into the report.
  ASSERT_EQ(parse_model(GetParam().text), 0) << err_text();
  EXPECT_EQ(dump(parsed_tree), GetParam().expected);
}

// In a dump a list is (CONS head tail), and an empty tail is left out: a then b prints as (CONS b
// (CONS a)). Array literals keep their source order, so [1, 2] is (CONS 1 (CONS 2)). An empty left
// side prints as nil, as at the start of the AND chain of assignments. Some keywords share a node:
// FAIRNESS gives JUSTICE, MDEFINE gives DEFINE, and word[8] gives UNSIGNED_WORD. A PRED without a
// bracketed number gets 0.
const ModelCase kModels[] = {
    {"var_list_last_first", "MODULE main VAR a : boolean; b : 0..3;",
     "(CONS (MODULE (MODTYPE main) (CONS (VAR (CONS (COLON b (TWODOTS 0 3)) (CONS (COLON a (BOOLEAN))))))))"},
    {"assign_chain", "MODULE main ASSIGN init(x) := 0; next(x) := x;",
     "(CONS (MODULE (MODTYPE main) (CONS (ASSIGN (AND (AND nil (EQDEF (SMALLINIT x) 0)) (EQDEF (NEXT x) x))))))"},
    {"fairness_is_justice", "MODULE main FAIRNESS p JUSTICE p;",
     "(CONS (MODULE (MODTYPE main) (CONS (JUSTICE p) (CONS (JUSTICE p)))))"},
    {"empty_sections", "MODULE main VAR DEFINE IVAR FROZENVAR FUN ASSIGN MDEFINE CONSTANTS ;",
     "(CONS (MODULE (MODTYPE main) (CONS (CONSTANTS) (CONS (DEFINE) (CONS (ASSIGN) (CONS (FUN) "
     "(CONS (FROZENVAR) (CONS (IVAR) (CONS (DEFINE) (CONS (VAR)))))))))))"},
    {"constants_leading_comma", "MODULE main CONSTANTS , a, b.c;",
     "(CONS (MODULE (MODTYPE main) (CONS (CONSTANTS (CONS (DOT b c) (CONS a))))))"},
    {"modules_and_parameters", "MODULE m(a, b) MODULE main VAR i : m(1, x); p : process m(); q : m;",
     "(CONS (MODULE (MODTYPE main) (CONS (VAR (CONS (COLON q (MODTYPE m)) (CONS (COLON p (PROCESS (MODTYPE m))) "
     "(CONS (COLON i (MODTYPE m (CONS x (CONS 1))))))))))"
     " (CONS (MODULE (MODTYPE m (CONS b (CONS a))))))"},
    {"scalar_types", "MODULE main VAR w : word[8]; u : unsigned word[4]; s : signed word[2]; i : integer; r : real;",
     "(CONS (MODULE (MODTYPE main) (CONS (VAR (CONS (COLON r (REAL)) (CONS (COLON i (INT)) "
     "(CONS (COLON s (SIGNED_WORD 2)) (CONS (COLON u (UNSIGNED_WORD 4)) (CONS (COLON w (UNSIGNED_WORD 8)))))))))))"},
    {"enumeration_last_first", "MODULE main VAR e : {a, b.c, 1, -2, TRUE};",
     "(CONS (MODULE (MODTYPE main) (CONS (VAR (CONS (COLON e (SCALAR (CONS TRUE (CONS -2 (CONS 1 (CONS (DOT b c) (CONS a))))))))))))"},
    {"array_types", "MODULE main FROZENVAR a : array 0..3 of boolean; b : array word[2] of boolean; c : array integer of real;",
     "(CONS (MODULE (MODTYPE main) (CONS (FROZENVAR (CONS (COLON c (INTARRAY_TYPE (REAL))) "
     "(CONS (COLON b (WORDARRAY_TYPE 2 (BOOLEAN))) (CONS (COLON a (ARRAY_TYPE (TWODOTS 0 3) (BOOLEAN))))))))))"},
    {"function_type", "MODULE main FUN f : boolean * integer -> boolean;",
     "(CONS (MODULE (MODTYPE main) (CONS (FUN (CONS (COLON f (NFUNCTION_TYPE (CONS (INT) (CONS (BOOLEAN))) (BOOLEAN))))))))"},
    {"define_and_array_literal", "MODULE main DEFINE d := a & b; arr := [1, 2]; MDEFINE m := [[1], [2]];",
     "(CONS (MODULE (MODTYPE main) (CONS (DEFINE (CONS (EQDEF m (ARRAY_DEF (CONS (ARRAY_DEF (CONS 1)) "
     "(CONS (ARRAY_DEF (CONS 2)))))))) (CONS (DEFINE (CONS (EQDEF arr (ARRAY_DEF (CONS 1 (CONS 2)))) "
     "(CONS (EQDEF d (AND a b)))))))))"},
    {"declared_names", "MODULE main VAR a.b : boolean; c[2] : boolean; d[-1] : boolean; e.3 : boolean;",
     "(CONS (MODULE (MODTYPE main) (CONS (VAR (CONS (COLON (DOT e 3) (BOOLEAN)) (CONS (COLON (ARRAY d -1) (BOOLEAN)) "
     "(CONS (COLON (ARRAY c 2) (BOOLEAN)) (CONS (COLON (DOT a b) (BOOLEAN))))))))))"},
    {"constraint_sections", "MODULE main INIT a INVAR b; TRANS next(a) = b COMPASSION (p, q);",
     "(CONS (MODULE (MODTYPE main) (CONS (COMPASSION (CONS p q)) (CONS (TRANS (EQUAL (NEXT a) b)) "
     "(CONS (INVAR b) (CONS (INIT a)))))))"},
    {"specifications",
     "MODULE main SPEC NAME p := AG q IN m.n; CTLSPEC EF r LTLSPEC G a INVARSPEC NAME i := x "
     "COMPUTE MIN[a, b] COMPUTE NAME c := MAX[a, b] IN z;",
     "(CONS (MODULE (MODTYPE main) (CONS (COMPUTE (CONTEXT z (MAXU a b)) c) (CONS (COMPUTE (MINU a b)) "
     "(CONS (INVARSPEC x i) (CONS (LTLSPEC (G a)) (CONS (SPEC (EF r)) "
     "(CONS (SPEC (CONTEXT (DOT m n) (AG q)) p)))))))))"},
    {"isa_mirror_predicates", "MODULE main ISA m MIRROR v; PRED x > 0 PRED [3] <p> := x; PRED q := y",
     "(CONS (MODULE (MODTYPE main) (CONS (PRED (EQDEF q y) 0) (CONS (PRED (EQDEF p x) 3) "
     "(CONS (PRED (EQDEF nil (GT x 0)) 0) (CONS (MIRROR v) (CONS (ISA m))))))))"},
    {"property_pattern", "MODULE main DEFINE_PROPERTY p := ALWAYS_HOLDS_AFTER(a, b, DELAY_EVENT(c, 2), d);",
     "(CONS (MODULE (MODTYPE main) (CONS (PROPERTY_PATTERN (ALWAYS_HOLDS_AFTER (CONS a b) "
     "(CONS (DELAY_EVENT c 2) d)) p))))"},
    {"comments_and_line_directive", "-- a comment\nMODULE /-- a\n long one --/ main\n# 40 \"x.smv\"\nVAR a : boolean;",
     "(CONS (MODULE (MODTYPE main) (CONS (VAR (CONS (COLON a (BOOLEAN)))))))"},
};

// The lambda turns the row's name into the test's suffix, as in
// Models/SmvModelTable.BuildsTheSpecifiedTree/var_list_last_first. Names must therefore be unique
// in the table and hold only letters, digits and underscores. A new row needs no change here.
INSTANTIATE_TEST_SUITE_P(Models, SmvModelTable, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
