/*
 * Looks up the default cameras and microphone by device type, media type and position, with a new
 * query on each call. Position tells the two cameras apart; the microphone is looked up with none
 * specified.
 */
#include "JQUI/Media/AVCaptureDevice+JQDevices.h"

std::shared_ptr<AVCaptureDevice> jq_backCameraDevice() {
    return AVCaptureDevice::defaultDeviceWithDeviceTypeMediaTypePosition(
        AVCaptureDeviceTypeBuiltInWideAngleCamera, AVMediaTypeVideo, AVCaptureDevicePosition::Back);
}

std::shared_ptr<AVCaptureDevice> jq_frontCameraDevice() {
    return AVCaptureDevice::defaultDeviceWithDeviceTypeMediaTypePosition(
        AVCaptureDeviceTypeBuiltInWideAngleCamera, AVMediaTypeVideo, AVCaptureDevicePosition::Front);
}

std::shared_ptr<AVCaptureDevice> jq_microphoneDevice() {
    return AVCaptureDevice::defaultDeviceWithDeviceTypeMediaTypePosition(
        AVCaptureDeviceTypeBuiltInMicrophone, AVMediaTypeAudio, AVCaptureDevicePosition::Unspecified);
}
