// The message of the error an action raises.
#pragma once

#include <string>

#include "platform/rtl/SysUtils.h"

namespace testing_support {

// The message of the E the action raised, "(no error)" when it raised none;
// an error of another class goes on.
template <class E = rtl::Exception, class F>
std::string ErrorOf(F&& action) {
    try {
        action();
    } catch (const E& e) {
        return e.Message();
    }
    return "(no error)";
}

}  // namespace testing_support
