#pragma once

#include <zip.h>

#include <deque>
#include <optional>
#include <string>

namespace sundrel::platform {

// A zip archive written into memory: the entries are added, then the
// archive is closed and its bytes read back whole, so a caller replaces a
// file with them at once or serves them as they are.
class MemoryZip {
public:
    MemoryZip();
    ~MemoryZip();
    MemoryZip(const MemoryZip&) = delete;
    MemoryZip& operator=(const MemoryZip&) = delete;

    // False when the archive could not be started; nothing can be added then.
    bool ok() const { return archive_ != nullptr; }
    zip_t* archive() const { return archive_; }

    // Adds `content` deflated as `name`; the archive keeps its own copy
    // until it is closed. The entry's index, or none.
    std::optional<zip_uint64_t> add(const std::string& name, std::string content);
    // Adds `data` (a source of this archive) as `name`, freeing the source
    // when it cannot. The entry's index, or none.
    std::optional<zip_uint64_t> addSource(const std::string& name, zip_source_t* data);

    // Closes the archive and returns its bytes; none when an entry failed or
    // the archive could not be written.
    std::optional<std::string> finish();

private:
    zip_source_t* output_ = nullptr;
    zip_t* archive_ = nullptr;
    std::deque<std::string> contents_;  // must stay in place until zip_close
};

}  // namespace sundrel::platform
