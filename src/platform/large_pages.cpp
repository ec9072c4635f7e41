#include "platform/large_pages.h"

#include <algorithm>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace quorvel {

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
// The first block is small, for a few strings; once that is full, they come in blocks large
// enough for large pages.
constexpr qsizetype kFirstBlock = qsizetype(256) << 10;
constexpr qsizetype kLargeBlock = qsizetype(8) << 20;

} // namespace

void adviseLargePages(void *begin, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const auto from = (reinterpret_cast<std::uintptr_t>(begin) + kLargePage - 1) & ~(kLargePage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(kLargePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE); // only advice: failing is fine
#else
    Q_UNUSED(begin);
    Q_UNUSED(bytes);
#endif
}

QByteArray ByteBlocks::copy(const char *data, qsizetype size)
{
    if (size + 1 > left_) {
        filled_ += block_.size() - left_;
        const qsizetype capacity = std::max(size + 1, filled_ < kFirstBlock ? kFirstBlock : kLargeBlock);
        block_ = QByteArray(capacity, Qt::Uninitialized);
        next_ = block_.data();
        left_ = capacity;
        if (capacity >= kLargeBlock)
            adviseLargePages(next_, std::size_t(capacity));
    }
    std::copy_n(data, size, next_);
    next_[size] = '\0';
    // A copy of the block's own pointer holds a reference to it; it is then narrowed to the string.
    QByteArray::DataPointer piece(block_.data_ptr());
    piece.ptr = next_;
    piece.size = size;
    next_ += size + 1;
    left_ -= size + 1;
    return QByteArray(std::move(piece));
}

} // namespace quorvel
