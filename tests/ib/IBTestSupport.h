// What the database tests share: the fixture register opened once for the
// whole program, a data module of their own for small layouts, scratch
// databases, and a few readers.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Env.h"
#include "platform/classes/Classes.h"
#include "platform/ib/IBCustomDataSet.h"
#include "platform/ib/IBDatabase.h"
#include "platform/ib/IBSQL.h"

namespace ibtest {

using testing_support::RequiredEnv;

// The root the tests' layouts are read into; its handler Note records
// "<event sender>" for the event tests.
class TTestModule : public classes::TDataModule {
    DECLARE_COMPONENT_CLASS()
public:
    explicit TTestModule(classes::TComponent* AOwner) : classes::TDataModule(AOwner) {}
    void Note(classes::TComponent* Sender) {
        Notes.push_back(Sender != nullptr ? Sender->Name() : "nil");
        if (OnNote) OnNote(Sender);
    }

    template <class T>
    T* Get(const std::string& name) const {
        T* c = dynamic_cast<T*>(FindComponent(name));
        if (c == nullptr) throw std::runtime_error("no component " + name + " of the expected class");
        return c;
    }

    std::vector<std::string> Notes;
    // Runs inside Note, when set.
    std::function<void(classes::TComponent*)> OnNote;
};

// A module read from a layout text (UTF-8).
std::unique_ptr<TTestModule> ReadModule(const std::string& layout);

// The module "Fixture", made on first use and freed at the end of the
// program: "DB", an embedded connection as SYSDBA to VEMTRIX_TEST_FDB
// (lc_ctype WIN1250), and "TR", its active read-committed transaction.
// Layouts refer to them as Fixture.DB and Fixture.TR.
TTestModule& Fixture();
ib::TIBDatabase* FixtureDB();
ib::TIBTransaction* FixtureTR();

// A database made by isql-fb from the given SQL in a folder of this program
// that goes when the program ends; the path of the file.
std::string ScratchDatabase(const std::string& name, const std::string& sql, int dialect = 3);

// A closed connection (SYSDBA, WIN1250) with a transaction of its own.
struct TConnection {
    std::unique_ptr<TTestModule> Module;
    ib::TIBDatabase* DB = nullptr;
    ib::TIBTransaction* TR = nullptr;
};
TConnection MakeConnection(const std::string& databaseName);

// The first column of a statement's first row as text, run in the
// transaction's own statement.
std::string QueryText(ib::TIBDatabase* db, ib::TIBTransaction* tr, const std::string& sql);

// Windows-1250 bytes of a UTF-8 literal.
std::string Cp(const std::string& utf8);

}  // namespace ibtest
