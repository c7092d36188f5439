// The signature: declarations by name, removal with delayed deletion, and
// collection of declarations no live term uses.
#include "smt/terms/Signature.h"

#include <memory>

namespace qsol {

// Keeps a declaration in names_ while it can be found by name, and in removed_ or pending_ after
// its removal until purge_removed frees it. add_symbol looks in names_, then tries to revive an
// entry of removed_, and only then makes a new declaration with its own copy of the name. The maps
// are keyed by that copy, so an entry has to leave its map before the declaration is deleted.
// purge_removed and collect also restart entered_ when they delete something, since it may list
// the deleted declarations.
Signature::error::~error() = default;

unsigned function_type_arity(TypeUniverse &u, const Type *t)
{
    // A function type lists the application marker, the argument types and the result type, so
    // [app, Int, Int, Bool] has 4 - 2 = 2 arguments.
    if (!t->is_simple() && !t->components.empty() && t->components[0] == u.get_app_type()) {
        return static_cast<unsigned>(t->components.size() - 2);
    }
    return 0;
}

Type *decl_result_type(const Decl *d)
{
    if (d->arity == 0) {
        return d->type;
    }
    return d->type->components.back();
}

Signature::Signature(TypeUniverse *u) : universe_(u) {}

Signature::~Signature()
{
    purge_removed();
    for (auto &n : names_) {
        delete_decl(n.second);
    }
}

// Room for one more entered declaration, made before the declaration is
// kept, so that keeping it cannot fail after (the list grows
// geometrically).
void Signature::make_room_to_enter()
{
    if (entered_.size() == entered_.capacity()) {
        entered_.reserve(2 * entered_.size() + 16);
    }
}

void Signature::delete_decl(Decl *d)
{
    delete[] d->name;
    delete d;
}

Decl *Signature::find_symbol(const char *name) const
{
    if (names_.empty()) {
        return nullptr;
    }
    auto it = names_.find(name);
    return it == names_.end() ? nullptr : it->second;
}

Decl *Signature::add_symbol(const char *name, Type *type)
{
    unsigned a = function_type_arity(*universe_, type);
    if (Decl *d = find_symbol(name)) {
        if (d->type == type && d->arity == a) {
            return d;
        }
        throw error(std::string("A symbol with name `") + name + "' already exists, with type: " + type_repr(type));
    }
    if (!removed_.empty()) {
        auto it = removed_.find(name);
        if (it != removed_.end()) {
            Decl *r = it->second;
            removed_.erase(it);
            // A revived declaration keeps its address and id, so terms built on it before the
            // removal match new ones; next_id_ does not move.
            if (r->type == type && r->arity == a) {
                make_room_to_enter();
                names_[r->name] = r;
                entered_.push_back(r);
                return r;
            }
            pending_.push_back(r);
        }
    }
    std::size_t len = std::strlen(name);
    std::unique_ptr<char[]> buf(new char[len + 1]);
    std::memcpy(buf.get(), name, len + 1);
    std::unique_ptr<Decl> d(new Decl{next_id_, buf.get(), a, type});
    // Room is made before the map entry: if push_back could throw after it, names_ would keep a
    // key and a value that the two unique_ptrs then free.
    make_room_to_enter();
    names_[buf.get()] = d.get(); // may throw: then nothing is kept
    entered_.push_back(d.get());
    ++next_id_;
    buf.release();
    return d.release();
}

void Signature::remove_symbol(const char *name)
{
    auto it = names_.find(name);
    if (it == names_.end()) {
        throw error(std::string("No symbol with name `") + name + "' is present");
    }
    Decl *d = it->second;
    names_.erase(it);
    if (removed_.contains(d->name)) {
        pending_.push_back(d);
    } else {
        removed_[d->name] = d;
    }
}

std::size_t Signature::purge_removed()
{
    std::size_t n = 0;
    std::vector<Decl *> gone;
    for (auto &e : removed_) {
        gone.push_back(e.second);
    }
    removed_.clear();
    for (Decl *d : gone) {
        delete_decl(d);
        ++n;
    }
    for (Decl *d : pending_) {
        delete_decl(d);
        ++n;
    }
    pending_.clear();
    if (n > 0) {
        entered_.clear();
        ++deletions_;
    }
    return n;
}

std::size_t Signature::collect(const HashSet<Decl *> &live)
{
    std::size_t n = purge_removed();
    std::uint32_t largest = 0;
    std::vector<Decl *> dead;
    for (auto &e : names_) {
        if (live.contains(e.second)) {
            if (e.second->id > largest) {
                largest = e.second->id;
            }
        } else {
            dead.push_back(e.second);
        }
    }
    for (Decl *d : dead) {
        names_.erase(d->name);
        delete_decl(d);
        ++n;
    }
    if (!dead.empty()) {
        entered_.clear();
        ++deletions_;
    }
    // Only ids above the largest live one are given out again. If 1 and 4 survive out of 1 to 6,
    // the next id is 5, while 2 and 3 stay unused.
    next_id_ = largest + 1;
    return n;
}

} // namespace qsol
