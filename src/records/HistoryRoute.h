#pragma once

#include "records/RecordLine.h"

#include <QString>

#include <optional>

// Where a history line goes in the journal view, decided without any widget.
namespace vakto {

// The three refresh items of the Internet menu: exactly one of them is ticked for "15", "180"
// or an empty value; any other value ticks none.
struct RefreshMarks {
    bool every15s = false;
    bool every3min = false;
    bool none = false;
};
RefreshMarks RefreshMarksOf(const QString& value);
// The values the refresh commands post.
inline const QString RefreshEvery15s = QStringLiteral("15");
inline const QString RefreshEvery3min = QStringLiteral("180");
inline const QString RefreshNever = QString();

struct HistoryRoute {
    enum class Target {
        Nothing,       // an unknown kind or command code: the line is not shown
        BlogRow,       // a row at the top of the blog column
        LogRow,        // a row at the top of the log column
        InfoLine,      // the information line shows text
        RefreshMarks,  // the refresh items are ticked as refresh says
    };
    Target target = Target::Nothing;
    // Delete all on server: both columns are cut back to their top row before the row is added.
    bool cutBack = false;
    QString time;    // of a row
    QString marker;  // of a row: "*" for a delayed blog or log record, else " "
    QString text;    // of a row, or the information line's text
    RefreshMarks refresh;
};

// Kind 0 with code 0 or 1: "Hide" or "Display" in the blog column; code 2: the information
// line; code 3: the refresh marks; code 4: both columns cut back and "Delete all on server" in
// the blog column. Kind 1: the blog column; kind 2: the log column; kind 3 (a special message):
// the log column with " ->Dovaze" after the text.
HistoryRoute RouteHistoryLine(const QString& historyLine);

}  // namespace vakto
