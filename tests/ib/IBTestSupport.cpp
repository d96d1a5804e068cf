/*
 * Builds the modules, connections and databases that the database tests run on. Layout texts are
 * read into a TTestModule, and the shared fixture as well as the separate connections are taken
 * from such modules by component name. The fixture and the scratch folder are made on first use,
 * kept in two globals and released by a Google Test environment after the last test. Scratch
 * databases are written by an isql-fb process into that folder and opened later through
 * MakeConnection, which hands back a closed connection so that a test can still change it.
 */
#include "IBTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

#include "platform/rtl/CodePage.h"

namespace ibtest {

// Registers the handler under its name, which lets a layout line such as "BeforeConnect = Note"
// find it.
DEFINE_COMPONENT_CLASS(TTestModule, classes::TDataModule, b) {
    b.Method("Note", &TTestModule::Note);
}

namespace {

std::unique_ptr<TTestModule> g_Fixture;
// Empty until the first scratch database is asked for, and then there is nothing to remove at the
// end.
std::string g_ScratchFolder;

// Frees what the tests share before the client library shuts down.
class TSharedEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        g_Fixture.reset();
        if (!g_ScratchFolder.empty()) {
            // With an error code argument remove_all reports a failure there instead of throwing,
            // so a leftover file can't break the shutdown.
            std::error_code ignored;
            std::filesystem::remove_all(g_ScratchFolder, ignored);
        }
    }
};

// Registered while globals are initialised, before the tests run. Google Test owns the object and
// deletes it.
[[maybe_unused]] ::testing::Environment* const g_Environment =
    ::testing::AddGlobalTestEnvironment(new TSharedEnvironment);

const std::string& ScratchFolder() {
    if (g_ScratchFolder.empty()) {
        const char* base = std::getenv("VEMTRIX_TEST_DIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/ib-test.XXXXXX";
        // mkdtemp replaces the six X's in place, so it needs a writable string, which afterwards
        // holds the real path. The global is set after success, so a failed attempt leaves it
        // empty.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("can't make a folder for scratch databases");
        g_ScratchFolder = pattern;
    }
    return g_ScratchFolder;
}

}  // namespace

std::unique_ptr<TTestModule> ReadModule(const std::string& layout) {
    auto module = std::make_unique<TTestModule>(nullptr);
    classes::ReadComponentText(module.get(), "test layout", layout);
    return module;
}

TTestModule& Fixture() {
    if (!g_Fixture) {
        const std::string path = RequiredEnv("VEMTRIX_TEST_FDB");
        auto module = ReadModule(R"(object Fixture: TTestModule
  object DB: TIBDatabase
    LoginPrompt = False
    Params.Strings = (
      'user_name=SYSDBA'
      'lc_ctype=WIN1250')
  end
  object TR: TIBTransaction
    DefaultDatabase = DB
    Params.Strings = (
      'read_committed'
      'rec_version'
      'nowait')
  end
end
)");
        auto* db = module->Get<ib::TIBDatabase>("DB");
        db->SetDatabaseName(path);
        db->SetConnected(true);
        module->Get<ib::TIBTransaction>("TR")->StartTransaction();
        // Stored last: if connecting or starting the transaction throws, the global stays empty
        // and the next call tries again.
        g_Fixture = std::move(module);
    }
    return *g_Fixture;
}

ib::TIBDatabase* FixtureDB() { return Fixture().Get<ib::TIBDatabase>("DB"); }
ib::TIBTransaction* FixtureTR() { return Fixture().Get<ib::TIBTransaction>("TR"); }

std::string ScratchDatabase(const std::string& name, const std::string& sql, int dialect) {
    const std::string path = ScratchFolder() + "/" + name + ".fdb";
    // CREATE DATABASE refuses an existing file; removing a missing one does nothing.
    std::filesystem::remove(path);
    FILE* isql = popen("isql-fb -q -bail -user SYSDBA -ch UTF8 >/dev/null", "w");
    if (isql == nullptr) throw std::runtime_error("can't run isql-fb");
    // The dialect has to be set before CREATE DATABASE to apply to the new file. The caller's
    // statements need their own terminators.
    std::fprintf(isql, "SET SQL DIALECT %d;\nCREATE DATABASE '%s' DEFAULT CHARACTER SET WIN1250;\n%s\nCOMMIT;\n",
                 dialect, path.c_str(), sql.c_str());
    // pclose waits for isql-fb to finish, so the file is complete on return. With -bail a failing
    // statement ends the run with a nonzero exit code.
    const int status = pclose(isql);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("isql-fb could not create " + path);
    return path;
}

TConnection MakeConnection(const std::string& databaseName) {
    TConnection c;
    c.Module = ReadModule(R"(object Connection: TTestModule
  object DB: TIBDatabase
    Params.Strings = (
      'user_name=SYSDBA'
      'lc_ctype=WIN1250')
  end
  object TR: TIBTransaction
    DefaultDatabase = DB
    Params.Strings = (
      'read_committed'
      'rec_version'
      'nowait')
  end
end
)");
    // Both pointers belong to the module and are valid as long as it lives.
    c.DB = c.Module->Get<ib::TIBDatabase>("DB");
    c.TR = c.Module->Get<ib::TIBTransaction>("TR");
    c.DB->SetDatabaseName(databaseName);
    return c;
}

std::string QueryText(ib::TIBDatabase* db, ib::TIBTransaction* tr, const std::string& sql) {
    ib::TIBSQL q(nullptr);
    q.SetDatabase(db);
    q.SetTransaction(tr);
    q.SQL().Add(sql);
    q.ExecQuery();
    // A missing row raises an error, since returning "" would look like a NULL value.
    if (q.Eof()) throw std::runtime_error("no row from " + sql);
    return q.Fields(0).AsString();
}

std::string Cp(const std::string& utf8) { return rtl::Utf8ToCp1250(utf8); }

}  // namespace ibtest
