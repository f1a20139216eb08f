// The mark by which makesetup knows our setup program: a section of its own in
// setup.exe holding a fixed text. A package appended to any other file would
// never be read, so makesetup refuses stubs without it.
#pragma once

// A PE image's section names have at most 8 characters.
inline constexpr char StubMarkerSection[] = ".trelvik";
inline constexpr char StubMarkerText[] = "Trelvik setup program";
static_assert(sizeof StubMarkerSection - 1 <= 8);
