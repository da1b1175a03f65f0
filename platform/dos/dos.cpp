// dos.cpp -- interrupt 21h: the file functions, the long-file-name functions
// 71xxh and the classic ones, over the handle table and the disk (disk.h).
#include "platform/dos/dos.h"
#include "platform/dos/dos3call.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/win16.h"

namespace dos {

namespace {

// Device information words of the standard handles (4400h), as DOS reports
// them: bit 7 a device; CON is the console input/output, AUX and PRN not.
constexpr std::uint16_t kConsoleInfo = 0x80D3;
constexpr std::uint16_t kAuxInfo = 0x80C0;
constexpr std::uint16_t kPrinterInfo = 0xA0C0;

// Holds a reference, so a Call passed by value still writes the caller's registers. Each handler
// reads its arguments from r and leaves its answer there, ending in fail, succeed or result.
struct Call {
    DOSREGS &r;

    // AX carries the error code only while carry is set; the other registers keep what they held.
    void fail(std::uint16_t code) {
        r.ax = code;
        r.carry = 1;
    }
    // Clears carry and nothing else, so a handler that returns a value must put it in the
    // registers itself.
    void succeed() { r.carry = 0; }
    void result(std::uint16_t error) {
        if (error != 0)
            fail(error);
        else
            succeed();
    }
};

// The NUL-terminated name of a call, read no further than a DOS path can
// reach; empty when it is missing, empty or too long.
std::string_view Name(LPCSTR p) {
    if (p == nullptr)
        return {};
    std::size_t n = strnlen(p, kMaxPath);
    // No NUL among the first 260 bytes means the name is too long. It becomes an empty view, which
    // the path functions answer with kPathNotFound without going to the disk.
    if (n == kMaxPath)
        return {};
    return {p, n};
}

// The letter a file's slot remembers: "c:\x" gives 'C', "\\server\x" gives 0, and a path with
// neither prefix belongs to the current drive. Write looks up the space limit by this letter and
// DeviceInfo reports it.
char DriveOf(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':')
        return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') &&
        (path[1] == '\\' || path[1] == '/'))
        return 0; // network path: no drive of ours
    return DiskCurrentDrive();
}

Slot *Handle(DosMachine &m, std::uint16_t handle) {
    // Two bounds, because handle_count can be changed by a test while the array stays at
    // kMaxHandles slots. A free slot gives null as well, so a closed handle and one out of range
    // both end as kInvalidHandle.
    if (handle >= m.handle_count || handle >= kMaxHandles)
        return nullptr;
    Slot &slot = m.handles[handle];
    return slot.kind == SlotKind::kFree ? nullptr : &slot;
}

void MakeDir(DosMachine &, Call c, LPCSTR name) {
    std::string_view path = Name(name);
    c.result(path.empty() ? kPathNotFound : DiskMakeDir(path));
}

void RemoveDir(DosMachine &, Call c) {
    std::string_view path = Name(c.r.ds_dx);
    c.result(path.empty() ? kPathNotFound : DiskRemoveDir(path));
}

// A name against one DOS wildcard pattern, letters in either case; "*.*"
// takes every name, as the long-file-name search has it.
bool Matches(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*")
        return true;
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    auto same = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) ==
               std::toupper(static_cast<unsigned char>(b));
    };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The long-file-name search record at ES:DI: attributes, three times, the
// size (high, low), reserved, the long name (260) and the short one (14).
constexpr std::size_t kFindName = 0x2C, kFindShortName = 0x130, kFindRecord = 0x13E;

void FillFindRecord(const FolderEntry &entry, LPVOID record) {
    auto *out = static_cast<unsigned char *>(record);
    std::memset(out, 0, kFindRecord);
    auto put32 = [out](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    put32(0, entry.attributes);
    put32(0x1C, static_cast<std::uint32_t>(entry.size >> 32));
    put32(0x20, static_cast<std::uint32_t>(entry.size));
    std::size_t n = std::min(entry.name.size(), kMaxPath - 1);
    std::memcpy(out + kFindName, entry.name.data(), n);
    if (entry.name.size() <= 12)
        std::memcpy(out + kFindShortName, entry.name.data(), entry.name.size());
}

void FindNext(DosMachine &m, Call c, std::uint16_t handle) {
    auto it = m.searches.find(handle);
    if (it == m.searches.end())
        return c.fail(kInvalidHandle);
    if (c.r.es_di == nullptr)
        return c.fail(kInvalidFunction);
    DosMachine::Search &search = it->second;
    if (search.next >= search.left.size())
        return c.fail(kNoMoreFiles);
    FillFindRecord(search.left[search.next++], c.r.es_di);
    c.r.ax = handle;
    c.succeed();
}

// 714Eh: CX the attributes a match may have beyond read-only and archive.
void FindFirst(DosMachine &m, Call c) {
    std::string_view spec = Name(c.r.ds_dx);
    std::size_t cut = spec.find_last_of("\\/:");
    if (spec.empty() || cut == std::string_view::npos || cut + 1 == spec.size())
        return c.fail(kPathNotFound);
    std::string folder(spec.substr(0, spec[cut] == ':' ? cut + 1 : cut));
    if (folder.size() == 2 && folder[1] == ':')
        folder += '\\';
    std::string_view pattern = spec.substr(cut + 1);
    std::vector<FolderEntry> entries;
    if (std::uint16_t error = DiskListFolder(folder, entries); error != 0)
        return c.fail(error == kFileNotFound ? kPathNotFound : error);
    constexpr std::uint16_t kChosen = kAttrHidden | kAttrSystem | kAttrDirectory;
    std::uint16_t allowed = c.r.cx & kChosen;
    std::erase_if(entries, [&](const FolderEntry &e) {
        return (e.attributes & kChosen & ~allowed) != 0 || !Matches(pattern, e.name);
    });
    if (entries.empty())
        return c.fail(kNoMoreFiles);
    std::uint16_t handle = 1;
    while (m.searches.contains(handle))
        ++handle;
    m.searches[handle].left = std::move(entries);
    FindNext(m, c, handle);
}

void Delete(DosMachine &, Call c) {
    std::string_view path = Name(c.r.ds_dx);
    c.result(path.empty() ? kPathNotFound : DiskDelete(path));
}

void Attributes(DosMachine &m, Call c, bool set) {
    std::string_view path = Name(c.r.ds_dx);
    if (path.empty())
        return c.fail(kPathNotFound);
    if (set)
        return c.result(DiskSetAttributes(path, c.r.cx));
    std::uint16_t attributes = 0;
    if (const auto &made = m.just_created;
        made.held && made.path == path && m.handles[made.handle].file.get() == made.file) {
        c.r.cx = made.attributes;
        return c.succeed();
    }
    std::uint16_t error = DiskGetAttributes(path, attributes);
    if (error != 0)
        return c.fail(error);
    c.r.cx = attributes;
    c.succeed();
}

void ExtendedOpen(DosMachine &m, Call c, bool long_names) {
    std::string_view path = Name(c.r.ds_si);
    std::uint16_t access = c.r.bx & 0x07;
    if (long_names && access == 4) // read-only, last access date kept
        access = 0;
    if (access > 2)
        return c.fail(kInvalidAccess);
    std::uint16_t if_exists = c.r.dx & 0x0F, if_missing = (c.r.dx >> 4) & 0x0F;
    if ((c.r.dx & 0xFF00) != 0 || if_exists > 2 || if_missing > 1 ||
        (if_exists == 0 && if_missing == 0))
        return c.fail(kInvalidFunction);
    if (path.empty())
        return c.fail(kPathNotFound);

    // A free handle first, so a full table never touches the file.
    std::size_t handle = 0;
    while (handle < m.handle_count && m.handles[handle].kind != SlotKind::kFree)
        ++handle;
    if (handle >= m.handle_count)
        return c.fail(kTooManyOpenFiles);

    OpenRequest request;
    request.mode = static_cast<std::uint16_t>((c.r.bx & ~0x07) | access);
    request.attributes = c.r.cx;
    request.action = c.r.dx;
    Opened opened;
    if (std::uint16_t error = DiskOpen(path, request, opened); error != 0)
        return c.fail(error);

    Slot &slot = m.handles[handle];
    slot = Slot{};
    slot.kind = SlotKind::kFile;
    slot.file = std::move(opened.file);
    slot.access = static_cast<std::uint8_t>(access);
    slot.drive = DriveOf(path);
    if (access != 0 && m.first_written_file.empty())
        m.first_written_file = path;
    if (opened.action_taken == kCreated) {
        DosMachine::JustCreated &made = m.just_created;
        made.held = true;
        made.path.assign(path);
        made.attributes =
            static_cast<std::uint16_t>(kAttrArchive | (opened.made_read_only ? kAttrReadOnly : 0));
        made.handle = handle;
        made.file = slot.file.get();
    }
    c.r.ax = static_cast<std::uint16_t>(handle);
    c.r.cx = opened.action_taken;
    c.succeed();
}

void VolumeInformation(DosMachine &, Call c) {
    std::string_view root = Name(c.r.ds_dx);
    VolumeInfo info;
    if (std::uint16_t error = root.empty() ? kPathNotFound : DiskVolumeInfo(root, info); error)
        return c.fail(error);
    // The file system name goes in only when it fits, with its NUL.
    if (c.r.es_di != nullptr && info.file_system.size() < c.r.cx) {
        // The bound is strict to leave room for the NUL: "FAT" needs CX of at least 4. A buffer
        // that is missing or too small is not an error; the flags and limits below are still
        // returned.
        std::memcpy(c.r.es_di, info.file_system.c_str(), info.file_system.size() + 1);
    }
    c.r.bx = info.flags;
    c.r.cx = info.max_name;
    c.r.dx = info.max_path;
    c.succeed();
}

// 47h and 7147h: DL 0 = the current drive, 1 = A; the directory without drive
// or leading backslash into DS:SI, which holds `size` bytes.
void CurrentDirectory(DosMachine &, Call c, std::size_t size) {
    std::uint8_t dl = static_cast<std::uint8_t>(c.r.dx & 0xFF);
    if (dl > 26)
        return c.fail(kInvalidDrive);
    // DL 3 gives 'C' and DL 26 gives 'Z', the last one the check above lets through.
    char drive = dl == 0 ? DiskCurrentDrive() : static_cast<char>('A' + dl - 1);
    std::string directory;
    if (std::uint16_t error = DiskCurrentDirectory(drive, directory); error != 0)
        return c.fail(error);
    if (c.r.ds_si == nullptr)
        return c.fail(kInvalidFunction);
    // The directory and its NUL must fit, so with the 64 bytes of function 47h the longest answer
    // is 63 characters.
    if (directory.size() >= size)
        return c.fail(kPathNotFound);
    // DS:SI is the caller's buffer: DOS writes through it.
    std::memcpy(const_cast<char *>(c.r.ds_si), directory.c_str(), directory.size() + 1);
    c.r.ax = 0x0100;
    c.succeed();
}

void Read(DosMachine &m, Call c) {
    Slot *slot = Handle(m, c.r.bx);
    if (slot == nullptr)
        return c.fail(kInvalidHandle);
    // Reading nothing succeeds before the buffer and access checks, so a null buffer or a
    // write-only handle does not matter here.
    if (c.r.cx == 0) {
        c.r.ax = 0;
        return c.succeed();
    }
    if (c.r.ds_dx == nullptr)
        return c.fail(kAccessDenied);
    if (slot->kind == SlotKind::kDevice) { // nothing to read from the standard devices
        c.r.ax = 0;
        return c.succeed();
    }
    if (slot->access == 1)
        return c.fail(kAccessDenied);
    // DS:DX is the caller's buffer: DOS writes through it.
    auto *buffer = reinterpret_cast<std::byte *>(const_cast<char *>(c.r.ds_dx));
    IoResult io = slot->file->read({buffer, c.r.cx});
    if (io.error != 0)
        return c.fail(io.error);
    c.r.ax = static_cast<std::uint16_t>(io.count);
    c.succeed();
}

void Write(DosMachine &m, Call c) {
    Slot *slot = Handle(m, c.r.bx);
    if (slot == nullptr)
        return c.fail(kInvalidHandle);
    if (slot->kind == SlotKind::kDevice) { // the console swallows what it is given
        c.r.ax = c.r.cx;
        return c.succeed();
    }
    if (slot->access == 0)
        return c.fail(kAccessDenied);
    if (c.r.cx == 0) { // a write of nothing cuts the file here
        slot->written = true;
        if (std::uint16_t error = slot->file->truncate(); error != 0)
            return c.fail(error);
        c.r.ax = 0;
        return c.succeed();
    }
    if (c.r.ds_dx == nullptr)
        return c.fail(kAccessDenied);
    m.written_since_flush = true;
    IoResult io = slot->file->write({reinterpret_cast<const std::byte *>(c.r.ds_dx), c.r.cx});
    if (io.error != 0)
        return c.fail(io.error);
    slot->written = true;
    c.r.ax = static_cast<std::uint16_t>(io.count);
    c.succeed();
}

void Seek(DosMachine &m, Call c) {
    Slot *slot = Handle(m, c.r.bx);
    if (slot == nullptr)
        return c.fail(kInvalidHandle);
    std::uint8_t origin = static_cast<std::uint8_t>(c.r.ax & 0xFF);
    if (origin > 2)
        return c.fail(kInvalidFunction);
    if (slot->kind == SlotKind::kDevice) {
        c.r.ax = c.r.dx = 0;
        return c.succeed();
    }
    // CX:DX is a signed 32-bit distance: CX 0xFFFF with DX 0xFFF6 is -10, ten bytes back from the
    // current position or the end.
    auto offset = static_cast<std::int32_t>((static_cast<std::uint32_t>(c.r.cx) << 16) | c.r.dx);
    static constexpr SeekFrom kFrom[] = {SeekFrom::kBegin, SeekFrom::kCurrent, SeekFrom::kEnd};
    std::int64_t position = 0;
    if (std::uint16_t error = slot->file->seek(offset, kFrom[origin], position); error != 0)
        return c.fail(error);
    // The new position goes back split the same way, high word in DX: 0x12345 gives DX 1 and AX
    // 0x2345.
    auto p = static_cast<std::uint32_t>(position);
    c.r.dx = static_cast<std::uint16_t>(p >> 16);
    c.r.ax = static_cast<std::uint16_t>(p & 0xFFFF);
    c.succeed();
}

void Close(DosMachine &m, Call c) {
    Slot *slot = Handle(m, c.r.bx);
    if (slot == nullptr)
        return c.fail(kInvalidHandle);
    // The data is in the file when the handle is closed.
    std::uint16_t error = slot->file ? slot->file->flush() : 0;
    *slot = Slot{};
    // The slot has been released by now even if the flush failed, so the caller gets the error but
    // can't use the handle again. A closed device handle is freed too and may go to the next file.
    c.result(error);
}

void DeviceInfo(DosMachine &m, Call c) {
    Slot *slot = Handle(m, c.r.bx);
    if (slot == nullptr)
        return c.fail(kInvalidHandle);
    if (slot->kind == SlotKind::kDevice) {
        c.r.dx = slot->device_info;
    } else {
        // A disk file: its drive (0 = A) and bit 6 while nothing was written.
        std::uint16_t drive =
            slot->drive >= 'A' ? static_cast<std::uint16_t>(slot->drive - 'A') : 0;
        // An unwritten file on C: gives 2 | 0x40 = 0x42, and 0x02 after its first write.
        c.r.dx = static_cast<std::uint16_t>((drive & 0x3F) | (slot->written ? 0 : 0x40));
    }
    c.r.ax = c.r.dx;
    c.succeed();
}

void Dispatch(DosMachine &m, Call c, std::uint16_t key) {
    switch (key) {
    case 0x7139:
        return MakeDir(m, c, c.r.ds_dx);
    case 0x39:
        return MakeDir(m, c, c.r.ds_dx);
    case 0x7141:
        if (c.r.si != 0) // wildcard matching is not offered
            return c.fail(kInvalidFunction);
        return Delete(m, c);
    case 0x41:
        return Delete(m, c);
    case 0x713A:
    case 0x3A:
        return RemoveDir(m, c);
    case 0x714E:
        return FindFirst(m, c);
    case 0x714F:
        return FindNext(m, c, c.r.bx);
    case 0x71A1:
        return c.result(m.searches.erase(c.r.bx) ? 0 : kInvalidHandle);
    case 0x7143:
        if (std::uint8_t bl = c.r.bx & 0xFF; bl <= 1)
            return Attributes(m, c, bl == 1);
        return c.fail(kInvalidFunction);
    case 0x4300:
        return Attributes(m, c, false);
    case 0x4301:
        return Attributes(m, c, true);
    case 0x716C:
        return ExtendedOpen(m, c, true);
    case 0x6C00:
        return ExtendedOpen(m, c, false);
    case 0x71A0:
        return VolumeInformation(m, c);
    case 0x7147:
        return CurrentDirectory(m, c, kMaxPath);
    case 0x47:
        return CurrentDirectory(m, c, 64);
    case 0x19:
        c.r.ax = static_cast<std::uint16_t>((c.r.ax & 0xFF00) | (DiskCurrentDrive() - 'A'));
        return c.succeed();
    case 0x30:
        c.r.ax = static_cast<std::uint16_t>(m.personality.major | (m.personality.minor << 8));
        c.r.bx = 0xFF00; // OEM: Microsoft
        c.r.cx = 0;
        return c.succeed();
    case 0x4400:
        return DeviceInfo(m, c);
    case 0x3F:
        return Read(m, c);
    case 0x40:
        return Write(m, c);
    case 0x42:
        return Seek(m, c);
    case 0x3E:
        return Close(m, c);
    default:
        return c.fail(IsLongFileNameFunction(key) ? kLfnAbsent : kInvalidFunction);
    }
}

} // namespace

DosMachine::DosMachine() {
    static constexpr std::uint16_t kStandard[] = {kConsoleInfo, kConsoleInfo, kConsoleInfo,
                                                  kAuxInfo, kPrinterInfo};
    for (std::size_t i = 0; i < std::size(kStandard); ++i) {
        handles[i].kind = SlotKind::kDevice;
        handles[i].device_info = kStandard[i];
        handles[i].access = 2;
    }
}

// Looks through the whole array, not just the part below handle_count, and leaves out the devices.
std::size_t DosMachine::open_files() const {
    return static_cast<std::size_t>(std::count_if(
        handles.begin(), handles.end(), [](const Slot &s) { return s.kind == SlotKind::kFile; }));
}

void Settle(DosMachine &m, const DOSREGS &regs, std::uint16_t key) {
    if (key == 0x40)
        return SettleWrite(m);
    // Only the questions the installer asks of a file it has just made
    // leave it just made.
    bool asks_attributes = key == 0x4300 || (key == 0x7143 && (regs.bx & 0xFF) == 0);
    if (!asks_attributes && key != 0x4400)
        m.just_created.held = false;
    // Writes gathered on a handle reach the file before any other function
    // runs, so every other handle and every path function sees them.
    if (!m.written_since_flush)
        return;
    for (std::size_t i = 0; i < m.handle_count && i < kMaxHandles; ++i)
        if (m.handles[i].file)
            m.handles[i].file->flush();
    m.written_since_flush = false;
}

bool Offers(const DosMachine &m, std::uint16_t key) {
    if (IsLongFileNameFunction(key))
        return m.personality.long_file_names;
    return key != 0x6C00 || m.personality.extended_open;
}

void FailAbsent(DOSREGS &regs, std::uint16_t key) {
    Fail(regs, IsLongFileNameFunction(key) ? kLfnAbsent : kInvalidFunction);
}

void Fail(DOSREGS &regs, std::uint16_t error) {
    Call{regs}.fail(error);
}

void Carry(DosMachine &m, DOSREGS &regs, std::uint16_t key) {
    if (key == 0x40) // the copy's call, once every 2,048 bytes: no search for it
        return Write(m, Call{regs});
    Dispatch(m, Call{regs}, key);
}

Slot *WrittenSlot(DosMachine &m, const DOSREGS &regs) {
    Slot *slot = Handle(m, regs.bx);
    if (slot == nullptr || slot->kind != SlotKind::kFile || slot->access == 0 || regs.cx == 0 ||
        regs.ds_dx == nullptr)
        return nullptr;
    return slot;
}

// AX 0x716C stays whole, while 0x4202 becomes 0x42 because AL is only the seek origin there. Log,
// faults and Dispatch all rely on this one spelling.
std::uint16_t FunctionKey(std::uint16_t ax) {
    std::uint8_t ah = static_cast<std::uint8_t>(ax >> 8);
    switch (ah) {
    case 0x71: // long-file-name functions: AL names the function
    case 0x43: // attributes: AL 0 get, 1 set
    case 0x44: // IOCTL: AL the sub-function
    case 0x6C: // extended open: AL 0
        return ax;
    default:
        return ah;
    }
}

} // namespace dos
