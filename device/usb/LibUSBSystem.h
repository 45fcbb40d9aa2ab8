/*
 * Gives each LibUSBApi entry point a libusb-1.0 call of the same shape. Code that holds a
 * LibUSBApi, such as USBGrabber, reaches libusb only through these overrides, so another LibUSBApi
 * can take this one's place.
 */
#pragma once

#include "device/usb/LibUSBApi.h"

// LibUSBApi over the real libusb-1.0.
class LibUSBSystem : public LibUSBApi
{
public:
    // USBGrabber passes a null context and reads any non-zero result as an error code that leaves
    // no USB device to be found; it calls exit only after init returned zero.
    int init(libusb_context** context) override;
    void exit(libusb_context* context) override;
    int setLogLevel(libusb_context* context, int level) override;

    // A negative result is an error code with no list to free; otherwise it is the number of
    // entries written to *list.
    ssize_t getDeviceList(libusb_context* context, libusb_device*** list) override;
    // USBGrabber passes 1 here, releasing the devices along with the list, so no libusb_device
    // pointer from that list may be used afterwards.
    void freeDeviceList(libusb_device** list, int unrefDevices) override;
    int getDeviceDescriptor(libusb_device* device, libusb_device_descriptor* descriptor) override;
    uint8_t getBusNumber(libusb_device* device) override;
    uint8_t getPortNumber(libusb_device* device) override;
    // A result of zero or below means no path; callers also clamp a larger result to the buffer
    // length they gave.
    int getPortNumbers(libusb_device* device, uint8_t* ports, int length) override;
    uint8_t getDeviceAddress(libusb_device* device) override;
    int getDeviceSpeed(libusb_device* device) override;

    int open(libusb_device* device, libusb_device_handle** handle) override;
    void close(libusb_device_handle* handle) override;
    // Returns the count of bytes written, or zero or below on failure; readString also cuts the
    // text at the first zero byte.
    int getStringDescriptorAscii(libusb_device_handle* handle, uint8_t index, unsigned char* data, int length) override;

    int getConfigDescriptor(libusb_device* device, uint8_t index, libusb_config_descriptor** config) override;
    void freeConfigDescriptor(libusb_config_descriptor* config) override;
    int getSsEndpointCompanionDescriptor(libusb_context* context, const libusb_endpoint_descriptor* endpoint,
                                         libusb_ss_endpoint_companion_descriptor** companion) override;
    void freeSsEndpointCompanionDescriptor(libusb_ss_endpoint_companion_descriptor* companion) override;

    int kernelDriverActive(libusb_device_handle* handle, int interfaceNumber) override;
    int detachKernelDriver(libusb_device_handle* handle, int interfaceNumber) override;
    int getConfiguration(libusb_device_handle* handle, int* configuration) override;
    int setConfiguration(libusb_device_handle* handle, int configuration) override;
    int claimInterface(libusb_device_handle* handle, int interfaceNumber) override;
    int releaseInterface(libusb_device_handle* handle, int interfaceNumber) override;
    int clearHalt(libusb_device_handle* handle, unsigned char endpoint) override;

    int controlTransfer(libusb_device_handle* handle, uint8_t requestType, uint8_t request, uint16_t value,
                        uint16_t index, unsigned char* data, uint16_t length, unsigned int timeoutMs) override;

    libusb_transfer* allocTransfer(int isoPackets) override;
    int submitTransfer(libusb_transfer* transfer) override;
    int cancelTransfer(libusb_transfer* transfer) override;
    void freeTransfer(libusb_transfer* transfer) override;

    int handleEvents(libusb_context* context) override;
    void interruptEventHandler(libusb_context* context) override;
};
