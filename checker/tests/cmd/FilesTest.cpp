// Opening files for commands and redirecting the output stream to a file or
// through the pager.
#include <malloc.h>

#include <cstdlib>
#include <string>

#include "ShellTestEnv.h"

namespace {

using FilesTest = ShellTestEnv;

// Sets PAGER for the life of the object.
class PagerSetting {
public:
  explicit PagerSetting(const std::string &command) {
    const char *old = std::getenv("PAGER");
    had_ = old != nullptr;
    if (had_)
      old_ = old;
    setenv("PAGER", command.c_str(), 1);
  }
  ~PagerSetting() {
    if (had_) {
      setenv("PAGER", old_.c_str(), 1);
    } else {
      unsetenv("PAGER");
    }
  }

private:
  bool had_ = false;
  std::string old_;
};

TEST_F(FilesTest, DashMeansTheStandardStreams) {
  char *real = nullptr;
  EXPECT_EQ(Cmd_file_open(env, "-", "r", &real, false), stdin);
  EXPECT_STREQ(real, "stdin");
  std::free(real);
  EXPECT_EQ(Cmd_file_open(env, "-", "w", &real, false), stdout);
  EXPECT_STREQ(real, "stdout");
  std::free(real);
}

TEST_F(FilesTest, MissingFileReportsUnlessSilent) {
  EXPECT_EQ(Cmd_file_open(env, "/nonexistent/f", "r", nullptr, true), nullptr);
  EXPECT_EQ(err(), "");
  EXPECT_EQ(Cmd_file_open(env, "/nonexistent/f", "r", nullptr, false), nullptr);
  EXPECT_EQ(err(), "/nonexistent/f: No such file or directory\n");
}

TEST_F(FilesTest, ReadingSearchesOpenPathWritingDoesNot) {
  write_file("data.txt", "x");
  ASSERT_TRUE(set_program_name(env, "Pellum"));
  ASSERT_TRUE(
      OptsHandler_set_option_value(opts, OPT_OPEN_PATH, ("/nonexistent:" + scratch_dir()).c_str()));
  char *real = nullptr;
  std::FILE *f = Cmd_file_open(env, "data.txt", "r", &real, false);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(std::string(real), scratch_dir() + "/data.txt");
  std::free(real);
}

TEST_F(FilesTest, OpenFileForWriting) {
  EXPECT_EQ(CmdOpenFile(env, nullptr), nullptr);
  EXPECT_EQ(err(), "CmdOpenFile: file name is NULL\n");
  EXPECT_EQ(CmdOpenFile(env, "/nonexistent/dir/f"), nullptr);
  EXPECT_EQ(err(), "Unable to open file \"/nonexistent/dir/f\".\n");
}

TEST_F(FilesTest, RedirectToAFileAndBack) {
  const std::string file = scratch_dir() + "/redir";
  std::FILE *prev = nullptr;
  ASSERT_EQ(Cmd_redirect_output(env, file.c_str(), &prev), 0);
  EXPECT_EQ(prev, out_file);
  StreamMgr_print_output(streams, "into the file\n");
  Cmd_close_output(env, file.c_str(), prev);
  StreamMgr_print_output(streams, "back\n");
  EXPECT_EQ(read_file(file), "into the file\n");
  EXPECT_EQ(out(), "back\n");
  EXPECT_EQ(Cmd_redirect_output(env, "/nonexistent/dir/f", &prev), 1);
}

// A process that exits while its output is redirected (an exit in the
// middle of a command): the pending text of the redirection's buffer still
// reaches the file, written before the buffer is released.
TEST_F(FilesTest, PendingRedirectedOutputReachesItsFileAtExit) {
  const std::string file = scratch_dir() + "/at_exit";
  const std::string text(200, 'p');
  EXPECT_EXIT(
      {
        std::FILE *prev = nullptr;
        if (Cmd_redirect_output(env, file.c_str(), &prev) != 0) std::_Exit(2);
        // No line end: the text stays in the buffer; released memory is
        // overwritten.
        StreamMgr_print_output(streams, "%s", text.c_str());
        mallopt(M_PERTURB, 'q');
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(file), text);
}

TEST_F(FilesTest, OpenOutputReturnsFiveOnSuccess) {
  const std::string file = scratch_dir() + "/opened";
  std::FILE *kept = StreamMgr_get_output_stream(streams);
  std::FILE *opened = nullptr;
  ASSERT_EQ(Cmd_open_output(env, file.c_str(), &opened), 5);
  EXPECT_EQ(StreamMgr_get_output_stream(streams), opened);
  StreamMgr_print_output(streams, "text\n");
  StreamMgr_set_output_stream(streams, kept); // flushes and closes the file
  EXPECT_EQ(read_file(file), "text\n");
  EXPECT_EQ(Cmd_open_output(env, "/nonexistent/dir/f", &opened), 0);
  EXPECT_EQ(opened, nullptr);
}

TEST_F(FilesTest, PagerReceivesTheOutput) {
  const std::string file = scratch_dir() + "/paged";
  const PagerSetting pager("cat > " + file);
  std::FILE *prev = nullptr;
  ASSERT_EQ(Cmd_redirect_output(env, nullptr, &prev), 0);
  StreamMgr_print_output(streams, "through the pager\n");
  Cmd_close_output(env, nullptr, prev);
  EXPECT_EQ(read_file(file), "through the pager\n");
}

TEST_F(FilesTest, PagerThatQuitsEarlyDoesNotEndTheProcess) {
  const PagerSetting pager("true");
  std::FILE *prev = nullptr;
  ASSERT_EQ(Cmd_redirect_output(env, nullptr, &prev), 0);
  const std::string chunk(4096, 'x');
  for (int i = 0; i < 256; ++i)
    StreamMgr_print_output(streams, "%s\n", chunk.c_str());
  Cmd_close_output(env, nullptr, prev);
  StreamMgr_print_output(streams, "alive\n");
  EXPECT_EQ(out(), "alive\n");
}

} // namespace
