// Names, expressions, wildcard matching and fault-mode predicates.
//
// Wildcard matching follows POSIX fnmatch: "*" any sequence, "?" one
// character, "[...]" a set (leading "!" or "^" negates it, "]" first is a
// member, ranges with "-", an unclosed set matches nothing), backslash quotes
// the next character.
#include "safety/core/fault_ext/FeNames.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/Node.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/anonymizers/NodeAnonymizerBase.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"

namespace {

using Reader = int (*)(PellumEnv *, const char *, Node **);

// Parses under a catch point: a text the grammar refuses gives null.
Node *parse_with(PellumEnv *env, Reader reader, const std::string &text) {
  Node *tree = nullptr;
  // Starts as a failure, so the result counts as parsed only if the reader ran to its end and
  // returned 0.
  int failed = 1;
  const bool completed = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                                        [&] { failed = reader(env, text.c_str(), &tree); });
  if (!completed || failed != 0 || tree == nullptr)
    return nullptr;
  // The reader's list is peeled from outside in: a CONS gives its car, a CONTEXT its cdr, until
  // another node type or null is reached. A tree that holds nothing inside its wrappers is
  // reported like a syntax error, with null.
  Node *expr = car(tree);
  // The grammar wraps its result in a list cell or a CONTEXT node.
  while (expr != nullptr && (node_get_type(expr) == CONS || node_get_type(expr) == CONTEXT))
    expr = node_get_type(expr) == CONS ? car(expr) : cdr(expr);
  if (expr == nullptr)
    return nullptr;
  // Normalising makes equal texts share one node, so callers can compare the results by pointer.
  return MasterNormalizer_normalize_node(PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER),
                                         expr);
}

// One set "[...]" at p matched against c; the position after the set, or
// null when the set is not closed. *matched tells whether c is a member.
const char *match_set(const char *p, char c, bool escape, bool *matched) {
  // On entry p stands just after the "[", so a leading "!" or "^" is the first character seen.
  bool negate = false;
  if (*p == '!' || *p == '^') {
    negate = true;
    ++p;
  }
  bool found = false;
  // Lets a "]" in first place count as a member: "[]a]" accepts "]" and "a", and the second "]"
  // closes the set.
  bool first = true;
  // The scan goes on after a hit, because the caller needs the position after the closing "]" and
  // an unclosed set has to be noticed even when c was already found.
  for (;;) {
    if (*p == '\0')
      return nullptr;
    if (*p == ']' && !first)
      break;
    first = false;
    char lo = *p;
    if (escape && lo == '\\' && p[1] != '\0')
      lo = *++p;
    ++p;
    char hi = lo;
    // A "-" makes a range only when a character other than "]" follows, so "[a-]" accepts "a" and
    // "-". In "[a-c]" lo is "a", hi becomes "c" and p ends on the "]".
    if (*p == '-' && p[1] != ']' && p[1] != '\0') {
      ++p;
      hi = *p;
      if (escape && hi == '\\' && p[1] != '\0')
        hi = *++p;
      ++p;
    }
    // A single character is the range lo = hi. A reversed range such as "c-a" contains nothing.
    if (lo <= c && c <= hi)
      found = true;
  }
  *matched = found != negate;
  return p + 1;
}

// Walks pattern and text together and recurses only at a star. p and t point into the two strings,
// while start stays at the beginning of the whole text so that a leading period can be told from a
// later one. Flag bits: 1 makes "/" match only itself, 2 turns backslash into an ordinary
// character, 4 guards leading periods.
bool match(const char *p, const char *t, const char *start, int flags) {
  const bool escape = (flags & 2) == 0;
  const bool pathname = (flags & 1) != 0;
  const bool period = (flags & 4) != 0;
  auto leading_period = [&](const char *at) {
    // The test of at == start comes first, so at[-1] is read only when a character precedes it.
    return period && *at == '.' && (at == start || (pathname && at[-1] == '/'));
  };
  while (*p != '\0') {
    switch (*p) {
    case '?':
      if (*t == '\0' || (pathname && *t == '/') || leading_period(t))
        return false;
      ++p;
      ++t;
      break;
    case '*': {
      // A run of stars means the same as one; collapsing it avoids a nested recursion for each
      // star.
      while (*p == '*')
        ++p;
      if (leading_period(t))
        return false;
      // Tries the shortest stretch first and lengthens it by one character per round. For "a*c"
      // against "abcc" the rest "c" fails at "bcc" and "cc", then matches at the last "c". The end
      // of the text is tried as well, which lets a closing star match nothing. Every path through
      // this loop returns, so the case cannot run on into the next one.
      for (const char *s = t;; ++s) {
        if (match(p, s, start, flags & ~4))
          return true;
        if (*s == '\0' || (pathname && *s == '/'))
          return false;
      }
    }
    case '[': {
      // The end of the text is ruled out before *t is handed to match_set, and in pathname mode a
      // "/" is refused even if the set lists it.
      if (*t == '\0' || (pathname && *t == '/') || leading_period(t))
        return false;
      bool member = false;
      const char *after = match_set(p + 1, *t, escape, &member);
      if (after == nullptr || !member)
        return false;
      p = after;
      ++t;
      break;
    }
    case '\\':
      // Steps onto the quoted character, which the default case then compares literally: "\*"
      // matches only a star. A backslash that ends the pattern stands for itself.
      if (escape && p[1] != '\0')
        ++p;
      [[fallthrough]];
    default:
      // *p is not the terminator here, so an exhausted text differs from it and t is not moved
      // past its end.
      if (*p != *t)
        return false;
      ++p;
      ++t;
    }
  }
  // The pattern is used up; leftover text means no match, so "ab" does not match "abc".
  return *t == '\0';
}

} // namespace

Node *fe_parse_name(PellumEnv *env, const std::string &text) {
  return parse_with(env, Parser_read_compid_from_string, text);
}
Node *fe_parse_next_expr(PellumEnv *env, const std::string &text) {
  return parse_with(env, Parser_read_next_expr_from_string, text);
}
Node *fe_parse_simple_expr(PellumEnv *env, const std::string &text) {
  return parse_with(env, Parser_read_simple_expr_from_string, text);
}
Node *fe_parse_type(PellumEnv *env, const std::string &text) {
  return parse_with(env, Parser_read_type_from_string, text);
}

Node *fe_id(PellumEnv *env, const std::string &text) {
  Node *id = fe_parse_name(env, text);
  // Here the text was built by the program, so a parse failure is reported as an internal error,
  // not as a mistake in the user's input.
  if (id == nullptr)
    ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                            "invalid generated identifier '%s'", text.c_str());
  return id;
}

std::string fe_print(PellumEnv *env, Node *node) {
  if (node == nullptr)
    return "";
  const CString s(MasterPrinter_node_to_string(PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), node));
  return s != nullptr ? s.get() : "";
}

Node *fe_atom(PellumEnv *env, const std::string &text) {
  return Compile_make_atom(env, text.c_str());
}

// Works on the printed form: the whole joined text becomes one atom, dots included, whereas
// fe_parse_name would build a dotted name from it.
Node *fe_atom_with_suffix(PellumEnv *env, Node *expr, const std::string &suffix) {
  return fe_atom(env, fe_print(env, expr) + suffix);
}

Node *fe_atom_with_prefix(PellumEnv *env, const std::string &prefix, Node *expr) {
  return fe_atom(env, prefix + fe_print(env, expr));
}

Node *fe_join_names(PellumEnv *env, Node *a, Node *b, const char *separator) {
  // A null operand prints as empty text but the separator stays: null and x joined with "_" give
  // "_x".
  const std::string text = fe_print(env, a) + separator + fe_print(env, b);
  return std::strcmp(separator, ".") == 0 ? fe_id(env, text) : fe_atom(env, text);
}

int fe_fnmatch(const char *pattern, const char *text, int flags) {
  // Only the three low bits are defined. This check precedes the null check, so bad flags give -1
  // even with null texts.
  if ((flags & ~7) != 0) {
    errno = EINVAL;
    return -1;
  }
  if (pattern == nullptr || text == nullptr)
    return 1;
  return match(pattern, text, text, flags) ? 0 : 1;
}

std::string fe_instance_path(PellumEnv *env, HrcNode *instance) {
  return fe_print(env, HrcNode_get_context(instance));
}

bool fe_instance_selected(PellumEnv *env, HrcNode *instance,
                          const std::vector<std::string> &patterns) {
  if (patterns.empty())
    return true;
  const std::string path = fe_instance_path(env, instance);
  // One matching pattern is enough. With flags 0 a star also runs across dots, so "a.*" selects
  // both "a.b" and "a.b.c". Brackets form a set: "a[1]" matches the path "a1", while a literal
  // bracket needs "a\[1]".
  for (const std::string &p : patterns)
    if (fe_wildcard_match(p.c_str(), path.c_str(), 0) == 0)
      return true;
  return false;
}

FeFaultModePredicate *FeFaultModePredicate_create(Node *name, const char *probability,
                                                  Node *history) {
  // The caller owns the result and releases it with FeFaultModePredicate_destroy. A null
  // probability is stored as empty text, which later reads as 0.
  return new FeFaultModePredicate(name, probability != nullptr ? probability : "", history);
}

FeFaultModePredicate *FeFaultModePredicate_copy(const FeFaultModePredicate *self) {
  auto *copy = new FeFaultModePredicate(self->name, self->probability_text, self->history);
  // The constructor leaves the cached number at -1, so it is carried over separately. The name and
  // history nodes are shared with the source, not duplicated.
  copy->probability_value = self->probability_value;
  return copy;
}

void FeFaultModePredicate_destroy(FeFaultModePredicate *self) { delete self; }

void FeFaultModePredicate_set_probability_text(FeFaultModePredicate *self, const char *text) {
  self->probability_text = text != nullptr ? text : "";
  // Drops the cached number; otherwise FeFaultModePredicate_get_probability would go on returning
  // the value of the old text.
  self->probability_value = -1.0;
}

double FeFaultModePredicate_get_probability(FeFaultModePredicate *self) {
  // Parses on first use and keeps the result. strtod reads the longest numeric prefix, so "0.5"
  // gives 0.5, and empty or non-numeric text gives 0.
  if (self->probability_value == -1.0)
    self->probability_value = std::strtod(self->probability_text.c_str(), nullptr);
  return self->probability_value;
}

void fe_anonymize_predicates(std::vector<FeFaultModePredicate *> &predicates,
                             NodeAnonymizerBase *anonymizer) {
  // The predicates are changed in place, so a second call would map the images again.
  for (FeFaultModePredicate *p : predicates) {
    if (p->history != nullptr)
      p->history = NodeAnonymizerBase_map_expr(anonymizer, p->history);
    p->name = NodeAnonymizerBase_map_expr(anonymizer, p->name);
  }
}
