// The Simp command group: the simplification driver (check_ltlspec_simplify),
// property simplification, the simplified and range-reduced model writers,
// the range extraction commands and the predicate normaliser. Each handler
// parses its options, checks that the scalar model exists and calls its core.
#include "engines/shell/simp/SimpCmd.h"

#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/bmc/BmcSetup.h"
#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"
#include "checker/core/enc/EncPkg.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/simp/ModelSimplifierAssign.h"
#include "engines/core/simp/ModelSimplifierExpr.h"
#include "engines/core/simp/range_red/RangeRed.h"
#include "engines/core/simp/range_red/VarDomain.h"
#include "engines/core/simp/range_red/range.h"
#include "engines/core/simp/range_red/simpVarRanges.h"
#include "engines/core/simp/simp.h"
#include "engines/shell/ic3/PropSelect.h"

namespace {

// Prints the usage lines (the first is "usage: ..."), returns 1.
int usage(PellumEnv* env, std::initializer_list<const char*> lines) {
  // The newline is added here, so the usage lines of this file are written without one.
  for (const char* l : lines) StreamMgr_print_error(streams_of(env), "%s\n", l);
  return 1;
}

// 0 when the flat model (the scalar FSM) is built; else 1 after the reason.
int need_flat_model(PellumEnv* env) {
  // Flattening is tested first, so an unflattened hierarchy is reported as such and not as a
  // missing flat model.
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(streams_of(env))) != 0) return 1;
  // The presence of the key is asked before its value is fetched. A key that is present with a
  // null value counts as not built.
  if (PellumEnv_has_value(env, ENV_SEXP_FSM) && PellumEnv_get_value(env, ENV_SEXP_FSM) != nullptr) return 0;
  // Reached without an FSM in the environment. This check then gives the reason, and its status
  // decides.
  return Compile_check_flat_model_built(env, StreamMgr_get_error_stream(streams_of(env)), true);
}

// The output file of -o (null: the output stream); false after a message.
bool open_output(PellumEnv* env, const char* name, std::FILE** out) {
  *out = nullptr;
  // No -o is a success with a null file. The caller keeps that null to know that there is nothing
  // to close.
  if (name == nullptr) return true;
  *out = std::fopen(name, "w");
  if (*out != nullptr) return true;
  StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\".\n", name);
  return false;
}

// The fallback stream belongs to the stream manager. Callers use the result for writing only and
// pass their own pointer to close_output.
std::FILE* output_or_stream(PellumEnv* env, std::FILE* out) {
  return out != nullptr ? out : StreamMgr_get_output_stream(streams_of(env));
}

// Closes only what open_output opened. With no -o the pointer is null, so the shared output stream
// stays open for later commands.
void close_output(std::FILE* out) {
  if (out != nullptr) std::fclose(out);
}

// Parses a simple expression; null after a message.
Node* parse_expr(PellumEnv* env, const char* text) {
  Node* tree = nullptr;
  // A status of 0 with no tree is also treated as a failure, so callers have only null to test
  // for.
  if (Parser_read_simple_expr_from_string(env, text, &tree) != 0 || tree == nullptr) {
    StreamMgr_print_error(streams_of(env), "Parsing error: expected a simple expression: \"%s\"\n", text);
    return nullptr;
  }
  // The parser may wrap the expression in a SIMPWFF node. The wrapper is removed here so that the
  // cores get the bare expression.
  return node_get_type(tree) == SIMPWFF ? node_get_left(tree) : tree;
}

// Runs a core under a catch point; 1 when it failed.
template <class F> int run_core(PellumEnv* env, F&& body) { return ErrorMgr_catch(errors_of(env), body) ? 0 : 1; }

// Reports the bad text itself, so a caller only has to stop. It sets no range: negative numbers
// pass, and a command that refuses them tests for that itself.
bool parse_int_arg(PellumEnv* env, const char* text, int* value) {
  if (Utils_parse_int(text, value) == 0) return true;
  ErrorMgr_error_invalid_integer_string(errors_of(env), text);
  return false;
}

// The properties named by -n indices (all of the database when none).
bool props_of(PellumEnv* env, const std::vector<std::string>& indices, std::vector<Prop*>* out) {
  auto* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  // An empty list means the whole database. With 3 properties, no -n gives properties 0, 1 and 2,
  // and "-n 1" gives just property 1.
  if (indices.empty()) {
    for (int i = 0; i < PropDb_get_size(db); ++i) out->push_back(PropDb_get_prop_at_index(db, i));
    return true;
  }
  for (const std::string& s : indices) {
    const int i = PropDb_get_prop_index_from_string(db, s.c_str());
    // One unknown index fails the whole request. Properties found before it are already in out, so
    // a caller must not use the list after false.
    if (i == -1) return false;
    // Properties come out in the order of the options, and an index given twice appears twice.
    out->push_back(PropDb_get_prop_at_index(db, i));
  }
  return true;
}

// ---------------------------------------------------------------------------

int CommandCheckLtlspecSimplify(PellumEnv* env, int argc, const char** argv) {
  auto help = [&] {
    return usage(env, {"usage: check_ltlspec_simplify [-h] [-s] [-r] [-n idx | -p \"formula\" | -P \"name\"]",
                       "  -h \t\tPrints the command usage.",
                       "  -s \t\tApplies a model simplification step (steps run in the order given).",
                       "  -r \t\tApplies a range reduction step.",
                       "  -n idx\tChecks the LTL property with the given index.",
                       "  -p \"formula\"\tChecks the given LTL formula.",
                       "  -P \"name\"\tChecks the LTL property with the given name.",
                       "\t\tWithout -s and -r: model simplification, then range reduction."});
  };
  // Holds the steps in the order typed, repeats included: "-r -s -r" gives range reduction,
  // simplification, range reduction.
  std::vector<int> steps;
  PropSelection sel;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hsrn:p:P:")) != -1;) {
    switch (c) {
      case 's': steps.push_back(SIMP_STEP_MODEL_SIMPLIFICATION); break;
      case 'r': steps.push_back(SIMP_STEP_RANGE_REDUCTION); break;
      case 'n': case 'p': case 'P':
        // The three ways of naming a property share one selection, which can refuse an option. The
        // refusal is answered with the usage.
        if (!sel.take(c, opt.optarg)) return help();
        break;
      default: return help();
    }
  }
  if (opt.optind != argc) return help();
  if (need_flat_model(env) != 0) return 1;
  // Filled in only when neither -s nor -r was given, so "-r" alone runs range reduction without
  // the simplification.
  if (steps.empty()) steps = {SIMP_STEP_MODEL_SIMPLIFICATION, SIMP_STEP_RANGE_REDUCTION};
  Prop* prop = nullptr;
  // With no selection prop stays null and is passed on as such. A selection that cannot be
  // resolved to an LTL property stops here, so the two cases are not confused.
  if (sel.any()) {
    prop = PropSelect_resolve(env, sel, Prop_Ltl, Prop_Ltl);
    if (prop == nullptr) return 1;
  }
  // The core's results do not reach the status: it is 0 when the steps ran to the end and 1 when
  // an error unwound.
  return run_core(env, [&] { simp_fsm_do_simplifications(env, prop, steps); });
}

int CommandBuildSimplifiedProperty(PellumEnv* env, int argc, const char** argv) {
  auto help = [&] {
    return usage(env, {"usage: build_simplified_property [-h] [-a \"expr\"]... [-n idx]...",
                       "  -h \t\tPrints the command usage.",
                       "  -a \"expr\"\tAssumes the expression holds in every state (repeatable).",
                       "  -n idx\tSimplifies the property with the given index (repeatable;",
                       "        \tdefault: every property of the database)."});
  };
  std::vector<Node*> assumptions;
  std::vector<std::string> indices;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "ha:n:")) != -1;) {
    switch (c) {
      case 'a': {
        // Expressions are parsed while the options are scanned, so a bad one ends the command
        // before the model is even checked.
        Node* e = parse_expr(env, opt.optarg);
        if (e == nullptr) return 1;
        assumptions.push_back(e);
        break;
      }
      case 'n': indices.emplace_back(opt.optarg); break;
      default: return help();
    }
  }
  if (opt.optind != argc) return help();
  if (need_flat_model(env) != 0) return 1;
  std::vector<Prop*> props;
  // Without -n this takes in the whole database, as the usage says.
  if (!props_of(env, indices, &props)) return 1;
  auto* db = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  return run_core(env, [&] { simp_build_simplified_property(env, db, assumptions, props); });
}

int CommandWriteSimplifiedModelRel(PellumEnv* env, int argc, const char** argv) {
  auto help = [&] {
    return usage(env, {"usage: write_simplified_model_rel [-h] [-a \"expr\"]... [-n idx]... [-i] [-d] [-r] [-o file]",
                       "  -h \t\tPrints the command usage.",
                       "  -a \"expr\"\tAssumes the expression holds in every state (repeatable).",
                       "  -n idx\tCarries the property with the given index into the model (repeatable).",
                       "  -i \t\tDoes not inline the learned facts into DEFINE bodies.",
                       "  -d \t\tDeclares no DEFINEs (removed variables and defines are left out).",
                       "  -r \t\tDoes not rewrite properties with inputs or next operators.",
                       "  -o file\tWrites the model to the file (default: the output)."});
  };
  std::vector<Node*> assumptions;
  std::vector<std::string> indices;
  // The three switches are negative, so with no option inlining, DEFINEs and property rewriting
  // are all on. They are passed to the builder without being inverted.
  bool no_inlining = false, no_defines = false, no_rewriting = false;
  const char* file = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "ha:n:idro:")) != -1;) {
    switch (c) {
      case 'a': {
        Node* e = parse_expr(env, opt.optarg);
        if (e == nullptr) return 1;
        assumptions.push_back(e);
        break;
      }
      case 'n': indices.emplace_back(opt.optarg); break;
      case 'i': no_inlining = true; break;
      case 'd': no_defines = true; break;
      case 'r': no_rewriting = true; break;
      case 'o': file = opt.optarg; break;
      default: return help();
    }
  }
  if (opt.optind != argc) return help();
  if (need_flat_model(env) != 0) return 1;
  std::vector<Prop*> props;
  // The emptiness test matters: props_of would return the whole database for an empty list, but
  // here no -n means that no property is carried into the model.
  if (!indices.empty() && !props_of(env, indices, &props)) return 1;
  std::FILE* out = nullptr;
  // Opening for writing empties an existing file, so this comes after the option, model and
  // property checks. A command refused by them leaves the file as it was.
  if (!open_output(env, file, &out)) return 1;
  const int rc = run_core(env, [&] {
    ModelSimplifierExpr* simp =
        simp_build_model_simplifier(env, assumptions, props, no_inlining, no_defines, no_rewriting);
    ModelSimplifierExpr_write(simp, output_or_stream(env, out));
    // The caches are released while the simplifier still exists, since the call needs it; the
    // destroy has to come last.
    ModelSimplifierExpr_release_define_caches(simp);
    ModelSimplifierExpr_destroy(simp);
  });
  // Outside the catch point, so the file is closed after a failed core as well as after a complete
  // one.
  close_output(out);
  return rc;
}

int CommandWriteSimplifiedModelFunc(PellumEnv* env, int argc, const char** argv) {
  auto help = [&] {
    return usage(env, {"usage: write_simplified_model_func [-h] [-d] [-D] [-o file]",
                       "  -h \t\tPrints the command usage.",
                       "  -d \t\tAdds no first-state variable.",
                       "  -D \t\tSimplifies the assigned values.",
                       "  -o file\tWrites the model to the file (default: the error stream)."});
  };
  // The first-state variable is on by default and -d turns it off, while the simplification of
  // values has to be asked for with -D.
  bool use_init_state_var = true, simplify_values = false;
  const char* file = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hdDo:")) != -1;) {
    switch (c) {
      case 'd': use_init_state_var = false; break;
      case 'D': simplify_values = true; break;
      case 'o': file = opt.optarg; break;
      default: return help();
    }
  }
  if (opt.optind != argc) return help();
  if (need_flat_model(env) != 0) return 1;
  std::FILE* out = nullptr;
  if (!open_output(env, file, &out)) return 1;
  // The fallback here is the error stream, so output_or_stream, which falls back to the output
  // stream, does not fit.
  std::FILE* target = out != nullptr ? out : StreamMgr_get_error_stream(streams_of(env));
  const int rc = run_core(env, [&] {
    simp_write_simplified_model_func(env, sexp_fsm_of(env), target, use_init_state_var, simplify_values);
  });
  close_output(out);
  return rc;
}

int CommandNormalizePredicate(PellumEnv* env, int argc, const char** argv) {
  auto help = [&] {
    return usage(env, {"usage: _normalize_predicate [-h] [-m] [-d] [-o file] \"expr\"",
                       "  -h \t\tPrints the command usage.",
                       "  -m \t\tPrints a model with the variables and the predicate as TRANS.",
                       "  -d \t\tShares common subexpressions as DEFINEs.",
                       "  -o file\tWrites to the file (default: the output)."});
  };
  bool standalone = false, dag = false;
  const char* file = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hmdo:")) != -1;) {
    switch (c) {
      case 'm': standalone = true; break;
      case 'd': dag = true; break;
      case 'o': file = opt.optarg; break;
      default: return help();
    }
  }
  // Exactly one operand must follow the options. For "_normalize_predicate -m x" argc is 3 and
  // optind 2, and 2 + 1 equals 3. An unquoted expression with spaces arrives as several operands
  // and prints the usage.
  if (opt.optind + 1 != argc) return help();
  if (need_flat_model(env) != 0) return 1;
  Node* e = parse_expr(env, argv[opt.optind]);
  if (e == nullptr) return 1;
  // The expression is parsed before the file is opened, so a syntax error does not empty an
  // existing file.
  std::FILE* out = nullptr;
  if (!open_output(env, file, &out)) return 1;
  const int rc = run_core(env, [&] {
    SexpFsm* fsm = sexp_fsm_of(env);
    // The expression comes from the command line and is not yet flattened; it is resolved against
    // the symbol table of the same FSM that the core receives.
    Node* flat = Compile_flatten_expr(SexpFsm_get_symb_table(fsm), e, nullptr);
    // Gets out as it is, null without -o, so the choice of the default stream is left to the core.
    simp_normalize_predicate(env, fsm, out, standalone, dag, flat);
  });
  close_output(out);
  return rc;
}

int CommandWriteRangeReducedModel(PellumEnv* env, int argc, const char** argv) {
  auto help = [&] {
    return usage(env, {"usage: write_range_reduced_model [-h] [-c] [-d] [-f bound] [-g] [-o file]",
                       "  -h \t\tPrints the command usage.",
                       "  -c \t\tGuesses counter bounds (each is proved before it is used).",
                       "  -d \t\tDoes not compute ranges from the model.",
                       "  -f bound\tBounds the passes of the range fix-point (default 20; 0: none).",
                       "  -g \t\tAdds the ranges as INVARSPEC properties.",
                       "  -o file\tWrites the model to the file (default: the output)."});
  };
  bool counters = false, no_ranges = false, invariants = false;
  const char* file = nullptr;
  // Kept as text because its being null is what later tells whether -f was given at all.
  const char* bound_text = nullptr;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "cdo:hf:g")) != -1;) {
    switch (c) {
      case 'c': counters = true; break;
      case 'd': no_ranges = true; break;
      case 'o': file = opt.optarg; break;
      case 'f': bound_text = opt.optarg; break;
      case 'g': invariants = true; break;
      default: return help();
    }
  }
  if (opt.optind != argc) return help();
  int bound = 20;
  // "-f 0" is accepted, "-f -1" and "-f x" are refused. The parse is tried only when there is a
  // text.
  if (bound_text != nullptr && (Utils_parse_int(bound_text, &bound) != 0 || bound < 0)) {
    StreamMgr_print_error(streams_of(env), "Error: '%s' is not a valid fixpoint\n", bound_text);
    return 1;
  }
  if (need_flat_model(env) != 0) return 1;
  // -d switches off the ranges computed from the model, and without -c there are no counter bounds
  // either. This is only a warning, and the model is still written.
  if (no_ranges && !counters) StreamMgr_print_error(streams_of(env), "\nWarning: no ranges will be detected (add -c or remove -d).\n");
  std::FILE* out = nullptr;
  if (!open_output(env, file, &out)) return 1;
  // Created only once the file is open, so the early returns above have nothing to destroy.
  RangeRed* rr = RangeRed_create(sexp_fsm_of(env));
  const int rc = run_core(env, [&] {
    // Without -f the bound is not set, and the object keeps the one it was created with.
    if (bound_text != nullptr) RangeRed_set_fixpoint(rr, bound);
    if (no_ranges) RangeRed_disable_range_detection(rr);
    if (counters) RangeRed_enable_counter_detection(rr);
    // The settings above come first, then the language, then the model that is written. Keep this
    // order: a setting made after the builds would come too late for them.
    RangeRed_build_language(rr);
    RangeRed_build_model(rr);
    // Placed between the build and the write so that the added properties can be part of the
    // written model.
    if (invariants) RangeRed_add_range_invariants(rr);
    RangeRed_write_model(rr, output_or_stream(env, out));
  });
  // Follows the catch point, so the object is destroyed whether the core completed or failed.
  RangeRed_destroy(rr);
  close_output(out);
  return rc;
}

int CommandExtractRanges(PellumEnv* env, int argc, const char** argv) {
  auto help = [&] {
    return usage(env, {"usage: _extract_ranges [-h] [-f bound] [-c]",
                       "  -h \t\tPrints the command usage.",
                       "  -f bound\tBounds the passes of the range fix-point (default 20; 0: none;",
                       "        \tnegative: initial states only).",
                       "  -c \t\tChecks every added invariant."});
  };
  int bound = 20;
  bool verify = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hf:c")) != -1;) {
    switch (c) {
      case 'f':
        // A negative bound passes on purpose: it asks for the ranges of the initial states only,
        // which write_range_reduced_model does not offer.
        if (!parse_int_arg(env, opt.optarg, &bound)) return 1;
        break;
      case 'c': verify = true; break;
      default: return help();
    }
  }
  if (opt.optind != argc) return help();
  if (need_flat_model(env) != 0) return 1;
  return run_core(env, [&] {
    SimpDomainMap* ranges = range_compute_var_ranges(env, sexp_fsm_of(env), bound);
    // The invariants are made from the map, so it has to live until this call returns. It belongs
    // to this command, which frees it next.
    simp_range_add_invariants(env, sexp_fsm_of(env), *ranges, verify);
    range_free_ranges(ranges);
  });
}

int CommandGuessCounterInvariants(PellumEnv* env, int argc, const char** argv) {
  auto help = [&] {
    return usage(env, {"usage: _guess_counter_invariants [-h] [-c]", "  -h \t\tPrints the command usage.",
                       "  -c \t\tKeeps only the guesses proved on the model."});
  };
  bool check = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hc")) != -1;) {
    if (c == 'c') check = true;
    else return help();
  }
  if (opt.optind != argc) return help();
  if (need_flat_model(env) != 0) return 1;
  // Only the checked variant proves its guesses by BMC, so the BMC setup is demanded with -c
  // alone. Plain guessing works without it.
  if (check && Shell_check_bmc_setup(env, StreamMgr_get_error_stream(streams_of(env)), false) != 0) return 1;
  return run_core(env, [&] {
    SexpFsm* fsm = sexp_fsm_of(env);
    // Both variants return a list of the same type, so the printing below serves both. With -c it
    // holds only the guesses that were proved.
    std::vector<Node*> guesses =
        check ? range_red_guess_and_check_counter_invariants(env, SexpFsm_get_hierarchy(fsm), range_red_check_invariant_bmc)
              : range_red_guess_counter_invariants(env, SexpFsm_get_hierarchy(fsm));
    StreamMgr* s = streams_of(env);
    // The count is printed even when it is zero. The size is cast because "%d" expects an int.
    StreamMgr_print_output(s, "\n\n############################################################\n-- found %d new invariants.\n\n",
                           static_cast<int>(guesses.size()));
    for (Node* g : guesses)
      StreamMgr_nprint_output(s, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), "%N\n", g);
  });
}

int CommandExtractReachableValues(PellumEnv* env, int argc, const char** argv) {
  auto help = [&] { return usage(env, {"usage: _extract_reachable_values [-h]", "  -h \t\tPrints the command usage."}); };
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "h")) != -1;) return help();
  if (opt.optind != argc) return help();
  // Works on reachable states, so it needs the built BDD model. The flat model that the other
  // commands ask for is not enough.
  if (Compile_check_model_built(env, StreamMgr_get_error_stream(streams_of(env)), true) != 0) return 1;
  return run_core(env, [&] {
    Logger* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
    auto* fsm = PellumEnv_get<BddFsm>(env, ENV_BDD_FSM);
    BddEnc* enc = Enc_get_bdd_encoding(env);
    // The progress lines appear from verbosity level 1 upwards.
    if (opt_verbose_level_above(env, 0)) Logger_log(logger, "-- Computing reachable states.\n");
    // The handle lives to the end of the body, so the set of states is still held while the ranges
    // are extracted from it.
    const BddHandle reach(BddEnc_get_dd_manager(enc), BddFsm_get_reachable_states(fsm));
    if (opt_verbose_level_above(env, 0)) Logger_log(logger, "-- Extracting var ranges.\n");
    SimpDomainMap* ranges = simp_extract_var_ranges(enc, reach.get());
    std::FILE* out = StreamMgr_get_output_stream(streams_of(env));
    auto* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
    std::fprintf(out, "Detected ranges:\n");
    // Walking the order list gives a fixed sequence of variables, and the map is asked only for
    // variables taken from that list. Each is printed on its own line, followed by a space and its
    // domain.
    for (Node* v : ranges->order) {
      std::fprintf(out, "\n");
      MasterPrinter_node_to_file(printer, out, v);
      std::fprintf(out, " ");
      VarDomain_print(ranges->find(v), out);
    }
    std::fprintf(out, "\n");
    // The map was made for this command and is freed after the last domain has been printed.
    range_free_ranges(ranges);
  });
}

struct CommandEntry {
  const char* name;
  CommandHandler handler;
};

// The single list of the group's commands. The init and the quit both loop over it, so an entry
// added here is registered and removed together.
constexpr CommandEntry kCommands[] = {
    {"check_ltlspec_simplify", CommandCheckLtlspecSimplify},
    {"build_simplified_property", CommandBuildSimplifiedProperty},
    {"write_simplified_model_rel", CommandWriteSimplifiedModelRel},
    {"write_simplified_model_func", CommandWriteSimplifiedModelFunc},
    {"_normalize_predicate", CommandNormalizePredicate},
    {"write_range_reduced_model", CommandWriteRangeReducedModel},
    {"_extract_ranges", CommandExtractRanges},
    {"_guess_counter_invariants", CommandGuessCounterInvariants},
    {"_extract_reachable_values", CommandExtractReachableValues},
};

}  // namespace

void Simp_Cmd_init(PellumEnv* env) {
  for (const CommandEntry& c : kCommands) Cmd_add_command(env, c.name, c.handler, 0, true);
}

void Simp_Cmd_quit(PellumEnv* env) {
  // Uses only the names, which must be the ones given at registration.
  for (const CommandEntry& c : kCommands) Cmd_remove_command(env, c.name);
}
