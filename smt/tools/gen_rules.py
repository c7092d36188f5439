#!/usr/bin/env python3
"""Generates the C++ classes of the bit-vector rewrite rules listed in
bv_rules.txt (group|root tag|description), one class per rule, into
smt/preprocess/GeneratedRules<Group>.cpp.

The description notation: a pattern over bit-vector operators, conditions,
and a result:  rewrite(PATTERN, COND, COND, ...) >> RESULT.
Pattern variables t.., c.. match subterms; t_0.. are later occurrences tied
by identity(); literals 0, 1, -1 match numerals of that value (-1: all ones of
the numeral's own width); integer parameters of indexed operators are bound by
name.  Conditions: const(x), ~const(x), identity(a, b), prec(a, b),
pow2(x, n), fits(w, v), varvalue(x, k), comparisons (a OP b) of widths
(size(x)), parameters and numeral values, and bindings name=EXPR; in
expressions '_' stands for a parenthesis.  Results are built bottom-up through
the term manager; a numeral in a result takes the width of the term it is
combined with, or of the rewritten term when it is the whole result.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'preprocess')

OPS = {  # operator -> (decl test, maker, number of integer parameters)
    'bvneg': ('is_bv_neg_decl', 'make_bv_neg', 0), 'bvnot': ('is_bv_not_decl', 'make_bv_not', 0),
    'bvadd': ('is_bv_add_decl', 'make_bv_add', 0), 'bvsub': ('is_bv_sub_decl', 'make_bv_sub', 0),
    'bvmul': ('is_bv_mul_decl', 'make_bv_mul', 0), 'bvudiv': ('is_bv_udiv_decl', 'make_bv_udiv', 0),
    'bvsdiv': ('is_bv_sdiv_decl', 'make_bv_sdiv', 0), 'bvurem': ('is_bv_urem_decl', 'make_bv_urem', 0),
    'bvsrem': ('is_bv_srem_decl', 'make_bv_srem', 0), 'bvult': ('is_bv_ult_decl', 'make_bv_ult', 0),
    'bvule': ('is_bv_ule_decl', 'make_bv_ule', 0), 'bvslt': ('is_bv_slt_decl', 'make_bv_slt', 0),
    'bvsle': ('is_bv_sle_decl', 'make_bv_sle', 0), 'bvlshl': ('is_bv_lshl_decl', 'make_bv_lshl', 0),
    'bvlshr': ('is_bv_lshr_decl', 'make_bv_lshr', 0), 'bvashr': ('is_bv_ashr_decl', 'make_bv_ashr', 0),
    'bvand': ('is_bv_and_decl', 'make_bv_and', 0), 'bvor': ('is_bv_or_decl', 'make_bv_or', 0),
    'bvxor': ('is_bv_xor_decl', 'make_bv_xor', 0), 'concat': ('is_bv_concat_decl', 'make_bv_concat', 0),
    'extract': ('is_bv_extract_decl', 'make_bv_extract', 2), 'zext': ('is_bv_zext_decl', 'make_bv_zero_extend', 1),
    'sext': ('is_bv_sext_decl', 'make_bv_sign_extend', 1), 'bvrol': ('is_bv_rol_decl', 'make_bv_rotate_left', 1),
    'bvror': ('is_bv_ror_decl', 'make_bv_rotate_right', 1),
}


# ---- parsing -----------------------------------------------------------------

def split_top(text, sep=','):
    parts, depth, cur = [], 0, ''
    for ch in text:
        if ch == '(':
            depth += 1
        elif ch == ')':
            depth -= 1
        if ch == sep and depth == 0:
            parts.append(cur.strip())
            cur = ''
        else:
            cur += ch
    parts.append(cur.strip())
    return parts


def parse_term(s):
    s = s.strip()
    if s.startswith('~('):
        return ('not', [parse_term(s[2:-1])])
    if s.startswith('('):
        inner = s[1:-1]
        depth = 0
        for i, ch in enumerate(inner):
            depth += ch == '('
            depth -= ch == ')'
            if depth == 0 and inner[i:i + 4] == ' == ':
                return ('==', [parse_term(inner[:i]), parse_term(inner[i + 4:])])
            if depth == 0 and inner[i:i + 3] == ' & ':
                return ('&', [parse_term(inner[:i]), parse_term(inner[i + 3:])])
        raise ValueError(s)
    m = re.match(r'^([a-z]+)\((.*)\)$', s)
    if m:
        return (m.group(1), [parse_term(a) for a in split_top(m.group(2))])
    return s


def parse_rule(desc):
    assert desc.startswith('rewrite(')
    pos = desc.rindex(') >> ')
    inner, result = desc[len('rewrite('):pos], desc[pos + 5:]
    parts = split_top(inner)
    return parse_term(parts[0]), parts[1:], parse_term(result)


def mangle(t):
    if isinstance(t, str):
        return {'-1': 'ALL1', 'true': 'TRUE', 'false': 'FALSE'}.get(t, t)
    op, args = t
    if op == '==':
        return '_' + mangle(args[0]) + '_EQ_' + mangle(args[1]) + '_'
    if op == '&':
        return '_' + mangle(args[0]) + '_AND_' + mangle(args[1]) + '_'
    if op == 'not':
        return 'NOT_' + mangle(args[0]) + '_'
    return op + '_' + ''.join(mangle(a) + '_' for a in args)


def class_name(desc):
    pattern, conds, result = parse_rule(desc)
    cs = []
    for c in conds:
        m = re.match(r'^identity\((\w+), (\w+)\)$', c)
        cs.append(m.group(1) + '_ID_' + m.group(2) if m else '')
    return 'GeneratedRewriteRule_' + mangle(pattern) + '_WITH_' + '_'.join(cs) + '_TO_' + mangle(result)


def is_int_literal(s):
    return isinstance(s, str) and re.match(r'^-?\d+$', s) is not None


# ---- code generation ---------------------------------------------------------

class Gen:
    def __init__(self, desc, tag):
        self.desc, self.tag = desc, tag
        self.lines = []
        self.terms = set()   # names bound to terms
        self.ints = set()    # names bound to unsigned integers
        self.values = set()  # numeral values already read (v_x)
        self.widths = set()  # widths already read (w_x)
        self.counter = 0

    def emit(self, line):
        self.lines.append('        ' + line)

    # pattern matching
    def match(self, node, var, root):
        if isinstance(node, str):
            if is_int_literal(node):
                self.emit('if (!rule_has_value(tm, %s, %s)) {' % (var, node))
                self.emit('    return false;')
                self.emit('}')
                return
            assert node not in self.terms, (self.desc, node)
            self.emit('[[maybe_unused]] Term *%s = %s;' % (node, var))
            self.terms.add(node)
            return
        op, args = node
        if op == '==':
            assert root
            term_args = args
        else:
            test, _, nparams = OPS[op]
            params = args[:nparams]
            term_args = args[nparams:]
            if nparams:
                for p in params:
                    self.emit('unsigned %s = 0;' % p)
                    self.ints.add(p)
                outs = ', '.join('&' + p for p in params)
                extra = ', nullptr' if nparams == 1 else ''
                self.emit('if (!tm.%s(%s->decl, %s%s)) {' % (test, var, outs, extra))
                self.emit('    return false;')
                self.emit('}')
            elif not root:
                self.emit('if (!tm.%s(%s->decl)) {' % (test, var))
                self.emit('    return false;')
                self.emit('}')
        for i, a in enumerate(term_args):
            child = '%s_%d' % (var, i)
            self.emit('Term *%s = %s->args[%d];' % (child, var, i))
            self.match(a, child, False)

    # expressions over widths, parameters and numeral values (exact Numbers)
    def width_of(self, name):
        if name not in self.widths:
            self.emit('unsigned w_%s = rule_width(tm, %s);' % (name, name))
            self.emit('if (w_%s == 0) {' % name)
            self.emit('    return false;')
            self.emit('}')
            self.widths.add(name)
        return 'Number(static_cast<long>(w_%s))' % name

    def value_of(self, name):
        if name not in self.values:
            self.emit('Number v_%s;' % name)
            self.emit('if (!termsimpl::is_numeral(tm, %s, &v_%s)) {' % (name, name))
            self.emit('    return false;')
            self.emit('}')
            self.values.add(name)
        return 'v_%s' % name

    def expr(self, text):
        # turn '_' parentheses into real ones, keep '_' inside names
        out, opened = '', 0
        for i, ch in enumerate(text):
            prev = text[i - 1] if i else ''
            nxt = text[i + 1] if i + 1 < len(text) else ''
            if ch == '_' and not (prev.isalnum() and nxt.isalnum()):
                if prev in ('', '=', '(', ' ', ',') or (out.endswith('(') and prev == '_'):
                    out += '('
                else:
                    out += ')'
            else:
                out += ch
        return self.arith(out.strip())

    def arith(self, s):
        s = s.strip()
        # strip one pair of enclosing parentheses
        while s.startswith('(') and self.matching(s, 0) == len(s) - 1:
            s = s[1:-1].strip()
        depth = 0
        for i in range(len(s) - 1, -1, -1):
            ch = s[i]
            depth += ch == ')'
            depth -= ch == '('
            if depth == 0 and ch in '+-' and i > 0 and s[i - 1] == ' ':
                fn = 'rule_add' if ch == '+' else 'rule_sub'
                return '%s(%s, %s)' % (fn, self.arith(s[:i]), self.arith(s[i + 1:]))
        m = re.match(r'^size\((\w+)\)$', s)
        if m:
            return self.width_of(m.group(1))
        if is_int_literal(s):
            return 'Number(%sL)' % s
        if s in self.ints:
            return 'Number(static_cast<long>(%s))' % s
        if s in self.terms:
            return self.value_of(s)
        raise ValueError((self.desc, s))

    @staticmethod
    def matching(s, i):
        depth = 0
        for j in range(i, len(s)):
            depth += s[j] == '('
            depth -= s[j] == ')'
            if depth == 0:
                return j
        return -1

    def condition(self, c):
        if c == '':
            return
        m = re.match(r'^(~?)const\((\w+)\)$', c)
        if m:
            self.emit('if (%stermsimpl::is_numeral(tm, %s)) {' % ('' if m.group(1) else '!', m.group(2)))
            self.emit('    return false;')
            self.emit('}')
            return
        m = re.match(r'^identity\((\w+), (\w+)\)$', c)
        if m:
            self.emit('if (%s != %s) {' % m.groups())
            self.emit('    return false;')
            self.emit('}')
            return
        m = re.match(r'^prec\((\w+), (\w+)\)$', c)
        if m:
            self.emit('if (!(%s->id < %s->id)) {' % m.groups())
            self.emit('    return false;')
            self.emit('}')
            return
        m = re.match(r'^pow2\((\w+), (\w+)\)$', c)
        if m:
            self.emit('unsigned %s = 0;' % m.group(2))
            self.emit('if (!rule_pow2(tm, %s, %s)) {' % m.groups())
            self.emit('    return false;')
            self.emit('}')
            self.ints.add(m.group(2))
            return
        m = re.match(r'^varvalue\((\w+), (\d+)\)$', c)
        if m:
            self.emit('if (!rule_has_value(tm, %s, %s)) {' % m.groups())
            self.emit('    return false;')
            self.emit('}')
            return
        m = re.match(r'^fits\((.*)\)$', c)
        if m:
            w, v = split_top(m.group(1))
            we, ve = self.expr(w), self.expr(v)
            self.emit('if (!rule_fits(%s, %s)) {' % (we, ve))
            self.emit('    return false;')
            self.emit('}')
            return
        m = re.match(r'^(\w+)=(.*)$', c)
        if m:
            name, e = m.groups()
            ex = self.expr(e)
            self.emit('unsigned %s = 0;' % name)
            self.emit('if (!rule_to_unsigned(%s, %s)) {' % (ex, name))
            self.emit('    return false;')
            self.emit('}')
            self.ints.add(name)
            return
        m = re.match(r'^\((.*) (==|<=|<|>=|>) (.*)\)$', c)
        if m:
            a, op, b = m.groups()
            if a == b and is_int_literal(a):
                return  # a pattern literal, tested while matching
            if op == '==' and b == '-1':
                self.emit('if (!rule_has_value(tm, %s, -1)) {' % a)
                self.emit('    return false;')
                self.emit('}')
                return
            ae, be = self.expr(a), self.expr(b)
            self.emit('if (!(rule_compare(%s, %s) %s 0)) {' % (ae, be, op))
            self.emit('    return false;')
            self.emit('}')
            return
        raise ValueError((self.desc, c))

    # result construction
    def is_numeral_node(self, node):
        return isinstance(node, str) and (is_int_literal(node) or node in self.ints or re.match(r'^n_\d+$', node))

    def int_arg(self, node):
        if is_int_literal(node):
            return node + 'u'
        if node in self.ints:
            return node
        if re.match(r'^n_\d+$', node):
            return '0u'
        raise ValueError((self.desc, node))

    def fresh(self):
        self.counter += 1
        return 'r%d' % self.counter

    def numeral(self, node, width):
        value = 'Number(%sL)' % node if is_int_literal(node) else 'Number(static_cast<long>(%s))' % self.int_arg(node)
        v = self.fresh()
        self.emit('Term *%s = rule_numeral(tm, %s, %s);' % (v, value, width))
        return v

    def build(self, node, ctx):
        if isinstance(node, str):
            if node == 'true':
                return 'tm.make_true()'
            if node == 'false':
                return 'tm.make_false()'
            if self.is_numeral_node(node):
                return self.numeral(node, ctx)
            assert node in self.terms, (self.desc, node)
            return node
        op, args = node
        if op == 'not':
            inner = self.build(args[0], ctx)
            v = self.fresh()
            self.emit('Term *%s = tm.make_not(%s);' % (v, inner))
            return v
        if op == 'ite':
            cond = self.build(args[0], ctx)
            branches = self.build_args(args[1:], ctx)
            v = self.fresh()
            self.emit('Term *%s = tm.make_term_ite(%s, %s, %s);' % (v, cond, branches[0], branches[1]))
            return v
        if op == '==':
            a, b = self.build_args(args, ctx)
            v = self.fresh()
            self.emit('Term *%s = tm.make_equal(%s, %s);' % (v, a, b))
            return v
        _, maker, nparams = OPS[op]
        ints = [self.int_arg(p) for p in args[:nparams]]
        terms = self.build_args(args[nparams:], ctx)
        v = self.fresh()
        self.emit('Term *%s = tm.%s(%s);' % (v, maker, ', '.join(ints + terms)))
        return v

    def build_args(self, args, ctx):
        built = [None] * len(args)
        for i, a in enumerate(args):
            if not self.is_numeral_node(a):
                built[i] = self.build(a, ctx)
        sibling = next((b for b in built if b is not None and not b.startswith('tm.make_')), None)
        width = 'rule_width(tm, %s)' % sibling if sibling else ctx
        for i, a in enumerate(args):
            if built[i] is None:
                built[i] = self.numeral(a, width)
        return built

    def generate(self, extra_checks):
        pattern, conds, result = parse_rule(self.desc)
        self.match(pattern, 'term', True)
        for c in conds:
            self.condition(c)
        for check in extra_checks:
            self.emit(check)
        r = self.build(result, 'rule_width(tm, term)')
        self.emit('out = %s;' % r)
        self.emit('return true;')
        name = class_name(self.desc)
        body = '\n'.join(self.lines)
        return name, '''class %s : public TermNormalizer::norm_fun {
public:
    SymbolTag tag() const override { return %s; }
    std::string name() const override { return "%s"; }
    unsigned type_class() const override { return 2; }
    bool apply([[maybe_unused]] TermManager &tm, Term *term, Term *&out) override
    {
%s
    }
};
''' % (name, self.tag, self.desc, body)


# Checks added to rules whose soundness depends on a normal form that a term
# built with the hook switched off need not have.
EXTRA_CHECKS = {
    'rewrite((zext(n, t) == t2), (t2 == -1), (t2 > 0)) >> false': ['if (n == 0) {', '    return false;', '}'],
    'rewrite((t2 == zext(n, t)), (t2 == -1), (t2 > 0)) >> false': ['if (n == 0) {', '    return false;', '}'],
}

GROUP_TEXT = {
    'Arith': 'negation, comparison and arithmetic operators',
    'Bitwise': 'shift, rotation and bitwise operators',
    'EqualitySums': 'bit-vector equalities of sums and extractions',
    'EqualityOther': 'bit-vector equalities of products, negations and extensions',
    'Extract': 'extraction, concatenation and extension',
}


def main():
    rows = []
    for line in open(os.path.join(HERE, 'bv_rules.txt')):
        line = line.rstrip('\n')
        if not line or line.startswith('#'):
            continue
        group, tag, desc = line.split('|', 2)
        rows.append((group, tag, desc))
    names = set()
    for group in GROUP_TEXT:
        classes, regs = [], []
        for g, tag, desc in rows:
            if g != group:
                continue
            name, code = Gen(desc, tag).generate(EXTRA_CHECKS.get(desc, []))
            assert name not in names, name
            names.add(name)
            classes.append(code)
            regs.append('    norm.add_norm_fun(new %s);' % name)
        text = '''// Generated by smt/tools/gen_rules.py from smt/tools/bv_rules.txt; do not edit.
// The rewrite rules on %s,
// one class per rule, registered in the order in which they are tried.
#include "smt/preprocess/GeneratedRuleSupport.h"

namespace qsol {

%s
void register_generated_rules_%s(TermNormalizer &norm)
{
%s
}

} // namespace qsol
''' % (GROUP_TEXT[group], '\n'.join(classes), group.lower(), '\n'.join(regs))
        with open(os.path.join(OUT, 'GeneratedRules%s.cpp' % group), 'w') as f:
            f.write(text)
    print('%d rules' % len(names), file=sys.stderr)


if __name__ == '__main__':
    main()
