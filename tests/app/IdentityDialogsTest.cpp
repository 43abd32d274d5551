#include "app/IdentityDialogs.h"

#include "FindChild.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace vakto;

namespace {

QPushButton* Ok(QDialogButtonBox* buttons) { return buttons->button(QDialogButtonBox::Ok); }

TEST(CallDialog, OnlyAValidCallsignCanBeConfirmed) {
    CallDialog dialog;
    dialog.show();
    EXPECT_FALSE(Ok(Find<QDialogButtonBox>(dialog, "buttons"))->isEnabled()) << "empty";

    // Letters in capitals however typed; a blank, "#" and ";" are not taken, and the words beside
    // the edit say which and why.
    EXPECT_FALSE(Find<QLabel>(dialog, "callHintLabel")->isVisible());
    QTest::keyClicks(Find<QLineEdit>(dialog, "callEdit"), "qx 7k;#");
    EXPECT_EQ(Find<QLineEdit>(dialog, "callEdit")->text(), "QX7K");
    EXPECT_EQ(dialog.Call(), "QX7K");
    EXPECT_TRUE(Ok(Find<QDialogButtonBox>(dialog, "buttons"))->isEnabled());
    QTRY_VERIFY(Find<QLabel>(dialog, "callHintLabel")->isVisible());
    EXPECT_EQ(Find<QLabel>(dialog, "callHintLabel")->text(),
              "\"#\" was left out: a callsign holds only letters, digits and \"/\"");
    // Pasted, several at once: each named once.
    Find<QLineEdit>(dialog, "callEdit")->clear();
    Find<QLineEdit>(dialog, "callEdit")->insert("ok1 xyz/p  #");
    EXPECT_EQ(Find<QLineEdit>(dialog, "callEdit")->text(), "OK1XYZ/P");
    QTRY_COMPARE(Find<QLabel>(dialog, "callHintLabel")->text(),
                 QStringLiteral("\" \", \"#\" were left out: a callsign holds only letters, digits and \"/\""));

    Find<QLineEdit>(dialog, "callEdit")->clear();
    QTest::keyClicks(Find<QLineEdit>(dialog, "callEdit"), "ABCDEFGHIJ0123456789XYZ");
    EXPECT_EQ(Find<QLineEdit>(dialog, "callEdit")->text().size(), 20) << "at most 20 characters";

    // A stored value that is not valid is shown for correction, OK stays off until it is.
    dialog.SetCall("QX.7K");
    EXPECT_FALSE(Ok(Find<QDialogButtonBox>(dialog, "buttons"))->isEnabled());
    Find<QLineEdit>(dialog, "callEdit")->setCursorPosition(3);
    QTest::keyClick(Find<QLineEdit>(dialog, "callEdit"), Qt::Key_Backspace);
    EXPECT_EQ(dialog.Call(), "QX7K");
    EXPECT_TRUE(Ok(Find<QDialogButtonBox>(dialog, "buttons"))->isEnabled());
    QTest::keyClick(Find<QLineEdit>(dialog, "callEdit"), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(PasswordDialog, WithAKeyringTheBoxCanBeTicked) {
    PasswordDialog dialog("QX7K", QString());
    dialog.show();
    EXPECT_EQ(Find<QLineEdit>(dialog, "passwordEdit")->echoMode(), QLineEdit::Password);
#ifdef Q_OS_WIN
    EXPECT_EQ(Find<QCheckBox>(dialog, "rememberCheck")->text(),
              "Remember in the Windows Credential Manager");
#else
    EXPECT_EQ(Find<QCheckBox>(dialog, "rememberCheck")->text(),
              "Remember in the system keyring");
#endif
    EXPECT_TRUE(Find<QCheckBox>(dialog, "rememberCheck")->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>(dialog, "rememberCheck")->isChecked())
        << "not ticked unless the operator does";
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("keyringHintLabel")), nullptr);
    EXPECT_FALSE(dialog.Remember());

    QTest::keyClicks(Find<QLineEdit>(dialog, "passwordEdit"), "pw;1");
    QTest::mouseClick(Find<QCheckBox>(dialog, "rememberCheck"), Qt::LeftButton);
    EXPECT_TRUE(dialog.Remember());
    EXPECT_EQ(dialog.TakePassword(), "pw;1");
    EXPECT_TRUE(Find<QLineEdit>(dialog, "passwordEdit")->text().isEmpty())
        << "the field does not keep it";
}

TEST(PasswordDialog, AnEmptyPasswordIsRefusedInTheBoxWithAWord) {
    PasswordDialog dialog("QX7K", QString());
    dialog.show();
    QLabel* hint = Find<QLabel>(dialog, "emptyHintLabel");
    EXPECT_FALSE(hint->isVisible());
    QTest::mouseClick(Ok(Find<QDialogButtonBox>(dialog, "buttons")), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible()) << "the box stays open";
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), "Type the password: an empty one cannot log in to the page server.");
    // Typed, it goes.
    QTest::keyClicks(Find<QLineEdit>(dialog, "passwordEdit"), "pw");
    EXPECT_FALSE(hint->isVisible());
    QTest::mouseClick(Ok(Find<QDialogButtonBox>(dialog, "buttons")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.TakePassword(), "pw");
}

TEST(PasswordDialog, WithoutAKeyringTheBoxIsDisabledWithAHint) {
    PasswordDialog dialog("QX7K", "The name org.freedesktop.secrets was not provided");
    dialog.show();
    EXPECT_FALSE(Find<QCheckBox>(dialog, "rememberCheck")->isEnabled());
    ASSERT_NE(Find<QLabel>(dialog, "keyringHintLabel"), nullptr);
    EXPECT_TRUE(Find<QLabel>(dialog, "keyringHintLabel")->isVisible());
    EXPECT_TRUE(Find<QLabel>(dialog, "keyringHintLabel")->text().contains("keyring"));
    EXPECT_TRUE(
        Find<QLabel>(dialog, "keyringHintLabel")->toolTip().contains("org.freedesktop.secrets"));
    Find<QCheckBox>(dialog, "rememberCheck")->setChecked(true);
    EXPECT_FALSE(dialog.Remember()) << "a disabled box never counts";
}

}  // namespace
