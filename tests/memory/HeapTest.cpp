// Runs in one process leave the heap as they found it: nothing of a run
// stays behind, and what the library builds once is built only once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "memory/FreeWatch.h"
#include "memory/Runs.h"

using namespace memtest;

namespace {

TEST(HeapTest, CountsWhatTheProgramHolds) {
    // Kept where the compiler must assume it is used.
    static char* volatile block = nullptr;
    const std::size_t before = HeapInUse();
    block = static_cast<char*>(std::malloc(256 * 1024));
    std::memset(block, 1, 256 * 1024);
    const std::size_t holding = HeapInUse();
    std::free(block);
    EXPECT_GE(holding, before + 256 * 1024);
    EXPECT_LT(HeapInUse(), holding - 200 * 1024);
}

TEST(HeapTest, FiftyRunsLeaveTheHeapFlat) {
    const std::string database = Env("VEMTRIX_TEST_FDB");
    const std::string user = Env("VEMTRIX_TEST_USER");
    auto run = [&] {
        TRun r;
        EXPECT_EQ(RunReport(r, database, user, "unused"), "");
        EXPECT_TRUE(r.WindowShown);
        return r.WindowShown;
    };
    // The first runs fill what the toolkit and the client keep for good
    // (fonts, styles, character sets).
    for (int i = 0; i < 5; ++i)
        if (!run()) return;
    const std::size_t before = HeapInUse();
    for (int i = 0; i < 50; ++i)
        if (!run()) return;
    const std::size_t after = HeapInUse();
    EXPECT_LT(static_cast<long long>(after) - static_cast<long long>(before), 4 * 1024)
        << "from " << before << " to " << after << " bytes";
}

}  // namespace
