/*
 * Keeps web users as lines of name, scheme tag, PBKDF2-SHA256 iteration count, base64 salt and
 * base64 key, and checks passwords and HTTP Basic authorization headers against them. load parses
 * the whole file and gives up at the first bad line. addUser rewrites the file with that user's
 * line replaced. CredentialCheck holds a loaded UserFile and, under a mutex, remembers an HMAC of
 * each header it has accepted, keyed with a random secret made per instance, so a repeated header
 * skips the slow key derivation.
 */
#include "web/user_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"

namespace sundrel::web {
namespace {

constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// Bounds on a stored iteration count; userOfLine rejects lines outside them.
constexpr int kFewestIterations = 100000;
constexpr int kMostIterations = 10000000;
// load rejects a file that holds more users than this.
constexpr std::size_t kMostUsers = 1000;

QByteArray derive(const std::string& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                              QByteArray::fromStdString(password), salt, iterations,
                                              kKeyBytes);
}

// Equal lengths and bytes, in a time that does not depend on where they
// differ.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // The OR of all byte differences is zero only when every byte matches, and every byte is
        // visited either way.
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

std::optional<QByteArray> base64(const QString& text, int bytes) {
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A wrong length is rejected just like malformed base64, so a parsed salt and key always have
    // their fixed sizes.
    if (!decoded || decoded.decoded.size() != bytes) {
        return std::nullopt;
    }
    return decoded.decoded;
}

std::string lineOf(const std::string& name, const UserKey& key) {
    return name + ":pbkdf2-sha256:" + std::to_string(key.iterations) + ":" +
           key.salt.toBase64().toStdString() + ":" + key.key.toBase64().toStdString();
}

// A line's user, or none for a line that is not one.
std::optional<std::pair<std::string, UserKey>> userOfLine(const std::string& line) {
    // isUserName allows no ':' in a name, and base64 has none either, so a well-formed line splits
    // into exactly five parts.
    const QStringList parts = QString::fromStdString(line).split(QLatin1Char(':'));
    if (parts.size() != 5 || parts[1] != QLatin1String("pbkdf2-sha256") ||
        !isUserName(parts[0].toStdString())) {
        return std::nullopt;
    }
    bool ok = false;
    const int iterations = parts[2].toInt(&ok);
    const auto salt = base64(parts[3], kSaltBytes);
    const auto key = base64(parts[4], kKeyBytes);
    if (!ok || iterations < kFewestIterations || iterations > kMostIterations || !salt || !key) {
        return std::nullopt;
    }
    return std::pair{parts[0].toStdString(), UserKey{iterations, *salt, *key}};
}

}  // namespace

bool isUserName(const std::string& name) {
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-';
    });
}

UserKey newUserKey(const std::string& password, int iterations) {
    QByteArray salt(kSaltBytes, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return {iterations, salt, derive(password, salt, iterations)};
}

bool passwordMatches(const UserKey& stored, const std::string& password) {
    return sameBytes(derive(password, stored.salt, stored.iterations), stored.key);
}

std::optional<UserFile> UserFile::load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the users file " + path;
        return std::nullopt;
    }
    UserFile file;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Blank lines and '#' lines are skipped but still counted, so an error names the line's
        // real position in the file.
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto user = userOfLine(line);
        // A malformed line, a user beyond kMostUsers, or a repeated name (emplace returning false)
        // each abort the whole load with that line's number.
        if (!user || file.users_.size() == kMostUsers ||
            !file.users_.emplace(user->first, user->second).second) {
            error = "line " + std::to_string(number) + " of " + path + " is not a user";
            return std::nullopt;
        }
    }
    return file;
}

bool UserFile::verify(const std::string& name, const std::string& password) const {
    const auto found = users_.find(name);
    if (found == users_.end()) {
        // As long as for a user, so that names cannot be told by the time.
        static const UserKey kNobody = newUserKey("", kFewestIterations);
        passwordMatches(kNobody, password);
        return false;
    }
    return passwordMatches(found->second, password);
}

bool UserFile::addUser(const std::string& path, const std::string& name,
                       const std::string& password, std::string& error) {
    if (!isUserName(name)) {
        error = "a user name is 1 to 64 of A-Z a-z 0-9 . _ -";
        return false;
    }
    std::ostringstream kept;
    std::ifstream in(path);
    std::string line;
    // A file that cannot be read counts as empty, so the first addUser writes a file holding one
    // line.
    while (in && std::getline(in, line)) {
        // Lines that begin with the name and a colon are dropped, so adding an existing user
        // replaces their key. Blank lines are dropped too. Comments and other users' lines are
        // kept in their order.
        if (!line.empty() && line.rfind(name + ":", 0) != 0) {
            kept << line << '\n';
        }
    }
    // Each call draws a fresh salt, so re-adding a user with the same password still stores a
    // different key.
    kept << lineOf(name, newUserKey(password)) << '\n';
    const std::string text = kept.str();
    // A new file is made 0600 first: the replacement keeps its mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
    if (!platform::replaceFileAtomically(path, text)) {
        error = "cannot write the users file " + path;
        return false;
    }
    return true;
}

// The 32-byte secret is random for each CredentialCheck, so remembered tokens mean nothing to
// another instance.
CredentialCheck::CredentialCheck(UserFile users) : users_(std::move(users)), secret_(32, '\0') {
    QRandomGenerator::system()->generate(secret_.begin(), secret_.end());
}

bool CredentialCheck::allows(const std::string& authorization) {
    static constexpr std::string_view kBasic = "Basic ";
    // Headers over 1024 bytes, or without the exact "Basic " prefix, are refused before any
    // hashing.
    if (authorization.size() > 1024 || authorization.rfind(kBasic, 0) != 0) {
        return false;
    }
    // The cache key is an HMAC of the whole header under the secret, so the cache holds no
    // credentials in readable form.
    const QByteArray token = QMessageAuthenticationCode::hash(
        QByteArray::fromStdString(authorization), secret_, QCryptographicHash::Sha256);
    {
        const std::lock_guard lock(mutex_);
        if (good_.count(token) != 0) {
            return true;
        }
    }
    // Decoding and verification run outside the lock, so slow derivations for different requests
    // can run at the same time.
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(authorization.substr(kBasic.size())),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return false;
    }
    const QByteArray pair = decoded.decoded;
    const qsizetype colon = pair.indexOf(':');
    // colon <= 0 rejects both a missing colon (-1) and an empty name. The password is everything
    // after the first colon, so it may contain colons.
    if (colon <= 0 ||
        !users_.verify(pair.left(colon).toStdString(), pair.mid(colon + 1).toStdString())) {
        return false;
    }
    const std::lock_guard lock(mutex_);
    // Once 1000 headers are remembered, later successes are still allowed but are not cached.
    if (good_.size() < 1000) {
        good_.insert(token);
    }
    return true;
}

}  // namespace sundrel::web
