// The SMT-LIB corpus driver: runs qsol_smt2 on every problem of one logic
// (or of all logics) of ../shared/smtlib (its expected.tsv), checks each
// answer against the recorded status and prints per problem the CPU time,
// the z3 time of the corpus and their ratio, then the solved count, the
// number of wrong answers and the ratio of the total times.
//
//   smtlib_corpus [--solver PATH] [--dir CORPUS] [--logic LOGIC|all]...
//                 [--timeout SECONDS] [--only NAME]... [--z3 PATH]
//                 [--cvc5 PATH] [--option NAME=VALUE]... [--repeat N]
//
// The default logic is QF_UF. Each problem runs in a child process given an
// argument vector (no shell), limited to the timeout in CPU seconds; the
// times are CPU times of the child, process start included, so a loaded
// machine changes them little. With --z3, the given z3 binary also runs
// every problem (same limits) and its time is printed beside the others;
// --cvc5 does the same with a cvc5 binary. With either, each problem also
// gets its ratio to the faster of the references run ("x_best"), and a line
// per logic gives the totals, the ratio of the totals to the faster
// reference's total and the worst single ratio.
// An answer printed after an error line is reported as "error", not judged.
// Each --option is handed to qsol_smt2 as -o NAME=VALUE (a library option,
// such as theory.bv.eager=false), never to z3. With --repeat N every problem
// runs N times under each solver, the solvers taking turns, and each
// solver's least CPU time counts (a loaded machine slows some runs, never
// speeds one up); an answer of ours that is not the expected one in any of
// the runs is the one judged.
// Exit status: 0 when no answer is wrong, 1 otherwise, 2 on a usage error.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "tests/support/SmtlibCorpus.h"

#ifndef QSOL_SMT2_BINARY
#define QSOL_SMT2_BINARY "qsol_smt2"
#endif
#ifndef SMTLIB_DIR
#define SMTLIB_DIR "../shared/smtlib"
#endif

namespace {

using Problem = SmtlibCorpusRow;

struct Run {
    std::string answer = "?"; // "sat", "unsat", "unknown", "timeout" or "?"
    bool error = false;       // the output has an error line
    double cpu_s = 0;
};

// The problems of expected.tsv that have a z3 time.
std::vector<Problem> read_expected(const std::string &dir)
{
    std::vector<Problem> out = read_smtlib_expected(dir + "/expected.tsv");
    std::erase_if(out, [](const Problem &p) { return p.z3_s < 0; });
    return out;
}

// Runs program FILE with its output going to a temporary file; the answer
// is the first output line that is "sat", "unsat" or "unknown".
Run run_solver(const std::string &program, const std::string &file, double timeout_s,
               const std::vector<std::string> &options = {})
{
    const std::string name = child_temp_file("smtlib_corpus", "");
    int out_fd = open(name.c_str(), O_WRONLY | O_TRUNC);
    if (out_fd < 0) {
        std::perror(name.c_str());
        std::exit(2);
    }
    Run result;
    int null_fd = open("/dev/null", O_WRONLY);
    std::vector<std::string> args{program};
    for (const std::string &o : options) {
        args.push_back("-o");
        args.push_back(o);
    }
    args.push_back(file);
    ChildRun child = run_child(args, out_fd, null_fd < 0 ? out_fd : null_fd, timeout_s);
    close(out_fd);
    if (null_fd >= 0) {
        close(null_fd);
    }
    result.cpu_s = child.cpu_s;
    const bool timed_out = child.timed_out;
    std::ifstream in(name);
    std::string line;
    while (!timed_out && std::getline(in, line)) {
        result.error = result.error || line.rfind("(error", 0) == 0;
        if (line == "sat" || line == "unsat" || line == "unknown") {
            result.answer = line;
            break;
        }
    }
    in.close();
    std::remove(name.c_str());
    if (timed_out) {
        result.answer = "timeout";
    }
    return result;
}

const char *verdict(const Problem &p, const Run &r)
{
    if (r.error) {
        return "error";
    }
    if (r.answer == p.status) {
        return "ok";
    }
    if (r.answer == "sat" || r.answer == "unsat") {
        return "WRONG";
    }
    return r.answer == "timeout" ? "TIMEOUT" : r.answer == "unknown" ? "unknown" : "error";
}

} // namespace

int main(int argc, char **argv)
{
    std::string solver = QSOL_SMT2_BINARY, dir = SMTLIB_DIR, z3, cvc5;
    std::vector<std::string> logics, only, options;
    double timeout_s = 60;
    int repeat = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&] { return option_value(argc, argv, i); };
        if (a == "--solver") {
            solver = value();
        } else if (a == "--dir") {
            dir = value();
        } else if (a == "--logic") {
            logics.push_back(value());
        } else if (a == "--timeout") {
            timeout_s = std::atof(value().c_str());
        } else if (a == "--only") {
            only.push_back(value());
        } else if (a == "--z3") {
            z3 = value();
        } else if (a == "--cvc5") {
            cvc5 = value();
        } else if (a == "--option") {
            options.push_back(value());
        } else if (a == "--repeat") {
            repeat = std::max(1, std::atoi(value().c_str()));
        } else {
            std::fprintf(stderr,
                         "usage: %s [--solver PATH] [--dir CORPUS] [--logic LOGIC|all]... [--timeout S] "
                         "[--only NAME]... [--z3 PATH] [--cvc5 PATH] [--option NAME=VALUE]... [--repeat N]\n",
                         argv[0]);
            return 2;
        }
    }
    if (logics.empty()) {
        logics.push_back("QF_UF");
    }
    const bool all = std::find(logics.begin(), logics.end(), "all") != logics.end();
    std::vector<Problem> problems = read_expected(dir);
    if (problems.empty()) {
        std::fprintf(stderr, "no problems: %s/expected.tsv is missing or empty\n", dir.c_str());
        return 2;
    }
    std::printf("%-62s %-6s %-7s %8s %7s %7s", "problem", "expect", "answer", "cpu_s", "z3col_s", "x_z3col");
    if (!z3.empty()) {
        std::printf(" %7s %7s", "z3_s", "x_z3");
    }
    if (!cvc5.empty()) {
        std::printf(" %7s %7s", "cvc5_s", "x_cvc5");
    }
    const bool refs = !z3.empty() || !cvc5.empty();
    if (refs) {
        std::printf(" %7s", "x_best");
    }
    std::printf("  verdict\n");
    // per logic: our total, the references' totals, the worst single ratio
    struct LogicSum {
        double ours = 0, z3 = 0, cvc5 = 0, worst = 0;
        std::string worst_file;
    };
    std::map<std::string, LogicSum> sums;
    int count = 0, solved = 0, wrong = 0, errors = 0;
    double total = 0, total_col = 0, total_z3 = 0;
    for (const Problem &p : problems) {
        if (!all && std::find(logics.begin(), logics.end(), p.logic) == logics.end()) {
            continue;
        }
        std::string stem = p.file.substr(p.file.find('/') + 1);
        stem = stem.substr(0, stem.find(".smt"));
        if (!only.empty() && std::find(only.begin(), only.end(), stem) == only.end()) {
            continue;
        }
        const std::string path = dir + "/" + p.file;
        // the runs take turns: ours, z3, cvc5, then again
        Run r, z3_run, cvc5_run;
        double least = 0;
        for (int k = 0; k < repeat; ++k) {
            const Run ours = run_solver(solver, path, timeout_s, options);
            least = k == 0 ? ours.cpu_s : std::min(least, ours.cpu_s);
            if (k == 0 || (std::string(verdict(p, r)) == "ok" && std::string(verdict(p, ours)) != "ok")) {
                r = ours;
            }
            if (!z3.empty()) {
                const Run ref = run_solver(z3, path, timeout_s);
                z3_run.cpu_s = k == 0 ? ref.cpu_s : std::min(z3_run.cpu_s, ref.cpu_s);
            }
            if (!cvc5.empty()) {
                const Run ref = run_solver(cvc5, path, timeout_s);
                cvc5_run.cpu_s = k == 0 ? ref.cpu_s : std::min(cvc5_run.cpu_s, ref.cpu_s);
            }
        }
        if (std::string(verdict(p, r)) == "ok") {
            r.cpu_s = least;
        }
        double best = -1;
        const char *v = verdict(p, r);
        ++count;
        solved += !r.error && r.answer == p.status;
        wrong += std::string(v) == "WRONG";
        errors += r.error;
        total += r.cpu_s;
        total_col += p.z3_s;
        std::printf("%-62s %-6s %-7s %8.2f %7.2f %7.2f", p.file.c_str(), p.status.c_str(), r.answer.c_str(), r.cpu_s,
                    p.z3_s, p.z3_s > 0 ? r.cpu_s / p.z3_s : 0.0);
        if (!z3.empty()) {
            const Run &ref = z3_run;
            total_z3 += ref.cpu_s;
            std::printf(" %7.2f %7.2f", ref.cpu_s, ref.cpu_s > 0 ? r.cpu_s / ref.cpu_s : 0.0);
            sums[p.logic].z3 += ref.cpu_s;
            best = ref.cpu_s;
        }
        if (!cvc5.empty()) {
            const Run &ref = cvc5_run;
            std::printf(" %7.2f %7.2f", ref.cpu_s, ref.cpu_s > 0 ? r.cpu_s / ref.cpu_s : 0.0);
            sums[p.logic].cvc5 += ref.cpu_s;
            best = best < 0 ? ref.cpu_s : std::min(best, ref.cpu_s);
        }
        LogicSum &sum = sums[p.logic];
        sum.ours += r.cpu_s;
        if (refs) {
            // times below 10 ms are process start on either side
            const double x = std::max(r.cpu_s, 0.01) / std::max(best, 0.01);
            std::printf(" %7.2f", x);
            if (x > sum.worst) {
                sum.worst = x;
                sum.worst_file = p.file;
            }
        }
        std::printf("  %s\n", v);
        std::fflush(stdout);
    }
    std::printf("solved %d / %d, wrong %d, errors %d; total %.2f s against %.2f s in the z3 column: ratio %.2f\n",
                solved, count, wrong, errors, total, total_col, total_col > 0 ? total / total_col : 0.0);
    if (!z3.empty()) {
        std::printf("z3 here: total %.2f s, ratio %.2f\n", total_z3, total_z3 > 0 ? total / total_z3 : 0.0);
    }
    if (refs) {
        for (const auto &[logic, sum] : sums) {
            double faster = z3.empty() ? sum.cvc5 : cvc5.empty() ? sum.z3 : std::min(sum.z3, sum.cvc5);
            std::printf("logic %s: %.2f s", logic.c_str(), sum.ours);
            if (!z3.empty()) {
                std::printf(", z3 %.2f s", sum.z3);
            }
            if (!cvc5.empty()) {
                std::printf(", cvc5 %.2f s", sum.cvc5);
            }
            std::printf("; ratio to the faster %.2f, worst problem %.2f (%s)\n", faster > 0 ? sum.ours / faster : 0.0,
                        sum.worst, sum.worst_file.c_str());
        }
    }
    return wrong == 0 ? 0 : 1;
}
