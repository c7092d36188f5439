// Output of the extension: the extended hierarchy as an SMV model and the
// fault-mode predicates as a Tressel task file.
//
// Each file is written into a fresh temporary file beside it and renamed
// into place once complete, so a failure never leaves a half-written file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/hrc/dumpers/HrcDumper.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/node/anonymizers/NodeAnonymizerBase.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/fault_ext/FeExtend.h"

namespace {

std::string S(string_ptr s) { return s != nullptr ? UString_get_text(s) : ""; }

// A file written under a temporary name and renamed into place by commit().
class AtomicFile {
public:
  explicit AtomicFile(const std::string &target) : target_(target) {
    const size_t slash = target.rfind('/');
    // The temporary file goes into the target's own directory because rename cannot cross file
    // systems. "out/m.smv" gives "out", "m.smv" gives "." and "/m.smv" gives "/".
    const std::string dir =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    temp_ = dir + "/.fe_out_XXXXXX";
    // mkstemp overwrites the six X characters in temp_, so from here on temp_ holds the real name.
    const int fd = mkstemp(temp_.data());
    if (fd < 0)
      return;
    // The mask can only be read by setting it, hence the second call that puts it back. mkstemp
    // creates the file for its owner alone; the fchmod gives it the mode of an ordinarily created
    // file, for example 0644 under a mask of 022.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    file_ = fdopen(fd, "w");
    // Without a stream nobody else would close the descriptor. file() then returns null, which is
    // how callers learn of the failure.
    if (file_ == nullptr)
      close(fd);
  }
  ~AtomicFile() {
    if (file_ != nullptr)
      std::fclose(file_);
    // Covers early returns and failed commits: whatever was not renamed is removed, and the target
    // keeps its former content.
    if (!committed_ && !temp_.empty())
      std::remove(temp_.c_str());
  }
  AtomicFile(const AtomicFile &) = delete;
  AtomicFile &operator=(const AtomicFile &) = delete;

  std::FILE *file() const { return file_; }
  // Hands the stream over (to a writer that closes it).
  std::FILE *release() {
    std::FILE *f = file_;
    file_ = nullptr;
    return f;
  }
  // Renames the complete file into place; false when that fails.
  bool commit(bool written) {
    if (file_ != nullptr) {
      // fclose stands first in the condition so that the stream is closed even when written is
      // already false. Its result counts too, since buffered data may fail to reach the file only
      // at this point.
      written = std::fclose(file_) == 0 && written;
      file_ = nullptr;
    }
    if (!written)
      return false;
    // rename replaces an existing target in one step, so a reader sees either the old file or the
    // complete new one.
    committed_ = std::rename(temp_.c_str(), target_.c_str()) == 0;
    return committed_;
  }

private:
  std::string target_;
  std::string temp_;
  std::FILE *file_ = nullptr;
  bool committed_ = false;
};

// The flush brings out errors still hidden in the buffer; ferror reports those of earlier writes,
// which the fprintf calls leave unchecked.
bool write_ok(std::FILE *f) { return std::fflush(f) == 0 && std::ferror(f) == 0; }

} // namespace

// Returns 0 on success and 1 after printing an error. The anonymizer is applied here only to the
// common-cause part; names and histories in predicates are printed as they stand, so the caller
// has to map them beforehand, as fe_dump_extension does.
int fe_write_tressel_task(PellumEnv *env, FeMaps *maps, const FeCauseTable &causes,
                          const FePredicates &predicates, const char *file,
                          NodeAnonymizerBase *anonymizer) {
  auto shown = [&](Node *n) {
    return fe_print(env, anonymizer != nullptr ? NodeAnonymizerBase_map_expr(anonymizer, n) : n);
  };
  auto *streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  AtomicFile out(file);
  std::FILE *f = out.file();
  if (f == nullptr) {
    StreamMgr_print_error(streams, "Unable to create file %s\n", file);
    return 1;
  }
  std::fprintf(f, "<?xml version=\"1.0\"?>\n<tressel>\n");
  std::fprintf(f, " <fmlist>\n");
  for (const FeFaultModePredicate *p : predicates) {
    const std::string name = fe_print(env, p->name);
    // The history attribute is left out altogether when the predicate has no history variable.
    if (p->history != nullptr) {
      std::fprintf(f, "<fm name=\"%s\" nominal_value=\"%s\" probability=\"%s\" history=\"%s\"/>",
                   name.c_str(), "FALSE", p->probability_text.c_str(),
                   fe_print(env, p->history).c_str());
    } else {
      std::fprintf(f, "<fm name=\"%s\" nominal_value=\"%s\" probability=\"%s\"/>", name.c_str(),
                   "FALSE", p->probability_text.c_str());
    }
  }
  std::fprintf(f, "\n </fmlist>\n");
  std::fprintf(f, " <cclist>\n");
  // Going through cause_names fixes the order of the output. A cause without an entry in the table
  // is skipped.
  for (string_ptr y : maps->cause_names) {
    auto found = causes.find(y);
    if (found == causes.end())
      continue;
    const CcInfo &info = found->second;
    std::fprintf(f, "  <cc name=\"%s\" fm=\"%s\" probability=\"%s\">\n",
                 shown(fe_atom(env, S(y))).c_str(), shown(info.cc_var).c_str(),
                 info.cause->probability.c_str());
    for (const CcModeBinding &b : info.bindings)
      std::fprintf(f, "    <cc_mode name=\"%s\" low=\"%d\" high=\"%d\"/>\n",
                   shown(b.mode_predicate).c_str(), b.cc_mode->low, b.cc_mode->high);
    std::fprintf(f, "  </cc>\n");
  }
  std::fprintf(f, " </cclist>\n");
  std::fprintf(f, " <obslist>\n </obslist>\n</tressel>\n");
  // write_ok is evaluated before commit closes the stream, so f is still open when it is checked.
  if (!out.commit(write_ok(f))) {
    StreamMgr_print_error(streams, "Unable to create file %s\n", file);
    return 1;
  }
  return 0;
}

// Writes the model first and then, if pred_file is given, the task file. A failure of the first
// does not stop the second, and the two are renamed independently, so a result of 1 can still
// leave one new file in place.
int fe_dump_extension(PellumEnv *env, FeMaps *maps, const FeCauseTable &causes, HrcNode *root,
                      const char *model_file, FePredicates &predicates, const char *pred_file,
                      NodeAnonymizerBase *anonymizer) {
  auto *streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  int result = 0;
  {
    AtomicFile out(model_file);
    std::FILE *f = out.file();
    if (f == nullptr) {
      StreamMgr_print_error(streams, "Unable to create file %s\n", model_file);
      result = 1;
    } else {
      // The dumper writes through its own handle, a duplicate, so that the
      // temporary file's stream stays ours to check and close.
      std::FILE *dup = fdopen(::dup(fileno(f)), "w");
      // A failed duplicate leaves written false, so commit refuses the rename and the error below
      // is printed.
      bool written = dup != nullptr;
      if (dup != nullptr) {
        HrcDumper *dumper = anonymizer != nullptr
                                ? HrcDumperSmv_create_with_anonymizer(env, dup, anonymizer)
                                : HrcDumperSmv_create(env, dup);
        Hrc_dump_hierarchy(root, dumper);
        // Flushes and checks while the dumper still exists; dup is not touched after its
        // destruction. The flush also puts the whole model into the file before commit renames it.
        written = write_ok(dup);
        HrcDumper_destroy(dumper);
      }
      if (!out.commit(written)) {
        StreamMgr_print_error(streams, "Unable to create file %s\n", model_file);
        result = 1;
      }
    }
  }
  if (pred_file != nullptr) {
    // Has to come before the task file is written, which prints the predicates unmapped. The
    // caller's predicates stay anonymized afterwards; without pred_file they are left alone.
    if (anonymizer != nullptr)
      fe_anonymize_predicates(predicates, anonymizer);
    if (fe_write_tressel_task(env, maps, causes, predicates, pred_file, anonymizer) != 0)
      result = 1;
  }
  return result;
}
