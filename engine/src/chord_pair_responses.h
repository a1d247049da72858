#pragma once

#include <complex>
#include <cstddef>

#include "engine_constants.h"
#include "phasor_table.h"
#include "profile_reconstruction.h"

namespace kestova {

// The chord of 1# 2# 4#: its weights' sum of squares (its noise gain).
inline double threeSensorNoiseGain() {
    double sum = 0;
    for (const ChordTap& tap : kChordTaps) {
        sum += tap.weight * tap.weight;
    }
    return sum;
}

// The second chord, s3 - s2 - alpha (s4 - s2) with 3# at `offsetMm`:
// bounce and pitch cancel for alpha = (o3 - o2) / (o4 - o2).
inline double alphaOf(double offsetMm) {
    return (offsetMm - kSensor2OffsetMm) / (kSensor4OffsetMm - kSensor2OffsetMm);
}

// The noise covariance of the two chords per unit sensor variance, from
// chord A's weights (1# 2# 4#) and chord B's (0, alpha - 1, 1, -alpha).
struct ChordCovariance {
    double aa;
    double bb;
    double ab;
    double det;
};
inline ChordCovariance covarianceOf(double alpha) {
    ChordCovariance c{};
    c.aa = threeSensorNoiseGain();
    c.bb = (alpha - 1) * (alpha - 1) + 1 + alpha * alpha;
    c.ab = kChordTaps[1].weight * (alpha - 1) - kChordTaps[2].weight * alpha;
    c.det = c.aa * c.bb - c.ab * c.ab;
    return c;
}

// What both chords make of one spectral line.
struct ChordPairLine {
    std::complex<double> ha;  // the chord of 1# 2# 4#
    std::complex<double> hb;  // the second chord
    // g^H S^-1 g: how well the pair of chords sees the line (0 or less:
    // not at all).
    double response = 0;
    // Each chord's share of the line's generalised least-squares estimate,
    // S^-1 g^H over g^H S^-1 g; 0 where the pair does not see the line.
    std::complex<double> weightA;
    std::complex<double> weightB;
};

// Both chords' responses for records of n samples, with 3# at one offset,
// each line made as it is asked for: a few kilobytes of phasor tables where
// arrays of every line would take 72 bytes per line, made again for every
// record.
class ChordPairResponses {
public:
    ChordPairResponses(std::size_t n, double offsetMm)
        : offsetMm_(offsetMm),
          alpha_(alphaOf(offsetMm)),
          covariance_(covarianceOf(alpha_)),
          ha_(n),
          p2_(radiansPerMetrePerLine(n) * kSensor2OffsetMm / 1000, ha_.lineCount()),
          p3_(radiansPerMetrePerLine(n) * offsetMm / 1000, ha_.lineCount()),
          p4_(radiansPerMetrePerLine(n) * kSensor4OffsetMm / 1000, ha_.lineCount()) {}

    double offsetMm() const { return offsetMm_; }
    const ChordCovariance& covariance() const { return covariance_; }

    ChordPairLine operator()(std::size_t k) const {
        const auto [aa, bb, ab, det] = covariance_;
        ChordPairLine line;
        line.ha = ha_(k);
        line.hb = p3_(k) - p2_(k) - alpha_ * (p4_(k) - p2_(k));
        line.response = (bb * std::norm(line.ha) - 2 * ab * (std::conj(line.ha) * line.hb).real() +
                         aa * std::norm(line.hb)) /
                        det;
        if (line.response > 0) {
            const double scale = det * line.response;
            line.weightA = (bb * std::conj(line.ha) - ab * std::conj(line.hb)) / scale;
            line.weightB = (aa * std::conj(line.hb) - ab * std::conj(line.ha)) / scale;
        }
        return line;
    }

private:
    double offsetMm_;
    double alpha_;
    ChordCovariance covariance_;
    ChordResponses ha_;
    PhasorTable p2_;
    PhasorTable p3_;
    PhasorTable p4_;
};

}  // namespace kestova
