// The publisher's identity in the installer file: its version information
// (what a file's properties show: product, version, publisher) and its icon,
// written into the stub's resources before the package is appended. Every
// other resource of the stub stays, the setup's own icon 1715 included (the
// setup window uses it); the publisher's icon group gets the number 1, which
// sorts before it, so that Windows shows it for the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Identity {
  std::string product;    // UTF-8
  std::string version;    // "major.minor"
  std::uint8_t major = 0;
  std::uint16_t minor = 0;
  bool german = true;
  std::string publisher;  // empty: the stub's own CompanyName stays
  std::string copyright;  // empty: the stub's own LegalCopyright stays
  std::string originalFilename;
  std::vector<std::uint8_t> icon;  // an .ico file's bytes; empty: the setup's icon
};

// Why an .ico file cannot be used, or an empty text.
std::string IconFileProblem(const std::vector<std::uint8_t>& icon);

// Gives the stub the identity; fails with one line naming the stub. A stub
// without version information of its own (an older setup) is left as it is
// when the identity has no publisher, copyright or icon.
void ApplyIdentity(std::vector<std::uint8_t>& stub, const Identity& identity, const std::string& stubName);
