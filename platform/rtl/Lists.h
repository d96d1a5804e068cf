// The pointer list and the string list.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rtl {

using TListSortCompare = int (*)(void* item1, void* item2);

// Raises EListError "List index out of bounds (%d)", the error of every
// indexed list of the platform.
[[noreturn]] void ListIndexError(int index);

// Index errors raise EListError "List index out of bounds (%d)".
class TList {
public:
    TList() = default;
    virtual ~TList() = default;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    int Add(void* item);
    void Insert(int index, void* item);
    void* Get(int index) const;
    void Put(int index, void* item);
    void Delete(int index);
    int IndexOf(void* item) const noexcept;
    void Sort(TListSortCompare compare);
    void Clear() noexcept { FItems.clear(); }

private:
    std::vector<void*> FItems;
};

// Lines of text; SQL statements and connection parameters. A connection's
// parameters carry its password: every line the list lets go, and whatever a
// line leaves behind when it moves, is wiped before its memory is freed.
class TStrings {
public:
    TStrings() = default;
    ~TStrings();
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    int Count() const noexcept { return static_cast<int>(FLines.size()); }
    const std::string& operator[](int index) const { return Get(index); }
    const std::string& Get(int index) const;
    void Put(int index, const std::string& s);
    int Add(const std::string& s);
    // Takes the text over; what stays behind in s is wiped.
    int Add(std::string&& s);
    void Insert(int index, const std::string& s);
    void Delete(int index);
    void Clear();
    void Assign(const std::vector<std::string>& lines);
    const std::vector<std::string>& Lines() const noexcept { return FLines; }
    // Every line followed by CR LF.
    std::string Text() const;
    int IndexOf(const std::string& s) const noexcept;

    // Called after every change.
    std::function<void()> OnChange;

private:
    void Changed();
    void WipeAll() noexcept;
    // Room for one more line at the end.
    void MakeRoom();
    // The lines become those of next, which gets the old ones, wiped.
    void Replace(std::vector<std::string>& next) noexcept;
    std::vector<std::string> FLines;
};

using TStringList = TStrings;

}  // namespace rtl
