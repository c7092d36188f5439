// The diagnosability package: its records, the twin-plant construction,
// the diagnosability conditions, the observables and sensor
// configurations, the BDD, SAT and LTL checks, the verdicts, and the
// optimisation of the sensor configurations.
//
// A twin plant holds two copies of the model's main module, `twin_L` and
// `twin_R`, which run side by side and agree on the observables. A
// diagnosability condition names the pairs of runs the observer must tell
// apart; a critical pair (a run of the twin plant reaching the condition,
// with its continuation) shows that it cannot.
//
// The package's state lives in the environment under "ediagprog",
// "ediagtpparams", "ediagcond" and "etracediagpluginindex".
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/AddHandle.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/node/Node.h"

class NodeMgr;
class Trace;
struct TraceStepRecord;
typedef TraceStepRecord* TraceStep;
class TraceMgr;
class LinkedStack;
class NodeSeq;
class Prop;

inline constexpr const char* DIAG_ENV_PROGRESS = "ediagprog";
inline constexpr const char* DIAG_ENV_TP_PARAMS = "ediagtpparams";
inline constexpr const char* DIAG_ENV_CONDITIONS = "ediagcond";
inline constexpr const char* DIAG_ENV_TRACE_PLUGIN = "etracediagpluginindex";

inline constexpr const char* DIAG_TWIN_L = "twin_L";
inline constexpr const char* DIAG_TWIN_R = "twin_R";

// Texts of fixed buffers are bounded by this many bytes.
inline constexpr int DIAG_BUFFER_SIZE = 65536;

// ---------------------------------------------------------------------------
// Records

struct DiagProgress {
  bool twin_plant_built = false;
  bool twin_plant_failed = false;
  bool conditions_loaded = false;
};

struct Diag_Observable;

struct DiagTwinPlantParams {
  LinkedStack* observables = nullptr;  // of Diag_Observable*, reverse file order
  bool for_synthesis = false;
  bool history_vars = false;
  bool asynchronous = false;
  std::string delta_t_name;  // empty for none
  Node* delay_counter = nullptr;
  double delay = -1.0;
};

struct DiagConditionStore {
  LinkedStack* conditions = nullptr;  // of Diag_Condition*
};

struct DiagSearchParams {
  int strategy = 1;      // 0 ftabased, 1 tracebased, 2 fta_and_tb
  int minimization = 2;  // 0 minimal, 1 minimum, 2 none
  int activations = 1;   // 0 one, 1 all
  int delay_kind = 1;    // 0 any finite delay, 1 the given delay
  double delay = 0.0;
  bool on_the_fly = false;
  bool use_sat = true;
  bool preferred_vars = false;
  int polarity_mode = 0;  // 0 "true", 1 "false"
  int bmc_depth = 0;
  bool use_bdd = true;
  bool custom_reachability = false;
  int direction = 1;  // 0 forward, 1 backward
  bool store_counterexamples = false;
};

// The diagrams are held by handles; Diag_ActivationEncoding_deinit gives
// back the lists (and the diagrams with them).
struct DiagActivationEncoding {
  Node* conditions_expr = nullptr;
  Node* avars = nullptr;  // list cells, observables-file order
  BddHandle avars_cube;
  BddHandle other_vars_cube;
  NodeSeq* avars_set = nullptr;
  std::vector<BddHandle> avar_vars;  // the activation variables in cube order
  // The same variables borrowed, for the array interfaces of the diagram
  // layer; never empty (they refuse a null array), avar_count are used.
  std::vector<bdd_ptr> avar_bdds;
  int avar_count = -1;
  AddHandle add;
};

struct Diag_Observable {
  Node* name = nullptr;
  Node* left = nullptr;
  Node* right = nullptr;
  Node* activation_var = nullptr;
  int cost = 1;
};

struct Diag_Condition;

// Options of load_diag_conditions.
struct DiagLoadOptions {
  bool remove_properties = false;       // -p
  bool synchronous_restrictions = false;  // -s
  bool ignore_restrictions = false;     // -i
  bool ignore_contexts = false;         // -x
  bool invariant_encoding = false;      // -r
  double delay = 0.0;                   // -d
};

// ---------------------------------------------------------------------------
// Package (DiagPkg.cpp, DiagCmd.cpp)
void Diag_pkg_init(PellumEnv* env);
void Diag_pkg_quit(PellumEnv* env);
void Diag_init_cmd(PellumEnv* env);
void Diag_quit_cmd(PellumEnv* env);

DiagProgress* Diag_get_progress(PellumEnv* env);
DiagTwinPlantParams* Diag_get_tp_params(PellumEnv* env);
DiagConditionStore* Diag_get_condition_store(PellumEnv* env);

void DiagTwinPlantParams_init(DiagTwinPlantParams* self);
void DiagTwinPlantParams_deinit(DiagTwinPlantParams* self);
void Diag_SearchParams_init(PellumEnv* env, DiagSearchParams* params, DiagActivationEncoding* enc);

// ---------------------------------------------------------------------------
// Names and utilities (diagUtils.cpp)
char* trim(char* text);
void diag_strip_comment(char* text);
bool atom_name_is_valid(const Node* node);
bool dot_name_is_valid(const Node* node);
Node* build_dot_name_from_string(PellumEnv* env, const char* text);
bool is_twin_tag(const Node* node);
Node* get_twin_tag(const Node* node);
Node* strip_twin_tag(NodeMgr* nodes, Node* name);
Node* attach_twin_tag(NodeMgr* nodes, Node* name, Node* tag);
bool names_are_twins(PellumEnv* env, Node* p, Node* q, bool loose);
Node* diag_twin_atom(PellumEnv* env, bool left);
Diag_Observable* diag_find_observable(PellumEnv* env, LinkedStack* observables, Node* symbol);
bool symb_is_observable(PellumEnv* env, LinkedStack* observables, Node* symbol);
int get_total_observables_cost(PellumEnv* env);

void Diag_ActivationEncoding_fill(PellumEnv* env, DiagActivationEncoding* enc,
                                  const DiagSearchParams* params, bool with_conditions);
void Diag_ActivationEncoding_deinit(DDMgr* dd, DiagActivationEncoding* enc);
int diag_show_sensor_configs(PellumEnv* env, DiagActivationEncoding* enc, bdd_ptr configs);

Node* Diag_get_conditions_expr(PellumEnv* env);
bool diag_expr_has_input_or_next(PellumEnv* env, Node* expr);
double diag_count_states(DDMgr* dd, void* bdd_enc, bdd_ptr states);
void Diag_refresh_flat_hierarchy(PellumEnv* env);
int Diag_simplify_main_fsm(PellumEnv* env);
// The value of a symbol at a step, null when unassigned or not in the
// trace's language.
Node* diag_trace_value(Trace* trace, TraceStep step, Node* symbol);
bool diag_trace_is_critical_lasso(PellumEnv* env, Trace* trace, bool check_observations);
Node* diag_make_real_constant(PellumEnv* env, double value);
Node* diag_make_delay_bound(PellumEnv* env, Node* x, Node* guard, double d);
void diag_print_node_tree(PellumEnv* env, Node* node, int indent);
int diag_list_length(Node* list);

// Fixed-buffer formatting: a text that does not fit DIAG_BUFFER_SIZE ends the
// program with the buffer-overflow stop (exit status 5).
void diag_format_or_die(char* buffer, const char* file, int line, const char* step,
                        const char* fmt, ...) __attribute__((format(printf, 5, 6)));

// ---------------------------------------------------------------------------
// Observables (diagObservable.cpp)
Diag_Observable* Diag_Observable_create(PellumEnv* env, const char* text);
bool Diag_Observable_check(Diag_Observable* self, PellumEnv* env);
void Diag_Observable_destroy(Diag_Observable* self);
inline Node* Diag_Observable_get_name(const Diag_Observable* o) { return o->name; }
inline Node* Diag_Observable_get_left(const Diag_Observable* o) { return o->left; }
inline Node* Diag_Observable_get_right(const Diag_Observable* o) { return o->right; }
inline Node* Diag_Observable_get_activation_var(const Diag_Observable* o) {
  return o->activation_var;
}
inline int Diag_Observable_get_cost(const Diag_Observable* o) { return o->cost; }
int get_avar_cost(PellumEnv* env, Node* avar);
double Diag_count_sensor_configs(DDMgr* dd, bdd_ptr cube, bdd_ptr set);
bdd_ptr Diag_trace_obsreq(PellumEnv* env, Trace* trace, int* counter);

// ---------------------------------------------------------------------------
// Twin plant (diagBuildTwinPlant.cpp)
LinkedStack* Diag_read_observables_file(PellumEnv* env, const char* file_name);
bool Diag_check_twin_plant_preconditions(PellumEnv* env, LinkedStack* observables);
int Diag_build_twin_plant(PellumEnv* env);
int parse_new_model(PellumEnv* env);
Node* find_module_name(const char* name, Node* modules);
Node* diag_expr_twin(PellumEnv* env, Node* expr);
void diag_replace_next_assign(PellumEnv* env, Node* var, Node* rhs);

// ---------------------------------------------------------------------------
// Conditions (diagCondition.cpp, diagLoadDiagConditions.cpp)
Diag_Condition* Diag_Condition_create();
void Diag_Condition_destroy(Diag_Condition* self);
Node* Diag_Condition_get_tle(const Diag_Condition* self);
void Diag_Condition_print(Diag_Condition* self, PellumEnv* env);
int Diag_Condition_register(Diag_Condition* self, PellumEnv* env, bool synchronous, bool invariant,
                            double d);
Node* get_monitor_name(PellumEnv* env, int id, int index, char side);

enum DiagLineTag { DIAG_TAG_NONE, DIAG_TAG_COND_L, DIAG_TAG_COND_R, DIAG_TAG_RESTRICTION,
                   DIAG_TAG_CONTEXT_L, DIAG_TAG_CONTEXT_R };
DiagLineTag identify_condition_line(const char* line);
const char* strip_ldc_linetag(const char* line);

bool Diag_load_conditions_check(PellumEnv* env, const char* file_name, const DiagLoadOptions* opts);
LinkedStack* Diag_read_conditions_file(PellumEnv* env, const char* file_name, bool ignore_restrictions,
                                       bool ignore_contexts);
bool Diag_check_single_condition(PellumEnv* env, LinkedStack* conditions);
int Diag_register_conditions(PellumEnv* env, const DiagLoadOptions* opts);
void Diag_add_delay_counter(PellumEnv* env, Node* tle, double d, Node* step_var);
void Diag_destroy_conditions(LinkedStack* conditions);

// ---------------------------------------------------------------------------
// BDD check and counterexamples (diagReachability.cpp)
bool Diag_check_custom_reachability(PellumEnv* env);
int Diag_is_diagnosable_forward(PellumEnv* env, bdd_ptr condition, int d, bdd_ptr restriction,
                                Trace** trace_out, NodeSeq* symbols, bdd_ptr cube,
                                bdd_ptr* projection_out);
int Diag_is_diagnosable_backward(PellumEnv* env, bdd_ptr condition, int d, bdd_ptr restriction,
                                 Trace** trace_out, NodeSeq* symbols, bdd_ptr cube,
                                 bdd_ptr* projection_out);
// A layer list of the checks: sets of states (held), the head at the front.
using DiagLayers = std::deque<BddHandle>;
Trace* diag_build_counterexample(PellumEnv* env, DiagLayers& layers, bdd_ptr anchor, int d,
                                 bdd_ptr suffix, bdd_ptr tle, NodeSeq* symbols, bool forward);
int Diag_print_diagnosability(PellumEnv* env, int verdict, Trace* trace);

// ---------------------------------------------------------------------------
// SAT and LTL checks (diagVerification.cpp)
Node* Diag_build_ltl_property(PellumEnv* env, Node* condition, Node* observation, double delay);
int Diag_LtlBmc(PellumEnv* env, Prop* prop, int bound, int polarity_mode, bool preferred);
int Diag_InvarBmc_EenSorensson(PellumEnv* env, Prop* prop, int bound, int extra_step,
                               int polarity_mode, bool preferred);
void Diag_LtlBdd(PellumEnv* env, Prop* prop);
// Whether the SAT engine of the bounded checks is available in this build.
bool Diag_sat_engine_available();

// ---------------------------------------------------------------------------
// Sensor configurations (diagSensors.cpp, diagMinimization.cpp)
int Diag_verify_sensor_configs(PellumEnv* env, DiagActivationEncoding* enc, DiagSearchParams* params,
                               bdd_ptr set, Trace** trace_out, bdd_ptr* configs_out, int engine);
bool Diag_check_optimization_options(PellumEnv* env, DiagSearchParams* params, bool pareto);
bdd_ptr Diag_compute_optimal_observables(PellumEnv* env, DiagActivationEncoding* enc,
                                         DiagSearchParams* params, int* cost);
int Diag_print_optimal_observables(PellumEnv* env, DiagActivationEncoding* enc,
                                   DiagSearchParams* params, bdd_ptr result, int cost);
void Diag_pareto_cost_delay(PellumEnv* env, DiagActivationEncoding* enc, DiagSearchParams* params);
void Diag_pareto_delay_cost(PellumEnv* env, DiagActivationEncoding* enc, DiagSearchParams* params);

bdd_ptr Diag_minimize_sensor_configs(PellumEnv* env, DiagActivationEncoding* enc, bdd_ptr set,
                                     int requirement, int* cost);
bdd_ptr Diag_minimum_sensor_configs(PellumEnv* env, DiagActivationEncoding* enc, bdd_ptr set,
                                    int* cost);
bdd_ptr Diag_minimal_sensor_configs(PellumEnv* env, DiagActivationEncoding* enc, bdd_ptr set);
bdd_ptr Diag_enforce_lower_cost_bound(PellumEnv* env, DiagActivationEncoding* enc, bdd_ptr set,
                                      int bound);
Node* expand_ite_expressions(NodeMgr* nodes, Node* expr);
Node* prune_rec_nocase(PellumEnv* env, Node* expr, int cost_so_far, int* cost, int* bound,
                       bool update);
Node* prune_rec(PellumEnv* env, Node* expr, int cost_so_far, int* cost, int* bound, bool update);

// ---------------------------------------------------------------------------
// Twin-plant traces (testing/traceChecker.cpp)
int Diag_register_trace_plugin(PellumEnv* env);
bool diag_trace_leq(PellumEnv* env, Node* p, Node* q);
NodeSeq* diag_trace_sort(PellumEnv* env, NodeSeq* symbols);
void split_and_write_tp_trace(TraceMgr* traces, Trace* trace);
void diag_dump_trace_xml(PellumEnv* env, TraceMgr* traces, Trace* trace, const char* file_name);

// ---------------------------------------------------------------------------
// Self-tests (diagUnitTests.cpp)
int Diag_run_unit_tests(PellumEnv* env);
