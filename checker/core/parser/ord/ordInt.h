// Internals shared by the ordering-file scanner, grammar and parser object.
#pragma once

#include <cstdio>

class OrderFileParser;
struct Node;
struct yy_buffer_state;

// The parser being filled (set for the duration of one parse).
extern OrderFileParser* ord_current_parser;
// Set when the scanner met a character that starts no token.
extern bool ord_illegal_character;

Node* ord_atom(const char* text);
Node* ord_number(int value);
Node* ord_find(int type, Node* left, Node* right);
// Puts a name in front of the parser's sequence (warning when present).
void ord_collect(Node* name);

extern std::FILE* parser_ord_in;
extern int parser_ord_lineno;
extern char* parser_ord_text;
int parser_ord_lex();
int parser_ord_parse();
void parser_ord_error(const char* message);
yy_buffer_state* parser_ord__create_buffer(std::FILE* file, int size);
void parser_ord__switch_to_buffer(yy_buffer_state* buffer);
void parser_ord__delete_buffer(yy_buffer_state* buffer);
void parser_ord_restart(std::FILE* file);
yy_buffer_state* parser_ord__scan_buffer(char* base, unsigned long size);
int parser_ord_input_char();
