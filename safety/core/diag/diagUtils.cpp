// The diagnosability package's shared library: twin names, dotted names,
// the activation encoding of the observables, the printer of sensor
// configurations and a few model functions.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/FormulaDependency.h"
#include "checker/core/compile/compileFlatten.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/flattening/Flattener.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/sexp/SexpFsm.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/NodeTypes.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/utils/LinkedStack.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/error_stops.h"
#include "checker/core/wff/ExprMgr.h"
#include "engines/core/simp/ModelSimplifierExpr.h"
#include "safety/core/diag/diagInt.h"

namespace {

// Expects an ATOM whose left side holds a string and checks neither. Callers make sure of it
// first, mostly through atom_name_is_valid. The text belongs to the string in the node and must
// not be freed.
const char* atom_text(const Node* atom) {
  return UString_get_text(node_to_ptr<UString>(node_get_left(atom)));
}

// The cast matters where char is signed: passing a negative value other than EOF to the character
// functions is undefined.
bool is_ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_ident_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' || c == '-';
}

// Whether a dotted-name chain (DOT nodes ending in NULL) has valid atoms and
// a twin tag only as its first component.
bool dot_chain_is_valid(const Node* node) {
  // Null marks the end of the chain, so it counts as valid here. dot_name_is_valid turns away a
  // null name before it gets this far.
  if (node == nullptr) return true;
  if (node_get_type(node) != DOT) return false;
  const Node* left = node_get_left(node);
  const Node* atom = node_get_right(node);
  if (!atom_name_is_valid(atom)) return false;
  // The first component is the innermost DOT, the one with nothing on its left. In a.twin_R the
  // outer DOT holds twin_R and has a on its left, so the name is refused; in twin_L.a the tag sits
  // innermost and passes.
  if (is_twin_tag(atom) && left != nullptr) return false;
  return dot_chain_is_valid(left);
}

}  // namespace

// ---------------------------------------------------------------------------
// Texts

char* trim(char* text) {
  while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text))) ++text;
  // Measured after the leading white space is skipped. For "  a b  " text points at the a, and end
  // then moves back over two spaces to just after the b. If nothing is left, end equals text and
  // the second loop does not run.
  char* end = text + std::strlen(text);
  while (end > text && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
  *end = '\0';
  // Points into the caller's buffer, possibly past its start, so a caller that allocated the
  // buffer must keep the original pointer for freeing it.
  return text;
}

// Cuts at the first "--" and leaves the white space in front of it: "x = 1 -- note" becomes "x = 1
// " with the trailing blank.
void diag_strip_comment(char* text) {
  char* comment = std::strstr(text, "--");
  if (comment != nullptr) *comment = '\0';
}

// The buffer must have room for DIAG_BUFFER_SIZE characters, since its real size is not passed in.
// file, line and step only tell the stop message where the text was being built.
void diag_format_or_die(char* buffer, const char* file, int line, const char* step, const char* fmt,
                        ...) {
  va_list args;
  va_start(args, fmt);
  const int n = std::vsnprintf(buffer, DIAG_BUFFER_SIZE, fmt, args);
  va_end(args);
  if (n < 0) Utils_stop_buffer_writing(file, line, step);
  // vsnprintf returns the length the whole text needs without its terminator, so a value equal to
  // the buffer size already means that the last character was cut off.
  if (n >= DIAG_BUFFER_SIZE) Utils_stop_buffer_overflow(file, line, step);
}

// ---------------------------------------------------------------------------
// Names

bool atom_name_is_valid(const Node* node) {
  // These tests also make atom_text usable below: the node is an ATOM and its string is there.
  if (node == nullptr || node_get_type(node) != ATOM || node_get_left(node) == nullptr ||
      node_get_right(node) != nullptr) {
    return false;
  }
  const char* text = atom_text(node);
  const std::size_t n = std::strlen(text);
  // Needs two characters so that a lone quote is not taken for both the opening and the closing
  // one. For an empty quoted text the search covers n - 2 = 0 characters and finds nothing, so it
  // is valid.
  if (n >= 2 && text[0] == '"' && text[n - 1] == '"') {
    return std::memchr(text + 1, '"', n - 2) == nullptr;
  }
  // Unquoted names: "_-$#" passes because only its first character has to be a letter or an
  // underscore, while "8" and "-" fail here.
  if (n == 0 || !is_ident_start(text[0])) return false;
  for (std::size_t i = 1; i < n; ++i) {
    if (!is_ident_char(text[i])) return false;
  }
  return true;
}

bool dot_name_is_valid(const Node* node) {
  // Looks through one BIT node only; a BIT or ARRAY deeper in the name makes it invalid, because
  // the chain check accepts nothing but DOT.
  if (node != nullptr && node_get_type(node) == BIT) node = node_get_left(node);
  if (node == nullptr || node_get_type(node) != DOT) return false;
  return dot_chain_is_valid(node);
}

Node* build_dot_name_from_string(PellumEnv* env, const char* text) {
  // Text that is too long gives null without a message, unlike the other failures, which print
  // one.
  if (std::strlen(text) > static_cast<std::size_t>(DIAG_BUFFER_SIZE)) return nullptr;
  NodeMgr* nodes = nodes_of(env);
  Node* name = nullptr;
  const char* piece = text;
  // Empty text never enters the loop and goes straight to the error below.
  bool valid = text[0] != '\0';
  // Takes one piece per round and nests to the left: "twin_L.a.b" becomes DOT(DOT(DOT(null,
  // twin_L), a), b), with the first component innermost, as the other name functions expect.
  while (valid) {
    const char* dot = std::strchr(piece, '.');
    const std::string part = dot == nullptr ? std::string(piece) : std::string(piece, dot);
    // Catches a leading dot, a trailing one and two in a row, as in "a..b".
    if (part.empty()) {
      valid = false;
      break;
    }
    name = NodeMgr_find_node(nodes, DOT, name, Compile_make_atom(env, part.c_str()));
    if (dot == nullptr) break;
    piece = dot + 1;
  }
  // The loop only splits the text. Bad characters and a twin tag after the first component are
  // found here, on the finished name.
  if (!valid || !dot_name_is_valid(name)) {
    StreamMgr_print_error(streams_of(env), "\nError: Built an invalid dot-name.\n");
    return nullptr;
  }
  return name;
}

bool is_twin_tag(const Node* node) {
  // Validity is checked first so that null and nodes other than atoms give false instead of
  // reaching atom_text.
  if (!atom_name_is_valid(node)) return false;
  const char* text = atom_text(node);
  return std::strcmp(text, DIAG_TWIN_L) == 0 || std::strcmp(text, DIAG_TWIN_R) == 0;
}

Node* get_twin_tag(const Node* node) {
  // Follows the left children from the last component down to the first, passing through bit and
  // array selections. The result is a node of the name itself, not a copy.
  for (const Node* n = node; n != nullptr; n = node_get_left(n)) {
    if (node_get_type(n) == ATOM) return is_twin_tag(n) ? const_cast<Node*>(n) : nullptr;
    // Any other kind of node is not part of a name, so the search ends without a tag.
    if (node_get_type(n) != DOT && node_get_type(n) != BIT && node_get_type(n) != ARRAY) return nullptr;
    if (is_twin_tag(node_get_right(n))) return node_get_right(n);
    if (is_twin_tag(node_get_left(n))) return node_get_left(n);
  }
  return nullptr;
}

namespace {

// The name without its first component (the tag), rebuilt bottom-up.
Node* drop_first_component(NodeMgr* nodes, Node* name) {
  // Removes the first component whatever it is. The caller has to know that it is a twin tag,
  // which strip_twin_tag checks beforehand.
  if (name == nullptr) return nullptr;
  const int type = node_get_type(name);
  if (type == DOT && node_get_left(name) == nullptr) return nullptr;  // the tag itself
  if (type == DOT || type == ARRAY || type == BIT) {
    Node* left = drop_first_component(nodes, node_get_left(name));
    // The left side was only the tag, so this component becomes the new first one. For twin_L.a.b
    // the a turns into DOT(null, a), and the next level up puts b on top of it.
    if (type == DOT && left == nullptr) return NodeMgr_find_node(nodes, DOT, nullptr, node_get_right(name));
    // The right side of an array or bit selection is kept as it is, so twin_L.a[3] becomes a[3].
    return NodeMgr_find_node(nodes, type, left, node_get_right(name));
  }
  return name;
}

// The name with tag put in front of its first component.
Node* add_first_component(NodeMgr* nodes, Node* name, Node* tag) {
  if (name == nullptr) return NodeMgr_find_node(nodes, DOT, nullptr, tag);
  const int type = node_get_type(name);
  // A bare atom is brought into dotted form on the way: a becomes DOT(DOT(null, tag), a).
  if (type == ATOM) return NodeMgr_find_node(nodes, DOT, NodeMgr_find_node(nodes, DOT, nullptr, tag), name);
  if (type == DOT || type == ARRAY || type == BIT) {
    Node* left = node_get_left(name);
    // The innermost DOT is the old first component. Only here is the tag inserted; the levels
    // above are rebuilt over the new left side with their own right side unchanged.
    if (type == DOT && left == nullptr) {
      return NodeMgr_find_node(nodes, DOT, NodeMgr_find_node(nodes, DOT, nullptr, tag), node_get_right(name));
    }
    return NodeMgr_find_node(nodes, type, add_first_component(nodes, left, tag), node_get_right(name));
  }
  return name;
}

}  // namespace

Node* strip_twin_tag(NodeMgr* nodes, Node* name) {
  // A name without a tag comes back as it is, so callers need not check before stripping.
  if (get_twin_tag(name) == nullptr) return name;
  // A name consisting of nothing but the tag in a DOT leaves null here, which is passed on to the
  // caller.
  Node* stripped = drop_first_component(nodes, name);
  if (stripped != nullptr && node_get_type(stripped) == ATOM) {
    return NodeMgr_find_node(nodes, DOT, nullptr, stripped);
  }
  return stripped;
}

Node* attach_twin_tag(NodeMgr* nodes, Node* name, Node* tag) {
  // With nothing to prefix, the result is the plain tag atom. The function does not look for a tag
  // that is already there, so it must be given an untagged name or the result carries two.
  if (name == nullptr) return tag;
  return add_first_component(nodes, name, tag);
}

bool names_are_twins(PellumEnv* env, Node* p, Node* q, bool loose) {
  if (p == nullptr || q == nullptr) return false;
  Node* tp = get_twin_tag(p);
  Node* tq = get_twin_tag(q);
  // The strict form wants one name from each side. The loose form skips this test, so a name also
  // matches its untagged form, and even itself.
  if (!loose) {
    if (tp == nullptr || tq == nullptr) return false;
    if (std::strcmp(atom_text(tp), atom_text(tq)) == 0) return false;
  }
  NodeMgr* nodes = nodes_of(env);
  // Stripping leaves an untagged name unchanged, so the same comparison serves both forms.
  return sym_names_are_equal(env, strip_twin_tag(nodes, p), strip_twin_tag(nodes, q));
}

Node* diag_twin_atom(PellumEnv* env, bool left) {
  return Compile_make_atom(env, left ? DIAG_TWIN_L : DIAG_TWIN_R);
}

Diag_Observable* diag_find_observable(PellumEnv* env, LinkedStack* observables, Node* symbol) {
  if (observables == nullptr || symbol == nullptr) return nullptr;
  // Observables are stored without a tag, so twin_L.sys.sensor and twin_R.sys.sensor both lead to
  // sys.sensor.
  Node* untagged = strip_twin_tag(nodes_of(env), symbol);
  for (LinkedStackIter it = LinkedStack_first(observables); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    auto* o = static_cast<Diag_Observable*>(LinkedStackIter_element(it));
    // A symbol may be the observable itself or its activation variable, with or without a tag. The
    // first match in list order wins. The returned object still belongs to the list.
    if (sym_names_are_equal(env, untagged, o->name) || sym_names_are_equal(env, untagged, o->activation_var) ||
        sym_names_are_equal(env, symbol, o->activation_var)) {
      return o;
    }
  }
  return nullptr;
}

bool symb_is_observable(PellumEnv* env, LinkedStack* observables, Node* symbol) {
  return diag_find_observable(env, observables, symbol) != nullptr;
}

int get_total_observables_cost(PellumEnv* env) {
  DiagTwinPlantParams* params = Diag_get_tp_params(env);
  // -1 means that there is no list at all; an empty list gives 0.
  if (params == nullptr || params->observables == nullptr) return -1;
  int total = 0;
  for (LinkedStackIter it = LinkedStack_first(params->observables); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    total += static_cast<Diag_Observable*>(LinkedStackIter_element(it))->cost;
  }
  return total;
}

// ---------------------------------------------------------------------------
// Activation encoding

void Diag_ActivationEncoding_fill(PellumEnv* env, DiagActivationEncoding* enc,
                                  const DiagSearchParams* /*params*/, bool with_conditions) {
  // Overwrites the list and the sequence in enc without freeing them, so an encoding that is
  // already filled must go through Diag_ActivationEncoding_deinit first.
  StreamMgr* s = streams_of(env);
  NodeMgr* nodes = nodes_of(env);
  auto* benc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  DDMgr* dd = BddEnc_get_dd_manager(benc);
  if (opt_verbose_level_above(env, 2)) {
    StreamMgr_print_output(s, "computing variable lists ");
    StreamMgr_flush_streams(s);
  }
  DiagTwinPlantParams* params = Diag_get_tp_params(env);
  enc->avars = nullptr;
  for (LinkedStackIter it = LinkedStack_first(params->observables); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    auto* o = static_cast<Diag_Observable*>(LinkedStackIter_element(it));
    // Consing in front reverses the order of the walk. The list holds the same nodes as the
    // observables, so only its cells belong to the encoding.
    enc->avars = NodeMgr_cons(nodes, o->activation_var, enc->avars);
  }
  // Starts from true, the neutral value of a conjunction, so without observables the cube stays
  // true.
  enc->avars_cube = BddHandle::one(dd);
  for (Node* l = enc->avars; l != nullptr; l = cdr(l)) {
    BddHandle var(dd, BddEnc_expr_to_bdd(benc, car(l), nullptr));
    enc->avars_cube = enc->avars_cube & BddHandle(dd, bdd_support(dd, var.get()));
  }
  BddHandle state_frozen(dd, BddEnc_get_state_frozen_vars_cube(benc));
  BddHandle inputs(dd, BddEnc_get_input_vars_cube(benc));
  BddHandle all = state_frozen & inputs;
  // What remains is every state, frozen and input variable that is not an activation variable.
  // Quantifying over this cube leaves a set that depends on the activation variables alone.
  enc->other_vars_cube = BddHandle(dd, bdd_cube_diff(dd, all.get(), enc->avars_cube.get()));
  enc->avars_set = NodeSeq_create_from_list(enc->avars);
  enc->avar_vars.clear();
  // In a cube each node has one variable and the rest of the cube on its then branch, so this walk
  // meets every variable once and ends at true. The entries therefore follow the order of the BDD
  // variables, not that of enc->avars.
  for (BddHandle cube = enc->avars_cube; !cube.is_true(); cube = BddHandle::share(dd, bdd_then(dd, cube.get())))
    enc->avar_vars.emplace_back(dd, bdd_new_var_with_index(dd, bdd_get_index(dd, cube.get())));
  enc->avar_count = static_cast<int>(enc->avar_vars.size());
  // At least one slot is kept, so that data() gives a usable array even without observables.
  enc->avar_bdds.assign(std::max<std::size_t>(1, enc->avar_vars.size()), nullptr);
  // Plain copies of the pointers held by avar_vars, in the form bdd_pick_all_terms takes. They are
  // good only as long as those handles live, so the two vectors must change together.
  for (std::size_t i = 0; i < enc->avar_vars.size(); ++i) enc->avar_bdds[i] = enc->avar_vars[i].get();
  if (opt_verbose_level_above(env, 2)) StreamMgr_print_output(s, " done\n");
  // Without the flag conditions_expr keeps its earlier value. With it the field may still become
  // null, when no condition is loaded.
  if (with_conditions) enc->conditions_expr = Diag_get_conditions_expr(env);
}

void Diag_ActivationEncoding_deinit(DDMgr* dd, DiagActivationEncoding* enc) {
  // The sequence and the list cells are freed by hand; the BDD handles are dropped by the
  // assignment at the end, so the manager must still be alive at that point.
  if (enc->avars_set != nullptr) NodeSeq_destroy(enc->avars_set);
  if (enc->avars != nullptr) {
    PellumEnv* env = DDMgr_get_environment(dd);
    NodeMgr_free_list(nodes_of(env), enc->avars);
  }
  *enc = DiagActivationEncoding();
}

int diag_show_sensor_configs(PellumEnv* env, DiagActivationEncoding* enc, bdd_ptr configs) {
  StreamMgr* s = streams_of(env);
  auto* benc = PellumEnv_get<BddEnc>(env, ENV_BDD_ENCODER);
  DDMgr* dd = BddEnc_get_dd_manager(benc);
  MasterPrinter* printer = PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER);
  // Each minterm over the avar_count activation variables is one sensor configuration, so four
  // observables give at most 16. The set must not depend on any other variable, or the number
  // would not count configurations.
  const double n = bdd_count_minterm(dd, configs, enc->avar_count);
  // Tested on the double, before the conversion to int below, which would be undefined for a value
  // out of range. This is the only case that returns 1.
  if (n > 2147483647.0) {
    StreamMgr_print_output(s, "Integer overflow in function diag_show_sensor_configs\n\n");
    return 1;
  }
  // Longer lists are summed up by their number and not printed; that is still a success.
  if (n > 256) {
    StreamMgr_print_output(s, "num. activations = %.0f\n", n);
    return 0;
  }
  const int count = static_cast<int>(n);
  if (opt_verbose_level_above(env, 1)) {
    StreamMgr_print_output(s, "\nComputing Array of Sensor Configurations (dim = %d) ... ", count);
  }
  // Sized for at least one entry, so the array is never empty even when there is nothing to pick.
  std::vector<bdd_ptr> picked(count > 0 ? count : 1, nullptr);
  if (count > 0) bdd_pick_all_terms(dd, configs, enc->avar_bdds.data(), enc->avar_count, picked.data(), count);
  std::vector<BddHandle> terms;
  // Puts each picked term in a handle, so that all of them are released on return.
  for (bdd_ptr t : picked) terms.emplace_back(dd, t);
  if (opt_verbose_level_above(env, 1)) StreamMgr_print_output(s, "done!\n");
  if (count == 0) StreamMgr_print_output(s, "\n    [no sensor configuration found]\n");
  for (int i = 0; i < count; ++i) {
    StreamMgr_print_output(s, "\n%d) -------------------------\n", i + 1);
    bool any = false;
    for (Node* l = enc->avars; l != nullptr; l = cdr(l)) {
      BddHandle var(dd, BddEnc_expr_to_bdd(benc, car(l), nullptr));
      // A picked term fixes every activation variable, so it implies exactly those that are
      // switched on.
      if (bdd_entailed(dd, terms[i].get(), var.get())) {
        // Shows the sensor's own name instead of its activation variable, and falls back to the
        // variable if no observable matches.
        Diag_Observable* o = diag_find_observable(env, Diag_get_tp_params(env)->observables, car(l));
        StreamMgr_nprint_output(s, printer, "    %N\n", o != nullptr ? o->name : car(l));
        any = true;
      }
    }
    // Every variable is false in this term: a real result that uses no sensor, unlike the case
    // above where no configuration exists.
    if (!any) StreamMgr_print_output(s, "    [empty sensor configuration]\n");
  }
  StreamMgr_print_output(s, "\n");
  return 0;
}

// ---------------------------------------------------------------------------
// Model functions

Node* Diag_get_conditions_expr(PellumEnv* env) {
  DiagConditionStore* store = Diag_get_condition_store(env);
  // Null means that there is no condition, here as well as when every stored condition gives a
  // null expression. Callers must be ready for it.
  if (store == nullptr || store->conditions == nullptr) return nullptr;
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  // The list is a stack: walk it bottom-up so the disjunction follows the
  // order of the file.
  std::vector<Node*> tles;
  for (LinkedStackIter it = LinkedStack_first(store->conditions); !LinkedStackIter_is_end(it);
       it = LinkedStackIter_next(it)) {
    // Inserting at the front undoes the stack order, so the condition pushed first ends up first.
    tles.insert(tles.begin(), Diag_Condition_get_tle(static_cast<Diag_Condition*>(LinkedStackIter_element(it))));
  }
  Node* result = nullptr;
  for (Node* tle : tles) {
    if (tle == nullptr) continue;
    // The first expression is taken as it is, so no constant is needed to start from: c1, c2, c3
    // give (c1 | c2) | c3.
    result = result == nullptr ? tle : ExprMgr_or(exprs, result, tle);
  }
  return result;
}

bool diag_expr_has_input_or_next(PellumEnv* env, Node* expr) {
  if (expr == nullptr) return false;
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  auto* deps = PellumEnv_get<FormulaDependency>(env, ENV_DEPENDENCY);
  // Defines are expanded first, so an input or a next hidden behind a define is found as well.
  Node* flat = Compile_flatten_expr_expanding_defines(st, expr, nullptr);
  Set_t found = FormulaDependency_get_dependencies(deps, st, flat, nullptr, VFT_INPUT | VFT_NEXT, true);
  // The answer is read before the set is released on the next line.
  const bool result = !Set_is_empty(found);
  Set_release(found);
  return result;
}

// bdd_enc must really point to a BddEnc, as the cast cannot check it. The count is a double
// because the number of states can exceed the integer types.
double diag_count_states(DDMgr* /*dd*/, void* bdd_enc, bdd_ptr states) {
  return BddEnc_count_states_of_bdd(static_cast<BddEnc*>(bdd_enc), states);
}

void Diag_refresh_flat_hierarchy(PellumEnv* env) {
  auto* fh = PellumEnv_get<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  // Both hashes are emptied before the assignments are processed again, so no entry from an
  // earlier state of the hierarchy is left beside the new ones.
  FlatHierarchy_clear_assign_constr_hash(fh);
  FlatHierarchy_clear_const_constr_hash(fh);
  for (Node* l = FlatHierarchy_get_assign(fh); l != nullptr; l = cdr(l)) {
    // Each element of the list is a pair, and the expression to process is its second half.
    compileFlattenProcessRecur(env, st, cdr(car(l)), nullptr, nullptr, fh);
  }
  // Must come after the loop, when all assignments have been gone through again.
  FlatHierarchy_calculate_vars_constrains(fh);
  if (opt_verbose_level_above(env, 2)) {
    StreamMgr_print_output(streams_of(env), "MainFlatHierarchy hashes and lists have been refreshed\n");
  }
}

bool diag_trace_is_critical_lasso(PellumEnv* env, Trace* trace, bool check_observations) {
  Node* h = Compile_make_atom(env, "h_obs_eq");
  Node* h_name = NodeMgr_find_node(nodes_of(env), DOT, nullptr, h);
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  // One loopback step is enough, but the walk goes on after it, because a later step may still
  // show differing observations and reject the trace.
  bool loops = false;
  for (TraceStep step = Trace_first_step(trace); step != nullptr; step = Trace_step_next(trace, step)) {
    if (check_observations) {
      // The trace may know the variable as a dotted name or as a bare atom, so both are tried. If
      // neither has a value at this step, the step is not held against the trace.
      Node* v = diag_trace_value(trace, step, h_name);
      if (v == nullptr) v = diag_trace_value(trace, step, h);
      if (v != nullptr && ExprMgr_is_false(exprs, v)) return false;
    }
    if (Trace_step_is_loopback(trace, step)) loops = true;
  }
  return loops;
}

Node* diag_make_real_constant(PellumEnv* env, double value) {
  char text[64];
  // Keeps six decimals: 2.5 becomes "2.500000", and 0.0000001 becomes "0.000000".
  std::snprintf(text, sizeof text, "%f", value);
  // The text is local, so the node gets the interned string instead. Values with equal text
  // thereby share one string.
  UString* interned = UStringMgr_find_string(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER), text);
  return NodeMgr_find_node(nodes_of(env), NUMBER_REAL, node_from_ptr(interned), nullptr);
}

Node* diag_make_delay_bound(PellumEnv* env, Node* x, Node* guard, double d) {
  auto* exprs = PellumEnv_get<ExprMgr>(env, ENV_EXPR_MANAGER);
  auto* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  // The constant follows the kind of model: a real if it has infinite-precision variables,
  // otherwise an integer. The cast cuts towards zero, so 2.7 gives the bound x < 2.
  Node* c = SymbTable_contains_infinite_precision_vars(st) ? diag_make_real_constant(env, d)
                                                            : ExprMgr_number(exprs, static_cast<int>(d));
  Node* bound = NodeMgr_find_node(nodes_of(env), LT, x, c);
  // With a guard the bound applies only where the guard holds.
  return guard == nullptr ? bound : NodeMgr_find_node(nodes_of(env), IMPLIES, guard, bound);
}

void diag_print_node_tree(PellumEnv* env, Node* node, int indent) {
  StreamMgr* s = streams_of(env);
  // Limits the depth of the recursion. Going to a right child also adds a level, so a list is cut
  // off after about 64 cells.
  if (indent > 64) {
    StreamMgr_print_output(s, "[indent > 64]\n");
    return;
  }
  for (int i = 0; i < indent; ++i) StreamMgr_print_output(s, ". ");
  if (node == nullptr) {
    StreamMgr_print_output(s, "Nil\n");
    return;
  }
  const int type = node_get_type(node);
  // Stays null for types that are not in the table, which are then printed as their number.
  const char* name = nullptr;
  switch (type) {
    case TRANS: name = "TRANS"; break;
    case INVAR: name = "INVAR"; break;
    case FAILURE: name = "FAILURE"; break;
    case CONS: name = "CONS"; break;
    case EQDEF: name = "EQDEF"; break;
    case FALSEEXP: name = "FALSE"; break;
    case TRUEEXP: name = "TRUE"; break;
    case CASE: name = "CASE"; break;
    case COLON: name = "COLON"; break;
    case IMPLIES: name = "IMPLIES"; break;
    case IFF: name = "IFF"; break;
    case OR: name = "OR"; break;
    case AND: name = "AND"; break;
    case NOT: name = "NOT"; break;
    case EQUAL: name = "EQUAL"; break;
    case LT: name = "LT"; break;
    case GT: name = "GT"; break;
    case NEXT: name = "NEXT"; break;
    case SMALLINIT: name = "SMALLINIT"; break;
    case DOT: name = "DOT"; break;
    case NUMBER: name = "NUMBER"; break;
    default: break;
  }
  // Has to return before the recursion below: the left side of an ATOM is a string, not a node.
  if (type == ATOM) {
    StreamMgr_nprint_output(s, PellumEnv_get<MasterPrinter>(env, ENV_WFF_PRINTER), "ATOM (%N)\n", node);
    return;
  }
  if (type == BIT) {
    StreamMgr_print_output(s, "BIT (%d)\n", node_to_int(node_get_right(node)));
  } else if (name != nullptr) {
    StreamMgr_print_output(s, "%s\n", name);
  } else {
    StreamMgr_print_output(s, "%d\n", type);
  }
  // These are treated as leaves, and their fields are not followed as child nodes.
  if (type == NUMBER || type == FAILURE || node_is_constant(node)) return;
  diag_print_node_tree(env, node_get_left(node), indent + 1);
  diag_print_node_tree(env, node_get_right(node), indent + 1);
}

int diag_list_length(Node* list) {
  int n = 0;
  // Counts the cells of a list that ends in null; an empty list gives 0.
  for (Node* l = list; l != nullptr; l = cdr(l)) ++n;
  return n;
}

int Diag_simplify_main_fsm(PellumEnv* env) {
  StreamMgr* s = streams_of(env);
  StreamMgr_print_output(s, "Simplifying main FSM ... \n");
  auto* old_fsm = PellumEnv_get<SexpFsm>(env, ENV_SEXP_FSM);
  // One model-simplification step; the removed variables stay variables of
  // the model's symbol table, constrained by the facts that define them.
  SexpFsm* fsm = ModelSimplifier_simplify_sexp_fsm_over_source(old_fsm);
  // Clears the slot before the simplified machine takes it. The old machine is still needed for
  // the comparison below and is only destroyed at the end.
  PellumEnv_remove_value(env, ENV_SEXP_FSM);
  PellumEnv_set_value(env, ENV_SEXP_FSM, static_cast<void*>(fsm));
  if (opt_verbose_level_above(env, 2)) {
    StreamMgr_print_output(s, "simplified items:\n");
    bool any = false;
    auto report = [&](Node* a, Node* b, const char* what) {
      // Compares addresses, not formulas: a part that comes back as the same node counts as
      // unchanged.
      if (a != b) {
        StreamMgr_print_output(s, "  %s changed\n", what);
        any = true;
      }
    };
    report(SexpFsm_get_init(old_fsm), SexpFsm_get_init(fsm), "init");
    report(SexpFsm_get_invar(old_fsm), SexpFsm_get_invar(fsm), "invar");
    report(SexpFsm_get_trans(old_fsm), SexpFsm_get_trans(fsm), "trans");
    report(SexpFsm_get_justice(old_fsm), SexpFsm_get_justice(fsm), "justice");
    report(SexpFsm_get_compassion(old_fsm), SexpFsm_get_compassion(fsm), "compassion");
    // Only the number of variables is compared, so a different set of the same size is not
    // reported.
    if (Set_get_size(SexpFsm_get_vars(old_fsm)) != Set_get_size(SexpFsm_get_vars(fsm))) {
      StreamMgr_print_output(s, "  number of variables changed\n");
      any = true;
    }
    if (!any) StreamMgr_print_output(s, "  [none]\n");
  }
  // Comes last because the report still reads the expressions and the variables of the old
  // machine.
  SexpFsm_destroy(old_fsm);
  StreamMgr_print_output(s, "Simplifying main FSM ... done.\n");
  return 0;
}

Node* diag_trace_value(Trace* trace, TraceStep step, Node* symbol) {
  // The language is checked before the value is asked for. A null result therefore covers a symbol
  // the trace does not know, and diag_trace_is_critical_lasso takes it as no information rather
  // than as false.
  if (!Trace_symbol_in_language(trace, symbol)) return nullptr;
  return Trace_step_get_value(trace, step, symbol);
}
