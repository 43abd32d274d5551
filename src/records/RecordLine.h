#pragma once

#include <QString>

// A record is one line: "1;kind;third;text". The third field is a command's code (kind 0) or,
// for blog, log and special messages, the flag "1" (posted while logged in) or "0".
namespace vakto {

enum RecordKind { KindCommand = 0, KindBlog = 1, KindLog = 2, KindSpecial = 3 };
enum CommandCode { CodeHide = 0, CodeDisplay = 1, CodeInfoLine = 2, CodeRefresh = 3, CodeDeleteAll = 4 };

// A blog or log record: the kinds whose third field is the flag that the delayed marking sets to
// 0 and that the journal view shows as "*". Asked of the kind field's first character, which is
// how every reader of a record line takes the kind.
constexpr bool IsBlogOrLog(int kind) { return kind == KindBlog || kind == KindLog; }
constexpr bool IsBlogOrLogKind(char16_t kindCharacter) { return IsBlogOrLog(int(kindCharacter) - u'0'); }

// "1;" + kind + ";" + (kind <= 0 ? code : connected) + ";" + text. Line breaks in the text
// become blanks, so a record always stays one line.
QString BuildRecord(int kind, int code, int connected, const QString& text);
// record + ";" + HHMM
QString HistoryLine(const QString& record, const QString& time);
// Every "'" becomes "\'", then every '"' becomes '\"'; backslashes already there stay.
QString QueueLine(const QString& record);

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
