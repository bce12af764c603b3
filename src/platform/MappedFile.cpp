#include "platform/MappedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace jx {

MappedFile::~MappedFile() { close(); }

MappedFile::MappedFile(MappedFile &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)), errorCode_(other.errorCode_) {}

MappedFile &MappedFile::operator=(MappedFile &&other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        errorCode_ = other.errorCode_;
    }
    return *this;
}

MappedFile::Status MappedFile::open(const std::filesystem::path &path) {
    close();
    errorCode_ = 0;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        errorCode_ = errno;
        return (errorCode_ == ENOENT || errorCode_ == ENOTDIR) ? Status::NotFound : Status::OpenFailed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0 || !S_ISREG(st.st_mode)) {
        errorCode_ = errno;
        ::close(fd);
        return Status::SizeFailed;
    }
    void *view = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        errorCode_ = errno;
        ::close(fd);
        return Status::MapFailed;
    }
    fd_ = fd;
    data_ = static_cast<const uint8_t *>(view);
    size_ = std::size_t(st.st_size);
    return Status::Ok;
}

void MappedFile::close() {
    // Unmap the view first, then close the descriptor.
    if (data_) ::munmap(const_cast<uint8_t *>(data_), size_);
    if (fd_ >= 0) ::close(fd_);
    data_ = nullptr;
    size_ = 0;
    fd_ = -1;
}

} // namespace jx
