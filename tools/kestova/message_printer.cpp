/*
 * Turns the engine's panel messages for one file into text or JSON on out_. In JSON mode each
 * message is written as it arrives; otherwise collect keeps the file info, rail, inversion, ratios
 * and sections, and endFile prints them as a summary. With acceptance settings, keepSignals also
 * keeps the profile, its distance axis, the four bands, the inversion and the section ranges, and
 * printAssessment judges the rail from them when the file ends. beginFile clears all of that
 * state, so each file goes beginFile, any number of onMessage, then endFile.
 */
#include "message_printer.h"

#include <cstring>
#include <string_view>

#include "platform/gbk_text.h"
#include "platform/json_writer.h"
#include "recording/km_post.h"

namespace kestova::cli {
namespace {

using sundrel::platform::JsonWriter;

// Reads a fixed-size GBK text field of `size` bytes and converts it to UTF-8.
std::string utf8(const char* field, std::size_t size) {
    return sundrel::platform::gbkToUtf8(sundrel::platform::readGbkField(field, size));
}

// Takes the array's whole length N as the field size, so a record's char array field can be passed
// directly.
template <std::size_t N>
std::string utf8(const char (&field)[N]) {
    return utf8(field, N);
}

// Any value the switch does not list prints as "unknown" rather than failing.
const char* inversionName(std::int32_t inversion) {
    switch (inversion) {
        case KESTOVA_INVERSION_THREE_SENSOR:
            return "three-sensor";
        case KESTOVA_INVERSION_THREE_SENSOR_NOISE:
            return "three-sensor-noise";
        case KESTOVA_INVERSION_FOUR_SENSOR:
            return "four-sensor";
        default:
            return "unknown";
    }
}

// The empty name covers both no fallback and any unlisted value, so callers print this only after
// checking that a fallback occurred.
const char* fallbackName(std::int32_t fallback) {
    switch (fallback) {
        case KESTOVA_FALLBACK_TOO_SHORT:
            return "too short to measure 3#";
        case KESTOVA_FALLBACK_AMBIGUOUS:
            return "too few wavelengths to place 3#";
        case KESTOVA_FALLBACK_INCONSISTENT:
            return "the halves place 3# apart";
        case KESTOVA_FALLBACK_GIVEN_DOES_NOT_FIT:
            return "3# is not at the offset given";
        default:
            return "";
    }
}

// Message data and axis words carry addresses of double arrays; this reinterprets such a word.
const double* doubles(uintptr_t word) {
    return reinterpret_cast<const double*>(word);
}

// Writes `count` values as a named JSON array; `values` must point to at least `count` doubles.
void arrayField(JsonWriter& json, std::string_view name, const double* values, std::size_t count) {
    json.beginArray(name);
    for (std::size_t i = 0; i < count; ++i) {
        json.number(values[i]);
    }
    json.endArray();
}

// The profile message's lparam carries the side: 1 is left, 2 is right, and anything else is
// unknown.
const char* sideName(intptr_t side) {
    return side == 1 ? "left" : side == 2 ? "right" : "unknown";
}

// Listed in the order of the four band codes, so it indexes alongside bands_ and judged.bands.
constexpr const char* kBandNames[4] = {"30-100", "100-300", "300-1000", "1000-3000"};

}  // namespace

// Clears every per-file field so nothing from the previous file reaches this file's summary or
// assessment; the path is not used here.
void MessagePrinter::beginFile(const std::string&) {
    haveInfo_ = false;
    info_ = {};
    side_ = 0;
    samples_ = 0;
    haveInversion_ = false;
    ratios_.clear();
    sections_.clear();
    distances_.clear();
    profile_.clear();
    for (std::vector<double>& band : bands_) {
        band.clear();
    }
    sectionRanges_.clear();
}

// JSON mode prints at once and keeps nothing for a summary. The assessment needs its own copies of
// the signals in either mode.
void MessagePrinter::onMessage(const PanelMessage& message, intptr_t lparam) {
    if (json_) {
        printJson(message, lparam);
    } else {
        collect(message, lparam);
    }
    if (assess_) {
        keepSignals(message, lparam);
    }
}

void MessagePrinter::keepSignals(const PanelMessage& message, intptr_t lparam) {
    // Used only by the profile and band cases; the inversion and sections cases read message.data
    // themselves.
    const double* data = doubles(message.data);
    switch (message.code) {
        case KESTOVA_CODE_PROFILE:
            side_ = lparam;
            // The profile and its axis share message.count, so distances_ has the profile's
            // length; printAssessment checks each band against that length.
            profile_.assign(data, data + message.count);
            distances_.assign(doubles(message.axis), doubles(message.axis) + message.count);
            break;
        case KESTOVA_CODE_BAND_30_100:
        case KESTOVA_CODE_BAND_100_300:
        case KESTOVA_CODE_BAND_300_1000:
        case KESTOVA_CODE_BAND_1000_3000:
            // Relies on the four band codes being consecutive, starting at the 30-100 code: the
            // 300-1000 code lands in bands_[2].
            bands_[message.code - KESTOVA_CODE_BAND_30_100].assign(data, data + message.count);
            break;
        case KESTOVA_CODE_INVERSION:
            // Copies into the member, so the engine's buffer need not be aligned for the struct,
            // and nothing keeps a pointer to it.
            std::memcpy(&inversion_, reinterpret_cast<const void*>(message.data),
                        sizeof inversion_);
            haveInversion_ = true;
            break;
        case KESTOVA_CODE_SECTIONS: {
            const auto* records = reinterpret_cast<const SectionRecord*>(message.data);
            for (std::size_t s = 0; s < message.count; ++s) {
                // Ranges accumulate across sections messages, whereas collect replaces sections_
                // with each new message.
                sectionRanges_.push_back(utf8(records[s].range));
            }
            break;
        }
        default:
            break;
    }
}

// Each message becomes one JSON object carrying code and lparam, plus fields chosen by code, and
// is written to out_ at the end.
void MessagePrinter::printJson(const PanelMessage& message, intptr_t lparam) {
    JsonWriter json;
    json.beginObject().field("code", message.code).field("lparam", lparam);
    switch (message.code) {
        case KESTOVA_CODE_FILE_INFO: {
            const auto* info = reinterpret_cast<const AnalysisInfoBlock*>(message.data);
            json.textField("lineName", utf8(info->lineName))
                .textField("department", utf8(info->department))
                .textField("staffName", utf8(info->staffName))
                .textField("startTime", utf8(info->startTime))
                .field("forward", info->forward)
                .field("startPosition", info->startPosition)
                .field("endPosition", info->endPosition);
            break;
        }
        case KESTOVA_CODE_PROFILE:
        case KESTOVA_CODE_BAND_30_100:
        case KESTOVA_CODE_BAND_100_300:
        case KESTOVA_CODE_BAND_300_1000:
        case KESTOVA_CODE_BAND_1000_3000:
        case KESTOVA_CODE_EXCEED_RATIOS:
            json.field("count", message.count);
            // Exceed ratios always carry their data and axis arrays; the profile and band arrays
            // appear only with --arrays.
            if (arrays_ || message.code == KESTOVA_CODE_EXCEED_RATIOS) {
                arrayField(json, "data", doubles(message.data), message.count);
                arrayField(json, "axis", doubles(message.axis), message.count);
            }
            break;
        case KESTOVA_CODE_SECTIONS: {
            json.field("count", message.count).beginArray("sections");
            const auto* records = reinterpret_cast<const SectionRecord*>(message.data);
            for (std::size_t s = 0; s < message.count; ++s) {
                const SectionRecord& record = records[s];
                json.beginObject()
                    .textField("range", utf8(record.range))
                    .field("side", record.side)
                    .beginArray("bands");
                for (const BandResult& band : record.bands) {
                    json.beginObject()
                        .field("ratio", band.ratio)
                        .field("peakToPeak", band.peakToPeak)
                        .textField("position", utf8(band.position))
                        .endObject();
                }
                json.endArray().endObject();
            }
            json.endArray();
            break;
        }
        case KESTOVA_CODE_INVERSION: {
            // Zero-initialised and then filled by memcpy, which reads the record without requiring
            // an aligned buffer.
            KestovaInversionInfo info{};
            std::memcpy(&info, reinterpret_cast<const void*>(message.data), sizeof info);
            json.textField("requested", inversionName(info.requested))
                .textField("inversion", inversionName(info.used))
                .textField("fallback", fallbackName(info.fallback))
                .field("sensor3OffsetMm", info.sensor3OffsetMm)
                .key("offsetMeasured")
                .boolean(info.offsetMeasured != 0)
                .field("offsetSpreadMm", info.offsetSpreadMm)
                .field("misfit", info.misfit)
                .field("noiseMm", info.noiseMm);
            break;
        }
        default:
            // Unlisted codes still appear, with only code, lparam and count.
            json.field("count", message.count);
            break;
    }
    json.endObject().writeTo(out_);
}

void MessagePrinter::collect(const PanelMessage& message, intptr_t lparam) {
    switch (message.code) {
        case KESTOVA_CODE_FILE_INFO:
            // The whole info block is copied because printSummary reads it in endFile, after the
            // message has been handled.
            std::memcpy(&info_, reinterpret_cast<const void*>(message.data), sizeof info_);
            haveInfo_ = true;
            break;
        case KESTOVA_CODE_PROFILE:
            side_ = lparam;
            // Text mode keeps only the sample count; keepSignals keeps the samples themselves when
            // assessing.
            samples_ = message.count;
            break;
        case KESTOVA_CODE_INVERSION:
            std::memcpy(&inversion_, reinterpret_cast<const void*>(message.data),
                        sizeof inversion_);
            haveInversion_ = true;
            break;
        case KESTOVA_CODE_EXCEED_RATIOS:
            ratios_.assign(doubles(message.data), doubles(message.data) + message.count);
            break;
        case KESTOVA_CODE_SECTIONS: {
            const auto* records = reinterpret_cast<const SectionRecord*>(message.data);
            // Each sections message replaces the previous list.
            sections_.assign(records, records + message.count);
            break;
        }
        default:
            break;
    }
}

void MessagePrinter::endFile(const std::string& path, int result) {
    if (json_) {
        // The assessment object comes before the file's closing object and is written only when
        // the engine returned KESTOVA_OK.
        if (assess_ && result == KESTOVA_OK) {
            printAssessment();
        }
        JsonWriter json;
        json.beginObject()
            .textField("file", path)
            .field("return", result)
            .endObject()
            .writeTo(out_);
    } else {
        printSummary(path, result);
    }
    // Flushing here pushes each file's complete output to out_ before the next file begins.
    std::fflush(out_);
}

void MessagePrinter::printSummary(const std::string& path, int result) {
    std::fprintf(out_, "File: %s\n", path.c_str());
    // Without a file-info message, even a zero result prints only the return code and skips the
    // assessment.
    if (result != KESTOVA_OK || !haveInfo_) {
        std::fprintf(out_, "  Analyse returned %d\n\n", result);
        return;
    }
    std::fprintf(out_, "  Line:        %s\n", utf8(info_.lineName).c_str());
    std::fprintf(out_, "  Department:  %s\n", utf8(info_.department).c_str());
    std::fprintf(out_, "  Staff:       %s\n", utf8(info_.staffName).c_str());
    std::fprintf(out_, "  Start time:  %s\n", utf8(info_.startTime).c_str());
    std::fprintf(out_, "  Direction:   %s\n", info_.forward ? "forward" : "backward");
    std::fprintf(out_, "  Positions:   %.3f m to %.3f m\n", info_.startPosition, info_.endPosition);
    std::fprintf(out_, "  Rail:        %s, %zu samples\n", sideName(side_), samples_);
    if (haveInversion_) {
        std::fprintf(out_, "  Inversion:   %s", inversionName(inversion_.used));
        // Only the four-sensor inversion has a 3# offset to show; the other inversions name their
        // fallback, if one occurred.
        if (inversion_.used == KESTOVA_INVERSION_FOUR_SENSOR) {
            std::fprintf(out_, ", 3# at %.2f mm (%s)", inversion_.sensor3OffsetMm,
                         inversion_.offsetMeasured ? "measured" : "given");
        } else if (inversion_.fallback != KESTOVA_FALLBACK_NONE) {
            std::fprintf(out_, " (%s)", fallbackName(inversion_.fallback));
        }
        std::fprintf(out_, ", sensor noise %.4f mm\n", inversion_.noiseMm);
    }
    std::fprintf(out_, "  Exceed ratio (%%):");
    // Prints at most four ratios, one per band name, and fewer if the engine sent fewer.
    for (std::size_t b = 0; b < ratios_.size() && b < 4; ++b) {
        std::fprintf(out_, "  %s mm %.3f", kBandNames[b], ratios_[b]);
    }
    std::fprintf(out_, "\n  Sections (ratio %%, peak-to-peak mm, longest exceeding run):\n");
    std::fprintf(out_, "    %-18s", "range");
    for (const char* band : kBandNames) {
        std::fprintf(out_, " | %-9s mm %18s", band, "");
    }
    std::fprintf(out_, "\n");
    for (const SectionRecord& record : sections_) {
        std::fprintf(out_, "    %-18s", utf8(record.range).c_str());
        for (const BandResult& band : record.bands) {
            // The casts give %f a double, whatever width the record stores.
            std::fprintf(out_, " | %6.2f %6.3f %-16s", static_cast<double>(band.ratio),
                         static_cast<double>(band.peakToPeak), utf8(band.position).c_str());
        }
        std::fprintf(out_, "\n");
    }
    if (assess_) {
        // In text mode the assessment is reached only for a successful file with info, and it
        // follows the section table.
        printAssessment();
    }
    std::fprintf(out_, "\n");
}

void MessagePrinter::printAssessment() {
    namespace assessment = sundrel::assessment;
    assessment::RailSignals signals;
    // side_ holds the profile message's lparam unchanged and is cast to the recording's side enum.
    signals.side = static_cast<sundrel::recording::RailSide>(side_);
    signals.distances = distances_;
    signals.profileMm = profile_;
    // A kept band whose length differs from the distances' length is also passed as empty, so each
    // band span either matches the axis or is empty.
    for (std::size_t b = 0; b < 4; ++b) {
        // A band the engine did not send is judged as empty.
        signals.bandsMm[b] = bands_[b].size() == distances_.size()
                                 ? std::span<const double>(bands_[b])
                                 : std::span<const double>();
    }
    signals.sectionRanges = sectionRanges_;
    // Without an inversion message, the rail is judged as not four-sensor.
    signals.fourSensor = haveInversion_ && inversion_.used == KESTOVA_INVERSION_FOUR_SENSOR;
    assessment::RoughnessAnalyser analyser;
    const assessment::RailAssessment judged = assessment::assessRail(signals, *assess_, analyser);
    bool passes = true;
    // The rail passes only if every band's passes flag holds.
    for (const assessment::BandAssessment& band : judged.bands) {
        passes = passes && band.run.passes;
    }
    if (json_) {
        printAssessmentJson(judged, passes);
    } else {
        printAssessmentText(judged, passes);
    }
}

void MessagePrinter::printAssessmentJson(const sundrel::assessment::RailAssessment& judged,
                                         bool passes) {
    namespace assessment = sundrel::assessment;
    JsonWriter json;
    // The assessment is written as its own object under an "assessment" key, separate from the
    // file's closing object.
    json.beginObject()
        .key("assessment")
        .beginObject()
        .textField("side", sideName(side_))
        .key("passes")
        .boolean(passes)
        .field("allowedSharePercent", assess_->allowedSharePercent)
        .field("grindLengthM", judged.grindLengthM)
        .beginArray("bands");
    // Always writes four band entries in kBandNames order, whether or not each band was judged.
    for (std::size_t b = 0; b < 4; ++b) {
        const assessment::BandAcceptance& run = judged.bands[b].run;
        json.beginObject()
            .textField("band", kBandNames[b])
            .field("windowMm", run.windowMm)
            .field("limitMm", run.limitMm)
            .key("judged")
            .boolean(run.judged)
            .field("sharePercent", run.sharePercent)
            .field("largestPeakToPeakMm", run.largestPeakToPeakMm)
            .key("passes")
            .boolean(run.passes)
            .endObject();
    }
    json.endArray().beginArray("stretches");
    // Stretches are written in the order assessRail returns them, each with its start and end both
    // in metres and as km-post text.
    for (const assessment::GrindStretch& stretch : judged.stretches) {
        json.beginObject()
            .textField("band", kBandNames[stretch.band])
            .field("startM", stretch.startM)
            .field("endM", stretch.endM)
            .textField("start", sundrel::recording::kmPostText(stretch.startM))
            .textField("end", sundrel::recording::kmPostText(stretch.endM))
            .field("lengthM", stretch.lengthM)
            .field("largestPeakToPeakMm", stretch.largestPeakToPeakMm)
            .field("severity", stretch.severity)
            .endObject();
    }
    json.endArray().endObject().endObject().writeTo(out_);
}

void MessagePrinter::printAssessmentText(const sundrel::assessment::RailAssessment& judged,
                                         bool passes) {
    namespace assessment = sundrel::assessment;
    // The headline verdict is the all-bands result computed in printAssessment.
    std::fprintf(out_, "  Acceptance:  %s (at most %.1f %% of the rail over a band's limit)\n",
                 passes ? "passes" : "fails", assess_->allowedSharePercent);
    std::fprintf(out_, "    %-12s %10s %9s %9s %12s  %s\n", "band", "window mm", "limit mm",
                 "over %", "largest mm", "verdict");
    for (std::size_t b = 0; b < 4; ++b) {
        const assessment::BandAcceptance& run = judged.bands[b].run;
        // The verdict checks judged first, so an unjudged band reads "not judged" whatever its
        // passes flag says.
        std::fprintf(out_, "    %-12s %10.0f %9.3f %9.2f %12.4f  %s\n",
                     (std::string(kBandNames[b]) + " mm").c_str(), run.windowMm, run.limitMm,
                     run.sharePercent, run.largestPeakToPeakMm,
                     !run.judged  ? "not judged"
                     : run.passes ? "passes"
                                  : "fails");
    }
    // With no stretches, the stretch table and its header are skipped.
    if (judged.stretches.empty()) {
        std::fprintf(out_, "  Stretches to grind: none\n");
        return;
    }
    // The count and the total length come straight from assessRail's result.
    std::fprintf(out_, "  Stretches to grind: %zu, %.2f m of rail, the most severe first\n",
                 judged.stretches.size(), judged.grindLengthM);
    std::fprintf(out_, "    %-12s %-12s %-12s %9s %12s %9s\n", "band", "from", "to", "length m",
                 "largest mm", "severity");
    for (const assessment::GrindStretch& stretch : judged.stretches) {
        // " mm" is appended before padding, so the name and unit together fill the 12-wide column.
        std::fprintf(out_, "    %-12s %-12s %-12s %9.2f %12.4f %9.2f\n",
                     (std::string(kBandNames[stretch.band]) + " mm").c_str(),
                     sundrel::recording::kmPostText(stretch.startM).c_str(),
                     sundrel::recording::kmPostText(stretch.endM).c_str(), stretch.lengthM,
                     stretch.largestPeakToPeakMm, stretch.severity);
    }
}

}  // namespace kestova::cli
