// Every caption, label and list item of the window and its dialogs is shown whole in the fonts
// the platform has (DejaVu on a stock Debian desktop), at every font size the menu offers.
#include "FormGeometry.h"
#include "MainWindowFixture.h"

#include "app/InfoDialog.h"
#include "app/SpecialMessageDialog.h"
#include "app/TextFit.h"
#include "SystemErrors.h"

#include <QAbstractItemView>
#include <QFontInfo>
#include <QTimer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

using namespace vakto;

namespace {

// The width a control leaves for its caption, as the style lays it out.
int CaptionRoom(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->contentsRect().width();
    QStyleOptionButton option;
    option.initFrom(widget);
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        option.text = button->text();
        if (button->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
        return widget->style()->subElementRect(QStyle::SE_PushButtonContents, &option, widget).width();
    }
    auto* radio = qobject_cast<QRadioButton*>(widget);
    option.text = radio->text();
    return widget->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, widget).width();
}

QString Caption(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->buddy() ? ShownCaption(label->text()) : label->text();
    return ShownCaption(static_cast<QAbstractButton*>(widget)->text());
}

// Checks every shown caption, label and one-line edit of a window: the caption's width in the
// control's font fits the room the control draws it in, a line of typed text fits an edit's
// height, and every control lies inside its parent and clear of the controls beside it.
void ExpectEverythingWhole(QWidget* top) {
    for (QWidget* widget : top->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(top)) continue;
        const std::string name = (widget->objectName().isEmpty()
                                      ? QString::fromLatin1(widget->metaObject()->className())
                                      : widget->objectName())
                                     .toStdString();
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            QStyleOptionFrame option;
            option.initFrom(edit);
            option.lineWidth =
                edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
            const QRect text = edit->style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                                   .marginsRemoved(edit->textMargins());
            EXPECT_LE(QFontMetrics(edit->font()).height(), text.height()) << name;
            continue;
        }
        if (!qobject_cast<QLabel*>(widget) && !qobject_cast<QPushButton*>(widget) &&
            !qobject_cast<QRadioButton*>(widget))
            continue;
        const QString caption = Caption(widget);
        EXPECT_LE(TextWidth(widget->font(), caption), CaptionRoom(widget))
            << name << " \"" << caption.toStdString() << "\" in "
            << QFontInfo(widget->font()).family().toStdString();
    }
    ExpectInsideAndApart(*top);
}

class WholeText : public MainWindowTestBase {};

}  // namespace

TEST_F(WholeText, EveryCaptionAndLabelIsWholeAtEveryFontSize) {
    SKIP_TEXT_MEASURES_ON_WINDOWS();
    WriteSettings("LogStyle=1\r\nLocator=JO01AB\r\nStartDate=2024-01-15\r\nEndDate=2024-02-15\r\n");
    MainWindow& w = Start();
    ShowActive();
    ASSERT_EQ(QFontInfo(Label("infoLineLabel")->font()).family(), QStringLiteral("DejaVu Sans"))
        << "the tests measure the DejaVu fonts (fonts-dejavu-core)";
    auto& info = *Find<InfoDialog>(w, "infoDialog");
    auto& special = *Find<SpecialMessageDialog>(w, "specialMessageDialog");
    // Filled as Set information opens it, then shown beside the window.
    QTimer::singleShot(0, &info, [&info] { info.reject(); });
    info.ShowModal();
    info.show();
    special.show();
    for (QAction* size : {Item("fontSize8Action"), Item("fontSize10Action"), Item("fontSize12Action")}) {
        SCOPED_TRACE(testing::Message() << "font size " << size->text().toStdString());
        size->trigger();
        for (bool log : {false, true}) {
            SCOPED_TRACE(log ? "log fields shown, log heading bold" : "blog target");
            QTest::mouseClick(log ? Radio("logRadio") : Radio("blogRadio"),
                              Qt::LeftButton);
            for (LinkState link : {LinkState::Disconnected, LinkState::LoggingIn, LinkState::Connected}) {
                const bool pending = link != LinkState::Disconnected;
                if (pending) WriteBytes(journal.OutgoingQueue(), "1;1;0;x\r\n");
                else QFile::remove(journal.OutgoingQueue());
                w.UpdateOutgoingStatus();
                w.ShowConnectionState(link);
                ExpectEverythingWhole(w.centralWidget());
            }
        }
        ExpectEverythingWhole(&info);
        ExpectEverythingWhole(&special);
    }
    EXPECT_EQ(Find<QLabel>(info, "startDateLabel")->text(), QStringLiteral("&Start date:"));
    EXPECT_EQ(Find<QLabel>(special, "warningLabel")->text(),
              QStringLiteral("Send a special Dovaze message. Please use this message with care as "
                             "it will send an e-mail to all subscribers."));
    info.hide();
    special.hide();
}

TEST_F(WholeText, ALongInformationLineKeepsClearOfTheLogHeading) {
    SKIP_TEXT_MEASURES_ON_WINDOWS();
    MainWindow& w = Start();
    ShowActive();
    const QString typical = QStringLiteral("QX/AB1CD/MM, JO01AB12, 2024-01-15 to 2024-02-15");
    const QString overlong = typical + QStringLiteral(", QRV 50 MHz to 24 GHz, EME on 144 and 432 MHz");
    for (bool boldLog : {false, true}) {
        if (boldLog) QTest::mouseClick(Radio("logRadio"), Qt::LeftButton);
        for (const QString& text : {typical, overlong}) {
            SCOPED_TRACE(testing::Message() << (boldLog ? "bold " : "") << text.toStdString());
            w.ShowRecord(QStringLiteral("0;0;2;") + text + QStringLiteral(";1234"));
            const QLabel* line = Label("infoLineLabel");
            EXPECT_GT(line->x(), Label("logLabel")->geometry().right() + 1);
            EXPECT_EQ(line->geometry().right(), 585);  // it ends at the log column's right edge
            EXPECT_LE(TextWidth(line->font(), line->text()), line->contentsRect().width());
            if (text == typical) {
                EXPECT_EQ(line->text(), typical);  // shown whole
                EXPECT_EQ(line->toolTip(), QString());
            } else {
                EXPECT_NE(line->text(), overlong);  // cut with an ellipsis, whole in the tooltip
                EXPECT_TRUE(line->text().endsWith(QChar(0x2026)));
                EXPECT_EQ(line->toolTip(), overlong);
            }
        }
    }
}

TEST_F(WholeText, EveryListItemIsWholeInTheEditPartAndInTheDropDown) {
    SKIP_TEXT_MEASURES_ON_WINDOWS();
    WriteSettings("LogStyle=1\r\n");
    Start();
    ShowActive();
    QTest::mouseClick(Radio("logRadio"), Qt::LeftButton);
    for (QComboBox* list : {List("modeList"), List("bandList")}) {
        SCOPED_TRACE(list->objectName().toStdString());
        EXPECT_EQ(list->width(), list == List("modeList") ? 73 : 75);  // the designed widths
        QLineEdit* edit = list->lineEdit();
        // The line edit draws its text 2 pixels in from either side and needs a pixel for the
        // cursor after the last character; a wider text scrolls its first characters away.
        const int room = edit->width() - edit->textMargins().left() - edit->textMargins().right() - 2 * 2;
        for (int i = 0; i < list->count(); ++i) {
            const QString item = list->itemText(i);
            SCOPED_TRACE(item.toStdString());
            EXPECT_LT(TextWidth(list->font(), item), room);
            // Chosen, the item is drawn from its first character on: after a paint with the
            // cursor at its end, the start of the text has not moved.
            list->setCurrentIndex(i);
            edit->setCursorPosition(0);
            edit->grab();
            const int start = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
            edit->setCursorPosition(static_cast<int>(item.size()));
            edit->grab();
            edit->setCursorPosition(0);
            EXPECT_EQ(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), start);
        }
        // The drop-down shows every item whole, without a scroll bar.
        list->showPopup();
        QAbstractItemView* dropDown = list->view();
        ASSERT_TRUE(dropDown->isVisible());
        const QRect viewport = dropDown->viewport()->rect();
        for (int i = 0; i < list->count(); ++i) {
            const QModelIndex index = dropDown->model()->index(i, 0);
            SCOPED_TRACE(list->itemText(i).toStdString());
            EXPECT_TRUE(viewport.contains(dropDown->visualRect(index)));
            EXPECT_LE(dropDown->sizeHintForIndex(index).width(), viewport.width());
            EXPECT_LE(TextWidth(dropDown->font(), list->itemText(i)), viewport.width());
        }
        list->hidePopup();
    }
}
