// The SAT-based bounded checks the batch run drives.
#pragma once

class PellumEnv;
class Prop;

// Dump kinds of BMC problems.
inline constexpr int BMC_DUMP_NONE = 0;

// Checks an LTL property up to bound k with the loop value; with
// must_inc_length every bound from 0 to k.
int Bmc_GenSolveLtl(PellumEnv* env, Prop* prop, int k, int loop, bool must_inc_length,
                    bool must_solve, int dump_type, const char* dump_fname);
// Checks an invariant.
int Bmc_GenSolveInvar(PellumEnv* env, Prop* prop, bool must_solve, int dump_type,
                      const char* dump_fname);
// Checks a PSL property of the LTL fragment.
int Bmc_check_psl_property(PellumEnv* env, Prop* prop, bool incremental, bool dump,
                           bool single_problem, int k, int loop);
// Loop value of a loopback text ("X", "*" or an integer); *ok (when given)
// tells whether the text was valid.
int Bmc_Utils_ConvertLoopFromString(const char* text, bool* ok);
