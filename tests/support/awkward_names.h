// Entry names that look odd but that Windows creates exactly as written:
// accented letters of code page 1252, a leading space, inner dots, names that
// only begin or end like a device name, every punctuation mark Windows allows.
#pragma once

inline const char* const AwkwardValidNames[] = {
    "\xC4nderung \xFC\xDF.txt",  // Änderung üß.txt
    " lead.txt",
    ".hidden",
    "a..b",
    "x\\..a",
    "CONSOLE.txt",
    "COM10",
    "LPT0",
    "a.CON",
    "NULL",
    "docs\\sub dir\\\xE9t\xE9.txt",  // été.txt
    "x#%&{}[]=+,;'!@$^~`.txt",
};
