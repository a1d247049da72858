/*
 * Wraps a stdio stream for one raw file. create opens it exclusively through POSIX calls, and each
 * writeBlock flushes, so a failure shows up at the block that caused it.
 */
#include "recording/raw_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

namespace sundrel::recording {

StatusCode RawFileWriter::open(const std::string& path, const char* mode) {
    close();
    path_ = path;
    stream_ = std::fopen(path.c_str(), mode);
    return stream_ ? StatusCode::Success : StatusCode::OpenFileError;
}

StatusCode RawFileWriter::create(const std::string& path) {
    close();
    path_ = path;
    // O_EXCL makes the call fail when the path exists, leaving that file untouched; the 0644 mode
    // is still reduced by the process umask.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return StatusCode::OpenFileError;
    }
    stream_ = ::fdopen(fd, "wb+");
    if (stream_ == nullptr) {
        ::close(fd);
        // This call created the file, so removing it leaves the disk as it was before.
        std::remove(path.c_str());
        return StatusCode::OpenFileError;
    }
    return StatusCode::Success;
}

StatusCode RawFileWriter::writeBlock(const void* bytes, std::size_t count) {
    if (!stream_) {
        return StatusCode::WriteFileError;
    }
    // A zero-length block skips fwrite but still flushes data buffered earlier.
    const std::size_t written = count == 0 ? 0 : std::fwrite(bytes, 1, count, stream_);
    const bool flushed = std::fflush(stream_) == 0;
    return written == count && flushed ? StatusCode::Success : StatusCode::WriteFileError;
}

bool RawFileWriter::sync() {
    return stream_ != nullptr && std::fflush(stream_) == 0 && ::fsync(fileno(stream_)) == 0;
}

void RawFileWriter::close() {
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
}

}  // namespace sundrel::recording
