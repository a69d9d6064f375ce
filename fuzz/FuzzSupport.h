#pragma once
// What every fuzz target shares: a Qt application object, a log that makes its lines and keeps none,
// and a scratch file for readers that only read from a path.

#include "base/SharedLog.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace qm::fuzz {

// Once per process: the application object, the shared log keeping no line at 'threshold', Qt's own
// messages dropped, HOME pointed at a scratch folder.
void setUp(LogLevel threshold = LogLevel::Verbose);

// Writes 'bytes' to a file of the scratch folder, in memory where the system has a file system there (the
// same path each call for the same 'name'), and returns its path.
QString writeScratch(const QString& name, const QByteArray& bytes);

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

} // namespace qm::fuzz
