// The transition-system checker driver of the IC3 module: reads an
// annotated SMT-LIB 2 transition system and prints "safe" with the clauses
// of an inductive invariant (one per line), "unsafe" with the
// counterexample (one state per line: the literals that give each variable
// its value), or "unknown".
//
//     ic3_vmt [-mode N] [-property N] [-v N] [-SECTION.OPTION VALUE]... FILE.vmt
//
// -mode picks the engine (0 concrete IC3, 1 implicit predicate abstraction,
// the default, 4 bounded model checking, 5 CTI-guided abstraction
// refinement); any other "-KEY VALUE" is an
// option of the IC3 module ("ic3core.debug_check_witness true" re-checks
// the witness with a fresh solver before it is printed).
#include "smt/api/qsol.h"
#include "smt/ic3/qsol_ic3.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void print_term(qsol_env env, qsol_term t) {
  char *text = qsol_to_smtlib2_term(env, t);
  std::fputs(text ? text : "?", stdout);
  qsol_free(text);
}

// The whole of `text` as a decimal integer (blanks around it allowed).
bool whole_int(const std::string &text, int *value) {
  const char *begin = text.c_str();
  char *end = nullptr;
  errno = 0;
  const long n = std::strtol(begin, &end, 10);
  if (end == begin || errno == ERANGE || n < INT_MIN || n > INT_MAX) {
    return false;
  }
  while (std::isspace(static_cast<unsigned char>(*end))) {
    ++end;
  }
  if (*end != '\0') {
    return false;
  }
  *value = static_cast<int>(n);
  return true;
}

int usage() {
  std::fprintf(stderr, "usage: ic3_vmt [-mode N] [-property N] [-v N] [-SECTION.OPTION VALUE]... FILE.vmt\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  int mode = 1, prop = 0, verbosity = 0;
  std::string file;
  qsol_config cfg = qsol_create_config();
  qsol_env env = qsol_create_env(cfg);
  qsol_destroy_config(cfg);
  qsol_ic3 h = qsol_ic3_create(env);
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.size() > 1 && a[0] == '-') {
      if (i + 1 >= argc) {
        return usage();
      }
      std::string v = argv[++i];
      int *number = a == "-mode" ? &mode : a == "-property" ? &prop : a == "-v" ? &verbosity : nullptr;
      if (number != nullptr) {
        if (!whole_int(v, number)) {
          std::fprintf(stderr, "ic3_vmt: bad value `%s' for option `%s': an integer is expected\n", v.c_str(),
                       a.c_str());
          return 2;
        }
      } else if (qsol_ic3_set_option(h, a.c_str() + 1, v.c_str()) != 0) {
        std::fprintf(stderr, "ic3_vmt: %s\n", qsol_ic3_last_error(h));
        return 2;
      }
    } else if (file.empty()) {
      file = a;
    } else {
      return usage();
    }
  }
  if (file.empty()) {
    return usage();
  }
  FILE *in = std::fopen(file.c_str(), "r");
  if (!in) {
    std::fprintf(stderr, "ic3_vmt: cannot open %s\n", file.c_str());
    return 2;
  }
  int rd = qsol_ic3_read_model_file(h, in);
  std::fclose(in);
  qsol_ic3_set_verbosity(h, verbosity);
  if (rd != 0 || qsol_ic3_init(h, mode) != 0) {
    std::fprintf(stderr, "ic3_vmt: %s\n", qsol_ic3_last_error(h));
    return 2;
  }
  int r = qsol_ic3_prove(h, prop);
  if (r != 0 && r != 1) {
    if (r != -4) {
      std::fprintf(stderr, "ic3_vmt: %s\n", qsol_ic3_last_error(h));
    }
    std::puts("unknown");
    qsol_ic3_destroy(h);
    qsol_destroy_env(env);
    return r == -4 ? 0 : 1;
  }
  qsol_term *w = qsol_ic3_get_witness(h);
  if (!w) {
    std::fprintf(stderr, "ic3_vmt: %s\n", qsol_ic3_last_error(h));
    return 1;
  }
  std::puts(r == 0 ? "safe" : "unsafe");
  // Groups end with a null term; two more nulls end the array.
  for (std::size_t k = 0; !(QSOL_ERROR_TERM(w[k]) && QSOL_ERROR_TERM(w[k + 1]));) {
    std::size_t start = k;
    while (!QSOL_ERROR_TERM(w[k])) {
      ++k;
    }
    std::size_t n = k - start;
    if (r == 0) {
      std::fputs(n == 1 ? "" : "(or", stdout);
    }
    for (std::size_t j = start; j < k; ++j) {
      if (j > start || (r == 0 && n != 1)) {
        std::fputs(" ", stdout);
      }
      print_term(env, w[j]);
    }
    if (r == 0 && n == 0) {
      std::fputs(" false", stdout);
    }
    std::puts(r == 0 && n != 1 ? ")" : "");
    ++k;
  }
  qsol_free(w);
  if (verbosity > 0) {
    if (char **stats = qsol_ic3_get_stats(h)) {
      for (std::size_t i = 0; stats[i]; i += 2) {
        std::fprintf(stderr, "%s %s\n", stats[i], stats[i + 1]);
        qsol_free(stats[i]);
        qsol_free(stats[i + 1]);
      }
      qsol_free(stats);
    }
  }
  qsol_ic3_destroy(h);
  qsol_destroy_env(env);
  return 0;
}
