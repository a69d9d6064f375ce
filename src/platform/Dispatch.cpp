#include "Dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace qm {

bool Dispatch::onMainThread()
{
    const auto* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void Dispatch::main(std::function<void()> fn)
{
    auto* app = QCoreApplication::instance();
    if (!app) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void Dispatch::mainAndWait(const std::function<void()>& fn)
{
    if (onMainThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), fn, Qt::BlockingQueuedConnection);
}

void Dispatch::global(std::function<void()> fn)
{
    QThreadPool::globalInstance()->start(std::move(fn));
}

SerialQueue::SerialQueue()
{
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

SerialQueue::~SerialQueue()
{
    m_pool.waitForDone();
}

void SerialQueue::async(std::function<void()> fn)
{
    m_pool.start(std::move(fn));
}

void SerialQueue::waitForDone()
{
    m_pool.waitForDone();
}

} // namespace qm
