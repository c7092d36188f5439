// Annotated transition-system scripts: an SMT-LIB 2 script whose terms carry
// attributes naming the initial formula (:init), the transition formula
// (:trans), state variables with their next-state variables (:next),
// properties (:invar-property, :live-property with their index), abstraction
// predicates (:predicate), parameters (:param) and the k-zeno data
// (:kzeno-time-var, :kzeno-bound). The reader parses into a private term
// manager and copies what it keeps into the handle's; the writer prints the
// model through the SMT-LIB 2 printer in its definition form.
#include "smt/ic3/Ic3Handle.h"

#include "smt/ic3/Horn.h"

#include "smt/parser/SmtLib2Parser.h"
#include "smt/terms/StdTermSimplifier.h"
#include "smt/terms/TermPrinter.h"
#include "smt/utils/FileStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

using namespace qsol;
using namespace qsol::ic3;

namespace
{

// Moves transition systems between text and the handle. Reading collects a whole script, annotated
// or in Horn clauses, into a record of terms of the handle's manager, and then declares the record
// through the handle's own functions, putting the previous model back if one of them refuses.
// Writing goes the other way, either as a list of annotated terms or as three Horn clauses over
// one relation. Exceptions stay inside these steps and become the handle's last error, which the C
// functions at the end report as -1 or null.
struct VmtModel {
    Term *init = nullptr;
    Term *trans = nullptr;
    std::vector<std::pair<Term *, Term *>> vars;
    struct Prop {
        Term *formula;
        // 0 is an invariant property and 1 a live one; the declaring function counts them as 1 and
        // 2, so the value is mapped when it is handed over.
        int kind;
        int index;
    };
    std::vector<Prop> props;
    std::vector<Term *> params, predicates;
    Term *time_var = nullptr;
    std::vector<std::pair<Term *, int>> bounds;
};

void require_true(const std::string &key, const std::string &value)
{
    if (value != "true") {
        throw Exception("bad value for " + key + " annotation: " + value);
    }
}

int read_index(const std::string &value)
{
    std::istringstream in(value);
    int i = 0;
    // A number too large for int also fails the extraction and is refused like a text without
    // digits.
    if (!(in >> i)) {
        throw Exception("bad index value: " + value);
    }
    return i;
}

void read_vmt_model(TermManager &tm, VmtModel &rec, std::istream &in, int horn_level)
{
    // This manager dies with the function, so a term that is kept has to be imported into tm
    // first. The simplifier is hooked in before parsing because it acts on terms as they are
    // built.
    TermManager priv;
    StdTermSimplifier simplifier(priv);
    priv.set_hook(&simplifier);
    priv.set_hook_enabled(true);
    // Relations may take Boolean arguments (the location code of combined
    // relations does): they stay in this manager, no solver sees them.
    priv.set_no_bool_arguments(false);
    Smt2HornParser parser(priv);
    parser.parse_script(in);
    if (parser.is_horn()) {
        // Constrained Horn clauses: the transition system they encode.
        HornSystem sys;
        // The clauses are terms of the private manager, and the target manager is passed along for
        // the system built from them. The single property goes in as an invariant with index 0,
        // and annotations are not looked at on this path.
        horn_to_system(priv, parser.clauses(), tm, sys, horn_level);
        rec.vars = sys.vars;
        rec.init = sys.init;
        rec.trans = sys.trans;
        rec.props.push_back({sys.property, 0, 0});
        return;
    }
    // Starting from true lets several :init or :trans annotations add up to a conjunction, and
    // leaves a script without one with the unconstrained formula.
    rec.init = tm.make_true();
    rec.trans = tm.make_true();
    TermList annotated;
    parser.get_annotated_terms(annotated);
    for (Term *t : annotated) {
        const auto *list = parser.get_term_annotations(t);
        if (!list) {
            continue;
        }
        Term *mine = tm.import_term(priv, t);
        for (const auto &[raw_key, value] : *list) {
            // Keys are accepted with or without the colon, so init and :init mean the same. A key
            // that matches none of the branches is passed over without an error.
            std::string key = raw_key.empty() || raw_key[0] == ':' ? raw_key : ":" + raw_key;
            if (key == ":init") {
                require_true(key, value);
                rec.init = tm.make_and(rec.init, mine);
            } else if (key == ":trans") {
                require_true(key, value);
                rec.trans = tm.make_and(rec.trans, mine);
            } else if (key == ":invar-property" || key == ":live-property") {
                rec.props.push_back({mine, key == ":invar-property" ? 0 : 1, read_index(value)});
            } else if (key == ":predicate") {
                require_true(key, value);
                rec.predicates.push_back(mine);
            } else if (key == ":param") {
                require_true(key, value);
                rec.params.push_back(mine);
            } else if (key == ":next") {
                std::string name = value;
                // The value names a symbol in its printed form, while the signature is searched by
                // the bare name: |x'| is looked up as x'.
                if (name.size() >= 2 && name.front() == '|') {
                    name = name.substr(1, name.size() - 2);
                }
                Decl *d = priv.get_signature().find_symbol(name.c_str());
                // The next-state variable need not be declared in the script. If it is not, it is
                // made here with the type of the state variable that names it.
                if (!d) {
                    d = priv.make_symbol(name, t->get_type());
                }
                rec.vars.emplace_back(mine, tm.import_term(priv, priv.make_constant(d)));
            } else if (key == ":kzeno-time-var") {
                require_true(key, value);
                // Unlike :init, a second time variable cannot be merged with the first, so it is
                // an error.
                if (rec.time_var) {
                    throw Exception("model can contain at most one time var");
                }
                rec.time_var = mine;
            } else if (key == ":kzeno-bound") {
                rec.bounds.emplace_back(mine, read_index(value));
            }
        }
    }
    // Orders the variables by the ids of their imported terms and breaks ties by the next-state
    // variable, so the order of declaration does not hang on the order in which the parser lists
    // its annotated terms.
    std::sort(rec.vars.begin(), rec.vars.end(), [](auto &a, auto &b) {
        return a.first->id != b.first->id ? a.first->id < b.first->id : a.second->id < b.second->id;
    });
    // The index serves for ordering only: properties annotated 5 and 2 are declared with 2 first,
    // and gaps between the numbers do no harm. Equal indices fall back to the term id.
    std::stable_sort(rec.props.begin(), rec.props.end(), [](auto &a, auto &b) {
        return a.index != b.index ? a.index < b.index : a.formula->id < b.formula->id;
    });
}

// The declaring functions answer with a negative number on failure; zero and above count as
// success.
bool declared(int r)
{
    return r >= 0;
}

} // namespace

namespace qsol::ic3
{

bool qsol_ic3_read_model_stream(qsol_ic3 h, std::istream &in)
{
    // The script is read completely before the handle's model is touched, so a syntax error or a
    // lack of memory while reading returns with the old model still in place.
    VmtModel rec;
    try {
        h->options.apply(0);
        read_vmt_model(h->tm, rec, in, static_cast<int>(h->options.get_int("horn", "optimization_level")));
    } catch (const Exception &e) {
        h->last_error = e.message();
        return false;
    } catch (const std::bad_alloc &) {
        h->last_error = "out of memory";
        return false;
    }
    // A declaration that fails puts the model that was there back: a failed
    // read never leaves a half-declared model.
    struct Saved {
        std::vector<std::pair<Term *, Term *>> vars;
        Term *init, *trans;
        std::vector<std::pair<Term *, int>> properties;
        std::vector<Term *> params, predicates;
        std::size_t predicates_handed;
        Term *time_var;
        std::vector<std::pair<Term *, int>> kzeno_bounds;
    } saved{{}, h->init, h->trans, h->properties, h->params, h->predicates, h->predicates_handed, h->time_var,
            h->kzeno_bounds};
    // The handle keeps its state variables as a list and their partners in a map; pairing them
    // here preserves the list's order for the way back.
    for (Term *s : h->state_vars) {
        saved.vars.emplace_back(s, h->next_of[s]);
    }
    auto restore = [&] {
        // The message of the failed declaration is set aside across clear_model and written back
        // last, so the caller learns why the read failed.
        std::string error = h->last_error;
        h->clear_model();
        // The old model is put back field by field and not through the declaring functions, so
        // none of their checks can refuse it halfway. The closing false lets callers return the
        // result of restore directly.
        for (auto &[s, n] : saved.vars) {
            h->state_vars.push_back(s);
            h->next_of[s] = n;
            h->next_set.insert(n);
        }
        h->init = saved.init;
        h->trans = saved.trans;
        h->properties = saved.properties;
        h->params = saved.params;
        h->predicates = saved.predicates;
        h->predicates_handed = saved.predicates_handed;
        h->time_var = saved.time_var;
        h->kzeno_bounds = saved.kzeno_bounds;
        h->last_error = error;
        return false;
    };
    // Clearing comes after the copy in `saved` is complete. The variables are declared first,
    // since the formulas that follow speak of them.
    h->clear_model();
    for (auto &[s, n] : rec.vars) {
        if (!declared(qsol_ic3_add_state_var(h, qsol_term{s}, qsol_term{n}))) {
            return restore();
        }
    }
    if (!declared(qsol_ic3_set_init(h, qsol_term{rec.init})) ||
        !declared(qsol_ic3_set_trans(h, qsol_term{rec.trans}))) {
        return restore();
    }
    for (auto &p : rec.props) {
        if (!declared(qsol_ic3_add_property(h, qsol_term{p.formula}, p.kind == 0 ? 1 : 2))) {
            return restore();
        }
    }
    for (Term *p : rec.params) {
        if (!declared(qsol_ic3_add_param(h, qsol_term{p}))) {
            return restore();
        }
    }
    for (Term *p : rec.predicates) {
        if (!declared(qsol_ic3_add_predicate(h, qsol_term{p}))) {
            return restore();
        }
    }
    if (rec.time_var && !declared(qsol_ic3_set_kzeno_time_var(h, qsol_term{rec.time_var}))) {
        return restore();
    }
    for (auto &[b, i] : rec.bounds) {
        if (!declared(qsol_ic3_add_kzeno_bound(h, i, qsol_term{b}))) {
            return restore();
        }
    }
    return true;
}

bool qsol_ic3_write_model(qsol_ic3 h, std::ostream &out)
{
    try {
        if (!h->init || !h->trans) {
            throw Exception(!h->init ? "init formula not set" : "trans formula not set");
        }
        TermManager &tm = h->tm;
        SmtModelManager &m = h->model;
        SmtLib2TermPrinter::Annotations notes;
        PrinterSettings settings;
        // The printer gets the address of `notes` while it is still empty; the entries made below
        // must all be in place before print_list runs.
        SmtLib2TermPrinter printer(tm, &settings, "", "", true, &notes);
        TermList list;
        TermList next_copies;  // named by the annotations only: declared
        // One term may carry several annotations, for example a property that is also a predicate:
        // its notes are appended and not replaced.
        auto note = [&](Term *t, const char *key, const std::string &value, bool listed) {
            notes[t].emplace_back(key, value);
            if (listed) {
                list.push_back(t);
            }
        };
        note(h->init, "init", "true", true);
        note(h->trans, "trans", "true", true);
        for (Term *s : h->state_vars) {
            Term *n = h->next_of[s];
            // (The value names a symbol: quoted as the declarations are,
            // never as a string.)
            note(s, "next", printer.quote_symbol(n->get_decl()->name), true);
            next_copies.push_back(n);
        }
        for (std::size_t i = 0; i < h->properties.size(); ++i) {
            auto &[f, kind] = h->properties[i];
            // The position becomes the index of the annotation, and since the reader sorts by
            // index, the properties keep their order over a write and a read.
            note(f, kind == 0 ? "invar-property" : "live-property", std::to_string(i), true);
        }
        for (Term *p : h->params) {
            note(p, "param", "true", true);
        }
        for (Term *p : h->predicates) {
            note(p, "predicate", "true", true);
        }
        if (h->time_var) {
            // The time variable gets its note but no entry of its own in the list.
            note(h->time_var, "kzeno-time-var", "true", false);
        }
        for (auto &[b, i] : h->kzeno_bounds) {
            note(b, "kzeno-bound", std::to_string(i), true);
        }
        // Initial formula and properties may speak of state variables only.
        auto check_inputs = [&](Term *f, const std::string &msg) {
            TermSet vars;
            m.collect_vars(f, vars);
            for (auto &n : vars) {
                Term *v = n.first;
                // A variable without an entry in next_of is taken for an input and refused, unless
                // its name begins with an apostrophe. Next-state variables are no keys of that map
                // either, so the same test covers them.
                if (h->next_of.find(v) == h->next_of.end() && v->get_decl()->name[0] != '\'') {
                    throw Exception(msg);
                }
            }
        };
        check_inputs(h->init, "init formula can't contain inputs");
        for (std::size_t i = 0; i < h->properties.size(); ++i) {
            check_inputs(h->properties[i].first, "invar property " + std::to_string(i) + " can't contain inputs");
        }
        // All checks come before this call, so a refused model leaves no partial text in the
        // stream.
        printer.print_list(out, list, next_copies);
        return static_cast<bool>(out);
    } catch (const Exception &e) {
        h->last_error = e.message();
        return false;
    }
}

bool qsol_ic3_write_horn(qsol_ic3 h, std::ostream &out)
{
    try {
        if (!h->init || !h->trans) {
            throw Exception(!h->init ? "init formula not set" : "trans formula not set");
        }
        // The query clause at the end negates one invariant; no property, several of them or a
        // live one cannot be put in that form.
        if (h->properties.size() != 1 || h->properties[0].second != 0) {
            throw Exception("Horn conversion supports only 1 invar property");
        }
        TermManager &tm = h->tm;
        TermList cur, next;
        TypeList sorts;
        // Relations take no Boolean arguments here: a Boolean state
        // variable b travels as an integer argument i in {0, 1}, b being i = 1.
        TermMap as_int;
        Term *ranges_now = tm.make_true(), *ranges_next = tm.make_true();
        Term *zero = tm.make_number(Number(0L)), *one = tm.make_number(Number(1L));
        for (Term *s : h->state_vars) {
            Term *n = h->next_of[s];
            if (s->get_type() == tm.get_bool_type()) {
                std::string name = s->get_decl()->name;
                Term *si = tm.make_constant(tm.make_fresh_symbol(name + ".int", tm.get_int_type()));
                Term *ni = tm.make_constant(tm.make_fresh_symbol(name + ".int.next", tm.get_int_type()));
                // For a Boolean b the map sends b to b.int = 1, and the range condition demands
                // b.int = 0 or b.int = 1. Without the range a value such as 2 would be one more
                // way of saying false.
                as_int[s] = tm.make_equal(si, one);
                as_int[n] = tm.make_equal(ni, one);
                ranges_now = tm.make_and(ranges_now, tm.make_or(tm.make_equal(si, zero), as_int[s]));
                ranges_next = tm.make_and(ranges_next, tm.make_or(tm.make_equal(ni, zero), as_int[n]));
                // The loop variable is a copy of the pointer, so replacing it changes the
                // relation's arguments but not the handle's list.
                s = si;
                n = ni;
            }
            cur.push_back(s);
            next.push_back(n);
            sorts.push_back(s->get_type());
        }
        auto coded = [&](Term *f) { return as_int.empty() ? f : tm.substitute(f, as_int, false, false); };
        // A system without state variables gives a relation without arguments. It is then a plain
        // Boolean constant, not a function of an empty argument list, and `apply` makes the same
        // distinction.
        Type *type = sorts.empty() ? tm.get_bool_type() : tm.get_function_type(sorts, tm.get_bool_type());
        Decl *inv = tm.make_fresh_symbol(".inv", type);
        auto apply = [&](TermList &args) { return args.empty() ? tm.make_constant(inv) : tm.make_term(inv, args); };
        Term *now = apply(cur), *then = apply(next);
        // The clauses say that initial states are in the relation, that it is closed under the
        // transitions and that it holds no state violating the property. For a counter: x = 0
        // gives inv(x); inv(x) and x' = x + 1 give inv(x'); inv(x) and not (x >= 0) is impossible.
        std::vector<HornClause> clauses(3);
        clauses[0].constraint = tm.make_and(coded(h->init), ranges_now);
        clauses[0].head = now;
        // Only the successor's arguments need their range here. The current ones come from
        // inv(now), and the first two clauses put nothing but 0 and 1 into its coded positions.
        clauses[1].constraint = tm.make_and(coded(h->trans), ranges_next);
        clauses[1].head = then;
        clauses[1].body = {now};
        // No head is assigned: this clause derives no relation but states that its body and
        // constraint cannot hold together.
        clauses[2].constraint = tm.make_not(coded(h->properties[0].first));
        clauses[2].body = {now};
        write_horn_clauses(tm, out, clauses);
        return static_cast<bool>(out);
    } catch (const Exception &e) {
        h->last_error = e.message();
        return false;
    }
}

} // namespace qsol::ic3

extern "C" {

namespace
{

using Writer = bool (*)(qsol_ic3, std::ostream &);

// A writer's text written to a file (0, or -1 with the handle's error).
int dump_file(qsol_ic3 h, FILE *out, Writer write, const char *failure)
{
    if (!h) {
        return -1;
    }
    if (!out) {
        h->last_error = "Invalid output file";
        return -1;
    }
    // The text is built in memory first, so a model that cannot be written leaves the file
    // untouched.
    std::ostringstream text;
    if (!write(h, text)) {
        return -1;
    }
    std::string s = text.str();
    // The flush brings out errors that buffering would hide until a later call. The file is left
    // open for the caller, who owns it.
    if (std::fwrite(s.data(), 1, s.size(), out) != s.size() || std::fflush(out) != 0) {
        h->last_error = failure;
        return -1;
    }
    return 0;
}

// A writer's text as a string from malloc, or null.
char *dump_string(qsol_ic3 h, Writer write)
{
    if (!h) {
        return nullptr;
    }
    std::ostringstream text;
    if (!write(h, text)) {
        return nullptr;
    }
    std::string s = text.str();
    // C callers release the string with free, hence malloc and not new. The extra byte takes the
    // terminating zero that c_str supplies.
    char *r = static_cast<char *>(std::malloc(s.size() + 1));
    if (r) {
        std::memcpy(r, s.c_str(), s.size() + 1);
    }
    return r;
}

} // namespace

int qsol_ic3_dump_horn_file(qsol_ic3 h, FILE *out)
{
    return dump_file(h, out, qsol::ic3::qsol_ic3_write_horn, "error writing the clauses");
}

char *qsol_ic3_dump_horn_string(qsol_ic3 h)
{
    return dump_string(h, qsol::ic3::qsol_ic3_write_horn);
}

int qsol_ic3_dump_model_file(qsol_ic3 h, FILE *out)
{
    return dump_file(h, out, qsol::ic3::qsol_ic3_write_model, "error writing the model");
}

char *qsol_ic3_dump_model_string(qsol_ic3 h)
{
    return dump_string(h, qsol::ic3::qsol_ic3_write_model);
}

int qsol_ic3_read_model_file(qsol_ic3 h, FILE *in)
{
    if (!h) {
        return -1;
    }
    if (!in) {
        h->last_error = "Invalid input file";
        return -1;
    }
    // The parser reads the file as a stream: a file that holds no model
    // (an endless device, a long run of blanks) is refused by the scanner
    // within its bounded buffer, never first loaded whole.
    qsol::file_istream stream(in);
    // The result is held back until ferror has been asked: a device error can look like the end of
    // the input, and a script cut short there might still parse. Its message then replaces
    // whatever the reader had set.
    const bool read = qsol::ic3::qsol_ic3_read_model_stream(h, stream);
    if (std::ferror(in)) {
        h->last_error = "error reading the model";
        return -1;
    }
    return read ? 0 : -1;
}

int qsol_ic3_read_model_string(qsol_ic3 h, const char *text)
{
    if (!h) {
        return -1;
    }
    // A null text is read like an empty one, since a string stream cannot be built from a null
    // pointer.
    std::istringstream stream(text ? text : "");
    return qsol::ic3::qsol_ic3_read_model_stream(h, stream) ? 0 : -1;
}

} // extern "C"
