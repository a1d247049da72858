#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "real_dft.h"

namespace kestova {

class ChordPairResponses;
class ChordResponses;

// How a profile was reconstructed from the chord.
enum class InversionKind : std::int32_t {
    // The chord of 1#, 2# and 4#, lines it sees below a fifth left as they
    // are: what Analyse has always done.
    ThreeSensor = 0,
    // The same chord, its weak lines recovered as far as the recording's own
    // noise allows.
    ThreeSensorNoise = 1,
    // Two chords (1# 2# 4#, and 2# 3# 4# with 3# where the trolley has it),
    // combined line by line by least squares: no range from 42 mm to 2 m
    // where both are weak.
    FourSensor = 2,
};

// Why a four-sensor inversion fell back to the three sensors.
enum class FallbackReason : std::int32_t {
    None = 0,
    TooShort = 1,         // too few samples to measure where 3# sits
    Ambiguous = 2,        // the rail holds too few wavelengths to tell (a single wave)
    Inconsistent = 3,     // the two halves of the recording disagree, or 3# fits nowhere
    GivenDoesNotFit = 4,  // 3# is not where it was said to be (moved, or dead)
};

// Where 3# sits along the rail, as one piece of a recording says.
struct OffsetFit {
    double offsetMm = 0;
    // What that offset leaves of 3#'s chord unexplained by the surface the
    // other three sensors see, relative to that surface: 0 exact, 1 or more
    // nothing explained.
    double misfit = 1;
    bool ambiguous = true;  // another offset at least 15 mm away fits nearly as well
};

// Fits 3#'s offset to a piece of a recording: chord samples of 1# 2# 4# and
// the differences s3 - s2 and s4 - s2 (mm), one per frame, the same length
// (at least kOffsetPieceMinimum). Searches between 1# and 4#.
inline constexpr std::size_t kOffsetPieceMinimum = 2048;
std::optional<OffsetFit> fitSensor3Offset(std::span<const double> chord,
                                          std::span<const double> s3MinusS2,
                                          std::span<const double> s4MinusS2);

// What 3# at `offsetMm` leaves unexplained on the first (up to)
// kOffsetMeasureSamples samples, as OffsetFit::misfit; none when they hold
// too little of the rail between 60 mm and 1 m to tell.
std::optional<double> sensor3OffsetMisfit(std::span<const double> chord,
                                          std::span<const double> s3MinusS2,
                                          std::span<const double> s4MinusS2, double offsetMm);

// 3#'s offset measured on the first (up to) kOffsetMeasureSamples samples:
// the offset of the whole piece when each half of it finds the same place
// (within kOffsetAgreementMm), unambiguously and with a misfit of at most
// kOffsetMisfitLimit.
inline constexpr std::size_t kOffsetMeasureSamples = 32768;
inline constexpr double kOffsetAgreementMm = 1.0;
inline constexpr double kOffsetMisfitLimit = 0.25;
struct OffsetMeasurement {
    std::optional<double> offsetMm;
    double spreadMm = 0;  // between the halves
    FallbackReason failure = FallbackReason::None;
};
OffsetMeasurement measureSensor3Offset(std::span<const double> chord,
                                       std::span<const double> s3MinusS2,
                                       std::span<const double> s4MinusS2);

// What an inversion did.
struct InversionOutcome {
    InversionKind used = InversionKind::ThreeSensor;
    FallbackReason fallback = FallbackReason::None;
    std::optional<double> sensor3OffsetMm;  // the offset it used
    bool offsetMeasured = false;            // measured from this recording
    double offsetSpreadMm = 0;
    double misfit = 0;   // of the offset used, over the whole recording
    double noiseMm = 0;  // the sensors' noise the recording shows (RMS per reading)
};

// The inversions that follow the recording's noise, for records of one
// length: the transform is prepared once and kept.
//
// Line by line, the chords' measurements give an unbiased estimate of the
// rail's spectral line and its noise variance (sensor noise through the
// chords' responses). Where the chords see the line well (at least as well
// as a single chord seeing a fifth of it), the estimate is the line; where
// they see it weakly, it is shrunk by the power the rail shows around it
// against the noise (a Wiener filter), so that a weak line the rail
// really holds comes back at its size and noise is not amplified.
// Wavelengths beyond kLongestInvertedMm are left as the legacy rule leaves
// them.
inline constexpr double kLongestInvertedMm = 3500.0;
// The chord of three alone recovers no line it sees below a tenth of: there
// (47 mm) a strong corrugation's leakage at other wavelengths, which no
// response explains, would come back tenfold and more.
inline constexpr double kThreeSensorDeepest = 0.1;
class SensorInversion {
public:
    explicit SensorInversion(std::size_t n);  // n >= kMinimumInversionLength
    ~SensorInversion();

    std::size_t size() const { return n_; }
    // Frees the arrays one inversion works in (the transform's buffers
    // too); the transform prepared for the length and the chords' responses
    // (phasor tables of a few kilobytes) stay.
    void releaseScratch();

    // Turns `chord` (as read: its glitches are removed here) into the rail
    // profile, in place, from both chords; s3 - s2 and s4 - s2 as read
    // (their glitches are removed here, from the second chord).
    // `sensor3OffsetMm` none: measured. Falls back to applyThreeSensor,
    // saying why, when 3#'s place cannot be established. Uses a second
    // thread while it runs.
    InversionOutcome applyFourSensor(std::span<double> chord, std::span<const double> s3MinusS2,
                                     std::span<const double> s4MinusS2,
                                     std::optional<double> sensor3OffsetMm);
    // The three-sensor chord with the noise-following floor.
    InversionOutcome applyThreeSensor(std::span<double> chord);

private:
    // Clears the estimate for a new record; the lines [first, last) to
    // invert.
    struct InvertedLines {
        std::size_t first;
        std::size_t last;
    };
    InvertedLines startEstimate();
    // The second chord for 3# at `offsetMm`, its glitches removed, and the
    // pair's responses.
    void prepareSecondChord(std::span<const double> s3MinusS2, std::span<const double> s4MinusS2,
                            double offsetMm);
    void finish(std::span<double> profile);

    std::size_t n_;
    std::unique_ptr<RealDft> dft_;
    std::vector<std::complex<double>> chordLines_;
    std::vector<std::complex<double>> otherLines_;
    std::vector<double> chordB_;
    std::unique_ptr<ChordResponses> ha_;  // the chord of 1# 2# 4#
    // Both chords', for 3# where the last record had it (the settings keep it).
    std::unique_ptr<ChordPairResponses> pair_;
    std::vector<std::complex<double>> estimate_;
    std::vector<double> variance_;
    std::vector<std::uint8_t> weak_;
};

// Shrinks the weak lines of `estimate` by the rail's power around each
// (the mean, over kWienerHalfWidth lines on each side, of |estimate|² less
// kNoiseMargin times its variance: the noise is measured where the chords
// see little, and a rail's noise is not everywhere as white) against the
// line's noise variance.
inline constexpr std::size_t kWienerHalfWidth = 16;
inline constexpr double kNoiseMargin = 3.0;
void shrinkWeakLines(std::span<std::complex<double>> estimate, std::span<const double> variance,
                     std::span<const std::uint8_t> weak);

}  // namespace kestova
