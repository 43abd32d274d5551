#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// The one codec of a record line. A record is "1;kind;third;text"; its history line adds ";HHMM"
// and its queue line escapes the quotes. The third field is a command's code (kind 0) or, for
// blog, log and special messages, the flag "1" (posted while logged in) or "0".
namespace vakto {

// The numbers are what the files and the page server carry.
enum class RecordKind { Command = 0, Blog = 1, Log = 2, Special = 3 };
enum class CommandCode { Hide = 0, Display = 1, InfoLine = 2, Refresh = 3, DeleteAll = 4 };

// A record about to be posted: a command with its code, or a message of the blog, the log or a
// special message.
struct Record {
    RecordKind kind = RecordKind::Blog;
    CommandCode code = CommandCode::Hide;  // read for a command only
    QString text;

    static Record Command(CommandCode code, const QString& text) { return {RecordKind::Command, code, text}; }
    static Record Message(RecordKind kind, const QString& text) { return {kind, CommandCode::Hide, text}; }
};

// The kinds whose third field is the flag, and of those the blog and log records, which the
// delayed marking sets to 0 and the journal view shows as "*".
constexpr bool CarriesFlag(RecordKind kind) { return kind != RecordKind::Command; }
constexpr bool IsBlogOrLog(RecordKind kind) { return kind == RecordKind::Blog || kind == RecordKind::Log; }

// The kind and the code of a line are judged by their field's first character, so "42" is the
// code 4 and "12" the kind 1; an empty field or another character is no kind or code at all.
std::optional<RecordKind> KindOfCharacter(char16_t character);
std::optional<RecordKind> KindOfField(const QString& field);
std::optional<CommandCode> CodeOfField(const QString& field);

// "1;" + kind + ";" + (a command's code, else the flag: 1 when posted live) + ";" + text. Line
// breaks in the text become blanks, so a record always stays one line.
QString RecordText(const Record& record, bool postedLive);
// record + ";" + HHMM
QString HistoryLine(const QString& record, const QString& time);
// Every "'" becomes "\'", then every '"' becomes '\"'; backslashes already there stay.
QString QueueLine(const QString& record);

// Where a record line, trimmed of blanks and control characters at both ends, keeps its kind's
// first character and its flag: the lead field and every kind are one character.
inline constexpr qsizetype KindPosition = 2;
inline constexpr qsizetype FlagPosition = 4;
// Which records a flag change applies to: the delayed marking turns blog and log records to 0;
// settling the records posted during a network operation sets the flag of every kind that has one.
enum class FlagChange { BlogAndLog, EveryFlaggedKind };
// The flag's position in a trimmed line, or -1 when the line is too short or its kind is not
// one the change applies to. Takes the line's characters or, in a Windows-1252 file, its bytes.
qsizetype FlagPositionIn(QStringView line, FlagChange change);
qsizetype FlagPositionIn(QByteArrayView line, FlagChange change);

// A history line taken apart the way the journal view reads it. Missing separators leave the
// fields that are not found empty.
struct SplitLine {
    QString kind;
    QString third;
    QString text;
    QString time;
};
SplitLine SplitHistoryLine(const QString& line);
// "*" for a blog or log record whose third field is exactly "0", else a single blank.
QString DelayMarker(const SplitLine& split);

}  // namespace vakto
