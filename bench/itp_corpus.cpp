// itp_corpus [--z3 PATH] [--logic L]... [--max-size BYTES] [--timeout S]:
// the interpolants and the existential elimination of the library checked
// on the SMT-LIB corpus (../shared/smtlib), side by side with an
// independent solver.
//
// Interpolants: every unsatisfiable problem of the logics (QF_UF, QF_LRA,
// QF_LIA, QF_UFLRA and QF_BV by default), its conjuncts split into an A half and
// a B half, is solved under each interpolation system (0, 1, 2) with proof
// simplification off and on; every interpolant I must make A and not I
// unsatisfiable and I and B unsatisfiable (asked of the independent solver,
// and of the library itself), and use only symbols common to A and B.
//
// Elimination: for the QF_LRA problems, the first half of the real
// constants is eliminated by both algorithms; the independent solver must
// find the result equivalent to the formula with those constants
// existentially quantified.
//
// Without an independent solver (no --z3 and no /usr/bin/z3) only the
// library's own checks run. Prints one line per failure and a summary;
// exits 1 when anything failed.
#include "ChildProcess.h"

#include "smt/env/Environment.h"
#include "smt/existelim/ExistElim.h"
#include "smt/parser/SmtLib2Script.h"
#include "smt/terms/TermPrinter.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qsol;

struct Budget : TerminationTest {
    long left;
    explicit Budget(long steps) : left(steps) {}
    void test() override
    {
        if (--left < 0) {
            throw terminated("budget spent");
        }
    }
};

struct Options {
    std::string z3;
    std::set<std::string> logics;
    std::uintmax_t max_size = 200000;
    double timeout_s = 20;
};

void conjuncts(TermManager &tm, Term *f, std::vector<Term *> &out)
{
    if (f->get_decl() == tm.get_and_decl()) {
        for (Term *a : *f) {
            conjuncts(tm, a, out);
        }
    } else {
        out.push_back(f);
    }
}

void user_constants(TermManager &tm, Term *t, std::set<Decl *> &out)
{
    std::vector<Term *> stack{t};
    std::set<Term *> seen;
    while (!stack.empty()) {
        Term *x = stack.back();
        stack.pop_back();
        if (!seen.insert(x).second) {
            continue;
        }
        if (!tm.is_internal_decl(x->get_decl())) {
            out.insert(x->get_decl());
        }
        stack.insert(stack.end(), x->begin(), x->end());
    }
}

Term *conjunction(TermManager &tm, const std::vector<Term *> &fs)
{
    Term *r = tm.make_true();
    for (Term *f : fs) {
        r = tm.make_and(r, f);
    }
    return r;
}

// The answer of the independent solver to a script ("" when it gave none).
std::string ask(const Options &o, const std::string &script)
{
    const std::string in = child_temp_file("itp_corpus_in", script);
    const std::string out = child_temp_file("itp_corpus_out", "");
    int fd = open(out.c_str(), O_WRONLY | O_TRUNC);
    run_child({o.z3, in}, fd, fd, o.timeout_s);
    close(fd);
    std::ifstream answer(out);
    std::string line;
    std::getline(answer, line);
    std::remove(in.c_str());
    std::remove(out.c_str());
    return line;
}

// A script asking whether a formula is satisfiable.
std::string script_of(TermManager &tm, Term *f)
{
    SmtLib2TermPrinter printer(tm, nullptr, "ALL", "unknown", false, nullptr);
    std::ostringstream out;
    printer.print(out, f);
    std::string text = out.str();
    if (text.find("(check-sat)") == std::string::npos) {
        text += "(check-sat)\n";
    }
    return text;
}

// The library's own answer on a formula alone: 0 unsat, 1 sat, -1 none
// within the budget.
int solve_alone(TermManager &tm, Term *f)
{
    Configuration config;
    Environment env(config, &tm);
    Budget budget(2000000);
    env.set_termination_test(&budget);
    env.assert_formula(f);
    try {
        return env.solve() == 0 ? 0 : 1;
    } catch (const TerminationTest::terminated &) {
        return -1;
    }
}

struct Counts {
    int problems = 0, interpolants = 0, declined = 0, failures = 0, eliminations = 0, limited = 0;
    int finished = 0; // set by a child that ran its problem to the end
};

// The pipe to the parent of a child that checks one problem: every failure
// is sent at once, so that a child that dies later (memory, CPU) loses none.
int report_channel = -1;

void send(const Counts &c)
{
    if (report_channel >= 0 && write(report_channel, &c, sizeof c) != static_cast<ssize_t>(sizeof c)) {
        _exit(2);
    }
}

void fail(Counts &c, const std::string &file, const std::string &what)
{
    ++c.failures;
    std::cout << "FAIL " << file << ": " << what << "\n" << std::flush;
    send(c);
}

void check_interpolants(const Options &o, const std::string &file, TermManager &tm, const std::vector<Term *> &parts,
                        Counts &counts)
{
    const auto half = static_cast<std::ptrdiff_t>(parts.size() / 2);
    const std::vector<Term *> a(parts.begin(), parts.begin() + half), b(parts.begin() + half, parts.end());
    std::set<Decl *> sa, sb;
    for (Term *f : a) {
        user_constants(tm, f, sa);
    }
    for (Term *f : b) {
        user_constants(tm, f, sb);
    }
    for (int mode : {0, 1, 2}) {
        for (bool simplify : {false, true}) {
            const std::string tag = " (mode " + std::to_string(mode) + (simplify ? ", simplified)" : ")");
            Configuration config;
            config.interpolation = true;
            config.dpll.interpolation_mode = mode;
            config.dpll.proof_simplification = simplify;
            Environment env(config, &tm);
            Budget budget(2000000);
            env.set_termination_test(&budget);
            const int ga = env.create_itp_group(), gb = env.create_itp_group();
            env.set_itp_group(ga);
            for (Term *f : a) {
                env.assert_formula(f);
            }
            env.set_itp_group(gb);
            for (Term *f : b) {
                env.assert_formula(f);
            }
            Term *itp;
            try {
                if (env.solve() != 0) {
                    fail(counts, file, "not unsat with interpolation" + tag);
                    continue;
                }
                itp = env.get_interpolant({ga});
            } catch (const TerminationTest::terminated &) {
                ++counts.declined;
                continue;
            } catch (const Exception &e) {
                fail(counts, file, "no interpolant: " + e.message() + tag);
                continue;
            }
            ++counts.interpolants;
            std::set<Decl *> si;
            user_constants(tm, itp, si);
            for (Decl *d : si) {
                if (!sa.count(d) || !sb.count(d)) {
                    fail(counts, file, "local symbol " + std::string(d->name) + tag);
                }
            }
            Term *a_not_i = tm.make_and(conjunction(tm, a), tm.make_not(itp));
            Term *i_and_b = tm.make_and(conjunction(tm, b), itp);
            const int implied = solve_alone(tm, a_not_i), apart = solve_alone(tm, i_and_b);
            if (implied == 1 || apart == 1) {
                fail(counts, file, "the library refutes the interpolant" + tag);
            } else if (implied < 0 || apart < 0) {
                ++counts.declined; // the library's own check ran out of budget
            }
            if (!o.z3.empty()) {
                if (ask(o, script_of(tm, a_not_i)) != "unsat") {
                    fail(counts, file, "A does not imply I for the independent solver" + tag);
                }
                if (ask(o, script_of(tm, i_and_b)) != "unsat") {
                    fail(counts, file, "I and B satisfiable for the independent solver" + tag);
                }
            }
        }
    }
}

void check_elimination(const Options &o, const std::string &file, TermManager &tm, Term *formula, Counts &counts)
{
    std::set<Decl *> symbols;
    user_constants(tm, formula, symbols);
    std::vector<Term *> reals;
    for (Decl *d : symbols) {
        if (d->get_arity() == 0 && decl_result_type(d) == tm.get_real_type()) {
            reals.push_back(tm.make_constant(d));
        }
    }
    if (reals.size() < 2) {
        return;
    }
    const std::vector<Term *> elim(reals.begin(), reals.begin() + static_cast<std::ptrdiff_t>(reals.size() / 2));
    for (int algorithm : {0, 1}) {
        Term *result;
        try {
            LogStream log;
            existelim::ExistElimOptions options;
            options.allsat_minimize_model = true;
            result = existelim_eliminate(tm, log, formula, elim, algorithm, options);
        } catch (const Exception &e) {
            fail(counts, file, "elimination " + std::to_string(algorithm) + ": " + e.message());
            continue;
        }
        ++counts.eliminations;
        if (o.z3.empty()) {
            continue;
        }
        SmtLib2TermPrinter printer(tm, nullptr, "ALL", "unknown", false, nullptr);
        std::set<Decl *> kept;
        user_constants(tm, formula, kept);
        user_constants(tm, result, kept);
        std::string script = "(set-logic ALL)\n";
        for (Decl *d : kept) {
            if (std::find_if(elim.begin(), elim.end(), [d](Term *x) { return x->get_decl() == d; }) == elim.end()) {
                std::ostringstream decl;
                printer.declare_fun(decl, d);
                script += decl.str();
            }
        }
        std::ostringstream f, r;
        printer.print_formula(f, formula, false);
        printer.print_formula(r, result, false);
        std::string bound;
        for (Term *x : elim) {
            bound += "(" + printer.quote_symbol(x->get_decl()->name) + " Real)";
        }
        script += "(assert (not (= (exists (" + bound + ") " + f.str() + ") " + r.str() + ")))\n(check-sat)\n";
        const std::string answer = ask(o, script);
        if (answer != "unsat") {
            fail(counts, file, "elimination " + std::to_string(algorithm) + " not equivalent (" + answer + ")");
        }
    }
}

// One problem of the corpus: parsed, then its interpolants and (QF_LRA)
// its eliminations checked.
void run_problem(const Options &o, const std::filesystem::path &root, const std::string &file,
                 const std::string &logic, const std::string &status, Counts &counts)
{
    Configuration plain;
    Environment parsed(plain);
    TermManager &tm = parsed.get_term_manager();
    tm.set_no_bool_arguments(false);
    Budget budget(2000000);
    parsed.set_termination_test(&budget);
    std::ifstream in(root / file);
    std::ostringstream answers;
    SmtLib2Script(parsed, answers).run(in);
    std::vector<Term *> asserted, parts;
    parsed.get_asserted_formulas(asserted);
    for (Term *f : asserted) {
        conjuncts(tm, f, parts);
    }
    ++counts.problems;
    if (status == "unsat" && answers.str() == "unsat\n" && parts.size() >= 2) {
        check_interpolants(o, file, tm, parts, counts);
    }
    if (logic == "QF_LRA" && answers.str() != "unknown\n") {
        check_elimination(o, file, tm, conjunction(tm, parts), counts);
    }
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (std::filesystem::exists("/usr/bin/z3")) {
        o.z3 = "/usr/bin/z3";
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--z3") {
            o.z3 = option_value(argc, argv, i);
        } else if (arg == "--logic") {
            o.logics.insert(option_value(argc, argv, i));
        } else if (arg == "--max-size") {
            o.max_size = std::stoull(option_value(argc, argv, i));
        } else if (arg == "--timeout") {
            o.timeout_s = std::stod(option_value(argc, argv, i));
        } else {
            std::cerr << "usage: itp_corpus [--z3 PATH] [--logic L]... [--max-size BYTES] [--timeout S]\n";
            return 2;
        }
    }
    if (o.logics.empty()) {
        o.logics = {"QF_UF", "QF_LRA", "QF_LIA", "QF_UFLRA", "QF_BV"};
    }
    const std::filesystem::path root = SMTLIB_DIR;
    std::ifstream tsv(root / "expected.tsv");
    if (!tsv) {
        std::cerr << "itp_corpus: no corpus at " << root << "\n";
        return 2;
    }
    Counts counts;
    std::string line;
    std::getline(tsv, line);
    while (std::getline(tsv, line)) {
        std::istringstream fields(line);
        std::string file, logic, status;
        std::getline(fields, file, '\t');
        std::getline(fields, logic, '\t');
        std::getline(fields, status, '\t');
        if (!o.logics.count(logic) || std::filesystem::file_size(root / file) > o.max_size) {
            continue;
        }
        // Each problem runs in a child under limits of memory and CPU time:
        // one that exceeds them is counted, not waited for.
        int channel[2];
        if (pipe(channel) != 0) {
            std::perror("pipe");
            return 2;
        }
        std::cout.flush();
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("fork");
            return 2;
        }
        if (pid > 0) {
            close(channel[1]);
            // the last report of the child: final, or its failures so far
            Counts child{}, report{};
            while (read(channel[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report)) {
                child = report;
            }
            close(channel[0]);
            const bool got = child.finished != 0;
            int status = 0;
            waitpid(pid, &status, 0);
            counts.failures += child.failures;
            if (!got) {
                ++counts.limited;
                std::cout << "LIMIT " << file << "\n" << std::flush;
                continue;
            }
            counts.problems += child.problems;
            counts.interpolants += child.interpolants;
            counts.eliminations += child.eliminations;
            counts.declined += child.declined;
            continue;
        }
        close(channel[0]);
        rlimit memory{rlim_t(2) << 30, rlim_t(2) << 30};
        setrlimit(RLIMIT_AS, &memory);
        rlimit cpu{static_cast<rlim_t>(o.timeout_s * 10), static_cast<rlim_t>(o.timeout_s * 10)};
        setrlimit(RLIMIT_CPU, &cpu);
        report_channel = channel[1];
        Counts mine{};
        run_problem(o, root, file, logic, status, mine);
        std::cout.flush();
        mine.finished = 1;
        send(mine);
        _exit(0);
    }
    std::cout << counts.problems << " problems, " << counts.interpolants << " interpolants, " << counts.eliminations
              << " eliminations checked" << (o.z3.empty() ? " (no independent solver)" : "") << ", "
              << counts.declined << " declined (budget), " << counts.limited << " over the limits, "
              << counts.failures << " failures\n";
    return counts.failures == 0 ? 0 : 1;
}
