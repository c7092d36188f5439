// Texts of the symbol tags.
#include "smt/terms/SymbolTag.h"

namespace qsol {

// Turns a tag into its printable name by position in a fixed table; a number outside the table
// gives an empty string.
std::string symbol_tag_name(unsigned tag)
{
    // The position of an entry is the value of its tag, so 11 gives "SymbolTag::EQ". A tag
    // inserted in the middle needs its text at the same place, or the later names shift.
    static const char *const names[64] = {
        "UNKNOWN",      "TRUE",          "FALSE",       "AND",          "OR",          "NOT",
        "IFF",          "PLUS",          "TIMES",       "FLOOR",        "LEQ",         "EQ",
        "ITE",          "INT_MOD_CONGR", "BV_CONCAT",   "BV_EXTRACT",   "BV_NOT",      "BV_AND",
        "BV_OR",        "BV_XOR",        "BV_ULT",      "BV_SLT",       "BV_ULE",      "BV_SLE",
        "BV_COMP",      "BV_NEG",        "BV_ADD",      "BV_SUB",       "BV_MUL",      "BV_UDIV",
        "BV_SDIV",      "BV_UREM",       "BV_SREM",     "BV_LSHL",      "BV_LSHR",     "BV_ASHR",
        "BV_ROL",       "BV_ROR",        "BV_ZEXT",     "BV_SEXT",      "ARRAY_READ",  "ARRAY_WRITE",
        "ARRAY_CONST",  "FP_EQ",         "FP_LT",       "FP_LE",        "FP_NEG",      "FP_ADD",
        "FP_SUB",       "FP_MUL",        "FP_DIV",      "FP_CAST",      "FP_FROM_SBV", "FP_FROM_UBV",
        "FP_TO_BV",     "FP_AS_IEEEBV",  "FP_ISNAN",    "FP_ISINF",     "FP_ISZERO",   "FP_ISSUBNORMAL",
        "FP_FROM_IEEEBV", "INT_FROM_UBV", "INT_FROM_SBV", "INT_TO_BV"};
    // The last index is 63; this test has to move along with the table size.
    if (tag > 63) {
        return std::string();
    }
    return std::string("SymbolTag::") + names[tag];
}

} // namespace qsol
