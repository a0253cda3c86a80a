// The user's files: how every case file and every report is written and how a case file is found
// readable. One writer for all of them, so a full disk, a read-only file or a device named by mistake
// is handled the same way everywhere.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace arvale {

// A file that could not be written or read. code() is the system's error number, or 0 when we refused
// the file ourselves (a device, a named pipe); reason() is the system's words ("No space left on
// device") or ours ("it is a device, not a file"). what() is "<path>: <reason>".
class UserFileError : public std::runtime_error {
public:
    UserFileError(std::string path, int code, std::string reason);
    const std::string& path() const { return path_; }
    int code() const { return code_; }
    const std::string& reason() const { return reason_; }

private:
    std::string path_;
    int code_;
    std::string reason_;
};

// Replaces the file at `path` with `bytes`, all or nothing: the bytes go to a temporary file beside it,
// are flushed to the disk and only then renamed over the old file. A failure at any step (a full disk,
// a vanished folder) removes the temporary file, leaves the old file as it was, byte for byte, and
// throws UserFileError with the system's reason.
//
// Refused before anything is written:
// - a target that is not a regular file: a device (/dev/full), a named pipe, a socket, a folder;
// - a file whose mode gives no write permission, also when we run as root (whom the permission bits do
//   not stop): a read-only file stays read-only;
// - a file the user may not write for any other reason the system gives.
// A symbolic link is followed: the file it points to is replaced and the link stays a link. The new
// file keeps the old one's permissions (and, where we may, its owner); a new file gets the usual ones.
//
// A file with other names (hard links) is replaced all the same, so a save stays all or nothing: the
// other names keep the old contents, and the returned notice says so ("<path> had 1 other name (a
// hard link); it still holds the contents from before this save"); otherwise it is empty.
//
// Temporary files of ours left in the folder by a save that was killed (untouched for ten minutes)
// are removed first.
std::string ReplaceFile(const std::string& path, std::string_view bytes);

// The temporary file's name for `target`, in the same folder and short enough for any file name the
// system accepts: "/d/.<name, cut to fit>.arvale-XXXXXX" (the Xs for mkstemp).
std::string TemporaryNameFor(const std::string& target);

// Opens `path` for reading when it names a regular file, and returns the descriptor. Anything else is
// refused before it is opened (a named pipe would wait for a writer for ever, a device may do anything
// when opened). Throws UserFileError with the system's reason (missing, no permission) or ours.
int OpenRegularFileForReading(const std::string& path);

// The same check without keeping the file open.
void CheckRegularFile(const std::string& path);

}  // namespace arvale
