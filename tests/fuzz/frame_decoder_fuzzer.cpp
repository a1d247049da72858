// A sensor box's byte stream through the one frame scanning rule. The first
// byte picks the side and seeds the chunk lengths; the rest is the stream.
// Bytes arrive from a serial port in whatever pieces the driver hands over,
// so the frames must not depend on them: the stream decoded whole, decoded in
// pieces and scanned by the rule written out plainly give the same frames and
// leave the same bytes waiting.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_files.h"
#include "recording/frame_decoder.h"

namespace {

using sundrel::fuzz::check;
using sundrel::recording::FrameDecoder;
using sundrel::recording::kFrameSize;
using sundrel::recording::RailSide;
using sundrel::recording::SensorWords;

struct Decoded {
    std::vector<SensorWords> frames;
    std::vector<std::uint8_t> waiting;
};

Decoded finish(FrameDecoder& decoder, std::vector<SensorWords> frames) {
    const auto* waiting = decoder.queue().data();
    return {std::move(frames), {waiting, waiting + decoder.pending()}};
}

// The rule as its comment states it, over the whole stream at once.
Decoded scanPlainly(RailSide side, const std::uint8_t* bytes, std::size_t size) {
    const std::uint8_t sync = sundrel::recording::syncByteFor(side);
    Decoded result;
    std::size_t at = 0;
    while (size - at >= kFrameSize) {
        if (bytes[at] == sync && bytes[at + 1] == sync) {
            result.frames.push_back(sundrel::recording::readSensorWords(bytes + at));
            at += kFrameSize;
        } else {
            ++at;
        }
    }
    result.waiting.assign(bytes + at, bytes + size);
    return result;
}

bool operator==(const Decoded& a, const Decoded& b) {
    return a.frames == b.frames && a.waiting == b.waiting;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::uint8_t control = data[0];
    const auto side = static_cast<RailSide>(control % 3);  // None decodes as the right side
    const std::uint8_t* stream = data + 1;
    const std::size_t length = size - 1;

    FrameDecoder whole(side);
    std::vector<SensorWords> frames;
    whole.append(stream, length);
    const std::size_t count = whole.decode([&](const SensorWords& w) { frames.push_back(w); });
    check(count == frames.size(), "decode counts the frames it hands over");
    const Decoded once = finish(whole, std::move(frames));
    check(once.waiting.size() < kFrameSize, "fewer than 12 bytes wait");

    // Pieces of 0 .. 40 bytes from a small generator seeded by the control
    // byte, decoding after each.
    FrameDecoder pieces(side);
    frames.clear();
    std::uint32_t state = control * 2654435761u + 1;
    std::size_t at = 0;
    while (at < length) {
        state = state * 1103515245u + 12345u;
        const std::size_t piece = std::min<std::size_t>((state >> 16) % 41, length - at);
        pieces.append(stream + at, piece);
        at += piece;
        pieces.decode([&](const SensorWords& w) { frames.push_back(w); });
    }
    check(finish(pieces, std::move(frames)) == once, "pieces decode as the whole stream");
    check(scanPlainly(side, stream, length) == once, "the decoder follows the rule");

    whole.clear();
    check(whole.pending() == 0 && whole.decode([](const SensorWords&) {}) == 0,
          "a cleared decoder holds nothing");
    return 0;
}
