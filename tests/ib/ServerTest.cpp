// What only the server checks: passwords and the role's grants.
#include <gtest/gtest.h>

#include <string>

#include "IBTestSupport.h"

using namespace ibtest;

namespace {

// A server connection as the report makes it: user, password, WIN1250, ZAPIS.
TConnection ServerConnection(const std::string& user, const std::string& password) {
    // RequiredEnv supplies the address of the server database, so these tests depend on a
    // configured server.
    TConnection c = MakeConnection(RequiredEnv("VEMTRIX_TEST_SERVER_DB"));
    // Clearing first leaves the list with just the four lines added below, whatever MakeConnection
    // put there.
    c.DB->Params().Clear();
    c.DB->Params().Add("user_name=" + user);
    c.DB->Params().Add("password=" + password);
    c.DB->Params().Add("lc_ctype=WIN1250");
    c.DB->Params().Add("sql_role_name=ZAPIS");
    return c;
}

TEST(ServerConnection, AWrongPasswordIsRefusedWithTheServersMessageAndWithoutThePassword) {
    // The wrong password has a marker in front of the real one, so the checks below can look for
    // either half in the message.
    const std::string wrong = "Zle=haslo " + RequiredEnv("VEMTRIX_TEST_PASSWORD");
    TConnection c = ServerConnection(RequiredEnv("VEMTRIX_TEST_USER"), wrong);
    try {
        c.DB->SetConnected(true);
        FAIL() << "connected with a wrong password";
    } catch (const ib::EIBError& e) {
        EXPECT_NE(e.Message().find("Your user name and password are not defined"), std::string::npos)
            << e.Message();
        EXPECT_EQ(e.Message().find("Zle=haslo"), std::string::npos) << e.Message();
        EXPECT_EQ(e.Message().find(RequiredEnv("VEMTRIX_TEST_PASSWORD")), std::string::npos) << e.Message();
    }
    // A refused attach must leave the component closed, not half open.
    EXPECT_FALSE(c.DB->Connected());
}

TEST(ServerConnection, APasswordWithEqualsAndBlanksIsSentWholeAndTheRoleGrantsReading) {
    const std::string password = RequiredEnv("VEMTRIX_TEST_PASSWORD");
    // Without both characters the test would pass even if the parameter line were cut at a second
    // equals sign or at a blank.
    ASSERT_NE(password.find('='), std::string::npos);
    ASSERT_NE(password.find(' '), std::string::npos);
    TConnection c = ServerConnection(RequiredEnv("VEMTRIX_TEST_USER"), password);
    c.DB->SetConnected(true);
    c.TR->StartTransaction();
    // The server itself names the user and the role in force; a role it had not accepted would
    // read NONE here, as in the next test.
    EXPECT_EQ(QueryText(c.DB, c.TR, "select trim(current_user) || '/' || trim(current_role) from rdb$database"),
              RequiredEnv("VEMTRIX_TEST_USER") + "/ZAPIS");
    // A count above zero needs both the right to read and a table with rows.
    EXPECT_GT(std::stoi(QueryText(c.DB, c.TR, "select count(*) from BUDYNKI")), 0);
}

TEST(ServerConnection, AUserWithoutTheRoleAttachesButMayNotRead) {
    // ServerConnection asks for ZAPIS here too; the server still attaches the user and simply
    // leaves the role out.
    TConnection c = ServerConnection(RequiredEnv("VEMTRIX_TEST_NOROLE_USER"),
                                     RequiredEnv("VEMTRIX_TEST_NOROLE_PASSWORD"));
    c.DB->SetConnected(true);
    c.TR->StartTransaction();
    EXPECT_EQ(QueryText(c.DB, c.TR, "select trim(current_role) from rdb$database"), "NONE");
    try {
        // The count is not used: the refusal has to come as an exception out of QueryText.
        QueryText(c.DB, c.TR, "select count(*) from BUDYNKI");
        FAIL() << "read without the role";
    } catch (const ib::EIBError& e) {
        EXPECT_NE(e.Message().find("no permission for SELECT access to TABLE BUDYNKI"), std::string::npos)
            << e.Message();
    }
}

}  // namespace
