// Build-time generator of the bit-vector rewrite rules of the standard
// simplifier's normaliser.
//
// Reads bv_rules.txt (lines "group|root tag|description") and writes, for each
// group, GeneratedRules<Group>.cpp: one class per rule, derived from
// TermNormalizer::norm_fun, whose apply() is straight-line matching code for
// exactly that rule, and a registration function that adds the rules in file
// order. The rule text is the only source; the classes are never committed.
//
// The description notation: rewrite(PATTERN, COND, COND, ...) >> RESULT.
// Pattern variables t.., c.. match subterms; t_0.. are later occurrences tied
// by identity(); literals 0, 1, -1 match numerals of that value (-1: all ones
// of the numeral's own width); integer parameters of indexed operators are
// bound by name. Conditions: const(x), ~const(x), identity(a, b), prec(a, b),
// pow2(x, n), negpow2(x, n) (x is -2^n, n >= 1), ~op(x, OPERATOR) (x is no
// application of that operator), fits(w, v), varvalue(x, k), comparisons (a OP b) of widths
// (size(x)), parameters and numeral values, and bindings name=EXPR (of +, - and
// the remainder %); in
// expressions '_' stands for a parenthesis. Results are built bottom-up
// through the term manager; a numeral in a result takes the width of the term
// it is combined with, or of the rewritten term when it is the whole result.
//
// Usage: gen_rules RULES_FILE OUTPUT_DIR
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct OpInfo {
    const char *test;
    const char *maker;
    int nparams;
};

const std::map<std::string, OpInfo> &ops()
{
    static const std::map<std::string, OpInfo> table = {
        {"bvneg", {"is_bv_neg_decl", "make_bv_neg", 0}},
        {"bvnot", {"is_bv_not_decl", "make_bv_not", 0}},
        {"bvadd", {"is_bv_add_decl", "make_bv_add", 0}},
        {"bvsub", {"is_bv_sub_decl", "make_bv_sub", 0}},
        {"bvmul", {"is_bv_mul_decl", "make_bv_mul", 0}},
        {"bvudiv", {"is_bv_udiv_decl", "make_bv_udiv", 0}},
        {"bvsdiv", {"is_bv_sdiv_decl", "make_bv_sdiv", 0}},
        {"bvurem", {"is_bv_urem_decl", "make_bv_urem", 0}},
        {"bvsrem", {"is_bv_srem_decl", "make_bv_srem", 0}},
        {"bvult", {"is_bv_ult_decl", "make_bv_ult", 0}},
        {"bvule", {"is_bv_ule_decl", "make_bv_ule", 0}},
        {"bvslt", {"is_bv_slt_decl", "make_bv_slt", 0}},
        {"bvsle", {"is_bv_sle_decl", "make_bv_sle", 0}},
        {"bvlshl", {"is_bv_lshl_decl", "make_bv_lshl", 0}},
        {"bvlshr", {"is_bv_lshr_decl", "make_bv_lshr", 0}},
        {"bvashr", {"is_bv_ashr_decl", "make_bv_ashr", 0}},
        {"bvand", {"is_bv_and_decl", "make_bv_and", 0}},
        {"bvor", {"is_bv_or_decl", "make_bv_or", 0}},
        {"bvxor", {"is_bv_xor_decl", "make_bv_xor", 0}},
        {"concat", {"is_bv_concat_decl", "make_bv_concat", 0}},
        {"ite", {"is_term_ite_decl", "make_term_ite", 0}},
        {"extract", {"is_bv_extract_decl", "make_bv_extract", 2}},
        {"zext", {"is_bv_zext_decl", "make_bv_zero_extend", 1}},
        {"sext", {"is_bv_sext_decl", "make_bv_sign_extend", 1}},
        {"bvrol", {"is_bv_rol_decl", "make_bv_rotate_left", 1}},
        {"bvror", {"is_bv_ror_decl", "make_bv_rotate_right", 1}},
    };
    return table;
}

const OpInfo &op_info(const std::string &op)
{
    auto it = ops().find(op);
    if (it == ops().end()) {
        throw std::runtime_error("unknown operator " + op);
    }
    return it->second;
}

// The groups in output order, with the words of their file comment.
const std::vector<std::pair<std::string, std::string>> &groups()
{
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"Arith", "negation, comparison and arithmetic operators"},
        {"Bitwise", "shift, rotation and bitwise operators"},
        {"EqualitySums", "bit-vector equalities of sums and extractions"},
        {"EqualityOther", "bit-vector equalities of products, negations and extensions"},
        {"Extract", "extraction, concatenation and extension"},
        {"IteLift", "operators lifted over if-then-else terms with numeral branches (preprocessing only)"},
    };
    return table;
}

// Checks added to rules whose soundness depends on a normal form that a term
// built with the hook switched off need not have.
const std::map<std::string, std::vector<std::string>> &extra_checks()
{
    static const std::map<std::string, std::vector<std::string>> table = {
        {"rewrite((zext(n, t) == t2), (t2 == -1), (t2 > 0)) >> false",
         {"if (n == 0) {", "    return false;", "}"}},
        {"rewrite((t2 == zext(n, t)), (t2 == -1), (t2 > 0)) >> false",
         {"if (n == 0) {", "    return false;", "}"}},
    };
    return table;
}

// ---- parsing ------------------------------------------------------------------

// A pattern or result: a leaf token (variable, numeral, true/false) or an
// operator ("==", "&", "not", or an operator name) with arguments.
struct Node {
    std::string text;
    std::vector<Node> args;
    bool leaf = true;
};

std::string strip(const std::string &s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) {
        ++b;
    }
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) {
        --e;
    }
    return s.substr(b, e - b);
}

bool starts_with(const std::string &s, const std::string &p) { return s.compare(0, p.size(), p) == 0; }

// Splits at separators outside parentheses; every part is stripped.
std::vector<std::string> split_top(const std::string &text, char sep = ',')
{
    std::vector<std::string> parts;
    int depth = 0;
    std::string cur;
    for (char ch : text) {
        if (ch == '(') {
            ++depth;
        } else if (ch == ')') {
            --depth;
        }
        if (ch == sep && depth == 0) {
            parts.push_back(strip(cur));
            cur.clear();
        } else {
            cur += ch;
        }
    }
    parts.push_back(strip(cur));
    return parts;
}

Node make_op(const std::string &op, std::vector<Node> args)
{
    Node n;
    n.text = op;
    n.args = std::move(args);
    n.leaf = false;
    return n;
}

Node parse_term(const std::string &raw)
{
    std::string s = strip(raw);
    if (starts_with(s, "~(")) {
        return make_op("not", {parse_term(s.substr(2, s.size() - 3))});
    }
    if (starts_with(s, "(")) {
        std::string inner = s.substr(1, s.size() - 2);
        int depth = 0;
        for (size_t i = 0; i < inner.size(); ++i) {
            depth += inner[i] == '(';
            depth -= inner[i] == ')';
            if (depth == 0 && inner.compare(i, 4, " == ") == 0) {
                return make_op("==", {parse_term(inner.substr(0, i)), parse_term(inner.substr(i + 4))});
            }
            if (depth == 0 && inner.compare(i, 3, " & ") == 0) {
                return make_op("&", {parse_term(inner.substr(0, i)), parse_term(inner.substr(i + 3))});
            }
        }
        throw std::runtime_error("cannot read " + s);
    }
    static const std::regex app(R"(^([a-z]+)\((.*)\)$)");
    std::smatch m;
    if (std::regex_match(s, m, app)) {
        std::vector<Node> args;
        for (const std::string &a : split_top(m[2].str())) {
            args.push_back(parse_term(a));
        }
        return make_op(m[1].str(), std::move(args));
    }
    Node leaf;
    leaf.text = s;
    return leaf;
}

struct Rule {
    Node pattern;
    std::vector<std::string> conds;
    Node result;
};

Rule parse_rule(const std::string &desc)
{
    if (!starts_with(desc, "rewrite(")) {
        throw std::runtime_error("a rule starts with rewrite(: " + desc);
    }
    size_t pos = desc.rfind(") >> ");
    if (pos == std::string::npos) {
        throw std::runtime_error("a rule has a result: " + desc);
    }
    std::string inner = desc.substr(8, pos - 8);
    std::vector<std::string> parts = split_top(inner);
    Rule r;
    r.pattern = parse_term(parts[0]);
    r.conds.assign(parts.begin() + 1, parts.end());
    r.result = parse_term(desc.substr(pos + 5));
    return r;
}

std::string mangle(const Node &t)
{
    if (t.leaf) {
        if (t.text == "-1") {
            return "ALL1";
        }
        if (t.text == "true") {
            return "TRUE";
        }
        if (t.text == "false") {
            return "FALSE";
        }
        return t.text;
    }
    if (t.text == "==") {
        return "_" + mangle(t.args[0]) + "_EQ_" + mangle(t.args[1]) + "_";
    }
    if (t.text == "&") {
        return "_" + mangle(t.args[0]) + "_AND_" + mangle(t.args[1]) + "_";
    }
    if (t.text == "not") {
        return "NOT_" + mangle(t.args[0]) + "_";
    }
    std::string out = t.text + "_";
    for (const Node &a : t.args) {
        out += mangle(a) + "_";
    }
    return out;
}

std::string class_name(const std::string &desc)
{
    Rule r = parse_rule(desc);
    static const std::regex identity(R"(^identity\((\w+), (\w+)\)$)");
    std::string cs;
    for (size_t i = 0; i < r.conds.size(); ++i) {
        std::smatch m;
        if (i > 0) {
            cs += "_";
        }
        if (std::regex_match(r.conds[i], m, identity)) {
            cs += m[1].str() + "_ID_" + m[2].str();
        }
    }
    return "GeneratedRewriteRule_" + mangle(r.pattern) + "_WITH_" + cs + "_TO_" + mangle(r.result);
}

bool is_int_literal(const std::string &s)
{
    static const std::regex lit(R"(^-?\d+$)");
    return std::regex_match(s, lit);
}

bool is_fresh_int(const std::string &s)
{
    static const std::regex fresh(R"(^n_\d+$)");
    return std::regex_match(s, fresh);
}

std::string format(const char *fmt, const std::vector<std::string> &args)
{
    std::string out;
    size_t k = 0;
    for (const char *p = fmt; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += args.at(k++);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// ---- code generation ----------------------------------------------------------

class Gen {
public:
    Gen(std::string desc, std::string tag) : desc_(std::move(desc)), tag_(std::move(tag)) {}

    // Returns the class name and the class text.
    std::pair<std::string, std::string> generate(const std::vector<std::string> &checks);

private:
    void emit(const std::string &line) { lines_.push_back("        " + line); }
    void emit_fail_unless(const std::string &test)
    {
        emit("if (" + test + ") {");
        emit("    return false;");
        emit("}");
    }
    [[noreturn]] void fail(const std::string &what) const
    {
        throw std::runtime_error(desc_ + ": " + what);
    }

    void match(const Node &node, const std::string &var, bool root);
    std::string width_of(const std::string &name);
    std::string value_of(const std::string &name);
    std::string expr(const std::string &text);
    std::string arith(std::string s);
    static long matching(const std::string &s, size_t i);
    void condition(const std::string &c);
    bool is_numeral_node(const Node &node) const;
    std::string int_arg(const Node &node) const;
    std::string fresh() { return std::string("r").append(std::to_string(++counter_)); }
    std::string numeral(const Node &node, const std::string &width);
    std::string build(const Node &node, const std::string &ctx);
    std::vector<std::string> build_args(const std::vector<Node> &args, const std::string &ctx);

    std::string desc_;
    std::string tag_;
    std::vector<std::string> lines_;
    std::set<std::string> terms_;  // names bound to terms
    std::set<std::string> ints_;   // names bound to unsigned integers
    std::set<std::string> values_; // numeral values already read (v_x)
    std::set<std::string> widths_; // widths already read (w_x)
    int counter_ = 0;
};

void Gen::match(const Node &node, const std::string &var, bool root)
{
    if (node.leaf) {
        if (is_int_literal(node.text)) {
            emit_fail_unless("!rule_has_value(tm, " + var + ", " + node.text + ")");
            return;
        }
        if (terms_.count(node.text)) {
            fail("variable bound twice: " + node.text);
        }
        emit("[[maybe_unused]] Term *" + node.text + " = " + var + ";");
        terms_.insert(node.text);
        return;
    }
    std::vector<Node> term_args;
    if (node.text == "==") {
        if (!root) {
            fail("an equality only at the root");
        }
        term_args = node.args;
    } else {
        const OpInfo &info = op_info(node.text);
        term_args.assign(node.args.begin() + info.nparams, node.args.end());
        if (info.nparams) {
            std::string outs;
            for (int i = 0; i < info.nparams; ++i) {
                const std::string &p = node.args[i].text;
                emit("unsigned " + p + " = 0;");
                ints_.insert(p);
                outs += (i ? ", &" : "&") + p;
            }
            std::string extra = info.nparams == 1 ? ", nullptr" : "";
            emit_fail_unless(std::string("!tm.") + info.test + "(" + var + "->decl, " + outs + extra + ")");
        } else if (!root) {
            emit_fail_unless(std::string("!tm.") + info.test + "(" + var + "->decl)");
        }
    }
    for (size_t i = 0; i < term_args.size(); ++i) {
        std::string child = var + "_" + std::to_string(i);
        emit("Term *" + child + " = " + var + "->args[" + std::to_string(i) + "];");
        match(term_args[i], child, false);
    }
}

std::string Gen::width_of(const std::string &name)
{
    if (!widths_.count(name)) {
        emit("unsigned w_" + name + " = rule_width(tm, " + name + ");");
        emit_fail_unless("w_" + name + " == 0");
        widths_.insert(name);
    }
    return "Number(static_cast<long>(w_" + name + "))";
}

std::string Gen::value_of(const std::string &name)
{
    if (!values_.count(name)) {
        emit("Number v_" + name + ";");
        emit_fail_unless("!termsimpl::is_numeral(tm, " + name + ", &v_" + name + ")");
        values_.insert(name);
    }
    return "v_" + name;
}

// Turns '_' parentheses into real ones, keeping '_' inside names.
std::string Gen::expr(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        char prev = i ? text[i - 1] : '\0';
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        bool inside_name = std::isalnum(static_cast<unsigned char>(prev)) &&
                           std::isalnum(static_cast<unsigned char>(next));
        if (ch != '_' || inside_name) {
            out += ch;
            continue;
        }
        bool opens = prev == '\0' || prev == '=' || prev == '(' || prev == ' ' || prev == ',' ||
                     (!out.empty() && out.back() == '(' && prev == '_');
        out += opens ? '(' : ')';
    }
    return arith(strip(out));
}

long Gen::matching(const std::string &s, size_t i)
{
    int depth = 0;
    for (size_t j = i; j < s.size(); ++j) {
        depth += s[j] == '(';
        depth -= s[j] == ')';
        if (depth == 0) {
            return static_cast<long>(j);
        }
    }
    return -1;
}

std::string Gen::arith(std::string s)
{
    s = strip(s);
    while (starts_with(s, "(") && matching(s, 0) == static_cast<long>(s.size()) - 1) {
        s = strip(s.substr(1, s.size() - 2));
    }
    int depth = 0;
    for (size_t k = s.size(); k-- > 0;) {
        char ch = s[k];
        depth += ch == ')';
        depth -= ch == '(';
        if (depth == 0 && (ch == '+' || ch == '-') && k > 0 && s[k - 1] == ' ') {
            std::string fn = ch == '+' ? "rule_add" : "rule_sub";
            std::string lhs = arith(s.substr(0, k));
            std::string rhs = arith(s.substr(k + 1));
            return fn + "(" + lhs + ", " + rhs + ")";
        }
    }
    depth = 0;
    for (size_t k = s.size(); k-- > 0;) {
        char ch = s[k];
        depth += ch == ')';
        depth -= ch == '(';
        if (depth == 0 && ch == '%' && k > 0 && s[k - 1] == ' ') {
            return "rule_mod(" + arith(s.substr(0, k)) + ", " + arith(s.substr(k + 1)) + ")";
        }
    }
    static const std::regex size_of(R"(^size\((\w+)\)$)");
    std::smatch m;
    if (std::regex_match(s, m, size_of)) {
        return width_of(m[1].str());
    }
    if (is_int_literal(s)) {
        return "Number(" + s + "L)";
    }
    if (ints_.count(s)) {
        return "Number(static_cast<long>(" + s + "))";
    }
    if (terms_.count(s)) {
        return value_of(s);
    }
    fail("unknown operand " + s);
}

void Gen::condition(const std::string &c)
{
    if (c.empty()) {
        return;
    }
    static const std::regex konst(R"(^(~?)const\((\w+)\)$)");
    static const std::regex identity(R"(^identity\((\w+), (\w+)\)$)");
    static const std::regex prec(R"(^prec\((\w+), (\w+)\)$)");
    static const std::regex pow2(R"(^pow2\((\w+), (\w+)\)$)");
    static const std::regex negpow2(R"(^negpow2\((\w+), (\w+)\)$)");
    static const std::regex notop(R"(^~op\((\w+), (\w+)\)$)");
    static const std::regex varvalue(R"(^varvalue\((\w+), (\d+)\)$)");
    static const std::regex fits(R"(^fits\((.*)\)$)");
    static const std::regex binding(R"(^(\w+)=(.*)$)");
    static const std::regex compare(R"(^\((.*) (==|<=|<|>=|>) (.*)\)$)");
    std::smatch m;
    if (std::regex_match(c, m, konst)) {
        emit_fail_unless((m[1].str().empty() ? "!" : "") + std::string("termsimpl::is_numeral(tm, ") +
                         m[2].str() + ")");
        return;
    }
    if (std::regex_match(c, m, identity)) {
        emit_fail_unless(m[1].str() + " != " + m[2].str());
        return;
    }
    if (std::regex_match(c, m, prec)) {
        emit_fail_unless("!(" + m[1].str() + "->id < " + m[2].str() + "->id)");
        return;
    }
    if (std::regex_match(c, m, pow2)) {
        emit("unsigned " + m[2].str() + " = 0;");
        emit_fail_unless("!rule_pow2(tm, " + m[1].str() + ", " + m[2].str() + ")");
        ints_.insert(m[2].str());
        return;
    }
    if (std::regex_match(c, m, notop)) {
        auto it = ops().find(m[2].str());
        if (it == ops().end()) {
            fail("unknown operator " + m[2].str());
        }
        emit_fail_unless(std::string("tm.") + it->second.test + "(" + m[1].str() + "->decl)");
        return;
    }
    if (std::regex_match(c, m, negpow2)) {
        emit("unsigned " + m[2].str() + " = 0;");
        emit_fail_unless("!rule_negpow2(tm, " + m[1].str() + ", " + m[2].str() + ")");
        ints_.insert(m[2].str());
        return;
    }
    if (std::regex_match(c, m, varvalue)) {
        emit_fail_unless("!rule_has_value(tm, " + m[1].str() + ", " + m[2].str() + ")");
        return;
    }
    if (std::regex_match(c, m, fits)) {
        std::vector<std::string> wv = split_top(m[1].str());
        if (wv.size() != 2) {
            fail("fits takes two operands");
        }
        std::string we = expr(wv[0]);
        std::string ve = expr(wv[1]);
        emit_fail_unless("!rule_fits(" + we + ", " + ve + ")");
        return;
    }
    if (std::regex_match(c, m, binding)) {
        std::string name = m[1].str();
        std::string ex = expr(m[2].str());
        emit("unsigned " + name + " = 0;");
        emit_fail_unless("!rule_to_unsigned(" + ex + ", " + name + ")");
        ints_.insert(name);
        return;
    }
    if (std::regex_match(c, m, compare)) {
        std::string a = m[1].str();
        std::string op = m[2].str();
        std::string b = m[3].str();
        if (a == b && is_int_literal(a)) {
            return; // a pattern literal, tested while matching
        }
        if (op == "==" && b == "-1") {
            emit_fail_unless("!rule_has_value(tm, " + a + ", -1)");
            return;
        }
        std::string ae = expr(a);
        std::string be = expr(b);
        emit_fail_unless("!(rule_compare(" + ae + ", " + be + ") " + op + " 0)");
        return;
    }
    fail("unknown condition " + c);
}

bool Gen::is_numeral_node(const Node &node) const
{
    return node.leaf && (is_int_literal(node.text) || ints_.count(node.text) || is_fresh_int(node.text));
}

std::string Gen::int_arg(const Node &node) const
{
    if (is_int_literal(node.text)) {
        return node.text + "u";
    }
    if (ints_.count(node.text)) {
        return node.text;
    }
    if (is_fresh_int(node.text)) {
        return "0u";
    }
    fail("not an integer: " + node.text);
}

std::string Gen::numeral(const Node &node, const std::string &width)
{
    std::string value = is_int_literal(node.text) ? "Number(" + node.text + "L)"
                                                  : "Number(static_cast<long>(" + int_arg(node) + "))";
    std::string v = fresh();
    emit("Term *" + v + " = rule_numeral(tm, " + value + ", " + width + ");");
    return v;
}

std::string Gen::build(const Node &node, const std::string &ctx)
{
    if (node.leaf) {
        if (node.text == "true") {
            return "tm.make_true()";
        }
        if (node.text == "false") {
            return "tm.make_false()";
        }
        if (is_numeral_node(node)) {
            return numeral(node, ctx);
        }
        if (!terms_.count(node.text)) {
            fail("unbound variable in the result: " + node.text);
        }
        return node.text;
    }
    if (node.text == "not") {
        std::string inner = build(node.args[0], ctx);
        std::string v = fresh();
        emit("Term *" + v + " = tm.make_not(" + inner + ");");
        return v;
    }
    if (node.text == "ite") {
        std::string cond = build(node.args[0], ctx);
        std::vector<std::string> br = build_args({node.args[1], node.args[2]}, ctx);
        std::string v = fresh();
        emit("Term *" + v + " = tm.make_term_ite(" + cond + ", " + br[0] + ", " + br[1] + ");");
        return v;
    }
    if (node.text == "&") {
        // The second conjunct first, as the rule reads its operand low to high.
        std::string b = build(node.args[1], ctx);
        std::string a = build(node.args[0], ctx);
        std::string v = fresh();
        emit("Term *" + v + " = tm.make_and(" + a + ", " + b + ");");
        return v;
    }
    if (node.text == "==") {
        std::vector<std::string> ab = build_args(node.args, ctx);
        std::string v = fresh();
        emit("Term *" + v + " = tm.make_equal(" + ab[0] + ", " + ab[1] + ");");
        return v;
    }
    const OpInfo &info = op_info(node.text);
    std::vector<std::string> all;
    for (int i = 0; i < info.nparams; ++i) {
        all.push_back(int_arg(node.args[i]));
    }
    std::vector<Node> rest(node.args.begin() + info.nparams, node.args.end());
    for (std::string &t : build_args(rest, ctx)) {
        all.push_back(t);
    }
    std::string joined;
    for (size_t i = 0; i < all.size(); ++i) {
        joined += (i ? ", " : "") + all[i];
    }
    std::string v = fresh();
    emit("Term *" + v + " = tm." + info.maker + "(" + joined + ");");
    return v;
}

// Numerals among the arguments take the width of the first sibling that is a
// real term, or the context's.
std::vector<std::string> Gen::build_args(const std::vector<Node> &args, const std::string &ctx)
{
    std::vector<std::optional<std::string>> built(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        if (!is_numeral_node(args[i])) {
            built[i] = build(args[i], ctx);
        }
    }
    std::string width = ctx;
    for (const auto &b : built) {
        if (b && !starts_with(*b, "tm.make_")) {
            width = "rule_width(tm, " + *b + ")";
            break;
        }
    }
    std::vector<std::string> out;
    for (size_t i = 0; i < args.size(); ++i) {
        out.push_back(built[i] ? *built[i] : numeral(args[i], width));
    }
    return out;
}

std::pair<std::string, std::string> Gen::generate(const std::vector<std::string> &checks)
{
    Rule rule = parse_rule(desc_);
    match(rule.pattern, "term", true);
    for (const std::string &c : rule.conds) {
        condition(c);
    }
    for (const std::string &check : checks) {
        emit(check);
    }
    std::string r = build(rule.result, "rule_width(tm, term)");
    emit("out = " + r + ";");
    emit("return true;");
    std::string name = class_name(desc_);
    std::string body;
    for (size_t i = 0; i < lines_.size(); ++i) {
        body += (i ? "\n" : "") + lines_[i];
    }
    std::string text = format("class %s : public TermNormalizer::norm_fun {\n"
                              "public:\n"
                              "    SymbolTag tag() const override { return %s; }\n"
                              "    std::string name() const override { return \"%s\"; }\n"
                              "    unsigned type_class() const override { return 2; }\n"
                              "    bool apply([[maybe_unused]] TermManager &tm, Term *term, Term *&out) override\n"
                              "    {\n"
                              "%s\n"
                              "    }\n"
                              "};\n",
                              {name, tag_, desc_, body});
    return {name, text};
}

struct Row {
    std::string group;
    std::string tag;
    std::string desc;
};

std::vector<Row> read_rows(const std::string &path)
{
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        size_t a = line.find('|');
        size_t b = a == std::string::npos ? a : line.find('|', a + 1);
        if (b == std::string::npos) {
            throw std::runtime_error("a rule line is group|tag|description: " + line);
        }
        rows.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return rows;
}

std::string lower(std::string s)
{
    for (char &c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// Writes the file only when its text changes, so an unchanged rule list does
// not recompile the library.
void write_if_changed(const std::string &path, const std::string &text)
{
    std::ifstream old(path, std::ios::binary);
    if (old) {
        std::ostringstream ss;
        ss << old.rdbuf();
        if (ss.str() == text) {
            return;
        }
    }
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            throw std::runtime_error("cannot write " + tmp);
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        throw std::runtime_error("cannot rename " + tmp + " to " + path);
    }
}

void generate_all(const std::string &rules_path, const std::string &out_dir)
{
    std::vector<Row> rows = read_rows(rules_path);
    std::set<std::string> names;
    for (const auto &[group, words] : groups()) {
        std::string classes;
        std::string regs;
        for (const Row &row : rows) {
            if (row.group != group) {
                continue;
            }
            auto checks = extra_checks().find(row.desc);
            auto [name, code] = Gen(row.desc, row.tag)
                                    .generate(checks == extra_checks().end() ? std::vector<std::string>{}
                                                                             : checks->second);
            if (!names.insert(name).second) {
                throw std::runtime_error("two rules make the class " + name);
            }
            classes += (classes.empty() ? "" : "\n") + code;
            regs.append(regs.empty() ? "" : "\n").append("    norm.add_norm_fun(new ").append(name).append(");");
        }
        std::string text = format("// Generated at build time from smt/tools/bv_rules.txt; do not edit.\n"
                                  "// The rewrite rules on %s,\n"
                                  "// one class per rule, registered in the order in which they are tried.\n"
                                  "#include \"smt/preprocess/GeneratedRuleSupport.h\"\n"
                                  "\n"
                                  "namespace qsol {\n"
                                  "\n"
                                  "%s\n"
                                  "void register_generated_rules_%s(TermNormalizer &norm)\n"
                                  "{\n"
                                  "%s\n"
                                  "}\n"
                                  "\n"
                                  "} // namespace qsol\n",
                                  {words, classes, lower(group), regs});
        write_if_changed(out_dir + "/GeneratedRules" + group + ".cpp", text);
    }
    size_t known = 0;
    for (const Row &row : rows) {
        bool found = false;
        for (const auto &g : groups()) {
            found = found || g.first == row.group;
        }
        known += found;
    }
    if (known != rows.size()) {
        throw std::runtime_error("a rule names an unknown group");
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: gen_rules RULES_FILE OUTPUT_DIR\n";
        return 2;
    }
    try {
        generate_all(argv[1], argv[2]);
    } catch (const std::exception &e) {
        std::cerr << "gen_rules: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
