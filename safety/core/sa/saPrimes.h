// Minimal cut sets, prime implicants and sets of implicants.
//
// Configuration sets are BDDs over the encoded model variables; the failure
// variables are given as a list in the caller's order. A failure variable is
// "on" when it is away from its nominal value (saNominal.h): FALSE is the
// bottom value of the others, TRUE that of a nominal-TRUE one. Implicants
// are TRUE or AND trees of equalities "variable = value"; sets of
// implicants are insertion-ordered vectors without duplicates.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "checker/core/dd/BddHandle.h"
#include "checker/core/dd/DDMgr.h"

class BddEnc;
class NodeMgr;
class NodeSeq;
class PellumEnv;
struct Node;

using SaImplicantSet = std::vector<Node*>;
using SaCubeSet = std::vector<BddHandle>;

// Upward closure: every configuration reachable from a member by switching
// further failure variables on. New BDD.
bdd_ptr monotone_closure(BddEnc* enc, NodeSeq* vars, bdd_ptr r);
// The members of p with no strictly smaller configuration (over the listed
// variables) in p. *out receives a new BDD.
void minimal_failure_configs(BddEnc* enc, bdd_ptr p, NodeSeq* vars, bdd_ptr cube, bdd_ptr* out);
// The same, and when every listed variable is one boolean bit also the
// upward closure of p (equal to that of *out) into *closure (new BDD;
// null otherwise), both from one recursion.
void minimal_failure_configs_and_closure(BddEnc* enc, bdd_ptr p, NodeSeq* vars, bdd_ptr cube, bdd_ptr* out,
                                         bdd_ptr* closure);
// The same through the primed-copy relation (used for variables of more
// than one bit; kept callable for cross-checks).
bdd_ptr minimal_failure_configs_relational(BddEnc* enc, bdd_ptr p, NodeSeq* vars, bdd_ptr cube);
// Prime implicants of a 0-1 ADD over the listed variables (new 0-1 ADD).
add_ptr primes_add_aux(BddEnc* enc, NodeSeq* vars, add_ptr f);
// primes_add_aux of the BDD, as a BDD.
bdd_ptr bdd2primes(BddEnc* enc, NodeSeq* vars, bdd_ptr f);
// A prime cover of the function: new cube BDDs, in cover order. With the
// failure variables given, all single bits, and a function of them that is
// monotone in each, the cover is its set of primes (its minimal
// configurations) read off their diagram, fewest bits first; otherwise the
// largest cube not yet covered, again and again, made prime.
SaCubeSet bdd2prime_cubes(BddEnc* enc, bdd_ptr f, NodeSeq* vars = nullptr);
// The most literals the primes of a cover listed by their bits may hold in
// all (a literal costs about a hundred bytes on the way to the listing).
constexpr double kSaMostPrimeLiterals = 1 << 24;
// Thrown by bdd2prime_cubes and sa_prime_cubes_of_minimal, before the
// cover is made, when its primes hold more literals than that.
struct SaTooManyPrimes {
  double primes = 0;
};

// "Error: the top level event has N prime implicants, more literals in all
// than can be listed" on the error stream.
void sa_print_too_many_primes(PellumEnv* env, const SaTooManyPrimes& too_many);

// Whether bdd2prime_cubes of the upward closure of `minimal` (as below)
// surely lists its primes fewest bits first, off `minimal` alone (so that
// the listing does not depend on the closure's diagram).
bool sa_primes_listed_by_bits(BddEnc* enc, bdd_ptr minimal, NodeSeq* vars);
// bdd2prime_cubes of the upward closure of `minimal`, a set of minimal
// configurations of failure bits (each bit off a configuration tested
// off): the closure's diagram is made only when the cover is small enough
// to be made by rounds.
SaCubeSet sa_prime_cubes_of_minimal(BddEnc* enc, bdd_ptr minimal, NodeSeq* vars);
// The cubes of the sets of literals (index, value), fewest literals first,
// sets of one size in their order. `poll` is called every 1024 cubes made
// (it may throw to end the work: an interrupt of the user).
SaCubeSet sa_cubes_fewest_first(DDMgr* dd, const std::vector<std::vector<std::pair<unsigned, bool>>>& sets,
                                const std::function<void()>& poll);
Node* cube2implicant_tree(BddEnc* enc, bdd_ptr c, Node* chosen, NodeSeq* vars, bdd_ptr g);
void insert_tree_set(NodeMgr* nm, Node* tree, SaImplicantSet* set);
// Implicants of the cubes that meet the filter; the set is emptied (every
// cube released).
SaImplicantSet cubes2primes_set(BddEnc* enc, SaCubeSet* cubes, NodeSeq* vars, bdd_ptr filter,
                                bdd_ptr constraint);
int subsumed_elem(Node* a, Node* b);
add_ptr ImplicantTree2Add(BddEnc* enc, Node* implicant);
int implicant_is_covered(BddEnc* enc, Node* p, const SaImplicantSet& s, NodeSeq* vars, bdd_ptr f);
SaImplicantSet irredundant_primes(BddEnc* enc, const SaImplicantSet& s, NodeSeq* vars, bdd_ptr f);
SaImplicantSet simplify_primes_set(const SaImplicantSet& s);
// Adds the element unless present.
void sa_set_insert(SaImplicantSet* set, Node* element);
