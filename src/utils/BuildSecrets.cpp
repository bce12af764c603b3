#include "utils/BuildSecrets.h"

#include "JxBuildSecretValues.inc"

namespace jx {

namespace {

constexpr std::size_t kConfigKeyLength = 97;
constexpr std::size_t kIvOffset = 16;
constexpr std::size_t kFilterPackPasswordOffset = 32;

std::optional<BuildSecretValues> &testValues() {
    static std::optional<BuildSecretValues> values;
    return values;
}

std::string_view configKey() {
    if (testValues()) return testValues()->packageConfigKey;
    return {kBuiltPackageConfigKey, sizeof(kBuiltPackageConfigKey) - 1};
}

std::string_view suffixFrom(std::string_view s, std::size_t offset) {
    return s.size() > offset ? s.substr(offset) : std::string_view();
}

} // namespace

std::string_view packageConfigKeyString() { return configKey(); }

std::string_view packageConfigIvString() { return suffixFrom(configKey(), kIvOffset); }

std::string_view filterPackPassword() { return suffixFrom(configKey(), kFilterPackPasswordOffset); }

std::string_view elementsKeyPart() {
    if (testValues()) return testValues()->elementsKeyPart;
    return {kBuiltElementsKeyPart, sizeof(kBuiltElementsKeyPart) - 1};
}

std::string_view defaultPackagePassword() {
    if (testValues()) return testValues()->defaultPackagePassword;
    return {kBuiltDefaultPackagePassword, sizeof(kBuiltDefaultPackagePassword) - 1};
}

std::string_view keyframePresetKey() {
    if (testValues()) return testValues()->keyframePresetKey;
    return {kBuiltKeyframePresetKey, sizeof(kBuiltKeyframePresetKey) - 1};
}

std::string_view keyframePresetIv() {
    if (testValues()) return testValues()->keyframePresetIv;
    return {kBuiltKeyframePresetIv, sizeof(kBuiltKeyframePresetIv) - 1};
}

bool hasBuildSecrets() {
    if (testValues()) return configKey().size() == kConfigKeyLength && !elementsKeyPart().empty() &&
                             !defaultPackagePassword().empty();
    return JX_BUILD_SECRETS_PRESENT != 0;
}

std::string effectivePackagePassword(std::string_view userPassword, std::string_view defaultPassword) {
    if (userPassword.empty()) return std::string(defaultPassword);
    std::string result(userPassword);
    if (userPassword.size() < defaultPassword.size()) result.append(defaultPassword.substr(userPassword.size()));
    return result;
}

void setBuildSecretsForTesting(std::optional<BuildSecretValues> values) { testValues() = std::move(values); }

} // namespace jx
