/*
 * Keeps the list of data modes in memory and mirrors it in an editable table, where a row has the
 * same index as its text in the list. The list leads: adding or removing a row changes it first
 * and then rebuilds the table, while an edit in the table comes back through setObjectValue.
 * Loading doesn't refresh the table, so it belongs before makeBox, which ends by filling it.
 */
#include "PrefDataModes.h"

#include "platform/Settings.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstdio>

namespace qm {

namespace {

const QString dataModesKey = QStringLiteral("Data modes");

} // namespace

PrefDataModes::PrefDataModes(Settings& settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
{
}

void PrefDataModes::load()
{
    // The blank row the list starts with is replaced, even by an empty list.
    m_modes = m_settings.stringArray(dataModesKey).value_or(QStringList());
}

QGroupBox* PrefDataModes::makeBox()
{
    auto* box = new QGroupBox(QStringLiteral("Data modes"));
    auto* layout = new QVBoxLayout(box);
    auto* purpose = new QLabel(QStringLiteral("modes counted as one group when checking by mode"));
    purpose->setObjectName(QStringLiteral("dataModesPurpose"));
    purpose->setWordWrap(true);
    layout->addWidget(purpose);
    m_myTableView = new QListWidget;
    m_myTableView->setObjectName(QStringLiteral("myTableView"));
    m_myTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_myTableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    connect(m_myTableView, &QListWidget::itemChanged, this,
        [this](QListWidgetItem* item) { setObjectValue(m_myTableView->row(item), item->text()); });
    layout->addWidget(m_myTableView);
    auto* rowButtons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("+"));
    auto* remove = new QPushButton(QStringLiteral("−"));
    add->setObjectName(QStringLiteral("addRow"));
    remove->setObjectName(QStringLiteral("removeRow"));
    connect(add, &QPushButton::clicked, this, [this] { addRow(); });
    connect(remove, &QPushButton::clicked, this, [this] { removeRow(); });
    rowButtons->addWidget(add);
    rowButtons->addWidget(remove);
    rowButtons->addStretch();
    layout->addLayout(rowButtons);
    reloadModes();
    return box;
}

void PrefDataModes::reloadModes()
{
    if (!m_myTableView)
        return;
    // Setting an item's flags emits itemChanged, which would send the rows through setObjectValue
    // and print and store the list during a mere redraw.
    const QSignalBlocker blocker(m_myTableView);
    m_myTableView->clear();
    for (int row = 0; row < numberOfRows(); ++row) {
        auto* item = new QListWidgetItem(objectValue(row), m_myTableView);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

void PrefDataModes::writeModes()
{
    m_settings.set(dataModesKey, m_modes);
}

void PrefDataModes::setObjectValue(int row, const QString& value)
{
    if (row < 0 || row >= m_modes.size())
        return;
    m_modes[row] = value;
    // Rows FT8 and FT4 print as [FT8, FT4]. The flush brings the line out at once even when stdout
    // is a buffered pipe.
    const QByteArray line = (QStringLiteral("[") + m_modes.join(QStringLiteral(", ")) + QStringLiteral("]\n")).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
    writeModes();
}

void PrefDataModes::addRow()
{
    m_modes.append(QString());
    reloadModes();
    if (m_myTableView) {
        // Fetched after the rebuild, which deletes the earlier items; the row just appended means
        // there is a last one.
        QListWidgetItem* last = m_myTableView->item(m_myTableView->count() - 1);
        m_myTableView->setCurrentItem(last);
        m_myTableView->editItem(last);
    }
}

void PrefDataModes::removeRow()
{
    if (!m_myTableView)
        return;
    const QList<QListWidgetItem*> selected = m_myTableView->selectedItems();
    if (selected.isEmpty())
        return;
    // The index is worked out before the rebuild deletes the item. With FT8, FT4 and JT65,
    // selecting FT4 gives row 1, and FT8 and JT65 are stored.
    const int row = m_myTableView->row(selected.constLast());
    if (row < 0 || row >= m_modes.size())
        return;
    m_modes.removeAt(row);
    reloadModes();
    writeModes();
}

} // namespace qm
