// Output streams: indentation, line starts, file handling, the formatter's
// conversions and their stops; the stream manager and the logger.
#include "checker/core/utils/OStream.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/PellumEnv.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/UStringMgr.h"
#include "checker/tests/support/CaptureFile.h"
#include "checker/tests/support/ScratchDir.h"
#include "checker/tests/support/WriteCalls.h"

namespace {

// The whole of a file a test wrote, the file removed.
std::string read_and_remove(const char* name) {
  const std::string text = ScratchDir::read(name);
  std::remove(name);
  return text;
}

class OStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { out = OStream_create(capture.file()); }
  void TearDown() override { OStream_destroy_keep_stream(out); }
  CaptureFile capture;
  OStream* out = nullptr;
};

TEST_F(OStreamTest, IndentsEveryLineOfAFormat) {
  OStream_set_indent_size(out, 2);
  OStream_printf(out, "a\nb");
  OStream_printf(out, "c\n");
  EXPECT_EQ(capture.text(), "    a\n    bc\n");
}

TEST_F(OStreamTest, EmptyLinesCarryTheIndentation) {
  OStream_inc_indent_size(out);
  OStream_printf(out, "\n");
  OStream_printf(out, std::string().c_str());  // prints nothing, keeps the line start
  OStream_printf(out, "x\n\ny\n");
  EXPECT_EQ(capture.text(), "  \n  x\n  \n  y\n");
}

TEST_F(OStreamTest, NewlinesInsideArgumentsDoNotStartLines) {
  OStream_set_indent_size(out, 1);
  OStream_printf(out, "%s", "p\nq");
  OStream_printf(out, "r\n");
  EXPECT_EQ(capture.text(), "  p\nqr\n");
}

// The texts of two streams set up alike (splitting at new lines or not,
// indentation 2, a partial line first or not), each written by its own
// writer and then given the line "next".
std::pair<std::string, std::string> written_alike(bool split, bool partial,
                                                  const std::function<void(OStream*)>& write_a,
                                                  const std::function<void(OStream*)>& write_b) {
  CaptureFile capture_a;
  CaptureFile capture_b;
  OStream* a = OStream_create(capture_a.file());
  OStream* b = OStream_create(capture_b.file());
  for (OStream* o : {a, b}) {
    OStream_set_split_newline(o, split);
    OStream_set_indent_size(o, 2);
    if (partial) OStream_printf(o, "head ");
  }
  write_a(a);
  write_b(b);
  for (OStream* o : {a, b}) OStream_printf(o, "next\n");
  OStream_destroy_keep_stream(a);
  OStream_destroy_keep_stream(b);
  return {capture_a.text(), capture_b.text()};
}

// A line written at once prints as the format "%s\n" does, in both modes,
// at a line start and after a partial line.
TEST(OStreamWriteLine, AsTheFormatWithANewline) {
  for (const bool split : {true, false}) {
    for (const bool partial : {false, true}) {
      const auto [by_format, by_line] = written_alike(
          split, partial, [](OStream* o) { OStream_printf(o, "%s\n", "  x = TRUE"); },
          [](OStream* o) { OStream_write_line(o, "  x = TRUE"); });
      EXPECT_EQ(by_line, by_format) << "split " << split << " partial " << partial;
      EXPECT_NE(by_line.find("\n    next\n"), std::string::npos) << by_line;
    }
  }
}

// A batch of lines prints as the same lines one by one, after a full line or
// after a partial one, with and without splitting at new lines.
TEST(OStreamWriteLine, LinesInOneWriteAsLineByLine) {
  const std::string text = "  x = TRUEy = 3";
  const std::vector<std::size_t> ends = {10, 10, 15};  // an empty line between
  for (bool split : {true, false}) {
    for (bool partial : {false, true}) {
      const auto [by_lines, by_line] = written_alike(
          split, partial,
          [&](OStream* o) {
            OStream_write_lines(o, text, ends);
            OStream_write_lines(o, text, {});
          },
          [&](OStream* o) {
            std::size_t at = 0;
            for (std::size_t end : ends) {
              OStream_write_line(o, std::string_view(text).substr(at, end - at));
              at = end;
            }
          });
      EXPECT_EQ(by_lines, by_line) << "split " << split << " partial " << partial;
    }
  }
}

// Batches of lines longer than a buffer (a trace of a few thousand
// variables) reach a line-buffered file, as an -o file is, in about one
// write per buffer's worth, not one per line of their tail, and whole:
// the same text. Lines of every length up to beyond a buffer, batches of
// every size, the buffer the C library gives and one of 64 KB, as a
// redirected output's (pieces of a few kilobytes took a write each there).
TEST(OStreamWriteLine, LongBatchesReachALineBufferedFileABufferAtATime) {
  if (process_write_calls() < 0) GTEST_SKIP() << "no write accounting";
  for (const std::size_t given : {std::size_t{0}, std::size_t{1} << 16}) {
    std::mt19937 rng(7);
    for (int round = 0; round < 12; ++round) {
      std::string text;
      std::vector<std::size_t> ends;
      // Short lines, as a trace's; from round 8 on also lines up to beyond
      // a buffer.
      const int lines = 1 + static_cast<int>(rng() % 3000);
      for (int i = 0; i < lines; ++i) {
        const std::size_t length = round >= 8 && rng() % 8 == 0 ? rng() % (given + 12000) : rng() % 60;
        text.append(length, static_cast<char>('a' + i % 26));
        ends.push_back(text.size());
      }
      CaptureFile capture;
      std::vector<char> storage(given);
      ASSERT_EQ(0,
                std::setvbuf(capture.file(), given > 0 ? storage.data() : nullptr, _IOLBF, given > 0 ? given : BUFSIZ));
      OStream* o = OStream_create(capture.file());
      OStream_write_line(o, "head");
      const std::size_t buffer = given > 0 ? given : 4096;
      std::string expected = "head\n";
      std::size_t at = 0;
      // A line of more than a buffer takes writes of its own, one of more
      // than half a buffer may leave the piece before it short.
      long long longer = 0;
      for (std::size_t end : ends) {
        expected.append(text, at, end - at).push_back('\n');
        longer += end - at + 1 > buffer ? 2 : end - at + 1 > buffer / 2 ? 1 : 0;
        at = end;
      }
      const long long before = process_write_calls();
      OStream_write_lines(o, text, ends);
      const long long writes = process_write_calls() - before;
      OStream_destroy_keep_stream(o);
      const std::string what = "round " + std::to_string(round) + ", buffer " + std::to_string(given);
      EXPECT_EQ(expected, capture.text()) << what;
      EXPECT_LE(writes, static_cast<long long>(expected.size() / (buffer - buffer / 40)) + longer + 3)
          << what << ", " << lines << " lines";
    }
  }
}

// A gathered file against the same prints to a file that is not gathered:
// drawn runs of listings (whole lines of up to a few hundred kilobytes),
// lines, batches of lines, prints with and without a line end and flushes,
// through two streams on the one file (a command's and a trace listing's)
// at drawn levels, some listings larger than what is kept at once, some
// lent rather than copied (scribbled over once settled, so a piece written
// after it was settled shows). The text is the same; every print that ends
// a line has everything before it in the file (a progress line arrives when
// printed); the listings take a write per megabyte, not one each.
TEST(OStreamGathered, KeepsListingsInOrderWithEveryOtherPrint) {
  const bool counted = process_write_calls() >= 0;
  std::mt19937 rng(3);
  for (int run = 0; run < 12; ++run) {
    CaptureFile gathered_file, plain_file;
    std::vector<char> storage_a(std::size_t{1} << 16), storage_b(std::size_t{1} << 16);
    ASSERT_EQ(0, std::setvbuf(gathered_file.file(), storage_a.data(), _IOLBF, storage_a.size()));
    ASSERT_EQ(0, std::setvbuf(plain_file.file(), storage_b.data(), _IOLBF, storage_b.size()));
    OStream* g[2] = {OStream_create(gathered_file.file()), OStream_create(gathered_file.file())};
    OStream* p[2] = {OStream_create(plain_file.file()), OStream_create(plain_file.file())};
    long long writes = 0;
    std::size_t listed = 0;
    int line_prints = 0;
    int big_blocks = 0;
    int settles = 0;
    std::size_t lends = 0;
    std::deque<std::string> lent;  // the lent listings, alive until settled
    auto scribble = [&lent] {
      for (std::string& text : lent) std::fill(text.begin(), text.end(), 'Z');
      lent.clear();
    };
    {
      const OStreamGathered gathering(gathered_file.file());
      for (int op = 0; op < 300; ++op) {
        const int which = static_cast<int>(rng() % 2);
        const int level = static_cast<int>(rng() % 3);
        for (OStream* o : {g[which], p[which]}) OStream_set_indent_size(o, level);
        const unsigned kind = rng() % 10;
        if (kind < 5 && OStream_at_line_start(g[which])) {
          // Now and then a listing larger than what is kept at once.
          const bool big = run % 3 == 0 && rng() % 60 == 0;
          std::string block;
          for (int n = big ? 60000 : static_cast<int>(rng() % 4000); n >= 0; --n)
            block.append(rng() % 40, 'x').append("\n");
          big_blocks += big ? 1 : 0;
          const long long before = counted ? process_write_calls() : 0;
          if (rng() % 2 == 0) {
            lent.push_back(block);
            OStream_lend_text(g[which], lent.back());
            ++lends;
          } else {
            OStream_write_text(g[which], block);
          }
          if (counted) writes += process_write_calls() - before;
          OStream_write_text(p[which], block);
          listed += block.size();
          continue;
        }
        if (kind == 5) {
          for (OStream* o : {g[which], p[which]}) OStream_write_line(o, "line " + std::to_string(op));
        } else if (kind == 6) {
          const std::string text = "ab" + std::to_string(op) + "cd";
          for (OStream* o : {g[which], p[which]}) OStream_write_lines(o, text, {2, text.size() - 2, text.size()});
        } else if (kind == 7) {
          for (OStream* o : {g[which], p[which]}) OStream_printf(o, "part %d ", op);
        } else if (kind == 8) {
          for (OStream* o : {g[which], p[which]}) OStream_flush(o);
          if (rng() % 2 == 0) {
            const long long before = counted ? process_write_calls() : 0;
            OStream_settle_lent_texts();
            if (counted) writes += process_write_calls() - before;
            ++settles;
            scribble();
          }
        } else {
          for (OStream* o : {g[which], p[which]}) OStream_printf(o, "-- step %d\n", op);
          ++line_prints;
          ASSERT_EQ(gathered_file.text(), plain_file.text()) << "run " << run << ", op " << op;
        }
      }
    }
    scribble();
    EXPECT_EQ(gathered_file.text(), plain_file.text()) << "run " << run;
    for (OStream* o : {g[0], g[1], p[0], p[1]}) OStream_destroy_keep_stream(o);
    if (counted) {
      EXPECT_LE(writes, static_cast<long long>(listed >> 20) + line_prints + big_blocks + settles +
                            static_cast<long long>(lends / 256) + 2)
          << "run " << run;
    }
  }
}

// An exit while a file is gathered: what was kept reaches the file.
TEST(OStreamGatheredDeathTest, KeptLinesReachTheFileAtExit) {
  char name[] = "/tmp/vantor_gathered_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EXIT(
      {
        std::FILE* f = std::fopen(name, "w");
        if (f == nullptr) std::_Exit(2);
        OStream* o = OStream_create(f);
        const OStreamGathered gathering(f);
        OStream_printf(o, "first ");
        OStream_write_line(o, "kept");
        OStream_write_text(o, "lines\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_and_remove(name), "first kept\nlines\n");
}

// A file without a descriptor (a stream in memory): what was kept reaches it
// through the C library when the scope ends, after what it printed before.
TEST(OStreamGathered, KeptLinesReachAFileWithoutADescriptor) {
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  ASSERT_NE(f, nullptr);
  ASSERT_LT(fileno(f), 0);
  OStream* o = OStream_create(f);
  {
    const OStreamGathered gathering(f);
    OStream_printf(o, "first ");
    OStream_write_line(o, "kept");
    OStream_write_text(o, "lines\n");
    OStream_lend_text(o, "lent\n");
    OStream_write_text(o, "copied\n");
  }
  OStream_write_text(o, "after\n");
  OStream_destroy_keep_stream(o);
  std::fclose(f);
  const std::string text(buf, len);
  std::free(buf);
  EXPECT_EQ(text, "first kept\nlines\nlent\ncopied\nafter\n");
}

TEST_F(OStreamTest, IndentationLevelOperations) {
  OStream_set_indent_size(out, 3);
  OStream_dec_indent_size(out);
  EXPECT_EQ(OStream_get_indent_size(out), 2);
  OStream_reset_indent_size(out);
  OStream_dec_indent_size(out);  // no bound: negative levels print nothing
  EXPECT_EQ(OStream_get_indent_size(out), -1);
  OStream_printf(out, "z\n");
  EXPECT_EQ(capture.text(), "z\n");
}

TEST_F(OStreamTest, SplitNewlineOffIndentsOnlyAtTheStart) {
  OStream_set_split_newline(out, false);
  OStream_set_indent_size(out, 1);
  OStream_printf(out, "a\nb\n");
  OStream_printf(out, "c");
  OStream_printf(out, "d\n");
  EXPECT_EQ(capture.text(), "  a\nb\n  cd\n");
}

TEST_F(OStreamTest, Conversions) {
  const struct {
    std::string expected;
    std::string (*print)(OStream*, CaptureFile&);
  } cases[] = {
      {"100%", [](OStream* o, CaptureFile& c) { OStream_printf(o, "100%%"); return c.text(); }},
      {"  3.14", [](OStream* o, CaptureFile& c) { OStream_printf(o, "%6.2f", 3.14159); return c.text(); }},
      {"-5 ff 7 x", [](OStream* o, CaptureFile& c) { OStream_printf(o, "%d %x %u %c", -5, 255, 7u, 'x'); return c.text(); }},
      {"9223372036854775807 12 3", [](OStream* o, CaptureFile& c) { OStream_printf(o, "%lld %ld %zu", 9223372036854775807LL, 12L, static_cast<size_t>(3)); return c.text(); }},
      {"[  ab]", [](OStream* o, CaptureFile& c) { OStream_printf(o, "[%4s]", "ab"); return c.text(); }},
      {"1.5", [](OStream* o, CaptureFile& c) { OStream_printf(o, "%Lg", 1.5L); return c.text(); }},
      {"-3 200", [](OStream* o, CaptureFile& c) { OStream_printf(o, "%hd %hhu", -3, 200); return c.text(); }},
  };
  for (const auto& c : cases) {
    CaptureFile capture_one;
    OStream* o = OStream_create(capture_one.file());
    EXPECT_EQ(c.print(o, capture_one), c.expected);
    OStream_destroy_keep_stream(o);
  }
}

// Formats through an OStream, as a text.
template <class... Args>
std::string ostream_text(const char* fmt, Args... args) {
  CaptureFile capture;
  OStream* o = OStream_create(capture.file());
  OStream_printf(o, fmt, args...);
  std::string text = capture.text();
  OStream_destroy_keep_stream(o);
  return text;
}

template <class... Args>
std::string libc_text(const char* fmt, Args... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, fmt, args...);
  return buffer;
}

// Widths and precisions given as "*" take their values from the arguments,
// as the C library does, negative ones included: drawn specifications of
// every flag, width and precision form over the conversions, against the C
// library's own text.
TEST(OStreamStarArguments, AsTheCLibraryPrintsThem) {
  std::mt19937 rng(1231);
  const char* const flag_sets[] = {"", "-", "+", " ", "0", "#", "-0", "+ "};
  const char conversions[] = {'d', 'i', 'u', 'x', 'X', 'o', 'c', 's', 'f', 'e', 'g', 'G'};
  for (int draw = 0; draw < 400; ++draw) {
    const char conversion = conversions[rng() % sizeof conversions];
    const int width_form = static_cast<int>(rng() % 3);      // none, digits, "*"
    const int precision_form = static_cast<int>(rng() % 3);  // none, digits, "*"
    std::string fmt = std::string("[%") + flag_sets[rng() % 8];
    if (width_form == 1) fmt += std::to_string(rng() % 12);
    if (width_form == 2) fmt += "*";
    if (precision_form == 1 && conversion != 'c') fmt += "." + std::to_string(rng() % 8);
    if (precision_form == 2 && conversion != 'c') fmt += ".*";
    fmt += conversion;
    fmt += "]";
    const int width = static_cast<int>(rng() % 25) - 12;
    const int precision = static_cast<int>(rng() % 12) - 3;
    const int number = static_cast<int>(rng() % 200001) - 100000;
    const double real = (static_cast<int>(rng() % 2000001) - 1000000) / 997.0;
    std::vector<int> stars;
    if (width_form == 2) stars.push_back(width);
    if (precision_form == 2 && conversion != 'c') stars.push_back(precision);
    const char* f = fmt.c_str();
    auto both = [&](auto value) {
      if (stars.size() == 2)
        return std::make_pair(ostream_text(f, stars[0], stars[1], value), libc_text(f, stars[0], stars[1], value));
      if (stars.size() == 1) return std::make_pair(ostream_text(f, stars[0], value), libc_text(f, stars[0], value));
      return std::make_pair(ostream_text(f, value), libc_text(f, value));
    };
    std::pair<std::string, std::string> texts;
    switch (conversion) {
      case 'c': texts = both(static_cast<int>('a' + rng() % 26)); break;
      case 's': texts = both("vantor"); break;
      case 'f':
      case 'e':
      case 'g':
      case 'G': texts = both(real); break;
      default: texts = both(number); break;
    }
    EXPECT_EQ(texts.first, texts.second) << "format " << fmt << " width " << width << " precision " << precision;
  }
}

TEST_F(OStreamTest, ReleasedStreamDropsPrints) {
  std::FILE* f = OStream_release_stream(out);
  EXPECT_EQ(f, capture.file());
  EXPECT_EQ(OStream_get_stream(out), nullptr);
  OStream_printf(out, "lost");
  OStream_set_stream(out, f);
  OStream_printf(out, "kept");
  EXPECT_EQ(capture.text(), "kept");
}

TEST_F(OStreamTest, SetStreamClosesThePreviousFileButNotTheSameOne) {
  OStream_set_stream(out, capture.file());  // same file: nothing happens
  OStream_printf(out, "a");
  EXPECT_EQ(capture.text(), "a");

  CaptureFile other;
  OStream* s = OStream_create(other.release());
  OStream_printf(s, "into other");
  OStream_set_stream(s, stdout);  // flushes and closes the memory file
  EXPECT_EQ(OStream_get_stream(s), stdout);
  OStream_destroy(s);  // stdout stays open
  EXPECT_NE(std::fflush(stdout), EOF);
}

TEST_F(OStreamTest, CopySharesTheFileAndState) {
  OStream_set_indent_size(out, 1);
  OStream* c = OStream_copy(out);
  EXPECT_EQ(OStream_get_stream(c), capture.file());
  EXPECT_EQ(OStream_get_indent_size(c), 1);
  OStream_printf(c, "x\n");
  OStream_destroy_keep_stream(c);
  EXPECT_EQ(capture.text(), "  x\n");
}

TEST(OStreamFileTest, CreateFileWritesAndAppends) {
  char name[] = "/tmp/vantor_ostream_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  OStream* s = OStream_create_file(name, false);
  OStream_printf(s, "one\n");
  OStream_destroy(s);
  s = OStream_create_file(name, true);
  OStream_printf(s, "two\n");
  OStream_destroy(s);
  EXPECT_EQ(read_and_remove(name), "one\ntwo\n");
}

TEST(OStreamDeathTest, UnopenableFileStops) {
  EXPECT_EXIT(
      {
        dup2(2, 1);
        OStream_create_file("/nonexistent_dir_vantor/out.txt", false);
      },
      ::testing::ExitedWithCode(4),
      "Unable to create file /nonexistent_dir_vantor/out.txt"
      "core/utils/OStream:[0-9]+:OStream_create_file: reached invalid code");
}

TEST(OStreamDeathTest, UnsupportedConversionsStop) {
  OStream* s = OStream_create(stderr);
  EXPECT_EXIT(OStream_printf(s, std::string("%lf").c_str(), 1.0), ::testing::ExitedWithCode(4),
              "core/utils/OStream:[0-9]+:print_splitted_node: reached invalid code");
  EXPECT_EXIT(OStream_printf(s, std::string("%Ld").c_str(), 1), ::testing::ExitedWithCode(4),
              "print_splitted_node: reached invalid code");
  EXPECT_EXIT(OStream_printf(s, std::string("%ls").c_str(), "x"), ::testing::ExitedWithCode(4),
              "print_splitted_node: reached invalid code");
  EXPECT_EXIT(OStream_printf(s, std::string("%n").c_str(), nullptr), ::testing::ExitedWithCode(4),
              "core/utils/utils_io:[0-9]+:UtilsIO_get_param_len: reached invalid code");
  EXPECT_EXIT(OStream_printf(s, std::string("abc %5").c_str()), ::testing::ExitedWithCode(4),
              "UtilsIO_get_param_len: reached invalid code");
  OStream_destroy(s);
}

// ---------------------------------------------------------------------------
// Stream manager and logger

class StreamMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env = PellumEnv_create();
    StreamMgr_Pkg_init(env);
    mgr = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  }
  void TearDown() override {
    StreamMgr_Pkg_quit(env);
    PellumEnv_destroy(env);
  }
  PellumEnv* env = nullptr;
  StreamMgr* mgr = nullptr;
};

TEST_F(StreamMgrTest, StartsOnTheStandardStreams) {
  EXPECT_EQ(StreamMgr_get_output_stream(mgr), stdout);
  EXPECT_EQ(StreamMgr_get_error_stream(mgr), stderr);
  EXPECT_EQ(StreamMgr_get_input_stream(mgr), stdin);
  EXPECT_EQ(OStream_get_stream(StreamMgr_get_output_ostream(mgr)), stdout);
}

TEST_F(StreamMgrTest, RedirectionProtocol) {
  std::FILE* kept = StreamMgr_release_output_stream(mgr);
  StreamMgr_print_output(mgr, "dropped");
  CaptureFile redirected;
  StreamMgr_set_output_stream(mgr, redirected.file());
  StreamMgr_print_output(mgr, "to %s\n", "file");
  EXPECT_EQ(StreamMgr_release_output_stream(mgr), redirected.file());
  StreamMgr_set_output_stream(mgr, kept);
  EXPECT_EQ(StreamMgr_get_output_stream(mgr), stdout);
  EXPECT_EQ(redirected.text(), "to file\n");
}

TEST_F(StreamMgrTest, IndentationAppliesToBothStreams) {
  CaptureFile out;
  CaptureFile err;
  StreamMgr_set_output_stream(mgr, out.file());
  StreamMgr_set_error_stream(mgr, err.file());
  StreamMgr_inc_indent_size(mgr);
  StreamMgr_inc_indent_size(mgr);
  StreamMgr_dec_indent_size(mgr);
  EXPECT_EQ(StreamMgr_get_indent_size(mgr), 1);
  StreamMgr_print_output(mgr, "o\n");
  StreamMgr_print_error(mgr, "e\n");
  StreamMgr_flush_streams(mgr);
  EXPECT_EQ(out.text(), "  o\n");
  EXPECT_EQ(err.text(), "  e\n");
  StreamMgr_reset_indent_size(mgr);
  StreamMgr_print_output(mgr, "p\n");
  EXPECT_EQ(out.text(), "  o\np\n");
  // Give the standard streams back before the manager closes what it holds.
  StreamMgr_release_output_stream(mgr);
  StreamMgr_release_error_stream(mgr);
  StreamMgr_set_output_stream(mgr, stdout);
  StreamMgr_set_error_stream(mgr, stderr);
}

TEST(LoggerTest, HasItsOwnStreamAndVerbosityGate) {
  PellumEnv* env = PellumEnv_create();
  StreamMgr_Pkg_init(env);
  UStringMgr_Pkg_init(env);
  Opt_Pkg_init(env);
  Logger_Pkg_init(env);
  auto* logger = PellumEnv_get<Logger>(env, ENV_LOGGER);
  auto* streams = PellumEnv_get<StreamMgr>(env, ENV_STREAM_MANAGER);
  EXPECT_EQ(Logger_get_stream(logger), stderr);

  CaptureFile log;
  OStream_set_stream(Logger_get_ostream(logger), log.file());
  OptsHandler* opts = opt_handler(env);
  set_verbose_level(opts, 1);
  Logger_log_verbose(logger, opts, 2, "level %d\n", 2);
  EXPECT_EQ(log.text(), "");
  set_verbose_level(opts, 2);
  Logger_log_verbose(logger, opts, 2, "level %d\n", 2);
  Logger_inc_indent_size(logger);
  Logger_log(logger, "indented\n");
  EXPECT_EQ(log.text(), "level 2\n  indented\n");
  // The stream manager's error stream keeps its own indentation.
  EXPECT_EQ(StreamMgr_get_indent_size(streams), 0);
  EXPECT_EQ(Logger_get_indent_size(logger), 1);

  OStream_release_stream(Logger_get_ostream(logger));
  OStream_set_stream(Logger_get_ostream(logger), stderr);
  Logger_Pkg_quit(env);
  EXPECT_FALSE(PellumEnv_has_value(env, ENV_LOGGER));
  Opt_Pkg_quit(env);
  UStringMgr_Pkg_quit(env);
  StreamMgr_Pkg_quit(env);
  PellumEnv_destroy(env);
}

}  // namespace
