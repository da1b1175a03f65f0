// api.cpp -- the SHELL registration calls of win16.h, on the machine's database.
#include "platform/emulated/machine.h"
#include "platform/win16.h"

// When FailCall returns true the call ends before the database is reached, so no key is made.
LONG RegCreateKey(HKEY key, LPCSTR subKey, HKEY *result) {
    if (emu::FailCall("RegCreateKey")) {
        // The handle table never gives out 0, so a caller that ignores the error is left with no
        // open handle.
        if (result)
            *result = 0;
        return ERROR_CANTWRITE;
    }
    return emu::TheMachine().registry.create_key(key, subKey, result);
}

LONG RegOpenKey(HKEY key, LPCSTR subKey, HKEY *result) {
    if (emu::FailCall("RegOpenKey")) {
        if (result)
            *result = 0;
        return ERROR_CANTOPEN;
    }
    return emu::TheMachine().registry.open_key(key, subKey, result);
}

LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD size) {
    if (emu::FailCall("RegSetValue"))
        return ERROR_CANTWRITE;
    return emu::TheMachine().registry.set_value(key, subKey, type, data, size);
}

LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG *size) {
    // Failing here leaves `value` and `*size` as the caller set them.
    if (emu::FailCall("RegQueryValue"))
        return ERROR_CANTREAD;
    return emu::TheMachine().registry.query_value(key, subKey, value, size);
}

// Does not ask FailCall, unlike the other calls that reach the database, so a close always gets
// there.
LONG RegCloseKey(HKEY key) {
    return emu::TheMachine().registry.close_key(key);
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey) {
    if (emu::FailCall("RegDeleteKey"))
        return ERROR_CANTWRITE;
    return emu::TheMachine().registry.delete_key(key, subKey);
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD size) {
    // Returns with `name` unwritten, whatever the index.
    if (emu::FailCall("RegEnumKey"))
        return ERROR_CANTREAD;
    return emu::TheMachine().registry.enum_key(key, index, name, size);
}

// Windows 3.1 keeps no list of installed programs.
LONG RegSetUninstallEntry(const UNINSTALLENTRY *) {
    return ERROR_SUCCESS;
}
// Succeeds for any name, even null, without reading it: RegSetUninstallEntry stores nothing to
// remove.
LONG RegDeleteUninstallEntry(LPCSTR) {
    return ERROR_SUCCESS;
}
