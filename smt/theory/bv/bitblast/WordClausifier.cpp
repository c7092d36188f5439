// The clause bit-blaster: Tseitin gates with constant folding, and the
// interface operations over the shared walk.
#include "smt/theory/bv/bitblast/WordClausifier.h"

namespace qsol::bv {

WordClausifierInterface::error::~error() = default;
WordClausifierInterface::~WordClausifierInterface() = default;

BitLit CnfGates::and_(Bit a, Bit b)
{
    poll.tick();
    // Since LIT_FALSE is -LIT_TRUE, the complement test works on constants and variables alike.
    // Folding here costs neither a variable nor a clause.
    if (a == LIT_FALSE || b == LIT_FALSE || a == -b) {
        return LIT_FALSE;
    }
    if (a == LIT_TRUE || a == b) {
        return b;
    }
    if (b == LIT_TRUE) {
        return a;
    }
    Bit v = sink->new_var();
    // The first two clauses make v imply both inputs, the third makes both inputs imply v. All
    // three are needed, as or_ uses the negated result and so relies on both directions.
    sink->add_clause2(-v, a);
    sink->add_clause2(-v, b);
    sink->add_clause3(v, -a, -b);
    return v;
}

BitLit CnfGates::xor_(Bit a, Bit b)
{
    poll.tick();
    if (a == LIT_FALSE) {
        return b;
    }
    if (b == LIT_FALSE) {
        return a;
    }
    if (a == LIT_TRUE) {
        return -b;
    }
    if (b == LIT_TRUE) {
        return -a;
    }
    if (a == b) {
        return LIT_FALSE;
    }
    if (a == -b) {
        return LIT_TRUE;
    }
    Bit v = sink->new_var();
    // Each clause rules out one wrong row of the truth table; the first, for instance, forbids v
    // true with a and b both false.
    sink->add_clause3(-v, a, b);
    sink->add_clause3(-v, -a, -b);
    sink->add_clause3(v, -a, b);
    sink->add_clause3(v, a, -b);
    return v;
}

void CnfGates::fact(Bit b)
{
    // A true fact says nothing new. LIT_FALSE is passed on, and becomes the empty clause once the
    // sink strips false literals.
    if (b != LIT_TRUE) {
        sink->buffer().assign({b});
        sink->add_clause();
    }
}

BitLit CnfGates::ite(Bit c, Bit x, Bit y)
{
    poll.tick();
    if (c == LIT_TRUE || x == y) {
        return x;
    }
    if (c == LIT_FALSE) {
        return y;
    }
    // With opposite branches the result is x when c holds and -x otherwise, which is the negated
    // xor of c and x. Constant branches work too: x true and y false gives -xor_(c, LIT_TRUE) = c.
    if (x == -y) {
        return -xor_(c, x);
    }
    // A branch equal to the condition acts as a constant, since x is read only when c is true:
    // ite(c, c, y) is c or y. The three tests below use the same argument for the other branch and
    // sign.
    if (x == LIT_TRUE || c == x) {
        return or_(c, y);
    }
    if (x == LIT_FALSE || c == -x) {
        return and_(-c, y);
    }
    if (y == LIT_TRUE || c == -y) {
        return or_(-c, x);
    }
    if (y == LIT_FALSE || c == y) {
        return and_(c, x);
    }
    Bit v = sink->new_var();
    // Two clauses tie v to x under c, and the next two tie v to y under -c.
    sink->add_clause3(-c, -x, v);
    sink->add_clause3(-c, x, -v);
    sink->add_clause3(c, -y, v);
    sink->add_clause3(c, y, -v);
    // redundant, but they let propagation see equal branches
    sink->add_clause3(-x, -y, v);
    sink->add_clause3(x, y, -v);
    return v;
}

WordClausifier::WordClausifier(TermManager *tm) : BlastCore<CnfGates>(tm, gates_, "BV:Word clausifier - ") {}

WordClausifier::~WordClausifier() = default;

void WordClausifier::encoded(Term *t, Word &w)
{
    // A comparison atom shares its literal with the engine's atom.
    SymbolTag tag = tm_->get_decl_tag(t->get_decl());
    // Only these predicates can be atoms of the engine; the bits of other terms stay as the walk
    // made them.
    if (tag != EQ && tag != BV_ULT && tag != BV_ULE && tag != BV_SLT && tag != BV_SLE) {
        return;
    }
    BitLit a = LIT_NONE;
    if (!gates_.sink->atom_literal(t, a) || a == w[0]) {
        return;
    }
    // The tie is written even when w[0] is constant: with w[0] true the first clause reduces to
    // the unit a, so the engine's atom gets its value.
    gates_.sink->add_clause2(-w[0], a);
    gates_.sink->add_clause2(-a, w[0]);
    if (w[0] != LIT_TRUE && w[0] != LIT_FALSE) {
        // a constant stays visible, so the solver can hand it back as a lemma
        w[0] = a;
    }
}

bool WordClausifier::get_bits(Term *t, BitVec &out)
{
    const Word *w = find_bits(t);
    if (!w) {
        return false;
    }
    out = *w;
    return true;
}

BitLit WordClausifier::clausify(Term *t, ClauseSink &sink)
{
    gates_.sink = &sink;
    const Word &w = walk(t);
    return w.empty() ? LIT_NONE : w[0];
}

void WordClausifier::ensure_clausified(Term *t, ClauseSink &sink)
{
    if (!has_bits(t)) {
        clausify(t, sink);
    }
}

bool WordClausifier::encode_equality(BitLit l, Term *a, Term *b, ClauseSink &sink)
{
    gates_.sink = &sink;
    const Word &x = walk(a);
    const Word &y = walk(b);
    for (std::size_t i = 0; i < x.size(); ++i) {
        // A bit pair that is complementary in any position, constants 1 and 0 included, makes
        // equality impossible. No clause over l has been written by then, so the caller must
        // handle the false result itself.
        if (x[i] == -y[i]) {
            return false;
        }
    }
    BitLit e = circuits_.equal(x, y);
    sink.add_clause2(e, -l);
    sink.add_clause2(-e, l);
    return true;
}

bool WordClausifier::copy_bits(Term *t, BitVec &out, ClauseSink &sink)
{
    // The caller must make sure that t has bits, because the lookup result is used without a test.
    const Word &w = bits_.find(t)->second;
    out.resize(w.size());
    for (std::size_t i = 0; i < w.size(); ++i) {
        // Even a constant bit gets its own variable, so out holds only variables. For a true bit
        // the second clause reduces to the unit c, which fixes the copy.
        BitLit c = sink.new_var();
        out[i] = c;
        sink.add_clause2(-c, w[i]);
        sink.add_clause2(c, -w[i]);
    }
    return true;
}

} // namespace qsol::bv
