/*
 * Reads an expected report from the source tree fixed at compile time and splits it at line
 * breaks; "a\nb\n" gives two lines.
 */
#include "common/Expected.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

namespace testing_support {

QStringList ExpectedLines(const char* name) {
    QFile f(QString(VEMTRIX_SOURCE_DIR "/tests/engine/expected/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

}  // namespace testing_support
