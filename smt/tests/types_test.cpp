// The type universe (hash-consing, subtypes, collection) and the signature.
#include "smt/terms/Signature.h"
#include "smt/terms/Type.h"

#include <gtest/gtest.h>

using namespace qsol;

namespace {
// Returns the text of the Exception that f throws, so one EXPECT_EQ checks both that the call is
// refused and why. A call that goes through gives an empty string, which matches none of the
// expected texts; an exception of another kind escapes and fails the test.
std::string error_of(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return "";
}

// Every test starts from these three simple types. Members initialise in declaration order, so u
// must come first, and b, r and i take ids 2, 3 and 4, which the id checks below rely on.
struct Universe : ::testing::Test {
    TypeUniverse u;
    Type *b = u.create_simple_type("Bool");
    Type *r = u.create_simple_type("Real");
    Type *i = u.create_simple_type("Int");
    // Builds a function type by putting the application type in front: fn({i, b}) is the composite
    // of that type, Int and Bool, with the result last. parts is taken by value, so the insertion
    // leaves the caller's list alone.
    Type *fn(std::vector<Type *> parts)
    {
        parts.insert(parts.begin(), u.get_app_type());
        return u.get_composite_type(parts);
    }
    // The supertype comes first here, while is_subtype takes the subtype first: this call makes
    // Int a subtype of Real.
    void SetUp() override { u.add_subtype(r, i); }
};
} // namespace

TEST_F(Universe, IdsNamesAndHashConsing)
{
    EXPECT_EQ(b->id, 2);
    EXPECT_EQ(i->id, 4);
    Type *x1 = u.create_simple_type("X");
    Type *x2 = u.create_simple_type("X");
    // Simple types aren't shared by name: two calls with "X" give two types that print alike, so a
    // type must be compared by pointer, not by its text.
    EXPECT_NE(x1, x2);
    EXPECT_EQ(type_repr(x1), type_repr(x2));
    Type *anon = u.create_simple_type("");
    // The number is the type's id: the fixture used up to 4 and the two X types took 5 and 6, so
    // this one is 7.
    EXPECT_EQ(type_repr(anon), "T(7)");
    Type *f = fn({b, b});
    EXPECT_EQ(type_repr(f), "<->, Bool, Bool, >");
    // Composites are shared by structure, and the lookup must still find f after the universe has
    // grown by a hundred types.
    for (int k = 0; k < 100; ++k) {
        u.create_simple_type("filler" + std::to_string(k)); // force growth
    }
    EXPECT_EQ(fn({b, b}), f);
    EXPECT_EQ(type_repr(u.get_composite_type({})), "<>");
}

TEST_F(Universe, SubtypeRelation)
{
    EXPECT_TRUE(u.is_subtype(i, r));
    EXPECT_FALSE(u.is_subtype(r, i));
    // Composites are compared component by component, arguments included: Int against Real, then
    // Bool against Bool. Differing lengths are never related, as the next check shows.
    EXPECT_TRUE(u.is_subtype(fn({i, b}), fn({r, b})));
    EXPECT_FALSE(u.is_subtype(fn({i, b}), fn({i, i, b})));
    Type *arr = u.create_simple_type("Array");
    EXPECT_TRUE(u.is_subtype(u.get_composite_type({arr, i, i}), u.get_composite_type({arr, r, r})));

    // Int is already below Real, so putting Real below Int would close a cycle. The calls after it
    // are refused because a type has at most one direct supertype, can't be its own, and the
    // application type stays out of the relation.
    EXPECT_EQ(error_of([&] { u.add_subtype(i, r); }), "Int is a subtype of Real");
    EXPECT_EQ(error_of([&] { u.add_subtype(b, i); }), "Int is already a subtype of another type");
    EXPECT_EQ(error_of([&] { u.add_subtype(b, b); }), "Bool is a subtype of Bool");
    EXPECT_EQ(error_of([&] { u.add_subtype(u.get_app_type(), b); }),
              "the special application type can't occur in the subtype relation");
}

TEST_F(Universe, ComponentsAndNames)
{
    Type *f = fn({b, b});
    // Component 0 is the application type, so the two Bools sit at 1 and 2, and 3 is the first
    // index out of range.
    EXPECT_EQ(f->get_component(2), b);
    EXPECT_EQ(error_of([&] { f->get_component(3); }), "<->, Bool, Bool, > has not enough components");
    EXPECT_EQ(error_of([&] { b->get_component(0); }), "Bool is a simple type");
    EXPECT_EQ(error_of([&] { f->get_name(); }), "Not a simple type!");
}

// The array solver skips its walks while no array type exists: the record
// of constructors used must see every composite made and keep it through a
// collection that frees the type.
TEST_F(Universe, CompositeHeadsStaySeen)
{
    Type *arr = u.create_simple_type("Array");
    // Creating the simple type alone doesn't count; only a composite that has it as first
    // component does.
    EXPECT_FALSE(u.has_composite_with_head(arr));
    EXPECT_FALSE(u.has_composite_with_head(u.get_app_type()));
    fn({i, b});
    EXPECT_TRUE(u.has_composite_with_head(u.get_app_type()));
    EXPECT_FALSE(u.has_composite_with_head(arr));
    u.get_composite_type({arr, i, r});
    EXPECT_TRUE(u.has_composite_with_head(arr));
    // The two composites are left out of the live set, so the collection frees them while their
    // head arr survives.
    HashSet<Type *> live;
    for (Type *x : {b, r, i, arr}) {
        live.insert_unique(x);
    }
    live.insert_unique(u.get_app_type());
    u.collect(live);
    EXPECT_TRUE(u.has_composite_with_head(arr));
}

TEST_F(Universe, CollectionFreesDeadTypesAndResetsIds)
{
    Type *s = u.create_simple_type("S");
    Type *t = u.create_simple_type("T");
    // The dying types are linked by a subtype pair and used in a composite, so the collection has
    // to drop those ties along with them.
    u.add_subtype(s, t);
    fn({s, b});
    HashSet<Type *> live;
    for (Type *x : {b, r, i}) {
        live.insert_unique(x);
    }
    // The application type is listed as live too, yet size() below gives 3, so it isn't counted
    // there.
    live.insert_unique(u.get_app_type());
    u.collect(live);
    EXPECT_EQ(u.size(), 3u);
    // The next id falls back to one past the highest survivor: Int has 4, so 5 is handed out
    // again. An id kept from before a collection may then name another type.
    EXPECT_EQ(u.next_id(), 5);
    Type *fresh = u.create_simple_type("Q");
    EXPECT_EQ(fresh->id, 5);

    Type *w = u.create_simple_type("W");
    u.remove_type(w);
    EXPECT_EQ(w->name, "W"); // still readable until the next collection
    // w stays out of the live set, so this collection frees it and leaves Bool, Real, Int and
    // fresh.
    live.insert_unique(fresh);
    u.collect(live);
    EXPECT_EQ(u.size(), 4u);
}

TEST_F(Universe, SignatureDeclaresRemovesAndCollects)
{
    Signature sig(&u);
    Decl *x = sig.add_symbol("x", i);
    // Adding the same name with the same type again returns the existing declaration and uses no
    // id; a different type under a name in use throws.
    EXPECT_EQ(sig.add_symbol("x", i), x);
    EXPECT_EQ(sig.next_id(), 2u);
    EXPECT_EQ(error_of([&] { sig.add_symbol("x", r); }), "A symbol with name `x' already exists, with type: Real");
    Decl *f = sig.add_symbol("f", fn({i, i, b}));
    // The composite has four components: the application type, two arguments and the result, hence
    // arity 2.
    EXPECT_EQ(f->arity, 2u);
    EXPECT_EQ(decl_result_type(f), b);

    sig.remove_symbol("x");
    EXPECT_EQ(sig.find_symbol("x"), nullptr);
    EXPECT_EQ(sig.add_symbol("x", i), x); // revived with its id
    sig.remove_symbol("x");
    // With another type the removed declaration can't be revived, so a new one is made and the old
    // one stays behind as the single entry that purge_removed counts.
    Decl *x2 = sig.add_symbol("x", r);
    EXPECT_NE(x2, x);
    EXPECT_EQ(sig.purge_removed(), 1u);
    EXPECT_EQ(error_of([&] { sig.remove_symbol("nope"); }), "No symbol with name `nope' is present");

    Decl *empty = sig.add_symbol("", b);
    EXPECT_EQ(sig.find_symbol(""), empty);

    HashSet<Decl *> live;
    live.insert_unique(f);
    sig.collect(live);
    EXPECT_EQ(sig.size(), 1u);
    // f got id 2, right after x, so the counter returns to 3 once the later symbols are gone; with
    // nothing live it restarts at 1.
    EXPECT_EQ(sig.next_id(), f->id + 1);
    sig.collect(HashSet<Decl *>());
    EXPECT_EQ(sig.next_id(), 1u);
}
