// Settings read as kinds, by the user-defaults rules in Settings.h. Each rule takes a value as well as
// a key, because other programs' preferences are read by the same rules.
#include "Settings.h"

#include <QDir>
#include <QUrl>

#include <limits>

namespace qm {

namespace {

// The leading decimal number of a text, as the desktop's intValue reads it: blanks, an optional sign,
// digits up to the first other character; saturates instead of overflowing.
qlonglong leadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qlonglong value = 0;
    // The check comes before each further digit, so the largest value ever multiplied is
    // 922337203685477579 and the result is at most 9223372036854775799, which fits. Above the
    // limit, one more digit returns the extreme for the sign.
    constexpr qlonglong limit = std::numeric_limits<qlonglong>::max() / 10 - 1;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        if (value > limit)
            return negative ? std::numeric_limits<qlonglong>::min() : std::numeric_limits<qlonglong>::max();
        value = value * 10 + (text.at(i).unicode() - u'0');
    }
    // Text without a digit in that place gives 0; " -12px" gives -12.
    return negative ? -value : value;
}

// After blanks, a first letter Y or T in either case decides at once. Otherwise the text is true
// when a digit from 1 to 9 follows an optional sign and any zeros: "yes" and "-007" are true,
// "no", "0.5" and an empty text are false.
bool textIsTrue(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text.at(i);
    if (c == u'Y' || c == u'y' || c == u'T' || c == u't')
        return true;
    if (c == u'+' || c == u'-')
        ++i;
    while (i < text.size() && text.at(i) == u'0')
        ++i;
    return i < text.size() && text.at(i) >= u'1' && text.at(i) <= u'9';
}

bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString;
}

} // namespace

// Only "~" alone or before a slash stands for the home folder; "~name/x" stays as it is.
QString expandTilde(const QString& path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

// Bool isn't counted as a number, so each conversion that takes one handles it in a branch of its
// own.
bool Settings::isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

qlonglong Settings::integerValue(const QVariant& v)
{
    if (isText(v))
        return leadingInteger(v.toString());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        // Only NaN is unequal to itself.
        if (!(d == d))
            return 0;
        // Casting a double outside the range of qlonglong is undefined, so values close to the
        // ends (about 9.223e18) saturate before the cast. The cast drops the fraction: -2.7 gives
        // -2.
        if (d >= 9.2e18)
            return std::numeric_limits<qlonglong>::max();
        if (d <= -9.2e18)
            return std::numeric_limits<qlonglong>::min();
        return static_cast<qlonglong>(d);
    }
    if (isNumber(v))
        return v.toLongLong();
    return 0;
}

bool Settings::booleanValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isText(v))
        return textIsTrue(v.toString());
    // Compared as a double, so 0.5 is true here, although the text "0.5" is false.
    if (isNumber(v))
        return v.toDouble() != 0.0;
    return false;
}

double Settings::realValue(const QVariant& v)
{
    if (isText(v)) {
        // the leading number of the text, like the desktop's doubleValue
        const QString t = v.toString().trimmed();
        qsizetype end = 0;
        // Takes in every character that a number may hold, in whatever order; the loop below then
        // drops characters from the end until the rest converts. "12em" is scanned as "12e", which
        // fails, and then gives 12; "3-4" gives 3.
        while (end < t.size()
            && (t.at(end).isDigit() || t.at(end) == u'.' || t.at(end) == u'-' || t.at(end) == u'+' || t.at(end) == u'e'
                || t.at(end) == u'E'))
            ++end;
        for (qsizetype n = end; n > 0; --n) {
            bool ok = false;
            const double d = t.left(n).toDouble(&ok);
            if (ok)
                return d;
        }
        return 0.0;
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    if (isNumber(v))
        return v.toDouble();
    return 0.0;
}

std::optional<QString> Settings::stringValue(const QVariant& v)
{
    if (isText(v))
        return v.toString();
    // QVariant's own text for a Bool would be "true" or "false".
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isNumber(v))
        return v.toString();
    return std::nullopt;
}

std::optional<QString> Settings::urlValue(const QVariant& v)
{
    if (!isText(v))
        return std::nullopt;
    const QString text = v.toString();
    // Parsed as a URL, so that escapes are decoded (%20 becomes a blank). Other text counts as a
    // path, in which a percent sign stays as written.
    if (text.startsWith(QLatin1String("file:"))) {
        const QUrl url(text);
        if (!url.isValid() || !url.isLocalFile())
            return std::nullopt;
        return url.toLocalFile();
    }
    if (text.isEmpty())
        return std::nullopt;
    return expandTilde(text);
}

std::optional<QVariantList> Settings::arrayValue(const QVariant& v)
{
    // A QStringList comes out as a list of QVariants that hold text, so stringArray can go through
    // both kinds alike.
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList)
        return v.toList();
    return std::nullopt;
}

std::optional<QByteArray> Settings::dataValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return std::nullopt;
}

// This and the getters below look the value up with object() and apply the rule for its kind. An
// invalid value matches no kind and ends as nullopt, 0 or false.
std::optional<QString> Settings::string(const QString& key) const
{
    return stringValue(object(key));
}

qlonglong Settings::integer(const QString& key) const
{
    return integerValue(object(key));
}

double Settings::real(const QString& key) const
{
    return realValue(object(key));
}

bool Settings::boolean(const QString& key) const
{
    return booleanValue(object(key));
}

std::optional<QString> Settings::url(const QString& key) const
{
    return urlValue(object(key));
}

std::optional<QVariantList> Settings::array(const QString& key) const
{
    return arrayValue(object(key));
}

std::optional<QStringList> Settings::stringArray(const QString& key) const
{
    const auto list = array(key);
    if (!list)
        return std::nullopt;
    QStringList out;
    // One item that isn't text makes the whole array count as absent; numbers aren't turned into
    // text as stringValue does. An empty array gives an empty list, not nullopt.
    for (const QVariant& item : *list) {
        if (!isText(item))
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

std::optional<QVariantMap> Settings::dictionary(const QString& key) const
{
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::QVariantMap)
        return v.toMap();
    return std::nullopt;
}

std::optional<QByteArray> Settings::data(const QString& key) const
{
    return dataValue(object(key));
}

} // namespace qm
