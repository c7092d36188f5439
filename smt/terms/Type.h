#pragma once
// Sorts of the SMT library. A type is simple (a named atom with a positive
// id) or composite (an ordered list of component types, id 0). The universe
// hash-conses composite types, so type identity is pointer identity; it keeps
// the direct-supertype relation and frees types on collection.
#include "smt/utils/Exception.h"
#include "smt/utils/HashMap.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace qsol {

class TypeUniverse;

struct Type {
    std::int32_t id = 0;
    std::string name;
    std::vector<Type *> components;

    bool is_simple() const { return id != 0; }
    std::size_t get_num_components() const { return components.size(); }
    Type *get_component(unsigned i) const;
    const std::string &get_name() const;

    static std::size_t hash(const Type *t);
    static bool equals(const Type *a, const Type *b);
};

std::string type_repr(const Type *t);
std::ostream &write_type(std::ostream &os, const Type *t);

struct TypeStructHash {
    std::size_t operator()(const Type *t) const { return Type::hash(t); }
};
struct TypeStructEq {
    bool operator()(const Type *a, const Type *b) const { return Type::equals(a, b); }
};

class TypeUniverse {
public:
    class error : public Exception {
    public:
        using Exception::Exception;
        ~error() override;
    };

    TypeUniverse();
    ~TypeUniverse();
    TypeUniverse(const TypeUniverse &) = delete;
    TypeUniverse &operator=(const TypeUniverse &) = delete;

    Type *create_simple_type(const std::string &name);
    Type *get_composite_type(const std::vector<Type *> &components);
    Type *get_app_type() { return &app_; }
    void add_subtype(Type *super, Type *sub);
    bool is_subtype(const Type *a, const Type *b) const;
    void remove_type(Type *t);
    void collect(const HashSet<Type *> &live);

    std::size_t size() const { return types_.size(); }
    // Whether a composite type with this first component (a constructor
    // such as the array constructor) was ever made; types removed later
    // still count.
    bool has_composite_with_head(const Type *head) const { return heads_.contains(head); }
    std::int32_t next_id() const { return next_id_; }

private:
    HashSet<Type *, TypeStructHash, TypeStructEq> types_;
    HashMap<const Type *, Type *> supertypes_;
    HashSet<const Type *> heads_;
    std::int32_t next_id_ = 2;
    Type app_;
    HashSet<Type *> pending_;
};

} // namespace qsol
