#include "records/HistoryRoute.h"

#include <gtest/gtest.h>

using namespace vakto;
using Target = HistoryRoute::Target;

namespace {

// The refresh marks as "15", "180", "none" or "" for no mark.
std::string Marks(const RefreshMarks& m) {
    std::string s;
    if (m.every15s) s += "15";
    if (m.every3min) s += "180";
    if (m.none) s += "none";
    return s;
}

}  // namespace

TEST(HistoryRoute, EveryKindAndCodeGoesWhereTheViewShowsIt) {
    struct Case {
        const char* line;
        Target target;
        bool cutBack;
        const char* time;
        const char* marker;
        QString text;  // the row's text or the information line
        std::string marks;
    };
    const Case cases[] = {
        {"1;0;0;;1200", Target::BlogRow, false, "1200", " ", "Hide", ""},
        {"1;0;1;;1201", Target::BlogRow, false, "1201", " ", "Display", ""},
        {"1;0;2;X9Y, KP20, 2024-01-01 to 2024-01-02;1202", Target::InfoLine, false, "", "",
         "X9Y, KP20, 2024-01-01 to 2024-01-02", ""},
        {"1;0;3;;1203", Target::RefreshMarks, false, "", "", "", "none"},
        {"1;0;3;15;1203", Target::RefreshMarks, false, "", "", "", "15"},
        {"1;0;3;180;1203", Target::RefreshMarks, false, "", "", "", "180"},
        {"1;0;3;60;1203", Target::RefreshMarks, false, "", "", "", ""},
        {"1;0;4;DelServ;1204", Target::BlogRow, true, "1204", " ", "Delete all on server", ""},
        {"1;0;5;x;1205", Target::Nothing, false, "", "", "", ""},
        {"1;0;;x;1205", Target::Nothing, false, "", "", "", ""},
        // The code is judged by its first character.
        {"1;0;42;x;1205", Target::BlogRow, true, "1205", " ", "Delete all on server", ""},
        {"1;1;0;a;b;1206", Target::BlogRow, false, "1206", "*", "a;b", ""},
        {"1;1;1;blog;1207", Target::BlogRow, false, "1207", " ", "blog", ""},
        {"1;1;00;blog;1207", Target::BlogRow, false, "1207", " ", "blog", ""},
        {"1;2;0;qso;1208", Target::LogRow, false, "1208", "*", "qso", ""},
        {"1;3;0;;1209", Target::LogRow, false, "1209", " ", " ->Dovaze", ""},
        {"1;3;1;hi;1209", Target::LogRow, false, "1209", " ", "hi ->Dovaze", ""},
        {"1;4;1;x;1210", Target::Nothing, false, "", "", "", ""},
        {"1;;1;x;1210", Target::Nothing, false, "", "", "", ""},
        {"x", Target::Nothing, false, "", "", "", ""},
        {"1;1;0;notime", Target::BlogRow, false, "notime", "*", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const HistoryRoute route = RouteHistoryLine(QString::fromLatin1(c.line));
        EXPECT_EQ(route.target, c.target);
        EXPECT_EQ(route.cutBack, c.cutBack);
        EXPECT_EQ(route.time, QString::fromLatin1(c.time));
        EXPECT_EQ(route.marker, QString::fromLatin1(c.marker));
        EXPECT_EQ(route.text, c.text);
        EXPECT_EQ(Marks(route.refresh), c.marks);
    }
}
