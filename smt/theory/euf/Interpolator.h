#pragma once
// euf::Interpolator: interpolants of refutations in the theory of equality
// with uninterpreted functions, by congruence graphs. The equality that a
// refutation proves becomes a path of edges: basic edges (hypotheses,
// coloured A or B by the side of their atom) and congruence edges, which
// keep the paths that prove their arguments equal. A congruence edge whose
// ends lie on different sides is replaced by two edges through a middle
// term made of common arguments; every path is then cut into runs of one
// colour, and the interpolant is assembled from implications whose premises
// are the equations of B runs and whose conclusions are the equations of A
// runs.
//
// split_proof rewrites refutations of AB-mixed equalities a = b into a
// refutation of a = s (for A) and one of b = s (for B) over a common term s,
// and proves again those refutations that use an equality split earlier.
#include "smt/itp/TermClassifier.h"
#include "smt/theory/euf/EGraph.h"
#include "smt/utils/Exception.h"

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qsol::euf {

struct Edge {
    Term *first, *second;
};
using Path = std::vector<Edge>;

struct EdgeHash {
    std::size_t operator()(const Edge &e) const { return e.first->get_id() ^ e.second->get_id(); }
};
struct EdgeEq {
    bool operator()(const Edge &x, const Edge &y) const
    {
        return (x.first == y.first && x.second == y.second) || (x.first == y.second && x.second == y.first);
    }
};

// The paths of one proof: the main path joins the sides of the refuted
// equality; a congruence edge lists, per argument position, the path that
// proves the two arguments equal (null for the same argument).
struct CongruenceGraph {
    Path *main = nullptr;
    std::unordered_map<Edge, std::vector<Path *>, EdgeHash, EdgeEq> parents;
    std::unordered_map<Edge, bool, EdgeHash, EdgeEq> colours; // true: B
    bool is_congruence(const Edge &e) const { return parents.count(e) != 0; }
};

// A run of one colour of a path; a null sub-path stands for the whole path.
struct Factor {
    Path *path;
    bool b;
};

class Interpolator {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    Interpolator(TermManager *tm, Solver *creator);
    Interpolator(const Interpolator &) = delete;
    Interpolator &operator=(const Interpolator &) = delete;
    ~Interpolator();

    void set_classifier(itp::TermClassifier *c) { classifier_ = c; }
    // An interpolant of a refutation (an EqNeq or an EqNumericNeq).
    Term *get_interpolant(itp::TermClassifier *classifier, EqProof *refutation);
    // The refutation split over a common term when its equality is AB-mixed
    // or when it uses an equality split earlier; otherwise the refutation
    // itself with one more reference and no second part.
    std::pair<EqProof *, EqProof *> split_proof(itp::TermClassifier *classifier, EqProof *refutation,
                                                EqSubstMap &map);
    // Inserts the atom of every hypothesis of the proof.
    void extract_constraints(EqProof *p, std::unordered_set<Term *> &out);

    // Diagnostics.
    void print_proof(std::ostream &out, EqProof *p, int depth);
    void print_proof_line(std::ostream &out, EqProof *p);
    std::ostream &print_edge(const Edge &e, std::ostream &out);
    std::ostream &print_path(const Path *p, std::ostream &out);
    std::ostream &print_graph(const CongruenceGraph &g, std::ostream &out);
    std::string edge_to_string(const Edge &e);
    std::string path_to_string(const Path *p);
    std::string graph_to_string(const CongruenceGraph &g);
    // Writes the two check files of an interpolant: A and not I, B and I,
    // both unsatisfiable when I is right.
    void dump_problem(EqProof *refutation, Term *interpolant);

    // The steps of the construction (public for the tests).
    bool proof_to_graph(Term *d, EqProof *p, CongruenceGraph &g, const std::unordered_set<Term *> *hints);
    EqProof *reprove(Term *d, EqProof *p, std::unordered_set<Term *> &hints);
    void build_congruence_graph(Term *d, EqProof *p, CongruenceGraph &g);
    itp::TermClass side_of(Term *t) const;
    bool is_colorable(Term *t1, Term *t2);
    Term *split_path(const Path &p, Path *&left, Path *&right);
    Term *make_raw_term(Decl *d, TermList &args);
    void make_colorable(const CongruenceGraph &g1, CongruenceGraph &g2);
    Term *path_equation(const Path &p);
    const std::vector<Factor> &path_factors(const CongruenceGraph &g, Path *p);
    const std::unordered_set<Path *> &b_premises(const CongruenceGraph &g, Path *p);
    Term *premise_implication(const CongruenceGraph &g, Path *p);
    Term *path_interpolant(const CongruenceGraph &g, Path *p);
    Term *a_disequality_interpolant(const CongruenceGraph &g);
    void clear_factor_cache() { factor_cache_.clear(); }
    void clear_premise_cache() { premise_cache_.clear(); }

private:
    Path *new_path(Path p = {});
    void fresh_egraph();
    void collect_subterms(Term *t, std::unordered_set<Term *> &known);
    std::string term_text(Term *t);

    TermManager *tm_;
    [[maybe_unused]] Solver *creator_;
    itp::TermClassifier *classifier_ = nullptr;
    std::unique_ptr<Solver> egraph_;
    // every path made since the last get_interpolant or split_proof began
    std::vector<std::unique_ptr<Path>> paths_;
    std::unordered_map<Path *, std::vector<Factor>> factor_cache_;
    std::unordered_map<Path *, std::unordered_set<Path *>> premise_cache_;
    std::unordered_map<Term *, Term *> raw_terms_;
    std::unordered_set<Term *> constraints_;
    std::vector<Lit> scratch_;
};

} // namespace qsol::euf
