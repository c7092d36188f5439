// Writers of the flattened model as SMV text: the flat model (complete,
// restricted to the variables of a flat hierarchy, only the FSM part, only
// the specifications), the boolean model written from a boolean expression
// FSM, and the obfuscated flat model whose declared names are replaced
// through an anonymizer. Files are opened and closed by the callers; errors
// of flattening, booleanization or resolution unwind through the error
// manager to the caller's catch point.
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/Node.h"

class FlatHierarchy;
class BddEnc;
class SexpFsm;
class NodeSeq;
class NodeAnonymizerBase;

// The complete flat model of the named layers: header, declarations,
// constants, assignments, constraints, specifications, introduced defines.
void Compile_write_flat_model(PellumEnv *env, std::FILE *out, SymbTable *st,
                              const SymbTableClassNames *layer_names, const char *fsm_name,
                              FlatHierarchy *hierarchy, bool force_flattening);
// The same, keeping only what belongs to the variable set of the hierarchy.
void Compile_write_restricted_flat_model(PellumEnv *env, std::FILE *out, SymbTable *st,
                                         const SymbTableClassNames *layer_names,
                                         const char *fsm_name, FlatHierarchy *hierarchy,
                                         bool force_flattening);
// Header, declarations, constants, assignments and constraints only (no
// specifications, no daggification).
void Compile_write_flat_fsm(PellumEnv *env, std::FILE *out, SymbTable *st,
                            const SymbTableClassNames *layer_names, const char *fsm_name,
                            FlatHierarchy *hierarchy, bool force_flattening);
// The specification sections only (no daggification).
void Compile_write_flat_specs(PellumEnv *env, std::FILE *out, SymbTable *st,
                              FlatHierarchy *hierarchy, bool force_flattening);

// The complete boolean model. layers is a sequence of SymbLayer*; a
// temporary determinization layer is appended to it and destroyed before
// returning, so the caller must only free the sequence afterwards.
void Compile_write_flat_boolean_model(PellumEnv *env, std::FILE *out, BddEnc *enc, NodeSeq *layers,
                                      const char *fsm_name, SexpFsm *bool_fsm,
                                      bool force_flattening);
// Header, declarations, constants and constraints of the boolean model.
void Compile_write_flat_boolean_fsm(PellumEnv *env, std::FILE *out, SymbTable *st, NodeSeq *layers,
                                    const char *fsm_name, SexpFsm *bool_fsm, bool force_flattening);
// Only the booleanized specifications of the hierarchy (a temporary
// determinization layer lives around them).
void Compile_write_boolean_specs(PellumEnv *env, std::FILE *out, BddEnc *enc,
                                 FlatHierarchy *hierarchy);

// An array-define body: ARRAY_DEF nodes as "[ a, b ]", anything else through
// the expression printer.
void Compile_print_array_define(PellumEnv *env, std::FILE *out, Node *body);

// The flat model with every declared name mapped through the anonymizer;
// the key map goes to the output stream unless print_map is false.
void Compile_write_obfuscated_flat_model(PellumEnv *env, std::FILE *out, SymbTable *st,
                                         const SymbTableClassNames *layer_names,
                                         const char *fsm_name, FlatHierarchy *hierarchy,
                                         bool print_map, bool force_flattening,
                                         NodeAnonymizerBase *anonymizer);
