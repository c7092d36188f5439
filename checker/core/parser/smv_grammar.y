/* The model grammar: turns the tokens of the model scanner into trees of
   expression nodes.

   An LALR(1) grammar in three modes chosen by the first token: a model (a
   list of modules), one kind-prefixed command ("SIMPWFF a + b", "ITYPE
   boolean", ...) or one expression. Every action builds its node directly;
   lists written left-recursively are built by prepending, so they hold their
   elements last first. Expressions are layered one nonterminal per
   precedence level, loosest first; every wrapped expression is checked for
   the operators its position allows (next, CTL, LTL). */

%define api.prefix {pellum_yy}
%define parse.error simple
/* The grammar's known conflicts, all resolved by shifting: a prefix '-' or '!'
   before a primary expression followed by '.', '[' or '*' (the suffix binds
   tighter), and the error recovery after each module section's declaration
   list (7 sections). A new conflict fails the build. */
%expect 14

%code requires {
struct Node;
}

%code {
#include <cstdlib>
#include <cstring>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/parser/smvGrammarActions.h"

using namespace smv_actions;

int pellum_yylex();
}

%union {
  int lineno;
  Node* node;
}

%token TOK_ITYPE 258
%token TOK_CONSTRAINT 259
%token TOK_UNUSED260 260 TOK_UNUSED261 261 TOK_UNUSED262 262 TOK_UNUSED263 263
%token TOK_UNUSED264 264 TOK_UNUSED265 265 TOK_UNUSED266 266
%token TOK_PROCESS 267
%token TOK_MODULE 268
%token TOK_NAME 269
%token TOK_COMPUTE 270
%token TOK_LTLSPEC 271
%token TOK_CTLSPEC 272
%token TOK_SPEC 273
%token TOK_INVAR 274
%token TOK_TRANS 275
%token TOK_INIT 276
%token TOK_MDEFINE 277
%token TOK_DEFINE 278
%token TOK_FUN 279
%token TOK_IVAR 280
%token TOK_FROZENVAR 281
%token TOK_VAR 282
%token TOK_PSLSPEC 283
%token TOK_CONSTANTS 284
%token TOK_JUSTICE 285
%token TOK_COMPASSION 286
%token TOK_FAIRNESS 287
%token TOK_INVARSPEC 288
%token TOK_ASSIGN 289
%token TOK_ISA 290
%token TOK_SEMI 291
%token TOK_UNUSED292 292
%token TOK_OF 293
%token TOK_RCB 294
%token TOK_LCB 295
%token TOK_RB 296
%token TOK_RP 297
%token TOK_LP 298
%token TOK_TWODOTS 299
%token TOK_EQDEF 300
%token TOK_SELF 301
%token TOK_COLON 302
%token TOK_ESAC 303
%token TOK_CASE 304
%token TOK_COMPID 305
%token TOK_COMPWFF 306
%token TOK_CTLWFF 307
%token TOK_UNUSED308 308
%token TOK_LTLWFF 309
%token TOK_NEXTWFF 310
%token TOK_SIMPWFF 311
%token TOK_IN 312
%token TOK_WORD 313
%token TOK_REAL 314
%token TOK_INTEGER 315
%token TOK_BOOLEAN 316
%token TOK_ARRAY 317
%token TOK_WORD1 318
%token TOK_BOOL 319
%token TOK_WAWRITE 320
%token TOK_WAREAD 321
%token TOK_CONST_ARRAY 322
%token TOK_FLOOR 323
%token TOK_COUNT 324
%token TOK_TOINT 325
%token TOK_SIZEOF 326
%token TOK_WRESIZE 327
%token TOK_SWCONST 328
%token TOK_UWCONST 329
%token TOK_EXTEND 330
%token TOK_UNSIGNED 331
%token TOK_SIGNED 332
%token TOK_TYPEOF 333
%token <node> TOK_TRUEEXP 334
%token <node> TOK_FALSEEXP 335
%token <node> TOK_ATOM 336
%token <node> TOK_NUMBER_EXP 337
%token <node> TOK_NUMBER_REAL 338
%token <node> TOK_NUMBER_FRAC 339
%token <node> TOK_NUMBER 340
%token <node> TOK_NUMBER_WORD 341
%token TOK_QUESTIONMARK 342
%token TOK_NOT 343
%token TOK_AND 344
%token TOK_XNOR 345
%token TOK_XOR 346
%token TOK_OR 347
%token TOK_IFF 348
%token TOK_IMPLIES 349
%token TOK_COMMA 350
%token TOK_AA 351
%token TOK_EE 352
%token TOK_AG 353
%token TOK_EG 354
%token TOK_AF 355
%token TOK_EF 356
%token TOK_AX 357
%token TOK_EX 358
%token TOK_RELEASES 359
%token TOK_TRIGGERED 360
%token TOK_UNTIL 361
%token TOK_SINCE 362
%token TOK_MAXU 363
%token TOK_MINU 364
%token TOK_BUNTIL 365
%token TOK_ABG 366
%token TOK_ABF 367
%token TOK_EBG 368
%token TOK_EBF 369
%token TOK_OP_FUTURE 370
%token TOK_OP_GLOBAL 371
%token TOK_OP_NEXT 372
%token TOK_OP_ONCE 373
%token TOK_OP_HISTORICAL 374
%token TOK_OP_NOTPRECNOT 375
%token TOK_OP_PREC 376
%token TOK_GE 377
%token TOK_LE 378
%token TOK_GT 379
%token TOK_LT 380
%token TOK_NOTEQUAL 381
%token TOK_EQUAL 382
%token TOK_RROTATE 383
%token TOK_LROTATE 384
%token TOK_RSHIFT 385
%token TOK_LSHIFT 386
%token TOK_SETIN 387
%token TOK_UNION 388
%token TOK_DIVIDE 389
%token TOK_TIMES 390
%token TOK_MINUS 391
%token TOK_PLUS 392
%token TOK_MOD 393
%token TOK_CONCATENATION 394
%token TOK_SMALLINIT 395
%token TOK_NEXT 396
%token TOK_UNUSED397 397
%token TOK_DOT 398
%token TOK_LB 399
%token TOK_MIRROR 400
%token TOK_PREDSLIST 401
%token TOK_PRED 402
%token TOK_DELAY_EVENT 403
%token TOK_DEFINE_PROPERTY 404
%token TOK_INITIALLY_HOLDS 405
%token TOK_INITIALLY_OCCURS 406
%token TOK_INITIALLY_HOLDS_AFTER 407
%token TOK_INITIALLY_OCCURS_AFTER 408
%token TOK_ALWAYS_HOLDS_AFTER 409
%token TOK_ALWAYS_OCCURS_AFTER 410

%type <lineno> TOK_ITYPE TOK_CONSTRAINT TOK_PROCESS TOK_MODULE TOK_NAME TOK_COMPUTE
%type <lineno> TOK_LTLSPEC TOK_CTLSPEC TOK_SPEC TOK_INVAR TOK_TRANS TOK_INIT TOK_MDEFINE
%type <lineno> TOK_DEFINE TOK_FUN TOK_IVAR TOK_FROZENVAR TOK_VAR TOK_PSLSPEC TOK_CONSTANTS
%type <lineno> TOK_JUSTICE TOK_COMPASSION TOK_FAIRNESS TOK_INVARSPEC TOK_ASSIGN TOK_ISA
%type <lineno> TOK_SEMI TOK_OF TOK_RCB TOK_LCB TOK_RB TOK_RP TOK_LP TOK_TWODOTS TOK_EQDEF
%type <lineno> TOK_SELF TOK_COLON TOK_ESAC TOK_CASE TOK_COMPID TOK_COMPWFF TOK_CTLWFF
%type <lineno> TOK_LTLWFF TOK_NEXTWFF TOK_SIMPWFF TOK_IN TOK_WORD TOK_REAL TOK_INTEGER
%type <lineno> TOK_BOOLEAN TOK_ARRAY TOK_WORD1 TOK_BOOL TOK_WAWRITE TOK_WAREAD
%type <lineno> TOK_CONST_ARRAY TOK_FLOOR TOK_COUNT TOK_TOINT TOK_SIZEOF TOK_WRESIZE
%type <lineno> TOK_SWCONST TOK_UWCONST TOK_EXTEND TOK_UNSIGNED TOK_SIGNED TOK_TYPEOF
%type <lineno> TOK_QUESTIONMARK TOK_NOT TOK_AND TOK_XNOR TOK_XOR TOK_OR TOK_IFF TOK_IMPLIES
%type <lineno> TOK_COMMA TOK_AA TOK_EE TOK_AG TOK_EG TOK_AF TOK_EF TOK_AX TOK_EX
%type <lineno> TOK_RELEASES TOK_TRIGGERED TOK_UNTIL TOK_SINCE TOK_MAXU TOK_MINU TOK_BUNTIL
%type <lineno> TOK_ABG TOK_ABF TOK_EBG TOK_EBF TOK_OP_FUTURE TOK_OP_GLOBAL TOK_OP_NEXT
%type <lineno> TOK_OP_ONCE TOK_OP_HISTORICAL TOK_OP_NOTPRECNOT TOK_OP_PREC TOK_GE TOK_LE
%type <lineno> TOK_GT TOK_LT TOK_NOTEQUAL TOK_EQUAL TOK_RROTATE TOK_LROTATE TOK_RSHIFT
%type <lineno> TOK_LSHIFT TOK_SETIN TOK_UNION TOK_DIVIDE TOK_TIMES TOK_MINUS TOK_PLUS
%type <lineno> TOK_MOD TOK_CONCATENATION TOK_SMALLINIT TOK_NEXT TOK_DOT TOK_LB TOK_MIRROR
%type <lineno> TOK_PREDSLIST TOK_PRED TOK_DELAY_EVENT TOK_DEFINE_PROPERTY
%type <lineno> TOK_INITIALLY_HOLDS TOK_INITIALLY_OCCURS TOK_INITIALLY_HOLDS_AFTER
%type <lineno> TOK_INITIALLY_OCCURS_AFTER TOK_ALWAYS_HOLDS_AFTER TOK_ALWAYS_OCCURS_AFTER

%type <node> module_list module module_sign formal_params module_body module_element
%type <node> isa_decl var_section frozen_var_section ivar_section fun_section
%type <node> var_decl_list var_decl frozen_decl_list frozen_decl ivar_decl_list ivar_decl
%type <node> fun_decl_list fun_decl fun_type fun_arg_types
%type <node> define_section define_list define_decl mdefine_section mdefine_list mdefine_decl
%type <node> array_literal next_expr_list array_literal_list
%type <node> assign_section assign_list assign_decl
%type <node> init_section invar_section trans_section fairness_section justice_section
%type <node> compassion_section constants_section constants_list mirror_decl pslspec_section
%type <node> invarspec_section ctlspec_section ltlspec_section compute_section
%type <node> property_pattern_section pattern pattern_arg pred_decl
%type <node> decl_var_id var_id context complex_atom
%type <node> type var_type module_type actual_params subrangetype enum_list enum_value
%type <node> command preds_items pred_or_mirror
%type <node> simple_expression next_expression ctl_expression ltl_expression compute_expression
%type <node> basic_expr implies_expr iff_expr ite_expr or_expr and_expr ltl_binary_expr
%type <node> ltl_unary_expr pure_ltl_unary_expr ctl_level_expr pure_ctl_expr
%type <node> ctl_only_implies ctl_only_iff ctl_only_or ctl_only_and
%type <node> relational_expr in_expr union_expr shift_expr shift_operand additive_expr
%type <node> multiplicative_expr concat_expr funcall_expr primary_expr
%type <node> signed_int range_expr set_expr set_list case_list int_range
%type <node> tr_shift tr_additive tr_multiplicative tr_concat uw_width uw_additive
%type <node> count_list opt_context
%type <lineno> spec_keyword

%start begin

%%

begin
  : model_mode_check module_list { parsed_tree = $2; }
  | command_mode_check command { parsed_tree = $2; }
  | expr_mode_check ltl_expression { parsed_tree = $2; }
  ;

model_mode_check
  : %empty {
      if (parser_parse_mode != PARSER_MODE_MODEL) {
        pellum_yyerror("unexpected MODULE definition encountered during parsing");
        YYABORT;
      }
    }
  ;

command_mode_check
  : %empty {
      if (parser_parse_mode != PARSER_MODE_COMMAND) {
        pellum_yyerror("unexpected command encountered during parsing");
        YYABORT;
      }
    }
  ;

expr_mode_check
  : %empty {
      if (parser_parse_mode != PARSER_MODE_EXPR) {
        pellum_yyerror("unexpected expression encountered during parsing");
        YYABORT;
      }
    }
  ;

/* ------------------------------------------------------------------ modules */

module_list
  : module { $$ = cons($1, nullptr); }
  | module_list module { $$ = cons($2, $1); }
  ;

module
  : TOK_MODULE module_sign module_body { $$ = lined(MODULE, $2, $3, $1); }
  ;

module_sign
  : TOK_ATOM { $$ = node(MODTYPE, $1, nullptr); }
  | TOK_ATOM TOK_LP TOK_RP { $$ = node(MODTYPE, $1, nullptr); }
  | TOK_ATOM TOK_LP formal_params TOK_RP { $$ = node(MODTYPE, $1, $3); }
  ;

formal_params
  : TOK_ATOM { $$ = cons(share_atom($1), nullptr); }
  | formal_params TOK_COMMA TOK_ATOM { $$ = cons(share_atom($3), $1); }
  ;

module_body
  : %empty { $$ = nullptr; }
  | module_body module_element { $$ = cons($2, $1); }
  | module_body error { if (!parser_is_lax()) YYABORT; $$ = $1; }
  ;

module_element
  : isa_decl | var_section | frozen_var_section | ivar_section | fun_section
  | assign_section | init_section | invar_section | trans_section
  | define_section | mdefine_section | fairness_section | justice_section
  | compassion_section | invarspec_section | ctlspec_section | ltlspec_section
  | pslspec_section | compute_section | constants_section | pred_decl
  | mirror_decl | property_pattern_section
  ;

/* ----------------------------------------------------------------- sections */

isa_decl
  : TOK_ISA TOK_ATOM { $$ = node(ISA, $2, nullptr); }
  ;

var_section
  : TOK_VAR { $$ = lined(VAR, nullptr, nullptr, $1); }
  | TOK_VAR var_decl_list { $$ = lined(VAR, $2, nullptr, $1); }
  ;

var_decl_list
  : var_decl { $$ = cons($1, nullptr); }
  | var_decl_list var_decl { $$ = cons($2, $1); }
  | var_decl_list error { if (!parser_is_lax()) YYABORT; $$ = $1; }
  ;

var_decl
  : decl_var_id TOK_COLON var_type TOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;

frozen_var_section
  : TOK_FROZENVAR { $$ = lined(FROZENVAR, nullptr, nullptr, $1); }
  | TOK_FROZENVAR frozen_decl_list { $$ = lined(FROZENVAR, $2, nullptr, $1); }
  ;

frozen_decl_list
  : frozen_decl { $$ = cons($1, nullptr); }
  | frozen_decl_list frozen_decl { $$ = cons($2, $1); }
  | frozen_decl_list error { if (!parser_is_lax()) YYABORT; $$ = $1; }
  ;

frozen_decl
  : decl_var_id TOK_COLON type TOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;

ivar_section
  : TOK_IVAR { $$ = lined(IVAR, nullptr, nullptr, $1); }
  | TOK_IVAR ivar_decl_list { $$ = lined(IVAR, $2, nullptr, $1); }
  ;

ivar_decl_list
  : ivar_decl { $$ = cons($1, nullptr); }
  | ivar_decl_list ivar_decl { $$ = cons($2, $1); }
  | ivar_decl_list error { if (!parser_is_lax()) YYABORT; $$ = $1; }
  ;

ivar_decl
  : decl_var_id TOK_COLON type TOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;

fun_section
  : TOK_FUN { $$ = lined(FUN, nullptr, nullptr, $1); }
  | TOK_FUN fun_decl_list { $$ = lined(FUN, $2, nullptr, $1); }
  ;

fun_decl_list
  : fun_decl { $$ = cons($1, nullptr); }
  | fun_decl_list fun_decl { $$ = cons($2, $1); }
  | fun_decl_list error { if (!parser_is_lax()) YYABORT; $$ = $1; }
  ;

fun_decl
  : decl_var_id TOK_COLON fun_type TOK_SEMI { $$ = lined(COLON, $1, $3, $2); }
  ;

fun_type
  : fun_arg_types TOK_IMPLIES type { $$ = lined(NFUNCTION_TYPE, $1, $3, $2); }
  ;

fun_arg_types
  : type { $$ = cons($1, nullptr); }
  | fun_arg_types TOK_TIMES type { $$ = cons($3, $1); }
  ;

define_section
  : TOK_DEFINE define_list { $$ = lined(DEFINE, $2, nullptr, $1); }
  ;

define_list
  : %empty { $$ = nullptr; }
  | define_list define_decl { $$ = cons($2, $1); }
  | define_list error { if (!parser_is_lax()) YYABORT; $$ = $1; }
  ;

define_decl
  : decl_var_id TOK_EQDEF next_expression TOK_SEMI { $$ = lined(EQDEF, $1, $3, $2); }
  | decl_var_id TOK_EQDEF array_literal TOK_SEMI { $$ = lined(EQDEF, $1, $3, $2); }
  ;

mdefine_section
  : TOK_MDEFINE mdefine_list { $$ = lined(DEFINE, $2, nullptr, $1); }
  ;

mdefine_list
  : %empty { $$ = nullptr; }
  | mdefine_list mdefine_decl { $$ = cons($2, $1); }
  | mdefine_list error { if (!parser_is_lax()) YYABORT; $$ = $1; }
  ;

mdefine_decl
  : decl_var_id TOK_EQDEF array_literal TOK_SEMI { $$ = lined(EQDEF, $1, $3, $2); }
  ;

array_literal
  : TOK_LB next_expr_list TOK_RB { $$ = lined(ARRAY_DEF, list_reverse($2), nullptr, $1); }
  | TOK_LB array_literal_list TOK_RB { $$ = lined(ARRAY_DEF, list_reverse($2), nullptr, $1); }
  ;

next_expr_list
  : next_expression { $$ = cons($1, nullptr); }
  | next_expr_list TOK_COMMA next_expression { $$ = cons($3, $1); }
  ;

array_literal_list
  : array_literal { $$ = cons($1, nullptr); }
  | array_literal_list TOK_COMMA array_literal { $$ = cons($3, $1); }
  ;

assign_section
  : TOK_ASSIGN assign_list { $$ = lined(ASSIGN, $2, nullptr, $1); }
  ;

assign_list
  : %empty { $$ = nullptr; }
  | assign_list assign_decl { $$ = node(AND, $1, $2); }
  | assign_list error { if (!parser_is_lax()) YYABORT; $$ = $1; }
  ;

assign_decl
  : var_id TOK_EQDEF simple_expression TOK_SEMI { $$ = lined(EQDEF, $1, $3, $2); }
  | TOK_SMALLINIT TOK_LP var_id TOK_RP TOK_EQDEF simple_expression TOK_SEMI {
      $$ = lined(EQDEF, lined(SMALLINIT, $3, nullptr, $1), $6, $5);
    }
  | TOK_NEXT TOK_LP var_id TOK_RP TOK_EQDEF next_expression TOK_SEMI {
      $$ = lined(EQDEF, lined(NEXT, $3, nullptr, $1), $6, $5);
    }
  ;

init_section
  : TOK_INIT simple_expression opt_semi { $$ = lined(INIT, $2, nullptr, $1); }
  ;

invar_section
  : TOK_INVAR simple_expression opt_semi { $$ = lined(INVAR, $2, nullptr, $1); }
  ;

trans_section
  : TOK_TRANS next_expression opt_semi { $$ = lined(TRANS, $2, nullptr, $1); }
  ;

fairness_section
  : TOK_FAIRNESS simple_expression opt_semi { $$ = lined(JUSTICE, $2, nullptr, $1); }
  ;

justice_section
  : TOK_JUSTICE simple_expression opt_semi { $$ = lined(JUSTICE, $2, nullptr, $1); }
  ;

compassion_section
  : TOK_COMPASSION TOK_LP simple_expression TOK_COMMA simple_expression TOK_RP opt_semi {
      $$ = lined(COMPASSION, cons($3, $5), nullptr, $1);
    }
  ;

constants_section
  : TOK_CONSTANTS constants_list TOK_SEMI { $$ = lined(CONSTANTS, $2, nullptr, $1); }
  ;

constants_list
  : %empty { $$ = nullptr; }
  | complex_atom { $$ = cons($1, nullptr); }
  | constants_list TOK_COMMA complex_atom { $$ = cons($3, $1); }
  ;

mirror_decl
  : TOK_MIRROR decl_var_id opt_semi { $$ = lined(MIRROR, $2, nullptr, $1); }
  ;

pslspec_section
  : TOK_PSLSPEC {
      Node* property = nullptr;
      Node* name = nullptr;
      if (parser_parse_embedded_psl(&property, &name) != 0) YYABORT;
      $$ = lined(PSLSPEC, property, name, $1);
    }
  ;

opt_semi
  : %empty
  | TOK_SEMI
  ;

opt_context
  : %empty { $$ = nullptr; }
  | TOK_IN context { $$ = $2; }
  ;

/* ----------------------------------------------------------- specifications */

invarspec_section
  : TOK_INVARSPEC next_expression opt_context opt_semi {
      $$ = lined(INVARSPEC, with_context($3, $2), nullptr, $1);
    }
  | TOK_INVARSPEC TOK_NAME var_id TOK_EQDEF next_expression opt_context opt_semi {
      $$ = lined(INVARSPEC, with_context($6, $5), $3, $1);
    }
  ;

ctlspec_section
  : spec_keyword ctl_expression opt_context opt_semi {
      $$ = lined(SPEC, with_context($3, $2), nullptr, $1);
    }
  | spec_keyword TOK_NAME var_id TOK_EQDEF ctl_expression opt_context opt_semi {
      $$ = lined(SPEC, with_context($6, $5), $3, $1);
    }
  ;

spec_keyword
  : TOK_SPEC { $$ = $1; }
  | TOK_CTLSPEC { $$ = $1; }
  ;

ltlspec_section
  : TOK_LTLSPEC ltl_expression opt_context opt_semi {
      $$ = lined(LTLSPEC, with_context($3, $2), nullptr, $1);
    }
  | TOK_LTLSPEC TOK_NAME var_id TOK_EQDEF ltl_expression opt_context opt_semi {
      $$ = lined(LTLSPEC, with_context($6, $5), $3, $1);
    }
  ;

compute_section
  : TOK_COMPUTE compute_expression opt_context opt_semi {
      $$ = lined(COMPUTE, with_context($3, $2), nullptr, $1);
    }
  | TOK_COMPUTE TOK_NAME var_id TOK_EQDEF compute_expression opt_context opt_semi {
      $$ = lined(COMPUTE, with_context($6, $5), $3, $1);
    }
  ;

/* --------------------------------------------------------- property patterns */

property_pattern_section
  : TOK_DEFINE_PROPERTY var_id TOK_EQDEF pattern opt_semi {
      $$ = node(PROPERTY_PATTERN, $4, $2);
    }
  ;

pattern
  : TOK_INITIALLY_OCCURS TOK_LP next_expression TOK_COMMA TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RP {
      $$ = lined(INITIALLY_OCCURS, $3, node(CONS, $5, $7), $1);
    }
  | TOK_INITIALLY_HOLDS TOK_LP next_expression TOK_COMMA TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RP {
      $$ = lined(INITIALLY_HOLDS, $3, node(CONS, $5, $7), $1);
    }
  | TOK_INITIALLY_OCCURS_AFTER TOK_LP next_expression TOK_COMMA next_expression TOK_COMMA
    TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RP {
      $$ = lined(INITIALLY_OCCURS_AFTER, node(CONS, $3, $5), node(CONS, $7, $9), $1);
    }
  | TOK_INITIALLY_HOLDS_AFTER TOK_LP next_expression TOK_COMMA next_expression TOK_COMMA
    TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RP {
      $$ = lined(INITIALLY_HOLDS_AFTER, node(CONS, $3, $5), node(CONS, $7, $9), $1);
    }
  | TOK_ALWAYS_OCCURS_AFTER TOK_LP next_expression TOK_COMMA next_expression TOK_COMMA
    pattern_arg TOK_COMMA pattern_arg TOK_RP {
      $$ = lined(ALWAYS_OCCURS_AFTER, node(CONS, $3, $5), node(CONS, $7, $9), $1);
    }
  | TOK_ALWAYS_HOLDS_AFTER TOK_LP next_expression TOK_COMMA next_expression TOK_COMMA
    pattern_arg TOK_COMMA pattern_arg TOK_RP {
      $$ = lined(ALWAYS_HOLDS_AFTER, node(CONS, $3, $5), node(CONS, $7, $9), $1);
    }
  ;

pattern_arg
  : next_expression { $$ = $1; }
  | TOK_DELAY_EVENT TOK_LP next_expression TOK_COMMA TOK_NUMBER TOK_RP {
      $$ = lined(DELAY_EVENT, $3, $5, $1);
    }
  ;

/* --------------------------------------------------------------- predicates */

pred_decl
  : TOK_PRED simple_expression opt_semi { $$ = make_pred(nullptr, $2, nullptr, $1); }
  | TOK_PRED TOK_LB TOK_NUMBER TOK_RB simple_expression opt_semi {
      $$ = make_pred(nullptr, $5, $3, $1);
    }
  | TOK_PRED TOK_LT var_id TOK_GT TOK_EQDEF simple_expression opt_semi {
      $$ = make_pred($3, $6, nullptr, $1);
    }
  | TOK_PRED TOK_LB TOK_NUMBER TOK_RB TOK_LT var_id TOK_GT TOK_EQDEF simple_expression opt_semi {
      $$ = make_pred($6, $9, $3, $1);
    }
  | TOK_PRED simple_expression TOK_EQDEF simple_expression opt_semi {
      if (!is_name($2)) {
        pellum_yyerror("syntax error");
        YYABORT;
      }
      $$ = make_pred($2, $4, nullptr, $1);
    }
  ;

/* -------------------------------------------------------------------- names */

decl_var_id
  : TOK_ATOM { $$ = $1; }
  | decl_var_id TOK_DOT TOK_ATOM { $$ = node(DOT, $1, $3); }
  | decl_var_id TOK_DOT TOK_NUMBER { $$ = node(DOT, $1, $3); }
  | decl_var_id TOK_LB TOK_NUMBER TOK_RB { $$ = node(ARRAY, $1, $3); }
  | decl_var_id TOK_LB TOK_MINUS TOK_NUMBER TOK_RB {
      $$ = node(ARRAY, $1, lined(NUMBER, node_from_int(-node_get_int($4)), nullptr, $3));
    }
  ;

var_id
  : TOK_ATOM { $$ = $1; }
  | TOK_SELF { $$ = node(SELF, nullptr, nullptr); }
  | var_id TOK_DOT TOK_ATOM { $$ = node(DOT, $1, $3); }
  | var_id TOK_DOT TOK_NUMBER { $$ = node(DOT, $1, $3); }
  | var_id TOK_LB simple_expression TOK_RB { $$ = node(ARRAY, $1, $3); }
  ;

context
  : TOK_ATOM { $$ = share_atom($1); }
  | context TOK_DOT TOK_ATOM { $$ = find(DOT, $1, $3); }
  | context TOK_LB simple_expression TOK_RB { $$ = find(ARRAY, $1, $3); }
  ;

complex_atom
  : TOK_ATOM { $$ = $1; }
  | complex_atom TOK_DOT TOK_ATOM { $$ = lined(DOT, $1, $3, $2); }
  ;

/* -------------------------------------------------------------------- types */

type
  : TOK_BOOLEAN { $$ = node(BOOLEAN, nullptr, nullptr); }
  | TOK_INTEGER { $$ = node(INTEGER, nullptr, nullptr); }
  | TOK_REAL { $$ = node(REAL, nullptr, nullptr); }
  | TOK_WORD TOK_LB simple_expression TOK_RB { $$ = lined(UNSIGNED_WORD, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB simple_expression TOK_RB {
      $$ = lined(UNSIGNED_WORD, $4, nullptr, $1);
    }
  | TOK_SIGNED TOK_WORD TOK_LB simple_expression TOK_RB {
      $$ = lined(SIGNED_WORD, $4, nullptr, $1);
    }
  | subrangetype { $$ = $1; }
  | TOK_LCB enum_list TOK_RCB { $$ = lined(SCALAR, $2, nullptr, $1); }
  | TOK_ARRAY TOK_WORD TOK_LB simple_expression TOK_RB TOK_OF type {
      $$ = lined(WORDARRAY_TYPE, $4, $7, $1);
    }
  | TOK_ARRAY subrangetype TOK_OF type { $$ = lined(ARRAY_TYPE, $2, $4, $1); }
  | TOK_ARRAY TOK_INTEGER TOK_OF type { $$ = lined(INTARRAY_TYPE, $4, nullptr, $1); }
  ;

subrangetype
  : tr_shift TOK_TWODOTS tr_shift { $$ = lined(TWODOTS, $1, $3, $2); }
  ;

var_type
  : type { $$ = $1; }
  | module_type { $$ = $1; }
  | TOK_PROCESS module_type { $$ = lined(PROCESS, $2, nullptr, $1); }
  | TOK_ARRAY subrangetype TOK_OF module_type {
      pellum_yyerror_lined("array of modules is no supported", $1);
      YYABORT;
    }
  ;

module_type
  : TOK_ATOM { $$ = node(MODTYPE, $1, nullptr); }
  | TOK_ATOM TOK_LP TOK_RP { $$ = node(MODTYPE, $1, nullptr); }
  | TOK_ATOM TOK_LP actual_params TOK_RP {
      $$ = lined(MODTYPE, $1, $3, node_get_lineno($1));
    }
  ;

actual_params
  : next_expression { $$ = cons($1, nullptr); }
  | actual_params TOK_COMMA next_expression { $$ = cons($3, $1); }
  ;

enum_list
  : enum_value { $$ = cons($1, nullptr); }
  | enum_list TOK_COMMA enum_value { $$ = cons($3, $1); }
  ;

enum_value
  : complex_atom { $$ = share_tree($1); }
  | TOK_NUMBER { $$ = share_tree($1); }
  | TOK_PLUS TOK_NUMBER { $$ = share_tree($2); }
  | TOK_MINUS TOK_NUMBER { $$ = share_tree(negate_number($2)); }
  | TOK_TRUEEXP { $$ = share_tree($1); }
  | TOK_FALSEEXP { $$ = share_tree($1); }
  ;

/* Type-range expressions: primaries, "::", "*" "/" "mod", "+" "-", "<<" ">>". */
tr_shift
  : tr_additive { $$ = $1; }
  | tr_shift TOK_LSHIFT tr_additive { $$ = lined(LSHIFT, $1, $3, $2); }
  | tr_shift TOK_RSHIFT tr_additive { $$ = lined(RSHIFT, $1, $3, $2); }
  ;

tr_additive
  : tr_multiplicative { $$ = $1; }
  | tr_additive TOK_PLUS tr_multiplicative { $$ = lined(PLUS, $1, $3, $2); }
  | tr_additive TOK_MINUS tr_multiplicative { $$ = lined(MINUS, $1, $3, $2); }
  ;

tr_multiplicative
  : tr_concat { $$ = $1; }
  | tr_multiplicative TOK_TIMES tr_concat { $$ = lined(TIMES, $1, $3, $2); }
  | tr_multiplicative TOK_DIVIDE tr_concat { $$ = lined(DIVIDE, $1, $3, $2); }
  | tr_multiplicative TOK_MOD tr_concat { $$ = lined(MOD, $1, $3, $2); }
  ;

tr_concat
  : primary_expr { $$ = $1; }
  | tr_concat TOK_CONCATENATION primary_expr { $$ = lined(CONCATENATION, $1, $3, $2); }
  ;

/* ----------------------------------------------------------------- commands */

command
  : TOK_INIT simple_expression TOK_SEMI { $$ = lined(INIT, $2, nullptr, $1); }
  | TOK_FAIRNESS simple_expression TOK_SEMI { $$ = lined(JUSTICE, $2, nullptr, $1); }
  | TOK_TRANS next_expression TOK_SEMI { $$ = lined(TRANS, $2, nullptr, $1); }
  | TOK_CONSTRAINT simple_expression TOK_SEMI { $$ = lined(CONSTRAINT, $2, nullptr, $1); }
  | TOK_ITYPE type TOK_SEMI { $$ = lined(ITYPE, $2, nullptr, $1); }
  | TOK_SIMPWFF simple_expression opt_context opt_semi {
      $$ = lined(SIMPWFF, wrap_command($3, $2), nullptr, $1);
    }
  | TOK_NEXTWFF next_expression opt_context opt_semi {
      $$ = lined(NEXTWFF, wrap_command($3, $2), nullptr, $1);
    }
  | TOK_CTLWFF ctl_expression opt_context opt_semi {
      $$ = lined(CTLWFF, wrap_command($3, $2), nullptr, $1);
    }
  | TOK_LTLWFF ltl_expression opt_context opt_semi {
      $$ = lined(LTLWFF, wrap_command($3, $2), nullptr, $1);
    }
  | TOK_COMPWFF compute_expression opt_context opt_semi {
      $$ = lined(COMPWFF, wrap_command($3, $2), nullptr, $1);
    }
  | TOK_COMPID var_id TOK_SEMI { $$ = lined(COMPID, $2, nullptr, $1); }
  | TOK_PREDSLIST preds_items { $$ = lined(PREDS_LIST, $2, nullptr, $1); }
  | error TOK_SEMI { YYABORT; }
  | error { YYABORT; }
  ;

preds_items
  : pred_or_mirror { $$ = cons($1, nullptr); }
  | preds_items pred_or_mirror { $$ = cons($2, $1); }
  ;

pred_or_mirror
  : pred_decl { $$ = $1; }
  | mirror_decl { $$ = $1; }
  ;

/* ------------------------------------------------------ expression wrappers */

simple_expression
  : basic_expr { if (!parser_check_expr_kind($1, PARSER_EXPR_SIMPLE)) YYABORT; $$ = $1; }
  ;

next_expression
  : basic_expr { if (!parser_check_expr_kind($1, PARSER_EXPR_NEXT)) YYABORT; $$ = $1; }
  ;

ltl_expression
  : basic_expr { if (!parser_check_expr_kind($1, PARSER_EXPR_LTL)) YYABORT; $$ = $1; }
  ;

ctl_expression
  : basic_expr { if (!parser_check_expr_kind($1, PARSER_EXPR_CTL)) YYABORT; $$ = $1; }
  ;

compute_expression
  : TOK_MINU TOK_LB ctl_expression TOK_COMMA ctl_expression TOK_RB {
      $$ = lined(MINU, $3, $5, $1);
    }
  | TOK_MAXU TOK_LB ctl_expression TOK_COMMA ctl_expression TOK_RB {
      $$ = lined(MAXU, $3, $5, $1);
    }
  ;

/* -------------------------------------------------------------- expressions */

basic_expr
  : implies_expr { $$ = $1; }
  ;

implies_expr
  : iff_expr { $$ = $1; }
  | iff_expr TOK_IMPLIES implies_expr { $$ = lined(IMPLIES, $1, $3, $2); }
  ;

iff_expr
  : ite_expr { $$ = $1; }
  | iff_expr TOK_IFF ite_expr { $$ = lined(IFF, $1, $3, $2); }
  ;

ite_expr
  : or_expr { $$ = $1; }
  | or_expr TOK_QUESTIONMARK basic_expr TOK_COLON ite_expr {
      $$ = lined(IFTHENELSE, lined(COLON, $1, $3, $2), $5, $2);
    }
  ;

or_expr
  : and_expr { $$ = $1; }
  | or_expr TOK_OR and_expr { $$ = lined(OR, $1, $3, $2); }
  | or_expr TOK_XOR and_expr { $$ = lined(XOR, $1, $3, $2); }
  | or_expr TOK_XNOR and_expr { $$ = lined(XNOR, $1, $3, $2); }
  ;

and_expr
  : ltl_binary_expr { $$ = $1; }
  | and_expr TOK_AND ltl_binary_expr { $$ = lined(AND, $1, $3, $2); }
  ;

ltl_binary_expr
  : ltl_unary_expr { $$ = $1; }
  | ltl_binary_expr TOK_UNTIL ltl_unary_expr { $$ = lined(UNTIL, $1, $3, $2); }
  | ltl_binary_expr TOK_SINCE ltl_unary_expr { $$ = lined(SINCE, $1, $3, $2); }
  | ltl_binary_expr TOK_RELEASES ltl_unary_expr { $$ = negated_dual(UNTIL, $1, $3, $2); }
  | ltl_binary_expr TOK_TRIGGERED ltl_unary_expr { $$ = negated_dual(SINCE, $1, $3, $2); }
  ;

ltl_unary_expr
  : ctl_level_expr { $$ = $1; }
  | pure_ltl_unary_expr { $$ = $1; }
  ;

pure_ltl_unary_expr
  : TOK_OP_NEXT ltl_unary_expr { $$ = lined(OP_NEXT, $2, nullptr, $1); }
  | TOK_OP_PREC ltl_unary_expr { $$ = lined(OP_PREC, $2, nullptr, $1); }
  | TOK_OP_NOTPRECNOT ltl_unary_expr { $$ = lined(OP_NOTPRECNOT, $2, nullptr, $1); }
  | TOK_OP_GLOBAL ltl_unary_expr { $$ = lined(OP_GLOBAL, $2, nullptr, $1); }
  | TOK_OP_HISTORICAL ltl_unary_expr { $$ = lined(OP_HISTORICAL, $2, nullptr, $1); }
  | TOK_OP_FUTURE ltl_unary_expr { $$ = lined(OP_FUTURE, $2, nullptr, $1); }
  | TOK_OP_ONCE ltl_unary_expr { $$ = lined(OP_ONCE, $2, nullptr, $1); }
  | TOK_OP_GLOBAL TOK_LB TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RB ltl_unary_expr {
      $$ = lined(OP_GLOBAL, $7, lined(TWODOTS, $3, $5, $1), $1);
    }
  | TOK_OP_HISTORICAL TOK_LB TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RB ltl_unary_expr {
      $$ = lined(OP_HISTORICAL, $7, lined(TWODOTS, $3, $5, $1), $1);
    }
  | TOK_OP_FUTURE TOK_LB TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RB ltl_unary_expr {
      $$ = lined(OP_FUTURE, $7, lined(TWODOTS, $3, $5, $1), $1);
    }
  | TOK_OP_ONCE TOK_LB TOK_NUMBER TOK_COMMA TOK_NUMBER TOK_RB ltl_unary_expr {
      $$ = lined(OP_ONCE, $7, lined(TWODOTS, $3, $5, $1), $1);
    }
  | TOK_NOT pure_ltl_unary_expr { $$ = lined(NOT, $2, nullptr, $1); }
  ;

ctl_level_expr
  : relational_expr { $$ = $1; }
  | pure_ctl_expr { $$ = $1; }
  ;

pure_ctl_expr
  : TOK_EX ctl_level_expr { $$ = lined(EX, $2, nullptr, $1); }
  | TOK_AX ctl_level_expr { $$ = lined(AX, $2, nullptr, $1); }
  | TOK_EF ctl_level_expr { $$ = lined(EF, $2, nullptr, $1); }
  | TOK_AF ctl_level_expr { $$ = lined(AF, $2, nullptr, $1); }
  | TOK_EG ctl_level_expr { $$ = lined(EG, $2, nullptr, $1); }
  | TOK_AG ctl_level_expr { $$ = lined(AG, $2, nullptr, $1); }
  | TOK_AA TOK_LB ctl_only_implies TOK_UNTIL ctl_only_implies TOK_RB {
      $$ = lined(AU, $3, $5, $1);
    }
  | TOK_EE TOK_LB ctl_only_implies TOK_UNTIL ctl_only_implies TOK_RB {
      $$ = lined(EU, $3, $5, $1);
    }
  | TOK_AA TOK_LB ctl_only_implies TOK_BUNTIL int_range ctl_only_implies TOK_RB {
      $$ = lined(ABU, lined(AU, $3, $6, $1), $5, $1);
    }
  | TOK_EE TOK_LB ctl_only_implies TOK_BUNTIL int_range ctl_only_implies TOK_RB {
      $$ = lined(EBU, lined(EU, $3, $6, $1), $5, $1);
    }
  | TOK_EBF int_range ctl_level_expr { $$ = lined(EBF, $3, $2, $1); }
  | TOK_ABF int_range ctl_level_expr { $$ = lined(ABF, $3, $2, $1); }
  | TOK_EBG int_range ctl_level_expr { $$ = lined(EBG, $3, $2, $1); }
  | TOK_ABG int_range ctl_level_expr { $$ = lined(ABG, $3, $2, $1); }
  | TOK_NOT pure_ctl_expr { $$ = lined(NOT, $2, nullptr, $1); }
  ;

/* The operands inside A[ ] and E[ ]: no conditional, no LTL operator. */
ctl_only_implies
  : ctl_only_iff { $$ = $1; }
  | ctl_only_iff TOK_IMPLIES ctl_only_implies { $$ = lined(IMPLIES, $1, $3, $2); }
  ;

ctl_only_iff
  : ctl_only_or { $$ = $1; }
  | ctl_only_iff TOK_IFF ctl_only_or { $$ = lined(IFF, $1, $3, $2); }
  ;

ctl_only_or
  : ctl_only_and { $$ = $1; }
  | ctl_only_or TOK_OR ctl_only_and { $$ = lined(OR, $1, $3, $2); }
  | ctl_only_or TOK_XOR ctl_only_and { $$ = lined(XOR, $1, $3, $2); }
  | ctl_only_or TOK_XNOR ctl_only_and { $$ = lined(XNOR, $1, $3, $2); }
  ;

ctl_only_and
  : ctl_level_expr { $$ = $1; }
  | ctl_only_and TOK_AND ctl_level_expr { $$ = lined(AND, $1, $3, $2); }
  ;

int_range
  : signed_int TOK_TWODOTS signed_int { $$ = lined(TWODOTS, $1, $3, $2); }
  ;

relational_expr
  : in_expr { $$ = $1; }
  | relational_expr TOK_EQUAL in_expr { $$ = lined(EQUAL, $1, $3, $2); }
  | relational_expr TOK_NOTEQUAL in_expr { $$ = lined(NOTEQUAL, $1, $3, $2); }
  | relational_expr TOK_LT in_expr { $$ = lined(LT, $1, $3, $2); }
  | relational_expr TOK_GT in_expr { $$ = lined(GT, $1, $3, $2); }
  | relational_expr TOK_LE in_expr { $$ = lined(LE, $1, $3, $2); }
  | relational_expr TOK_GE in_expr { $$ = lined(GE, $1, $3, $2); }
  ;

in_expr
  : union_expr { $$ = $1; }
  | in_expr TOK_SETIN union_expr { $$ = lined(SETIN, $1, $3, $2); }
  ;

union_expr
  : shift_expr { $$ = $1; }
  | union_expr TOK_UNION shift_expr { $$ = lined(UNION, $1, $3, $2); }
  ;

shift_expr
  : shift_operand { $$ = $1; }
  | shift_expr TOK_LSHIFT shift_operand { $$ = lined(LSHIFT, $1, $3, $2); }
  | shift_expr TOK_RSHIFT shift_operand { $$ = lined(RSHIFT, $1, $3, $2); }
  ;

shift_operand
  : additive_expr { $$ = $1; }
  | range_expr { $$ = $1; }
  | set_expr { $$ = $1; }
  ;

range_expr
  : signed_int TOK_TWODOTS signed_int { $$ = lined(TWODOTS, $1, $3, $2); }
  ;

signed_int
  : TOK_NUMBER { $$ = $1; }
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  | TOK_MINUS TOK_NUMBER { $$ = negate_number($2); }
  ;

set_expr
  : TOK_LCB set_list TOK_RCB { $$ = $2; }
  ;

set_list
  : basic_expr { $$ = $1; }
  | set_list TOK_COMMA basic_expr { $$ = lined(UNION, $1, $3, $2); }
  ;

additive_expr
  : multiplicative_expr { $$ = $1; }
  | additive_expr TOK_PLUS multiplicative_expr { $$ = lined(PLUS, $1, $3, $2); }
  | additive_expr TOK_MINUS multiplicative_expr { $$ = lined(MINUS, $1, $3, $2); }
  ;

multiplicative_expr
  : concat_expr { $$ = $1; }
  | multiplicative_expr TOK_TIMES concat_expr { $$ = lined(TIMES, $1, $3, $2); }
  | multiplicative_expr TOK_DIVIDE concat_expr { $$ = lined(DIVIDE, $1, $3, $2); }
  | multiplicative_expr TOK_MOD concat_expr { $$ = lined(MOD, $1, $3, $2); }
  ;

concat_expr
  : funcall_expr { $$ = $1; }
  | concat_expr TOK_CONCATENATION funcall_expr { $$ = lined(CONCATENATION, $1, $3, $2); }
  ;

funcall_expr
  : primary_expr { $$ = $1; }
  | funcall_expr TOK_LP actual_params TOK_RP {
      if (!is_function_name($1)) {
        pellum_yyerror_lined("incorrect DOT expression", $2);
        YYABORT;
      }
      $$ = lined(NFUNCTION, $1, $3, $2);
    }
  ;

primary_expr
  : TOK_TRUEEXP { $$ = $1; }
  | TOK_FALSEEXP { $$ = $1; }
  | TOK_NUMBER { $$ = $1; }
  | TOK_PLUS TOK_NUMBER { $$ = $2; }
  | TOK_NUMBER_WORD { $$ = $1; }
  | TOK_NUMBER_REAL { $$ = $1; }
  | TOK_NUMBER_EXP { $$ = $1; }
  | TOK_NUMBER_FRAC { $$ = $1; }
  | TOK_ATOM { $$ = $1; }
  | TOK_SELF { $$ = node(SELF, nullptr, nullptr); }
  | primary_expr TOK_DOT TOK_ATOM {
      if (!is_dot_prefix($1)) {
        pellum_yyerror_lined("incorrect DOT expression", $2);
        YYABORT;
      }
      $$ = lined(DOT, $1, $3, $2);
    }
  | primary_expr TOK_DOT TOK_NUMBER {
      if (!is_dot_prefix($1)) {
        pellum_yyerror_lined("incorrect DOT expression", $2);
        YYABORT;
      }
      $$ = lined(DOT, $1, $3, $2);
    }
  | primary_expr TOK_LB next_expression TOK_RB { $$ = lined(ARRAY, $1, $3, $2); }
  | primary_expr TOK_LB simple_expression TOK_COLON simple_expression TOK_RB {
      $$ = lined(BIT_SELECTION, $1, lined(COLON, $3, $5, $4), $2);
    }
  | TOK_LP basic_expr TOK_RP { $$ = $2; }
  | TOK_MINUS primary_expr { $$ = lined(UMINUS, $2, nullptr, $1); }
  | TOK_NOT primary_expr { $$ = lined(NOT, $2, nullptr, $1); }
  | TOK_FLOOR TOK_LP basic_expr TOK_RP { $$ = lined(FLOOR, $3, nullptr, $1); }
  | TOK_BOOL TOK_LP basic_expr TOK_RP { $$ = lined(CAST_BOOL, $3, nullptr, $1); }
  | TOK_WORD1 TOK_LP basic_expr TOK_RP { $$ = lined(CAST_WORD1, $3, nullptr, $1); }
  | TOK_NEXT TOK_LP basic_expr TOK_RP { $$ = lined(NEXT, $3, nullptr, $1); }
  | TOK_SIGNED TOK_LP basic_expr TOK_RP { $$ = lined(CAST_SIGNED, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_LP basic_expr TOK_RP { $$ = lined(CAST_UNSIGNED, $3, nullptr, $1); }
  | TOK_EXTEND TOK_LP basic_expr TOK_COMMA basic_expr TOK_RP { $$ = lined(EXTEND, $3, $5, $1); }
  | TOK_WRESIZE TOK_LP basic_expr TOK_COMMA basic_expr TOK_RP { $$ = lined(WRESIZE, $3, $5, $1); }
  | TOK_WAREAD TOK_LP basic_expr TOK_COMMA basic_expr TOK_RP { $$ = lined(WAREAD, $3, $5, $1); }
  | TOK_WAWRITE TOK_LP basic_expr TOK_COMMA basic_expr TOK_COMMA basic_expr TOK_RP {
      $$ = lined(WAWRITE, $3, node(WAWRITE, $5, $7), $2);
    }
  | TOK_UWCONST TOK_LP simple_expression TOK_COMMA uw_width TOK_RP {
      $$ = lined(UWCONST, $3, $5, $1);
    }
  | TOK_SWCONST TOK_LP simple_expression TOK_COMMA uw_width TOK_RP {
      $$ = lined(SWCONST, $3, $5, $1);
    }
  | TOK_SIZEOF TOK_LP next_expression TOK_RP { $$ = lined(WSIZEOF, $3, nullptr, $1); }
  | TOK_TOINT TOK_LP next_expression TOK_RP { $$ = lined(CAST_TOINT, $3, nullptr, $1); }
  | TOK_UNSIGNED TOK_WORD TOK_LB simple_expression TOK_RB TOK_LP basic_expr TOK_RP {
      $$ = lined(CAST_TO_UNSIGNED_WORD, $7, $4, $1);
    }
  | TOK_SIGNED TOK_WORD TOK_LB simple_expression TOK_RB TOK_LP basic_expr TOK_RP {
      $$ = lined(CAST_SIGNED, lined(CAST_TO_UNSIGNED_WORD, $7, $4, $1), nullptr, $1);
    }
  | TOK_CONST_ARRAY TOK_LP TOK_TYPEOF TOK_LP var_id TOK_RP TOK_COMMA basic_expr TOK_RP {
      $$ = lined(CONST_ARRAY, node(TYPEOF, $5, nullptr), $8, $1);
    }
  | TOK_COUNT TOK_LP count_list TOK_RP { $$ = lined(COUNT, list_reverse($3), nullptr, $2); }
  | TOK_CASE case_list TOK_ESAC { $$ = $2; }
  ;

uw_width
  : uw_additive { $$ = $1; }
  | uw_width TOK_LSHIFT uw_additive { $$ = lined(LSHIFT, $1, $3, $2); }
  | uw_width TOK_RSHIFT uw_additive { $$ = lined(RSHIFT, $1, $3, $2); }
  ;

uw_additive
  : additive_expr { $$ = $1; }
  ;

count_list
  : basic_expr { $$ = cons($1, nullptr); }
  | count_list TOK_COMMA basic_expr { $$ = cons($3, $1); }
  ;

case_list
  : basic_expr TOK_COLON basic_expr TOK_SEMI {
      $$ = node(CASE, case_branch($1, $3, $2), case_failure());
    }
  | basic_expr TOK_COLON basic_expr TOK_SEMI case_list {
      $$ = node(CASE, case_branch($1, $3, $2), $5);
    }
  ;

%%
