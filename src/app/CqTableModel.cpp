#include "CqTableModel.h"

#include "CqCellRule.h"
#include "platform/Settings.h"
#include "wsjtx/CqList.h"

#include <QBrush>
#include <QFontMetrics>

namespace qm {

CqTableModel::CqTableModel(Settings& settings, ListProvider list, QObject* parent)
    : QAbstractTableModel(parent)
    , m_settings(settings)
    , m_list(std::move(list))
    , m_font(defaultFont())
{
    for (const QString& key : CqCellSettings::keys())
        m_observers.push_back(m_settings.observe(
            key, [changed = m_cellSettingsChanged](const QVariant&, const QVariant&) { changed->store(true); }));
}

CqTableModel::~CqTableModel()
{
    for (const quint64 id : m_observers)
        m_settings.unobserve(id);
}

const CqCellSettings& CqTableModel::cellSettings() const
{
    // Cleared before reading: a change made while the settings are read marks them changed again.
    if (m_cellSettingsChanged->exchange(false))
        m_cellSettings = CqCellSettings::fromSettings(m_settings);
    return m_cellSettings;
}

bool CqTableModel::inNewestPeriod(const CqList& list, int row) const
{
    if (!m_newestPeriod || m_newestPeriod->list != &list || m_newestPeriod->revision != list.revision())
        m_newestPeriod = NewestPeriod { &list, list.revision(), CqCellRule::firstRowOfNewestPeriod(list) };
    return row >= m_newestPeriod->firstRow;
}

QFont CqTableModel::defaultFont()
{
    return QFont(QStringLiteral("Helvetica"), 13);
}

int CqTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    const CqList* list = m_list ? m_list() : nullptr;
    return list ? list->size() : 0;
}

int CqTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kCqColumnCount;
}

QVariant CqTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() < 0 || index.column() >= kCqColumnCount)
        return {};
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::FontRole)
        return {};
    const CqList* list = m_list ? m_list() : nullptr;
    if (!list)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();

    const int row = index.row();
    if (row >= list->size())
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    const CqCell cell = CqCellRule::cell(list->at(row), inNewestPeriod(*list, row),
        cqColumnIdentifier(static_cast<CqColumn>(index.column())), cellSettings());
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::ForegroundRole:
        return cell.color ? QVariant(QBrush(*cell.color)) : QVariant();
    case Qt::FontRole:
        return cell.color ? QVariant(m_font) : QVariant();
    default:
        return {};
    }
}

QVariant CqTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::SizeHintRole && section >= 0)
            return QSize(0, rowHeight());
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (section < 0 || section >= kCqColumnCount)
        return {};
    if (role == Qt::DisplayRole || role == IdentifierRole)
        return cqColumnIdentifier(static_cast<CqColumn>(section));
    return {};
}

int CqTableModel::rowHeight() const
{
    return QFontMetrics(m_font).size(Qt::TextSingleLine, QStringLiteral("Test")).height();
}

QList<bool> CqTableModel::shownColumns() const
{
    QList<bool> shown;
    for (const QString& identifier : cqColumnIdentifiers())
        shown.append(m_settings.boolean(QStringLiteral("Show ") + identifier));
    return shown;
}

void CqTableModel::reloadData()
{
    m_newestPeriod.reset();
    beginResetModel();
    endResetModel();
}

void CqTableModel::doubleClick(int row)
{
    const CqList* list = m_list ? m_list() : nullptr;
    // The reply takes the record without a bound check of its own.
    if (!list || row < 0 || row >= list->size() || !m_reply)
        return;
    m_reply(row);
}

} // namespace qm
