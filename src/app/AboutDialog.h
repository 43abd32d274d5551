#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace vakto {

// Help, "About Vakto": the program's name and version, the Qt it runs on, its home page, the
// folder of the journal files (with a button that opens it) and the settings file.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    // journalFolder: the folder the journal files are in ("." is the current folder, shown whole).
    AboutDialog(const QString& journalFolder, const QString& settingsPath, QWidget* parent = nullptr);

    // The folder the button opens, whole.
    QString JournalFolder() const { return journalFolder_; }

signals:
    // The button was pressed: the folder is opened in the system's file manager.
    void FolderOpened(const QString& folder);

private:
    QString journalFolder_;
    // The controls; the names are also their object names.
    QLabel* versionLabel = nullptr;
    QLabel* qtLabel = nullptr;
    QLabel* homePageLabel = nullptr;
    QLabel* journalFolderLabel = nullptr;
    QPushButton* openFolderButton = nullptr;
    QLabel* settingsFileLabel = nullptr;
};

// The program's home page.
QString HomePageAddress();

}  // namespace vakto
