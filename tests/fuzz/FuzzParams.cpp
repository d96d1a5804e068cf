// The named-parameter scanner never crashes and agrees, on any text, with a
// plain reading of its rule: each ":name" (letters, digits, "_", "$") outside
// quotes and comments becomes "?" and its name, upper-cased, is recorded;
// '...', "...", -- to the line's end and /* */ are copied as they are, and
// one left open runs to the end of the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ib/IBStatement.h"

namespace {

bool IsName(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// One character at a time, as one would read the text by hand.
std::string Reference(const std::string& sql, std::vector<std::string>& names) {
    enum { Plain, Quoted, LineComment, BlockComment } state = Plain;
    char quote = 0;
    std::string out;
    const std::size_t n = sql.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = sql[i];
        const char next = i + 1 < n ? sql[i + 1] : '\0';
        switch (state) {
        case Plain:
            if (c == '\'' || c == '"') {
                state = Quoted;
                quote = c;
            } else if ((c == '-' && next == '-') || (c == '/' && next == '*')) {
                state = c == '-' ? LineComment : BlockComment;
                out += c;
                out += next;
                ++i;
                continue;
            } else if (c == ':' && i + 1 < n && IsName(next)) {
                std::string name;
                while (i + 1 < n && IsName(sql[i + 1])) {
                    char d = sql[++i];
                    if (d >= 'a' && d <= 'z') d = static_cast<char>(d - 'a' + 'A');
                    name += d;
                }
                names.push_back(name);
                out += '?';
                continue;
            }
            break;
        case Quoted:
            if (c == quote) state = Plain;
            break;
        case LineComment:
            if (c == '\n') {
                state = Plain;
                --i;  // the line break is read as plain text again
                continue;
            }
            break;
        case BlockComment:
            if (c == '*' && next == '/') {
                out += "*/";
                ++i;
                state = Plain;
                continue;
            }
            break;
        }
        out += c;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string sql(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> names;
    const std::string out = ib::ScanParams(sql, names);

    std::vector<std::string> expectedNames;
    if (out != Reference(sql, expectedNames) || names != expectedNames) __builtin_trap();

    // What it gives back holds no parameter any more.
    std::vector<std::string> again;
    if (ib::ScanParams(out, again) != out || !again.empty()) __builtin_trap();
    return 0;
}
