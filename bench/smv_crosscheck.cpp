// smv_crosscheck --vantor PATH [--seeds A-B,C,D:e1/e2,...] [--quick] [--timeout S]
//                [--keep DIR] [--print SEED] [--engines a,b,...] [--progress N]
//                [--infinite] [--abc PATH] [--bound K] [--compassion] [--words]
//
// Cross-checks the verification engines on random SMV models
// (RandomSmvModel.h): every model of the seed range goes through the shell
// once per engine (a fresh process each, the model's named properties
// checked one by one), and the verdicts are compared with the BDD
// checker's. A definite "true" against a definite "false" is a
// disagreement; bounded engines that cannot prove are only held to their
// "false" verdicts. Engines include option variants of the BDD checker
// (partitions, reordering methods, tableaux), and models written by the
// model writers and read back. After each engine's checks every trace it
// registered is re-executed on the BDD machine (and on the SAT and SMT
// machines when built); a trace that does not execute is a failure too, as
// are a crash (a signal), an exit before the script's quit, an internal
// error of the shell, a model that does not read and an abstraction
// refinement that fails. Each counterexample of a finite model must also
// violate its property: the model restricted to the trace's path is checked
// again by the BDD checker (a trace it finds true of the property is a
// failure).
//
// CTL twins of LTL properties (AG p for G p, ...) are checked with
// check_ctlspec, and PSL twins with the PSL commands, against the LTL
// verdict. Semantic differences are not failures: on models with deadlocks
// or without fair states, bounded LTL and the cone-of-influence engines are
// not compared; COMPASSION goes to the BDD LTL checker only.
//
// --bound K sets the depth of the bounded engines (12 by default).
// --compassion takes only the seeds of the range whose model holds a
// COMPASSION pair (about one in sixteen), for the engines that take such
// models: the BDD LTL checker and K-liveness on the SAT solver (its SMT
// twin refuses them, which is no verdict).
// A range of --seeds may name its own engines ("5408:inf-klive/inf-klive-b"),
// in place of --engines, so that a seed found by a sweep is checked again
// by the engines it once failed in only.
//
// Prints one line per failure (seed, engine, property, verdicts) and a
// summary (also every N models with --progress); with --keep the model of
// every failing seed (and the last script run on it) is written into DIR. Exits 1 when anything failed, 2
// on a usage error. --quick runs a small engine set in one process (the
// properties given as formulas; the twins of a technique on the SAT and the
// SMT solver share each model's properties), as the test suite does. --infinite draws
// infinite-state models (unbounded integers and reals) instead and runs
// the SMT engines on them in one process: with no reference engine there,
// any two definite verdicts on a property must agree, and every
// counterexample re-executes on the SMT machine. --abc PATH also writes
// every invariant of a finite model as an AIGER circuit and runs that
// outside checker (berkeley-abc, its pdr command) on it, its verdicts held
// against the BDD checker's (a benchmark-side comparison only). --words
// draws word models (RandomWordModel.h) and runs the engines that bit-blast
// words on them (the --words set, in one process; those that read a written
// model back in one each), every verdict against the BDD checker's.
#include "ChildProcess.h"
#include "RandomSmvModel.h"
#include "RandomWordModel.h"
#include "ShellMarkers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using crosscheck::MarkedSegments;
using crosscheck::Model;
using crosscheck::parse_value;
using crosscheck::parse_verdict;
using crosscheck::Property;
using crosscheck::PropKind;
using crosscheck::split_at_markers;
using crosscheck::Verdict;
using crosscheck::verdict_name;

// What an engine checks: the invariants, the LTL properties, the CTL or
// PSL twins of properties (given as formulas with -p), or the model's
// COMPUTE properties (their values held against check_compute's).
enum class Target { Invar, Ltl, Ctl, Psl, Compute };

enum EngineFlags : unsigned {
  kQuick = 1,           // part of the --quick set
  kNoTraceExec = 2,     // its traces are not executions of the model (failed
                        // inductions, or runs of a simplified model)
  kNeedsTotal = 4,      // differs where states have no successor (or there
                        // is no fair state): bounded LTL (its paths need not
                        // extend forever) and the cone of influence (it drops
                        // the constraints outside)
  kCompassion = 8,      // takes COMPASSION constraints (the BDD LTL checker,
                        // K-liveness on the SAT solver; refused on the SMT one)
  kInvarAsLtl = 16,     // reads a formula given with -p as LTL: an invariant
                        // p goes to it as G (p)
  kQuickEven = 32,      // in the quick set, shares the properties with its twin
  kQuickOdd = 64,       // on the other solver (the same technique): of those
                        // it answers, an Even one takes the first, third, ...
                        // on odd seeds and the second, fourth, ... on even
                        // seeds, its Odd twin the others: each is asked once
  kPslAutomaton = 128,  // translates PSL into automata, which refuses next
                        // operators over ranges (a documented limit)
  kNamedCtl = 256,      // checks the model's own CTL properties by name
  kWords = 512,         // part of the --words set
  kRoad = 1024,         // one of the LTL roads of --roads: checked on models
                        // with COMPASSION too (a refusal is no verdict; only
                        // the roads with kCompassion are compared there)
};

struct Engine {
  const char* name;
  Target target;
  const char* setup;    // commands after read_model and go
  const char* command;  // "{P}" is the property name, "{F}" the formula
  unsigned flags;
  const char* pre = "";  // commands before go (option settings)
};

// Reads a written model "rt.smv" in place of the model.
#define RELOAD "reset\nread_model -i rt.smv\ngo"

// Every engine that answers a kind of property; the first two give the
// reference verdicts. The bounded ones search to depth 12 (these models'
// state spaces are small); they count only where they refute.
const std::vector<Engine> kEngines = {
    // Invariants.
    {"check_invar", Target::Invar, "", "check_invar -P {P}", kQuick},
    {"check_invar-bwd", Target::Invar, "", "check_invar -s backward -P {P}", kQuick | kWords},
    {"check_invar-fb", Target::Invar, "", "check_invar -s forward-backward -P {P}", 0},
    {"check_invar-bddbmc", Target::Invar, "go_bmc", "check_invar -s bdd-bmc -k 12 -P {P}", kNoTraceExec},
    {"invar_bmc-classic", Target::Invar, "go_bmc", "check_invar_bmc -a classic -P {P}", kNoTraceExec},
    {"invar_bmc-es", Target::Invar, "go_bmc", "check_invar_bmc -a een-sorensson -e -k 12 -P {P}", kQuick | kWords},
    {"invar_bmc_inc-dual", Target::Invar, "go_bmc", "check_invar_bmc_inc -a dual -k 12 -P {P}", 0},
    {"invar_bmc_inc-zigzag", Target::Invar, "go_bmc", "check_invar_bmc_inc -a zigzag -k 12 -P {P}", kQuick | kWords},
    {"invar_bmc_inc-fals", Target::Invar, "go_bmc", "check_invar_bmc_inc -a falsification -k 12 -P {P}", 0},
    {"invar_bmc_inc-fals-w", Target::Invar, "go_bmc", "check_invar_bmc_inc -a falsification -k 12 -K 3 -P {P}", 0},
    {"ic3", Target::Invar, "go_bmc", "check_invar_ic3 -P {P}", kQuick | kQuickEven | kWords},
    {"ic3-g", Target::Invar, "go_bmc", "check_invar_ic3 -g -P {P}", 0},
    {"ic3-aic3", Target::Invar, "go_bmc", "check_invar_ic3 -a aic3 -P {P}", kWords},
    {"ic3-bmc", Target::Invar, "go_bmc", "check_invar_ic3 -a bmc -k 12 -P {P}", 0},
    {"ic3-ind", Target::Invar, "go_bmc", "check_invar_ic3 -a ind -P {P}", 0},
    {"ic3-itp", Target::Invar, "go_bmc", "check_invar_ic3 -a itp -P {P}", 0},
    {"ic3-itps", Target::Invar, "go_bmc", "check_invar_ic3 -a itps -P {P}", 0},
    {"ic3-dar", Target::Invar, "go_bmc", "check_invar_ic3 -a dar -P {P}", 0},
    {"ic3-avy", Target::Invar, "go_bmc", "check_invar_ic3 -a avy -P {P}", 0},
    {"ic3-smt", Target::Invar, "go_bmc\ngo_qsol", "check_invar_ic3 -s -P {P}", kQuick | kQuickOdd},
    {"ic3-smt-plain", Target::Invar, "go_bmc\ngo_qsol", "check_invar_ic3 -s -a ic3 -P {P}", 0},
    {"prop_as_invar_ic3", Target::Invar, "go_bmc", "check_property_as_invar_ic3 -P {P}", kInvarAsLtl | kWords},
    {"prop_as_invar_ic3-smt", Target::Invar, "go_bmc\ngo_qsol", "check_property_as_invar_ic3 -s -P {P}", kInvarAsLtl},
    {"itp-mcmillan", Target::Invar, "go_bmc", "check_invar_bmc_itp -a mcmillan -k 12 -P {P}", kWords},
    {"itp-itp_seq", Target::Invar, "go_bmc", "check_invar_bmc_itp -a itp_seq -k 12 -P {P}", 0},
    {"itp-mcmillan2", Target::Invar, "go_bmc", "check_invar_bmc_itp -a mcmillan2 -k 12 -P {P}", 0},
    {"itp-itp_seq2", Target::Invar, "go_bmc", "check_invar_bmc_itp -a itp_seq2 -k 12 -P {P}", 0},
    {"itp-avy", Target::Invar, "go_bmc", "check_invar_bmc_itp -a avy -k 12 -P {P}", 0},
    {"itp-fals2", Target::Invar, "go_bmc", "check_invar_bmc_itp -a falsification2 -k 12 -P {P}", 0},
    {"inc_coi-bdd", Target::Invar, "go_bmc", "check_invar_inc_coi -v bdd -k 12 -P {P}", kNeedsTotal},
    {"inc_coi-sat", Target::Invar, "go_bmc", "check_invar_inc_coi -v sat -k 12 -P {P}", kNeedsTotal},
    {"inc_coi-smt", Target::Invar, "go_bmc\ngo_qsol", "check_invar_inc_coi -v smt -k 12 -P {P}", kNeedsTotal},
    {"ctl", Target::Ctl, "", "check_ctlspec -p \"{F}\"", kQuick},
    {"invar-reorder", Target::Invar, "dynamic_var_ordering -f sift", "check_invar -P {P}", 0},
    {"invar-mono", Target::Invar, "", "check_invar -P {P}", 0, "set partition_method Monolithic"},
    {"invar_bmc_inc-tseitin", Target::Invar, "go_bmc", "check_invar_bmc_inc -a zigzag -k 12 -P {P}", 0,
     "set rbc_rbc2cnf_algorithm tseitin\nset rbc_inlining 0"},
    {"ctl-reorder", Target::Ctl, "dynamic_var_ordering -e sift\ndynamic_var_ordering -f sift",
     "check_ctlspec -p \"{F}\"", 0},
    {"ctl-iwls", Target::Ctl, "", "check_ctlspec -p \"{F}\"", 0, "set partition_method Iwls95CP"},
    {"ctl-coi", Target::Ctl, "", "check_ctlspec -p \"{F}\"", kNeedsTotal, "set cone_of_influence 1"},
    // LTL.
    {"check_ltlspec", Target::Ltl, "check_fsm\nprint_reachable_states\nprint_fair_states", "check_ltlspec -P {P}",
     kQuick | kCompassion},
    {"ltl-reorder", Target::Ltl, "dynamic_var_ordering -e sift\ndynamic_var_ordering -f sift", "check_ltlspec -P {P}",
     kCompassion},
    {"ltl-reorder-window3", Target::Ltl, "dynamic_var_ordering -e window3_converge\ndynamic_var_ordering -f window3",
     "check_ltlspec -P {P}", kCompassion},
    {"ltl-reorder-random", Target::Ltl, "dynamic_var_ordering -e random_pivot\ndynamic_var_ordering -f random",
     "check_ltlspec -P {P}", kCompassion},
    {"ltl-reorder-symmetry", Target::Ltl, "dynamic_var_ordering -e symmetry_sift\ndynamic_var_ordering -f group_sift",
     "check_ltlspec -P {P}", kCompassion},
    {"ltl-reorder-linear", Target::Ltl, "dynamic_var_ordering -e linear_converge\ndynamic_var_ordering -f linear",
     "check_ltlspec -P {P}", kCompassion},
    {"ltl-reorder-annealing", Target::Ltl, "dynamic_var_ordering -e annealing\ndynamic_var_ordering -f genetic",
     "check_ltlspec -P {P}", kCompassion},
    {"ltl-reorder-exact", Target::Ltl, "dynamic_var_ordering -f exact", "check_ltlspec -P {P}", kCompassion},
    {"ltl-static_none", Target::Ltl, "", "check_ltlspec -P {P}", kCompassion, "set bdd_static_order_heuristics none"},
    {"ltl-iwls", Target::Ltl, "", "check_ltlspec -P {P}", kCompassion, "set partition_method Iwls95CP"},
    {"ltl-coi", Target::Ltl, "", "check_ltlspec -P {P}", kNeedsTotal | kCompassion, "set cone_of_influence 1"},
    {"ltl-el_fwd", Target::Ltl, "", "check_ltlspec -P {P}", kCompassion,
     "set oreg_justice_emptiness_bdd_algorithm EL_fwd"},
    {"ltl-tableau_fwd", Target::Ltl, "", "check_ltlspec -P {P}", kCompassion, "set ltl_tableau_forward_search 1"},
    {"ltl-single_justice", Target::Ltl, "", "check_ltlspec -P {P}", kCompassion, "set ltl2smv_single_justice 1"},
    {"ltl_simplify", Target::Ltl, "", "check_ltlspec_simplify -P {P}", kNoTraceExec},
    {"ltl_bmc", Target::Ltl, "go_bmc", "check_ltlspec_bmc -k 12 -P {P}", kQuick | kNeedsTotal | kWords},
    {"ltl_bmc-pltl", Target::Ltl, "go_bmc", "check_ltlspec_bmc -k 12 -P {P}", kNeedsTotal,
     "set bmc_force_pltl_tableau 1\nset bmc_optimized_tableau 0"},
    {"ltl_bmc-tseitin", Target::Ltl, "go_bmc", "check_ltlspec_bmc -k 12 -P {P}", kNeedsTotal,
     "set rbc_rbc2cnf_algorithm tseitin\nset rbc_inlining 0"},
    {"ltl_bmc_inc", Target::Ltl, "go_bmc", "check_ltlspec_bmc_inc -k 12 -P {P}", kNeedsTotal},
    {"ltl_sbmc", Target::Ltl, "go_bmc", "check_ltlspec_sbmc -k 12 -P {P}", kNeedsTotal},
    {"ltl_sbmc_inc-c", Target::Ltl, "go_bmc", "check_ltlspec_sbmc_inc -c -k 20 -P {P}", kNeedsTotal | kWords},
    {"ltl_sbmc_inc-nogf", Target::Ltl, "go_bmc", "check_ltlspec_sbmc_inc -N -k 12 -P {P}", kNeedsTotal,
     "set bmc_sbmc_gf_fg_opt 0"},
    {"klive", Target::Ltl, "go_bmc", "check_ltlspec_klive -P {P}", kQuick | kQuickEven | kCompassion | kWords},
    {"klive-smt", Target::Ltl, "go_bmc\ngo_qsol", "check_ltlspec_klive -s -P {P}", kQuick | kQuickOdd | kCompassion},
    {"ltl_inc_coi-bdd", Target::Ltl, "go_bmc", "check_ltlspec_inc_coi -v bdd -k 12 -P {P}", kNeedsTotal},
    {"ltl_inc_coi-sat", Target::Ltl, "go_bmc", "check_ltlspec_inc_coi -v sat -k 12 -P {P}", kNeedsTotal},
    {"ltl_inc_coi-smt", Target::Ltl, "go_bmc\ngo_qsol", "check_ltlspec_inc_coi -v smt -k 12 -P {P}", kNeedsTotal},
    {"psl", Target::Psl, "", "check_pslspec -p \"{F}\"", 0},
    {"psl_bmc", Target::Psl, "go_bmc", "check_pslspec_bmc -k 12 -p \"{F}\"", kNeedsTotal},
    {"psl_sbmc_inc-c", Target::Psl, "go_bmc", "check_pslspec_sbmc_inc -c -k 20 -p \"{F}\"", kNeedsTotal},
    {"psl_bmc_inc", Target::Psl, "go_bmc", "check_pslspec_bmc_inc -k 12 -p \"{F}\"", kNeedsTotal},
    {"psl_sbmc", Target::Psl, "go_bmc", "check_pslspec_sbmc -k 12 -p \"{F}\"", kNeedsTotal},
    // Through automata of the formula, and by Boolean abstraction of the
    // formula with each implicant decided on BDDs.
    {"sugar_psl_bmc", Target::Psl, "go_bmc", "sugar_check_pslspec_bmc -k 12 -p \"{F}\"", kNeedsTotal | kPslAutomaton},
    {"sugar_psl_zigzag", Target::Psl, "go_bmc", "sugar_pslspec_zigzag_inc_bmc -k 12 -p \"{F}\"",
     kNeedsTotal | kPslAutomaton},
    // (By abstraction, a negation whose abstraction is valid is satisfiable
    // without a look at the model, as specified: it differs where there is
    // no fair state.)
    {"psl_ba-bdd", Target::Psl, "go_bmc", "check_pslspec_ba -b -p \"{F}\"", kNeedsTotal},
    {"psl_ba-whole-bdd", Target::Psl, "go_bmc", "check_pslspec_ba -a -b -p \"{F}\"", 0},
    // Written models read back: the same verdicts on the copy.
    {"rt-flat", Target::Invar, "write_flat_model -o rt.smv\n" RELOAD, "check_invar -P {P}", 0},
    {"rt-flat-ltl", Target::Ltl, "write_flat_model -o rt.smv\n" RELOAD, "check_ltlspec -P {P}", kCompassion},
    {"rt-bool", Target::Invar, "build_boolean_model\nwrite_boolean_model -o rt.smv\n" RELOAD, "check_invar -P {P}",
     kWords},
    {"rt-bool-ltl", Target::Ltl, "build_boolean_model\nwrite_boolean_model -o rt.smv\n" RELOAD, "check_ltlspec -P {P}",
     kCompassion | kWords},
    {"rt-func", Target::Invar, "write_simplified_model_func -o rt.smv\n" RELOAD, "check_invar -P {P}", 0},
    {"rt-func-ltl", Target::Ltl, "write_simplified_model_func -o rt.smv\n" RELOAD, "check_ltlspec -P {P}", kCompassion},
    {"rt-rel", Target::Invar, "write_simplified_model_rel -o rt.smv\n" RELOAD, "check_invar -P {P}", 0},
    {"rt-rel-ltl", Target::Ltl, "write_simplified_model_rel -o rt.smv\n" RELOAD, "check_ltlspec -P {P}", kCompassion},
    {"rt-range", Target::Invar, "write_range_reduced_model -o rt.smv\n" RELOAD, "check_invar -P {P}", 0},
    {"rt-range-ltl", Target::Ltl, "write_range_reduced_model -o rt.smv\n" RELOAD, "check_ltlspec -P {P}", kCompassion},
    {"rt-flat-ctl", Target::Ctl, "write_flat_model -o rt.smv\n" RELOAD, "check_ctlspec -P {P}", kNamedCtl},
    {"rt-bool-ctl", Target::Ctl, "build_boolean_model\nwrite_boolean_model -o rt.smv\n" RELOAD, "check_ctlspec -P {P}",
     kNamedCtl},
    {"rt-range-ctl", Target::Ctl, "write_range_reduced_model -o rt.smv\n" RELOAD, "check_ctlspec -P {P}", kNamedCtl},
    // COMPUTE: the value of the BDD checker, on the model, with another
    // partitioning and on the written models read back.
    {"compute", Target::Compute, "", "check_compute -P {P}", 0},
    {"compute-iwls", Target::Compute, "", "check_compute -P {P}", 0, "set partition_method Iwls95CP"},
    {"rt-flat-compute", Target::Compute, "write_flat_model -o rt.smv\n" RELOAD, "check_compute -P {P}", 0},
    {"rt-bool-compute", Target::Compute, "build_boolean_model\nwrite_boolean_model -o rt.smv\n" RELOAD,
     "check_compute -P {P}", 0},
    {"rt-range-compute", Target::Compute, "write_range_reduced_model -o rt.smv\n" RELOAD, "check_compute -P {P}", 0},
};

// The SMT engines of infinite-state models (--infinite): there is no
// reference engine, so every two definite verdicts on a property must
// agree, and every counterexample re-executes on the SMT machine.
const std::vector<Engine> kInfiniteEngines = {
    {"inf-ic3", Target::Invar, "", "check_invar_ic3 -s -P {P}", 0},
    {"inf-prop_as_invar", Target::Invar, "", "check_property_as_invar_ic3 -s -P {P}", kInvarAsLtl},
    {"inf-inc_coi", Target::Invar, "", "qsol_check_invar_inc_coi -k 12 -P {P}", 0},
    {"inf-klive", Target::Ltl, "", "check_ltlspec_klive -s -P {P}", 0},
    {"inf-klive-b", Target::Ltl, "", "check_ltlspec_klive -s -b -P {P}", 0},
    {"inf-ltl_inc_coi", Target::Ltl, "", "qsol_check_ltlspec_inc_coi -k 12 -P {P}", 0},
};

// The LTL roads of the shell (--roads), each with its main options, run
// after every way of preparing the model below, with the cone of influence
// off and on: none may stop with an internal error or an assertion, whatever
// was built before it (a road that needs more says so), each verdict agrees
// with the BDD checker's, and each counterexample re-executes and violates
// its property.
const std::vector<Engine> kRoads = {
    {"ltl", Target::Ltl, "", "check_ltlspec -P {P}", kRoad | kCompassion},
    {"bmc", Target::Ltl, "", "check_ltlspec_bmc -k 12 -P {P}", kRoad | kNeedsTotal},
    {"bmc-l0", Target::Ltl, "", "check_ltlspec_bmc -k 12 -l 0 -P {P}", kRoad | kNeedsTotal},
    {"bmc_inc", Target::Ltl, "", "check_ltlspec_bmc_inc -k 12 -P {P}", kRoad | kNeedsTotal},
    {"bmc_onepb", Target::Ltl, "", "check_ltlspec_bmc_onepb -k 12 -l * -P {P}", kRoad | kNeedsTotal},
    {"sbmc", Target::Ltl, "", "check_ltlspec_sbmc -k 12 -P {P}", kRoad | kNeedsTotal},
    {"sbmc_inc", Target::Ltl, "", "check_ltlspec_sbmc_inc -k 12 -P {P}", kRoad | kNeedsTotal},
    {"sbmc_inc-c", Target::Ltl, "", "check_ltlspec_sbmc_inc -c -k 12 -P {P}", kRoad | kNeedsTotal},
    {"sbmc_inc-N", Target::Ltl, "", "check_ltlspec_sbmc_inc -N -k 12 -P {P}", kRoad | kNeedsTotal},
    {"klive", Target::Ltl, "", "check_ltlspec_klive -P {P}", kRoad | kCompassion},
    {"klive-smt", Target::Ltl, "", "check_ltlspec_klive -s -P {P}", kRoad},
    {"prop_as_invar_ic3", Target::Ltl, "", "check_property_as_invar_ic3 -P {P}", kRoad},
    {"inc_coi-bdd", Target::Ltl, "", "check_ltlspec_inc_coi -v bdd -k 12 -P {P}", kRoad | kNeedsTotal},
    {"inc_coi-sat", Target::Ltl, "", "check_ltlspec_inc_coi -v sat -k 12 -P {P}", kRoad | kNeedsTotal},
};

// What is built before the roads run (after read_model).
struct Preparation {
  const char* name;
  const char* steps;
};
const Preparation kPreparations[] = {
    {"encoded", "flatten_hierarchy\nencode_variables"},
    {"go", "go"},
    {"go_bmc", "go_bmc"},
    {"boolean", "flatten_hierarchy\nencode_variables\nbuild_boolean_model"},
};

struct Options {
  std::string vantor;
  // Ranges of seeds, in the order given, each with the engines it runs
  // (none named: those of --engines, or all).
  struct SeedRange {
    uint64_t first, last;
    std::set<std::string> engines;
  };
  std::vector<SeedRange> seeds{{1, 100, {}}};
  bool quick = false;
  double timeout = 20;
  std::string keep;
  std::set<std::string> only;
  long progress = 0;  // print the counts every that many models
  bool infinite = false;  // infinite-state models through the SMT engines
  std::string abc;        // an outside AIGER checker run on the written circuits
  int bound = 12;         // the depth of the bounded engines (--bound)
  bool compassion = false;  // only the models with a COMPASSION pair
  bool words = false;       // word models through the roads that bit-blast
  bool roads = false;       // the LTL roads after every preparation (--roads)
  bool fairness = false;    // only the models with a fairness constraint
};

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

using Run = ScriptRun;  // (a shell quits with 0)

// Runs the shell on the script (its standard input) in dir, under a CPU
// limit and a wall-clock guard.
Run run_shell(const Options& opt, const std::string& dir, const std::string& script) {
  return run_script("smv_crosscheck", dir, {opt.vantor, "-int", "-quiet"}, script, opt.timeout);
}

// Whether a formula reads an input of the model's main module, directly or
// through its defines (the names of the formula before an " IN " context
// are those of an instance, which reads no input here).
bool reads_inputs(const Model& m, const std::string& formula) {
  static const std::regex identifier("[A-Za-z_][A-Za-z0-9_]*");
  static const std::set<std::string> keywords = {"MODULE", "VAR", "IVAR", "FROZENVAR", "DEFINE", "ASSIGN", "INIT",
                                                 "INVAR", "TRANS", "FAIRNESS", "JUSTICE", "COMPASSION",
                                                 "INVARSPEC", "LTLSPEC", "CTLSPEC", "SPEC", "PSLSPEC", "COMPUTE"};
  auto names = [](const std::string& text) {
    std::set<std::string> res;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), identifier); it != std::sregex_iterator(); ++it)
      res.insert(it->str());
    return res;
  };
  static uint64_t cached_seed = ~0ULL;
  static std::set<std::string> tainted;  // the inputs and the defines that read them
  if (cached_seed != m.seed) {
    cached_seed = m.seed;
    tainted.clear();
    std::map<std::string, std::set<std::string>> defines;
    std::istringstream in(m.text);
    std::string section;
    int modules = 0;
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string first;
      words >> first;
      if (keywords.count(first) != 0) {
        if (first == "MODULE" && ++modules > 1) break;
        section = first;
        line = line.substr(line.find(first) + first.size());
      }
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::set<std::string> lhs = names(line.substr(0, colon));
      if (lhs.empty()) continue;
      if (section == "IVAR") tainted.insert(*lhs.begin());
      if (section == "DEFINE" && line.compare(colon, 2, ":=") == 0)
        defines[*lhs.begin()] = names(line.substr(colon + 2));
    }
    for (bool grown = true; grown;) {
      grown = false;
      for (const auto& [name, body] : defines) {
        if (tainted.count(name) != 0) continue;
        for (const std::string& n : body)
          if (tainted.count(n) != 0) {
            tainted.insert(name);
            grown = true;
            break;
          }
      }
    }
  }
  for (const std::string& n : names(formula.substr(0, formula.find(" IN "))))
    if (tainted.count(n) != 0) return true;
  return false;
}

// The formula an engine is given for a property, or empty when the
// property is not for that engine.
std::string formula_for(const Engine& e, const Property& p, const Model& m) {
  // Only the BDD LTL checker takes COMPASSION on temporal properties; the
  // others refuse it (invariants do not depend on fairness).
  if (m.has_compassion && e.target != Target::Invar && !(e.flags & (kCompassion | kRoad))) return "";
  if (e.target == Target::Compute) return p.kind == PropKind::Compute ? p.name : "";
  if (e.target == Target::Invar) return p.kind == PropKind::Invar ? p.name : "";
  if (e.target == Target::Ltl) {
    return p.kind == PropKind::Ltl ? p.name : "";
  }
  if (e.target == Target::Ctl) {
    if (e.flags & kNamedCtl) return p.kind == PropKind::Ctl ? p.name : "";
    return p.ctl;
  }
  if ((e.flags & kPslAutomaton) && p.psl_ranged_next) return "";
  // PSL properties are checked without the rewriting of the parts that read
  // inputs which LTL properties get (as specified), so they can mean
  // another thing there: those are left to the LTL engines.
  if (!p.psl.empty() && reads_inputs(m, p.text)) return "";
  return p.psl;
}

// The verdict of the Boolean-abstraction engine, which its log (the
// error stream) ends with: whether the negated property has a path. The
// result lines of its inner checks (on the output, over implicants of the
// negation) are not verdicts on the property. Empty for other engines.
std::optional<Verdict> parse_abstraction_verdict(const std::string& err_segment) {
  std::istringstream in(err_segment);
  std::optional<Verdict> v;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("The formula is satisfiable", 0) == 0) v = Verdict::False;
    if (line.rfind("The formula is unsatisfiable", 0) == 0) v = Verdict::True;
    if (line.rfind("The formula could not be decided", 0) == 0) v = Verdict::None;
  }
  return v;
}

// The properties the engine checks in this run: those it answers, but in
// the quick set only its share of them with its twin (every engine of the
// set runs, and each property goes to one of the two; which half goes to
// which alternates with the seed).
std::vector<const Property*> checked_properties(const Options& opt, const Engine& e, const Model& m) {
  const bool shared = opt.quick && opt.only.empty() && (e.flags & (kQuickEven | kQuickOdd));
  std::vector<const Property*> res;
  uint64_t answered = m.seed + 1;
  for (const Property& p : m.props) {
    if (formula_for(e, p, m).empty()) continue;
    const bool even = answered++ % 2 == 0;
    if (!shared || even == ((e.flags & kQuickEven) != 0)) res.push_back(&p);
  }
  return res;
}

struct Failure {
  std::string engine, property, what;
};

long g_replayed = 0;  // counterexamples replayed as restricted models

// A trace as the basic explainer prints it with every variable shown and
// no defines: the states, the inputs of the step into each state, and the
// first state where a loop starts (-1: none) and every state marked as one.
struct PrintedTrace {
  std::vector<std::vector<std::pair<std::string, std::string>>> states, inputs;
  int loop = -1;
  std::vector<int> loops;
};

// The last trace printed in a segment, if any.
std::optional<PrintedTrace> last_trace(const std::string& segment) {
  static const std::regex state(R"(^\s*-> State: \d+\.\d+ <-\s*$)"), input(R"(^\s*-> Input: \d+\.\d+ <-\s*$)"),
      value(R"(^\s+([^ =]+) = (.+?)\s*$)");
  std::optional<PrintedTrace> res;
  bool pending_loop = false;
  std::vector<std::pair<std::string, std::string>>* into = nullptr;
  std::istringstream in(segment);
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (line.find("Trace Type: ") != std::string::npos) {
      res = PrintedTrace{};
      into = nullptr;
      pending_loop = false;
    } else if (!res) {
      continue;
    } else if (line.find("-- Loop starts here") != std::string::npos) {
      pending_loop = true;
    } else if (std::regex_match(line, state)) {
      // (Every state equal to the last one is marked; the first mark gives
      // the longest loop, which holds every state a fair loop needs.)
      if (pending_loop && res->loop < 0) res->loop = static_cast<int>(res->states.size());
      if (pending_loop) res->loops.push_back(static_cast<int>(res->states.size()));
      pending_loop = false;
      res->states.emplace_back();
      res->inputs.resize(res->states.size());
      into = &res->states.back();
    } else if (std::regex_match(line, input)) {
      res->inputs.resize(res->states.size() + 1);
      into = &res->inputs.back();
    } else if (into != nullptr && std::regex_match(line, match, value)) {
      into->emplace_back(match[1], match[2]);
    } else {
      into = nullptr;  // the trace has ended
    }
  }
  if (res && res->states.empty()) res.reset();
  return res;
}

// The conjunction of name = value, or TRUE.
std::string assignments(const std::vector<std::pair<std::string, std::string>>& values) {
  std::string res;
  for (const auto& [name, value] : values) res += (res.empty() ? "" : " & ") + name + " = " + value;
  return res.empty() ? "TRUE" : res;
}

// The model restricted to the trace's path: a step counter, the values of
// each state while the counter is at it and the inputs of each step. A
// lasso goes round for ever (the last state repeats the one the loop starts
// at, or is followed by it), back to any of the states marked as a loop
// start (all equal to the last one: under a COMPASSION pair the longest
// loop need not be fair where a shorter one is); a trace without a loop ends in a deadlock for
// an invariant, and goes on freely after its last state (the counter at
// its top) for an LTL property, which a bad prefix violates whatever
// follows.
std::string restricted_model(const std::string& model, const PrintedTrace& t, bool invariant) {
  const int n = static_cast<int>(t.states.size());
  const bool lasso = t.loop >= 0 && !invariant;
  const int top = lasso || invariant ? n - 1 : n;
  std::ostringstream add;
  add << "VAR __tk : 0.." << top << ";\nINIT __tk = 0;\n";
  if (invariant) {
    add << "TRANS __tk < " << n - 1 << " & next(__tk) = __tk + 1;\n";
  } else if (lasso) {
    std::string backs;
    std::ostringstream step_back;
    for (int loop : t.loops.empty() ? std::vector<int>{t.loop} : t.loops) {
      const bool repeats =
          assignments(t.states[static_cast<size_t>(n - 1)]) == assignments(t.states[static_cast<size_t>(loop)]);
      const int back = repeats && loop + 1 < n ? loop + 1 : loop;
      backs += (backs.empty() ? "" : ", ") + std::to_string(back);
      // The step back takes the inputs of the step it repeats.
      if (repeats && static_cast<size_t>(back) < t.inputs.size() && !t.inputs[static_cast<size_t>(back)].empty())
        step_back << "TRANS (__tk = " << n - 1 << " & next(__tk) = " << back << ") -> ("
                  << assignments(t.inputs[static_cast<size_t>(back)]) << ");\n";
    }
    add << "TRANS next(__tk) in case __tk = " << n - 1 << " : {" << backs << "}; TRUE : __tk + 1; esac;\n"
        << step_back.str();
  } else {
    add << "TRANS next(__tk) = case __tk >= " << n - 1 << " : " << n << "; TRUE : __tk + 1; esac;\n";
  }
  for (int i = 0; i < n; ++i)
    add << "INVAR __tk = " << i << " -> (" << assignments(t.states[static_cast<size_t>(i)]) << ");\n";
  // The inputs printed before state i + 1 are those of the step from i.
  for (int i = 0; i + 1 < n; ++i)
    if (static_cast<size_t>(i + 1) < t.inputs.size() && !t.inputs[static_cast<size_t>(i + 1)].empty())
      add << "TRANS __tk = " << i << " -> (" << assignments(t.inputs[static_cast<size_t>(i + 1)]) << ");\n";
  const std::string header = "MODULE main\n";
  const size_t at = model.rfind(header, 0) == 0 ? 0 : model.find("\n" + header);
  if (at == std::string::npos) return "";
  const size_t after = model.find('\n', at == 0 ? 0 : at + 1) + 1;
  return model.substr(0, after) + add.str() + model.substr(after);
}

struct EngineResult {
  std::map<std::string, Verdict> verdicts;  // by property name
  std::map<std::string, std::string> values;  // of COMPUTE properties, by name
  bool deadlock_free = false;               // said by check_fsm
};

// Every counterexample an engine printed for a property it says is false
// must violate that property, not only be a path of the model: the model
// restricted to the trace's path (written beside the model the engine
// read, the drawn one or its written copy) is checked by the BDD checker,
// which must say false too. (An LTL trace is judged only where the
// restricted model has no deadlock and fair states: a trace without a loop
// stands for its continuations, and a trace of a cone of influence leaves
// the variables outside free, which may have no way on.) Restricted models
// seen before in this seed are not checked again.
void check_traces_violate(const Options& opt, const std::string& dir, const std::vector<const Engine*>& engines,
                          const Model& m, const MarkedSegments& out, const std::map<std::string, EngineResult>& res,
                          std::vector<Failure>& failures) {
  static uint64_t cached_seed = ~0ULL;
  static std::map<std::string, Verdict> cache;  // by the restricted model and property
  if (cached_seed != m.seed) cache.clear();
  cached_seed = m.seed;
  struct Job {
    std::string engine, property, key, file;
    bool ltl;  // an LTL property (judged where the restricted model has no deadlock)
  };
  std::vector<Job> jobs;
  for (const Engine* e : engines) {
    if ((e->flags & (kNoTraceExec | kNamedCtl)) || e->target == Target::Compute) continue;
    // (A road that does not read COMPASSION, as the model's warning says,
    // may show an unfair lasso.)
    if (m.has_compassion && !(e->flags & kCompassion)) continue;
    const bool copy = std::strstr(e->setup, "rt.smv") != nullptr;
    const std::string base = copy ? read_file(dir + "/rt.smv") : m.text;
    const auto verdicts = res.find(e->name);
    if (verdicts == res.end()) continue;
    for (const Property* checked : checked_properties(opt, *e, m)) {
      const Property& p = *checked;
      // (A counterexample of a CTL property of its own is a witness of a
      // subformula as often as a path against the whole.)
      if (p.kind != PropKind::Invar && p.kind != PropKind::Ltl) continue;
      const auto v = verdicts->second.verdicts.find(p.name);
      if (v == verdicts->second.verdicts.end() || v->second != Verdict::False) continue;
      const std::optional<PrintedTrace> t = last_trace(out.of(e->name, p.name));
      if (!t) continue;
      const bool invariant = p.kind == PropKind::Invar;
      const std::string restricted = restricted_model(base, *t, invariant);
      if (restricted.empty()) continue;
      Job job{e->name, p.name, restricted + "\n--" + p.name, "", !invariant};
      auto known = cache.find(job.key);
      if (known != cache.end()) {
        if (known->second == Verdict::True)
          failures.push_back({job.engine, job.property, "its counterexample does not violate the property"});
        continue;
      }
      cache[job.key] = Verdict::None;
      job.file = "tr" + std::to_string(jobs.size()) + ".smv";
      std::ofstream(dir + "/" + job.file) << restricted;
      jobs.push_back(job);
    }
  }
  if (jobs.empty()) return;
  std::ostringstream script;
  script << "set counter_examples 0\n";
  for (size_t k = 0; k < jobs.size(); ++k) {
    const Job& j = jobs[k];
    const Property* p = nullptr;
    for (const Property& q : m.props)
      if (q.name == j.property) p = &q;
    script << "echo @@prop trace " << k << "\necho -2 @@prop trace " << k << "\nreset\nread_model -i " << j.file
           << "\ngo\n"
           << (j.ltl ? "check_fsm\nprint_fair_states\n" : "")
           << (p->kind == PropKind::Invar ? "check_invar -P " : "check_ltlspec -P ") << j.property << "\n";
  }
  script << "quit\n";
  const Run run = run_shell(opt, dir, script.str());
  if (run.timed_out) return;
  const MarkedSegments checked_out = split_at_markers(run.out);
  const MarkedSegments checked_err = split_at_markers(run.err);
  for (size_t k = 0; k < jobs.size(); ++k) {
    const Job& j = jobs[k];
    const std::string& seg = checked_out.of("trace", std::to_string(k));
    const std::string& err = checked_err.of("trace", std::to_string(k));
    const Verdict v = parse_verdict(seg);
    if (j.ltl && (seg.find("No deadlock state exists") == std::string::npos ||
                         seg.find("fair states: 0 ") != std::string::npos))
      continue;
    cache[j.key] = v;
    if (v != Verdict::None) g_replayed++;
    if (v == Verdict::True)
      failures.push_back({j.engine, j.property, "its counterexample does not violate the property"});
    // (A model whose values leave a variable's range does not build, the
    // drawn one as little as its restricted copies: nothing is decided.)
    else if (v == Verdict::None && err.find("cannot assign value") == std::string::npos)
      failures.push_back({j.engine, j.property, "the model restricted to its counterexample is not decided: " +
                                                    err.substr(0, 300)});
  }
}

// Runs the engines on the model in one shell process: each engine's setup
// once, then every property the engine takes, each between markers. With
// by_formula the properties are given as formulas (-p), so that several
// engines can check the same property in one process (a named property is
// checked only while its status is unchecked).
std::map<std::string, EngineResult> run_engines(const Options& opt, const std::string& dir,
                                                const std::vector<const Engine*>& engines, const Model& m,
                                                bool by_formula, std::vector<Failure>& failures,
                                                const char* prepare = "go") {
  std::map<std::string, EngineResult> res;
  std::ostringstream script, checks;
  std::set<std::string> setups;
  std::set<std::string> pres;
  std::set<std::string> prepared;  // the steps of the preparation
  {
    std::istringstream steps(prepare);
    for (std::string line; std::getline(steps, line);) prepared.insert(line);
  }
  for (const Engine* e : engines) {
    std::istringstream pre(e->pre);
    for (std::string line; std::getline(pre, line);)
      if (pres.insert(line).second) script << line << "\n";
  }
  const std::string depth = std::to_string(opt.bound);
  // (Traces print every variable and no define, so that each one can be
  // replayed as a restricted model.)
  if (!opt.infinite) script << "set default_trace_plugin 1\nset traces_show_defines 0\n";
  script << (opt.infinite ? "read_model -i model.smv\ngo_qsol\n"
                          : "read_model -i model.smv\n" + std::string(prepare) + "\nset bmc_length " + depth + "\n");
  bool no_trace_exec = false;
  std::string names;
  for (const Engine* e : engines) {
    std::istringstream setup(e->setup);
    for (std::string line; std::getline(setup, line);)
      if (setups.insert(line).second) script << line << "\n";
    no_trace_exec = no_trace_exec || (e->flags & kNoTraceExec);
    if (!names.empty()) names += ',';
    names += e->name;
    for (const Property* checked : checked_properties(opt, *e, m)) {
      const Property& p = *checked;
      const std::string f = formula_for(*e, p, m);
      // (The engines' depth of 12 written in the table, or --bound.)
      std::string command = replace_all(e->command, "-k 12 ", "-k " + depth + " ");
      if (by_formula) {
        const bool as_ltl = (e->flags & kInvarAsLtl) && p.kind == crosscheck::PropKind::Invar;
        command = replace_all(command, "-P {P}", "-p \"" + (as_ltl ? "G (" + p.text + ")" : p.text) + "\"");
      }
      checks << "echo @@prop " << e->name << " " << p.name << "\n"
             << "echo -2 @@prop " << e->name << " " << p.name << "\n"
             << replace_all(replace_all(command, "{P}", p.name), "{F}", f) << "\n";
    }
  }
  script << checks.str();
  // Every trace re-executes on the BDD machine, and on the SAT and SMT
  // machines where they are built.
  if (opt.infinite) {
    script << "echo @@traces\nexecute_traces -a -e smt\n";
  } else if (!no_trace_exec) {
    script << "echo @@traces\nexecute_traces -a\n";
    if (setups.count("go_bmc") || prepared.count("go_bmc")) script << "execute_traces -a -e sat\n";
    if (setups.count("go_qsol")) script << "execute_traces -a -e smt\n";
  }
  script << "quit\n";
  Run run = run_shell(opt, dir, script.str());
  if (run.signal != 0) failures.push_back({names, "", "crashed with signal " + std::to_string(run.signal)});
  // A shell that stops before its quit (an internal stop ends the process
  // with a status of its own) leaves the rest of the run unchecked.
  if (run.exit_status != 0) {
    const size_t from = run.err.size() < 400 ? 0 : run.err.size() - 400;
    failures.push_back({names, "", "exited with status " + std::to_string(run.exit_status) + ": " + run.err.substr(from)});
  }
  // A model (drawn, or written and read back) that does not read leaves
  // every check of the run undecided; after a read that stops on an error
  // the properties are missing.
  for (const char* unread : {"Type System Violation", "A model must be read before", "No property named"}) {
    if (run.out.find(unread) != std::string::npos || run.err.find(unread) != std::string::npos) {
      failures.push_back({names, "", "the model does not read: " + run.err.substr(0, 400)});
      break;
    }
  }
  // The output and the error stream, split at the markers.
  const MarkedSegments out = split_at_markers(run.out);
  const MarkedSegments err = split_at_markers(run.err);
  const std::string& traces = out.traces;
  // Deadlocks, or no (fair) state at all: constraints outside a cone can
  // then decide what the cone's paths do. (Read from the machine's own
  // reports: the LTL checks warn of empty fair states of their products.)
  const bool deadlock_free = run.out.find("No deadlock state exists") != std::string::npos &&
                             run.out.find("reachable states: 0 ") == std::string::npos &&
                             run.out.find("fair states: 0 ") == std::string::npos;
  for (const Engine* e : engines) {
    EngineResult& r = res[e->name];
    r.deadlock_free = deadlock_free;
    for (const Property* checked : checked_properties(opt, *e, m)) {
      const Property& p = *checked;
      const std::string& seg = out.of(e->name, p.name);
      if (e->target == Target::Compute) {
        r.values[p.name] = parse_value(seg);
        continue;
      }
      const std::optional<Verdict> abstraction = parse_abstraction_verdict(err.of(e->name, p.name));
      r.verdicts[p.name] = abstraction ? *abstraction : parse_verdict(seg);
      // An abstraction whose refinement cannot rule out a spurious trace
      // leaves the property unknown: sound, but a fault of the engine.
      if (seg.find("Failure in abstraction refinement") != std::string::npos)
        failures.push_back({e->name, p.name, "the abstraction refinement failed"});
    }
  }
  if (!opt.infinite) check_traces_violate(opt, dir, engines, m, out, res, failures);
  // A trace that fails, and one the executors refuse as incomplete (a
  // variable outside its language, or a value missing at a step).
  bool refused = traces.find("execution failed") != std::string::npos;
  for (const char* incomplete : {"cannot execute incomplete trace", "does not belong to trace language",
                                 "Trace is missing a value"}) {
    refused = refused || run.err.find(incomplete) != std::string::npos;
  }
  if (refused) failures.push_back({names, "", "a trace does not re-execute:\n" + traces + run.err.substr(0, 400)});
  for (const char* bad : {"Internal error", "internal error", "Assertion", "assertion"}) {
    const size_t at = run.err.find(bad);
    if (at != std::string::npos) {
      // (The lines around the first such message.)
      const size_t from = at < 200 ? 0 : at - 200;
      failures.push_back({names, "", std::string("error output: ") + run.err.substr(from, 600)});
      break;
    }
  }
  return res;
}

// The invariants written as binary AIGER circuits (one file each, in the
// order of the model's invariants) and checked by the outside checker's
// property-directed reachability: "Property proved" is true, an asserted
// output false. The circuit runs one step ahead of the model, which moves
// the depth of a counterexample but not the verdict.
std::map<std::string, Verdict> run_abc(const Options& opt, const std::string& dir, const Model& m,
                                       std::vector<Failure>& failures) {
  std::map<std::string, Verdict> res;
  std::filesystem::create_directories(dir + "/aig");
  Run written = run_shell(opt, dir, "read_model -i model.smv\ngo\nbuild_boolean_model\n"
                                    "write_aiger_model -i -b -d aig -p m\nquit\n");
  if (written.signal != 0)
    failures.push_back({"write_aiger_model", "", "crashed with signal " + std::to_string(written.signal)});
  int index = 0;
  for (const Property& p : m.props) {
    if (p.kind != PropKind::Invar) continue;
    const std::string file = "aig/m_invar_" + std::to_string(index++) + ".aig";
    if (!std::filesystem::exists(dir + "/" + file)) {
      failures.push_back({"write_aiger_model", p.name, "no circuit written"});
      continue;
    }
    const std::string out_path = dir + "/abc.out";
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ChildSetup setup;
    setup.dir = dir;
    setup.wall_factor = 3;
    setup.wall_margin_s = 5;
    // (Frozen variables are latches without a reset value: the checker takes
    // those for 0 unless they are turned into free inputs first.)
    run_child({opt.abc, "-c", "read " + file + "; logic; undc; strash; zero; pdr"}, out, out, opt.timeout, setup);
    close(out);
    const std::string text = read_file(out_path);
    Verdict v = Verdict::None;
    if (text.find("Property proved") != std::string::npos) v = Verdict::True;
    if (text.find("was asserted in frame") != std::string::npos) v = Verdict::False;
    res[p.name] = v;
  }
  return res;
}

// The invariants written as AIGER circuits (one file each, in the order of
// the model's invariants), read back by the shell and checked in one
// process by its IC3 engine ("aiger-ic3") and by bounded falsification on
// the circuit's unrolling ("aiger-bmc", whose counterexamples must execute
// on the circuit): the verdicts by engine and property name.
std::map<std::string, std::map<std::string, Verdict>> run_aiger_readback(const Options& opt, const std::string& dir,
                                                                         const Model& m,
                                                                         std::vector<Failure>& failures) {
  std::map<std::string, std::map<std::string, Verdict>> res;
  std::filesystem::create_directories(dir + "/aig");
  const Run written =
      run_shell(opt, dir, "read_model -i model.smv\ngo\nbuild_boolean_model\nwrite_aiger_model -i -d aig -p m\nquit\n");
  if (written.signal != 0 || written.exit_status != 0)
    failures.push_back({"write_aiger_model", "", "crashed or stopped: " + written.err.substr(0, 400)});
  std::ostringstream script;
  std::vector<const Property*> checked;
  int index = 0;
  for (const Property& p : m.props) {
    if (p.kind != PropKind::Invar) continue;
    const std::string file = "aig/m_invar_" + std::to_string(index++) + ".aag";
    if (!std::filesystem::exists(dir + "/" + file)) {
      failures.push_back({"write_aiger_model", p.name, "no circuit written"});
      continue;
    }
    checked.push_back(&p);
    script << "echo @@prop aiger-ic3 " << p.name << "\nreset\nread_aiger_model -i " << file
           << "\nencode_variables\nbuild_boolean_model\ncheck_invar_ic3\n";
    script << "echo @@prop aiger-bmc " << p.name << "\nreset\nread_aiger_model -i " << file
           << "\nencode_variables\nbuild_boolean_model\nbmc_setup\ncheck_invar_bmc_inc -a falsification -k "
           << opt.bound << "\nexecute_traces -e sat\n";
  }
  if (checked.empty()) return res;
  script << "quit\n";
  const Run run = run_shell(opt, dir, script.str());
  if (run.signal != 0 || run.exit_status != 0)
    failures.push_back({"aiger-ic3", "", "crashed or stopped: " + run.err.substr(0, 400)});
  const MarkedSegments out = split_at_markers(run.out);
  for (const Property* p : checked) {
    res["aiger-ic3"][p->name] = parse_verdict(out.of("aiger-ic3", p->name));
    const std::string bmc = out.of("aiger-bmc", p->name);
    const Verdict v = parse_verdict(bmc);
    res["aiger-bmc"][p->name] = v;
    if (v == Verdict::False && bmc.find("execution completed successfully") == std::string::npos)
      failures.push_back({"aiger-bmc", p->name, "the counterexample does not execute on the circuit"});
  }
  return res;
}

bool is_reference(const Engine& e) {
  return std::strcmp(e.name, "check_invar") == 0 || std::strcmp(e.name, "check_ltlspec") == 0;
}

// The verdicts of the infinite-state engines on one model, held against
// each other.
void compare_infinite(const Model& m, const std::map<std::string, EngineResult>& results,
                      std::map<std::string, long>& counts, std::vector<Failure>& failures) {
  for (const Property& p : m.props) {
    std::string said_true, said_false;
    for (const auto& [engine, r] : results) {
      auto it = r.verdicts.find(p.name);
      if (it == r.verdicts.end()) continue;
      counts["checks"]++;
      if (it->second == Verdict::None) continue;
      counts["definite"]++;
      (it->second == Verdict::True ? said_true : said_false) += " " + engine;
    }
    if (!said_true.empty() && !said_false.empty())
      failures.push_back({"", p.name, "true by" + said_true + ", false by" + said_false});
  }
}

// The finite model through the reference engines first, then the others
// (in quick mode all of them in one process) and the outside checker, each
// definite verdict held against the BDD checker's.
void compare_finite(const Options& opt, const std::string& dir, const Model& m, std::map<std::string, long>& counts,
                    std::vector<Failure>& failures) {
  std::vector<const Engine*> order;
  for (const Engine& e : kEngines)
    if (is_reference(e)) order.push_back(&e);
  for (const Engine& e : kEngines)
    if (!is_reference(e) && (!opt.quick || (e.flags & kQuick)) && (!opt.words || (e.flags & kWords)) &&
        (opt.only.empty() || opt.only.count(e.name)))
      order.push_back(&e);
  std::map<std::string, EngineResult> results;
  if (opt.words) {
    // The engines that read a written model back run in a process each,
    // on the properties the copy holds (it has no defines of the model);
    // the others share one.
    std::vector<const Engine*> shared;
    for (const Engine* e : order) {
      if (std::strstr(e->setup, "reset") != nullptr)
        results.merge(run_engines(opt, dir, {e}, m, false, failures));
      else
        shared.push_back(e);
    }
    results.merge(run_engines(opt, dir, shared, m, true, failures));
  } else if (opt.quick) {
    results = run_engines(opt, dir, order, m, true, failures);
  } else {
    for (const Engine* e : order) results.merge(run_engines(opt, dir, {e}, m, false, failures));
  }

  std::map<std::string, Verdict> ref;
  bool deadlock_free = true;
  for (const Engine* e : order) {
    const EngineResult& r = results[e->name];
    if (is_reference(*e)) {
      for (const auto& [name, v] : r.verdicts) ref[name] = v;
      if (e->target == Target::Ltl) deadlock_free = r.deadlock_free;
    }
  }
  // The model's own CTL properties (CTL alone, no LTL form) have the BDD
  // CTL checker's verdict for reference.
  std::set<std::string> ctl_alone;
  for (const Property& p : m.props)
    if (p.kind == PropKind::Ctl) ctl_alone.insert(p.name);
  const auto ctl_checker = results.find("ctl");
  if (ctl_checker != results.end())
    for (const auto& [name, v] : ctl_checker->second.verdicts)
      if (ctl_alone.count(name)) ref[name] = v;
  if (!deadlock_free) counts["with deadlocks"]++;
  bool decided = false;
  for (const auto& [name, v] : ref) decided = decided || v != Verdict::None;
  if (!decided) counts["undecided by the BDD checker"]++;
  auto count = [&](Verdict v) {
    counts["checks"]++;
    if (v != Verdict::None) counts["definite"]++;
  };
  // One verdict of a checker other than the references.
  auto hold_against_reference = [&](const std::string& engine, const std::string& name, Verdict v) {
    count(v);
    auto it = ref.find(name);
    if (v != Verdict::None && it != ref.end() && it->second != Verdict::None && it->second != v)
      failures.push_back({engine, name, std::string("says ") + verdict_name(v) + ", the BDD checker " +
                                            verdict_name(it->second)});
  };
  for (const Engine* e : order) {
    for (const auto& [name, v] : results[e->name].verdicts) {
      // (Models with deadlocks are left to the engines that take them.)
      const bool ctl_reference = std::strcmp(e->name, "ctl") == 0 && ctl_alone.count(name);
      if (is_reference(*e) || ctl_reference || ((e->flags & kNeedsTotal) && !deadlock_free))
        count(v);
      else
        hold_against_reference(e->name, name, v);
    }
  }
  // The values of COMPUTE properties against check_compute's.
  const auto computed = results.find("compute");
  for (const Engine* e : order) {
    if (e->target != Target::Compute) continue;
    for (const auto& [name, value] : results[e->name].values) {
      counts["checks"]++;
      if (!value.empty()) counts["definite"]++;
      if (computed == results.end() || std::strcmp(e->name, "compute") == 0 || value.empty()) continue;
      const auto it = computed->second.values.find(name);
      if (it != computed->second.values.end() && !it->second.empty() && it->second != value)
        failures.push_back({e->name, name, "says " + value + ", check_compute " + it->second});
    }
  }
  if (!opt.abc.empty())
    for (const auto& [name, v] : run_abc(opt, dir, m, failures)) hold_against_reference("abc-pdr", name, v);
  if (opt.words)
    for (const auto& [engine, verdicts] : run_aiger_readback(opt, dir, m, failures))
      for (const auto& [name, v] : verdicts) hold_against_reference(engine.c_str(), name, v);
}

// The LTL roads after each preparation, with the cone of influence off and
// on (one shell each, the roads one after the other in it: a refusal must
// leave the session usable for the next road), every verdict held against
// the BDD checker's on the model as go builds it.
void compare_roads(const Options& opt, const std::string& dir, const Model& m, std::map<std::string, long>& counts,
                   std::vector<Failure>& failures) {
  const Engine* reference = nullptr;
  for (const Engine& e : kEngines)
    if (std::strcmp(e.name, "check_ltlspec") == 0) reference = &e;
  const EngineResult ref = run_engines(opt, dir, {reference}, m, true, failures)[reference->name];
  std::vector<const Engine*> roads;
  for (const Engine& e : kRoads)
    if (opt.only.empty() || opt.only.count(e.name)) roads.push_back(&e);
  for (const Preparation& prep : kPreparations) {
    for (const bool coi : {false, true}) {
      const std::string label = std::string(prep.name) + (coi ? "+coi" : "");
      std::vector<Engine> variants;
      variants.reserve(roads.size());
      for (const Engine* e : roads) {
        Engine v = *e;
        v.pre = coi ? "set cone_of_influence 1" : "";
        variants.push_back(v);
      }
      std::vector<const Engine*> run;
      for (const Engine& v : variants) run.push_back(&v);
      const size_t before = failures.size();
      const auto results = run_engines(opt, dir, run, m, true, failures, prep.steps);
      for (size_t k = before; k < failures.size(); ++k) failures[k].engine = "[" + label + "] " + failures[k].engine;
      for (const Engine* e : run) {
        const auto it = results.find(e->name);
        if (it == results.end()) continue;
        for (const auto& [name, v] : it->second.verdicts) {
          counts["checks"]++;
          if (v == Verdict::None) continue;
          counts["definite"]++;
          // (Models with deadlocks are left to the roads that take them, and
          // COMPASSION to the roads that read it.)
          if ((e->flags & kNeedsTotal) && !ref.deadlock_free) continue;
          if (m.has_compassion && !(e->flags & kCompassion)) continue;
          const auto r = ref.verdicts.find(name);
          if (r != ref.verdicts.end() && r->second != Verdict::None && r->second != v)
            failures.push_back(
                {"[" + label + "] " + e->name, name,
                 std::string("says ") + verdict_name(v) + ", the BDD checker " + verdict_name(r->second)});
        }
      }
    }
  }
  if (!ref.deadlock_free) counts["with deadlocks"]++;
}

bool process_seed(const Options& opt, uint64_t seed, std::map<std::string, long>& counts,
                  std::vector<std::string>& report) {
  Model m = opt.infinite ? crosscheck::random_infinite_model(seed)
            : opt.words  ? crosscheck::random_word_model(seed)
                         : crosscheck::random_smv_model(seed);
  if (opt.compassion && !m.has_compassion) return true;
  if (opt.fairness && !m.has_fairness) return true;
  std::string dir = std::filesystem::temp_directory_path().string() + "/smv_crosscheck." + std::to_string(getpid()) +
                    "." + std::to_string(seed);
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/model.smv") << m.text;

  std::vector<Failure> failures;
  if (opt.infinite) {
    std::vector<const Engine*> engines;
    for (const Engine& e : kInfiniteEngines)
      if (opt.only.empty() || opt.only.count(e.name)) engines.push_back(&e);
    compare_infinite(m, run_engines(opt, dir, engines, m, true, failures), counts, failures);
  } else if (opt.roads) {
    compare_roads(opt, dir, m, counts, failures);
  } else {
    compare_finite(opt, dir, m, counts, failures);
  }
  counts["models"]++;
  bool failed = !failures.empty();
  for (const Failure& f : failures) {
    report.push_back("seed " + std::to_string(seed) + ": " + f.engine + (f.property.empty() ? "" : " " + f.property) +
                     ": " + f.what);
  }
  if (failed && !opt.keep.empty()) {
    std::filesystem::create_directories(opt.keep);
    std::ofstream(opt.keep + "/seed" + std::to_string(seed) + ".smv") << m.text;
    // and the last script the shell ran on it
    std::error_code ignored;
    std::filesystem::copy_file(dir + "/script", opt.keep + "/seed" + std::to_string(seed) + ".script",
                               std::filesystem::copy_options::overwrite_existing, ignored);
  }
  std::filesystem::remove_all(dir);
  return !failed;
}

void summary(std::map<std::string, long>& counts, long failed_models, const char* prefix) {
  std::cout << prefix << counts["models"] << " models, " << counts["checks"] << " engine checks ("
            << counts["definite"] << " definite), " << failed_models << " models with failures ("
            << counts["with deadlocks"] << " with deadlocks or no fair state, " << counts["undecided by the BDD checker"]
            << " undecided by the BDD checker; " << g_replayed << " counterexamples replayed)\n"
            << std::flush;
}

[[noreturn]] void usage() {
  std::fprintf(
      stderr,
      "usage: smv_crosscheck --vantor PATH [--seeds A-B,C,D:e1/e2,...] [--quick] [--timeout S] [--keep DIR]\n"
      "                      [--engines a,b,...] [--progress N] [--infinite] [--abc PATH] [--bound K] [--compassion]\n"
      "                      [--words] [--roads] [--fairness] | [--infinite | --words] --print SEED\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (a == "--vantor") {
      opt.vantor = value();
    } else if (a == "--seeds") {
      std::stringstream ss(value());
      opt.seeds.clear();
      for (std::string s; std::getline(ss, s, ',');) {
        // A-B or A, then now and then ":e1/e2": the engines of that range.
        Options::SeedRange range{0, 0, {}};
        const size_t colon = s.find(':');
        if (colon != std::string::npos) {
          std::stringstream names(s.substr(colon + 1));
          for (std::string name; std::getline(names, name, '/');)
            if (!name.empty()) range.engines.insert(name);
          s.erase(colon);
        }
        const size_t dash = s.find('-');
        range.first = std::stoull(s.substr(0, dash));
        range.last = dash == std::string::npos ? range.first : std::stoull(s.substr(dash + 1));
        opt.seeds.push_back(range);
      }
      if (opt.seeds.empty()) usage();
    } else if (a == "--progress") {
      opt.progress = std::stol(value());
    } else if (a == "--quick") {
      opt.quick = true;
    } else if (a == "--timeout") {
      opt.timeout = std::stod(value());
    } else if (a == "--keep") {
      opt.keep = value();
    } else if (a == "--engines") {
      std::stringstream ss(value());
      std::string name;
      while (std::getline(ss, name, ',')) opt.only.insert(name);
    } else if (a == "--abc") {
      opt.abc = value();
    } else if (a == "--bound") {
      opt.bound = std::stoi(value());
      if (opt.bound < 1) usage();
    } else if (a == "--infinite") {
      opt.infinite = true;
    } else if (a == "--compassion") {
      opt.compassion = true;
    } else if (a == "--words") {
      opt.words = true;
    } else if (a == "--roads") {
      opt.roads = true;
    } else if (a == "--fairness") {
      opt.fairness = true;
    } else if (a == "--print") {
      const uint64_t seed = std::stoull(value());
      std::cout << (opt.infinite ? crosscheck::random_infinite_model(seed)
                    : opt.words  ? crosscheck::random_word_model(seed)
                                 : crosscheck::random_smv_model(seed))
                       .text;
      return 0;
    } else {
      usage();
    }
  }
  if (opt.vantor.empty()) usage();
  opt.vantor = std::filesystem::absolute(opt.vantor).string();
  std::map<std::string, long> counts;
  std::vector<std::string> report;
  long failed_models = 0;
  for (const Options::SeedRange& range : opt.seeds) {
    Options of_range = opt;
    if (!range.engines.empty()) of_range.only = range.engines;
    for (uint64_t seed = range.first; seed <= range.last; ++seed) {
      size_t before = report.size();
      if (!process_seed(of_range, seed, counts, report)) failed_models++;
      for (size_t k = before; k < report.size(); ++k) std::cout << report[k] << "\n" << std::flush;
      if (opt.progress > 0 && counts["models"] % opt.progress == 0) summary(counts, failed_models, "progress: ");
    }
  }
  summary(counts, failed_models, "");
  return failed_models == 0 ? 0 : 1;
}
