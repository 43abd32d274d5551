#pragma once

#include "records/Journal.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Gives each test a fresh empty folder of its own: its files are named by path(name), and
// journal holds the station's journal files and ADIF log there. The process's current directory
// is never changed.
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString& name) const { return dir_.filePath(name); }
    QString dirPath() const { return dir_.path(); }
    // The names of the folder's entries (files, folders, hidden ones too), sorted.
    QStringList Entries() const {
        return QDir(dir_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    }

private:
    QTemporaryDir dir_;

protected:
    const vakto::Journal journal{dir_.path()};
};

// File helpers for tests: raw bytes in and out.
QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
