// Streams over FILE handles, and the terminal test of the logger.
#include "smt/utils/FileStream.h"

#include <unistd.h>

namespace qsol {

FileStreamBuf::FileStreamBuf(FILE *f, bool output) : file_(f), output_(output)
{
    // One array serves as put area or get area, never both, so the direction chosen here holds for
    // the object's lifetime.
    if (output_) {
        setp(buf_, buf_ + sizeof(buf_));
    } else {
        // An empty get area sends the first read to underflow().
        setg(buf_, buf_, buf_);
    }
}

FileStreamBuf::~FileStreamBuf()
{
    if (output_) {
        flush_buffer();
    }
}

bool FileStreamBuf::flush_buffer()
{
    std::ptrdiff_t n = pptr() - pbase();
    if (n > 0) {
        std::size_t written = std::fwrite(pbase(), 1, static_cast<std::size_t>(n), file_);
        // Reset even after a short write: the unwritten bytes are dropped, not retried.
        setp(buf_, buf_ + sizeof(buf_));
        if (written != static_cast<std::size_t>(n)) {
            return false;
        }
    }
    return true;
}

FileStreamBuf::int_type FileStreamBuf::overflow(int_type ch)
{
    if (!output_ || !flush_buffer()) {
        return traits_type::eof();
    }
    // The flush has just emptied the buffer, so ch fits; eof means there is no character to store.
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

int FileStreamBuf::sync()
{
    if (!output_) {
        return 0;
    }
    if (!flush_buffer()) {
        return -1;
    }
    // flush_buffer() only reaches the FILE's own buffer; fflush pushes the bytes on to the system.
    return std::fflush(file_) == 0 ? 0 : -1;
}

FileStreamBuf::int_type FileStreamBuf::underflow()
{
    if (output_) {
        return traits_type::eof();
    }
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    // A short count still yields data; zero, whether from end of file or a read error, ends the
    // input.
    std::size_t n = std::fread(buf_, 1, sizeof(buf_), file_);
    if (n == 0) {
        return traits_type::eof();
    }
    setg(buf_, buf_, buf_ + n);
    return traits_type::to_int_type(*gptr());
}

namespace {
bool buf_is_terminal(std::streambuf *sb)
{
    auto *fb = dynamic_cast<FileStreamBuf *>(sb);
    // The cast also gives null for a stream without a buffer.
    if (!fb || !fb->file()) {
        return false;
    }
    int fd = fileno(fb->file());
    return fd >= 0 && isatty(fd) == 1;
}
} // namespace

bool is_terminal(const std::ostream &os) { return buf_is_terminal(os.rdbuf()); }
bool is_terminal(const std::istream &is) { return buf_is_terminal(is.rdbuf()); }

} // namespace qsol
