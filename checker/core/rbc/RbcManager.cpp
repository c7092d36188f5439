// The circuit manager and the simplifying constructors.
//
// Vertices are nodes of a node manager private to the circuit manager; a
// unique table of the manager's own (open addressing with a mixing hash, since
// vertex addresses come in fixed strides) gives one vertex per
// (type, left, right); variables are unique through the variable table
// alone. Each vertex carries an RbcVertexData record carved from blocks of
// 1022 slots (slot 0 links the previous block). Conjunctions are built with
// one- and two-level rewriting (contradiction, idempotence, subsumption,
// substitution, resolution) in the style of reduced boolean circuits;
// equivalences keep uncomplemented operands.
#include "checker/core/rbc/rbcInt.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/error_stops.h"

namespace {

// Builds and shares the vertices of boolean circuits. A constructor first tries to answer with an
// existing handle or a simpler operand; only when no rule applies does it order the operands by id
// and ask the unique table for a vertex, which is made with a fresh record if the key is new.
// Variables bypass that table and are found by index. Ids grow with creation, so the operand order
// does not depend on addresses. The constant is made first, and false is its complemented handle.
RbcVertexData* rbc_new_record(RbcManager* m) {
  if (m->blockUsed == kRbcBlockSlots) {
    auto* block = new RbcVertexData[kRbcBlockSlots]();
    block[0].data = m->block;  // link to the previous block
    m->block = block;
    m->blockUsed = 1;
  }
  RbcVertexData* rec = &m->block[m->blockUsed++];
  rec->data = nullptr;
  rec->value = 0;
  rec->mark = 0;
  rec->id = m->nextId++;
  rec->cnf = 0;
  return rec;
}

// The two sides get different multipliers and the right one an offset, so swapping left and right
// changes the hash. The closing shifts bring high bits down, which matters because callers keep
// just the low bits as the table index.
size_t rbc_hash(int type, const Node* left, const Node* right) {
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(left) * 0x9E3779B97F4A7C15ULL;
  h ^= (reinterpret_cast<std::uintptr_t>(right) + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
  h ^= static_cast<std::uint64_t>(type);
  h ^= h >> 31;
  h *= 0x94D049BB133111EBULL;
  h ^= h >> 29;
  return static_cast<size_t>(h);
}

// Doubling keeps the size a power of two, which the masks here and in rbc_find_or_create_vertex
// rely on. The entries are already distinct, so reinsertion looks for a free slot without
// comparing keys.
void rbc_unique_grow(RbcManager* m) {
  std::vector<Node*> bigger(m->unique.size() * 2, nullptr);
  const size_t mask = bigger.size() - 1;
  for (Node* n : m->unique) {
    if (n == nullptr) continue;
    size_t i = rbc_hash(n->type, n->left, n->right) & mask;
    while (bigger[i] != nullptr) i = (i + 1) & mask;
    bigger[i] = n;
  }
  m->unique.swap(bigger);
}

// Does not enter the vertex in the unique table; that is up to the caller.
Node* rbc_new_vertex(RbcManager* m, int type, Node* left, Node* right) {
  Node* n = NodeMgr_new_node(m->nodes, type, left, right);
  n->extra = rbc_new_record(m);
  return n;
}

// Linear probing: the search ends at a match or at the first empty slot, which is where the new
// vertex goes. The operands are signed handles stored as node pointers, so the complement bit is
// part of the key and AND(a, b) differs from AND(a, not b).
Node* rbc_find_or_create_vertex(RbcManager* m, int type, Node* left, Node* right) {
  const size_t mask = m->unique.size() - 1;
  size_t i = rbc_hash(type, left, right) & mask;
  for (Node* n = m->unique[i]; n != nullptr; n = m->unique[i]) {
    if (n->type == type && n->left == left && n->right == right) return n;
    i = (i + 1) & mask;
  }
  Node* n = rbc_new_vertex(m, type, left, right);
  m->unique[i] = n;
  // Keeps the table at most half full, so that a probe always meets an empty slot. With 8 slots
  // the fifth vertex gives 10 > 8 and the table grows to 16. The index i is stale after that, but
  // n is not.
  if (2 * ++m->uniqueCount > m->unique.size()) rbc_unique_grow(m);
  return n;
}

Rbc* rbc_make_vertex(RbcManager* m, int type, Rbc* left, Rbc* right) {
  return rbc_handle(rbc_find_or_create_vertex(m, type, reinterpret_cast<Node*>(left),
                                              reinterpret_cast<Node*>(right)));
}

unsigned rbc_id(Rbc* f) { return rbc_vd(f)->id; }

bool rbc_is_and_vertex(Rbc* f) { return rbc_type(f) == AND; }

// Reports on stderr directly, since the error manager is reached through the manager that is null
// here.
void rbc_check_manager(const RbcManager* m, const char* fn) {
  if (m != nullptr) return;
  std::fprintf(stderr, "%s: the circuit manager is null\n", fn);
  Utils_stop_invalid_code("core/rbc/RbcManager", __LINE__, fn);
}

}  // namespace

[[noreturn]] void rbc_internal_error(RbcManager* mgr, const char* fmt, ...) {
  char buf[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  ErrorMgr* err = PellumEnv_get<ErrorMgr>(mgr->env, ENV_ERROR_MANAGER);
  // The text is passed through "%s" because the expanded message may itself contain percent signs.
  ErrorMgr_internal_error(err, "%s", buf);
}

// ---------------------------------------------------------------------------
// Manager

RbcManager* RbcManager_create(PellumEnv* env, int varTableSize) {
  if (varTableSize < 0) return nullptr;
  auto* m = new RbcManager();
  m->env = env;
  m->nodes = NodeMgr_create(env);
  m->inlineCache = new std::unordered_map<Rbc*, InlineResult*>();
  m->varTable.assign(static_cast<size_t>(varTableSize), nullptr);
  m->one = rbc_handle(rbc_find_or_create_vertex(m, TRUEEXP, nullptr, nullptr));
  // There is no vertex for false, so a test on the vertex type alone cannot tell the two constants
  // apart.
  m->zero = rbc_not(m->one);
  return m;
}

void RbcManager_destroy(RbcManager* self) {
  if (self == nullptr) return;
  // The cached results go first, while the vertices their handles refer to still exist.
  RbcManager_inline_cache_clear(self);
  RbcVertexData* block = self->block;
  while (block != nullptr) {
    // The link to the previous block sits in slot 0 of the block about to be freed, so it is read
    // before the delete.
    auto* prev = static_cast<RbcVertexData*>(block[0].data);
    delete[] block;
    block = prev;
  }
  NodeMgr_destroy(self->nodes);
  delete self;
}

// Grows the table only; a smaller size is ignored. The new slots stay null and no variable is
// made, so RbcManager_get_var_count does not change.
void RbcManager_reserve(RbcManager* self, int size) {
  rbc_check_manager(self, "RbcManager_reserve");
  if (size > static_cast<int>(self->varTable.size())) self->varTable.resize(static_cast<size_t>(size), nullptr);
}

PellumEnv* RbcManager_get_env(const RbcManager* self) { return self->env; }
int RbcManager_get_var_table_size(const RbcManager* self) { return static_cast<int>(self->varTable.size()); }
Rbc* RbcManager_get_true(const RbcManager* self) { return self->one; }
Rbc* RbcManager_get_false(const RbcManager* self) { return self->zero; }
bool RbcManager_is_constant(const RbcManager* self, Rbc* f) { return f == self->one || f == self->zero; }
int RbcManager_get_var_count(const RbcManager* self) { return self->varCount; }

Rbc* RbcManager_get_var(RbcManager* self, int index) {
  rbc_check_manager(self, "RbcManager_get_var");
  assert(index >= 0 && "RbcManager_get_var: negative variable index");
  // The table must grow before the reference to the slot is taken, as resizing can move the
  // storage. Asking for index 7 in a table of 5 makes it 8 long and leaves slots 5 and 6 null.
  if (index >= static_cast<int>(self->varTable.size())) self->varTable.resize(static_cast<size_t>(index) + 1, nullptr);
  Node*& slot = self->varTable[static_cast<size_t>(index)];
  if (slot == nullptr) {
    // The variable table already makes variables unique: they stay out of
    // the unique table (a frame of a long unrolling adds thousands of them).
    slot = rbc_new_vertex(self, VAR, node_from_int(index), nullptr);
    ++self->varCount;
  }
  return rbc_handle(slot);
}

// Has a side effect: unused indices of the table get a variable vertex too. This raises the
// variable count and the highest index that rbc_cnf_settle_direct finds.
const std::vector<Rbc*>& RbcManager_identity_subst(RbcManager* self) {
  // A variable, once made, keeps its slot: only the indices added since the
  // last call are new.
  for (size_t i = self->identity.size(); i < self->varTable.size(); ++i) {
    self->identity.push_back(RbcManager_get_var(self, static_cast<int>(i)));
  }
  return self->identity;
}

// ---------------------------------------------------------------------------
// Kind tests and accessors

int Rbc_get_var_index(Rbc* f) { return Rbc_is_var(f) ? node_to_int(rbc_vertex(f)->left) : -1; }
// The kind tests ignore the complement bit, so this one holds for false as well as for true.
bool Rbc_is_top(Rbc* f) { return rbc_type(f) == TRUEEXP; }
bool Rbc_is_var(Rbc* f) { return rbc_type(f) == VAR; }
bool Rbc_is_and(Rbc* f) { return rbc_type(f) == AND; }
bool Rbc_is_iff(Rbc* f) { return rbc_type(f) == IFF; }
bool Rbc_is_ite(Rbc* f) { return rbc_type(f) == CASE; }
bool Rbc_is_complemented(Rbc* f) { return rbc_sign(f) != 0; }

Rbc* Rbc_get_left(Rbc* f) {
  // The left operand of an if-then-else is an inner COLON vertex, not a formula, so it is withheld
  // here; the Rbc_get_ite_ functions unpack it.
  if (rbc_is_leaf(f) || Rbc_is_ite(f)) return nullptr;
  return rbc_left(f);
}
Rbc* Rbc_get_right(Rbc* f) {
  if (rbc_is_leaf(f) || Rbc_is_ite(f)) return nullptr;
  return rbc_right(f);
}
Rbc* Rbc_get_ite_cond(Rbc* f) { return Rbc_is_ite(f) ? rbc_left(rbc_left(f)) : nullptr; }
Rbc* Rbc_get_ite_then(Rbc* f) { return Rbc_is_ite(f) ? rbc_right(rbc_left(f)) : nullptr; }
Rbc* Rbc_get_ite_else(Rbc* f) { return Rbc_is_ite(f) ? rbc_right(f) : nullptr; }

// ---------------------------------------------------------------------------
// Constructors

Rbc* RbcManager_make_not(RbcManager*, Rbc* f) { return rbc_not(f); }

// Operands that are equal, complementary or constant are answered without a vertex. Otherwise both
// complement bits move to the result, since (not a) iff b equals not (a iff b). With a
// complemented, b plain and sign 1, flip is 1 and the result sign is 1 ^ 1 = 0: the plain vertex
// of a iff b.
Rbc* RbcManager_make_iff(RbcManager* self, Rbc* a, Rbc* b, int sign) {
  rbc_check_manager(self, "RbcManager_make_iff");
  if (a == b) return rbc_signed(self->one, sign);
  if (a == rbc_not(b)) return rbc_signed(self->zero, sign);
  if (a == self->zero) return rbc_signed(rbc_not(b), sign);
  if (b == self->zero) return rbc_signed(rbc_not(a), sign);
  if (a == self->one) return rbc_signed(b, sign);
  if (b == self->one) return rbc_signed(a, sign);
  int flip = rbc_sign(a) ^ rbc_sign(b);
  Rbc* l = rbc_strip(a);
  Rbc* r = rbc_strip(b);
  if (rbc_id(r) < rbc_id(l)) std::swap(l, r);
  return rbc_signed(rbc_make_vertex(self, IFF, l, r), flip ^ (sign & 1));
}

Rbc* RbcManager_make_xor(RbcManager* self, Rbc* a, Rbc* b, int sign) {
  return RbcManager_make_iff(self, a, b, (sign & 1) ^ 1);
}

namespace {

// Result means *result holds the answer before the caller's sign is applied. Restart means an
// operand was replaced and the rules must run again from the top. Continue means no answer yet,
// though and_one_level may still have replaced x and set *changed.
enum class AndStep { Result, Restart, Continue };

// Steps 2 and 3: one-level rules with x the conjunction operand, y the other.
// Either answers a result or rewrites x (setting *changed).
AndStep and_one_level(Rbc*& x, Rbc* y, bool* changed, Rbc* zero, Rbc** result) {
  if (!rbc_is_and_vertex(x)) return AndStep::Continue;
  Rbc* x1 = rbc_left(x);
  Rbc* x2 = rbc_right(x);
  if (rbc_sign(x) == 0) {
    // x1 and x2 contradicts the negation of either operand, and it already contains either operand
    // itself.
    if (y == rbc_not(x1) || y == rbc_not(x2)) { *result = zero; return AndStep::Result; }
    if (y == x1 || y == x2) { *result = x; return AndStep::Result; }
    return AndStep::Continue;
  }
  // Here x is not (x1 and x2). Given x1 it shrinks to not x2, and given not x1 it already holds,
  // so y alone is the answer.
  if (y == x1) { x = rbc_not(x2); *changed = true; return AndStep::Continue; }
  if (y == x2) { x = rbc_not(x1); *changed = true; return AndStep::Continue; }
  if (y == rbc_not(x1) || y == rbc_not(x2)) { *result = y; return AndStep::Result; }
  return AndStep::Continue;
}

bool any_complementary(Rbc* p1, Rbc* p2, Rbc* q1, Rbc* q2) {
  return p1 == rbc_not(q1) || p1 == rbc_not(q2) || p2 == rbc_not(q1) || p2 == rbc_not(q2);
}

// Step 4: two-level rules when both operands are conjunction vertices.
AndStep and_two_levels(Rbc*& a, Rbc*& b, Rbc* zero, Rbc** result) {
  if (!rbc_is_and_vertex(a) || !rbc_is_and_vertex(b)) return AndStep::Continue;
  Rbc* a1 = rbc_left(a);
  Rbc* a2 = rbc_right(a);
  Rbc* b1 = rbc_left(b);
  Rbc* b2 = rbc_right(b);
  const bool ca = rbc_sign(a) != 0;
  const bool cb = rbc_sign(b) != 0;
  if (!ca && !cb) {
    if (any_complementary(a1, a2, b1, b2)) { *result = zero; return AndStep::Result; }
    // An operand common to both conjunctions is needed once: (p and q) and (q and r) becomes (p
    // and q) and r.
    if (b1 == a2 || b1 == a1) { b = b2; return AndStep::Restart; }
    if (a2 == b2) { a = a1; return AndStep::Restart; }
    if (a1 == b2) { b = b1; return AndStep::Restart; }
    return AndStep::Continue;
  }
  if (!ca && cb) {
    // If a contradicts an operand of b's conjunction, that conjunction is false under a, so its
    // negation adds nothing and a remains. The mirrored case further down yields b.
    if (any_complementary(b1, b2, a1, a2)) { *result = a; return AndStep::Result; }
    // a already supplies the shared operand, so not (b1 and b2) comes down to the negation of the
    // other one.
    if (a2 == b2 || a1 == b2) { b = rbc_not(b1); return AndStep::Restart; }
    if (a2 == b1 || a1 == b1) { b = rbc_not(b2); return AndStep::Restart; }
    return AndStep::Continue;
  }
  if (ca && !cb) {
    if (any_complementary(a1, a2, b1, b2)) { *result = b; return AndStep::Result; }
    if (b2 == a2 || b1 == a2) { a = rbc_not(a1); return AndStep::Restart; }
    if (b2 == a1 || b1 == a1) { a = rbc_not(a2); return AndStep::Restart; }
    return AndStep::Continue;
  }
  // Resolution: not (p and q) together with not (p and not q) leaves not p, whichever way the
  // operands are ordered.
  if ((b2 == a1 && b1 == rbc_not(a2)) || (b1 == a1 && b2 == rbc_not(a2))) {
    *result = rbc_not(a1);
    return AndStep::Result;
  }
  if ((b2 == a2 && b1 == rbc_not(a1)) || (b1 == a2 && b2 == rbc_not(a1))) {
    *result = rbc_not(a2);
    return AndStep::Result;
  }
  return AndStep::Continue;
}

}  // namespace

// Each replacement puts one of an operand's own operands, possibly negated, in its place, and
// those are older vertices, so the loop ends. For x and not (x and y), the second one-level call
// turns b into not y, and the next round builds AND(x, not y). The sign is applied only on return,
// so the rules work on the plain conjunction.
Rbc* RbcManager_make_and(RbcManager* self, Rbc* a, Rbc* b, int sign) {
  rbc_check_manager(self, "RbcManager_make_and");
  Rbc* result = nullptr;
  for (;;) {
    if (a == b) return rbc_signed(a, sign);
    if (a == rbc_not(b) || a == self->zero || b == self->zero) return rbc_signed(self->zero, sign);
    if (a == self->one) return rbc_signed(b, sign);
    if (b == self->one) return rbc_signed(a, sign);

    bool changed = false;
    if (and_one_level(a, b, &changed, self->zero, &result) == AndStep::Result) return rbc_signed(result, sign);
    // Sees the first operand as the call before may have rewritten it; each rewrite keeps the
    // conjunction equivalent, so the two can build on each other.
    if (and_one_level(b, a, &changed, self->zero, &result) == AndStep::Result) return rbc_signed(result, sign);
    AndStep two = and_two_levels(a, b, self->zero, &result);
    if (two == AndStep::Result) return rbc_signed(result, sign);
    if (two == AndStep::Restart || changed) continue;

    if (rbc_id(b) < rbc_id(a)) std::swap(a, b);
    return rbc_signed(rbc_make_vertex(self, AND, a, b), sign);
  }
}

// a or b is not (not a and not b), so the requested sign is toggled and disjunctions share the AND
// vertices and their rules.
Rbc* RbcManager_make_or(RbcManager* self, Rbc* a, Rbc* b, int sign) {
  return RbcManager_make_and(self, rbc_not(a), rbc_not(b), (sign & 1) ^ 1);
}

// The rules turn every case with a constant branch, or with two operands equal or complementary,
// into a simpler operation; ite(i, t, not t), for example, is i iff t. What is left takes two
// vertices, CASE(COLON(i, t), e). The condition is not normalised: ite(i, t, e) and ite(not i, e,
// t) are equivalent but can have different handles.
Rbc* RbcManager_make_ite(RbcManager* self, Rbc* i, Rbc* t, Rbc* e, int sign) {
  rbc_check_manager(self, "RbcManager_make_ite");
  if (i == self->one) return rbc_signed(t, sign);
  if (i == self->zero) return rbc_signed(e, sign);
  if (t == self->one) return RbcManager_make_or(self, i, e, sign);
  if (t == self->zero) return RbcManager_make_and(self, rbc_not(i), e, sign);
  if (e == self->one) return RbcManager_make_or(self, rbc_not(i), t, sign);
  if (e == self->zero) return RbcManager_make_and(self, i, t, sign);
  if (i == t) return RbcManager_make_or(self, i, e, sign);
  if (i == e) return RbcManager_make_and(self, i, t, sign);
  if (t == e) return rbc_signed(t, sign);
  if (i == rbc_not(t)) return RbcManager_make_and(self, rbc_not(i), e, sign);
  if (i == rbc_not(e)) return RbcManager_make_or(self, rbc_not(i), t, sign);
  if (t == rbc_not(e)) return RbcManager_make_iff(self, i, t, sign);
  Rbc* colon = rbc_make_vertex(self, COLON, i, t);
  return rbc_signed(rbc_make_vertex(self, CASE, colon, e), sign);
}

void Rbc_package_init() {}
void Rbc_package_quit() {}
