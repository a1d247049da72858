/*
 * Opens, configures, feeds and closes the two serial ports of a calibration. Each Link pairs a
 * port with its side (1 for the first, 2 for the second) and the port number it reports. connect()
 * opens the left link and tries the right one only when the left succeeded. The configure callback
 * installs a reader that hands every chunk of bytes to the stored delivery, together with the
 * link's side and a pointer to its port number. requestReading() writes the calibration request to
 * each open port, and disconnect() closes the ports on a helper thread while the caller keeps
 * serving deliveries.
 */
#include "calibration/calibration_links.h"

#include <atomic>
#include <thread>

#include "acquisition/serial_link.h"

namespace sundrel::calibration {

using recording::StatusCode;

// Each Link is held by unique_ptr, so the self pointer captured in open() keeps pointing at the
// same Link.
struct CalibrationLinks::Link {
    platform::SerialPort port;
    // Defaults to 1; the constructor sets the second link to 2, and isOpen() maps side 2 to that
    // link.
    int side = 1;
    // Set from the target's nPort on every open, even one that fails; deliveries get its address,
    // not its value.
    int portNumber = 0;
};

// An empty Configure falls back to acquisition::configureForCalibration.
CalibrationLinks::CalibrationLinks(Configure configure)
    : configure_(configure ? std::move(configure)
                           : Configure(acquisition::configureForCalibration)),
      links_{std::make_unique<Link>(), std::make_unique<Link>()} {
    links_[1]->side = 2;
}

CalibrationLinks::~CalibrationLinks() = default;

StatusCode CalibrationLinks::open(Link& link, const LinkTarget& target) {
    link.portNumber = target.line.nPort;
    // An empty device path fails as PortNotOpened before any open is tried.
    if (target.device.empty() || link.port.open(target.device) != 0) {
        return StatusCode::PortNotOpened;
    }
    // The reader runs on the port's thread and reaches deliver_ through this, so deliver_ is only
    // replaced in connect() while no link is connected.
    Link* self = &link;
    const StatusCode configured = configure_(link.port, target.line, [this, self] {
        acquisition::readCalibrationBytes(self->port,
                                          [&](const std::uint8_t* bytes, std::size_t count) {
                                              deliver_(self->side, &self->portNumber, bytes, count);
                                          });
    });
    if (configured != StatusCode::Success) {
        // An open port left behind would refuse every later 连接 and run.
        acquisition::closePort(link.port);
        return configured;
    }
    return StatusCode::Success;
}

CalibrationLinks::Outcome CalibrationLinks::connect(const LinkTarget& left, const LinkTarget& right,
                                                    Delivery deliver) {
    Outcome outcome;
    // A second connect while connected returns a default Outcome and leaves the ports and deliver_
    // untouched.
    if (connected_) {
        return outcome;
    }
    deliver_ = std::move(deliver);
    outcome.left = open(*links_[0], left);
    // When the left fails, the right is not opened and connected_ stays false.
    if (outcome.left != StatusCode::Success) {
        return outcome;
    }
    outcome.right = open(*links_[1], right);
    // connected_ is set whatever the right's status, so calibration can go on with the left box
    // alone.
    connected_ = true;
    return outcome;
}

void CalibrationLinks::requestReading() {
    for (auto& link : links_) {
        // Only open ports get the request, so a right port that failed still lets the left one
        // answer.
        if (link->port.isOpen()) {
            link->port.write(acquisition::kCalibrationRequest.data(),
                             acquisition::kCalibrationRequest.size());
        }
    }
}

void CalibrationLinks::disconnect(const WaitDelivering& waitDelivering) {
    // A close waits for a delivery under way, which may wait for this
    // thread: close on a helper thread while this one keeps delivering.
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        for (auto& link : links_) {
            if (link->port.isOpen()) {
                acquisition::closePort(link->port);
            }
        }
        closed.store(true);
    });
    // closed is set only after both ports are closed, so the wait ends no earlier than that; the
    // join then only waits for the thread to finish.
    waitDelivering([&] { return closed.load(); });
    closer.join();
    connected_ = false;
}

bool CalibrationLinks::isOpen(int side) const {
    // Any side other than 2 selects the left link.
    return links_[side == 2 ? 1 : 0]->port.isOpen();
}

}  // namespace sundrel::calibration
