// dde_win32.cpp -- the DDEML subset on real Windows: Win16's 32-bit DDEML
// handles over Win32's pointer-sized ones, and the Win16 callback behind a
// Win32 one.

#include "platform/win16.h"
#include "platform/win32/dde_bridge.h"
#include "platform/win32/foreground.h"
#include "platform/win32/handle_table.h"

namespace {

// Conversation, string and data handles share one table; 0 stays 0.
HandleTable<DWORD> &Handles() {
    static HandleTable<DWORD> table;
    return table;
}
// A real handle that is already in the table keeps its number, so a handle DDEML hands out twice
// compares equal on the Win16 side.
DWORD Wrap(w32::Handle real) {
    return Handles().wrap(real);
}
w32::Handle Real(DWORD handle) {
    return Handles().unwrap(handle);
}

std::uintptr_t CallbackThunk(std::uint32_t type, std::uint32_t format, w32::Handle conversation,
                             w32::Handle hsz1, w32::Handle hsz2, w32::Handle data,
                             std::uintptr_t data1, std::uintptr_t data2, void *context) {
    // The context is the Win16 callback itself, which DdeInitialize passed down and the instance's
    // slot has kept.
    auto callback = reinterpret_cast<PFNCALLBACK>(context);
    // Handles are wrapped on the way in. On the way out XTYP_REQUEST has the XCLASS_DATA bit, so
    // an answer of 5 is looked up as handle number 5; XTYP_CONNECT lacks it, so TRUE goes back as
    // plain 1.
    HDDEDATA answer =
        callback(static_cast<UINT>(type), static_cast<UINT>(format), Wrap(conversation), Wrap(hsz1),
                 Wrap(hsz2), Wrap(data), static_cast<DWORD>(data1), static_cast<DWORD>(data2));
    // Data transactions answer with a data handle; the others with a value.
    return (type & XCLASS_DATA) ? Real(answer) : answer;
}

} // namespace

UINT DdeInitialize(DWORD *instance, PFNCALLBACK callback, DWORD command, DWORD reserved) {
    // A null callback must not get through, because the slot table reads it as the sign of a free
    // slot.
    if (instance == nullptr || callback == nullptr || reserved != 0)
        return DMLERR_INVALIDPARAMETER;
    // A non-zero id addresses a live instance. DdeInit writes id only on success, so after a
    // failure the caller gets its own value back.
    std::uint32_t id = *instance;
    UINT status = static_cast<UINT>(
        w32::DdeInit(&id, CallbackThunk, reinterpret_cast<void *>(callback), command));
    *instance = id;
    return status;
}

BOOL DdeUninitialize(DWORD instance) {
    return w32::DdeUninit(instance) ? TRUE : FALSE;
}

HSZ DdeCreateStringHandle(DWORD instance, LPCSTR text, std::int16_t codePage) {
    return Wrap(w32::DdeString(instance, text, codePage == 0 ? CP_WINANSI : codePage));
}

BOOL DdeFreeStringHandle(DWORD instance, HSZ hsz) {
    return w32::DdeFreeString(instance, Real(hsz)) ? TRUE : FALSE;
}

HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, CONVCONTEXT *context) {
    // A server may open windows on the installer's behalf (the shell's
    // folder windows for a group): they do not take the keyboard from it.
    w32::HoldForeground();
    if (context == nullptr)
        return Wrap(w32::DdeConnectTo(instance, Real(service), Real(topic), nullptr));
    w32::DdeContext neutral{context->wFlags, context->wCountryID, context->iCodePage,
                            context->dwLangID, context->dwSecurity};
    return Wrap(w32::DdeConnectTo(instance, Real(service), Real(topic), &neutral));
}

BOOL DdeDisconnect(HCONV conversation) {
    return w32::DdeDisconnectFrom(Real(conversation)) ? TRUE : FALSE;
}

HDDEDATA DdeClientTransaction(LPVOID data, DWORD size, HCONV conversation, HSZ item, UINT format,
                              UINT type, DWORD timeout, DWORD *result) {
    std::uint32_t flags = 0;
    w32::Handle answer = w32::DdeTransaction(data, size, Real(conversation), Real(item), format,
                                             type, timeout, result ? &flags : nullptr);
    if (result != nullptr)
        *result = flags;
    // A transaction without data answers with plain TRUE; that is given a number like a handle, so
    // callers can test it only against 0.
    return Wrap(answer);
}

UINT DdeGetLastError(DWORD instance) {
    return static_cast<UINT>(w32::DdeError(instance));
}

DWORD DdeGetData(HDDEDATA data, LPVOID dest, DWORD size, DWORD offset) {
    return w32::DdeData(Real(data), dest, size, offset);
}

BOOL DdeFreeDataHandle(HDDEDATA data) {
    if (!w32::DdeFreeData(Real(data)))
        return FALSE;
    Handles().forget(data);
    return TRUE;
}
