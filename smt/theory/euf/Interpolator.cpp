// The EUF interpolator: congruence graphs of proofs, their colourable form,
// path interpolants and the splitting of refutations of AB-mixed equalities.
#include "smt/theory/euf/Interpolator.h"

#include "smt/itp/SymbolClass.h"
#include "smt/terms/TermPrinter.h"
#include "smt/theory/InterfaceEq.h"
#include "smt/utils/SafeFile.h"
#include "smt/utils/ScopeExit.h"

#include <cstdio>
#include <iostream>
#include <sstream>

namespace qsol::euf {

// Turns refutations of equalities into interpolants and splits refutations of equalities that mix
// A and B terms. A proof DAG becomes a congruence graph: paths of edges, where a congruence edge
// refers to the paths that join its arguments. Edges whose ends lie on different sides are then
// cut at a common term so that an edge has one colour, and the interpolant is assembled from the
// colour runs of the main path. Paths are owned by paths_ and known by address, so the caches
// keyed by them must be emptied no later than the paths themselves.
Interpolator::error::~error() = default;

Interpolator::Interpolator(TermManager *tm, Solver *creator) : tm_(tm), creator_(creator) { fresh_egraph(); }

Interpolator::~Interpolator() = default;

// Each path has its own heap allocation, so the returned pointer stays valid while paths_ grows
// and dies when paths_ is cleared. The walks use this pointer as the identity of a path: two equal
// lists of edges are still two paths.
Path *Interpolator::new_path(Path p)
{
    paths_.push_back(std::make_unique<Path>(std::move(p)));
    return paths_.back().get();
}

namespace {

// Both end accessors need a path with at least one edge; callers test for the empty path, which
// stands for a term equal to itself.
Term *first_term(const Path &p) { return p.front().first; }
Term *last_term(const Path &p) { return p.back().second; }

// Asserts a hypothesis atom with the polarity of its proof step.
void assert_hypothesis(Solver &g, TermManager &tm, EqHyp *h)
{
    Term *q = h->atom();
    if (!g.is_atom(q)) {
        g.add_atom(q);
    }
    // An equality atom is asserted as it stands. Another Boolean atom is negated when its step
    // proves it equal to false: a hypothesis p(x) = false asserts the literal not p(x).
    bool negated = !tm.is_equal_decl(q->get_decl()) && h->rhs() == tm.make_false();
    g.assert_literal(make_lit(q, negated));
}

// Pushes a path whose own walk waits for the paths it depends on; a path
// that waits on itself would never finish.
void push_acyclic(std::vector<Path *> &stack, const std::unordered_set<Path *> &expanding, Path *p)
{
    // The set holds the paths whose dependencies are still being walked, so meeting one of them
    // again means that it depends on itself. A path that merely waits on the stack is not in the
    // set and may be pushed twice.
    if (expanding.count(p)) {
        throw Interpolator::error("cyclic congruence graph");
    }
    stack.push_back(p);
}

// Calls fn on every hypothesis of a proof DAG (each node once); a step
// other than a hypothesis, a chain or a congruence raises bad_step.
template <class F> void for_each_hypothesis(EqProof *p, const char *bad_step, F fn)
{
    std::unordered_set<EqProof *> seen;
    std::vector<EqProof *> stack{p};
    while (!stack.empty()) {
        EqProof *o = stack.back();
        stack.pop_back();
        if (!seen.insert(o).second) {
            continue;
        }
        if (auto *h = dynamic_cast<EqHyp *>(o)) {
            fn(h);
        } else if (auto *t = dynamic_cast<EqTrans *>(o)) {
            stack.insert(stack.end(), t->steps().begin(), t->steps().end());
        } else if (auto *c = dynamic_cast<EqCongr *>(o)) {
            // A null step marks an argument that is the same on both sides and carries no
            // hypothesis. Only congruences have such steps: a null step in a chain matches none of
            // the casts and ends in the throw.
            for (EqProof *s : c->steps()) {
                if (s) {
                    stack.push_back(s);
                }
            }
        } else {
            throw Interpolator::error(bad_step);
        }
    }
}

} // namespace

// --- congruence graph of a proof

void Interpolator::collect_subterms(Term *t, std::unordered_set<Term *> &known)
{
    std::vector<Term *> stack{t};
    while (!stack.empty()) {
        Term *x = stack.back();
        stack.pop_back();
        if (!known.insert(x).second) {
            continue;
        }
        for (unsigned i = 0; i < x->get_arity(); ++i) {
            stack.push_back(x->get_arg(i));
        }
    }
}

// Builds the graph of proof p by a postorder walk with an explicit stack, so that deep proofs do
// not exhaust the call stack. Returns false, with g emptied, when a congruence uses a term that is
// no subterm of d or of the hypotheses; with hints given, the subterms of the hints are the known
// terms instead. The caller then looks for another proof.
bool Interpolator::proof_to_graph(Term *d, EqProof *p, CongruenceGraph &g, const std::unordered_set<Term *> *hints)
{
    std::unordered_set<Term *> known, endpoints;
    if (hints) {
        for (Term *t : *hints) {
            collect_subterms(t, known);
        }
    } else if (d) {
        collect_subterms(d, known);
    }
    std::unordered_map<EqProof *, Path *> path_of;
    std::vector<EqProof *> stack{p};
    while (!stack.empty()) {
        EqProof *o = stack.back();
        // A step shared by several parents can be on the stack more than once; the later copies
        // find its path made and are dropped.
        if (path_of.count(o)) {
            stack.pop_back();
            continue;
        }
        if (auto *h = dynamic_cast<EqHyp *>(o)) {
            stack.pop_back();
            if (!hints) {
                collect_subterms(h->atom(), known);
            }
            itp::TermClass k = classifier_->classify(h->atom());
            // The colour of a hypothesis edge is the side of its atom, so an atom without a
            // definite side cannot enter the graph. Mixed equalities have to be split by
            // split_proof before they serve as hypotheses.
            if (k == itp::AB_MIXED || k == itp::UNKNOWN) {
                throw error("AB-mixed or UNKNOWN basic edge");
            }
            Edge e{h->lhs(), h->rhs()};
            path_of[o] = new_path({e});
            g.colours.emplace(e, itp::TermClassifier::is_in_b(k));
        } else if (auto *t = dynamic_cast<EqTrans *>(o)) {
            bool pushed = false;
            for (EqProof *s : t->steps()) {
                if (!s) {
                    throw error("Unrecognized proof step");
                }
                if (!path_of.count(s)) {
                    stack.push_back(s);
                    pushed = true;
                }
            }
            // The chain stays on the stack below its steps and is looked at again once they all
            // have paths.
            if (pushed) {
                continue;
            }
            stack.pop_back();
            Path out;
            // The running end of the chain decides the direction of each step. With end = a, a
            // step path b-c, c-a does not start at a, so it is appended backwards as a-c, c-b and
            // end becomes b. Empty step paths leave the end where it is.
            Term *end = t->lhs();
            for (EqProof *s : t->steps()) {
                const Path &sp = *path_of.at(s);
                if (sp.empty()) {
                    continue;
                }
                if (first_term(sp) == end) {
                    out.insert(out.end(), sp.begin(), sp.end());
                } else {
                    for (auto it = sp.rbegin(); it != sp.rend(); ++it) {
                        out.push_back({it->second, it->first});
                    }
                }
                end = out.back().second;
            }
            path_of[o] = new_path(std::move(out));
        } else if (auto *c = dynamic_cast<EqCongr *>(o)) {
            bool pushed = false;
            for (EqProof *s : c->steps()) {
                if (s && !path_of.count(s)) {
                    stack.push_back(s);
                    pushed = true;
                }
            }
            if (pushed) {
                continue;
            }
            stack.pop_back();
            Edge e{c->lhs(), c->rhs()};
            endpoints.insert(e.first);
            endpoints.insert(e.second);
            // Two proofs of the same congruence edge may occur in one DAG; the argument paths of
            // the first one are kept. A null entry keeps the position of an argument that needs no
            // path.
            auto [it, fresh] = g.parents.try_emplace(e);
            if (fresh) {
                for (EqProof *s : c->steps()) {
                    it->second.push_back(s ? path_of.at(s) : nullptr);
                }
            }
            path_of[o] = new_path({e});
        } else {
            throw error("Unrecognized proof step");
        }
    }
    // an equality that is a hypothesis somewhere stays a basic edge: its
    // congruence may have been proved through the hypothesis itself
    for (const auto &[e, b] : g.colours) {
        g.parents.erase(e);
    }
    // This check waits for the end of the walk because a later hypothesis can still make an
    // earlier endpoint known.
    for (Term *t : endpoints) {
        if (!known.count(t)) {
            g = CongruenceGraph();
            return false;
        }
    }
    g.main = path_of.at(p);
    return true;
}

void Interpolator::fresh_egraph()
{
    // the e-graph keeps every term it was told across backtracking; a proof
    // over the hypotheses alone needs a graph that knows nothing else
    egraph_ = std::make_unique<Solver>(*tm_);
    egraph_->set_proofs_enabled(true);
}

// Proves the equality of p again from its hypotheses alone, in a graph without leftover terms, and
// collects the hypothesis atoms and d as hints for proof_to_graph. The caller gets one reference
// to the result.
EqProof *Interpolator::reprove(Term *d, EqProof *p, std::unordered_set<Term *> &hints)
{
    fresh_egraph();
    Solver &graph = *egraph_;
    const unsigned level_before = graph.level();
    graph.new_level();
    // Undoes the assertions on every way out, the throws included.
    ScopeExit level([&graph, level_before] { graph.backtrack(level_before); });
    for_each_hypothesis(p, "Unrecognized proof step", [&](EqHyp *h) {
        assert_hypothesis(*egraph_, *tm_, h);
        hints.insert(h->atom());
    });
    // The atom d is added as a term only and never asserted: its subterms may take part in
    // congruences, but its truth must not take part in the proof.
    if (d) {
        egraph_->add_term(d);
        hints.insert(d);
    }
    scratch_.clear();
    if (!egraph_->in_conflict()) {
        egraph_->add_term(p->lhs());
        egraph_->add_term(p->rhs());
        return egraph_->prove_equal(p->lhs(), p->rhs());
    }
    auto *confl = egraph_->conflict_proof();
    proof::ProofPtr guard(confl);
    EqProof *proved = nullptr;
    // When the hypotheses already conflict, the equality inside the conflict is what is wanted,
    // either between two distinct numerals or one that refutes d itself. Any other conflict would
    // be a refutation of something else and is rejected.
    if (auto *nn = dynamic_cast<EqNumericNeq *>(confl)) {
        proved = nn->proof();
    } else if (auto *neq = dynamic_cast<EqNeq *>(confl); neq && neq->atom() == d) {
        // the hypotheses alone refute the same disequality (Boolean
        // applications proved both true and false)
        proved = neq->proof();
    }
    if (!proved) {
        throw error("Unrecognized proof step");
    }
    // The guard drops the conflict at the end of this method; this reference keeps its inner proof
    // alive for the caller.
    proved->ref();
    return proved;
}

// Tries the proof as it was given and reproves it only when it goes through unknown terms. The
// second proof must pass the same check against the hints, or there is no graph to work with.
void Interpolator::build_congruence_graph(Term *d, EqProof *p, CongruenceGraph &g)
{
    if (proof_to_graph(d, p, g, nullptr)) {
        return;
    }
    std::unordered_set<Term *> hints;
    EqProof *p2 = reprove(d, p, hints);
    proof::ProofPtr guard(p2);
    if (!proof_to_graph(d, p2, g, &hints)) {
        throw error("impossible to build a suitable congruence graph!");
    }
}

// --- colourable graph

// A term without uninterpreted symbols (a number, or a middle term that a
// split congruence built over such terms, (= +oo -oo) say) is common to
// both sides: the strict class would call it unknown, and a path through
// it would find no place to split.
itp::TermClass Interpolator::side_of(Term *t) const
{
    const itp::TermClass k = classifier_->classify_deep(t, false);
    // A lemma atom keeps the side of its literal; as a term of the graph
    // (an argument of a connective or an if-then-else) it is common when
    // its symbols are, and may be the middle term of a congruence.
    if ((k == itp::A_LOCAL || k == itp::B_LOCAL) && t->get_arity() > 0 && t->get_type() == tm_->get_bool_type() &&
        itp::symbol_class(*classifier_, t) == itp::AB_COMMON) {
        return itp::AB_COMMON;
    }
    return k;
}

// True when both ends lie in B or both lie in A, so that the edge can take one colour. With a
// local to A and b local to B, the edge f(a)-f(b) fails both tests and make_colorable cuts it in
// two.
bool Interpolator::is_colorable(Term *t1, Term *t2)
{
    itp::TermClass k1 = side_of(t1), k2 = side_of(t2);
    if (k1 == itp::UNKNOWN || k2 == itp::UNKNOWN) {
        throw error("UKNOWN reported by the classifier");
    }
    if (k1 == itp::AB_MIXED || k2 == itp::AB_MIXED) {
        return false;
    }
    if (itp::TermClassifier::is_in_b(k1) && itp::TermClassifier::is_in_b(k2)) {
        return true;
    }
    return itp::TermClassifier::is_in_a(k1) && itp::TermClassifier::is_in_a(k2);
}

// Cuts p at the first common term that starts an edge. For a-c, c-b with c common, i is 1: left is
// a-c, right is c-b and c is returned. A null half means that no edge is needed on that side, as
// when the path already starts at a common term. If no edge starts at one, the whole path goes
// left and its last term is the cut. p must not be empty.
Term *Interpolator::split_path(const Path &p, Path *&left, Path *&right)
{
    for (std::size_t i = 0; i < p.size(); ++i) {
        Term *t = p[i].first;
        if (side_of(t) == itp::AB_COMMON) {
            left = i == 0 ? nullptr : new_path(Path(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(i)));
            right = new_path(Path(p.begin() + static_cast<std::ptrdiff_t>(i), p.end()));
            return t;
        }
    }
    left = new_path(p);
    right = nullptr;
    return last_term(p);
}

// Builds the application exactly as given, with the hooks off, since a rewritten term might no
// longer have the symbol and arguments that the two halves of a split congruence refer to. The
// hooked form is remembered in raw_terms_, from which get_interpolant puts it back into the
// result.
Term *Interpolator::make_raw_term(Decl *d, TermList &args)
{
    Term *hooked = tm_->make_term(d, args);
    Term *raw;
    {
        bool saved = tm_->get_hook_enabled();
        tm_->set_hook_enabled(false);
        // Restores the caller's hook setting even if building the term throws.
        ScopeExit restore([this, saved] { tm_->set_hook_enabled(saved); });
        raw = tm_->make_term(d, args);
    }
    if (raw != hooked) {
        raw_terms_[raw] = hooked;
    }
    return raw;
}

// Copies g1 into g2 path by path, arguments first, and replaces each congruence edge whose ends
// have no side in common by two edges through a new middle term. For f(a)-f(b) with the argument
// path a-c, c-b and c common, the middle is f(c): f(a)-f(c) rests on a-c and takes the side of
// f(a), and f(c)-f(b) rests on c-b and takes the side of f(b).
void Interpolator::make_colorable(const CongruenceGraph &g1, CongruenceGraph &g2)
{
    std::unordered_map<const Path *, Path *> done;
    std::unordered_set<Path *> expanding;
    std::vector<Path *> stack{g1.main};
    while (!stack.empty()) {
        Path *p = stack.back();
        if (done.count(p)) {
            stack.pop_back();
            continue;
        }
        bool pushed = false;
        for (const Edge &e : *p) {
            auto it = g1.parents.find(e);
            if (it == g1.parents.end()) {
                continue;
            }
            for (Path *a : it->second) {
                if (a && !done.count(a)) {
                    push_acyclic(stack, expanding, a);
                    pushed = true;
                }
            }
        }
        // The path is marked only once it has to wait for others, and the mark goes when it is
        // finished, so sharing an argument path is allowed while a cycle is not.
        if (pushed) {
            expanding.insert(p);
            continue;
        }
        expanding.erase(p);
        stack.pop_back();
        Path q;
        for (const Edge &e : *p) {
            auto it = g1.parents.find(e);
            // An edge without an entry in parents is a hypothesis and keeps its colour from the
            // input graph.
            if (it == g1.parents.end()) {
                q.push_back(e);
                g2.colours.emplace(e, g1.colours.at(e));
                continue;
            }
            Term *t1 = e.first, *t2 = e.second;
            if (is_colorable(t1, t2)) {
                q.push_back(e);
                auto [pit, fresh] = g2.parents.try_emplace(e);
                if (fresh) {
                    for (Path *a : it->second) {
                        // The parents in g2 must be the rebuilt paths, never those of g1, whose
                        // edges may still be without a colour in g2.
                        pit->second.push_back(a ? done.at(a) : nullptr);
                    }
                }
                g2.colours.emplace(e, itp::TermClassifier::is_in_b(side_of(t1)) &&
                                          itp::TermClassifier::is_in_b(side_of(t2)));
                continue;
            }
            // the edge's congruence as it appears in the input graph (either
            // orientation): argument paths join the arguments of its first term
            TermList middle;
            std::vector<Path *> lefts, rights;
            for (std::size_t j = 0; j < it->second.size(); ++j) {
                Term *aj = t1->get_arg(static_cast<unsigned>(j));
                Path *a = it->second[j];
                // Both ends have the same argument here, so the middle term takes it too and
                // neither half needs a path for it.
                if (!a) {
                    middle.push_back(aj);
                    lefts.push_back(nullptr);
                    rights.push_back(nullptr);
                    continue;
                }
                Path *tr = done.at(a);
                Path *l = nullptr, *r = nullptr;
                Term *c = split_path(*tr, l, r);
                if (first_term(*tr) != aj) {
                    // the pieces of a path from the other argument: reverse
                    // them so that left reaches aj and right the argument of t2
                    auto reverse = [&](Path *x) -> Path * {
                        if (!x) {
                            return nullptr;
                        }
                        Path y;
                        for (auto e2 = x->rbegin(); e2 != x->rend(); ++e2) {
                            y.push_back({e2->second, e2->first});
                        }
                        return new_path(std::move(y));
                    };
                    // Reversing also swaps the halves. For b-c, c-a with aj = a, the pieces are
                    // b-c and c-a; afterwards l is a-c and r is c-b.
                    Path *nl = reverse(r), *nr = reverse(l);
                    l = nl;
                    r = nr;
                }
                middle.push_back(c);
                lefts.push_back(l);
                rights.push_back(r);
            }
            Term *m = make_raw_term(t1->get_decl(), middle);
            Edge e1{t1, m}, e2{m, t2};
            g2.parents.try_emplace(e1, lefts);
            g2.parents.try_emplace(e2, rights);
            q.push_back(e1);
            q.push_back(e2);
            g2.colours.emplace(e1, itp::TermClassifier::is_in_b(side_of(t1)));
            g2.colours.emplace(e2, itp::TermClassifier::is_in_b(side_of(t2)));
        }
        done[p] = new_path(std::move(q));
    }
    g2.main = done.at(g1.main);
}

// --- path interpolants

Term *Interpolator::path_equation(const Path &p)
{
    if (p.empty()) {
        return tm_->make_true();
    }
    Term *a = first_term(p), *b = last_term(p);
    if (a->get_type() == tm_->get_bool_type()) {
        return tm_->make_iff(a, b);
    }
    return make_equal_with_hook(*tm_, a, b);
}

// Cuts a path into its longest runs of one colour: colours A A B A give the runs of edges 0-1, 2
// and 3. A path of a single colour yields one factor with a null path, which tells the walks to
// look at its edges instead of factoring it again without end. An empty path has no factors.
const std::vector<Factor> &Interpolator::path_factors(const CongruenceGraph &g, Path *p)
{
    auto [it, fresh] = factor_cache_.try_emplace(p);
    // The cache is needed for more than speed. The walks look at a path again after its runs are
    // finished and find their results by address, so the second call must return the very same
    // runs.
    if (!fresh || p->empty()) {
        return it->second;
    }
    std::vector<Factor> &out = it->second;
    bool c = g.colours.at(p->front());
    std::size_t start = 0;
    for (std::size_t i = 1; i < p->size(); ++i) {
        bool ci = g.colours.at((*p)[i]);
        if (ci != c) {
            out.push_back({new_path(Path(p->begin() + static_cast<std::ptrdiff_t>(start),
                                         p->begin() + static_cast<std::ptrdiff_t>(i))),
                           c});
            c = ci;
            start = i;
        }
    }
    // A change of colour sets start to at least 1, so 0 means that there was none.
    if (start == 0) {
        out.push_back({nullptr, c});
    } else {
        out.push_back({new_path(Path(p->begin() + static_cast<std::ptrdiff_t>(start), p->end())), c});
    }
    return out;
}

namespace {

// Tests for a path that is wholly of colour b; the null factor path stands for the path itself.
bool single(const std::vector<Factor> &f, bool b) { return f.size() == 1 && f[0].path == nullptr && f[0].b == b; }

// The argument paths of the congruence edges of a path, edge by edge.
void argument_paths(const CongruenceGraph &g, const Path &p, std::vector<Path *> &out)
{
    for (const Edge &e : p) {
        auto it = g.parents.find(e);
        if (it != g.parents.end()) {
            for (Path *r : it->second) {
                if (r) {
                    out.push_back(r);
                }
            }
        }
    }
}

void factor_paths(const std::vector<Factor> &f, std::vector<Path *> &out)
{
    for (const Factor &x : f) {
        out.push_back(x.path);
    }
}

} // namespace

// Collects the B paths that p rests on. A wholly B path is its own premise, a wholly A path passes
// on the premises of the argument paths of its congruences, and a mixed path joins those of its
// runs. An A path made of hypotheses alone has none. The cache is keyed by path and not by graph,
// so it must be cleared before another graph is used.
const std::unordered_set<Path *> &Interpolator::b_premises(const CongruenceGraph &g, Path *p)
{
    std::unordered_set<Path *> expanding;
    std::vector<Path *> stack{p};
    while (!stack.empty()) {
        Path *q = stack.back();
        if (premise_cache_.count(q)) {
            stack.pop_back();
            continue;
        }
        const std::vector<Factor> &f = path_factors(g, q);
        if (single(f, true)) {
            stack.pop_back();
            premise_cache_[q] = {q};
            continue;
        }
        std::vector<Path *> members;
        if (single(f, false)) {
            argument_paths(g, *q, members);
        } else {
            factor_paths(f, members);
        }
        std::unordered_set<Path *> t;
        bool pushed = false;
        for (Path *r : members) {
            auto it = premise_cache_.find(r);
            if (it == premise_cache_.end()) {
                push_acyclic(stack, expanding, r);
                pushed = true;
            } else if (!pushed) {
                // Once a member is pending the union is incomplete and will be thrown away, so
                // merging stops; it is rebuilt in full when q is looked at again.
                t.insert(it->second.begin(), it->second.end());
            }
        }
        if (pushed) {
            expanding.insert(q);
            continue;
        }
        expanding.erase(q);
        stack.pop_back();
        premise_cache_[q] = std::move(t);
    }
    return premise_cache_.at(p);
}

// States that the equations of the B premises of p imply the equation of p, which is what A
// contributes through p. Without premises it comes down to the equation of p.
Term *Interpolator::premise_implication(const CongruenceGraph &g, Path *p)
{
    Term *q = tm_->make_true();
    for (Path *r : b_premises(g, p)) {
        q = tm_->make_and(q, path_equation(*r));
    }
    return tm_->make_or(tm_->make_not(q), path_equation(*p));
}

// The interpolant for a path whose disequality is on B's side. A mixed path conjoins the results
// of its runs, a B path those of its argument paths, and an A path adds its premise implication to
// the results of its premises. For x-y in A and y-z in B, the first run gives x = y and the second
// true, so the result is x = y.
Term *Interpolator::path_interpolant(const CongruenceGraph &g, Path *p)
{
    std::unordered_map<Path *, Term *> memo;
    std::unordered_set<Path *> expanding;
    std::vector<Path *> stack{p};
    while (!stack.empty()) {
        Path *q = stack.back();
        if (memo.count(q)) {
            stack.pop_back();
            continue;
        }
        const std::vector<Factor> &f = path_factors(g, q);
        std::vector<Path *> members;
        bool a_path = single(f, false);
        if (single(f, true)) {
            argument_paths(g, *q, members);
        } else if (a_path) {
            const auto &prem = b_premises(g, q);
            members.assign(prem.begin(), prem.end());
        } else {
            factor_paths(f, members);
        }
        std::vector<Term *> parts;
        bool pushed = false;
        for (Path *r : members) {
            auto it = memo.find(r);
            if (it == memo.end()) {
                push_acyclic(stack, expanding, r);
                pushed = true;
            } else if (!pushed) {
                parts.push_back(it->second);
            }
        }
        if (pushed) {
            expanding.insert(q);
            continue;
        }
        expanding.erase(q);
        stack.pop_back();
        Term *i = a_path ? premise_implication(g, q) : tm_->make_true();
        for (Term *x : parts) {
            i = tm_->make_and(i, x);
        }
        memo[q] = i;
    }
    return memo.at(p);
}

// The interpolant when the disequality of the main path's ends belongs to A. The path is cut into
// an A prefix, a middle from the first to the last B edge, and an A suffix. For x-y in A, y-z in B
// and z-w in A, with x and w different, i and j are both 1 and the result says that y and z
// differ.
Term *Interpolator::a_disequality_interpolant(const CongruenceGraph &g)
{
    Path *p = g.main;
    std::size_t n = p->size();
    // With no edges the disequality is between a term and itself; the path equation is true and
    // the interpolant is its negation, false.
    if (n == 0) {
        return tm_->make_and(tm_->make_true(), tm_->make_not(path_equation(*p)));
    }
    // The value n stands for no B edge found. In that case the prefix below is the whole path and
    // the middle is empty.
    std::size_t i = n, j = n;
    for (std::size_t k = 0; k < n; ++k) {
        if (g.colours.at((*p)[k])) {
            if (i == n) {
                i = k;
            }
            j = k;
        }
    }
    // The whole path is the middle, with no outer A edges whose premises would have to be added.
    if (i == 0 && j == n - 1) {
        return tm_->make_and(path_interpolant(g, p), tm_->make_not(path_equation(*p)));
    }
    auto piece = [&](std::size_t from, std::size_t to) {
        return new_path(Path(p->begin() + static_cast<std::ptrdiff_t>(from), p->begin() + static_cast<std::ptrdiff_t>(to)));
    };
    Path *prefix = piece(0, i);
    Path *middle = i == n ? piece(0, 0) : piece(i, j + 1);
    Path *suffix = i == n ? piece(0, 0) : piece(j + 1, n);
    Term *im = middle->empty() ? tm_->make_true() : path_interpolant(g, middle);
    Term *ip = tm_->make_true(), *ep = tm_->make_true();
    for (Path *side : {prefix, suffix}) {
        if (side->empty()) {
            continue;
        }
        // The outer A pieces hold only under their B premises, so the result denies the middle
        // equation just in case those premises hold. With an empty middle its equation is true,
        // and what is left is that the premises cannot all hold.
        for (Path *r : b_premises(g, side)) {
            ip = tm_->make_and(ip, path_interpolant(g, r));
            ep = tm_->make_and(ep, path_equation(*r));
        }
    }
    return tm_->make_and(
        im, tm_->make_and(ip, tm_->make_or(tm_->make_not(ep), tm_->make_not(path_equation(*middle)))));
}

// --- the interpolant of a refutation

Term *Interpolator::get_interpolant(itp::TermClassifier *classifier, EqProof *refutation)
{
    set_classifier(classifier);
    raw_terms_.clear();
    paths_.clear();
    // Runs on errors too. The caches go before the paths, because a later path could be allocated
    // at an old address and be taken for the one that was cached.
    ScopeExit cleanup([this] {
        clear_premise_cache();
        clear_factor_cache();
        paths_.clear();
    });
    Term *d = nullptr;
    EqProof *p = nullptr;
    bool b_side = false;
    if (auto *neq = dynamic_cast<EqNeq *>(refutation)) {
        d = neq->atom();
        itp::TermClass k = classifier_->classify(d);
        if (k == itp::AB_MIXED || k == itp::UNKNOWN) {
            throw error("AB-mixed term in get_interpolant");
        }
        b_side = itp::TermClassifier::is_in_b(k);
        p = neq->proof();
    } else if (auto *nn = dynamic_cast<EqNumericNeq *>(refutation)) {
        // Two different numerals need no atom, so d stays null and the ends decide the side: B
        // only if both of them are in B.
        b_side = itp::TermClassifier::is_in_b(side_of(nn->lhs())) &&
                 itp::TermClassifier::is_in_b(side_of(nn->rhs()));
        p = nn->proof();
    } else if (dynamic_cast<EqNumericRel *>(refutation)) {
        throw error("EqNumericRel unsupported");
    } else {
        throw error("unrecognized proof");
    }
    CongruenceGraph g1, g2;
    build_congruence_graph(d, p, g1);
    make_colorable(g1, g2);
    clear_premise_cache();
    clear_factor_cache();
    Term *itp = b_side ? path_interpolant(g2, g2.main) : a_disequality_interpolant(g2);
    clear_premise_cache();
    clear_factor_cache();
    // Middle terms built with the hooks off may occur in the result; they are replaced by their
    // hooked forms before it leaves this class.
    if (!raw_terms_.empty()) {
        TermList from, to;
        TermMap table;
        for (auto &[raw, hooked] : raw_terms_) {
            from.push_back(raw);
            to.push_back(hooked);
        }
        itp = tm_->substitute_pairs(itp, from, to, table, true);
        raw_terms_.clear();
    }
    return itp;
}

// --- splitting refutations of AB-mixed equalities

void Interpolator::extract_constraints(EqProof *p, std::unordered_set<Term *> &out)
{
    for_each_hypothesis(p, "unexpected proof step in extract_constraints", [&](EqHyp *h) { out.insert(h->atom()); });
}

// Rewrites a refutation so that no mixed equality is left in it. Hypotheses that were split before
// are replaced by their two halves from map, and a mixed d is itself split at a common term s into
// refutations of a = s and b = s. The second proof of the pair is null when d was not mixed. Since
// the hypotheses are looked up in map, a mixed equality has to be split before the proofs that use
// it.
std::pair<EqProof *, EqProof *> Interpolator::split_proof(itp::TermClassifier *classifier, EqProof *r,
                                                          EqSubstMap &map)
{
    set_classifier(classifier);
    constraints_.clear();
    raw_terms_.clear();
    paths_.clear();
    ScopeExit cleanup([this] { paths_.clear(); });
    Term *d = nullptr;
    bool mixed = false;
    auto *neq = dynamic_cast<EqNeq *>(r);
    auto *nn = dynamic_cast<EqNumericNeq *>(r);
    if (neq) {
        d = neq->atom();
        itp::TermClass k = classifier_->classify_deep(d, false);
        if (k == itp::UNKNOWN) {
            throw error("UNKNOWN status returned by the classifier");
        }
        mixed = k == itp::AB_MIXED;
        if (mixed && !tm_->is_equal_decl(d->get_decl())) {
            throw error("only equalities can be split");
        }
        // The deep classification found a side for d although the plain one knows none; it is
        // recorded because get_interpolant asks with the plain one.
        if (!mixed && classifier_->classify(d) == itp::UNKNOWN) {
            if (itp::TermClassifier::is_in_b(k)) {
                classifier_->add_to_b(d);
            } else {
                classifier_->add_to_a(d);
            }
        }
        extract_constraints(neq->proof(), constraints_);
    } else if (nn) {
        extract_constraints(nn->proof(), constraints_);
    } else {
        throw error("unkown proof step");
    }
    std::unordered_map<Term *, EqHyp *> hyps;
    for_each_hypothesis(neq ? neq->proof() : nn->proof(), "unexpected proof step in extract_constraints",
                        [&](EqHyp *h) { hyps.emplace(h->atom(), h); });
    bool uses_split = false;
    for (Term *h : constraints_) {
        uses_split = uses_split || map.lookup(h) != nullptr;
    }
    // Nothing to rewrite: the caller gets the same proof with a reference of its own, as it would
    // for a new one.
    if (!mixed && !uses_split) {
        r->ref();
        return {r, nullptr};
    }
    fresh_egraph();
    Solver &graph = *egraph_;
    const unsigned level_before = graph.level();
    graph.new_level();
    ScopeExit level([&graph, level_before] { graph.backtrack(level_before); });
    for (Term *h : constraints_) {
        if (const auto *e = map.lookup(h)) {
            egraph_->add_term(e->a);
            egraph_->add_term(e->b);
            egraph_->add_term(e->c);
        } else {
            egraph_->add_atom(h);
        }
    }
    for (Term *h : constraints_) {
        if (const auto *e = map.lookup(h)) {
            // A split hypothesis a = b comes back as a = c and b = c. A half that is trivially
            // true, because the end is c itself, adds nothing.
            for (Term *x : {e->a, e->b}) {
                Term *eq = make_equal_with_hook(*tm_, x, e->c);
                if (eq == tm_->make_true()) {
                    continue;
                }
                egraph_->add_atom(eq);
                egraph_->assert_literal(make_lit(eq, false));
            }
        } else {
            // a Boolean application hypothesis keeps the value it was proved with
            assert_hypothesis(*egraph_, *tm_, hyps.at(h));
        }
    }
    bool ok = !egraph_->in_conflict();
    if (d) {
        egraph_->add_term(d);
    }
    if (!ok) {
        // the hypotheses refute themselves (Boolean applications whose
        // arguments the halves make equal): that conflict is the refutation
        if (mixed) {
            throw error("unexpected conflict in splitting a proof");
        }
        scratch_.clear();
        return {egraph_->conflict_proof(), nullptr};
    }
    Term *lhs = r->lhs(), *rhs = r->rhs();
    egraph_->add_term(lhs);
    egraph_->add_term(rhs);
    // The halves must still imply what the original hypotheses implied; otherwise there is no
    // equality to prove and the split fails.
    if (!egraph_->are_equal(lhs, rhs)) {
        throw error("unexpected conflict in splitting a proof");
    }
    EqProof *p2 = egraph_->prove_equal(lhs, rhs);
    if (!mixed) {
        if (neq) {
            // When the proof starts at d itself, d is refuted through the value it equals and not
            // through its two arguments, so that value is passed on.
            Term *right = lhs == d ? rhs : nullptr;
            return {new EqNeq(d, p2, right), nullptr};
        }
        return {new EqNumericNeq(lhs, rhs, p2), nullptr};
    }
    // Only a mixed d gets this far. Its proof merely serves to build the graph and is released at
    // the end, whereas the cases above hand it to the step they return.
    proof::ProofPtr guard(p2);
    CongruenceGraph g1, g2;
    build_congruence_graph(d, p2, g1);
    make_colorable(g1, g2);
    Term *x = d->get_arg(0), *y = d->get_arg(1);
    bool x_in_b = itp::TermClassifier::is_in_b(side_of(x));
    // At most one end of a mixed equality is in B, and it becomes b_term; the other is A's.
    Term *b_term = x_in_b ? x : y, *a_term = x_in_b ? y : x;
    const Path &mp = *g2.main;
    Term *s = nullptr;
    // The main path may run either way, so the search starts at A's end and takes the first later
    // term that is in B. On a-c, c-b with c common this gives s = c, whether the path is walked
    // forwards or backwards.
    if (!mp.empty() && first_term(mp) == a_term) {
        for (const Edge &e : mp) {
            if (itp::TermClassifier::is_in_b(side_of(e.second))) {
                s = e.second;
                break;
            }
        }
    } else {
        for (auto it = mp.rbegin(); it != mp.rend(); ++it) {
            if (itp::TermClassifier::is_in_b(side_of(it->first))) {
                s = it->first;
                break;
            }
        }
    }
    // the halves must meet in a term of both sides: with B's own term there,
    // A's half would be the mixed equality itself
    if (!s || side_of(s) != itp::AB_COMMON) {
        throw error("no common term to split an AB-mixed equality");
    }
    Term *ea = make_equal_with_hook(*tm_, a_term, s), *eb = make_equal_with_hook(*tm_, b_term, s);
    // The first member is A's end and the second B's; later calls that meet d as a hypothesis
    // assert the two halves in its place.
    map.set(d, {a_term, b_term, s});
    // s may be a middle term made by make_colorable that the e-graph has not seen; once added,
    // congruence can place it in the class of the two ends.
    egraph_->add_term(s);
    EqProof *pa = egraph_->prove_equal(a_term, s), *pb = egraph_->prove_equal(b_term, s);
    // the classifier of this split may be another than the map's (a
    // mirrored copy): it learns the sides of the two halves too
    classifier_->add_to_a(ea);
    classifier_->add_to_b(eb);
    return {new EqNeq(ea, pa, nullptr), new EqNeq(eb, pb, nullptr)};
}

// --- printers and dumps

std::string Interpolator::term_text(Term *t) { return tm_->term_to_string(t); }

// Prints the proof as a tree, one more space of indent per level. A step shared in the DAG is
// printed again at each use, so the text can be much longer than the proof. A null step is an
// argument equal to itself and prints as REFL.
void Interpolator::print_proof(std::ostream &out, EqProof *p, int depth)
{
    out << std::string(static_cast<std::size_t>(depth), ' ');
    if (!p) {
        out << "(REFL)";
        return;
    }
    auto head = [&](const char *name) {
        out << "(" << name << ": <" << term_text(p->lhs()) << " : " << term_text(p->rhs()) << ">";
    };
    if (dynamic_cast<EqHyp *>(p)) {
        out << "(EQHYP: (= " << term_text(p->lhs()) << " " << term_text(p->rhs()) << "))";
    } else if (auto *t = dynamic_cast<EqTrans *>(p)) {
        head("EQTRANS");
        for (EqProof *s : t->steps()) {
            out << "\n";
            print_proof(out, s, depth + 1);
        }
        out << ")";
    } else if (auto *c = dynamic_cast<EqCongr *>(p)) {
        head("EQCONGR");
        for (EqProof *s : c->steps()) {
            out << "\n";
            print_proof(out, s, depth + 1);
        }
        out << ")";
    } else if (auto *n = dynamic_cast<EqNeq *>(p)) {
        head("EQNEQ");
        out << "\n";
        print_proof(out, n->proof(), depth + 1);
        out << ")";
    } else if (auto *nn = dynamic_cast<EqNumericNeq *>(p)) {
        head("EQNUMNEQ");
        out << "\n";
        print_proof(out, nn->proof(), depth + 1);
        out << ")";
    } else {
        out << "(UNKNOWN: " << static_cast<const void *>(p) << ")";
    }
    out.flush();
}

void Interpolator::print_proof_line(std::ostream &out, EqProof *p)
{
    print_proof(out, p, 0);
    out << "\n";
    out.flush();
}

std::ostream &Interpolator::print_edge(const Edge &e, std::ostream &out)
{
    return out << "(" << term_text(e.first) << " -- " << term_text(e.second) << ")";
}

// A null path, the mark of an unchanged argument, prints like an empty one.
std::ostream &Interpolator::print_path(const Path *p, std::ostream &out)
{
    out << "[ ";
    if (p) {
        for (const Edge &e : *p) {
            print_edge(e, out) << " ";
        }
    }
    return out << "]";
}

std::ostream &Interpolator::print_graph(const CongruenceGraph &g, std::ostream &out)
{
    out << "BEGIN GRAPH\n";
    print_path(g.main, out);
    out << "\nPARENTS\n";
    for (const auto &[e, list] : g.parents) {
        print_edge(e, out) << " := {\n";
        for (const Path *p : list) {
            out << "    ";
            print_path(p, out) << "\n";
        }
        out << "  }\n";
    }
    out << "EDGE COLORS\n";
    for (const auto &[e, b] : g.colours) {
        print_edge(e, out) << " " << (b ? "B" : "A") << "\n";
    }
    out << "END GRAPH" << std::endl;
    return out;
}

std::string Interpolator::edge_to_string(const Edge &e)
{
    std::ostringstream s;
    print_edge(e, s);
    return s.str();
}

std::string Interpolator::path_to_string(const Path *p)
{
    std::ostringstream s;
    print_path(p, s);
    return s.str();
}

std::string Interpolator::graph_to_string(const CongruenceGraph &g)
{
    std::ostringstream s;
    print_graph(g, s);
    return s.str();
}

// Writes two formulas to check an interpolant with a separate solver: A and not itp, and B and
// itp. Both should be unsatisfiable. The two files of one call share a number, so the first call
// writes euf_a_imp_itp.001.smt and euf_b_and_itp.001.smt.
void Interpolator::dump_problem(EqProof *r, Term *itp)
{
    static int counter = 0;
    std::unordered_set<Term *> constraints;
    if (auto *neq = dynamic_cast<EqNeq *>(r)) {
        extract_constraints(neq->proof(), constraints);
        constraints.insert(tm_->make_not(neq->atom()));
    } else if (auto *nn = dynamic_cast<EqNumericNeq *>(r)) {
        extract_constraints(nn->proof(), constraints);
    }
    Term *a = tm_->make_true(), *b = tm_->make_true();
    for (Term *c : constraints) {
        Term *g = c;
        // The side is asked for the atom beneath the negations, while the constraint goes into the
        // formula with them.
        while (g->get_decl() == tm_->get_not_decl()) {
            g = g->get_arg(0);
        }
        itp::TermClass k = classifier_ ? classifier_->classify(g) : itp::UNKNOWN;
        // B is tested first, so an atom that both tests accept is put into B alone. An atom of
        // unknown side, or any atom when no classifier is set, goes to the side that is_in_b or
        // is_in_a reports for UNKNOWN, if either does.
        if (itp::TermClassifier::is_in_b(k)) {
            b = tm_->make_and(b, c);
        } else if (itp::TermClassifier::is_in_a(k)) {
            a = tm_->make_and(a, c);
        }
    }
    int n = ++counter;
    auto write = [&](const char *pattern, Term *f) {
        char name[64];
        std::snprintf(name, sizeof name, pattern, n);
        std::ostringstream text;
        SmtLib1TermPrinter printer(*tm_, nullptr, "QF_UF", "");
        printer.print(text, f);
        write_dump_file(name, text.str());
    };
    write("euf_a_imp_itp.%03d.smt", tm_->make_and(a, tm_->make_not(itp)));
    write("euf_b_and_itp.%03d.smt", tm_->make_and(b, itp));
}

} // namespace qsol::euf
