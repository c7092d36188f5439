/* The grammar of id-list files: a possibly empty sequence of names,
   right-recursive, so the names are collected from the last to the first
   once the whole input has been read (file order, last occurrence wins). */

%define api.prefix {parser_idlist_}
/* The grammar has no conflict; a new one fails the build. */
%expect 0
%define lr.default-reduction accepting

%code requires {
struct Node;
}

%code {
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/Node.h"
#include "checker/core/parser/idlist/idlistInt.h"

int parser_idlist_lex();
}

%union {
  Node* node;
}

%token TOK_RB 258
%token TOK_LB 259
%token <node> TOK_NUMBER 260
%token <node> TOK_ATOM 261
%token TOK_DOT 262

%type <node> name

%%

names
  : %empty
  | name names { idlist_collect($1); }
  ;

name
  : TOK_ATOM { $$ = $1; }
  | name TOK_DOT TOK_ATOM { $$ = idlist_find(DOT, $1, $3); }
  | name TOK_DOT TOK_NUMBER { $$ = idlist_find(DOT, $1, $3); }
  | name TOK_LB TOK_NUMBER TOK_RB { $$ = idlist_find(ARRAY, $1, $3); }
  ;

%%
