/* steps.h -- the uninstaller's steps and the one record they share. */
#ifndef VLRK_UNINSTALL_STEPS_H
#define VLRK_UNINSTALL_STEPS_H

#include "platform/win16.h"

#define UNINSTALL_PATH 260
#define UNINSTALL_FOLDERS 64 /* subfolders of the destination it looks after */
#define UNINSTALL_NAMED 5    /* kept or failed files named in the message */
#define UNINSTALL_EXTENSIONS 10

typedef struct tagUNINSTALLSTATE {
    BOOL Silent;
    BOOL LongFileNames;
    char Destination[UNINSTALL_PATH]; /* without a trailing separator, but a root's */
    /* The subfolders the log's names pass through, each once. */
    char Folders[UNINSTALL_FOLDERS][UNINSTALL_PATH];
    WORD FolderCount;
    WORD FilesRemoved;
    WORD FilesFailed; /* logged files that are there and could not be deleted */
    char Failed[UNINSTALL_NAMED][UNINSTALL_PATH];
    WORD FilesKept; /* files left in the destination: not the product's */
    char Kept[UNINSTALL_NAMED][UNINSTALL_PATH];
    BOOL DestinationRemoved;
    BOOL FolderKept;         /* it stays with no file of others found in it */
    WORD ExtensionsRestored; /* back to their earlier class */
    WORD ExtensionsDeleted;  /* they had none */
    WORD ExtensionsLeft;     /* another program has them now */
    char Left[UNINSTALL_EXTENSIONS * 6];
    WORD ItemsRemoved;
    BOOL GroupRemoved;
    BOOL GroupKept; /* it holds items of others */
} UNINSTALLSTATE;

extern UNINSTALLSTATE UninstallState;

extern LPCSTR const UninstallExtensions[UNINSTALL_EXTENSIONS];

/* files.cpp */
void RemoveLoggedFiles(void);
void RemoveEmptiedFolders(void);
void ListKeptFiles(void);
/* classes.cpp */
BOOL IsViewlarkInstalled(void);
void RestoreExtensions(void);
void RemoveClass(void);
/* group.cpp */
void RemoveGroupItems(void);

#endif
