// Helpers of the IC3 module's tests; see ic3_test_support.h.
#include "smt/ic3/tests/ic3_test_support.h"

#include "smt/ic3/Ic3Handle.h"
#include "smt/ic3/ProverFactory.h"

namespace qsol::ic3::test
{

Handle::Handle()
{
    // The config serves only to create the environment and is released at once, which leaves env
    // and h for the destructor.
    qsol_config cfg = qsol_create_config();
    env = qsol_create_env(cfg);
    qsol_destroy_config(cfg);
    h = qsol_ic3_create(env);
}

Handle::~Handle()
{
    // Reverse order of creation: h was made on env, so it goes first.
    qsol_ic3_destroy(h);
    qsol_destroy_env(env);
}

// One null term ends a group and two in a row end the array, so a, b, null, c, null, null gives
// {a, b} and {c}. The terms are copied out, so the caller may free the array afterwards.
std::vector<std::vector<qsol_term>> groups_of(const qsol_term *w)
{
    std::vector<std::vector<qsol_term>> out;
    std::size_t k = 0;
    // w[k + 1] is read only when w[k] is null, so the look-ahead does not pass the end marker.
    while (!(QSOL_ERROR_TERM(w[k]) && QSOL_ERROR_TERM(w[k + 1]))) {
        std::vector<qsol_term> g;
        while (!QSOL_ERROR_TERM(w[k])) {
            g.push_back(w[k++]);
        }
        out.push_back(g);
        ++k;
    }
    return out;
}

// Rebuilds the witness from the C handles by casting each repr back to a Term, one cube per group,
// and hands it to a new checker over the handle's model and options. With holds true the groups
// are read as an invariant, otherwise as the states of a counterexample.
bool witness_checks(qsol_ic3 h, int prop, bool holds, const std::vector<std::vector<qsol_term>> &w)
{
    Witness witness;
    for (auto &g : w) {
        Cube c;
        for (qsol_term t : g) {
            c.push_back(static_cast<Term *>(t.repr));
        }
        witness.push_back(c);
    }
    WitnessChecker checker(h->model, h->options);
    // the property as declared (a reshaped model keeps it aside)
    Term *p = h->model.user_property(prop);
    return holds ? checker.check_invariant(witness, p) : checker.check_counterexample(witness, p);
}

// Takes one case through read, option, init and prove on its own handle, then checks the verdict
// and its witness. A failed ASSERT leaves this function but not the calling test, and the handle
// is still destroyed.
void run_case(const Ic3Case &c, int mode, const char *key, const char *value)
{
    Handle t;
    ASSERT_EQ(qsol_ic3_read_model_string(t.h, c.script), 0) << qsol_ic3_last_error(t.h);
    if (key) {
        ASSERT_EQ(qsol_ic3_set_option(t.h, key, value), 0) << qsol_ic3_last_error(t.h);
    }
    ASSERT_EQ(qsol_ic3_init(t.h, mode), 0) << qsol_ic3_last_error(t.h);
    int r = qsol_ic3_prove(t.h, 0);
    // An unknown verdict is reported as -4, and the case ends here without asking for a witness.
    if (c.expect == Expect::Unknown) {
        EXPECT_EQ(r, -4) << qsol_ic3_last_error(t.h);
        return;
    }
    ASSERT_EQ(r, c.expect == Expect::Safe ? 0 : 1) << qsol_ic3_last_error(t.h);
    qsol_term *w = qsol_ic3_get_witness(t.h);
    ASSERT_NE(w, nullptr) << qsol_ic3_last_error(t.h);
    auto groups = groups_of(w);
    // The groups hold their own copies of the term handles, so the array can go before the check.
    // The terms are still used below, while t keeps their environment alive.
    qsol_free(w);
    if (c.expect == Expect::Unsafe) {
        ASSERT_FALSE(groups.empty());
        // Mode 4 has to find a shortest counterexample, while other modes may return a longer one.
        // With cex_length 7, nine groups pass in another mode and fail in mode 4; a length of 0
        // accepts any number.
        if (c.cex_length > 0 && mode == 4) {
            EXPECT_EQ(static_cast<int>(groups.size()), c.cex_length);
        }
        EXPECT_GE(static_cast<int>(groups.size()), c.cex_length);
    }
    EXPECT_TRUE(witness_checks(t.h, 0, c.expect == Expect::Safe, groups));
}

// Relies on substitution folding the formula down to the shared true or false term, which is why
// comparing pointers is enough. If a symbol stays open, the expectation fails and the result is
// false.
bool holds_in(SmtModelManager &m, Term *f, TermMap assignment)
{
    TermManager &tm = m.tm();
    Term *r = tm.substitute(f, assignment, false, false);
    EXPECT_TRUE(r == tm.make_true() || r == tm.make_false()) << "not evaluated";
    return r == tm.make_true();
}

namespace
{

// All assignments of the variables over their domains.
std::vector<TermMap> assignments(TermManager &tm, const TermList &vars, const Ranges &ranges)
{
    // Starts from one empty assignment, so an empty variable list yields one result and not none.
    // Without it, explore would try no input choice in a system without inputs and find no
    // transitions.
    std::vector<TermMap> out{TermMap{}};
    for (Term *v : vars) {
        std::vector<Term *> values;
        if (v->get_type() == tm.get_bool_type()) {
            values = {tm.make_false(), tm.make_true()};
        } else {
            auto it = ranges.find(v->get_decl()->name);
            EXPECT_NE(it, ranges.end()) << "no range for " << v->get_decl()->name;
            if (it == ranges.end()) {
                return {};
            }
            // Both ends of the range are included.
            for (long k = it->second.first; k <= it->second.second; ++k) {
                values.push_back(tm.make_number(Number(k)));
            }
        }
        // Each variable multiplies the list by its number of values: a Boolean and then a range
        // 0..3 take it from 1 to 2 to 8.
        std::vector<TermMap> grown;
        for (const TermMap &a : out) {
            for (Term *value : values) {
                TermMap b = a;
                b[v] = value;
                grown.push_back(b);
            }
        }
        out = std::move(grown);
    }
    return out;
}

} // namespace

// Breadth-first search that tests every pair of a reached state and a candidate state under each
// input choice. Two variables over 0..3 and one input bit cost up to 16 * 16 * 2 = 512 evaluations
// of the transition formula, so ranges should stay small.
ExplicitStates explore(SmtModelManager &m, const Ranges &ranges)
{
    TermManager &tm = m.tm();
    const std::vector<TermMap> all = assignments(tm, m.state_vars(), ranges);
    const std::vector<TermMap> inputs = assignments(tm, m.inputs(), ranges);
    ExplicitStates out;
    std::vector<int> index(all.size(), -1); // position in out.states
    for (std::size_t s = 0; s < all.size(); ++s) {
        if (holds_in(m, m.init(), all[s])) {
            index[s] = static_cast<int>(out.states.size());
            out.states.push_back(all[s]);
            out.depth.push_back(0);
        }
    }
    // The result list doubles as the queue: it grows inside the loop, so its size is read again
    // each round. States join in order of depth, which makes the first depth recorded the
    // smallest.
    for (std::size_t k = 0; k < out.states.size(); ++k) {
        // Every state gets a row, so succ lines up with states even where a state has no
        // successor.
        out.succ.emplace_back();
        for (std::size_t t = 0; t < all.size(); ++t) {
            for (const TermMap &i : inputs) {
                TermMap env = out.states[k];
                for (Term *v : m.inputs()) {
                    env[v] = i.find(v)->second;
                }
                for (Term *v : m.state_vars()) {
                    env[m.next_var(v)] = all[t].find(v)->second;
                }
                if (!holds_in(m, m.trans(), env)) {
                    continue;
                }
                if (index[t] < 0) {
                    index[t] = static_cast<int>(out.states.size());
                    out.states.push_back(all[t]);
                    out.depth.push_back(out.depth[k] + 1);
                }
                out.succ[k].push_back(index[t]);
                // One input that allows the step is enough, and stopping here lists each successor
                // once.
                break;
            }
        }
    }
    return out;
}

std::string random_finite_system(std::mt19937 &rng, const std::string &annotation)
{
    auto pick = [&](std::initializer_list<const char *> options) {
        std::vector<const char *> v(options);
        return std::string(v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)]);
    };
    auto digit = [&]() { return std::to_string(std::uniform_int_distribution<int>(0, 3)(rng)); };
    // V and W become the two variables, each K a digit.
    auto fill = [&](const std::string &pattern, const std::string &v, const std::string &w) {
        // Every K draws a new digit, so two K in one pattern may differ: (= V K) can become (= x
        // 2). The capitals V, W and K cannot be used for anything else in a pattern.
        std::string e;
        for (char c : pattern) {
            e += c == 'V' ? v : c == 'W' ? w : c == 'K' ? digit() : std::string(1, c);
        }
        return e;
    };
    auto next = [&](const std::string &v, const std::string &w) {
        auto condition = [&]() { return fill(pick({"i", "(not i)", "(= V W)", "(< V W)", "(= V K)", "(> W K)", "(<= V K)"}), v, w); };
        // Each choice maps 0..3 into 0..3: the increment is guarded by V < 3 and the decrement by
        // V > 0. A new pattern must keep to this, because explore drops a step whose target lies
        // outside the ranges.
        auto update = [&]() {
            return fill(pick({"V", "W", "(ite (< V 3) (+ V 1) V)", "(ite (> V 0) (- V 1) V)", "(ite (< V 3) (+ V 1) 0)", "K"}),
                        v, w);
        };
        return "(ite " + condition() + " " + update() + " " + update() + ")";
    };
    // The property may be true or false, and some draws are trivial, such as V <= 3, so the
    // expected verdict has to be computed for each system.
    std::string property = fill(pick({"(not (and (= V K) (= W K)))", "(or (<= V K) (<= W K))", "(not (= V (+ W K)))"}), "x", "y");
    // There is a single initial state, given by two digits. The second call of next swaps the
    // names, so V is always the variable being updated.
    return "(declare-fun x () Int) (declare-fun x.next () Int)\n"
           "(declare-fun y () Int) (declare-fun y.next () Int)\n"
           "(declare-fun i () Bool)\n"
           "(define-fun sx () Int (! x :next x.next))\n"
           "(define-fun sy () Int (! y :next y.next))\n"
           "(define-fun init () Bool (! (and (= x " +
           digit() + ") (= y " + digit() + ")) :init true))\n(define-fun trans () Bool (! (and (= x.next " +
           next("x", "y") + ") (= y.next " + next("y", "x") + ")) :trans true))\n(define-fun p () Bool (! " +
           property + " " + annotation + "))\n";
}

} // namespace qsol::ic3::test
