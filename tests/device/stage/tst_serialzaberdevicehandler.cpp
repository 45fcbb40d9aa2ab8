/*
 * Tests the serial stage-chain handler against a simulated chain behind a pseudo-terminal. Each
 * test builds a Rig, which starts a thread, creates the handler in it and runs every handler call
 * there through a blocking queued invocation, so each call has finished when run() returns.
 * Meanwhile the simulated chain records each command it parses and keeps its axes, joystick
 * targets and key actions. Tests first connect and set up, then inject chain failures or axis
 * states, clear the recorded commands and drive the handler. They then compare the texts each
 * device address received, the chain's resulting state and the signals the handler emitted.
 */
#include "device/stage/SerialZaberDeviceHandler.h"
#include "tests/device/stage/sim/SimZaberChain.h"
#include "tests/support/DeviceRecordBuilder.h"
#include "tests/support/RelaySpy.h"

#include <QtTest>

#include <functional>

using nsZaber::StageAxes;
using zaber::motion::Units;
using zaber::motion::ascii::AsciiSerialLink;
using namespace nsZaber::nsJoystick;

namespace {

using Record = QSharedPointer<MovraDeviceInfo>;

// Native steps per millimetre of the simulated XY and Z stages.
constexpr double XYSteps = 6400.0;
// For example, 10 mm on Z is 10 * 16000 = 160000 steps, the "set limit.max 160000" that set-up
// sends to the Z stage; 1 mm on XY is 6400 steps.
constexpr double ZSteps = 16000.0;
// A position poll on its way back from the chain, on a loaded machine.
constexpr int PollBackMs = 10000;

// The joystick set-up with all three devices, in order.
const QList<QByteArray> GoldenJoystickSetUp = {
    "joystick 1 target 1 2",
    "joystick 1 speedprofile 2 ",
    "joystick 1 maxspeed 80000 ",
    "joystick 1 resolution 50 ",
    "joystick 2 target 1 1",
    "joystick 2 speedprofile 2 ",
    "joystick 2 maxspeed 80000 ",
    "joystick 2 resolution 50 ",
    "joystick 3 target 2 1",
    "joystick 3 speedprofile 2 ",
    "joystick 3 maxspeed 80000 ",
    "joystick 3 resolution 50 ",
    "key 1 1 clear",
    "key 1 1 add 0 joystick 1 maxspeed 80000 ",
    "key 1 2 clear",
    "key 1 3 clear",
    "key 1 4 clear",
    "key 2 1 clear",
    "key 2 1 add 0 joystick 1 maxspeed 160000 ",
    "key 2 2 clear",
    "key 2 3 clear",
    "key 2 4 clear",
    "key 3 1 clear",
    "key 3 1 add 0 joystick 2 maxspeed 80000 ",
    "key 3 2 clear",
    "key 3 3 clear",
    "key 3 4 clear",
    "key 4 1 clear",
    "key 4 1 add 0 joystick 2 maxspeed 160000 ",
    "key 4 2 clear",
    "key 4 3 clear",
    "key 4 4 clear",
    "key 5 1 clear",
    "key 5 1 add 0 joystick 3 maxspeed 80000 ",
    "key 5 2 clear",
    "key 5 3 clear",
    "key 5 4 clear",
    "key 6 1 clear",
    "key 6 1 add 0 joystick 3 maxspeed 160000 ",
    "key 6 2 clear",
    "key 6 3 clear",
    "key 6 4 clear",
    "key 7 1 clear",
    "key 7 1 add 0 joystick 4 maxspeed 80000 ",
    "key 7 2 clear",
    "key 7 3 clear",
    "key 7 4 clear",
    "key 8 1 clear",
    "key 8 1 add 0 joystick 4 maxspeed 160000 ",
    "key 8 2 clear",
    "key 8 3 clear",
    "key 8 4 clear",
};

// Returns the full chain with the device at missingAddress left out, keeping the others in address
// order; an address not in the chain gives the full chain back.
QList<SimStageDeviceSetup> chainWithout(int missingAddress)
{
    QList<SimStageDeviceSetup> devices;
    for (const SimStageDeviceSetup& device : SimZaberChain::fullChain()) {
        if (device.address != missingAddress)
            devices << device;
    }
    return devices;
}

// The handler in a thread of its own, as the serial transport runs it,
// talking to a simulated chain on a pty.
class Rig
{
public:
    // chain is declared before record, so it is constructed first and its port name exists when
    // the record is built from it.
    explicit Rig(const QList<SimStageDeviceSetup>& devices = SimZaberChain::fullChain())
        : chain(devices)
        , record(DeviceRecordBuilder::serial(chain.portName())
                     .driverType(DriverType::ZaberChain)
                     .status(DeviceStatus::Available)
                     .build())
    {
        // The context object lives in the rig's thread, so functors invoked on it run there. The
        // thread must be started before the first run(), or the blocking queued call would wait on
        // an event loop that never runs. Creating the handler inside run() gives it the rig
        // thread's affinity, as in the serial transport.
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        m_thread.start();
        run([this] { handler = QSharedPointer<SerialZaberDeviceHandler>::create(record); });
    }

    // The handler is released in its own thread before the loop quits, so it is destroyed where it
    // lives. The context is deleted only after wait() returns. Members then unwind in reverse
    // order, so the simulated chain outlives the handler.
    ~Rig()
    {
        run([this] { handler.reset(); });
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }

    // Runs f in the handler's thread and waits for it.
    void run(const std::function<void()>& f) { QMetaObject::invokeMethod(m_context, f, Qt::BlockingQueuedConnection); }

    // initialize() runs only after a successful openConnection(); when the open fails, connected
    // stays false and no set-up is sent.
    bool connectAndSetUp()
    {
        bool connected = false;
        run([&] {
            connected = handler->openConnection();
            if (connected)
                handler->initialize();
        });
        return connected;
    }

    // Scans the handler's child timers in the handler's thread and returns the last one with the
    // given interval, or nullptr when none matches.
    QTimer* timer(int intervalMs)
    {
        QTimer* found = nullptr;
        run([&] {
            for (QTimer* t : handler->findChildren<QTimer*>()) {
                if (t->interval() == intervalMs)
                    found = t;
            }
        });
        return found;
    }

    SimZaberChain chain;
    Record record;
    QSharedPointer<SerialZaberDeviceHandler> handler;

private:
    QThread m_thread;
    QObject* m_context = nullptr;
};

// The default limits equal SimStageAxis's own defaults, so only the homed flag and the position
// differ unless limits are passed.
SimStageAxis homedAxis(qint64 position, qint64 limitMin = 0, qint64 limitMax = 1000000)
{
    SimStageAxis axis;
    axis.homed = true;
    axis.position = position;
    axis.limitMin = limitMin;
    axis.limitMax = limitMax;
    return axis;
}

} // namespace

class TestSerialZaberDeviceHandler : public QObject
{
    Q_OBJECT

private slots:
    // Connection broadcasts to device 0 exactly two commands, home then get deviceid, and every
    // stage axis ends homed.
    void connectionHomesAndDetects()
    {
        Rig rig;
        QVERIFY(rig.connectAndSetUp());
        QCOMPARE(rig.record->status(), DeviceStatus::Available);
        const QList<QByteArray> broadcast = rig.chain.textsTo(0);
        QCOMPARE(broadcast, (QList<QByteArray> { "home", "get deviceid" }));
        QVERIFY(rig.chain.axis(SimZaberChain::XYAddress, 1).homed);
        QVERIFY(rig.chain.axis(SimZaberChain::XYAddress, 2).homed);
        QVERIFY(rig.chain.axis(SimZaberChain::ZAddress, 1).homed);
    }

    // The Z stage receives only its 10 mm limit (160000 steps), and the XY stage receives nothing
    // addressed to it. The joystick checks below read the simulator's state, which shows that it
    // accepted the commands and did not only record them.
    void setUpMatchesGoldenList()
    {
        Rig rig;
        QVERIFY(rig.connectAndSetUp());
        QCOMPARE(rig.chain.textsTo(SimZaberChain::JoystickAddress), GoldenJoystickSetUp);
        QCOMPARE(rig.chain.textsTo(SimZaberChain::ZAddress), (QList<QByteArray> { "set limit.max 160000" }));
        QCOMPARE(rig.chain.textsTo(SimZaberChain::XYAddress), QList<QByteArray>());
        // The joystick agreed with every command.
        QCOMPARE(rig.chain.joystickAxis(1).target, (QList<qint64> { 1, 2 }));
        QCOMPARE(rig.chain.joystickAxis(2).target, (QList<qint64> { 1, 1 }));
        QCOMPARE(rig.chain.joystickAxis(3).target, (QList<qint64> { 2, 1 }));
        QCOMPARE(rig.chain.joystickAxis(3).resolution, 50);
        QCOMPARE(rig.chain.keyActions(6, 1), (QList<QByteArray> { "joystick 3 maxspeed 160000 " }));
        QCOMPARE(rig.chain.keyActions(6, 2), QList<QByteArray>());
        QCOMPARE(rig.chain.axis(SimZaberChain::ZAddress, 1).limitMax, qint64(10 * ZSteps));
    }

    // Each row drops one device from the chain. The expected joystick commands are the golden list
    // minus the target commands that name the absent device: joystick axes 1 and 2 target XY axes
    // 2 and 1, and axis 3 targets Z axis 1. Without the joystick nothing is sent to it. Without Z
    // no limit is set.
    void setUpVariants_data()
    {
        QTest::addColumn<int>("missing");
        QTest::addColumn<QList<QByteArray>>("joystickCommands");
        QTest::addColumn<bool>("zLimitSet");

        auto without = [](const QList<QByteArray>& targets) {
            QList<QByteArray> expected = GoldenJoystickSetUp;
            for (const QByteArray& target : targets)
                expected.removeOne(target);
            return expected;
        };
        QTest::newRow("no joystick") << SimZaberChain::JoystickAddress << QList<QByteArray>() << true;
        QTest::newRow("no XY stage") << SimZaberChain::XYAddress
                                     << without({ "joystick 1 target 1 2", "joystick 2 target 1 1" }) << true;
        QTest::newRow("no Z stage") << SimZaberChain::ZAddress << without({ "joystick 3 target 2 1" }) << false;
    }

    void setUpVariants()
    {
        QFETCH(int, missing);
        QFETCH(QList<QByteArray>, joystickCommands);
        QFETCH(bool, zLimitSet);
        Rig rig(chainWithout(missing));
        QVERIFY(rig.connectAndSetUp());
        QCOMPARE(rig.chain.textsTo(SimZaberChain::JoystickAddress), joystickCommands);
        QCOMPARE(rig.chain.textsTo(SimZaberChain::ZAddress),
                 zLimitSet ? QList<QByteArray> { "set limit.max 160000" } : QList<QByteArray>());
    }

    // A later device with an id already seen takes its place.
    void laterDuplicateWins()
    {
        // A second device at address 4 reports the XY device id. Indices 0 and 4 of the joystick
        // list are the target commands of joystick axes 1 and 2, and both now name address 4
        // instead of 1.
        QList<SimStageDeviceSetup> devices = SimZaberChain::fullChain();
        devices << SimStageDeviceSetup { 4, SimZaberChain::XYDeviceId, 2 };
        Rig rig(devices);
        QVERIFY(rig.connectAndSetUp());
        const QList<QByteArray> joystick = rig.chain.textsTo(SimZaberChain::JoystickAddress);
        QCOMPARE(joystick.at(0), QByteArray("joystick 1 target 4 2"));
        QCOMPARE(joystick.at(4), QByteArray("joystick 2 target 4 1"));
    }

    void connectionFailures_data()
    {
        // For refusal rows the text after "refuse " (7 characters) is the refused prefix: "refuse
        // home" refuses "home" and "refuse get" refuses "get deviceid".
        QTest::addColumn<QString>("failure");
        QTest::newRow("no port") << "vanish";
        QTest::newRow("chain silent") << "silent";
        QTest::newRow("homing refused") << "refuse home";
        QTest::newRow("detection refused") << "refuse get";
    }

    // A chain that cannot be connected is left unavailable and unreported.
    void connectionFailures()
    {
        QFETCH(QString, failure);
        Rig rig;
        if (failure == "vanish")
            rig.chain.vanish();
        else if (failure == "silent")
            rig.chain.setSilent(true);
        else
            rig.chain.refuseCommandsStartingWith(failure.mid(7).toLatin1());
        // connected starts true, so the check shows openConnection() returned false. initialize()
        // is never called here.
        bool connected = true;
        rig.run([&] { connected = rig.handler->openConnection(); });
        QVERIFY(!connected);
        QCOMPARE(rig.record->status(), DeviceStatus::Unavailable);
    }

    // The X stage axis maps to axis 2 of the XY device and Y to axis 1; steps converts millimetres
    // to native steps for that stage.
    void axisSelection_data()
    {
        QTest::addColumn<int>("axisId");
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("axis");
        QTest::addColumn<double>("steps");

        QTest::newRow("X") << int(StageAxes::X) << SimZaberChain::XYAddress << 2 << XYSteps;
        QTest::newRow("Y") << int(StageAxes::Y) << SimZaberChain::XYAddress << 1 << XYSteps;
        QTest::newRow("Z") << int(StageAxes::Z) << SimZaberChain::ZAddress << 1 << ZSteps;
    }

    // Moves, limits and homing reach the axis the stage axis names, and a
    // move reports the position that the axis then reads.
    void axisSelection()
    {
        QFETCH(int, axisId);
        QFETCH(int, device);
        QFETCH(int, axis);
        QFETCH(double, steps);
        Rig rig;
        QVERIFY(rig.connectAndSetUp());
        // The limits span -1 mm to 20 mm in native steps (XY: -6400 to 128000). Two busy polls per
        // move make the handler poll before it reports. Clearing drops the connection and set-up
        // traffic, so only this test's commands remain.
        rig.chain.setAxis(device, axis, homedAxis(0, -qint64(steps), qint64(20 * steps)));
        rig.chain.setBusyPolls(2);
        rig.chain.clearCommands();
        QSignalSpy confirmed(rig.handler.data(), &SerialZaberDeviceHandler::sendAxisPositionConfirmationToController);
        QSignalSpy limits(rig.handler.data(), &SerialZaberDeviceHandler::sendAxisLimitsToController);

        // Traced for X: 1.00001 mm * 6400 = 6400.064, so the chain sees "move abs 6400" and the
        // confirmation reads back 1.0 mm. The relative move of 250 native steps is then confirmed
        // as 6400 + 250 in native units.
        rig.run([&] {
            // 1.00001 mm is not a whole step: the report is what the axis reached.
            rig.handler->onSetAxisAbsolutePositionReceived(rig.record, StageAxes(axisId), 1.00001);
            rig.handler->onSetAxisRelativePositionReceived(rig.record, StageAxes(axisId), 250, Units::Native);
            rig.handler->onGetAxisLimitsReceived(rig.record, StageAxes(axisId));
            rig.handler->onResetAxisToHomeReceived(rig.record, StageAxes(axisId));
        });

        const QByteArray absolute = "move abs " + QByteArray::number(qint64(steps));
        const QByteArray relative = "move rel 250";
        QList<QByteArray> sent = rig.chain.textsTo(device);
        // Commands with empty text are status polls; removing them leaves the requests and their
        // position reads in order.
        sent.removeAll(QByteArray()); // status polls while the axis was busy
        QCOMPARE(sent, (QList<QByteArray> { absolute, "get pos", relative, "get pos", "get limit.min", "get limit.max",
                                            "home" }));
        // Every command recorded since the clear names the axis the stage axis maps to, polls
        // included.
        for (const SimCommand& command : rig.chain.commands())
            QCOMPARE(command.axis, axis);
        // Each move waits for the axis: two BUSY polls, then IDLE.
        QCOMPARE(rig.chain.textsTo(device).count(QByteArray()), 6);

        QCOMPARE(confirmed.count(), 2);
        QCOMPARE(confirmed.at(0).at(0).value<Record>(), rig.record);
        QCOMPARE(confirmed.at(0).at(1).value<StageAxes>(), StageAxes(axisId));
        QCOMPARE(confirmed.at(0).at(2).toDouble(), 1.0);
        QCOMPARE(confirmed.at(0).at(3).value<Units>(), Units::LengthMillimetres);
        QCOMPARE(confirmed.at(1).at(2).toDouble(), steps + 250);
        QCOMPARE(confirmed.at(1).at(3).value<Units>(), Units::Native);
        QCOMPARE(limits.count(), 1);
        // -6400 and 128000 steps on XY divide by 6400 to -1.0 and 20.0 mm; Z gives the same with
        // 16000.
        QCOMPARE((limits.at(0).at(2).value<std::pair<double, double>>()), std::make_pair(-1.0, 20.0));
        QVERIFY(rig.chain.axis(device, axis).homed);
    }

    // StageAxes values 3, -1 and 7 are none of X, Y and Z, so no command reaches the chain and no
    // position is confirmed.
    void unknownStageAxisDoesNothing()
    {
        Rig rig;
        QVERIFY(rig.connectAndSetUp());
        rig.chain.clearCommands();
        QSignalSpy confirmed(rig.handler.data(), &SerialZaberDeviceHandler::sendAxisPositionConfirmationToController);
        rig.run([&] {
            rig.handler->onSetAxisAbsolutePositionReceived(rig.record, StageAxes(3), 1.0);
            rig.handler->onGetAxisLimitsReceived(rig.record, StageAxes(-1));
            rig.handler->onResetAxisToHomeReceived(rig.record, StageAxes(7));
        });
        QCOMPARE(rig.chain.commands().size(), 0);
        QCOMPARE(confirmed.count(), 0);
    }

    // Limits are millimetres whatever the reading units; the Z limit can
    // be set in either unit.
    void limitsInMillimetres()
    {
        Rig rig;
        QVERIFY(rig.connectAndSetUp());
        // Z limits of 8000 and 48000 steps are 0.5 and 3.0 mm at 16000 steps per mm. The report
        // stays in millimetres although both reading units were just set to native.
        rig.chain.setAxis(SimZaberChain::ZAddress, 1, homedAxis(0, 8000, 48000));
        QSignalSpy limits(rig.handler.data(), &SerialZaberDeviceHandler::sendAxisLimitsToController);
        rig.run([&] {
            rig.handler->onSetGetXYPositionUnitsReceived(rig.record, Units::Native);
            rig.handler->onSetGetZPositionUnitsReceived(rig.record, Units::Native);
            rig.handler->onGetAxisLimitsReceived(rig.record, StageAxes::Z);
            // A max limit passed in native units is written unscaled, so the chain's limit becomes
            // exactly 40000.
            rig.handler->onSetAxisMaxLimitReceived(rig.record, StageAxes::Z, 40000, Units::Native);
        });
        QCOMPARE(limits.count(), 1);
        QCOMPARE(limits.at(0).at(1).value<StageAxes>(), StageAxes::Z);
        QCOMPARE((limits.at(0).at(2).value<std::pair<double, double>>()), std::make_pair(0.5, 3.0));
        QCOMPARE(rig.chain.axis(SimZaberChain::ZAddress, 1).limitMax, qint64(40000));
    }

    // The interval identifies the handler's polling timer: 84 ms for XY and 50 ms for Z.
    void polling_data()
    {
        QTest::addColumn<bool>("xy");
        QTest::addColumn<int>("intervalMs");
        QTest::newRow("XY") << true << 84;
        QTest::newRow("Z") << false << 50;
    }

    // Polling runs from a start request to a stop request; a second start
    // restarts it with the same interval; positions come in the reading
    // units last set.
    void polling()
    {
        // Y (axis 1) sits at 2 mm = 12800 steps, X (axis 2) at 0.5 mm = 3200 steps, and Z at 3 mm
        // = 48000 steps. native is the first reported value once reading units become native: 3200
        // for XY and 48000 for Z.
        QFETCH(bool, xy);
        QFETCH(int, intervalMs);
        Rig rig;
        QVERIFY(rig.connectAndSetUp());
        rig.chain.setAxis(SimZaberChain::XYAddress, 1, homedAxis(qint64(2 * XYSteps)));
        rig.chain.setAxis(SimZaberChain::XYAddress, 2, homedAxis(qint64(0.5 * XYSteps)));
        rig.chain.setAxis(SimZaberChain::ZAddress, 1, homedAxis(qint64(3 * ZSteps)));
        // Emitted in the handler's thread as the polls come back.
        RelaySpy xyPositions(rig.handler.data(), &SerialZaberDeviceHandler::sendXYPositionToController);
        RelaySpy zPositions(rig.handler.data(), &SerialZaberDeviceHandler::sendZPositionToController);
        RelaySpy& positions = xy ? xyPositions : zPositions;
        RelaySpy& others = xy ? zPositions : xyPositions;
        // The axes' positions in native steps.
        const double native = xy ? 0.5 * XYSteps : 3 * ZSteps;
        auto startStop = [&](bool start) {
            rig.run([&] {
                if (xy)
                    rig.handler->onStartStopGetXYAxesPositionReceived(rig.record, start);
                else
                    rig.handler->onStartStopGetZAxesPositionReceived(rig.record, start);
            });
        };

        startStop(true);
        QTimer* timer = rig.timer(intervalMs);
        QVERIFY(timer);
        QVERIFY(positions.wait(PollBackMs));
        // A second start request must reuse the same timer object and leave it running, not create
        // a second one.
        startStop(true);
        QCOMPARE(rig.timer(intervalMs), timer);
        rig.run([&] { QVERIFY(timer->isActive()); });
        QVERIFY(positions.wait(PollBackMs));
        // Polls already in flight when the units change still report millimetres, so the loop
        // below keeps waiting until a report carries the native value.
        rig.run([&] {
            if (xy)
                rig.handler->onSetGetXYPositionUnitsReceived(rig.record, Units::Native);
            else
                rig.handler->onSetGetZPositionUnitsReceived(rig.record, Units::Native);
        });
        // Until a poll made after the change has come back.
        while (positions.last().at(1).toDouble() != native)
            QVERIFY(positions.wait(PollBackMs));
        // After the stop request the timer is inactive. At least three reports are expected, from
        // the two waits and at least one more in the loop, and the other axis group must report
        // nothing.
        startStop(false);
        rig.run([&] { QVERIFY(!timer->isActive()); });
        positions.catchUp();
        others.catchUp();
        const int count = positions.count();
        QVERIFY2(count >= 3, qPrintable(QString::number(count)));
        QCOMPARE(others.count(), 0);
        // The first report is in millimetres and the last in native steps: for XY, 3200 and 12800
        // steps were reported first as 0.5 and 2.0 mm.
        if (xy) {
            QCOMPARE(positions.first().at(1).toDouble(), 0.5); // X is axis 2
            QCOMPARE(positions.first().at(2).toDouble(), 2.0); // Y is axis 1
            QCOMPARE(positions.last().at(1).toDouble(), native);
            QCOMPARE(positions.last().at(2).toDouble(), 2 * XYSteps);
        } else {
            QCOMPARE(positions.first().at(1).toDouble(), 3.0);
            QCOMPARE(positions.last().at(1).toDouble(), native);
        }
        // Waiting three intervals and then running an empty functor drains the handler's event
        // queue; an unchanged count shows no poll ran after the stop.
        QTest::qWait(3 * intervalMs);
        rig.run([] {});
        positions.catchUp();
        QCOMPARE(positions.count(), count);
    }

    // A request that carries another record than the handler's own does
    // nothing.
    void otherRecordIgnored()
    {
        Rig rig;
        QVERIFY(rig.connectAndSetUp());
        rig.chain.clearCommands();
        QSignalSpy confirmed(rig.handler.data(), &SerialZaberDeviceHandler::sendAxisPositionConfirmationToController);
        QSignalSpy limits(rig.handler.data(), &SerialZaberDeviceHandler::sendAxisLimitsToController);
        QSignalSpy xyPositions(rig.handler.data(), &SerialZaberDeviceHandler::sendXYPositionToController);
        QSignalSpy zPositions(rig.handler.data(), &SerialZaberDeviceHandler::sendZPositionToController);
        // Same fields, another object.
        const auto other = DeviceRecordBuilder().name(rig.record->name()).driverType(DriverType::ZaberChain).build();
        rig.run([&] {
            SerialZaberDeviceHandler& h = *rig.handler;
            h.onSetJoystickTargetAxisReceived(other, JoystickAxes::Axis1, 1, 2);
            h.onSetJoystickSpeedProfileReceived(other, JoystickAxes::Axis1, JoystickSpeedProfiles::Profile2);
            h.onSetJoystickMaxSpeedReceived(other, JoystickAxes::Axis1, 100);
            h.onSetJoystickResolutionReceived(other, JoystickAxes::Axis1, 10);
            h.onAddJoystickKeyActionReceived(other, JoystickKeys::Key1, JoystickPressTypes::Press, 0, "x");
            h.onClearJoystickKeyActionReceived(other, JoystickKeys::Key1, JoystickPressTypes::Press);
            h.onStartStopGetXYAxesPositionReceived(other, true);
            h.onStartStopGetZAxesPositionReceived(other, true);
            h.onGetAxisLimitsReceived(other, StageAxes::X);
            h.onSetAxisMaxLimitReceived(other, StageAxes::Z, 1.0);
            h.onSetGetXYPositionUnitsReceived(other, Units::Native);
            h.onSetGetZPositionUnitsReceived(other, Units::Native);
            h.onSetAxisAbsolutePositionReceived(other, StageAxes::X, 1.0);
            h.onSetAxisRelativePositionReceived(other, StageAxes::Y, 1.0);
            h.onResetAxisToHomeReceived(other, StageAxes::Z);
        });
        // The pause and the empty run let any queued work from the ignored requests finish before
        // nothing is asserted.
        QTest::qWait(200);
        rig.run([] {});
        QCOMPARE(rig.chain.commands().size(), 0);
        QCOMPARE(confirmed.count() + limits.count() + xyPositions.count() + zPositions.count(), 0);
        // The reading units stayed millimetres.
        RelaySpy reached(rig.handler.data(), &SerialZaberDeviceHandler::sendXYPositionToController);
        rig.chain.setAxis(SimZaberChain::XYAddress, 2, homedAxis(qint64(XYSteps)));
        rig.run([&] { rig.handler->onStartStopGetXYAxesPositionReceived(rig.record, true); });
        QVERIFY(reached.wait(PollBackMs));
        rig.run([&] { rig.handler->onStartStopGetXYAxesPositionReceived(rig.record, false); });
        QCOMPARE(reached.first().at(1).toDouble(), 1.0);
    }

    // A refused set-up command is logged and the set-up goes on.
    void refusedSetUpCommandDoesNotStopSetUp()
    {
        Rig rig;
        // Only the "key 3 1 add" action is refused. Every golden command is still sent, key 3
        // press 1 stays empty, key 4's action is stored, and the Z limit set afterwards still
        // arrives.
        rig.chain.refuseCommandsStartingWith("key 3 1 add");
        QVERIFY(rig.connectAndSetUp());
        QCOMPARE(rig.chain.textsTo(SimZaberChain::JoystickAddress), GoldenJoystickSetUp);
        QCOMPARE(rig.chain.keyActions(3, 1), QList<QByteArray>());
        QCOMPARE(rig.chain.keyActions(4, 1), (QList<QByteArray> { "joystick 2 maxspeed 160000 " }));
        QCOMPARE(rig.chain.axis(SimZaberChain::ZAddress, 1).limitMax, qint64(10 * ZSteps));
    }

    void controlFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QList<QByteArray>>("seen"); // by the X axis, in order
        // 10 mm on XY is 64000 steps. The X axis below is limited to 5 mm (32000 steps), which is
        // what the "range" row relies on without further set-up.
        const QByteArray move("move abs 64000");
        QTest::newRow("move refused") << "refuse"
                                      << QList<QByteArray> { move, "get limit.min", "get limit.max", "home" };
        QTest::newRow("out of range") << "range"
                                      << QList<QByteArray> { move, "get limit.min", "get limit.max", "home" };
        // With a fault flag or a silent chain the limits request stops after "get limit.min",
        // while homing is still sent. A vanished chain records nothing at all.
        QTest::newRow("stage fault") << "fault" << QList<QByteArray> { move, "get limit.min", "home" };
        QTest::newRow("chain silent") << "silent" << QList<QByteArray> { move, "get limit.min", "home" };
        QTest::newRow("chain vanished") << "vanish" << QList<QByteArray>();
    }

    // A failed move reports no position, and the handler's thread is free
    // for the next request: the chain sees each request in turn, and no
    // poll for the idle state, which a move would wait for up to its 30 s.
    void controlFailures()
    {
        QFETCH(QString, failure);
        QFETCH(QList<QByteArray>, seen);
        Rig rig;
        QVERIFY(rig.connectAndSetUp());
        // Failures are injected after set-up, so connection and set-up succeed. Commands are
        // cleared afterwards, so only the three requests below are recorded.
        rig.chain.setAxis(SimZaberChain::XYAddress, 2, homedAxis(0, 0, qint64(5 * XYSteps)));
        if (failure == "refuse")
            rig.chain.refuseCommandsStartingWith("move");
        else if (failure == "fault")
            rig.chain.setWarningFlag(SimZaberChain::XYAddress, "FS");
        else if (failure == "silent")
            rig.chain.setSilent(true);
        else if (failure == "vanish")
            rig.chain.vanish();
        QSignalSpy confirmed(rig.handler.data(), &SerialZaberDeviceHandler::sendAxisPositionConfirmationToController);
        QSignalSpy limits(rig.handler.data(), &SerialZaberDeviceHandler::sendAxisLimitsToController);
        rig.chain.clearCommands();
        QElapsedTimer clock;
        clock.start();
        rig.run([&] {
            rig.handler->onSetAxisAbsolutePositionReceived(rig.record, StageAxes::X, 10.0);
            rig.handler->onGetAxisLimitsReceived(rig.record, StageAxes::X);
            rig.handler->onResetAxisToHomeReceived(rig.record, StageAxes::X);
        });
        const qint64 elapsedMs = clock.elapsed();
        // A vanished chain sees nothing, its polls for the idle state
        // included, so only the time tells them: failing on a lost port takes
        // next to none, and a wait for an idle state that never comes ends
        // at its deadline, not before.
        if (failure == "vanish")
            QVERIFY2(elapsedMs < AsciiSerialLink::IdleTimeoutMs, qPrintable(QString::number(elapsedMs)));
        // The chain reads in its own thread: the last request may still be
        // on its way.
        QTRY_COMPARE_WITH_TIMEOUT(rig.chain.textsTo(SimZaberChain::XYAddress), seen, 10000);
        // Recorded commands equal the expected texts in number, so no empty status poll was
        // recorded in any row.
        QCOMPARE(rig.chain.commands().size(), seen.size());
        QCOMPARE(confirmed.count(), 0);
        // Limits still read when only moves fail.
        QCOMPARE(limits.count(), failure == "refuse" || failure == "range" ? 1 : 0);
        QCOMPARE(rig.chain.axis(SimZaberChain::XYAddress, 2).position, qint64(0));
    }
};

// Runs the test class under a non-GUI application object, which gives the handler's thread and
// QSignalSpy an event loop to work with.
QTEST_GUILESS_MAIN(TestSerialZaberDeviceHandler)
#include "tst_serialzaberdevicehandler.moc"
