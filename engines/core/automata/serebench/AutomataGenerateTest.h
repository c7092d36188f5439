// Generation of SERE test instances: every pattern of a pattern file (a SERE
// test file over labels) with its labels bound, in every way, to SEREs of a
// second file; each instance is the pattern and its bindings ("label;SERE"),
// written to one stream (instances separated by ",\n", bindings as comment
// lines after their pattern) or each to files of its own in a folder.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>
#include <string>

// 0 when instances were produced; 1 when the SERE file held no SERE or the
// pattern file no pattern.
int automata_generate_test_run(PellumEnv* env, std::FILE* pattern_stream, std::FILE* sere_stream,
                               std::FILE* out_stream, const char* out_dir, bool split);
// "dir/prefix" followed by the number padded with zeros to four digits.
std::string automata_generate_file_name(int number, const char* dir, const char* prefix);
