// Constrained Horn clauses; see Horn.h.
#include "smt/ic3/Horn.h"

#include "smt/preprocess/ConstraintEncoder.h"

#include "smt/ic3/HornSimplifier.h"

#include "smt/terms/TermPrinter.h"

#include <algorithm>
#include <ostream>

namespace qsol::ic3
{

Smt2HornParser::error::~error() = default;

Smt2HornParser::~Smt2HornParser() = default;

// The base class runs first because get_logic() is read straight afterwards. Once horn_ is set,
// the overrides below stop forwarding to SmtLib2Parser and collect clauses instead; under other
// logics they pass through, so this parser still reads ordinary scripts.
void Smt2HornParser::set_logic(const std::string &name)
{
    SmtLib2Parser::set_logic(name);
    if (get_logic() == "HORN") {
        horn_ = true;
        // Relations and quantifier symbols take Boolean arguments; the
        // clauses' terms stay with the reader, no solver sees them.
        manager().set_no_bool_arguments(false);
    }
}

Decl *Smt2HornParser::declare_fun(const std::string &name, Type *type)
{
    // The declaration goes through the base class before the Horn check, since the result type is
    // read from the finished Decl. Nullary Bool symbols are registered as relations too, so a
    // plain declared p counts as an atom in a clause.
    Decl *d = SmtLib2Parser::declare_fun(name, type);
    if (horn_) {
        if (decl_result_type(d) != manager().get_bool_type()) {
            throw Exception("non-Boolean function declared: " + name);
        }
        relations_.insert(d);
    }
    return d;
}

// Creates a constant that stands for a bound variable. The running counter keeps names apart
// across the whole script (.x{0}, .x{1}, ...), so two clauses never share a variable at this
// stage. Membership in bound_ is what later lets make_horn_clause keep the constant as a relation
// argument.
Term *Smt2HornParser::fresh_var(Type *sort)
{
    TermManager &tm = manager();
    std::string name = ".x{" + std::to_string(counter_++) + "}";
    Term *v = tm.make_constant(tm.make_symbol(name, sort));
    bound_.insert(v);
    return v;
}

Term *Smt2HornParser::make_bound_var(Type *sort)
{
    if (!horn_) {
        return SmtLib2Parser::make_bound_var(sort);
    }
    if (!sort) {
        raise_error(ParserInterface::error("unknown sort for a bound variable"));
    }
    return fresh_var(sort);
}

Term *Smt2HornParser::make_forall(const TermList &vars, Term *body)
{
    if (!horn_) {
        return SmtLib2Parser::make_forall(vars, body);
    }
    // The binders are fresh constants already; each is wrapped in the
    // quantifier symbol of its sort, Q_S(x, body), so that a quantifier
    // left inside a clause is found, whatever the body's term is.
    TermManager &tm = manager();
    // Wrapping goes from the last binder to the first, so the first one ends up outermost: for
    // binders x, y the result is Q(x, Q(y, body)).
    for (std::size_t i = vars.size(); i-- > 0;) {
        Type *sort = vars[i]->get_type();
        // q is a reference into the map, so assigning it also caches the symbol; one symbol per
        // sort is created and then reused.
        Decl *&q = quantifier_of_[sort];
        if (!q) {
            q = tm.make_fresh_symbol(std::string(".{forall}_").append(type_repr(sort)),
                                     tm.get_function_type({sort, tm.get_bool_type()}, tm.get_bool_type()));
            quantifiers_.insert(q);
        }
        TermList args{vars[i], body};
        body = tm.make_term(q, args);
    }
    return body;
}

Term *Smt2HornParser::make_exists(const TermList &vars, Term *body)
{
    if (!horn_) {
        return SmtLib2Parser::make_exists(vars, body);
    }
    TermManager &tm = manager();
    // Written as not forall not, so existentials need no symbol of their own and the quantifier
    // check in make_horn_clause covers them too.
    return tm.make_not(make_forall(vars, tm.make_not(body)));
}

bool Smt2HornParser::is_relation(Term *t) const
{
    return relations_.find(t->get_decl()) != relations_.end();
}

void Smt2HornParser::assert_formula(Term *term)
{
    if (!horn_) {
        SmtLib2Parser::assert_formula(term);
        return;
    }
    // The clause is appended first and filled in place. In Horn mode the formula is not handed to
    // the base class; clauses_ is its only destination.
    clauses_.emplace_back();
    make_horn_clause(term, clauses_.back());
}

// Turns one asserted formula into head, body atoms and constraint, read as: constraint and body
// imply head. Take or(not(and(p(x), x > 0)), q(x + 1)). The walk finds head q(x + 1), body p(x)
// and the clause literal not(x > 0), which becomes the constraint x > 0. Normalising then replaces
// x + 1 by a fresh k, giving head q(k) and constraint x > 0 and k = x + 1. A null head means a
// query.
void Smt2HornParser::make_horn_clause(Term *t, HornClause &c)
{
    TermManager &tm = manager();
    if (t->get_type() != tm.get_bool_type()) {
        raise_error(ParserInterface::error("make_horn_clause: term is not of Bool type"));
    }
    // Leading universal quantifiers are dropped: argument 0 is the variable, argument 1 the body.
    // Their variables stay as free constants, implicitly quantified over the clause.
    while (quantifiers_.contains(t->get_decl())) {
        t = t->get_arg(1);
    }
    c.head = nullptr;
    c.constraint = tm.make_true();
    c.body.clear();
    // Each entry is a subformula and whether it stands under an odd number of negations. The walk
    // flattens only what is a disjunction in that polarity: an or when positive, an and when
    // negated. Other connectives end up whole in the constraint.
    std::vector<std::pair<Term *, bool>> stack;
    if (t->get_decl() == tm.get_not_decl()) {
        stack.emplace_back(t->get_arg(0), true);
    } else {
        stack.emplace_back(t, false);
    }
    while (!stack.empty()) {
        auto [s, negated] = stack.back();
        stack.pop_back();
        Decl *d = s->get_decl();
        if ((negated && d == tm.get_and_decl()) || (!negated && d == tm.get_or_decl())) {
            for (Term *a : *s) {
                stack.emplace_back(a, negated);
            }
        } else if (d == tm.get_not_decl()) {
            stack.emplace_back(s->get_arg(0), !negated);
        } else if (is_relation(s)) {
            if (negated) {
                // A relation under negation is a premise and is stored without its negation.
                // Constraint literals go into the same list with their sign, and the loop after
                // the walk tells the two kinds apart by is_relation.
                c.body.push_back(s);
            } else if (!c.head) {
                c.head = s;
            } else {
                // A second positive relation would need a disjunctive head.
                raise_error(ParserInterface::error("make_horn_clause: clause is not horn"));
            }
        } else {
            c.body.push_back(negated ? tm.make_not(s) : s);
        }
    }
    // Constraint literals leave the body (negated: the clause is their disjunction).
    TermList atoms;
    for (Term *e : c.body) {
        if (is_relation(e)) {
            atoms.push_back(e);
        } else {
            c.constraint = tm.make_and(c.constraint, tm.make_not(e));
        }
    }
    c.body = atoms;
    // Every relation argument becomes a distinct bound variable.
    TermSet seen;
    auto normalise = [&](Term *atom) {
        TermList args;
        bool changed = false;
        for (Term *a : *atom) {
            if (bound_.find(a) != bound_.end() && seen.insert(a).inserted) {
                args.push_back(a);
                continue;
            }
            Term *k = fresh_var(a->get_type());
            c.constraint = tm.make_and(c.constraint,
                                       a->get_type() == tm.get_bool_type() ? tm.make_iff(k, a) : tm.make_equal(k, a));
            args.push_back(k);
            changed = true;
        }
        return changed ? tm.make_term(atom->get_decl(), args) : atom;
    };
    for (Term *&b : c.body) {
        b = normalise(b);
    }
    if (c.head) {
        c.head = normalise(c.head);
    }
    // Ordering by relation id and then term id makes the body independent of the order in which
    // the walk met the atoms. It must follow normalisation, which may replace atoms by new terms.
    std::stable_sort(c.body.begin(), c.body.end(), [](Term *a, Term *b) {
        return a->get_decl()->id != b->get_decl()->id ? a->get_decl()->id < b->get_decl()->id : a->id < b->id;
    });
    // Walking the constraint alone is enough: after normalisation the atoms hold nothing but bound
    // variables, and any compound argument, with whatever was nested in it, has moved into an
    // equation here.
    std::vector<Term *> walk{c.constraint};
    TermSet visited;
    while (!walk.empty()) {
        Term *x = walk.back();
        walk.pop_back();
        if (!visited.insert(x).inserted) {
            continue;
        }
        // Only the clause itself may be quantified, nothing inside it.
        if (quantifiers_.contains(x->get_decl())) {
            throw error("quantifiers found in the constraint part of a clause");
        }
        // A relation application under any other operator stays in the
        // constraint: the clause is not Horn.
        if (is_relation(x)) {
            raise_error(ParserInterface::error("make_horn_clause: clause is not horn"));
        }
        for (Term *a : *x) {
            walk.push_back(a);
        }
    }
}

namespace
{

// The user constants of t (arity 0, not numbers or truth values), in
// first-occurrence order.
void constants_of(TermManager &tm, Term *t, TermList &out, TermSet &seen)
{
    // The visited set is local to this call and stops shared subterms from being walked twice,
    // while the caller's seen set lets several calls build one list without repeats.
    std::vector<Term *> stack{t};
    TermSet visited;
    while (!stack.empty()) {
        Term *x = stack.back();
        stack.pop_back();
        if (!visited.insert(x).inserted) {
            continue;
        }
        Decl *d = x->get_decl();
        if (d->arity == 0 && tm.is_constant_decl(d) && !tm.term_is_number(d) && x != tm.make_true() &&
            x != tm.make_false()) {
            if (seen.insert(x).inserted) {
                out.push_back(x);
            }
            continue;
        }
        // Pushed in reverse so that argument 0 is popped first, which keeps the order left to
        // right.
        for (std::size_t i = x->get_arity(); i-- > 0;) {
            stack.push_back(x->get_arg(i));
        }
    }
}

Term *fresh_next(TermManager &tm, Term *v)
{
    std::string name = v->get_decl()->name;
    return tm.make_constant(tm.make_fresh_symbol(name + ".next", v->get_type()));
}

// Each clause is quantified on its own, but the transition system shares
// one set of symbols: a variable of a clause that is no relation argument
// and that another clause also uses gets a fresh name.
void rename_locals_apart(HornSimplifier &simp, TermManager &tm, std::vector<HornClause> &clauses)
{
    // Works in two passes: first gather every constant of each clause and those that occur in its
    // constraint but in no atom, then rename the latter where needed. The complete sets must exist
    // before any renaming, because a clause is compared with earlier and later ones alike.
    std::vector<TermSet> all(clauses.size());
    std::vector<TermList> locals(clauses.size());
    for (std::size_t i = 0; i < clauses.size(); ++i) {
        TermSet args;
        for (Term *a : clauses[i].body) {
            simp.collect_constants(a, args);
            simp.collect_constants(a, all[i]);
        }
        if (clauses[i].head) {
            simp.collect_constants(clauses[i].head, args);
            simp.collect_constants(clauses[i].head, all[i]);
        }
        TermSet in_constraint;
        TermList order;
        simp.collect_constants(clauses[i].constraint, in_constraint, &order);
        for (Term *v : order) {
            all[i].insert(v);
            if (!args.contains(v)) {
                locals[i].push_back(v);
            }
        }
    }
    FreshVarPool pool(tm, "l");
    for (std::size_t i = 0; i < clauses.size(); ++i) {
        TermMap map;
        for (Term *v : locals[i]) {
            for (std::size_t j = 0; j < clauses.size(); ++j) {
                // A clash with another clause's relation argument counts as well as one with its
                // locals. This matters to horn_to_system, which later maps atom arguments to the
                // state variables: a local that already had such a name would be confused with the
                // state. If two clauses share a local, both get a replacement.
                if (j != i && all[j].contains(v)) {
                    map[v] = pool.get(v->get_type());
                    break;
                }
            }
        }
        if (!map.empty()) {
            // Only the constraint is rewritten, as a local by definition occurs in no atom.
            clauses[i].constraint = tm.substitute(clauses[i].constraint, map, false, false);
        }
    }
}

} // namespace


// Rewrites the three formulas in place through one ConstraintEncoder. Definitions collected for
// bad and init are conjoined to all three formulas, so that symbols they constrain mean the same
// in the initial states, along transitions and in the bad states. Those for trans stay inside
// trans.
void encode_side_constraints(TermManager &tm, Term *&init, Term *&trans, Term *&bad)
{
    ConstraintEncoder::Flags flags;
    // The simplifications need the term manager's simplifying constructors.
    flags.simplify_term_ites = tm.get_hook_enabled();
    flags.minimize_term_ites = true;
    ConstraintEncoder encoder(tm, flags, 0);
    TermList defs, more;
    bad = encoder.encode(bad, defs);
    init = encoder.encode(init, more);
    defs.insert(defs.end(), more.begin(), more.end());
    trans = encoder.encode_conjoined(trans);
    if (defs.empty()) {
        return;
    }
    Term *d = tm.make_true();
    for (Term *c : defs) {
        d = tm.make_and(d, c);
    }
    init = tm.make_and(init, d);
    trans = tm.make_and(trans, d);
    bad = tm.make_and(bad, d);
}

// Reduces the clauses to one relation with at most one fact, one step and one query, and reads
// them as init, trans and bad. For p(k) with k = 0, the step p(x) to p(y) with y = x + 1, and the
// query p(z) with z > 5, the state is x, its next copy y, init is x = 0 and bad is x > 5. Clauses
// that the simplifier cannot bring to this shape raise an Exception.
void horn_to_system(TermManager &from, const std::vector<HornClause> &input, TermManager &tm, HornSystem &out,
                    int level, LogStream *logger)
{
    if (logger) {
        logger->set_section("IC3").set_level(3);
        if (logger->admitted()) {
            *logger << "initializing from " << input.size() << " horn clauses";
            logger->endl();
        }
    }
    HornSimplifierOptions options;
    options.level = level;
    HornSimplifier simplifier(logger, from, options);
    simplifier.simplify(input);
    std::vector<HornClause> clauses = simplifier.clauses();
    Decl *relation = nullptr;
    // One relation in all atoms also means one arity, which the positional renaming below depends
    // on.
    auto check = [&](Term *atom) {
        if (relation && atom->get_decl() != relation) {
            throw Exception("multiple relations found");
        }
        relation = atom->get_decl();
    };
    for (const HornClause &c : clauses) {
        if (c.body.size() > 1) {
            throw Exception("non-unary clause found");
        }
        for (Term *b : c.body) {
            check(b);
        }
        if (c.head) {
            check(c.head);
        }
    }
    // Must come before the clause constraints are combined into formulas over one set of symbols.
    rename_locals_apart(simplifier, from, clauses);
    // These point into clauses, so the vector must not be resized or reordered from here on.
    const HornClause *init_c = nullptr, *trans_c = nullptr, *query_c = nullptr, *pure_c = nullptr;
    auto role = [](const HornClause *&slot, const HornClause &c, const char *what) {
        if (slot) {
            throw Exception(std::string("multiple ").append(what).append(" not collapsed"));
        }
        slot = &c;
    };
    for (const HornClause &c : clauses) {
        if (c.head) {
            role(c.body.empty() ? init_c : trans_c, c, c.body.empty() ? "init" : "trans");
        } else {
            // A query with and one without a relation atom have different
            // shapes: both may stay, and both are kept.
            role(c.body.empty() ? pure_c : query_c, c, "bad");
        }
    }
    // The state variables: the body arguments of the transition clause, else
    // the arguments of the one atom left.
    TermList state, next;
    if (trans_c) {
        state.assign(trans_c->body[0]->begin(), trans_c->body[0]->end());
        // Without a step clause, the fact's atom or else the query's supplies the state variables,
        // and next copies are invented. With no atom at all the state is empty.
        next.assign(trans_c->head->begin(), trans_c->head->end());
    } else if (Term *atom = init_c ? init_c->head : query_c ? query_c->body[0] : nullptr) {
        state.assign(atom->begin(), atom->end());
        for (Term *v : state) {
            next.push_back(fresh_next(from, v));
        }
    }
    // Replaces an atom's i-th argument by the i-th state variable in the constraint. The arguments
    // need to be distinct: a repeated one would keep just its last mapping, and the equality it
    // expresses would be lost.
    auto rename = [&](Term *f, Term *atom) {
        TermMap map;
        for (unsigned i = 0; i < atom->get_arity(); ++i) {
            map[atom->get_arg(i)] = state[i];
        }
        return from.substitute(f, map, false, false);
    };
    // These defaults remain when simplification leaves no clause: nothing is bad, so the property
    // is true.
    Term *init = from.make_true(), *trans = from.make_true(), *bad = from.make_false();
    if (pure_c && !query_c) {
        if (logger) {
            logger->set_section("IC3").set_level(3);
            if (logger->admitted()) {
                *logger << "combinational problem detected (bad state does not involve unknown relations)";
                logger->endl();
            }
        }
        // Facts and steps can be ignored here, since taking the relation as true everywhere
        // satisfies them; the answer depends on this constraint alone. init and trans stay true.
        bad = pure_c->constraint;
    } else if (!clauses.empty()) {
        // Without facts the relation is empty: no state is initial.
        init = init_c ? rename(init_c->constraint, init_c->head) : from.make_false();
        if (trans_c) {
            trans = trans_c->constraint;
        } else {
            // With no step, the initial states are the only reachable ones.
            trans = from.make_false();
            if (logger) {
                logger->set_section("IC3").set_level(3);
                if (logger->admitted()) {
                    *logger << "transition relation not found, assuming FALSE";
                    logger->endl();
                }
            }
        }
        if (query_c) {
            bad = rename(query_c->constraint, query_c->body[0]);
        }
        // A query with an atom exists too at this point, as the first branch took the other case.
        if (pure_c) {
            // A query without relation atoms fails exactly when its
            // constraint is satisfiable: its states are initial and bad.
            init = from.make_or(init, pure_c->constraint);
            bad = from.make_or(bad, pure_c->constraint);
        }
    }
    // From here on terms belong to tm, not from, and is_state holds the imported ones.
    out.vars.clear();
    TermSet is_state;
    for (std::size_t i = 0; i < state.size(); ++i) {
        Term *s = tm.import_term(from, state[i]);
        out.vars.emplace_back(s, tm.import_term(from, next[i]));
        is_state.insert(s);
    }
    out.init = tm.import_term(from, init);
    out.trans = tm.import_term(from, trans);
    Term *b = tm.import_term(from, bad);
    encode_side_constraints(tm, out.init, out.trans, b);
    // Symbols of the initial or query constraints become state variables.
    const std::size_t original = out.vars.size();
    TermList extra;
    // Constants found only in trans are not collected and so do not become state variables. Those
    // of init and the bad formula do, for instance a local of the query, and each is paired with a
    // next copy from the pool that trans does not mention.
    TermSet seen;
    constants_of(tm, out.init, extra, seen);
    constants_of(tm, b, extra, seen);
    FreshVarPool pool(tm, "xsv");
    for (Term *v : extra) {
        if (is_state.insert(v).inserted) {
            out.vars.emplace_back(v, pool.get(v->get_type()));
        }
    }
    if (logger) {
        logger->set_section("IC3").set_level(3);
        if (logger->admitted()) {
            *logger << "converting to model with " << out.vars.size() << " state vars (" << original
                    << " original, " << out.vars.size() - original << " extra)";
            logger->endl();
        }
    }
    out.property = tm.make_not(b);
}

// Prints the clauses as an SMT-LIB script. Relations are gathered over all clauses first, because
// each must be declared before an assertion uses it. A query p(x) with constraint C comes out as
// (assert (forall ((x Int) ) (=> (and C (p x)) false))).
void write_horn_clauses(TermManager &tm, std::ostream &out, const std::vector<HornClause> &clauses)
{
    PrinterSettings settings;
    SmtLib2TermPrinter printer(tm, &settings, "", "", true, nullptr);
    std::vector<Decl *> relations;
    for (const HornClause &c : clauses) {
        for (Term *a : c.body) {
            if (std::find(relations.begin(), relations.end(), a->get_decl()) == relations.end()) {
                relations.push_back(a->get_decl());
            }
        }
        if (c.head && std::find(relations.begin(), relations.end(), c.head->get_decl()) == relations.end()) {
            relations.push_back(c.head->get_decl());
        }
    }
    out << "(set-logic HORN)\n";
    for (Decl *r : relations) {
        printer.declare_fun(out, r);
    }
    for (const HornClause &c : clauses) {
        TermList vars;
        TermSet seen;
        constants_of(tm, c.constraint, vars, seen);
        for (Term *a : c.body) {
            constants_of(tm, a, vars, seen);
        }
        if (c.head) {
            constants_of(tm, c.head, vars, seen);
        }
        TermList bound;
        for (Term *v : vars) {
            // A nullary relation is also a constant of arity 0, so constants_of returns it;
            // binding it would hide the declared relation inside the clause.
            if (std::find(relations.begin(), relations.end(), v->get_decl()) == relations.end()) {
                bound.push_back(v);
            }
        }
        out << "(assert ";
        // SMT-LIB does not allow an empty binder list, so a clause without variables is printed
        // without forall. The closing parenthesis further down depends on the same test.
        if (!bound.empty()) {
            out << "(forall (";
            for (Term *v : bound) {
                out << "(" << printer.symbol_text(v->get_decl()) << " " << printer.sort_text(v->get_type()) << ") ";
            }
            out << ") ";
        }
        out << "(=> (and ";
        printer.print_term(out, c.constraint, true);
        for (Term *a : c.body) {
            out << " ";
            printer.print_term(out, a, true);
        }
        out << ") ";
        if (c.head) {
            printer.print_term(out, c.head, true);
        } else {
            out << "false";
        }
        out << ")";
        if (!bound.empty()) {
            out << ")";
        }
        out << ")\n";
    }
    out << "(check-sat)" << std::endl;
}

} // namespace qsol::ic3
