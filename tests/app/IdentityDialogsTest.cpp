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
    EXPECT_FALSE(Ok(Find<QDialogButtonBox>(dialog, "Buttons"))->isEnabled()) << "empty";

    // A blank and ";" are not taken.
    QTest::keyClicks(Find<QLineEdit>(dialog, "Edit_Call"), "qx 7k;");
    EXPECT_EQ(Find<QLineEdit>(dialog, "Edit_Call")->text(), "qx7k");
    EXPECT_TRUE(Ok(Find<QDialogButtonBox>(dialog, "Buttons"))->isEnabled());

    Find<QLineEdit>(dialog, "Edit_Call")->clear();
    QTest::keyClicks(Find<QLineEdit>(dialog, "Edit_Call"), "ABCDEFGHIJ0123456789XYZ");
    EXPECT_EQ(Find<QLineEdit>(dialog, "Edit_Call")->text().size(), 20) << "at most 20 characters";

    // A stored value that is not valid is shown for correction, OK stays off until it is.
    dialog.SetCall("QX.7K");
    EXPECT_FALSE(Ok(Find<QDialogButtonBox>(dialog, "Buttons"))->isEnabled());
    Find<QLineEdit>(dialog, "Edit_Call")->setCursorPosition(3);
    QTest::keyClick(Find<QLineEdit>(dialog, "Edit_Call"), Qt::Key_Backspace);
    EXPECT_EQ(dialog.Call(), "QX7K");
    EXPECT_TRUE(Ok(Find<QDialogButtonBox>(dialog, "Buttons"))->isEnabled());
    QTest::keyClick(Find<QLineEdit>(dialog, "Edit_Call"), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(PasswordDialog, WithAKeyringTheBoxCanBeTicked) {
    PasswordDialog dialog("QX7K", QString());
    dialog.show();
    EXPECT_EQ(Find<QLineEdit>(dialog, "Edit_Password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<QCheckBox>(dialog, "CheckBox_Remember")->text(),
              "Remember in the system keyring");
    EXPECT_TRUE(Find<QCheckBox>(dialog, "CheckBox_Remember")->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>(dialog, "CheckBox_Remember")->isChecked())
        << "not ticked unless the operator does";
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Label_KeyringHint")), nullptr);
    EXPECT_FALSE(dialog.Remember());

    QTest::keyClicks(Find<QLineEdit>(dialog, "Edit_Password"), "pw;1");
    QTest::mouseClick(Find<QCheckBox>(dialog, "CheckBox_Remember"), Qt::LeftButton);
    EXPECT_TRUE(dialog.Remember());
    EXPECT_EQ(dialog.TakePassword(), "pw;1");
    EXPECT_TRUE(Find<QLineEdit>(dialog, "Edit_Password")->text().isEmpty())
        << "the field does not keep it";
}

TEST(PasswordDialog, WithoutAKeyringTheBoxIsDisabledWithAHint) {
    PasswordDialog dialog("QX7K", "The name org.freedesktop.secrets was not provided");
    dialog.show();
    EXPECT_FALSE(Find<QCheckBox>(dialog, "CheckBox_Remember")->isEnabled());
    ASSERT_NE(Find<QLabel>(dialog, "Label_KeyringHint"), nullptr);
    EXPECT_TRUE(Find<QLabel>(dialog, "Label_KeyringHint")->isVisible());
    EXPECT_TRUE(Find<QLabel>(dialog, "Label_KeyringHint")->text().contains("keyring"));
    EXPECT_TRUE(
        Find<QLabel>(dialog, "Label_KeyringHint")->toolTip().contains("org.freedesktop.secrets"));
    Find<QCheckBox>(dialog, "CheckBox_Remember")->setChecked(true);
    EXPECT_FALSE(dialog.Remember()) << "a disabled box never counts";
}

}  // namespace
