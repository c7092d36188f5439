// Tokenizer iteration and the text copy helper.
#include "smt/utils/Tokenizer.h"

#include "smt/utils/Memory.h"

#include <cstring>

namespace qsol::str {

Tokenizer::Tokenizer(const std::string &text) : impl_(new TokenizerImpl<IsSpace>(text, IsSpace{}, 0)) {}

Tokenizer::Tokenizer(const std::string &text, const std::string &delims, int max_cuts)
    : impl_(new TokenizerImpl<IsDelim>(text, IsDelim{delims}, max_cuts))
{
}

// The iterator's state after an advance is the position the tokenizer stood
// at before the advance: it reaches -1 (end) just after the last token.
Tokenizer::iterator Tokenizer::begin() { return iterator(impl_, impl_->begin()); }

std::vector<std::string> Tokenizer::tokens()
{
    std::vector<std::string> out;
    for (iterator it = begin(); it != end(); ++it) {
        out.push_back(*it);
    }
    return out;
}

char *copy_text(const char *s, std::size_t len)
{
    if (len == 0) {
        len = std::strlen(s);
    }
    char *p = static_cast<char *>(checked_malloc(len + 1));
    std::memcpy(p, s, len);
    p[len] = '\0';
    return p;
}

} // namespace qsol::str
