#pragma once

#include <QByteArray>
#include <cstddef>

namespace quorvel {

// Asks the system to back the whole pages of [begin, begin + bytes) with large pages where it can
// (Linux's transparent huge pages). Filling a block of several megabytes then costs a few page
// faults instead of one per 4 KB page; on a virtual machine those faults are most of the time
// the filling takes. Nothing happens where the system has no such pages.
void adviseLargePages(void *begin, std::size_t bytes);

// Copies of many short byte strings into shared blocks of memory: one allocation per block, not
// one per string. Each copy is an ordinary QByteArray (ending in '\0') that keeps its block alive;
// a block is freed with the last copy in it. Changing a copy makes it its own as usual. Meant for
// tens of thousands of strings read at once that live about as long as each other.
class ByteBlocks {
public:
    QByteArray copy(const char *data, qsizetype size);

private:
    QByteArray block_;
    char *next_ = nullptr;
    qsizetype left_ = 0;
    qsizetype filled_ = 0; // bytes in the blocks before this one
};

} // namespace quorvel
