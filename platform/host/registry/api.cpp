// api.cpp -- the SHELL registration calls of win16.h, on the machine's database.
#include "platform/host/machine.h"
#include "platform/win16.h"

// Passes the registration calls on to the machine's registry. Except for RegCloseKey and the two
// uninstall calls, each asks host::FailCall by name first and, if told to fail, returns an error
// without touching the database.
LONG RegCreateKey(HKEY key, LPCSTR subKey, HKEY *result) {
    if (host::FailCall("RegCreateKey")) {
        if (result)
            *result = 0;
        return ERROR_CANTWRITE;
    }
    return host::machine().registry.create_key(key, subKey, result);
}

LONG RegOpenKey(HKEY key, LPCSTR subKey, HKEY *result) {
    if (host::FailCall("RegOpenKey")) {
        // Cleared so that a caller who overlooks the error does not go on with an old key.
        if (result)
            *result = 0;
        return ERROR_CANTOPEN;
    }
    return host::machine().registry.open_key(key, subKey, result);
}

LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD size) {
    if (host::FailCall("RegSetValue"))
        return ERROR_CANTWRITE;
    return host::machine().registry.set_value(key, subKey, type, data, size);
}

LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG *size) {
    if (host::FailCall("RegQueryValue"))
        return ERROR_CANTREAD;
    return host::machine().registry.query_value(key, subKey, value, size);
}

// Has no failure branch here, so a close always reaches the registry.
LONG RegCloseKey(HKEY key) {
    return host::machine().registry.close_key(key);
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey) {
    if (host::FailCall("RegDeleteKey"))
        return ERROR_CANTWRITE;
    return host::machine().registry.delete_key(key, subKey);
}

LONG RegEnumKey(HKEY key, DWORD index, LPSTR name, DWORD size) {
    if (host::FailCall("RegEnumKey"))
        return ERROR_CANTREAD;
    return host::machine().registry.enum_key(key, index, name, size);
}

// Windows 3.1 keeps no list of installed programs.
LONG RegSetUninstallEntry(const UNINSTALLENTRY *) {
    // The entry is not looked at. Success lets a caller that checks the result carry on.
    return ERROR_SUCCESS;
}
LONG RegDeleteUninstallEntry(LPCSTR) {
    // With no list there is nothing to remove, so this succeeds for any name, null included.
    return ERROR_SUCCESS;
}
