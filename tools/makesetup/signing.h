// Signing a finished installer with Authenticode through osslsigncode (or a
// program that takes osslsigncode's arguments, such as a wrapper around a
// signing service). The password of the key is read from an environment
// variable and handed to the signer through a pipe (osslsigncode's -readpass
// on /dev/fd/3), so that it never appears in a command line, a log or a file.
#pragma once

#include <string>

struct SigningSettings {
  std::string program = "osslsigncode";
  std::string pkcs12;       // a PKCS#12 file, or ...
  std::string certificate;  // ... a certificate (PEM or DER) and its key
  std::string key;
  std::string passwordEnv;  // name of the variable holding the key's password; empty: none
  std::string timestampUrl; // empty: no time stamp
  std::string description;  // shown by Windows for the signed file
  int line = 0;             // of the manifest's [sign] table, 0 when none
};

// Refuses settings that name no key, or two.
void CheckSigningSettings(const SigningSettings& settings, const std::string& place);

// Runs the signer on input, writing the signed file to output; fails with one
// line when it cannot be started or does not succeed.
void SignInstaller(const SigningSettings& settings, const std::string& input,
                   const std::string& output);
