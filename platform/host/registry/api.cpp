// api.cpp -- the SHELL registration calls of win16.h, on the machine's database.
#include "platform/host/machine.h"
#include "platform/win16.h"

LONG RegCreateKey(HKEY key, LPCSTR subKey, HKEY *result) {
    return host::machine().registry.create_key(key, subKey, result);
}

LONG RegOpenKey(HKEY key, LPCSTR subKey, HKEY *result) {
    return host::machine().registry.open_key(key, subKey, result);
}

LONG RegSetValue(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD size) {
    return host::machine().registry.set_value(key, subKey, type, data, size);
}

LONG RegQueryValue(HKEY key, LPCSTR subKey, LPSTR value, LONG *size) {
    return host::machine().registry.query_value(key, subKey, value, size);
}

LONG RegCloseKey(HKEY key) {
    return host::machine().registry.close_key(key);
}

LONG RegDeleteKey(HKEY key, LPCSTR subKey) {
    return host::machine().registry.delete_key(key, subKey);
}
