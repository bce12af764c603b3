#include "core/cutout/CutoutDebugHistory.h"

#include <fstream>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/DataRoot.h"
#include "utils/AtomicFileWrite.h"
#include "utils/Log.h"

namespace jx::core::cutout {
namespace {

constexpr const char *kHistoryFileName = "cutout_debug_history.json";

std::mutex g_mutex;
bool g_loaded = false;                         // guarded by g_mutex
std::vector<CutoutDebugHistoryEntry> g_entries; // guarded by g_mutex

std::filesystem::path historyPath() { return dataRootDir() / kHistoryFileName; }

nlohmann::json toJson(const CutoutDebugHistoryEntry &e) {
    return {{"triggeredAtMs", e.triggeredAtMs},     {"projectName", e.projectName},
            {"device", e.device},                   {"ok", e.ok},
            {"processingMs", e.processingMs},       {"queuedMs", e.queuedMs},
            {"elapsedMs", e.elapsedMs},             {"sourceDurationUs", e.sourceDurationUs},
            {"sourceFps", e.sourceFps},             {"sourceWidth", e.sourceWidth},
            {"sourceHeight", e.sourceHeight},       {"sourceFileSizeBytes", e.sourceFileSizeBytes},
            {"sourcePath", e.sourcePath}};
}

template <typename T> void readMember(const nlohmann::json &j, const char *key, T &out) {
    const auto it = j.find(key);
    if (it == j.end()) return;
    if constexpr (std::is_same_v<T, std::string>) {
        if (it->is_string()) out = it->get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (it->is_boolean()) out = it->get<bool>();
    } else {
        if (it->is_number()) out = it->get<T>();
    }
}

// Caller holds g_mutex.
void loadLocked() {
    if (g_loaded) return;
    g_loaded = true;
    std::ifstream in(historyPath());
    if (!in) return;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const nlohmann::json doc = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) {
        SPDLOG_WARN("CutoutDebugHistory: {} is not a JSON array; starting empty", historyPath().string());
        return;
    }
    for (const auto &item : doc) {
        if (!item.is_object()) continue;
        CutoutDebugHistoryEntry e;
        readMember(item, "triggeredAtMs", e.triggeredAtMs);
        readMember(item, "projectName", e.projectName);
        readMember(item, "device", e.device);
        readMember(item, "ok", e.ok);
        readMember(item, "processingMs", e.processingMs);
        readMember(item, "queuedMs", e.queuedMs);
        readMember(item, "elapsedMs", e.elapsedMs);
        readMember(item, "sourceDurationUs", e.sourceDurationUs);
        readMember(item, "sourceFps", e.sourceFps);
        readMember(item, "sourceWidth", e.sourceWidth);
        readMember(item, "sourceHeight", e.sourceHeight);
        readMember(item, "sourceFileSizeBytes", e.sourceFileSizeBytes);
        readMember(item, "sourcePath", e.sourcePath);
        g_entries.push_back(std::move(e));
        if (g_entries.size() >= kCutoutDebugHistoryLimit) break;
    }
}

// Caller holds g_mutex.
void saveLocked() {
    nlohmann::json doc = nlohmann::json::array();
    for (const auto &e : g_entries) doc.push_back(toJson(e));
    const std::string text = doc.dump(2);
    QString error;
    const QString path = QString::fromStdString(historyPath().string());
    if (!writeFileAtomically(path, QByteArray::fromStdString(text), &error))
        SPDLOG_WARN("CutoutDebugHistory: cannot write {}: {}", path, error);
}

} // namespace

std::vector<CutoutDebugHistoryEntry> cutoutDebugHistory() {
    std::lock_guard lock(g_mutex);
    loadLocked();
    return g_entries;
}

void recordCutoutDebugHistory(const CutoutDebugHistoryEntry &entry) {
    std::lock_guard lock(g_mutex);
    loadLocked();
    g_entries.insert(g_entries.begin(), entry);
    if (g_entries.size() > kCutoutDebugHistoryLimit) g_entries.resize(kCutoutDebugHistoryLimit);
    saveLocked();
}

void clearCutoutDebugHistory() {
    std::lock_guard lock(g_mutex);
    g_loaded = true;
    g_entries.clear();
    saveLocked();
}

} // namespace jx::core::cutout
