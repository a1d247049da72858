/*
 * Builds raw file headers: a zeroed record carrying the magic, then the line parameters, the texts
 * converted to GBK, and the calibration block copied in as bytes.
 */
#include "recording/raw_file_header.h"

#include <cstring>

#include "platform/gbk_text.h"

namespace sundrel::recording {

void setEncoderCalibration(RawFileHeader& header, const EncoderCalibration& block) {
    // One copy fills dEncoder and all sixteen calibration doubles; the static_asserts keep both
    // layouts at the same 136 bytes.
    std::memcpy(&header.dEncoder, &block, sizeof block);
}

RawFileHeader makeRawFileHeader() {
    RawFileHeader header{};
    header.magic = kRawFileMagic;
    return header;
}

void setHeaderText(char (&field)[kTextFieldSize], std::string_view gbk) {
    platform::copyToGbkField(field, kTextFieldSize, gbk);
}

RawFileHeader makeRunHeader(const RunDescription& run) {
    RawFileHeader header = makeRawFileHeader();
    header.line = run.line;
    setHeaderText(header.fileName, platform::utf8ToGbk(run.fileName));
    setHeaderText(header.folder, platform::utf8ToGbk(run.folder));
    // The start time is not converted, because its digits read the same in UTF-8 and GBK.
    setHeaderText(header.startTime, run.startTime);
    setHeaderText(header.lineName, platform::utf8ToGbk(run.lineName));
    setHeaderText(header.department, platform::utf8ToGbk(run.department));
    setHeaderText(header.staffName, platform::utf8ToGbk(run.staffName));
    header.forward = run.forward ? 1 : 0;
    header.position = run.positionM;
    return header;
}

}  // namespace sundrel::recording
