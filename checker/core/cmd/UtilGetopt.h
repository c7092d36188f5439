// Option parsing for command handlers, in the classic getopt style.
//
// Each handler makes its own parser (so nested commands never disturb the
// option parsing of their caller):
//
//   UtilGetopt opt;
//   for (int c; (c = opt.next(argc, argv, "hm:o:")) != -1;) {
//     switch (c) { case 'o': file = opt.optarg; break; ... default: return usage(env); }
//   }
//   if (opt.optind != argc) return usage(env);
//
// Scanning starts at argv[1]. A word "--" ends the options and is skipped; a
// word that is "-" alone or does not begin with "-" ends them too. A letter
// followed by ":" in the option letters takes an argument, either the rest of
// the word or the next word. An unknown letter or a missing argument prints
// "%s: unknown option %c\n" or "%s: %c requires an argument\n" (command
// name, letter) on the process's standard error and gives '?'.
#pragma once

class UtilGetopt {
public:
  UtilGetopt() = default;

  // The next option letter, '?' on an error, -1 after the last option.
  int next(int argc, const char *const *argv, const char *optstring);
  int next(int argc, char *const *argv, const char *optstring) {
    return next(argc, const_cast<const char *const *>(argv), optstring);
  }

  // Argument of the last option that takes one (points into argv).
  const char *optarg = nullptr;
  // Index of the next word to scan; after -1, the first operand.
  int optind = 1;

private:
  int pos_ = 0; // position inside the current word of grouped letters
};
