// Fault trees as files: the XML document "ft.xml" and the FT+ tables
// "gates.txt" and "events.txt". Names are the given prefix followed by the
// fixed name; every file is written whole or not at all.
#pragma once

#include <cstdio>

#include "checker/core/cinit/EnvFwd.h"
#include "checker/core/dd/DDMgr.h"

class FaultTree;
class SaTask;

// Writes the files of a computed tree (and, with a probability BDD, the
// parametric probability functions); answers 0.
int sa_write_fault_tree(PellumEnv* env, SaTask* task, FaultTree* tree, bdd_ptr prob_bdd,
                        const char* prefix, bool with_probabilities);
void fault_tree2FTPlus(PellumEnv* env, SaTask* task, const char* prefix, FaultTree* tree,
                       bool with_probabilities);
void fault_tree2GatesTable_lowlevel(std::FILE* out, FaultTree* node, bool with_probabilities);
int fault_tree2xml(const char* prefix, FaultTree* tree);
void ft_element2xml(std::FILE* out, FaultTree* node, int depth);
int fault_tree2FERLANxml(const char* prefix, FaultTree* tree);
