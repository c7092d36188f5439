// PSL properties as SMV text in suffix-operator normal form: the LTL part
// of the property becomes an LTL specification (date07 flavour: also INIT,
// INVAR and TRANS constraints), and every suffix operator left becomes an
// observer whose variables, definitions, transition relation and fairness
// are written as SMV sections. Appended to the main module of a model, the
// text's specification holds exactly when no fair path of the model
// satisfies the printed formula; with negate the formula printed is the
// property's negation, so the specification gets the property's verdict.
//
// Everything goes to the output stream of the environment's stream
// manager. Results: 0, or 1 after a message (OBE property, an observer
// automaton that could not be built).
#pragma once

#include <cstdio>
#include <vector>

#include "checker/core/cinit/EnvFwd.h"
#include "engines/core/sugar/SugarPellum.h"

struct Node;

// An observer record as a module node "norm_psl_spec_<n>" (VAR, DEFINE,
// TRANS, INIT and, with mh 0, JUSTICE sections); null for a null record.
Node* Sugar_Automaton_SMVGetLTLModule(PellumEnv* env, const SugarAutomatonSMV* rec, int mh);
// The tableau module "ltl_spec_<k>" of an LTL formula (core form).
Node* psl_SONF_get_ltl_module(PellumEnv* env, Node* formula);
// The sections of a module node; header 1 writes "MODULE <name>" first.
void psl_SONF_print_module(PellumEnv* env, std::FILE* file, Node* module, int header);
// The identifiers of the property in core form, in first-seen order.
std::vector<Node*> psl_sonf_get_symbols(PellumEnv* env, Node* formula);

// sonf 0: the whole property is one observer term; ltl2smv 1: the LTL part
// as tableau modules and "LTLSPEC F FALSE".
int PSL_PrintSONFSMV_fmcad(PellumEnv* env, Node* formula, int negate, int complete, int mh, int g, int sonf,
                           int ltl2smv);
int PSL_PrintSONFSMV_fmcad_addon(PellumEnv* env, Node* formula, int negate, int complete, int mh, int g, int sonf,
                                 int ltl2smv);
int PSL_PrintSONFSMV_date07(PellumEnv* env, Node* formula, int negate, int complete, int mh, int g);
int PSL_PrintSONFSMV_date07_addon(PellumEnv* env, Node* formula, int negate, int complete, int mh, int g);
