/*
 * Names a run's two raw files and joins paths. A side the operator left unnamed gets a timestamp
 * name, and a header's GBK folder and file name are turned back into a UTF-8 path.
 */
#include "recording/raw_file_naming.h"

#include <cstdio>

#include "platform/gbk_text.h"
#include "recording/raw_file_header.h"

namespace sundrel::recording {

// tm_year counts from 1900 and tm_mon from 0, hence the offsets; the 64-byte buffer holds the 14
// digits with room to spare.
std::string timestampText(const std::tm& localTime) {
    char text[64];
    std::snprintf(text, sizeof text, "%4d%02d%02d%02d%02d%02d", localTime.tm_year + 1900,
                  localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                  localTime.tm_sec);
    return text;
}

RawFileNames makeRawFileNames(std::string_view timestamp, std::string_view leftNameEdit,
                              std::string_view rightNameEdit) {
    RawFileNames names;
    // A typed name is used exactly as typed: no "_left" suffix or ".raw" extension is added to it.
    names.left = leftNameEdit.empty() ? std::string(timestamp) + "_left" + ".raw"
                                      : std::string(leftNameEdit);
    names.right = rightNameEdit.empty() ? std::string(timestamp) + "_right" + ".raw"
                                        : std::string(rightNameEdit);
    return names;
}

std::string storageFolder(std::string_view folderEdit) {
    return std::string(folderEdit.empty() ? kDefaultStorageFolder : folderEdit);
}

std::string rawFilePath(std::string_view folder, std::string_view fileName) {
    std::string path;
    path.reserve(folder.size() + 1 + fileName.size());
    // The separator is always added, so the default folder "./" gives ".//" followed by the name.
    path.append(folder).append("/").append(fileName);
    return path;
}

std::string headerFilePath(const RawFileHeader& header) {
    return rawFilePath(
        platform::gbkToUtf8(platform::readGbkField(header.folder, sizeof header.folder)),
        platform::gbkToUtf8(platform::readGbkField(header.fileName, sizeof header.fileName)));
}

}  // namespace sundrel::recording
