#pragma once

#include <QProcess>
#include <QString>

// Aravis's simulated GigE Vision camera (arv-fake-gv-camera-0.8) on the
// loopback interface of the test's network namespace, answering discovery
// before the test goes on. It goes with the object.
class AnsweringGigECamera
{
public:
    AnsweringGigECamera() = default;
    ~AnsweringGigECamera();

    AnsweringGigECamera(const AnsweringGigECamera&) = delete;
    AnsweringGigECamera& operator=(const AnsweringGigECamera&) = delete;

    // Why it cannot be started here, else an empty text.
    static QString unavailableReason();

    // Starts it and looks until it answers; false when it never did.
    bool start();

private:
    QProcess m_process;
};
