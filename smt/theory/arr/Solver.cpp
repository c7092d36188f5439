// The array solver core: its index of array terms, the registration walks,
// models and dumps (see Solver.h). The searches live in SolverSearch.cpp and
// SolverExt.cpp.
#include "smt/theory/arr/Solver.h"

#include "smt/theory/arr/TermDagWalk.h"

#include <fstream>
#include <sstream>

namespace qsol::arr {

namespace {

// Adds one to a reference count.
void count_up(TermCount &m, Term *t) { ++m[t]; }

// Takes one from a reference count, dropping the entry at 0; false when the
// count was missing.
bool count_down(TermCount &m, Term *t)
{
    auto it = m.find(t);
    if (it == m.end()) {
        return false;
    }
    if (--it->second <= 0) {
        m.erase(it);
    }
    return true;
}

// Applies register_term or unregister_term on the visit with pre false and gathers whether any
// term was taken.
struct RegistrationVisitor {
    Solver &core;
    TermManager &tm;
    bool registering;
    bool result = false;
    int visit(Term *t, bool pre)
    {
        if (!pre) {
            // The call comes before the || so that it is made for each visited term, even once
            // result is true.
            result = (registering ? core.register_term(t) : core.unregister_term(t)) || result;
        }
        return tm.is_term_ite_decl(t->get_decl()) ? 1 : 2;
    }
};

} // namespace

Solver::Solver(ArrayConfig *options, TermManager *tm, euf::Solver *egraph)
    : ArrSolverBase(options, 3, 4, 6, 9, 10), tm_(*tm), egraph_(egraph), logger_(new LogStream)
{
}

Solver::~Solver()
{
    if (owns_logger_) {
        delete logger_;
    }
}

LogStream *Solver::set_logger(LogStream *logger)
{
    // An owned logger is deleted before the new one takes its place; the new one remains the
    // property of the caller.
    if (owns_logger_) {
        delete logger_;
    }
    logger_ = logger;
    owns_logger_ = false;
    return logger_;
}

LogStream &Solver::log(int level)
{
    logger_->set_section("ARRs").set_level(level);
    *logger_ << "ARRs - ";
    return *logger_;
}

Term *Solver::read_of(Term *a, Term *i)
{
    // register_term and unregister_term both build the automatic read of a write through this
    // method. They must get the same term, or the count in reads_map_ would never return to zero.
    Type *index = nullptr, *element = nullptr;
    tm_.is_array_type(a->get_type(), &index, &element);
    return tm_.make_raw_term(tm_.get_array_read_decl(index, element), {a, i});
}

bool Solver::model_equal(Term *a, Term *b)
{
    // a term the e-graph does not know has no class, so it equals nothing
    Term *ra = rep(a);
    // The test for null matters when both terms are unknown: comparing two null representatives
    // alone would call them equal.
    return ra && ra == rep(b);
}

bool Solver::walk_atom(Term *atom, bool registering)
{
    // If no array types exist the walk is skipped, the result stays false and the atom is reported
    // as passed.
    RegistrationVisitor v{*this, tm_, registering};
    // every term the walk registers is an array or has one as an argument
    if (tm_.has_array_types()) {
        TermDagWalk<RegistrationVisitor> walk(v, &tm_.term_marks(), &walk_scratch_);
        walk.walk(atom, true);
    }
    if (logger_->verbosity >= log_level(1)) {
        log(log_level(1)) << (registering ? "tell_atom: " : "remove_atom: ");
        logger_->write_term(tm_, atom) << ": " << (v.result ? (registering ? "taken" : "removed") : "passed");
        logger_->endl();
    }
    // The tables can only have changed when some term was taken or removed, so other atoms cause
    // no dump.
    if (v.result) {
        dump_data();
    }
    return v.result;
}

bool Solver::tell_atom(Term *atom) { return walk_atom(atom, true); }
bool Solver::remove_atom(Term *atom) { return walk_atom(atom, false); }

void Solver::register_read(Term *a, Term *r)
{
    // Reads are counted per array, so a read registered by two atoms survives the removal of one.
    // The index is offered to the other theories on each registration, not just the first.
    count_up(reads_map_[a], r);
    if (model_computer_) {
        model_computer_->add_index_term(r->get_arg(1));
    }
}

void Solver::unregister_read(Term *a, Term *r)
{
    auto it = reads_map_.find(a);
    if (it == reads_map_.end()) {
        return;
    }
    // An array without reads loses its entry, so compute_model and the dumps meet only arrays that
    // have some. The index term stays shared, since ModelComputer has no call to take it back.
    count_down(it->second, r);
    if (it->second.empty()) {
        reads_map_.erase(it);
    }
}

bool Solver::register_term(Term *t)
{
    bool result = false;
    if (is_array(t)) {
        // A write or a constant array is counted here and again in its own table below, so
        // unregister_term has to undo both.
        count_up(arrays_, t);
        result = true;
        if (options_->enable_nonlinear_strat) {
            Type *ty = t->get_type(), *index = nullptr, *element = nullptr;
            tm_.is_array_type(ty, &index, &element);
            Stratum &s = strata_[ty];
            // The first array of a type takes the next stratum number and hands it to its index
            // and element types, unless they already have one in use. If Array(Int, Real) comes
            // first, it gets 1 and so do Int and Real; a second array of that type only raises the
            // type's own count.
            if (s.count == 0) {
                s.number = ++stratum_counter_;
                for (Type *part : {index, element}) {
                    Stratum &p = strata_[part];
                    if (p.count == 0) {
                        // strata_[part] may have inserted an entry, so the number is fetched by a
                        // new lookup instead of through the reference s.
                        p.number = strata_[ty].number;
                    }
                    ++p.count;
                }
            }
            ++strata_[ty].count;
        }
    }
    Decl *d = t->get_decl();
    if (is_write(t)) {
        count_up(bowtie_, t);
        if (options_->auto_wr_lemma) {
            // Registers the read at the written index as if an atom contained it: write(a, i, v)
            // brings in a read of the write itself at i. The read is filed under the write, not
            // under a.
            register_read(t, read_of(t, t->get_arg(1)));
        }
        return true;
    }
    if (is_read(t)) {
        register_read(t->get_arg(0), t);
        return true;
    }
    if (is_const(t)) {
        count_up(const_arrays_, t);
        return true;
    }
    if (d->get_arity() > 0 && tm_.is_uf_decl(d)) {
        for (unsigned p = 0; p < t->get_arity(); ++p) {
            Term *x = t->get_arg(p);
            if (is_array(x)) {
                // One position is kept per array and application. In f(a, a) the second assignment
                // wins and a is filed with position 1.
                uf_uses_[x][t] = p;
                result = true;
            }
        }
    }
    return result;
}

bool Solver::unregister_term(Term *t)
{
    bool result = false;
    Decl *d = t->get_decl();
    if (is_write(t)) {
        count_down(bowtie_, t);
        // Takes back the read that register_term added, so the option must have the same value as
        // when the write was registered.
        if (options_->auto_wr_lemma) {
            unregister_read(t, read_of(t, t->get_arg(1)));
        }
        result = true;
    } else if (is_read(t)) {
        unregister_read(t->get_arg(0), t);
        result = true;
    } else if (is_const(t)) {
        count_down(const_arrays_, t);
        result = true;
    } else if (d->get_arity() > 0 && tm_.is_uf_decl(d)) {
        for (unsigned p = 0; p < t->get_arity(); ++p) {
            Term *x = t->get_arg(p);
            if (!is_array(x)) {
                continue;
            }
            result = true;
            auto it = uf_uses_.find(x);
            if (it != uf_uses_.end()) {
                it->second.erase(t);
                if (it->second.empty()) {
                    uf_uses_.erase(it);
                }
            }
        }
    }
    // This test stands outside the chain above because writes and constant arrays are arrays too
    // and were also counted in arrays_.
    if (is_array(t)) {
        count_down(arrays_, t);
        result = true;
        if (options_->enable_nonlinear_strat) {
            Type *ty = t->get_type(), *index = nullptr, *element = nullptr;
            tm_.is_array_type(ty, &index, &element);
            auto it = strata_.find(ty);
            if (it != strata_.end()) {
                strata_.erase(index);
                strata_.erase(element);
                it = strata_.find(ty);
                if (it != strata_.end() && --it->second.count <= 0) {
                    strata_.erase(it);
                }
            }
        }
    }
    return result;
}

void Solver::compute_model()
{
    // Without a model computer any earlier builder is left as it is.
    if (!model_computer_) {
        return;
    }
    // A new builder is made for each model, so no values carry over from the previous one.
    builder_ = std::make_unique<ArrModelBuilder>(tm_, model_computer_, egraph_);
    for (auto &a_entry : reads_map_) {
        [[maybe_unused]] auto &a = a_entry.first;
        [[maybe_unused]] auto &reads = a_entry.second;
        for (auto &r_entry : reads) {
            [[maybe_unused]] auto &r = r_entry.first;
            [[maybe_unused]] auto &n = r_entry.second;
            // Each distinct read is added once, whatever its reference count. All reads and the
            // separated arrays have to be in place before build is called.
            builder_->add_read(r, r->get_arg(0));
        }
    }
    builder_->set_separated(distinct_by_model_);
    builder_->build();
}

// --- dumps

std::string Solver::data_text(bool for_file)
{
    std::ostringstream out;
    auto write = [&](Term *t) { out << tm_.term_to_string(t); };
    out << "-------[ Data Structures ]------\n";
    auto table = [&](const char *name, TermCount &m) {
        out << name << ".size = " << m.size() << "\n";
        unsigned n = 0;
        for (auto &t_entry : m) {
            [[maybe_unused]] auto &t = t_entry.first;
            [[maybe_unused]] auto &c = t_entry.second;
            // The number in brackets is just a running position in the table, while the one in
            // parentheses is the reference count: an array a registered twice may show as
            // "arrays[0] = a (2)".
            out << "   " << name << "[" << n++ << "] = ";
            write(t);
            out << " (" << c << ")\n";
        }
    };
    table("arrays", arrays_);
    table("bowtie", bowtie_);
    out << "reads_map_.size = " << reads_map_.size() << "\n";
    unsigned n = 0;
    for (auto &a_entry : reads_map_) {
        [[maybe_unused]] auto &a = a_entry.first;
        [[maybe_unused]] auto &reads = a_entry.second;
        out << "    reads_map_[" << n++ << "] = ";
        write(a);
        out << " {";
        for (auto &r_entry : reads) {
            [[maybe_unused]] auto &r = r_entry.first;
            [[maybe_unused]] auto &c = r_entry.second;
            out << "\n                  : ";
            write(r);
            out << " (" << c << ")";
        }
        out << "}.size = " << reads.size() << "\n";
    }
    out << "--------------------------------\n";
    (void)for_file;
    return out.str();
}

void Solver::dump_data()
{
    // The data option and the verbosity are both tested first, which avoids building the whole
    // text when it would not be shown.
    if (!options_->debug_data || logger_->verbosity < log_level(0)) {
        return;
    }
    // The text is split so that each line passes through log and gets its own section, level and
    // prefix.
    std::istringstream lines(data_text(false));
    for (std::string line; std::getline(lines, line);) {
        log(log_level(0)) << line;
        logger_->endl();
    }
}

void Solver::dump_data_to_file(const std::string &name)
{
    std::ofstream f(name, std::ios::trunc);
    // A file that cannot be opened is reported at level 0 and nothing is thrown, so the caller
    // gets no sign of it. Unlike dump_data, this method ignores the debug option.
    if (!f) {
        log(0) << "ERROR, Unable to write to filename:" << name;
        logger_->endl();
        return;
    }
    f << data_text(true);
    f.flush();
}

void Solver::dump_lemmas()
{
    if (!options_->debug_lemmas) {
        return;
    }
    // Prints a fixed banner and reads no solver state.
    for (const char *line : {"------[ Lemma Structures ]------", "  DISABLED ", "--------------------------------"}) {
        log(log_level(0)) << line;
        logger_->endl();
    }
}

} // namespace qsol::arr
