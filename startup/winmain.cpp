/* winmain.cpp -- the entry point, the installer's directory and the two switches. */
#include "startup/setup.h"

std::int16_t WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                            std::int16_t showCommand) {
    (void)showCommand;
    /* The state's values at load: the default destination, the run offer. */
    ResetInstaller();
    /* A second copy records its instance and directory too: every resource,
       every dialog and the options file need them. */
    (void)previousInstance;
    InitInstance(instance);
    ReadCommandLine(commandLine);
    /* The process's exit status says how the installation ended: a silent
       or scripted run has no other way to tell a failure from success. */
    return RunInstallSequence();
}

void InitInstance(HINSTANCE instance) {
    std::int16_t i;

    InstallState.InstanceHandle = instance;
    InstallState.InstallerDirectory[0] = '\0';
    if (GetModuleFileName(instance, InstallState.InstallerDirectory, PATH_SIZE) <= 0) {
        InstallState.InstallerDirectory[0] = '\0';
        return;
    }
    InstallState.InstallerDirectory[PATH_SIZE - 1] = '\0';
    for (i = lstrlen(InstallState.InstallerDirectory) - 1; i >= 0; i--) {
        char c = InstallState.InstallerDirectory[i];
        if (c == '\\' || c == '/') {
            InstallState.InstallerDirectory[i + 1] = '\0';
            return;
        }
        if (c == ':') {
            /* A drive and a file name: the directory is the drive's root. */
            if (i + 2 >= PATH_SIZE)
                break;
            InstallState.InstallerDirectory[i + 1] = '\\';
            InstallState.InstallerDirectory[i + 2] = '\0';
            return;
        }
    }
    InstallState.InstallerDirectory[0] = '\0';
}

std::int16_t CompareNoCase(LPCSTR text, LPCSTR pattern, std::int16_t count) {
    std::int16_t i;

    for (i = 0; i < count; i++) {
        unsigned char a = (unsigned char)text[i];
        unsigned char b = (unsigned char)pattern[i];
        if (a >= 'a' && a <= 'z')
            a = (unsigned char)(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = (unsigned char)(b - 'a' + 'A');
        if (a < b)
            return -1;
        if (a > b)
            return 1;
        if (a == '\0')
            return 0;
    }
    return 0;
}

static BOOL EndsWord(char c) {
    return c == ' ' || c == '\0';
}

void ReadCommandLine(LPCSTR commandLine) {
    LPCSTR at;

    if (commandLine == 0)
        return;
    /* Walked to its NUL rather than counted: lstrlen is 16-bit, and a
       longer line would read as negative and hide every switch. */
    for (at = commandLine; *at != '\0'; at++) {
        /* CompareNoCase stops at the text's NUL, so at + 11 is only read
           when eleven characters matched. */
        if (CompareNoCase(at, " -noautorun", 11) == 0 && EndsWord(at[11]))
            InstallState.OfferRun = 0;
        if (CompareNoCase(at, " -language=", 11) == 0 && at[11] != '\0' && EndsWord(at[12])) {
            std::int16_t k;
            for (k = 0; k < LANGUAGE_COUNT; k++)
                if (at[11] == LanguageLetters[k])
                    InstallState.LanguageIndex = k;
            InstallState.LanguageForced = 1;
        }
    }
}
