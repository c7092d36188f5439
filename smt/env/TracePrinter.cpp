// SMT-LIB 2 texts of sorts, symbols and terms for the API tracers.
#include "smt/env/TracePrinter.h"

#include <cctype>
#include <vector>

namespace qsol {

// Builds script text for sorts, symbols and terms straight from the term manager's structures.
// Uninterpreted sorts get generated names on declaration, and those names are kept in the printer,
// so one printer should serve a whole script and declare a sort before printing anything that
// mentions it. Terms are printed by asking for each node's symbol and binding repeated compound
// subterms with let. An interpreted symbol without a known spelling ends printing with an
// exception.
TracePrinter::error::~error() = default;

// A name is simple if it is not empty, doesn't start with a digit and has only letters, digits and
// the listed signs. Anything else is put between bars, with bars and backslashes dropped since a
// quoted symbol can't contain them: "a b" becomes |a b|, and an empty name becomes ||.
std::string TracePrinter::symbol_text(const std::string &name)
{
    static const std::string extra = "~!@$%^&*_-+=<>.?/";
    // The cast is needed because the character tests are undefined for negative char values, which
    // bytes above 127 can be.
    bool simple = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (char ch : name) {
        simple = simple && (std::isalnum(static_cast<unsigned char>(ch)) || extra.find(ch) != std::string::npos);
    }
    if (simple) {
        return name;
    }
    std::string quoted = "|";
    for (char ch : name) {
        if (ch != '|' && ch != '\\') {
            quoted += ch;
        }
    }
    return quoted + "|";
}

bool TracePrinter::is_builtin_sort(Type *type)
{
    return type == tm_.get_bool_type() || type == tm_.get_int_type() || type == tm_.get_real_type() ||
           type == tm_.get_fprounding_type() || tm_.is_bv_type(type) || tm_.is_fp_type(type) ||
           tm_.is_array_type(type);
}

std::string TracePrinter::sort_text(Type *type)
{
    unsigned w = 0, e = 0, s = 0;
    Type *index = nullptr, *element = nullptr;
    if (type == tm_.get_bool_type()) {
        return "Bool";
    }
    if (type == tm_.get_int_type()) {
        return "Int";
    }
    if (type == tm_.get_real_type()) {
        return "Real";
    }
    if (type == tm_.get_fprounding_type()) {
        return "RoundingMode";
    }
    if (tm_.is_bv_type(type, &w)) {
        return "(_ BitVec " + std::to_string(w) + ")";
    }
    if (tm_.is_fp_type(type, &e, &s)) {
        // The standard counts the hidden bit in the significand width while the type's own width
        // doesn't, hence the added 1: widths 8 and 23 print as "(_ FloatingPoint 8 24)".
        return "(_ FloatingPoint " + std::to_string(e) + " " + std::to_string(s + 1) + ")";
    }
    if (tm_.is_array_type(type, &index, &element)) {
        return "(Array " + sort_text(index) + " " + sort_text(element) + ")";
    }
    // A sort that was never declared through this printer falls back to its own name, so text
    // written before and after declare_sort would differ.
    auto it = sort_names_.find(type);
    if (it != sort_names_.end()) {
        return it->second;
    }
    return symbol_text(type->get_name());
}

// Numbers are handed out in order of declaration, U0, then U1, and a repeated call neither writes
// nor uses one up.
void TracePrinter::declare_sort(std::ostream &out, Type *type)
{
    if (is_builtin_sort(type) || sort_names_.contains(type)) {
        return;
    }
    std::string name(1, 'U');
    name += std::to_string(sort_counter_++);
    sort_names_[type] = name;
    out << "(declare-sort " << name << " 0)\n";
}

// Declares no sorts itself; those of the arguments and the result must have been declared before.
// A function f from Int and Bool to Real gives "(declare-fun f (Int Bool) Real)", and a constant
// gets an empty argument list.
void TracePrinter::declare_fun(std::ostream &out, Decl *d)
{
    if (tm_.is_internal_decl(d)) {
        return;
    }
    TypeList args;
    Type *result = nullptr;
    out << "(declare-fun " << symbol_text(d->name) << " (";
    if (d->arity > 0 && tm_.is_function_type(d->type, &args, &result)) {
        for (std::size_t i = 0; i < args.size(); ++i) {
            out << (i ? " " : "") << sort_text(args[i]);
        }
        out << ") " << sort_text(result) << ")\n";
    } else {
        out << ") " << sort_text(decl_result_type(d)) << ")\n";
    }
}

namespace {

// Script numerals have no sign, so the minus is taken off first and put back as an application
// around the rest. As a real, -3/4 becomes "(- (/ 3.0 4.0))" and 5 becomes "5.0"; the integer -5
// becomes "(- 5)".
std::string numeral_text(const Number &v, bool real)
{
    std::string text = v.to_str();
    bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        text.erase(0, 1);
    }
    auto slash = text.find('/');
    if (slash != std::string::npos) {
        text = "(/ " + text.substr(0, slash) + ".0 " + text.substr(slash + 1) + ".0)";
    } else if (real) {
        text += ".0";
    }
    return negative ? "(- " + text + ")" : text;
}

} // namespace

// Tests run from specific to general: numbers and symbols with numeric parameters need values read
// from the declaration, so they are handled before the switch, which knows fixed names only.
std::string TracePrinter::decl_symbol(Term *t)
{
    Decl *d = t->decl;
    Number v;
    unsigned w = 0, a = 0, b = 0;
    if (tm_.term_is_number(d, &v)) {
        if (tm_.is_bv_type(t->get_type(), &w)) {
            // Bit-vector numerals are unsigned, so a negative value is moved up by two to the
            // width: -1 at width 8 becomes 255 and prints as "(_ bv255 8)".
            if (v.sign() < 0) {
                v += Number::power_of_two(w);
            }
            return "(_ bv" + v.to_str() + " " + std::to_string(w) + ")";
        }
        return numeral_text(v, t->get_type() == tm_.get_real_type());
    }
    if (!tm_.is_internal_decl(d)) {
        return symbol_text(d->name);
    }
    if (tm_.is_bv_extract_decl(d, &a, &b)) {
        return "(_ extract " + std::to_string(a) + " " + std::to_string(b) + ")";
    }
    static const std::pair<SymbolTag, const char *> amount_ops[] = {
        {BV_ROL, "rotate_left"}, {BV_ROR, "rotate_right"}, {BV_ZEXT, "zero_extend"}, {BV_SEXT, "sign_extend"}};
    for (auto &[tag, name] : amount_ops) {
        if (tm_.is_bv_amount_decl(tag, d, &a, &w)) {
            return std::string("(_ ") + name + " " + std::to_string(a) + ")";
        }
    }
    if (tm_.is_int_to_bv_decl(d, &w)) {
        return "(_ int2bv " + std::to_string(w) + ")";
    }
    switch (tm_.get_decl_tag(d)) {
    case TRUE: return "true";
    case FALSE: return "false";
    case AND: return "and";
    case OR: return "or";
    case NOT: return "not";
    case IFF:
    case EQ: return "=";
    case PLUS: return "+";
    case TIMES: return "*";
    case FLOOR: return "to_int";
    case LEQ: return "<=";
    case ITE: return "ite";
    case BV_CONCAT: return "concat";
    case BV_NOT: return "bvnot";
    case BV_AND: return "bvand";
    case BV_OR: return "bvor";
    case BV_XOR: return "bvxor";
    case BV_ULT: return "bvult";
    case BV_SLT: return "bvslt";
    case BV_ULE: return "bvule";
    case BV_SLE: return "bvsle";
    case BV_COMP: return "bvcomp";
    case BV_NEG: return "bvneg";
    case BV_ADD: return "bvadd";
    case BV_SUB: return "bvsub";
    case BV_MUL: return "bvmul";
    case BV_UDIV: return "bvudiv";
    case BV_SDIV: return "bvsdiv";
    case BV_UREM: return "bvurem";
    case BV_SREM: return "bvsrem";
    case BV_LSHL: return "bvshl";
    case BV_LSHR: return "bvlshr";
    case BV_ASHR: return "bvashr";
    case ARRAY_READ: return "select";
    case ARRAY_WRITE: return "store";
    case INT_FROM_UBV: return "bv2nat";
    default: break;
    }
    // By the time this is thrown, print_assertion has already written its opening, so the stream
    // may be left with an incomplete command.
    throw error(std::string("can't print interpreted symbol ") + d->name);
}

// Works in two passes: the first counts how often each subterm is used, the second prints, with
// one let for each compound subterm used more than once. If g(a) has id 4, f(g(a), g(a)) comes out
// as "(let ((.l4 (g a))) (f .l4 .l4))". Without the bindings, text for heavily shared terms could
// grow exponentially.
void TracePrinter::print_term(std::ostream &out, Term *root)
{
    // Shared compound subterms are bound by let, innermost first by id.
    HashMap<Term *, unsigned, TermIdHash> uses;
    std::vector<Term *> stack{root}, order;
    while (!stack.empty()) {
        Term *t = stack.back();
        stack.pop_back();
        // Every use is counted, but arguments are pushed on the first visit alone, so the count is
        // the number of argument positions and not the number of paths.
        if (uses[t]++ > 0) {
            continue;
        }
        order.push_back(t);
        for (Term *a : *t) {
            stack.push_back(a);
        }
    }
    std::vector<Term *> shared;
    for (Term *t : order) {
        // Leaves are left out because a let would be longer than the symbol itself, and the root
        // because nothing encloses it.
        if (t != root && t->get_arity() > 0 && uses[t] > 1) {
            shared.push_back(t);
        }
    }
    // Each binding may refer only to those before it, which relies on arguments having lower ids
    // than the terms built from them.
    std::sort(shared.begin(), shared.end(), [](Term *a, Term *b) { return a->id < b->id; });
    TermSet bound;
    auto body = [&](Term *t) {
        std::vector<std::pair<Term *, bool>> work{{t, false}};
        std::string text;
        while (!work.empty()) {
            auto [u, closing] = work.back();
            work.pop_back();
            if (closing) {
                text += ")";
                continue;
            }
            if (u != t && bound.contains(u)) {
                text += " .l";
                text += std::to_string(u->id);
                continue;
            }
            if (u->get_arity() == 0) {
                if (u != t) {
                    text += ' ';
                }
                text += decl_symbol(u);
                continue;
            }
            text += u == t ? "(" : " (";
            text += decl_symbol(u);
            // The closing entry goes below the arguments on the stack, so its bracket is written
            // after all of them; pushing arguments from last to first makes them print from first
            // to last.
            work.push_back({u, true});
            for (unsigned i = u->get_arity(); i-- > 0;) {
                work.push_back({u->get_arg(i), false});
            }
        }
        return text;
    };
    for (Term *s : shared) {
        out << "(let ((.l" << s->id << " " << body(s) << ")) ";
        // Marked as bound only after its own text is written; from here on, later bindings and the
        // root use the name instead of the full text.
        bound.insert(s);
    }
    out << body(root);
    // Each let opened above is still waiting for its closing bracket, one for each shared term.
    for (std::size_t i = 0; i < shared.size(); ++i) {
        out << ")";
    }
}

void TracePrinter::print_assertion(std::ostream &out, Term *t, const std::string &annotation)
{
    out << (annotation.empty() ? "(assert " : "(assert (! ");
    print_term(out, t);
    if (!annotation.empty()) {
        out << " " << annotation << ")";
    }
    out << ")\n";
}

} // namespace qsol
