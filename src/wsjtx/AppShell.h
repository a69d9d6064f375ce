#pragma once
// What the WSJT-X link needs of the window side. The application shell implements it; the link never
// sees a widget. Every operation is called on the GUI thread unless said otherwise.

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace qm {

class Logger;

class AppShell {
public:
    virtual ~AppShell() = default;

    // The status line of the WSJT-X interface; nothing clears it.
    virtual void setWsjtxInfo(const std::optional<QString>& text) = 0;
    // Scrolls the CQ table to its last row when it exists, at the latest with its next repaint. (What the
    // table shows follows the CQ list itself, which tells the table of every change.)
    virtual void scrollToLastRow() = 0;
    // Whether the main window is the key window.
    virtual bool isMainWindowKey() const = 0;
    // Decides by the notification settings and the record's status keys whether any of 'items' ("Call",
    // "Entity", "CQ", "ITU", "State", "IOTA", "Grid") is new for the operator, and posts one notification if so.
    virtual void sendNotificationForCQ(const QVariantMap& record, const QStringList& items) = 0;
    // Posts one notification now.
    virtual void sendNotification(const QString& title, const QString& text) = 0;
    // The shell's current Logger; it stays alive while the caller holds it. Safe from any thread.
    virtual std::shared_ptr<Logger> logger() const = 0;
    // What became of a QSO handed to the logging program: 'failure' says why it did not get there, in words
    // for the operator; none when it did, or when there is no logging program to write to. Safe from any
    // thread; the operator is told on the GUI thread.
    virtual void qsoHandedOn(const QVariantMap& qso, const std::optional<QString>& failure) = 0;
};

} // namespace qm
