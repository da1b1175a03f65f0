// files.cpp -- the KERNEL file calls on DOS handles: _hread, _hwrite, _llseek
// and _lclose, each a loop of or a single interrupt 21h call.
#include <algorithm>
#include <cstdint>

#include "platform/win16.h"

namespace {

// DOS moves at most 64K - 1 bytes a call; the huge calls go in pieces.
constexpr LONG kChunk = 0x8000;

} // namespace

LONG _hread(HFILE file, LPVOID buffer, LONG count) {
    if (count < 0 || (count > 0 && buffer == nullptr))
        return HFILE_ERROR;
    auto *out = static_cast<char *>(buffer);
    LONG done = 0;
    while (done < count) {
        DOSREGS regs = {};
        regs.ax = 0x3F00;
        regs.bx = static_cast<WORD>(file);
        regs.cx = static_cast<WORD>(std::min(count - done, kChunk));
        regs.ds_dx = out + done;
        DOS3Call(&regs);
        if (regs.carry)
            return HFILE_ERROR;
        done += regs.ax;
        if (regs.ax < regs.cx) // end of file
            break;
    }
    return done;
}

LONG _hwrite(HFILE file, LPCVOID buffer, LONG count) {
    if (count < 0 || (count > 0 && buffer == nullptr))
        return HFILE_ERROR;
    const auto *in = static_cast<const char *>(buffer);
    LONG done = 0;
    // A count of 0 still makes one call: DOS cuts the file at its position.
    do {
        DOSREGS regs = {};
        regs.ax = 0x4000;
        regs.bx = static_cast<WORD>(file);
        regs.cx = static_cast<WORD>(std::min(count - done, kChunk));
        regs.ds_dx = in + done;
        DOS3Call(&regs);
        if (regs.carry)
            return HFILE_ERROR;
        done += regs.ax;
        if (regs.ax < regs.cx) // the disk is full
            break;
    } while (done < count);
    return done;
}

LONG _llseek(HFILE file, LONG offset, std::int16_t origin) {
    DOSREGS regs = {};
    regs.ax = static_cast<WORD>(0x4200 | (origin & 0xFF));
    regs.bx = static_cast<WORD>(file);
    regs.cx = HIWORD(offset);
    regs.dx = LOWORD(offset);
    DOS3Call(&regs);
    if (regs.carry)
        return HFILE_ERROR;
    return static_cast<LONG>((static_cast<DWORD>(regs.dx) << 16) | regs.ax);
}

HFILE _lclose(HFILE file) {
    DOSREGS regs = {};
    regs.ax = 0x3E00;
    regs.bx = static_cast<WORD>(file);
    DOS3Call(&regs);
    return regs.carry ? HFILE_ERROR : 0;
}
