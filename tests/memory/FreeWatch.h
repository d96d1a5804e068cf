// Watches every block this process frees, whoever frees it, for given bytes;
// and how many bytes the heap holds.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace memtest {

// While it exists, every freed block (free, operator delete, a realloc that
// moves) is searched for each of the texts; Hits says how many held one.
// One at a time. Every block the program frees, watched or not, is cleared,
// so a block given out again holds nothing of earlier texts.
class TFreeWatch {
public:
    explicit TFreeWatch(std::vector<std::string> texts);
    ~TFreeWatch();
    TFreeWatch(const TFreeWatch&) = delete;
    TFreeWatch& operator=(const TFreeWatch&) = delete;

    int Hits() const noexcept;
    // The sizes of the blocks that held one, for the failure message.
    std::string HitSizes() const;

private:
    std::vector<std::string> FTexts;
};

// Bytes of the blocks the program holds now, counted exactly, apart from the
// blocks the allocator keeps at hand for reuse.
std::size_t HeapInUse();

}  // namespace memtest
