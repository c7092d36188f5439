#pragma once
// Declarations (name, arity, type, id) and the signature that owns them,
// found by name. Removed names keep their declarations alive until the next
// purge so that terms built on them stay valid meanwhile.
#include "smt/terms/Type.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace qsol {

struct Decl {
    std::uint32_t id;
    const char *name;
    unsigned arity;
    Type *type;

    std::uint32_t get_id() const { return id; }
    const char *get_name() const { return name; }
    unsigned get_arity() const { return arity; }
    Type *get_type() const { return type; }
};

struct TextHash {
    std::size_t operator()(const char *s) const { return hash_text(s); }
};
struct TextEq {
    bool operator()(const char *a, const char *b) const { return std::strcmp(a, b) == 0; }
};

unsigned function_type_arity(TypeUniverse &u, const Type *t);
Type *decl_result_type(const Decl *d);

class Signature {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    explicit Signature(TypeUniverse *u);
    ~Signature();
    Signature(const Signature &) = delete;
    Signature &operator=(const Signature &) = delete;

    Decl *find_symbol(const char *name) const;
    Decl *add_symbol(const char *name, Type *type);
    void remove_symbol(const char *name);
    std::size_t purge_removed();
    std::size_t collect(const HashSet<Decl *> &live);

    std::size_t size() const { return names_.size(); }
    std::uint32_t next_id() const { return next_id_; }
    // The declarations that entered the signature (made, or brought back
    // after a removal) since the last deletion of one, in order; some may
    // have been removed since. deletions() counts the deletions, each of
    // which restarts the list: a reader that looks at every declaration
    // once reads on from where it stopped while the count is unchanged.
    const std::vector<Decl *> &entered() const { return entered_; }
    std::uint64_t deletions() const { return deletions_; }
    template <class F> void for_each(F f) const
    {
        for (auto &n : names_) {
            f(n.second);
        }
    }

private:
    static void delete_decl(Decl *d);
    void make_room_to_enter();
    TypeUniverse *universe_;
    HashMap<const char *, Decl *, TextHash, TextEq> names_;
    std::uint32_t next_id_ = 1;
    HashMap<const char *, Decl *, TextHash, TextEq> removed_;
    std::vector<Decl *> pending_;
    std::vector<Decl *> entered_;
    std::uint64_t deletions_ = 0;
};

} // namespace qsol
