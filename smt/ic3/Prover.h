#pragma once
// The contract every engine of the IC3 module implements, so that the handle
// can drive any of them: prove a property, hand back a counterexample or an
// inductive invariant, report statistics. Witnesses are lists of literal
// terms: a counterexample is one list per step (first step first), an
// invariant one list per clause.
#include "smt/terms/Term.h"
#include "smt/utils/Exception.h"

#include <string>
#include <utility>
#include <vector>

namespace qsol
{
class LogStream;
}

namespace qsol::ic3
{

class SmtModelManager;
struct PropertyRecord;

using Cube = std::vector<Term *>;
using Witness = std::vector<Cube>;
using StatList = std::vector<std::pair<std::string, std::string>>;

// Three-valued answers: true holds, false violated, undefined no answer.
enum class Tribool : unsigned char { True = 0, False = 1, Undef = 2 };

class Prover
{
public:
    // An engine failure with the code the handle returns: -4 a search bound
    // was exhausted, -5 abstraction refinement failed.
    class error : public Exception
    {
    public:
        error(const std::string &msg, int code) : Exception(msg), code_(code) {}
        error(const error &) = default;
        ~error() override;
        int code() const { return code_; }

    private:
        int code_;
    };

    class SearchBoundCallback
    {
    public:
        virtual ~SearchBoundCallback();
        virtual void call(int bound) = 0;
    };

    virtual ~Prover();
    virtual Tribool prove(int prop_idx) = 0;
    // After a false answer: one literal list per step. False when there is none.
    virtual bool get_counterexample(Witness &out) = 0;
    // After a true answer: the clauses of an inductive invariant.
    virtual bool get_witness(Witness &out) = 0;
    virtual StatList get_stats() = 0;
    // The engine does not own the callback.
    virtual void set_search_bound_callback(SearchBoundCallback *cb) { (void)cb; }
    // Predicates that reach the engine after it was built; an engine that
    // cannot use them says so by an error.
    virtual void add_predicates(const std::vector<Term *> &preds);
    // Progress lines (section "IC3", level 3) go to the log when it admits
    // them; the engine does not own it.
    void set_log(LogStream *log) { log_ = log; }

protected:
    LogStream *log_ = nullptr;
};

// A plain function adapted to the search-bound callback.
class CSearchBoundCallback : public Prover::SearchBoundCallback
{
public:
    using Fn = void (*)(int, void *);
    CSearchBoundCallback(Fn fn, void *data) : fn_(fn), data_(data) {}
    void call(int bound) override
    {
        if (fn_) {
            fn_(bound, data_);
        }
    }

private:
    Fn fn_;
    void *data_;
};

// Maps a witness back towards the caller's model; the model manager runs its
// builders most recent first.
class PropertyWitnessBuilder
{
public:
    virtual ~PropertyWitnessBuilder();
    virtual int build(SmtModelManager &mgr, PropertyRecord &prop, Witness &w) = 0;
};

} // namespace qsol::ic3
