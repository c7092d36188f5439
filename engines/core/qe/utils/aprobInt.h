// Shared by the aprob scanner, grammar and entry points.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <cstdio>

class NodeMgr;
struct Node;

extern PellumEnv* aprob_env;
extern int aprob_lineno;

NodeMgr* aprob_nodes();
Node* aprob_new(int type, Node* left, Node* right);
Node* aprob_lined(int type, Node* left, Node* right, int line);
Node* aprob_cons(Node* head, Node* tail);
Node* aprob_share(Node* node);
Node* aprob_make_predicate(Node* expr, Node* name, int line);
Node* aprob_make_case_failure();
void aprob_store_result(Node* problem);
// Semantic error of a grammar action; true when the grammar must reject.
bool parser_aprob_report_error_at(const char* message, int line);
bool aprob_is_name(Node* n);
void parser_aprob_error(const char* message);
const char* aprob_token_text();

int parser_aprob_lex();
int parser_aprob_parse();
int parser_aprob_input_char();
void aprob_scan_stream(std::FILE* in);
void aprob_scan_text(const char* text);
void aprob_scan_done();
