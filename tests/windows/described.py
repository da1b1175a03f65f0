#!/usr/bin/env python3
"""What Windows reads of each shipped program, as a table, and a check of it:
the version strings, the manifest's lines that matter, the icon's sizes, the
subsystem version, the DLL characteristics and the imports. Fails when a
program lacks what every shipped program must have, and when an INSTALLER
(a program that links the code of others) lacks the resource NOTICES, of
type RCDATA, holding the NOTICES file byte for byte.

Usage: described.py OBJDUMP WINDRES PROGRAM... [--notices NOTICES INSTALLER...]"""

import re
import struct
import subprocess
import sys
import tempfile

REQUIRED_STRINGS = ["CompanyName", "FileDescription", "FileVersion", "LegalCopyright",
                    "OriginalFilename", "ProductName", "ProductVersion"]
TERMINAL_SERVER_AWARE = 0x8000
RT_RCDATA = 10
MANIFEST_LINES = ("requestedExecutionLevel", "dpiAware", "dpiAwareness", "Common-Controls",
                  "supportedOS")


def resources(windres, program):
    """(type, name, data) of every resource, read from the .res that windres makes."""
    with tempfile.NamedTemporaryFile(suffix=".res") as res:
        subprocess.run([windres, "-J", "coff", "-O", "res", "-i", program, "-o", res.name],
                       check=True)
        blob = open(res.name, "rb").read()
    out, at = [], 0
    while at + 8 <= len(blob):
        size, header = struct.unpack_from("<II", blob, at)
        fields, p = [], at + 8
        for _ in range(2):  # type, name: an ordinal or a string
            if struct.unpack_from("<H", blob, p)[0] == 0xFFFF:
                fields.append(struct.unpack_from("<H", blob, p + 2)[0])
                p += 4
            else:
                end = p
                while struct.unpack_from("<H", blob, end)[0]:
                    end += 2
                fields.append(blob[p:end].decode("utf-16-le"))
                p = end + 2
        data = blob[at + header:at + header + size]
        if size:
            out.append((fields[0], fields[1], data))
        at = (at + header + size + 3) & ~3
    return out


def version_strings(data):
    text = data.decode("utf-16-le", errors="replace")
    found = {}
    for key in REQUIRED_STRINGS + ["InternalName"]:
        m = re.search(key + "\0+([^\0]+)", text)
        if m:
            found[key] = m.group(1)
    return found


def icon_sizes(entries):
    sizes = []
    for kind, _, data in entries:
        if kind == 14:  # RT_GROUP_ICON
            count = struct.unpack_from("<H", data, 4)[0]
            for i in range(count):
                w, h, _, _, _, bits = struct.unpack_from("<BBBBHH", data, 6 + 14 * i)
                sizes.append("%dx%d/%d" % (w or 256, h or 256, bits))
    return sizes


def main():
    objdump, windres, programs = sys.argv[1], sys.argv[2], sys.argv[3:]
    notices, installers = None, []
    if "--notices" in programs:
        at = programs.index("--notices")
        notices = open(programs[at + 1], "rb").read()
        installers = programs[at + 2:]
        programs = programs[:at] + installers
    failed = False
    for program in programs:
        dump = subprocess.run([objdump, "-p", program], check=True, capture_output=True,
                              text=True).stdout
        major = re.search(r"MajorSubsystemVersion\s+(\d+)", dump).group(1)
        minor = re.search(r"MinorSubsystemVersion\s+(\d+)", dump).group(1)
        characteristics = int(re.search(r"DllCharacteristics\s+([0-9a-fA-F]+)", dump).group(1), 16)
        imports = {}
        dll = None
        for line in dump.splitlines():
            m = re.match(r"\s*DLL Name: (\S+)", line)
            if m:
                dll = m.group(1)
                imports[dll] = 0
            elif dll and re.match(r"\s+[0-9a-f]+\s+\d+\s+\S+$", line):
                imports[dll] += 1
            elif not line.strip():
                dll = None
        entries = resources(windres, program)
        strings = {}
        manifest = []
        for kind, _, data in entries:
            if kind == 16:
                strings = version_strings(data)
            if kind == 24:
                manifest = [l.strip() for l in data.decode("utf-8").splitlines()
                            if any(k in l for k in MANIFEST_LINES)]
        print("== %s" % program)
        for key in REQUIRED_STRINGS + ["InternalName"]:
            print("  %-17s %s" % (key, strings.get(key, "(none)")))
        print("  manifest:")
        for line in manifest or ["(none)"]:
            print("    " + line)
        print("  icon sizes:       %s" % (" ".join(icon_sizes(entries)) or "(none)"))
        print("  subsystem:        %s.%s" % (major, minor))
        print("  DllCharacteristics 0x%04X" % characteristics)
        print("  imports:          %s" % ", ".join("%s (%d)" % kv for kv in imports.items()))
        carried = [data for kind, name, data in entries if kind == RT_RCDATA and name == "NOTICES"]
        print("  notices:          %s" % ("%d bytes" % len(carried[0]) if carried else "(none)"))
        if program in installers and carried != [notices]:
            print("FAIL: %s: %s" % (program, "its resource NOTICES is not the notices file"
                                    if carried else "carries no third-party notices (NOTICES)"))
            failed = True
        missing = [k for k in REQUIRED_STRINGS if not strings.get(k)]
        if missing:
            print("FAIL: %s: no %s in its version resource" % (program, ", ".join(missing)))
            failed = True
        if not characteristics & TERMINAL_SERVER_AWARE:
            print("FAIL: %s: not TERMINAL_SERVER_AWARE" % program)
            failed = True
        if "ADVAPI32.dll" in imports and "RegDeleteTreeA" in dump and (int(major), int(minor)) < (6, 0):
            print("FAIL: %s: imports RegDeleteTreeA (Vista) with subsystem %s.%s" %
                  (program, major, minor))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
