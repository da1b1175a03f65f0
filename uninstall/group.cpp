/* group.cpp -- the Program Manager group: its seven items of ours go, and
   the group when nothing else is left in it. Program Manager tells what a
   group holds when asked for the group's name on its own topic: a first line
   for the group, then a line for each item, its name first in quotes. */
#include <cstring>

#include "uninstall/steps.h"

#define DDE_TIMEOUT 10000
#define ITEM_COUNT 7

static LPCSTR const ItemNames[ITEM_COUNT] = {
    "Viewlark Viewer",     "Uninstall Viewlark",   "Quick Start Guide", "Viewlark Read Me",
    "Viewlark Order Form", "MCI Help Information", "Vendor Information"};

static HDDEDATA CALLBACK UninstallDdeCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) {
    return 0;
}

static BOOL Execute(HCONV conversation, LPCSTR command) {
    DWORD result = 0;

    return DdeClientTransaction((LPVOID)command, (DWORD)lstrlen(command) + 1, conversation, 0,
                                CF_TEXT, XTYP_EXECUTE, DDE_TIMEOUT, &result) != 0;
}

/* The group's items: how many in all (-1 when Program Manager does not
   answer: no such group), and how many of each of our names. */
static int CountItems(HCONV conversation, HSZ group, int ours[ITEM_COUNT]) {
    HDDEDATA data;
    HGLOBAL block;
    LPSTR text;
    LPSTR line;
    DWORD size;
    int total = 0;
    int i;

    for (i = 0; i < ITEM_COUNT; i++)
        ours[i] = 0;
    data = DdeClientTransaction(NULL, 0, conversation, group, CF_TEXT, XTYP_REQUEST, DDE_TIMEOUT,
                                NULL);
    if (data == 0)
        return -1;
    size = DdeGetData(data, NULL, 0, 0);
    block = GlobalAlloc(GMEM_MOVEABLE, size + 1);
    text = block ? (LPSTR)GlobalLock(block) : NULL;
    if (text == NULL) {
        if (block)
            GlobalFree(block);
        DdeFreeDataHandle(data);
        return -1;
    }
    DdeGetData(data, text, size, 0);
    text[size] = '\0';
    DdeFreeDataHandle(data);

    line = std::strchr(text, '\n'); /* past the group's own line */
    while (line != NULL && *++line != '\0') {
        LPSTR next = std::strchr(line, '\n');
        LPSTR open = std::strchr(line, '"');
        LPSTR close = open ? std::strchr(open + 1, '"') : NULL;

        if (close != NULL && (next == NULL || close < next)) {
            total++;
            *close = '\0';
            for (i = 0; i < ITEM_COUNT; i++)
                if (lstrcmp(open + 1, ItemNames[i]) == 0)
                    ours[i]++;
            *close = '"';
        }
        line = next;
    }
    GlobalUnlock(block);
    GlobalFree(block);
    return total;
}

void RemoveGroupItems(void) {
    char command[64];
    int ours[ITEM_COUNT];
    DWORD instance = 0;
    HSZ service;
    HSZ group;
    HCONV conversation;
    int before;
    int after;
    int i;
    int n;

    if (DdeInitialize(&instance, UninstallDdeCallback,
                      APPCLASS_STANDARD | APPCMD_CLIENTONLY | CBF_FAIL_ADVISES |
                          CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS,
                      0) != DMLERR_NO_ERROR)
        return;
    service = DdeCreateStringHandle(instance, "PROGMAN", CP_WINANSI);
    group = DdeCreateStringHandle(instance, "Viewlark", CP_WINANSI);
    conversation = service && group ? DdeConnect(instance, service, service, NULL) : 0;
    if (conversation != 0) {
        before = CountItems(conversation, group, ours);
        /* The items' commands act on the active group: make it so. */
        if (before >= 0 && Execute(conversation, "[CreateGroup(Viewlark)]")) {
            for (i = 0; i < ITEM_COUNT; i++) {
                lstrcpy(command, "[DeleteItem(\"");
                lstrcat(command, ItemNames[i]);
                lstrcat(command, "\")]");
                for (n = 0; n < ours[i]; n++)
                    if (Execute(conversation, command))
                        UninstallState.ItemsRemoved++;
            }
            after = CountItems(conversation, group, ours);
            if (after == 0 && Execute(conversation, "[DeleteGroup(Viewlark)]"))
                UninstallState.GroupRemoved = TRUE;
            else
                UninstallState.GroupKept = after > 0;
        }
        DdeDisconnect(conversation);
    }
    if (group)
        DdeFreeStringHandle(instance, group);
    if (service)
        DdeFreeStringHandle(instance, service);
    DdeUninitialize(instance);
}
