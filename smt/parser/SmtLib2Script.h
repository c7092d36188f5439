#pragma once
// Runs an SMT-LIB 2 script against a solver environment, answering as
// SMT-LIB solvers do: check-sat prints sat, unsat or unknown (also when
// the environment's termination test stopped the search); push, pop,
// get-value, get-model, get-info, get-option, echo and reset are served;
// every bad command gets an (error "...") response with its line, leaves
// the script's state as it was, and the script goes on with the next
// command. A problem with atoms of a theory the environment has no solver
// for is answered unknown, never guessed.
//
// Declarations, definitions and sorts made after a push go with their
// scope at the matching pop (unless the option :global-declarations is
// true): a popped name is undeclared, and may be declared again with
// another sort. The term manager keeps every declaration it made; a name
// declared again stands for a fresh declaration of another spelling, which
// answers print under the name the script gave.
#include "smt/env/Environment.h"
#include "smt/parser/SmtLib2Parser.h"
#include "smt/terms/TermPrinter.h"

#include <istream>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qsol {

class SmtLib2Script : public SmtLib2Parser {
public:
    SmtLib2Script(Environment &env, std::ostream &out);

    // Reads and runs every command of the script.
    void run(std::istream &in);

    // Whether the environment can decide `t`: Boolean structure over Boolean
    // constants, over equalities, functions and if-then-else of
    // uninterpreted sorts, and over linear arithmetic atoms (when the
    // arithmetic solver is on); never terms that mix the two.
    bool decidable(Term *t) const;

    void assert_formula(Term *term) override;
    void check_sat() override;
    void check_sat_assumptions(const TermList &terms) override;
    void push(std::int32_t count) override;
    void pop(std::int32_t count) override;
    void annotate_term(Term *term, const AnnotationList &attributes) override;
    void get_value(const TextList &terms) override;
    void get_model() override;
    void get_info(const std::string &keyword) override;
    // The assertions in force, as terms, in the order they were made.
    void get_assertions() override;
    // The interpolant of the assertions in the named groups (annotated
    // `:interpolation-group G`) against all others, as an SMT-LIB term.
    void get_interpolant(const TextList &groups) override;
    // The names (`:named`) of the named assertions of an unsat core.
    void get_unsat_core() override;
    // The assumptions of the last check-sat-assuming that its unsat answer
    // depended on, as terms.
    void get_unsat_assumptions() override;
    // The refutation of the last unsat answer (proofs on) as a numbered
    // graph: one line per rule node, children before their parents, leaves
    // as their terms; the last line names the root.
    void get_proof() override;
    // Two commands of this solver's own, each over one formula:
    // (qsol-bool-simplify F) prints F with its Boolean structure normalised,
    // (qsol-itp-reduce F) an equivalent formula over fewer of F's atoms,
    // found by interpolation. Every other unknown command is refused.
    void generic_command(const std::string &name) override;
    void generic_command_args(const std::string &name, const TextList &args) override;
    void exit() override;
    void reset_assertions() override;
    Decl *declare_fun(const std::string &name, Type *type) override;
    void define_fun(const std::string &name, Type *sort, Term *term) override;
    void define_fun_with_params(const std::string &name, const TermList &params, Type *sort, Term *body) override;
    void declare_sort(const std::string &name, unsigned arity) override;
    void define_sort(const std::string &name, const TypeList &params, Type *body) override;
    Type *make_sort(const std::string &name) override;
    // The chainable floating-point comparisons and the left-associative
    // divisions with more than two arguments, and `fp` over bit-vectors
    // that are not numerals, in terms of the two-argument operators.
    Term *make_indexed_application(const std::string &name, Type *sort, const NumberList &indices,
                                   const TermList &args) override;
    void set_option_string(const std::string &keyword, const std::string &text) override;
    void set_option_int(const std::string &keyword, std::int32_t value) override;
    void set_option_real(const std::string &keyword, double value) override;

private:
    // Prints a solver answer (1 sat, 0 unsat, else unknown) and keeps it.
    void answer(int r);
    // The answer of a solve, unknown (-1) when the environment's
    // termination test stopped it.
    template <class F> int solve_within_budget(F &&solve);
    std::vector<Decl *> name_open_values();
    void run_command(const std::string &text, int line);
    // The commands echo, get-option and reset.
    void echo();
    void get_option();
    void reset();
    // Whether the name stands for a sort the script declared or defined
    // (or a built-in one).
    bool sort_visible(const std::string &name);
    // Takes back the names made since the log had `mark` entries.
    void undo_names(std::size_t mark);
    // The name of a declaration as answers print it.
    std::string symbol_text(Decl *d);
    // The text of a model value of the sort: Real values as decimals,
    // values of uninterpreted sorts as "@", the sort, "_" and a number.
    std::string value_text(Term *v, Type *sort);
    std::string sort_name(Type *sort);
    // Some value of the sort, for a function the model holds no value of.
    std::string default_text(Type *sort);

    Environment &env_;
    std::ostream &out_;
    bool exited_ = false;
    bool last_assuming_ = false; // the last answer came from check-sat-assuming
    const std::string *command_text_ = nullptr; // of the command being run
    // The assumptions of the last check-sat-assuming as written.
    std::unordered_map<Term *, std::string> assumption_texts_;
    // Whether every assertion in force was read and is decidable: false
    // after an undecidable assertion and after a refused command that may
    // have left one out, until a pop below it or a reset. Saved per push.
    bool answerable_ = true;
    std::vector<bool> answerable_stack_;
    // The declarations in force, in the order they were made: what
    // get-model lists.
    std::vector<Decl *> declared_;
    // The undo log of the names the script made: a declaration (with the
    // declaration its name stood for before, none when it was undeclared),
    // a definition, or a sort (and whether its name was a sort before).
    // Each push marks the log; the pop takes back what follows the mark, a
    // refused command what it made.
    struct ScopedName {
        enum Kind { DECLARATION, DEFINITION, SORT } kind;
        std::string name;
        Decl *previous = nullptr;
        bool was_visible = false;
    };
    std::vector<ScopedName> names_;
    std::vector<std::size_t> names_marks_;
    bool global_declarations_ = false;
    // Sort names a pop or a reset took back.
    std::unordered_set<std::string> hidden_sorts_;
    // Declarations of another spelling than the script's name, and the
    // name as answers print it.
    std::unordered_map<Decl *, std::string> renamed_;
    // The options the script set, as written.
    std::unordered_map<std::string, std::string> options_;
    // The names given to the values of uninterpreted sorts since the last
    // check-sat, and how many each sort has.
    std::unordered_map<Term *, std::string> abstract_names_;
    std::unordered_map<Type *, unsigned> abstract_counts_;
    std::vector<TextList> pending_values_;
    // A formula command met during a parse, run after it (its argument is
    // parsed by a parse of its own).
    std::vector<std::string> pending_formula_commands_;
    void run_formula_command(const std::string &name, const std::string &command, int line);
    // Writes values, symbols and sorts of answers; its caches serve the whole script.
    SmtLib2TermPrinter printer_;
    bool last_sat_ = false;
    bool last_unsat_ = false;
    // With interpolation: the environment's group of each group name (the
    // empty name is the group of assertions without one).
    std::unordered_map<std::string, int> itp_groups_;
    // The name of each named assertion in force. A formula named again
    // takes the newer name; a pop gives back the names it had before the
    // push (the undo log, one mark per push).
    struct NameChange {
        Term *term;
        std::string previous; // empty: the formula had no name
    };
    std::unordered_map<Term *, std::string> assertion_names_;
    // The names given in the command being run: the parser keeps a term's
    // annotations for good, so the same formula asserted later without a
    // name would otherwise take the old one.
    std::unordered_map<Term *, std::string> command_names_;
    // The interpolation groups given in the command being run, likewise.
    std::unordered_map<Term *, std::string> command_groups_;
    std::vector<NameChange> name_changes_;
    std::vector<std::size_t> name_marks_;
};

} // namespace qsol
