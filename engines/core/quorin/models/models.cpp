// Solver models as constant expressions, state formulas and traces.
#include "engines/core/quorin/models/models.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbCache.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/dd/BddHandle.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/NodeMgr.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TracePack.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/utils/NodeSeq.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/core/utils/WordNumberMgr.h"
#include "checker/core/utils/error_stops.h"
#include "engines/core/quorin/enc/QsolEncInt.h"
#include "engines/core/quorin/enc/qsol_compat.h"

using namespace qsol_enc;

namespace {

// Brings solver models back into the checker's own terms: single values, state formulas, traces,
// or all models over chosen variables. Traces are made in two stages: read_values fills a table of
// frames by variables, and put_read or pack_read moves it into a trace. Terms, places and packed
// rows are kept between reads while the symbols stay the same. The functions for all models pass
// the solver important terms and a callback that gathers the result, between a push and a pop of
// the assertions.
constexpr char kSourceModels[] = "core/quorin/models/models";

// Decides whether a variable is put together from its Boolean bits or read as one term. Numbers of
// infinite precision and arrays are read as terms even if the Boolean encoding lists bits for
// them, and so are words when the encoder supports them natively.
bool read_through_bits(QsolEnc* enc, Node* var) {
  SymbTable* st = enc->symb_table();
  if (!SymbTable_is_symbol_var(st, var) || !BoolEnc_var_has_bits(enc->bool_enc(), var)) return false;
  SymbType* type = SymbTable_get_var_type(st, var);
  if (SymbType_is_infinite_precision(type) || SymbType_is_wordarray(type) || SymbType_is_intarray(type)) return false;
  return !(SymbType_is_word(type) && QsolEnc_has_native_word_support(enc));
}

// The model value of a declared term, or null after reporting the error.
qsol_term model_value(QsolEnc* enc, qsol_term term) {
  // The error term is reported and handed back as it is, so callers test the result once and fall
  // back to a default value.
  if (QSOL_ERROR_TERM(term)) {
    Qsol_print_error(err_file(penv(enc)), enc->env);
    return term;
  }
  qsol_term value = qsol_get_model_value(enc->env, term);
  if (QSOL_ERROR_TERM(value)) Qsol_print_error(err_file(penv(enc)), enc->env);
  return value;
}

struct BitValuesDestroy {
  void operator()(BitValues* values) const { BitValues_destroy(values); }
};

Node* bits_value(QsolEnc* enc, BitValues* values, int time) {
  // The same object serves one frame after another, so the bits of the frame before have to be
  // cleared first.
  BitValues_reset(values);
  ExprMgr* em = exprs(penv(enc));
  NodeSeq* bits = BitValues_get_bits(values);
  for (NodeSeqIter it = NodeSeq_get_first_iter(bits); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* bit = NodeSeq_get_elem_at(bits, it);
    qsol_term value = model_value(enc, QsolEnc_find_var_term_at_time(enc, bit, time));
    // A bit without a value counts as false, so the variable still gets a value from the bits that
    // have one.
    Node* b = QSOL_ERROR_TERM(value) ? ExprMgr_false(em) : qsol_model_extract_var_assign(enc, bit, value);
    BitValues_set_from_expr(values, BoolEnc_get_index_from_bit(enc->bool_enc(), bit), b);
  }
  return BoolEnc_get_value_from_var_bits(enc->bool_enc(), values);
}

// The caller supplies the bit storage and must do so whenever read_through_bits holds for the
// variable; otherwise values is not touched and may be null.
Node* value_at(QsolEnc* enc, Node* var, int time, BitValues* values) {
  if (read_through_bits(enc, var)) return bits_value(enc, values, time);
  qsol_term term = QsolEnc_find_var_term_at_time(enc, var, time);
  qsol_term value = model_value(enc, term);
  return qsol_model_extract_var_assign(enc, var, value);
}

}  // namespace

// Turns a model value into a constant of the variable's type. An error term stands for "no value"
// and gives a default: FALSE, 0, 0.0 or the zero word of the right width; an array has no such
// default and gives null, which callers must expect.
Node* qsol_model_extract_var_assign(QsolEnc* enc, Node* var, qsol_term value) {
  PellumEnv* env = penv(enc);
  ExprMgr* em = exprs(env);
  SymbType* type = SymbTable_get_var_type(enc->symb_table(), var);
  const bool present = !QSOL_ERROR_TERM(value);
  switch (SymbType_get_tag(type)) {
    case SYMB_TYPE_BOOLEAN: {
      if (!present || qsol_term_is_false(enc->env, value)) return ExprMgr_false(em);
      if (qsol_term_is_true(enc->env, value)) return ExprMgr_true(em);
      // A Boolean may also come back as a numeral; any integer but 0 then means TRUE, and text
      // that is not wholly an integer, such as "1/2", is an internal error.
      if (!qsol_term_is_number(enc->env, value)) PELLUM_INVALID_CODE(kSourceModels);
      char* text = qsol_term_repr(value);
      char* end = nullptr;
      const long v = std::strtol(text, &end, 10);
      const bool ok = end != text && *end == '\0';
      qsol_free(text);
      if (!ok) ErrorMgr_internal_error(errors(env), "Unexpected error in model conversion");
      return v != 0 ? ExprMgr_true(em) : ExprMgr_false(em);
    }
    case SYMB_TYPE_INTEGER:
      if (!present) return ExprMgr_number(em, 0);
      return QsolEnc_term_to_timed_expr(enc, value);
    case SYMB_TYPE_REAL:
    case SYMB_TYPE_CONTINUOUS: {
      if (present) return QsolEnc_term_to_timed_expr(enc, value);
      UString* zero = UStringMgr_find_string(PellumEnv_get<UStringMgr>(env, ENV_USTRING_MANAGER), "0.0");
      return NodeMgr_find_node(nodes(env), NUMBER_REAL, node_from_ptr(zero), nullptr);
    }
    case SYMB_TYPE_SIGNED_WORD:
    case SYMB_TYPE_UNSIGNED_WORD: {
      const bool sign = SymbType_get_tag(type) == SYMB_TYPE_SIGNED_WORD;
      WordNumber* w = nullptr;
      if (present) {
        char* text = qsol_term_repr(value);
        w = qsol_term_repr_bv(env, text);
        if (w == nullptr) {
          // Copied before it is freed, because the message still needs the text.
          std::string copy(text == nullptr ? "" : text);
          qsol_free(text);
          ErrorMgr_internal_error(errors(env), "failed conversion from term: %s", copy.c_str());
        }
        qsol_free(text);
      } else {
        w = WordNumberMgr_integer_to_word_number(PellumEnv_get<WordNumberMgr>(env, ENV_WORD_NUMBER_MGR), 0,
                                                 SymbType_get_word_width(type));
      }
      return NodeMgr_find_node(nodes(env), sign ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, node_from_ptr(w), nullptr);
    }
    case SYMB_TYPE_WORDARRAY:
    case SYMB_TYPE_INTARRAY:
      return present ? QsolEnc_term_to_timed_expr(enc, value) : nullptr;
    default: break;
  }
  PELLUM_INVALID_CODE(kSourceModels);
}

Node* qsol_model_var_value_at_time(QsolEnc* enc, Node* var, int time) {
  // next(x) at time 2 is x at time 3, so the operator is traded for one more step before the
  // variable is looked up.
  if (node_get_type(var) == NEXT) {
    var = node_get_left(var);
    ++time;
  }
  BitValues* values = read_through_bits(enc, var) ? BitValues_create(enc->bool_enc(), var) : nullptr;
  Node* result = value_at(enc, var, time, values);
  if (values != nullptr) BitValues_destroy(values);
  return result;
}

// Builds the conjunction of "variable = value" over the list, reading plain variables at time 0
// and those under next at time 1. An empty list gives true.
Node* qsol_model_state_expr(QsolEnc* enc, NodeSeq* vars) {
  ExprMgr* em = exprs(penv(enc));
  SymbTable* st = enc->symb_table();
  Node* result = ExprMgr_true(em);
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* elem = NodeSeq_get_elem_at(vars, it);
    const bool next = node_get_type(elem) == NEXT;
    Node* var = next ? node_get_left(elem) : elem;
    Node* value = qsol_model_var_value_at_time(enc, var, next ? 1 : 0);
    // The value came from time 1, but the formula names the variable without times, so next is put
    // back on the left side.
    Node* lhs = next ? ExprMgr_next(em, var, st) : var;
    result = ExprMgr_and(em, ExprMgr_equal(em, lhs, value, st), result);
  }
  return result;
}

// How a variable of the language is read: through its bits, or as one
// term of its type.
struct QsolTraceReader::Read {
  Node* var;
  // Set only for variables read through bits; null is what marks a read by one term.
  std::unique_ptr<BitValues, BitValuesDestroy> bits;
  // Inputs go one step later into the trace than the other variables of the same frame.
  bool input;
  bool boolean;  // of the Boolean type, read as one term
};

QsolTraceReader::QsolTraceReader(QsolEnc* enc) : enc_(enc) {}
QsolTraceReader::~QsolTraceReader() = default;

// Makes the list of reads for a new list of symbols. Everything dropped here is indexed by
// position in reads_ or depends on the language, so keeping any of it would pair old terms or
// places with the wrong variables.
void QsolTraceReader::find_reads(NodeSeq* symbols) {
  SymbTable* st = enc_->symb_table();
  language_.clear();
  reads_.clear();
  read_of_.clear();
  terms_.clear();
  made_language_.reset();
  places_language_.reset();
  pack_slots_.clear();
  asked_.clear();
  asked_reads_.clear();
  asked_slots_frame_ = -1;
  // No read has a negative length, so -1 makes the next read_values build its list of terms again.
  asked_k_ = -1;
  for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(symbols, it);
    language_.push_back(v);
    // Symbols that are not variables stay in language_, so that a later list can be compared, but
    // have no value to read.
    if (!SymbTable_is_symbol_var(st, v)) continue;
    // a bit of another variable is read with it
    const bool through_bits = read_through_bits(enc_, v);
    if (!through_bits && BoolEnc_is_var_bit(v)) continue;
    const bool boolean = !through_bits && SymbType_get_tag(SymbTable_get_var_type(st, v)) == SYMB_TYPE_BOOLEAN;
    // Entered before the push, so the size is the index the read is about to get.
    read_of_.emplace(v, reads_.size());
    reads_.push_back(Read{v, nullptr, SymbTable_is_symbol_input_var(st, v), boolean});
    if (through_bits) reads_.back().bits.reset(BitValues_create(enc_->bool_enc(), v));
  }
}

Node* QsolTraceReader::boolean_value(const Read& read, qsol_term value, ExprMgr* em) {
  // Comparing with the kept true and false terms settles the usual case without asking the solver
  // about the term; other values take the full conversion.
  if (value.repr == true_.repr && !QSOL_ERROR_TERM(value)) return ExprMgr_true(em);
  if (QSOL_ERROR_TERM(value) || value.repr == false_.repr) return ExprMgr_false(em);
  return qsol_model_extract_var_assign(enc_, read.var, value);
}

void QsolTraceReader::read(NodeSeq* symbols, int k) {
  std::size_t listed = 0;
  bool same = true;
  for (NodeSeqIter it = NodeSeq_get_first_iter(symbols); same && !NodeSeqIter_is_end(it);
       it = NodeSeqIter_get_next(it), ++listed) {
    // The lists are compared element by element, so another sequence object with the same nodes in
    // the same order keeps the reads and their terms.
    same = listed < language_.size() && language_[listed] == NodeSeq_get_elem_at(symbols, it);
  }
  // The count catches a new list that is only the beginning of the old one: with a, b, c known and
  // a, b given, all compared nodes match but listed is 2.
  if (!same || listed != language_.size()) find_reads(symbols);
  read_symbols_ = symbols;
  read_values(k);
}

void QsolTraceReader::read_same(int k) {
  // Skips the comparison of symbols, so it fits only when the list is the one given to the last
  // read.
  assert(read_symbols_ != nullptr && "QsolTraceReader::read_same: a model was read");
  read_values(k);
}

void QsolTraceReader::read_values(int k) {
  PellumEnv* env = penv(enc_);
  if (k < 0) {
    ErrorMgr_internal_error(errors(env), "%s:%d:%s: Negative counter-example length not allowed (%d)", kSourceModels,
                            __LINE__, "Qsol_fill_trace_from_qsol_model", k);
  }
  // The variables must exist in the solver up to frame k before their terms are looked up.
  if (enc_->max_time < k) QsolEnc_declare_vars_up_to_time(enc_, k);
  if (QSOL_ERROR_TERM(true_)) {
    true_ = qsol_make_true(enc_->env);
    false_ = qsol_make_false(enc_->env);
  }
  read_k_ = k;
  const std::size_t n = reads_.size();
  // (each place is written below)
  values_.resize(static_cast<std::size_t>(k + 1) * n);
  truths_.resize(values_.size());
  ExprMgr* em = exprs(env);
  // The encoder keeps a variable's term at a frame once declared, so a term
  // found is kept; one not found is looked for again.
  const auto frames = static_cast<std::size_t>(k) + 1;
  // Frames are only added, so a shorter read keeps the terms of the longer one before it. A null
  // term marks one still to be looked for.
  if (terms_.size() < frames) terms_.resize(frames, std::vector<qsol_term>(n, qsol_term{nullptr}));
  Node* const on = ExprMgr_true(em);
  Node* const off = ExprMgr_false(em);
  // The terms of the variables read as one term, found first, and their
  // values asked for in one call (each one alone where that call fails, so
  // that the error of each is reported as a read of its own reports it).
  // Once every term of the frames is found, the list stays as it is for
  // the next reads of as many frames.
  // How each place is read (kinds_) is found with the list.
  if (asked_k_ != k) {
    asked_terms_.clear();
    asked_at_.clear();
    kinds_.assign(values_.size(), kAsked);
    bool all_found = true;
    for (int i = 0; i <= k; ++i) {
      std::vector<qsol_term>& frame = terms_[static_cast<std::size_t>(i)];
      const std::vector<qsol_term>* before = i > 0 ? &terms_[static_cast<std::size_t>(i) - 1] : nullptr;
      for (std::size_t r = 0; r < n; ++r) {
        const Read& read = reads_[r];
        std::uint8_t& kind = kinds_[static_cast<std::size_t>(i) * n + r];
        if (read.bits != nullptr) {
          kind = kBits;
          continue;
        }
        if (QSOL_ERROR_TERM(frame[r])) frame[r] = QsolEnc_find_var_term_at_time(enc_, read.var, i);
        all_found = all_found && !QSOL_ERROR_TERM(frame[r]);
        // A Boolean read as the term it had at the frame before (a frozen
        // variable) has the value read there.
        if (read.boolean && before != nullptr && !QSOL_ERROR_TERM(frame[r]) && frame[r].repr == (*before)[r].repr) {
          kind = kAsBefore;
          continue;
        }
        if (QSOL_ERROR_TERM(frame[r])) {
          // Left out of the joint call, which gets only usable terms; the error is reported when
          // the place is written.
          kind = kUnfound;
          continue;
        }
        kind = read.boolean ? kAskedTruth : kAsked;
        asked_terms_.push_back(frame[r]);
        // Remembers which place the term at this position of the list belongs to, so that a change
        // reported by position can be written back.
        asked_at_.push_back(static_cast<std::size_t>(i) * n + r);
      }
    }
    // With a term missing the list is not settled, and -1 has it built again at the next read.
    asked_k_ = all_found ? k : -1;
    // Reading by changes rewrites truth values and their copies only, so one variable read by
    // bits, of another type or without a term rules it out.
    booleans_only_ = std::all_of(kinds_.begin(), kinds_.end(),
                                 [](std::uint8_t kind) { return kind == kAskedTruth || kind == kAsBefore; });
    // The values kept belong to the old list, so the next request has to start afresh.
    changes_ready_ = false;
  }
  std::uint8_t* const kinds = kinds_.data();
  Node** const values = values_.data();
  signed char* const truths = truths_.data();
  const void* const true_repr = true_.repr;
  const void* const false_repr = false_.repr;
  // The place of a Boolean's value asked for.
  auto put_asked_truth = [&](std::size_t at, qsol_term term) {
    // (a truth told by its term, the common case, without the read)
    if (!QSOL_ERROR_TERM(term) && (term.repr == true_repr || term.repr == false_repr)) {
      const bool truth = term.repr == true_repr;
      truths[at] = truth ? 1 : 0;
      values[at] = truth ? on : off;
    } else {
      // -1 means that the term itself told no truth. The value may still be TRUE or FALSE after
      // conversion, so readers of truths_ must take -1 as unknown, not as false.
      truths[at] = -1;
      values[at] = boolean_value(reads_[at % n], term, em);
    }
  };
  bool together = true;
  if (read_changes_ && booleans_only_ && !asked_terms_.empty()) {
    // Only the places of the values the model changed are written again:
    // each, and the places after it that read it as before.
    if (!changes_ready_) asked_values_.assign(asked_terms_.size(), qsol_term{nullptr});
    changed_.resize(asked_terms_.size());
    std::size_t num_changed = 0;
    // asked_values_ is both kept state and output: the flag is 1 for the first request of a list
    // and 0 afterwards, when the values of the last request are still there to be updated.
    together = qsol_get_model_value_changes(enc_->env, asked_terms_.data(), asked_terms_.size(), asked_values_.data(),
                                            changes_ready_ ? 0 : 1, changed_.data(), &num_changed) == 0;
    // The short way needs a table filled by an earlier read of the same list. On the first
    // request, or when all values changed, the full loop below writes every place.
    if (together && changes_ready_ && num_changed < asked_terms_.size()) {
      for (std::size_t c = 0; c < num_changed; ++c) {
        const std::size_t j = changed_[c];
        const std::size_t at = asked_at_[j];
        put_asked_truth(at, asked_values_[j]);
        // Places are gathered over several reads until a packing uses them, so one place can be
        // listed more than once.
        changed_places_.push_back(at);
        // Copies follow their source: if the value at frame 0 changed and frames 1 and 2 read as
        // before, both are rewritten, and the run ends at the first place of another kind.
        for (std::size_t later = at + n; later < values_.size() && kinds[later] == kAsBefore; later += n) {
          values[later] = values[later - n];
          truths[later] = truths[later - n];
          changed_places_.push_back(later);
        }
      }
      // (more places than a packing anew puts: it is one)
      if (changed_places_.size() > values_.size()) {
        pack_stale_ = true;
        changed_places_.clear();
      }
      return;
    }
    // After a failed call the kept values cannot be built upon, so the next read asks for all of
    // them again.
    changes_ready_ = together;
  } else {
    asked_values_.assign(asked_terms_.size(), qsol_term{nullptr});
    together = asked_terms_.empty() ||
               qsol_get_model_values(enc_->env, asked_terms_.data(), asked_terms_.size(), asked_values_.data()) == 0;
  }
  // (every place written: the rows packed last are of another read)
  pack_stale_ = true;
  changed_places_.clear();
  // Walks asked_values_ in the order the list was made, frame by frame and read by read. It may
  // advance only at places of the two asked kinds; a step too many or too few would shift all
  // later values to the wrong variables.
  std::size_t next = 0;
  for (int i = 0; i <= k; ++i) {
    const std::vector<qsol_term>& frame = terms_[static_cast<std::size_t>(i)];
    for (std::size_t r = 0; r < n; ++r) {
      const std::size_t at = static_cast<std::size_t>(i) * n + r;
      const std::uint8_t kind = kinds[at];
      if (kind == kAskedTruth && together) {
        put_asked_truth(at, asked_values_[next++]);
        continue;
      }
      const Read& read = reads_[r];
      truths[at] = -1;
      if (kind == kBits) {
        values[at] = bits_value(enc_, read.bits.get(), i);
        continue;
      }
      if (kind == kAsBefore) {
        // The frame before is already written, as the frames are taken in rising order.
        values[at] = values[at - n];
        truths[at] = truths[at - n];
        continue;
      }
      qsol_term term{nullptr};
      if (kind == kUnfound) {
        // The call on the null term prints the error and returns an error term, from which the
        // default value follows.
        term = model_value(enc_, frame[r]);
      } else {
        // When the joint call failed, each term is asked for alone; next still advances to keep
        // the walk uniform.
        term = together ? asked_values_[next] : model_value(enc_, frame[r]);
        ++next;
      }
      if (read.boolean) {
        if (!QSOL_ERROR_TERM(term) && (term.repr == true_.repr || term.repr == false_.repr)) {
          const bool truth = term.repr == true_.repr;
          truths_[at] = truth ? 1 : 0;
          values_[at] = truth ? on : off;
        } else {
          values_[at] = boolean_value(read, term, em);
        }
      } else {
        values_[at] = qsol_model_extract_var_assign(enc_, read.var, term);
      }
    }
  }
}

// Answers 1 or 0 from the last read, or -1 when the caller has to ask the solver: for an unknown
// variable, a frame outside the read, a variable not read as one Boolean term, or a term other
// than the one read.
int QsolTraceReader::truth_read(Node* var, qsol_term term, int frame) const {
  const auto it = read_of_.find(var);
  if (it == read_of_.end() || frame < 0 || frame > read_k_ || QSOL_ERROR_TERM(term)) return -1;
  const std::size_t r = it->second;
  const auto f = static_cast<std::size_t>(frame);
  if (!reads_[r].boolean || terms_.size() <= f || terms_[f][r].repr != term.repr) return -1;
  return truths_[f * reads_.size() + r];
}

void QsolTraceReader::truths_read(const std::vector<Node*>& vars, const std::vector<qsol_term>& terms, int frame,
                                  std::vector<int>* truths) {
  assert(vars.size() == terms.size() && "QsolTraceReader::truths_read: a term for each variable");
  // The indexes of the reads depend on the variables alone, so they are found again only when the
  // list changes; the slots built on them are then void too.
  if (asked_ != vars) {
    asked_ = vars;
    asked_reads_.clear();
    for (Node* var : vars) {
      const auto it = read_of_.find(var);
      asked_reads_.push_back(it == read_of_.end() ? -1 : static_cast<long>(it->second));
    }
    asked_slots_frame_ = -1;
  }
  // All answers start as unknown, so the early returns below leave a full vector.
  truths->assign(vars.size(), -1);
  if (frame < 0 || frame > read_k_) return;
  const auto f = static_cast<std::size_t>(frame);
  if (terms_.size() <= f) return;
  // The place of each variable's truth, found again unless asked for the
  // same terms at the same frame since every term of the reads was found
  // (the terms found then stay).
  auto same_terms = [&terms, this] {
    return asked_slots_terms_.size() == terms.size() &&
           std::equal(terms.begin(), terms.end(), asked_slots_terms_.begin(),
                      [](qsol_term a, qsol_term b) { return a.repr == b.repr; });
  };
  // The slots serve again only for the same frame and the same terms. They do not depend on the
  // length of the read, since place f * n + r is the same for any k that reaches frame f.
  if (asked_slots_frame_ != frame || !same_terms()) {
    const std::vector<qsol_term>& at = terms_[f];
    asked_slots_.assign(vars.size(), -1);
    for (std::size_t i = 0; i < vars.size(); ++i) {
      const long read = asked_reads_[i];
      if (read < 0 || QSOL_ERROR_TERM(terms[i])) continue;
      const auto r = static_cast<std::size_t>(read);
      // The term must be the one the table was read with; otherwise the truth stored there would
      // belong to another term.
      if (reads_[r].boolean && at[r].repr == terms[i].repr) asked_slots_[i] = static_cast<long>(f * reads_.size() + r);
    }
    // If some term was missing at the last read it may be found later, so the slots are then
    // marked as not to be used again.
    asked_slots_frame_ = asked_k_ >= frame ? frame : -1;
    asked_slots_terms_ = terms;
  }
  for (std::size_t i = 0; i < vars.size(); ++i) {
    const long slot = asked_slots_[i];
    if (slot >= 0) (*truths)[i] = truths_[static_cast<std::size_t>(slot)];
  }
}

// Step i of the trace is frame i of the model; an input's value at frame i
// is the one of the transition into step i + 1. A truth value of a Boolean
// variable goes to its place at once; any other value is checked as
// Trace_step_put_value checks it.
void QsolTraceReader::put_read(Trace* trace) {
  const int k = read_k_;
  // the trace starts fresh
  assert(Trace_get_length(trace) == 0 && "Qsol_fill_trace_from_qsol_model: the trace has only its first step");
  // The step that exists becomes step 0 and k more are appended, so steps[i] is the step of frame
  // i.
  std::vector<TraceStep> steps{Trace_first_step(trace)};
  for (int i = 1; i <= k; ++i) steps.push_back(Trace_append_step(trace));
  assert(Trace_get_length(trace) == k && "Qsol_fill_trace_from_qsol_model: steps 0..k");
  const std::size_t n = reads_.size();
  // Places belong to a language, not to one trace: they are looked up once and hold for further
  // traces that share it. The packing slots are derived from the places and go with them.
  if (places_language_ == nullptr || Trace_language(trace) != places_language_) {
    places_language_ = Trace_language(trace);
    places_.clear();
    for (const Read& read : reads_) places_.push_back(Trace_symbol_place(trace, read.var));
    pack_slots_.clear();
  }
  // Per step, the value arrays of the variables' sections (frozen, state,
  // input), each asked for when the step's first truth value of the section
  // goes in, as putting it would.
  std::vector<std::array<Node**, 3>> arrays(steps.size(), std::array<Node**, 3>{nullptr, nullptr, nullptr});
  for (int i = 0; i <= k; ++i) {
    for (std::size_t r = 0; r < n; ++r) {
      Node* value = values_[static_cast<std::size_t>(i) * n + r];
      const int step = reads_[r].input ? i + 1 : i;
      // With k = 2 an input of frame 2 would belong to step 3, which the trace does not have, so
      // it is left out. Array variables without a value and symbols outside the language are
      // skipped as well.
      if (step > k || value == nullptr || places_[r].section == TRACE_SECTION_INVALID) continue;
      const TraceStep at = steps[static_cast<size_t>(step)];
      const int kind = node_get_type(value);
      const TracePlace& place = places_[r];
      if (place.boolean_var && (kind == TRUEEXP || kind == FALSEEXP)) {
        assert(place.section >= TRACE_SECTION_FROZEN_VAR && place.section <= TRACE_SECTION_INPUT_VAR &&
               "QsolTraceReader::put_read: a variable's place");
        // Sections count from the frozen one, so taking 1 off gives the index into the three
        // arrays; the assertion above keeps it in range.
        Node**& values = arrays[static_cast<std::size_t>(step)][static_cast<std::size_t>(place.section - 1)];
        if (values == nullptr) values = Trace_step_var_values(trace, at, place.section);
        if (values != nullptr) values[place.index] = value;
      } else {
        Trace_step_put_value(trace, at, reads_[r].var, value);
      }
    }
  }
}

// Packs the values read without writing them into the trace first. It returns false, with the
// trace untouched, when the places are not those of the trace's language or a value is no truth
// value of a Boolean variable; the caller then puts and packs in the ordinary way.
bool QsolTraceReader::pack_read(Trace* trace, TracePacker* packer) {
  const int k = read_k_;
  const std::size_t n = reads_.size();
  if (places_language_ == nullptr || Trace_language(trace) != places_language_) return false;
  const auto frozen_count = static_cast<std::size_t>(Trace_section_size(trace, TRACE_SECTION_FROZEN_VAR));
  const auto state_count = static_cast<std::size_t>(Trace_section_size(trace, TRACE_SECTION_STATE_VAR));
  // A step's row holds the state variables followed by the inputs. With 4 state variables and 2
  // inputs a row has 6 entries, and the input with index 1 at step 3 sits at 3 * 6 + 4 + 1 = 23.
  const std::size_t per_step =
      state_count + static_cast<std::size_t>(Trace_section_size(trace, TRACE_SECTION_INPUT_VAR));
  // The rows of the last packing, for a read of the changes since (only
  // the places changed are put again), else made anew.
  const bool by_changes = !pack_stale_ && packed_k_ == k && packed_frozen_.size() == frozen_count &&
                          packed_vars_.size() == per_step * static_cast<std::size_t>(k + 1) && pack_slots_.size() == n;
  // Cleared until the packing is done: a return of false halfway leaves rows partly written, and
  // -1 keeps them from being taken as a base.
  packed_k_ = -1;
  if (!by_changes) {
    packed_frozen_.assign(frozen_count, nullptr);
    // Inputs of step 0 have no frame to come from, so their entries stay null from here.
    packed_vars_.assign(per_step * static_cast<std::size_t>(k + 1), nullptr);
  }
  // Where each read's values go, found once for the places: not at all
  // (not in the language), nowhere packed (not a Boolean variable of the
  // three sections), the frozen row, or a step's row at an offset.
  if (pack_slots_.size() != n) {
    pack_slots_.clear();
    for (std::size_t r = 0; r < n; ++r) {
      const TracePlace& place = places_[r];
      const auto index = static_cast<std::size_t>(place.index);
      PackSlot slot{PackSlot::kNone, 0, reads_[r].input};
      if (place.section == TRACE_SECTION_INVALID) {
        slot.kind = PackSlot::kOut;
      } else if (place.boolean_var && place.section == TRACE_SECTION_FROZEN_VAR) {
        slot = {PackSlot::kFrozen, index, slot.input};
      } else if (place.boolean_var && place.section == TRACE_SECTION_STATE_VAR) {
        slot = {PackSlot::kStep, index, slot.input};
      } else if (place.boolean_var && place.section == TRACE_SECTION_INPUT_VAR) {
        slot = {PackSlot::kStep, state_count + index, slot.input};
      }
      pack_slots_.push_back(slot);
    }
  }
  // The values where put_read puts them (a frozen variable's last one
  // stays), each a truth value of a Boolean variable.
  const PackSlot* const slots = pack_slots_.data();
  // Puts the value of place `at`; false when it is none of the packing.
  auto put = [&](std::size_t at, bool fresh) {
    const std::size_t r = at % n;
    const int i = static_cast<int>(at / n);
    Node* value = values_[at];
    const PackSlot& slot = slots[r];
    const int step = slot.input ? i + 1 : i;
    // Tested before the kind of the slot, so a value that no step takes cannot turn the packing
    // down.
    if (step > k || slot.kind == PackSlot::kOut) return true;
    if (value == nullptr) {
      // (what a packing anew leaves there: nothing, or an earlier frame's
      // frozen value)
      if (slot.kind == PackSlot::kStep) packed_vars_[static_cast<std::size_t>(step) * per_step + slot.offset] = nullptr;
      // In a packing anew an earlier frame has already put the frozen value. When going by
      // changes, that value would have to be searched for, so false is returned and the ordinary
      // way is taken.
      return fresh || slot.kind != PackSlot::kFrozen;
    }
    // (a truth told by its term is a truth value)
    const bool truth = truths_[at] >= 0 || node_get_type(value) == TRUEEXP || node_get_type(value) == FALSEEXP;
    if (slot.kind == PackSlot::kNone || !truth) return false;
    if (slot.kind == PackSlot::kFrozen) {
      // Frames come in rising order, so when packing anew a later value replaces an earlier one
      // and the last non-null one remains.
      packed_frozen_[slot.offset] = value;
    } else {
      packed_vars_[static_cast<std::size_t>(step) * per_step + slot.offset] = value;
    }
    return true;
  };
  if (by_changes) {
    // A frozen variable's value at a frame before its last one changed,
    // the last one not: that one stays the packing's.
    auto last_frame_kept = [&](std::size_t at) {
      if (slots[at % n].kind != PackSlot::kFrozen) return false;
      // The same variable lies n places further in each later frame; any value found there is the
      // one the frozen row shows, so this change must not overwrite it.
      for (std::size_t later = at + n; later < values_.size(); later += n) {
        if (values_[later] != nullptr) return true;
      }
      return false;
    };
    for (const std::size_t at : changed_places_) {
      if (last_frame_kept(at)) continue;
      if (!put(at, false)) return false;
    }
  } else {
    for (std::size_t at = 0; at < values_.size(); ++at) {
      // The walk goes by place, hence by frame, which the frozen row relies on.
      if (!put(at, true)) return false;
    }
  }
  packer->pack_fresh(trace, packed_frozen_, packed_vars_, k);
  packed_k_ = k;
  // Rows and table agree again, so changes gathered from here on are relative to this packing.
  pack_stale_ = false;
  changed_places_.clear();
  return true;
}

Trace* QsolTraceReader::packed_trace_of_read(int type, const char* desc, TracePacker* packer) {
  assert(read_symbols_ != nullptr && "QsolTraceReader::packed_trace_of_read: a model was read");
  SymbTable* st = enc_->symb_table();
  // The first trace is made and put in full: that sets the language for later traces and the
  // places that pack_read needs.
  if (made_language_ == nullptr) {
    Trace* trace = trace_of_read(type, desc);
    packer->pack(trace);
    return trace;
  }
  Trace* trace = Trace_create_like(st, made_language_, desc, type);
  // A refused packing has not written to the trace, so it still has only its first step, as
  // put_read demands.
  if (!pack_read(trace, packer)) {
    made_language_ = Trace_language(trace);
    put_read(trace);
    packer->pack(trace);
  }
  return trace;
}

Trace* QsolTraceReader::trace_of_read(int type, const char* desc) {
  assert(read_symbols_ != nullptr && "QsolTraceReader::trace_of_read: a model was read");
  SymbTable* st = enc_->symb_table();
  // Later traces are made like the first and share its language, which lets put_read keep the
  // places.
  Trace* trace = made_language_ != nullptr ? Trace_create_like(st, made_language_, desc, type)
                                           : Trace_create(st, desc, type, read_symbols_, false);
  made_language_ = Trace_language(trace);
  put_read(trace);
  return trace;
}

Trace* QsolTraceReader::fill(int k, Trace* trace) {
  // The symbols come from the trace itself, so the read covers what the trace can hold.
  read(Trace_get_symbols(trace), k);
  put_read(trace);
  return trace;
}

Trace* QsolTraceReader::to_trace(NodeSeq* symbols, int type, const char* desc, int k) {
  read(symbols, k);
  return trace_of_read(type, desc);
}

Trace* Qsol_fill_trace_from_qsol_model(QsolEnc* enc, int k, Trace* trace) {
  // The reader lives for this one call, so nothing is kept between calls; repeated reads gain from
  // holding a QsolTraceReader.
  return QsolTraceReader(enc).fill(k, trace);
}

Trace* qsol_model_to_trace(QsolEnc* enc, NodeSeq* symbols, int type, const char* desc, int k) {
  return QsolTraceReader(enc).to_trace(symbols, type, desc, k);
}

Trace* qsol_model_print_counterexample(QsolEnc* enc, int k) {
  PellumEnv* env = penv(enc);
  auto* traces = PellumEnv_get<TraceMgr>(env, ENV_TRACE_MGR);
  std::vector<const char*> layers = BaseEnc_get_committed_layer_names(enc);
  // Layers the trace manager does not know yet are registered before the trace is handed to it and
  // printed.
  for (const char* name : layers) {
    if (!TraceMgr_has_layer(traces, name)) TraceMgr_register_layer(traces, name);
  }
  const OwnedNodeSeq owned_vars(NodeSeq_create());
  NodeSeq* vars = owned_vars.get();
  SymbTable* st = enc->symb_table();
  for (const char* name : layers) {
    SymbLayer* layer = SymbTable_get_layer(st, name);
    // A committed name without a layer in the symbol table adds no variables.
    if (layer == nullptr) continue;
    SymbLayerIter iter;
    SymbLayer_gen_iter(layer, &iter, STT_STATE_FROZEN_VAR);
    const OwnedNodeSeq owned_part(SymbLayer_iter_to_list(layer, iter));
    NodeSeq* part = owned_part.get();
    // Joined without duplicates, so a variable appears once in the language of the trace.
    NodeSeq_concat_unique(vars, part);
  }
  Trace* trace = qsol_model_to_trace(enc, vars, TRACE_TYPE_CNTEXAMPLE, "QSOL BMC Counterexample", k);
  StreamMgr_print_output(streams(env), "-- as demonstrated by the following execution sequence\n");
  TraceMgr_register_trace(traces, trace);
  // Runs after the registration, since the plugin is started through the manager and is given no
  // trace directly.
  TraceMgr_execute_plugin(traces, nullptr, -1, -1);
  return trace;
}

namespace {

struct AllSatData {
  QsolEnc* enc;
  bool timed;
  QsolAllSatCallback cb;
  void* user;
};

int all_sat_exprs_cb(qsol_term* model, int size, void* data) {
  auto* d = static_cast<AllSatData*>(data);
  const OwnedNodeSeq owned_literals(NodeSeq_create());
  NodeSeq* literals = owned_literals.get();
  // Literals are taken from the last to the first, so the callback sees them in the reverse of the
  // solver's order.
  for (int i = size - 1; i >= 0; --i) {
    NodeSeq_append(literals, d->timed ? QsolEnc_term_to_timed_expr(d->enc, model[i])
                                      : QsolEnc_term_to_untimed_expr(d->enc, model[i]));
  }
  // The callback's answer goes back to the solver unchanged. The list is held by this function, so
  // a callback that wants it later has to copy it.
  const int result = d->cb(literals, d->user);
  return result;
}

int all_sat(QsolEnc* enc, const std::vector<Node*>& exprs, bool timed, QsolAllSatCallback cb, void* user) {
  std::vector<qsol_term> important;
  for (Node* e : exprs) important.push_back(QsolEnc_expr_to_term(enc, e));
  AllSatData data{enc, timed, cb, user};
  // The enumeration leaves the assertions unsatisfiable at its level.
  qsol_push_backtrack_point(enc->env);
  const int result = qsol_all_sat(enc->env, important.data(), important.size(), all_sat_exprs_cb, &data);
  qsol_pop_backtrack_point(enc->env);
  return result;
}

struct VarsData {
  QsolEnc* enc;
  Node* result;
};

int all_sat_vars_cb(qsol_term* model, int size, void* data) {
  auto* d = static_cast<VarsData*>(data);
  QsolEnc* enc = d->enc;
  ExprMgr* em = exprs(penv(enc));
  Node* formula = nullptr;
  Node* group = nullptr;
  int group_time = -1;
  // Ends a run of literals of one time and wraps it as a whole. The model c@0, b@1, a@1, read from
  // its end, gives (a & b) at time 1 and then c at time 0, so neighbours of equal time share one
  // node.
  auto close = [&]() {
    if (group != nullptr) formula = ExprMgr_and_nil(em, formula, QsolEnc_make_timed_node(enc, group, group_time));
    group = nullptr;
  };
  for (int i = size - 1; i >= 0; --i) {
    qsol_term lit = model[i];
    const bool negated = qsol_term_is_not(enc->env, lit);
    Node* var = nullptr;
    int time = -1;
    QsolEnc_term_to_var_time(enc, negated ? qsol_term_get_arg(lit, 0) : lit, &var, &time);
    // Terms that stand for no variable of the encoder are passed over; they do not end the current
    // group.
    if (var == nullptr) continue;
    if (group != nullptr && time != group_time) close();
    group_time = time;
    group = ExprMgr_and_nil(em, group, negated ? ExprMgr_not(em, var) : var);
  }
  // The last group has no follower to end it, so it is closed here.
  close();
  // A model without known variables restricts nothing and counts as true, which makes the whole
  // disjunction true.
  d->result = ExprMgr_or(em, formula == nullptr ? ExprMgr_true(em) : formula, d->result);
  return 1;
}

}  // namespace

int qsol_all_sat_exprs(QsolEnc* enc, const std::vector<Node*>& exprs_in, QsolAllSatCallback cb, void* user_data) {
  return all_sat(enc, exprs_in, false, cb, user_data);
}

int qsol_all_sat_timed_exprs(QsolEnc* enc, const std::vector<Node*>& exprs_in, QsolAllSatCallback cb,
                             void* user_data) {
  return all_sat(enc, exprs_in, true, cb, user_data);
}

Node* qsol_all_sat_vars_to_expr(QsolEnc* enc, NodeSeq* vars, int k) {
  // -1 asks for all the times the encoder has declared so far.
  if (k == -1) k = enc->max_time;
  const OwnedNodeSeq owned_expanded(QsolEnc_expand_vars(enc, vars));
  NodeSeq* expanded = owned_expanded.get();
  SymbTable* st = enc->symb_table();
  std::vector<qsol_term> important;
  for (NodeSeqIter it = NodeSeq_get_first_iter(expanded); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(expanded, it);
    SymbType* type = SymbTable_is_symbol_var(st, v) ? SymbTable_get_var_type(st, v) : nullptr;
    // Enumeration works on Boolean terms, so variables of a word type are left out.
    if (type != nullptr && SymbType_is_word(type)) continue;
    for (int t = 0; t <= k; ++t) {
      qsol_term term = QsolEnc_find_var_term_at_time(enc, v, t);
      // Variables without a term at this time are skipped; nothing is declared here.
      if (!QSOL_ERROR_TERM(term)) important.push_back(term);
    }
  }
  // The models are joined by "or", so starting from false makes no model at all give false.
  VarsData data{enc, ExprMgr_false(exprs(penv(enc)))};
  qsol_push_backtrack_point(enc->env);
  qsol_all_sat(enc->env, important.data(), important.size(), all_sat_vars_cb, &data);
  qsol_pop_backtrack_point(enc->env);
  return data.result;
}

namespace {

struct BddData {
  QsolEnc* enc;
  DDMgr* dd;
  BddEnc* bdd_enc;
  BddHandle result;
};

int all_sat_bdd_cb(qsol_term* model, int size, void* data) {
  auto* d = static_cast<BddData*>(data);
  QsolEnc* enc = d->enc;
  ExprMgr* em = exprs(penv(enc));
  // The conjunction of the literals starts from one, so a model without known variables adds the
  // whole space.
  BddHandle cube = BddHandle::one(d->dd);
  for (int i = size - 1; i >= 0; --i) {
    const bool negated = qsol_term_is_not(enc->env, model[i]);
    Node* var = nullptr;
    int time = -1;
    QsolEnc_term_to_var_time(enc, negated ? qsol_term_get_arg(model[i], 0) : model[i], &var, &time);
    if (var == nullptr) continue;
    // Time 1 is mapped to the next-state variable, which lets one BDD relate a state to its
    // successor.
    Node* name = time == 1 ? ExprMgr_next(em, var, enc->symb_table()) : var;
    BddHandle lit(d->dd, BddEnc_expr_to_bdd(d->bdd_enc, name, nullptr));
    if (negated) lit = !lit;
    cube = cube & lit;
  }
  d->result = d->result | cube;
  return 1;
}

// The important terms of the (non-word) encodable variables of var at step t.
void important_terms(QsolEnc* enc, Node* var, int t, std::vector<qsol_term>* out) {
  const OwnedNodeSeq owned_one(NodeSeq_create_from_element(var));
  NodeSeq* one = owned_one.get();
  const OwnedNodeSeq owned_expanded(QsolEnc_expand_vars(enc, one));
  NodeSeq* expanded = owned_expanded.get();
  // Declared first, so that the lookup below can find terms at step t.
  QsolEnc_declare_vars_up_to_time(enc, t);
  SymbTable* st = enc->symb_table();
  for (NodeSeqIter it = NodeSeq_get_first_iter(expanded); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* v = NodeSeq_get_elem_at(expanded, it);
    if (SymbTable_is_symbol_var(st, v) && SymbType_is_word(SymbTable_get_var_type(st, v))) continue;
    qsol_term term = QsolEnc_find_var_term_at_time(enc, v, t);
    if (!QSOL_ERROR_TERM(term)) out->push_back(term);
  }
}

bdd_ptr all_sat_bdd(QsolEnc* enc, const std::vector<qsol_term>& important) {
  auto* bdd_enc = dynamic_cast<BddEnc*>(QsolEnc_get_base_enc(enc));
  // The results are BDDs over the variables of the base encoding, so it has to be a BDD encoding.
  if (bdd_enc == nullptr) QsolEnc_refuse(enc, "Models as BDDs over a non-BDD encoding", nullptr);
  DDMgr* dd = BddEnc_get_dd_manager(bdd_enc);
  BddData data{enc, dd, bdd_enc, BddHandle::zero(dd)};
  qsol_push_backtrack_point(enc->env);
  // The solver's interface takes a pointer to non-const terms, hence the cast.
  const int result = qsol_all_sat(enc->env, const_cast<qsol_term*>(important.data()), important.size(),
                                  all_sat_bdd_cb, &data);
  qsol_pop_backtrack_point(enc->env);
  // The result -2 is answered with the true BDD, whatever the callback gathered.
  if (result == -2) return bdd_true(dd);
  // The handle gives up its BDD here, so its end does not drop what the caller receives.
  return data.result.release();
}

}  // namespace

// The list may mix times: x is taken at 0, next(x) at 1 and a timed variable at its own time.
// Other kinds of node are reported as an error.
bdd_ptr qsol_all_sat_vars_to_bdd(QsolEnc* enc, NodeSeq* vars) {
  std::vector<qsol_term> important;
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    Node* e = NodeSeq_get_elem_at(vars, it);
    switch (node_get_type(e)) {
      case NEXT: important_terms(enc, node_get_left(e), 1, &important); break;
      case ATTIME:
        important_terms(enc, node_get_left(e), ExprMgr_attime_get_time(exprs(penv(enc)), e), &important);
        break;
      case ATOM: case DOT: case ARRAY: case BIT: important_terms(enc, e, 0, &important); break;
      default: ErrorMgr_report_error(errors(penv(enc)), "Unknown variable type found in passed list");
    }
  }
  return all_sat_bdd(enc, important);
}

bdd_ptr qsol_all_sat_vars_print_bdd(QsolEnc* enc, NodeSeq* vars, int k) {
  QsolEnc_declare_vars_up_to_time(enc, k);
  std::vector<qsol_term> important;
  for (NodeSeqIter it = NodeSeq_get_first_iter(vars); !NodeSeqIter_is_end(it); it = NodeSeqIter_get_next(it)) {
    // Each variable is entered once per frame: two variables and k = 1 make four calls.
    for (int t = 0; t <= k; ++t) important_terms(enc, NodeSeq_get_elem_at(vars, it), t, &important);
  }
  bdd_ptr result = all_sat_bdd(enc, important);
  StreamMgr* s = streams(penv(enc));
  StreamMgr_print_output(s, "\n***********************************************************\n");
  // The cast cannot give null here, as all_sat_bdd has already required a BDD encoding.
  dd_print_minterms(BddEnc_get_dd_manager(dynamic_cast<BddEnc*>(QsolEnc_get_base_enc(enc))), result);
  StreamMgr_print_output(s, "***********************************************************\n");
  return result;
}
