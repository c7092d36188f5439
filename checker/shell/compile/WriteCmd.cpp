// The model-writing commands. Each parses its options, checks the
// compilation status, opens its output (a file given with -o or by an
// option, else the output stream) and hands the work to the writers of the
// compiler; errors raised inside a writer are caught here, so the file is
// closed and the command fails.
#include "checker/shell/compile/WriteCmd.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/compileCone.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/compile/writers/compileUdg.h"
#include "checker/core/compile/writers/compileVarsList.h"
#include "checker/core/compile/writers/compileWrite.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/anonymizers/NodeAnonymizerBase.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"

namespace {

// Writes the lines in order to the error stream and always returns 1, so a command can end with
// "return usage_...(env)" and fail in one step. That holds for -h as well: asking for help makes
// the command return 1.
int print_usage(PellumEnv *env, std::initializer_list<const char *> lines) {
  // Each line is passed as an argument to "%s" and not as the format itself, so a percent sign in
  // a usage text would be printed literally.
  for (const char *line : lines)
    StreamMgr_print_error(streams_of(env), "%s", line);
  return 1;
}

// Says nothing at verbosity 0; from level 1 up the text goes to the logger and not to the
// command's output, so progress lines are not written by this code into the model.
void log_progress(PellumEnv *env, const std::string &text) {
  if (!opt_verbose_level_above(env, 0))
    return;
  // The text contains a file name chosen by the user, so it must stay an argument of "%s": a name
  // such as "a%s.smv" would otherwise be read as a format.
  Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "%s", text.c_str());
}

// The named file (mode "w") or the output stream; null after the message
// when the file cannot be opened.
std::FILE *open_output(PellumEnv *env, const std::string &file_name) {
  // An empty name is the one sign for "no file" throughout these commands; file_label and the
  // boolean and COI writers test it the same way.
  if (file_name.empty())
    return StreamMgr_get_output_stream(streams_of(env));
  // Mode "w" empties an existing file at this point, before the caller has checked the compilation
  // status.
  std::FILE *file = std::fopen(file_name.c_str(), "w");
  if (file == nullptr)
    StreamMgr_print_error(streams_of(env), "Unable to open file \"%s\".\n", file_name.c_str());
  return file;
}

// Counterpart of open_output. It accepts either kind of stream and must be called on every path
// after a successful open, including the ones where a status check fails.
void close_output_file(PellumEnv *env, std::FILE *file) {
  std::fflush(file);
  // The output stream belongs to the stream manager and is used by later commands, so it is only
  // flushed. Just the files opened by open_output are closed.
  if (file != StreamMgr_get_output_stream(streams_of(env)))
    std::fclose(file);
}

// Name shown in progress messages only; the empty name becomes "stdout" here, and this label is
// never used to open anything.
std::string file_label(const std::string &file_name) {
  return file_name.empty() ? "stdout" : file_name;
}

// Parses the options "[-h] [-o filename]" into file_name, which defaults to
// fallback (when not null); -1 when parsed, else the usage's result.
int parse_output_option(PellumEnv *env, int argc, const char **argv, int (*usage)(PellumEnv *),
                        const char *fallback, std::string *file_name) {
  // The return value separates "go on" from "stop": -1 means the caller continues, anything else
  // is the command's own result, which the caller returns unchanged.
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "ho:")) != -1;) {
    // The option string knows just h and o, so whatever is not 'o' is either a request for help or
    // an option that is not accepted, and both end in the usage.
    if (c != 'o')
      return usage(env);
    *file_name = opt.optarg;
  }
  // Refuses stray words after the options. For "write_boolean_model -o f extra", argc is 4 but
  // parsing stops with optind at 3, so the usage is printed.
  if (opt.optind != argc)
    return usage(env);
  // An explicit -o wins over the fallback. The null test is needed because a std::string must not
  // be assigned from a null pointer; with neither source the name stays empty and the output
  // stream is used.
  if (file_name->empty() && fallback != nullptr)
    *file_name = fallback;
  return -1;
}

// Opens the output, checks that the model is flattened and runs write (given
// the output and the symbol table) under a catch point between the progress
// lines "Writing <what> into file ...".
template <typename Write>
int run_flat_writer(PellumEnv *env, const std::string &file_name, const char *what, Write write) {
  // Once this succeeds, each return below has to go through close_output_file.
  std::FILE *out = open_output(env, file_name);
  if (out == nullptr)
    return 1;
  // The writers read the flat hierarchy, so the check comes before the symbol table is fetched and
  // before write is called. It reports on the error stream.
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(streams_of(env))) != 0) {
    close_output_file(env, out);
    return 1;
  }
  log_progress(env, std::string("Writing ") + what + " into file \"" + file_label(file_name) +
                        "\"..");
  // Fetched outside the catch point and handed to the callback, so callers need not look it up
  // themselves.
  SymbTable *st = symbols_of(env);
  // The callback has no result of its own: failure is known only by an error raised inside it,
  // which makes completed false. The closing message is then skipped, but the stream is still
  // closed and the command returns 1.
  const bool completed = ErrorMgr_catch(errors_of(env), [&] { write(out, st); });
  if (completed)
    log_progress(env, ".. done.\n");
  close_output_file(env, out);
  return completed ? 0 : 1;
}

// --- write_flat_model --------------------------------------------------------

int usage_write_flat_model(PellumEnv *env) {
  return print_usage(
      env,
      {"usage: write_flat_model [-h] [-A] [-m] [-o filename]\n",
       "  -h \t\tPrints the command usage.\n", "  -o filename\tWrites output to \"filename\"\n",
       "  -A Write the model using variables and defines rewriting to make it anonimized.\n",
       "  -m Disable printing of key map when writing anonimized model\n"});
}

int usage_write_flat_model_udg(PellumEnv *env) {
  return print_usage(env, {"usage: write_flat_model_udg [-h] [-o filename]\n",
                           "  -h \t\tPrints the command usage.\n",
                           "  -o filename\tWrites output to \"filename\"\n"});
}

int usage_write_boolean_model(PellumEnv *env) {
  return print_usage(env, {"usage: write_boolean_model [-h] [-o filename]\n",
                           "  -h \t\tPrints the command usage.\n",
                           "  -o filename\tWrites output to \"filename\".\n"});
}

int usage_write_coi_model(PellumEnv *env) {
  return print_usage(env, {"usage: write_coi_model [-h] [-o filename] [-n \"index\" | -p \"expr\"| "
                           "-P \"name\"] [-c | -l | -i | -s | -q] "
                           "[-C] [-g]\n",
                           "  -h \t\tPrints the command usage.\n",
                           "  -n idx\tWrites COI model for property with index \"idx\"\n",
                           "  -p expr\tWrites COI model for the given property. The property type "
                           "has to be specified\n",
                           "  -P name\tWrites COI model for property named \"name\"\n",
                           "  -C \t\tOnly print the list of variables in the COI\n",
                           "  -g \t\tGroups properties COI and generates one model\n",
                           "  -i \t\tWrite COI model only for INVAR properties\n",
                           "  -l \t\tWrite COI model only for LTL properties\n",
                           "  -s \t\tWrite COI model only for PSL properties\n",
                           "  -q \t\tWrite COI model only for COMPUTE properties\n",
                           "  -c \t\tWrite COI model only for CTL properties\n",
                           "  -o filename\tWrites output to \"filename\".\n"});
}

int usage_show_dependencies(PellumEnv *env) {
  return print_usage(env, {"show_dependencies [-h] [-k bound] -e <next_expr>\n",
                           "\t-k bound\tStop searching dependencies at step \"bound\"\n",
                           "\t-e expr\tThe expression on which dependencies are computed on\n"});
}

} // namespace

// Parses its own options because of -A and -m, then joins the common path of run_flat_writer. For
// "write_flat_model -A -m -o f", anonymize becomes true, print_map false and file_name "f".
int CommandWriteFlatModel(PellumEnv *env, int argc, const char **argv) {
  std::string file_name;
  bool anonymize = false;
  bool print_map = true;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hAo:m")) != -1;) {
    switch (c) {
    case 'o':
      file_name = opt.optarg;
      break;
    case 'A':
      anonymize = true;
      break;
    case 'm':
      // Takes effect only together with -A, since print_map is read just in the anonymizing branch
      // below.
      print_map = false;
      break;
    default:
      return usage_write_flat_model(env);
    }
  }
  if (opt.optind != argc)
    return usage_write_flat_model(env);
  // Same rule as in parse_output_option: the file set by the environment's option is used only
  // when -o gave no name, and a null option leaves the output stream in place.
  if (file_name.empty() && get_output_flatten_model_file(env) != nullptr)
    file_name = get_output_flatten_model_file(env);

  return run_flat_writer(env, file_name, "flat model", [&](std::FILE *out, SymbTable *st) {
    // Both branches write the same layers, so plain and anonymized output cover the same set of
    // variables.
    SymbTableClassNames *layers = SymbTable_get_class_layer_names(st, nullptr);
    if (!anonymize) {
      Compile_write_flat_model(env, out, st, layers, "MODULE main", flat_hierarchy_of(env), true);
      return;
    }
    // The anonymizer lives for one write only, so names handed out in one run of the command are
    // not carried to the next through this object.
    NodeAnonymizerST *anonymizer = NodeAnonymizerST_create(env, nullptr, 1000, st);
    // Declared before the writer call so that destruction happens when the lambda is left, after
    // the writer has finished with the anonymizer.
    const ScopeExit destroy([anonymizer] { NodeAnonymizerST_destroy(anonymizer); });
    Compile_write_obfuscated_flat_model(env, out, st, layers, "MODULE main", flat_hierarchy_of(env),
                                        print_map, true, anonymizer);
  });
}

int CommandWriteFlatModelUdg(PellumEnv *env, int argc, const char **argv) {
  std::string file_name;
  // Any value other than -1 means the usage was printed, and it becomes the result of the command.
  if (const int r = parse_output_option(env, argc, argv, usage_write_flat_model_udg,
                                        get_output_flatten_model_file(env), &file_name);
      r != -1)
    return r;
  return run_flat_writer(env, file_name, "flat model udg", [&](std::FILE *out, SymbTable *st) {
    Compile_write_flat_model_udg(env, out, st, SymbTable_get_class_layer_names(st, nullptr),
                                 "MODULE main", flat_hierarchy_of(env));
  });
}

int CommandWriteBooleanModel(PellumEnv *env, int argc, const char **argv) {
  std::string file_name;
  if (const int r = parse_output_option(env, argc, argv, usage_write_boolean_model,
                                        get_output_boolean_model_file(env), &file_name);
      r != -1)
    return r;

  // Follows the same open, check, write, close order as run_flat_writer, but is spelled out here
  // because it needs the boolean model to be built and takes its result from the writer's return
  // value.
  std::FILE *out = open_output(env, file_name);
  if (out == nullptr)
    return 1;
  if (Compile_check_bool_model_built(env, StreamMgr_get_error_stream(streams_of(env)), true) != 0) {
    close_output_file(env, out);
    return 1;
  }
  // The writer gets the name next to the open stream; a null name stands for the output stream.
  const int result =
      Compile_write_boolean_model(env, file_name.empty() ? nullptr : file_name.c_str(), out);
  close_output_file(env, out);
  return result;
}

namespace {

// Result of parsing write_coi_model. The defaults carry meaning: Prop_NoType says no type option
// was given, and index -1 says no single property is chosen.
struct CoiOptions {
  std::string file_name;
  int prop_type = Prop_NoType;
  int prop_index = -1;
  bool has_selection = false; // -n or -P
  bool has_formula = false;   // -p
  // Kept as text during parsing, because the formula can be parsed only once its type is known and
  // the model is found to be flattened.
  std::string formula;
  bool only_vars = false; // -C
  bool grouped = false;   // -g
  // Separate from file_name so that a second -o is refused even if the first one named an empty
  // string.
  bool has_output = false;
};

// Parses the options of write_coi_model; 1 after printing the usage or an
// error.
int parse_coi_options(PellumEnv *env, int argc, const char **argv, CoiOptions *o) {
  // Needed during parsing already, since -n and -P are turned into a property index on the spot.
  auto *props = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "ho:p:P:n:qclisCg")) != -1;) {
    switch (c) {
    case 'c':
    case 'l':
    case 's':
    case 'i':
    case 'q': {
      // One type option at most, and none beside -n or -P, where the property brings its own type.
      // A type with -p is allowed in either order: "-i -p x" and "-p x -i" both pass.
      if (o->prop_type != Prop_NoType || o->has_selection)
        return usage_write_coi_model(env);
      o->prop_type = c == 'c'   ? Prop_Ctl
                     : c == 'l' ? Prop_Ltl
                     : c == 's' ? Prop_Psl
                     : c == 'i' ? Prop_Invar
                                : Prop_Compute;
      break;
    }
    case 'n':
    case 'P': {
      // Mirrors the test of the type options, so "-n 2 -c" and "-c -n 2" are both refused
      // whichever comes first. It also keeps -n, -P and -p mutually exclusive.
      if (o->prop_type != Prop_NoType || o->has_formula || o->has_selection)
        return usage_write_coi_model(env);
      o->has_selection = true;
      if (c == 'n') {
        // Both ways of naming a property end in the same field, so the command later treats -n and
        // -P alike; -1 means nothing was found and stops the command.
        o->prop_index = PropDb_get_prop_index_from_string(props, opt.optarg);
        if (o->prop_index == -1)
          return 1;
      } else {
        o->prop_index = PropDb_prop_parse_name(props, opt.optarg);
        if (o->prop_index == -1) {
          StreamMgr_print_error(streams_of(env), "No property named \"%s\"\n", opt.optarg);
          return 1;
        }
      }
      break;
    }
    case 'p':
      // No test of the type here: -p needs one, but it may still follow, so the command checks for
      // it after all options are read.
      if (o->has_selection || o->has_formula)
        return usage_write_coi_model(env);
      o->has_formula = true;
      o->formula = opt.optarg;
      break;
    case 'C':
      // -C and -g exclude each other, and repeating either one is refused by the same test.
      if (o->only_vars || o->grouped)
        return usage_write_coi_model(env);
      o->only_vars = true;
      break;
    case 'g':
      if (o->only_vars || o->grouped)
        return usage_write_coi_model(env);
      o->grouped = true;
      break;
    case 'o':
      if (o->has_output)
        return usage_write_coi_model(env);
      o->has_output = true;
      o->file_name = opt.optarg;
      break;
    default:
      return usage_write_coi_model(env);
    }
  }
  if (opt.optind != argc)
    return usage_write_coi_model(env);
  return 0;
}

// The named file as a stream, or the output stream.
OStream *open_coi_stream(PellumEnv *env, const CoiOptions &o) {
  if (o.file_name.empty())
    return StreamMgr_get_output_ostream(streams_of(env));
  return OStream_create_file(o.file_name.c_str(), false);
}

// Same ownership rule as close_output_file, for OStream: flush always, destroy only a stream
// created by open_coi_stream.
void close_coi_stream(PellumEnv *env, OStream *stream) {
  OStream_flush(stream);
  if (stream != StreamMgr_get_output_ostream(streams_of(env)))
    OStream_destroy(stream);
}

} // namespace

int CommandWriteCoiModel(PellumEnv *env, int argc, const char **argv) {
  // Three paths follow: one property (from -n, -P or -p), one grouped model (-g), or the separate
  // treatment of the properties, narrowed by the type if one was given.
  CoiOptions o;
  if (parse_coi_options(env, argc, argv, &o) != 0)
    return 1;
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(streams_of(env))) != 0)
    return 1;
  auto *props = PellumEnv_get<PropDb>(env, ENV_PROP_DB);
  SymbTable *st = symbols_of(env);
  FlatHierarchy *fh = flat_hierarchy_of(env);

  if (o.has_formula) {
    // First point where a missing type can be told from one given later on the command line.
    if (o.prop_type == Prop_NoType) {
      StreamMgr_print_error(
          streams_of(env),
          "No property type specified. Use one of the -l, -i, -s, -c or -q options\n");
      return usage_write_coi_model(env);
    }
    // Adds the formula to the property database and goes on with its index, so -p shares the
    // branch below with -n and -P. The property stays in the database after the command; nothing
    // here removes it.
    o.prop_index = PropDb_prop_parse_and_add(props, st, o.formula.c_str(), o.prop_type, nullptr);
    if (o.prop_index == -1)
      return 1;
  }

  // A chosen property takes precedence: this branch returns before grouped is looked at, so -g has
  // no effect here.
  if (o.prop_index != -1) {
    Prop *prop = PropDb_get_prop_at_index(props, o.prop_index);
    Set_t cone = Prop_compute_cone(prop, fh, st);
    // The COI writers take a set of properties, so the single property is wrapped in a set, its
    // pointer serving as the element.
    Set_t selected = Set_make_singleton(reinterpret_cast<Set_Element_t>(prop));
    OStream *stream = open_coi_stream(env, o);
    if (o.only_vars) {
      compile_print_coi_vars(env, cone, selected, stream);
    } else {
      compile_write_coi_model(env, fh, cone, selected, stream);
    }
    close_coi_stream(env, stream);
    // Both sets are held by this function and released only after the stream is closed, when no
    // writer needs them any more.
    Set_release(cone);
    Set_release(selected);
    return 0;
  }

  if (o.grouped) {
    OStream *stream = open_coi_stream(env, o);
    Compile_write_grouped_coi_model(env, fh, o.prop_type, stream);
    close_coi_stream(env, stream);
    return 0;
  }
  // Unlike the branches above, no stream is opened here: the callee receives the file name, or
  // null when -o was not given.
  return Compile_write_properties_coi(env, fh, o.prop_type, o.only_vars,
                                      o.file_name.empty() ? nullptr : o.file_name.c_str());
}

int CommandShowDependencies(PellumEnv *env, int argc, const char **argv) {
  // -1 stands for "no bound" and is passed on as such when -k is missing. User values must be 0 or
  // more, so -1 cannot be entered by hand.
  int bound = -1;
  bool has_bound = false;
  std::string text;
  bool has_expr = false;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hk:e:")) != -1;) {
    switch (c) {
    case 'k':
      if (has_bound)
        return usage_show_dependencies(env);
      has_bound = true;
      // Refuses both text that is not an integer and negative numbers: "-k 0" is accepted, "-k -3"
      // and "-k abc" end in the error.
      if (Utils_parse_int(opt.optarg, &bound) != 0 || bound < 0) {
        StreamMgr_print_error(streams_of(env), "Error: '%s' is not a valid fixpoint\n", opt.optarg);
        return usage_show_dependencies(env);
      }
      break;
    case 'e':
      if (has_expr)
        return usage_show_dependencies(env);
      has_expr = true;
      text = opt.optarg;
      break;
    default:
      return usage_show_dependencies(env);
    }
  }
  // -e is mandatory; -k alone prints the usage.
  if (opt.optind != argc || !has_expr)
    return usage_show_dependencies(env);
  // The cone is computed over the flat model, which must exist.
  if (Compile_check_flattening_done(env, StreamMgr_get_error_stream(streams_of(env))) != 0)
    return 1;

  Node *parsed = nullptr;
  // A successful return with no node is treated as a failure too, since the next step reads a
  // child of the node.
  if (Parser_read_next_expr_from_string(env, text.c_str(), &parsed) != 0 || parsed == nullptr) {
    StreamMgr_print_error(streams_of(env), "Parsing error: expected an next expression.\n");
    return usage_show_dependencies(env);
  }
  // The parser returns the expression wrapped in a top node; its left child is the expression
  // itself, and that is what gets checked and analysed.
  Node *expr = node_get_left(parsed);
  SymbTable *st = symbols_of(env);
  // The type check comes before the cone computation, so an ill-formed expression never reaches
  // it.
  if (!TypeChecker_is_expression_wellformed(SymbTable_get_type_checker(st), expr, nullptr)) {
    return usage_show_dependencies(env);
  }
  Set_t deps = Compile_get_expr_cone(st, flat_hierarchy_of(env), expr, bound, nullptr);
  StreamMgr *streams = streams_of(env);
  // The dependencies go to the error stream, as does the newline after them; a caller capturing
  // the output stream will not see them.
  Set_print(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), StreamMgr_get_error_stream(streams),
            deps, nullptr, nullptr);
  StreamMgr_print_error(streams, "\n");
  Set_release(deps);
  return 0;
}

// Makes the commands known to the shell under these names. A new command in this file has to be
// added here, or it cannot be called by name.
void Compile_init_write_cmd(PellumEnv *env) {
  Cmd_add_command(env, "write_flat_model", CommandWriteFlatModel, 0, true);
  Cmd_add_command(env, "write_flat_model_udg", CommandWriteFlatModelUdg, 0, true);
  Cmd_add_command(env, "write_boolean_model", CommandWriteBooleanModel, 0, true);
  Cmd_add_command(env, "write_coi_model", CommandWriteCoiModel, 0, true);
  Cmd_add_command(env, "show_dependencies", CommandShowDependencies, 0, true);
}
