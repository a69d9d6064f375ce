/*
 * Drives the appearance actions of the CQ table and checks what each leaves behind. Every test
 * builds its own Fixture, calls an action, and reads the result in three places: the model's font,
 * the stored settings, and the counts of restyle and reset signals. The model and the appearance
 * object share one settings store, so a value written by an action is what a later read finds.
 */
#include "app/CqTableAppearance.h"
#include "TestSupport.h"
#include "app/CqTableModel.h"
#include "app/StatusColors.h"
#include "wsjtx/CqList.h"

#include <QColorDialog>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Members are built in the order they stand: the settings and the list come before the model that
// uses them, the model before the appearance object, and the spies last. Moving one up would hand
// out something not yet built.
struct Fixture {
    qm::test::TestPlatform p;
    qm::CqList list;
    qm::CqTableModel model { *p.settings, [this] { return &list; } };
    qm::CqTableAppearance appearance { *p.settings, model };
    // Each action restyles the table once; none resets it, which would drop the operator's selection.
    QSignalSpy restyles { &model, &qm::CqTableModel::styleChanged };
    QSignalSpy resets { &model, &QAbstractItemModel::modelReset };

    // Sets the font straight on the model, without an action. The single restyle expected
    // afterwards belongs to the action, so this call must add none.
    void setSize(double points)
    {
        QFont font = model.font();
        font.setPointSizeF(points);
        model.setFont(font);
    }
};

} // namespace

TEST(CqTableAppearance, FontSizeStepsStopAtTheBounds)
{
    // A step is refused by the size before it, not by the size it would reach: 29.5 is below 30
    // and goes to 30.5, while 31 stays 31 and is not pulled down to 30.
    struct Case {
        double from;
        bool up;
        double font;
        double stored;
    };
    // No font can be made at zero points, so the step down from 1 keeps 1.
    for (const Case& c :
        { Case { 29, true, 30, 30 }, Case { 30, true, 30, 30 }, Case { 29.5, true, 30.5, 30.5 },
            Case { 31, true, 31, 31 }, Case { 14, false, 13, 13 }, Case { 2, false, 1, 1 }, Case { 1, false, 1, 1 } }) {
        Fixture f;
        f.setSize(c.from);
        c.up ? f.appearance.increaseFontSize() : f.appearance.decreaseFontSize();
        EXPECT_EQ(f.model.font().pointSizeF(), c.font) << c.from << c.up;
        // The size is stored even when the step was refused: from 30 the key holds 30, although
        // that size was set on the model and not through settings.
        EXPECT_EQ(f.p.settings->storedObject(QStringLiteral("Font Size")), QVariant(c.stored)) << c.from << c.up;
        EXPECT_EQ(f.restyles.count(), 1);
        EXPECT_EQ(f.resets.count(), 0);
    }
}

TEST(CqTableAppearance, BoldTogglesBackAndKeepsThroughSizeSteps)
{
    Fixture f;
    const QFont before = f.model.font();
    f.appearance.toggleBold();
    EXPECT_TRUE(f.model.font().bold());
    f.appearance.increaseFontSize();
    EXPECT_TRUE(f.model.font().bold());
    EXPECT_EQ(f.model.font().pointSizeF(), before.pointSizeF() + 1);
    f.appearance.toggleBold();
    EXPECT_FALSE(f.model.font().bold());
    EXPECT_EQ(f.model.font().family(), before.family());
    // Bold lives in the model's font; toggling it writes no key.
    EXPECT_FALSE(f.p.settings->isStored(QStringLiteral("Bold")));
    EXPECT_EQ(f.restyles.count(), 3);
    EXPECT_EQ(f.resets.count(), 0);
}

TEST(CqTableAppearance, ResetRemovesTheFiveKeysAndTheLook)
{
    Fixture f;
    for (const char* key : { "Not Worked Color", "Not Confirmed Color", "Confirmed Color" })
        f.p.settings->set(QString::fromLatin1(key), qm::StatusColors::archive(Qt::blue));
    // Written by hand, since toggling bold does not store this key and the reset would otherwise
    // have nothing to remove.
    f.p.settings->set(QStringLiteral("Bold"), true);
    // A setting that is not part of the look, there to show that the reset leaves it alone.
    f.p.settings->set(QStringLiteral("Check Band"), true);
    f.appearance.toggleBold();
    f.setSize(16);
    f.appearance.increaseFontSize();

    f.appearance.setDefaultColors();
    for (const char* key : { "Not Worked Color", "Not Confirmed Color", "Confirmed Color", "Bold", "Font Size" })
        EXPECT_FALSE(f.p.settings->isStored(QString::fromLatin1(key))) << key;
    EXPECT_TRUE(f.p.settings->boolean(QStringLiteral("Check Band")));
    EXPECT_FALSE(f.model.font().bold());
    EXPECT_EQ(f.model.font().pointSizeF(), 13.0);
    EXPECT_EQ(f.model.font().family(), qm::CqTableModel::defaultFont().family());
}

TEST(CqTableAppearance, ColourPanelAnswersForTheTitleChosen)
{
    Fixture f;
    f.appearance.openColorPanel(QStringLiteral("Not Confirmed"));
    QColorDialog* panel = f.appearance.colorPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->isModal());
    EXPECT_EQ(f.appearance.panelAction(), qm::StatusColor::NotConfirmed);

    // Other titles, letter case included, change nothing.
    panel->hide();
    // The panel was hidden first, so a title wrongly accepted would show as a visible panel.
    for (const QString& title : { QStringLiteral("not confirmed"), QStringLiteral("Bold"), QString() }) {
        f.appearance.openColorPanel(title);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(f.appearance.panelAction(), qm::StatusColor::NotConfirmed);
    }

    f.appearance.openColorPanel(QStringLiteral("Confirmed"));
    panel->setCurrentColor(QColor(10, 20, 30));
    // Emitting the signal plays the part of OK without closing the dialog, so the hiding checked
    // next has to come from the handler.
    Q_EMIT panel->colorSelected(panel->currentColor());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(qm::StatusColors::unarchive(f.p.settings->object(QStringLiteral("Confirmed Color"))), QColor(10, 20, 30));
    EXPECT_FALSE(f.p.settings->isStored(QStringLiteral("Not Confirmed Color")));
    EXPECT_FALSE(f.p.settings->isStored(QStringLiteral("Not Worked Color")));
    // Opening the panel restyles nothing; the one restyle comes from the colour chosen.
    EXPECT_EQ(f.restyles.count(), 1);
    EXPECT_EQ(f.resets.count(), 0);
}

TEST(CqTableAppearance, ColourActionWithoutPanelStoresNothingButRestyles)
{
    Fixture f;
    // Without a panel there is no colour to read, so the key stays unset, yet the table is still
    // restyled once.
    f.appearance.updateColor(qm::StatusColor::NotWorked, nullptr);
    EXPECT_FALSE(f.p.settings->isStored(QStringLiteral("Not Worked Color")));
    EXPECT_EQ(f.restyles.count(), 1);
    EXPECT_EQ(f.resets.count(), 0);
}

TEST(CqTableAppearance, ColourPanelNamesItsStateAndOpensWithItsColour)
{
    Fixture f;
    f.p.settings->set(QStringLiteral("Confirmed Color"), qm::StatusColors::archive(QColor(1, 2, 3)));
    // A stored colour stands between two defaults, so a panel that kept the colour of the title
    // before would fail at the second or third case.
    const std::pair<QString, QColor> cases[] = {
        { QStringLiteral("Not Worked"), qm::StatusColors::defaultColor(qm::StatusColor::NotWorked) },
        { QStringLiteral("Confirmed"), QColor(1, 2, 3) },
        { QStringLiteral("Not Confirmed"), qm::StatusColors::defaultColor(qm::StatusColor::NotConfirmed) },
    };
    for (const auto& [title, colour] : cases) {
        f.appearance.openColorPanel(title);
        QColorDialog* panel = f.appearance.colorPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->windowTitle(), QStringLiteral("Colour for ") + title);
        EXPECT_EQ(panel->currentColor(), colour) << title.toStdString();
    }

    // OK at once keeps the state's colour, whatever the panel showed before.
    f.appearance.openColorPanel(QStringLiteral("Not Worked"));
    QColorDialog* panel = f.appearance.colorPanel();
    Q_EMIT panel->colorSelected(panel->currentColor());
    // Read through the resolved colours and not the key, so the check holds whether OK stored the
    // default or left the key unset.
    EXPECT_EQ(qm::StatusColors::fromSettings(*f.p.settings).color(qm::StatusColor::NotWorked),
        qm::StatusColors::defaultColor(qm::StatusColor::NotWorked));
}
