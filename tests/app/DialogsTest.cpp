#include "app/InfoDialog.h"
#include "app/Prompts.h"
#include "app/SpecialMessageDialog.h"
#include "common/VaktoError.h"

#include "FindChild.h"
#include "FormGeometry.h"
#include "RecordingPrompts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QClipboard>
#include <QTest>
#include <QTimer>

#include "SystemErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

using namespace vakto;

namespace {

using Kind = RecordingPrompts::Kind;

// Runs a dialog modally and acts on it from inside its event loop. The action is to close it;
// a dialog left open is a failure and is closed so that the test goes on.
int RunModal(QDialog* dialog, const std::function<int()>& show,
             const std::function<void()>& whileOpen) {
    // Queued before show() blocks; a zero timer fires as soon as the modal event loop runs. The
    // dialog is the timer's context object, so the callback is dropped if the dialog is destroyed
    // first. The action is copied into the lambda and does not depend on the caller's argument.
    QTimer::singleShot(0, dialog, [dialog, whileOpen] {
        whileOpen();
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog is still open";
            // -1 is neither QDialog::Rejected (0) nor QDialog::Accepted (1), so a caller that
            // compares the result does not take this forced close for an ordinary cancel.
            dialog->done(-1);
        }
    });
    return show();
}

class InfoDialogTest : public ::testing::Test {
protected:
    // The values pass both checks of the dialog, a valid locator and an end date not before the
    // start date, so a case edits only the field it is about and OK is refused for no other
    // reason.
    void SetUp() override {
        state.StationCall = "QX7K";
        state.LeftExt = "";
        state.RightExt = "P";
        state.Locator = "KP20LE";
        state.StartDate = "2026-05-01";
        state.EndDate = "2026-05-10";
        window.resize(603, 511);
        dialog = new InfoDialog(state, &window);
    }

    // Sets the boxes directly, without key events. A spin box silently moves a value outside its
    // range to the nearest bound, so a start year of 2010 would be tested as 2011; keep the
    // arguments within the ranges of the form.
    void SetDates(int sy, int sm, int sd, int ey, int em, int ed) {
        Find<QSpinBox>(*dialog, "startYearSpin")->setValue(sy);
        Find<QSpinBox>(*dialog, "startMonthSpin")->setValue(sm);
        Find<QSpinBox>(*dialog, "startDaySpin")->setValue(sd);
        Find<QSpinBox>(*dialog, "endYearSpin")->setValue(ey);
        Find<QSpinBox>(*dialog, "endMonthSpin")->setValue(em);
        Find<QSpinBox>(*dialog, "endDaySpin")->setValue(ed);
    }

    // Opens the dialog as Set information does (filled from the station state) and runs the
    // action while it is open; the action closes it.
    int Open(const std::function<void()>& whileOpen) {
        return RunModal(dialog, [this] { return dialog->ShowModal(); }, whileOpen);
    }
    void Press(const char* button) {
        QTest::mouseClick(Find<QPushButton>(*dialog, button), Qt::LeftButton);
    }
    // OK, then Cancel when a check kept the dialog open.
    void PressOkElseCancel() {
        Press("okButton");
        if (dialog->isVisible()) Press("cancelButton");
    }

    // Uses key events so that the field's filter and upper-casing see each character. The field is
    // cleared first, because keys are inserted at the cursor and would otherwise add to the text
    // filled in at opening.
    void TypeLocator(const QString& keys) {
        Find<QLineEdit>(*dialog, "locatorEdit")->clear();
        QTest::keyClicks(Find<QLineEdit>(*dialog, "locatorEdit"), keys);
    }

    // Declared first, so it is in place before the dialog is built and is destroyed after the
    // window; messages raised in between are recorded here.
    RecordingPrompts prompts;
    // Must outlive the dialog that uses it. Members are destroyed in reverse order, so the window
    // deletes the dialog before the state goes away.
    StationState state;
    QWidget window;
    InfoDialog* dialog = nullptr;  // owned by the window
};

TEST_F(InfoDialogTest, IsBuiltAsTheFormDescribesIt) {
    SKIP_TEXT_MEASURES_ON_WINDOWS();
    EXPECT_EQ(dialog->windowTitle(), "Change DX-pedition information");
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "a dialog of a fixed size";
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(Find<QLineEdit>(*dialog, "leftExtensionEdit")->maxLength(), 3);
    EXPECT_EQ(Find<QLineEdit>(*dialog, "rightExtensionEdit")->maxLength(), 3);
    EXPECT_EQ(Find<QLineEdit>(*dialog, "locatorEdit")->maxLength(), 8);
    EXPECT_EQ(Find<QLabel>(*dialog, "locatorLabel")->buddy(),
              Find<QLineEdit>(*dialog, "locatorEdit"));
    EXPECT_EQ(Find<QLabel>(*dialog, "startDateLabel")->buddy(),
              Find<QSpinBox>(*dialog, "startYearSpin"));
    EXPECT_EQ(Find<QLabel>(*dialog, "endDateLabel")->buddy(), Find<QSpinBox>(*dialog, "endYearSpin"));
    EXPECT_EQ(Find<QSpinBox>(*dialog, "startYearSpin")->minimum(), 2011);
    EXPECT_EQ(Find<QSpinBox>(*dialog, "endYearSpin")->maximum(), 2099);
    EXPECT_EQ(Find<QSpinBox>(*dialog, "startMonthSpin")->maximum(), 12);
    EXPECT_EQ(Find<QSpinBox>(*dialog, "endDaySpin")->maximum(), 31);
    EXPECT_EQ(Find<QPushButton>(*dialog, "okButton")->text(), "&OK");
    EXPECT_TRUE(Find<QPushButton>(*dialog, "okButton")->isDefault());
    EXPECT_EQ(Find<QPushButton>(*dialog, "cancelButton")->text(), "&Cancel");

    // Hints of a few controls of each kind.
    const std::pair<const char*, const char*> hints[] = {
        {"rightExtensionEdit", "Optional call extension like, /P, /3, /A and /MM etc."},
        {"startDateLabel", "Start date of DX-pedition [YYYY-MM-DD]"},
        {"endDaySpin", "Day"},
        {"okButton", "Confirm changes"},
    };
    for (const auto& [name, hint] : hints)
        EXPECT_EQ(dialog->findChild<QWidget*>(QString::fromLatin1(name))->toolTip(), hint) << name;

    // Every control lies inside the dialog and none runs over another.
    ExpectInsideAndApart(*dialog);
    // Tab goes through the fields and buttons as they are read: row by row, left to right.
    QList<QWidget*> stops;
    for (QWidget* control : FormControls(*dialog))
        if (control->focusPolicy() & Qt::TabFocus) stops << control;
    ASSERT_EQ(stops.size(), 11);
    std::sort(stops.begin(), stops.end(), [](const QWidget* a, const QWidget* b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    QWidget* current = stops.front();
    for (qsizetype i = 1; i < stops.size(); ++i) {
        do current = current->nextInFocusChain();
        while (!stops.contains(current) && current != stops.front());
        EXPECT_EQ(current->objectName(), stops[i]->objectName()) << "after " << stops[i - 1]->objectName().toStdString();
        current = stops[i];
    }
}

TEST_F(InfoDialogTest, OpensFilledFromTheStationStateAndKeepsALaterYear) {
    // Changed after SetUp has built the dialog, so the new dates can appear only if opening, and
    // not construction, fills the fields.
    state.StartDate = "2026-01-02";
    state.EndDate = "2027-11-30";
    const int result = Open([&] {
        EXPECT_EQ(Find<QLineEdit>(*dialog, "leftExtensionEdit")->text(), "");
        EXPECT_EQ(Find<QLineEdit>(*dialog, "rightExtensionEdit")->text(), "P");
        EXPECT_EQ(Find<QLabel>(*dialog, "callsignLabel")->text(), "QX7K");
        EXPECT_EQ(Find<QLineEdit>(*dialog, "locatorEdit")->text(), "KP20LE");
        EXPECT_EQ(Find<QSpinBox>(*dialog, "startYearSpin")->value(), 2026);
        EXPECT_EQ(Find<QSpinBox>(*dialog, "startMonthSpin")->value(), 1);
        EXPECT_EQ(Find<QSpinBox>(*dialog, "startDaySpin")->value(), 2);
        EXPECT_EQ(Find<QSpinBox>(*dialog, "endYearSpin")->value(), 2027);
        EXPECT_EQ(Find<QSpinBox>(*dialog, "endMonthSpin")->value(), 11);
        EXPECT_EQ(Find<QSpinBox>(*dialog, "endDaySpin")->value(), 30);
        Press("okButton");
    });

    // OK without changes stores the same dates, not a year cut back to an old bound.
    ASSERT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(state.StartDate, "2026-01-02");
    EXPECT_EQ(state.EndDate, "2027-11-30");
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(InfoDialogTest, ValuesOutsideAFieldsRangeShowTheNearestBound) {
    // The parts are numbers but lie outside the ranges, and the boxes pull them in: year 2005
    // becomes 2011, month 13 becomes 12 and day 0 becomes 1, while 2150-00-45 shows as 2099, 1 and
    // 31. No error is raised for this, unlike for a part that is not a number.
    state.StartDate = "2005-13-00";
    state.EndDate = "2150-00-45";
    Open([&] {
        EXPECT_EQ(Find<QSpinBox>(*dialog, "startYearSpin")->value(), 2011);
        EXPECT_EQ(Find<QSpinBox>(*dialog, "startMonthSpin")->value(), 12);
        EXPECT_EQ(Find<QSpinBox>(*dialog, "startDaySpin")->value(), 1);
        EXPECT_EQ(Find<QSpinBox>(*dialog, "endYearSpin")->value(), 2099);
        EXPECT_EQ(Find<QSpinBox>(*dialog, "endMonthSpin")->value(), 1);
        EXPECT_EQ(Find<QSpinBox>(*dialog, "endDaySpin")->value(), 31);
        Press("cancelButton");
    });
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(InfoDialogTest, TypedTextIsFilteredAndUpperCased) {
    // A plain show() returns at once, which is enough here: the keys are sent straight to the
    // fields and no dialog result is needed.
    dialog->show();
    // The hyphen, exclamation mark, blank and full stop are dropped one by one, and the remaining
    // letters are raised to upper case.
    TypeLocator("kp-2!0 le.");
    EXPECT_EQ(Find<QLineEdit>(*dialog, "locatorEdit")->text(), "KP20LE");
    TypeLocator("jn88ab12xy");
    EXPECT_EQ(Find<QLineEdit>(*dialog, "locatorEdit")->text(), "JN88AB12")
        << "at most 8 characters";
    QTest::keyClick(Find<QLineEdit>(*dialog, "locatorEdit"), Qt::Key_Backspace);
    EXPECT_EQ(Find<QLineEdit>(*dialog, "locatorEdit")->text(), "JN88AB1")
        << "backspace passes the filter";
    // The field holds 7 of its 8 characters and the clipboard starts with an acceptable digit, so
    // a paste that got through would show up as JN88AB12.
    QApplication::clipboard()->setText(QStringLiteral("2 -"));
    QTest::keyClick(Find<QLineEdit>(*dialog, "locatorEdit"), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Find<QLineEdit>(*dialog, "locatorEdit")->text(), "JN88AB1")
        << "Ctrl+V is a dropped control character";

    Find<QLineEdit>(*dialog, "leftExtensionEdit")->clear();
    // Four characters are typed into a field limited to three, so the last one is lost.
    QTest::keyClicks(Find<QLineEdit>(*dialog, "leftExtensionEdit"), "sv5x");
    EXPECT_EQ(Find<QLineEdit>(*dialog, "leftExtensionEdit")->text(), "SV5");
    Find<QLineEdit>(*dialog, "rightExtensionEdit")->clear();
    QTest::keyClicks(Find<QLineEdit>(*dialog, "rightExtensionEdit"), "mm");
    EXPECT_EQ(Find<QLineEdit>(*dialog, "rightExtensionEdit")->text(), "MM");
    dialog->hide();
}

TEST_F(InfoDialogTest, LongerStoredValuesAreShownAndKeptWhole) {
    // Only a hand-edited settings file holds these; the limits stop typing, not the values.
    state.Locator = "KP20LE47AB";
    state.LeftExt = "SV5X";
    EXPECT_EQ(RunModal(
                  dialog, [&] { return dialog->ShowModal(); },
                  [&] {
                      EXPECT_EQ(Find<QLineEdit>(*dialog, "locatorEdit")->text(), "KP20LE47AB");
                      EXPECT_EQ(Find<QLineEdit>(*dialog, "leftExtensionEdit")->text(), "SV5X");
                      QTest::mouseClick(Find<QPushButton>(*dialog, "okButton"), Qt::LeftButton);
                  }),
              QDialog::Accepted);
    EXPECT_EQ(state.Locator, "KP20LE47AB") << "judged by its first 8 characters, stored whole";
    EXPECT_EQ(state.LeftExt, "SV5X");
}

TEST_F(InfoDialogTest, OkStoresEverythingWhenTheChecksPass) {
    const int result = RunModal(dialog, [&] { return dialog->ShowModal(); },
                                [&] {
                                    EXPECT_TRUE(dialog->isVisible());
                                    TypeLocator("jo65");
                                    QTest::keyClicks(Find<QLineEdit>(*dialog, "leftExtensionEdit"), "oz");
                                    Find<QLineEdit>(*dialog, "rightExtensionEdit")->clear();
                                    SetDates(2011, 5, 1, 2012, 1, 1);
                                    QTest::mouseClick(Find<QPushButton>(*dialog, "okButton"),
                                                      Qt::LeftButton);
                                });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(state.Locator, "JO65");
    EXPECT_EQ(state.LeftExt, "OZ");
    EXPECT_EQ(state.RightExt, "");
    EXPECT_EQ(state.StartDate, "2011-05-01");
    EXPECT_EQ(state.EndDate, "2012-01-01");
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_TRUE(state.DecoratedCall.isEmpty()) << "the window builds the decorated call";
}

TEST_F(InfoDialogTest, EnterPressesOkAndEscapeCancels) {
    int result = RunModal(dialog, [&] { return dialog->ShowModal(); },
                          [&] {
                              TypeLocator("io91");
                              QTest::keyClick(Find<QLineEdit>(*dialog, "locatorEdit"),
                                              Qt::Key_Return);
                          });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(state.Locator, "IO91");

    result = RunModal(
        dialog, [&] { return dialog->ShowModal(); },
        [&] {
            EXPECT_EQ(Find<QLineEdit>(*dialog, "locatorEdit")->text(), "IO91");
            TypeLocator("jo22");
            QTest::keyClick(Find<QLineEdit>(*dialog, "locatorEdit"), Qt::Key_Escape);
        });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(state.Locator, "IO91");
}

TEST_F(InfoDialogTest, InvalidLocatorKeepsTheDialogOpenAndStoresNothing) {
    const StationState before = state;
    const int result = RunModal(
        dialog, [&] { return dialog->ShowModal(); },
        [&] {
            TypeLocator("ks20");
            QTest::keyClicks(Find<QLineEdit>(*dialog, "leftExtensionEdit"), "sv");
            SetDates(2012, 1, 1, 2012, 2, 2);
            QTest::mouseClick(Find<QPushButton>(*dialog, "okButton"), Qt::LeftButton);
            EXPECT_TRUE(dialog->isVisible()) << "the operator can mend the entry";
            EXPECT_EQ(Find<QLineEdit>(*dialog, "locatorEdit")->text(), "KS20");
            EXPECT_EQ(Find<QLineEdit>(*dialog, "leftExtensionEdit")->text(), "SV");
            EXPECT_EQ(Find<QSpinBox>(*dialog, "endMonthSpin")->value(), 2);
            EXPECT_EQ(state.Locator, before.Locator);
            EXPECT_EQ(state.LeftExt, before.LeftExt);
            EXPECT_EQ(state.StartDate, before.StartDate);
            QTest::mouseClick(Find<QPushButton>(*dialog, "cancelButton"), Qt::LeftButton);
        });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(prompts.Texts(), QStringList{"Invalid locator!"});
    EXPECT_EQ(prompts.Count(Kind::ValidationError), 1);
    EXPECT_EQ(state.Locator, before.Locator);
    EXPECT_EQ(state.LeftExt, before.LeftExt);
    EXPECT_EQ(state.RightExt, before.RightExt);
    EXPECT_EQ(state.StartDate, before.StartDate);
    EXPECT_EQ(state.EndDate, before.EndDate);
}

TEST_F(InfoDialogTest, ALocatorIsMendedInTheOpenDialogAfterTheError) {
    const int result = RunModal(dialog, [&] { return dialog->ShowModal(); },
                                [&] {
                                    TypeLocator("kp2");
                                    QTest::mouseClick(Find<QPushButton>(*dialog, "okButton"),
                                                      Qt::LeftButton);
                                    EXPECT_TRUE(dialog->isVisible());
                                    QTest::keyClicks(Find<QLineEdit>(*dialog, "locatorEdit"), "0");
                                    QTest::mouseClick(Find<QPushButton>(*dialog, "okButton"),
                                                      Qt::LeftButton);
                                });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(state.Locator, "KP20");
    EXPECT_EQ(prompts.Texts(), QStringList{"Invalid locator!"});
}

TEST_F(InfoDialogTest, EndBeforeStartStoresNothingNotEvenTheLocator) {
    // Filled inside the callback and checked after the dialog has closed.
    bool stayedOpen = false;
    QString locatorShown;
    const int result = Open([&] {
        // A valid locator that differs from the stored one. As it must not reach the state either,
        // both checks have to be finished before the first field is stored.
        TypeLocator("jo65");
        // Typed behind the P already in the field, so the entry becomes P3 while the state keeps
        // P.
        QTest::keyClicks(Find<QLineEdit>(*dialog, "rightExtensionEdit"), "3");
        SetDates(2012, 5, 2, 2012, 5, 1);
        Press("okButton");
        stayedOpen = dialog->isVisible();
        locatorShown = Find<QLineEdit>(*dialog, "locatorEdit")->text();
        Press("cancelButton");
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(locatorShown, "JO65") << "the entries stay for mending";
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(prompts.Texts(), QStringList{"End date before start date!"});
    EXPECT_EQ(prompts.Count(Kind::ValidationError), 1);
    EXPECT_EQ(state.Locator, "KP20LE");
    EXPECT_EQ(state.RightExt, "P");
    EXPECT_EQ(state.StartDate, "2026-05-01");
    EXPECT_EQ(state.EndDate, "2026-05-10");
}

// Text order equals date order only because the parts run from year to day and are padded with
// zeros. For 2020-01-10 and 2020-01-09 the first difference is 1 against 0 in the day, so the end
// comes first and is refused; without padding, 9 would sort after 10 and the pair would pass.
TEST_F(InfoDialogTest, DatesAreComparedAsTextWithoutACalendar) {
    struct DateCase {
        int sy, sm, sd, ey, em, ed;
        bool accepted;
        // The text expected in the state after OK; null for refused cases, where it is not read.
        const char* start;
        const char* end;
    };
    const DateCase cases[] = {
        {2015, 6, 7, 2015, 6, 7, true, "2015-06-07", "2015-06-07"},  // equal dates
        {2011, 2, 31, 2011, 3, 1, true, "2011-02-31", "2011-03-01"},  // no calendar check
        {2011, 5, 1, 2012, 1, 1, true, "2011-05-01", "2012-01-01"},   // the end year counts
        {2026, 12, 31, 2027, 1, 1, true, "2026-12-31", "2027-01-01"},
        {2020, 1, 10, 2020, 1, 9, false, nullptr, nullptr},
        {2021, 1, 1, 2020, 12, 31, false, nullptr, nullptr},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sy << "-" << c.sm << "-" << c.sd << " to " << c.ey
                                        << "-" << c.em << "-" << c.ed);
        // Set again for each row, because an accepted row overwrites the dates and a refused one
        // is compared with exactly these values.
        state.StartDate = "2026-05-01";
        state.EndDate = "2026-05-10";
        const int result = Open([&] {
            SetDates(c.sy, c.sm, c.sd, c.ey, c.em, c.ed);
            PressOkElseCancel();
        });
        EXPECT_EQ(result == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(state.StartDate, c.start);
            EXPECT_EQ(state.EndDate, c.end);
        } else {
            EXPECT_EQ(state.StartDate, "2026-05-01");
            EXPECT_EQ(state.EndDate, "2026-05-10");
        }
    }
}

TEST_F(InfoDialogTest, CancelAfterChangesLeavesTheStateAndTheNextOpeningRefills) {
    const StationState before = state;
    int result = RunModal(dialog, [&] { return dialog->ShowModal(); },
                          [&] {
                              TypeLocator("jo65");
                              QTest::keyClicks(Find<QLineEdit>(*dialog, "leftExtensionEdit"), "dl");
                              SetDates(2013, 1, 1, 2014, 1, 1);
                              QTest::mouseClick(Find<QPushButton>(*dialog, "cancelButton"),
                                                Qt::LeftButton);
                          });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(state.Locator, before.Locator);
    EXPECT_EQ(state.LeftExt, before.LeftExt);
    EXPECT_EQ(state.StartDate, before.StartDate);
    EXPECT_EQ(state.EndDate, before.EndDate);

    result = RunModal(
        dialog, [&] { return dialog->ShowModal(); },
        [&] {
            EXPECT_EQ(Find<QLineEdit>(*dialog, "locatorEdit")->text(), "KP20LE");
            EXPECT_EQ(Find<QLineEdit>(*dialog, "leftExtensionEdit")->text(), "");
            EXPECT_EQ(Find<QSpinBox>(*dialog, "startYearSpin")->value(), 2026);
            dialog->reject();
        });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(InfoDialogTest, AStoredDateThatIsNoNumberIsReportedAndTheDialogStillOpens) {
    state.StartDate = "2012-03-04";
    state.EndDate = "2013-05-06";
    Open([&] { Press("cancelButton"); });

    state.StartDate = "2014-0x-01";
    state.EndDate = "2015-07-08";
    bool opened = false;
    const int result = RunModal(dialog, [&] { return dialog->ShowModal(); },
                                [&] {
                                    opened = dialog->isVisible();
                                    dialog->reject();
                                });
    EXPECT_TRUE(opened);
    EXPECT_EQ(result, QDialog::Rejected);
    ASSERT_EQ(prompts.Count(Kind::Error), 1);
    EXPECT_EQ(prompts.shown[0].text, "'0x' is not a valid integer value.");
    // The fields up to the bad one are filled; from it on they keep their previous values.
    EXPECT_EQ(Find<QSpinBox>(*dialog, "startYearSpin")->value(), 2014);
    EXPECT_EQ(Find<QSpinBox>(*dialog, "startMonthSpin")->value(), 3);
    EXPECT_EQ(Find<QSpinBox>(*dialog, "startDaySpin")->value(), 4);
    EXPECT_EQ(Find<QSpinBox>(*dialog, "endYearSpin")->value(), 2013);
    EXPECT_EQ(Find<QSpinBox>(*dialog, "endMonthSpin")->value(), 5);
    EXPECT_EQ(Find<QSpinBox>(*dialog, "endDaySpin")->value(), 6);

    state.StartDate = "20x1-01-01";
    Open([&] { Press("cancelButton"); });
    ASSERT_EQ(prompts.Count(Kind::Error), 2);
    EXPECT_EQ(prompts.shown[1].text, "'20x1' is not a valid integer value.");
    EXPECT_EQ(Find<QSpinBox>(*dialog, "startYearSpin")->value(), 2014);

    state.EndDate = "2016";  // too short: the month part is empty
    state.StartDate = "2011-01-01";
    Open([&] { Press("cancelButton"); });
    ASSERT_EQ(prompts.Count(Kind::Error), 3);
    EXPECT_EQ(prompts.shown[2].text, "'' is not a valid integer value.");
    EXPECT_EQ(Find<QSpinBox>(*dialog, "endYearSpin")->value(), 2016);
    EXPECT_EQ(Find<QSpinBox>(*dialog, "endMonthSpin")->value(), 5);
}

TEST(SpecialMessageDialog, KeepsItsTextAndTakesTheBandColourWhenOpened) {
    SKIP_TEXT_MEASURES_ON_WINDOWS();
    QWidget window;
    window.resize(603, 511);
    auto* dialog = new SpecialMessageDialog(&window);
    EXPECT_EQ(dialog->windowTitle(), "Special Dovaze message");
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "a dialog of a fixed size";
    ExpectInsideAndApart(*dialog);
    EXPECT_EQ(Find<QLabel>(*dialog, "warningLabel")->text(),
              "Send a special Dovaze message. Please use this message with care as it will send "
              "an e-mail to all subscribers.");
    EXPECT_EQ(Find<QLabel>(*dialog, "promptLabel")->text(), ">");
    EXPECT_TRUE(Find<QLabel>(*dialog, "promptLabel")->font().bold());
    EXPECT_EQ(Find<QPushButton>(*dialog, "okButton")->text(), "&OK");
    EXPECT_TRUE(Find<QPushButton>(*dialog, "okButton")->isDefault());
    EXPECT_EQ(Find<QPushButton>(*dialog, "cancelButton")->text(), "&Cancel");
    EXPECT_EQ(Find<QPushButton>(*dialog, "cancelButton")->toolTip(),
              "Press to cancel sending the message");
    EXPECT_EQ(
        Find<QLineEdit>(*dialog, "messageEdit")->palette().color(QPalette::Base),
        QColor(Qt::white));

    const QString longText(400, QLatin1Char('x'));
    int result = RunModal(
        dialog, [&] { return dialog->ShowModal(); },
        [&] {
            EXPECT_EQ(Find<QLineEdit>(*dialog, "messageEdit")
                          ->palette()
                          .color(QPalette::Base),
                      QColor(175, 187, 233));
            QTest::keyClicks(Find<QLineEdit>(*dialog, "messageEdit"),
                             "On the air & QRV");
            QTest::keyClick(Find<QLineEdit>(*dialog, "messageEdit"), Qt::Key_Return);
        });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog->MessageText(), "On the air & QRV");

    // Opened again: the text is still there; typed on and cancelled, it stays as typed.
    result = RunModal(
        dialog, [&] { return dialog->ShowModal(); },
        [&] {
            EXPECT_EQ(Find<QLineEdit>(*dialog, "messageEdit")->text(),
                      "On the air & QRV");
            Find<QLineEdit>(*dialog, "messageEdit")->setText(longText);
            QTest::mouseClick(Find<QPushButton>(*dialog, "cancelButton"), Qt::LeftButton);
        });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(dialog->MessageText(), longText) << "no length limit, kept after Cancel";

    result = RunModal(dialog, [&] { return dialog->ShowModal(); },
                      [&] {
                          EXPECT_EQ(dialog->MessageText(), longText);
                          Find<QLineEdit>(*dialog, "messageEdit")->clear();
                          QTest::mouseClick(Find<QPushButton>(*dialog, "okButton"),
                                            Qt::LeftButton);
                      });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog->MessageText(), "") << "an empty message is a message too";
}

// The end of the message decides: a closing quotation mark gets a full stop after it, while a text
// that already ends in one does not get a second.
TEST(Prompts, ErrorBoxAddsAFullStopOnlyWhenMissing) {
    EXPECT_EQ(ErrorBoxText("Cannot open file \"VaktoLog.adi\""), "Cannot open file \"VaktoLog.adi\".");
    EXPECT_EQ(ErrorBoxText("Already ended."), "Already ended.");
    EXPECT_STREQ(ApplicationTitle, "Dovaze by QX7K");
}

TEST(Prompts, RunHandlerShowsWhatEscapesAHandlerAndGoesOn) {
    RecordingPrompts prompts;
    // Creating the recorder is enough to make it the current prompts, so it has to exist before
    // the first RunHandler call for the messages to land in it.
    EXPECT_EQ(&CurrentPrompts(), &prompts);
    bool ran = false;
    RunHandler(nullptr, [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(prompts.shown.empty());

    int doneBefore = 0;
    // RunHandler catches the exception and shows its text, so control comes back here and the test
    // can go on. It undoes nothing: the assignment made before the throw remains.
    RunHandler(nullptr, [&] {
        doneBefore = 1;
        throw VaktoError("Unable to write to VaktoHistory.txt");
    });
    EXPECT_EQ(doneBefore, 1) << "what the handler did before the failure stays done";
    RunHandler(nullptr, [] { throw std::runtime_error("disk full"); });
    // An int has no what() text to show, so for this one the test asks only that the message is
    // not empty.
    RunHandler(nullptr, [] { throw 42; });
    // Stops the test when a message is missing, because the lines below index the list directly.
    ASSERT_EQ(prompts.Count(Kind::Error), 3);
    EXPECT_EQ(prompts.shown[0].text, "Unable to write to VaktoHistory.txt.");
    EXPECT_EQ(prompts.shown[1].text, "disk full.");
    EXPECT_FALSE(prompts.shown[2].text.isEmpty());
}

}  // namespace
