#include "acquisition/run_headers.h"

#include "platform/gbk_text.h"
#include "recording/raw_file_naming.h"

namespace sundrel::acquisition {

RunHeaders makeRunHeaders(const RunSetup& setup, std::string_view startTime) {
    const recording::RawFileNames names =
        recording::makeRawFileNames(startTime, setup.leftName, setup.rightName);
    const std::string folder = recording::storageFolder(setup.folder);
    RunHeaders headers{recording::makeRawFileHeader(), recording::makeRawFileHeader()};
    const auto fill = [&](recording::RawFileHeader& header, int side, int port,
                          const std::string& name) {
        header.line = {port,
                       setup.baud,
                       setup.parity,
                       setup.dataBits,
                       setup.stopBits,
                       setup.collectionCommand,
                       setup.dataBytesTrigger,
                       side};
        recording::setHeaderText(header.fileName, platform::utf8ToGbk(name));
        recording::setHeaderText(header.folder, platform::utf8ToGbk(folder));
        recording::setHeaderText(header.startTime, startTime);
        recording::setHeaderText(header.lineName, platform::utf8ToGbk(setup.lineName));
        recording::setHeaderText(header.department, platform::utf8ToGbk(setup.department));
        recording::setHeaderText(header.staffName, platform::utf8ToGbk(setup.staffName));
        header.forward = setup.forward ? 1 : 0;
        header.position = setup.positionM;
    };
    fill(headers.left, 1, setup.leftPort, names.left);
    fill(headers.right, 2, setup.rightPort, names.right);
    return headers;
}

}  // namespace sundrel::acquisition
