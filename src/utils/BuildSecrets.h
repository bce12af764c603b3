#pragma once
// Secret values of the build and the effective password of a project package.
//
// The values must equal those that the other readers and writers of the same
// packages, filter packs and sticker assets use, so they are configuration,
// never source: the build reads them from the file named by the CMake cache
// variable JX_SECRETS_FILE (see cmake/JxSecrets.cmake for its format) into a
// generated header in the build folder. A build without that file runs with
// hasBuildSecrets() false: sticker keys are empty and package and filter-pack
// import report themselves unavailable.

#include <optional>
#include <string>
#include <string_view>

namespace jx {

// 97 characters; its first 16 bytes are the AES-128 key of ".projectConfig".
std::string_view packageConfigKeyString();
// The same string from its 17th character (81 characters); its first 16
// bytes are the AES-128 IV of ".projectConfig".
std::string_view packageConfigIvString();
// The last 65 characters of the same string: the zip password of filter
// packs (named JX_CUBE_PWD in messages).
std::string_view filterPackPassword();
// 64 letters and digits: the secret part of every sticker asset key.
std::string_view elementsKeyPart();
// 62 characters: the default zip password of project packages.
std::string_view defaultPackagePassword();
// True when the values above are present.
bool hasBuildSecrets();
// AES-128 key and IV of the keyframe curve preset document: 16 printable
// characters each, or empty when the build has none.
std::string_view keyframePresetKey();
std::string_view keyframePresetIv();

// The password used for a package zip: the default for an empty user
// password; a shorter user password is completed with the default's
// characters from its own length on; a longer one is used unchanged.
std::string effectivePackagePassword(std::string_view userPassword, std::string_view defaultPassword);

// Values for tests (dummies of the right lengths). Not thread-safe: set them
// before any other thread reads the secrets; std::nullopt restores the build's.
struct BuildSecretValues {
    std::string packageConfigKey; // 97 characters
    std::string elementsKeyPart;  // 64 characters
    std::string defaultPackagePassword; // 62 characters
    std::string keyframePresetKey;      // 16 printable characters, or empty
    std::string keyframePresetIv;       // 16 printable characters, or empty
};
void setBuildSecretsForTesting(std::optional<BuildSecretValues> values);

} // namespace jx
