/*
 * Tests the password file used by the web server. addUser writes or replaces one user's salted key
 * in a file. load reads the file into a user set whose verify checks a name and password.
 * CredentialCheck wraps that set to judge HTTP Basic Authorization header values. The tests check
 * the file's permissions, that passwords are not stored as text, and that each key has its own
 * salt. They also check that any malformed line makes load refuse the whole file, while an altered
 * key only fails verification.
 */
#include "web/user_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <fstream>
#include <sstream>

#include "test_support/scratch_folder.h"

namespace sundrel::web {
namespace {

std::string textOf(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Overwrites the file, replacing whatever addUser wrote.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// Builds the header value a client sends: "Basic " followed by the base64 of name:password.
std::string basic(const std::string& pair) {
    return "Basic " + QByteArray::fromStdString(pair).toBase64().toStdString();
}

class UserFileTest : public ::testing::Test {
protected:
    testing::ScratchFolder folder_;
    // Each test gets a path in its own fresh scratch folder.
    std::string path_ = folder_.file("users");
};

TEST_F(UserFileTest, AUserAddedIsLetInWithItsPasswordOnly) {
    std::string error;
    ASSERT_TRUE(UserFile::addUser(path_, "depot", "correct horse", error)) << error;
    ASSERT_TRUE(UserFile::addUser(path_, "inspector", "battery staple", error)) << error;
    struct stat status {};
    ASSERT_EQ(::stat(path_.c_str(), &status), 0);
    // Only the owner's read and write bits may be set.
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "keys are for the server's user only";
    EXPECT_EQ(textOf(path_).find("correct horse"), std::string::npos);
    const auto users = UserFile::load(path_, error);
    ASSERT_TRUE(users) << error;
    EXPECT_EQ(users->size(), 2u);
    EXPECT_TRUE(users->verify("depot", "correct horse"));
    EXPECT_TRUE(users->verify("inspector", "battery staple"));
    EXPECT_FALSE(users->verify("depot", "battery staple"));
    // A trailing space makes a different password; nothing is trimmed.
    EXPECT_FALSE(users->verify("depot", "correct horse "));
    EXPECT_FALSE(users->verify("nobody", "correct horse"));
}

TEST_F(UserFileTest, AddingAgainReplacesThePassword) {
    std::string error;
    ASSERT_TRUE(UserFile::addUser(path_, "depot", "first password", error));
    ASSERT_TRUE(UserFile::addUser(path_, "depot", "second password", error));
    const auto users = UserFile::load(path_, error);
    ASSERT_TRUE(users) << error;
    EXPECT_EQ(users->size(), 1u);
    EXPECT_FALSE(users->verify("depot", "first password"));
    EXPECT_TRUE(users->verify("depot", "second password"));
    EXPECT_FALSE(UserFile::addUser(path_, "bad:name", "password", error));
    // Names containing a colon, the field separator in both the file and Basic credentials, are
    // refused, as are empty names.
    EXPECT_FALSE(UserFile::addUser(path_, "", "password", error));
}

TEST_F(UserFileTest, EachKeyHasItsOwnSalt) {
    const UserKey a = newUserKey("same password");
    const UserKey b = newUserKey("same password");
    // A 16-byte salt, a 32-byte key and at least 100000 iterations. The same password under
    // different salts gives different keys.
    EXPECT_EQ(a.salt.size(), 16);
    EXPECT_EQ(a.key.size(), 32);
    EXPECT_GE(a.iterations, 100000);
    EXPECT_NE(a.salt, b.salt);
    EXPECT_NE(a.key, b.key);
}

// A key changed in the file lets nobody in; a line that is not a user's
// (fewer iterations than allowed, a bad salt, a foreign scheme) refuses
// the whole file.
TEST_F(UserFileTest, ATamperedFileIsNotTrusted) {
    std::string error;
    ASSERT_TRUE(UserFile::addUser(path_, "depot", "correct horse", error));
    const std::string line = textOf(path_);
    std::string changedKey = line;
    // Five characters past the last colon lands inside the final field. That character is flipped
    // between A and B, which keeps it a base64 character and keeps the length the same.
    const auto keyAt = changedKey.rfind(':') + 5;
    changedKey[keyAt] = changedKey[keyAt] == 'A' ? 'B' : 'A';
    writeText(path_, changedKey);
    auto users = UserFile::load(path_, error);
    ASSERT_TRUE(users) << error;
    // The file still loads; only the check against the altered key fails.
    EXPECT_FALSE(users->verify("depot", "correct horse"));

    // Returns the line with field number `field` (0 is the name) replaced. It skips `field`
    // colons, then replaces up to the next colon or newline. For example, field 2 is set to 1000
    // below.
    const auto fields = [&](int field, const std::string& value) {
        std::string changed = line;
        std::size_t from = 0;
        for (int i = 0; i < field; ++i) {
            from = changed.find(':', from) + 1;
        }
        const std::size_t to = changed.find_first_of(":\n", from);
        return changed.replace(from, to - from, value);
    };
    // The same user twice in one file, and a line holding only a name, are refused as well.
    for (const std::string& bad : {fields(2, "1000"), fields(1, "md5"), fields(3, "c2FsdA=="),
                                   fields(4, "!!!"), line + line, std::string("depot\n")}) {
        writeText(path_, bad);
        EXPECT_FALSE(UserFile::load(path_, error)) << bad;
    }
    // A missing file is an error, not an empty user set.
    EXPECT_FALSE(UserFile::load(folder_.file("missing"), error));
}

TEST_F(UserFileTest, BasicCredentialsAreCheckedAndTheGoodOnesKept) {
    std::string error;
    ASSERT_TRUE(UserFile::addUser(path_, "depot", "correct horse", error));
    auto users = UserFile::load(path_, error);
    ASSERT_TRUE(users);
    // The loaded user set is moved into the check.
    CredentialCheck check(std::move(*users));
    EXPECT_TRUE(check.allows(basic("depot:correct horse")));
    EXPECT_TRUE(check.allows(basic("depot:correct horse"))) << "again, from what was kept";
    // Refused: a wrong password, no colon, an empty name, an empty header, a bare scheme, bad
    // base64, another scheme, a lower-case scheme word, and a valid pair followed by 2000 extra
    // characters.
    for (const std::string& header :
         {basic("depot:wrong"), basic("depot"), basic(":correct horse"), std::string(""),
          std::string("Basic"), std::string("Basic !!!"), std::string("Bearer abc"),
          "basic " + basic("depot:correct horse").substr(6),
          basic("depot:correct horse") + std::string(2000, 'A')}) {
        EXPECT_FALSE(check.allows(header)) << header;
    }
}

}  // namespace
}  // namespace sundrel::web
