#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sundrel::platform {

// Replaces the file at `path` with `content` so that it is never seen half
// written: the content goes to a hidden temporary file in the same folder,
// is flushed to the disk and renamed over the old file, whose permissions it
// keeps. A symbolic link stays a link: the file it points to is replaced. On
// any failure (missing or read-only folder, full disk) the old file stays as
// it was, no temporary file is left, and the result is false.
bool replaceFileAtomically(const std::string& path, std::string_view content);

// A set of files that belong together (the CSV files of one report): every
// content is written and flushed to the disk before the first file is
// replaced, so that a full disk or a folder that cannot be written leaves all
// the old files as they were. False, with no temporary file left, when one
// could not be written.
struct FileContent {
    std::string path;
    std::string_view content;
};
bool replaceFilesAtomically(const std::vector<FileContent>& files);

}  // namespace sundrel::platform
