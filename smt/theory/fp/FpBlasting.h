#pragma once
// What both bit-blasting floating-point solvers do after an encoding: its
// side constraints become unit clauses of the engine the sink feeds, and
// every bit of each new leaf word gets a literal there, so that models can
// be read back from the leaves.
#include "smt/theory/bv/bitblast/WordClausifierInterface.h"
#include "smt/theory/fp/FpBvEncoder.h"

#include <vector>

namespace qsol::fp {

inline void blast_encoding_parts(FpBvEncoder &encoder, const std::vector<Term *> &side,
                                 bv::WordClausifierInterface &blaster, bv::ClauseSink &sink)
{
    for (Term *c : side) {
        sink.buffer().push_back(blaster.clausify(c, sink));
        sink.add_clause();
    }
    std::vector<Term *> words;
    if (encoder.take_new_leaf_words(words)) {
        for (Term *w : words) {
            bv::BitVec bits;
            blaster.ensure_clausified(w, sink);
            blaster.copy_bits(w, bits, sink);
        }
    }
}

} // namespace qsol::fp
