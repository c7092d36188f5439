#pragma once
// The record behind a qsol_ic3 handle, shared by the handle's operations
// (Ic3Handle.cpp) and its script reader and writer (VmtIO.cpp).
#include "smt/ic3/ModelManager.h"
#include "smt/ic3/Options.h"
#include "smt/ic3/Prover.h"
#include "smt/ic3/qsol_ic3.h"
#include "smt/utils/LogStream.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct qsol_ic3_s {
    explicit qsol_ic3_s(qsol::TermManager &tm) : model(tm), tm(tm) {}
    qsol::ic3::SmtModelManager model;
    qsol::TermManager &tm;
    qsol::ic3::OptionsManager options;
    int verbosity = 0;
    qsol::LogStream log; // the engines' progress lines, admitted by verbosity
    int mode = -1;
    std::unique_ptr<qsol::ic3::Prover> prover;
    bool initialized = false;
    std::vector<qsol::Term *> state_vars;
    qsol::TermMap next_of;
    qsol::TermSet next_set;
    qsol::TermSet visible;
    qsol::Term *init = nullptr;
    qsol::Term *trans = nullptr;
    std::vector<std::pair<qsol::Term *, int>> properties; // kind 0 invariant, 1 liveness
    std::vector<qsol::Term *> params, predicates;
    std::size_t predicates_handed = 0; // how many predicates the engine has
    qsol::Term *time_var = nullptr;
    std::vector<std::pair<qsol::Term *, int>> kzeno_bounds;
    qsol::ic3::Tribool status = qsol::ic3::Tribool::Undef;
    int last_checked = -1;
    std::string last_error;
    double last_time = 0;
    unsigned long last_memory = 0;
    std::unique_ptr<qsol::ic3::CSearchBoundCallback> callback;

    void clear_model();
};

namespace qsol::ic3
{

bool qsol_ic3_write_model(qsol_ic3 h, std::ostream &out);
bool qsol_ic3_read_model_stream(qsol_ic3 h, std::istream &in);
// The model as three Horn clauses over one invariant relation (one
// invariant property only).
bool qsol_ic3_write_horn(qsol_ic3 h, std::ostream &out);

} // namespace qsol::ic3
