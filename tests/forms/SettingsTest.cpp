// The tests keep Qt's settings (the file dialog's last folder and history among
// them), caches and runtime files out of the user's home.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QString>

#include <cstdlib>
#include <string>

TEST(TestRun, SettingsCachesAndRuntimeFilesLiveInAFolderOfTheRun) {
    const char* run = std::getenv("VEMTRIX_TEST_HOME");
    ASSERT_NE(run, nullptr);
    const QString runHome = QString::fromLocal8Bit(run) + "/";
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const QString userHome = QString::fromLocal8Bit(user->pw_dir) + "/";
    ASSERT_FALSE(runHome.startsWith(userHome)) << run;
    for (auto location : {QStandardPaths::HomeLocation, QStandardPaths::GenericConfigLocation,
                          QStandardPaths::GenericCacheLocation, QStandardPaths::GenericDataLocation,
                          QStandardPaths::RuntimeLocation}) {
        const QString path = QStandardPaths::writableLocation(location) + "/";
        EXPECT_TRUE(path.startsWith(runHome)) << path.toStdString();
    }
    const char* lock = std::getenv("FIREBIRD_LOCK");
    ASSERT_NE(lock, nullptr);
    EXPECT_NE(std::string(lock).rfind("/tmp/firebird", 0), 0u) << lock;
}
