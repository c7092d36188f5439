// The graph bit-blaster: words of graph edges, and the conversion of cones
// to clauses (per-node Tseitin variables, or cut-based covers).
#include "smt/theory/bv/bitblast/AigWordClausifier.h"
#include "smt/theory/bv/bitblast/WordClausifier.h"

#include <algorithm>
#include <cassert>

namespace qsol::bv {

namespace {
// the widest words whose equality atoms keep the graph's tree of gates
constexpr std::size_t kTreeEqualityWidth = 8;
} // namespace

AigWordClausifier::AigWordClausifier(TermManager *tm, bool logic_synthesis)
    : BlastCore<AigGates>(tm, gates_, "BV:AIG Word clausifier - "), logic_synthesis_(logic_synthesis)
{
    gates_.aig = &aig_;
}

AigWordClausifier::~AigWordClausifier() = default;

BitLit AigWordClausifier::edge_literal(AigEdge e) const
{
    if (e == aig_.true_node()) {
        return LIT_TRUE;
    }
    if (e == aig_.false_node()) {
        return LIT_FALSE;
    }
    auto it = node_literals_.find(aig_regular(e));
    if (it == node_literals_.end()) {
        return LIT_NONE;
    }
    return aig_is_negated(e) ? -it->second : it->second;
}

void AigWordClausifier::set_literal(std::uint32_t node, BitLit l)
{
    node_literals_[node] = l;
    if (!scopes_.empty()) {
        scopes_.back().push_back(node);
    }
}

// The words stay across scopes (a variable's graph leaf means the variable
// in every scope), only the nodes' literals go. A floating-point variable's
// leaf means what its ties to the shared bits say, and those went with the
// scope: when the scope reported any, its words are forgotten, so the next
// blasting makes the variables anew and reports them again.
void AigWordClausifier::pop_scope()
{
    if (scopes_.empty()) {
        return;
    }
    for (std::uint32_t n : scopes_.back()) {
        node_literals_.erase(n);
    }
    scopes_.pop_back();
    const ScopeStart start = scope_starts_.back();
    scope_starts_.pop_back();
    // the unit clauses of the facts went with the scope; the facts stay true
    facts_added_ = std::min(facts_added_, start.facts);
    if (fp_reported() != start.fp) {
        forget_after(start.trail);
    }
}

bool AigWordClausifier::get_bits(Term *t, BitVec &out)
{
    if (has_encoder(tm_->get_decl_tag(t->get_decl())) && t->get_arity() > 0) {
        return false;
    }
    const Word *w = find_bits(t);
    if (!w) {
        return false;
    }
    out.assign(w->size(), LIT_NONE);
    for (std::size_t i = 0; i < w->size(); ++i) {
        out[i] = edge_literal((*w)[i]);
    }
    return true;
}

BitLit AigWordClausifier::convert_tseitin(AigEdge root, ClauseSink &sink, AigEdge preset_node, BitLit preset)
{
    std::vector<std::uint32_t> stack{aig_regular(root)};
    while (!stack.empty()) {
        std::uint32_t n = stack.back();
        if (node_literals_.contains(n)) {
            stack.pop_back();
            continue;
        }
        gates_.poll.tick();
        const AigNode &node = aig_.node(n);
        if (node.is_leaf()) {
            stack.pop_back();
            set_literal(n, n == preset_node ? preset : sink.new_var());
            continue;
        }
        std::uint32_t a = aig_regular(node.left), b = aig_regular(node.right);
        bool pushed = false;
        for (std::uint32_t c : {a, b}) {
            if (!node_literals_.contains(c)) {
                stack.push_back(c);
                pushed = true;
            }
        }
        if (pushed) {
            continue;
        }
        stack.pop_back();
        BitLit la = edge_literal(node.left), lb = edge_literal(node.right);
        BitLit v = n == preset_node ? preset : sink.new_var();
        sink.add_clause2(-v, la);
        sink.add_clause2(-v, lb);
        sink.add_clause3(v, -la, -lb);
        set_literal(n, v);
    }
    return edge_literal(root);
}

// The cut-based conversion's view of the node literals and of the sink.
class AigWordClausifier::CutSink : public AigCnfSink {
public:
    CutSink(AigWordClausifier &owner, ClauseSink &sink, AigEdge preset_node, BitLit preset)
        : owner_(owner), sink_(sink), preset_node_(preset_node), preset_(preset)
    {
    }
    bool is_encoded(std::uint32_t node) override
    {
        owner_.gates_.poll.tick(); // asked once per node of each pass
        return owner_.node_literals_.contains(node);
    }
    void define(std::uint32_t node) override { ensure_var(node); }
    void ensure_var(std::uint32_t node) override
    {
        if (!is_encoded(node)) {
            owner_.set_literal(node, node == preset_node_ ? preset_ : sink_.new_var());
        }
    }
    void begin_clause() override { sink_.buffer().clear(); }
    void add_literal(std::uint32_t node, bool negated) override
    {
        BitLit l = owner_.edge_literal(node);
        sink_.buffer().push_back(negated ? -l : l);
    }
    void end_clause() override { sink_.add_clause(); }
    void finish(std::uint32_t, bool) override {}

private:
    AigWordClausifier &owner_;
    ClauseSink &sink_;
    AigEdge preset_node_;
    BitLit preset_;
};

BitLit AigWordClausifier::convert(AigEdge e, ClauseSink &sink, AigEdge preset_node, BitLit preset)
{
    if (e == aig_.true_node() || e == aig_.false_node()) {
        return edge_literal(e);
    }
    if (BitLit l = edge_literal(e)) {
        return l;
    }
    if (!logic_synthesis_) {
        return convert_tseitin(e, sink, preset_node, preset);
    }
    CutSink cuts(*this, sink, preset_node, preset);
    aig_.to_cnf(e, cuts, 8, true);
    return edge_literal(e);
}

void AigWordClausifier::convert_as(AigEdge e, BitLit l, ClauseSink &sink)
{
    const std::uint32_t n = aig_regular(e);
    BitLit r;
    if (l != LIT_NONE && !node_literals_.contains(n) && e != aig_.true_node() && e != aig_.false_node()) {
        r = convert(e, sink, n, aig_is_negated(e) ? -l : l);
        if (r == l) {
            return;
        }
    } else {
        r = convert(e, sink, 0, LIT_NONE);
    }
    if (l != LIT_NONE) {
        sink.add_clause2(-r, l);
        sink.add_clause2(-l, r);
    }
}

void AigWordClausifier::add_facts(ClauseSink &sink)
{
    while (facts_added_ < gates_.facts.size()) {
        AigEdge f = gates_.facts[facts_added_++];
        sink.buffer().assign({convert(f, sink, 0, LIT_NONE)});
        sink.add_clause();
    }
}

// An equality atom of two words is encoded straight from the bits rather
// than through the graph's tree of exclusive-nor and and gates (four nodes
// and twelve clauses a bit): a fresh literal d_i a bit is x_i xor y_i (four
// clauses), the atom excludes each d_i (one clause) and one clause says that
// the atom holds or some d_i does; a bit that one side fixes needs no d_i.
// The d_i are defined both ways, so a choice of one is a choice of the bits
// and never a constraint the bits did not ask for. The cones of the atoms
// carry a quarter of the variables they did.
bool AigWordClausifier::equality_clauses(BitLit l, const Word &x, const Word &y, ClauseSink &sink)
{
    assert(x.size() == y.size() && "an equality of words of one width");
    std::vector<std::pair<BitLit, BitLit>> pairs;
    BitVec differs;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] == y[i]) {
            continue;
        }
        if (x[i] == aig_not(y[i])) {
            return false;
        }
        const BitLit a = convert(x[i], sink, 0, LIT_NONE), b = convert(y[i], sink, 0, LIT_NONE);
        if (a == b) {
            continue;
        }
        if (a == -b) {
            return false;
        }
        if (a == LIT_TRUE || a == LIT_FALSE || b == LIT_TRUE || b == LIT_FALSE) {
            // the bit is the other side's literal, or its negation
            const bool a_fixed = a == LIT_TRUE || a == LIT_FALSE;
            const BitLit same = a_fixed ? (a == LIT_TRUE ? b : -b) : (b == LIT_TRUE ? a : -a);
            sink.add_clause2(-l, same);
            differs.push_back(-same);
            continue;
        }
        pairs.emplace_back(a, b);
    }
    for (auto [a, b] : pairs) {
        const BitLit d = -sink.new_var();
        sink.add_clause3(-d, a, b);
        sink.add_clause3(-d, -a, -b);
        sink.add_clause3(d, -a, b);
        sink.add_clause3(d, a, -b);
        sink.add_clause2(-l, -d);
        differs.push_back(d);
    }
    sink.buffer().assign({l});
    sink.buffer().insert(sink.buffer().end(), differs.begin(), differs.end());
    sink.add_clause();
    return true;
}

// The equality node eq of the words x and y takes the literal l: through
// the clauses above when the node has no literal yet (it keeps l, so every
// later use of the same equality, as an atom or inside a word, is l), else
// tied to the node's literal. Words of a byte or less keep the graph's
// tree: on chains of byte writes the search went better with it (the tree
// is small there, and its nodes are shared between equalities of one bit
// pair); the cut-based conversion finds its own covers.
void AigWordClausifier::tie_equality(AigEdge eq, BitLit l, const Word &x, const Word &y, ClauseSink &sink)
{
    if (logic_synthesis_ || x.size() <= kTreeEqualityWidth || edge_literal(eq) != LIT_NONE) {
        convert_as(eq, l, sink);
        return;
    }
    if (!equality_clauses(l, x, y, sink)) {
        sink.buffer().assign({-l});
        sink.add_clause();
    }
    set_literal(aig_regular(eq), aig_is_negated(eq) ? -l : l);
}

BitLit AigWordClausifier::clausify(Term *t, ClauseSink &sink)
{
    BitLit l = LIT_NONE;
    unsigned width = 0;
    if (!logic_synthesis_ && tm_->is_equal_decl(t->get_decl()) && t->get_arity() == 2 &&
        tm_->is_bv_type(t->get_arg(0)->get_type(), &width) && width > kTreeEqualityWidth && !find_bits(t) &&
        sink.atom_literal(t, l)) {
        // (the tree of the equality is not built: a later word that reads
        // the equality makes its own)
        const Word x = walk(t->get_arg(0)), y = walk(t->get_arg(1));
        if (!equality_clauses(l, x, y, sink)) {
            sink.buffer().assign({-l});
            sink.add_clause();
        }
        add_facts(sink);
        return l;
    }
    AigEdge e = walk(t)[0];
    if (e == aig_.true_node() || e == aig_.false_node()) {
        return edge_literal(e);
    }
    if (t->get_type() == tm_->get_bool_type() && sink.atom_literal(t, l)) {
        if (tm_->is_equal_decl(t->get_decl()) && t->get_arity() == 2 && tm_->is_bv_type(t->get_arg(0)->get_type())) {
            const Word x = walk(t->get_arg(0)), y = walk(t->get_arg(1));
            tie_equality(e, l, x, y, sink);
        } else {
            convert_as(e, l, sink);
        }
        add_facts(sink);
        return l;
    }
    BitLit r = convert(e, sink, 0, LIT_NONE);
    add_facts(sink);
    return r;
}

bool AigWordClausifier::encode_equality(BitLit l, Term *a, Term *b, ClauseSink &sink)
{
    const Word x = walk(a), y = walk(b);
    AigEdge eq = circuits_.equal(x, y);
    if (eq == aig_.false_node()) {
        return false;
    }
    if (eq == aig_.true_node()) {
        sink.buffer().assign({l});
        sink.add_clause();
        return true;
    }
    tie_equality(eq, l, x, y, sink);
    add_facts(sink);
    return true;
}

bool AigWordClausifier::copy_bits(Term *t, BitVec &out, ClauseSink &sink)
{
    const Word &w = walk(t);
    Word inputs(w.size());
    for (AigEdge &x : inputs) {
        x = fresh();
    }
    AigEdge eq = circuits_.equal(inputs, w);
    BitLit r = convert(eq, sink, 0, LIT_NONE);
    sink.buffer().assign({r});
    sink.add_clause();
    add_facts(sink);
    out.resize(w.size());
    bool all = true;
    for (std::size_t i = 0; i < w.size(); ++i) {
        out[i] = edge_literal(inputs[i]);
        all = all && out[i] != LIT_NONE;
    }
    return all;
}

WordClausifierInterface *make_word_clausifier(TermManager *tm, int bit_blast_mode)
{
    if (bit_blast_mode == 0) {
        return new class WordClausifier(tm);
    }
    return new AigWordClausifier(tm, bit_blast_mode == 2);
}

} // namespace qsol::bv
