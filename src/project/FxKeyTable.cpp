#include "project/FxKeyTable.h"

#include <array>
#include <utility>

namespace jx {

namespace {

constexpr int32_t kNoFxType = 1000;

constexpr std::array<std::pair<int32_t, std::string_view>, 34> kFxKeys = {{
    {200, "20250728_move_scene_up"},
    {201, "20250728_move_scene_down"},
    {202, "20250728_move_scene_left"},
    {203, "20250728_move_scene_right"},
    {204, "20250728_move_scene_near"},
    {205, "20250728_move_scene_far"},
    {210, "E727A8C88E83D6DDFA1C3C70AB4B0C22"},
    {211, "A605EF8698A3B68DBB751F960C69D30C"},
    {212, "9FC94A7FCF790AA5D7BC1313E780DADA"},
    {213, "D51894E74F6493FBCABB377F56F7C5EB"},
    {214, "DC60D2857DF71C601F9F42D9A90BEE92"},
    {215, "102060163B757F7E0685AF3CDE8E75AC"},
    {216, "0A6D5D33CDFA580C0677D697AEB80D3D"},
    {217, "83DBF81898DD06D2976979FC3F3FFAF3"},
    {218, "EE2789029C499624E243C75070FFE244"},
    {219, "AC9412DC6083E6E6BB1A2FE61BA1EF96"},
    {220, "1B315759C9D5D23D5E724E629E5235D5"},
    {221, "D5D7E2B1A443614152E46ED0D1246FD0"},
    {222, "471C6FCAFF7DCA05092DD0779C314442"},
    {223, "4ED0AD0F764496466F3EB969ED0A29CF"},
    {224, "D2EF7470D5FD5AD4695034709C3241DA"},
    {225, "CD1CC707FEDC805FB94BBDC089B58CB9"},
    {226, "C33D2087433115738843F1128C52CED6"},
    {227, "57EBCE68FB59F7F733155BC7F1F20818"},
    {228, "62BFEC6B3880EE4DE3C1B95771789981"},
    {229, "A4015F2FDEF1F8CF296D0DA7F5D7C8E3"},
    {230, "1225184FF64E7951C1367EF5FE14D3F8"},
    {231, "E3528A6BEFF6C2D0EC719CF575346714"},
    {232, "FA6AB2FF99B0B151685426B4D87A687C"},
    {233, "D6CC99C514D9EAD5E531151BBB15F98D"},
    {236, "flash_black"},
    {237, "flash_white"},
    {234, "5D3386D6625B9BD497C038D91FE34D86"},
    {235, "468DD76D420D6D507E31BFAD178FCF8C"},
}};

} // namespace

int32_t fxTypeForUniqueKey(std::string_view key) {
    if (key.empty()) return kNoFxType;
    for (const auto &[type, rowKey] : kFxKeys)
        if (rowKey == key) return type;
    return kNoFxType;
}

std::string fxUniqueKeyForType(int32_t type) {
    if (!((type >= 200 && type <= 205) || (type >= 210 && type <= 237))) return {};
    for (const auto &[rowType, key] : kFxKeys)
        if (rowType == type) return std::string(key);
    return {};
}

bool isBasicFxPresetType(int32_t type) { return type >= 210 && type <= 237; }

} // namespace jx
