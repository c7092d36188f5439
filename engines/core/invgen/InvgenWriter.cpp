// The program of the outside abstract-interpretation engine: its variables
// and their domains, the initial and invariant assignments, the hypergraph
// of locations and the transfer function of every hyperedge (simultaneous
// assignments, domain constraints, and every unassigned variable forgotten),
// and the fixpoint analysis that appends what it finds to the model file.
#include <string>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "engines/core/invgen/Invgen.h"

namespace {

// Copies the vector back to front and leaves the source as it was: {a, b, c} gives {c, b, a}.
// Parallel name and value lists must both go through it, or neither, so that each name keeps its
// value.
template <class T> std::vector<T> newest_first(const std::vector<T>& v) { return std::vector<T>(v.rbegin(), v.rend()); }

// Builds OCaml text that rebinds bddabs to the result of one simultaneous assignment. Names {x, y}
// with values {"x + 1", "0"} become [x; y; ] and [(linE "x + 1"); (linE "0"); ]. Position alone
// pairs a name with its value, and the lengths are not compared here. Names are written bare, so
// each must already be bound as an OCaml identifier, and linE, man and cond must be in scope. The
// text ends in "in", so the caller has to print an expression after it.
std::string assignment_block(const std::vector<const char*>& names, const std::vector<const char*>& values) {
  std::string s = "        let bddabs = Domain1.assign_lexpr man cond bddabs\n          [";
  for (const char* n : names) s += std::string(n) + "; ";
  s += "]\n          [";
  for (const char* v : values) s += std::string("(linE \"") + v + "\"); ";
  s += "]\n          None\n        in\n";
  return s;
}

// Emits the OCaml function apply, with one match case per hyperedge. The incoming state is
// tabs.(0) alone, because each hyperedge is printed with a single source vertex. The text refers
// to linE, constrain_wrt_domain and psette_allvars, so it can only be printed after their
// definitions.
void print_apply(const InvgenFPStruct* s, std::FILE* out) {
  std::fputs("(* Define the application function for each edge of the hyper graph\n    i.e. how to label the hyper "
             "edges\n*)\nlet apply man hedge tabs =\n  let bddabs = tabs.(0) in\n  let nabs hedge =\n    match hedge "
             "with\n",
             out);
  // Printed three times per edge: after the edge's assignments, after the invariant assignments
  // and after forgetting. The last one matters because forgetting a variable also drops its
  // bounds, which have to be met again.
  const std::string constrain = "        let bddabs = constrain_wrt_domain bddabs man cond env in\n";
  // The same text serves all edges, so it is built once. Each edge applies the invariant
  // assignments a single time; invar_depth only counts their repetitions in the initial state.
  const std::string invar_block = assignment_block(newest_first(s->invar_names), newest_first(s->invar_values));
  // Edge numbers start at 1 in the structure and at 0 in the program, so number 3 becomes case 2.
  // The add_hedge lines make the same shift, and both must change together or edges get the wrong
  // transfer function.
  for (auto h = s->hyperedges.rbegin(); h != s->hyperedges.rend(); ++h) {
    std::fprintf(out, "      | %d ->\n", h->number - 1);
    std::vector<const char*> names;
    // A name longer than five characters loses its first five: seven characters leave the last
    // two, while a name of exactly five stays whole. The shortened pointer looks into the stored
    // text, so nothing is copied. What remains must be a variable name bound earlier in the
    // program.
    for (const char* n : h->names) names.push_back(std::string(n).size() > 5 ? n + 5 : n);
    std::fputs(assignment_block(names, h->values).c_str(), out);
    std::fputs(constrain.c_str(), out);
    std::fputs(invar_block.c_str(), out);
    std::fputs(constrain.c_str(), out);
    std::fputs("        (* untie the free (i.e. unbounded) variables *)\n", out);
    std::fputs("        let psette_strings = PSette.empty Pervasives.compare in\n", out);
    // Collects what this edge or the invariant assignments give a value to. As it is a set, a name
    // found in both lists counts once.
    for (const char* n : s->invar_names) std::fprintf(out, "        let psette_strings = PSette.add %s psette_strings in\n", n);
    for (const char* n : names) std::fprintf(out, "        let psette_strings = PSette.add %s psette_strings in\n", n);
    std::fputs("\n", out);
    std::fputs("        let psette_assigned_vars = psette_strings in\n", out);
    // A variable outside the assigned set may take any value after the step, so its old value must
    // not survive. With no assignments at all, the whole environment is forgotten and only the
    // domain constraints remain.
    std::fputs("        let psette_forget_vars = PSette.diff psette_allvars psette_assigned_vars in\n", out);
    std::fputs("        let bddabs = Domain1.forget_list man bddabs (PSette.elements psette_forget_vars) in\n", out);
    std::fputs(constrain.c_str(), out);
    std::fputs("        bddabs\n", out);
  }
  // The last case turns an unknown edge number into a failure with a message instead of a bare
  // match error. The closing lines apply nabs to the edge and return its result paired with a unit
  // label, the same label type that arc_init produces in the fixpoint manager.
  std::fputs("      | other    -> failwith (\"Sorry, no label for edge \" ^ (string_of_int other) ^ \".\")\n  in\n  let "
             "arc_label = () in (arc_label, (nabs hedge))\n\n",
             out);
}

}  // namespace

// Writes the program strictly from top to bottom, since OCaml needs each definition before its
// first use; moving a block can leave a name unbound. Unsupported domain, variable or analysis
// kinds are reported as internal errors at the point where they are met, after earlier text has
// been written. The stream stays open for the caller.
int invgen_print_analysis_program(PellumEnv* env, InvgenFPStruct* s, std::FILE* out) {
  auto* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  auto* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  // These two kinds pick the Ppl entries of the manager table below. This is only a warning, and
  // printing goes on.
  if (s->domain_kind == 4 || s->domain_kind == 5) {
    StreamMgr_print_error(streams,
                          "WARNING: Analysis using PPL requires APRON to be configured to interface the PPL library.\n"
                          "You are using %s so make sure to have APRON configured.\n",
                          s->domain_kind == 4 ? "PPL strict" : "PPL loose");
  }
  if (opt_verbose_level_above(env, 0)) Logger_log(logger, "Dumping the invgen analysis setup to OCaml file \n");
  std::fputs("open Format\nopen Bddapron\n\n", out);
  // The generated program opens the model file in append mode, so its present content is kept and
  // the results land behind it. The formatter made here is used again by the fixpoint manager and
  // by the final printing of each vertex.
  std::fprintf(out,
               "let append_smv_filename = \"%s\";;\nlet append_smv_file =\n  (open_out_gen [Open_wronly; Open_append; "
               "Open_creat; Open_text] 0o666 append_smv_filename);;\nlet pellum_appender_formatter = "
               "formatter_of_out_channel append_smv_file;;\n\n\n",
               s->smv_file_name);
  // Indexed directly by domain_kind, so the order of the entries is part of that field's meaning:
  // 0 is Box, 1 is Oct, 2 and 3 are Polka strict and loose, 4 and 5 are Ppl strict and loose.
  static const char* const kManagers[] = {
      "let apron_man = Box.manager_alloc ()\n",           "let apron_man = Oct.manager_alloc ()\n",
      "let apron_man = Polka.manager_alloc_strict ()\n", "let apron_man = Polka.manager_alloc_loose ()\n",
      "let apron_man = Ppl.manager_alloc_strict ()\n",   "let apron_man = Ppl.manager_alloc_loose ()\n"};
  // Must stay ahead of the table lookup, which has no check of its own. A new manager needs a
  // table entry and a wider range here.
  if (s->domain_kind < 0 || s->domain_kind > 5) {
    ErrorMgr_internal_error(errmgr, "APRON manager not supported: %d\n", s->domain_kind);
  }
  std::fputs(kManagers[s->domain_kind], out);
  std::fprintf(out, "let ws = %d\n", s->widening_start);
  std::fprintf(out, "let wd = %d\n", s->widening_descend);
  // The array gets location_count empty strings, then one entry per stored expression. There must
  // not be more expressions than location_count, since OCaml raises an exception on an index
  // outside the array. A location without an expression keeps "".
  std::fprintf(out, "let %s = Array.make %d \"\";;\n", "estate_expr_", s->location_count);
  for (size_t i = 0; i < s->location_exprs.size(); ++i) {
    std::fprintf(out, "%s.(%d) <- \"%s\";;\n", "estate_expr_", static_cast<int>(i), s->location_exprs[i]);
  }
  std::fputs("\n\n", out);
  std::fputs("(* use the non-standard ADD, using OCaml values as leaves instead of C double types *)\nlet ddman = "
             "Dd.Man.make_v();;\nDd.Man.print_limit := 200;;\nDd.Man.set_gc 10000\n  (begin fun () -> printf "
             "\"@.DD GC@.\" end)\n  (begin fun () -> printf \"@.DD REORDER@.\" end)\n;;\n\n\n(* Construct an "
             "environment, then explicitly specify the variables with their types *)\nlet env = Env.make "
             "~symbol:Env.string_symbol ddman;;\n\n",
             out);
  const auto kinds = newest_first(s->var_kinds);
  std::fputs("(* Define the variable involved as FixPoint analysis counterparts *)\n", out);
  // Binds an identifier to a string holding its own name, as in let x = "x". This is what lets the
  // later lists name variables without quotes, so it has to come before extravar_list and all
  // assignment blocks.
  for (const auto& [name, kind] : kinds) std::fprintf(out, "let %s = \"%s\";;\n", name, name);
  std::fputs("\n", out);
  // These names are written bare too, so each must also appear in var_kinds to be bound. The list
  // is read at the very end, when the fresh variables are dropped from the printed result.
  std::string extra = "[";
  for (const InvgenExtraVar& x : s->extra_vars) extra += std::string(x.name) + "; ";
  extra += "]";
  std::fprintf(out, "\nlet extravar_list = %s\n\n", extra.c_str());
  std::fputs("\n\n", out);
  std::fputs("let env = Env.add_vars env \n  [\n", out);
  for (const auto& [name, kind] : kinds) {
    // Kind 0 is declared as an integer and kind 1 as a real. The check comes before the print
    // because the conditional below would show any other kind as a real.
    if (kind != 0 && kind != 1) ErrorMgr_internal_error(errmgr, "APRON variable type not yet supported: %d\n", kind);
    std::fprintf(out, "    (%s, %s);\n", name, kind == 0 ? "`Int" : "`Real");
  }
  std::fputs("  ]\n;;\n", out);
  std::fputs("\n", out);
  // Taken after add_vars, so that it holds all declared variables. The apply function subtracts
  // the assigned ones from this set to find what to forget.
  std::fputs("let psette_allvars = Env.vars env;;\n\n", out);
  std::fputs("let cond = Cond.make ~symbol:Env.string_symbol ddman;;\n\n\n", out);
  // OCaml's for loop includes its upper bound: a vertex_count of 3 adds vertices 0 to 3, and the
  // initial -1 adds none. The text ends inside an open let, so the add_hedge lines that follow can
  // still see attr_hedge.
  std::fprintf(out,
               "(* Define the structure of the hypergraph (wrt our code) *)\nlet initial_info = ();;\nlet graph_size = "
               "%d;;\nlet (g:(int,int,unit,unit,unit) PSHGraph.t) = PSHGraph.create PSHGraph.stdcompare graph_size "
               "initial_info;;\n\n\nlet attr_vertex = () and attr_hedge = () in\nfor i=0 to graph_size do "
               "PSHGraph.add_vertex g i attr_vertex done;\n\n",
               s->vertex_count);
  // Locations and edges shift from 1-based to 0-based. Edge 1 from location 1 to location 2 prints
  // as add_hedge g 0 with predecessor 0 and successor 1. The vertices were added just before, as
  // an edge needs both its ends. The ";;" after the loop closes the open let.
  for (auto h = s->hyperedges.rbegin(); h != s->hyperedges.rend(); ++h) {
    std::fprintf(out, "PSHGraph.add_hedge g %d attr_hedge ~pred:[|%d|] ~succ:[|%d|];\n", h->number - 1, h->source - 1,
                 h->dest - 1);
  }
  std::fputs(";;\n", out);
  // Fixes env and cond in a partial application, so it has to follow add_vars and the creation of
  // cond. An env taken earlier would not know the variables.
  std::fputs("\n\n(* Define the utility function to build a [linear] expression using the parser *)\nlet linE (*s*) = "
             "Parser.expr1_of_string env cond (*s*);;\n\n",
             out);
  std::fputs("\n(* Define the utility function for constraining the abstract value wrt,\n   the given string constrint "
             "specification:\n   Note that this function returns the constrained abstract state\n   (i.e. it does "
             "not work with side_effect)\n*)\n\n\nlet constrain man cond env bddabs cons =\n  let make_constraint s = "
             "Parser.boolexpr2_of_string env cond s in\n  Domain1.meet_condition2 man bddabs (make_constraint "
             "cons);\n;;\n\n",
             out);
  std::fputs("\n(* Define the utility function of a variable belonging to a range [lb, ub],\n   constraining the "
             "abstract domain so that:\n   (lb <= y <= ub)   <=>   ((y >= lb) && (-y + ub >= 0))\n   Note that this "
             "function returns the constrained abstract state\n   (i.e. it does not work with side_effect)\n*)\n\n\n"
             "let belongs_to lb ub var_name man cond env bddabs =\n  let make_constraint s = "
             "Parser.boolexpr2_of_string env cond s in\n  let cons = var_name ^ \" >= \" ^ (string_of_int lb) ^ \" "
             "and \" ^\n   \"-\" ^ var_name ^ \" + \" ^ (string_of_int ub) ^ \" >= \" ^ \"0\"\n  in\n  "
             "Domain1.meet_condition2 man bddabs (make_constraint cons);\n;;\n\n\n",
             out);
  std::fputs("(* This function constrains the abstract states wrt the domain of the involved variables *)\nlet "
             "constrain_wrt_domain bddabs man cond env =\n",
             out);
  // Each constraint narrows the result of the line before, so all of them hold together at the
  // end. With no constraints the function returns its argument unchanged.
  for (const char* c : newest_first(s->domain_constraints)) {
    std::fprintf(out, "  let bddabs = (constrain man cond env bddabs \"%s\") in \n", c);
  }
  std::fputs("  bddabs\n;;\n", out);
  std::fputs("\n\n", out);
  std::fputs("(* This function sets up the application of the smallinit-s *)\nlet apply_smallinit bddabs man cond env "
             "=\n  let apply_onetime_smallinit bddabs man cond env =\n",
             out);
  std::fputs(assignment_block(newest_first(s->init_names), newest_first(s->init_values)).c_str(), out);
  std::fputs("        bddabs\n  in\n", out);
  std::fputs("  let apply_onetime_invar bddabs man cond env =\n", out);
  std::fputs(assignment_block(newest_first(s->invar_names), newest_first(s->invar_values)).c_str(), out);
  std::fputs("        bddabs\n  in\n", out);
  // Both loops include the depth: -1 gives no application, 0 gives one, 1 gives two. Repeating
  // matters because one application is simultaneous and reads the old values. With a := 0 and b :=
  // a, b receives 0 only in the second round.
  for (int i = 0; i <= s->init_depth; ++i) std::fputs("  let bddabs = apply_onetime_smallinit bddabs man cond env in\n", out);
  for (int i = 0; i <= s->invar_depth; ++i) std::fputs("  let bddabs = apply_onetime_invar bddabs man cond env in\n", out);
  // Ends the function with its result. No ";;" is needed, as the next top-level let closes the
  // definition.
  std::fputs("  bddabs", out);
  std::fputs("\n\n", out);
  std::fputs("(* This function constrains the abstract states wrt the INIT constraints *)\nlet constrain_wrt_INIT bddabs "
             "man cond env =\n",
             out);
  for (const char* c : newest_first(s->init_constraints)) {
    std::fprintf(out, "  let bddabs = (constrain man cond env bddabs \"%s\") in \n", c);
  }
  std::fputs("  bddabs\n;;\n", out);
  std::fputs("\n\n", out);
  // The order in the generated function is: start from top, apply the assignments, meet the INIT
  // constraints, and meet the domain constraints last, so the state handed to the analysis
  // respects the bounds.
  std::fputs("\n\n(* Define the function for the initialization of abstract states at vertex 0:\n   first constrain wrt "
             "the domains, then do the initialization part\n*)\nlet set_initial_states man cond env =\n  let bddabs = "
             "Domain1.top man env in\n  let bddabs = apply_smallinit bddabs man cond env in\n  let bddabs = "
             "constrain_wrt_INIT bddabs man cond env in \n  constrain_wrt_domain bddabs man cond env\n;;\n\n\n",
             out);
  // Has to come before the fixpoint manager, whose apply field refers to this function.
  print_apply(s, out);
  std::fputs("\n", out);
  std::fputs("let vertex_dummy =(-1);;\n    (** dummy value *)\nlet hedge_dummy=(-1);;\n    (** dummy value *)\n\nlet "
             "dot_file = open_out \"t.dot\";;\nlet dot_fmt = Format.formatter_of_out_channel dot_file;;\n\n\n",
             out);
  // Connects the Domain1 operations to the fixpoint engine. Only vertex 0, which is location 1 of
  // the structure, starts from the initial states; the others start at bottom and are filled
  // through edges. The print flags stay false for a reason: print_fmt is the formatter of the
  // model file, so any trace output would be appended to the model.
  std::fputs(
      "let get_fixpoint_man man =\n  let (manager:(int,int,('bpart,'a) Domain1.t,unit) Fixpoint.manager) = {\n    "
      "Fixpoint.bottom = begin fun vertex -> Domain1.bottom man env end;\n    Fixpoint.canonical = begin fun vertex "
      "bddabs -> Domain1.canonicalize man bddabs end;\n    Fixpoint.is_bottom = begin fun vertex bddabs -> "
      "Domain1.is_bottom man bddabs end;\n    Fixpoint.is_leq = begin fun vertex bddabs1 bddabs2 -> Domain1.is_leq man "
      "bddabs1 bddabs2 end;\n    Fixpoint.join = begin fun vertex bddabs1 bddabs2 -> Domain1.join man bddabs1 bddabs2 "
      "end;\n    Fixpoint.join_list =  begin fun vtx labs ->\n                            List.fold_left\n            "
      "                  (Bddapron.Domain1.join man)\n                              (List.hd labs) (List.tl labs)\n    "
      "                      end;\n    Fixpoint.widening = begin fun vertex bddabs1 bddabs2 -> Domain1.widening man "
      "bddabs1 bddabs2 end;\n    Fixpoint.odiff = None;\n    Fixpoint.apply = apply man;\n    Fixpoint.arc_init = "
      "begin fun hedge -> () end;\n    Fixpoint.abstract_init=\n      begin fun vertex ->\n        if vertex=0 then "
      "set_initial_states man cond env else Domain1.bottom man env\n      end;\n\n    Fixpoint.print_abstract = "
      "Domain1.print man;\n    Fixpoint.print_arc = (fun fmt () -> pp_print_string fmt \"()\");\n    "
      "Fixpoint.print_vertex = pp_print_int;\n    Fixpoint.print_hedge = pp_print_int;\n\n\n    Fixpoint.accumulate = "
      "false;\n    Fixpoint.print_fmt = pellum_appender_formatter;\n    Fixpoint.print_analysis = false;\n    "
      "Fixpoint.print_component = false;\n    Fixpoint.print_step = false;\n    Fixpoint.print_state = false;\n    "
      "Fixpoint.print_postpre = false;\n    Fixpoint.print_workingsets = false;\n\n\n    Fixpoint.dot_fmt = Some "
      "dot_fmt;\n    Fixpoint.dot_vertex = (fun fmt v -> fprintf fmt \"v%i\" v);\n    Fixpoint.dot_hedge = (fun fmt h "
      "-> fprintf fmt \"h%i\" h);\n    Fixpoint.dot_attrvertex = pp_print_int;\n    Fixpoint.dot_attrhedge = "
      "pp_print_int;\n}\nin manager\n;;\n",
      out);
  std::fputs("\n\n", out);
  // Looks up the expression of the vertex in the array, so it may only be called for a vertex
  // below location_count. The guard printed by the analysis variants below ensures that.
  std::fprintf(out, "let domain1_printer vtx (*args*) = Domain1.print %s(%s %s.(vtx)) (*args*);;\n", "~print_apron:",
               "Invgen_printer.print", "estate_expr_");
  // The graph may hold more vertices than there are locations. With a location_count of 4, only
  // vertices 0 to 3 are printed.
  const int last = s->location_count - 1;
  // The variants differ in how the fixpoint is computed: standard, guided, or dynamic over an
  // equation derived from the graph. All three stop right after "then", with the vertex function
  // still open, and the common tail below completes them. A new variant must end at the same
  // point.
  switch (s->analysis_kind) {
    case 0:
      std::fprintf(out,
                   "let fixpoint_make_analysis man =\n  let manager = get_fixpoint_man man in\n  let "
                   "compare_no_closured = PSHGraph.stdcompare.PSHGraph.comparev in\n  let sinit = PSette.singleton "
                   "compare_no_closured 0 in\n  let strategy = Fixpoint.make_strategy_default\n    "
                   "~widening_start:ws ~widening_descend:wd\n    ~vertex_dummy ~hedge_dummy\n    g sinit in\n  let "
                   "output = Fixpoint.analysis_std manager g sinit strategy in\n  PSHGraph.iter_vertex output\n    "
                   "(begin fun vtx bddabs ~pred ~succ ->\n       (* check in order to print only about nodes of the "
                   "original graph *)\n       if (vtx <= %d) then\n",
                   last);
      break;
    case 1:
      std::fprintf(out,
                   "let fixpoint_make_analysis man =\n  let manager = get_fixpoint_man man in\n  let "
                   "compare_no_closured = PSHGraph.stdcompare.PSHGraph.comparev in\n  let sinit = PSette.singleton "
                   "compare_no_closured 0 in\n  let make_strategy =\n    fun is_active ->\n      "
                   "Fixpoint.make_strategy_default\n               ~widening_start:ws ~widening_descend:wd\n        "
                   "~priority:(PSHGraph.Filter is_active)\n        ~vertex_dummy ~hedge_dummy\n        g sinit\n  in\n "
                   " let output = Fixpoint.analysis_guided\n    manager g sinit make_strategy\n  in\n  "
                   "PSHGraph.iter_vertex output\n    (begin fun vtx bddabs ~pred ~succ ->\n       (* check in order to "
                   "print only about nodes of the original graph *)\n       if (vtx <= %d) then\n",
                   last);
      break;
    case 2:
      std::fprintf(out,
                   "let fixpoint_make_analysis man =\n  let manager = get_fixpoint_man man in\n  let "
                   "compare_no_closured = PSHGraph.stdcompare.PSHGraph.comparev in\n  let sinit = PSette.singleton "
                   "compare_no_closured 0 in\n  let equation = Fixpoint.equation_of_graph g in\n  let make_strategy "
                   "(graph:(int,int,'a,'b,'c) PSHGraph.t) =\n    Fixpoint.make_strategy_default\n      "
                   "~widening_start:ws ~widening_descend:wd\n      ~vertex_dummy ~hedge_dummy graph sinit\n  in\n  let "
                   "output = Fixpoint.analysis_dyn\n    PSHGraph.stdcompare\n    ~guided:false\n    manager equation "
                   "sinit make_strategy\n  in\n  PSHGraph.iter_vertex output\n    (begin fun vtx bddabs ~pred ~succ "
                   "->\n       (* check in order to print only about nodes of the original graph *)\n       if (vtx <= "
                   "%d) then\n",
                   last);
      break;
    default: ErrorMgr_internal_error(errmgr, "Kind of analysis not supported: %d\n", s->analysis_kind);
  }
  // For such domains the fresh variables are forgotten just before printing, so that the appended
  // result does not mention them. This line falls inside the open "then" branch.
  if (invgen_apron_manager_is_relational(env, s->domain_kind) != 0) {
    std::fputs("         let bddabs = Domain1.forget_list man bddabs extravar_list in\n", out);
  }
  std::fputs("         domain1_printer vtx man pellum_appender_formatter bddabs\n       else ();\n     end)\n  ;\n  "
             "()\n",
             out);
  std::fputs("\n", out);
  // The only place where the generated program starts the analysis. A bdd_kind of 1 selects
  // make_bdd, and any other value, including the default 0, selects make_mtbdd.
  std::fprintf(out, "let _ =\n  fixpoint_make_analysis (Domain1.make_%s apron_man);\n  ();;\n\n\n",
               s->bdd_kind == 1 ? "bdd" : "mtbdd");
  std::fputs("close_out append_smv_file;;", out);
  if (opt_verbose_level_above(env, 0)) Logger_log(logger, "End of invgen analysis setup dump.\n");
  return 0;
}
