// Text-file output that never loses the file it replaces.
#pragma once

#include <string>

#include "platform/rtl/SysUtils.h"

namespace rtl {

// The input/output error for the operating system's error number of a failed
// step on path: "File not found" (2), "Invalid filename" (3) when the folder
// is missing, "Too many open files" (4), "File access denied" (5), otherwise
// "I/O error %d" with the number itself.
EInOutError InOutError(int err, const std::string& path);

// Writes into a new file beside the target and puts it in the target's place
// only at Commit, so that a failed or abandoned save leaves the old file as it was.
class TTextFileWriter {
public:
    // Creates the temporary file; raises EInOutError.
    explicit TTextFileWriter(const std::string& path);
    ~TTextFileWriter();
    TTextFileWriter(const TTextFileWriter&) = delete;
    TTextFileWriter& operator=(const TTextFileWriter&) = delete;

    // The bytes, then CR LF; buffered.
    void WriteLine(const std::string& bytes);
    // Flushes, syncs and closes the file, gives it the replaced file's mode
    // and renames it over the target; raises EInOutError, after which the
    // target is unchanged and the temporary file gone.
    void Commit();

private:
    void Flush();
    [[noreturn]] void Fail(int err);
    void Discard() noexcept;

    std::string FTarget;
    std::string FTempPath;
    std::string FBuffer;
    unsigned FMode = 0;
    int FFd = -1;
};

}  // namespace rtl
