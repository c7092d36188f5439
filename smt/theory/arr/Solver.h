#pragma once
// qsol::arr::Solver: the array solver core behind the array theory solver in
// its default mode (lazy axiom instantiation). It keeps an index of the array
// structure of the atoms it was told (array terms, writes, reads per array,
// constant arrays, arrays passed to user functions), with reference counts so that retracting an atom undoes
// exactly its own registrations. Equalities are the e-graph's business: the
// core shares the EUF solver's e-graph and only reads it. From the index and
// the current classes it lists the instances of the array axioms that are
// needed now (write, read-over-write, constant-array, extensionality, and
// the default elements of constant arrays tied by writes and equalities);
// the theory solver turns them into lemmas and tells the core when a lemma
// is retracted, so that its instance may be listed again.
//
// The core also answers model questions through an array model builder and
// writes readable dumps of its index.
#include "smt/control/Callbacks.h"
#include "smt/terms/TermManager.h"
#include "smt/theory/arr/ArrModelBuilder.h"
#include "smt/theory/arr/ArrSolverBase.h"
#include "smt/theory/arr/ModelComputer.h"
#include "smt/theory/arr/TermDagWalk.h"
#include "smt/theory/arr/WeakPaths.h"
#include "smt/theory/euf/EGraph.h"
#include "smt/utils/LogStream.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qsol::arr {

// A pair of terms, compared member by member.
struct TermPair {
    Term *first = nullptr, *second = nullptr;
    bool operator==(const TermPair &o) const { return first == o.first && second == o.second; }
};
struct TermPairHash {
    std::size_t operator()(const TermPair &p) const
    {
        return static_cast<std::uint32_t>(p.first->get_id() * 65536u + p.second->get_id());
    }
};
using TermPairSet = HashSet<TermPair, TermPairHash>;
using TermCount = HashMap<Term *, int, TermIdHash>;

// An extensionality candidate: two array representatives (lower id first)
// and, for a pair the e-graph holds disequal, the disequality atoms behind it.
struct ExtCandidate {
    Term *a, *b;
    std::vector<Term *> explanation;
};

// A default-element candidate: two constant arrays tied by a path, and the
// index value at which the lemma reads them (null: the path's writes leave
// some value unwritten whatever the indices are).
struct DefaultCandidate {
    WeakPath path;
    Term *value;
};

class Solver : public ArrSolverBase {
public:
    struct Counters {
        int write_added = 0, write_removed = 0, row_added = 0, row_removed = 0, ext_added = 0, ext_removed = 0;
        int wit_execs = 0, wit_impact = 0, nonlinear_execs = 0, nonlinear_impact = 0, ext_arg_execs = 0,
            ext_arg_impact = 0, foreign_execs = 0, foreign_impact = 0, row_type1 = 0, row_type2 = 0;
        int const_added = 0, const_removed = 0;
    };

    Solver(ArrayConfig *options, TermManager *tm, euf::Solver *egraph);
    ~Solver() override;

    bool tell_atom(Term *atom);
    bool remove_atom(Term *atom);
    LogStream *set_logger(LogStream *logger);
    void set_termination_test(TerminationTest *test) { termination_test_ = test; }
    void set_model_computer(ModelComputer *mc) { model_computer_ = mc; }
    void compute_model();
    Term *model_value(Term *t) { return builder_ ? builder_->value(t) : nullptr; }
    // Whether both terms are known to the e-graph and share its class.
    bool model_equal(Term *a, Term *b);

    // The axiom instance searches: each clears its list, appends the
    // instances the e-graph needs now that were not handed out before, and
    // answers whether it appended any.
    bool find_write_instances(std::vector<TermPair> &out);
    bool find_const_instances(std::vector<TermPair> &out);
    bool find_row_instances(std::vector<TermPair> &out);
    // Disequal arrays without an extensionality lemma: first the pairs of
    // one weak group, the others only when there are none (or always, with
    // both_passes).
    bool find_ext_instances(std::vector<ExtCandidate> &out, bool both_passes = false);
    // Pairs of constant arrays tied by a path whose elements the e-graph
    // has not joined (see WeakPaths.h).
    bool find_default_instances(std::vector<DefaultCandidate> &out);
    static std::vector<Term *> default_key(const DefaultCandidate &c);
    void erase_default_instance(const std::vector<Term *> &key) { default_instances_.erase(key); }

    void erase_write_instance(TermPair p) { wr_instances_.erase(p); }
    void erase_row_instance(TermPair p) { row_instances_.erase(p); }
    void erase_const_instance(TermPair p) { const_instances_.erase(p); }
    void erase_ext_instance(TermPair p) { ext_instances_.erase(p); }

    void dump_data();
    void dump_data_to_file(const std::string &name);
    void dump_lemmas();

    Counters &counters() { return counters_; }
    LogStream &log(int level);

    // Registration of one subterm (the walks of tell_atom and remove_atom).
    bool register_term(Term *t);
    bool unregister_term(Term *t);

private:
    friend struct NonlinearVisitor;
    bool is_array(Term *t) const { return tm_.is_array_type(t->get_type()); }
    bool is_write(Term *t) const { return tm_.is_array_write_decl(t->get_decl()); }
    bool is_read(Term *t) const { return tm_.is_array_read_decl(t->get_decl()); }
    bool is_const(Term *t) const { return tm_.is_array_const_decl(t->get_decl()); }
    Term *rep(Term *t) const { return egraph_->find_root_term(t); }
    void poll() const
    {
        if (termination_test_) {
            termination_test_->test();
        }
    }
    // The read of a at i as it stands (no read-over-write folding).
    Term *read_of(Term *a, Term *i);
    void register_read(Term *a, Term *r);
    void unregister_read(Term *a, Term *r);
    bool walk_atom(Term *atom, bool registering);
    std::string data_text(bool for_file);

    // 24.104
    unsigned find_row_for_class(Term *w, Term *x, std::vector<TermPair> &out, TermPairSet &seen, unsigned limit);
    // Appends the instances on the reads that the lemmas of out make.
    void follow_row_chains(std::vector<TermPair> &out, TermPairSet &seen);
    void build_nonlinear_set(bool stratified);
    void walk_nonlinear_class(Term *member_of_class, bool stratified);
    bool stratum_le(Term *a, Term *b) const;
    // 24.105
    void build_weak_groups();
    bool collect_disequalities(std::vector<ExtCandidate> &out, TermPairSet &seen, int pass);
    bool arrays_unmergeable(Term *a, Term *b);
    bool has_unmergeable_indices(const std::vector<Term *> &ra, const std::vector<Term *> &rb);
    bool ext_arg_holds(Term *a, Term *b);
    // Whether the model builder can make the arrays of two weak groups
    // differ without a lemma (see SolverExt.cpp).
    bool model_can_separate(Term *a, Term *b);
    void class_reads(Term *a, std::vector<Term *> &out);
    Term *weak(Term *t);

    TermManager &tm_;
    euf::Solver *egraph_;
    LogStream *logger_;
    bool owns_logger_ = true;
    TerminationTest *termination_test_ = nullptr;
    ModelComputer *model_computer_ = nullptr;
    std::unique_ptr<ArrModelBuilder> builder_;
    Counters counters_;

    struct Stratum {
        int count = 0;
        int number = 0;
    };
    TermCount arrays_;
    int stratum_counter_ = 0;
    HashMap<Type *, Stratum> strata_;
    TermCount bowtie_;
    HashMap<Term *, TermCount, TermIdHash> reads_map_;
    using UseMap = HashMap<Term *, unsigned, TermIdHash>;
    HashMap<Term *, UseMap, TermIdHash> uf_uses_;
    HashMap<Term *, UseMap, TermIdHash> class_uf_uses_;
    TermMap weak_rep_;
    // the weak groups that hold a constant array, and the arrays of the
    // pairs left to the model builder to tell apart, at the last search
    TermSet const_groups_, distinct_by_model_;
    TermSet nonlinear_;
    TermCount const_arrays_;
    TermPairSet wr_instances_, row_instances_, ext_instances_, const_instances_;
    std::set<std::vector<Term *>> default_instances_;
    WalkScratch walk_scratch_; // the buffers of the walks over told atoms
};

} // namespace qsol::arr
