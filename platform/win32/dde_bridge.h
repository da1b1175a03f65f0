// dde_bridge.h -- the Win32 DDEML calls of the Windows build, in neutral
// types, so that win16.h and windows.h never meet in one file: dde_bridge.cpp
// includes windows.h, dde_win32.cpp (which calls it) win16.h.
#pragma once

#include <cstdint>

#include "platform/win32/bridge.h"

namespace w32 {

// Called with every DDEML callback of an instance; returns what the Win32
// callback returns. `context` is the one given to DdeInit.
using DdeCallback = std::uintptr_t (*)(std::uint32_t type, std::uint32_t format,
                                       Handle conversation, Handle hsz1, Handle hsz2, Handle data,
                                       std::uintptr_t data1, std::uintptr_t data2, void *context);

struct DdeContext {
    std::uint32_t flags, countryId;
    std::int32_t codePage;
    std::uint32_t langId, security;
};

// DdeInitialize; at most eight instances can hold a callback at a time
// (DMLERR_SYS_ERROR beyond).
std::uint32_t DdeInit(std::uint32_t *instance, DdeCallback callback, void *context,
                      std::uint32_t command);
bool DdeUninit(std::uint32_t instance);
Handle DdeString(std::uint32_t instance, const char *text, int codePage);
bool DdeFreeString(std::uint32_t instance, Handle hsz);
Handle DdeConnectTo(std::uint32_t instance, Handle service, Handle topic,
                    const DdeContext *context);
bool DdeDisconnectFrom(Handle conversation);
Handle DdeTransaction(void *data, std::uint32_t size, Handle conversation, Handle item,
                      std::uint32_t format, std::uint32_t type, std::uint32_t timeout,
                      std::uint32_t *result);
std::uint32_t DdeError(std::uint32_t instance);
std::uint32_t DdeData(Handle data, void *dest, std::uint32_t size, std::uint32_t offset);
bool DdeFreeData(Handle data);

} // namespace w32
