// The fault-extension commands.
//
// fe_load_doc parses, checks (DTD and document checks, then the checks
// against the nominal hierarchy) and stores a fault-extension document;
// _fe_print_doc lists it; fe_extend_module extends the nominal hierarchy with
// it and writes the extended model and, with -m, its Tressel task file.
#include "safety/core/fault_ext/FaultExtCmd.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/UtilGetopt.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/compile/compileBuild.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/anonymizers/NodeAnonymizerBase.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "safety/core/fault_ext/FeCheck.h"
#include "safety/core/fault_ext/FeExtend.h"
#include "safety/core/fault_ext/FeMaps.h"
#include "safety/core/fault_ext/FeXml.h"

namespace {

// Implements three commands that work on one fault-extension document, whose maps are held in the
// environment under FE_ENV_MAPS. Loading parses the file, runs the checks unless they are
// disabled, and replaces the stored maps only after that succeeded. Printing and extending read
// the stored maps, so they need an earlier load. Extending changes the hierarchy first, then
// optionally adds common causes, then builds the predicates and writes the files, each step using
// tables filled by the one before. Scope guards release temporary objects on every return path.
void print_lines(PellumEnv *env, std::initializer_list<const char *> lines) {
  for (const char *line : lines)
    StreamMgr_print_error(streams_of(env), "%s\n", line);
}

// Returns 1 so that a command can end with this call; asking for help with -h therefore also gives
// status 1.
int usage_load(PellumEnv *env) {
  print_lines(env, {"usage: fe_load_doc [-h] [-c] [-o fname] [-F xml|text] [-p path] -i fname",
                    "  -h \t\tPrints this command usage",
                    "  -i fname\tLoads the given XML extension file",
                    "  -c \t\tDisables syntactic and semantic checks",
                    "  -o fname\tDumps errors and warnings to the specified output file",
                    "  -F text|xml\tFormat to be used when dumping errors and warnings [text]",
                    "  -p path\tSets the path where file 'fe.dtd' is located"});
  return 1;
}

int usage_print(PellumEnv *env) {
  print_lines(env, {"usage: _fe_print_doc [-h]", "  -h \t\tPrints the command usage."});
  return 1;
}

int usage_extend(PellumEnv *env) {
  print_lines(env,
              {"usage: fe_extend_module [-h] [-m fname] [-A] [-c] -o fname",
               "  -h \t\tPrints the command usage.",
               "  -m fname\tDumps the fault mode predicates to the given file.",
               "  -o fname\tDumps the extended HRC to the given file.",
               "  -A \t\tAnonymize the output.", "  -c \t\tDisable generation of Common Causes"});
  return 1;
}

// A nonzero result means the hierarchy is not ready yet. The commands that use the hierarchy then
// return 1 before touching it.
int check_flattening(PellumEnv *env) {
  return Compile_check_flattening_done(env, StreamMgr_get_error_stream(streams_of(env)));
}

// Owns the -p directory value for the duration of fe_load_doc.
class DtdPathGuard {
public:
  explicit DtdPathGuard(PellumEnv *env) : env_(env) {}
  // The value must not outlast the command: load_dtd takes its mere presence as a demand for that
  // directory, so a later load without -p would still look there.
  ~DtdPathGuard() {
    if (PellumEnv_has_value(env_, FE_CHECK_DTD_PATH))
      CString(static_cast<char *>(PellumEnv_remove_value(env_, FE_CHECK_DTD_PATH)));
  }
  // With several -p options the last one wins, and the earlier copy is released before the new one
  // is stored. The environment gets its own copy, independent of the option parser's text.
  void set(const char *dir) {
    if (PellumEnv_has_value(env_, FE_CHECK_DTD_PATH))
      CString(static_cast<char *>(PellumEnv_remove_value(env_, FE_CHECK_DTD_PATH)));
    PellumEnv_set_value(env_, FE_CHECK_DTD_PATH, strdup(dir));
  }

private:
  PellumEnv *env_;
};

} // namespace

int fe_load_document(PellumEnv *env, bool checks, const char *file, FeCheckResult **result) {
  std::string refusal;
  xmlDocPtr doc = FeXml_parse_file(file, &refusal);
  // On this path the result is left untouched, so a caller that passed null still has null.
  if (doc == nullptr) {
    if (!refusal.empty())
      StreamMgr_print_error(streams_of(env), "Error: %s\n", refusal.c_str());
    return 1;
  }
  auto *strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
  FeMaps *maps = nullptr;
  if (checks) {
    if (*result == nullptr)
      *result = FeCheckResult_create(doc);
    (*result)->document = doc;
    // A user error (missing DTD file) unwinds through here: free the
    // document on the way.
    ScopeExit free_doc([&] { FeXml_free_doc(doc); });
    // The document checks come first; with checks on, maps are built only from a document that
    // passed them, and the semantic checks need those maps.
    fe_check_against_dtd(env, doc, *result);
    if (FeCheckResult_has_errors(*result))
      return 2;
    // The document now goes with the maps, so the guard must no longer free it. From here on a
    // failure destroys the maps instead.
    free_doc.dismiss();
    maps = FeMaps_create(doc, strings, streams_of(env), opt_handler(env));
    FeCheck_check_semantics(env, PellumEnv_get<HrcNode>(env, ENV_HRC_HIERARCHY), maps, *result);
    if (FeCheckResult_has_errors(*result)) {
      FeMaps_destroy(maps);
      return 2;
    }
  } else {
    maps = FeMaps_create(doc, strings, streams_of(env), opt_handler(env));
  }
  // The old maps are dropped only at this point, after every failing return, which is what keeps
  // the earlier document usable when a load fails.
  if (PellumEnv_has_value(env, FE_ENV_MAPS))
    FeMaps_destroy(static_cast<FeMaps *>(PellumEnv_remove_value(env, FE_ENV_MAPS)));
  // The environment holds the maps until the next successful load or until FaultExt_Pkg_quit
  // destroys them.
  PellumEnv_set_value(env, FE_ENV_MAPS, maps);
  return 0;
}

int CommandFeLoadDoc(PellumEnv *env, int argc, const char **argv) {
  StreamMgr *streams = streams_of(env);
  // Declared before the options are read, so every way out of the command, including the usage
  // text, clears the directory again.
  DtdPathGuard dtd_path(env);
  std::string input;
  std::string output;
  const char *format_text = nullptr;
  std::string format_value;
  bool checks = true;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "ho:cF:i:p:")) != -1;) {
    switch (c) {
    case 'i':
      input = opt.optarg;
      break;
    case 'o':
      output = opt.optarg;
      break;
    case 'c':
      checks = false;
      break;
    case 'F':
      // Copied into a local string because format_text points into it and is read after the option
      // loop. A null format_text means that -F was not given.
      format_value = opt.optarg;
      format_text = format_value.c_str();
      break;
    case 'p':
      dtd_path.set(opt.optarg);
      break;
    default:
      return usage_load(env);
    }
  }
  if (input.empty()) {
    StreamMgr_print_error(streams, "File name is required.\n");
    return 1;
  }
  // Without -F the text format is used. A word that is not a format, such as "html", maps to
  // FE_CHECK_PRINTER_NONE and ends in the usage text.
  const int format = format_text == nullptr ? FE_CHECK_PRINTER_TEXT
                                            : FeCheckResultPrinterType_from_string(format_text);
  if (format == FE_CHECK_PRINTER_NONE)
    return usage_load(env);
  if (check_flattening(env) != 0)
    return 1;
  // A file that cannot be read is not a parse error of its contents.
  if (std::FILE *probe = Utils_open_input_file(input.c_str(), "r"); probe != nullptr) {
    std::fclose(probe);
  } else {
    StreamMgr_print_error(streams, "Cannot open file '%s': %s\n", input.c_str(), std::strerror(errno));
    return 1;
  }

  // The stream made over the output file goes (and closes it) last.
  std::unique_ptr<OStream, void (*)(OStream *)> own_issues(nullptr, OStream_destroy);
  // Only points at the stream to use. The one made for -o belongs to own_issues; the error stream
  // belongs to the stream manager and must not be destroyed here.
  OStream *issues = nullptr;
  if (!output.empty()) {
    // The file is created, or an existing one emptied, before the document is loaded, so a path
    // that cannot be written leaves the loaded document in place.
    std::FILE *f = std::fopen(output.c_str(), "w");
    if (f == nullptr) {
      StreamMgr_print_error(streams, "Unable to create file %s\n", output.c_str());
      return 1;
    }
    own_issues.reset(OStream_create(f));
    issues = own_issues.get();
  } else {
    issues = StreamMgr_get_error_ostream(streams);
  }
  FeCheckResult *result = nullptr;
  // Captures the variable by reference, so it destroys the result that the load creates
  // afterwards.
  const ScopeExit drop_result([&] { FeCheckResult_destroy(result); });

  const int loaded = fe_load_document(env, checks, input.c_str(), &result);
  if (loaded == 1) {
    StreamMgr_print_error(streams, "Problems in parsing XML document '%s.'\n", input.c_str());
    return 1;
  }
  // Without checks no result was created, and the printer below needs one.
  if (!checks)
    return 0;
  // Printed even when there are no issues, so the output always has its frame in XML format.
  // Warnings alone still give status 0.
  FeCheckResult_print(env, result, format, issues);
  return FeCheckResult_has_errors(result) ? 1 : 0;
}

int CommandFePrintDoc(PellumEnv *env, int argc, const char **argv) {
  UtilGetopt opt;
  // The body returns on its first pass, so any option, known or not, prints the usage.
  for (int c; (c = opt.next(argc, argv, "h")) != -1;)
    return usage_print(env);
  FeMaps *maps = FeMaps_get_loaded(env);
  if (maps == nullptr) {
    // Having no document is reported but returns 0, as in fe_extend_module.
    StreamMgr_print_error(streams_of(env), "Document not loaded yet.\n");
    return 0;
  }
  FeMaps_print(maps, StreamMgr_get_output_ostream(streams_of(env)));
  return 0;
}

int CommandFeExtendModule(PellumEnv *env, int argc, const char **argv) {
  StreamMgr *streams = streams_of(env);
  std::string model_file;
  std::string pred_file;
  bool has_pred_file = false;
  bool anonymize = false;
  bool common_causes = true;
  UtilGetopt opt;
  for (int c; (c = opt.next(argc, argv, "ho:m:Ac")) != -1;) {
    switch (c) {
    case 'o':
      model_file = opt.optarg;
      break;
    case 'm':
      pred_file = opt.optarg;
      has_pred_file = true;
      break;
    case 'A':
      anonymize = true;
      break;
    case 'c':
      common_causes = false;
      break;
    default:
      return usage_extend(env);
    }
  }
  FeMaps *maps = FeMaps_get_loaded(env);
  if (maps == nullptr) {
    StreamMgr_print_error(streams, "Document not loaded yet.\n");
    return 0;
  }
  if (check_flattening(env) != 0)
    return 1;
  if (model_file.empty()) {
    StreamMgr_print_error(streams, "File name is required.\n");
    return 1;
  }
  // Both outputs come from the same dump, and one name would put the predicates and the model into
  // a single file.
  if (has_pred_file && pred_file == model_file) {
    StreamMgr_print_error(streams, "the arguments to option -o and -m must differ.\n");
    return 1;
  }
  // Checked before anything is generated, so that a document the extension
  // cannot express leaves the hierarchy as it was.
  const std::optional<std::string> invalid = fe_first_invalid_name(env, maps);
  if (invalid.has_value()) {
    StreamMgr_print_error(streams, "The name '%s' of the fault-extension document is not a valid identifier.\n",
                          invalid->c_str());
    return 1;
  }
  NodeAnonymizerBase *anonymizer = nullptr;
  FePredicates first;
  FePredicates final;
  // Declared after the three objects it releases, because locals are destroyed in reverse order.
  // It reads them by reference, so an early or exceptional exit releases whatever has been made by
  // then.
  const ScopeExit release([&] {
    fe_free_predicates(first);
    fe_free_predicates(final);
    if (anonymizer != nullptr) NodeAnonymizerBase_destroy(anonymizer);
  });
  if (anonymize) anonymizer = NodeAnonymizerAtom_create(env, nullptr, 1000);
  auto *root = PellumEnv_get<HrcNode>(env, ENV_HRC_HIERARCHY);
  FeInstancesTable instances;
  FeCauseTable causes;
  FePredicateCauses predicate_causes;
  // Extends the hierarchy in place and fills the instances table, which the common causes need.
  // With -c that step is skipped, so causes and predicate_causes reach the next calls empty.
  first = fe_extend_nominal_components(env, root, maps, &instances);
  if (common_causes)
    fe_generate_common_causes(env, root, maps, instances, causes, predicate_causes);
  final = fe_build_fault_mode_predicates(env, root, maps, first, causes, predicate_causes);
  // The command's status is that of the dump. A null predicate file or anonymizer means that -m or
  // -A was not given.
  return fe_dump_extension(env, maps, causes, root, model_file.c_str(), final,
                           has_pred_file ? pred_file.c_str() : nullptr, anonymizer);
}

void FaultExt_Cmd_init(PellumEnv *env) {
  Cmd_add_command(env, "fe_load_doc", CommandFeLoadDoc, 0, false);
  Cmd_add_command(env, "_fe_print_doc", CommandFePrintDoc, 0, false);
  Cmd_add_command(env, "fe_extend_module", CommandFeExtendModule, 0, false);
}

void FaultExt_Cmd_quit(PellumEnv *env) {
  // Same order as the registration: if the commands were never registered, the first removal fails
  // and the others are not tried.
  for (const char *name : {"fe_load_doc", "_fe_print_doc", "fe_extend_module"})
    if (!Cmd_remove_command(env, name))
      return;
}
