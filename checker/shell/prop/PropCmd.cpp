// The property commands: show_property, add_property, check_property and
// convert_property_to_invar. Each is a thin shell over the property
// database (checker/core/prop/PropDb.h): option parsing with the selection
// rules of the command, the preconditions of the model road, and the
// messages of refused requests.
#include "checker/shell/prop/PropCmd.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <initializer_list>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/NodePackage.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/GenList.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Lets the user list, add, check and convert properties of the environment's property database.
// Each handler scans its options into local variables, where Prop_NoType, a null formula and index
// -1 stand for "not given", and passes these on to the database as the selection. Conflicting
// options are refused during the scan, and -n and -P are resolved there too, so an unknown
// property ends the command before the model is looked at. After the scan comes the state of the
// model: show_property and add_property need it flattened, check_property needs it built, and
// convert_property_to_invar only needs it read.
std::FILE* err_file(PellumEnv* env) { return StreamMgr_get_error_stream(streams_of(env)); }

// Returns 1 so that a usage function, and in turn a handler, can return the call directly.
int print_lines(PellumEnv* env, std::initializer_list<const char*> lines) {
  for (const char* line : lines) StreamMgr_print_error(streams_of(env), "%s", line);
  return 1;
}

int usage_show_property(PellumEnv* env) {
  return print_lines(
      env,
      {"usage: show_property [-h] [ [[-c | -l | -i | -q] [-u | -t | -f]] | [-n index] | [-P name] "
       "] \n",
       "\t\t [-m | -o file] [-F format]\n", "  -h \t\tPrints the command usage.\n",
       "  -c \t\tPrints only CTL properties.\n", "  -l \t\tPrints only LTL properties.\n",
       "  -i \t\tPrints only INVAR properties.\n",
       "  -q \t\tPrints only quantitative properties (COMPUTE).\n",
       "  -u \t\tPrints only unchecked properties.\n",
       "  -t \t\tPrints only those properties found to be true.\n",
       "  -f \t\tPrints only those properties found to be false.\n",
       "  -n index\tPrints out the property numbered \"index\".\n",
       "  -P name\tPrints out the property named \"name\".\n",
       "  -m \t\tPipes output through the program specified by the \"PAGER\"\n",
       "    \t\tenvironment variable if defined, else through UNIX \"more\".\n",
       "  -o file\tWrites the generated output to \"file\".\n",
       "  -F format\tPrints in given format. Use '-F help' to see available formats.\n",
       "  -s \t\tPrints the number of stored properties.\n"});
}

int usage_add_property(PellumEnv* env) {
  return print_lines(
      env, {"usage: add_property [-h] [(-c | -l | -i | -s | -q) -p \"formula\" [IN context] ] [-n "
            "\"name\"]\n",
            "  -h \t\tPrints the command usage.\n", "  -c \t\tAdds a CTL property.\n",
            "  -l \t\tAdds an LTL property.\n", "  -i \t\tAdds an INVAR property.\n",
            "  -s \t\tAdds a PSL property.\n",
            "  -q \t\tAdds a quantitative (COMPUTE) property.\n",
            "  -p \"formula\"\tThe property to be added. It must be of the type specified.\n",
            "  -n \"name\"\tSets the name of the property to \"name\"\n"});
}

int usage_check_property(PellumEnv* env) {
  return print_lines(env, {"usage: check_property [-h]\n       [-n number |  -P \"name\"] | [-c | "
                           "-l | -i | -s | -q [-p \"formula\"]]\n",
                           "  -h \t\t Prints the command usage.\n",
                           "  -n number \t Checks property number.\n",
                           "  -P \"name\" \t Checks property name.\n",
                           "  -c \t\t Checks CTL properties.\n",
                           "  -l \t\t Checks LTL properties.\n",
                           "  -i \t\t Checks INVAR properties.\n",
                           "  -s \t\t Checks PSL properties.\n",
                           "  -q \t\t Checks COMPUTE properties.\n",
                           "  -p \"formula\"\t Checks the given formula.\n"});
}

int usage_convert(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "For each model property that is convertible to an invarspec,\nconvert "
                           "it and add it to the property database.\n");
  StreamMgr_print_error(s, "usage: %s [-n number | -P \"name\" |\n       -p \"(G next-expr | AG "
                           "next-expr)\"]\n",
                        "convert_property_to_invar");
  return print_lines(env, {"  -h \t\t Prints the command usage.\n",
                           "  -n number \t Convert CTL or LTL property with index ``number''.\n",
                           "  -P \"name\" \t Convert CTL or LTL property named ``name''.\n",
                           "  -p \"formula\" \t Convert the given CTL or LTL formula.\n"});
}

// The property type of a type letter, or Prop_NoType.
PropType type_of_letter(int c) {
  // The letter s means PSL for add_property and check_property. In show_property it asks for the
  // count and is not passed here.
  switch (c) {
    case 'c':
      return Prop_Ctl;
    case 'l':
      return Prop_Ltl;
    case 's':
      return Prop_Psl;
    case 'i':
      return Prop_Invar;
    case 'q':
      return Prop_Compute;
    default:
      return Prop_NoType;
  }
}

// The output of a listing: the output stream, the pager or a file.
class ListingOutput {
 public:
  explicit ListingOutput(PellumEnv* env) : env_(env) {}
  // A copy would close the same pager or file a second time.
  ListingOutput(const ListingOutput&) = delete;
  ListingOutput& operator=(const ListingOutput&) = delete;
  // Closes only what open() has opened; the shell's own output stream is not touched.
  ~ListingOutput() {
    if (pager_ != nullptr) Cmd_close_pager(pager_);
    if (file_ != nullptr) Cmd_close_file(file_);
  }

  // False when the pager or file could not be opened.
  bool open(bool use_pager, const char* file_name) {
    // The pager wins over a file name, but show_property refuses the two together, so at most one
    // of the members is ever set.
    if (use_pager) {
      pager_ = Cmd_open_pager(env_);
      return pager_ != nullptr;
    }
    if (file_name != nullptr) {
      file_ = CmdOpenFile(env_, file_name);
      return file_ != nullptr;
    }
    // With neither requested there is nothing to open, and stream() falls back to the shell's
    // output.
    return true;
  }

  // Meant to be called after open() has returned true. The output stream is looked up at the time
  // of the call and not kept.
  std::FILE* stream() const {
    if (pager_ != nullptr) return pager_;
    if (file_ != nullptr) return file_;
    return StreamMgr_get_output_stream(streams_of(env_));
  }

 private:
  // Borrowed; it must outlive this object.
  PellumEnv* env_;
  std::FILE* pager_ = nullptr;
  std::FILE* file_ = nullptr;
};

struct PrintFormat {
  const char* name;
  int code;
};
// The one list of formats: both the help text and the lookup of -F read it, so a new format is
// added here.
constexpr PrintFormat kFormats[] = {{"tabular", PROP_DB_FMT_TABULAR}, {"xml", PROP_DB_FMT_XML}};

void print_available_formats(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "Available formats are: ");
  const int n = static_cast<int>(sizeof(kFormats) / sizeof(kFormats[0]));
  // Walks the table backwards and puts a comma after all but index 0, which gives "xml, tabular".
  for (int i = n - 1; i >= 0; --i) {
    StreamMgr_print_error(s, "%s%s", kFormats[i].name, i > 0 ? ", " : "");
  }
  StreamMgr_print_error(s, "\n");
}

// The code of a format name, -1 when unknown.
int format_of_name(const char* name) {
  // Names must match exactly, including case.
  for (const PrintFormat& f : kFormats) {
    if (std::strcmp(f.name, name) == 0) return f.code;
  }
  return -1;
}

// The property index of -P name, or -1 after the message (quoted as the
// command quotes it).
int index_of_name(PellumEnv* env, const char* name, const char* message) {
  // The message is used as a format and must contain exactly one %s for the name. It is a
  // parameter because show_property puts the name in single quotes and the other commands in
  // double quotes.
  const int index = PropDb_prop_parse_name(propdb_of(env), name);
  if (index == -1) StreamMgr_print_error(streams_of(env), message, name);
  return index;
}

}  // namespace

// ---------------------------------------------------------------------------
// show_property

int CommandShowProperty(PellumEnv* env, int argc, const char** argv) {
  PropDb* db = propdb_of(env);
  PropType type = Prop_NoType;
  PropStatus status = Prop_NoStatus;
  int index = -1;
  // Kept apart from index so that the checks for conflicts do not depend on an index value.
  bool selected = false;  // -n or -P given
  bool pager = false;
  const char* file = nullptr;
  bool count_only = false;
  int format = PROP_DB_FMT_TABULAR;

  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hlciqutfn:vmo:F:sP:")) != -1;) {
    switch (c) {
      case 'c':
      case 'l':
      case 'i':
      case 'q':
        // One type may be combined with one status, as in "-c -u", but not with a second type or
        // with -n or -P, which already name a single property.
        if (selected || type != Prop_NoType) return usage_show_property(env);
        type = type_of_letter(c);
        break;
      case 'u':
      case 't':
      case 'f':
        if (selected || status != Prop_NoStatus) return usage_show_property(env);
        status = c == 'u' ? Prop_Unchecked : (c == 't' ? Prop_True : Prop_False);
        break;
      case 'n':
        // The mirror of the test above: a property chosen by number cannot follow a type, a status
        // or another choice, so the order of the options does not matter.
        if (selected || type != Prop_NoType || status != Prop_NoStatus) {
          return usage_show_property(env);
        }
        index = PropDb_get_prop_index_from_string(db, opt.optarg);
        // No message is printed here, unlike for -P, where index_of_name reports the unknown name.
        if (index == -1) return 1;
        selected = true;
        break;
      case 'P':
        if (selected || type != Prop_NoType || status != Prop_NoStatus) {
          return usage_show_property(env);
        }
        index = index_of_name(env, opt.optarg, "No property named '%s'\n");
        if (index == -1) return 1;
        selected = true;
        break;
      case 'm':
        // Together with the test under -o this refuses pager and file in either order.
        if (file != nullptr) return usage_show_property(env);
        pager = true;
        break;
      case 'o':
        // A second -o is refused as well, so the name in file is the only one given.
        if (pager || file != nullptr) return usage_show_property(env);
        file = opt.optarg;
        break;
      case 'F':
        // Answers at once with success: options after it are not read, and no model is needed.
        if (std::strcmp(opt.optarg, "help") == 0) {
          print_available_formats(env);
          return 0;
        }
        format = format_of_name(opt.optarg);
        if (format == -1) {
          StreamMgr_print_error(streams_of(env),
                                "Format '%s' is not valid, use '-F help'to see the valid formats.\n",
                                opt.optarg);
          return 1;
        }
        break;
      case 's':
        // Does not restrict the selection; it is handed to the database along with type and
        // status.
        count_only = true;
        break;
      default:
        return usage_show_property(env);
    }
  }
  if (opt.optind != argc) return usage_show_property(env);
  // Comes after the syntax checks, so a wrong option gets the usage even without a model.
  if (Compile_check_flattening_done(env, err_file(env)) != 0) return 1;

  // Opened only after every check has passed, so a refused command starts no pager and creates no
  // file.
  ListingOutput out(env);
  if (!out.open(pager, file)) return 1;
  // The listing is complete before the destructor of out closes the stream, since the return value
  // is computed first.
  return PropDb_show_property(db, count_only, format, type, status, index, out.stream());
}

// ---------------------------------------------------------------------------
// add_property

int CommandAddProperty(PellumEnv* env, int argc, const char** argv) {
  PropType type = Prop_NoType;
  const char* formula = nullptr;
  const char* name_text = nullptr;

  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hlcisqp:n:")) != -1;) {
    switch (c) {
      case 'c':
      case 'l':
      case 'i':
      case 's':
      case 'q':
        // A property has exactly one type, so a second letter is an error.
        if (type != Prop_NoType) return usage_add_property(env);
        type = type_of_letter(c);
        break;
      case 'p':
        // The type letter has to come before -p: "-c -p f" is accepted, "-p f -c" prints the
        // usage.
        if (type == Prop_NoType || formula != nullptr) return usage_add_property(env);
        formula = opt.optarg;
        break;
      case 'n':
        if (name_text != nullptr) return usage_add_property(env);
        name_text = opt.optarg;
        break;
      default:
        return usage_add_property(env);
    }
  }
  // The words left after the options; they may hold the formula when -p is absent.
  const int operands = argc - opt.optind;
  if (formula == nullptr) {
    // Without -p exactly one operand is required. An unquoted formula such as AG p would arrive as
    // two words and be refused.
    if (operands != 1) return usage_add_property(env);
    formula = argv[opt.optind];
  } else if (operands != 0) {
    return usage_add_property(env);
  }

  // Stays null without -n and is passed on that way as "no name".
  Node* name = nullptr;
  if (name_text != nullptr) {
    Node* tree = nullptr;
    // Starts as failed, so the value is right even if an error leaves the body before the
    // assignment.
    int failed = 1;
    const bool completed = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
      failed = Parser_read_compid_from_string(env, name_text, &tree);
    });
    // Three ways to fail: the parser raised an error, it returned a failure code, or it gave no
    // tree. All are reported alike, and the tree is used only after this test.
    if (!completed || failed != 0 || tree == nullptr) {
      StreamMgr_print_error(streams_of(env), "Parsing error: expected a property name.\n");
      return usage_add_property(env);
    }
    // The name is brought into the compound form with a null context before the lookup, and the
    // same node is later stored, so both use one form.
    name = Compile_join_context(env, nullptr, node_get_left(tree));
    // Names must be unique in the database; a duplicate is refused before the formula is parsed.
    if (PropDb_get_prop_name_index(propdb_of(env), name) != -1) {
      StreamMgr* s = streams_of(env);
      StreamMgr_print_error(s, "The property database already contains a property named \"");
      StreamMgr_nprint_error(s, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), "%N", name);
      StreamMgr_print_error(s, "\"\n");
      return 1;
    }
  }
  // Needed for the operand form, which does not pass the type test under -p. A formula with no
  // type letter is caught here.
  if (type == Prop_NoType) return usage_add_property(env);
  // The formula is parsed against the symbols of the model, which is why flattening is required
  // first.
  if (Compile_check_flattening_done(env, err_file(env)) != 0) return 1;

  const int index = PropDb_prop_parse_and_add(propdb_of(env), symbols_of(env), formula, type, name);
  // The database answers with the new index or -1; the shell wants 0 for success.
  return index == -1 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// check_property

int CommandCheckProperty(PellumEnv* env, int argc, const char** argv) {
  PropType type = Prop_NoType;
  const char* formula = nullptr;
  int index = -1;
  // True once -n or -P has named a single property.
  bool selected = false;

  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hn:p:clisqP:")) != -1;) {
    switch (c) {
      case 'n':
        // A number excludes a type, a formula and an earlier -n or -P, because each of these is a
        // different way to say what to check.
        if (type != Prop_NoType || formula != nullptr || selected) {
          return usage_check_property(env);
        }
        index = PropDb_get_prop_index_from_string(propdb_of(env), opt.optarg);
        if (index == -1) return 1;
        selected = true;
        break;
      case 'P':
        if (type != Prop_NoType || formula != nullptr || selected) {
          return usage_check_property(env);
        }
        index = index_of_name(env, opt.optarg, "No property named \"%s\"\n");
        if (index == -1) return 1;
        selected = true;
        break;
      case 'c':
      case 'l':
      case 'i':
      case 's':
      case 'q':
        // After -n or -P no type is accepted, and since -p needs a type, this also keeps a formula
        // from following them.
        if (type != Prop_NoType || selected) return usage_check_property(env);
        type = type_of_letter(c);
        break;
      case 'p':
        // As in add_property, the type must precede the formula, and only one formula is allowed.
        if (type == Prop_NoType || formula != nullptr) return usage_check_property(env);
        formula = opt.optarg;
        break;
      default:
        return usage_check_property(env);
    }
  }
  if (opt.optind != argc) return usage_check_property(env);
  // Checking needs the built model, a later step than the flattening that is enough for
  // show_property and add_property.
  if (Compile_check_model_built(env, err_file(env), false) != 0) return 1;
  // The options leave at most one kind of request: an index, or a type with or without a formula.
  // With no options at all, Prop_NoType, null and -1 are passed.
  return PropDb_check_property(propdb_of(env), type, formula, index);
}

// ---------------------------------------------------------------------------
// convert_property_to_invar

namespace {

// The "-p" formula of convert_property_to_invar, "G next-expr" or
// "AG next-expr", read as an LTL formula: the CTL grammar has no next(), so
// a leading AG is read as G, which converts to the same invariant.
std::string convert_formula_as_ltl(const char* text) {
  std::string formula = text;
  // Skips opening parentheses and blanks, so "(AG p)" is recognised too. Text made up of these
  // alone gives npos and is returned unchanged.
  std::size_t pos = formula.find_first_not_of("( \t");
  // AG counts only as a whole word: the next character must not continue an identifier. "AG p" and
  // "AG(p)" match, while "AGE = 1" and "AG_x" do not.
  const bool starts_with_ag = pos != std::string::npos && formula.compare(pos, 2, "AG") == 0 &&
                              (pos + 2 == formula.size() ||
                               !(std::isalnum(static_cast<unsigned char>(formula[pos + 2])) ||
                                 formula[pos + 2] == '_'));
  // Replaces two characters by two, so "(AG p)" becomes "( G p)" and everything after it keeps its
  // position in the text.
  if (starts_with_ag) formula.replace(pos, 2, " G");
  return formula;
}

}  // namespace

int CommandConvertPropertyToInvar(PellumEnv* env, int argc, const char** argv) {
  PropDb* db = propdb_of(env);
  int index = -1;
  const char* formula = nullptr;
  // Covers -n, -P and -p alike, which exclude each other here.
  bool selected = false;

  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "hn:p:P:")) != -1;) {
    switch (c) {
      case 'n':
        // With a single flag, any second choice is refused, whatever the order.
        if (selected) return usage_convert(env);
        index = PropDb_get_prop_index_from_string(db, opt.optarg);
        if (index == -1) return 1;
        selected = true;
        break;
      case 'P':
        if (selected) return usage_convert(env);
        index = index_of_name(env, opt.optarg, "No property named \"%s\"\n");
        if (index == -1) return 1;
        selected = true;
        break;
      case 'p':
        if (selected) return usage_convert(env);
        formula = opt.optarg;
        selected = true;
        break;
      default:
        return usage_convert(env);
    }
  }
  if (opt.optind != argc) return usage_convert(env);
  // A model that has merely been read is accepted here, an earlier stage than the other commands
  // ask for.
  if (!Parser_is_model_read(env)) {
    StreamMgr_print_error(streams_of(env),
                          "A model must be read before. Use command read_model\n");
    return 1;
  }

  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  // These are declared outside the guarded body, so the cleanup after it can reach them even when
  // an error has cut the body short.
  Prop* parsed = nullptr;
  GenList* props = GenList_create();
  GenList* added = nullptr;
  bool failed = false;
  const bool completed = ErrorMgr_catch(errmgr, [&] {
    if (formula != nullptr) {
      parsed = Prop_create_from_string(env, convert_formula_as_ltl(formula).c_str(), Prop_Ltl);
      // A formula typed here has not been checked against the model yet.
      if (parsed == nullptr || !TypeChecker_check_property(SymbTable_get_type_checker(symbols_of(env)), parsed)) {
        // Returning leaves the body normally, so ErrorMgr_catch still reports completion; the flag
        // is what carries this failure to the result.
        failed = true;
        return;
      }
      GenList_append(props, parsed, nullptr);
    } else if (index != -1) {
      // Chosen by -n or -P; the scan has already made sure that the index is not -1.
      GenList_append(props, PropDb_get_prop_at_index(db, index), nullptr);
    } else {
      // With no selection every property is offered. The list is complete before any invariant is
      // added, so new entries are not themselves converted.
      const int size = PropDb_get_size(db);
      for (int i = 0; i < size; ++i) GenList_append(props, PropDb_get_prop_at_index(db, i), nullptr);
    }
    // Stays null if an error is raised on the way, which the cleanup below tests for.
    added = PropDb_add_invars_from_props(db, props);
  });
  if (added != nullptr) GenList_destroy(added, nullptr);
  GenList_destroy(props, nullptr);
  // Comes after the list that refers to it is gone. Only the property made here from text is
  // destroyed; those fetched by index belong to the database.
  Prop_destroy(parsed);
  // Success needs both: no error raised in the body and no formula refused by it.
  return completed && !failed ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Registration

namespace {

struct PropCommand {
  const char* name;
  CommandHandler handler;
};

// Used for registering and for removing, so the two cannot drift apart when a command is added.
constexpr PropCommand kCommands[] = {
    {"show_property", CommandShowProperty},
    {"add_property", CommandAddProperty},
    {"check_property", CommandCheckProperty},
    {"convert_property_to_invar", CommandConvertPropertyToInvar},
};

}  // namespace

void Prop_init_cmd(PellumEnv* env) {
  // Adds each command without asking whether its name is already taken.
  for (const PropCommand& cmd : kCommands) Cmd_add_command(env, cmd.name, cmd.handler, 0, true);
}

void Prop_quit_cmd(PellumEnv* env) {
  for (const PropCommand& cmd : kCommands) {
    // Goes through the table in the order of registration and stops at the first command that is
    // not removed; those after it are left as they are.
    if (!Cmd_remove_command(env, cmd.name)) return;
  }
}
