#include "SettingsFile.h"

#include "PropertyList.h"
#include "base/SharedLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {

SettingsFile::Stamp stampOf(const struct stat& status)
{
#ifdef Q_OS_MACOS
    const timespec& modified = status.st_mtimespec;
#else
    const timespec& modified = status.st_mtim;
#endif
    return { true, static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino),
        static_cast<qint64>(status.st_size), static_cast<qint64>(modified.tv_sec) * 1'000'000'000 + modified.tv_nsec };
}

} // namespace

SettingsFile::SettingsFile(QString path)
    : m_path(std::move(path))
{
}

SettingsFile::Stamp SettingsFile::stamp() const
{
    struct stat status = {};
    if (::stat(QFile::encodeName(m_path).constData(), &status) != 0)
        return {};
    return stampOf(status);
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
        contents.stamp = stamp();
        return contents;
    }
    // Taken before the bytes: a change made while they are read gives the file another stamp.
    struct stat status = {};
    if (::fstat(file.handle(), &status) == 0)
        contents.stamp = stampOf(status);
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

QString errorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The new file beside the old one (a rename stays on one file system); removed unless it took the old
// one's place.
struct NewFile {
    QByteArray path;
    int fd = -1;
    bool placed = false;
    ~NewFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!placed && !path.isEmpty())
            ::unlink(path.constData());
    }
};

// A new file takes the old one's place by a rename once every byte of it is on the disk, so a write that
// can't finish leaves the old file whole. (QSaveFile would do the same, but gives no say between its
// last sync and its rename, which is where 'mayReplace' is asked.) The new file gets the old one's
// permissions, or, as the first one, those of any new file. Returns why it failed, or nothing.
std::optional<QString> replaceWhole(
    const QString& path, const QByteArray& bytes, const std::function<bool()>& mayReplace, bool& replaced)
{
    replaced = false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray target = QFile::encodeName(path);
    NewFile file;
    for (int attempt = 0; file.fd < 0 && attempt < 100; ++attempt) {
        const QByteArray name = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        file.fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file.fd >= 0)
            file.path = name;
        else if (errno != EEXIST)
            return errorText();
    }
    if (file.fd < 0)
        return QStringLiteral("no free name for the new file");
    struct stat old = {};
    if (::stat(target.constData(), &old) == 0)
        ::fchmod(file.fd, old.st_mode & 07777);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(file.fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno != EINTR)
            return errorText();
        done += std::max<ssize_t>(written, 0);
    }
    // Some file systems (network ones) report a lack of space only when the data goes to the disk.
    if (::fsync(file.fd) != 0)
        return errorText();
    if (::close(std::exchange(file.fd, -1)) != 0)
        return errorText();
    if (!mayReplace())
        return std::nullopt;
    if (::rename(file.path.constData(), target.constData()) != 0)
        return errorText();
    file.placed = true;
    replaced = true;
    return std::nullopt;
}

} // namespace

SettingsFile::Written SettingsFile::write(const QByteArray& bytes, const Contents* over) const
{
    bool replaced = false;
    const std::optional<QString> failure = replaceWhole(
        m_path, bytes, [&] { return !over || isStill(*over); }, replaced);
    if (failure) {
        QM_ERROR(QStringLiteral("Can't write settings file ") + m_path + QStringLiteral(": ") + *failure);
        return Written::Failed;
    }
    return replaced ? Written::Done : Written::ChangedMeanwhile;
}

bool SettingsFile::isStill(const Contents& over) const
{
    if (stamp() != over.stamp)
        return false;
    if (over.state != Contents::State::Read && over.state != Contents::State::Unchanged)
        return true;
    // The clock that stamps a write moves in ticks of a few milliseconds: a rewrite of the same size
    // within one shows only in its bytes.
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == over.bytes;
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
