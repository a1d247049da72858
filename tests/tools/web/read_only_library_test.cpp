/*
 * Checks that a run library opened read-only, on SQLite or Postgres, reads what a writable open
 * stored, refuses stores and corrections while keeping its change stamp, sees another writer's
 * change through that stamp, and neither creates a missing file nor migrates an older schema.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "run_fixtures.h"
#include "runs/run_library.h"

namespace sundrel::runs {
namespace {

using testing::variantOf;

class ReadOnlyLibraryTest : public ::testing::TestWithParam<LibraryLocation::Kind> {};

// Opened read-only, a library reads as ever but takes no write, on either
// database.
TEST_P(ReadOnlyLibraryTest, ReadsButRefusesEveryWrite) {
    sundrel::testing::ScratchFolder folder;
    const auto location = testing::libraryOfKind(GetParam(), folder.path().string());
    // libraryOfKind returns nothing when the Postgres test database is unavailable, and problem()
    // says why.
    ASSERT_TRUE(location) << testing::postgres().problem();
    const StoredRun run =
        testing::analysedRun(testing::plan("20261210223000"), folder.file("recordings"));
    std::string error;
    {
        // The writable library is closed when this block ends, before the read-only open.
        auto writable = RunLibrary::open(*location, error);
        ASSERT_TRUE(writable) << error;
        ASSERT_GT(writable->store(run, error), 0) << error;
    }
    auto library = RunLibrary::openReadOnly(*location, error);
    ASSERT_TRUE(library) << error;
    EXPECT_EQ(library->runs().size(), 1u);
    const auto stamp = library->changeStamp(error);
    ASSERT_TRUE(stamp) << error;
    error.clear();
    // A refused store returns 0 and sets error.
    EXPECT_EQ(library->store(variantOf(run, 1), error), 0);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(library->correct(run.identity, {}, error));
    EXPECT_EQ(library->runs().size(), 1u);
    // The refused writes left the stamp unchanged.
    EXPECT_EQ(library->changeStamp(error), stamp);
    // Another program's store changes the stamp the cache watches.
    auto writable = RunLibrary::open(*location, error);
    // A store through a separate writable open changes the stamp that the read-only library
    // reports.
    ASSERT_GT(writable->store(variantOf(run, 2), error), 0) << error;
    EXPECT_NE(library->changeStamp(error), stamp);
}

INSTANTIATE_TEST_SUITE_P(BothDatabases, ReadOnlyLibraryTest,
                         ::testing::Values(LibraryLocation::Kind::Sqlite,
                                           LibraryLocation::Kind::Postgres),
                         [](const ::testing::TestParamInfo<LibraryLocation::Kind>& param) {
                             return param.param == LibraryLocation::Kind::Sqlite ? "Sqlite"
                                                                                 : "Postgres";
                         });

TEST(ReadOnlyLibrary, NeverCreatesNorMigrates) {
    sundrel::testing::ScratchFolder folder;
    std::string error;
    // The file does not exist, and a read-only open must not create it.
    const auto missing = *libraryLocation(folder.file("none.sqlite"), "");
    EXPECT_FALSE(RunLibrary::openReadOnly(missing, error));
    EXPECT_FALSE(std::filesystem::exists(missing.path)) << "not created";
    const auto older = *libraryLocation(folder.file("older.sqlite"), "");
    // createAtVersion builds a library at schema version 4, which the read-only open has to refuse
    // without touching the file.
    ASSERT_TRUE(RunLibrary::createAtVersion(older, 4, error)) << error;
    const auto size = std::filesystem::file_size(older.path);
    error.clear();
    EXPECT_FALSE(RunLibrary::openReadOnly(older, error));
    EXPECT_NE(error.find("结构版本较旧"), std::string::npos) << error;
    // An unchanged file size shows that no migration ran.
    EXPECT_EQ(std::filesystem::file_size(older.path), size);
    auto opened = RunLibrary::open(older, error);
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(opened->schemaVersion(), RunLibrary::kSchemaVersion) << "a writable open migrates";
}

}  // namespace
}  // namespace sundrel::runs
