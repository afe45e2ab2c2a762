/*
 * Turns the commit journal into JSON text and back, and chooses whether an interrupted commit is
 * finished or undone. Parsing refuses the whole record when one entry is malformed, so recovery
 * never works from a partial list. Nothing here touches the disk: the caller reads and hashes the
 * files, then passes its findings as vectors parallel to the entries.
 */
#include "commit_journal.h"

#include <openssl/evp.h>

#include <array>
#include <nlohmann/json.hpp>

namespace kavilo {
namespace {

using Json = nlohmann::json;

Json optionalJson(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

std::optional<std::string> optionalText(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return value.get<std::string>();
}

// Null passes because it stands for a file that is absent. Upper-case digits are refused, since
// hashes are compared as text with the lower-case output of sha256Hex.
bool isHash(const Json& value) {
    if (value.is_null()) return true;
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xF];
    }
    return out;
}

std::string journalText(const CommitJournal& journal) {
    Json entries = Json::array();
    for (const auto& entry : journal.entries) {
        entries.push_back({{"path", entry.path},
                           {"old", optionalJson(entry.oldHash)},
                           {"new", optionalJson(entry.newHash)},
                           {"temporary", optionalJson(entry.temporary)}});
    }
    return Json{{"version", 1}, {"backup", journal.backup}, {"changes", entries}}.dump(2) + "\n";
}

Result<CommitJournal> parseJournal(const std::string& text) {
    constexpr const char* kUnreadable = "The record of an unfinished save cannot be read";
    // Without exceptions, malformed text gives a discarded value, which the is_object test below
    // turns away.
    const Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object() || json.value("version", 0) != 1 || !json.contains("backup") ||
        !json["backup"].is_string() || !json.contains("changes") || !json["changes"].is_array()) {
        return fail(kUnreadable);
    }
    CommitJournal journal;
    journal.backup = json["backup"].get<std::string>();
    // The stamp is later opened as a folder name, so separators and dots are refused. An empty
    // stamp passes: it means no backups were made.
    if (journal.backup.find_first_not_of("0123456789") != std::string::npos) return fail(kUnreadable);
    for (const auto& entry : json["changes"]) {
        if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string() ||
            !isHash(entry.value("old", Json())) || !isHash(entry.value("new", Json()))) {
            return fail(kUnreadable);
        }
        const Json temporary = entry.value("temporary", Json());
        // Recovery renames or removes the file of this name, so only names of the store's own
        // temporary form are accepted.
        if (!temporary.is_null() && !(temporary.is_string() && isTemporaryName(temporary.get<std::string>())))
            return fail(kUnreadable);
        journal.entries.push_back({entry["path"].get<std::string>(), optionalText(entry.value("old", Json())),
                                   optionalText(entry.value("new", Json())), optionalText(temporary)});
    }
    return journal;
}

RecoveryDirection chooseRecoveryDirection(const CommitJournal& journal, const std::vector<FileState>& states,
                                          const std::vector<bool>& temporaryReady) {
    // Both vectors need an element for each entry; they are indexed unchecked. With one file New
    // and another Old, a missing temporary for the second gives Backward, but if the second is a
    // delete, Forward. An empty journal gives Forward.
    for (std::size_t i = 0; i < journal.entries.size(); ++i) {
        if (states[i] != FileState::Old) continue;
        if (journal.entries[i].newHash && !temporaryReady[i]) return RecoveryDirection::Backward;
    }
    return RecoveryDirection::Forward;
}

bool isTemporaryName(std::string_view name) {
    // Four characters of prefix plus six make 10, as in ".tmpa1B2c3".
    if (name.size() != 10 || !name.starts_with(".tmp")) return false;
    for (const char c : name.substr(4)) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    return true;
}

}  // namespace kavilo
