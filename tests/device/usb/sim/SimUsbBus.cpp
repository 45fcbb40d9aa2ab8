/*
 * Simulates a libusb backend: a bus holds plugged SimUsbDevice objects, and the contexts, device
 * lists, handles, transfers and descriptors it hands out are pointers to its own structs. Each one
 * is recorded in a set and checked on every use. All state, the devices' too, sits under the bus's
 * one mutex m_lock. Misuse, such as a freed list, a closed handle or a transfer freed in flight,
 * is appended to m_errors instead of crashing, and outstanding() lists whatever was never
 * released. Submitted transfers finish at once or, for IN endpoints with no queued data, wait
 * armed for queueIn. Their completions are queued on the context and delivered by handleEvents,
 * which runs callbacks without holding the lock.
 */
#include "tests/device/usb/sim/SimUsbBus.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <cstdlib>
#include <cstring>

namespace {

// String indexes given in the device descriptor and the only ones getStringDescriptorAscii
// accepts; index 0 means the string is absent.
constexpr quint8 ProductStringIndex = 2;
constexpr quint8 SerialStringIndex = 3;
// Upper bound for one wait in handleEvents, after which it returns with nothing due.
constexpr int EventWaitLimitMs = 60000; // libusb_handle_events' own limit

} // namespace

// ---------------------------------------------------------------- device

SimUsbDevice::SimUsbDevice(SimUsbBus* bus, const SimUsbDeviceSetup& setup)
    : m_bus(bus)
    , m_setup(setup)
    , m_kernelDriverActive(setup.kernelDriverActive)
    , m_currentConfiguration(setup.currentConfiguration)
{
}

// Returns a copy taken under the bus lock, because setOpenError and setClaimError change m_setup
// from other threads.
SimUsbDeviceSetup SimUsbDevice::setup() const
{
    QMutexLocker locker(&m_bus->m_lock);
    return m_setup;
}

// Upper-case hex, zero-padded: vendor 0x1234, product 0xAB, bus 1, port 3, address 5 give
// "1234-00AB-0103-05".
QString SimUsbDevice::locationKey() const
{
    const SimUsbDeviceSetup s = setup();
    const auto hex = [](int value, int digits) {
        return QString::number(value, 16).toUpper().rightJustified(digits, '0');
    };
    return hex(s.vendorId, 4) + '-' + hex(s.productId, 4) + '-' + hex(s.bus, 2) + hex(s.port, 2) + '-'
           + hex(s.address, 2);
}

// Stored under the lock, but handleEvents copies it out and calls it after releasing the lock, so
// the handler may call back into the bus.
void SimUsbDevice::setOutHandler(OutHandler handler)
{
    QMutexLocker locker(&m_bus->m_lock);
    m_outHandler = std::move(handler);
}

// Same rule as the out handler: controlTransfer calls the copy without the lock.
void SimUsbDevice::setControlHandler(ControlHandler handler)
{
    QMutexLocker locker(&m_bus->m_lock);
    m_controlHandler = std::move(handler);
}

// Ignored once unplugged. If an IN transfer is armed on the endpoint, the oldest one completes now
// with this data and status; otherwise the pair waits in order for the next submit.
void SimUsbDevice::queueIn(quint8 endpoint, const QByteArray& data, int status)
{
    QMutexLocker locker(&m_bus->m_lock);
    if (!m_plugged)
        return;
    QList<libusb_transfer*>& armed = m_armedIn[endpoint];
    if (!armed.isEmpty())
        m_bus->completeIn(armed.takeFirst(), data, status);
    else
        m_inQueue[endpoint].append(qMakePair(data, status));
}

// Each queued status is used by exactly one later OUT submit on this endpoint, oldest first; that
// submit then records no packet.
void SimUsbDevice::failNextOut(quint8 endpoint, int status)
{
    QMutexLocker locker(&m_bus->m_lock);
    m_outFailures[endpoint].append(status);
}

// clears is the number of clearHalt calls needed before the endpoint works again; with 2, two
// calls are needed. Armed IN transfers complete at once with a stall.
void SimUsbDevice::halt(quint8 endpoint, int clears)
{
    QMutexLocker locker(&m_bus->m_lock);
    if (!m_plugged)
        return;
    m_halts[endpoint] = clears;
    for (libusb_transfer* transfer : m_armedIn.take(endpoint))
        m_bus->complete(transfer, LIBUSB_TRANSFER_STALL, 0);
}

// Kept in the setup, so it holds for later opens and carries over to a device made by reenumerate
// or move.
void SimUsbDevice::setOpenError(int error)
{
    QMutexLocker locker(&m_bus->m_lock);
    m_setup.openError = error;
}

void SimUsbDevice::setClaimError(int error)
{
    QMutexLocker locker(&m_bus->m_lock);
    m_setup.claimError = error;
}

QList<SimOutPacket> SimUsbDevice::outPackets() const
{
    QMutexLocker locker(&m_bus->m_lock);
    return m_outPackets;
}

QList<SimControlRequest> SimUsbDevice::controlRequests() const
{
    QMutexLocker locker(&m_bus->m_lock);
    return m_controlRequests;
}

QStringList SimUsbDevice::calls() const
{
    QMutexLocker locker(&m_bus->m_lock);
    return m_calls;
}

int SimUsbDevice::armedInTransfers(quint8 endpoint) const
{
    QMutexLocker locker(&m_bus->m_lock);
    return int(m_armedIn.value(endpoint).size());
}

// Counts failed OUT completions whose callback has already returned; handleEvents increments it
// after the callback.
int SimUsbDevice::failedOutsHandled() const
{
    QMutexLocker locker(&m_bus->m_lock);
    return m_failedOutsHandled;
}

int SimUsbDevice::queuedIn(quint8 endpoint) const
{
    QMutexLocker locker(&m_bus->m_lock);
    return int(m_inQueue.value(endpoint).size());
}

int SimUsbDevice::openHandles() const
{
    QMutexLocker locker(&m_bus->m_lock);
    return m_openHandles;
}

bool SimUsbDevice::isPlugged() const
{
    QMutexLocker locker(&m_bus->m_lock);
    return m_plugged;
}

// ---------------------------------------------------------------- bus

SimUsbBus::SimUsbBus()
{
    // The default context is shared and only reference-counted; init with a null pointer raises
    // refs, and exit lowers it.
    m_default.isDefault = true;
}

// Frees whatever is still tracked so the test process does not leak; outstanding() is what reports
// these before destruction.
SimUsbBus::~SimUsbBus()
{
    for (Context* context : qAsConst(m_contexts))
        delete context;
    for (libusb_device** list : qAsConst(m_lists))
        delete[] list;
    qDeleteAll(m_entries);
    qDeleteAll(m_handles);
    for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it)
        std::free(it.key());
}

// Takes no lock: every caller in this file already holds m_lock.
void SimUsbBus::error(const QString& what)
{
    m_errors.append(what);
}

QStringList SimUsbBus::errors() const
{
    QMutexLocker locker(&m_lock);
    return m_errors;
}

// An empty list means every context, list, handle, transfer and descriptor handed out was released
// again.
QStringList SimUsbBus::outstanding() const
{
    QMutexLocker locker(&m_lock);
    QStringList left;
    if (m_default.refs > 0)
        left << QStringLiteral("default context (%1)").arg(m_default.refs);
    if (!m_contexts.isEmpty())
        left << QStringLiteral("%1 contexts").arg(m_contexts.size());
    if (!m_lists.isEmpty())
        left << QStringLiteral("%1 device lists").arg(m_lists.size());
    if (!m_handles.isEmpty())
        left << QStringLiteral("%1 device handles").arg(m_handles.size());
    if (!m_transfers.isEmpty())
        left << QStringLiteral("%1 transfers").arg(m_transfers.size());
    if (!m_configs.isEmpty())
        left << QStringLiteral("%1 config descriptors").arg(m_configs.size());
    if (!m_companions.isEmpty())
        left << QStringLiteral("%1 companion descriptors").arg(m_companions.size());
    return left;
}

int SimUsbBus::logLevel() const
{
    QMutexLocker locker(&m_lock);
    return m_logLevel;
}

int SimUsbBus::initCount() const
{
    QMutexLocker locker(&m_lock);
    return m_initCount;
}

// Created before taking the lock; the device shows up in the next getDeviceList, while lists
// already handed out stay unchanged.
QSharedPointer<SimUsbDevice> SimUsbBus::plug(const SimUsbDeviceSetup& setup)
{
    auto device = QSharedPointer<SimUsbDevice>::create(this, setup);
    QMutexLocker locker(&m_lock);
    m_devices.append(device);
    return device;
}

// Caller holds m_lock. A second call does nothing. Armed IN transfers are dropped from their list
// and then, like every other transfer in flight with no completion queued, complete with NO_DEVICE
// through the loop below. Transfers already completed keep their status, and those whose handle
// was closed are skipped.
void SimUsbBus::retire(const QSharedPointer<SimUsbDevice>& device)
{
    if (!device->m_plugged)
        return;
    device->m_plugged = false;
    m_devices.removeAll(device);
    device->m_inQueue.clear();
    device->m_armedIn.clear();
    for (auto it = m_transfers.begin(); it != m_transfers.end(); ++it) {
        Transfer& t = it.value();
        if (t.inFlight && !t.completionQueued && t.handle && t.handle->device == device)
            complete(it.key(), LIBUSB_TRANSFER_NO_DEVICE, 0);
    }
}

void SimUsbBus::unplug(const QSharedPointer<SimUsbDevice>& device)
{
    QMutexLocker locker(&m_lock);
    retire(device);
}

// Builds a new device object from the old setup; callers must switch to the returned pointer.
// Kernel driver and configuration start from the setup values, not from changes made through the
// old handle.
QSharedPointer<SimUsbDevice> SimUsbBus::reenumerate(const QSharedPointer<SimUsbDevice>& device, quint8 newAddress,
                                                    quint16 newProductId, const QString& product, const QString& serial)
{
    SimUsbDeviceSetup setup = device->setup();
    setup.address = newAddress;
    setup.productId = newProductId;
    setup.product = product;
    setup.serial = serial;
    unplug(device);
    return plug(setup);
}

// Like reenumerate: the old object is unplugged and a new one with the new port is returned.
QSharedPointer<SimUsbDevice> SimUsbBus::move(const QSharedPointer<SimUsbDevice>& device, quint8 newPort)
{
    SimUsbDeviceSetup setup = device->setup();
    setup.port = newPort;
    unplug(device);
    return plug(setup);
}

// Stays in force until set back to 0; every init fails with it meanwhile.
void SimUsbBus::setInitError(int error)
{
    QMutexLocker locker(&m_lock);
    m_initError = error;
}

// One-shot: only the next getDeviceList fails, and it resets the value.
void SimUsbBus::failNextDeviceList(int error)
{
    QMutexLocker locker(&m_lock);
    m_nextListError = error;
}

// A null context stands for the default one and is valid only while its refs are above zero; any
// other pointer must be a Context this bus created and has not released.
SimUsbBus::Context* SimUsbBus::contextOf(libusb_context* context)
{
    if (!context) {
        if (m_default.refs <= 0) {
            error(QStringLiteral("default context used before init"));
            return nullptr;
        }
        return &m_default;
    }
    auto* c = reinterpret_cast<Context*>(context);
    if (!m_contexts.contains(c)) {
        error(QStringLiteral("unknown or released context used"));
        return nullptr;
    }
    return c;
}

// Entries live only as long as the list that holds them, so a device pointer kept after
// freeDeviceList is reported here.
SimUsbBus::Entry* SimUsbBus::entryOf(libusb_device* device)
{
    auto* e = reinterpret_cast<Entry*>(device);
    if (!m_entries.contains(e)) {
        error(QStringLiteral("device used after its list was freed"));
        return nullptr;
    }
    return e;
}

// Handles are removed on close, so any later use is reported and rejected.
SimUsbBus::Handle* SimUsbBus::handleOf(libusb_device_handle* handle)
{
    auto* h = reinterpret_cast<Handle*>(handle);
    if (!m_handles.contains(h)) {
        error(QStringLiteral("closed or unknown device handle used"));
        return nullptr;
    }
    return h;
}

// A failing init leaves initCount unchanged. A null out-pointer counts one more user of the
// default context instead of creating one.
int SimUsbBus::init(libusb_context** context)
{
    QMutexLocker locker(&m_lock);
    if (m_initError != 0)
        return m_initError;
    ++m_initCount;
    if (!context) {
        ++m_default.refs;
        return 0;
    }
    auto* c = new Context;
    m_contexts.insert(c);
    *context = reinterpret_cast<libusb_context*>(c);
    return 0;
}

// Open handles or a running handleEvents are reported, but the context is still released. The
// default context is only dereferenced, never deleted.
void SimUsbBus::exit(libusb_context* context)
{
    QMutexLocker locker(&m_lock);
    Context* c = contextOf(context);
    if (!c)
        return;
    if (c->inHandleEvents > 0)
        error(QStringLiteral("context released while its events are being handled"));
    for (Handle* h : qAsConst(m_handles)) {
        if (h->context == c)
            error(QStringLiteral("context released with a device handle open"));
    }
    if (c->isDefault) {
        --c->refs;
        return;
    }
    m_contexts.remove(c);
    delete c;
}

int SimUsbBus::setLogLevel(libusb_context* context, int level)
{
    QMutexLocker locker(&m_lock);
    if (!contextOf(context))
        return LIBUSB_ERROR_INVALID_PARAM;
    m_logLevel = level;
    return 0;
}

// Each list gets a new Entry per device, so device pointers from two lists differ and each one
// dies with its own list. The array ends with a null pointer and the return value is the device
// count.
ssize_t SimUsbBus::getDeviceList(libusb_context* context, libusb_device*** list)
{
    QMutexLocker locker(&m_lock);
    Context* c = contextOf(context);
    if (!c)
        return LIBUSB_ERROR_INVALID_PARAM;
    if (m_nextListError != 0) {
        const int e = m_nextListError;
        m_nextListError = 0;
        return e;
    }
    auto** array = new libusb_device*[size_t(m_devices.size()) + 1];
    for (qsizetype i = 0; i < m_devices.size(); ++i) {
        auto* e = new Entry { c, m_devices.at(i) };
        m_entries.insert(e);
        array[i] = reinterpret_cast<libusb_device*>(e);
    }
    array[m_devices.size()] = nullptr;
    m_lists.insert(array);
    *list = array;
    return ssize_t(m_devices.size());
}

// Walks the array up to its null end. A zero unrefDevices is reported, but the entries are still
// freed.
void SimUsbBus::freeDeviceList(libusb_device** list, int unrefDevices)
{
    QMutexLocker locker(&m_lock);
    if (!list)
        return;
    if (!m_lists.contains(list)) {
        error(QStringLiteral("freeDeviceList of a list never given out"));
        return;
    }
    if (!unrefDevices)
        error(QStringLiteral("device list freed without unreferencing its devices"));
    for (libusb_device** d = list; *d; ++d) {
        auto* e = reinterpret_cast<Entry*>(*d);
        m_entries.remove(e);
        delete e;
    }
    m_lists.remove(list);
    delete[] list;
}

// Reads the setup even when the device is unplugged; only open and later calls check that.
int SimUsbBus::getDeviceDescriptor(libusb_device* device, libusb_device_descriptor* descriptor)
{
    QMutexLocker locker(&m_lock);
    Entry* e = entryOf(device);
    if (!e)
        return LIBUSB_ERROR_INVALID_PARAM;
    const SimUsbDeviceSetup& s = e->device->m_setup;
    if (s.descriptorError != 0)
        return s.descriptorError;
    std::memset(descriptor, 0, sizeof(*descriptor));
    descriptor->bLength = LIBUSB_DT_DEVICE_SIZE;
    descriptor->bDescriptorType = LIBUSB_DT_DEVICE;
    descriptor->idVendor = s.vendorId;
    descriptor->idProduct = s.productId;
    descriptor->bcdDevice = s.bcdDevice;
    descriptor->iProduct = s.product.isEmpty() ? 0 : ProductStringIndex;
    descriptor->iSerialNumber = s.serial.isEmpty() ? 0 : SerialStringIndex;
    descriptor->bNumConfigurations = 1;
    return 0;
}

uint8_t SimUsbBus::getBusNumber(libusb_device* device)
{
    QMutexLocker locker(&m_lock);
    Entry* e = entryOf(device);
    return e ? e->device->m_setup.bus : 0;
}

uint8_t SimUsbBus::getPortNumber(libusb_device* device)
{
    QMutexLocker locker(&m_lock);
    Entry* e = entryOf(device);
    return e ? e->device->m_setup.port : 0;
}

// Hub ports come first, then the device's own port: hubPorts {1, 4} and port 2 give {1, 4, 2} and
// return 3; a length of 2 gives OVERFLOW.
int SimUsbBus::getPortNumbers(libusb_device* device, uint8_t* ports, int length)
{
    QMutexLocker locker(&m_lock);
    Entry* e = entryOf(device);
    if (!e)
        return LIBUSB_ERROR_NO_DEVICE;
    const QList<quint8> path = e->device->m_setup.hubPorts + QList<quint8> { e->device->m_setup.port };
    if (length < path.size())
        return LIBUSB_ERROR_OVERFLOW;
    for (int i = 0; i < path.size(); ++i)
        ports[i] = path.at(i);
    return int(path.size());
}

uint8_t SimUsbBus::getDeviceAddress(libusb_device* device)
{
    QMutexLocker locker(&m_lock);
    Entry* e = entryOf(device);
    return e ? e->device->m_setup.address : 0;
}

int SimUsbBus::getDeviceSpeed(libusb_device* device)
{
    QMutexLocker locker(&m_lock);
    Entry* e = entryOf(device);
    return e ? e->device->m_setup.speed : LIBUSB_SPEED_UNKNOWN;
}

// Checked in this order: unknown entry, unplugged device, configured open error. The handle takes
// the context of the list the device came from.
int SimUsbBus::open(libusb_device* device, libusb_device_handle** handle)
{
    QMutexLocker locker(&m_lock);
    Entry* e = entryOf(device);
    if (!e)
        return LIBUSB_ERROR_INVALID_PARAM;
    if (!e->device->m_plugged)
        return LIBUSB_ERROR_NO_DEVICE;
    if (e->device->m_setup.openError != 0)
        return e->device->m_setup.openError;
    auto* h = new Handle { e->context, e->device };
    m_handles.insert(h);
    ++e->device->m_openHandles;
    *handle = reinterpret_cast<libusb_device_handle*>(h);
    return 0;
}

// Transfers still in flight are reported. Each transfer on this handle loses it, so a later
// completion is reported and never queued.
void SimUsbBus::close(libusb_device_handle* handle)
{
    QMutexLocker locker(&m_lock);
    Handle* h = handleOf(handle);
    if (!h)
        return;
    for (const Transfer& t : qAsConst(m_transfers)) {
        if (t.handle == h && t.inFlight)
            error(QStringLiteral("device handle closed with a transfer in flight"));
    }
    for (Transfer& t : m_transfers) {
        if (t.handle == h)
            t.handle = nullptr;
    }
    --h->device->m_openHandles;
    // Wakes a waiting handleEvents, which returns on any wake-up as the library does when a handle
    // is closed.
    h->context->wake.wakeAll();
    m_handles.remove(h);
    delete h;
}

// Copies at most length - 1 bytes plus a terminating zero: product "Stage" with length 4 gives
// "Sta" and returns 3.
int SimUsbBus::getStringDescriptorAscii(libusb_device_handle* handle, uint8_t index, unsigned char* data, int length)
{
    QMutexLocker locker(&m_lock);
    Handle* h = handleOf(handle);
    if (!h)
        return LIBUSB_ERROR_INVALID_PARAM;
    const SimUsbDeviceSetup& s = h->device->m_setup;
    if (!h->device->m_plugged)
        return LIBUSB_ERROR_NO_DEVICE;
    if (s.stringError != 0)
        return s.stringError;
    QByteArray text;
    if (index == ProductStringIndex && !s.product.isEmpty())
        text = s.product.toLatin1();
    else if (index == SerialStringIndex && !s.serial.isEmpty())
        text = s.serial.toLatin1();
    else
        return LIBUSB_ERROR_INVALID_PARAM;
    if (length <= 0)
        return LIBUSB_ERROR_INVALID_PARAM;
    const int n = qMin(int(text.size()), length - 1);
    std::memcpy(data, text.constData(), size_t(n));
    data[n] = 0;
    return n;
}

// Only index 0 exists. Interface numbers count up from interfaceNumber, and only the first
// interface gets endpoints. Each endpoint's address is remembered in m_endpointInfo, so companion
// lookups work only while this descriptor lives.
int SimUsbBus::getConfigDescriptor(libusb_device* device, uint8_t index, libusb_config_descriptor** config)
{
    QMutexLocker locker(&m_lock);
    Entry* e = entryOf(device);
    if (!e)
        return LIBUSB_ERROR_INVALID_PARAM;
    const SimUsbDeviceSetup& s = e->device->m_setup;
    if (s.configError != 0)
        return s.configError;
    if (index != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    auto* c = new libusb_config_descriptor {};
    c->bLength = LIBUSB_DT_CONFIG_SIZE;
    c->bDescriptorType = LIBUSB_DT_CONFIG;
    c->bConfigurationValue = s.configurationValue;
    c->bNumInterfaces = quint8(s.interfaceCount);
    // The arrays are given at least one element even when the count is zero.
    auto* interfaces = new libusb_interface[size_t(qMax(1, s.interfaceCount))] {};
    for (int i = 0; i < s.interfaceCount; ++i) {
        auto* setting = new libusb_interface_descriptor {};
        setting->bInterfaceNumber = quint8(s.interfaceNumber + i);
        const QList<SimUsbEndpoint> endpoints = i == 0 ? s.endpoints : QList<SimUsbEndpoint>();
        setting->bNumEndpoints = quint8(endpoints.size());
        auto* eps = new libusb_endpoint_descriptor[size_t(qMax<qsizetype>(1, endpoints.size()))] {};
        for (qsizetype j = 0; j < endpoints.size(); ++j) {
            eps[j].bLength = LIBUSB_DT_ENDPOINT_SIZE;
            eps[j].bDescriptorType = LIBUSB_DT_ENDPOINT;
            eps[j].bEndpointAddress = endpoints[j].address;
            eps[j].bmAttributes = endpoints[j].attributes;
            eps[j].wMaxPacketSize = endpoints[j].maxPacketSize;
            eps[j].bInterval = endpoints[j].interval;
            m_endpointInfo.insert(&eps[j], endpoints[j]);
        }
        setting->endpoint = eps;
        interfaces[i].altsetting = setting;
        interfaces[i].num_altsetting = 1;
    }
    c->interface = interfaces;
    m_configs.insert(c);
    *config = c;
    return 0;
}

// Drops the endpoint entries first, so a companion request for a freed descriptor is reported.
void SimUsbBus::freeConfigDescriptor(libusb_config_descriptor* config)
{
    QMutexLocker locker(&m_lock);
    if (!config)
        return;
    if (!m_configs.remove(config)) {
        error(QStringLiteral("config descriptor freed twice or never given out"));
        return;
    }
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface_descriptor* setting = config->interface[i].altsetting;
        for (int j = 0; j < setting->bNumEndpoints; ++j)
            m_endpointInfo.remove(&setting->endpoint[j]);
        delete[] setting->endpoint;
        delete setting;
    }
    delete[] config->interface;
    delete config;
}

// NOT_FOUND for an endpoint without companion data; otherwise bMaxBurst comes from the endpoint
// and wBytesPerInterval from its maxPacketSize.
int SimUsbBus::getSsEndpointCompanionDescriptor(libusb_context* context, const libusb_endpoint_descriptor* endpoint,
                                                libusb_ss_endpoint_companion_descriptor** companion)
{
    QMutexLocker locker(&m_lock);
    if (!contextOf(context))
        return LIBUSB_ERROR_INVALID_PARAM;
    const auto it = m_endpointInfo.constFind(endpoint);
    if (it == m_endpointInfo.constEnd()) {
        error(QStringLiteral("companion asked for an endpoint of a freed config descriptor"));
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    if (!it->hasCompanion)
        return LIBUSB_ERROR_NOT_FOUND;
    auto* c = new libusb_ss_endpoint_companion_descriptor {};
    c->bLength = LIBUSB_DT_SS_ENDPOINT_COMPANION_SIZE;
    c->bDescriptorType = LIBUSB_DT_SS_ENDPOINT_COMPANION;
    c->bMaxBurst = it->maxBurst;
    c->wBytesPerInterval = it->maxPacketSize;
    m_companions.insert(c);
    *companion = c;
    return 0;
}

void SimUsbBus::freeSsEndpointCompanionDescriptor(libusb_ss_endpoint_companion_descriptor* companion)
{
    QMutexLocker locker(&m_lock);
    if (!companion)
        return;
    if (!m_companions.remove(companion)) {
        error(QStringLiteral("companion descriptor freed twice or never given out"));
        return;
    }
    delete companion;
}

// One flag per device: the interface number does not matter.
int SimUsbBus::kernelDriverActive(libusb_device_handle* handle, int interfaceNumber)
{
    Q_UNUSED(interfaceNumber)
    QMutexLocker locker(&m_lock);
    Handle* h = handleOf(handle);
    if (!h)
        return LIBUSB_ERROR_INVALID_PARAM;
    return h->device->m_kernelDriverActive ? 1 : 0;
}

// Always succeeds and records the call, so tests can check whether a detach happened.
int SimUsbBus::detachKernelDriver(libusb_device_handle* handle, int interfaceNumber)
{
    QMutexLocker locker(&m_lock);
    Handle* h = handleOf(handle);
    if (!h)
        return LIBUSB_ERROR_INVALID_PARAM;
    h->device->m_calls << QStringLiteral("detachKernelDriver %1").arg(interfaceNumber);
    h->device->m_kernelDriverActive = false;
    return 0;
}

int SimUsbBus::getConfiguration(libusb_device_handle* handle, int* configuration)
{
    QMutexLocker locker(&m_lock);
    Handle* h = handleOf(handle);
    if (!h)
        return LIBUSB_ERROR_INVALID_PARAM;
    *configuration = h->device->m_currentConfiguration;
    return 0;
}

// The call is recorded before the error check, so a failed attempt also shows in calls().
int SimUsbBus::setConfiguration(libusb_device_handle* handle, int configuration)
{
    QMutexLocker locker(&m_lock);
    Handle* h = handleOf(handle);
    if (!h)
        return LIBUSB_ERROR_INVALID_PARAM;
    h->device->m_calls << QStringLiteral("setConfiguration %1").arg(configuration);
    if (h->device->m_setup.setConfigurationError != 0)
        return h->device->m_setup.setConfigurationError;
    h->device->m_currentConfiguration = configuration;
    return 0;
}

// BUSY while the kernel driver is active. The claimed flag belongs to the handle, not to an
// interface.
int SimUsbBus::claimInterface(libusb_device_handle* handle, int interfaceNumber)
{
    QMutexLocker locker(&m_lock);
    Handle* h = handleOf(handle);
    if (!h)
        return LIBUSB_ERROR_INVALID_PARAM;
    h->device->m_calls << QStringLiteral("claimInterface %1").arg(interfaceNumber);
    if (h->device->m_kernelDriverActive)
        return LIBUSB_ERROR_BUSY;
    if (h->device->m_setup.claimError != 0)
        return h->device->m_setup.claimError;
    h->claimed = true;
    return 0;
}

// NO_DEVICE once unplugged, and NOT_FOUND when the handle holds no claim.
int SimUsbBus::releaseInterface(libusb_device_handle* handle, int interfaceNumber)
{
    QMutexLocker locker(&m_lock);
    Handle* h = handleOf(handle);
    if (!h)
        return LIBUSB_ERROR_INVALID_PARAM;
    h->device->m_calls << QStringLiteral("releaseInterface %1").arg(interfaceNumber);
    if (!h->device->m_plugged)
        return LIBUSB_ERROR_NO_DEVICE;
    if (!h->claimed)
        return LIBUSB_ERROR_NOT_FOUND;
    h->claimed = false;
    return 0;
}

// Each call lowers the remaining count by one, never below zero; it succeeds even on an endpoint
// that is not halted.
int SimUsbBus::clearHalt(libusb_device_handle* handle, unsigned char endpoint)
{
    QMutexLocker locker(&m_lock);
    Handle* h = handleOf(handle);
    if (!h)
        return LIBUSB_ERROR_INVALID_PARAM;
    SimUsbDevice& device = *h->device;
    device.m_calls << QStringLiteral("clearHalt 0x%1").arg(endpoint, 2, 16, QLatin1Char('0'));
    if (!device.m_plugged)
        return LIBUSB_ERROR_NO_DEVICE;
    if (!h->claimed)
        error(QStringLiteral("halt cleared before the interface was claimed"));
    int& clears = device.m_halts[endpoint];
    if (clears > 0)
        --clears;
    return 0;
}

// Synchronous. The request is recorded under the lock and the handler is called after releasing
// it.
int SimUsbBus::controlTransfer(libusb_device_handle* handle, uint8_t requestType, uint8_t request, uint16_t value,
                               uint16_t index, unsigned char* data, uint16_t length, unsigned int timeoutMs)
{
    SimUsbDevice::ControlHandler handler;
    SimControlRequest r { requestType, request, value, index, length, timeoutMs, {} };
    const bool in = requestType & LIBUSB_ENDPOINT_IN;
    {
        QMutexLocker locker(&m_lock);
        Handle* h = handleOf(handle);
        if (!h)
            return LIBUSB_ERROR_INVALID_PARAM;
        if (!h->device->m_plugged)
            return LIBUSB_ERROR_NO_DEVICE;
        if (!in && length > 0)
            r.data = QByteArray(reinterpret_cast<const char*>(data), length);
        h->device->m_controlRequests.append(r);
        handler = h->device->m_controlHandler;
    }
    QByteArray reply = r.data;
    // With no handler an OUT transfer reports every byte sent, and an IN transfer reports 0 bytes.
    int result = in ? 0 : length;
    if (handler)
        result = handler(r, reply);
    // An IN result is clipped to the bytes copied: a handler returning 8 with a 3-byte reply and
    // length 64 gives 3. Negative results pass through unchanged.
    if (in && result >= 0) {
        const int n = qMin(int(reply.size()), int(length));
        if (n > 0)
            std::memcpy(data, reply.constData(), size_t(n));
        result = qMin(result, n);
    }
    return result;
}

libusb_transfer* SimUsbBus::allocTransfer(int isoPackets)
{
    QMutexLocker locker(&m_lock);
    if (isoPackets != 0)
        error(QStringLiteral("isochronous packets asked for"));
    // Zeroed with calloc because the destructor and freeTransfer release it with std::free.
    auto* t = static_cast<libusb_transfer*>(std::calloc(1, sizeof(libusb_transfer)));
    m_transfers.insert(t, Transfer {});
    return t;
}

// Caller holds m_lock. completionQueued makes cancelTransfer treat the transfer as finished.
// Without a handle the status is set but nothing is queued, so the callback never runs.
void SimUsbBus::complete(libusb_transfer* transfer, int status, int actualLength)
{
    Transfer& t = m_transfers[transfer];
    t.completionQueued = true;
    transfer->status = libusb_transfer_status(status);
    transfer->actual_length = actualLength;
    Context* c = t.handle ? t.handle->context : nullptr;
    if (!c) {
        error(QStringLiteral("transfer completed without a device handle"));
        return;
    }
    c->completions.append(transfer);
    c->wake.wakeAll();
}

void SimUsbBus::completeIn(libusb_transfer* transfer, const QByteArray& data, int status)
{
    // Data longer than the buffer with a COMPLETED status becomes OVERFLOW with actual_length
    // equal to the buffer size and nothing copied; a 64-byte buffer and 70 bytes of data give
    // overflow and 64.
    if (status == LIBUSB_TRANSFER_COMPLETED && data.size() > transfer->length) {
        complete(transfer, LIBUSB_TRANSFER_OVERFLOW, transfer->length);
        return;
    }
    const int n = qMin(int(data.size()), transfer->length);
    if (n > 0)
        std::memcpy(transfer->buffer, data.constData(), size_t(n));
    complete(transfer, status, n);
}

// BUSY when already in flight. A halted endpoint stalls at once. An IN transfer takes the oldest
// queued data or waits armed. An OUT transfer uses up one queued failure, or else records its
// bytes as a packet and reports the full length.
int SimUsbBus::submitTransfer(libusb_transfer* transfer)
{
    QMutexLocker locker(&m_lock);
    auto it = m_transfers.find(transfer);
    if (it == m_transfers.end()) {
        error(QStringLiteral("submit of a freed or unknown transfer"));
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    if (it->inFlight)
        return LIBUSB_ERROR_BUSY;
    Handle* h = handleOf(transfer->dev_handle);
    if (!h)
        return LIBUSB_ERROR_NO_DEVICE;
    if (!h->device->m_plugged)
        return LIBUSB_ERROR_NO_DEVICE;
    if (!h->claimed)
        error(QStringLiteral("transfer submitted before the interface was claimed"));
    if (!transfer->buffer && transfer->length > 0) {
        error(QStringLiteral("transfer submitted without a buffer"));
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    it->inFlight = true;
    it->completionQueued = false;
    it->handle = h;
    SimUsbDevice& device = *h->device;
    const quint8 endpoint = transfer->endpoint;
    if (device.m_halts.value(endpoint) != 0) {
        complete(transfer, LIBUSB_TRANSFER_STALL, 0);
        return 0;
    }
    if (endpoint & LIBUSB_ENDPOINT_IN) {
        auto& queue = device.m_inQueue[endpoint];
        if (!queue.isEmpty()) {
            const auto next = queue.takeFirst();
            completeIn(transfer, next.first, next.second);
        } else {
            device.m_armedIn[endpoint].append(transfer);
        }
        return 0;
    }
    int status = LIBUSB_TRANSFER_COMPLETED;
    auto& failures = device.m_outFailures[endpoint];
    if (!failures.isEmpty())
        status = failures.takeFirst();
    it->outData.clear();
    if (status == LIBUSB_TRANSFER_COMPLETED) {
        it->outData = QByteArray(reinterpret_cast<const char*>(transfer->buffer), transfer->length);
        device.m_outPackets.append(SimOutPacket { endpoint, it->outData });
    }
    complete(transfer, status, status == LIBUSB_TRANSFER_COMPLETED ? transfer->length : 0);
    return 0;
}

// NOT_FOUND once a completion is queued, even if its callback has not run. Otherwise the transfer
// leaves the armed list and completes as CANCELLED.
int SimUsbBus::cancelTransfer(libusb_transfer* transfer)
{
    QMutexLocker locker(&m_lock);
    auto it = m_transfers.find(transfer);
    if (it == m_transfers.end()) {
        error(QStringLiteral("cancel of a freed or unknown transfer"));
        return LIBUSB_ERROR_INVALID_PARAM;
    }
    // Already finished, even if its callback has not run yet.
    if (!it->inFlight || it->completionQueued)
        return LIBUSB_ERROR_NOT_FOUND;
    if (it->handle)
        it->handle->device->m_armedIn[transfer->endpoint].removeAll(transfer);
    complete(transfer, LIBUSB_TRANSFER_CANCELLED, 0);
    return 0;
}

// Freeing while in flight is reported, but the memory is still released.
void SimUsbBus::freeTransfer(libusb_transfer* transfer)
{
    QMutexLocker locker(&m_lock);
    if (!transfer)
        return;
    auto it = m_transfers.find(transfer);
    if (it == m_transfers.end()) {
        error(QStringLiteral("free of a freed or unknown transfer"));
        return;
    }
    if (it->inFlight)
        error(QStringLiteral("transfer freed while in flight"));
    m_transfers.erase(it);
    std::free(transfer);
}

// Waits once, only when nothing is due and no interrupt is pending, then takes the whole batch.
// Callbacks and the out handler run without the lock. inHandleEvents lets exit report a context
// released during handling.
int SimUsbBus::handleEvents(libusb_context* context)
{
    QList<libusb_transfer*> due;
    Context* c = nullptr;
    {
        QMutexLocker locker(&m_lock);
        c = contextOf(context);
        if (!c)
            return LIBUSB_ERROR_INVALID_PARAM;
        ++c->inHandleEvents;
        QDeadlineTimer deadline(EventWaitLimitMs);
        // Any wake-up returns, as libusb does when a handle is closed.
        if (c->completions.isEmpty() && !c->interrupted)
            c->wake.wait(&m_lock, deadline);
        c->interrupted = false;
        due.swap(c->completions);
    }
    for (libusb_transfer* transfer : qAsConst(due)) {
        SimUsbDevice::OutHandler outHandler;
        QByteArray outData;
        QSharedPointer<SimUsbDevice> failedOut;
        quint8 endpoint = transfer->endpoint;
        {
            QMutexLocker locker(&m_lock);
            // Looked up again because an earlier callback in this batch may have freed this
            // transfer.
            auto it = m_transfers.find(transfer);
            if (it == m_transfers.end()) {
                error(QStringLiteral("completion of a freed transfer"));
                continue;
            }
            it->inFlight = false;
            it->completionQueued = false;
            // The out handler sees only successful OUT transfers, with the bytes copied at submit.
            if (!(endpoint & LIBUSB_ENDPOINT_IN) && transfer->status == LIBUSB_TRANSFER_COMPLETED && it->handle) {
                outHandler = it->handle->device->m_outHandler;
                outData = it->outData;
            }
            if (!(endpoint & LIBUSB_ENDPOINT_IN) && transfer->status != LIBUSB_TRANSFER_COMPLETED && it->handle)
                failedOut = it->handle->device;
        }
        if (outHandler)
            outHandler(endpoint, outData);
        // The callback may free the transfer.
        transfer->callback(transfer);
        // Incremented only after the callback returns, so a test waiting on failedOutsHandled
        // knows the failure was handled.
        if (failedOut) {
            QMutexLocker locker(&m_lock);
            ++failedOut->m_failedOutsHandled;
        }
        m_completions.stepped();
    }
    QMutexLocker locker(&m_lock);
    --c->inHandleEvents;
    return 0;
}

// Sets a flag so that the running handleEvents, or the next one, returns without waiting.
void SimUsbBus::interruptEventHandler(libusb_context* context)
{
    QMutexLocker locker(&m_lock);
    Context* c = contextOf(context);
    if (!c)
        return;
    c->interrupted = true;
    c->wake.wakeAll();
}
