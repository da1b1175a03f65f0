// dde_bridge.cpp -- the Windows build's DDEML, against windows.h.
#include <windows.h>

#include <ddeml.h>

#include "platform/win32/dde_bridge.h"

namespace w32 {

namespace {

// Handles cross the bridge as pointer-sized integers, so these two casts only reinterpret the
// bits; no ownership moves and nothing is checked.
template <typename T> T As(Handle h) {
    return reinterpret_cast<T>(h);
}
template <typename T> Handle From(T p) {
    return reinterpret_cast<Handle>(p);
}

// A Win32 DDEML callback carries no context of its own, so each instance
// gets one of a few fixed entry points, and each entry point its slot.
struct Slot {
    // Null marks the slot as free; both SlotOf and Entry rely on this.
    DdeCallback callback = nullptr;
    void *context = nullptr;
    // Stays 0 for a new instance until DdeInitializeA has returned its id.
    DWORD instance = 0;
};
// Also the number of DDEML instances that can be live at once. Raising it needs more Entry<N>
// items in kEntries, or the added ones would be null.
constexpr int kSlots = 8;

Slot *Slots() {
    static Slot slots[kSlots];
    return slots;
}

// N is fixed at compile time, so the function's address alone tells which slot a call belongs to:
// Entry<3> reads Slots()[3].
template <int N>
HDDEDATA CALLBACK Entry(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                        HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2) {
    const Slot &slot = Slots()[N];
    if (slot.callback == nullptr)
        return nullptr;
    return As<HDDEDATA>(slot.callback(type, format, From(conversation), From(hsz1), From(hsz2),
                                      From(data), data1, data2, slot.context));
}

constexpr PFNCALLBACK kEntries[kSlots] = {Entry<0>, Entry<1>, Entry<2>, Entry<3>,
                                          Entry<4>, Entry<5>, Entry<6>, Entry<7>};

// The slot of a live instance, or with 0 a free slot; -1 when there is none.
int SlotOf(DWORD instance) {
    // With slots 0 and 1 taken, SlotOf(0) gives 2, while the id held in slot 1 gives 1.
    for (int i = 0; i < kSlots; ++i) {
        const Slot &slot = Slots()[i];
        if (instance != 0 ? slot.callback != nullptr && slot.instance == instance
                          : slot.callback == nullptr)
            return i;
    }
    return -1;
}

} // namespace

std::uint32_t DdeInit(std::uint32_t *instance, DdeCallback callback, void *context,
                      std::uint32_t command) {
    DWORD id = *instance;
    // A live instance keeps its slot; a new one takes a free slot.
    int slot = SlotOf(id);
    // A nonzero id that matches no slot is the caller's error; a zero id gets here only when all
    // the slots are taken.
    if (slot < 0)
        return id != 0 ? DMLERR_INVALIDPARAMETER : DMLERR_SYS_ERROR;
    Slot saved = Slots()[slot];
    // Filled before DdeInitializeA, so that a callback arriving during that call already finds its
    // target.
    Slots()[slot] = Slot{callback, context, id};
    UINT status = DdeInitializeA(&id, kEntries[slot], command, 0);
    if (status != DMLERR_NO_ERROR) {
        // Puts back what was there: a new instance's slot becomes free again, a live one keeps its
        // earlier callback and context.
        Slots()[slot] = saved;
        return status;
    }
    Slots()[slot].instance = id;
    *instance = id;
    return status;
}

bool DdeUninit(std::uint32_t instance) {
    // The slot is cleared only after DDEML has let go of the instance, so callbacks during the
    // shutdown still get through; on failure the slot stays in use.
    bool ok = DdeUninitialize(instance) != 0;
    if (int slot = SlotOf(instance); slot >= 0 && ok)
        Slots()[slot] = Slot{};
    return ok;
}

Handle DdeString(std::uint32_t instance, const char *text, int codePage) {
    return From(DdeCreateStringHandleA(instance, text, codePage));
}

bool DdeFreeString(std::uint32_t instance, Handle hsz) {
    return DdeFreeStringHandle(instance, As<HSZ>(hsz)) != 0;
}

Handle DdeConnectTo(std::uint32_t instance, Handle service, Handle topic,
                    const DdeContext *context) {
    // Without a context DDEML uses its default one.
    if (context == nullptr)
        return From(DdeConnect(instance, As<HSZ>(service), As<HSZ>(topic), nullptr));
    CONVCONTEXT real{};
    real.cb = sizeof real;
    real.wFlags = context->flags;
    real.wCountryID = context->countryId;
    real.iCodePage = context->codePage;
    real.dwLangID = context->langId;
    real.dwSecurity = context->security;
    real.qos.Length = sizeof real.qos;
    real.qos.ImpersonationLevel = SecurityImpersonation;
    real.qos.ContextTrackingMode = SECURITY_STATIC_TRACKING;
    real.qos.EffectiveOnly = TRUE;
    return From(DdeConnect(instance, As<HSZ>(service), As<HSZ>(topic), &real));
}

bool DdeDisconnectFrom(Handle conversation) {
    return DdeDisconnect(As<HCONV>(conversation)) != 0;
}

Handle DdeTransaction(void *data, std::uint32_t size, Handle conversation, Handle item,
                      std::uint32_t format, std::uint32_t type, std::uint32_t timeout,
                      std::uint32_t *result) {
    DWORD flags = 0;
    // DDEML gets the address of a local DWORD only when the caller wants the result; as flags
    // starts at 0, a call that sets nothing reports 0.
    HDDEDATA answer =
        DdeClientTransaction(static_cast<LPBYTE>(data), size, As<HCONV>(conversation),
                             As<HSZ>(item), format, type, timeout, result ? &flags : nullptr);
    if (result != nullptr)
        *result = flags;
    return From(answer);
}

std::uint32_t DdeData(Handle data, void *dest, std::uint32_t size, std::uint32_t offset) {
    return DdeGetData(reinterpret_cast<HDDEDATA>(data), static_cast<LPBYTE>(dest), size, offset);
}
bool DdeFreeData(Handle data) {
    return DdeFreeDataHandle(reinterpret_cast<HDDEDATA>(data)) != 0;
}
std::uint32_t DdeError(std::uint32_t instance) {
    return DdeGetLastError(instance);
}

} // namespace w32
