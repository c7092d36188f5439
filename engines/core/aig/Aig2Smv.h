// The converter of an AIGER circuit into a flat model: boolean input and state
// variables in the layer "model", one define per AND gate and per property
// signal, init and next assignments (or relational INIT and TRANS), the
// circuit's constraints as INVAR (or as a TRANS, read also by the bad
// states' specifications, when the constraints or the bad states read the
// inputs), justice constraints, and the circuit's bad
// states, outputs and justice properties as invariant and LTL
// specifications. With monitor recognition on, a circuit written by the
// boolean-model export is turned back into the model it encodes.
//
// The gates of a circuit whose symbols none look like generated names, in
// the binary file's numbering, get their names and defines on first use: the
// symbol table holds them as a run of deferred defines (see
// SymbDeferredDefines), made one by one when a name is looked up, and the
// converter makes a gate's name when it reads the gate.
//
// The converter of the model read last stays in the environment under
// "_aig2smv_" (see Aig_read_aiger_model): the export reuses its circuit, and
// counterexamples are mapped back through it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/utils/NodeAddressTable.h"

struct aiger;
struct Node;
struct AigSignalNames;
class SymbTable;
class SymbLayer;
class FlatHierarchy;
class ExprMgr;
class NodeMgr;

inline constexpr char AIG2SMV_ENV_KEY[] = "_aig2smv_";

class Aig2Smv {
 public:
  PellumEnv* env = nullptr;
  ExprMgr* exprs = nullptr;  // the environment's, looked up once
  NodeMgr* nodes = nullptr;  // the environment's, looked up once
  aiger* circuit = nullptr;  // owned by `signals`
  // The circuit and its signals' names, shared with the symbol table's run
  // of the gates' defines when they are deferred.
  std::shared_ptr<AigSignalNames> signals;
  // The name of AIGER variable v (null: none); a deferred gate's is made here.
  Node* var_name(unsigned v) const;
  // Whether the gates' names and defines are made on first use.
  bool gates_deferred() const;
  std::vector<Node*> negated;    // by variable index: the negation of its name, while converting
  // A name's entry: its define's body (null: none) and, for an input,
  // latch, gate or output, the literal it stands for.
  struct Signal {
    Node* body = nullptr;
    unsigned literal = 0;
    bool known = false;
  };
  // The entry of a name; an empty one for a name the converter did not make.
  // The name of an input, latch or gate that reads back as its own generated
  // name is answered from the circuit (see generated_signal in the source);
  // only the other names have a place in `named`.
  Signal signal_of(const Node* name) const;
  // The gates' bodies by position, in runs of kGateBodyRun, until their
  // defines are declared: each run is given back once declared, and the body
  // is then the one the symbol table holds (see gate_body).
  static constexpr std::size_t kGateBodyRun = std::size_t{1} << 16;
  std::vector<std::unique_ptr<Node*[]>> gate_body_runs;
  // The body of the gate at `position`'s define (null: none yet).
  Node* gate_body(std::size_t position) const;
  NodeAddressTable<Signal> named;  // names made of symbols or with "_" appended, outputs, properties
  // The body of the define `name`, or null.
  Node* define_body(const Node* name) const { return signal_of(name).body; }
  // The literal of a known input, latch, gate or output name, if any.
  std::optional<unsigned> known_literal(const Node* name) const {
    const Signal s = signal_of(name);
    return s.known ? std::optional<unsigned>(s.literal) : std::nullopt;
  }
  // The defines of the output and property signals in order of addition,
  // and beside them each one's body (the gates' defines, which come before
  // them, are the gates' names and bodies): read while the model is
  // built, released once Aig_read_aiger_model installs it.
  std::vector<Node*> define_order;
  std::vector<Node*> define_bodies;
  // The gates' names in gate order, where the variable table does not hold
  // them so (see gate_names in the source); released with the above.
  std::vector<Node*> gate_names;
  // The functional assignments (target, value) in latch order, as they are
  // made at conversion (see for_each_assign in the source); released with
  // the above.
  std::vector<std::pair<Node*, Node*>> assigns;
  std::unordered_map<Node*, Node*> memo;
  SymbTable* st = nullptr;
  SymbLayer* layer = nullptr;
  Node* init = nullptr;
  Node* trans = nullptr;
  Node* invar = nullptr;
  Node* input_constraints = nullptr;  // constraints that constrain the transitions (a TRANS)
  // The constraints the bad signals' specifications are read with (null:
  // none; the constraints are the invariant or there are none).
  Node* bad_constraint = nullptr;
  std::vector<Node*> outputs;   // names, prepended order
  std::vector<Node*> bads;
  std::vector<std::vector<Node*>> justice;
  std::vector<Node*> fairness;
  std::vector<Node*> output_signals;  // names of the circuit's outputs (any use)
  bool has_latches = false;
  bool outputs_are_justice = false;
  bool recognised = false;  // monitor recognition applied
  // With recognition applied: the removed latches and inputs, and the
  // property signals as expressions over the remaining variables.
  std::unordered_map<Node*, Node*> removed;
  std::unordered_map<Node*, Node*> signal_exprs;
  bool functional = true;
  bool monitor_recognition = false;
  bool processed = false;
};

Aig2Smv* Aig2Smv_create(PellumEnv* env, SymbTable* st, aiger* circuit);
void Aig2Smv_destroy(Aig2Smv* self);
void Aig2Smv_set_relational(Aig2Smv* self, bool relational);
void Aig2Smv_set_monitor_var_recognition(Aig2Smv* self, bool on);
aiger* Aig2Smv_get_aiger(Aig2Smv* self);
SymbTable* Aig2Smv_get_symb_table(Aig2Smv* self);
// Processes the circuit if needed, declares its signals in the layer "model"
// (made the default class's layer) and returns the flat model (owned by the
// caller): the flattened init, trans and invar, assignments, justice
// constraints and specifications, with per-variable constraints.
FlatHierarchy* Aig2Smv_build_flat_hierarchy(Aig2Smv* self);
// The model name of the literal's variable (null for constants).
Node* Aig2Smv_get_var_of_literal(Aig2Smv* self, unsigned literal);
// The expression of a literal (constants, names, negation).
Node* Aig2Smv_lit_to_expr(Aig2Smv* self, unsigned literal);
// The expression with every define of the converter expanded.
Node* Aig2Smv_expand(Aig2Smv* self, Node* expr);
// The expression with the defines that stand for no input, latch, gate or
// output expanded (those of bad, justice and fairness signals): what is left
// reads the circuit's own signals by name.
Node* Aig2Smv_expand_to_signals(Aig2Smv* self, Node* expr);
// Whether the name is a define of the converter.
bool Aig2Smv_is_define(Aig2Smv* self, Node* name);
// Whether the name is one the converter made for an input, latch, gate or output.
bool Aig2Smv_is_known_signal(Aig2Smv* self, Node* name);
// Whether the invariant `property`, built from the circuit's signals (and
// reading its inputs or not), is checked on the circuit copied as read,
// whose constraints hold at every step, the last one included, as the
// model checks it.
bool Aig2Smv_copy_checks_as_model(Aig2Smv* self, Node* property, bool reads_inputs);
// The literal a known input, latch or gate name stands for (0 when none).
unsigned Aig2Smv_literal_of_name(Aig2Smv* self, Node* name);

// The command core of "read_aiger_model": 0 on success, 1 on failure.
int Aig_read_aiger_model(PellumEnv* env, std::FILE* in, const char* file_name, bool relational,
                         bool monitor_recognition);
