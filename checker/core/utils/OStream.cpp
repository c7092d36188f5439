// Output streams with indentation and "%N". With the indent-every-line flag
// set (the default) the format is walked character by character so that the
// indentation is printed before the first character of every line of the
// format; newlines inside arguments do not start lines. With the flag clear,
// only a print that begins at a line start is indented.
#include "checker/core/utils/OStream.h"

#include <limits.h>
#include <stdio_ext.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/utils/error_stops.h"
#include "checker/core/utils/utils_io_int.h"

namespace {
const char* const kSource = "core/utils/OStream";

bool is_std_stream(std::FILE* f) { return f == stdout || f == stderr; }

// The files gathered (OStreamGathered) and the whole lines kept for each.
// What is kept at the process's exit is written then (this table goes
// before the C library's last flush and the redirections' buffers).
// Texts lent (OStream_lend_text) are kept as pieces that point at the
// lender's memory, between the pieces of the kept text they go after.
struct Gathered {
  std::FILE* file;
  std::string text;
  std::vector<iovec> pieces;  // in order, when a text was lent
  std::size_t pieced = 0;     // the part of text already in pieces
  std::size_t lent = 0;       // the bytes of the lent pieces
};
struct GatheredFiles {
  std::vector<Gathered> files;
  ~GatheredFiles();
};
GatheredFiles& gathered_files() {
  static GatheredFiles table;
  return table;
}

// Writes text to the file, after what its buffer holds, straight to it (in
// one piece); a file without a descriptor (a stream in memory) takes it
// through the C library.
void write_straight(std::FILE* file, std::string_view text) {
  if (text.empty()) return;
  const int fd = fileno(file);
  if (fd < 0) {
    std::fwrite(text.data(), 1, text.size(), file);
    return;
  }
  std::fflush(file);
  const char* at = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // as a failed write of the C library: the text is lost
    at += n;
    left -= static_cast<std::size_t>(n);
  }
}

// The kept text since the last lent piece becomes a piece.
void close_piece(Gathered& g) {
  if (g.text.size() == g.pieced) return;
  g.pieces.push_back({g.text.data() + g.pieced, g.text.size() - g.pieced});
  g.pieced = g.text.size();
}

// Writes the pieces in order, as few calls as the system takes.
void write_pieces(std::FILE* file, std::vector<iovec>& pieces) {
  const int fd = fileno(file);
  if (fd < 0) {
    for (const iovec& p : pieces) std::fwrite(p.iov_base, 1, p.iov_len, file);
    return;
  }
  std::fflush(file);
  std::size_t at = 0;
  while (at < pieces.size()) {
    const auto n = static_cast<int>(std::min<std::size_t>(pieces.size() - at, IOV_MAX));
    const ssize_t written = ::writev(fd, pieces.data() + at, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;  // as a failed write of the C library: the text is lost
    auto done = static_cast<std::size_t>(written);
    while (at < pieces.size() && done >= pieces[at].iov_len) done -= pieces[at++].iov_len;
    if (done > 0) {
      pieces[at].iov_base = static_cast<char*>(pieces[at].iov_base) + done;
      pieces[at].iov_len -= done;
    }
  }
}

// Writes what is kept for the file (whole lines at once).
void write_kept(Gathered& g) {
  if (g.pieces.empty()) {
    write_straight(g.file, g.text);
  } else {
    close_piece(g);
    write_pieces(g.file, g.pieces);
    g.pieces.clear();
  }
  g.text.clear();
  g.pieced = 0;
  g.lent = 0;
}

GatheredFiles::~GatheredFiles() {
  for (Gathered& g : files) write_kept(g);
}

Gathered* gathered_of(std::FILE* file) {
  std::vector<Gathered>& files = gathered_files().files;
  for (Gathered& g : files)
    if (g.file == file) return &g;
  return nullptr;
}

// Before anything else reaches the file: what is kept for it.
void write_kept_of(std::FILE* file) {
  if (file == nullptr || gathered_files().files.empty()) return;
  if (Gathered* g = gathered_of(file)) write_kept(*g);
}

// The size past which what is kept is written: large enough for the file
// system to take it at its lowest cost per byte.
constexpr std::size_t kGatheredBytes = std::size_t{1} << 20;

// Keeps text that ends a line for a gathered file (false for another).
// The room for a megabyte is made once: what is kept is written before a
// text that would not fit in it (a text larger than it goes out at once),
// so the room is never made again.
// The file's gathering, its room for a megabyte made (null for a file
// that is not gathered).
Gathered* gathering_of(std::FILE* file) {
  if (gathered_files().files.empty()) return nullptr;
  Gathered* g = gathered_of(file);
  if (g != nullptr && g->text.capacity() < kGatheredBytes) g->text.reserve(kGatheredBytes);
  return g;
}

bool keep_gathered(std::FILE* file, std::string_view text) {
  Gathered* g = gathering_of(file);
  if (g == nullptr) return false;
  if (g->text.size() + text.size() > g->text.capacity()) write_kept(*g);
  if (text.size() > g->text.capacity()) {
    write_kept(*g);
    write_straight(g->file, text);
    return true;
  }
  g->text.append(text);
  if (g->text.size() + g->lent >= kGatheredBytes) write_kept(*g);
  return true;
}

// The pieces one write takes at most (the kept text's pieces between
// them count too).
constexpr std::size_t kLentPieces = 512;

// Keeps a lent text for a gathered file as a piece (false for another).
bool lend_gathered(std::FILE* file, std::string_view text) {
  Gathered* g = gathering_of(file);
  if (g == nullptr) return false;
  close_piece(*g);
  g->pieces.push_back({const_cast<char*>(text.data()), text.size()});
  g->lent += text.size();
  if (g->text.size() + g->lent >= kGatheredBytes || g->pieces.size() >= kLentPieces) write_kept(*g);
  return true;
}
}  // namespace

OStreamGathered::OStreamGathered(std::FILE* file) {
  if (file == nullptr || is_std_stream(file) || gathered_of(file) != nullptr) return;
  gathered_files().files.push_back(Gathered{file, std::string(), {}, 0, 0});
  file_ = file;
}

OStreamGathered::~OStreamGathered() {
  if (file_ == nullptr) return;
  std::vector<Gathered>& files = gathered_files().files;
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (it->file != file_) continue;
    write_kept(*it);
    files.erase(it);
    return;
  }
}

class OStream {
 public:
  std::FILE* stream = nullptr;
  int indent = 0;
  bool split_newline = true;  // indent every line
  bool at_line_start = true;
  std::string line;  // the buffer of OStream_write_line

  void print_indent() {
    for (int i = 0; i < indent; ++i) std::fputs("  ", stream);
  }
  void print_splitted_node(MasterPrinter* printer, const char* fmt, va_list* args);
};

// The formatter of the indent-every-line mode.
void OStream::print_splitted_node(MasterPrinter* printer, const char* fmt, va_list* args) {
  std::string piece;
  for (const char* p = fmt; *p != '\0';) {
    if (at_line_start) {
      print_indent();
      at_line_start = false;
    }
    if (p[0] == '\n') {
      std::fputc('\n', stream);
      at_line_start = true;
      ++p;
      continue;
    }
    if (p[0] != '%') {
      // A run of plain text up to the next line end or conversion.
      const char* q = p;
      while (*q != '\0' && *q != '%' && *q != '\n') ++q;
      std::fwrite(p, 1, static_cast<std::size_t>(q - p), stream);
      p = q;
      continue;
    }
    if (p[1] == '%') {
      std::fputc('%', stream);
      p += 2;
      continue;
    }
    piece.clear();
    if (p[1] == 'N' && printer != nullptr) {
      utils_io_format_node(&piece, printer, va_arg(*args, Node*));
      p += 2;
    } else {
      UtilsIO_ParamClass cls;
      UtilsIO_ParamModifier mod;
      const int len = UtilsIO_get_param_len(p, &cls, &mod);
      utils_io_format_spec(&piece, p, len, cls, mod, args, kSource, "print_splitted_node");
      p += len;
    }
    std::fwrite(piece.data(), 1, piece.size(), stream);
  }
}

bool OStream_gathers(const OStream* self) { return self->stream != nullptr && gathered_of(self->stream) != nullptr; }

OStream* OStream_create(std::FILE* file) {
  auto* self = new OStream;
  self->stream = file;
  return self;
}

OStream* OStream_create_file(const char* name, bool append) {
  std::FILE* file = std::fopen(name, append ? "a" : "w");
  if (file == nullptr) {
    std::printf("Unable to create file %s", name);
    Utils_stop_invalid_code(kSource, __LINE__, "OStream_create_file");
  }
  return OStream_create(file);
}

OStream* OStream_copy(const OStream* self) { return new OStream(*self); }

void OStream_destroy(OStream* self) {
  if (self == nullptr) return;
  write_kept_of(self->stream);
  if (self->stream != nullptr) {
    std::fflush(self->stream);
    if (!is_std_stream(self->stream)) std::fclose(self->stream);
  }
  delete self;
}

void OStream_destroy_keep_stream(OStream* self) {
  if (self == nullptr) return;
  write_kept_of(self->stream);
  if (self->stream != nullptr) std::fflush(self->stream);
  delete self;
}

std::FILE* OStream_get_stream(const OStream* self) { return self->stream; }

void OStream_set_stream(OStream* self, std::FILE* file) {
  if (file == self->stream) return;
  write_kept_of(self->stream);
  if (self->stream != nullptr) {
    std::fflush(self->stream);
    if (!is_std_stream(self->stream)) std::fclose(self->stream);
  }
  self->stream = file;
}

std::FILE* OStream_release_stream(OStream* self) {
  std::FILE* file = self->stream;
  self->stream = nullptr;
  return file;
}

void OStream_flush(OStream* self) {
  if (self->stream != nullptr) std::fflush(self->stream);
}

int OStream_get_indent_size(const OStream* self) { return self->indent; }
void OStream_set_indent_size(OStream* self, int level) { self->indent = level; }
void OStream_reset_indent_size(OStream* self) { self->indent = 0; }
void OStream_inc_indent_size(OStream* self) { ++self->indent; }
void OStream_dec_indent_size(OStream* self) { --self->indent; }
void OStream_set_split_newline(OStream* self, bool split) { self->split_newline = split; }

void OStream_printf(OStream* self, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  OStream_vnprintf(self, nullptr, fmt, ap);
  va_end(ap);
}

void OStream_vprintf(OStream* self, const char* fmt, va_list args) {
  OStream_vnprintf(self, nullptr, fmt, args);
}

void OStream_nprintf(OStream* self, MasterPrinter* printer, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  OStream_vnprintf(self, printer, fmt, ap);
  va_end(ap);
}

void OStream_write_line(OStream* self, std::string_view text) {
  if (self->stream == nullptr) return;
  // The indentation, the text and the line end in one write.
  std::string& line = self->line;
  line.clear();
  if (self->at_line_start)
    for (int i = 0; i < self->indent; ++i) line.append("  ");
  line.append(text);
  line.push_back('\n');
  self->at_line_start = true;
  if (keep_gathered(self->stream, line)) return;
  std::fwrite(line.data(), 1, line.size(), self->stream);
}

namespace {
// Whole lines written in pieces that a buffer holds, each ending with a
// line: a line-buffered stream writes a text longer than its buffer a
// whole buffer at a time and then the rest line by line (a trace of a
// thousand variables took hundreds of writes), a piece that fits it with
// one write (its buffer is empty after a line). The pieces are as long as
// the stream's buffer, 4 KB at least (a buffer not made yet has no size).
// A stream that is not line-buffered (a file) takes the text in one write:
// pieces would each be a write of their own.
void write_in_pieces(std::FILE* stream, std::string_view text) {
  if (__flbf(stream) == 0) {
    std::fwrite(text.data(), 1, text.size(), stream);
    return;
  }
  const std::size_t kPiece = std::max<std::size_t>(__fbufsize(stream), 4096);
  while (!text.empty()) {
    std::size_t n = text.size();
    if (n > kPiece) {
      const std::size_t last = text.rfind('\n', kPiece - 1);
      const std::size_t first = text.find('\n');
      n = last != std::string_view::npos ? last + 1 : first != std::string_view::npos ? first + 1 : text.size();
    }
    std::fwrite(text.data(), 1, n, stream);
    text.remove_prefix(n);
  }
}
}  // namespace

void OStream_write_lines(OStream* self, std::string_view text, const std::vector<std::size_t>& ends) {
  if (self->stream == nullptr || ends.empty()) return;
  std::string& out = self->line;
  out.clear();
  std::size_t at = 0;
  bool first = true;
  for (const std::size_t end : ends) {
    assert(at <= end && end <= text.size() && "OStream_write_lines: line ends in order within the text");
    // Every line but a first one continuing a line starts indented.
    if (!first || self->at_line_start)
      for (int i = 0; i < self->indent; ++i) out.append("  ");
    first = false;
    out.append(text.substr(at, end - at));
    out.push_back('\n');
    at = end;
  }
  self->at_line_start = true;
  if (keep_gathered(self->stream, out)) return;
  write_in_pieces(self->stream, out);
}

bool OStream_at_line_start(const OStream* self) { return self->at_line_start; }

namespace {
// Whole lines from a line start: kept (or lent) for a gathered file,
// written in pieces to another.
void write_lines(OStream* self, std::string_view text, bool lend) {
  assert(self->at_line_start && "OStream: whole lines are written at a line start");
  assert((text.empty() || text.back() == '\n') && "OStream: whole lines end a line");
  if (self->stream == nullptr || text.empty()) return;
  self->at_line_start = true;
  if (lend ? lend_gathered(self->stream, text) : keep_gathered(self->stream, text)) return;
  write_in_pieces(self->stream, text);
}
}  // namespace

void OStream_write_text(OStream* self, std::string_view text) { write_lines(self, text, false); }

void OStream_lend_text(OStream* self, std::string_view text) { write_lines(self, text, true); }

void OStream_settle_lent_texts() {
  for (Gathered& g : gathered_files().files)
    if (g.lent > 0) write_kept(g);
}

void OStream_vnprintf(OStream* self, MasterPrinter* printer, const char* fmt, va_list args) {
  if (self->stream == nullptr || fmt[0] == '\0') return;
  write_kept_of(self->stream);
  va_list ap;
  va_copy(ap, args);
  if (self->split_newline) {
    self->print_splitted_node(printer, fmt, &ap);
  } else {
    if (self->at_line_start && self->indent > 0) self->print_indent();
    if (printer != nullptr) {
      UtilsIO_node_vfprintf(printer, self->stream, fmt, ap);
    } else {
      std::vfprintf(self->stream, fmt, ap);
    }
    self->at_line_start = fmt[std::char_traits<char>::length(fmt) - 1] == '\n';
  }
  va_end(ap);
}
