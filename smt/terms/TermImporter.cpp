// Copying types, declarations and terms of one term manager into another.
// User symbols are matched by name, built-in operators by their tag and
// indices; terms are rebuilt bottom-up through the destination's make_term,
// so they are hash-consed, checked and simplified there. A caller's map of
// source terms to destination terms overrides the conversion of its keys.
#include "smt/terms/TermManager.h"
#include "smt/utils/ScopeExit.h"

namespace qsol {

// Walks source terms with an explicit stack and rebuilds each one in the destination after its
// arguments. The walk asks import_decl for the declaration, which in turn asks import_type for the
// types it needs, and each of these keeps a table so that a source object is converted once per
// importer. The walk records its results in terms_, from which image reads the answer, so image
// may be called only for a term already walked. The TermManager methods at the end create one
// importer per call, and the list forms share its tables across their elements.
class TermImporter {
public:
    TermImporter(TermManager &dst, TermManager &src, const TermMap *cache) : dst_(dst), src_(src), cache_(cache)
    {
        // Each manager has its own type objects, so the built-in ones are paired up front. With
        // the application marker paired too, a function type converts component by component like
        // other composite types.
        types_[src.bool_] = dst.bool_;
        types_[src.real_] = dst.real_;
        types_[src.int_] = dst.int_;
        types_[src.fprounding_] = dst.fprounding_;
        types_[src.universe_->get_app_type()] = dst.universe_->get_app_type();
    }

    Type *import_type(Type *t)
    {
        auto it = types_.find(t);
        if (it != types_.end()) {
            return it->second;
        }
        Type *r;
        unsigned w, e, s;
        Type *index, *element;
        // Bit-vector, array and floating-point types are recognised first and rebuilt from their
        // widths or parts; what is left is either a simple type, matched by name, or a composite
        // one.
        if (src_.is_bv_type(t, &w)) {
            r = dst_.get_bv_type(w);
        } else if (src_.is_array_type(t, &index, &element)) {
            Type *ce = import_type(element);
            Type *ci = import_type(index);
            r = dst_.get_array_type(ci, ce);
        } else if (src_.is_fp_type(t, &e, &s)) {
            r = dst_.get_fp_type(e, s);
        } else if (t->is_simple()) {
            r = dst_.get_type_by_name(t->name, false);
        } else {
            TypeList parts;
            for (Type *c : t->components) {
                parts.push_back(import_type(c));
            }
            r = dst_.universe_->get_composite_type(parts);
        }
        types_[t] = r;
        return r;
    }

    Decl *import_decl(Decl *d)
    {
        auto it = decls_.find(d);
        if (it != decls_.end()) {
            return it->second;
        }
        Decl *r = convert_decl(d);
        decls_[d] = r;
        return r;
    }

    void import_terms_walk(Term *root, TermMarks &marks, bool clear)
    {
        std::vector<Term *> entered;
        // Clearing also happens when the walk throws, so marks borrowed from the manager are given
        // back unset. Callers that own their marks for a single walk pass false and skip the work.
        ScopeExit unmark_at_end([&] {
            if (clear) {
                unmark(marks, entered);
            }
        });
        walk_from(root, marks, entered);
    }

    Term *image(Term *t) const { return terms_.find(t)->second; }

private:
    static void unmark(TermMarks &marks, const std::vector<Term *> &entered)
    {
        for (Term *t : entered) {
            marks.set_done(t, false);
            marks.set_busy(t, false);
        }
    }

    void walk_from(Term *root, TermMarks &marks, std::vector<Term *> &entered)
    {
        std::vector<Term *> stack{root};
        while (!stack.empty()) {
            Term *t = stack.back();
            if (marks.done(t)) {
                stack.pop_back();
                continue;
            }
            bool ready = false;
            // A busy term at the top of the stack has been expanded before, and the arguments
            // pushed above it are finished by now, so it can be built.
            if (marks.busy(t)) {
                ready = true;
            } else {
                // A key of the caller's map takes the given value at once; its arguments are
                // neither pushed nor converted.
                bool cached = cache_ && cache_->contains(t);
                if (cached) {
                    terms_[t] = cache_->find(t)->second;
                }
                marks.set_busy(t, true);
                entered.push_back(t);
                if (cached) {
                    ready = true;
                } else {
                    bool pushed = false;
                    for (unsigned i = 0; i < t->decl->arity; ++i) {
                        // For f(a, a) the argument is pushed twice. The first copy popped is
                        // built, the second is discarded by the done test, and then f is met again
                        // as busy.
                        if (!marks.done(t->args[i])) {
                            stack.push_back(t->args[i]);
                            pushed = true;
                        }
                    }
                    ready = !pushed;
                }
            }
            if (!ready) {
                continue;
            }
            stack.pop_back();
            // Terms overridden by the caller's map already have their image and must not be
            // rebuilt over it.
            if (!(cache_ && cache_->contains(t))) {
                Decl *d = import_decl(t->decl);
                TermList args;
                for (unsigned i = 0; i < t->decl->arity; ++i) {
                    args.push_back(terms_.find(t->args[i])->second);
                }
                terms_[t] = build(d, t, args);
            }
            marks.set_done(t, true);
        }
    }

    // A numeral's declaration converts into a constant term; others are applied.
    Term *build(Decl *d, Term *src_term, TermList &args)
    {
        // The lookup uses the source declaration, because convert_decl has already made the whole
        // destination term for a numeral and recorded it under that key.
        auto it = numeral_terms_.find(src_term->decl);
        if (it != numeral_terms_.end()) {
            return it->second;
        }
        return dst_.make_term(d, args);
    }

    Decl *convert_decl(Decl *d)
    {
        // Looking up the name first settles the fixed built-ins, such as `and` or `+_rat`, which
        // every manager creates in init_builtins. That is why tags like AND and PLUS have no case
        // below.
        if (Decl *same = dst_.signature_->find_symbol(d->name)) {
            return same;
        }
        SymbolTag tag = src_.get_decl_tag(d);
        unsigned a, b, c, k;
        Type *t1, *t2;
        Number n;
        // Each case reads the parameters out of the source declaration and asks the destination
        // for the operator with the same parameters. Type parameters have to go through
        // import_type, since a source type means nothing to the destination.
        switch (tag) {
        case EQ:
            src_.is_equal_decl(d, &t1);
            return dst_.get_equal_decl(import_type(t1));
        case ITE:
            src_.is_term_ite_decl(d, &t1);
            return dst_.get_term_ite_decl(import_type(t1));
        case INT_MOD_CONGR:
            src_.is_int_mod_congr_decl(d, &n);
            return dst_.get_int_mod_congr_decl(n);
        case BV_CONCAT:
            src_.is_bv_concat_decl(d, &a, &b);
            return dst_.get_bv_concat_decl(a, b);
        case BV_EXTRACT:
            src_.is_bv_extract_decl(d, &a, &b, &c);
            return dst_.get_bv_extract_decl(a, b, c);
        case INT_FROM_UBV:
            src_.is_int_from_ubv_decl(d, &a);
            return dst_.get_int_fromubv_decl(a);
        case INT_FROM_SBV:
            src_.is_int_from_sbv_decl(d, &a);
            return dst_.get_int_fromsbv_decl(a);
        case BV_ROL:
        case BV_ROR:
        case BV_ZEXT:
        case BV_SEXT:
            src_.is_bv_amount_decl(tag, d, &k, &a);
            return dst_.get_bv_amount_family_decl(tag, k, a);
        case ARRAY_READ:
            src_.is_array_read_decl(d, &t1, &t2);
            return dst_.get_array_read_decl(import_type(t1), import_type(t2));
        case ARRAY_WRITE:
            src_.is_array_write_decl(d, &t1, &t2);
            return dst_.get_array_write_decl(import_type(t1), import_type(t2));
        case ARRAY_CONST:
            src_.is_array_const_decl(d, &t1, &t2);
            return dst_.get_array_const_decl(import_type(t1), import_type(t2));
        case FP_EQ:
        case FP_LT:
        case FP_LE:
        case FP_NEG:
        case FP_ADD:
        case FP_SUB:
        case FP_MUL:
        case FP_DIV:
        case FP_ISNAN:
        case FP_ISINF:
        case FP_ISZERO:
        case FP_ISSUBNORMAL:
            src_.is_fp_format_decl(tag, d, &a, &b);
            return fp_format_getter(tag, a, b);
        case FP_AS_IEEEBV:
            src_.is_fp_as_ieeebv_decl(d, &a, &b);
            return dst_.get_fp_as_ieeebv_decl(a, b);
        case FP_FROM_IEEEBV:
            src_.is_fp_from_ieeebv_decl(d, &a, &b);
            return dst_.get_fp_from_ieeebv_decl(a, b);
        case FP_CAST: {
            unsigned e1, s1, e2, s2;
            src_.is_fp_cast_decl(d, &e1, &s1, &e2, &s2);
            return dst_.get_fp_cast_decl(e1, s1, e2, s2);
        }
        case FP_TO_BV:
            src_.is_fp_to_bv_decl(d, &a, &b, &c);
            return dst_.get_fp_to_bv_decl(a, b, c);
        case FP_FROM_UBV:
            // The bit-vector width comes first here and the format after it, the reverse of
            // FP_TO_BV above; the getter expects the same order as the reader.
            src_.is_fp_from_ubv_decl(d, &c, &a, &b);
            return dst_.get_fp_from_ubv_decl(c, a, b);
        case FP_FROM_SBV:
            src_.is_fp_from_sbv_decl(d, &c, &a, &b);
            return dst_.get_fp_from_sbv_decl(c, a, b);
        case INT_TO_BV:
            src_.is_int_to_bv_decl(d, &a);
            return dst_.get_int_to_bv_decl(a);
        default:
            // This range relies on the tags being contiguous: from BV_NOT at 16 to BV_ASHR at 35
            // they all take a single width. A tag of another shape must not be placed between
            // them.
            if (tag >= BV_NOT && tag <= BV_ASHR) {
                src_.is_bv_width_decl(tag, d, &a);
                return dst_.get_bv_width_family_decl(tag, a);
            }
            break;
        }
        // The type of the numeral selects the constructor, because the value alone does not tell a
        // bit-vector 5 from an integer 5.
        if (src_.term_is_number(d, &n)) {
            Type *r = decl_result_type(d);
            Term *t;
            if (src_.is_bv_type(r, &a)) {
                t = dst_.make_bv_number(n, a);
            } else if (src_.is_fp_type(r, &a, &b)) {
                t = dst_.make_fp_number(n, a, b);
            } else {
                t = dst_.make_number(n);
            }
            numeral_terms_[d] = t;
            return t->decl;
        }
        // What remains is taken for a user symbol. make_symbol refuses names that start with a
        // backquote, so a new parameterised operator without a case above ends in an error here,
        // unless the destination already has it.
        return dst_.make_symbol(d->name, import_type(d->type));
    }

    Decl *fp_format_getter(SymbolTag tag, unsigned e, unsigned s)
    {
        switch (tag) {
        case FP_EQ:
            return dst_.get_fp_equal_decl(e, s);
        case FP_LT:
            return dst_.get_fp_lt_decl(e, s);
        case FP_LE:
            return dst_.get_fp_le_decl(e, s);
        case FP_NEG:
            return dst_.get_fp_neg_decl(e, s);
        case FP_ADD:
            return dst_.get_fp_add_decl(e, s);
        case FP_SUB:
            return dst_.get_fp_sub_decl(e, s);
        case FP_MUL:
            return dst_.get_fp_mul_decl(e, s);
        case FP_DIV:
            return dst_.get_fp_div_decl(e, s);
        case FP_ISNAN:
            return dst_.get_fp_isnan_decl(e, s);
        case FP_ISINF:
            return dst_.get_fp_isinf_decl(e, s);
        case FP_ISZERO:
            return dst_.get_fp_iszero_decl(e, s);
        // Stands for FP_ISSUBNORMAL, so the caller may pass only the twelve tags grouped in
        // convert_decl.
        default:
            return dst_.get_fp_issubnormal_decl(e, s);
        }
    }

    TermManager &dst_;
    TermManager &src_;
    // May be null, meaning no overrides. Its keys are source terms and its values destination
    // terms.
    const TermMap *cache_;
    TermMap terms_;
    HashMap<Type *, Type *> types_;
    HashMap<Decl *, Decl *> decls_;
    // Filled by convert_decl and read by build; keyed by source declaration.
    HashMap<Decl *, Term *> numeral_terms_;
};

Term *TermManager::import_term_cached(TermManager &src, Term *t, const TermMap &cache)
{
    TermImporter imp(*this, src, &cache);
    TermMarks marks;
    imp.import_terms_walk(t, marks, false);
    return imp.image(t);
}

Term *TermManager::import_term(TermManager &src, Term *t)
{
    TermImporter imp(*this, src, nullptr);
    // These marks live only for this call, so the walk need not clear them.
    TermMarks marks;
    imp.import_terms_walk(t, marks, false);
    return imp.image(t);
}

void TermManager::import_types(TermManager &src, const TypeList &in, TypeList &out)
{
    TermImporter imp(*this, src, nullptr);
    for (Type *t : in) {
        out.push_back(imp.import_type(t));
    }
}

void TermManager::import_decls(TermManager &src, const DeclList &in, DeclList &out)
{
    TermImporter imp(*this, src, nullptr);
    for (Decl *d : in) {
        // For a numeral this yields the declaration of the constant made for it in this manager.
        out.push_back(imp.import_decl(d));
    }
}

void TermManager::import_terms(TermManager &src, const TermList &in, TermList &out, bool use_shared_marks)
{
    TermImporter imp(*this, src, nullptr);
    // With shared marks the walk uses the manager's own table; otherwise the marks are local.
    // Either way they are cleared after each root.
    TermMarks marks(use_shared_marks ? &term_marks_ : nullptr);
    for (Term *t : in) {
        imp.import_terms_walk(t, marks, true);
        out.push_back(imp.image(t));
    }
}

} // namespace qsol
