#include "acquisition/run_headers.h"

#include "recording/raw_file_naming.h"

namespace sundrel::acquisition {

// Builds both rails' file headers from one setup via makeRunHeader. The two share line settings,
// folder, start time, staff and start position. They differ only in side number (1 left, 2 right),
// port, and the file name made from the start time and that side's name.
RunHeaders makeRunHeaders(const RunSetup& setup, std::string_view startTime) {
    const recording::RawFileNames names =
        recording::makeRawFileNames(startTime, setup.leftName, setup.rightName);
    const std::string folder = recording::storageFolder(setup.folder);
    const auto describe = [&](int side, int port, const std::string& name) {
        recording::RunDescription run;
        run.line = {port,
                    setup.baud,
                    setup.parity,
                    setup.dataBits,
                    setup.stopBits,
                    setup.collectionCommand,
                    setup.dataBytesTrigger,
                    side};
        run.fileName = name;
        run.folder = folder;
        run.startTime = std::string(startTime);
        run.lineName = setup.lineName;
        run.department = setup.department;
        run.staffName = setup.staffName;
        run.forward = setup.forward;
        run.positionM = setup.positionM;
        return recording::makeRunHeader(run);
    };
    RunHeaders headers{describe(1, setup.leftPort, names.left),
                       describe(2, setup.rightPort, names.right)};
    return headers;
}

}  // namespace sundrel::acquisition
