// Satisfiability of PSL properties by Boolean abstraction. Every maximal
// propositional atom and every maximal temporal subformula of the formula
// is replaced by a fresh Boolean variable; the prime implicants of the
// abstract formula are enumerated with BDDs, in rounds of growing bound,
// and each is turned back into a conjunction of subformulas whose
// satisfiability on the model is decided on the product of the model with
// a tableau of the formula (BDD fair states, or SAT-based bounded model
// checking with a completeness check). The tableau is an SMV module written
// by one of the suffix-operator normal-form translations. The first
// satisfiable implicant makes the formula satisfiable; once every implicant
// is refuted it is unsatisfiable. With the default negation the formula
// checked is the property's negation, so "satisfiable" means that the
// property is violated.
#pragma once

#include <climits>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/object.h"

class BaseEnc;
class BddEnc;
class BeEnc;
class BoolEnc;
struct Node;
class Prop;
class SymbLayer;
class SymbTable;

struct BaPsl_CheckOptions {
  int construction_time_limit = 0;  // -c: CPU seconds, 0 = none
  int search_time_limit = 0;        // -e
  bool negate = true;               // -s clears it
  bool no_abstraction = false;      // -a
  bool use_bdds = false;            // -b
  bool feedback = false;            // -f
  bool tacas07 = false;             // -t: the date07 normal form
  bool ltl2smv4psl = false;         // -l: the LTL part as tableau modules
  bool automata_library = false;    // -r: SEREs through the automata library
  bool monolithic = false;          // -m: the whole formula as one observer
};

void BaPsl_CheckOptions_init(BaPsl_CheckOptions* options);

// Decides the property; the verdict is reported by messages. 0, or 1 for a
// property outside the PSL fragment the tableaux handle.
int BaPsl_check_pslspec(PellumEnv* env, Prop* prop, const BaPsl_CheckOptions* options);

class BaPsl_Ba;

// Prime-implicant statistics of one check (-1 implicants: not computed).
struct BaPsl_Ba_Stat {
  BaPsl_Ba* owner = nullptr;
  long num_pis = -1;
  int min_literals = INT_MAX;
  float avg_literals = 0;
  int max_literals = -1;
  int min_weight = INT_MAX;
  float avg_weight = 0;
  int max_weight = -1;
};

BaPsl_Ba_Stat* BaPsl_Ba_Stat_create(BaPsl_Ba* owner);
void BaPsl_Ba_Stat_destroy(BaPsl_Ba_Stat* self);
// Fills the record from the owner's implicant arrays, once.
void BaPsl_Ba_Stat_compute(BaPsl_Ba_Stat* self);
// The seven statistics lines on the error stream.
void BaPsl_Ba_Stat_print(const BaPsl_Ba_Stat* self);

// One property under check.
class BaPsl_Ba : public EnvObject {
 public:
  explicit BaPsl_Ba(PellumEnv* env);
  void finalize(void* arg) override;

  Prop* prop = nullptr;
  int path_quantifier = -1;        // 1: the formula is held negated
  Node* formula = nullptr;         // context(c, f) or context(c, not f)
  Node* ba_formula = nullptr;      // context(c, abstraction of f)
  std::vector<Node*> sat_atoms;    // in order of creation
  std::vector<Node*> theory_atoms;
  std::unordered_map<Node*, Node*> atom_to_expr;
  std::unordered_map<Node*, Node*> expr_to_atom;
  // The implicants looked at: each abstract one as a list pair, each
  // concrete one as its formula.
  std::vector<Node*> ba_prime_implicants;
  std::vector<Node*> psl_prime_implicants;
  SymbLayer* ba_layer = nullptr;
  BaPsl_Ba_Stat* stat = nullptr;
  SymbTable* symb_table;
  BoolEnc* bool_enc;
  BddEnc* bdd_enc;
  BeEnc* be_enc;  // null without the BMC setup
  DDMgr* dd;
  unsigned atom_counter = 0;
  // CPU seconds, 0 = none: the first limit bounds building an automaton,
  // the second its search.
  std::uint32_t first_cpu_limit = 0;
  std::uint32_t second_cpu_limit = 0;
  double phase_start = 0;

 protected:
  ~BaPsl_Ba() override = default;
};

BaPsl_Ba* BaPsl_Ba_create(PellumEnv* env);
void BaPsl_Ba_destroy(BaPsl_Ba* self);
// Path quantifier 1: the formula becomes context(c, not f).
void BaPsl_Ba_set_psl_prop(BaPsl_Ba* self, Prop* prop);
void BaPsl_Ba_set_path_quantifier(BaPsl_Ba* self, int quantifier);

// (n * 101 + 99) / 100, saturated at the largest 32-bit count.
std::uint32_t BaPsl_stretch_cpu_limit(std::uint32_t n);
void BaPsl_Ba_set_construction_time_limit(BaPsl_Ba* self, std::uint32_t seconds);
void BaPsl_Ba_set_search_time_limit(BaPsl_Ba* self, std::uint32_t seconds);
void BaPsl_Ba_set_time_limits(BaPsl_Ba* self, std::uint32_t construction, std::uint32_t search);
// The same two limits as the first and the second limit of the record.
BaPsl_Ba* BaPsl_Ba_set_first_cpu_limit(BaPsl_Ba* self, std::uint32_t n);
void BaPsl_Ba_set_second_cpu_limit(BaPsl_Ba* self, std::uint32_t n);
void BaPsl_Ba_set_cpu_limits(BaPsl_Ba* self, std::uint32_t first, std::uint32_t second);

Node* BaPsl_Ba_get_ba_formula(const BaPsl_Ba* self);
const std::vector<Node*>* BaPsl_Ba_get_ba_sat_atoms(const BaPsl_Ba* self);
const std::vector<Node*>* BaPsl_Ba_get_ba_theory_atoms(const BaPsl_Ba* self);
const std::unordered_map<Node*, Node*>* BaPsl_Ba_get_ba_map_atom_expr(const BaPsl_Ba* self);
const std::unordered_map<Node*, Node*>* BaPsl_Ba_get_ba_map_expr_atom(const BaPsl_Ba* self);
const std::vector<Node*>* BaPsl_Ba_get_ba_prime_implicants(const BaPsl_Ba* self);
const std::vector<Node*>* BaPsl_Ba_get_psl_prime_implicants(const BaPsl_Ba* self);

// The Boolean abstraction of the formula and the layer of its variables.
void BaPsl_Ba_generate_ba(BaPsl_Ba* self);
// The pairs (atom, TRUE or FALSE) an implicant over the abstraction
// variables of the named layers fixes: a CONS list of COLON nodes, in
// reverse order of the layers' symbols.
Node* bapsl_ba_convert_pi_to_listpairs(BaPsl_Ba* self, const std::vector<const char*>& layers, bdd_ptr pi);
// The concrete formula of a list pair: context(c, conjunction of the
// pairs' subformulas, negated for false values), each literal guarded by
// its atom when asked; TRUE for an empty list.
Node* bapsl_ba_convert_pi_listpairs_to_pslnode(BaPsl_Ba* self, Node* pairs, bool guarded);
// The model variables a formula names (a new set).
Set_t bapsl_ba_get_vars_pi(BaPsl_Ba* self, Node* formula);
// The weight of an expression DAG: 0 for null, 1 for a name or number,
// else 1 plus its children; a node met again weighs 0 (mode 0), 1 (mode 1)
// or its full weight (mode 2).
int bapsl_node_count(PellumEnv* env, Node* node, int mode);
void BaPsl_Ba_print_stat(BaPsl_Ba* self);

// The searches; true when the formula has a fair path in the model.
bool BaPsl_Ba_check(BaPsl_Ba* self, bool use_bdds, bool feedback, bool tacas07, bool separated, bool ltl2smv4psl,
                    bool automata_library);
bool BaPsl_Ba_check_noba(BaPsl_Ba* self, bool use_bdds, bool tacas07, bool separated, bool ltl2smv4psl,
                         bool automata_library);

// The tableau of a PSL formula as an SMV module "ltl_spec_<n>": its
// normal-form translation written to a temporary file and read back.
Node* bapsl_sugar_psl2smv(PellumEnv* env, unsigned spec_number, Node* formula, bool tacas07, bool separated,
                          bool ltl2smv4psl, bool automata_library);
// The translators of the eight flag combinations, for the LTL checker.
Node* bapsl_sugar_psl2smv_t_nol(PellumEnv* env, unsigned spec_number, Node* formula);
Node* bapsl_sugar_psl2smv_autlib_t_nol(PellumEnv* env, unsigned spec_number, Node* formula);
Node* bapsl_sugar_psl2smv_not_l(PellumEnv* env, unsigned spec_number, Node* formula);
Node* bapsl_sugar_psl2smv_autlib_not_l(PellumEnv* env, unsigned spec_number, Node* formula);
Node* bapsl_sugar_psl2smv_not_nol(PellumEnv* env, unsigned spec_number, Node* formula);
Node* bapsl_sugar_psl2smv_autlib_not_nol(PellumEnv* env, unsigned spec_number, Node* formula);
Node* bapsl_sugar_psl2smv_monolithic(PellumEnv* env, unsigned spec_number, Node* formula);
Node* bapsl_sugar_psl2smv_autlib_monolithic(PellumEnv* env, unsigned spec_number, Node* formula);

// Logging: nothing below the level; from verbose level 3 on each message
// is preceded by the local time.
void BaPsl_Log(PellumEnv* env, int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void BaPsl_Log_entryexit(PellumEnv* env, const char* function, bool exiting, bool is_private);
