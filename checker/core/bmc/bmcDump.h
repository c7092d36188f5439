// Writing bounded problems to files: DIMACS (with the table of CNF
// variables to model variables and times), daVinci and GDL.
#pragma once

#include <string>

class BeEnc;
class BeCnf;
class Prop;

typedef int BmcDumpType;
enum { BMC_DUMP_NONE = 0, BMC_DUMP_DIMACS = 1, BMC_DUMP_DA_VINCI = 2, BMC_DUMP_GDL = 3 };

// Writes the problem of bound k and loop l under the file name that the
// template gives (without extension); kind BMC_DUMP_NONE does nothing. A file
// that cannot be opened gets a warning on the output stream.
void Bmc_DumpProblem(BeEnc* enc, BeCnf* cnf, Prop* prop, int k, int loop, BmcDumpType kind,
                     const char* templ);
// The file name (without extension) a template gives.
std::string Bmc_Dump_expand_filename(BeEnc* enc, Prop* prop, int k, int loop, const char* templ);
