// The process's C locale belongs to the host: a scope that may change it
// (Qt's application object sets it from the environment) keeps it.
#pragma once

#include <string>
#include <vector>

namespace rtl {

// Notes every category of the C locale and puts back, when the scope
// ends, each one that was changed meanwhile.
class TKeepCLocale {
public:
    TKeepCLocale();
    ~TKeepCLocale();
    TKeepCLocale(const TKeepCLocale&) = delete;
    TKeepCLocale& operator=(const TKeepCLocale&) = delete;

private:
    std::vector<std::string> FNames;
};

}  // namespace rtl
