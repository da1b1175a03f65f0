// fork_mark.cpp -- the wiped-on-fork page, or the process id where there is none.
#include "platform/host/fork_mark.h"

#include <sys/mman.h>
#include <unistd.h>

namespace host {

ForkMark::~ForkMark() {
    if (page_ != nullptr)
        ::munmap(const_cast<unsigned char *>(page_), size_);
}

void ForkMark::set() {
#ifdef MADV_WIPEONFORK
    // The page is mapped once and kept for later calls. A child that calls this writes to its own
    // private copy, so the parent's mark is untouched.
    if (page_ == nullptr) {
        auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        void *page =
            ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // A kernel that refuses the advice would let children inherit the 1, so the page is given
        // up and the process id serves.
        if (page != MAP_FAILED && ::madvise(page, size, MADV_WIPEONFORK) != 0) {
            ::munmap(page, size);
            page = MAP_FAILED;
        }
        if (page != MAP_FAILED) {
            page_ = static_cast<unsigned char *>(page);
            size_ = size;
        }
    }
    if (page_ != nullptr) {
        *page_ = 1;
        return;
    }
#endif
    pid_ = ::getpid();
}

bool ForkMark::held() const {
    if (page_ != nullptr)
        return *page_ == 1;
    // Zero means set was never called.
    return pid_ != 0 && pid_ == ::getpid();
}

} // namespace host
