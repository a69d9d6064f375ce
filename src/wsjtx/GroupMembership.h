#pragma once
// A multicast group joined on several interfaces for one UDP socket, and left on each of them again.
//
// WSJT-X sends to a group once through each interface the operator ticked as an outgoing one; a listener that
// joined on another interface hears nothing. So the group is joined on the loopback interface and on every
// interface that is up and can multicast. Each join names the interface by its index rather than by one of
// its addresses: an interface is joined whether or not it carries an address of the group's kind, and Linux
// takes a join on its loopback interface although that has no multicast flag.

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QString>

namespace qm {

class GroupMembership {
public:
    // What became of one interface: 'error' is empty when the join or leave was done.
    struct Outcome {
        QString interface;
        QString error;
    };

    // The loopback interface and every interface that is up and can multicast, as the system lists them now.
    static QList<QNetworkInterface> candidates();

    // Joins 'group' on each of 'interfaces' for the bound socket 'descriptor'; one that refuses leaves the
    // others joined. An interface listed twice is joined once.
    QList<Outcome> join(qintptr descriptor, const QHostAddress& group, const QList<QNetworkInterface>& interfaces);
    // Leaves the group on every interface joined; afterwards none is.
    QList<Outcome> leave();

    // The names of the interfaces joined, in the order joined.
    QStringList joined() const;

private:
    struct Joined {
        int index;
        QString name;
    };

    qintptr m_descriptor = -1;
    QHostAddress m_group;
    QList<Joined> m_joined;
};

} // namespace qm
