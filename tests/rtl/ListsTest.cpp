// The pointer list and the string list: bounds, order, change notices.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"

using namespace rtl;

namespace {

// Exercises the pointer list and the string list: order of items, index limits, sorting and change
// notices. P packs a small integer into a pointer and V takes it out again, so items compare by
// value and are never dereferenced. Items copies a list through Count and Get, and ExpectListError
// runs an operation that must throw and checks that the message names the index.
void* P(intptr_t v) { return reinterpret_cast<void*>(v); }
intptr_t V(void* p) { return reinterpret_cast<intptr_t>(p); }

std::vector<intptr_t> Items(const TList& list) {
    std::vector<intptr_t> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(V(list.Get(i)));
    return out;
}

void ExpectListError(const std::function<void()>& op, int index) {
    try {
        op();
        ADD_FAILURE() << "no error for index " << index;
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), Format("List index out of bounds (%d)", index));
    }
}

TEST(TListTest, AddInsertGetPutDelete) {
    TList list;
    EXPECT_EQ(list.Add(P(10)), 0);
    EXPECT_EQ(list.Add(P(30)), 1);
    list.Insert(1, P(20));
    list.Insert(3, P(40));  // at Count: appends
    list.Insert(0, P(0));
    EXPECT_EQ(Items(list), (std::vector<intptr_t>{0, 10, 20, 30, 40}));
    list.Put(2, P(21));
    list.Delete(0);
    EXPECT_EQ(Items(list), (std::vector<intptr_t>{10, 21, 30, 40}));
    EXPECT_EQ(list.IndexOf(P(30)), 2);
    EXPECT_EQ(list.IndexOf(P(99)), -1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(TListTest, IndexOutOfBoundsLeavesTheListUnchanged) {
    TList list;
    list.Add(P(1));
    list.Add(P(2));
    list.Add(P(3));
    const std::vector<intptr_t> before = Items(list);
    for (int index : {-1, 3, 4, INT32_MIN, INT32_MAX}) {
        ExpectListError([&] { list.Get(index); }, index);
        ExpectListError([&] { list.Put(index, P(9)); }, index);
        ExpectListError([&] { list.Delete(index); }, index);
    }
    // Insert accepts one index more than the other calls: 3 equals Count here and would append, so
    // the first bad index is 4.
    for (int index : {-1, 4, INT32_MIN, INT32_MAX})
        ExpectListError([&] { list.Insert(index, P(9)); }, index);
    // The copy taken before the failing calls shows that none of them changed an item or the
    // count.
    EXPECT_EQ(Items(list), before);

    TList empty;
    ExpectListError([&] { empty.Get(0); }, 0);
    ExpectListError([&] { empty.Delete(0); }, 0);
    EXPECT_EQ(empty.Count(), 0);
}

int CompareValues(void* a, void* b) {
    // Compares and does not subtract, because a difference involving INTPTR_MIN or INTPTR_MAX can
    // overflow.
    const intptr_t x = V(a), y = V(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Only two classes, even before odd: most pairs compare equal.
int CompareEvenFirst(void* a, void* b) { return (V(a) % 2 == 0) && (V(b) % 2 != 0) ? -1 : 0; }

TEST(TListTest, Sort) {
    TList list;
    for (intptr_t v : std::vector<intptr_t>{5, -3, 9, 0, 5, INTPTR_MIN, INTPTR_MAX, 1}) list.Add(P(v));
    list.Sort(CompareValues);
    EXPECT_EQ(Items(list), (std::vector<intptr_t>{INTPTR_MIN, -3, 0, 1, 5, 5, 9, INTPTR_MAX}));

    TList empty;
    empty.Sort(CompareValues);
    EXPECT_EQ(empty.Count(), 0);

    TList mixed;
    // Descending from 999 to 0, which gives 500 even and 500 odd values. CompareEvenFirst never
    // returns a positive number, even for an odd item against an even one, so negative results
    // alone must lead to the order. The order within each half is left open.
    for (intptr_t v = 0; v < 1000; ++v) mixed.Add(P(999 - v));
    mixed.Sort(CompareEvenFirst);
    ASSERT_EQ(mixed.Count(), 1000);
    for (int i = 0; i < 500; ++i) EXPECT_EQ(V(mixed.Get(i)) % 2, 0) << i;
    for (int i = 500; i < 1000; ++i) EXPECT_NE(V(mixed.Get(i)) % 2, 0) << i;
}

TEST(TStringsTest, ChangesAndText) {
    TStrings lines;
    int changes = 0;
    lines.OnChange = [&] { ++changes; };
    EXPECT_EQ(lines.Text(), "");
    EXPECT_EQ(lines.Add("Select b.*"), 0);
    EXPECT_EQ(lines.Add(""), 1);
    lines.Insert(2, "order by b.IDOBR ");
    EXPECT_EQ(changes, 3);
    lines.Put(1, "where b.FUZ=f.ID");
    EXPECT_EQ(changes, 4);
    // The last line ends in CR LF too, and the blank at the end of a line is kept.
    EXPECT_EQ(lines.Text(), "Select b.*\r\nwhere b.FUZ=f.ID\r\norder by b.IDOBR \r\n");
    EXPECT_EQ(lines[2], "order by b.IDOBR ");
    EXPECT_EQ(lines.IndexOf("where b.FUZ=f.ID"), 1);
    EXPECT_EQ(lines.IndexOf("WHERE b.FUZ=f.ID"), -1);
    lines.Delete(0);
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(lines.Count(), 2);

    lines.Assign({"a", "", "c"});
    // Replacing the whole content is one change, however many lines it brings.
    EXPECT_EQ(changes, 6);
    EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"a", "", "c"}));
    EXPECT_EQ(lines.Text(), "a\r\n\r\nc\r\n");

    lines.Clear();
    EXPECT_EQ(changes, 7);
    EXPECT_EQ(lines.Count(), 0);
    lines.Clear();  // nothing left to change
    EXPECT_EQ(changes, 7);
}

TEST(TStringsTest, IndexOutOfBounds) {
    TStrings lines;
    lines.Assign({"a", "b"});
    int changes = 0;
    // Attached after Assign, so the counter starts at 0 and shows that a refused call sends no
    // notice.
    lines.OnChange = [&] { ++changes; };
    for (int index : {-1, 2, INT32_MAX}) {
        ExpectListError([&] { lines.Get(index); }, index);
        ExpectListError([&] { lines.Put(index, "x"); }, index);
        ExpectListError([&] { lines.Delete(index); }, index);
    }
    ExpectListError([&] { lines.Insert(3, "x"); }, 3);
    ExpectListError([&] { lines.Insert(-1, "x"); }, -1);
    EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(changes, 0);
    // Index 2 equals Count, which is still valid for Insert and appends.
    lines.Insert(2, "c");
    EXPECT_EQ(lines.Lines(), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
