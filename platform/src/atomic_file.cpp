#include "platform/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace sundrel::platform {
namespace {

namespace fs = std::filesystem;

// The file a write to `path` means: a symbolic link's target, so that the
// rename replaces the file and leaves the link a link.
fs::path replacedFile(const std::string& path) {
    std::error_code error;
    if (fs::is_symlink(path, error)) {
        const fs::path target = fs::weakly_canonical(path, error);
        if (!error) {
            return target;
        }
    }
    return fs::path(path);
}

// A file written and flushed beside the one it is to replace.
struct StagedFile {
    fs::path target;
    std::string temporary;
};

std::optional<StagedFile> stage(const std::string& path, std::string_view content) {
    const fs::path target = replacedFile(path);
    if (target.filename().empty()) {
        return std::nullopt;
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temporary =
        (folder / std::string(".").append(target.filename().string()).append(".XXXXXX")).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return std::nullopt;  // a missing or read-only folder
    }
    struct stat old {};
    if (stat(target.c_str(), &old) == 0) {
        fchmod(fd, old.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    const bool complete = written == content.size() && fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!complete || !closed) {
        std::remove(temporary.c_str());
        return std::nullopt;
    }
    return StagedFile{target, std::move(temporary)};
}

}  // namespace

bool replaceFileAtomically(const std::string& path, std::string_view content) {
    return replaceFilesAtomically({{path, content}});
}

bool replaceFilesAtomically(const std::vector<FileContent>& files) {
    std::vector<StagedFile> staged;
    const auto discard = [&](std::size_t from) {
        for (std::size_t i = from; i < staged.size(); ++i) {
            std::remove(staged[i].temporary.c_str());
        }
    };
    for (const FileContent& file : files) {
        std::optional<StagedFile> one = stage(file.path, file.content);
        if (!one) {
            discard(0);
            return false;
        }
        staged.push_back(std::move(*one));
    }
    // Renames within a folder do not fail for want of space; a file that
    // stands in the way (a folder of the same name) is found before any.
    for (const StagedFile& file : staged) {
        std::error_code error;
        if (fs::is_directory(file.target, error)) {
            discard(0);
            return false;
        }
    }
    for (std::size_t i = 0; i < staged.size(); ++i) {
        if (std::rename(staged[i].temporary.c_str(), staged[i].target.c_str()) != 0) {
            discard(i);
            return false;
        }
    }
    return true;
}

}  // namespace sundrel::platform
