#include "SettingsFile.h"

#include "PropertyList.h"
#include "base/SharedLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <optional>

#include <unistd.h>

namespace qm {

SettingsFile::SettingsFile(QString path)
    : m_path(std::move(path))
{
}

SettingsFile::Contents SettingsFile::read(const QByteArray& known) const
{
    Contents contents;
    QFile file(m_path);
    if (!file.exists())
        return contents;
    if (!file.open(QIODevice::ReadOnly)) {
        contents.state = Contents::State::Unreadable;
        contents.error = file.errorString();
        return contents;
    }
    contents.bytes = file.readAll();
    if (!known.isEmpty() && contents.bytes == known) {
        contents.state = Contents::State::Unchanged;
        return contents;
    }
    const auto root = PropertyList::read(contents.bytes);
    if (root && root->typeId() == QMetaType::QVariantMap) {
        contents.state = Contents::State::Read;
        contents.values = root->toMap();
    } else {
        contents.state = Contents::State::Damaged;
    }
    return contents;
}

namespace {

// QSaveFile writes a temporary file and renames it over the old one only when asked to commit.
// Unbuffered, every write reaches the system at once and a short one is seen here: a buffered write
// would fail only in the flush inside commit(), which renames the short file all the same.
// Returns why it failed, or nothing.
std::optional<QString> replaceWhole(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return why;
    }
    // Some file systems (network ones) report a lack of space only when the data goes to the disk.
    if (::fsync(file.handle()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

bool SettingsFile::write(const QByteArray& bytes) const
{
    const std::optional<QString> failure = replaceWhole(m_path, bytes);
    if (failure)
        QM_ERROR(QStringLiteral("Can't write settings file ") + m_path + QStringLiteral(": ") + *failure);
    return !failure;
}

QString SettingsFile::setAside() const
{
    QString aside = m_path + QStringLiteral(".damaged");
    if (QFile::exists(aside))
        aside += QLatin1Char('-') + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    QFile::rename(m_path, aside);
    return aside;
}

} // namespace qm
