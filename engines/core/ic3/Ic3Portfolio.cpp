// The stream protocol of the portfolio executables (see Ic3Portfolio.h).
#include "engines/core/ic3/Ic3Portfolio.h"

#include <unistd.h>

#include "checker/core/utils/StreamMgr.h"

// Wraps the three pipe ends of a portfolio child in buffered streams and turns its error stream
// into printed progress and a result code. The progress reader takes one event at a time, and the
// bound table it is given decides which bounds are news. Callers open the streams first, then
// follow the progress, and read the verdict from the output stream after a solution was announced.
Ic3PortfolioBounds* ic3_portfolio_new_bounds() { return new Ic3PortfolioBounds(); }

void ic3_portfolio_free_bounds(Ic3PortfolioBounds* table) { delete table; }

bool ic3_portfolio_update_bound(Ic3PortfolioBounds* table, const char* engine, int bound) {
  auto it = table->bound.find(engine);
  if (it != table->bound.end() && it->second != 0 && bound <= it->second) return false;
  table->bound[engine] = bound;
  return true;
}

bool ic3_portfolio_open_streams(int in_fd, int out_fd, int err_fd, std::FILE** in, std::FILE** out, std::FILE** err) {
  *in = fdopen(in_fd, "wb");
  *err = fdopen(err_fd, "rb");
  *out = fdopen(out_fd, "rb");
  if (*in != nullptr && *err != nullptr && *out != nullptr) return true;
  const int fds[] = {in_fd, err_fd, out_fd};
  std::FILE* files[] = {*in, *err, *out};
  // A stream that opened owns its descriptor, so fclose ends both; a bare close is for the ones
  // fdopen refused.
  for (int i = 0; i < 3; ++i) {
    if (files[i] != nullptr) std::fclose(files[i]);
    else close(fds[i]);
  }
  return false;
}

bool ic3_read_line(std::FILE* in, std::string* line, bool* whole) {
  line->clear();
  int c;
  while ((c = std::fgetc(in)) != EOF && c != '\n') line->push_back(static_cast<char>(c));
  if (whole != nullptr) *whole = c == '\n';
  // An empty line still counts as read, and so does a last line without its new-line.
  return c == '\n' || !line->empty();
}

int ic3_portfolio_read_progress(std::FILE* err, Ic3PortfolioBounds* bounds, StreamMgr* streams) {
  std::string engine;
  for (;;) {
    const int c = std::fgetc(err);
    if (c == EOF) return 0;
    if (c == 'u') {
      int bound = 0;
      // For "u12 foo" this reads 12 and skips the space, which leaves "foo" for the line reader.
      if (std::fscanf(err, "%d ", &bound) != 1) return -1;
      ic3_read_line(err, &engine);
      if (ic3_portfolio_update_bound(bounds, engine.c_str(), bound)) {
        StreamMgr_print_output(streams, "-- engine %s reached bound %d\n", engine.c_str(), bound);
        StreamMgr_flush_streams(streams);
      }
      continue;
    }
    if (c == '.') {
      if (std::fgetc(err) == EOF) return -1;
      ic3_read_line(err, &engine);
      StreamMgr_print_output(streams, "-- solution found by engine %s\n", engine.c_str());
      StreamMgr_flush_streams(streams);
      return 1;
    }
    return -1;
  }
}
