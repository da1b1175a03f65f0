// resources.cpp -- the KERNEL resource calls over the .res image of the
// running installer, mapped read-only.
#include "platform/emulated/resources.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/emulated/machine.h"
#include "platform/page_range.h"
#include "platform/win16.h"

namespace emu {

// Maps the whole file read-only. When a step fails, data_ and size_ are left as they were
// initialized and no error is reported. The descriptor can be closed at the end because a mapping
// does not need it.
MappedFile::MappedFile(const std::string &path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    // mmap refuses a length of 0, so an empty file is not mapped.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        void *p =
            ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            data_ = static_cast<const std::byte *>(p);
            size_ = static_cast<std::size_t>(st.st_size);
        }
    }
    ::close(fd);
}

// Gives back the memory of pages that have been read. The mapping stays valid: a later read of
// such a page brings it in from the file again, at the cost of a fault.
void MappedFile::release(const void *p, std::size_t count) const {
    static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto begin = reinterpret_cast<std::uintptr_t>(data_);
    pages::Range done = pages::FinishedPages(reinterpret_cast<std::uintptr_t>(p), count, begin,
                                             begin + size_, page);
    if (data_ != nullptr && !done.empty())
        ::madvise(reinterpret_cast<void *>(done.from), done.size(), MADV_DONTNEED);
}

namespace {

// Finished pages are collected until this much is waiting, so that many small copies share one
// madvise call.
constexpr std::uintptr_t kGiveBackBatch = 1 << 20;
constexpr std::uintptr_t kMapAhead = 1 << 20;

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22 // Linux 5.14; older kernels refuse it, which costs only the faults
#endif

} // namespace

// Follows copies that run through the file in order, dropping pages behind them and mapping pages
// ahead. kept_from_ is where the run not yet given back starts, copied_to_ where it ends, and
// mapped_to_ is how far the pages ahead have been asked for.
void MappedFile::copied(const void *p, std::size_t count) {
    static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto begin = reinterpret_cast<std::uintptr_t>(data_), end = begin + size_;
    auto at = reinterpret_cast<std::uintptr_t>(p);
    pages::Range done = pages::FinishedPages(at, count, begin, end, page);
    // Ranges outside the mapping are ignored. The length is compared with what is left, since at +
    // count could overflow; the test of at >= end before it keeps the subtraction from wrapping.
    if (data_ == nullptr || at < begin || at >= end || count > end - at)
        return;
    if (!done.empty()) {
        // A copy that does not go on from where the last one ended starts a new run.
        if (kept_from_ < begin || kept_from_ > done.from || done.from != copied_to_)
            kept_from_ = done.from;
        copied_to_ = done.to;
        if (done.to - kept_from_ >= kGiveBackBatch) {
            ::madvise(reinterpret_cast<void *>(kept_from_), done.to - kept_from_, MADV_DONTNEED);
            // The run goes on from here, so the next batch does not cover the same pages again.
            kept_from_ = done.to;
        }
    }
    // The next copies' pages, mapped before they are read once half of what
    // was mapped ahead has been read.
    std::uintptr_t next = (at + count) & ~(page - 1);
    // After a jump in either direction the old mark says nothing about the pages that come next,
    // so mapping ahead starts over.
    if (mapped_to_ < next || mapped_to_ > next + kMapAhead)
        mapped_to_ = next;
    // With 1024 KiB mapped and `next` at 516 KiB, 508 KiB are left, less than half: the pages from
    // 1024 to 1540 KiB are asked for, or up to the end of the file.
    if (mapped_to_ - next < kMapAhead / 2 && mapped_to_ < end) {
        std::uintptr_t to = std::min(end, next + kMapAhead);
        ::madvise(reinterpret_cast<void *>(mapped_to_), to - mapped_to_, MADV_POPULATE_READ);
        // Moved on even if madvise refused, so the same range is not tried again on each copy.
        mapped_to_ = to;
    }
}

// The source is left with a null data_, so its destructor does not unmap what now belongs to this
// object.
MappedFile::MappedFile(MappedFile &&other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      kept_from_(std::exchange(other.kept_from_, 0)),
      copied_to_(std::exchange(other.copied_to_, 0)),
      mapped_to_(std::exchange(other.mapped_to_, 0)) {}

MappedFile &MappedFile::operator=(MappedFile &&other) noexcept {
    // Moving an object to itself would otherwise unmap the file it is about to keep.
    if (this != &other) {
        if (data_)
            ::munmap(const_cast<std::byte *>(data_), size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        kept_from_ = std::exchange(other.kept_from_, 0);
        copied_to_ = std::exchange(other.copied_to_, 0);
        mapped_to_ = std::exchange(other.mapped_to_, 0);
    }
    return *this;
}

MappedFile::~MappedFile() {
    if (data_)
        ::munmap(const_cast<std::byte *>(data_), size_);
}

// The entries point into the mapping, so they are cleared before it is replaced. A file that has
// no image, or one that does not parse, leaves the list empty.
void Resources::load_file(const std::string &path) {
    entries.clear();
    test_image.clear();
    mapping = MappedFile(path);
    if (auto image = formats::FindAppendedImage(mapping.bytes()))
        if (auto parsed = formats::ParseResImage(*image))
            entries = std::move(*parsed);
}

void Resources::load_image(std::vector<std::byte> image) {
    entries.clear();
    mapping = MappedFile();
    // Moved into the member before parsing, because the entries point into these bytes and the
    // parameter ends with the call.
    test_image = std::move(image);
    if (auto parsed = formats::ParseResImage(test_image))
        entries = std::move(*parsed);
}

// A plain scan with exact comparison, where the first match wins. Names from a caller go through
// ResourceName first.
const ResEntry *Resources::find(const ResId &type, const ResId &name) const {
    for (const ResEntry &e : entries)
        if (e.type == type && e.name == name)
            return &e;
    return nullptr;
}

ResId ResourceName(LPCSTR p) {
    // This must come before p is read: such a pointer is only a number, and null becomes the
    // integer 0.
    if (IS_INTRESOURCE(p))
        return ResId{true, static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p)), {}};
    ResId id{false, 0, {}};
    // The number is cut to 16 bits, so "#65537" names 1, and a "#" without digits names 0.
    if (p[0] == '#') // "#301" names the integer resource 301
        return ResId{true, static_cast<std::uint16_t>(std::strtoul(p + 1, nullptr, 10)), {}};
    // The cast to unsigned char is needed because toupper is undefined for the negative values
    // that letters above 0x7F can have.
    for (const char *c = p; *c; ++c)
        id.name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return id;
}

} // namespace emu

using emu::TheMachine;

// An HRSRC is the entry's index + 1 in the loaded image.
HRSRC FindResource(HINSTANCE, LPCSTR name, LPCSTR type) {
    if (emu::FailCall("FindResource"))
        return 0;
    const auto &entries = TheMachine().resources.entries;
    // The call takes the name before the type, while find wants the type first.
    const formats::ResEntry *e =
        TheMachine().resources.find(emu::ResourceName(type), emu::ResourceName(name));
    // Adding 1 keeps 0 free for "not found": the first entry is handle 1.
    return e ? static_cast<HRSRC>(e - entries.data() + 1) : 0;
}

static const formats::ResEntry *Entry(HRSRC resource) {
    const auto &entries = TheMachine().resources.entries;
    // Valid handles run from 1 to the number of entries.
    if (resource == 0 || resource > entries.size())
        return nullptr;
    return &entries[resource - 1];
}

// 0 stands both for a bad handle and for a resource without data.
DWORD SizeofResource(HINSTANCE, HRSRC resource) {
    const formats::ResEntry *e = Entry(resource);
    return e ? static_cast<DWORD>(e->data.size()) : 0;
}

HGLOBAL LoadResource(HINSTANCE, HRSRC resource) {
    const formats::ResEntry *e = Entry(resource);
    // The handle is checked first, so a bad one does not reach FailCall.
    if (!e || emu::FailCall("LoadResource"))
        return 0;
    auto &kernel = TheMachine().kernel;
    emu::GlobalBlock block;
    // The image is mapped read-only: the block points into it and owns nothing.
    block.data = const_cast<std::byte *>(e->data.data());
    block.size = static_cast<std::uint32_t>(e->data.size());
    // This mark is what LockResource and FreeResource look for; they turn away a global block
    // without it.
    block.resource = true;
    std::uint16_t handle = kernel.new_handle();
    kernel.blocks.emplace(handle, std::move(block));
    return handle;
}

LPVOID LockResource(HGLOBAL resource) {
    auto &blocks = TheMachine().kernel.blocks;
    auto it = blocks.find(resource);
    if (it == blocks.end() || !it->second.resource || emu::FailCall("LockResource"))
        return nullptr;
    ++it->second.locks;
    return it->second.data;
}

// The result is the other way round from most calls: FALSE means freed, TRUE that the handle was
// not a resource. The lock count is not looked at, so one call removes the block however often it
// was locked.
BOOL FreeResource(HGLOBAL resource) {
    auto &blocks = TheMachine().kernel.blocks;
    auto it = blocks.find(resource);
    if (it == blocks.end() || !it->second.resource)
        return TRUE;
    blocks.erase(it);
    return FALSE;
}
