#pragma once
// Rewrites a DPLL refutation into ie-local form before interpolation: every
// resolution on a non-local atom (an atom no interpolation group owns and
// no single group can express, such as an equality that theory combination
// made between terms of both sides) is pushed up the proof, past the
// resolutions on other atoms, towards the leaves, so that the resolutions
// on non-local atoms sit in subproofs above all others. The result shares
// the untouched parts of the input, which is left unchanged.
//
// Every raised resolution between two leaves takes the premise holding the
// negated literal first and the positive literal as its step literal; the
// interpolator reads the atom of a step's variable whatever the sign, so
// both agree on either form.
#include "smt/itp/AtomClassifier.h"
#include "smt/proof/LiteralSet.h"
#include "smt/proof/Proof.h"

#include <ostream>
#include <unordered_map>
#include <vector>

namespace qsol::itp {

class IeLocalProofBuilder {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    explicit IeLocalProofBuilder(AtomClassifier &classifier) : classifier_(classifier) {}
    IeLocalProofBuilder(const IeLocalProofBuilder &) = delete;
    IeLocalProofBuilder &operator=(const IeLocalProofBuilder &) = delete;
    ~IeLocalProofBuilder();

    // The ie-local form of the proof, with one reference for the caller
    // (the root itself when no resolution is on a non-local atom).
    proof::Proof *build(proof::Proof *root);

    // Debugging aid: the proof with numbered shared nodes.
    void print(proof::Proof *root, std::ostream &out);

    bool is_nonlocal_pivot(int lit) const;

private:
    using Proof = proof::Proof;
    static bool is_chain(Proof *p);
    static bool is_leaf(Proof *p);
    static bool is_binary(Proof *p);
    static Proof *left(Proof *p);
    static Proof *right(Proof *p);
    static int pivot(Proof *p);

    bool contains(Proof *p, int lit) const;
    bool lacks(Proof *p, int lit) const { return !contains(p, lit); }
    proof::LiteralSet &set_of(Proof *p) { return clause_sets_[p]; }
    void compute_clauses(Proof *root);
    void collect_nonlocal_chains(Proof *root, std::vector<Proof *> &out);
    Proof *binarize(Proof *p);
    Proof *make_ie_local(Proof *n);
    Proof *resolve(Proof *p1, int l, Proof *p2);
    Proof *raise(Proof *p);
    Proof *push_into(Proof *p, Proof *q, Proof *r, bool q_is_negative, int x);
    void set_raised(Proof *q, Proof *p);
    Proof *raised_of(Proof *p) const
    {
        auto it = raised_.find(p);
        return it == raised_.end() ? p : it->second;
    }
    Proof *new_chain(Proof *first);
    Proof *rebuild(Proof *root);
    void reset();
    void print_node(Proof *p, int depth, std::unordered_map<Proof *, int> &numbers, std::ostream &out);
    void print_literal(int lit, std::ostream &out);

    AtomClassifier &classifier_;
    std::unordered_map<Proof *, proof::LiteralSet> clause_sets_;
    std::unordered_map<Proof *, Proof *> results_;
    std::unordered_map<Proof *, Proof *> raised_;
    std::unordered_map<Proof *, Proof *> binarized_;
    std::vector<Proof *> created_; // one reference each
};

} // namespace qsol::itp
