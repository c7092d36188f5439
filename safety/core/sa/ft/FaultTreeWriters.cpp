// The fault-tree writers: the "fault-tree" XML document and the FT+ tables
// (tab separated, CRLF line ends, at most 17 inputs per row with
// continuation gates "gate_%d").
#include "safety/core/sa/ft/FaultTreeWriters.h"

#include <libgen.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/error_stops.h"
#include "safety/core/sa/SaTask.h"
#include "safety/core/sa/ft/FaultTree.h"
#include "safety/core/sa/saProb.h"
#include "safety/core/sa/utils/AtomicFile.h"
#include "safety/core/sa/utils/NumberText.h"

namespace {

constexpr const char* kSource = "core/sa/ft/FaultTree2FTPlus";
// One less than kColumns: the eighteenth input column of a full row is kept for the gate that
// leads to the continuation row.
constexpr int kMaxInputs = 17;
constexpr int kColumns = 18;

// State shared by the recursive calls of gates_table, so continuation names stay unique over a
// whole tree. Because it is global, tables must be written one at a time. gate_counter is the next
// number to hand out; continuation is 1 while the row being written continues an earlier one, and
// decides its page flag.
struct WriterState {
  int gate_counter = 0;
  int continuation = 0;
};
WriterState g_writer;

// The prefix is joined without a separator: "out/run_" and "ft.xml" give "out/run_ft.xml".
std::string file_name(const char* prefix, const char* name) {
  char buf[1024];
  PELLUM_CHECK_SNPRINTF(std::snprintf(buf, sizeof buf, "%s%s", prefix, name), sizeof buf, kSource);
  return buf;
}

bool opt_bool(PellumEnv* env, const char* name) {
  return OptsHandler_get_bool_option_value(opt_handler(env), name);
}

// The text of a file gathered in memory and written in large pieces: a tree
// of many cut sets is megabytes of short pieces, and a library call per
// piece cost more than making the text.
class TextOut {
 public:
  // The stream is borrowed and never closed here. Text reaches it only at a flush, so this object
  // must be flushed or destroyed before anyone else writes to the stream or the file is committed.
  explicit TextOut(std::FILE* out) : out_(out), text_(new char[kRoom]) {}
  ~TextOut() { flush(); }
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;
  // Pieces are copied into a plain buffer (most are a few characters, many
  // of a size known where they are written) and the buffer goes out once
  // it holds a piece's worth.
  TextOut& operator<<(std::string_view piece) {
    // used_ never passes kRoom, so the unsigned subtraction cannot wrap.
    if (piece.size() > kRoom - used_) return large(piece);
    std::memcpy(text_.get() + used_, piece.data(), piece.size());
    used_ += piece.size();
    if (used_ >= kPiece) flush();
    return *this;
  }
  // Fills whatever room is left and flushes only when the buffer is full, so a run of blanks
  // longer than the buffer also works.
  void spaces(std::size_t n) {
    while (n > 0) {
      if (used_ == kRoom) flush();
      const std::size_t k = std::min(n, kRoom - used_);
      std::memset(text_.get() + used_, ' ', k);
      used_ += k;
      n -= k;
    }
  }
  void flush() {
    if (used_ > 0) std::fwrite(text_.get(), 1, used_, out_);
    used_ = 0;
  }
  // The description escaped as an attribute value.
  void escaped(std::string_view text) {
    // Bytes are read as unsigned and those outside the cases pass through unchanged, so UTF-8 text
    // survives. Tabs and line ends become character references because an XML parser would turn
    // raw ones into blanks inside an attribute: a<b becomes a&lt;b.
    for (unsigned char c : text) {
      switch (c) {
        case '\t': *this << "&#9;"; break;
        case '\n': *this << "&#10;"; break;
        case '\r': *this << "&#13;"; break;
        case '"': *this << "&quot;"; break;
        case '&': *this << "&amp;"; break;
        case '<': *this << "&lt;"; break;
        case '>': *this << "&gt;"; break;
        default: {
          const char one = static_cast<char>(c);
          *this << std::string_view(&one, 1);
        }
      }
    }
  }
  void probability_columns(const FaultTree* node) {
    *this << "\tOn\tPellum-SA probability: ";
    // -1.0 marks a node without a computed probability and gives "NA"; 0.00123 gives "1.23e-03".
    // The text opens with a tab and fills two columns, matching "Retain Results" and "Notes1" in
    // the header.
    if (ft_get_probability(node) != -1.0) {
      // As "%.2e" prints it, with a decimal point in any locale.
      *this << sa_scientific_text(ft_get_probability(node), 2);
    } else {
      *this << "NA";
    }
  }

 private:
  // A piece larger than the room left: what is held goes first, then the
  // piece itself when it does not fit the buffer.
  TextOut& large(std::string_view piece) {
    flush();
    if (piece.size() > kRoom) {
      std::fwrite(piece.data(), 1, piece.size(), out_);
      return *this;
    }
    // The flush has emptied the buffer and the piece is at most kRoom, so this call takes the
    // copying path and cannot come back here.
    return *this << piece;
  }

  static constexpr std::size_t kPiece = std::size_t{1} << 18;
  // The 65536 bytes beyond kPiece are slack: a buffer just short of the flush mark still takes a
  // piece of that size without going through large().
  static constexpr std::size_t kRoom = kPiece + (std::size_t{1} << 16);
  std::FILE* out_;
  std::unique_ptr<char[]> text_;
  std::size_t used_ = 0;
};

// The element line of each basic event at its depth, made once: the events
// of a tree of many cut sets are few and listed under every cut set. An
// event finds its line through the writing's number kept on it.
class EventLines {
 public:
  // Each writing takes a new number, the first being 1, so slots left on the nodes by an earlier
  // writing are not mistaken for slots of this one.
  EventLines() : stamp_(++writings_) {}
  // The line of the event at the depth (empty when it is to be made).
  std::string& at(FaultTree* event, int depth) {
    if (event->write_stamp != stamp_) {
      event->write_stamp = stamp_;
      event->write_slot = lines_.size();
      lines_.push_back({depth, std::string()});
      return lines_.back().text;
    }
    Line& line = lines_[event->write_slot];
    // A slot holds the line for one depth only. The same event met at another depth needs another
    // indent, so its text is cleared and made again.
    if (line.depth != depth) {
      line.depth = depth;
      line.text.clear();
    }
    return line.text;
  }

 private:
  struct Line {
    int depth;
    std::string text;
  };
  static inline std::atomic<unsigned long long> writings_{0};  // 64 bits: never wraps
  unsigned long long stamp_;
  std::vector<Line> lines_;
};

void element2xml(TextOut& out, FaultTree* node, int depth, EventLines& lines) {
  const unsigned type = ft_get_type(node);
  if (type == FT_NONE) PELLUM_INVALID_CODE("core/sa/ft/FaultTree2xml");
  if (type > FT_NULL) return;
  // Two blanks per level, counting the enclosing element: the root, written at depth 1, gets 4 and
  // its children 6.
  const std::size_t indent = 2 * static_cast<std::size_t>(depth + 1);
  if (type == FT_BASIC) {
    std::string& line = lines.at(node, depth);
    if (line.empty()) {
      line.assign(indent, ' ');
      line.append("<event name=\"").append(ft_get_name(node)).append("\" description=\"");
      line.append(ft_get_description(node)).append("\"/>\n");
    }
    out << line;
    return;
  }
  out.spaces(indent);
  out << "<gate type=\"" << ft_type2string(ft_get_env(node), type) << "\" name=\"" << ft_get_name(node)
      << "\" description=\"";
  out.escaped(ft_get_description(node));
  out << (ft_get_page_flag(node) == 2 ? "\" page=\"On\">\n" : "\" page=\"Off\">\n");
  if (FtList* kids = ft_get_children(node); kids != nullptr) {
    for (std::size_t i = 0; i < kids->items.size(); ++i) {
      ft_prefetch_ahead(kids->items, i);
      element2xml(out, kids->items[i], depth + 1, lines);
    }
  }
  out.spaces(indent);
  out << "</gate>\n";
}

// Writes all rows of this gate, then descends into its children. Basic events get no row here;
// they appear as "E:" inputs and in the events table. With 40 inputs the rows hold 17, 17 and 6
// inputs, linked through two continuation gates, with page flags Off, On and On.
void gates_table(TextOut& out, FaultTree* node, bool with_probabilities) {
  const unsigned type = ft_get_type(node);
  if (type < FT_BASIC || type > FT_NULL) PELLUM_INVALID_CODE(kSource);
  if (type == FT_BASIC) return;
  const char* type_name = ft_type2string(ft_get_env(node), type);
  out << ft_get_name(node) << "\t" << type_name << "\t\"" << ft_get_description(node) << "\"";
  FtList* kids = ft_get_children(node);
  const int n = kids == nullptr ? 0 : ft_list_length(kids);
  int in_row = 0;
  for (int i = 0; i < n; ++i) {
    // Tested before an input is written, so a gate with exactly 17 inputs stays on one row and the
    // eighteenth input starts a new one.
    if (in_row == kMaxInputs) {
      const std::string name = "gate_" + std::to_string(g_writer.gate_counter++);
      out << "\tG:" << name << "\t" << (g_writer.continuation != 0 ? "On" : "Off");
      if (g_writer.continuation != 0) --g_writer.continuation;
      if (with_probabilities) out.probability_columns(node);
      // The continuation row repeats the gate's type, so that splitting an AND or OR keeps its
      // meaning, and leaves the description column empty.
      out << "\r\n" << name << "\t" << type_name << "\t";
      g_writer.continuation = 1;
      in_row = 0;
    }
    const FaultTree* child = kids->items[static_cast<std::size_t>(i)];
    if (i + 8 < n) ft_prefetch(kids->items[static_cast<std::size_t>(i) + 8]);
    out << (ft_is_basic(child) ? "\tE:" : "\tG:") << std::string_view(child->name);
    ++in_row;
  }
  static constexpr char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  static_assert(sizeof kTabs - 1 == kColumns, "a tab per column");
  // Pads the unused input columns so that the page flag lands in its own column: after 6 inputs,
  // 12 tabs follow.
  if (in_row < kColumns) out << std::string_view(kTabs, static_cast<std::size_t>(kColumns - in_row));
  if (g_writer.continuation != 0) {
    out << "\tOn";
    --g_writer.continuation;
  } else {
    out << "\tOff";
  }
  if (with_probabilities) out.probability_columns(node);
  out << "\r\n";
  // The children wait until the parent's last row is finished, since their rows go to the same
  // output and would otherwise break into it.
  for (int i = 0; i < n; ++i) {
    ft_prefetch_ahead(kids->items, static_cast<std::size_t>(i));
    gates_table(out, kids->items[static_cast<std::size_t>(i)], with_probabilities);
  }
}

}  // namespace

int fault_tree2xml(const char* prefix, FaultTree* tree) {
  AtomicFile file(file_name(prefix, "ft.xml"));
  if (file.file() == nullptr) return -1;
  std::fprintf(file.file(), "<fault-tree>\n");
  // The buffer inside this call is flushed before it returns, which keeps the closing tag below
  // after the elements.
  ft_element2xml(file.file(), tree, 1);
  std::fprintf(file.file(), "</fault-tree>\n");
  return file.commit() ? 0 : -1;
}

int fault_tree2FERLANxml(const char* prefix, FaultTree* tree) { return fault_tree2xml(prefix, tree); }

void ft_element2xml(std::FILE* out, FaultTree* node, int depth) {
  TextOut text(out);
  EventLines lines;
  element2xml(text, node, depth, lines);
}

// Does not reset the shared counters: a direct caller goes on from the last continuation number
// used, while fault_tree2FTPlus starts again from 0.
void fault_tree2GatesTable_lowlevel(std::FILE* out, FaultTree* node, bool with_probabilities) {
  TextOut text(out);
  gates_table(text, node, with_probabilities);
}

// Writes the two tables independently: when the gates file cannot be opened, a message is printed
// and the events are still written.
void fault_tree2FTPlus(PellumEnv* env, SaTask* task, const char* prefix, FaultTree* tree,
                       bool with_probabilities) {
  StreamMgr* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  g_writer.gate_counter = 0;
  const std::string gates = file_name(prefix, "gates.txt");
  {
    AtomicFile file(gates);
    if (file.file() == nullptr) {
      StreamMgr_print_output(streams, "Unable to open file \"%s\".\n", gates.c_str());
    } else {
      std::FILE* out = file.file();
      std::fprintf(out, "Name%sType%sDescription", "\t", "\t");
      // Must give as many columns as gates_table fills, numbered 0 to 17.
      for (int i = 0; i < kColumns; ++i) std::fprintf(out, "%sInput  %d Type and Name", "\t", i);
      std::fprintf(out, "%sPage Flag", "\t");
      if (with_probabilities) std::fprintf(out, "%sRetain Results%sNotes1", "\t", "\t");
      std::fprintf(out, "\r\n");
      g_writer.continuation = 0;
      fault_tree2GatesTable_lowlevel(out, tree, with_probabilities);
      if (!file.commit()) StreamMgr_print_output(streams, "Unable to open file \"%s\".\n", gates.c_str());
    }
  }
  const std::string events = file_name(prefix, "events.txt");
  FtList* leaves = ft_get_leaves(tree);
  AtomicFile file(events);
  if (file.file() == nullptr) {
    StreamMgr_print_output(streams, "Unable to open file \"%s\".\n", events.c_str());
    return;
  }
  std::FILE* out = file.file();
  std::fprintf(out, "Name%sSymbol Type%sDescription", "\t", "\t");
  if (with_probabilities) std::fprintf(out, "%sFailure Model Type%sFailure Model Parameter 0", "\t", "\t");
  std::fprintf(out, "\r\n");
  SymbTable* st = PellumEnv_get<SymbTable>(env, ENV_SYMB_TABLE);
  for (FaultTree* ev : leaves->items) {
    std::fprintf(out, "%s%sBasic%s%s", ft_get_name(ev), "\t", "\t", ft_get_description(ev));
    if (with_probabilities) {
      // "%.2e" with a decimal comma, the table's own mark, in any locale.
      std::string number =
          sa_scientific_text(get_event_probability(st, task, ft_get_variable(ev), ft_get_value(ev)), 2);
      // Turns 1.23e-03 into 1,23e-03.
      if (const std::size_t dot = number.find('.'); dot != std::string::npos) number[dot] = ',';
      std::fprintf(out, "%sFixed%s%s", "\t", "\t", number.c_str());
    }
    std::fprintf(out, "\r\n");
  }
  if (!file.commit()) StreamMgr_print_output(streams, "Unable to open file \"%s\".\n", events.c_str());
}

// The FT+ tables are written in every case. With sa_ferlan alone, ft.xml is still written but the
// probability functions are not; with neither option set, the sa_tressel output is the default.
int sa_write_fault_tree(PellumEnv* env, SaTask* task, FaultTree* tree, bdd_ptr prob_bdd,
                        const char* prefix, bool with_probabilities) {
  fault_tree2FTPlus(env, task, prefix, tree, with_probabilities);
  const bool tressel = opt_bool(env, "sa_tressel");
  const bool ferlan = opt_bool(env, "sa_ferlan");
  if (tressel || !ferlan) {
    fault_tree2xml(prefix, tree);
    if (prob_bdd != nullptr) {
      // dirname may change its argument and return a pointer into it, so it works on a copy that
      // outlives the call. The prefix "out/run_" gives "out/fault_probability", and "run_" gives
      // "./fault_probability".
      std::string copy(prefix);
      const std::string dir = std::strchr(prefix, '/') == nullptr ? std::string(".") : std::string(dirname(copy.data()));
      const std::string path = dir + "/" + "fault_probability";
      dump_ft_probability_function(env, prob_bdd, task, path.c_str());
    }
  }
  if (ferlan) fault_tree2FERLANxml(prefix, tree);
  return 0;
}
