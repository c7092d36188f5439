// Classic getopt scanning with its state held in the parser object.
#include "checker/core/cmd/UtilGetopt.h"

#include <cstdio>
#include <cstring>

namespace {

bool ends_options(const char *word) { return word == nullptr || word[0] != '-' || word[1] == '\0'; }

} // namespace

int UtilGetopt::next(int argc, const char *const *argv, const char *optstring) {
  optarg = nullptr;
  if (pos_ == 0) {
    if (optind >= argc || ends_options(argv[optind]))
      return -1;
    if (std::strcmp(argv[optind], "--") == 0) {
      ++optind;
      return -1;
    }
    pos_ = 1;
  }
  const char *word = argv[optind];
  const char *cmd = argv[0] != nullptr ? argv[0] : "";
  const int c = static_cast<unsigned char>(word[pos_++]);
  const char *spec = (c == ':') ? nullptr : std::strchr(optstring, c);
  const bool word_done = word[pos_] == '\0';

  if (spec == nullptr) {
    std::fprintf(stderr, "%s: unknown option %c\n", cmd, c);
    if (word_done) {
      ++optind;
      pos_ = 0;
    }
    return '?';
  }
  if (spec[1] != ':') {
    if (word_done) {
      ++optind;
      pos_ = 0;
    }
    return c;
  }
  // The option takes an argument: the rest of this word, or the next word.
  if (!word_done) {
    optarg = word + pos_;
    ++optind;
    pos_ = 0;
    return c;
  }
  ++optind;
  pos_ = 0;
  if (optind >= argc) {
    std::fprintf(stderr, "%s: %c requires an argument\n", cmd, c);
    return '?';
  }
  optarg = argv[optind++];
  return c;
}
