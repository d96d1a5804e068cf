#include "platform/rtl/Lists.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

namespace rtl {

void ListIndexError(int index) { throw EListError(Format("List index out of bounds (%d)", index)); }

// ---------------------------------------------------------------- TList

int TList::Add(void* item) {
    FItems.push_back(item);
    return Count() - 1;
}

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

int TList::IndexOf(void* item) const noexcept {
    const auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TList::Sort(TListSortCompare compare) {
    // A merge sort stays within the items even if compare is not a proper order.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [compare](void* a, void* b) { return compare(a, b) < 0; });
}

// ---------------------------------------------------------------- TStrings

void TStrings::Changed() {
    if (OnChange) OnChange();
}

const std::string& TStrings::Get(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
    return FLines[static_cast<size_t>(index)];
}

void TStrings::Put(int index, const std::string& s) {
    if (index < 0 || index >= Count()) ListIndexError(index);
    FLines[static_cast<size_t>(index)] = s;
    Changed();
}

int TStrings::Add(const std::string& s) {
    FLines.push_back(s);
    Changed();
    return Count() - 1;
}

void TStrings::Insert(int index, const std::string& s) {
    if (index < 0 || index > Count()) ListIndexError(index);
    FLines.insert(FLines.begin() + index, s);
    Changed();
}

void TStrings::Delete(int index) {
    if (index < 0 || index >= Count()) ListIndexError(index);
    FLines.erase(FLines.begin() + index);
    Changed();
}

void TStrings::Clear() {
    if (FLines.empty()) return;
    FLines.clear();
    Changed();
}

void TStrings::Assign(const std::vector<std::string>& lines) {
    FLines = lines;
    Changed();
}

std::string TStrings::Text() const {
    size_t size = 0;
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
