#pragma once
// arr::LemmaGenerator: the array solver with lemmas on demand
// (theory.arr.mode 1). When an atom is told it registers the array terms in
// it: every new write yields its write lemma (a read at the written index
// gives the written value) and every new equality between arrays an
// extensionality lemma over a fresh witness index. At a complete check it
// evaluates terms in the model of the other theories, propagates every read
// through the writes, their base arrays and the asserted array equalities,
// and when two reads meet at one array with equal index values and
// different values (or a read of a constant array differs from its element)
// it queues a refinement lemma that rules the model out. Array equalities
// are decided by the equality solver: the manager's, or one of its own when
// the equality theory is off.
#include "smt/control/Callbacks.h"
#include "smt/control/Configuration.h"
#include "smt/theory/TheorySolver.h"
#include "smt/theory/arr/ArrModelBuilder.h"
#include "smt/theory/arr/LemmaClauses.h"
#include "smt/theory/arr/ModelComputer.h"
#include "smt/theory/euf/EufSolverInterface.h"

#include <deque>
#include <memory>
#include <vector>

namespace qsol::arr {

struct PropagationRecord {
    enum Kind : std::int32_t { DOWN = 0, UP = 1, EQ = 2, INIT = 3 };
    Term *read = nullptr;  // the read, or the equality atom of an asserted array equality
    Term *array = nullptr; // the array the read reached
    Term *from = nullptr;  // the array it came from
    std::int32_t kind = INIT;
};

class LemmaGenerator {
public:
    LemmaGenerator(ArrayConfig *options, TermManager *tm, EufSolverInterface *euf);
    ~LemmaGenerator();
    LemmaGenerator(const LemmaGenerator &) = delete;
    LemmaGenerator &operator=(const LemmaGenerator &) = delete;

    void set_logger(LogStream *logger);
    void set_termination_test(TerminationTest *test) { termination_test_ = test; }
    void set_model_computer(ModelComputer *mc) { model_computer_ = mc; }
    TellAtomResult tell_atom(Term *atom);
    void retract_atom(Term *atom);
    void new_level();
    void cancel_until(unsigned level);
    void push_backtrack_point();
    void pop_backtrack_point();
    bool assume_literal(TheoryLit lit);
    bool check(bool approximate);
    void get_conflict(std::vector<TheoryLit> &out) { euf_->get_conflict(out); }
    bool has_pending() const;
    LemmaDescriptor get_lemmas(std::vector<TheoryLit> &out);
    // A write or extensionality lemma the engine dropped while its write or
    // equality is still registered is queued again.
    void retract_lemma(std::int32_t handle);
    void compute_model();
    Term *model_value(Term *t) { return builder_ ? builder_->value(t) : nullptr; }
    StatPairList statistics() const;

    // Registration of one subterm of a told or retracted atom.
    bool register_term(Term *t, Term *atom);
    void unregister_term(Term *t, Term *atom);

private:
    enum { REFINEMENT_KIND = 0, WRITE_KIND = 1, EXT_KIND = 2 };
    LogStream &log(int level);
    bool is_array(Term *t) const { return tm_.is_array_type(t->get_type()); }
    bool is_array_eq(Term *t) const;
    Term *read_of(Term *a, Term *i);
    Term *witness(Term *eq, bool create);
    Term *evaluate(Term *t);
    void compute_read_levels();
    bool propagate();
    void explain_path(const PropagationRecord &q, std::vector<TheoryLit> &expl, std::vector<Term *> &indices);
    void add_index_literals(Term *i1, Term *i2, const std::vector<Term *> &indices);
    void read_over_read_lemma(const PropagationRecord &q, const PropagationRecord &s);
    void const_read_lemma(const PropagationRecord &q, Term *c);
    void const_lemmas();
    // Moves the lemma under construction to the refinements, as clauses.
    void queue_refinement();
    // The clauses of a pending write or extensionality lemma.
    std::vector<std::vector<TheoryLit>> write_lemma_clauses(Term *w);
    std::vector<std::vector<TheoryLit>> ext_lemma_clauses(Term *eq);
    // Hands out the first clause and keeps the others of one lemma.
    void hand_out(int kind, Term *source, std::vector<std::vector<TheoryLit>> clauses, std::vector<TheoryLit> &out);
    // Whether a write or extensionality lemma's source is still registered.
    bool still_registered(int kind, Term *source) const;
    const PropagationRecord *record_at(Term *array, Term *index_value);
    std::string record_text(const PropagationRecord &r);

    ArrayConfig *options_;
    TermManager &tm_;
    ModelComputer *model_computer_ = nullptr;
    LogStream *logger_;
    bool owns_logger_ = true;
    TerminationTest *termination_test_ = nullptr;

    HashMap<Term *, HashMap<Term *, PropagationRecord, TermIdHash>, TermIdHash> read_records_;
    HashMap<Term *, std::vector<Term *>, TermIdHash> stores_on_;
    TermMap witness_of_;
    HashMap<Term *, std::vector<Term *>, TermIdHash> atoms_of_read_;
    std::vector<Term *> reads_;
    // the atoms that hold each registered write, the first one first
    HashMap<Term *, std::vector<Term *>, TermIdHash> store_atoms_;
    std::vector<Term *> pending_write_lemmas_; // the writes whose lemmas wait
    TermSet witnessed_equalities_;
    TermMap value_cache_;
    std::vector<bool> value_marks_;
    TermSet lemma_index_literals_;
    TermSet told_atoms_;
    HashMap<Term *, int, TermIdHash> const_refs_;
    HashMap<Term *, int, TermIdHash> read_levels_;
    std::vector<Term *> pending_ext_lemmas_; // the array equalities whose lemmas wait
    // the clauses after the first of a lemma handed out (an equivalence of
    // Booleans takes two), handed out before anything else
    struct SplitClause {
        int kind;       // WRITE_KIND, EXT_KIND or 0 for a refinement
        Term *source;   // the write or the array equality
        std::vector<TheoryLit> clause;
    };
    std::deque<SplitClause> split_clauses_;
    std::vector<TheoryLit> trail_;
    unsigned level_count_ = 0;
    std::deque<PropagationRecord> work_queue_;
    EufConfig euf_config_;
    std::unique_ptr<EufSolverInterface> own_euf_;
    EufSolverInterface *euf_;
    euf::Solver egraph_;
    std::vector<LemmaPart> lemma_;
    std::vector<TheoryLit> explanation_;
    std::deque<std::vector<TheoryLit>> pending_refinements_;
    std::uint32_t next_lemma_id_ = 1;
    // handed-out write and extensionality lemmas: (kind, write or equality)
    HashMap<std::uint32_t, std::pair<int, Term *>> handed_out_;
    std::unique_ptr<ArrModelBuilder> builder_;
    // the arrays seen at each argument position of each user function:
    // two of them must be equal or differ, as the function's values say
    HashMap<std::uint64_t, std::vector<Term *>> uf_array_args_;
    std::uint32_t write_lemmas_ = 0, ext_lemmas_ = 0, refinement_lemmas_ = 0, euf_conflicts_ = 0;
};

} // namespace qsol::arr
