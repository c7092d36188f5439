/* The grammar of variable-ordering files: a possibly empty sequence of
   names. The list is right-recursive, so every entry stays on the stack
   until the end of the input and the entries are then collected from the
   last to the first, each put in front of the sequence: the result is in
   file order, and a repeated name keeps the place of its last occurrence. */

%define api.prefix {parser_ord_}
/* The grammar has no conflict; a new one fails the build. */
%expect 0
%define lr.default-reduction accepting

%code requires {
struct Node;
}

%code {
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/Node.h"
#include "checker/core/parser/ord/ordInt.h"

int parser_ord_lex();
}

%union {
  Node* node;
}

%token TOK_RB 258
%token TOK_LB 259
%token <node> TOK_NUMBER 260
%token <node> TOK_ATOM 261
%token TOK_MINUS 262
%token TOK_DOT 263

%type <node> name

%%

entries
  : %empty
  | name entries { ord_collect($1); }
  ;

name
  : TOK_ATOM { $$ = ord_find(DOT, nullptr, $1); }
  | name TOK_DOT TOK_ATOM { $$ = ord_find(DOT, $1, $3); }
  | name TOK_DOT TOK_NUMBER { $$ = ord_find(BIT, $1, node_from_int(node_get_int($3))); }
  | name TOK_LB TOK_NUMBER TOK_RB { $$ = ord_find(ARRAY, $1, $3); }
  | name TOK_LB TOK_MINUS TOK_NUMBER TOK_RB { $$ = ord_find(ARRAY, $1, ord_number(-node_get_int($4))); }
  ;

%%
