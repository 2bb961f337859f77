/*
 * Reads and writes text files for the run. TextReader cuts lines from its own read-ahead block,
 * refilled by fill(), and records whether a read error came and whether part of the current line
 * had arrived; read_error() turns this into a diagnostic. TextWriter writes through a stdio stream
 * on a duplicate of an OutputFile's handle, and close() flushes that stream before committing the
 * output, abandoning it if any write failed. A per-run set of claimed slot numbers ends the file.
 */
#include "platform/textfile.hpp"

#include <unistd.h>

#include <cstring>
#include <set>
#include <utility>

#include "platform/runscope.hpp"
#include "platform/file_hooks.hpp"

namespace plat {

namespace {
// Size of each read-ahead block; a longer line is assembled across several refills.
constexpr std::size_t kReadAhead = 1 << 16;
}

TextReader::TextReader(TextReader&& o) noexcept
    : f_(std::exchange(o.f_, nullptr)),
      path_(std::move(o.path_)),
      line_no_(o.line_no_),
      buf_(std::move(o.buf_)),
      pos_(std::exchange(o.pos_, 0)),
      end_(std::exchange(o.end_, 0)),
      failed_(o.failed_),
      last_failed_(o.last_failed_),
      failed_within_line_(o.failed_within_line_) {}

TextReader& TextReader::operator=(TextReader&& o) noexcept {
    if (this != &o) {
        close();
        f_ = std::exchange(o.f_, nullptr);
        path_ = std::move(o.path_);
        line_no_ = o.line_no_;
        buf_ = std::move(o.buf_);
        pos_ = std::exchange(o.pos_, 0);
        end_ = std::exchange(o.end_, 0);
        failed_ = o.failed_;
        last_failed_ = o.last_failed_;
        failed_within_line_ = o.failed_within_line_;
    }
    return *this;
}

TextReader::~TextReader() { close(); }

bool TextReader::open(const std::string& path) {
    close();
    path_ = path;
    line_no_ = 0;
    pos_ = end_ = 0;
    failed_ = last_failed_ = failed_within_line_ = false;
    f_ = std::fopen(path.c_str(), "rb");
    if (!f_) return false;
    // The reader keeps its own read-ahead; the stream's buffer would only be
    // a second copy.
    std::setvbuf(f_, nullptr, _IONBF, 0);
    if (!buf_) buf_ = std::make_unique<char[]>(kReadAhead);
    return true;
}

void TextReader::close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
    pos_ = end_ = 0;
    failed_ = last_failed_ = failed_within_line_ = false;
}

bool TextReader::rewind() {
    if (!f_) return false;
    line_no_ = 0;
    pos_ = end_ = 0;
    failed_ = last_failed_ = failed_within_line_ = false;
    std::clearerr(f_);
    return std::fseek(f_, 0, SEEK_SET) == 0;
}

bool TextReader::fill() {
    pos_ = end_ = 0;
    // Once an error has been seen, no read is tried again until open, rewind or close clears the
    // flag.
    if (failed_) return false;
    if (io_fault_fails(IoCall::Read, ::fileno(f_))) {
        failed_ = true;
        return false;
    }
    end_ = std::fread(buf_.get(), 1, kReadAhead, f_);
    // Bytes that came before a read error are still handed out; the error
    // is the result once they are used up.
    if (std::ferror(f_)) failed_ = true;
    // A short block at the file's end still returns true; only a block with no bytes stops the
    // reading loop.
    return end_ > 0;
}

LineResult TextReader::read_line(std::string& line) {
    line.clear();
    // Not open, or a refill failed: the file cannot be read.
    last_failed_ = f_ == nullptr;
    failed_within_line_ = false;
    if (!f_) return LineResult::Error;
    bool any = false;
    for (;;) {
        if (pos_ == end_ && !fill()) {
            // The block ran out: an error gives Error, a clean end with nothing read gives Eof,
            // and a last line without a line end is returned as Ok.
            last_failed_ = failed_;
            failed_within_line_ = failed_ && any;
            if (failed_) return LineResult::Error;
            if (!any) return LineResult::Eof;
            break;
        }
        any = true;
        const char* from = buf_.get() + pos_;
        const std::size_t n = end_ - pos_;
        const void* nl = std::memchr(from, '\n', n);
        if (nl) {
            const std::size_t len = static_cast<std::size_t>(static_cast<const char*>(nl) - from);
            line.append(from, len);
            pos_ += len + 1;
            break;
        }
        line.append(from, n);
        pos_ = end_;
    }
    // Only the one CR just before the LF or the file's end is dropped, so "a" followed by two CRs
    // and LF yields "a" and one CR.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++line_no_;
    return LineResult::Ok;
}

std::string TextReader::read_error() const {
    const long next = line_no_ + 1;
    if (failed_within_line_ || line_no_ == 0) return path_ + ": read error at line " + std::to_string(next);
    return path_ + ": read error after line " + std::to_string(line_no_);
}

TextWriter::TextWriter(TextWriter&& o) noexcept
    : out_(std::move(o.out_)), f_(std::exchange(o.f_, nullptr)), path_(std::move(o.path_)), ok_(o.ok_),
      crlf_(o.crlf_) {}

TextWriter& TextWriter::operator=(TextWriter&& o) noexcept {
    if (this != &o) {
        abandon();
        out_ = std::move(o.out_);
        f_ = std::exchange(o.f_, nullptr);
        path_ = std::move(o.path_);
        ok_ = o.ok_;
        crlf_ = o.crlf_;
    }
    return *this;
}

TextWriter::~TextWriter() { abandon(); }

bool TextWriter::open(const std::string& path, Mode mode, const std::optional<EarlierFile>& earlier) {
    abandon();
    path_ = path;
    ok_ = false;
    if (!(mode == Mode::Append ? out_.append(path) : out_.create(path, earlier))) return false;
    // The stream writes through a handle of its own onto the output's
    // temporary; the output itself is completed by close().
    const int fd = ::dup(out_.fd());
    if (fd >= 0) f_ = ::fdopen(fd, "wb");
    // The duplicate is closed here only if fdopen did not take it; once wrapped, fclose closes it,
    // and the OutputFile keeps its own handle.
    if (!f_) {
        if (fd >= 0) ::close(fd);
        out_.abandon();
        return false;
    }
    ok_ = true;
    return true;
}

void TextWriter::abandon() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
    out_.abandon();
}

void TextWriter::write(std::string_view text) {
    // Writing to a writer that is not open counts as a lost write, so close() then returns false.
    if (!f_) { ok_ = false; return; }
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f_) != text.size()) ok_ = false;
}

void TextWriter::write_line(std::string_view text) {
    write(text);
    write(crlf_ ? std::string_view("\r\n") : std::string_view("\n"));
}

void TextWriter::write_bytes(const void* data, std::size_t n) {
    if (!f_) { ok_ = false; return; }
    if (n && std::fwrite(data, 1, n, f_) != n) ok_ = false;
}

bool TextWriter::close() {
    if (!f_) return ok_;
    // The flush comes before the commit, so buffered bytes that fail to reach the file are caught
    // here instead of being lost.
    if (std::fflush(f_) != 0 || std::ferror(f_)) ok_ = false;
    if (std::fclose(f_) != 0) ok_ = false;
    f_ = nullptr;
    if (!ok_) {
        out_.abandon();
        return false;
    }
    // Only a stream written whole reaches commit, which puts the output under its name; a failed
    // commit also becomes the result.
    ok_ = out_.commit();
    return ok_;
}

bool write_text_file(const std::string& path, const std::vector<std::string>& lines,
                     const std::optional<EarlierFile>& earlier) {
    TextWriter out;
    if (!out.open(path, TextWriter::Mode::Truncate, earlier)) return false;
    for (const std::string& l : lines) out.write_line(l);
    return out.close();
}

namespace {

// The slot numbers in use in the run.
struct SlotsInUse {
    // An ordered set: claiming a number twice keeps one entry, and releasing an unclaimed one does
    // nothing.
    std::set<int> numbers;
};

std::set<int>& slots() { return run_part<SlotsInUse>().numbers; }

}  // namespace

void claim_slot(int slot) { slots().insert(slot); }
void release_slot(int slot) { slots().erase(slot); }
bool slot_in_use(int slot) { return slots().count(slot) != 0; }

}  // namespace plat
