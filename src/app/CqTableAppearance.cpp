#include "CqTableAppearance.h"

#include "CqTableModel.h"
#include "platform/Settings.h"

#include <QColorDialog>

namespace qm {

CqTableAppearance::CqTableAppearance(Settings& settings, CqTableModel& table, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_table(table)
{
}

CqTableAppearance::~CqTableAppearance()
{
    delete m_panel;
}

void CqTableAppearance::openColorPanel(const QString& title)
{
    if (!m_panel) {
        // One dialog for the life of the program, like a shared colour panel: it stays open beside the
        // window and answers for the state chosen last.
        m_panel = new QColorDialog();
        m_panel->setOption(QColorDialog::DontUseNativeDialog);
        connect(m_panel, &QColorDialog::colorSelected, this, [this] {
            if (m_panelAction)
                updateColor(*m_panelAction, m_panel);
        });
    }
    const std::optional<StatusColor> status = StatusColors::fromTitle(title);
    if (!status)
        return;
    m_panelAction = status;
    // The dialog says which state it edits and starts from that state's colour, so that OK at once keeps
    // the look instead of storing whatever the dialog showed last.
    m_panel->setWindowTitle(QStringLiteral("Colour for ") + title);
    m_panel->setCurrentColor(StatusColors::fromSettings(m_settings).color(*status));
    m_panel->show();
    m_panel->raise();
}

void CqTableAppearance::updateColor(StatusColor status, QColorDialog* panel)
{
    if (panel) {
        const QColor color = panel->currentColor();
        if (color.isValid())
            m_settings.set(StatusColors::settingKey(status), StatusColors::archive(color));
        panel->close();
    }
    m_table.restyle();
}

void CqTableAppearance::setDefaultColors()
{
    for (const char* key : { "Not Worked Color", "Not Confirmed Color", "Confirmed Color", "Bold", "Font Size" })
        m_settings.remove(QString::fromLatin1(key));
    QFont font(m_table.font().family(), 13);
    font.setBold(false);
    m_table.setFont(font);
    m_table.restyle();
}

void CqTableAppearance::toggleBold()
{
    QFont font = m_table.font();
    font.setBold(!font.bold());
    m_table.setFont(font);
    m_table.restyle();
}

void CqTableAppearance::decreaseFontSize()
{
    stepFontSize(-1.0);
}

void CqTableAppearance::increaseFontSize()
{
    stepFontSize(1.0);
}

void CqTableAppearance::stepFontSize(double step)
{
    const double size = m_table.font().pointSizeF();
    const bool allowed = step > 0 ? size < kMaxFontSize : size > 0.0;
    double stored = size;
    // A font can't be made at zero points or less here, so the smallest step down ends at the size that
    // still draws.
    if (allowed && size + step > 0.0) {
        QFont font = m_table.font();
        font.setPointSizeF(size + step);
        m_table.setFont(font);
        stored = size + step;
    }
    m_settings.set(QStringLiteral("Font Size"), stored);
    m_table.restyle();
}

} // namespace qm
