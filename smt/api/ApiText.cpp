// Terms as SMT-LIB text at the function interface: formulas read from
// SMT-LIB 1 benchmarks and SMT-LIB 2 scripts (files or texts), single terms
// read over the environment's symbols, named and annotated lists read and
// written, and formulas printed as whole benchmarks or scripts; and the
// depth-first term visit.
#include "smt/api/ApiSupport.h"
#include "smt/parser/SmtLib1Parser.h"
#include "smt/parser/SmtLib2Parser.h"
#include "smt/preprocess/TermDagVisitor.h"
#include "smt/terms/TermPrinter.h"
#include "smt/utils/FileStream.h"
#include "smt/utils/ScopeExit.h"

#include <sstream>

using namespace qsol;
using namespace qsol::api;

namespace {

TermManager &tm_of(EnvRecord &r) { return r.env->get_term_manager(); }

// Copies just the two number formats from the environment's configuration; the other settings keep
// the defaults of PrinterSettings. The configuration is read afresh for each print, so a changed
// format shows in the next one.
PrinterSettings printer_settings(EnvRecord &r)
{
    PrinterSettings s;
    s.bv_number_format = r.env->get_config().printer.bv_number_format;
    s.fp_number_format = r.env->get_config().printer.fp_number_format;
    return s;
}

// The stream of a caller's FILE for the length of one call (the FILE stays
// open); a null FILE is refused.
FILE *checked_file(FILE *f)
{
    if (!f) {
        throw Exception("invalid file: null");
    }
    return f;
}

// Guards the construction of std::istringstream and the << on a char pointer, both undefined for a
// null pointer. An empty text passes and is left to the parser.
const char *checked_text(const char *text)
{
    if (!text) {
        throw Exception("invalid text: null");
    }
    return text;
}

Term *read_smtlib1(EnvRecord &r, std::istream &in)
{
    SmtLib1Parser parser(tm_of(r));
    return parser.parse(in);
}

Term *read_smtlib2(EnvRecord &r, std::istream &in)
{
    SmtLib2Parser parser(tm_of(r), false);
    return parser.parse(in);
}

// An array of n uninitialised text slots. For n == 0 one byte is requested, because malloc(0) may
// return null and that would look like a failure; an empty list thus still yields a pointer that
// can be freed.
char **alloc_texts(std::size_t n)
{
    auto *mem = static_cast<char **>(std::malloc(n == 0 ? 1 : n * sizeof(char *)));
    if (!mem) {
        throw Exception("malloc() failed");
    }
    return mem;
}

// Frees the first n texts and then the array itself. The slots from n on are not read, so a partly
// filled array can be released by passing the number of slots filled so far.
void free_texts(char **texts, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        std::free(texts[i]);
    }
    std::free(texts);
}

// Reads a script and hands back two parallel arrays, names[i] belonging to terms[i], with their
// common length in n. The texts and the array holding them are separate allocations, so both need
// freeing. The three output pointers are checked before anything is parsed.
int read_named(EnvRecord &r, std::istream &in, size_t *n, char ***names, qsol_term **terms)
{
    if (!n || !names || !terms) {
        throw Exception("invalid output argument: null");
    }
    SmtLib2Parser parser(tm_of(r), true);
    const auto &named = parser.parse_named_terms(in);
    *n = named.size();
    std::vector<Term *> list;
    char **texts = alloc_texts(named.size());
    std::size_t filled = 0;
    // Captures filled by reference, so the count at the time of the exit is used. If copying the
    // third name throws, filled is 2: slots 0 and 1 are freed, then the array, and the unset third
    // slot is not touched.
    ScopeExit free_on_error([&] { free_texts(texts, filled); });
    for (const auto &[name, term] : named) {
        // The parser is local to this call, so the caller gets a copy of the name. The count goes
        // up only after the copy has succeeded, which keeps every counted slot valid for
        // free_texts.
        texts[filled] = copy_text(name);
        ++filled;
        list.push_back(term);
    }
    *terms = copy_terms(list, nullptr);
    // Dismissed only after copy_terms, the last step that can throw. From here on the texts belong
    // to the caller.
    free_on_error.dismiss();
    *names = texts;
    return 0;
}

// Reads a script into one entry per (term, annotation) pair, not per term: t with two annotations
// and u with one give n = 3, terms t, t, u and six texts. The key of pair i is at annotations[2 *
// i] and its value at annotations[2 * i + 1], the layout that split_annotations takes apart again.
int read_annotated(EnvRecord &r, std::istream &in, size_t *n, qsol_term **terms, char ***annotations)
{
    if (!n || !terms || !annotations) {
        throw Exception("invalid output argument: null");
    }
    SmtLib2Parser parser(tm_of(r), false);
    parser.parse_script(in);
    TermList annotated;
    parser.get_annotated_terms(annotated);
    std::vector<Term *> list;
    // Pointers into the annotation lists obtained from the parser, so they are good only while the
    // parser lives and its lists stay unchanged.
    std::vector<const TermAnnotation *> pairs;
    for (Term *t : annotated) {
        if (const AnnotationList *a = parser.get_term_annotations(t)) {
            for (const TermAnnotation &kv : *a) {
                list.push_back(t);
                pairs.push_back(&kv);
            }
        }
    }
    *n = list.size();
    char **texts = alloc_texts(2 * pairs.size());
    // Counts single texts, not pairs, so a failure between a key and its value still frees the
    // key.
    std::size_t filled = 0;
    ScopeExit free_on_error([&] { free_texts(texts, filled); });
    for (const TermAnnotation *kv : pairs) {
        texts[filled] = copy_text(kv->first);
        ++filled;
        texts[filled] = copy_text(kv->second);
        ++filled;
    }
    *terms = copy_terms(list, nullptr);
    free_on_error.dismiss();
    *annotations = texts;
    return 0;
}

void write_smtlib1(EnvRecord &r, std::ostream &out, Term *t)
{
    PrinterSettings settings = printer_settings(r);
    SmtLib1TermPrinter printer(tm_of(r), &settings, "", "");
    printer.print(out, t);
}

void write_smtlib2(EnvRecord &r, std::ostream &out, Term *t, const char *logic, bool defines)
{
    // The printer is given the address of settings, which is therefore declared first and
    // destroyed last.
    PrinterSettings settings = printer_settings(r);
    SmtLib2TermPrinter printer(tm_of(r), &settings, logic ? logic : "", "", defines, nullptr);
    printer.print(out, t);
}

// A list of terms with (key, value) annotations, n of each; for a named list
// the key is "named".
void write_list(EnvRecord &r, std::ostream &out, size_t n, qsol_term *terms, char **keys, char **values)
{
    // Null arrays are accepted for an empty list, as the loop below then reads nothing.
    if (n > 0 && (!terms || !values)) {
        throw Exception("invalid list: null");
    }
    SmtLib2TermPrinter::Annotations annotations;
    TermList list;
    // Each entry is checked and collected before the printer is built, so a bad entry at the end
    // of the list leaves the output without any text.
    for (size_t i = 0; i < n; ++i) {
        Term *t = term_of(r, terms[i]);
        const char *key = keys ? keys[i] : "named";
        if (!key || !values[i]) {
            throw Exception("invalid annotation: null");
        }
        // Pairs are grouped by term in input order: (t, a), (t, b), (u, c) gives t the annotations
        // a and b, and u the annotation c.
        annotations[t].emplace_back(key, values[i]);
        list.push_back(t);
    }
    PrinterSettings settings = printer_settings(r);
    SmtLib2TermPrinter printer(tm_of(r), &settings, "", "", true, &annotations);
    printer.print_list(out, list);
}

// Runs read on a stream over text inside guarded. The null check sits inside the lambda as well,
// so its Exception takes the same path as a parse error and ends in error_value.
template <class R, class Read> R from_text(qsol_env env, R error_value, const char *text, Read &&read)
{
    return guarded(env, error_value, [&](EnvRecord &r) {
        std::istringstream in(checked_text(text));
        return read(r, in);
    });
}

template <class R, class Read> R from_file(qsol_env env, R error_value, FILE *f, Read &&read)
{
    return guarded(env, error_value, [&](EnvRecord &r) {
        file_istream in(checked_file(f));
        return read(r, in);
    });
}

// The (key, value) pairs of an annotated list, split into two columns.
void split_annotations(size_t n, char **annotations, std::vector<char *> &keys, std::vector<char *> &values)
{
    if (n > 0 && !annotations) {
        throw Exception("invalid list: null");
    }
    for (size_t i = 0; i < n; ++i) {
        keys.push_back(annotations[2 * i]);
        values.push_back(annotations[2 * i + 1]);
    }
}

// Collects the output in memory and copies it out only once write has finished, so a failure part
// way gives null and no partial text. The caller owns the returned copy.
template <class W> char *to_text(qsol_env env, W &&write)
{
    return guarded(env, static_cast<char *>(nullptr), [&](EnvRecord &r) {
        std::ostringstream out;
        write(r, out);
        return copy_text(out.str());
    });
}

template <class W> int to_file(qsol_env env, FILE *f, int error_value, W &&write)
{
    return guarded(env, error_value, [&](EnvRecord &r) {
        file_ostream out(checked_file(f));
        write(r, out);
        // Pushes buffered text on to the FILE before success is reported.
        out.flush();
        return 0;
    });
}

} // namespace

extern "C" {

qsol_term qsol_from_smtlib1(qsol_env env, const char *text)
{
    return from_text(env, error_term, text, [](EnvRecord &r, std::istream &in) { return wrap(read_smtlib1(r, in)); });
}

qsol_term qsol_from_smtlib1_file(qsol_env env, FILE *f)
{
    return from_file(env, error_term, f, [](EnvRecord &r, std::istream &in) { return wrap(read_smtlib1(r, in)); });
}

qsol_term qsol_from_smtlib2(qsol_env env, const char *text)
{
    return from_text(env, error_term, text, [](EnvRecord &r, std::istream &in) { return wrap(read_smtlib2(r, in)); });
}

qsol_term qsol_from_smtlib2_file(qsol_env env, FILE *f)
{
    return from_file(env, error_term, f, [](EnvRecord &r, std::istream &in) { return wrap(read_smtlib2(r, in)); });
}

// Reads a term by wrapping the text in an internal command for the SMT-LIB 2 parser: "(f x)"
// becomes "(.internal-parse-terms ((f x)))".
qsol_term qsol_from_string(qsol_env env, const char *text)
{
    return guarded(env, error_term, [&](EnvRecord &r) {
        std::stringstream in;
        in << "(.internal-parse-terms (" << checked_text(text) << "))";
        return wrap(read_smtlib2(r, in));
    });
}

int qsol_named_list_from_smtlib2(qsol_env env, const char *text, size_t *n, char ***names, qsol_term **terms)
{
    return from_text(env, -1, text,
                     [&](EnvRecord &r, std::istream &in) { return read_named(r, in, n, names, terms); });
}

int qsol_named_list_from_smtlib2_file(qsol_env env, FILE *f, size_t *n, char ***names, qsol_term **terms)
{
    return from_file(env, -1, f, [&](EnvRecord &r, std::istream &in) { return read_named(r, in, n, names, terms); });
}

int qsol_annotated_list_from_smtlib2(qsol_env env, const char *text, size_t *n, qsol_term **terms,
                                     char ***annotations)
{
    return from_text(env, -1, text,
                     [&](EnvRecord &r, std::istream &in) { return read_annotated(r, in, n, terms, annotations); });
}

int qsol_annotated_list_from_smtlib2_file(qsol_env env, FILE *f, size_t *n, qsol_term **terms, char ***annotations)
{
    return from_file(env, -1, f,
                     [&](EnvRecord &r, std::istream &in) { return read_annotated(r, in, n, terms, annotations); });
}

char *qsol_to_smtlib1(qsol_env env, qsol_term t)
{
    return to_text(env, [&](EnvRecord &r, std::ostream &out) { write_smtlib1(r, out, term_of(r, t)); });
}

// Returns 0 on success and 1 on failure, as do the other writers of one formula to a file; the
// list writers use -1 for failure.
int qsol_to_smtlib1_file(qsol_env env, qsol_term t, FILE *f)
{
    return to_file(env, f, 1, [&](EnvRecord &r, std::ostream &out) { write_smtlib1(r, out, term_of(r, t)); });
}

// Same as the _ext form with no logic given and defines switched on.
char *qsol_to_smtlib2(qsol_env env, qsol_term t)
{
    return to_text(env,
                   [&](EnvRecord &r, std::ostream &out) { write_smtlib2(r, out, term_of(r, t), nullptr, true); });
}

char *qsol_to_smtlib2_ext(qsol_env env, qsol_term t, const char *logic, int use_defines)
{
    return to_text(env, [&](EnvRecord &r, std::ostream &out) {
        write_smtlib2(r, out, term_of(r, t), logic, use_defines != 0);
    });
}

int qsol_to_smtlib2_file(qsol_env env, qsol_term t, FILE *f)
{
    return to_file(env, f, 1,
                   [&](EnvRecord &r, std::ostream &out) { write_smtlib2(r, out, term_of(r, t), nullptr, true); });
}

int qsol_to_smtlib2_ext_file(qsol_env env, qsol_term t, const char *logic, int use_defines, FILE *f)
{
    return to_file(env, f, 1, [&](EnvRecord &r, std::ostream &out) {
        write_smtlib2(r, out, term_of(r, t), logic, use_defines != 0);
    });
}

// Goes through print_formula rather than print, for the term alone instead of a whole script.
char *qsol_to_smtlib2_term(qsol_env env, qsol_term t)
{
    return to_text(env, [&](EnvRecord &r, std::ostream &out) {
        PrinterSettings settings = printer_settings(r);
        SmtLib2TermPrinter printer(tm_of(r), &settings, "", "", true, nullptr);
        printer.print_formula(out, term_of(r, t), true);
    });
}

char *qsol_annotated_list_to_smtlib2(qsol_env env, size_t n, qsol_term *terms, char **annotations)
{
    return to_text(env, [&](EnvRecord &r, std::ostream &out) {
        std::vector<char *> keys, values;
        split_annotations(n, annotations, keys, values);
        // With n == 0 keys.data() may be null, which write_list takes to mean a named list; this
        // does no harm, as no key is then looked up.
        write_list(r, out, n, terms, keys.data(), values.data());
    });
}

int qsol_annotated_list_to_smtlib2_file(qsol_env env, size_t n, qsol_term *terms, char **annotations, FILE *f)
{
    return to_file(env, f, -1, [&](EnvRecord &r, std::ostream &out) {
        std::vector<char *> keys, values;
        split_annotations(n, annotations, keys, values);
        write_list(r, out, n, terms, keys.data(), values.data());
    });
}

char *qsol_named_list_to_smtlib2(qsol_env env, size_t n, char **names, qsol_term *terms)
{
    return to_text(env, [&](EnvRecord &r, std::ostream &out) { write_list(r, out, n, terms, nullptr, names); });
}

int qsol_named_list_to_smtlib2_file(qsol_env env, size_t n, char **names, qsol_term *terms, FILE *f)
{
    return to_file(env, f, -1,
                   [&](EnvRecord &r, std::ostream &out) { write_list(r, out, n, terms, nullptr, names); });
}

// Calls cb with 1 before a term's arguments and with 0 after them. The result is 0 even when the
// callback ends the walk early; -1 is left for failures such as a null callback.
int qsol_visit_term(qsol_env env, qsol_term t, qsol_visit_term_callback cb, void *user_data)
{
    return guarded(env, -1, [&](EnvRecord &r) {
        Term *root = term_of(r, t);
        if (!cb) {
            throw Exception("invalid callback: null");
        }
        // Answer 0 goes on into the arguments, 1 passes over them, and any other value, such as 2
        // or -1, stops the walk.
        auto pre = [&](Term *u) {
            int answer = cb(env, wrap(u), 1, user_data);
            return answer == 0 ? TermDagVisitor::DESCEND
                               : answer == 1 ? TermDagVisitor::SKIP_ARGS : TermDagVisitor::STOP;
        };
        // There are no arguments left to skip here, so 0 and 1 count alike and give 1; any other
        // answer gives 0.
        auto post = [&](Term *u) {
            int answer = cb(env, wrap(u), 0, user_data);
            return answer == 0 || answer == 1 ? 1 : 0;
        };
        TermDagVisitor visitor(pre, post, true);
        visitor.walk(root, false);
        return 0;
    });
}

} // extern "C"
