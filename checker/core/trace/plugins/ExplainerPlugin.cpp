// The explainer: the standard counterexample listing. For each step it
// prints the combinatorial defines, the inputs under "-> Input: t.k <-", a
// loop mark, and the state under "-> State: t.k <-"; with changes only, a
// symbol is printed only when its value differs from the last one printed.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "checker/core/cinit/EnvAccess.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/trace/TracePrivate.h"
#include "checker/core/trace/eval/BaseEvaluator.h"
#include "checker/core/trace/plugins/TracePlugin.h"
#include "checker/core/utils/NextDifference.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/Owned.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

class ExplainerPlugin : public TracePlugin {
 public:
  explicit ExplainerPlugin(bool changes)
      : TracePlugin(changes ? "BASIC TRACE EXPLAINER - shows changes only"
                            : "BASIC TRACE EXPLAINER - shows all variables"),
        changes_only(changes) {}
  void finalize(void*) override {
    // The kept listings lent to a gathered file go out before they go.
    OStream_settle_lent_texts();
    delete this;
  }
  int action() override;
  // The line "  symbol = value" in one write, each symbol's and value's text
  // made once per dump (a value such as TRUE recurs on most lines).
  void print_assignment(Node* symbol, Node* value) override;

  bool changes_only;

 private:
  ~ExplainerPlugin() override = default;
  // The printed text of a node, made once into the given map.
  const std::string& cached_text(std::unordered_map<Node*, std::string>* texts, Node* node);
  const std::string& text_of(Node* node);
  const std::string& name_of(Node* symbol);
  void append_value(std::string* out, Node* value);
  // Writes the lines of block_ and empties it.
  void flush_block();
  // Appends a line to block_, indented.
  void add_line(std::string_view line);
  void add_indent();
  // The size of block_ past which a part's end writes it.
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 18;
  // The size of a section's text written without going through block_: a
  // few kilobytes (the gates of a tree, say) already cost more to copy
  // twice than to write once more.
  static constexpr std::size_t kDirectBytes = std::size_t{1} << 11;

  std::unordered_map<Node*, std::string> texts_;  // of the current dump
  // The symbols' texts, kept from one dump to the next while the traces
  // share one copy of the symbol table (held here, so its symbols stay
  // alive); made per dump for a trace without a copy or when obfuscating.
  std::shared_ptr<SymbTable> names_table_;
  std::unordered_map<Node*, std::string> names_;
  std::string line_;
  std::string header_;  // the step's header line being printed
  // With changes only: the value last printed of each symbol of the trace's
  // language, by its section and place in the section (null: none yet),
  // kept in a dump of more than one step (keep_last_).
  std::vector<Node*> last_[TRACE_SECTION_END];
  bool keep_last_ = false;
  // By the same places: the start of a symbol's line, its indentation, name
  // and " = " (made when first printed; heads_indent_ is the level they
  // were made for), and its visibility (0 until asked, 1 visible, -1
  // hidden).
  std::vector<std::string> head_at_[TRACE_SECTION_END];
  std::vector<char> head_made_[TRACE_SECTION_END];
  // The whole line of a symbol holding a truth value (whose text no option
  // changes), at 2 place + (value TRUE), made with the head and kept with
  // it (empty: not made yet).
  std::vector<std::string> truth_line_at_[TRACE_SECTION_END];
  int heads_indent_ = -1;
  std::vector<signed char> visible_at_[TRACE_SECTION_END];
  // The language those places were of: the next dump of a trace of the
  // same language keeps the visibility (while the base keeps it) and the
  // names (while they are kept).
  std::weak_ptr<const TraceLanguage> places_of_;
  // The texts of the values printed last, by the pointer's low bits.
  struct ValueText {
    Node* value = nullptr;
    const std::string* text = nullptr;
  };
  ValueText value_texts_[16];
  // The lines of the trace made so far, indented, written at once.
  std::string block_;
  int indent_ = 0;  // the stream's level during the dump
  // Adds the lines of the step's visible assigned symbols of the mask's
  // sections (in the order of a step iterator) to block_; before the first
  // assigned one (visible or not) the header line when one is given. The
  // caller writes block_ (and on its way out what was made).
  void print_part(TraceStep step, std::size_t position, unsigned mask, const std::string* header);
  // Appends the line of a symbol at its place of a section.
  void append_line(std::string* out, int s, std::size_t place, Node* symbol, Node* value);
  // The lines a section printed at a step of the last dump (by the step's
  // position in the dump, for the first kKeptSteps steps): the text, and
  // per place what it printed (null: nothing; a truth value; kOtherValue)
  // and where its line ends in the text. Kept with the heads.
  struct SectionText {
    std::string text;
    std::vector<Node*> shown;
    std::vector<std::uint32_t> end;
    // The values the places held, and the visibility they were judged by
    // (visibility_epoch_ then).
    std::vector<Node*> values;
    unsigned epoch = 0;
    // How many places printed a value other than a truth value.
    std::size_t others = 0;
  };
  // Counts the resets of visible_at_.
  unsigned visibility_epoch_ = 0;
  // Whether a dump evaluates the defines, and all of them, judged on the
  // visibility of an epoch for a mask of shown sections (epoch 0: none).
  unsigned judged_epoch_ = 0;
  unsigned judged_mask_ = 0;
  bool judged_defines_ = false;
  bool judged_evaluate_ = false;
  bool judged_all_shown_ = false;
  // The section's lines where the step's values are mostly the last dump's:
  // the runs of places holding the values they held then are copied with
  // their ends, the others judged one by one (print_part without a
  // header, at the first step or without changes only).
  void print_section_like(const SectionText& before, int s, Node* const* values, Node* const* symbols,
                          std::size_t count);
  // The same for a long section, written as it is made: the runs straight
  // from the text of the dump kept, which stays kept for the next dumps
  // while their values stay close to it (past a quarter of the places
  // changed, the next dump makes the section's text again).
  void print_section_over(SectionText& base, int s, Node* const* values, Node* const* symbols, std::size_t count);
  std::string lines_;  // scratch: the lines of the places that changed
  // With changes only, the section's lines at a step after the first: the
  // places whose value is not the one printed last, found by telling the
  // two arrays apart (nothing of the step is kept for the next dump).
  void print_changes(int s, Node* const* values, Node* const* symbols, std::size_t count);
  // The end of the run of places from `place` on that hold the values
  // they held in `before` (and printed a truth value or nothing then).
  static std::size_t run_end_of(const SectionText& before, Node* const* values, std::size_t place, std::size_t count);
  // With changes only, a run copied from a kept section: the values it
  // printed for places [from, to) are the last ones printed.
  void keep_as_last(const SectionText& kept, int s, std::size_t from, std::size_t to) {
    std::copy(kept.shown.begin() + static_cast<std::ptrdiff_t>(from),
              kept.shown.begin() + static_cast<std::ptrdiff_t>(to),
              last_[s].begin() + static_cast<std::ptrdiff_t>(from));
  }
  // What a place prints of its value (null: nothing), judged as print_part
  // judges it.
  Node* printed_value(int s, std::size_t place, Node* symbol, Node* value);
  static constexpr std::size_t kKeptSteps = 8;
  static inline Node* const kOtherValue = reinterpret_cast<Node*>(std::uintptr_t{1});
  std::vector<SectionText> printed_[TRACE_SECTION_END];
  SectionText section_;  // the section being printed
  // Writes the section's text made (section_) and keeps it for the next
  // dump at the step's position when kept.
  void finish_section(int s, std::size_t position, bool kept);
  // Whether a symbol of the sections in the mask is printed (the answers
  // are kept for print_part).
  bool shows_any(unsigned mask);
};

// "-> <kind>: <id>.<k> <-" made in place (the text's room kept from one
// step to the next).
void make_step_header(std::string* out, std::string_view kind, int id, int k) {
  char digits[2 * 12 + 1];
  char* end = std::to_chars(digits, digits + 12, id).ptr;
  *end++ = '.';
  end = std::to_chars(end, end + 12, k).ptr;
  out->assign("-> ");
  out->append(kind);
  out->append(": ");
  out->append(digits, static_cast<std::size_t>(end - digits));
  out->append(" <-");
}

void ExplainerPlugin::add_indent() {
  for (int i = 0; i < indent_; ++i) block_.append("  ");
}

void ExplainerPlugin::add_line(std::string_view line) {
  add_indent();
  block_.append(line);
  block_.push_back('\n');
}

void ExplainerPlugin::append_line(std::string* out, int s, std::size_t place, Node* symbol, Node* value) {
  // The line of print_assignment.
  std::string& head = head_at_[s][place];
  if (head_made_[s][place] == 0) {
    head_made_[s][place] = 1;
    head.assign(2 * static_cast<std::size_t>(std::max(indent_, 0)) + 2, ' ');
    head.append(name_of(symbol));
    head.append(" = ");
  }
  const int type = node_get_type(value);
  if (type == TRUEEXP || type == FALSEEXP) {
    std::string& line = truth_line_at_[s][2 * place + (type == TRUEEXP ? 1 : 0)];
    if (line.empty()) {
      line = head;
      append_value(&line, value);
      line.push_back('\n');
    }
    out->append(line);
    return;
  }
  out->append(head);
  append_value(out, value);
  out->push_back('\n');
}

void ExplainerPlugin::print_part(TraceStep step, std::size_t position, unsigned mask, const std::string* header) {
  const TraceLanguage& lang = *trace->lang;
  bool first = true;
  for (int s = TRACE_SECTION_FROZEN_VAR; s < TRACE_SECTION_END; ++s) {
    if ((mask & (1u << s)) == 0) continue;
    Node* const* values = trace_step_section_values(trace, step, s, false);
    if (values == nullptr) continue;
    Node* const* symbols = lang.section_symbols[s].get();
    const auto count = static_cast<std::size_t>(lang.section_count[s]);
    if (changes_only && position > 0) {
      // The header before the first place with a value, printed or not.
      if (first && header != nullptr) {
        for (std::size_t place = 0; place < count && first; ++place) {
          if (values[place] == nullptr) continue;
          add_line(*header);
          first = false;
        }
      }
      print_changes(s, values, symbols, count);
      finish_section(s, position, false);
      continue;
    }
    // The section's lines at this step of the last dump, where a place
    // printed the same truth value (or nothing) then, are copied from it
    // in runs.
    const bool kept = position < kKeptSteps;
    if (kept && printed_[s].size() <= position) {
      OStream_settle_lent_texts();
      printed_[s].resize(position + 1);
    }
    const SectionText* before = kept && printed_[s][position].shown.size() == count ? &printed_[s][position] : nullptr;
    // With changes only, the first step prints what it holds, as without.
    const bool like_before = before != nullptr && (!changes_only || position == 0) && header == nullptr &&
                             before->epoch == visibility_epoch_ && before->values.size() == count;
    // A long section is written from the kept text itself (the section being
    // made is not used).
    if (like_before && before->text.size() >= kDirectBytes) {
      print_section_over(printed_[s][position], s, values, symbols, count);
      continue;
    }
    SectionText& now = section_;
    now.text.clear();
    now.shown.resize(count);
    now.end.resize(count);
    now.values.clear();
    now.epoch = visibility_epoch_;
    now.others = 0;
    if (like_before) {
      print_section_like(*before, s, values, symbols, count);
      finish_section(s, position, kept);
      continue;
    }
    std::size_t run_from = 0, run_to = 0;  // the run of before->text not copied yet
    auto copy_run = [&] {
      now.text.append(before->text, run_from, run_to - run_from);
      run_from = run_to = 0;
    };
    for (std::size_t place = 0; place < count; ++place) {
      Node* value = values[place];
      Node* printed = nullptr;
      if (value != nullptr) {
        if (first && header != nullptr) add_line(*header);
        first = false;
        signed char& visible = visible_at_[s][place];
        if (visible == 0) visible = TracePlugin_is_visible(this, symbols[place]) ? 1 : -1;
        printed = visible > 0 ? value : nullptr;
        if (printed != nullptr && keep_last_) {
          Node*& last = last_[s][place];
          if (last == value) {
            printed = nullptr;
          } else {
            last = value;
          }
        }
      }
      // What the place printed: nothing, a truth value, or another value
      // (whose text may change from one dump to the next: never copied).
      Node* shown = printed;
      if (printed != nullptr) {
        const int type = node_get_type(printed);
        if (type != TRUEEXP && type != FALSEEXP) shown = kOtherValue;
      }
      now.shown[place] = shown;
      if (shown == kOtherValue) ++now.others;
      if (before != nullptr && before->shown[place] == shown && shown != kOtherValue) {
        const std::size_t from = place == 0 ? 0 : before->end[place - 1];
        if (run_to != from) {
          if (run_to != run_from) copy_run();
          run_from = from;
        }
        run_to = before->end[place];
      } else {
        if (run_to != run_from) copy_run();
        if (printed != nullptr) append_line(&now.text, s, place, symbols[place], printed);
      }
      now.end[place] = static_cast<std::uint32_t>(now.text.size() + (run_to - run_from));
    }
    if (run_to != run_from) copy_run();
    if (kept) now.values.assign(values, values + count);
    finish_section(s, position, kept);
  }
  // The steps' lines go out together, a few hundred kilobytes at a time.
  if (block_.size() >= kBlockBytes) flush_block();
}

void ExplainerPlugin::finish_section(int s, std::size_t position, bool kept) {
  SectionText& now = section_;
  // A long section (the variables of a large model, the gates of a tree)
  // goes out as it is, after the lines before it, rather than copied once
  // more.
  if (now.text.size() >= kDirectBytes) {
    flush_block();
    OStream_write_text(trace_plugin_stream(this), now.text);
  } else {
    block_.append(now.text);
  }
  if (kept && now.text.size() <= UINT32_MAX) {
    // A long kept listing may have been lent (print_section_over).
    if (printed_[s][position].text.size() >= kDirectBytes) OStream_settle_lent_texts();
    std::swap(printed_[s][position], now);
  }
}

Node* ExplainerPlugin::printed_value(int s, std::size_t place, Node* symbol, Node* value) {
  if (value == nullptr) return nullptr;
  signed char& visible = visible_at_[s][place];
  if (visible == 0) visible = TracePlugin_is_visible(this, symbol) ? 1 : -1;
  return visible > 0 ? value : nullptr;
}

void ExplainerPlugin::print_section_like(const SectionText& before, int s, Node* const* values, Node* const* symbols,
                                         std::size_t count) {
  SectionText& now = section_;
  std::size_t place = 0;
  while (place < count) {
    // A place whose value is the one it held then prints what it printed
    // then, unless that was a value other than a truth value (its text is
    // made each time).
    const std::size_t run_end = run_end_of(before, values, place, count);
    if (run_end > place) {
      const std::size_t from = place == 0 ? 0 : before.end[place - 1];
      const std::size_t to = before.end[run_end - 1];
      const std::size_t at = now.text.size();
      now.text.append(before.text, from, to - from);
      std::copy(before.shown.begin() + static_cast<std::ptrdiff_t>(place),
                before.shown.begin() + static_cast<std::ptrdiff_t>(run_end),
                now.shown.begin() + static_cast<std::ptrdiff_t>(place));
      // The ends move by the shift of the run's start.
      const std::uint32_t shift = static_cast<std::uint32_t>(at - from);
      for (std::size_t i = place; i < run_end; ++i) now.end[i] = before.end[i] + shift;
      if (keep_last_) keep_as_last(before, s, place, run_end);
      place = run_end;
      continue;
    }
    Node* printed = printed_value(s, place, symbols[place], values[place]);
    Node* shown = printed;
    if (printed != nullptr && keep_last_) last_[s][place] = printed;
    if (printed != nullptr) {
      const int type = node_get_type(printed);
      if (type != TRUEEXP && type != FALSEEXP) shown = kOtherValue;
      append_line(&now.text, s, place, symbols[place], printed);
    }
    now.shown[place] = shown;
    if (shown == kOtherValue) ++now.others;
    now.end[place] = static_cast<std::uint32_t>(now.text.size());
    ++place;
  }
  now.values.assign(values, values + count);
}

void ExplainerPlugin::print_section_over(SectionText& base, int s, Node* const* values, Node* const* symbols,
                                         std::size_t count) {
  flush_block();
  OStream* out = trace_plugin_stream(this);
  const std::string_view text(base.text);
  std::string& lines = lines_;
  lines.clear();
  std::size_t changed = 0;
  std::size_t place = 0;
  while (place < count) {
    const std::size_t run_end = run_end_of(base, values, place, count);
    if (run_end > place) {
      if (!lines.empty()) {
        OStream_write_text(out, lines);
        lines.clear();
      }
      const std::size_t from = place == 0 ? 0 : base.end[place - 1];
      const std::size_t to = base.end[run_end - 1];
      // The kept listing stays as it is until a dump makes it again
      // (finish_section), so a gathered file keeps the run where it is.
      if (to > from) OStream_lend_text(out, text.substr(from, to - from));
      if (keep_last_) keep_as_last(base, s, place, run_end);
      place = run_end;
      continue;
    }
    ++changed;
    Node* printed = printed_value(s, place, symbols[place], values[place]);
    if (printed != nullptr) {
      if (keep_last_) last_[s][place] = printed;
      append_line(&lines, s, place, symbols[place], printed);
    }
    ++place;
  }
  if (!lines.empty()) OStream_write_text(out, lines);
  if (changed > count / 4) base.values.clear();
}

std::size_t ExplainerPlugin::run_end_of(const SectionText& before, Node* const* values, std::size_t place,
                                        std::size_t count) {
  Node* const* was = before.values.data();
  if (before.others == 0) return next_difference(values, was, place, count);
  std::size_t run_end = place;
  while (run_end < count && values[run_end] == was[run_end] && before.shown[run_end] != kOtherValue) ++run_end;
  return run_end;
}

void ExplainerPlugin::print_changes(int s, Node* const* values, Node* const* symbols, std::size_t count) {
  std::string& text = section_.text;
  text.clear();
  Node** last = last_[s].data();
  for (std::size_t place = next_difference(values, last, 0, count); place < count;
       place = next_difference(values, last, place + 1, count)) {
    Node* printed = printed_value(s, place, symbols[place], values[place]);
    if (printed == nullptr) continue;
    last[place] = printed;
    append_line(&text, s, place, symbols[place], printed);
  }
}

bool ExplainerPlugin::shows_any(unsigned mask) {
  const TraceLanguage& lang = *trace->lang;
  bool any = false;
  for (int s = TRACE_SECTION_FROZEN_VAR; s < TRACE_SECTION_END; ++s) {
    if ((mask & (1u << s)) == 0) continue;
    for (int i = 0; i < lang.section_count[s]; ++i) {
      signed char& visible = visible_at_[s][static_cast<std::size_t>(i)];
      if (visible == 0) visible = TracePlugin_is_visible(this, lang.section_symbols[s][i]) ? 1 : -1;
      any = any || visible > 0;
    }
  }
  return any;
}

void ExplainerPlugin::flush_block() {
  OStream_write_text(trace_plugin_stream(this), block_);
  block_.clear();
}

const std::string& ExplainerPlugin::cached_text(std::unordered_map<Node*, std::string>* texts, Node* node) {
  auto [it, added] = texts->try_emplace(node);
  if (added) {
    char* text = trace_plugin_node_to_string(this, node);
    it->second = text;
    std::free(text);
  }
  return it->second;
}

const std::string& ExplainerPlugin::text_of(Node* node) { return cached_text(&texts_, node); }

const std::string& ExplainerPlugin::name_of(Node* symbol) {
  return names_table_ == nullptr ? text_of(symbol) : cached_text(&names_, symbol);
}

// As the default value printing: a set of values as "a, b, ...".
void ExplainerPlugin::append_value(std::string* out, Node* value) {
  if (value == nullptr) return;
  if (node_get_type(value) == UNION) {
    out->append(text_of(node_get_left(value)));
    out->append(", ");
    append_value(out, node_get_right(value));
    return;
  }
  ValueText& kept = value_texts_[(reinterpret_cast<std::uintptr_t>(value) >> 4) % 16];
  if (kept.value != value) kept = ValueText{value, &text_of(value)};
  out->append(*kept.text);
}

void ExplainerPlugin::print_assignment(Node* symbol, Node* value) {
  line_.assign("  ");
  line_.append(name_of(symbol));
  line_.append(" = ");
  append_value(&line_, value);
  OStream_write_line(trace_plugin_stream(this), line_);
}

int ExplainerPlugin::action() {
  texts_.clear();
  const std::shared_ptr<SymbTable> table = trace->lang != nullptr ? trace->lang->owned_st : nullptr;
  const bool names_kept = anonymizer == nullptr && table != nullptr && table == names_table_;
  if (!names_kept) {
    names_.clear();
    names_table_ = anonymizer == nullptr ? table : nullptr;
  }
  const bool same_places = trace->lang != nullptr && places_of_.lock() == trace->lang;
  places_of_ = trace->lang;
  // The base empties what it keeps when the table or the hiding options
  // change.
  const bool keep_visible = same_places && visibility != nullptr && !visibility->empty();
  const bool keep_names = same_places && names_kept;
  OStream* out = trace_plugin_stream(this);
  const bool defines = TraceOpt_show_defines(opts);
  const unsigned input_mask = defines ? TRACE_MASK_INPUT_PART : TRACE_MASK_INPUT_VARS;
  const unsigned state_mask = defines ? TRACE_MASK_STATE_PART : TRACE_MASK_STATE_FROZEN_VARS;
  const unsigned comb_mask = !defines                                ? 0u
                             : TraceOpt_show_defines_with_next(opts) ? TRACE_MASK_COMBINATORIAL_PART
                                                                     : TRACE_MASK_STATE_INPUT_DEFINES;
  block_.clear();
  // The head's lines go out with the steps' lines, at the stream's level:
  // the second one, and the first too on a gathered file (elsewhere the
  // first one is printed, which sets the stream writing: a line-buffered
  // stream takes a first text of many lines a write per line).
  const char* desc = Trace_get_desc(trace);
  if (desc != nullptr && OStream_gathers(out) && OStream_at_line_start(out)) {
    for (int i = 0; i < OStream_get_indent_size(out); ++i) block_.append("  ");
    block_.append("Trace Description: ").append(desc).append(" \n");
  } else {
    OStream_printf(out, "Trace Description: %s \n", desc);
  }
  const char* type = TraceType_to_string(Trace_get_environment(trace), Trace_get_type(trace));
  if (type != nullptr && OStream_at_line_start(out)) {
    for (int i = 0; i < OStream_get_indent_size(out); ++i) block_.append("  ");
    block_.append("Trace Type: ").append(type).append(" \n");
  } else {
    OStream_printf(out, "Trace Type: %s \n", type);
  }
  // The lines made so far are printed should the dump stop, and before any
  // error message it reports (which flushes the streams).
  ScopeExit printed([this] { flush_block(); });
  const StreamMgrPendingLines pending(streams_of(Trace_get_environment(trace)), [this] { flush_block(); });
  OStream_inc_indent_size(out);
  // The lines below are indented by the level of the stream as it is now.
  indent_ = OStream_get_indent_size(out);
  const bool keep_heads = keep_names && heads_indent_ == indent_;
  heads_indent_ = indent_;
  const TracePluginRange range = trace_plugin_range(this);
  // The values printed last matter from a second step on: a dump of one
  // step prints every value it holds (each section once) and keeps none.
  const TraceStep second =
      range.first != nullptr && range.first != range.stop ? Trace_step_next(trace, range.first) : nullptr;
  keep_last_ = changes_only && second != nullptr && second != range.stop;
  if (!keep_heads) OStream_settle_lent_texts();  // the kept listings go below
  for (int s = 0; s < TRACE_SECTION_END; ++s) {
    const auto count = static_cast<std::size_t>(trace->lang->section_count[s]);
    if (keep_last_) last_[s].assign(count, nullptr);
    if (!keep_heads) {
      head_at_[s].assign(count, std::string());
      head_made_[s].assign(count, 0);
      truth_line_at_[s].assign(2 * count, std::string());
      printed_[s].clear();
    }
    if (!keep_visible) {
      visible_at_[s].assign(count, 0);
      ++visibility_epoch_;
    }
  }
  for (ValueText& v : value_texts_) v = ValueText{};
  const int id = Trace_get_id(trace);
  // Defines no one sees (every gate of a circuit, say) are not evaluated.
  const unsigned define_mask = TRACE_MASK_STATE_DEFINES | TRACE_MASK_TRANSITION_DEFINES;
  const unsigned shown_mask = (input_mask | state_mask | comb_mask) & define_mask;
  // While the visibility is kept, so are the answers below (the language
  // is the same).
  const bool judged = judged_epoch_ == visibility_epoch_ && judged_mask_ == shown_mask && judged_defines_ == defines;
  const bool evaluate = judged ? judged_evaluate_ : defines && shows_any(shown_mask);
  // Only the defines printed are evaluated (a circuit's output reads a few
  // hundred of its thousands of gates); shows_any has judged each one.
  // The defines are asked in the order of their sections, mostly: the
  // place after the one found last is tried before the table of places.
  const TraceLanguage& lang = *trace->lang;
  int at_section = -1;
  std::size_t at_index = 0;
  const std::function<bool(Node*)> shown = [&](Node* define) {
    if (at_section < 0 || at_index + 1 >= static_cast<std::size_t>(lang.section_count[at_section]) ||
        lang.section_symbols[at_section][at_index + 1] != define) {
      const auto place = lang.places.find(define);
      if (place == lang.places.end()) return false;
      at_section = place->second.section;
      at_index = static_cast<std::size_t>(place->second.index);
    } else {
      ++at_index;
    }
    if ((shown_mask & (1u << at_section)) == 0) return false;
    return visible_at_[at_section][at_index] > 0;
  };
  // Every define of the language shown: all of them are evaluated, without
  // asking for each one.
  bool all_shown = judged ? judged_all_shown_ : evaluate;
  for (int s = TRACE_SECTION_STATE_DEFINE; s < TRACE_SECTION_END && all_shown && !judged; ++s) {
    if (lang.section_count[s] == 0) continue;
    all_shown = (shown_mask & (1u << s)) != 0;
    for (int i = 0; i < lang.section_count[s] && all_shown; ++i)
      all_shown = visible_at_[s][static_cast<std::size_t>(i)] > 0;
  }
  judged_epoch_ = visibility_epoch_;
  judged_mask_ = shown_mask;
  judged_defines_ = defines;
  judged_evaluate_ = evaluate;
  judged_all_shown_ = all_shown;
  const std::function<bool(Node*)> every;
  const std::function<bool(Node*)>& wanted = all_shown ? every : shown;
  int k = range.number;
  std::size_t position = 0;
  for (TraceStep step = range.first; step != nullptr && step != range.stop;
       step = Trace_step_next(trace, step), ++k, ++position) {
    if (evaluate) Trace_step_evaluate_defines_if(trace, step, wanted);
    if (comb_mask != 0) print_part(step, position, comb_mask, nullptr);
    make_step_header(&header_, "Input", id, k);
    print_part(step, position, input_mask, &header_);
    if (Trace_step_is_loopback(trace, step)) add_line("-- Loop starts here");
    make_step_header(&header_, "State", id, k);
    add_line(header_);
    print_part(step, position, state_mask, nullptr);
  }
  flush_block();
  OStream_dec_indent_size(out);
  return 0;
}

class EmptyPlugin : public TracePlugin {
 public:
  EmptyPlugin() : TracePlugin("Empty Trace Plugin") {}
  void finalize(void*) override { delete this; }
  int action() override { return 0; }

 private:
  ~EmptyPlugin() override = default;
};

}  // namespace

TracePlugin* ExplainerPlugin_create(bool changes_only) { return new ExplainerPlugin(changes_only); }
TracePlugin* EmptyPlugin_create() { return new EmptyPlugin(); }
