// Steps shared by the automaton operations (not part of the library's
// interface).
#pragma once

#include "engines/core/automata/Automaton.h"

// The work record of one algorithm choice: the support of the last choice
// and, for the fusion, the recorded support and transition count of the
// second operand's initial location.
struct AutomataAlgorithmChooser {
  ~AutomataAlgorithmChooser();
  bool recorded = false;
  int recorded_count = 0;
  Set* recorded_support = nullptr;
  Set* support = nullptr;
};
int AutomataAlgorithmChooser_choose_product(AutomataAlgorithmChooser* c, const AutomataOptions* options,
                                            AutomataLoc* x, AutomataLoc* y);
int AutomataAlgorithmChooser_choose_fusion(AutomataAlgorithmChooser* c, const AutomataOptions* options,
                                           const AutomataLabel* g);
int AutomataAlgorithmChooser_choose_set(AutomataAlgorithmChooser* c, const AutomataOptions* options,
                                        const AutomataLocSet* set);
void AutomataAlgorithmChooser_record(AutomataAlgorithmChooser* c, const AutomataOptions* options,
                                     AutomataLoc* loc);

ErrorMgr* automata_errors(const AutomataOptions* options);
// The type (keep_type) or the completeness of a result from its operands.
void automata_set_result_type(const AutomataOptions* options, Automaton* r, const Automaton* a, const Automaton* b);
// The type of a finished result location, then its completion.
void automata_location_bookkeeping(const AutomataOptions* options, Automaton* r, AutomataLoc* loc);
// "%s: %d " through the internal-error report of the options' environment.
[[noreturn]] void automata_report_unknown(const AutomataOptions* options, const char* what, int value);
