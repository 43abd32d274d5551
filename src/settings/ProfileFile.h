#pragma once

#include <QString>
#include <QStringList>

// A Windows profile (ini) file: "[Section]" lines and "Key=Value" lines, Windows-1252, CR LF.
// Section and key names compare without regard to case; values are read trimmed and at most
// 2047 characters long. Writes change only their own lines and keep every other line as it
// was; Close() replaces the file atomically.
namespace vakto {

class ProfileFile {
public:
    // Reads the file when it exists; a missing or unreadable file reads as empty. A file that
    // exists but cannot be read is never overwritten: Close() then fails instead.
    explicit ProfileFile(const QString& path);

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal with optional blanks and sign, "0x"/"0X" hex (longer than two characters), "$" hex,
    // all within 32 bits; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // Read as an integer with the default 1 or 0; true exactly when it is not 0.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    // Writes the changes back; throws VaktoError "Unable to write to <path>" on failure, followed
    // by ". " and the system's reason when there is one. The old file then stays as it was.
    void Close();

    const QString& path() const { return path_; }
    // Something is at the path but could not be read (no permission, not a regular file): the
    // system's reason; empty when the file was read or does not exist.
    QString UnreadableReason() const { return unreadable_ ? unreadableReason_ : QString(); }
    bool Unreadable() const { return unreadable_; }

private:
    QString path_;
    QStringList lines_;
    bool dirty_ = false;
    bool unreadable_ = false;
    QString unreadableReason_;
};

}  // namespace vakto
