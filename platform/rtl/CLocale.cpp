#include "platform/rtl/CLocale.h"

#include <locale.h>

#include <cstring>
#include <iterator>

namespace rtl {

namespace {

// Every category glibc has, each on its own, so that a mixed locale comes
// back as it was.
const int kCategories[] = {
    LC_CTYPE, LC_NUMERIC, LC_TIME, LC_COLLATE, LC_MONETARY, LC_MESSAGES,
#ifdef LC_PAPER
    LC_PAPER, LC_NAME, LC_ADDRESS, LC_TELEPHONE, LC_MEASUREMENT, LC_IDENTIFICATION,
#endif
};

}  // namespace

TKeepCLocale::TKeepCLocale() {
    FNames.reserve(std::size(kCategories));
    for (const int category : kCategories) {
        const char* name = setlocale(category, nullptr);
        FNames.emplace_back(name != nullptr ? name : "C");
    }
}

TKeepCLocale::~TKeepCLocale() {
    for (std::size_t i = 0; i < FNames.size(); ++i) {
        const char* now = setlocale(kCategories[i], nullptr);
        if (now == nullptr || std::strcmp(now, FNames[i].c_str()) != 0) setlocale(kCategories[i], FNames[i].c_str());
    }
}

}  // namespace rtl
