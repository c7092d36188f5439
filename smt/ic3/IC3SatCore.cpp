// The IC3 search over the model's graph; see IC3SatCore.h.
#include "smt/ic3/IC3SatCore.h"

#include "smt/ic3/Options.h"
#include "smt/ic3/Timing.h"
#include "smt/utils/LogStream.h"
#include "smt/utils/ScopeExit.h"

#include <algorithm>
#include <climits>
#include <iomanip>
#include <sstream>
#include <typeinfo>
#include <unordered_set>

namespace qsol::ic3
{

namespace
{

// An edge holds its node index above a sign bit, so 6 and 7 are node 3 plain and negated and tie
// under this order. The subsumption and join steps rely on cubes kept in node order.
bool by_node(AigEdge a, AigEdge b)
{
    return (a >> 1) < (b >> 1);
}

void sort_cube(AigCube &c)
{
    std::sort(c.begin(), c.end(), by_node);
}

// Matches the whole edge, sign included: a cube holding 6 does not contain 7.
bool contains(const AigCube &c, AigEdge x)
{
    return std::find(c.begin(), c.end(), x) != c.end();
}

// Keeps the order of the remaining literals, so a sorted cube stays sorted without another
// sort_cube.
AigCube without(const AigCube &c, AigEdge x)
{
    AigCube out;
    out.reserve(c.size());
    for (AigEdge y : c) {
        if (y != x) {
            out.push_back(y);
        }
    }
    return out;
}

// The obligation to look at first: the lowest frame, and in a frame the
// one made last.
bool later(const ProofObligation *x, const ProofObligation *y)
{
    return x->frame != y->frame ? x->frame > y->frame : x->serial < y->serial;
}

} // namespace

// The module pointers are only borrowed: the destructor deletes none of them, so they have to stay
// valid for as long as the core is used.
IC3Core::IC3Core(LogStream *log, SmtModelManager &m, const OptionsManager &opts, IC3Initializer *init,
                 IC3ModelExtractor *extractor, IC3ModelGeneralizer *lifter, IC3CubeGeneralizer *cubegen,
                 IC3CexHandler *cex, IC3CubeBlocker *blocker, IC3KLiveHandler *klive, IC3ProofObligationManager *pom,
                 IC3ProgressPrinter *progress, IC3Debugger *debugger)
    : init_(init), extractor_(extractor), lifter_(lifter), cubegen_(cubegen), cex_(cex), blocker_(blocker),
      klive_(klive), pom_(pom), progress_(progress), debugger_(debugger), data_(m, opts)
{
    data_.log = log;
}

IC3Core::~IC3Core()
{
    obligations_.clear();
    // the encoders go before the solvers they write into
    data_.cnf.reset();
    data_.cnf2.reset();
}

// The graph search has no liveness-to-safety reduction: every liveness
// property goes through K-liveness.
bool IC3Core::liveness() const
{
    return data_.model.property(data_.prop).kind == 1;
}

void IC3Core::debug(const char *op, int line, const std::string &msg)
{
    LogStream *log = data_.log;
    if (!log) {
        return;
    }
    log->set_section("IC3").set_level(4);
    if (log->admitted()) {
        *log << "[" << op << ":" << line << "] " << msg;
        log->endl();
    }
}

// Debug lines cost nothing when nobody reads them.
#define IC3_DEBUG(op, expr)                                                                                           \
    do {                                                                                                               \
        if (data_.log && data_.log->verbosity >= 4) {                                                                  \
            std::ostringstream msg_;                                                                                   \
            msg_ << expr;                                                                                              \
            debug(op, __LINE__, msg_.str());                                                                           \
        }                                                                                                              \
    } while (0)

// A negated literal gets a tilde, then come the node index and the variable's name: edge 7 over a
// variable x prints as ~3{x}.
std::string IC3Core::cube_to_string(const AigCube &c)
{
    std::ostringstream s;
    s << "[ ";
    for (AigEdge x : c) {
        s << ((x & 1) ? "~" : "") << (x >> 1) << "{" << data_.model.to_term(x & ~AigEdge(1))->get_decl()->name << "} ";
    }
    s << "]";
    return s.str();
}

void IC3Core::set_property(int prop_idx)
{
    IC3CoreData &d = data_;
    d.prop = prop_idx;
    // Optional modules may be null and are skipped here, but init_ is called without a test below
    // and must exist. It runs last, when the modules already share the core data.
    for (IC3Module *mod : std::initializer_list<IC3Module *>{init_, extractor_, lifter_, cubegen_, cex_, blocker_,
                                                              klive_, pom_, debugger_}) {
        if (mod) {
            mod->set_core(&d);
        }
    }
    init_->initialize();
}

// frames, inactive and act run in parallel and share one index, so they must grow together. The
// activation variable guards a frame's clauses: assuming it true switches them on, assuming it
// false leaves them out of a query.
void IC3Core::add_frame()
{
    data_.frames.emplace_back();
    data_.inactive.push_back(0);
    data_.act.push_back(data_.solver->new_var());
}

// obligations_ takes ownership, whichever way the object was made. The search queue and the parent
// links hold plain pointers into it, so it may be cleared only when no chain is being walked.
ProofObligation *IC3Core::new_obligation(const AigCube &cube, int frame, long serial, ProofObligation *parent)
{
    ProofObligation *o = pom_ ? pom_->create(cube, frame, serial, parent)
                              : new ProofObligation(cube, frame, serial, parent);
    obligations_.emplace_back(o);
    return o;
}

bool IC3Core::check_cex(const ProofObligation *top)
{
    // Only a chain that has reached frame 0 can start in an initial state; for others the handler
    // is not asked.
    if (top->frame != 0) {
        return false;
    }
    std::vector<ProofObligation *> queue{const_cast<ProofObligation *>(top)};
    return cex_->check_cex(queue);
}

// True means that no initial state is bad and the search may go on. On false, data_.cex holds one
// cube with both the state and the input literals of the violating step.
bool IC3Core::check_init()
{
    IC3CoreData &d = data_;
    if (!d.solve({-d.lit_trans, d.lit_init, d.lit_bad}, false)) {
        return true;
    }
    d.cex.clear();
    d.cex.emplace_back();
    AigCube inputs;
    extractor_->extract(0, d.cex.back(), inputs);
    d.cex.back().insert(d.cex.back().end(), inputs.begin(), inputs.end());
    ProofObligation *o = new_obligation(d.cex.back(), 0, 0, nullptr);
    const bool confirmed = check_cex(o);
    obligations_.clear();
    if (confirmed) {
        return false;
    }
    // The handler did not confirm the candidate. It has to be dropped, since get_witness takes a
    // non-empty cex as a sign that the property failed.
    d.cex.clear();
    return true;
}

// Looks for a bad state in the top frame, and returns false when there is none. The model is read
// first and then lifted to a smaller cube, which becomes the root obligation of rec_block_cube.
bool IC3Core::get_bad_cube(AigCube &out)
{
    IC3CoreData &d = data_;
    const int k = d.top();
    std::vector<int> a;
    // A clause is stored only in the highest frame it is known to hold in, and it holds in the
    // lower ones too. Frame k therefore consists of the clauses stored at k and above; as k is the
    // top, the activation variables below it are switched off.
    for (int i = 0; i < k; ++i) {
        a.push_back(-d.act[static_cast<std::size_t>(i)]);
    }
    a.push_back(-d.lit_trans);
    a.push_back(k == 0 ? d.lit_init : -d.lit_init);
    a.push_back(d.act[static_cast<std::size_t>(k)]);
    a.push_back(d.lit_bad);
    if (!d.solve(a, false)) {
        return false;
    }
    AigCube cube, inputs;
    extractor_->extract(k, cube, inputs);
    out.clear();
    lifter_->generalize(k, cube, inputs, nullptr, out);
    // An empty lifted cube would stand for every state, so the full model cube is used instead.
    if (out.empty() && !cube.empty()) {
        out = cube;
    }
    sort_cube(out);
    return true;
}

// Fixing the guard to false satisfies the temporary clause for good, so it can't affect later
// queries. Zero means that no such clause was made.
void IC3Core::retire(int t)
{
    if (t) {
        data_.solver->add_unit(-t);
    }
}

// Asks whether a state of frame level-1 can step into the cube. Predecessor with want_model set
// puts the lifted predecessor in out; without it, out is left alone. Blocked gives a subset of the
// cube that is still unreachable, with the highest frame the core proves it for. out may be null
// only when want_model is false.
IC3Core::Rel IC3Core::solve_relative(const AigCube &cube, int level, AigCube *out, int *out_level, bool want_model,
                                     ProofObligation *o)
{
    IC3CoreData &d = data_;
    ScopeTimer timer(d.try_blocking_time);
    ++d.num_try_blocking;
    SmtModelManager &m = d.model;
    std::vector<int> a{-d.lit_bad, level == 1 ? d.lit_init : -d.lit_init, d.lit_trans};
    // Frame level-1 is made of the clauses stored at level-1 and above. For level 3 with five
    // frames, act[0] and act[1] are assumed false and act[2] to act[4] true. At level 1 the
    // initial states are assumed as well.
    for (std::size_t i = 0; i < d.act.size(); ++i) {
        const bool off = level == 0 || static_cast<int>(i) < level - 1;
        a.push_back(off ? -d.act[i] : d.act[i]);
    }
    AigCube sorted = cube;
    sort_cube(sorted);
    AigCube primed;
    std::vector<int> primed_lits;
    for (AigEdge x : sorted) {
        // The cube is asserted over the next-state variables, with the sign carried over by hand.
        // primed_lits[k] belongs to sorted[k], and the core is mapped back through that index
        // later.
        const AigEdge v = m.to_aig(m.next_var(m.to_term(x & ~AigEdge(1))));
        primed.push_back((x & 1) ? aig_not(v) : v);
        primed_lits.push_back(d.cnf->lit(primed.back()));
        a.push_back(primed_lits.back());
    }
    int t = 0;
    bool sat = true, decided = false;
    if (d.opts.get_bool("ic3core", "use_relind")) {
        if (d.opts.get_bool("ic3core", "try_norelind")) {
            // First without the cube's own clause, the solver steered into
            // the cube: a predecessor outside the cube settles the query.
            for (AigEdge x : sorted) {
                const int l = d.cnf->lit(x);
                d.solver->set_preferred_value(std::abs(l), l > 0 ? l_True : l_False);
            }
            sat = d.solve(a, false);
            // The preference served this one query only; left in place it would steer unrelated
            // ones towards this cube.
            for (AigEdge x : sorted) {
                d.solver->set_preferred_value(std::abs(d.cnf->lit(x)), l_Undef);
            }
            // Unsat without the helper clause is the stronger answer, as adding a clause can't
            // create a predecessor. No second query is needed.
            if (!sat) {
                decided = true;
            } else {
                for (AigEdge x : sorted) {
                    // One false cube literal puts the model's state outside the cube, so it would
                    // satisfy the cube's own clause too. If no literal is false, the state may lie
                    // in the cube itself and the query is repeated with the clause.
                    if (d.solver->model_value(d.cnf->lit(x)) == l_False) {
                        decided = true;
                        break;
                    }
                }
            }
        }
        if (!decided) {
            t = d.solver->new_var();
            // The negated cube is added under the fresh guard t, and assuming t turns it on for
            // this query. temp_count tracks these clauses so that rec_block_cube knows when to
            // reset the solver.
            d.add_blocking_clause(sorted, -t);
            ++d.temp_count;
            a.push_back(t);
            sat = d.solve(a, !want_model);
        }
    } else {
        // Without relative induction: plain induction, the cube's own
        // states counting as predecessors.
        sat = d.solve(a, !want_model);
    }
    if (sat) {
        if (!want_model) {
            retire(t);
            return Rel::Predecessor;
        }
        AigCube pred, inputs;
        // The model is read before retire adds a clause, because changing the clause set may
        // invalidate it.
        extractor_->extract(level - 1, pred, inputs);
        retire(t);
        if (o && pom_) {
            const lbool answer = pom_->on_predecessor(o, level, pred, inputs, primed);
            // The obligation manager may settle the matter: l_True abandons the remaining queue,
            // l_Undef treats the predecessor cube as the one to block, and l_False lets the normal
            // lifting go on.
            if (answer != l_False) {
                *out_level = level;
                *out = pred;
                return answer == l_True ? Rel::Flush : Rel::Blocked;
            }
        }
        out->clear();
        lifter_->generalize(level - 1, pred, inputs, &primed, *out);
        if (out->empty() && !pred.empty()) {
            *out = pred;
        }
        sort_cube(*out);
        return Rel::Predecessor;
    }
    if (!out) {
        retire(t);
        return Rel::Blocked;
    }
    // As with the model, the core is fetched before retire touches the solver.
    std::unordered_set<int> core;
    d.solver->get_unsat_core(core);
    retire(t);
    AigCube in_core;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        // The core lists the negations of the assumptions that were used. A cube literal whose
        // primed form is absent played no part in the proof and can be dropped.
        if (core.count(-primed_lits[k])) {
            in_core.push_back(sorted[k]);
        }
    }
    const int top = d.top();
    if (!d.intersects_init(in_core, true)) {
        *out = in_core;
        *out_level = top;
        // The lowest frame used in the proof limits how far the result holds. With level 2 and top
        // 5, if act[1] and act[2] are not in the core but act[3] is, the cube is blocked up to
        // frame 4. If no activation variable is in the core, it is blocked up to the top.
        for (int j = std::max(level - 1, 0); j < top; ++j) {
            if (core.count(-d.act[static_cast<std::size_t>(j)]) || (j == 0 && core.count(-d.lit_init))) {
                *out_level = j + 1;
                break;
            }
        }
    } else {
        // The reduced cube meets the initial states: drop literals outside
        // the core one at a time while the cube stays clear of them.
        AigCube rest = sorted;
        // Literals of the core always stay, as the proof needs them. After each removal the scan
        // starts again at 0 on the shorter cube; it ends once every literal is either in the core
        // or needed to keep the cube off the initial states.
        for (std::size_t pos = 0; pos < rest.size();) {
            if (contains(in_core, rest[pos])) {
                ++pos;
                continue;
            }
            AigCube smaller = without(rest, rest[pos]);
            if (d.intersects_init(smaller, true)) {
                ++pos;
            } else {
                rest = std::move(smaller);
                pos = 0;
            }
        }
        *out = rest;
        *out_level = level;
    }
    if (o && pom_) {
        pom_->on_blocked(o, *out_level);
    }
    return Rel::Blocked;
}

// Blocks the cube at level, first blocking whatever predecessors turn up in lower frames. Returns
// false with the path in data_.cex if a chain reaches an initial state, and true once the queue is
// empty. add_blocked_cube is called only while the backtrack point is closed, or its clauses would
// vanish with the next pop.
bool IC3Core::rec_block_cube(const AigCube &cube, int level)
{
    IC3CoreData &d = data_;
    ScopeTimer timer(d.rec_block_cube_time);
    const bool short_cex = d.opts.get_bool("ic3core", "short_cex");
    obligations_.clear();
    long serial = 0;
    std::vector<ProofObligation *> queue;
    auto enqueue = [&queue](ProofObligation *o) {
        queue.push_back(o);
        std::push_heap(queue.begin(), queue.end(), later);
    };
    auto dequeue = [&queue]() {
        std::pop_heap(queue.begin(), queue.end(), later);
        queue.pop_back();
    };
    enqueue(new_obligation(cube, level, 0, nullptr));
    // temporary clauses live inside the backtrack point; frame clauses are
    // added with it closed
    IC3SatSolver &point_solver = *d.solver;
    point_solver.push();
    ScopeExit point([&point_solver] { point_solver.pop(); });
    bool result = true, first = true;
    while (!queue.empty()) {
        if (d.progress_count++ >= 200) {
            d.progress_count = 0;
            print_frames(0);
        }
        // The reset needs the backtrack point closed, so it is popped first and opened again
        // afterwards. A threshold of 0 turns resets off.
        if (d.reset_threshold && d.temp_count >= d.reset_threshold) {
            d.solver->pop();
            reset_solver();
            d.solver->push();
        }
        ProofObligation *o = queue.front();
        if (check_cex(o)) {
            IC3_DEBUG("rec_block_cube", "found counterexample");
            d.cex.clear();
            // Each parent is one step nearer to the bad state, so walking up from the frame 0
            // obligation yields the path in execution order, initial state first.
            for (const ProofObligation *p = o; p; p = p->parent) {
                d.cex.push_back(p->cube);
            }
            result = false;
            break;
        }
        // The root cube was just found in the top frame, so no stored clause excludes it and the
        // first check is skipped. Later obligations may have been covered by clauses learned since
        // they were queued.
        if (!first && is_blocked(o->cube, o->frame)) {
            IC3_DEBUG("rec_block_cube", "cube of size " << o->cube.size() << " at depth " << o->frame
                                                        << " is already blocked, dequeuing");
            dequeue();
            continue;
        }
        first = false;
        AigCube c;
        int out_level = o->frame;
        const Rel r = solve_relative(o->cube, o->frame, &c, &out_level, true, o);
        if (r == Rel::Predecessor) {
            IC3_DEBUG("rec_block_cube",
                      "enqueuing proof obligation for cube of size " << c.size() << " at depth " << o->frame - 1);
            // The current obligation stays queued. The predecessor has a lower frame and comes out
            // first; once it is blocked, this obligation is tried again with the new clause in
            // place.
            enqueue(new_obligation(c, o->frame - 1, ++serial, o));
            continue;
        }
        dequeue();
        generalize_and_push(c, out_level);
        d.solver->pop();
        add_blocked_cube(c, out_level);
        d.solver->push();
        if (r == Rel::Flush) {
            queue.clear();
        } else if (!short_cex && o->frame < d.top()) {
            // The same cube is tried again one frame higher, with the same parent, so the effort
            // spent on it serves later frames as well. This can find paths longer than the current
            // depth, which short_cex rules out. o is still alive here although it was dequeued,
            // since obligations_ owns it.
            enqueue(new_obligation(o->cube, o->frame + 1, ++serial, o->parent));
        }
    }
    queue.clear();
    obligations_.clear();
    return result;
}

// Clauses stored at level or above all hold at level, so lower frames are not searched. This cheap
// subset test comes first: a stored cube {a} already blocks {a, b}. Only if it finds nothing is
// the blocker asked.
bool IC3Core::is_blocked(const AigCube &cube, int level)
{
    IC3CoreData &d = data_;
    const IC3FrameCube e(cube);
    for (std::size_t i = static_cast<std::size_t>(std::max(level, 0)); i < d.frames.size(); ++i) {
        for (const IC3FrameCube &f : d.frames[i]) {
            if (f.active && subsumes(f, e)) {
                return true;
            }
        }
    }
    return blocker_->is_blocked(cube, level);
}

// Stores the cube as blocked up to level and deactivates the stored cubes it makes redundant in
// frames 1 to level. Cubes in higher frames are left alone, because they hold for more frames than
// the new one does.
void IC3Core::add_blocked_cube(const AigCube &cube, int level)
{
    IC3CoreData &d = data_;
    level = std::min(level, d.top());
    IC3FrameCube e(cube);
    std::sort(e.lits.begin(), e.lits.end(), by_node);
    for (int i = 1; i <= level; ++i) {
        std::vector<IC3FrameCube> &frame = d.frames[static_cast<std::size_t>(i)];
        if (frame.empty()) {
            gc_frame(i);
            continue;
        }
        unsigned &inactive = d.inactive[static_cast<std::size_t>(i)];
        for (IC3FrameCube &f : frame) {
            if (f.active && subsumes(e, f)) {
                f.active = false;
                ++d.num_subsumed_cubes;
                ++inactive;
            }
        }
        // Collection waits until at least half of the entries are dead: with 5 entries, 2 dead
        // ones are kept and the third triggers it.
        if (2 * inactive >= frame.size()) {
            gc_frame(i);
        }
    }
    // The clause is added after the sweep because gc_frame may have replaced this frame's
    // activation variable; a guard read earlier could be stale.
    e.handle = d.add_blocking_clause(e.lits, -d.act[static_cast<std::size_t>(level)]);
    d.frames[static_cast<std::size_t>(level)].push_back(std::move(e));
    ++d.num_added_cubes;
}

// Drops the dead cubes of a frame and hands the live clauses back to the solver. Afterwards
// inactive is 0 and each remaining entry carries its current handle.
void IC3Core::gc_frame(int i)
{
    IC3CoreData &d = data_;
    ScopeTimer timer(d.gc_frame_time);
    ++d.num_gc_frame;
    const std::size_t fi = static_cast<std::size_t>(i);
    d.solver->release_literal(d.act[fi]);
    std::vector<IC3FrameCube> &frame = d.frames[fi];
    std::size_t kept = 0;
    for (std::size_t j = 0; j < frame.size(); ++j) {
        IC3FrameCube &f = frame[j];
        std::vector<int> lits;
        // Without a handle the clause is spelled out again as the negation of the cube's literals;
        // otherwise the handle identifies it.
        if (f.handle == 0) {
            for (AigEdge x : f.lits) {
                lits.push_back(d.cnf->lit(aig_not(x)));
            }
        }
        const int h = d.solver->add_tracked_clause(f.handle, f.handle == 0 ? &lits : nullptr, f.active);
        if (f.active) {
            f.handle = h;
            // Live entries move down over the dead ones in order: for live, dead, live the third
            // entry lands in slot 1 and the tail is erased. The test avoids moving an entry onto
            // itself.
            if (kept != j) {
                frame[kept] = std::move(f);
            }
            ++kept;
        }
    }
    frame.erase(frame.begin() + static_cast<std::ptrdiff_t>(kept), frame.end());
    d.inactive[fi] = 0;
    // A non-zero result is the activation variable to use from now on. act must be updated at
    // once, since later queries and clauses read the guard from there.
    if (const int fresh = d.solver->compact()) {
        d.act[fi] = fresh;
    }
}

// Tries to move each live cube of frames 1 to top-1 one frame up. True means that some frame has
// no clauses of its own left, so it equals the next frame and is an inductive invariant.
bool IC3Core::propagate_blocked_cubes()
{
    IC3CoreData &d = data_;
    ScopeTimer timer(d.propagate_forward_time);
    IC3_DEBUG("propagate_blocked_cubes", "forward propagation");
    if (d.frames.size() < 3) {
        return false;
    }
    const int k = d.top();
    for (int i = 1; i < k; ++i) {
        const std::size_t fi = static_cast<std::size_t>(i);
        // Successful cubes are collected first and added after the pop. That keeps their clauses
        // out of the backtrack point, and the frame does not change while it is being scanned.
        std::vector<std::pair<AigCube, int>> kept;
        d.solver->push();
        const std::size_t entries = d.frames[fi].size();
        for (std::size_t j = 0; j < entries; ++j) {
            if (!d.frames[fi][j].active) {
                continue;
            }
            const AigCube lits = d.frames[fi][j].lits;
            AigCube reduced;
            int lvl = i + 1;
            if (solve_relative(lits, i + 1, &reduced, &lvl, false, nullptr) != Rel::Predecessor) {
                kept.emplace_back(std::move(reduced), lvl);
            }
        }
        d.solver->pop();
        if (!kept.empty()) {
            IC3_DEBUG("propagate_blocked_cubes", "propagating " << kept.size() << "/" << entries << " cubes from "
                                                                << i << " to " << i + 1);
            for (const auto &[c, lvl] : kept) {
                add_blocked_cube(c, lvl);
            }
        }
        // The original cube is subsumed by its reduced copy in a higher frame, so a fully
        // propagated frame has only dead entries. An empty frame passes as well, with 0 >= 0.
        if (d.inactive[fi] >= d.frames[fi].size()) {
            return true;
        }
    }
    return false;
}

// Prints the number of live cubes in each frame. Depth 0 marks an interim line from within
// rec_block_cube, shown as dots instead of a number.
void IC3Core::print_frames(int depth)
{
    LogStream *log = data_.log;
    if (!log || log->verbosity < 3 || !log->section_enabled("IC3")) {
        return;
    }
    log->set_section("IC3").set_level(3);
    std::ostringstream head;
    if (depth != 0) {
        head << std::setw(4) << depth << " :";
    } else {
        head << " ... :";
    }
    *log << head.str();
    for (std::size_t i = 0; i < data_.frames.size(); ++i) {
        *log << " " << data_.frames[i].size() - data_.inactive[i];
    }
    if (liveness()) {
        *log << " (" << data_.live_reached_k << ")";
    }
    if (progress_) {
        progress_->print(*log);
    }
    log->endl();
}

void IC3Core::reset_solver()
{
    ++data_.num_reset_main;
    data_.solver->reset();
    data_.temp_count = 0;
}

// Shrinks a blocked cube and then lifts it to higher frames. Cube and level are both updated in
// place and must be stored together, as the smaller cube is proved only for the level returned
// with it.
void IC3Core::generalize_and_push(AigCube &cube, int &level)
{
    ScopeTimer timer(data_.generalize_and_push_time);
    cubegen_->generalize(cube, level);
    if (data_.opts.get_bool("ic3core", "use_ctg")) {
        generalize_ctg(cube, level, 1);
    } else {
        generalize(cube, level);
    }
    push_forward(cube, level);
}

// Drops one literal at a time, keeping a shorter cube only if it is still blocked and clear of the
// initial states. The unsat core often removes more than the literal tried, so cube is replaced by
// the reduced result.
void IC3Core::generalize(AigCube &cube, int &level)
{
    IC3CoreData &d = data_;
    const AigCube candidates = cube;
    const long maxiter = d.opts.get_int("ic3core", "indgen_maxiter");
    const long limit = maxiter >= 1 ? maxiter : LONG_MAX;
    long passes = 0;
    std::size_t start = 0;
    while (cube.size() >= 2 && passes < limit && !candidates.empty()) {
        bool dropped = false;
        for (std::size_t n = 0; n < candidates.size() && !dropped; ++n) {
            // The scan wraps around and resumes after the last literal dropped. With 4 candidates
            // and a drop at position 1, the next pass visits 2, 3, 0, 1.
            const std::size_t pos = (start + n) % candidates.size();
            const AigEdge lit = candidates[pos];
            if (required_[lit] || !contains(cube, lit)) {
                continue;
            }
            const AigCube candidate = without(cube, lit);
            if (d.intersects_init(candidate, false)) {
                // Removing more literals only enlarges the cube, so one that meets the initial
                // states now would do so in later passes too. A failed query is not marked this
                // way, and its literal can be tried again.
                required_[lit] = true;
                continue;
            }
            AigCube reduced;
            int lvl = level;
            if (solve_relative(candidate, level, &reduced, &lvl, false, nullptr) != Rel::Predecessor) {
                IC3_DEBUG("generalize", "generalized from size " << cube.size() << " at depth " << level
                                                                 << " to size " << reduced.size() << " at depth "
                                                                 << lvl);
                cube = std::move(reduced);
                level = lvl;
                ++passes;
                start = pos + 1;
                dropped = true;
            }
        }
        if (!dropped) {
            break;
        }
    }
    // The marks belong to this cube only and must not leak into the next generalisation.
    for (AigEdge x : candidates) {
        required_[x] = false;
    }
}

// Like generalize, but a failed drop is not given up at once: ctg_down may block the state in the
// way or shrink the candidate further. Needs an open backtrack point, because ctg_down closes and
// reopens it to store clauses.
void IC3Core::generalize_ctg(AigCube &cube, int &level, int depth)
{
    const AigCube candidates = cube;
    const long maxfail = data_.opts.get_int("ic3core", "indgen_down_maxfail");
    long failures = 0;
    std::size_t position = 0;
    while (cube.size() >= 2) {
        // A successful drop leaves position where it is; this loop then steps over every candidate
        // the new cube no longer holds.
        while (position < candidates.size() && !contains(cube, candidates[position])) {
            ++position;
        }
        if (position >= candidates.size()) {
            break;
        }
        const AigEdge lit = candidates[position];
        AigCube candidate = without(cube, lit);
        // ctg_down changes both arguments, possibly even when it fails, so it works on copies and
        // cube and level are replaced only on success.
        int lvl = level;
        if (ctg_down(candidate, lvl, depth)) {
            IC3_DEBUG("generalize_ctg", "generalized from size " << cube.size() << " at depth " << lvl << " to size "
                                                                 << candidate.size() << " at depth " << lvl);
            cube = std::move(candidate);
            level = lvl;
            failures = 0;
        } else {
            required_[lit] = true;
            ++failures;
            ++position;
            // Only failures in a row count, as a success sets the counter back to 0. A limit of 0
            // or less means no limit.
            if (maxfail > 0 && failures >= maxfail) {
                break;
            }
        }
    }
    for (AigEdge x : candidates) {
        required_[x] = false;
    }
}

// Tries to make the candidate cube inductive relative to the frame below level. Each round either
// succeeds, blocks the state that prevents it, or shrinks the cube to what it shares with that
// state. On true, cube and level hold the blocked result.
bool IC3Core::ctg_down(AigCube &cube, int &level, int depth)
{
    IC3CoreData &d = data_;
    unsigned ctgs = 0;
    bool test_init = true;
    for (;;) {
        if (test_init && d.intersects_init(cube, false)) {
            return false;
        }
        test_init = true;
        AigCube ctg;
        int lvl = level;
        if (solve_relative(cube, level, &ctg, &lvl, true, nullptr) != Rel::Predecessor) {
            cube = std::move(ctg);
            level = lvl;
            return true;
        }
        // a counterexample to generalisation, handled one level deep
        if (depth > 1) {
            return false;
        }
        // Up to three such states are blocked before the cube is weakened by a join, which starts
        // the count again.
        if (ctgs <= 2 && level > 0) {
            bool blocked = false;
            {
                ScopeTimer timer(d.ctg_time);
                AigCube reduced;
                int ctg_level = level - 1;
                if (!d.intersects_init(ctg, false) &&
                    solve_relative(ctg, level - 1, &reduced, &ctg_level, false, nullptr) != Rel::Predecessor) {
                    ++d.num_added_ctgs;
                    push_forward(reduced, ctg_level);
                    generalize_ctg(reduced, ctg_level, depth + 1);
                    // The new clause belongs to a frame and has to outlive the temporary ones,
                    // hence the pop before and the push after it.
                    d.solver->pop();
                    add_blocked_cube(reduced, ctg_level);
                    d.solver->push();
                    ++ctgs;
                    blocked = true;
                }
            }
            if (blocked) {
                continue;
            }
        }
        // Join: keep the literals the cube shares with the CTG.
        AigCube joined;
        bool dropped = false;
        // Both cubes are in node order, so one merge finds the shared literals. For [4, 7, 10] and
        // [4, 6, 10], 4 is kept; 7 and 6 are the same node with opposite signs, so 6 is skipped
        // and 7 is then dropped; 10 is kept. The result is [4, 10].
        std::size_t i = 0, j = 0;
        while (i < cube.size() && j < ctg.size()) {
            if (cube[i] == ctg[j]) {
                joined.push_back(cube[i]);
                ++i;
                ++j;
            } else if ((cube[i] >> 1) < (ctg[j] >> 1)) {
                if (required_[cube[i]]) {
                    return false;
                }
                dropped = true;
                ++i;
            } else {
                ++j;
            }
        }
        dropped = dropped || i < cube.size();
        // A CTG inside the cube (possible without relative induction) would
        // give the same query again for ever.
        if (!dropped) {
            return false;
        }
        cube = std::move(joined);
        if (cube.empty() || d.intersects_init(cube, false)) {
            return false;
        }
        // The joined cube is a new candidate with a fresh allowance of blocked states. It has just
        // been tested against the initial states, so the next round skips that test.
        ctgs = 0;
        test_init = false;
    }
}

// Raises level as long as the cube is still blocked one frame higher. Each success also takes over
// the reduced cube and its level, which may skip frames. No query goes beyond frame top-1, though
// the core can still lift the level to the top.
void IC3Core::push_forward(AigCube &cube, int &level)
{
    const int k = data_.top();
    while (level < k - 1) {
        AigCube out;
        int lvl = level + 1;
        if (solve_relative(cube, level + 1, &out, &lvl, false, nullptr) == Rel::Predecessor) {
            break;
        }
        IC3_DEBUG("push_forward", "pushed forward from size " << cube.size() << " at depth " << level << " to size "
                                                              << out.size() << " at depth " << lvl);
        cube = std::move(out);
        level = lvl;
    }
}

// Called after a counterexample to the current K bound. False means that a lasso confirms a real
// violation; true means that K was raised and the search may continue.
bool IC3Core::extend_k_liveness()
{
    IC3CoreData &d = data_;
    if (!klive_) {
        throw Exception(std::string("K-liveness not supported in ") + typeid(IC3Core *).name());
    }
    if (klive_->has_lasso(d.top())) {
        IC3_DEBUG("extend_k_liveness", "found lasso-shape cex for liveness property");
        return false;
    }
    const int k = klive_->extend();
    const long max_k = d.opts.get_int("klive", "max_k");
    if (max_k > 0 && k > max_k) {
        throw Prover::error("exceeded maximum K for K-liveness: " + std::to_string(k), -4);
    }
    // The path only refuted the smaller bound. Clearing it matters because a non-empty cex makes
    // get_witness refuse.
    d.cex.clear();
    d.live_reached_k = k;
    IC3_DEBUG("extend_k_liveness", "extending k counter for liveness property to " << k);
    if (bound_cb_) {
        bound_cb_->call(k);
    }
    return true;
}

// Alternates between blocking bad states in the top frame and opening a new frame with
// propagation. True comes from a fixpoint, False from a confirmed path, and Undef from the frame
// limit.
Tribool IC3Core::prove(int prop_idx)
{
    IC3CoreData &d = data_;
    ScopeTimer timer(d.prove_time);
    set_property(prop_idx);
    const bool live = liveness();
    if (live && klive_) {
        const long min_k = d.opts.get_int("klive", "min_k");
        // Brings the counter up to the configured minimum before any frame exists, so no search is
        // spent on smaller bounds.
        while (d.live_reached_k < min_k) {
            d.live_reached_k = klive_->extend();
        }
    }
    // The search bound: the depth of each frame opened, or for a liveness
    // property the value of K of each round.
    auto bound = [&](int value) {
        if (bound_cb_) {
            bound_cb_->call(value);
        }
    };
    if (live) {
        bound(static_cast<int>(d.live_reached_k));
    }
    add_frame();
    // For a liveness property each hit in the initial states may be cured by a larger K, so the
    // check is repeated until it passes or a lasso is found.
    while (!check_init()) {
        if (!live || !extend_k_liveness()) {
            IC3_DEBUG("prove", "property violated by initial states");
            return Tribool::False;
        }
    }
    // Frame 0 holds no bad state now: the search starts at frame 1.
    add_frame();
    if (!live) {
        bound(1);
    }
    const long max_frames = d.opts.get_int("ic3core", "max_frames");
    for (;;) {
        AigCube cube;
        if (get_bad_cube(cube)) {
            IC3_DEBUG("prove", "got bad cube of size " << cube.size() << " at depth " << d.top());
            if (!rec_block_cube(cube, d.top())) {
                if (live && extend_k_liveness()) {
                    // The frames are kept: the search resumes at the same depth with the larger K.
                    continue;
                }
                return Tribool::False;
            }
        } else {
            IC3_DEBUG("prove", "current frame satisfies the property, propagate forward");
            d.progress_count = 0;
            // The new top frame must exist before propagation, so that clauses of the former top
            // have somewhere to move.
            add_frame();
            const bool fixed = propagate_blocked_cubes();
            print_frames(d.top());
            if (fixed) {
                return Tribool::True;
            }
            if (!live) {
                bound(d.top());
            }
        }
        // The count includes frame 0: with a limit of 10 the search gives up once an eleventh
        // frame is open.
        if (max_frames > 0 && static_cast<long>(d.frames.size()) > max_frames) {
            return Tribool::Undef;
        }
    }
}

// Returns one cube of model terms per step. Liveness properties take the lasso from the K-liveness
// handler; others take the handler's steps and, with a debugger, complete them by a replay.
bool IC3Core::get_counterexample(Witness &out)
{
    SmtModelManager &m = data_.model;
    if (data_.prop >= 0 && liveness()) {
        // the lasso of the K-liveness handler's search
        std::vector<AigCube> steps;
        if (!klive_) {
            return false;
        }
        klive_->get_counterexample(steps);
        if (steps.empty()) {
            return false;
        }
        out.clear();
        for (const AigCube &s : steps) {
            Cube c;
            for (AigEdge x : s) {
                c.push_back(m.to_term(x));
            }
            out.push_back(std::move(c));
        }
        return true;
    }
    std::vector<AigCube> steps;
    if (!cex_->get_counterexample(steps)) {
        return false;
    }
    if (!debugger_) {
        out.clear();
        for (const AigCube &s : steps) {
            Cube c;
            for (AigEdge x : s) {
                c.push_back(m.to_term(x));
            }
            out.push_back(std::move(c));
        }
        return true;
    }
    // The steps hold the chain's (lifted) cubes and the inputs; a replay on a
    // fresh solver fills in every state variable.
    std::unique_ptr<IC3SmtSolver> solver = debugger_->debug_solver();
    std::unique_ptr<CnfManager> cnf = debugger_->debug_cnf_manager(*solver);
    const int n = static_cast<int>(steps.size());
    solver->add_unit(cnf->lit(debugger_->debug_timed(debugger_->debug_init(), 0)));
    for (int i = 0; i < n; ++i) {
        for (AigEdge x : steps[static_cast<std::size_t>(i)]) {
            solver->add_unit(cnf->lit(debugger_->debug_timed(x, i)));
        }
        // n steps are linked by n-1 transitions: for three steps, the relation is asserted at
        // times 0 and 1.
        if (i + 1 < n) {
            solver->add_unit(cnf->lit(debugger_->debug_timed(debugger_->debug_trans(), i)));
        }
    }
    // every variable at every step gets a value, also outside the cones
    for (int i = 0; i < n; ++i) {
        for (const TermList *vars : {&m.state_vars(), &m.inputs()}) {
            for (Term *v : *vars) {
                cnf->lit(debugger_->debug_timed(m.to_aig(v), i));
            }
        }
    }
    const bool replayed = solver->solve({});
    out.clear();
    for (int i = 0; i < n; ++i) {
        Cube c;
        // If the replay fails, the steps are returned as they came, with their partial
        // assignments.
        if (!replayed) {
            for (AigEdge x : steps[static_cast<std::size_t>(i)]) {
                c.push_back(m.to_term(x));
            }
        } else {
            for (const TermList *vars : {&m.state_vars(), &m.inputs()}) {
                for (Term *v : *vars) {
                    const int l = cnf->lit_of(m.to_aig(debugger_->debug_timed(m.to_aig(v), i)));
                    const lbool val = l ? solver->model_value(l) : l_Undef;
                    if (val == l_True) {
                        c.push_back(v);
                    } else if (val == l_False) {
                        c.push_back(m.to_term(aig_not(m.to_aig(v))));
                    }
                }
            }
        }
        out.push_back(std::move(c));
    }
    cnf.reset();
    return true;
}

// Appends the clauses of the invariant to out, and returns false after a counterexample. With
// fewer than two frames nothing is appended.
bool IC3Core::get_witness(Witness &out)
{
    IC3CoreData &d = data_;
    if (!d.cex.empty()) {
        return false;
    }
    if (d.frames.size() < 2) {
        return true;
    }
    std::size_t first_empty = d.frames.size();
    // A frame without live clauses equals the one above it, so the clauses stored above it form
    // the invariant. If frame 2 of frames 0 to 4 is empty, the clauses of frames 3 and 4 are
    // written.
    for (std::size_t i = 1; i < d.frames.size(); ++i) {
        if (d.inactive[i] >= d.frames[i].size()) {
            first_empty = i;
            break;
        }
    }
    for (std::size_t j = first_empty + 1; j < d.frames.size(); ++j) {
        for (const IC3FrameCube &f : d.frames[j]) {
            if (!f.active) {
                continue;
            }
            Cube clause;
            for (AigEdge x : f.lits) {
                // Frames store blocked cubes, so each literal is negated to give the clause that
                // excludes the cube.
                clause.push_back(d.model.to_term(aig_not(x)));
            }
            out.push_back(std::move(clause));
        }
    }
    return true;
}

StatList IC3Core::get_stats()
{
    IC3CoreData &d = data_;
    const bool ctg = d.opts.get_bool("ic3core", "use_ctg");
    StatList s;
    auto n = [&s](const char *name, unsigned long v) { s.emplace_back(name, std::to_string(v)); };
    auto t = [&s](const char *name, double v) { s.emplace_back(name, fixed3(v)); };
    // The test on prop comes first because liveness() looks up the property, and none may have
    // been set yet.
    if (d.prop >= 0 && liveness()) {
        s.emplace_back("live_reached_k", std::to_string(d.live_reached_k));
    }
    n("num_solve_calls", d.num_solve_calls);
    n("num_solve_sat_calls", d.num_solve_sat_calls);
    n("num_solve_unsat_calls", d.num_solve_unsat_calls);
    n("num_added_cubes", d.num_added_cubes);
    n("num_subsumed_cubes", d.num_subsumed_cubes);
    if (ctg) {
        n("num_added_ctgs", d.num_added_ctgs);
    }
    n("num_gc_frame", d.num_gc_frame);
    n("num_reset_main", d.num_reset_main);
    n("num_try_blocking", d.num_try_blocking);
    t("rec_block_cube_time", d.rec_block_cube_time);
    t("propagate_forward_time", d.propagate_forward_time);
    t("generalize_model_time", d.generalize_model_time);
    t("generalize_and_push_time", d.generalize_and_push_time);
    if (ctg) {
        t("ctg_time", d.ctg_time);
    }
    t("try_blocking_time", d.try_blocking_time);
    t("gc_frame_time", d.gc_frame_time);
    t("solve_time", d.solve_time);
    t("solve_sat_time", d.solve_sat_time);
    t("solve_unsat_time", d.solve_unsat_time);
    t("prove_time", d.prove_time);
    return s;
}

IC3Sat::IC3Sat(SmtModelManager &m, const OptionsManager &opts)
    : m_(m), opts_(opts), factory_(get_solver_factory(opts.get_text("ic3core", "sat_solver"))),
      initializer_(factory_), cex_(factory_), debugger_(factory_)
{
}

IC3Sat::~IC3Sat()
{
    // The core holds pointers to the handlers that are members here, so it is released before any
    // of them is destroyed.
    core_.reset();
}

// The graph search needs a SAT solver factory and a model with Boolean state variables and inputs
// only. A single variable of another type sends the proof to the fallback engine.
bool IC3Sat::graph_search(int prop_idx)
{
    if (!factory_) {
        return false;
    }
    (void)prop_idx;
    Type *boolean = m_.tm().get_bool_type();
    for (const TermList *vars : {&m_.state_vars(), &m_.inputs()}) {
        for (Term *v : *vars) {
            if (v->get_type() != boolean) {
                return false;
            }
        }
    }
    return true;
}

// Chooses the engine and runs it. The core is rebuilt for each call, while the fallback is made
// once and reused; used_fallback_ records the choice, so the result queries ask the engine that
// ran last.
Tribool IC3Sat::prove(int prop_idx)
{
    // K-liveness extends the model while it runs, so the system is put back to its mark before the
    // next property. The core goes first, as it still refers to the extended model.
    if (before_counting_) {
        core_.reset();
        m_.restore_system(*before_counting_);
        before_counting_.reset();
    }
    used_fallback_ = !graph_search(prop_idx);
    if (used_fallback_) {
        if (!fallback_) {
            fallback_ = std::make_unique<IC3SatAbs>(m_, opts_);
            fallback_->set_log(log_);
            fallback_->set_search_bound_callback(bound_cb_);
        }
        return fallback_->prove(prop_idx);
    }
    core_.reset();
    // The mark is taken before the core exists, and so before the first counter is added. Other
    // properties need none.
    if (m_.property(prop_idx).kind == 1) {
        before_counting_ = m_.mark_system();
    }
    core_ = std::make_unique<IC3Core>(log_, m_, opts_, &initializer_, &extractor_, &lifter_, &cubegen_, &cex_,
                                      &blocker_, &klive_, nullptr, nullptr, &debugger_);
    core_->set_search_bound_callback(bound_cb_);
    return core_->prove(prop_idx);
}

bool IC3Sat::get_counterexample(Witness &out)
{
    if (used_fallback_) {
        return fallback_ && fallback_->get_counterexample(out);
    }
    return core_ && core_->get_counterexample(out);
}

bool IC3Sat::get_witness(Witness &out)
{
    if (used_fallback_) {
        return fallback_ && fallback_->get_witness(out);
    }
    return core_ && core_->get_witness(out);
}

StatList IC3Sat::get_stats()
{
    if (used_fallback_) {
        return fallback_ ? fallback_->get_stats() : StatList{};
    }
    return core_ ? core_->get_stats() : StatList{};
}

// Forwards the callback to the engines that exist already; those created later receive the stored
// pointer in prove.
void IC3Sat::set_search_bound_callback(SearchBoundCallback *cb)
{
    bound_cb_ = cb;
    if (fallback_) {
        fallback_->set_search_bound_callback(cb);
    }
    if (core_) {
        core_->set_search_bound_callback(cb);
    }
}

} // namespace qsol::ic3
