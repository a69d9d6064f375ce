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
#include <stdio.h>
#include <sys/file.h>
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

// How often a file another program put in place of this program's new one, while this program was
// putting its old one back, is put back in turn before the write stops trying.
constexpr int kPutBackTries = 32;

QString errorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Refusals of the exchange or of the rename that replaces nothing by the kernel or the file system, as
// opposed to a rename that failed: the plain rename serves then.
bool isRefused(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// Both names stay, each now naming the other's file. Returns 0, or -1 with errno.
int exchangeNames(const char* from, const char* to)
{
#if defined(Q_OS_LINUX) && defined(RENAME_EXCHANGE)
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE);
#elif defined(Q_OS_MACOS)
    return ::renamex_np(from, to, RENAME_SWAP);
#else
    (void)from;
    (void)to;
    errno = ENOSYS;
    return -1;
#endif
}

// A rename that fails with EEXIST where 'to' names a file. Returns 0, or -1 with errno.
int renameNoReplace(const char* from, const char* to)
{
#if defined(Q_OS_LINUX) && defined(RENAME_NOREPLACE)
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#elif defined(Q_OS_MACOS)
    return ::renamex_np(from, to, RENAME_EXCL);
#else
    (void)from;
    (void)to;
    errno = ENOSYS;
    return -1;
#endif
}

// A file met at a name, held open where it can be: while it is, its inode can't go to another file, so
// its stamp tells it from any other. A link is followed, as the settings file is read through one.
struct HeldFile {
    int fd = -1;
    SettingsFile::Stamp stamp;

    HeldFile() = default;
    explicit HeldFile(const QByteArray& name)
    {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat status = {};
        if (fd >= 0 ? ::fstat(fd, &status) == 0 : ::stat(name.constData(), &status) == 0)
            stamp = stampOf(status);
    }
    ~HeldFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    HeldFile(HeldFile&& other) noexcept
        : fd(std::exchange(other.fd, -1))
        , stamp(std::exchange(other.stamp, {}))
    {
    }
    HeldFile& operator=(HeldFile&& other) noexcept
    {
        if (this != &other) {
            if (fd >= 0)
                ::close(fd);
            fd = std::exchange(other.fd, -1);
            stamp = std::exchange(other.stamp, {});
        }
        return *this;
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    std::optional<QByteArray> bytes() const
    {
        if (fd < 0)
            return std::nullopt;
        QFile file;
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            return std::nullopt;
        return file.readAll();
    }
};

// The new file beside the old one (a rename stays on one file system), made with the old one's
// permissions, or, as the first one, those of any new file. It is locked from the moment it is made
// until it has taken the old one's place or been removed, so that no copy of this program starting
// meanwhile takes it for one left by a write that never finished. Removed unless it was placed.
struct NewFile {
    QByteArray path;
    int fd = -1;
    bool placed = false;

    ~NewFile()
    {
        if (!placed && !path.isEmpty())
            ::unlink(path.constData());
        if (fd >= 0)
            ::close(fd);
    }

    // Every byte on the disk, or why not.
    std::optional<QString> make(const QByteArray& target, const QByteArray& bytes)
    {
        for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            const QByteArray name = target + '.' + SettingsFile::temporaryMarker
                + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                      .rightJustified(SettingsFile::temporaryDigits, '0');
            fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0)
                path = name;
            else if (errno != EEXIST)
                return errorText();
        }
        if (fd < 0)
            return QStringLiteral("no free name for the new file");
        ::flock(fd, LOCK_EX);
        struct stat old = {};
        if (::stat(target.constData(), &old) == 0)
            ::fchmod(fd, old.st_mode & 07777);
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t written = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (written < 0 && errno != EINTR)
                return errorText();
            done += std::max<ssize_t>(written, 0);
        }
        // Some file systems (network ones) report a lack of space only when the data goes to the disk;
        // after this the close that ends the lock has nothing left to report.
        if (::fsync(fd) != 0)
            return errorText();
        return std::nullopt;
    }

    SettingsFile::Stamp stamp() const
    {
        struct stat status = {};
        return ::fstat(fd, &status) == 0 ? stampOf(status) : SettingsFile::Stamp {};
    }
};

// The name a file is kept under for the operator, unique beside it.
QString nameAside(const QString& path, const QString& suffix)
{
    QString aside = path + suffix;
    if (QFile::exists(aside))
        aside += QLatin1Char('-') + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    return aside;
}

// Another program put its file in place after this program read the one it expected there; the exchange
// brought that file out to the new file's name and this program's file in. The other program's file goes
// back in its place, and this program's, coming out, is removed. Should yet another file have taken
// the place meanwhile, it is newer than the one going back, so it goes back instead and the one it
// replaced is removed, as its own rename would have done. Nothing is removed that came out unlooked-at.
SettingsFile::Written putBack(const QString& path, NewFile& file, HeldFile theirs)
{
    const QByteArray target = QFile::encodeName(path);
    // What should come out: this program's file first (held open by 'file'), then the one put back
    // before (held open here).
    SettingsFile::Stamp expectedOut = file.stamp();
    HeldFile putBackBefore;
    for (int attempt = 0; attempt < kPutBackTries; ++attempt) {
        if (exchangeNames(file.path.constData(), target.constData()) != 0) {
            if (errno != ENOENT)
                break;
            // The settings file was removed meanwhile: the other program's goes there alone, unless
            // yet another was made there since, which it is exchanged with then.
            if (renameNoReplace(file.path.constData(), target.constData()) == 0)
                return SettingsFile::Written::ChangedMeanwhile;
            if (errno == EEXIST)
                continue;
            break;
        }
        HeldFile out(file.path);
        if (out.stamp.exists && out.stamp == expectedOut) {
            ::unlink(file.path.constData());
            return SettingsFile::Written::ChangedMeanwhile;
        }
        expectedOut = theirs.stamp;
        putBackBefore = std::move(theirs);
        theirs = std::move(out);
    }
    // Replaced again at every try, or the exchange failed: that file is kept for the operator all the same.
    const QString aside = nameAside(path, QStringLiteral(".unplaced"));
    const QString kept = ::rename(file.path.constData(), QFile::encodeName(aside).constData()) == 0
        ? aside
        : QFile::decodeName(file.path);
    QM_ERROR(QStringLiteral("Can't put another program's settings file back in place of ") + path
        + QStringLiteral("; it is kept as ") + kept);
    return SettingsFile::Written::ChangedMeanwhile;
}

} // namespace

SettingsFile::Written SettingsFile::write(const QByteArray& bytes, const Contents& over) const
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    const QByteArray target = QFile::encodeName(m_path);
    const auto failed = [&](const QString& why) {
        QM_ERROR(QStringLiteral("Can't write settings file ") + m_path + QStringLiteral(": ") + why);
        return Written::Failed;
    };
    NewFile file;
    if (const std::optional<QString> failure = file.make(target, bytes))
        return failed(*failure);
    // Where two files can't change places in one step, another program's rename between this look and
    // the rename is overwritten: the narrowest window this road has.
    const auto lookAndRename = [&] {
        if (!isStill(over))
            return Written::ChangedMeanwhile;
        if (::rename(file.path.constData(), target.constData()) != 0)
            return failed(errorText());
        file.placed = true;
        return Written::Done;
    };
    if (m_plainRenameOnly) {
        if (m_beforePlace)
            m_beforePlace();
        return lookAndRename();
    }
    // A change made elsewhere while the new file was being written shows here, before the new file is
    // put where other programs may read it.
    if (!isStill(over))
        return Written::ChangedMeanwhile;
    if (m_beforePlace)
        m_beforePlace();

    if (!over.stamp.exists) {
        if (renameNoReplace(file.path.constData(), target.constData()) == 0) {
            file.placed = true;
            return Written::Done;
        }
        if (errno == EEXIST)
            return Written::ChangedMeanwhile;
        return isRefused(errno) ? lookAndRename() : failed(errorText());
    }
    if (exchangeNames(file.path.constData(), target.constData()) != 0) {
        // Removed meanwhile: the next read finds no file.
        if (errno == ENOENT)
            return Written::ChangedMeanwhile;
        return isRefused(errno) ? lookAndRename() : failed(errorText());
    }
    file.placed = true;
    // Until another program's file that came out is back, other programs reading the settings read this
    // one, which lacks that program's change: the file that came out is known by its stamp where it
    // can be, and only a file of the same stamp is read.
    HeldFile out(file.path);
    const bool expected
        = out.stamp == over.stamp && (over.state == Contents::State::Unreadable || out.bytes() == over.bytes);
    if (!expected) {
        QM_DEBUG(QStringLiteral("Settings file ") + m_path
            + QStringLiteral(" was replaced elsewhere just before the new one took its place; putting it back"));
        return putBack(m_path, file, std::move(out));
    }
    ::unlink(file.path.constData());
    return Written::Done;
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

namespace {

// The names this program gives its temporary files: the file's own name, a dot, the marker and a 64-bit
// random number in as many lower-case hexadecimal digits. Anything else beside the file (the operator's
// ".bak" or ".1", a ".damaged" file, a name of an earlier build's making) is someone's to keep.
bool isTemporaryName(const QString& name, const QString& fileName)
{
    const QString prefix = fileName + u'.' + QLatin1String(SettingsFile::temporaryMarker);
    if (name.size() != prefix.size() + SettingsFile::temporaryDigits || !name.startsWith(prefix))
        return false;
    return std::all_of(name.cbegin() + prefix.size(), name.cend(),
        [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

std::chrono::system_clock::time_point timeOf(const timespec& time)
{
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

// Neither written nor renamed (which sets the status-change time) since 'before'.
bool untouchedSince(const struct stat& status, std::chrono::system_clock::time_point before)
{
#ifdef Q_OS_MACOS
    return timeOf(status.st_mtimespec) < before && timeOf(status.st_ctimespec) < before;
#else
    return timeOf(status.st_mtim) < before && timeOf(status.st_ctim) < before;
#endif
}

// A write that still holds the file has it locked; one that changed recently may belong to a write of a
// copy of the program that doesn't lock.
bool removeIfStale(const QByteArray& name, std::chrono::system_clock::time_point before)
{
    struct stat named = {};
    if (::lstat(name.constData(), &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status = {};
    bool removed = false;
    if (::fstat(fd, &status) == 0 && untouchedSince(status, before) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Only while the name still names the file that was looked at.
        if (::lstat(name.constData(), &named) == 0 && named.st_dev == status.st_dev && named.st_ino == status.st_ino)
            removed = ::unlink(name.constData()) == 0;
    }
    ::close(fd);
    return removed;
}

} // namespace

int SettingsFile::removeStaleTemporaries(std::chrono::system_clock::time_point now) const
{
    const QFileInfo info(m_path);
    const QString fileName = info.fileName();
    const QDir folder = info.absoluteDir();
    int removed = 0;
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (isTemporaryName(name, fileName) && removeIfStale(QFile::encodeName(folder.filePath(name)), now - staleAge))
            ++removed;
    return removed;
}

QString SettingsFile::setAside() const
{
    const QString aside = nameAside(m_path, QStringLiteral(".damaged"));
    QFile::rename(m_path, aside);
    return aside;
}

} // namespace qm
