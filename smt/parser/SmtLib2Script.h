#pragma once
// Runs an SMT-LIB 2 script against a solver environment, answering as
// SMT-LIB solvers do: check-sat prints sat, unsat or unknown (also when
// the environment's termination test stopped the search); push, pop,
// get-value, get-model and get-info are served; every bad command gets an
// (error "...") response with its line, and the script goes on with the
// next command. A problem with atoms of a theory the environment has no
// solver for is answered unknown, never guessed; so is one in which a
// refused command (an assertion, declaration, definition, push or pop that
// raised an error) may have left out part of the problem.
#include "smt/env/Environment.h"
#include "smt/parser/SmtLib2Parser.h"
#include "smt/parser/TermPrinter.h"

#include <istream>
#include <ostream>
#include <string>
#include <unordered_map>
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

private:
    // Prints a solver answer (1 sat, 0 unsat, else unknown) and keeps it.
    void answer(int r);
    // The answer of a solve, unknown (-1) when the environment's
    // termination test stopped it.
    template <class F> int solve_within_budget(F &&solve);
    std::vector<Decl *> name_open_values();
    void run_command(const std::string &text, int line);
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
    std::vector<Decl *> declared_;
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
    std::vector<NameChange> name_changes_;
    std::vector<std::size_t> name_marks_;
};

} // namespace qsol
