// Names, expressions, wildcard patterns and fault-mode predicates of the fault
// extension.
//
// Generated identifiers are parsed as SMV component names, with "#" an
// ordinary identifier character: a dotted text gives a dotted name. Parsed
// texts are normalised (hash-consed) so that equal texts give equal nodes.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <string>
#include <vector>

class HrcNode;
class NodeAnonymizerBase;
struct Node;

// The text parsed as a component name / next-expression / simple
// expression / type; null when it does not parse (the syntax errors stay in
// the parser's list).
Node *fe_parse_name(PellumEnv *env, const std::string &text);
Node *fe_parse_next_expr(PellumEnv *env, const std::string &text);
Node *fe_parse_simple_expr(PellumEnv *env, const std::string &text);
Node *fe_parse_type(PellumEnv *env, const std::string &text);
// fe_parse_name of a text that must parse (a generated identifier): an
// internal error otherwise.
Node *fe_id(PellumEnv *env, const std::string &text);
// The node printed with the environment's expression printer.
std::string fe_print(PellumEnv *env, Node *node);
// The ATOM of the text.
Node *fe_atom(PellumEnv *env, const std::string &text);
Node *fe_atom_with_suffix(PellumEnv *env, Node *expr, const std::string &suffix);
Node *fe_atom_with_prefix(PellumEnv *env, const std::string &prefix, Node *expr);
// printed a + separator + printed b; parsed as a name when separator is "."
// else an atom.
Node *fe_join_names(PellumEnv *env, Node *a, Node *b, const char *separator);

// Shell wildcard matching of the whole text (POSIX fnmatch): 0 match, 1 no
// match, -1 (errno EINVAL) for flags other than FE_FNM_PATHNAME (1),
// FE_FNM_NOESCAPE (2), FE_FNM_PERIOD (4).
int fe_fnmatch(const char *pattern, const char *text, int flags);
inline int fe_wildcard_match(const char *pattern, const char *text, int flags) {
  return fe_fnmatch(pattern, text, flags);
}
// Whether the printed instance path of the node matches one of the patterns
// (every node matches when there are none).
bool fe_instance_selected(PellumEnv *env, HrcNode *instance,
                          const std::vector<std::string> &patterns);
// The printed instance path of a hierarchy node ("" for the root).
std::string fe_instance_path(PellumEnv *env, HrcNode *instance);

// A fault-mode predicate: the name of a define that holds while a fault mode
// is active, its probability and an optional history variable.
class FeFaultModePredicate {
public:
  FeFaultModePredicate(Node *name, std::string probability, Node *history)
      : name(name), probability_text(std::move(probability)), history(history) {}
  Node *name;
  std::string probability_text;
  double probability_value = -1.0; // -1: not parsed yet
  Node *history;
};

FeFaultModePredicate *FeFaultModePredicate_create(Node *name, const char *probability,
                                                  Node *history);
FeFaultModePredicate *FeFaultModePredicate_copy(const FeFaultModePredicate *self);
void FeFaultModePredicate_destroy(FeFaultModePredicate *self);
void FeFaultModePredicate_set_probability_text(FeFaultModePredicate *self, const char *text);
double FeFaultModePredicate_get_probability(FeFaultModePredicate *self);
// Replaces the history and then the name of every predicate by its image.
void fe_anonymize_predicates(std::vector<FeFaultModePredicate *> &predicates,
                             NodeAnonymizerBase *anonymizer);
