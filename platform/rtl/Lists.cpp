/*
 * Two indexed containers: one of bare pointers, which it stores but never deletes, and one of text
 * lines that overwrites its strings before giving them up. Index checks in both end in the same
 * exception. The line list grows or shifts by moving its lines into a fresh vector with room
 * reserved, after which Replace wipes the old strings and swaps the vectors. Methods that alter
 * the lines finish with Changed, so a handler sees the list in its new state.
 */
#include "platform/rtl/Lists.h"

#include <algorithm>

#include "platform/rtl/Secrets.h"
#include "platform/rtl/SysUtils.h"

namespace rtl {

void ListIndexError(int index) { throw EListError(Format("List index out of bounds (%d)", index)); }

// ---------------------------------------------------------------- TList

int TList::Add(void* item) {
    FItems.push_back(item);
    return Count() - 1;
}

// The index may equal Count(), which appends; Get, Put and Delete stop one short of that.
void TList::Insert(int index, void* item) {
    if (index < 0 || index > Count()) ListIndexError(index);
    FItems.insert(FItems.begin() + index, item);
}

void* TList::Get(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
    return FItems[static_cast<size_t>(index)];
}

void TList::Put(int index, void* item) {
    if (index < 0 || index >= Count()) ListIndexError(index);
    FItems[static_cast<size_t>(index)] = item;
}

void TList::Delete(int index) {
    if (index < 0 || index >= Count()) ListIndexError(index);
    FItems.erase(FItems.begin() + index);
}

// Compares the pointers themselves, not what they point to, and finds the first match.
int TList::IndexOf(void* item) const noexcept {
    const auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// compare answers as strcmp does, below zero when its first item goes first. Items that compare
// equal keep their present order.
void TList::Sort(TListSortCompare compare) {
    // A merge sort stays within the items even if compare is not a proper order.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [compare](void* a, void* b) { return compare(a, b) < 0; });
}

// ---------------------------------------------------------------- TStrings

TStrings::~TStrings() { WipeAll(); }

void TStrings::Changed() {
    if (OnChange) OnChange();
}

void TStrings::WipeAll() noexcept {
    for (std::string& line : FLines) SecureWipe(line);
}

// A vector that grows, or shifts its lines, moves them by assignment and may
// free buffers that still hold a line; short lines leave their bytes behind
// where they were. So the lines move here, into a vector of their own.
void TStrings::MakeRoom() {
    // While there is spare capacity push_back reallocates nothing, so the lines can stay. A full
    // vector asks for 4 places at first, then for double.
    if (FLines.size() < FLines.capacity()) return;
    std::vector<std::string> next;
    next.reserve(std::max<size_t>(4, FLines.capacity() * 2));
    for (std::string& line : FLines) next.push_back(std::move(line));
    Replace(next);
}

void TStrings::Replace(std::vector<std::string>& next) noexcept {
    // The wipe comes before the swap, while FLines still holds the moved-from strings. The
    // caller's vector then carries them off blank.
    WipeAll();
    FLines.swap(next);
}

const std::string& TStrings::Get(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
    return FLines[static_cast<size_t>(index)];
}

void TStrings::Put(int index, const std::string& s) {
    if (index < 0 || index >= Count()) ListIndexError(index);
    std::string& line = FLines[static_cast<size_t>(index)];
    // Wiped first because assigning a longer text may free the old buffer, and a shorter one would
    // leave the old tail in it.
    SecureWipe(line);
    line = s;
    Changed();
}

int TStrings::Add(const std::string& s) {
    MakeRoom();
    FLines.push_back(s);
    Changed();
    return Count() - 1;
}

int TStrings::Add(std::string&& s) {
    MakeRoom();
    FLines.push_back(std::move(s));
    SecureWipe(s);
    Changed();
    return Count() - 1;
}

void TStrings::Insert(int index, const std::string& s) {
    if (index < 0 || index > Count()) ListIndexError(index);
    std::vector<std::string> next;
    // Room for one more line is reserved up front, or push_back could reallocate next and free
    // strings unwiped: 4 lines in a capacity of 4 ask for 8, 3 lines in 4 keep 4.
    next.reserve(std::max<size_t>(4, FLines.size() < FLines.capacity() ? FLines.capacity() : FLines.capacity() * 2));
    for (int i = 0; i < Count(); ++i) {
        if (i == index) next.push_back(s);
        next.push_back(std::move(FLines[static_cast<size_t>(i)]));
    }
    // The loop never meets index == Count(), so an append is done here.
    if (index == Count()) next.push_back(s);
    Replace(next);
    Changed();
}

void TStrings::Delete(int index) {
    if (index < 0 || index >= Count()) ListIndexError(index);
    std::vector<std::string> next;
    next.reserve(FLines.capacity());
    for (int i = 0; i < Count(); ++i)
        if (i != index) next.push_back(std::move(FLines[static_cast<size_t>(i)]));
    Replace(next);
    Changed();
}

void TStrings::Clear() {
    // Nothing changes in an empty list, so OnChange stays silent.
    if (FLines.empty()) return;
    WipeAll();
    FLines.clear();
    Changed();
}

void TStrings::Assign(const std::vector<std::string>& lines) {
    std::vector<std::string> next(lines);
    Replace(next);
    Changed();
}

std::string TStrings::Text() const {
    size_t size = 0;
    // The exact size, CR LF included, is reserved so that text does not regrow and leave partial
    // copies in freed memory.
    for (const std::string& line : FLines) size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : FLines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

int TStrings::IndexOf(const std::string& s) const noexcept {
    const auto it = std::find(FLines.begin(), FLines.end(), s);
    return it == FLines.end() ? -1 : static_cast<int>(it - FLines.begin());
}

}  // namespace rtl
