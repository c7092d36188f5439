// The tool identity: the process-wide description of the running tool.
//
// It exists before any environment: the first accessor call creates it, the
// program's main overrides the base layer's defaults, and core quit frees it.
// Text setters store their own copy of the text; getters return the stored
// text (not a copy), or null when the field was never set. The identity also
// keeps the banner printer, the batch procedure and the table of command-line
// flags (see Cmdline.h).
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>

// Prints the tool's banner on the given file.
using PellumCoreBannerPrinter = void (*)(std::FILE* out);
// Runs the tool's fixed batch sequence in the environment.
using PellumCoreBatchProcedure = void (*)(PellumEnv* env);

// Setting the tool name also sets the init-file name: "." followed by the
// lower-cased tool name and "rc" (".vantorrc" for "Vantor").
void PellumCore_set_tool_name(const char* name);
void PellumCore_set_tool_version(const char* version);
void PellumCore_set_build_date(const char* date);
void PellumCore_set_prompt_string(const char* prompt);
void PellumCore_set_email(const char* email);
void PellumCore_set_website(const char* website);
void PellumCore_set_bug_report_message(const char* message);
void PellumCore_set_linked_addons(const char* addons);
void PellumCore_set_banner_printer(PellumCoreBannerPrinter printer);
void PellumCore_set_batch_procedure(PellumCoreBatchProcedure procedure);

const char* PellumCore_get_tool_name();
const char* PellumCore_get_tool_rc_file_name();
const char* PellumCore_get_tool_version();
const char* PellumCore_get_build_date();
const char* PellumCore_get_prompt_string();
const char* PellumCore_get_email();
const char* PellumCore_get_website();
const char* PellumCore_get_bug_report_message();
const char* PellumCore_get_linked_addons();
const char* PellumCore_get_library_name();
const char* PellumCore_get_library_version();
const char* PellumCore_get_library_build_date();
const char* PellumCore_get_library_email();
const char* PellumCore_get_library_website();
const char* PellumCore_get_library_bug_report_message();
PellumCoreBannerPrinter PellumCore_get_banner_printer();
PellumCoreBatchProcedure PellumCore_get_batch_procedure();

// Fills the identity with the base layer's defaults (tool "Pellum", its
// version, prompt, banner printer and batch procedure).
void PellumCore_set_base_identity();

// The library directory as a fresh text (release it with free()): the value
// of the environment variable <TOOL NAME>_LIBRARY_PATH when set, otherwise the
// built-in default, with a leading "~" expanded.
char* PellumCore_get_library_path();

// Frees the identity with its texts and its command-line flag table; the next
// accessor call starts from a fresh, empty identity.
void PellumCore_free_identity();
