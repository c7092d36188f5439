// Internals shared by the id-list scanner, grammar and parser object.
#pragma once

#include <cstdio>

// Ties three parts together: the grammar pulls tokens from parser_idlist_lex, builds names through
// the idlist_ helpers and hands them to idlist_collect, which files them in idlist_current_parser.
// That pointer must be set before parsing starts, since the helpers reach their environment
// through it.
class IdListParser;
struct Node;
struct yy_buffer_state;

extern IdListParser* idlist_current_parser;

Node* idlist_atom(const char* text);
Node* idlist_number(int value);
Node* idlist_find(int type, Node* left, Node* right);
void idlist_collect(Node* name);

extern std::FILE* parser_idlist_in;
extern int parser_idlist_lineno;
extern char* parser_idlist_text;
int parser_idlist_lex();
int parser_idlist_parse();
void parser_idlist_error(const char* message);
yy_buffer_state* parser_idlist__create_buffer(std::FILE* file, int size);
void parser_idlist__switch_to_buffer(yy_buffer_state* buffer);
void parser_idlist__delete_buffer(yy_buffer_state* buffer);
void parser_idlist_restart(std::FILE* file);
yy_buffer_state* parser_idlist__scan_buffer(char* base, unsigned long size);
int parser_idlist_input_char();
