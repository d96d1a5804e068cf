// The run's settings, as scripts/test exports them.
#pragma once

#include <string>

namespace testing_support {

// The variable's value; a test failure, and "", when it is not set.
std::string Env(const char* name);

// The variable's value; throws when it is not set, so that the test that
// needs it stops there.
std::string RequiredEnv(const char* name);

}  // namespace testing_support
