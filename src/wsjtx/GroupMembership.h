#pragma once
// A multicast group joined on several interfaces for one UDP socket, and left on each of them again.
//
// WSJT-X sends to a group once through each interface the operator ticked as an outgoing one; a listener that
// joined on another interface hears nothing. So the group is joined on the loopback interface and on every
// interface that is up and can multicast. Each join names the interface by its index rather than by one of
// its addresses: an interface is joined whether or not it carries an address of the group's kind, and Linux
// takes a join on its loopback interface although that has no multicast flag.
//
// Interfaces come and go while the socket listens (a cable plugged in, a network after log-in), so the
// membership follows them: a new candidate is joined, one that is no candidate any more is left.

#include <QHostAddress>
#include <QList>
#include <QString>

namespace qm {

class GroupMembership {
public:
    // What became of one interface: 'error' is empty when the join or leave was done.
    struct Outcome {
        QString interface;
        QString error;
    };

    // An interface as the system lists it; a candidate is one the group belongs on.
    struct Interface {
        int index = 0;
        QString name;
        bool candidate = false;
        friend bool operator==(const Interface&, const Interface&) = default;
    };

    struct Joined {
        int index = 0;
        QString name;
        friend bool operator==(const Joined&, const Joined&) = default;
    };

    // What following the interfaces listed now takes.
    struct Plan {
        // Candidates neither joined nor refused the join since they became candidates.
        QList<Interface> join;
        // Joined interfaces still listed that are no candidates any more.
        QList<Joined> leave;
        // Joined interfaces no longer listed.
        QList<Joined> forget;
        // The indexes of the interfaces whose refusal still stands: those still candidates.
        QList<int> refused;
        friend bool operator==(const Plan&, const Plan&) = default;
    };

    // What following did: the joins and leaves done or refused, and the names of the interfaces forgotten.
    struct Followed {
        QList<Outcome> joins;
        QList<Outcome> leaves;
        QStringList forgotten;
    };

    // Every interface the system lists now, the candidates (the loopback interface and every interface that
    // is up and can multicast) marked.
    static QList<Interface> present();
    // What it takes to go from 'joined' (with the indexes of the interfaces that 'refused' the join) to the
    // interfaces 'present'. A list without any interface at all, loopback included, is a failed read, not
    // the system's state: it changes nothing.
    static Plan plan(const QList<Joined>& joined, const QList<int>& refused, const QList<Interface>& present);

    // Joins 'group' on each candidate of 'present' for the bound socket 'descriptor'; one that refuses leaves
    // the others joined. An interface listed twice is joined once.
    QList<Outcome> join(qintptr descriptor, const QHostAddress& group, const QList<Interface>& present);
    // After a join, follows the interfaces 'present' as plan() says. An interface that refused the join is
    // not asked again while it stays a candidate, so a re-read that finds nothing new logs nothing new.
    Followed follow(const QList<Interface>& present);
    // Leaves the group on every interface joined; afterwards none is.
    QList<Outcome> leave();

    // The names of the interfaces joined, in the order joined.
    QStringList joined() const;

private:
    // The membership call for one interface; an empty text when done.
    QString change(int option, int index) const;
    // Joins one interface and notes what came of it.
    Outcome joinOne(int index, const QString& name);

    qintptr m_descriptor = -1;
    QHostAddress m_group;
    QList<Joined> m_joined;
    QList<int> m_refused;
};

} // namespace qm
