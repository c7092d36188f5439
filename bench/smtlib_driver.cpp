// qsol_smt2 [-s] [-o NAME=VALUE]... [FILE]: reads an SMT-LIB 2 script from
// FILE (or the standard input) and prints the solver's answers, one per query
// command, as SMT-LIB solvers do; -s prints the search statistics (engine and
// theories) on the standard error at the end. Each -o sets a library option by name
// (theory.bv.eager=false, theory.bv.bit_blast_mode=0, ...) before the
// environment is built; an unknown name or a bad value is an error (exit
// 2). Exits 1 when the file cannot be read.
//
// A script that asks for interpolants (get-interpolant, or the option
// :produce-interpolants) is solved with interpolation on, one that asks
// for unsat cores (get-unsat-core, or :produce-unsat-cores) with unsat
// cores on, one that asks for proofs (get-proof, or :produce-proofs) with
// proofs on and top-level propagation off, unless -o sets those options
// otherwise. Two commands of the solver's own take one formula each:
// (qsol-bool-simplify F) normalises its Boolean structure, (qsol-itp-reduce F)
// drops the atoms F does not depend on, by interpolation.
//
// The difference logics (a script whose set-logic is QF_IDL, QF_RDL or
// QF_UFIDL) are solved with the engine's clause-level preprocessing before
// the search (dpll.preprocessor.mode=1): their Boolean skeletons are large
// and mostly definitions of connectives, which variable elimination removes,
// so the search propagates about a quarter as much; not when the script asks
// for interpolants, proofs or unsat cores (or -o switches them on), which the
// preprocessing would not keep. -o overrides it.
//
// Scripts of QF_RDL and QF_IDL are solved by the graph solver of difference
// constraints (theory.la.difference_solver=true) instead of the simplex,
// under the same conditions (interpolation allowed), and without the exchange of equalities between
// the theories (theory.eq_propagation=false) when the script declares no
// function of arguments, no sort and no array: then every atom is an
// arithmetic one, which the arithmetic solver decides on its own, while an
// equality that the e-graph derives between two differences of four
// variables would hand the work to the simplex (a script that names such a
// logic but uses a function keeps the exchange: its model needs it). -o
// overrides both.
//
// Scripts of QF_RDL (scheduling and timed-automaton problems: difference
// atoms under disjunctions) also take a new variable's first phase from the
// atom's polarity in the asserted formulas (dpll.branching_initial_phase=2)
// and keep the cached phase on a random decision
// (dpll.branching_random_ignore_polarity=false): a random decision then
// changes the order of the search, not the side of a disjunction it tries
// first. -o overrides both.
//
// Scripts of QF_IDL (protocols over program counters and clocks: ladders of
// equalities of one difference with constants under if-then-else) bump, after
// each conflict, the variables whose reasons are learnt clauses of a smaller
// glue than the new one (dpll.glucose_var_activity=true): the search then
// needs about a fifth fewer conflicts. -o overrides it.
//
// Scripts of QF_UFLIA make no random decisions
// (dpll.branching_random_frequency=0) and take a new variable's first phase
// from the atom's polarity in the asserted formulas
// (dpll.branching_initial_phase=2): on the hash problems of that logic a
// random decision now and then sends the search into tens of thousands of
// arithmetic conflicts for some seeds (12 s against 0.03 s for others);
// with both, every problem of the logic answers within 0.1 s under each of
// six seeds. -o overrides both.
//
// The heap is laid out for large pages before anything is read (see
// reserve_heap).
#include "smt/env/ConfigurationSetter.h"
#include "smt/env/Environment.h"
#include "smt/parser/SmtLib2Script.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::cerr << "usage: qsol_smt2 [-s] [-o NAME=VALUE]... [FILE]\n";
    return 2;
}

// The first position from i on that is not white space.
std::size_t skip_space(const std::string &script, std::size_t i)
{
    while (i < script.size() && std::isspace(static_cast<unsigned char>(script[i]))) {
        ++i;
    }
    return i;
}

// The logic named by the script's first set-logic, or "" without one.
std::string script_logic(const std::string &script)
{
    const std::string command = "(set-logic";
    const std::size_t at = script.find(command);
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t i = skip_space(script, at + command.size());
    std::size_t j = i;
    while (j < script.size() && script[j] != ')' && !std::isspace(static_cast<unsigned char>(script[j]))) {
        ++j;
    }
    return script.substr(i, j - i);
}

// Whether the logic is one of the difference logics.
bool difference_logic(const std::string &logic)
{
    return logic == "QF_IDL" || logic == "QF_RDL" || logic == "QF_UFIDL";
}

// Whether the script declares a function of one argument or more, a sort,
// or uses arrays: then not every atom is arithmetic, and the theories must
// exchange their equalities even in a difference logic.
bool declares_non_arithmetic(const std::string &script)
{
    if (script.find("Array") != std::string::npos || script.find("(declare-sort") != std::string::npos) {
        return true;
    }
    const std::string command = "(declare-fun";
    for (std::size_t at = script.find(command); at != std::string::npos; at = script.find(command, at + 1)) {
        std::size_t i = skip_space(script, at + command.size());
        if (i < script.size() && script[i] == '|') {
            i = script.find('|', i + 1);
            if (i == std::string::npos) {
                return false;
            }
            ++i;
        } else {
            while (i < script.size() && script[i] != '(' && !std::isspace(static_cast<unsigned char>(script[i]))) {
                ++i;
            }
        }
        i = skip_space(script, i);
        if (i < script.size() && script[i] == '(') {
            i = skip_space(script, i + 1);
            if (i < script.size() && script[i] != ')') {
                return true;
            }
        }
    }
    return false;
}

// Lays the heap out for large pages. The search reads its clauses, watch
// lists and term records all over memory; on base pages of 4 KiB a run
// spends about a twentieth of its time in first-touch page faults, and more
// in address translation. BYTES of room are taken from the heap at once,
// marked for transparent huge pages past their first SMALL bytes (which a
// small script does not outgrow, so it zeroes no large page) and given
// back to the allocator, which keeps them (no trimming, no separate mappings
// below the size): the kernel backs the marked part with 2 MiB pages as it
// is first touched.
void reserve_heap(std::size_t bytes, std::size_t small)
{
    const std::size_t huge = std::size_t(2) << 20;
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * bytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes));
    void *room = std::malloc(bytes);
    if (!room) {
        return;
    }
    const auto at = reinterpret_cast<std::uintptr_t>(room);
    const std::uintptr_t lo = (at + small + huge - 1) & ~(huge - 1), hi = (at + bytes) & ~(huge - 1);
    if (hi > lo) {
        madvise(reinterpret_cast<void *>(lo), hi - lo, MADV_HUGEPAGE);
    }
    std::free(room);
}

// The longest run of white space a script may hold: no script needs more,
// and a reader that kept an endless run (a stream of blanks) would hold it
// all before it saw whether a token follows.
constexpr std::size_t kMaxBlankRun = std::size_t(1) << 24;

// Reads the whole script from PATH (the standard input when null) into OUT;
// false, with a message, when it cannot be read: a missing file, a
// directory, a read error, a file that holds a null byte (no script does:
// /dev/zero, a binary), one with a run of more than kMaxBlankRun blanks,
// or one too large for memory.
bool read_script(const char *path, std::string &out) {
  const std::string name = path ? path : "the standard input";
  std::FILE *f = path ? std::fopen(path, "rb") : stdin;
  if (!f) {
    std::cerr << "qsol_smt2: cannot open " << name << "\n";
    return false;
  }
  struct Closer {
    std::FILE *f;
    ~Closer() {
      if (f != stdin) {
        std::fclose(f);
      }
    }
  } closer{f};
  std::vector<char> chunk(std::size_t(1) << 20);
  std::size_t blanks = 0;  // the white space at the end of what was read
  try {
    for (;;) {
      const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), f);
      if (std::memchr(chunk.data(), '\0', n)) {
        std::cerr << "qsol_smt2: cannot read " << name << ": not a text file\n";
        return false;
      }
      for (std::size_t i = 0; i < n; ++i) {
        blanks = std::isspace(static_cast<unsigned char>(chunk[i])) ? blanks + 1 : 0;
        if (blanks > kMaxBlankRun) {
          std::cerr << "qsol_smt2: cannot read " << name << ": more than " << kMaxBlankRun << " blanks in a row\n";
          return false;
        }
      }
      out.append(chunk.data(), n);
      if (n < chunk.size()) {
        break;
      }
    }
  } catch (const std::bad_alloc &) {
    std::cerr << "qsol_smt2: cannot read " << name << ": out of memory\n";
    return false;
  }
  if (std::ferror(f)) {
    std::cerr << "qsol_smt2: cannot read " << name << ": " << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char **argv)
{
    reserve_heap(std::size_t(64) << 20, std::size_t(4) << 20);
    qsol::ConfigurationSetter setter;
    setter.add_options();
    setter.set_option("model_generation", "true", qsol::ConfigurationSetter::ORIGIN_BY_NAME);
    // terms whose value only unconstrained inputs decide (a read of an array
    // nothing else mentions, say) are replaced by fresh variables before any
    // bit-blasting; `-o preprocessor.free_input_propagation=false` turns it off
    setter.set_option("preprocessor.free_input_propagation", "true", qsol::ConfigurationSetter::ORIGIN_BY_NAME);
    const char *path = nullptr;
    bool stats = false;
    std::vector<std::pair<std::string, std::string>> settings;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string arg = argv[i];
            if (arg == "-s") {
                stats = true;
            } else if (arg == "-o") {
                if (++i == argc) {
                    return usage();
                }
                std::string setting = argv[i];
                std::size_t eq = setting.find('=');
                if (eq == std::string::npos || eq == 0) {
                    std::cerr << "qsol_smt2: expected NAME=VALUE after -o, got '" << setting << "'\n";
                    return 2;
                }
                settings.emplace_back(setting.substr(0, eq), setting.substr(eq + 1));
            } else if (path || (arg.size() > 1 && arg[0] == '-')) {
                return usage();
            } else {
                path = argv[i];
            }
        }
    } catch (const qsol::Exception &e) {
        std::cerr << "qsol_smt2: " << e.message() << "\n";
        return 2;
    }
    std::string script;
    if (!read_script(path, script)) {
      return 1;
    }
    auto asks = [&](const char *command, const char *option) {
        return script.find(command) != std::string::npos ||
               script.find(std::string(option) + " true") != std::string::npos;
    };
    // interpolants, proofs and unsat cores are read off the search's proof,
    // which the clause-level preprocessing does not keep
    // (or that the command line switches on)
    auto switched_on = [&](const char *name) {
        for (const auto &[key, value] : settings) {
            if (key == name) {
                return value != "false" && value != "0";
            }
        }
        return false;
    };
    const bool interpolants = asks("get-interpolant", ":produce-interpolants");
    const bool proofs = asks("get-proof", ":produce-proofs");
    const bool cores = asks("get-unsat-core", ":produce-unsat-cores");
    const bool keeps_proof = interpolants || proofs || cores || switched_on("interpolation") ||
                             switched_on("proof_generation") || switched_on("unsat_core_generation");
    try {
        if (interpolants) {
            setter.set_option("interpolation", "true", qsol::ConfigurationSetter::ORIGIN_BY_NAME);
        }
        if (proofs) {
            // a refutation by top-level propagation would leave no proof
            setter.set_option("proof_generation", "true", qsol::ConfigurationSetter::ORIGIN_BY_NAME);
            setter.set_option("preprocessor.toplevel_propagation", "false", qsol::ConfigurationSetter::ORIGIN_BY_NAME);
        }
        const std::string logic = script_logic(script);
        if (difference_logic(logic) && !keeps_proof) {
            setter.set_option("dpll.preprocessor.mode", "1", qsol::ConfigurationSetter::ORIGIN_BY_NAME);
        }
        // the graph solver's refutations serve interpolation, not cores or
        // printed proofs
        const bool other_proofs =
            proofs || cores || switched_on("proof_generation") || switched_on("unsat_core_generation");
        if ((logic == "QF_RDL" || logic == "QF_IDL") && !other_proofs) {
          setter.set_option("theory.la.difference_solver", "true", qsol::ConfigurationSetter::ORIGIN_BY_NAME);
          if (!declares_non_arithmetic(script)) {
            setter.set_option("theory.eq_propagation", "false", qsol::ConfigurationSetter::ORIGIN_BY_NAME);
          }
        }
        if (logic == "QF_IDL") {
            setter.set_option("dpll.glucose_var_activity", "true", qsol::ConfigurationSetter::ORIGIN_BY_NAME);
        }
        if (logic == "QF_UFLIA") {
            setter.set_option("dpll.branching_random_frequency", "0", qsol::ConfigurationSetter::ORIGIN_BY_NAME);
            setter.set_option("dpll.branching_initial_phase", "2", qsol::ConfigurationSetter::ORIGIN_BY_NAME);
        }
        if (logic == "QF_RDL") {
            setter.set_option("dpll.branching_initial_phase", "2", qsol::ConfigurationSetter::ORIGIN_BY_NAME);
            setter.set_option("dpll.branching_random_ignore_polarity", "false",
                              qsol::ConfigurationSetter::ORIGIN_BY_NAME);
        }
        if (cores) {
            setter.set_option("unsat_core_generation", "1", qsol::ConfigurationSetter::ORIGIN_BY_NAME);
        }
        for (const auto &[name, value] : settings) {
            setter.set_option(name, value, qsol::ConfigurationSetter::ORIGIN_BY_NAME);
        }
    } catch (const qsol::Exception &e) {
        std::cerr << "qsol_smt2: " << e.message() << "\n";
        return 2;
    }
    qsol::Configuration config;
    try {
        setter.apply_to(config);
    } catch (const qsol::Exception &e) {
        std::cerr << "qsol_smt2: " << e.message() << "\n";
        return 2;
    }
    std::unique_ptr<qsol::Environment> made;
    try {
        made = std::make_unique<qsol::Environment>(config);
    } catch (const qsol::Exception &e) {
        // settings the engine cannot combine (-o dpll.preprocessor.mode=1
        // with proofs, say)
        std::cerr << "qsol_smt2: " << e.message() << "\n";
        return 2;
    }
    qsol::Environment &env = *made;
    env.get_term_manager().set_no_bool_arguments(false);
    qsol::SmtLib2Script runner(env, std::cout);
    // the script is read where it lies, not copied
    struct TextView : std::streambuf {
      explicit TextView(std::string &s) { setg(s.data(), s.data(), s.data() + s.size()); }
    } view(script);
    std::istream text(&view);
    runner.run(text);
    if (stats) {
        env.print_search_stats(std::cerr, "");
    }
    // The process ends here: its memory goes back with it, so the
    // environment's teardown (a free per term, atom and row) is skipped.
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(0);
}
