// The scope guard: cleanup that must run however a block is left.
#pragma once

#include <utility>

namespace rtl {

// Runs its action when the scope ends, on every path, an exception's too.
template <class F>
class TFinally {
public:
    explicit TFinally(F action) : FAction(std::move(action)) {}
    ~TFinally() { FAction(); }
    TFinally(const TFinally&) = delete;
    TFinally& operator=(const TFinally&) = delete;

private:
    F FAction;
};

}  // namespace rtl
