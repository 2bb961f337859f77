// Buffered text files.
//
// TextReader reads whole lines, accepting LF and CR LF and a last line
// without a line end; end of file and read errors are results of their own.
// TextWriter makes an output (through OutputFile: never an input of the run,
// complete or not at all) of lines ending in LF (or CR LF when asked) and
// reports any failed write, including one found only when the file is
// flushed and closed.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/output.hpp"

namespace plat {

enum class LineResult { Ok, Eof, Error };

class TextReader {
public:
    TextReader() = default;
    explicit TextReader(const std::string& path) { open(path); }
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
    TextReader(TextReader&& o) noexcept;
    TextReader& operator=(TextReader&& o) noexcept;
    ~TextReader();

    bool open(const std::string& path);
    bool is_open() const { return f_ != nullptr; }
    void close();
    // Start again from the first line.
    bool rewind();
    // Next line without its line end (a trailing CR is removed).
    LineResult read_line(std::string& line);
    // Whether the last read_line ended on a read error (its result Error),
    // so that a reader can tell a file that cannot be read from one whose
    // text it refuses.
    bool read_failed() const { return last_failed_; }
    // The diagnostic of that failed read, naming the file and where it came:
    // "<name>: read error at line N" when part of line N had come (or line 1
    // was to come), "<name>: read error after line N" when it came where
    // line N + 1 would begin, which may be the file's end.
    std::string read_error() const;
    // Number of lines read so far (the line just read is this number).
    long line_number() const { return line_no_; }
    const std::string& path() const { return path_; }

private:
    // Refill buf_ from the file; false at its end or on a read error.
    bool fill();

    std::FILE* f_ = nullptr;
    std::string path_;
    long line_no_ = 0;
    // Bytes read ahead: lines are cut from buf_[pos_, end_) with memchr.
    std::unique_ptr<char[]> buf_;
    std::size_t pos_ = 0, end_ = 0;
    bool failed_ = false;  // a read error came with the last bytes read
    bool last_failed_ = false;  // the last read_line gave Error
    bool failed_within_line_ = false;  // ... with bytes of its line read
};

class TextWriter {
public:
    // Truncate: the output replaces any file of its name when closed.
    // Append: it keeps what the file holds and adds to it.
    enum class Mode { Truncate, Append };
    TextWriter() = default;
    explicit TextWriter(const std::string& path, Mode mode = Mode::Truncate) { static_cast<void>(open(path, mode)); }  // is_open() tells
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;
    TextWriter(TextWriter&& o) noexcept;
    TextWriter& operator=(TextWriter&& o) noexcept;
    // A writer destroyed without close() is abandoned: nothing of it stays.
    ~TextWriter();

    // False when the name is an input of the run or the output cannot be
    // started; status() says which. A new file given what the file the run
    // deleted at its name was takes its owner, group and permissions.
    [[nodiscard]] bool open(const std::string& path, Mode mode = Mode::Truncate, const std::optional<EarlierFile>& earlier = {});
    OutputFile::Status status() const { return out_.status(); }
    bool is_open() const { return f_ != nullptr; }
    // Lines end in CR LF instead of LF from now on.
    void use_crlf(bool on) { crlf_ = on; }
    // Text as it stands, no line end.
    void write(std::string_view text);
    // Text followed by the line end.
    void write_line(std::string_view text);
    // Raw bytes (binary sequential files).
    void write_bytes(const void* data, std::size_t n);
    // False once any write has failed.
    bool ok() const { return ok_; }
    // Flush, close and put the file in place under its name; false (and
    // nothing of it left) if anything written was lost.
    [[nodiscard]] bool close();
    // Give the output up: nothing of it stays.
    void abandon();
    const std::string& path() const { return path_; }

private:
    OutputFile out_;
    std::FILE* f_ = nullptr;
    std::string path_;
    bool ok_ = true;
    bool crlf_ = false;
};

// Make an output holding the lines, each ending in LF. False when it cannot
// be made or written whole (nothing of it is left then).
bool write_text_file(const std::string& path, const std::vector<std::string>& lines,
                     const std::optional<EarlierFile>& earlier = {});

// Numbered buffered-file slots: a table of which slot numbers are in use in
// the run (kept in its scope, plat::RunScope), so that a routine can ask for
// the first free one.
void claim_slot(int slot);
void release_slot(int slot);
bool slot_in_use(int slot);

}  // namespace plat
