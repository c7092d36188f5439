// The SERE test bench: reading tests and patterns, the two constructions,
// their comparison and the construction report.
#include "engines/core/automata/serebench/AutomataTestRun.h"

#include <sys/time.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/automata/Automaton.h"
#include "engines/core/automata/serebench/AutomataSereTest.h"
#include "engines/core/sugar/PslPrint.h"
#include "engines/core/sugar/PslSere.h"
#include "engines/core/sugar/SugarAutomaton.h"
#include "engines/core/sugar/SugarPellum.h"

namespace {

// Turns test SEREs into automata along two independent routes, one through Automaton and one
// through SugarAutomaton, and reports times, sizes and whether the results agree. Tests are read
// over labels, the labels are replaced by SEREs from a pattern file, and the resulting tree list
// is walked with one output line per test. To be compared by language, a sugar automaton is first
// flattened to single-target transitions and then converted to an Automaton. Builders return
// automata that the caller must destroy. User errors leave through ErrorMgr_exit, which an
// enclosing ErrorMgr_catch can intercept.
[[noreturn]] void user_error(PellumEnv* env) { ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1); }

// Wall-clock time in seconds with microsecond resolution. Callers use differences of two readings,
// so the reported times include whatever else the machine was doing.
double now() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
}

// Replaces the label atoms of a test by their bound SEREs and rebuilds the nodes above them
// through the node manager. With ~a~ bound to s, braces(~a~) becomes braces(s). The bound SERE is
// inserted as it stands and not walked, so atoms inside it are not taken for labels.
Node* instantiate(PellumEnv* env, Node* n, const std::unordered_map<Node*, Node*>& patterns) {
  if (n == nullptr) return nullptr;
  const int t = node_get_type(n);
  if (t == ATOM) {
    auto it = patterns.find(n);
    if (it == patterns.end()) {
      StreamMgr_print_error(streams_of(env), "No association found for pattern!\n");
      user_error(env);
    }
    return it->second;
  }
  // Counts keep their leaves.
  if (t == NUMBER || t == PSL_INF) return n;
  return NodeMgr_find_node(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), t, instantiate(env, car(n), patterns),
                           instantiate(env, cdr(n), patterns));
}

// Removes any depth of enclosing braces, so braces(braces(x)) gives x. Null passes through.
Node* strip_braces(Node* n) {
  while (n != nullptr && node_get_type(n) == PSL_SERE) n = car(n);
  return n;
}

// Takes over the automaton: it is either handed back or destroyed after a smaller one was made
// from it. Callers must go on with the returned pointer and forget the argument.
Automaton* minimized(AutomataOptions* options, Automaton* a) {
  if (!options->minimize_during_construction) return a;
  Automaton* m = Automaton_minimize(options, a);
  Automaton_destroy(a);
  return m;
}

// Builds both operands, combines them and destroys them. The operation passed in must therefore
// return a new automaton and leave its operands to this function.
template <class Op> Automaton* both(AutomataOptions* o, Node* l, Node* r, Op op) {
  Automaton* a = automata_test_run_create_aut_from_sere(o, l);
  Automaton* b = automata_test_run_create_aut_from_sere(o, r);
  Automaton* x = op(o, a, b);
  Automaton_destroy(a);
  Automaton_destroy(b);
  return x;
}

[[noreturn]] void unknown_operator(AutomataOptions* options, int type) {
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(options->environment(), ENV_ERROR_MANAGER), "%s: %d ",
                          "Unknown operator in sere", type);
}

// A loop on a nameless literal. Such a literal is read as true by the conversion below, so the
// loop stands for any word, the empty one included.
SugarAutomaton* true_star() { return SugarAutomaton_literal_loop(nullptr, 0); }

// Leaves the conjunction in a, makes a nondeterministic automaton from it and destroys a, so the
// caller must not use a afterwards. Flattening at once keeps transitions with several joint
// targets out of the operations built on top, and out of the conversion to Automaton, which
// accepts one target per transition.
SugarAutomaton* flattened_and(SugarAutomaton* a, SugarAutomaton* b) {
  SugarAutomaton_and(a, b);
  SugarAutomaton* n = SugarAutomaton_to_nondeterministic(a);
  SugarAutomaton_destroy(a);
  return n;
}

// Builds the sugar automaton bottom-up by node type and hands it to the caller. Cases that break
// without a result reach the propositional test at the end, which is the last chance before the
// internal error.
SugarAutomaton* sugar_rec(PellumEnv* env, Node* n) {
  const int t = node_get_type(n);
  switch (t) {
    case NOT: {
      SugarAutomaton* c = sugar_rec(env, car(n));
      SugarAutomaton* r = SugarAutomaton_complement(c);
      SugarAutomaton_destroy(c);
      return r;
    }
    case PSL_SERE:
      // SugarPellumAutomatonSere gets a braces node in each call of this function. A propositional
      // body already has its braces here; the other two calls wrap the expression first.
      if (psl_node_is_propositional(car(n))) return SugarPellumAutomatonSere(env, n);
      return sugar_rec(env, car(n));
    case PSL_SERECONCAT:
    case PSL_SEREFUSION: {
      SugarAutomaton* l = sugar_rec(env, car(n));
      // The last argument is the overlap in letters. "a;b" needs two letters, a and then b, while
      // the fusion "a:b" matches a single letter on which both hold.
      return SugarAutomaton_concat(l, sugar_rec(env, cdr(n)), t == PSL_SERECONCAT ? 0 : 1);
    }
    case PSL_SERECOMPOUND: {
      Node* inner = car(n);
      const int op = node_get_type(inner);
      if (op == PSL_AMPERSANDAMPERSAND) return flattened_and(sugar_rec(env, car(inner)), sugar_rec(env, cdr(inner)));
      if (op == OR) {
        SugarAutomaton* l = sugar_rec(env, car(inner));
        SugarAutomaton_or(l, sugar_rec(env, cdr(inner)));
        return l;
      }
      if (op == AND) {
        // "&" lets the operands differ in length, so the shorter one is padded with arbitrary
        // letters: (l;true[*]) && r, or l && (r;true[*]). With l matching 2 letters and r matching
        // 5, the first half accepts by padding l with 3. The operands are built anew for the
        // second half because flattened_and destroys the automaton it gets first.
        SugarAutomaton* left = flattened_and(SugarAutomaton_concat(sugar_rec(env, car(inner)), true_star(), 0),
                                             sugar_rec(env, cdr(inner)));
        SugarAutomaton* right = flattened_and(sugar_rec(env, car(inner)),
                                              SugarAutomaton_concat(sugar_rec(env, cdr(inner)), true_star(), 0));
        SugarAutomaton_or(left, right);
        return left;
      }
      break;
    }
    case PSL_SEREREPEATED: {
      if (cdr(n) != nullptr) {
        Node* expanded = psl_sere_expand_counted_repetitions(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), n);
        // An expansion that is unchanged or still a counted repetition would lead the recursion
        // back to this same case without end, so it is reported as a user error.
        if (expanded == n || (node_get_type(expanded) == PSL_SEREREPEATED && cdr(expanded) != nullptr)) {
          StreamMgr_print_error(streams_of(env), "This counted repetition has no automaton.\n");
          user_error(env);
        }
        return sugar_rec(env, expanded);
      }
      const int op = node_get_type(car(n));
      Node* operand = car(car(n));
      if (op != PSL_LBSPLAT && op != PSL_LBPLUSRB) break;
      SugarAutomaton* a = nullptr;
      if (operand == nullptr) {
        // Without an operand the repetition is over true. For "[*]" the loop already is the
        // finished star, which is why the star step below is skipped; for "[+]" a single true step
        // is made and the plus below repeats it.
        a = op == PSL_LBSPLAT ? true_star() : SugarAutomaton_literal(nullptr, 0, 0);
      } else if (psl_node_is_propositional(strip_braces(operand))) {
        // Reduces any nesting of braces to exactly one pair, so "{{p}}[*]" is built from the same
        // automaton as "{p}[*]".
        a = SugarPellumAutomatonSere(env, psl_new_sere_braces(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR),
                                                              strip_braces(operand)));
      } else {
        a = sugar_rec(env, operand);
      }
      if (op == PSL_LBSPLAT) {
        if (operand != nullptr) SugarAutomaton_star(a);
      } else {
        SugarAutomaton_plus(a);
      }
      return a;
    }
    default: break;
  }
  if (psl_node_is_propositional(n)) return SugarPellumAutomatonSere(env, psl_new_sere_braces(PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR), n));
  ErrorMgr_internal_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), "%s: %d ", "Unknown operator in sere", t);
}

}  // namespace

// Returns the next non-empty line without its newline, as a string from strdup that the caller
// must free. The text "a\n\nb" gives "a", then "b", then null: blank lines are skipped and a last
// line without a newline still counts. A line holding just spaces is not blank.
char* automata_test_run_read_line(std::FILE* stream) {
  std::string line;
  for (;;) {
    line.clear();
    // An int, not a char, so that EOF stays distinct from each byte value.
    int c;
    while ((c = std::fgetc(stream)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    if (c == EOF && line.empty()) return nullptr;
    if (!line.empty()) break;
  }
  return strdup(line.c_str());
}

Node* automata_test_run_parse_sere_line(PellumEnv* env, const char* text) {
  // The SERE is parsed as the left side of a suffix implication and then taken out again: "{p;q}"
  // is parsed as "{p;q} |-> {TRUE}". An error message therefore shows the line with this suffix.
  const std::string built = std::string(text) + " |-> {TRUE}";
  Node* p = Sugar_parse_psl_string(env, built.c_str());
  if (p == nullptr || car(p) == nullptr) {
    StreamMgr_print_error(streams_of(env), "Parsing error of SERE input file on line: %s\n", built.c_str());
    user_error(env);
  }
  // The outer car leads from the root of the parse to the implication, and the inner one picks its
  // left side. A change to the text built above has to keep this shape.
  return car(car(p));
}

Node* automata_test_run_read_tests(PellumEnv* env, std::FILE* test_file, std::FILE* pattern_file, bool rewrite) {
  Node* tests = automata_sere_test_parse_file(env, test_file);
  if (tests == nullptr) {
    StreamMgr_print_error(streams_of(env), "Parsing error of SERE test file.");
    user_error(env);
  }
  std::unordered_map<Node*, Node*> patterns;
  auto* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  auto* strings = PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER);
  for (CString line(automata_test_run_read_line(pattern_file)); line != nullptr;
       line.reset(automata_test_run_read_line(pattern_file))) {
    // The first semicolon divides the line, so later ones belong to the SERE: "~a~;{p;q}" binds
    // ~a~ to {p;q}. The name is taken literally, tildes included and without trimming, so a space
    // before the semicolon would make it a different label.
    const char* semi = std::strchr(line.get(), ';');
    if (semi == nullptr) {
      StreamMgr_print_error(streams_of(env), "Pattern not found in %s!\n", line.get());
      user_error(env);
    }
    const std::string name(line.get(), semi - line.get());
    Node* sere = nullptr;
    ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
    if (!ErrorMgr_catch(errmgr, [&] { sere = automata_test_run_parse_sere_line(env, semi + 1); })) user_error(env);
    // Built the same way as the label atoms of the test parser. Interned strings and hash-consed
    // nodes then give the same address, which is what the map is keyed by.
    Node* key = NodeMgr_find_node(nodes, ATOM, reinterpret_cast<Node*>(UStringMgr_find_string(strings, name.c_str())),
                                  nullptr);
    // When a label is bound twice, the later line replaces the earlier one.
    patterns[key] = sere;
  }
  Node* tree = instantiate(env, tests, patterns);
  return rewrite ? PSL_sere_rewrite(env, tree) : tree;
}

// Composes the automaton from those of the subexpressions, in contrast to Automaton_from_sere,
// which gets the tree as a whole. Each level passes through minimized() on return, so with that
// option on, the operands are already reduced before they are combined. The caller owns the
// result.
Automaton* automata_test_run_create_aut_from_sere(AutomataOptions* options, Node* n) {
  const int t = node_get_type(n);
  Automaton* r = nullptr;
  switch (t) {
    case NOT: {
      Automaton* a = automata_test_run_create_aut_from_sere(options, car(n));
      r = Automaton_complement(options, a);
      Automaton_destroy(a);
      break;
    }
    case PSL_SERE:
      // A propositional body goes to Automaton_from_sere together with its braces; otherwise the
      // braces merely group and are dropped.
      r = psl_node_is_propositional(car(n)) ? Automaton_from_sere(options, n)
                                            : automata_test_run_create_aut_from_sere(options, car(n));
      break;
    case PSL_SERECONCAT: r = both(options, car(n), cdr(n), Automaton_concatenation); break;
    case PSL_SEREFUSION: r = both(options, car(n), cdr(n), Automaton_fusion); break;
    case PSL_SERECOMPOUND: {
      Node* inner = car(n);
      switch (node_get_type(inner)) {
        // "&" and "&&" need different operations: "&&" requires both operands to match the same
        // letters, while "&" lets one of them end earlier.
        case AND: r = both(options, car(inner), cdr(inner), Automaton_and); break;
        case PSL_AMPERSANDAMPERSAND: r = both(options, car(inner), cdr(inner), Automaton_intersection); break;
        case OR: r = both(options, car(inner), cdr(inner), Automaton_union); break;
        default: unknown_operator(options, PSL_SERECOMPOUND);
      }
      break;
    }
    case PSL_SEREREPEATED: {
      const int op = node_get_type(car(n));
      if (cdr(n) != nullptr || (op != PSL_LBSPLAT && op != PSL_LBPLUSRB)) {
        r = Automaton_from_sere(options, n);  // counted repetitions are unrolled there
        break;
      }
      Node* operand = car(car(n));
      // A repetition without operand repeats one step labelled true, so "[*]" accepts words of any
      // length and "[+]" those of at least one letter.
      Automaton* a = operand == nullptr
                         ? Automaton_create_label_step(options, ExprMgr_true(PellumEnv_get<ExprMgr>(
                                                                    options->environment(), ENV_EXPR_MANAGER)))
                         : automata_test_run_create_aut_from_sere(options, operand);
      r = op == PSL_LBSPLAT ? Automaton_star(options, a) : Automaton_plus(options, a);
      Automaton_destroy(a);
      break;
    }
    default:
      // Reached by expressions without braces, such as operands whose braces the walk has already
      // removed.
      if (psl_node_is_propositional(n)) {
        r = Automaton_from_sere(options, n);
        break;
      }
      unknown_operator(options, t);
  }
  return minimized(options, r);
}

SugarAutomaton* automata_sere_test_sugar_from_sere(PellumEnv* env, Node* sere, bool minimize) {
  SugarAutomaton* a = sugar_rec(env, sere);
  // The conversion makes a new automaton and the composed one is released. Simplification then
  // works in place, so the pointer returned is the same with and without minimize.
  SugarAutomaton* n = SugarAutomaton_to_nondeterministic(a);
  SugarAutomaton_destroy(a);
  if (minimize) SugarAutomaton_simplify(n);
  return n;
}

// Searches depth-first for an accepting state that can be reached and returns 0 at the first one
// found, 1 when the search runs dry. Targets of one transition are followed independently of each
// other, which is right when each transition has a single target; pass an automaton that went
// through SugarAutomaton_to_nondeterministic.
int automata_sere_test_sugar_is_empty(const SugarAutomaton* s) {
  auto accepting = [&](const SugarState* q) { return SugarAutomaton_is_accepting(s, q); };
  std::vector<const SugarState*> stack;
  std::unordered_map<const SugarState*, bool> visited;
  for (const SugarStates& group : s->initial) {
    for (const SugarState* q : group) {
      // An accepting initial state means that the empty word is accepted, so no transition has to
      // be followed.
      if (accepting(q)) return 0;
      stack.push_back(q);
    }
  }
  while (!stack.empty()) {
    const SugarState* q = stack.back();
    stack.pop_back();
    // States are marked when taken off the stack, not when pushed, so one may be waiting there
    // several times. This test keeps cycles from running forever.
    if (visited[q]) continue;
    visited[q] = true;
    for (const SugarTransition* t : q->outgoing) {
      for (const SugarState* d : t->targets) {
        if (accepting(d)) return 0;
        if (!visited[d]) stack.push_back(d);
      }
    }
  }
  return 1;
}

int automata_sere_test_sugar_num_states(const SugarAutomaton* s) { return static_cast<int>(s->states.size()); }
int automata_sere_test_sugar_num_transitions(const SugarAutomaton* s) {
  return static_cast<int>(s->transitions.size());
}

// Maps sugar states to locations and gives the result one extra initial location that stands for
// all initial states together. An initial state that can be re-entered also gets a location of its
// own. For an initial state q with a self-loop on a, the result has init -a-> q and q -a-> q.
// Leading the loop back to init would let a word continue from a different initial state.
Automaton* automata_sere_test_sugar_to_automaton(AutomataOptions* options, const SugarAutomaton* s) {
  PellumEnv* env = options->environment();
  ErrorMgr* errmgr = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  Automaton* a = Automaton_new_from_options(options);
  AutomataLoc* init = Automaton_get_initial_location(a);
  std::unordered_map<const SugarState*, AutomataLoc*> locs;
  // Creates the location at first request and returns the same one afterwards, so states may be
  // met in any order, as source, target or accepting state.
  auto loc_of = [&](const SugarState* q) {
    auto it = locs.find(q);
    if (it != locs.end()) return it->second;
    AutomataLoc* l = a->new_location_from_options(options);
    a->add_location(l);
    locs.emplace(q, l);
    return l;
  };
  auto label_of = [&](const SugarLabel& label) {
    // Starting from true makes a label without literals hold for any letter. For the literals p
    // and negated q the result is true & p & !q.
    Node* e = ExprMgr_true(exprs);
    for (const SugarLiteral& lit : label) {
      Node* x = nullptr;
      if (lit.name == nullptr || lit.name[0] == '\0') {
        x = ExprMgr_true(exprs);
      } else {
        Node* tree = nullptr;
        if (Parser_read_simple_expr_from_string(env, lit.name, &tree) != 0 || tree == nullptr ||
            node_get_type(tree) != SIMPWFF) {
          StreamMgr_print_error(streams_of(env), "Parsing error: label %s must be \"simple expressions\".\n", lit.name);
          // The half-built automaton is destroyed before the error leaves, because the exit may be
          // caught by ErrorMgr_catch further up and the program's cleanup there has no pointer to
          // it.
          Automaton_destroy(a);
          user_error(env);
        }
        // Takes the expression out of the wrapper of a simple expression and, if there is one, out
        // of its context node, leaving the bare formula for the conjunction.
        x = car(tree);
        if (node_get_type(x) == CONTEXT) x = cdr(x);
      }
      e = ExprMgr_and(exprs, e, lit.negated ? ExprMgr_not(exprs, x) : x);
    }
    return e;
  };
  auto add = [&](AutomataLoc* from, AutomataLoc* to, const SugarLabel& label) {
    AutomataLabel* l = automata_create_label_from_expr(a->label_type, options->bdd_enc, label_of(label));
    // A contradictory label such as p & !p can never be taken, so its transition is left out and
    // the label destroyed here. A satisfiable label is passed on to the location.
    if (l->is_sat()) {
      AutomataLoc_add_transition(from, to, l, errmgr);
    } else {
      AutomataLabel_destroy(l);
    }
  };
  auto one_target = [&](const SugarStates& targets) {
    // A target set is a conjunction: all its members would have to accept the rest of the word.
    // One location cannot express that, so any size other than one is refused, zero included. The
    // same check serves initial groups and transitions.
    if (targets.size() != 1) {
      StreamMgr_print_error(streams_of(env),
                            "Found two initial location in AND. The automaton is not an NFA, so it cannot be converted!\n");
      Automaton_destroy(a);
      user_error(env);
    }
    return targets.front();
  };
  for (const SugarStates& group : s->initial) {
    const SugarState* q = one_target(group);
    // The merged initial location becomes final as soon as one initial state accepts, since the
    // empty word is then in the language.
    if (SugarAutomaton_is_accepting(s, q)) Automaton_set_location_final(a, init, true);
    for (const SugarTransition* t : q->outgoing) add(init, loc_of(one_target(t->targets)), t->label);
  }
  for (const SugarState* q : s->accepting) Automaton_set_location_final(a, loc_of(q), true);
  // Covers the transitions leaving initial states once more, this time from their own locations.
  // The copies on init serve just the first letter of a word.
  for (const SugarTransition* t : s->transitions) add(loc_of(t->source), loc_of(one_target(t->targets)), t->label);
  Automaton* r = Automaton_copy(options, a);
  Automaton_destroy(a);
  return r;
}

// Returns the number of failed tests. In a comma list car holds the rest, and it is visited first,
// so the output lines come in reverse of the order in the test file. An empty tree counts as no
// failure and writes nothing.
int automata_test_run_check_recursive(Node* tree, std::FILE* out, AutomataOptions* options, int type) {
  if (tree == nullptr) return 0;
  if (node_get_type(tree) == COMMA) {
    const int l = automata_test_run_check_recursive(car(tree), out, options, type);
    return l + automata_test_run_check_recursive(cdr(tree), out, options, type);
  }
  PellumEnv* env = options->environment();
  switch (type) {
    // Writes construction time, emptiness check time, the empty flag, locations and transitions.
    // With one construction there is nothing to compare, so the test cannot fail. The sugar case
    // below writes the same columns, which makes the two outputs comparable line by line.
    case AUTOMATA_TEST_AUT_EMPTY: {
      double t0 = now();
      Automaton* a = Automaton_from_sere(options, tree);
      const double tc = now() - t0;
      t0 = now();
      const int empty = Automaton_is_empty(options, a);
      const double tk = now() - t0;
      std::fprintf(out, "%lf\t%lf\t%d", tc, tk, empty);
      std::fprintf(out, "\t%d\t%ld\n", AbstractAutomaton_get_num_locations(a),
                   static_cast<long>(AbstractAutomaton_get_num_transitions(a)));
      Automaton_destroy(a);
      return 0;
    }
    case AUTOMATA_TEST_SUGAR_EMPTY: {
      double t0 = now();
      SugarAutomaton* s = automata_sere_test_sugar_from_sere(env, tree, options->minimize_during_construction);
      const double tc = now() - t0;
      t0 = now();
      const int empty = automata_sere_test_sugar_is_empty(s);
      const double tk = now() - t0;
      std::fprintf(out, "%lf\t%lf\t%d", tc, tk, empty);
      std::fprintf(out, "\t%d\t%ld\n", automata_sere_test_sugar_num_states(s),
                   static_cast<long>(automata_sere_test_sugar_num_transitions(s)));
      SugarAutomaton_destroy(s);
      return 0;
    }
    // Builds the test both ways and compares just the two emptiness answers, so two different
    // languages that are both non-empty still pass. The line holds construction time, check time
    // and answer of the first route, the same for sugar, and 1 if the answers match.
    case AUTOMATA_TEST_CROSS_EMPTY: {
      double t0 = now();
      Automaton* a = Automaton_from_sere(options, tree);
      const double tc1 = now() - t0;
      t0 = now();
      const int e1 = Automaton_is_empty(options, a);
      const double tk1 = now() - t0;
      Automaton_destroy(a);
      t0 = now();
      SugarAutomaton* s = automata_sere_test_sugar_from_sere(env, tree, options->minimize_during_construction);
      const double tc2 = now() - t0;
      // The conversion lies outside both timed spans, so neither sugar figure includes it. The
      // second check runs on the converted automaton with the same function as the first, not with
      // the sugar search.
      Automaton* b = automata_sere_test_sugar_to_automaton(options, s);
      SugarAutomaton_destroy(s);
      t0 = now();
      const int e2 = Automaton_is_empty(options, b);
      const double tk2 = now() - t0;
      Automaton_destroy(b);
      std::fprintf(out, "%lf\t%lf\t%d\t%lf\t%lf\t%d\t%d\n", tc1, tk1, e1, tc2, tk2, e2, e1 == e2 ? 1 : 0);
      return e1 == e2 ? 0 : 1;
    }
    // Tests language equality as two inclusions: R lies within O exactly when R and the complement
    // of O share no word, and likewise the other way round. If O accepts a word that R rejects
    // while R adds none, f is 1, g is 0 and the test fails.
    case AUTOMATA_TEST_CROSS_TEST: {
      double t0 = now();
      SugarAutomaton* s = automata_sere_test_sugar_from_sere(env, tree, options->minimize_during_construction);
      const double tcs = now() - t0;
      Automaton* o = automata_sere_test_sugar_to_automaton(options, s);
      SugarAutomaton_destroy(s);
      t0 = now();
      Automaton* r = automata_test_run_create_aut_from_sere(options, tree);
      const double tcr = now() - t0;
      t0 = now();
      Automaton* not_o = Automaton_complement(options, o);
      const double tno = now() - t0;
      t0 = now();
      Automaton* not_r = Automaton_complement(options, r);
      const double tnr = now() - t0;
      Automaton* r_not_o = Automaton_intersection(options, r, not_o);
      Automaton* o_not_r = Automaton_intersection(options, o, not_r);
      const int f = Automaton_is_empty(options, r_not_o);  // R within O
      const int g = Automaton_is_empty(options, o_not_r);  // O within R
      for (Automaton* x : {o, r, not_o, not_r, r_not_o, o_not_r}) Automaton_destroy(x);
      // The constructions agree only when both inclusions hold.
      const bool agree = f != 0 && g != 0;
      // The times of R and the result for R within O come first, then the times of O with the
      // opposite inclusion, and last the verdict. Each pair is construction time, then complement
      // time.
      std::fprintf(out, "%lf\t%lf\t%d\t%lf\t%lf\t%d\t%d\n", tcr, tnr, f, tcs, tno, g, agree ? 1 : 0);
      return agree ? 0 : 1;
    }
    default: break;
  }
  Utils_stop_invalid_code("AutomataTestRun", __LINE__, "automata_test_run_check_recursive");
}

int automata_test_run_performs_test(std::FILE* test_file, std::FILE* pattern_file, std::FILE* out, bool rewrite,
                                    AutomataOptions* options, int test_type) {
  Node* tree = automata_test_run_read_tests(options->environment(), test_file, pattern_file, rewrite);
  if (tree == nullptr) return 1;
  // The count of failed tests is reduced to 0 or 1 below, so the result says whether something
  // disagreed but not how often. The output is flushed before returning, and the options stay with
  // the caller.
  const int failures = automata_test_run_check_recursive(tree, out, options, test_type);
  std::fflush(out);
  return failures != 0 ? 1 : 0;
}

// Shows one SERE as built directly, as a sugar automaton and as that sugar automaton converted
// back, with sizes for each. The graphs go to the given stream, the figures to the output stream
// and the emptiness answers to the error stream.
void automata_test_run_print_automaton(PellumEnv* env, const char* sere_text, bool minimize, std::FILE* stream) {
  StreamMgr* streams = streams_of(env);
  AutomataOptions* options = AutomataOptions_create(env);
  options->minimize_during_construction = minimize;
  // Declared outside the guarded block so that automata finished before an error can still be
  // released after it.
  Automaton* a = nullptr;
  Automaton* b = nullptr;
  SugarAutomaton* s = nullptr;
  const bool ok = ErrorMgr_catch(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    Node* sere = automata_test_run_parse_sere_line(env, sere_text);
    // Taken after parsing, so the printed time covers the construction alone.
    const double t0 = now();
    a = Automaton_from_sere(options, sere);
    const double tc = now() - t0;
    Automaton_print_dot(a, env, stream);
    StreamMgr_print_output(streams, "Construction time: %f\n", tc);
    StreamMgr_print_output(streams, "Duplicated trans: %d\n", AbstractAutomaton_count_repeated_destinations(a));
    StreamMgr_print_output(streams, "Tot locations: %d\n", AbstractAutomaton_get_num_locations(a));
    StreamMgr_print_output(streams, "Tot trans: %ld\n", static_cast<long>(AbstractAutomaton_get_num_transitions(a)));
    StreamMgr_print_error(streams, "Empty: %d\n", Automaton_is_empty(options, a) ? 1 : 0);
    StreamMgr_print_output(streams, "Creating sugar\n");
    s = automata_sere_test_sugar_from_sere(env, sere, minimize);
    StreamMgr_print_output(streams, "Tot locations: %d\n", automata_sere_test_sugar_num_states(s));
    StreamMgr_print_output(streams, "Tot trans: %d\n", automata_sere_test_sugar_num_transitions(s));
    StreamMgr_print_error(streams, "Empty: %d\n", automata_sere_test_sugar_is_empty(s));
    StreamMgr_print_output(streams, "Transforming sugar\n");
    b = automata_sere_test_sugar_to_automaton(options, s);
    Automaton_print_dot(b, env, stream);
    StreamMgr_print_output(streams, "Duplicated trans: %d\n", AbstractAutomaton_count_repeated_destinations(b));
    StreamMgr_print_output(streams, "Tot locations: %d\n", AbstractAutomaton_get_num_locations(b));
    StreamMgr_print_output(streams, "Tot trans: %ld\n", static_cast<long>(AbstractAutomaton_get_num_transitions(b)));
    StreamMgr_print_error(streams, "Empty: %d\n", Automaton_is_empty(options, b) ? 1 : 0);
  });
  Automaton_destroy(a);
  Automaton_destroy(b);
  if (s != nullptr) SugarAutomaton_destroy(s);
  AutomataOptions_destroy(options);
  // The caught error is raised again only here, once the automata and options have been released;
  // leaving earlier would skip that cleanup.
  if (!ok) ErrorMgr_exit(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER), 1);
}
