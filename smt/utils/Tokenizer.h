#pragma once
// Cuts a text into tokens at white space or at a set of delimiter
// characters, optionally only up to a number of cuts (the rest of the text is
// then the last token). Two separators in a row give an empty token.
#include <cctype>
#include <string>
#include <vector>

namespace qsol::str {

class TokenizerBase {
public:
    virtual ~TokenizerBase() = default;
    virtual long begin() = 0;
    virtual long end() = 0;
    virtual long next() = 0;
    virtual const std::string &current() const = 0;
};

class Tokenizer {
public:
    struct IsSpace {
        bool operator()(char c) const { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    };
    struct IsDelim {
        std::string delims;
        bool operator()(char c) const { return delims.find(c) != std::string::npos; }
    };

    template <class Sep> class TokenizerImpl : public TokenizerBase {
    public:
        TokenizerImpl(const std::string &src, Sep sep, int max_cuts) : src_(src), sep_(std::move(sep)), max_(max_cuts) {}
        long begin() override
        {
            cuts_ = 0;
            pos_ = 0;
            read();
            return 0;
        }
        long end() override { return -1; }
        long next() override
        {
            long before = pos_;
            if (before != -1) {
                read();
            }
            return before;
        }
        const std::string &current() const override { return cur_; }

    private:
        void read()
        {
            std::size_t n = src_.size();
            if (max_ > 0 && cuts_ >= max_) {
                cur_ = static_cast<std::size_t>(pos_) < n ? src_.substr(static_cast<std::size_t>(pos_)) : std::string();
                pos_ = -1;
                return;
            }
            if (static_cast<std::size_t>(pos_) >= n) {
                cur_.clear();
                pos_ = -1;
                return;
            }
            for (std::size_t i = static_cast<std::size_t>(pos_); i < n; ++i) {
                if (sep_(src_[i])) {
                    cur_ = src_.substr(static_cast<std::size_t>(pos_), i - static_cast<std::size_t>(pos_));
                    pos_ = static_cast<long>(i + 1);
                    ++cuts_;
                    return;
                }
            }
            cur_ = src_.substr(static_cast<std::size_t>(pos_));
            pos_ = -1;
        }
        const std::string &src_;
        Sep sep_;
        int max_;
        int cuts_ = 0;
        std::string cur_;
        long pos_ = 0;
    };

    class iterator {
    public:
        iterator(TokenizerBase *t, long state) : t_(t), state_(state) {}
        const std::string &operator*() const { return t_->current(); }
        iterator &operator++()
        {
            state_ = t_->next();
            return *this;
        }
        bool operator==(const iterator &o) const { return t_ == o.t_ && state_ == o.state_; }
        bool operator!=(const iterator &o) const { return !(*this == o); }

    private:
        TokenizerBase *t_;
        long state_;
        friend class Tokenizer;
    };

    // White-space tokens of text (which must outlive the tokenizer).
    explicit Tokenizer(const std::string &text);
    // Tokens at any of the delimiter characters, at most max_cuts cuts (0: no limit).
    Tokenizer(const std::string &text, const std::string &delims, int max_cuts = 0);
    ~Tokenizer() { delete impl_; }
    Tokenizer(const Tokenizer &) = delete;
    Tokenizer &operator=(const Tokenizer &) = delete;

    iterator begin();
    iterator end() { return iterator(impl_, -1); }
    std::vector<std::string> tokens();

private:
    TokenizerBase *impl_;
};

// A new owned, NUL-terminated copy of len characters (len 0: s is terminated).
char *copy_text(const char *s, std::size_t len);

} // namespace qsol::str
