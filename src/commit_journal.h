#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace kavilo {

// The record of a commit in flight, written durably before its first workspace file is replaced and
// removed after its last one: `.kavilo/commit-journal.json`. Every new text is already a flushed
// temporary file beside its target when the record is written, and every old text already has its
// backup copy, so a commit cut short can always be finished (roll forward) or, when a temporary
// file is gone, undone from the backups (roll back). Texts are recognised by their SHA-256.
struct JournalEntry {
    std::string path;                      // workspace path
    std::optional<std::string> oldHash;    // nullopt: the file did not exist
    std::optional<std::string> newHash;    // nullopt: the commit deletes it
    std::optional<std::string> temporary;  // the prepared file beside the target, for a new text
};

struct CommitJournal {
    std::string backup;  // the backup folder's stamp; empty when the commit replaced nothing
    std::vector<JournalEntry> entries;
};

inline constexpr const char* kCommitJournalName = "commit-journal.json";

std::string sha256Hex(std::string_view bytes);

std::string journalText(const CommitJournal& journal);
Result<CommitJournal> parseJournal(const std::string& text);

// What a workspace file of an unfinished commit holds now.
enum class FileState { Old, New, Other };

enum class RecoveryDirection { Forward, Backward };

// Forward when every file still holding its old text has its prepared new text waiting (or is to
// be deleted); otherwise backward. Files changed by someone else are left alone either way.
RecoveryDirection chooseRecoveryDirection(const CommitJournal& journal, const std::vector<FileState>& states,
                                          const std::vector<bool>& temporaryReady);

// ".tmp" and six ASCII letters or digits: the store's temporary files, and nothing a person names.
bool isTemporaryName(std::string_view name);

}  // namespace kavilo
