/*
 * Turns the values of one QSO into the script text that logs it. load() fetches a program's
 * template from the compiled-in resources, and fill() rebuilds it line by line, leaving out lines
 * that lack a value and escaping what it puts into the rest. Values arrive keyed by the names in
 * fieldNames(); a key outside that list is not looked up. A value in another unit, such as whole
 * hertz, has to be converted before fill() is called.
 */
#include "QsoTemplate.h"

#include "platform/Utf8Text.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <mutex>

// Resources of a static library are registered by name, outside any namespace.
static void registerQsoTemplates()
{
    // The linker may leave out a library's resource object that nothing refers to; this call is
    // the reference, and without it load() could find no template.
    Q_INIT_RESOURCE(QsoTemplates);
}

namespace qm {

const QStringList& QsoTemplate::fieldNames()
{
    static const QStringList names {
        QStringLiteral("call"),
        QStringLiteral("gridsquare"),
        QStringLiteral("mode"),
        QStringLiteral("rst_sent"),
        QStringLiteral("rst_rcvd"),
        QStringLiteral("qso_date"),
        QStringLiteral("time_on"),
        QStringLiteral("band"),
        QStringLiteral("freq"),
        QStringLiteral("station_callsign"),
        QStringLiteral("my_gridsquare"),
        QStringLiteral("comment"),
        QStringLiteral("tx_pwr"),
    };
    return names;
}

std::optional<QString> QsoTemplate::load(const QString& loggerName)
{
    static std::once_flag registered;
    // Concurrent first calls wait here until registration is complete, so none of them tries to
    // open a resource path before it exists.
    std::call_once(registered, registerQsoTemplates);
    QFile file(QStringLiteral(":/qso-templates/") + loggerName + QStringLiteral(".scpt"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return Utf8Text::decode(file.readAll(), Utf8Text::InitialBom::Drop);
}

QString QsoTemplate::escape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    // A single pass over the original characters keeps an added backslash from being escaped
    // again: a"b becomes a\"b, while replacing quotes first and backslashes afterwards would give
    // a\\"b.
    for (QChar c : value) {
        switch (c.unicode()) {
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString QsoTemplate::quoted(const QString& value)
{
    return QLatin1Char('"') + escape(value) + QLatin1Char('"');
}

QString QsoTemplate::fill(const QString& templateText, const QHash<QString, QString>& values)
{
    QStringList placeholders;
    QStringList emptyPlaceholders;
    QHash<QString, QString> replacements;
    for (const QString& name : fieldNames()) {
        const QString placeholder = QLatin1Char('[') + name + QLatin1Char(']');
        const QString value = values.value(name);
        // QHash returns an empty string for a missing key, so absent and empty values share this
        // branch.
        if (value.isEmpty()) {
            emptyPlaceholders.append(placeholder);
        } else {
            placeholders.append(placeholder);
            replacements.insert(placeholder, escape(value));
        }
    }

    QStringList kept;
    for (const QString& line : templateText.split(QLatin1Char('\n'))) {
        // The test runs on the untouched template line; done after filling, a comment that
        // contains "[band]" could remove its own line.
        const bool usesEmpty = std::any_of(
            emptyPlaceholders.cbegin(), emptyPlaceholders.cend(), [&](const QString& p) { return line.contains(p); });
        if (usesEmpty)
            continue;
        QString filled;
        filled.reserve(line.size());
        for (qsizetype i = 0; i < line.size();) {
            bool replaced = false;
            if (line.at(i) == QLatin1Char('[')) {
                for (const QString& p : placeholders) {
                    // Both brackets belong to the match, so at most one placeholder fits at a
                    // position and the order of the list doesn't matter. Any other bracketed text
                    // is copied character by character below.
                    if (QStringView(line).sliced(i).startsWith(p)) {
                        filled += replacements.value(p);
                        i += p.size();
                        replaced = true;
                        break;
                    }
                }
            }
            if (!replaced)
                filled += line.at(i++);
        }
        kept.append(filled);
    }
    return kept.join(QLatin1Char('\n'));
}

QString QsoTemplate::wholeHertz(const QString& megahertz)
{
    // The leading decimal number, read independently of the locale.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const auto match = number.match(megahertz);
    const double value = match.hasMatch() ? match.captured(1).toDouble() : 0.0;
    const double hertz = value * 1000000.0;
    // A huge exponent overflows: "1e305" times a million is infinity, which would otherwise be
    // printed as "inf".
    if (!std::isfinite(hertz))
        return QStringLiteral("0");
    // Rounding to no decimals absorbs the binary error of the product, so "7.0741" gives 7074100.
    return QString::asprintf("%.0f", hertz);
}

} // namespace qm
