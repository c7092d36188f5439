// The Aig command group: write_aiger_model (the boolean model, alone or with
// each property, as AIGER files) and read_aiger_model (an AIGER circuit as
// the flat model).
#include "engines/shell/aig/AigCmd.h"

#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/CompileStatus.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "engines/core/aig/Aig2Smv.h"
#include "engines/core/aig/AigPkg.h"
#include "engines/shell/ic3/PropSelect.h"

namespace {

// Connects two shell commands to the AIGER writer and reader of the engine. Both parse their
// options first, then check the state of the model, and only then touch files. The writer gathers
// a list of properties and passes it on in one guarded call; the reader opens the circuit itself
// and passes on the open stream. Their demands are opposite: writing needs a model that passes the
// boolean model check, reading needs that none has been read. The usage functions return 1, so a
// handler can print and fail in one statement.
int usage_write(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: write_aiger_model [-h] [-n idx] [-i | -l] [-b] [-d dir] [-f name] [-p prefix]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -n idx\tWrites the model with the INVAR or LTL property of index \"idx\".\n");
  StreamMgr_print_error(s, "  -i \t\tWrites the model with each INVAR property only.\n");
  StreamMgr_print_error(s, "  -l \t\tWrites the model with each LTL property only.\n");
  StreamMgr_print_error(s, "\t\tBy default one file is written per INVAR and per LTL property,\n");
  StreamMgr_print_error(s, "\t\tnamed \"dir/prefix_invar_N.aag\" or \"dir/prefix_ltl_N.aag\".\n");
  StreamMgr_print_error(s, "  -b \t\tWrites binary AIGER files (\".aig\") instead of ASCII ones.\n");
  StreamMgr_print_error(s, "  -d dir\tWrites the files into \"dir\" (default \".\").\n");
  StreamMgr_print_error(s, "  -f name\tWrites the model alone, without properties, to \"dir/name.aag\".\n");
  StreamMgr_print_error(s, "  -p prefix\tThe prefix of the file names (default \"model\").\n");
  return 1;
}

int CommandWriteAigerModel(PellumEnv* env, int argc, const char** argv) {
  const char* index = nullptr;
  const char* dir = nullptr;
  const char* name = nullptr;
  const char* prefix = "model";
  bool only_invar = false, only_ltl = false, binary = false;
  UtilGetopt opt;
  // No case handles h, so -h takes the default branch and returns 1 like a bad option.
  for (int ch; (ch = opt.next(argc, argv, "hn:ilbd:f:p:")) != -1;) {
    switch (ch) {
      case 'n':
        // A second -n is refused, whereas a repeated -d, -f or -p replaces the earlier value.
        if (index != nullptr) return usage_write(env);
        index = opt.optarg;
        break;
      case 'i': only_invar = true; break;
      case 'l': only_ltl = true; break;
      case 'b': binary = true; break;
      case 'd': dir = opt.optarg; break;
      case 'f': name = opt.optarg; break;
      case 'p': prefix = opt.optarg; break;
      default: return usage_write(env);
    }
  }
  // Leftover words are refused, and -n, -i and -l exclude one another: -n 0 -l fails because index
  // is set and only_ltl is true. -f is not part of the test; it overrides all three at the
  // selection below.
  if (opt.optind != argc || (only_invar && only_ltl) || (index != nullptr && (only_invar || only_ltl)))
    return usage_write(env);
  if (PropSelect_check_bool_model(env, true) != 0) return 1;
  // AIGER describes circuits over single bits, so a variable of infinite domain has no encoding in
  // it.
  if (PropSelect_model_is_infinite(env)) {
    StreamMgr_print_error(streams_of(env), "write_aiger_model: the model has variables of infinite domain.\n");
    return 1;
  }
  // Stays empty when -f gave a name, so that the model is written alone.
  std::vector<Prop*> props;
  if (name == nullptr) {
    if (index != nullptr) {
      PropSelection sel;
      sel.index = index;
      Prop* p = PropSelect_resolve(env, sel, Prop_NoType, Prop_Invar);
      if (p == nullptr) return 1;
      props.push_back(p);
    } else {
      // With neither flag both loops run: 2 INVAR and 3 LTL properties give 5 entries, the INVAR
      // ones first. Each flag switches off the loop of the other kind.
      if (!only_ltl)
        for (Prop* p : PropSelect_all_of_types(env, {Prop_Invar})) props.push_back(p);
      if (!only_invar)
        for (Prop* p : PropSelect_all_of_types(env, {Prop_Ltl})) props.push_back(p);
    }
  }
  // A circuit has justice constraints and no compassion: the LTL circuits
  // of a model with COMPASSION mean another thing, which is said.
  FlatHierarchy* model = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  // One LTL property in the list is enough for the warning, which does not stop the writing. With
  // INVAR properties only, or with -f, nothing is said.
  bool ltl = false;
  for (Prop* p : props) ltl = ltl || Prop_get_type(p) == Prop_Ltl;
  if (ltl && model != nullptr && FlatHierarchy_get_compassion(model) != nullptr)
    StreamMgr_print_error(streams_of(env),
                          "Warning: the COMPASSION constraints are not written: the circuits of LTL properties "
                          "do not take them.\n");
  ErrorMgr* errors = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  std::vector<std::string> written;
  // The lambda fills the list of names declared outside it, since the names are printed
  // afterwards; an error raised by the writer ends in 1 with no name printed.
  if (!ErrorMgr_catch(errors, [&] { written = Aig_write_aiger_model(env, binary, name, dir, prefix, props); }))
    return 1;
  if (opt_verbose_level_above(env, 0))
    for (const std::string& f : written) StreamMgr_print_error(streams_of(env), "Written file %s\n", f.c_str());
  return 0;
}

int usage_read(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_error(s, "usage: read_aiger_model [-h] [-i filename] [-r] [-m]\n");
  StreamMgr_print_error(s, "  -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, "  -i filename\tReads the AIGER circuit from \"filename\" (default: the option input_file).\n");
  StreamMgr_print_error(s, "  -r \t\tBuilds the model relationally (INIT and TRANS) instead of with assignments.\n");
  StreamMgr_print_error(s, "  -m \t\tRecognises the monitor variables of a circuit written by write_aiger_model.\n");
  return 1;
}

int CommandReadAigerModel(PellumEnv* env, int argc, const char** argv) {
  std::string file;
  bool relational = false, monitors = false;
  UtilGetopt opt;
  for (int ch; (ch = opt.next(argc, argv, "hi:rm")) != -1;) {
    switch (ch) {
      case 'i': file = opt.optarg; break;
      case 'r': relational = true; break;
      case 'm': monitors = true; break;
      default: return usage_read(env);
    }
  }
  if (opt.optind != argc) return usage_read(env);
  if (CompileStatus_get_read_model(env) != 0 || CompileStatus_get_flatten_hierarchy(env) != 0) {
    StreamMgr_print_error(streams_of(env), "A model has already been read\n");
    return 1;
  }
  // Without -i the input_file option supplies the name; it may be null or empty, and both are
  // refused before anything is opened.
  if (file.empty()) {
    const char* input = get_input_file(env);
    if (input == nullptr || *input == '\0') {
      StreamMgr_print_error(streams_of(env), "Input file is (null). You must set the input file before.\n");
      return 1;
    }
    file = input;
  }
  // Binary mode matters: a binary AIGER file stores its AND gates as raw bytes, which a text
  // stream could alter on some platforms.
  std::FILE* in = Utils_open_input_file(file.c_str(), "rb");
  if (in == nullptr) {
    StreamMgr_print_error(streams_of(env), "ERROR: cannot open \"%s\" for reading\n", file.c_str());
    return 1;
  }
  // The result is held in a variable so that the stream opened here is closed before the return,
  // whether the reader succeeded or not.
  const int result = Aig_read_aiger_model(env, in, file.c_str(), relational, monitors);
  std::fclose(in);
  return result;
}

}  // namespace

void Aig_Cmd_init(PellumEnv* env) {
  Cmd_add_command(env, "write_aiger_model", CommandWriteAigerModel, 0, true);
  Cmd_add_command(env, "read_aiger_model", CommandReadAigerModel, 0, false);
}

void Aig_Cmd_quit(PellumEnv* env) {
  Cmd_remove_command(env, "write_aiger_model");
  Cmd_remove_command(env, "read_aiger_model");
}
