// api.cpp -- the DDEML calls of win16.h, on the machine's DDEML.
#include "platform/host/machine.h"
#include "platform/win16.h"

// Passes the DDEML calls on to the machine's dde object, which does the work and keeps the state.
// Calls that start something, such as initializing, making a string handle, connecting or running
// a transaction, ask host::FailCall by name first; if it says so, they report failure without
// reaching dde. The calls that release things, read data or ask for the last error go straight
// through.
UINT DdeInitialize(DWORD *instance, PFNCALLBACK callback, DWORD command, DWORD reserved) {
    if (host::FailCall("DdeInitialize"))
        return DMLERR_SYS_ERROR;
    return host::machine().dde.initialize(instance, callback, command, reserved);
}

BOOL DdeUninitialize(DWORD instance) {
    return host::machine().dde.uninitialize(instance);
}

HSZ DdeCreateStringHandle(DWORD instance, LPCSTR text, std::int16_t codePage) {
    if (host::FailCall("DdeCreateStringHandle"))
        return 0;
    return host::machine().dde.create_string_handle(instance, text, codePage);
}

BOOL DdeFreeStringHandle(DWORD instance, HSZ hsz) {
    return host::machine().dde.free_string_handle(instance, hsz);
}

// A conversation of 0 means that no connection was made.
HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, CONVCONTEXT *context) {
    if (host::FailCall("DdeConnect"))
        return 0;
    return host::machine().dde.connect(instance, service, topic, context);
}

BOOL DdeDisconnect(HCONV conversation) {
    return host::machine().dde.disconnect(conversation);
}

HDDEDATA DdeClientTransaction(LPVOID data, DWORD size, HCONV conversation, HSZ item, UINT format,
                              UINT type, DWORD timeout, DWORD *result) {
    if (host::FailCall("DdeClientTransaction")) {
        // The caller may pass no result. If there is one, it is set here, because dde is not
        // reached to fill it in.
        if (result)
            *result = DDE_FNOTPROCESSED;
        return 0;
    }
    return host::machine().dde.client_transaction(data, size, conversation, item, format, type,
                                                  timeout, result);
}

UINT DdeGetLastError(DWORD instance) {
    return host::machine().dde.last_error(instance);
}

DWORD DdeGetData(HDDEDATA data, LPVOID dest, DWORD size, DWORD offset) {
    return host::machine().dde.get_data(data, dest, size, offset);
}

BOOL DdeFreeDataHandle(HDDEDATA data) {
    return host::machine().dde.free_data(data);
}
