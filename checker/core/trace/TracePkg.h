// The trace package: creates and destroys the environment's trace manager
// with the eight standard plug-ins and the define evaluator, and provides
// the cores of the trace commands (printing, showing, reading and executing
// traces). Every engine prints its traces through TraceMgr_execute_plugin
// or TraceMgr_show_traces.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>

class TraceMgr;
class Trace;
class NodeSeq;
class CompleteTraceExecutor;
class PartialTraceExecutor;
struct TraceOpt;

// Environment keys of the standard plug-ins (each holds index + 1).
inline constexpr const char* kTraceStandardPluginKeys[] = {
    "env_trace_explainer_changes_only", "env_trace_explainer", "env_trace_table_column",
    "env_trace_table_row", "env_trace_xml_dumper", "env_trace_compact",
    "env_trace_embedded_xml_dumper", "etraceemptyindex"};

void Trace_pkg_init(PellumEnv* env);
void Trace_pkg_quit(PellumEnv* env);

void TraceMgr_register_standard_plugins(TraceMgr* mgr);
// Prints one registered trace (negative index: the last) with one plug-in
// (negative: the default); opts null uses the manager's own. 0 on success,
// 1 for a missing plug-in, -1 when the dump was interrupted by an error.
int TraceMgr_execute_plugin(TraceMgr* mgr, TraceOpt* opts, int plugin_index, int trace_index);
int TraceMgr_show_traces(PellumEnv* env, int plugin_index, bool all, int trace_number,
                         TraceOpt* opts, int count, int from, int to);
int TraceMgr_show_plugins(PellumEnv* env, bool all, int index);

// The check of the option default_trace_plugin.
bool Trace_set_default_plugin(TraceMgr* mgr, int index);
int Trace_get_default_plugin(TraceMgr* mgr);

// Reads an XML trace over the given language (null: the variables and
// defines of the environment's symbol table); the caller registers it.
Trace* Trace_load_from_xml_file(PellumEnv* env, NodeSeq* symbols, const char* file,
                                bool halt_on_undefined, bool halt_on_wrong_section);

// Execution cores (1-based inclusive range of trace numbers; 0 = all).
int TraceMgr_execute_all_traces(TraceMgr* mgr, CompleteTraceExecutor* executor, int from, int to);
int TraceMgr_execute_all_partial_traces(TraceMgr* mgr, PartialTraceExecutor* executor, int from,
                                        int to);
int Trace_execute_traces(PellumEnv* env, TraceMgr* mgr, std::FILE* out, const char* engine,
                         int verbosity, int trace_number);
int Trace_execute_partial_traces(PellumEnv* env, TraceMgr* mgr, std::FILE* out,
                                 const char* engine, int verbosity, int trace_number);
