#pragma once
// A read-only memory mapping of a whole file (open, fstat, mmap with
// MAP_SHARED). The pages are read in place; the file may be renamed over or
// removed while mapped, but must never be truncated in place (a shrunk file
// raises SIGBUS on the pages past its new end).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace jx {

class MappedFile {
public:
    // Outcome of open(); the first failing step decides it.
    enum class Status {
        Ok,
        NotFound,    // no such file or folder on the path
        OpenFailed,  // any other open error (errorCode holds errno)
        SizeFailed,  // fstat failed or the file is empty
        MapFailed,   // mmap failed (errorCode holds errno)
    };

    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    MappedFile(MappedFile &&other) noexcept;
    MappedFile &operator=(MappedFile &&other) noexcept;

    // Maps the whole file read-only; closes any earlier mapping first.
    Status open(const std::filesystem::path &path);
    void close();

    bool isOpen() const { return data_ != nullptr; }
    const uint8_t *data() const { return data_; }
    std::size_t size() const { return size_; }
    // errno of the failed step of the last open(), 0 after success.
    int errorCode() const { return errorCode_; }

private:
    int fd_ = -1;
    const uint8_t *data_ = nullptr;
    std::size_t size_ = 0;
    int errorCode_ = 0;
};

} // namespace jx
