// Interpolation of the lazy bit-vector solver's conflicts: the dispatch over
// the techniques, the bit-level engine (a private proof-recording engine
// whose leaf bits are atoms of their own, walked by the propositional
// interpolator) and the integer-encoding engine (a private environment over
// linear integer arithmetic, its interpolant read back and checked).
#include "smt/theory/bv/lazy/BvInterpolator.h"
#include "smt/itp/EqSubstInterpolator.h"

#include "smt/aig/TermAigMapper.h"

#include <algorithm>
#include "smt/dpll/DpllSolver.h"
#include "smt/env/Environment.h"
#include "smt/itp/AtomClassifier.h"
#include "smt/itp/Interpolator.h"
#include "smt/theory/bv/bitblast/WordClausifier.h"
#include "smt/theory/bv/lazy/BvLiaMapper.h"
#include "smt/theory/bv/lazy/ClausificationMap.h"

namespace qsol::bv::lazy {

BvProof::~BvProof() = default;
Interpolator::error::~error() = default;

namespace {

const char *class_name(itp::TermClass k)
{
    switch (k) {
    case itp::A_LOCAL:
        return "A_LOCAL";
    case itp::B_LOCAL:
        return "B_LOCAL";
    case itp::AB_COMMON:
        return "AB_COMMON";
    case itp::AB_MIXED:
        return "AB_MIXED";
    case itp::UNKNOWN:
        return "UNKNOWN";
    }
    return "UNKNOWN";
}

Term *literal_term(TermManager &tm, TheoryLit l)
{
    Term *a = theory_lit_atom(l);
    return theory_lit_negated(l) ? tm.make_not(a) : a;
}

Term *conjunction(TermManager &tm, const std::vector<TheoryLit> &lits)
{
    Term *r = tm.make_true();
    for (TheoryLit l : lits) {
        r = tm.make_and(r, literal_term(tm, l));
    }
    return r;
}

// The clauses of the bit-blaster into the private engine and, in the
// current group, into its atom classifier. While a leaf is blasted its
// bits become the engine variables of their own atoms, so the refutation's
// shared variables read back as terms.
class DpllResSink : public ClauseSink {
public:
    DpllResSink(TermManager &tm, DpllSolver &dpll, itp::AtomClassifier &c) : tm_(tm), dpll_(dpll), classifier_(c) {}
    BitLit new_var() override
    {
        if (!leaf_) {
            return dpll_.new_var() + 2;
        }
        Term *bit = tm_.is_bv_type(leaf_->get_type())
                        ? tm_.make_equal(tm_.make_bv_extract(next_bit_, next_bit_, leaf_), tm_.make_bv_number(Number(1L), 1))
                        : leaf_;
        ++next_bit_;
        int v = 0;
        dpll_.var_of_term(bit, v);
        return v + 2;
    }
    bool atom_literal(Term *, BitLit &) override { return false; }
    void add_clause() override
    {
        if (!ok_) {
            buffer_.clear();
            return;
        }
        lits_.clear();
        for (BitLit c : buffer_) {
            if (c == LIT_TRUE) {
                buffer_.clear();
                return;
            }
            if (c == LIT_FALSE) {
                continue;
            }
            const int v = (c < 0 ? -c : c) - 2;
            itp::AtomClassifierSink(classifier_).note_atom(v, !classifier_.is_var_in_any_group(v));
            lits_.push_back(2 * v + (c < 0 ? 1 : 0));
        }
        buffer_.clear();
        if (lits_.empty()) {
            ok_ = false;
            return;
        }
        DpllClause *k = dpll_.add_clause(lits_, false, true);
        itp::AtomClassifierSink(classifier_).note_clause(k);
    }
    void unit(BitLit c)
    {
        buffer_.assign({c});
        add_clause();
    }
    void set_leaf(Term *leaf)
    {
        leaf_ = leaf;
        next_bit_ = 0;
    }
    bool ok() const { return ok_; }

private:
    TermManager &tm_;
    DpllSolver &dpll_;
    itp::AtomClassifier &classifier_;
    std::vector<int> lits_;
    Term *leaf_ = nullptr;
    unsigned next_bit_ = 0;
    bool ok_ = true;
};

} // namespace

std::string literal_text(TermManager &tm, TheoryLit l)
{
    std::string s = theory_lit_negated(l) ? "!" : "";
    return s + tm.term_to_string(theory_lit_atom(l));
}

void split_literals(TermManager &tm, itp::TermClassifier &c, const std::vector<TheoryLit> &lits,
                    std::vector<TheoryLit> &a, std::vector<TheoryLit> &b)
{
    for (TheoryLit l : lits) {
        const itp::TermClass k = c.classify(theory_lit_atom(l));
        if (itp::TermClassifier::is_in_b(k)) {
            b.push_back(l);
        } else if (itp::TermClassifier::is_in_a(k)) {
            a.push_back(l);
        } else {
            throw Exception("Bad classification for lit " + literal_text(tm, l) + ": " + class_name(k));
        }
    }
}

// ---- equality substitution

void EqSubstItpEngine::split_literals(const std::vector<TheoryLit> &conflict, std::vector<TheoryLit> &a,
                                      std::vector<TheoryLit> &b)
{
    lazy::split_literals(tm_, *classifier_, conflict, a, b);
    if (log_ && log_->verbosity >= 4) {
        for (TheoryLit l : conflict) {
            log_->set_section("BV").set_level(4);
            const bool in_b = std::find(b.begin(), b.end(), l) != b.end();
            *log_ << literal_text(tm_, l) << (in_b ? " B" : " A");
            log_->endl();
        }
    }
}

Term *EqSubstItpEngine::interpolate(itp::TermClassifier &classifier, const std::vector<TheoryLit> &conflict)
{
    classifier_ = &classifier;
    std::vector<TheoryLit> a, b;
    split_literals(conflict, a, b);
    return itp::EqSubstInterpolator(tm_, classifier).interpolate(a, b);
}

// ---- bit level

BitItpEngine::BitItpEngine(TermManager &tm, ClausificationMap *map, bool proof_simplification)
    : tm_(tm), map_(map), proof_simplification_(proof_simplification)
{
}

void BitItpEngine::collect_leaves(Term *atom, std::vector<Term *> &leaves)
{
    std::vector<Term *> stack{atom};
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        const std::size_t id = t->get_id();
        if (walk_marks_.size() <= id) {
            walk_marks_.resize(id + 1, false);
        }
        if (walk_marks_[id]) {
            continue;
        }
        walk_marks_[id] = true;
        SymbolTag tag = tm_.get_decl_tag(t->get_decl());
        if (tag == UNKNOWN || tag == ITE || tag == ARRAY_READ || tag == ARRAY_WRITE || t->get_arity() == 0) {
            if (!tm_.term_is_number(t->get_decl())) {
                leaves.push_back(t);
            }
            continue;
        }
        for (Term *a : *t) {
            stack.push_back(a);
        }
    }
}

Term *BitItpEngine::interpolate(itp::TermClassifier &classifier, const std::vector<TheoryLit> &conflict)
{
    (void)map_;
    DpllConfig config;
    // the engine compresses its proof once, when the walk asks for it
    config.proof_simplification = proof_simplification_;
    DpllSolver dpll(&config, &tm_);
    dpll.set_proofs_on(true);
    itp::AtomClassifier groups;
    groups.set_dpll(&dpll);

    std::vector<Term *> leaves;
    std::vector<TheoryLit> a, b;
    walk_marks_.clear();
    for (TheoryLit l : conflict) {
        collect_leaves(theory_lit_atom(l), leaves);
    }
    walk_marks_.clear();
    split_literals(tm_, classifier, conflict, a, b);
    if (log_ && log_->verbosity >= 4) {
        for (TheoryLit l : conflict) {
            log_->set_section("BV").set_level(4);
            const bool in_b = std::find(b.begin(), b.end(), l) != b.end();
            *log_ << "TLIT: " << literal_text(tm_, l) << (in_b ? " B" : " A");
            log_->endl();
        }
    }

    DpllResSink sink(tm_, dpll, groups);
    WordClausifier blaster(&tm_);
    for (Term *leaf : leaves) {
        sink.set_leaf(leaf);
        blaster.clausify(leaf, sink);
        sink.set_leaf(nullptr);
    }
    const int g1 = groups.new_group();
    const int g2 = groups.new_group();
    auto add_side = [&](const std::vector<TheoryLit> &lits) {
        for (TheoryLit l : lits) {
            BitLit c = blaster.clausify(theory_lit_atom(l), sink);
            sink.unit(theory_lit_negated(l) ? -c : c);
        }
    };
    groups.set_current_group(g1);
    add_side(a);
    if (!sink.ok()) {
        return tm_.make_false();
    }
    if (!a.empty()) {
        blaster.retract_to(theory_lit_atom(a.front()));
    }
    groups.set_current_group(g2);
    add_side(b);
    if (!sink.ok()) {
        return tm_.make_true();
    }
    dpll.solve({});
    proof::Proof *root = dpll.get_proof();
    if (!root) {
        throw Interpolator::error("Unknown proof step in resolution");
    }
    groups.set_a_prefix(g1);
    itp::Interpolator walker(dpll, nullptr, groups, nullptr);
    Term *result = walker.get_interpolant(root, itp::MCMILLAN);
    TermAigMapper aig(tm_);
    return aig.simplify(result);
}

// ---- integer encoding

LiaItpEngine::LiaItpEngine(TermManager &tm) : tm_(tm) {}

LiaItpEngine::~LiaItpEngine() { reset_query(); }

void LiaItpEngine::reset_query()
{
    mapper_.reset();
    lia_env_.reset();
    a_word_ = b_word_ = a_bits_ = b_bits_ = nullptr;
}

void LiaItpEngine::prepare(itp::TermClassifier &classifier, const std::vector<TheoryLit> &conflict)
{
    reset_query();
    classifier_ = &classifier;
    std::vector<TheoryLit> a, b;
    split_literals(tm_, classifier, conflict, a, b);
    Term *fa = conjunction(tm_, a), *fb = conjunction(tm_, b);
    trivial_result_ = nullptr;
    if (fa == tm_.make_true()) {
        trivial_result_ = tm_.make_true();
    } else if (fb == tm_.make_true()) {
        trivial_result_ = tm_.make_false();
    } else if (itp::TermClassifier::is_in_b(classifier.classify_deep(fa))) {
        trivial_result_ = fa;
    } else if (itp::TermClassifier::is_in_a(classifier.classify_deep(fb))) {
        trivial_result_ = tm_.make_not(fb);
    }
    if (trivial_result_) {
        return;
    }
    a_formula_ = fa;
    b_formula_ = fb;
    Configuration config;
    config.interpolation = true;
    config.theory.bv.enabled = false;
    config.theory.arr.enabled = false;
    config.theory.fp.enabled = false;
    config.theory.la.interpolation_laz_use_floor = true;
    lia_env_ = std::make_unique<Environment>(config);
    mapper_ = std::make_unique<BvLiaMapper>(tm_, lia_env_->get_term_manager());
    share_terms(fa, fb);
    TermManager &lia = lia_env_->get_term_manager();
    if (a_word_ == lia.make_true()) {
        trivial_result_ = tm_.make_true();
    } else if (b_word_ == lia.make_true()) {
        trivial_result_ = tm_.make_false();
    }
}

void LiaItpEngine::share_terms(Term *a, Term *b)
{
    TermManager &lia = lia_env_->get_term_manager();
    std::tie(a_word_, a_bits_) = mapper_->encode(a);
    std::unordered_map<Term *, Term *> shared;
    std::vector<std::pair<Term *, Term *>> entries(mapper_->translation().begin(), mapper_->translation().end());
    std::sort(entries.begin(), entries.end(),
              [](const auto &x, const auto &y) { return x.first->get_id() < y.first->get_id(); });
    for (auto &[t, enc] : entries) {
        if (t->get_arity() == 0 || mapper_->width_of(t) == 0 || tm_.term_is_number(t->get_decl()) ||
            classifier_->classify_deep(t) != itp::AB_COMMON) {
            continue;
        }
        Term *s = lia.make_constant(lia.make_fresh_symbol(".shared", lia.get_int_type()));
        shared[t] = s;
        a_word_ = lia.make_and(a_word_, lia.make_equal(s, enc));
    }
    mapper_->retain_constants();
    std::tie(b_word_, b_bits_) = mapper_->encode(b);
    for (auto &[t, s] : shared) {
        auto it = mapper_->translation().find(t);
        if (it != mapper_->translation().end()) {
            b_word_ = lia.make_and(b_word_, lia.make_equal(s, it->second));
        }
        mapper_->reverse()[s] = t;
    }
}

Term *LiaItpEngine::to_bv(Term *t) { return mapper_->to_bv(t); }

Term *LiaItpEngine::interpolate()
{
    if (trivial_result_) {
        return trivial_result_;
    }
    if (!lia_env_) {
        return nullptr;
    }
    Environment &env = *lia_env_;
    const int ga = env.create_itp_group();
    env.set_itp_group(ga);
    env.assert_formula(a_word_);
    const int gb = env.create_itp_group();
    env.set_itp_group(gb);
    env.assert_formula(b_word_);
    if (env.solve() != 0) {
        return nullptr;
    }
    Term *j = env.get_interpolant({ga});
    Term *i = j ? to_bv(j) : nullptr;
    if (!i) {
        return nullptr;
    }
    TermAigMapper aig(tm_);
    i = aig.simplify(i);
    return check_interpolant(i) ? i : nullptr;
}

bool LiaItpEngine::check_interpolant(Term *candidate)
{
    Configuration config;
    config.theory.bv.enabled = true;
    config.theory.arr.enabled = false;
    config.theory.la.enabled = false;
    Environment env(config, &tm_);
    Term *q = tm_.make_or(tm_.make_and(a_formula_, tm_.make_not(candidate)), tm_.make_and(b_formula_, candidate));
    env.assert_formula(q);
    return env.solve() == 0;
}

// ---- the dispatch

Interpolator::Interpolator(TermManager &tm, ClausificationMap *map, int option, bool proof_simplification) : tm_(tm)
{
    static const int codes[] = {0, 3, 4, 1, 2};
    mode_ = option >= 0 && option <= 4 ? codes[option] : 0;
    bit_ = std::make_unique<BitItpEngine>(tm, map, proof_simplification);
    if (mode_ == 0 || mode_ == 1 || mode_ == 3) {
        lia_ = std::make_unique<LiaItpEngine>(tm);
    }
    if (mode_ == 0 || mode_ == 1 || mode_ == 2) {
        eq_subst_ = std::make_unique<EqSubstItpEngine>(tm);
    }
}

Interpolator::~Interpolator() = default;

void Interpolator::set_log(LogStream *log)
{
    bit_->set_log(log);
    if (lia_) {
        lia_->set_log(log);
    }
    if (eq_subst_) {
        eq_subst_->set_log(log);
    }
}

Term *Interpolator::interpolate(itp::TermClassifier &classifier, proof::Proof *conflict)
{
    auto *p = dynamic_cast<BvProof *>(conflict);
    if (!p) {
        throw error("Unknown proof step in resolution");
    }
    const std::vector<TheoryLit> &lits = p->literals();
    if (mode_ == 0 || mode_ == 2) {
        if (Term *r = eq_subst_->interpolate(classifier, lits)) {
            return r;
        }
    }
    if (lia_) {
        lia_->prepare(classifier, lits);
        if (Term *r = lia_->interpolate()) {
            return r;
        }
        if (mode_ == 1) {
            if (Term *r = eq_subst_->interpolate(classifier, lits)) {
                return r;
            }
        }
    }
    return bit_->interpolate(classifier, lits);
}

proof::Proof *Interpolator::split_proof(itp::TermClassifier &classifier, proof::Proof *conflict, EqSubstMap &map)
{
    auto *p = dynamic_cast<BvProof *>(conflict);
    if (!p) {
        throw error("Unknown proof step in resolution");
    }
    std::vector<TheoryLit> out;
    for (TheoryLit l : p->literals()) {
        Term *atom = theory_lit_atom(l);
        const EqSubstMap::Entry *e = map.empty() ? nullptr : map.lookup(atom);
        if (e) {
            if (theory_lit_negated(l)) {
                throw error("can't handle negated AB-mixed equality");
            }
            out.push_back(make_theory_lit(tm_.make_equal(e->a, e->c), false));
            out.push_back(make_theory_lit(tm_.make_equal(e->b, e->c), false));
            continue;
        }
        const itp::TermClass k = classifier.classify_deep(atom);
        if (!itp::TermClassifier::is_in_a(k) && !itp::TermClassifier::is_in_b(k)) {
            throw error("splitting of AB-mixed terms not supported");
        }
        out.push_back(l);
    }
    return new BvProof(std::move(out));
}

} // namespace qsol::bv::lazy
