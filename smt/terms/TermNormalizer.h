#pragma once
// Rewrites terms with rule objects until no rule applies. Local rules are
// attached to one symbol tag (equality rules also to the class of the
// operand type) and tried on applications of that tag; global rules are
// tried once on a whole formula before the local pass. Every rewrite is
// cached, so a term's normal form is computed once per normaliser.
#include "smt/terms/TermManager.h"
#include "smt/utils/LogStream.h"

#include <string>
#include <vector>

namespace qsol {

class TermNormalizer {
public:
    class norm_fun {
    public:
        virtual ~norm_fun();
        virtual SymbolTag tag() const = 0;
        virtual bool apply(TermManager &tm, Term *t, Term *&out) = 0;
        virtual std::string name() const = 0;
        virtual unsigned type_class() const { return 0; }
    };
    class global_norm_fun {
    public:
        virtual ~global_norm_fun();
        virtual SymbolTag tag() const { return UNKNOWN; }
        virtual bool apply(TermManager &tm, Term *formula, Term *&out) = 0;
        virtual std::string name() const = 0;
        virtual unsigned type_class() const { return 0; }
    };

    explicit TermNormalizer(TermManager &tm);
    ~TermNormalizer();
    TermNormalizer(const TermNormalizer &) = delete;
    TermNormalizer &operator=(const TermNormalizer &) = delete;

    void set_logger(LogStream *log);
    void add_norm_fun(norm_fun *rule);
    // Same as add_norm_fun.
    void add_rule(norm_fun *rule) { add_norm_fun(rule); }
    void add_global_norm_fun(global_norm_fun *rule);
    Term *normalize_step(Term *t);
    Term *normalize(Term *t);
    Term *find(Term *t) const;
    LogStream &log(int level);

    // 1 Real/Int, 2 bit-vector or floating point, 3 array, 0 other.
    unsigned type_class_of(const Type *t) const;

private:
    Term *apply_local(Term *t);

    TermManager &tm_;
    LogStream *log_;
    bool owns_log_ = true;
    HashMap<unsigned, std::vector<norm_fun *>> local_;
    std::vector<global_norm_fun *> global_;
    HashMap<unsigned, std::vector<norm_fun *>> eq_rules_;
    TermMap cache_;
    std::vector<Term *> stack_;
    TermList args_;
};

} // namespace qsol
