// The expression daggifier. Counting: a post-order walk over the normalised
// expression records (count, depth, temporal-free) per compound
// subexpression; a subexpression already in the table only has its count
// bumped, its children are not visited again. Rewriting: a pre-order walk
// that replaces a recorded subexpression by a fresh "__expr" name when it is
// temporal-free and occurs at least K times, or more than once with depth at
// least D; the definition (name := rewritten body) is kept and reused. The
// range of a bounded temporal operator is syntax, and stays as written.
//
// Records are unshared nodes of the node manager: a counting record is
// COLON(COLON(count, depth), flag) and a definition record is
// COLON(EQDEF(name, body), uses).
#include "checker/core/compile/writers/compileDag.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/anonymizers/NodeAnonymizerBase.h"
#include "checker/core/node/normalizers/MasterNormalizer.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"

namespace {

// Finds repeated subexpressions and replaces them by named definitions, using two tables that the
// caller owns. Compile_dag_collect_info fills dag_info with counts, the daggify calls read those
// counts and add to defines, the write functions print defines, and Compile_dag_release_records
// frees the records of both. Counts add up over calls, so all expressions of one output should be
// collected before the first is rewritten. Both passes normalise their input first, so that the
// nodes looked up while rewriting match those recorded while counting. dag_hits is shared by all
// tables and grows until it is reset.
int dag_hits = 0;

// These kinds are taken whole: they get no record and no name, and their operands are not visited.
// An index inside an ARRAY node is therefore neither counted nor replaced.
bool is_dag_leaf(int t) {
  switch (t) {
  case FAILURE:
  case ARRAY:
  case FALSEEXP:
  case TRUEEXP:
  case SELF:
  case ATOM:
  case NUMBER:
  case DOT:
  case BIT:
  case NUMBER_UNSIGNED_WORD:
  case NUMBER_SIGNED_WORD:
  case NUMBER_FRAC:
  case NUMBER_REAL:
  case NUMBER_EXP:
  case UWCONST:
  case SWCONST:
    return true;
  default:
    return false;
  }
}

// A temporal operator, and any expression that contains one, is never replaced by a name, but its
// temporal-free operands can be. In G (a & b), the part a & b may become a name while the G node
// stays.
bool is_dag_temporal(int t) {
  switch (t) {
  case EU:
  case AU:
  case EBU:
  case ABU:
  case MINU:
  case MAXU:
  case EX:
  case AX:
  case EF:
  case AF:
  case EG:
  case AG:
  case SINCE:
  case UNTIL:
  case TRIGGERED:
  case RELEASES:
  case EBF:
  case EBG:
  case ABF:
  case ABG:
  case OP_NEXT:
  case OP_GLOBAL:
  case OP_FUTURE:
  case OP_PREC:
  case OP_NOTPRECNOT:
  case OP_HISTORICAL:
  case OP_ONCE:
    return true;
  default:
    return false;
  }
}

// These nodes get no record, so they are never named themselves, but depth and the temporal-free
// flag still travel through them. If next(a & b) occurs twice, a & b is counted twice and the
// result can be next of a name.
bool is_dag_pass_through(int t) { return t == COLON || t == NEXT; }

// The range of a bounded temporal operator (`G [1,2] b`, `EBF 1..2 b`) is
// part of the operator's syntax, not an expression: a name in its place
// would not read back, so it is neither counted nor replaced.
bool is_temporal_bound(int parent, Node *child) {
  return is_dag_temporal(parent) && child != nullptr && node_get_type(child) == TWODOTS;
}

struct DagStat {
  unsigned count;
  unsigned depth;
  bool temporal_free;
};

Node *new_info(NodeMgr *nm, const DagStat &s) {
  // Both nodes must be unshared, because count_node later overwrites the count in place; a shared
  // node would change the count of other records as well. A first visit at depth 3 without
  // temporal operators gives COLON(COLON(1, 3), 1).
  Node *inner = NodeMgr_new_node(nm, COLON, node_from_int(static_cast<long>(s.count)),
                                 node_from_int(static_cast<long>(s.depth)));
  return NodeMgr_new_node(nm, COLON, inner, node_from_int(s.temporal_free ? 1 : 0));
}

DagStat info_stat(Node *info) {
  DagStat s{};
  compile_dag_info_fields(info, &s.count, &s.depth, &s.temporal_free);
  return s;
}

DagStat count_node(NodeMgr *nm, Node *e, hash_ptr info) {
  if (e == nullptr)
    return {1, 0, true};
  // In (a & b) | (a & b) the first visit records a & b with count 1 and depth 1, and the second
  // only raises the count to 2. Nodes inside a repeated subexpression thus keep a lower count than
  // their real number of occurrences.
  if (auto *rec = static_cast<Node *>(assoc_find(info, e)); rec != nullptr) {
    Node *inner = node_get_left(rec);
    const unsigned count = static_cast<unsigned>(node_to_int(node_get_left(inner))) + 1;
    node_set_left(inner, node_from_int(static_cast<long>(count)));
    return info_stat(rec);
  }
  const int t = node_get_type(e);
  if (is_dag_leaf(t))
    return {1, 0, true};
  auto count_child = [&](Node *child) {
    // The fixed depth of 1 is what a range over two plain numbers would have had if it were
    // walked.
    return is_temporal_bound(t, child) ? DagStat{1, 1, true} : count_node(nm, child, info);
  };
  const DagStat l = count_child(node_get_left(e));
  const DagStat r = count_child(node_get_right(e));
  const unsigned depth = std::max(l.depth, r.depth) + 1;
  // Returning before the insert leaves temporal nodes without a record, so a repeated one is
  // walked again and its operands are counted each time. The false flag reaches every ancestor and
  // keeps it from being named.
  if (is_dag_temporal(t))
    return {1, depth, false};
  const DagStat s{1, depth, l.temporal_free && r.temporal_free};
  if (!is_dag_pass_through(t))
    assoc_insert(info, e, new_info(nm, s));
  return s;
}

struct Rewriter {
  NodeMgr *nm;
  SymbTable *st;
  hash_ptr info;
  hash_ptr defines;
  unsigned counter_threshold;
  unsigned depth_threshold;
  bool count_hits;

  // Without both tables nothing qualifies, and rewriting only rebuilds the expression. With
  // thresholds K = 4 and D = 2, a subexpression seen twice at depth 3 qualifies, one seen twice at
  // depth 1 does not, and one seen four times at depth 1 does.
  bool qualifies(Node *e) const {
    if (info == nullptr || defines == nullptr)
      return false;
    auto *rec = static_cast<Node *>(assoc_find(info, e));
    if (rec == nullptr)
      return false;
    const DagStat s = info_stat(rec);
    if (!s.temporal_free)
      return false;
    return s.count >= counter_threshold || (s.count > 1 && s.depth >= depth_threshold);
  }

  Node *rebuild(Node *e) {
    const int t = node_get_type(e);
    auto child = [&](Node *c) { return is_temporal_bound(t, c) ? c : rewrite(c); };
    return NodeMgr_find_node(nm, t, child(node_get_left(e)), child(node_get_right(e)));
  }

  Node *rewrite(Node *e) {
    if (e == nullptr)
      return nullptr;
    const int t = node_get_type(e);
    // An NFUNCTION node is not a leaf for the counting walk, so it can have a record, yet here it
    // is returned unchanged with its arguments.
    if (is_dag_leaf(t) || t == NFUNCTION)
      return e;
    if (defines != nullptr) {
      // This lookup comes before the threshold test, so a subexpression named once keeps its name
      // in later expressions that share the defines table, and its body is not rebuilt.
      if (auto *def = static_cast<Node *>(assoc_find(defines, e)); def != nullptr) {
        if (count_hits)
          ++dag_hits;
        node_set_right(def, node_from_int(node_to_int(node_get_right(def)) + 1));
        return node_get_left(node_get_left(def));
      }
    }
    if (!qualifies(e))
      return rebuild(e);
    // The body is rebuilt before the fresh name is requested, so names needed inside it are
    // created earlier. Since definitions are written in creation order, an inner definition comes
    // out before the one that uses it.
    Node *body = rebuild(e);
    Node *name = SymbTable_get_fresh_symbol(st, "__expr");
    Node *def =
        NodeMgr_new_node(nm, COLON, NodeMgr_new_node(nm, EQDEF, name, body), node_from_int(1));
    // The key is the original subexpression, not the rewritten body, because later lookups arrive
    // with the original node.
    assoc_insert(defines, e, def);
    return name;
  }
};

Node *normalize(PellumEnv *env, Node *expr) {
  return MasterNormalizer_normalize_node(PellumEnv_get<MasterNormalizer>(env, ENV_NORMALIZER),
                                         expr);
}

Node *daggify(PellumEnv *env, SymbTable *st, Node *expr, hash_ptr info, hash_ptr defines,
              bool count_hits) {
  Node *normal = normalize(env, expr);
  const unsigned k = static_cast<unsigned>(get_daggifier_counter_threshold(env));
  const unsigned d = static_cast<unsigned>(get_daggifier_depth_threshold(env));
  Rewriter rw{nodes_of(env), st, info, defines, k, d, count_hits};
  return rw.rewrite(normal);
}

// The number that follows the prefix of an introduced name (its creation
// order), for a stable writing order.
long introduced_number(Node *name) {
  Node *atom = node_get_right(name);
  const char *text = UString_get_text(node_to_ptr<UString>(node_get_left(atom)));
  const char *digits = text + std::strlen("__expr");
  return std::strtol(digits, nullptr, 10);
}

// The records (values) of a table, in the table's order.
std::vector<Node *> records_of(hash_ptr table) {
  std::vector<Node *> records;
  assoc_foreach(
      table,
      [](void *, void *value, void *arg) -> assoc_retval {
        static_cast<std::vector<Node *> *>(arg)->push_back(static_cast<Node *>(value));
        return ASSOC_CONTINUE;
      },
      &records);
  return records;
}

// The table's own order says nothing about creation, so sorting is what makes the output
// repeatable and keeps inner definitions first.
std::vector<Node *> definitions_in_order(hash_ptr defines) {
  std::vector<Node *> defs = records_of(defines);
  std::sort(defs.begin(), defs.end(), [](Node *a, Node *b) {
    return introduced_number(node_get_left(node_get_left(a))) <
           introduced_number(node_get_left(node_get_left(b)));
  });
  return defs;
}

} // namespace

void compile_dag_info_fields(Node *info, unsigned *count, unsigned *depth, bool *temporal_free) {
  Node *inner = node_get_left(info);
  *count = static_cast<unsigned>(node_to_int(node_get_left(inner)));
  *depth = static_cast<unsigned>(node_to_int(node_get_right(inner)));
  *temporal_free = node_to_int(node_get_right(info)) != 0;
}

void Compile_dag_collect_info(PellumEnv *env, Node *expr, hash_ptr dag_info) {
  count_node(nodes_of(env), normalize(env, expr), dag_info);
}

Node *Compile_dag_daggify_expr(PellumEnv *env, SymbTable *st, Node *expr, hash_ptr dag_info,
                               hash_ptr defines) {
  return daggify(env, st, expr, dag_info, defines, true);
}

// Only dag_hits is left alone here: new definitions are still added to the table and the use
// counts in its records still rise.
Node *compile_dag_daggify_expr_quiet(PellumEnv *env, SymbTable *st, Node *expr, hash_ptr dag_info,
                                     hash_ptr defines) {
  return daggify(env, st, expr, dag_info, defines, false);
}

void Compile_dag_write_introduced_defines(PellumEnv *env, std::FILE *out, hash_ptr defines) {
  compile_dag_write_introduced_defines_mapped(env, out, defines, nullptr);
}

void compile_dag_write_introduced_defines_mapped(PellumEnv *env, std::FILE *out, hash_ptr defines,
                                                 NodeAnonymizerBase *anonymizer) {
  if (defines == nullptr)
    return;
  auto *printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  bool first = true;
  // Sorting uses the names as they were introduced, before any mapping, since a mapped name need
  // not carry a number.
  for (Node *def : definitions_in_order(defines)) {
    const int uses = node_to_int(node_get_right(def));
    if (uses == 0)
      continue;
    // The heading waits for the first definition that is really written, so a table with nothing
    // to write leaves the file untouched.
    if (first)
      std::fprintf(out, "-- Symbols introduced by the dumper:\n");
    first = false;
    if (opt_verbose_level_above(env, 0)) {
      Logger_log(PellumEnv_get<Logger>(env, ENV_LOGGER), "-- occurrences: %d\n", uses + 1);
    }
    std::fprintf(out, "DEFINE ");
    Node *eqdef = node_get_left(def);
    if (anonymizer != nullptr) {
      // Name and body go through the same mapping, so references between definitions still agree.
      // A separate EQDEF node is used and the record in the table keeps its unmapped names.
      eqdef = NodeMgr_find_node(nodes_of(env), EQDEF,
                                NodeAnonymizerBase_map_expr(anonymizer, node_get_left(eqdef)),
                                NodeAnonymizerBase_map_expr(anonymizer, node_get_right(eqdef)));
    }
    MasterPrinter_node_to_file(printer, out, eqdef);
    std::fprintf(out, " ;\n\n");
  }
}

void Compile_dag_release_records(PellumEnv *env, hash_ptr dag_info, hash_ptr defines) {
  NodeMgr *nm = nodes_of(env);
  auto release = [nm](hash_ptr table) {
    if (table == nullptr)
      return;
    // The records are copied to a vector first, so nothing is freed during the walk over the
    // table. The inner node is read from the record and must be released before it. Names and
    // bodies are not freed, because rewritten expressions may still refer to them.
    for (Node *rec : records_of(table)) {
      NodeMgr_free_node(nm, node_get_left(rec)); // inner COLON or EQDEF
      NodeMgr_free_node(nm, rec);
    }
    // Clearing the table right after the frees leaves no entry that points to a released record.
    assoc_clear(table);
  };
  release(dag_info);
  release(defines);
}

// The vector holds the table's own records, not copies, so it must not be used after
// Compile_dag_release_records. A null table gives an empty vector.
std::vector<Node *> compile_dag_used_definitions(hash_ptr defines) {
  std::vector<Node *> out;
  if (defines == nullptr)
    return out;
  for (Node *def : definitions_in_order(defines)) {
    if (node_to_int(node_get_right(def)) != 0)
      out.push_back(def);
  }
  return out;
}

// A hit is the reuse of an existing definition; creating one does not count. A named subexpression
// met three times by the rewriting walk gives two hits.
int Compile_dag_get_hits() { return dag_hits; }
void Compile_dag_reset_hits() { dag_hits = 0; }

void Compile_dag_print_statistics(PellumEnv *env, hash_ptr defines) {
  auto *streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  const std::string stars(80, '*');
  StreamMgr_print_error(streams, "%s", stars.c_str());
  StreamMgr_print_error(streams, "\n DAG Statistics:\n");
  // The number of defines belongs to the given table, while the hits printed below cover all
  // tables since the last reset. The two match only if the counter was reset before this table was
  // filled.
  StreamMgr_print_error(streams, "\tNumber of introduced defines: %d\n",
                        defines != nullptr ? assoc_get_size(defines) : 0);
  StreamMgr_print_error(streams, "\tNumber of hits: %d\n", dag_hits);
  StreamMgr_print_error(streams, "%s", stars.c_str());
  StreamMgr_print_error(streams, "\n");
}
