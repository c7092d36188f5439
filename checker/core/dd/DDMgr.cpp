// The DD manager record, its life cycle, the leaf callbacks, the constants,
// node access, variables, reference counting and lists of diagrams.
//
// The package is created with no variables, 64 unique slots per level and
// 32768 cache slots: the table grows while its hit rate pays for it, and
// ten megabytes of entries from the start, written once and then hit at
// random, made the small checks a few percent slower.  Its four
// distinguished leaves are the NUMBER 0, NUMBER 1, FALSE and TRUE
// expression nodes (hash-consed, so they are the very nodes the expression
// manager hands out), and the environment is the user data of the
// callbacks.
#include "checker/core/dd/DDMgr.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/cmd/cmd.h"
#include "checker/core/dd/DdInt.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/node/printers/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"

// ---------------------------------------------------------------------------
// Shared helpers

namespace ddint {

PellumEnv* env_of(DDMgr* dd) {
  assert(dd != nullptr && "DD manager: the manager is null");
  return dd->environment();
}

// These four look the service up in the environment on each call and keep no copy, so a service
// replaced in the environment is seen by the next call.
ErrorMgr* errmgr(DDMgr* dd) { return PellumEnv_get<ErrorMgr>(env_of(dd), ENV_ERROR_MANAGER); }
StreamMgr* streams(DDMgr* dd) { return PellumEnv_get<StreamMgr>(env_of(dd), ENV_STREAM_MANAGER); }
OptsHandler* opts(DDMgr* dd) { return PellumEnv_get<OptsHandler>(env_of(dd), ENV_OPTS_HANDLER); }
Logger* logger(DDMgr* dd) { return PellumEnv_get<Logger>(env_of(dd), ENV_LOGGER); }

// The package's messages go to the environment's streams as they are when
// one is printed (the package asks: see stream_cb).
dd::Manager& pkg(DDMgr* dd) {
  // A record whose package was given back by DDMgr_deinit also stops here, since its pointer is
  // null from then on.
  assert(dd != nullptr && dd->package() != nullptr && "DD manager: no package manager");
  return *dd->package();
}

// The text goes through "%s" so that a percent sign in it is printed and not read as a format. The
// report unwinds to the innermost catch point, which is why callers write no return after a call
// to fail.
void fail(DDMgr* dd, const char* text) { ErrorMgr_report_error(errmgr(dd), "%s", text); }

// Passes a package result through unchanged, or reports text when it is null. It takes no
// reference: the one the caller receives is the one the package call gave. Wrappers such as
// bdd_new_var_with_index end with it, so they hand back a usable diagram or do not return.
dd::Ref check(DDMgr* dd, dd::Ref r, const char* text) {
  if (r == nullptr) fail(dd, text);
  return r;
}

}  // namespace ddint

using namespace ddint;

namespace {

// The package hands its callbacks a dd::Manager, not the DDMgr, so the environment is reached
// through the user data. The cast holds because DDMgr_init stores the environment in cb.user;
// another pointer there would break each callback that uses it.
PellumEnv* env_of_package(DdManager* m) { return static_cast<PellumEnv*>(m->user_data()); }

// The undefined leaf holds an integer, not a node: it is shown as its value.
void print_leaf_cb(dd::Manager& m, FILE* out, dd::Value v, void*) { dd_print_leaf(&m, out, static_cast<Node*>(v)); }
void type_error_cb(dd::Manager& m, FILE* err, dd::Value v, void*) {
  dd_leaf_type_error(&m, err, static_cast<Node*>(v));
}
void fatal_error_cb(dd::Manager& m, FILE* err, const char* message, void*) {
  dd_fatal_error(&m, err, message);
}
bool is_failure_cb(dd::Value v, void*) {
  // Neither a null value nor the undefined leaf is the address of a node, so both must be ruled
  // out before node_get_type reads the type.
  if (v == nullptr || is_undefined(v)) return false;
  return node_get_type(static_cast<Node*>(v)) == FAILURE;
}
// A long operation stops at an interrupt of the running command.
void poll_cb(dd::Manager&, void* user) { Cmd_check_interrupt(static_cast<PellumEnv*>(user)); }

}  // namespace

// ---------------------------------------------------------------------------
// Leaf callbacks

void dd_print_leaf(DdManager* m, FILE* out, Node* leaf) {
  // The undefined leaf carries the integer -100 in place of a node address. It must be caught
  // before the printer, which would follow it as a pointer; here the text is simply "-100".
  if (is_undefined(leaf)) {
    std::fprintf(out, "%d", node_to_int(leaf));
    return;
  }
  MasterPrinter_node_to_file(printer_of(env_of_package(m)), out, leaf);
}

char* dd_sprint_leaf(DdManager* m, Node* leaf) {
  // strdup gives the caller a string of its own to release with free; the buffer of the temporary
  // std::string is gone at the end of this statement.
  if (is_undefined(leaf)) return strdup(std::to_string(node_to_int(leaf)).c_str());
  return MasterPrinter_node_to_string(printer_of(env_of_package(m)), leaf);
}

void dd_leaf_type_error(DdManager* m, FILE* err, Node* leaf) {
  PellumEnv* env = env_of_package(m);
  ErrorMgr* em = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  // The order matters: the location first, then the message with the offending leaf, and
  // ErrorMgr_finish_error last, because control does not come back from it.
  ErrorMgr_print_location(em);
  std::fprintf(err, "\ntype error: value = ");
  dd_print_leaf(m, err, leaf);
  std::fprintf(err, "\nExpected a boolean expression\n");
  ErrorMgr_finish_error(em);
}

void dd_fatal_error(DdManager* m, FILE* err, const char* message) {
  PellumEnv* env = env_of_package(m);
  ErrorMgr* em = PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER);
  ErrorMgr_print_location(em);
  std::fprintf(err, "\nFatal error: %s\n", message);
  ErrorMgr_finish_error(em);
}

// ---------------------------------------------------------------------------
// Life cycle

DDMgr::DDMgr(PellumEnv* env) : EnvObject(env) {}

// After finalize the pointer is already null and this delete does nothing; it frees a package only
// when the record goes away without DDMgr_deinit.
DDMgr::~DDMgr() { delete pkg_; }

// Releases the package first and then the record itself, so self must not be touched after this
// call. The destructor is protected, which keeps outside code from deleting a DDMgr directly.
void DDMgr::finalize(void*) {
  DDMgr_deinit(this);
  delete this;
}

DDMgr* DDMgr_create(PellumEnv* env) {
  assert(env != nullptr && "DDMgr_create: env is null");
  auto* self = new DDMgr(env);
  DDMgr_init(self, env);
  return self;
}

namespace {
// The environment's output or error stream (the standard ones without a
// stream manager).
FILE* stream_cb(bool error, void* user) {
  auto* s = PellumEnv_get<StreamMgr>(static_cast<PellumEnv*>(user), ENV_STREAM_MANAGER);
  // The lookup is made at each request, so output follows a stream that was redirected after the
  // manager was built.
  if (s == nullptr) return error ? stderr : stdout;
  return error ? StreamMgr_get_error_stream(s) : StreamMgr_get_output_stream(s);
}
}  // namespace

void DDMgr_init(DDMgr* self, PellumEnv* env) {
  assert(self != nullptr && env != nullptr && "DDMgr_init: null argument");
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env, ENV_NODE_MGR);
  dd::LeafValues leaves;
  // The integer is packed into the node's left child by node_from_int. NUMBER 0 and FALSE are
  // different leaves, as are NUMBER 1 and TRUE, so add_zero and add_false must not be mixed up.
  leaves.number_zero = NodeMgr_find_node(nodes, NUMBER, node_from_int(0), nullptr);
  leaves.number_one = NodeMgr_find_node(nodes, NUMBER, node_from_int(1), nullptr);
  leaves.false_value = NodeMgr_find_node(nodes, FALSEEXP, nullptr, nullptr);
  leaves.true_value = NodeMgr_find_node(nodes, TRUEEXP, nullptr, nullptr);
  dd::Callbacks cb;
  cb.print_leaf = print_leaf_cb;
  cb.type_error = type_error_cb;
  cb.fatal_error = fatal_error_cb;
  cb.is_failure = is_failure_cb;
  cb.poll = poll_cb;
  cb.stream = stream_cb;
  cb.user = env;
  dd::Config config;
  config.initial_vars = 0;
  // Each level's table starts small and grows with its nodes: a circuit
  // encodes two levels per latch, most of which hold a handful of nodes (64
  // slots a level were 15 MB on a circuit of 14,700 latches).
  config.unique_slots = 16;
#ifdef VANTOR_FUZZ_SMALL_TABLES
  config.cache_slots = 4096;
#else
  config.cache_slots = 32768;
#endif
  config.max_memory = 0;
  dd::Manager* m = nullptr;
  // Running out of memory is turned into a null manager, so that it is reported through the error
  // manager like other failures instead of leaving as a C++ exception. The report unwinds, so
  // set_package below sees only a manager that was built.
  try {
    m = new dd::Manager(config, leaves, cb);
  } catch (const std::bad_alloc&) {
    m = nullptr;
  }
  if (m == nullptr) {
    ErrorMgr_report_error(PellumEnv_get<ErrorMgr>(env, ENV_ERROR_MANAGER),
                          "init_dd_package: Unable to initialize the manager.");
  }
  self->set_package(m);
}

void DDMgr_deinit(DDMgr* self) {
  assert(self != nullptr && "DDMgr_deinit: self is null");
  delete self->package();
  // The null keeps the destructor from deleting the package a second time. All diagrams of this
  // manager are invalid from here on.
  self->set_package(nullptr);
}

void DDMgr_destroy(DDMgr* self) {
  if (self != nullptr) Object_destroy(self, nullptr);
}

DdManager* DDMgr_get_dd_manager(const DDMgr* self) {
  assert(self != nullptr && "DDMgr_get_dd_manager: self is null");
  return self->package();
}

PellumEnv* DDMgr_get_environment(const DDMgr* self) {
  assert(self != nullptr && "DDMgr_get_environment: self is null");
  return self->environment();
}

// ---------------------------------------------------------------------------
// Constants and tests

bdd_ptr bdd_true(DDMgr* dd) { return pkg(dd).ref_copy(pkg(dd).one()); }
bdd_ptr bdd_false(DDMgr* dd) { return pkg(dd).ref_copy(pkg(dd).logic_zero()); }
// Diagrams are canonical, so a constant is recognised by comparing pointers, complement mark
// included. These tests take no reference and release none. The BDD false is logic_zero, while
// add_false is a leaf of its own, so a diagram must be tested with the functions of its own kind.
int bdd_is_true(DDMgr* dd, bdd_ptr f) { return f == pkg(dd).one() ? 1 : 0; }
int bdd_isnot_true(DDMgr* dd, bdd_ptr f) { return f != pkg(dd).one() ? 1 : 0; }
int bdd_is_false(DDMgr* dd, bdd_ptr f) { return f == pkg(dd).logic_zero() ? 1 : 0; }
int bdd_isnot_false(DDMgr* dd, bdd_ptr f) { return f != pkg(dd).logic_zero() ? 1 : 0; }
add_ptr add_true(DDMgr* dd) { return pkg(dd).ref_copy(pkg(dd).add_true()); }
int add_is_true(DDMgr* dd, add_ptr f) { return f == pkg(dd).add_true() ? 1 : 0; }
add_ptr add_false(DDMgr* dd) { return pkg(dd).ref_copy(pkg(dd).add_false()); }
int add_is_false(DDMgr* dd, add_ptr f) { return f == pkg(dd).add_false() ? 1 : 0; }
add_ptr add_one(DDMgr* dd) { return pkg(dd).ref_copy(pkg(dd).add_number_one()); }
int add_is_one(DDMgr* dd, add_ptr f) { return f == pkg(dd).add_number_one() ? 1 : 0; }
add_ptr add_zero(DDMgr* dd) { return pkg(dd).ref_copy(pkg(dd).add_number_zero()); }
int add_is_zero(DDMgr* dd, add_ptr f) { return f == pkg(dd).add_number_zero() ? 1 : 0; }
// Null counts as not constant and gives 0, so it is never passed to is_leaf.
int dd_is_constant(DDMgr*, dd_ptr f) { return f != nullptr && dd::is_leaf(f) ? 1 : 0; }
int add_is_leaf(DDMgr* dd, add_ptr f) { return dd_is_constant(dd, f); }
int bdd_is_complement(DDMgr*, bdd_ptr f) { return dd::is_complement(f) ? 1 : 0; }

// ---------------------------------------------------------------------------
// Nodes, variables and order

bdd_ptr bdd_then(DDMgr* dd, bdd_ptr f) {
  // The children of a constant do not exist, so the call is refused before then_of can read them.
  // The child returned is borrowed: it stays valid while f is referenced, and a caller that keeps
  // it longer needs bdd_dup.
  if (f == nullptr || dd::is_leaf(f)) fail(dd, "bdd_then: called on a constant bdd.");
  return dd::Manager::then_of(f);
}

bdd_ptr bdd_else(DDMgr* dd, bdd_ptr f) {
  if (f == nullptr || dd::is_leaf(f)) fail(dd, "bdd_else: called on a constant bdd.");
  return dd::Manager::else_of(f);
}

// f has to be an inner node; add_is_leaf tells the two apart. As with the BDD forms, the child
// comes back without a reference.
add_ptr add_then(DDMgr*, add_ptr f) { return dd::Manager::then_of(f); }
add_ptr add_else(DDMgr*, add_ptr f) { return dd::Manager::else_of(f); }

Node* add_get_leaf(DDMgr* dd, add_ptr f) {
  // The value may be the undefined one, which is an integer and not a node, so compare it with
  // add_undefined_value before reading it as an expression.
  if (f == nullptr || !dd::is_leaf(f)) fail(dd, "add_get_leaf: not a leaf!");
  return static_cast<Node*>(dd::Manager::leaf_value(f));
}

// An index names a variable for good, while its level is its current place in the order and can
// change with a reordering. Keep indices, and ask for levels when they are needed.
int bdd_get_index(DDMgr*, bdd_ptr f) { return static_cast<int>(dd::node_index(f)); }
int add_get_index(DDMgr* dd, add_ptr f) { return bdd_get_index(dd, f); }
int bdd_get_top_level(DDMgr* dd, bdd_ptr f) { return pkg(dd).level(f); }

int dd_get_level_at_index(DDMgr* dd, int index) {
  // Must come before the cast: -1 would otherwise turn into the largest unsigned value and be
  // looked up as an index.
  if (index < 0) return -1;
  return pkg(dd).perm(static_cast<unsigned>(index));
}

int dd_get_index_at_level(DDMgr* dd, int level) {
  const int index = pkg(dd).invperm(level);
  // The package marks a level without a variable by a negative index; it is reported here and does
  // not reach the caller.
  if (index < 0) {
    ErrorMgr_report_error(errmgr(dd), "dd_get_index_at_level: level %d out of bound.", level);
  }
  return index;
}

int dd_get_size(DDMgr* dd) { return static_cast<int>(pkg(dd).size()); }
int dd_get_node_count(DDMgr* dd) { return static_cast<int>(pkg(dd).node_count()); }
int dd_get_reorderings(DDMgr* dd) { return pkg(dd).reorderings(); }

namespace {
// Indices a variable of the package can have.
bool is_var_index(int index) {
  return index >= 0 && static_cast<unsigned>(index) < dd::kMaxVars;
}
}  // namespace

bdd_ptr bdd_new_var_with_index(DDMgr* dd, int index) {
  // An index outside the accepted range never reaches the package, where a negative one would be
  // cast to a huge unsigned number. It becomes null and takes the same error path as a failed
  // package call.
  dd::Ref r = is_var_index(index) ? pkg(dd).ithvar(static_cast<unsigned>(index)) : nullptr;
  return check(dd, r, "bdd_new_var_with_index: result = NULL");
}

add_ptr add_new_var_with_index(DDMgr* dd, int index) {
  if ((index & 0xFFFF) > 65533) {
    ErrorMgr_report_error(errmgr(dd),
                          "Unable to allocate a new BDD variable, max. number exceeded (%d)", index);
  }
  dd::Ref r = is_var_index(index) ? pkg(dd).add_ithvar(static_cast<unsigned>(index)) : nullptr;
  return check(dd, r, "add_new_var_with_index: result = NULL");
}

add_ptr add_new_var_at_level(DDMgr* dd, int level) {
  return check(dd, pkg(dd).add_new_var_at_level(level), "add_new_var_at_level: result = NULL");
}

int dd_set_order(DDMgr* dd, int* permutation) {
  assert(permutation != nullptr && "dd_set_order: permutation is null");
  dd::Manager& m = pkg(dd);
  // The span takes its length from the manager, so the array must hold at least dd_get_size
  // entries. With three variables, {2, 0, 1} puts variable 2 on top, then 0, then 1. A refused
  // order is returned as 0 and not reported.
  return m.shuffle(std::span<const int>(permutation, m.size())) ? 1 : 0;
}

int bdd_get_lowest_index(DDMgr* dd, bdd_ptr f) {
  return static_cast<int>(pkg(dd).bdd_lowest_index(f));
}

// ---------------------------------------------------------------------------
// Reference counting

namespace {
// Raises the count without a manager. The count sits in the node, so the complement mark is
// stripped from the handle first. A node whose count fell to 0 has released its children, and only
// the manager can take those back, hence the assertion on a live node.
void ref_alive(dd::Ref f) {
  assert(f != nullptr && "bdd_ref: the handle is null");
  dd::Node* n = dd::regular(f);
  assert(n->ref > 0 && "bdd_ref: a dead node needs its manager to be revived");
  ++n->ref;
}
}  // namespace

void bdd_ref(bdd_ptr f) { ref_alive(f); }
void add_ref(add_ptr f) { ref_alive(f); }
void bdd_ref(DDMgr* dd, bdd_ptr f) { pkg(dd).ref(f); }
void add_ref(DDMgr* dd, add_ptr f) { pkg(dd).ref(f); }
// The result is the same pointer with one more reference, not a copied diagram; each dup has to be
// matched by a bdd_free or bdd_deref.
bdd_ptr bdd_dup(bdd_ptr f) {
  ref_alive(f);
  return f;
}
add_ptr add_dup(add_ptr f) { return bdd_dup(f); }
bdd_ptr bdd_dup(DDMgr* dd, bdd_ptr f) { return pkg(dd).ref_copy(f); }
add_ptr add_dup(DDMgr* dd, add_ptr f) { return pkg(dd).ref_copy(f); }
void bdd_deref(DDMgr* dd, bdd_ptr f) { pkg(dd).deref(f); }
void add_deref(DDMgr* dd, add_ptr f) { pkg(dd).deref(f); }

void bdd_free(DDMgr* dd, bdd_ptr f) {
  // This check is what sets bdd_free apart from bdd_deref: a null diagram is reported with the
  // operation's name, and otherwise both drop one reference.
  if (f == nullptr) fail(dd, "bdd_free: dd_node = NULL");
  pkg(dd).deref(f);
}

void add_free(DDMgr* dd, add_ptr f) {
  if (f == nullptr) fail(dd, "add_free: dd_node = NULL");
  pkg(dd).deref(f);
}

int dd_get_ref_count(DDMgr* dd, dd_ptr f) {
  // Testing the regular pointer also catches a null that carries a complement mark, which a plain
  // comparison of f would let through.
  if (dd::regular(f) == nullptr) {
    fail(dd, "Could not make node regular, while getting ref-count.");
  }
  return static_cast<int>(pkg(dd).ref_count(f));
}

int dd_check_zero_ref(DDMgr* dd) { return static_cast<int>(pkg(dd).check_zero_ref()); }

void dd_walk_list(DDMgr* dd, void (*fn)(DDMgr*, dd_ptr), Node* list) {
  // The next cell is read after fn returns, so fn may release the diagram but must leave the cell
  // and its tail intact. An empty list calls nothing.
  for (Node* l = list; l != nullptr; l = cdr(l)) fn(dd, reinterpret_cast<dd_ptr>(car(l)));
}

// Builds a new list in the order of the old one, which is left as it is. The diagrams fn returns
// are stored without a further reference, so whoever holds the new list owes whatever references
// fn took. An empty list gives null.
Node* dd_map_list(DDMgr* dd, dd_ptr (*fn)(DDMgr*, dd_ptr), Node* list) {
  if (list == nullptr) return nullptr;
  NodeMgr* nodes = PellumEnv_get<NodeMgr>(env_of(dd), ENV_NODE_MGR);
  Node* head = nullptr;
  Node* last = nullptr;
  for (Node* l = list; l != nullptr; l = cdr(l)) {
    Node* value = reinterpret_cast<Node*>(fn(dd, reinterpret_cast<dd_ptr>(car(l))));
    Node* cell = NodeMgr_cons(nodes, value, nullptr);
    if (last == nullptr) {
      head = cell;
    } else {
      // Each new cell starts with a null tail and is hooked behind the previous one. This keeps
      // the order without a final reversal: for (a b) the first cell holds fn(a) and its tail
      // becomes the cell of fn(b).
      node_set_right(last, cell);
    }
    last = cell;
  }
  return head;
}
