/*
 * Reads settings from the environment; both readers go through one helper that takes an empty
 * variable as unset, and they differ only in how they report it.
 */
#include "common/Env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace testing_support {

namespace {

const char kHowToRun[] = " is not set: run the tests through scripts/test";

const char* Value(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : nullptr;
}

}  // namespace

std::string Env(const char* name) {
    const char* v = Value(name);
    if (v == nullptr) {
        ADD_FAILURE() << name << kHowToRun;
        // The failure does not end the test, so the caller goes on with this empty text.
        return "";
    }
    return v;
}

std::string RequiredEnv(const char* name) {
    const char* v = Value(name);
    if (v == nullptr) throw std::runtime_error(name + std::string(kHowToRun));
    return v;
}

}  // namespace testing_support
