#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryFile>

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

    // The camera's description of its features, which Aravis reads when it
    // opens the camera. An empty one, in which every read of a feature
    // fails, stands for a camera that answers discovery but not yet the
    // reads, as while it starts.
    enum class Features {
        Described,
        Undescribed
    };

    // Starts it and looks until it answers; false when it never did.
    bool start(Features features = Features::Described);

private:
    QProcess m_process;
    QTemporaryFile m_description;
};
