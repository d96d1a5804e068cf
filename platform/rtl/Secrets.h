// Memory that held a secret (a password) is overwritten before it is freed.
// Header only: the host program wipes its copies with the same helper.
#pragma once

#include <string.h>

#include <cstddef>
#include <string>

namespace rtl {

// Overwrites n bytes; the compiler may not leave it out as a dead store.
inline void SecureWipe(void* p, std::size_t n) noexcept {
    if (p != nullptr && n > 0) explicit_bzero(p, n);
}

// Overwrites the whole buffer of s, its spare room included, and empties it;
// the buffer stays s's, so nothing is freed unwiped on the way.
inline void SecureWipe(std::string& s) noexcept {
    s.resize(s.capacity());
    SecureWipe(s.data(), s.size());
    s.clear();
}

// Wipes a string that holds a secret when the scope ends, on every path.
class TWipeGuard {
public:
    explicit TWipeGuard(std::string& s) noexcept : FText(s) {}
    ~TWipeGuard() { SecureWipe(FText); }
    TWipeGuard(const TWipeGuard&) = delete;
    TWipeGuard& operator=(const TWipeGuard&) = delete;

private:
    std::string& FText;
};

// A copy of a secret of its own, wiped when it goes.
class TSecretText {
public:
    explicit TSecretText(const char* text) : FText(text != nullptr ? text : "") {}
    ~TSecretText() { SecureWipe(FText); }
    TSecretText(const TSecretText&) = delete;
    TSecretText& operator=(const TSecretText&) = delete;

    const std::string& Text() const noexcept { return FText; }

private:
    std::string FText;
};

}  // namespace rtl
