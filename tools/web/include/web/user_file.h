#pragma once

#include <QByteArray>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace sundrel::web {

// One user's stored key: PBKDF2-HMAC-SHA256 of the password over a random
// salt. A line of the user file reads
//   NAME:pbkdf2-sha256:ITERATIONS:SALT_BASE64:KEY_BASE64
struct UserKey {
    int iterations = 0;
    QByteArray salt;  // 16 bytes
    QByteArray key;   // 32 bytes
};

inline constexpr int kKeyIterations = 120000;

// A user name: 1..64 of A-Z a-z 0-9 . _ -
bool isUserName(const std::string& name);

// A new key of `password`, salted from the system's random source.
UserKey newUserKey(const std::string& password, int iterations = kKeyIterations);
// Whether `password` gives `stored`'s key; the keys compared in constant time.
bool passwordMatches(const UserKey& stored, const std::string& password);

// The users a web view lets in, read from their file.
class UserFile {
public:
    // None, with the reason, when the file cannot be read or a line is not
    // a user's (a tampered or damaged file is refused whole, never half
    // trusted).
    static std::optional<UserFile> load(const std::string& path, std::string& error);

    std::size_t size() const { return users_.size(); }
    bool verify(const std::string& name, const std::string& password) const;

    // Adds `name` (or replaces its key) in the file at `path`, creating it
    // with mode 0600; written beside and renamed over the old one. False,
    // with the reason, when the name is not one or the file cannot be read
    // or written.
    static bool addUser(const std::string& path, const std::string& name,
                        const std::string& password, std::string& error);

private:
    std::map<std::string, UserKey> users_;
};

// Checks a request's Authorization header against the users, keeping the
// credentials once found good (as a keyed hash, never the password) so that
// a page costs one key derivation per user, not one per request. Safe to
// call from any thread.
class CredentialCheck {
public:
    explicit CredentialCheck(UserFile users);
    // Whether `authorization` ("Basic BASE64(name:password)") names a user
    // with the right password.
    bool allows(const std::string& authorization);

private:
    UserFile users_;
    QByteArray secret_;  // random per process: the cache's key
    std::mutex mutex_;
    std::set<QByteArray> good_;
};

}  // namespace sundrel::web
