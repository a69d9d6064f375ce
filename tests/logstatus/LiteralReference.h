#pragma once
// The status queries as first written: the data modes and QSL lists spliced into the SQL text, one
// statement per question, the MacLoggerDX table name spliced in bare. The tests and the benchmark hold
// the variants to these answers. Where the written form leaves a case open (no band, no mode text for an
// empty group) these do what the variants chose: the questions that need the value are not asked.

#include <QString>
#include <QVariantMap>

namespace qm {
class Settings;
}

namespace qm::test {

QVariantMap literalRUMlogStatus(const QString& dbFile, const Settings& settings, const QVariantMap& record);
QVariantMap literalAetherStatus(const QString& dbFile, const Settings& settings, const QVariantMap& record);
QVariantMap literalMLDXStatus(const QString& dbFile, const Settings& settings, const QVariantMap& record);

} // namespace qm::test
