// The hierarchy package's dump services: the walk that announces every
// construct of a module hierarchy to a dumper, the dump of the environment's
// hierarchy in one of the three formats, and the format names.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>

class HrcNode;
class HrcDumper;

// Dump formats.
inline constexpr int HRC_DUMP_FORMAT_INVALID = 0;
inline constexpr int HRC_DUMP_FORMAT_DEBUG = 1;
inline constexpr int HRC_DUMP_FORMAT_SMV = 2;
inline constexpr int HRC_DUMP_FORMAT_XML = 3;

// Walks the hierarchy from root, dumping each module once (from its first
// instance met), then the parser's syntax errors.
void Hrc_dump_hierarchy(HrcNode* root, HrcDumper* dumper);

// Dumps the hierarchy stored under "+0_hrc_hierarchy" to stream in format
// (1 debug, 2 SMV, 3 XML; any other is an internal error). True when the
// dump failed (an error was reported). The stream stays open: it belongs to
// the caller.
bool Hrc_dump_model(PellumEnv* env, int format, std::FILE* stream, bool use_mod_suffix,
                    bool use_indentation);

// 1 for exactly "debug", 2 "smv", 3 "xml", 0 otherwise.
int Hrc_dump_format_from_string(const char* text);
// "debug", "smv", "xml" or null.
const char* Hrc_dump_format_to_string(int format);
// "debug, smv, xml".
const char* Hrc_dump_format_names();
