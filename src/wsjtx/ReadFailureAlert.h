#pragma once
// The alert about a watched file that can't be read, shown once until the file can be read again: a file
// that fails at every write would otherwise stop the operator at every decode. A file that is gone is no
// failure (its watch waits for WSJT-X to write a new one) and is only logged. Used by one change handler,
// which runs one event at a time.

#include <QString>

namespace qm {

class Alerts;

class ReadFailureAlert {
public:
    explicit ReadFailureAlert(Alerts* alerts)
        : m_alerts(alerts)
    {
    }

    // An event could not read 'path'; 'error' says why in the operator's words. The alert waits for the
    // operator, so this blocks the handler's thread while it shows.
    void failed(const QString& path, const QString& error);
    // An event read the file.
    void passed() { m_alerted = false; }

private:
    Alerts* m_alerts;
    bool m_alerted = false;
};

} // namespace qm
