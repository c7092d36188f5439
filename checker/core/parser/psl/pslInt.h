// Internals of the PSL scanner and grammar shared with the parser's entry
// points: the process-wide scanner state, the results of the last parse and
// the environment the grammar actions use.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>

struct Node;
struct yy_buffer_state;

// The environment of the PSL grammar's actions (set by every entry point).
extern PellumEnv* psl_parser_env;
// Results of the last accepted parse.
extern Node* psl_property_result;
extern Node* psl_property_name;

extern std::FILE* psl_yyin;
extern int psl_yylineno;
int psl_yylex();
int psl_yyparse();
yy_buffer_state* psl_yy_create_buffer(std::FILE* file, int size);
void psl_yy_switch_to_buffer(yy_buffer_state* buffer);
void psl_yy_delete_buffer(yy_buffer_state* buffer);
void psl_yyrestart(std::FILE* file);
yy_buffer_state* psl_yy_scan_buffer(char* base, unsigned long size);
// Re-initialises the current buffer on a stream (making one on first use).
void psl_yy_switch_to_file(std::FILE* file);
int psl_yy_input();

// "PSL parse error line %d: " and the formatted message on the error stream.
void psl_yyerror(const char* fmt, ...);
// "PSL parse error line %d: \n"; returns 1.
int psl_report_error_line();
// The line PSL errors are reported at.
int psl_error_line();
int psl_yy_pending_newlines();
// Drops the texts of the tokens of earlier parses.
void psl_forget_token_texts();
// Free the scanners' buffers (package quit).
int psl_yylex_destroy();
void psl_yy_release_file_buffer();
