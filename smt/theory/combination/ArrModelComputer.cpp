// What the array solvers ask of the theory manager about the model of the
// other theories: values of index and element terms, and the default value
// of an array sort (a constant array of a default element).
#include "smt/theory/combination/StdTheoryManager.h"

namespace qsol {

namespace {

class ManagerModelComputer : public arr::ModelComputer {
public:
    ManagerModelComputer(StdTheoryManager &m, TermManager &tm) : m_(m), tm_(tm) {}

    bool prepare_model() override { return m_.prepare_model_without_arrays(); }
    Term *term_value(Term *t) override { return m_.model_value(t); }
    // Index terms are shared with the other theories when the manager
    // collects the interface terms of the atoms that hold them.
    void add_index_term(Term *) override {}
    int read_level(Term *) override { return -1; }
    Term *default_array(Type *array_type) override
    {
        Type *index = nullptr, *element = nullptr;
        tm_.is_array_type(array_type, &index, &element);
        return tm_.make_array_const(array_type, default_element(element));
    }

private:
    Term *default_element(Type *type)
    {
        unsigned width = 0;
        if (type == tm_.get_bool_type()) {
            return tm_.make_false();
        }
        if (type == tm_.get_int_type() || type == tm_.get_real_type()) {
            return tm_.make_number(Number(0L));
        }
        if (tm_.is_bv_type(type, &width)) {
            return tm_.make_bv_number(Number(0L), width);
        }
        if (tm_.is_array_type(type)) {
            return default_array(type);
        }
        // floats and rounding modes take values of their own sorts: the
        // model store keeps an array value only when its elements are values
        unsigned e = 0, s = 0;
        if (tm_.is_fp_type(type, &e, &s)) {
            return tm_.make_fp_number(Number(0L), e, s);
        }
        if (type == tm_.get_fprounding_type()) {
            return tm_.make_round_nearest_even();
        }
        // a value of its own, apart from the equality solver's "@...!n"
        return tm_.make_constant(tm_.make_symbol(std::string("@").append(type_repr(type)).append("!default"), type));
    }

    StdTheoryManager &m_;
    TermManager &tm_;
};

} // namespace

std::unique_ptr<arr::ModelComputer> make_array_model_computer(StdTheoryManager &manager, TermManager &tm)
{
    return std::make_unique<ManagerModelComputer>(manager, tm);
}

} // namespace qsol
