#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Runs each test in a fresh empty current directory, where the journal files and the ADIF log
// live by bare name; the old current directory comes back afterwards.
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    }
    void TearDown() override { QDir::setCurrent(previous_); }

    QString path(const QString& name) const { return dir_.filePath(name); }
    QString dirPath() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// File helpers for tests: raw bytes in and out.
QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
