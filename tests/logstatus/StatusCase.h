/*
 * Lets a test list its status questions as data: runStatusCases puts the settings of each case in
 * place, asks the Logger and compares the keys, so the Settings passed in must be the ones that
 * Logger reads.
 */
#pragma once
// A table row of status cases: a record, the settings that differ from the registered defaults, and
// the keys the answer must hold (all true, nothing else).

#include "FixtureDb.h"

#include "base/Description.h"
#include "base/RegisteredDefaults.h"
#include "logger/Logger.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

namespace qm::test {

struct StatusCase {
    const char* name;
    QVariantMap record;
    QVariantMap settings;
    QStringList expected;
};

inline void runStatusCases(const Logger& logger, Settings& settings, std::initializer_list<StatusCase> cases)
{
    settings.registerDefaults(registeredDefaults());
    for (const StatusCase& c : cases) {
        // Without this, the settings of one case would carry over into the next. Those of the last
        // case stay set after the run.
        for (const char* key : { "Check Paper", "Check LoTW", "Check eQSL", "Data modes" })
            settings.remove(QLatin1String(key));
        for (auto it = c.settings.constBegin(); it != c.settings.constEnd(); ++it)
            settings.set(it.key(), it.value());
        QStringList expected = c.expected;
        // The lists are compared in order, so a case may name its keys in any order.
        expected.sort();
        EXPECT_EQ(answerKeys(logger.Status(c.record)), expected) << c.name << ": " << describe(c.record).toStdString();
    }
}

// A key left out keeps its registered default, which is how paper stays on here.
inline const QVariantMap onlyPaper { { "Check LoTW", false }, { "Check eQSL", false } };
inline const QVariantMap onlyLoTW { { "Check Paper", false }, { "Check eQSL", false } };
inline const QVariantMap onlyEQSL { { "Check Paper", false }, { "Check LoTW", false } };
inline const QVariantMap allOff { { "Check Paper", false }, { "Check LoTW", false }, { "Check eQSL", false } };

inline QVariantMap withModes(QVariantMap settings, const QStringList& modes)
{
    // An empty list is stored as an empty group, unlike a missing key, which brings the default
    // modes back.
    settings.insert(QStringLiteral("Data modes"), QVariant(modes).toList());
    return settings;
}

} // namespace qm::test
