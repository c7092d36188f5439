#pragma once
// The records behind the handles of the function interface and the error
// capture every function uses: a library error thrown inside becomes the
// environment's last error text and the function's error value.
#include "smt/api/qsol.h"
#include "smt/env/ConfigurationSetter.h"
#include "smt/env/Environment.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace qsol::api {

class CTerminationTest : public TerminationTest {
public:
    qsol_termination_callback callback = nullptr;
    void *user_data = nullptr;
    void test() override
    {
        if (callback && callback(user_data) != 0) {
            throw terminated("user-requested termination");
        }
    }
};

// The record an outside engine calls back through: the engine hook's handle
// and the literals of the last answer.
} // namespace qsol::api

struct qsol_dpll_hook_s {
    void *hook = nullptr;
    std::vector<int> lits;
};

namespace qsol::api {

// The caller's outside engine as the engine hook's interface: each call goes
// to the function of the caller's record, with the record first.
class CExternalDpllInterface : public dpll::ExternalDpllInterface {
public:
    qsol_external_dpll *record = nullptr;
    qsol_dpll_hook_s callback;

    bool add_clause(const std::vector<int> &lits, bool flag, bool in_callback) override;
    bool solve(const std::vector<int> &assumptions, std::vector<int> &answer) override;
    int model_value(int var) override;
    void set_decision_var(int var, bool flag) override;
    void set_frozen(int var, bool flag) override;
    int new_var(bool decision, bool frozen) override;
    void enqueue_assignment(int lit) override;
    void remove_clauses_containing(int var) override;
    void reset() override;
    void set_callback(void *handle) override;
};

struct EnvRecord {
    std::unique_ptr<Environment> env;
    std::string last_error;
    CTerminationTest termination;
    CExternalDpllInterface external;
    // Environments sharing this one's term manager, and the one whose term
    // manager this one uses.
    std::vector<EnvRecord *> sharers;
    EnvRecord *owner = nullptr;
    // The terms of the last list of model values read, checked as this
    // environment's at the term manager's sweep count; their values.
    std::vector<Term *> read_terms;
    std::uint64_t read_terms_sweeps = 0;
    bool read_terms_checked = false;
    std::vector<Term *> read_values;
    // The values qsol_get_model_value_changes gave last, and the positions
    // it rewrote.
    std::vector<Term *> change_values;
    std::vector<std::size_t> changed;
};

struct ConfigRecord {
    Configuration config;
    ConfigurationSetter setter;
    std::string text;
    ConfigRecord() { setter.add_options(); }
};

struct ModelIteratorRecord {
    Environment *env;
    ModelStore::iterator current;
    ModelStore::iterator end;
};

// Live environment records: a destroyed handle is recognised and refused.
// The records are kept in a set under a lock, as handles may be made and
// destroyed on several threads; every destruction advances a count, so
// each thread keeps the last record it found live with the count it found
// it at: while nothing was destroyed since, the check every call of the
// interface makes is a comparison.
struct LastLiveEnv {
    const EnvRecord *record = nullptr;
    std::uint64_t destructions = 0;
};
extern constinit std::atomic<std::uint64_t> env_destructions;
extern constinit thread_local LastLiveEnv last_live_env;
bool env_is_live_looked_up(const EnvRecord *rec);
inline bool env_is_live(const EnvRecord *rec)
{
    if (rec && rec == last_live_env.record &&
        last_live_env.destructions == env_destructions.load(std::memory_order_acquire)) {
        return true;
    }
    return env_is_live_looked_up(rec);
}
void register_env(EnvRecord *rec);
void unregister_env(EnvRecord *rec);

inline EnvRecord *record_of(qsol_env e)
{
    auto *rec = static_cast<EnvRecord *>(e.repr);
    return env_is_live(rec) ? rec : nullptr;
}

// Runs f(record) and turns a library error into the error value; the
// error's text becomes the environment's last error unless `quiet`.
template <class R, class F> R guarded(qsol_env e, R error_value, F &&f, bool quiet = false)
{
    EnvRecord *rec = record_of(e);
    if (!rec) {
        return error_value;
    }
    try {
        return f(*rec);
    } catch (const Exception &ex) {
        if (!quiet) {
            rec->last_error = ex.message();
        }
    } catch (const std::bad_alloc &) {
        if (!quiet) {
            rec->last_error = "out of memory";
        }
    }
    return error_value;
}

// The term of a handle, refused when null or made by another environment.
inline Term *term_of(EnvRecord &rec, qsol_term t)
{
    auto *term = static_cast<Term *>(t.repr);
    if (!term || !rec.env->get_term_manager().owns_term(term)) {
        throw Exception("invalid term: null or made by another environment");
    }
    return term;
}

inline Type *type_of(qsol_type t)
{
    auto *type = static_cast<Type *>(t.repr);
    if (!type) {
        throw Exception("invalid type: null");
    }
    return type;
}

inline Decl *decl_of(EnvRecord &rec, qsol_decl d)
{
    auto *decl = static_cast<Decl *>(d.repr);
    if (!decl) {
        throw Exception("invalid declaration: null");
    }
    TermManager &tm = rec.env->get_term_manager();
    Decl *named = tm.get_signature().find_symbol(decl->name);
    if (named != decl && (named || (tm.get_decl_tag(decl) == UNKNOWN && !tm.term_is_number(decl)))) {
        throw Exception("invalid declaration: made by another environment");
    }
    return decl;
}

inline qsol_term wrap(Term *t) { return qsol_term{t}; }
inline qsol_type wrap(Type *t) { return qsol_type{t}; }
inline qsol_decl wrap(Decl *d) { return qsol_decl{d}; }
constexpr qsol_term error_term{nullptr};
constexpr qsol_type error_type{nullptr};
constexpr qsol_decl error_decl{nullptr};

// Memory handed to the caller (released with qsol_free).
char *copy_text(const std::string &s);
qsol_term *copy_terms(const std::vector<Term *> &terms, size_t *size);

} // namespace qsol::api
