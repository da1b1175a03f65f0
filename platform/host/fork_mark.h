// fork_mark.h -- tells the process that set a mark from a child forked
// after it, without a system call each time.
//
// A lock or a descriptor that a forked child shares with its parent must
// not be used by both: the child needs its own. The mark lives on a page
// the kernel hands a forked child zeroed (MADV_WIPEONFORK), so asking is a
// read of memory; where the kernel cannot wipe pages, the process id is
// asked instead.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace host {

class ForkMark {
  public:
    ForkMark() = default;
    ForkMark(const ForkMark &) = delete;
    ForkMark &operator=(const ForkMark &) = delete;
    ~ForkMark();

    // Marks the calling process.
    void set();
    // The calling process is the one that last set the mark.
    bool held() const;

  private:
    volatile unsigned char *page_ = nullptr; // 1 in the marking process, 0 in its children
    std::size_t size_ = 0;
    pid_t pid_ = 0; // where no page could be wiped
};

} // namespace host
