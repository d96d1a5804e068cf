// The report texts the tests expect, kept under tests/engine/expected.
#pragma once

#include <QStringList>

namespace testing_support {

// The lines of the expected text of that name (UTF-8), without the empty
// one after the last line break; a test failure when it can't be read.
QStringList ExpectedLines(const char* name);

}  // namespace testing_support
