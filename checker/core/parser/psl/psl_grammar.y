/* The PSL grammar: one property, terminated by ";", into a PSL tree.

   An LALR(1) grammar with operator precedences; its values are typed PSL
   expressions whose constructors check operand types as they build the
   nodes. It runs on a property embedded in a model (after "PSLSPEC", on the
   model scanner's stream, which it hands back at the end), on a file, or on
   strings. */

%define api.prefix {psl_yy}
%define parse.error simple
/* The known conflicts, resolved by shifting: after "a ; b" a following ';',
   "[*" or "[+]" extends b (concatenation is right-associative and the
   repetition suffix binds tighter). A new conflict fails the build. */
%expect 3

%code requires {
#include "checker/core/parser/psl/pslExpr.h"
}

%code {
#include <cstdlib>

#include "checker/core/parser/parser.h"
#include "checker/core/parser/psl/pslInt.h"

int psl_yylex();

namespace {

PslExpr none() {
  PslExpr e;
  psl_expr_init_none(&e);
  return e;
}

PellumEnv* env() { return psl_parser_env; }

PslExpr unary(PslExpr operand, int token, int expected, int result) {
  PslExpr out;
  psl_expr_make_unary(env(), &out, operand, token, expected, result);
  return out;
}

PslExpr infix(PslExpr left, int token, PslExpr right, int expected, int result) {
  PslExpr out;
  psl_expr_make_binary(env(), &out, left, token, right, expected, result);
  return out;
}

PslExpr mixed(PslExpr left, int token, PslExpr right, int el, int er, int result) {
  PslExpr out;
  psl_expr_make_binary_mixed(env(), &out, left, token, right, el, er, result);
  return out;
}

PslExpr ext_next(int token, PslExpr operand, PslExpr time, PslExpr event) {
  PslExpr out;
  psl_expr_make_extended_next(env(), token, operand, time, event, &out);
  return out;
}

PslExpr atom(char* text) { return psl_expr_make_atom(env(), text); }

}  // namespace
}

%union {
  int ival;
  char* sval;
  PslExpr pexpr;
}

%token TKEOF 258
%token <ival> TKNUMBER 262
%token <sval> TKREALNUMBER 263
%token <sval> TKWORDNUMBER 264
%token <sval> TKBASENUMBER 265
%token <ival> TKTRUE 266
%token <ival> TKFALSE 267
%token <ival> TKIN 270
%token <ival> TKEQDEF 271
%token <ival> TKNAME 272
%token <sval> TKATOM 283
%token <ival> TKINF 339
%token <ival> TKDOT 340
%token <ival> TKPROPERTY 345
%token <ival> TKSEQUENCE 346
%token <ival> TKFORALL 351
%token <ival> TKFORANY 352
%token <ival> TKBOOLEAN 357
%token <ival> TKCASE 358
%token <ival> TKESAC 362
%token <ival> TKPIPEMINUSGT 370
%token <ival> TKPIPEEQGT 371
%token <ival> TKLP 374
%token <ival> TKRP 375
%token <ival> TKLCB 376
%token <ival> TKRCB 377
%token <ival> TKLB 378
%token <ival> TKRB 379
%token <ival> TKCOMMA 380
%token <ival> TKALWAYS 385
%token <ival> TKNEVER 386
%token <ival> TKEVENTUALLYBANG 387
%token <ival> TKWITHINBANG 388
%token <ival> TKWITHIN 389
%token <ival> TKWITHINBANG_ 390
%token <ival> TKWITHIN_ 391
%token <ival> TKWHILENOTBANG 392
%token <ival> TKWHILENOT 393
%token <ival> TKWHILENOTBANG_ 394
%token <ival> TKWHILENOT_ 395
%token <ival> TKNEXT_EVENT_ABANG 396
%token <ival> TKNEXT_EVENT_A 397
%token <ival> TKNEXT_EVENT_EBANG 398
%token <ival> TKNEXT_EVENT_E 399
%token <ival> TKNEXT_EVENTBANG 400
%token <ival> TKNEXT_EVENT 401
%token <ival> TKNEXT_ABANG 402
%token <ival> TKNEXT_EBANG 403
%token <ival> TKNEXT_A 404
%token <ival> TKNEXT_E 405
%token <ival> TKNEXTBANG 406
%token <ival> TKNEXT 407
%token <ival> TKBEFOREBANG 409
%token <ival> TKBEFORE 410
%token <ival> TKBEFOREBANG_ 411
%token <ival> TKBEFORE_ 412
%token <ival> TKUNTILBANG 413
%token <ival> TKUNTIL 414
%token <ival> TKUNTILBANG_ 415
%token <ival> TKUNTIL_ 416
%token <ival> TKABORT 417
%token <ival> TKG 421
%token <ival> TKXBANG 422
%token <ival> TKX 423
%token <ival> TKF 424
%token <ival> TKU 425
%token <ival> TKW 426
%token <ival> TKEG 427
%token <ival> TKEX 428
%token <ival> TKEF 429
%token <ival> TKAG 430
%token <ival> TKAX 431
%token <ival> TKAF 432
%token <ival> TKA 433
%token <ival> TKE 434
%token <ival> TKINOP 435
%token <ival> TKUNION 436
%token <ival> TKQUESTIONMARK 437
%token <ival> TKCOLON 438
%token <ival> TKSEMI 439
%token <ival> TKPIPEPIPE 440
%token <ival> TKAMPERSANDAMPERSAND 441
%token <ival> TKIMPLIES 442
%token <ival> TKIFF 443
%token <ival> TKPIPE 444
%token <ival> TKTILDEPIPE 445
%token <ival> TKOR 446
%token <ival> TKPOSEDGE 447
%token <ival> TKNEGEDGE 448
%token <ival> TKCARET 449
%token <ival> TKXOR 450
%token <ival> TKXNOR 451
%token <ival> TKCARETTILDE 452
%token <ival> TKTILDECARET 453
%token <ival> TKAMPERSAND 454
%token <ival> TKTILDEAMPERSAND 455
%token <ival> TKEQEQ 456
%token <ival> TKBANGEQ 457
%token <ival> TKEQEQEQ 458
%token <ival> TKBANGEQEQ 459
%token <ival> TKEQ 460
%token <ival> TKGT 461
%token <ival> TKGE 462
%token <ival> TKLT 463
%token <ival> TKLE 464
%token <ival> TKLTLT 465
%token <ival> TKGTGT 466
%token <ival> TKSELECT 467
%token <ival> TKGTGTGT 468
%token <ival> TKLTLTLT 469
%token <ival> TKPLUS 470
%token <ival> TKMINUS 471
%token <ival> TKSTAR 472
%token <ival> TKSLASH 473
%token <ival> TKMOD 474
%token <ival> TKSTARSTAR 475
%token <ival> TKBANG 476
%token <ival> TKTILDE 477
%token <ival> TKLBSPLAT 478
%token <ival> TKLBEQ 479
%token <ival> TKLBMINUSGT 480
%token <ival> TKLBPLUSRB 481
%token <ival> TKCOLONCOLON 482
%token <ival> TKBOOL 483
%token <ival> TKWRESIZE 484
%token <ival> TKWSIZEOF 485
%token <ival> TKWTOINT 486
%token <ival> TKUWCONST 487
%token <ival> TKSWCONST 490
%token <ival> TKWORD1 491
%token <ival> TKWSIGNED 492
%token <ival> TKWUNSIGNED 493
%token <ival> TKEXTEND 494
%token <ival> TKGRSEQUENCE 496
%token <ival> TKPSLSPEC 497

%type <pexpr> psl_spec psl_property expression primary name property fl_property obe_property
%type <pexpr> value_set value_list value range range_low range_high count sere sere_body
%type <pexpr> list list2 case_list opt_index opt_count event first
%type <ival> forall_kind until_op before_op next_ar_op next_event_ar_op next_event_op
%type <ival> within_op whilenot_op obe_unary_op suffix_op sere_compound_op

/* Loosest first. */
%nonassoc PREC_ALWAYS
%right TKIFF TKIMPLIES
%left TKBEFOREBANG TKBEFORE TKBEFOREBANG_ TKBEFORE_ PREC_NEXT
%left TKUNTILBANG TKUNTIL TKUNTILBANG_ TKUNTIL_
%left TKABORT
%left TKUNION TKINOP PREC_X
%right TKQUESTIONMARK TKCOLON
%left TKPIPEPIPE
%left TKAMPERSANDAMPERSAND
%left TKPIPE
%left TKCARET TKXOR TKXNOR
%left TKAMPERSAND
%left TKEQ TKEQEQ TKBANGEQ
%left TKLT TKLE TKGT TKGE
%left TKLTLT TKGTGT
%left TKPLUS TKMINUS
%left TKSTAR TKSLASH TKMOD TKCOLONCOLON
%nonassoc PREC_SERE_PREFIX

%start begin

%%

begin
  : TKPSLSPEC psl_spec TKSEMI TKEOF { psl_property_result = $2.psl_node; YYACCEPT; }
  | TKGRSEQUENCE sere TKSEMI TKEOF { psl_property_result = $2.psl_node; YYACCEPT; }
  | psl_spec TKSEMI {
      psl_property_result = $1.psl_node;
      Parser_switch_to_smv();
      YYACCEPT;
    }
  | psl_spec TKEOF {
      psl_yyerror("Unexpected end of file (did you forget a semicolon ';' ?)\n");
      Parser_switch_to_smv();
      YYABORT;
    }
  ;

psl_spec
  : psl_property { $$ = $1; }
  | TKNAME name TKEQDEF psl_property { psl_property_name = $2.psl_node; $$ = $4; }
  ;

psl_property
  : expression { $$ = $1; }
  | expression TKIN name { $$ = psl_expr_make_context(env(), $3, $1); }
  | TKSEQUENCE sere { $$ = $2; }
  ;

/* ------------------------------------------------------------ properties */

property
  : forall_kind TKATOM opt_index TKINOP value_set TKCOLON expression %prec PREC_X {
      PslExpr replicator = psl_expr_make_replicator(env(), $1, atom($2), $3, $5);
      $$ = psl_expr_make_replicated_property(env(), replicator, $7);
    }
  | expression TKABORT expression { $$ = psl_expr_make_abort(env(), $1, $3); }
  | expression TKIFF expression {
      $$ = infix($1, $2, $3, PSL_TYPE_BOOL_WORD, PSL_TYPE_BOOL_WORD);
    }
  | expression TKIMPLIES expression {
      $$ = infix($1, $2, $3, PSL_TYPE_BOOL_WORD, PSL_TYPE_BOOL_WORD);
    }
  | fl_property { $$ = $1; }
  | obe_property { $$ = $1; }
  ;

forall_kind : TKFORALL { $$ = $1; } | TKFORANY { $$ = $1; } ;

opt_index
  : %empty { $$ = none(); }
  | TKLB range TKRB { $$ = $2; }
  | TKLB error TKRB { psl_report_error_line(); $$ = none(); }
  ;

value_set
  : TKLCB value_list value TKRCB { $$ = psl_expr_make_cons(env(), $3, $2); }
  | TKBOOLEAN { $$ = psl_expr_make_boolean_type(env()); }
  | TKLCB value_list error TKRCB { psl_report_error_line(); $$ = none(); }
  ;

value_list
  : %empty { $$ = none(); }
  | value_list value TKCOMMA { $$ = psl_expr_make_cons(env(), $2, $1); }
  | value_list error TKCOMMA { psl_report_error_line(); $$ = $1; }
  ;

value
  : expression { $$ = $1; }
  | range { $$ = $1; }
  ;

range
  : range_low TKCOLON range_high { $$ = psl_expr_make_range(env(), $1, $3); }
  ;

range_low
  : TKNUMBER { $$ = psl_expr_make_number(env(), $1); }
  | TKMINUS TKNUMBER { $$ = psl_expr_make_number(env(), -$2); }
  | name { $$ = $1; }
  ;

range_high
  : range_low { $$ = $1; }
  | TKINF { $$ = psl_expr_make_inf(env()); }
  ;


until_op : TKUNTILBANG { $$ = $1; } | TKUNTIL { $$ = $1; } | TKUNTILBANG_ { $$ = $1; } | TKUNTIL_ { $$ = $1; } ;
before_op : TKBEFOREBANG { $$ = $1; } | TKBEFORE { $$ = $1; } | TKBEFOREBANG_ { $$ = $1; } | TKBEFORE_ { $$ = $1; } ;
next_ar_op : TKNEXT_A { $$ = $1; } | TKNEXT_ABANG { $$ = $1; } | TKNEXT_E { $$ = $1; } | TKNEXT_EBANG { $$ = $1; } ;
next_event_op : TKNEXT_EVENT { $$ = $1; } | TKNEXT_EVENTBANG { $$ = $1; } ;
next_event_ar_op
  : TKNEXT_EVENT_A { $$ = $1; } | TKNEXT_EVENT_ABANG { $$ = $1; }
  | TKNEXT_EVENT_E { $$ = $1; } | TKNEXT_EVENT_EBANG { $$ = $1; }
  ;
within_op : TKWITHINBANG { $$ = $1; } | TKWITHIN { $$ = $1; } | TKWITHINBANG_ { $$ = $1; } | TKWITHIN_ { $$ = $1; } ;
whilenot_op
  : TKWHILENOTBANG { $$ = $1; } | TKWHILENOT { $$ = $1; } | TKWHILENOTBANG_ { $$ = $1; }
  | TKWHILENOT_ { $$ = $1; }
  ;
suffix_op : TKPIPEMINUSGT { $$ = $1; } | TKPIPEEQGT { $$ = $1; } ;
obe_unary_op
  : TKAX { $$ = $1; } | TKAG { $$ = $1; } | TKAF { $$ = $1; }
  | TKEX { $$ = $1; } | TKEG { $$ = $1; } | TKEF { $$ = $1; }
  ;

fl_property
  : TKX expression %prec PREC_X { $$ = unary($2, $1, PSL_TYPE_FL_PROPERTY, PSL_TYPE_FL_PROPERTY); }
  | TKXBANG expression %prec PREC_X {
      $$ = unary($2, $1, PSL_TYPE_FL_PROPERTY, PSL_TYPE_FL_PROPERTY);
    }
  | TKF expression %prec PREC_X { $$ = unary($2, $1, PSL_TYPE_FL_PROPERTY, PSL_TYPE_FL_PROPERTY); }
  | TKNEXT expression %prec PREC_NEXT {
      $$ = unary($2, $1, PSL_TYPE_FL_PROPERTY, PSL_TYPE_FL_PROPERTY);
    }
  | TKNEXTBANG expression %prec PREC_NEXT {
      $$ = unary($2, $1, PSL_TYPE_FL_PROPERTY, PSL_TYPE_FL_PROPERTY);
    }
  | TKEVENTUALLYBANG expression %prec PREC_NEXT {
      $$ = unary($2, $1, PSL_TYPE_FL_PROPERTY, PSL_TYPE_FL_PROPERTY);
    }
  | TKG expression %prec PREC_ALWAYS {
      $$ = unary($2, $1, PSL_TYPE_FL_PROPERTY, PSL_TYPE_FL_PROPERTY);
    }
  | TKALWAYS expression %prec PREC_ALWAYS {
      $$ = unary($2, $1, PSL_TYPE_FL_PROPERTY, PSL_TYPE_FL_PROPERTY);
    }
  | TKNEVER expression %prec PREC_ALWAYS {
      $$ = unary($2, $1, PSL_TYPE_FL_PROPERTY, PSL_TYPE_FL_PROPERTY);
    }
  | TKALWAYS sere %prec PREC_SERE_PREFIX {
      $$ = unary($2, $1, PSL_TYPE_FL_PROPERTY, PSL_TYPE_FL_PROPERTY);
    }
  | TKNEVER sere %prec PREC_SERE_PREFIX {
      $$ = unary($2, $1, PSL_TYPE_FL_PROPERTY, PSL_TYPE_FL_PROPERTY);
    }
  | TKEVENTUALLYBANG sere %prec PREC_SERE_PREFIX {
      $$ = unary($2, $1, PSL_TYPE_FL_PROPERTY, PSL_TYPE_FL_PROPERTY);
    }
  | TKLB expression TKU expression TKRB {
      $$ = infix($2, $3, $4, PSL_TYPE_FL_PROPERTY, PSL_TYPE_FL_PROPERTY);
    }
  | TKLB expression TKW expression TKRB {
      $$ = infix($2, $3, $4, PSL_TYPE_FL_PROPERTY, PSL_TYPE_FL_PROPERTY);
    }
  | expression until_op expression %prec TKUNTIL {
      $$ = infix($1, $2, $3, PSL_TYPE_FL_PROPERTY, PSL_TYPE_FL_PROPERTY);
    }
  | expression before_op expression %prec TKBEFORE {
      $$ = infix($1, $2, $3, PSL_TYPE_FL_PROPERTY, PSL_TYPE_FL_PROPERTY);
    }
  | TKX TKLB expression TKRB TKLP expression TKRP { $$ = ext_next($1, $6, $3, none()); }
  | TKXBANG TKLB expression TKRB TKLP expression TKRP { $$ = ext_next($1, $6, $3, none()); }
  | TKNEXT TKLB expression TKRB TKLP expression TKRP { $$ = ext_next($1, $6, $3, none()); }
  | TKNEXTBANG TKLB expression TKRB TKLP expression TKRP { $$ = ext_next($1, $6, $3, none()); }
  | next_ar_op TKLB range TKRB TKLP expression TKRP { $$ = ext_next($1, $6, $3, none()); }
  | next_event_op TKLP event TKRP TKLP expression TKRP { $$ = ext_next($1, $6, none(), $3); }
  | next_event_op TKLP event TKRP TKLB expression TKRB TKLP expression TKRP {
      $$ = ext_next($1, $9, $6, $3);
    }
  | next_event_ar_op TKLP event TKRP TKLB range TKRB TKLP expression TKRP {
      $$ = ext_next($1, $9, $6, $3);
    }
  | sere TKLP expression TKRP {
      $$ = psl_expr_make_strong_suffix_implication(env(), $1, TKPIPEMINUSGT, $3);
    }
  | sere suffix_op sere TKBANG { $$ = psl_expr_make_strong_suffix_implication(env(), $1, $2, $3); }
  | sere suffix_op sere { $$ = psl_expr_make_weak_suffix_implication(env(), $1, $2, $3); }
  | within_op TKLP first TKCOMMA expression TKRP sere {
      $$ = psl_expr_make_within(env(), $1, $3, $5, $7);
    }
  | whilenot_op TKLP expression TKRP sere { $$ = psl_expr_make_whilenot(env(), $1, $3, $5); }
  ;

event : expression { $$ = $1; } ;

first
  : sere { $$ = $1; }
  | expression { $$ = $1; }
  ;

obe_property
  : obe_unary_op expression %prec PREC_X { $$ = psl_expr_make_obe_unary(env(), $1, $2); }
  | TKA TKLB expression TKU expression TKRB { $$ = psl_expr_make_obe_binary(env(), $3, $1, $5); }
  | TKE TKLB expression TKU expression TKRB { $$ = psl_expr_make_obe_binary(env(), $3, $1, $5); }
  ;

/* ------------------------------------------------------------------ SEREs */

sere
  : TKLCB sere_body TKRCB { $$ = $2; }
  ;

sere_body
  : expression { $$ = psl_expr_make_sere_braces(env(), $1); }
  | sere { $$ = psl_expr_make_sere_braces(env(), $1); }
  | sere_body TKSEMI sere_body { $$ = psl_expr_make_sere_concat(env(), $1, $3); }
  | sere TKCOLON sere { $$ = psl_expr_make_sere_fusion(env(), $1, $3); }
  | sere sere_compound_op sere { $$ = psl_expr_make_sere_compound(env(), $1, $2, $3); }
  | sere_body TKLBSPLAT opt_count TKRB { $$ = psl_expr_make_repeated_sere(env(), $2, $1, $3); }
  | TKLBSPLAT opt_count TKRB { $$ = psl_expr_make_repeated_sere(env(), $1, none(), $2); }
  | sere_body TKLBPLUSRB { $$ = psl_expr_make_repeated_sere(env(), $2, $1, none()); }
  | TKLBPLUSRB { $$ = psl_expr_make_repeated_sere(env(), $1, none(), none()); }
  | expression TKLBEQ count TKRB { $$ = psl_expr_make_repeated_sere(env(), $2, $1, $3); }
  | expression TKLBMINUSGT opt_count TKRB { $$ = psl_expr_make_repeated_sere(env(), $2, $1, $3); }
  ;

sere_compound_op
  : TKAMPERSANDAMPERSAND { $$ = $1; } | TKAMPERSAND { $$ = $1; } | TKPIPE { $$ = $1; }
  ;

opt_count
  : %empty { $$ = none(); }
  | count { $$ = $1; }
  ;

count
  : TKNUMBER { $$ = psl_expr_make_number(env(), $1); }
  | range { $$ = $1; }
  | name { $$ = $1; }
  ;

/* ------------------------------------------------------------ expressions */

expression
  : primary { $$ = $1; }
  | TKPLUS primary { $$ = unary($2, $1, PSL_TYPE_NUM_WORD, PSL_TYPE_NUM_WORD); }
  | TKMINUS primary { $$ = unary($2, $1, PSL_TYPE_NUM_WORD, PSL_TYPE_NUM_WORD); }
  | TKBANG primary { $$ = unary($2, $1, PSL_TYPE_BOOL_WORD, PSL_TYPE_BOOL_WORD); }
  | TKBOOL TKLP expression TKRP { $$ = unary($3, $1, PSL_TYPE_WORD, PSL_TYPE_BOOLEAN); }
  | TKWORD1 TKLP expression TKRP { $$ = unary($3, $1, PSL_TYPE_BOOLEAN, PSL_TYPE_WORD); }
  | TKWSIGNED TKLP expression TKRP { $$ = unary($3, $1, PSL_TYPE_WORD, PSL_TYPE_WORD); }
  | TKWUNSIGNED TKLP expression TKRP { $$ = unary($3, $1, PSL_TYPE_WORD, PSL_TYPE_WORD); }
  | TKEXTEND TKLP expression TKCOMMA primary TKRP {
      $$ = mixed($3, $1, $5, PSL_TYPE_WORD, PSL_TYPE_NUMERIC, PSL_TYPE_WORD);
    }
  | TKWRESIZE TKLP expression TKCOMMA primary TKRP {
      $$ = mixed($3, $1, $5, PSL_TYPE_WORD, PSL_TYPE_NUMERIC, PSL_TYPE_WORD);
    }
  | expression TKPLUS expression { $$ = infix($1, $2, $3, PSL_TYPE_NUM_WORD, PSL_TYPE_NUM_WORD); }
  | expression TKMINUS expression { $$ = infix($1, $2, $3, PSL_TYPE_NUM_WORD, PSL_TYPE_NUM_WORD); }
  | expression TKSTAR expression { $$ = infix($1, $2, $3, PSL_TYPE_NUM_WORD, PSL_TYPE_NUM_WORD); }
  | expression TKSLASH expression { $$ = infix($1, $2, $3, PSL_TYPE_NUM_WORD, PSL_TYPE_NUM_WORD); }
  | expression TKMOD expression { $$ = infix($1, $2, $3, PSL_TYPE_NUM_WORD, PSL_TYPE_NUM_WORD); }
  | expression TKUNION expression { $$ = infix($1, $2, $3, $1.type, $1.type); }
  | expression TKINOP expression { $$ = infix($1, $2, $3, PSL_TYPE_NUM_BOOL, PSL_TYPE_BOOLEAN); }
  | expression TKEQ expression { $$ = infix($1, $2, $3, PSL_TYPE_NUM_BOOL_WORD, PSL_TYPE_BOOLEAN); }
  | expression TKEQEQ expression { $$ = infix($1, $2, $3, PSL_TYPE_NUM_BOOL_WORD, PSL_TYPE_BOOLEAN); }
  | expression TKBANGEQ expression { $$ = infix($1, $2, $3, PSL_TYPE_NUM_BOOL_WORD, PSL_TYPE_BOOLEAN); }
  | expression TKLT expression { $$ = infix($1, $2, $3, PSL_TYPE_NUM_WORD, PSL_TYPE_BOOLEAN); }
  | expression TKLE expression { $$ = infix($1, $2, $3, PSL_TYPE_NUM_WORD, PSL_TYPE_BOOLEAN); }
  | expression TKGT expression { $$ = infix($1, $2, $3, PSL_TYPE_NUM_WORD, PSL_TYPE_BOOLEAN); }
  | expression TKGE expression { $$ = infix($1, $2, $3, PSL_TYPE_NUM_WORD, PSL_TYPE_BOOLEAN); }
  | expression TKAMPERSAND expression { $$ = infix($1, $2, $3, PSL_TYPE_BOOL_WORD, PSL_TYPE_BOOL_WORD); }
  | expression TKPIPE expression { $$ = infix($1, $2, $3, PSL_TYPE_BOOL_WORD, PSL_TYPE_BOOL_WORD); }
  | expression TKXOR expression { $$ = infix($1, $2, $3, PSL_TYPE_BOOL_WORD, PSL_TYPE_BOOL_WORD); }
  | expression TKXNOR expression { $$ = infix($1, $2, $3, PSL_TYPE_BOOL_WORD, PSL_TYPE_BOOL_WORD); }
  | expression TKAMPERSANDAMPERSAND expression {
      $$ = infix($1, TKAMPERSAND, $3, PSL_TYPE_BOOLEAN, PSL_TYPE_BOOLEAN);
    }
  | expression TKPIPEPIPE expression { $$ = infix($1, TKPIPE, $3, PSL_TYPE_BOOLEAN, PSL_TYPE_BOOLEAN); }
  | expression TKCARET expression { $$ = infix($1, $2, $3, PSL_TYPE_BOOLEAN, PSL_TYPE_BOOLEAN); }
  | expression TKLTLT expression {
      $$ = mixed($1, $2, $3, PSL_TYPE_WORD, PSL_TYPE_NUM_WORD, PSL_TYPE_WORD);
    }
  | expression TKGTGT expression {
      $$ = mixed($1, $2, $3, PSL_TYPE_WORD, PSL_TYPE_NUM_WORD, PSL_TYPE_WORD);
    }
  | expression TKCOLONCOLON expression { $$ = psl_expr_make_concatenation(env(), $1, $3); }
  | TKSELECT TKLP expression TKCOMMA expression TKCOMMA expression TKRP {
      $$ = psl_expr_make_bit_selection(env(), $3, $5, $7);
    }
  | expression TKQUESTIONMARK expression TKCOLON expression {
      $$ = psl_expr_make_ite(env(), $1, $3, $5);
    }
  | TKCASE case_list TKESAC { $$ = $2; }
  | property { $$ = $1; }
  ;

case_list
  : %empty { $$ = psl_expr_make_failure(env(), "case conditions are not exhaustive", 1); }
  | expression TKCOLON expression TKSEMI case_list { $$ = psl_expr_make_case(env(), $1, $3, $5); }
  ;

primary
  : TKTRUE { $$ = psl_expr_make_boolean_value(env(), 1); }
  | TKFALSE { $$ = psl_expr_make_boolean_value(env(), 0); }
  | TKNUMBER { $$ = psl_expr_make_number(env(), $1); }
  | TKREALNUMBER { $$ = psl_expr_make_real_number(env(), $1); }
  | TKWORDNUMBER { $$ = psl_expr_make_word_number(env(), $1); }
  | TKBASENUMBER { psl_expr_base_num_to_val($1); }
  | TKUWCONST TKLP expression TKCOMMA expression TKRP {
      $$ = infix($3, $1, $5, PSL_TYPE_NUMERIC, PSL_TYPE_WORD);
    }
  | TKSWCONST TKLP expression TKCOMMA expression TKRP {
      $$ = infix($3, $1, $5, PSL_TYPE_NUMERIC, PSL_TYPE_WORD);
    }
  | TKWSIZEOF TKLP expression TKRP { $$ = unary($3, $1, PSL_TYPE_WORD, PSL_TYPE_NUMERIC); }
  | TKWTOINT TKLP expression TKRP { $$ = unary($3, $1, PSL_TYPE_WORD, PSL_TYPE_NUMERIC); }
  | name { $$ = $1; }
  | TKLCB list2 TKRCB { $$ = psl_expr_make_braced_list(env(), $2); }
  | TKLCB expression TKLCB list TKRCB TKRCB { $$ = psl_expr_make_replicated_list(env(), $2, $4); }
  | TKLP expression TKRP { $$ = $2; }
  ;

name
  : TKATOM { $$ = atom($1); }
  | name TKDOT TKATOM { $$ = psl_expr_make_dot(env(), $1, atom($3)); }
  | name TKDOT TKNUMBER { $$ = psl_expr_make_dot(env(), $1, psl_expr_make_number(env(), $3)); }
  | name TKLB expression TKRB { $$ = psl_expr_make_array(env(), $1, $3); }
  ;

list
  : expression { $$ = psl_expr_make_cons(env(), $1, none()); }
  | list TKCOMMA expression { $$ = psl_expr_make_cons(env(), $3, $1); }
  ;

list2
  : expression TKCOMMA expression {
      $$ = psl_expr_make_cons(env(), $3, psl_expr_make_cons(env(), $1, none()));
    }
  | list2 TKCOMMA expression { $$ = psl_expr_make_cons(env(), $3, $1); }
  ;

%%
