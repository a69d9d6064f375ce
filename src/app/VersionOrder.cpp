/*
 * Orders two version texts by splitting both at the dots and letting the first unequal pair of
 * components decide. Only when the shared components all tie does the number of components count.
 */
#include "VersionOrder.h"

#include <QList>
#include <QStringView>

#include <algorithm>

namespace qm {

namespace {

bool isNumber(QStringView text)
{
    // The empty test is needed because all_of is true for an empty range.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Numbers of any length: without leading zeros the longer one is the larger, and equal lengths
// compare digit by digit.
int compareNumbers(QStringView a, QStringView b)
{
    // Stops at one digit, so "000" becomes "0" and not an empty text; "007" against "10" becomes
    // "7", which is shorter and sorts first.
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

int VersionOrder::compare(const QString& a, const QString& b)
{
    const auto left = QStringView(a).split(u'.');
    const auto right = QStringView(b).split(u'.');
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        const QStringView x = left.at(i);
        const QStringView y = right.at(i);
        const int order = isNumber(x) && isNumber(y) ? compareNumbers(x, y) : x.compare(y, Qt::CaseSensitive);
        if (order != 0)
            return sign(order);
    }
    // So 1.2 sorts before 1.2.0.
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    return 0;
}

} // namespace qm
