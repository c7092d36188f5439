// Types and the type universe: hash-consed composites, the subtype relation
// and collection of dead types.
#include "smt/terms/Type.h"

#include <sstream>

namespace qsol {

// Finds composite types by structure and simple types by id, and answers subtype queries by
// climbing a chain of direct supertypes. Removal takes two stages: a type first moves from the
// table to the pending set, and collection later deletes everything pending. The delay matters
// because hashing and comparing a composite reads its components, which must still be allocated
// while tables are being edited.
TypeUniverse::error::~error() = default;

Type *Type::get_component(unsigned i) const
{
    if (is_simple()) {
        throw TypeUniverse::error(type_repr(this) + " is a simple type");
    }
    if (i < components.size()) {
        return components[i];
    }
    throw TypeUniverse::error(type_repr(this) + " has not enough components");
}

const std::string &Type::get_name() const
{
    if (!is_simple()) {
        throw TypeUniverse::error("Not a simple type!");
    }
    return name;
}

std::size_t Type::hash(const Type *t)
{
    if (t->id != 0) {
        return static_cast<std::size_t>(t->id);
    }
    // Components are mixed in order: simple components with ids 2 and 3 hash to 129, in the
    // reverse order to 193. An empty composite hashes to 0.
    std::size_t h = 0;
    for (const Type *c : t->components) {
        h ^= (h << 6) + (h >> 2) + hash(c);
    }
    return h;
}

bool Type::equals(const Type *a, const Type *b)
{
    if (a == b) {
        return true;
    }
    if (a->is_simple() != b->is_simple()) {
        return false;
    }
    if (a->is_simple()) {
        return a->id == b->id;
    }
    if (a->components.size() != b->components.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a->components.size(); ++i) {
        if (!equals(a->components[i], b->components[i])) {
            return false;
        }
    }
    return true;
}

namespace {
void repr_into(std::ostream &os, const Type *t)
{
    if (t->is_simple()) {
        if (t->name.empty()) {
            os << "T(" << t->id << ")";
        } else {
            os << t->name;
        }
        return;
    }
    os << "<";
    for (const Type *c : t->components) {
        repr_into(os, c);
        // The separator follows every component, the last included, so a pair prints as <A, B, >.
        os << ", ";
    }
    os << ">";
}
} // namespace

std::string type_repr(const Type *t)
{
    std::ostringstream os;
    repr_into(os, t);
    return os.str();
}

std::ostream &write_type(std::ostream &os, const Type *t) { return os << type_repr(t); }

TypeUniverse::TypeUniverse()
{
    // Id 1 is reserved for the application type; next_id_ starts at 2.
    app_.id = 1;
    app_.name = "->";
}

TypeUniverse::~TypeUniverse()
{
    std::vector<Type *> all;
    for (auto &n : types_) {
        all.push_back(n.first);
    }
    types_.clear();
    for (Type *t : all) {
        delete t;
    }
    for (auto &n : pending_) {
        delete n.first;
    }
}

Type *TypeUniverse::create_simple_type(const std::string &name)
{
    Type *t = new Type;
    t->id = next_id_++;
    t->name = name;
    types_.insert_unique(t);
    return t;
}

Type *TypeUniverse::get_composite_type(const std::vector<Type *> &components)
{
    // The lookup uses a probe on the stack, so a hit allocates no Type; on a miss its components
    // are moved into the new one.
    Type probe;
    probe.components = components;
    if (!types_.empty()) {
        auto it = types_.find(&probe);
        if (it != types_.end()) {
            return it->first;
        }
    }
    Type *t = new Type;
    t->components = std::move(probe.components);
    types_.insert_unique(t);
    if (!t->components.empty()) {
        heads_.insert(t->components[0]);
    }
    return t;
}

void TypeUniverse::add_subtype(Type *super, Type *sub)
{
    if (super == &app_ || sub == &app_) {
        throw error("the special application type can't occur in the subtype relation");
    }
    // A type has at most one direct supertype, so the relation forms chains.
    if (supertypes_.contains(sub)) {
        throw error(type_repr(sub) + " is already a subtype of another type");
    }
    // Refuses cycles, including a type paired with itself, because the climb in is_subtype ends
    // only at a type without a supertype.
    if (is_subtype(super, sub)) {
        throw error(type_repr(super) + " is a subtype of " + type_repr(sub));
    }
    supertypes_[sub] = super;
}

bool TypeUniverse::is_subtype(const Type *a, const Type *b) const
{
    if (a == b) {
        return true;
    }
    const Type *c = a;
    while (!supertypes_.empty()) {
        auto it = supertypes_.find(c);
        if (it == supertypes_.end()) {
            break;
        }
        c = it->second;
        if (c == b) {
            return true;
        }
    }
    // Here c is the top of the chain above a, and only that type is compared component by
    // component.
    if (c->is_simple() || c->components.empty() || b->is_simple() ||
        c->components.size() != b->components.size()) {
        return false;
    }
    for (std::size_t i = 0; i < c->components.size(); ++i) {
        if (!is_subtype(c->components[i], b->components[i])) {
            return false;
        }
    }
    return true;
}

void TypeUniverse::remove_type(Type *t)
{
    pending_.insert_unique(t);
    auto it = types_.find(t);
    // The lookup is structural and may find a different object with the same shape, which must
    // stay.
    if (it != types_.end() && it->first == t) {
        types_.erase(it);
    }
    supertypes_.erase(t);
}

void TypeUniverse::collect(const HashSet<Type *> &live)
{
    std::int32_t m = 1;
    std::vector<Type *> dead;
    for (auto &n : types_) {
        Type *t = n.first;
        // An empty live set means that every type in the table is dead.
        if (!live.empty() && live.contains(t)) {
            if (t->id > m) {
                m = t->id;
            }
        } else {
            dead.push_back(t);
        }
    }
    for (Type *t : dead) {
        types_.erase(t);
        supertypes_.erase(t);
        pending_.insert_unique(t);
    }
    // The next id follows the largest live one: with 2 and 5 live it becomes 6. With no simple
    // type left it is 2, still above the application type.
    next_id_ = m + 1;
    // Drops links from surviving types to dead supertypes while pending_ still names the dead.
    supertypes_.erase_if([this](auto &n) { return pending_.contains(n.second); });
    for (auto &n : pending_) {
        delete n.first;
    }
    pending_.clear();
}

} // namespace qsol
