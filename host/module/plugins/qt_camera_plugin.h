#pragma once

#include "core/platform/plugins.h"

namespace tavrin {

// The camera plug-in of the desktop host, on QtMultimedia: cameras from QMediaDevices, a
// QVideoWidget live preview and QImageCapture still pictures written to temporary files.
class QtCameraPlugin : public CameraPlugin {
public:
    QList<CameraDescription> availableCameras() override;
    void open(const CameraDescription& camera, Resolution resolution,
              std::function<void(std::unique_ptr<CameraSession>, QString error)> done) override;
};

} // namespace tavrin
