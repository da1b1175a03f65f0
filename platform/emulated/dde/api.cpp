// api.cpp -- the DDEML calls of win16.h, on the machine's DDEML.
#include "platform/emulated/machine.h"
#include "platform/win16.h"

UINT DdeInitialize(DWORD *instance, PFNCALLBACK callback, DWORD command, DWORD reserved) {
    if (emu::FailCall("DdeInitialize"))
        return DMLERR_SYS_ERROR;
    return emu::TheMachine().dde.initialize(instance, callback, command, reserved);
}

BOOL DdeUninitialize(DWORD instance) {
    return emu::TheMachine().dde.uninitialize(instance);
}

HSZ DdeCreateStringHandle(DWORD instance, LPCSTR text, std::int16_t codePage) {
    if (emu::FailCall("DdeCreateStringHandle"))
        return 0;
    return emu::TheMachine().dde.create_string_handle(instance, text, codePage);
}

BOOL DdeFreeStringHandle(DWORD instance, HSZ hsz) {
    return emu::TheMachine().dde.free_string_handle(instance, hsz);
}

HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, CONVCONTEXT *context) {
    if (emu::FailCall("DdeConnect"))
        return 0;
    // A DDE partner runs while we wait for it; the group folder's lock is
    // never awaited holding the registry's.
    emu::TheMachine().registry.end_lease();
    return emu::TheMachine().dde.connect(instance, service, topic, context);
}

BOOL DdeDisconnect(HCONV conversation) {
    emu::TheMachine().registry.end_lease();
    return emu::TheMachine().dde.disconnect(conversation);
}

HDDEDATA DdeClientTransaction(LPVOID data, DWORD size, HCONV conversation, HSZ item, UINT format,
                              UINT type, DWORD timeout, DWORD *result) {
    if (emu::FailCall("DdeClientTransaction")) {
        if (result)
            *result = DDE_FNOTPROCESSED;
        return 0;
    }
    emu::TheMachine().registry.end_lease();
    return emu::TheMachine().dde.client_transaction(data, size, conversation, item, format, type,
                                                    timeout, result);
}

UINT DdeGetLastError(DWORD instance) {
    return emu::TheMachine().dde.last_error(instance);
}

DWORD DdeGetData(HDDEDATA data, LPVOID dest, DWORD size, DWORD offset) {
    return emu::TheMachine().dde.get_data(data, dest, size, offset);
}

BOOL DdeFreeDataHandle(HDDEDATA data) {
    return emu::TheMachine().dde.free_data(data);
}
