#include "recording/raw_file_header.h"

#include <cstring>

#include "platform/gbk_text.h"

namespace sundrel::recording {

void setEncoderCalibration(RawFileHeader& header, const EncoderCalibration& block) {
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

}  // namespace sundrel::recording
