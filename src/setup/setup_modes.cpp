#include "setup/setup_modes.h"

#include <cstring>
#include <memory>

#include "setup/setup_context.h"
#include "system/file_associations.h"

const char* MainButtonText(SetupMode mode) {
  switch (mode) {
    case SetupMode::Update: return "Updaten";
    case SetupMode::Repair: return "Reparieren";
    case SetupMode::Patch: return "Patchen";
    case SetupMode::Install: break;
  }
  return "Installieren";
}

void CopyPackageToInstalled(SetupContext& context) {
  const PackageDirectory& package = context.package;
  PackageDirectory& installed = context.installed;
  installed.directoryOffset = package.directoryOffset;
  std::memcpy(installed.header, package.header, sizeof installed.header);
  installed.entryCount = package.entryCount;
  // Entry 0 is present even when the stored count is 0, so every slot is copied.
  installed.entries.clear();
  installed.entries.resize(package.entries.size());
  for (std::size_t i = 0; i < package.entries.size(); ++i)
    if (package.entries[i]) installed.entries[i] = std::make_unique<PackageEntry>(*package.entries[i]);
  installed.associationCount = package.associationCount;
  for (int i = 0; i < MaxAssociations; ++i) {
    if (i < package.associationCount) {
      CopyAssociation(installed.associations[i], package.associations[i]);
      installed.associations[i].selected = false;
    } else {
      ReleaseAssociation(installed.associations[i]);
    }
  }
}

void TakeAssociationChoices(SetupContext& context) {
  PackageDirectory& package = context.package;
  for (int i = 0; i < package.associationCount && i < MaxAssociations; ++i) {
    const FileAssociation* installed =
        FindAssociation(context.installed, package.associations[i].Extension());
    // Without a match the package's own flag stays.
    if (installed) package.associations[i].selected = installed->selected;
  }
}

SetupMode CompareWithInstalled(const PackageDirectory& package, const PackageDirectory& installed) {
  // Tested first, so a patch stays a patch even when the versions are equal.
  if (package.IsPatch()) return SetupMode::Patch;
  bool same = package.VersionMajor() == installed.VersionMajor() &&
              package.VersionMinor() == installed.VersionMinor() &&
              package.header[HeaderLanguage] == installed.header[HeaderLanguage];
  // Any difference means Update, even a lower version: package 2.1 over installed 2.2 gives
  // Update, 2.1 over 2.1 in the same language gives Repair.
  return same ? SetupMode::Repair : SetupMode::Update;
}
