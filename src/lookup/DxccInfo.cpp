/*
 * Finds the table entry of a call sign by reducing the call to one text and shortening that from
 * the right until a key matches. DxccData looks up the call as written first and accepts that hit
 * only if the entry has an "ExactCallsign" key; otherwise it searches with the result of
 * callPrefix. Table and patterns are only read once built, so lookups take no lock.
 */
#include "lookup/DxccInfo.h"

#include "base/Description.h"
#include "base/SharedLog.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace qm {

namespace {

// A whole-text pattern, compiled once so that concurrent readers only ever read it.
QRegularExpression wholeText(const char* pattern)
{
    // The anchoring wraps the pattern in a group, so both sides of an alternation must match the
    // whole text. With the Unicode option \d also accepts digits of other scripts, while [0-9]
    // does not.
    QRegularExpression expression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)),
        QRegularExpression::UseUnicodePropertiesOption);
    expression.optimize();
    return expression;
}

bool matches(const QRegularExpression& expression, const QString& text)
{
    return expression.match(text).hasMatch();
}

// The patterns of the reduction, each matched against the whole text.
struct Patterns {
    QRegularExpression areaSuffix = wholeText(R"([A-Z]+\d$)");
    QRegularExpression homeCall = wholeText(R"(.*\d[A-Z]+$)");
    QRegularExpression lettersOnly = wholeText("[A-Z]+");
    QRegularExpression singleDigit = wholeText("^[0-9]$");
    QRegularExpression holdsDigit = wholeText(R"(.*\d+.*$)");
    QRegularExpression digitRun = wholeText(R"(^\d|\d+$)");
    QRegularExpression digitsOnly = wholeText("^[0-9]+$");
    QRegularExpression lettersOrNothing = wholeText("[A-Z]*$");
};

const Patterns& patterns()
{
    // Built at the first call; a thread arriving meanwhile waits until the patterns are complete.
    static const Patterns compiled;
    return compiled;
}

// Portable, mobile and similar suffixes that say nothing about the entity.
const std::array<QLatin1String, 7> suffixes = {
    QLatin1String("QRP"),
    QLatin1String("LGT"),
    QLatin1String("P"),
    QLatin1String("M"),
    QLatin1String("MM"),
    QLatin1String("AM"),
    QLatin1String("A"),
};

bool isSuffix(const QString& part)
{
    for (const QLatin1String suffix : suffixes) {
        if (part == suffix)
            return true;
    }
    return false;
}

QVariantMap defaultEntry()
{
    return {
        { QStringLiteral("Entity"), QString() },
        { QStringLiteral("DXCC"), 0 },
        { QStringLiteral("ExactCallsign"), false },
    };
}

} // namespace

DxccInfo::DxccInfo(const DxccTable& table)
    : m_plistData(table)
{
    QM_VERBOSE(QStringLiteral("dxccList = ") + describe(m_plistData));
}

QString DxccInfo::callPrefix(const QString& call)
{
    const Patterns& p = patterns();
    QStringList parts = call.split(QLatin1Char('/'));
    if (parts.size() >= 4)
        return {};
    // The third part is dropped whatever it says: DL/W1AW/P goes on as DL/W1AW, where no rule
    // below matches W1AW, so DL is kept and becomes DL0.
    if (parts.size() == 3)
        parts.removeLast();

    if (parts.size() == 2) {
        const QString first = parts.at(0);
        const QString second = parts.at(1);
        if (second.isEmpty())
            return {};
        // This test must precede the letters-only one, which would turn W1AW/P into P0.
        if (isSuffix(second)) {
            parts = { first };
        } else if (matches(p.areaSuffix, second)) {
            // W1AW/KH6 becomes KH6. If the first part does not end in a digit and letters, both
            // parts stay and the first is used below.
            if (matches(p.homeCall, first))
                parts = { second };
        } else if (matches(p.lettersOnly, second)) {
            if (matches(p.homeCall, first))
                parts = { second + QLatin1Char('0') };
        } else if (matches(p.singleDigit, second)) {
            if (matches(p.holdsDigit, first)) {
                // The new call area replaces the last digit, not the first: A1B2C/7 is A1B7C.
                QString changed = first;
                for (qsizetype i = changed.size() - 1; i >= 0; --i) {
                    if (changed.at(i).isDigit()) {
                        changed.replace(i, 1, second);
                        break;
                    }
                }
                parts = { changed };
            } else if (first.size() >= 2) {
                // Without a digit to replace, the new one is appended: DL/7 becomes DL7.
                parts = { first.left(2) + second };
            }
        } else if (matches(p.digitRun, second)) {
            // Single digits were handled above, so this drops longer runs: W1AW/12 goes on as
            // W1AW.
            parts = { first };
        }
    }

    // There is at least one part here, since split returns one even for an empty call and no
    // branch leaves the list empty.
    const QString base = parts.at(0);
    if (matches(p.digitsOnly, base))
        return {};
    // DL and DLX both give DL0, while a single letter or an empty text is returned as it is.
    if (matches(p.lettersOrNothing, base) && base.size() >= 2)
        return base.left(2) + QLatin1Char('0');
    return base;
}

QVariantMap DxccInfo::DxccData(const QString& call) const
{
    const auto whole = m_plistData.constFind(call);
    const QString prefix = callPrefix(call);
    QM_DEBUG(QStringLiteral("call = ") + call + QStringLiteral(" pfx = ") + prefix);

    // The key's presence decides, not its value.
    if (whole != m_plistData.cend() && whole->contains(QStringLiteral("ExactCallsign"))) {
        QM_VERBOSE(QStringLiteral("ctyData = ") + describe(QVariant(*whole)));
        return *whole;
    }
    // The empty reduced text is looked up once, as the empty key.
    for (qsizetype n = prefix.size(); n >= 0; --n) {
        if (n == 0 && !prefix.isEmpty())
            break;
        // For W4AW the keys W4AW, W4A, W4 and W are tried in turn, so the first hit is the longest
        // one.
        const auto found = m_plistData.constFind(prefix.left(n));
        if (found != m_plistData.cend()) {
            QM_VERBOSE(QStringLiteral("ctyData = ") + describe(QVariant(*found)));
            return *found;
        }
    }
    QM_VERBOSE(QStringLiteral("ctyData = nil"));
    return defaultEntry();
}

} // namespace qm
