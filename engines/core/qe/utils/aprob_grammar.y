/* The grammar of aprob problems. Expression levels from the weakest
   binding (expr) to the strongest (primary); the body of "exists" reaches
   only to the end of a relational expression. Lists of declarations are
   built last first. */

%define api.prefix {parser_aprob_}
/* Four shift/reduce conflicts, all between the prefix "-" and "!" and the
   postfix selections, which the shift resolves as meant: a selection binds
   tighter. Any other conflict fails the build. */
%expect 4

%code requires {
struct Node;
}

%code {
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeTypes.h"
#include "engines/core/qe/Qe.h"
#include "engines/core/qe/utils/Aprob.h"
#include "engines/core/qe/utils/aprobInt.h"

#define YYMAXDEPTH 10000
#define YYINITDEPTH 200

namespace {
Node* binary(int type, Node* l, Node* r, int line) { return aprob_lined(type, l, r, line); }
}
}

%union {
  Node* node;
  int lineno;
}

%token <lineno> TOK_ABSTRACT TOK_VAR TOK_PRED TOK_MIRROR TOK_BOOLEAN TOK_INTEGER TOK_REAL_TYPE TOK_WORD_TYPE
%token <lineno> TOK_UNSIGNED TOK_SIGNED TOK_ARRAY TOK_OF TOK_BOOL TOK_WORD1 TOK_NEXT TOK_EXTEND TOK_FLOOR
%token <lineno> TOK_READ TOK_WRITE TOK_EXISTS TOK_CASE TOK_ESAC TOK_SELF TOK_MOD TOK_UNION TOK_IN TOK_XOR TOK_XNOR
%token <lineno> TOK_LP TOK_RP TOK_LB TOK_RB TOK_LCB TOK_RCB TOK_SEMI TOK_COMMA TOK_COLON TOK_CONCAT TOK_EQDEF
%token <lineno> TOK_DOT TOK_TWODOTS TOK_PLUS TOK_MINUS TOK_TIMES TOK_DIVIDE TOK_LSHIFT TOK_RSHIFT TOK_LROTATE
%token <lineno> TOK_RROTATE TOK_EQUAL TOK_NOTEQUAL TOK_LT TOK_GT TOK_LE TOK_GE TOK_NOT TOK_AND TOK_OR TOK_IMPLIES
%token <lineno> TOK_IFF
%token <node> TOK_TRUE TOK_FALSE TOK_NUMBER TOK_WORD TOK_FRAC TOK_REAL TOK_EXP TOK_ATOM

%type <node> problem var_sections pred_decls mirror_decls formula_section var_section var_decls var_decl
%type <node> pred_decl mirror_decl type enum_values enum_value dotted_atom decl_name var_name pos_int
%type <node> signed_int range constant primary case_branches case_branch concat_expr mult_expr add_expr
%type <node> shift_expr set_expr set_elems union_expr in_expr rel_expr quant_expr exists_expr and_expr
%type <node> or_expr iff_expr implies_expr expr bound_var bound_vars

%start problem

%%

problem
  : var_sections pred_decls mirror_decls formula_section { aprob_store_result(AprobProblem_create(aprob_nodes(), $1, $2, $3, $4)); $$ = nullptr; }
  ;

var_sections
  : %empty { $$ = nullptr; }
  | var_sections var_section { $$ = aprob_cons($2, $1); }
  ;

pred_decls
  : %empty { $$ = nullptr; }
  | pred_decls pred_decl { $$ = aprob_cons($2, $1); }
  ;

mirror_decls
  : %empty { $$ = nullptr; }
  | mirror_decls mirror_decl { $$ = aprob_cons($2, $1); }
  ;

formula_section
  : TOK_ABSTRACT expr TOK_SEMI { $$ = $2; }
  ;

var_section
  : TOK_VAR { $$ = aprob_lined(VAR, nullptr, nullptr, $1); }
  | TOK_VAR var_decls { $$ = aprob_lined(VAR, $2, nullptr, $1); }
  ;

var_decls
  : var_decl { $$ = aprob_cons($1, nullptr); }
  | var_decls var_decl { $$ = aprob_cons($2, $1); }
  ;

var_decl
  : decl_name TOK_COLON type TOK_SEMI { $$ = aprob_lined(COLON, $1, $3, $2); }
  ;

pred_decl
  : TOK_PRED expr TOK_SEMI { $$ = aprob_make_predicate($2, nullptr, $1); }
  | TOK_PRED TOK_LT var_name TOK_GT TOK_EQDEF expr TOK_SEMI { $$ = aprob_make_predicate($6, $3, $1); }
  ;

mirror_decl
  : TOK_MIRROR decl_name TOK_SEMI { $$ = aprob_lined(MIRROR, $2, nullptr, $1); }
  ;

type
  : TOK_BOOLEAN { $$ = aprob_new(BOOLEAN, nullptr, nullptr); }
  | TOK_INTEGER { $$ = aprob_new(INTEGER, nullptr, nullptr); }
  | TOK_REAL_TYPE { $$ = aprob_new(REAL, nullptr, nullptr); }
  | TOK_WORD_TYPE TOK_LB expr TOK_RB { $$ = aprob_lined(UNSIGNED_WORD, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_WORD_TYPE TOK_LB expr TOK_RB { $$ = aprob_lined(UNSIGNED_WORD, $4, nullptr, $1); }
  | TOK_SIGNED TOK_WORD_TYPE TOK_LB expr TOK_RB { $$ = aprob_lined(SIGNED_WORD, $4, nullptr, $1); }
  | range { $$ = $1; }
  | TOK_LCB enum_values TOK_RCB { $$ = aprob_lined(SCALAR, $2, nullptr, $1); }
  | TOK_ARRAY TOK_WORD_TYPE TOK_LB expr TOK_RB TOK_OF TOK_WORD_TYPE TOK_LB expr TOK_RB
      { $$ = aprob_lined(WORDARRAY, $4, $9, $1); }
  | TOK_ARRAY range TOK_OF type { $$ = aprob_lined(ARRAY, $2, $4, $1); }
  ;

enum_values
  : enum_value { $$ = aprob_cons(aprob_share($1), nullptr); }
  | enum_values TOK_COMMA enum_value { $$ = aprob_cons(aprob_share($3), $1); }
  ;

enum_value
  : dotted_atom { $$ = $1; }
  | signed_int { $$ = $1; }
  | TOK_FALSE { $$ = $1; }
  | TOK_TRUE { $$ = $1; }
  ;

dotted_atom
  : TOK_ATOM { $$ = $1; }
  | dotted_atom TOK_DOT TOK_ATOM { $$ = aprob_lined(DOT, $1, $3, $2); }
  ;

decl_name
  : TOK_ATOM { $$ = $1; }
  | decl_name TOK_DOT TOK_ATOM { $$ = aprob_new(DOT, $1, $3); }
  | decl_name TOK_DOT TOK_NUMBER { $$ = aprob_new(DOT, $1, $3); }
  | decl_name TOK_LB signed_int TOK_RB { $$ = aprob_new(ARRAY, $1, $3); }
  ;

var_name
  : TOK_ATOM { $$ = $1; }
  | TOK_SELF { $$ = aprob_new(SELF, nullptr, nullptr); }
  | var_name TOK_DOT TOK_ATOM { $$ = aprob_new(DOT, $1, $3); }
  | var_name TOK_DOT TOK_NUMBER { $$ = aprob_new(DOT, $1, $3); }
  | var_name TOK_LB expr TOK_RB { $$ = aprob_new(ARRAY, $1, $3); }
  ;

pos_int
  : TOK_NUMBER { $$ = $1; }
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  ;

signed_int
  : TOK_NUMBER { $$ = $1; }
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  | TOK_MINUS TOK_NUMBER { $$ = $2; $$->left = node_from_int(-node_get_int($2)); }
  ;

range
  : signed_int TOK_TWODOTS signed_int { $$ = aprob_lined(TWODOTS, $1, $3, $2); }
  ;

constant
  : TOK_FALSE { $$ = $1; }
  | TOK_TRUE { $$ = $1; }
  | pos_int { $$ = $1; }
  | TOK_WORD { $$ = $1; }
  | TOK_FRAC { $$ = $1; }
  | TOK_EXP { $$ = $1; }
  | TOK_REAL { $$ = $1; }
  ;

primary
  : constant { $$ = $1; }
  | TOK_MINUS primary { $$ = aprob_lined(UMINUS, $2, nullptr, $1); }
  | TOK_ATOM { $$ = $1; }
  | TOK_SELF { $$ = aprob_new(SELF, nullptr, nullptr); }
  | primary TOK_DOT TOK_ATOM
      { if (!aprob_is_name($1) && parser_aprob_report_error_at("incorrect DOT expression", $2)) YYABORT;
        $$ = aprob_lined(DOT, $1, $3, $2); }
  | primary TOK_DOT TOK_NUMBER
      { if (!aprob_is_name($1) && parser_aprob_report_error_at("incorrect DOT expression", $2)) YYABORT;
        $$ = aprob_lined(DOT, $1, $3, $2); }
  | primary TOK_LB expr TOK_RB
      { if (!aprob_is_name($1) && parser_aprob_report_error_at("incorrect ARRAY expression", $2)) YYABORT;
        $$ = aprob_lined(ARRAY, $1, $3, $2); }
  | primary TOK_LB expr TOK_COLON expr TOK_RB
      { $$ = aprob_lined(BIT_SELECTION, $1, aprob_lined(COLON, $3, $5, $4), $2); }
  | TOK_LP expr TOK_RP { $$ = $2; }
  | TOK_NOT primary { $$ = aprob_lined(NOT, $2, nullptr, $1); }
  | TOK_BOOL TOK_LP expr TOK_RP { $$ = aprob_lined(CAST_BOOL, $3, nullptr, $1); }
  | TOK_WORD1 TOK_LP expr TOK_RP { $$ = aprob_lined(CAST_WORD1, $3, nullptr, $1); }
  | TOK_NEXT TOK_LP expr TOK_RP { $$ = aprob_lined(NEXT, $3, nullptr, $1); }
  | TOK_SIGNED TOK_LP expr TOK_RP { $$ = aprob_lined(CAST_SIGNED, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_LP expr TOK_RP { $$ = aprob_lined(CAST_UNSIGNED, $3, nullptr, $1); }
  | TOK_FLOOR TOK_LP expr TOK_RP { $$ = aprob_lined(FLOOR, $3, nullptr, $1); }
  | TOK_EXTEND TOK_LP expr TOK_COMMA expr TOK_RP { $$ = aprob_lined(EXTEND, $3, $5, $1); }
  | TOK_READ TOK_LP expr TOK_COMMA expr TOK_RP { $$ = aprob_lined(WAREAD, $3, $5, $1); }
  | TOK_WRITE TOK_LP expr TOK_COMMA expr TOK_COMMA expr TOK_RP
      { $$ = aprob_lined(WAWRITE, $3, aprob_new(WAWRITE, $5, $7), $2); }
  | TOK_CASE case_branches TOK_ESAC { $$ = $2; }
  ;

case_branches
  : case_branch { $$ = aprob_new(CASE, $1, aprob_make_case_failure()); }
  | case_branch case_branches { $$ = aprob_new(CASE, $1, $2); }
  ;

case_branch
  : expr TOK_COLON expr TOK_SEMI { $$ = aprob_lined(COLON, $1, $3, $2); }
  ;

concat_expr
  : primary { $$ = $1; }
  | concat_expr TOK_CONCAT primary { $$ = binary(CONCATENATION, $1, $3, $2); }
  ;

mult_expr
  : concat_expr { $$ = $1; }
  | mult_expr TOK_TIMES concat_expr { $$ = binary(TIMES, $1, $3, $2); }
  | mult_expr TOK_DIVIDE concat_expr { $$ = binary(DIVIDE, $1, $3, $2); }
  | mult_expr TOK_MOD concat_expr { $$ = binary(MOD, $1, $3, $2); }
  ;

add_expr
  : mult_expr { $$ = $1; }
  | add_expr TOK_PLUS mult_expr { $$ = binary(PLUS, $1, $3, $2); }
  | add_expr TOK_MINUS mult_expr { $$ = binary(MINUS, $1, $3, $2); }
  ;

shift_expr
  : add_expr { $$ = $1; }
  | shift_expr TOK_LSHIFT add_expr { $$ = binary(LSHIFT, $1, $3, $2); }
  | shift_expr TOK_RSHIFT add_expr { $$ = binary(RSHIFT, $1, $3, $2); }
  ;

set_expr
  : shift_expr { $$ = $1; }
  | range { $$ = $1; }
  | TOK_LCB set_elems TOK_RCB { $$ = $2; }
  ;

set_elems
  : expr { $$ = $1; }
  | set_elems TOK_COMMA expr { $$ = binary(UNION, $1, $3, $2); }
  ;

union_expr
  : set_expr { $$ = $1; }
  | union_expr TOK_UNION set_expr { $$ = binary(UNION, $1, $3, $2); }
  ;

in_expr
  : union_expr { $$ = $1; }
  | in_expr TOK_IN union_expr { $$ = binary(SETIN, $1, $3, $2); }
  ;

rel_expr
  : in_expr { $$ = $1; }
  | rel_expr TOK_EQUAL in_expr { $$ = binary(EQUAL, $1, $3, $2); }
  | rel_expr TOK_NOTEQUAL in_expr { $$ = binary(NOTEQUAL, $1, $3, $2); }
  | rel_expr TOK_LT in_expr { $$ = binary(LT, $1, $3, $2); }
  | rel_expr TOK_GT in_expr { $$ = binary(GT, $1, $3, $2); }
  | rel_expr TOK_LE in_expr { $$ = binary(LE, $1, $3, $2); }
  | rel_expr TOK_GE in_expr { $$ = binary(GE, $1, $3, $2); }
  ;

quant_expr
  : rel_expr { $$ = $1; }
  | exists_expr { $$ = $1; }
  ;

exists_expr
  : TOK_EXISTS bound_vars TOK_COLON quant_expr { $$ = aprob_lined(QE_EXISTS, $2, $4, $1); }
  | TOK_NOT exists_expr { $$ = aprob_lined(NOT, $2, nullptr, $1); }
  ;

and_expr
  : quant_expr { $$ = $1; }
  | and_expr TOK_AND quant_expr { $$ = binary(AND, $1, $3, $2); }
  ;

or_expr
  : and_expr { $$ = $1; }
  | or_expr TOK_OR and_expr { $$ = binary(OR, $1, $3, $2); }
  | or_expr TOK_XOR and_expr { $$ = binary(XOR, $1, $3, $2); }
  | or_expr TOK_XNOR and_expr { $$ = binary(XNOR, $1, $3, $2); }
  ;

iff_expr
  : or_expr { $$ = $1; }
  | iff_expr TOK_IFF or_expr { $$ = binary(IFF, $1, $3, $2); }
  ;

implies_expr
  : iff_expr { $$ = $1; }
  | iff_expr TOK_IMPLIES implies_expr { $$ = binary(IMPLIES, $1, $3, $2); }
  ;

expr
  : implies_expr { $$ = $1; }
  ;

bound_var
  : decl_name { $$ = $1; }
  | TOK_NEXT TOK_LP decl_name TOK_RP { $$ = aprob_new(NEXT, $3, nullptr); }
  ;

bound_vars
  : bound_var { $$ = aprob_cons($1, nullptr); }
  | bound_var TOK_COMMA bound_vars { $$ = aprob_cons($1, $3); }
  ;

%%
