/* uninstall.cpp -- the command line, the question, the order of the steps
   and the closing message. */
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "uninstall/steps.h"
#include "uninstall/uninstall.h"

// Turns a command line into one removal and an exit status. RunUninstaller parses the switches,
// clears the shared UninstallState, takes the destination from the module's path, asks unless
// silent, and runs the steps in a fixed order. The steps take no arguments from each other: they
// leave counts, names and flags in UninstallState, which ComposeReport reads at the end to word
// the closing message.
#define CAPTION "Uninstall Viewlark"
#define MESSAGE_SIZE 2048

UNINSTALLSTATE UninstallState;

/* The next blank-separated word of `*at` into `word` (cut to `size`);
   FALSE when none is left. */
static BOOL NextWord(LPCSTR *at, LPSTR word, std::size_t size) {
    LPCSTR p = *at;
    std::size_t n = 0;

    while (*p == ' ' || *p == '\t')
        p++;
    if (*p == '\0')
        return FALSE;
    while (*p != '\0' && *p != ' ' && *p != '\t') {
        // The rest of an overlong word is still stepped over, so its tail never comes back as a
        // word of its own. In ParseCommandLine's 8-byte buffer "-uninstall" is kept as "-uninst".
        if (n + 1 < size)
            word[n++] = *p;
        p++;
    }
    word[n] = '\0';
    *at = p;
    return TRUE;
}

// `letter` must be lower case, as the capital is worked out from it: 'u' - 'a' + 'A' is 'U'. The
// end test at word[2] refuses anything longer than two characters, a cut word included.
static BOOL SameSwitch(LPCSTR word, char letter) {
    return word[0] == '-' && (word[1] == letter || word[1] == letter - 'a' + 'A') &&
           word[2] == '\0';
}

/* "." first, then "-u" and perhaps "-s" in any order; anything else makes it
   not an uninstall. */
static BOOL ParseCommandLine(LPCSTR commandLine, BOOL *silent) {
    char word[8];
    LPCSTR at = commandLine ? commandLine : "";
    BOOL uninstall = FALSE;

    *silent = FALSE;
    if (!NextWord(&at, word, sizeof word) || lstrcmp(word, ".") != 0)
        return FALSE;
    while (NextWord(&at, word, sizeof word)) {
        if (SameSwitch(word, 'u'))
            uninstall = TRUE;
        else if (SameSwitch(word, 's'))
            *silent = TRUE;
        else
            return FALSE;
    }
    return uninstall;
}

/* The destination: the program's folder, without its trailing separator
   unless it is a drive's root. FALSE when the path names no folder. */
static BOOL TakeDestination(LPCSTR modulePath) {
    LPSTR destination = UninstallState.Destination;
    std::size_t n;

    lstrcpy(destination, modulePath);
    n = std::strlen(destination);
    // Walks back to just after the last separator or drive colon, which drops the file name.
    // "C:\VLRK\VLRK.EXE" stops at n = 8; a path with neither, or an empty one, reaches 0.
    while (n > 0 && destination[n - 1] != '\\' && destination[n - 1] != '/' &&
           destination[n - 1] != ':')
        n--;
    if (n == 0)
        return FALSE;
    // "C:\VLRK\" goes from 8 characters to 7, while "C:\" stays at 3. IsRoot later knows that
    // short form, and the folder steps then neither remove nor search a drive's root.
    if (n > 1 && destination[n - 1] != ':' && !(n == 3 && destination[1] == ':'))
        n--; /* the separator goes, but a root's */
    destination[n] = '\0';
    return TRUE;
}

static void Append(LPSTR text, LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
// `text` must already be a terminated string in a buffer of MESSAGE_SIZE bytes, since the room
// left is counted from that constant. What does not fit is cut, and later calls then add nothing.
// Long names can get there: ten paths of 259 characters make 2590.
static void Append(LPSTR text, LPCSTR format, ...) {
    std::size_t n = std::strlen(text);
    va_list arguments;

    va_start(arguments, format);
    std::vsnprintf(text + n, MESSAGE_SIZE - n, format, arguments);
    va_end(arguments);
}

// `count` is the full tally, not the number of names stored: NoteName stops storing at
// UNINSTALL_NAMED while its callers go on counting. A count of 7 gives five names and " and 2
// more".
static void AppendNames(LPSTR text, char names[UNINSTALL_NAMED][UNINSTALL_PATH], WORD count) {
    WORD i;

    for (i = 0; i < count && i < UNINSTALL_NAMED; i++)
        Append(text, "%s%s", i ? ", " : ": ", names[i]);
    if (count > UNINSTALL_NAMED)
        Append(text, " and %u more", (unsigned)(count - UNINSTALL_NAMED));
}

static LPCSTR Plural(unsigned count, LPCSTR one, LPCSTR more) {
    return count == 1 ? one : more;
}

static void ComposeReport(LPSTR text) {
    const UNINSTALLSTATE *s = &UninstallState;
    // Both outcomes count as removed associations: 3 restored and 2 deleted read as "5 file
    // associations (3 given back ...)".
    unsigned extensions = (unsigned)(s->ExtensionsRestored + s->ExtensionsDeleted);

    // Append looks for the end of the string, and the block from GlobalAlloc is not zeroed.
    text[0] = '\0';
    Append(text, "Viewlark has been removed from %s.\n\nRemoved: %u %s", s->Destination,
           (unsigned)s->FilesRemoved, Plural(s->FilesRemoved, "file", "files"));
    if (s->DestinationRemoved)
        Append(text, " and the folder");
    if (extensions)
        Append(text, "; %u file %s (%u given back to the program that had %s before)", extensions,
               Plural(extensions, "association", "associations"), (unsigned)s->ExtensionsRestored,
               Plural(s->ExtensionsRestored, "it", "them"));
    if (s->ItemsRemoved)
        Append(text, "; %u Program Manager %s", (unsigned)s->ItemsRemoved,
               Plural(s->ItemsRemoved, "item", "items"));
    if (s->GroupRemoved)
        Append(text, " and the group \"Viewlark\"");
    Append(text, ".");

    // Each section below has its condition here too; one added below alone could be skipped, or
    // leave "Kept:" out.
    if (!s->FilesKept && !s->FolderKept && !s->FilesFailed && !s->ExtensionsLeft && !s->GroupKept)
        return;
    Append(text, "\n\nKept:");
    if (s->FolderKept)
        Append(text, "\nthe folder %s, which holds what Viewlark did not install", s->Destination);
    if (s->FilesKept) {
        Append(text, "\n%u %s Viewlark did not install, in %s", (unsigned)s->FilesKept,
               Plural(s->FilesKept, "file", "files"), s->Destination);
        AppendNames(text, (char(*)[UNINSTALL_PATH])s->Kept, s->FilesKept);
    }
    if (s->FilesFailed) {
        Append(text, "\n%u %s that could not be deleted (run the uninstall again)",
               (unsigned)s->FilesFailed, Plural(s->FilesFailed, "file", "files"));
        AppendNames(text, (char(*)[UNINSTALL_PATH])s->Failed, s->FilesFailed);
    }
    if (s->ExtensionsLeft)
        Append(text, "\n%s, which another program has taken since", s->Left);
    if (s->GroupKept)
        Append(text, "\nthe group \"Viewlark\", which holds items that are not Viewlark's");
}

std::int16_t RunUninstaller(HINSTANCE instance, LPCSTR commandLine) {
    char modulePath[UNINSTALL_PATH];
    BOOL silent;
    HGLOBAL block;
    LPSTR text;

    if (!ParseCommandLine(commandLine, &silent))
        return UNINSTALL_NOT_ASKED;
    // The record is global, so a second call in the same process would otherwise add to the first
    // one's counts.
    std::memset(&UninstallState, 0, sizeof UninstallState);
    UninstallState.Silent = silent;
    // An assumption to begin with: UninstallDosCall clears it at the first answer that DOS lacks
    // the long-name functions.
    UninstallState.LongFileNames = TRUE;
    // If nothing fills the path, TakeDestination finds it empty and the run ends as not installed.
    modulePath[0] = '\0';
    /* Asked before the hand-over: a temporary copy's status reaches no
       caller, and "not installed" must. */
    if (IsViewlarkInstalled() && RunFromTemporaryCopy(instance, modulePath, sizeof modulePath))
        return UNINSTALL_DONE; /* the copy goes on */
    if (!IsViewlarkInstalled() || !TakeDestination(modulePath)) {
        if (!silent)
            MessageBox(0, "Viewlark is not installed: there is nothing to remove.", CAPTION, MB_OK);
        return UNINSTALL_NOT_INSTALLED;
    }
    if (!silent) {
        char question[UNINSTALL_PATH + 160];
        std::snprintf(question, sizeof question,
                      "Remove Viewlark from %s, with its file associations and its Program "
                      "Manager items?",
                      UninstallState.Destination);
        if (MessageBox(0, question, CAPTION, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return UNINSTALL_DECLINED;
    }

    // RemoveLoggedFiles notes the folders that RemoveEmptiedFolders tries, and that one sets
    // DestinationRemoved, which ListKeptFiles tests first. The log is a key below "Viewlark", so
    // it has to be read before RemoveClass.
    RemoveLoggedFiles();
    RemoveEmptiedFolders();
    ListKeptFiles();
    RestoreExtensions();
    RemoveClass();
    RemoveGroupItems();
    RegDeleteUninstallEntry("Viewlark");

    if (!silent) {
        // Without memory for the report the message is left out, but the removal and its status
        // stand.
        block = GlobalAlloc(GMEM_MOVEABLE, MESSAGE_SIZE);
        text = block ? (LPSTR)GlobalLock(block) : NULL;
        if (text != NULL) {
            ComposeReport(text);
            MessageBox(0, text, CAPTION, MB_OK | MB_ICONINFORMATION);
            GlobalUnlock(block);
        }
        if (block)
            GlobalFree(block);
    }
    // Only files that could not be deleted change the status; kept files, extensions or a kept
    // group still give UNINSTALL_DONE.
    return UninstallState.FilesFailed ? UNINSTALL_INCOMPLETE : UNINSTALL_DONE;
}
