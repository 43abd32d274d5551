#include "app/AboutDialog.h"

#include "common/UtcStamp.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtGlobal>

namespace vakto {

QString HomePageAddress() { return WebSiteBase() + QStringLiteral("/qx7k/software/vakto/index.htm"); }

AboutDialog::AboutDialog(const QString& journalFolder, const QString& settingsPath, QWidget* parent)
    : QDialog(parent), journalFolder_(QDir::toNativeSeparators(QFileInfo(journalFolder).absoluteFilePath())) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About Vakto"));
    auto* layout = new QVBoxLayout(this);

    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    versionLabel = label("versionLabel", QStringLiteral("Vakto %1").arg(VersionText()));
    QFont bold = versionLabel->font();
    bold.setBold(true);
    versionLabel->setFont(bold);
    layout->addWidget(versionLabel);
    qtLabel = label("qtLabel", QStringLiteral("Runs on Qt %1").arg(QString::fromLatin1(qVersion())));
    layout->addWidget(qtLabel);

    auto* form = new QFormLayout;
    homePageLabel = new QLabel(this);
    homePageLabel->setObjectName(QStringLiteral("homePageLabel"));
    homePageLabel->setTextFormat(Qt::RichText);
    homePageLabel->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(HomePageAddress().toHtmlEscaped()));
    homePageLabel->setOpenExternalLinks(true);
    form->addRow(QStringLiteral("Home page:"), homePageLabel);

    journalFolderLabel = label("journalFolderLabel", journalFolder_);
    journalFolderLabel->setWordWrap(true);
    openFolderButton = new QPushButton(QStringLiteral("&Open the folder"), this);
    openFolderButton->setObjectName(QStringLiteral("openFolderButton"));
    openFolderButton->setToolTip(QStringLiteral("Open the folder of the journal files and the ADIF log"));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(journalFolderLabel, 1);
    folderRow->addWidget(openFolderButton);
    form->addRow(QStringLiteral("Journal files:"), folderRow);

    settingsFileLabel = label("settingsFileLabel", QDir::toNativeSeparators(QFileInfo(settingsPath).absoluteFilePath()));
    settingsFileLabel->setWordWrap(true);
    form->addRow(QStringLiteral("Settings file:"), settingsFileLabel);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(openFolderButton, &QPushButton::clicked, this, [this] {
        // The result is not looked at: a folder that cannot be opened shows nothing, as a link.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::fromNativeSeparators(journalFolder_)));
        emit FolderOpened(journalFolder_);
    });
    resize(qMax(sizeHint().width(), 460), sizeHint().height());
}

}  // namespace vakto
