// Access and ODBC sources through unixODBC, tested on SQLite files with the SQLite ODBC
// driver. An Access file cannot be made here: that path runs only when a fixture is present.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <fstream>

#include "common/recording_prompt.h"
#include "kestrel/datasources/field_lists.h"
#include "kestrel/datasources/odbc_catalogue.h"
#include "support/scoped_environment.h"
#include "support/test_support.h"

namespace ostrel::kestrel {
namespace {

odbc_source source_of(odbc_source::form how, std::string text) {
  odbc_source source;
  source.how = how;
  source.text = std::move(text);
  return source;
}

// Returns true when some driver the driver manager lists has exactly the name wanted; the
// comparison is case-sensitive.
bool driver_registered(const std::string& wanted) {
  SQLHENV env = SQL_NULL_HENV;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLCHAR name[256], attributes[1024];
  SQLSMALLINT name_length = 0, attributes_length = 0;
  bool found = false;
  // Enumeration starts with SQL_FETCH_FIRST and continues with SQL_FETCH_NEXT until SQLDrivers no
  // longer succeeds; it keeps going after a match, so the whole list is walked.
  for (SQLUSMALLINT direction = SQL_FETCH_FIRST;
       SQL_SUCCEEDED(SQLDrivers(env, direction, name, sizeof name, &name_length, attributes,
                                sizeof attributes, &attributes_length));
       direction = SQL_FETCH_NEXT)
    found = found || wanted == reinterpret_cast<const char*>(name);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return found;
}

// Registers the SQLite driver in a private driver list when the system has none, for as
// long as `environment` lives.
void register_sqlite_driver(const std::filesystem::path& folder,
                            test::ScopedEnvironment& environment) {
  // A system-registered SQLite3 driver is used as is; only otherwise is a private odbcinst.ini
  // written and ODBCSYSINI pointed at its folder, so unixODBC reads its driver list from there.
  if (driver_registered("SQLite3")) return;
  std::ofstream(folder / "odbcinst.ini") << "[SQLite3]\nDriver=libsqlite3odbc.so\n";
  environment.set("ODBCSYSINI", folder.string());
}

// Runs fixed statements on a new SQLite file (test set-up only).
void make_database(const std::filesystem::path& path, const std::vector<std::string>& statements) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string text = "DRIVER=SQLite3;Database=" + path.string() + ";";
  // On failure ASSERT returns from this void function, so no statement runs.
  ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                             SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
  for (auto statement : statements) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    // EXPECT rather than ASSERT, so a failing statement is reported with its text and the
    // remaining statements still run.
    EXPECT_TRUE(
        SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(statement.data()), SQL_NTS)))
        << statement;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}

// The table name as SQLite stores it; set-up creates it as a quoted identifier with the inner
// quote doubled.
const char* const kHostileName = "t\"; DROP TABLE x;--";

// Members are built in order: the environment first, then the scratch folder, the database path
// inside it, and the prompt that records messages.
struct SqliteSource : ::testing::Test {
  test::ScopedEnvironment environment;
  test::ScratchFolder folder;
  std::filesystem::path file = folder / "survey.db";
  RecordingPrompt prompt;

  void SetUp() override {
    register_sqlite_driver(folder.path(), environment);
    // a_b and axb differ only where a LIKE wildcard would match, x holds one row so a later check
    // can tell whether it was dropped, and north_only is a view.
    make_database(
        file, {"CREATE TABLE a_b (east REAL, north REAL, tmi REAL)", "CREATE TABLE axb (line TEXT)",
               "CREATE TABLE x (k INTEGER)", "INSERT INTO x VALUES (1)",
               "CREATE TABLE \"t\"\"; DROP TABLE x;--\" (z1 INTEGER, z2 TEXT)",
               "CREATE VIEW north_only AS SELECT north FROM a_b"});
  }
  std::unique_ptr<OdbcConnection> open() {
    try {
      // A failure to open becomes a test failure and a null result, so callers ASSERT on the
      // returned pointer.
      return OdbcConnection::open(source_of(odbc_source::form::connection_string,
                                            "DRIVER=SQLite3;Database=" + file.string() + ";"));
    } catch (const odbc_failure& failure) {
      ADD_FAILURE() << failure.what();
      return nullptr;
    }
  }
  std::vector<std::string> field_names(OdbcConnection& connection, const std::string& table) {
    data_source_def source;
    source.name = table;
    source.kind = source_kind::odbc;
    EXPECT_EQ(get_field_list(source, connection, prompt), 0);
    std::vector<std::string> names;
    // Fields are read from index 1 through field_count; get_field_list is expected to return 0.
    for (int32_t i = 1; i <= source.field_count; ++i) names.push_back(source.fields[i].name);
    return names;
  }
};

TEST_F(SqliteSource, ListsExactlyTheColumnsOfTheTableAsked) {
  const auto connection = open();
  ASSERT_TRUE(connection);
  EXPECT_EQ(field_names(*connection, "a_b"), (std::vector<std::string>{"east", "north", "tmi"}));
  EXPECT_EQ(field_names(*connection, "axb"), (std::vector<std::string>{"line"}));
  // Table names are matched exactly: "a%" is not expanded as a pattern, "A_B" does not match a_b,
  // and neither lookup records a prompt message.
  EXPECT_TRUE(field_names(*connection, "a%").empty());
  EXPECT_TRUE(field_names(*connection, "A_B").empty());
  EXPECT_TRUE(prompt.entries().empty());

  data_source_def source;
  source.name = "a_b";
  ASSERT_EQ(get_field_list(source, *connection, prompt), 0);
  // The REAL column east is reported with the type SQL_DOUBLE.
  EXPECT_EQ(source.fields[1].type, SQL_DOUBLE);
}

TEST_F(SqliteSource, ListsAViewAsAQuery) {
  const auto connection = open();
  ASSERT_TRUE(connection);
  const auto tables = list_source_tables(*connection);
  // Each entry pairs a name with a flag that is true only for a view; tables come first, in
  // creation order, then the view.
  EXPECT_EQ(tables, (std::vector<source_table>{{"a_b", false},
                                               {"axb", false},
                                               {"x", false},
                                               {kHostileName, false},
                                               {"north_only", true}}));
  EXPECT_EQ(field_names(*connection, "north_only"), (std::vector<std::string>{"north"}));
}

TEST_F(SqliteSource, AHostileTableNameListsItsOwnColumnsAndChangesNothing) {
  {
    const auto connection = open();
    ASSERT_TRUE(connection);
    // Opened in an inner block so this connection is closed before the second one checks that
    // nothing changed.
    EXPECT_EQ(field_names(*connection, kHostileName), (std::vector<std::string>{"z1", "z2"}));
    EXPECT_EQ(field_names(*connection, "x"), (std::vector<std::string>{"k"}));
  }
  const auto connection = open();
  ASSERT_TRUE(connection);
  // Still five tables, and x still has its column, so the hostile name was not run as a statement.
  EXPECT_EQ(list_source_tables(*connection).size(), 5u);
  EXPECT_EQ(field_names(*connection, "x"), (std::vector<std::string>{"k"}));
}

TEST_F(SqliteSource, OpensADataSourceName) {
  const auto ini = folder / "odbc.ini";
  // ODBCINI points unixODBC at this data source list; the same entry is also written to the home
  // folder's .odbc.ini.
  std::ofstream(ini) << "[ostrel_survey]\nDriver=SQLite3\nDatabase=" << file.string() << "\n";
  environment.set("ODBCINI", ini.string());
  std::ofstream(std::filesystem::path(std::getenv("HOME")) / ".odbc.ini")
      << "[ostrel_survey]\nDriver=SQLite3\nDatabase=" << file.string() << "\n";
  std::unique_ptr<OdbcConnection> connection;
  try {
    connection = OdbcConnection::open(source_of(odbc_source::form::dsn, "ostrel_survey"));
  } catch (const odbc_failure& failure) {
    ADD_FAILURE() << failure.state() << " " << failure.what();
  }
  ASSERT_TRUE(connection);
  EXPECT_EQ(field_names(*connection, "axb"), (std::vector<std::string>{"line"}));

  try {
    OdbcConnection::open(source_of(odbc_source::form::dsn, "no_such_source"));
    ADD_FAILURE() << "a source that does not exist was opened";
  } catch (const odbc_failure& failure) {
    // The failure carries a non-empty SQL state as well as its text.
    EXPECT_FALSE(failure.state().empty());
  }
}

TEST_F(SqliteSource, FieldListOpensTheSourceOrSaysWhyNot) {
  data_source_def source;
  source.name = "axb";
  source.kind = source_kind::odbc;
  open_data_source held;
  // This overload opens the source itself and keeps the connection in held.odbc, returning 0 on
  // success.
  ASSERT_EQ(get_field_list(source,
                           source_of(odbc_source::form::connection_string,
                                     "DRIVER=SQLite3;Database=" + file.string() + ";"),
                           held, prompt),
            0);
  EXPECT_TRUE(held.odbc);
  EXPECT_EQ(source.field_count, 1);

  // A failed open returns -1, leaves held.odbc empty and records exactly one prompt message.
  EXPECT_EQ(
      get_field_list(source, source_of(odbc_source::form::dsn, "no_such_source"), held, prompt),
      -1);
  EXPECT_FALSE(held.odbc);
  ASSERT_EQ(prompt.entries().size(), 1u);
  EXPECT_EQ(prompt.last_text().rfind("Error Opening Database in get_field_list: ", 0), 0u);
  EXPECT_EQ(source.field_count, 1);  // the fields listed so far stay
}

TEST(OdbcConnectionText, ValuesAreBracedOrRefused) {
  // Each value is wrapped in braces, so a ';' or '=' inside a value does not start a new
  // attribute.
  EXPECT_EQ(braced_connection_string({{"DRIVER", "SQLite3"}, {"Database", "/d/a;b=c.db"}}),
            "DRIVER={SQLite3};Database={/d/a;b=c.db};");
  // A '}' in a value or a ';' in a key cannot be braced safely, so no string is returned.
  EXPECT_FALSE(braced_connection_string({{"PWD", "se}cret"}}));
  EXPECT_FALSE(braced_connection_string({{"PWD;UID", "x"}}));
  EXPECT_EQ(access_connection_string("/data/survey.mdb"),
            "DRIVER={MDBTools};DBQ=/data/survey.mdb;");
  // Paths with ';', a brace, a leading space, or an empty path get no connection string.
  for (const char* path : {"/d/a;PWD=x.mdb", "/d/{a}.mdb", "/d/a}.mdb", "", " /d/a.mdb"})
    EXPECT_FALSE(access_connection_string(path)) << path;

  try {
    // The refusal reaches callers as an odbc_failure whose text mentions the Access driver.
    OdbcConnection::open(source_of(odbc_source::form::access_file, "/d/a;DRIVER=x.mdb"));
    ADD_FAILURE() << "a path that adds an attribute was passed";
  } catch (const odbc_failure& failure) {
    EXPECT_NE(std::string(failure.what()).find("Access driver"), std::string::npos);
  }
}

TEST(OdbcCatalogue, SearchPatternsEscapeWildcards) {
  // The escape text goes in front of each '_', '%' and copy of the escape itself; with an empty
  // escape the pattern is returned unchanged.
  EXPECT_EQ(escape_search_pattern("a_b", "\\"), "a\\_b");
  EXPECT_EQ(escape_search_pattern("100%\\x", "\\"), "100\\%\\\\x");
  EXPECT_EQ(escape_search_pattern("a_b", ""), "a_b");
}

TEST(AccessFile, AMissingFileIsReportedByTheDriver) {
  // Skipped unless an MDBTools driver is registered.
  if (!driver_registered("MDBTools")) GTEST_SKIP() << "no MDBTools driver";
  test::ScratchFolder folder;
  try {
    OdbcConnection::open(source_of(odbc_source::form::access_file, (folder / "none.mdb").string()));
    ADD_FAILURE() << "a missing file was opened";
  } catch (const odbc_failure& failure) {
    EXPECT_FALSE(failure.state().empty());
  }
}

TEST(AccessFile, ListsTablesAndColumnsOfAFixture) {
  const auto fixture = test::data_path("kestrel/datasources/survey.mdb");
  // Runs only when both the fixture file and the MDBTools driver are present.
  if (!std::filesystem::exists(fixture) || !driver_registered("MDBTools"))
    GTEST_SKIP() << "no Access fixture or MDBTools driver";
  const auto connection =
      OdbcConnection::open(source_of(odbc_source::form::access_file, fixture.string()));
  const auto tables = list_source_tables(*connection);
  ASSERT_FALSE(tables.empty());
  RecordingPrompt prompt;
  data_source_def source;
  source.name = tables.front().name;
  source.kind = source_kind::access;
  EXPECT_EQ(get_field_list(source, *connection, prompt), 0);
  EXPECT_GT(source.field_count, 0);
}

}  // namespace
}  // namespace ostrel::kestrel
