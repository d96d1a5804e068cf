// Text-file output that never loses the file it replaces.
#pragma once

#include <string>

#include "platform/rtl/SysUtils.h"

struct stat;

namespace rtl {

// The input/output error for the operating system's error number of a failed
// step on path: "File not found" (2), "Invalid filename" (3) when the folder
// is missing, "Too many open files" (4), "File access denied" (5), otherwise
// "I/O error %d" with the number itself.
EInOutError InOutError(int err, const std::string& path);

// Writes so that the file being replaced is never lost. Where a new file
// renamed over the target keeps what the target was (its other names, its
// owner and group, its mode, its extended attributes), the text goes into a
// new file beside it, put in its place only at Commit; otherwise into the
// file itself, emptied only at Commit. A pipe or a device is written to.
// Symbolic links are followed, to a file not there yet too, which is created.
class TTextFileWriter {
public:
    // Opens the file to write, or creates the new one; raises EInOutError.
    // Never waits for a pipe's reader.
    explicit TTextFileWriter(const std::string& path);
    ~TTextFileWriter();
    TTextFileWriter(const TTextFileWriter&) = delete;
    TTextFileWriter& operator=(const TTextFileWriter&) = delete;

    // The bytes, then CR LF; buffered.
    void WriteLine(const std::string& bytes);
    // Writes what is buffered, syncs and closes the file, and puts a new
    // file in the target's place; raises EInOutError. A failure before the
    // text reaches the target leaves the target unchanged and no new file.
    void Commit();

private:
    enum TKind { kReplace, kInPlace, kStream };

    bool CreateTemporary(int& err);
    bool StartReplacement(const struct stat& old);
    void OpenInPlace();
    void Flush();
    void Close();
    [[noreturn]] void Fail(int err);
    void Discard() noexcept;

    std::string FTarget;
    std::string FTempPath;
    std::string FBuffer;
    TKind FKind = kReplace;
    unsigned FMode = 0;
    int FFd = -1;
};

}  // namespace rtl
