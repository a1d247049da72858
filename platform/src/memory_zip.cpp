/*
 * Builds a zip archive in a memory buffer source opened as an archive. A failed constructor leaves
 * archive_ null, and every later call checks for that. finish() closes the archive, which writes
 * its bytes into output_, and then reads them back; until then the destructor discards the archive
 * unwritten.
 */
#include "memory_zip.h"

namespace sundrel::platform {

MemoryZip::MemoryZip() {
    zip_error_t error;
    zip_error_init(&error);
    output_ = zip_source_buffer_create(nullptr, 0, 0, &error);
    archive_ = output_ != nullptr ? zip_open_from_source(output_, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (archive_ == nullptr) {
        if (output_ != nullptr) {
            zip_source_free(output_);
            output_ = nullptr;
        }
        return;
    }
    // zip_close would otherwise free output_ along with the archive; this extra reference keeps it
    // readable, and the destructor drops it.
    zip_source_keep(output_);  // read back after the archive is closed
}

MemoryZip::~MemoryZip() {
    if (archive_ != nullptr) {
        zip_discard(archive_);
    }
    if (output_ != nullptr) {
        zip_source_free(output_);
    }
}

std::optional<zip_uint64_t> MemoryZip::addSource(const std::string& name, zip_source_t* data) {
    if (archive_ == nullptr || data == nullptr) {
        return std::nullopt;
    }
    const zip_int64_t added = zip_file_add(archive_, name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (added < 0) {
        // A failed zip_file_add leaves the source with the caller, so it is freed here.
        zip_source_free(data);
        return std::nullopt;
    }
    return static_cast<zip_uint64_t>(added);
}

std::optional<zip_uint64_t> MemoryZip::add(const std::string& name, std::string content) {
    if (archive_ == nullptr) {
        return std::nullopt;
    }
    // A deque does not move its elements when it grows, so earlier buffers stay where libzip
    // points until zip_close reads them.
    const std::string& kept = contents_.emplace_back(std::move(content));
    const auto index = addSource(name, zip_source_buffer(archive_, kept.data(), kept.size(), 0));
    if (index && zip_set_file_compression(archive_, *index, ZIP_CM_DEFLATE, 0) != 0) {
        return std::nullopt;
    }
    return index;
}

std::optional<std::string> MemoryZip::finish() {
    if (archive_ == nullptr) {
        return std::nullopt;
    }
    if (zip_close(archive_) != 0) {
        return std::nullopt;  // the destructor discards what is still open
    }
    // The archive is freed and its entries are written, so the kept copies are no longer read.
    archive_ = nullptr;
    contents_.clear();

    std::optional<std::string> content;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(output_, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0 &&
        zip_source_open(output_) == 0) {
        content.emplace(stat.size, '\0');
        const zip_int64_t n = zip_source_read(output_, content->data(), stat.size);
        if (n < 0 || static_cast<zip_uint64_t>(n) != stat.size) {
            content.reset();
        }
        zip_source_close(output_);
    }
    return content;
}

}  // namespace sundrel::platform
